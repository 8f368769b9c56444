// Stock quantity and cost after receipts, issues, movements between stores
// and pending rows; kits; stored balances after the store period is closed;
// the cost methods.
#include "shared/servfunctions/servfunctions_period.h"
#include "shared/servfunctions/servfunctions_stock.h"

#include "client/data/servfunc_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
using sftest::cy;
using sftest::day;
namespace sf = qel::QELServFunctions;

// Checks stock quantities, kit counts, stored balances and article costs against one small set of
// dated stock rows. The fixture inserts two stores, three articles and seven rows, and keeps the
// ids that the tests need to leave out, delete or add to. The tests call the server functions
// through short wrappers that turn costs into text and default the rarely used arguments. Cost
// results also depend on options written to the database, so a test sets the options first and
// then asks for the cost with a reset. Closing the period must leave the quantities as they were,
// so the same expectations run with and without stored balances.
class ServFuncStock : public sftest::ServFuncTest {
protected:
    // The stores and articles come first because the rows refer to their ids, and row() compares
    // against `service` to choose the article type. The dates matter too: the closing test fixes
    // 16 January, which puts the issue of the 15th before the cut and the movement of the 20th
    // after it.
    void prepare() override
    {
        s1 = insert(QStringLiteral("DRStore"), {{"Code", Variant(QStringLiteral("S1"))}});
        s2 = insert(QStringLiteral("DRStore"), {{"Code", Variant(QStringLiteral("S2"))}});
        a = article("A", "", "9.5");
        b = article("B", "", "0");
        service = article("SVC", "S", "7");
        document = insert(QStringLiteral("DDMovement"), {{"DocDate", day(2024, 1, 15)}});
        r1 = row(day(2024, 1, 5), a, s1, 0, 10, "100");
        row(day(2024, 1, 10), a, s2, 0, 5, "60");
        // The issue and the movement below are both costed at 10 a unit (30 / 3 and 20 / 2), the
        // same as the receipt into S1, so the average in S1 stays 10 throughout.
        r3 = row(day(2024, 1, 15), a, 0, s1, 3, "30", "", document);
        r4 = row(day(2024, 1, 20), a, s2, s1, 2, "20");
        // State "P" makes this receipt pending: its 4 units count only when reserved quantities
        // are asked for, and its 48 stays out of the running cost.
        row(day(2024, 1, 25), a, s1, 0, 4, "48", "P");
        // A large quantity on purpose of contrast: were service rows counted, the expected 0 would
        // become 100.
        row(day(2024, 1, 12), service, s1, 0, 100, "700");
        row(day(2024, 1, 6), b, s1, 0, 1, "0.3333");
    }
    int32_t article(const char* code, const char* type, const char* cost)
    {
        return insert(QStringLiteral("GRArticle"), {{"Code", Variant(QLatin1String(code))}, {"ArticleType", Variant(QLatin1String(type))},
                                                    {"Cost", Variant(cy(cost))}});
    }
    // A stock row: receiving into `to`, sending from `from` (0: none).
    int32_t row(const Variant& date, int32_t art, int32_t to, int32_t from, double quantity, const char* cost,
                const char* state = "", int32_t doc = 0)
    {
        // Works only once `service` holds its id. Any other article gets an empty type on its row,
        // whatever type the article itself was given.
        const int32_t typeArticle = art == service ? 1 : 0;
        // An id of 0 is written as null, so a receipt has no sender, an issue has no receiver, and
        // only a movement has both stores filled.
        return insert(QStringLiteral("DDStoreDRow"),
                      {{"DocDate", date}, {"IDGRArticle", Variant(art)},
                       {"IDReceiverStore", to ? Variant(to) : Variant::null()},
                       {"IDSenderStore", from ? Variant(from) : Variant::null()},
                       {"BaseQuantity", Variant(quantity)}, {"Cost", Variant(cy(cost))},
                       {"DealState", Variant(QLatin1String(state))},
                       {"ArticleType", Variant(typeArticle ? QStringLiteral("S") : QString())},
                       {"IDGDocument", doc ? Variant(doc) : Variant::null()}});
    }
    // Store 0 asks for all stores together, and `leaveOut` is the id of one row to ignore, with 0
    // for none.
    double quantity(int32_t art, int32_t store, int32_t leaveOut = 0, bool reserved = false, bool kit = false)
    {
        return sf::StockQuantity(conn(), art, store, leaveOut, reserved, kit);
    }
    // The cost as text ("10.8333"), "Empty" for none.
    static QString text(const Variant& v)
    {
        if (v.isEmpty())
            return QStringLiteral("Empty");
        // The kind is checked as well as the text, so a double that happens to print the same
        // digits does not pass. EXPECT is needed here, as a gtest ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(v.kind(), Variant::Kind::Currency);
        return v.toText();
    }
    // `reset` defaults to true so that options just written by costOptions() take effect; with
    // false the values read earlier stay in use.
    QString cost(int32_t art, int32_t store = 0, int32_t doc = 0, bool reset = true)
    {
        return text(sf::ArticleCost(conn(), art, store, doc, reset));
    }
    // The two switches give four methods. For article A they lead to 9.5 with both off, 10.8333
    // with running cost alone, 10 in S1 with both on, and the cost in the current balance with
    // by-store alone.
    void costOptions(bool running, bool byStore)
    {
        option(QStringLiteral("CostCounting"), QStringLiteral("RunningCost"), Variant(running ? 1 : 0));
        option(QStringLiteral("CostCounting"), QStringLiteral("CostByStore"), Variant(byStore ? 1 : 0));
    }
    // Shared by the plain test and the closed period test, so the figures hold only while the rows
    // from prepare() are unchanged.
    void expectQuantities()
    {
        EXPECT_DOUBLE_EQ(quantity(a, 0), 12);            // 10 + 5 - 3; the movement nets out
        EXPECT_DOUBLE_EQ(quantity(a, 0, 0, true), 16);   // with the pending receipt
        EXPECT_DOUBLE_EQ(quantity(a, s1), 5);            // 10 - 3 - 2
        EXPECT_DOUBLE_EQ(quantity(a, s1, 0, true), 9);
        EXPECT_DOUBLE_EQ(quantity(a, s2), 7);            // 5 + 2
        EXPECT_DOUBLE_EQ(quantity(service, 0), 0);       // services are not stock
    }

    // Row ids are kept only for rows that a test leaves out or deletes; `document` is the movement
    // document that the issue r3 belongs to.
    int32_t s1 = 0, s2 = 0, a = 0, b = 0, service = 0, document = 0, r1 = 0, r3 = 0, r4 = 0;
};

TEST_P(ServFuncStock, QuantityAfterReceiptsIssuesAndMovements)
{
    expectQuantities();
    // A row left out: the issue (all stores), the movement (its stores).
    EXPECT_DOUBLE_EQ(quantity(a, 0, r3), 15);
    // Without the movement S1 gets its 2 units back (10 - 3) and S2 loses them, though the total
    // over all stores would not change.
    EXPECT_DOUBLE_EQ(quantity(a, s1, r4), 7);
    EXPECT_DOUBLE_EQ(quantity(a, s2, r4), 5);
    // The sum lies above each of the three article ids, so it stands for an article that does not
    // exist; the answer is 0, not an error.
    EXPECT_DOUBLE_EQ(quantity(a + b + service + 100, 0), 0);
    // One statement for many articles, by store when asked.
    sf::StockQuery q;
    q.byStore = true;
    std::map<std::pair<int32_t, int32_t>, double> lines;
    for (const sf::StockLine& l : sf::StockList(conn(), q))
        lines[{l.article, l.store}] = l.quantity;
    // The size must be checked before the lookups below, because operator[] on a map adds a zero
    // entry for a missing key. The service has no line despite its 100 units.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ((lines[{a, s1}]), 5);
    EXPECT_DOUBLE_EQ((lines[{a, s2}]), 7);
    EXPECT_DOUBLE_EQ((lines[{b, s1}]), 1);
}

TEST_P(ServFuncStock, KitsCountWholeKitsOfTheScarcestComponent)
{
    const int32_t kit = article("K", "", "0");
    const int32_t completion = insert(QStringLiteral("GRArtCompletion"), {{"IDGRArticle", Variant(kit)}});
    insert(QStringLiteral("GRArtCompletionRow"), {{"IDGRArtCompletion", Variant(completion)}, {"IDGRArticle", Variant(a)}, {"Quantity", Variant(5.0)}});
    // A component quantity of 0 is taken as 1 per kit, which makes B the scarcest component here.
    insert(QStringLiteral("GRArtCompletionRow"), {{"IDGRArtCompletion", Variant(completion)}, {"IDGRArticle", Variant(b)}, {"Quantity", Variant(0.0)}});
    EXPECT_DOUBLE_EQ(quantity(kit, 0, 0, false, true), 1);    // A: 12 / 5 = 2 whole kits, B: 1 / 1
    // With 0.5 per kit the single B is enough for 1 / 0.5 = 2 kits, level with the 2 that A
    // allows.
    raw(QStringLiteral("UPDATE GRArtCompletionRow SET Quantity = 0.5 WHERE IDGRArticle = %1").arg(b));
    EXPECT_DOUBLE_EQ(quantity(kit, 0, 0, false, true), 2);
    EXPECT_DOUBLE_EQ(quantity(kit, s1, 0, true, true), 1);    // A in S1 with pending: 9 / 5
    // A component without any stock in the store: no kit.
    EXPECT_DOUBLE_EQ(quantity(kit, s2, 0, false, true), 0);
    // A kit without components.
    const int32_t empty = article("E", "", "0");
    // The kit header exists but has no rows, so there is no component to set a limit, and the
    // count is 0.
    insert(QStringLiteral("GRArtCompletion"), {{"IDGRArticle", Variant(empty)}});
    EXPECT_DOUBLE_EQ(quantity(empty, 0, 0, false, true), 0);
}

TEST_P(ServFuncStock, ClosedStorePeriodKeepsTheQuantities)
{
    // The balance is computed before the fixed date is set: once the option is in place, earlier
    // rows are no longer read, and the quantities rely on the stored balance being there.
    sf::ComputeStoreBalance(conn(), 0, dateSerial(2024, 1, 16));
    option(QStringLiteral("DateFixed"), QStringLiteral("Store"), Variant(int32_t(dateSerial(2024, 1, 16))));
    expectQuantities();
    // The flow holds the receipts before the 16th, 10 + 5. The movement into S2 on the 20th and
    // the pending receipt on the 25th fall after it.
    EXPECT_EQ(rawText(QStringLiteral("SELECT SUM(DebitQFlow) FROM DBalanceStore WHERE IDGRArticle = %1").arg(a)),
              QStringLiteral("15"));
    // The rows before the fixed date count through the stored balance only.
    raw(QStringLiteral("DELETE FROM DDStoreDRow WHERE ID = %1").arg(r1));
    // The deleted receipt of 10 still counts: the stored balance gives 10 - 3 = 7, and the later
    // movement takes 2.
    EXPECT_DOUBLE_EQ(quantity(a, s1), 5);
    // No cost option has been set yet in this test, so this is the article's own cost.
    EXPECT_EQ(cost(a), QStringLiteral("9.5"));
    costOptions(true, true);
    EXPECT_EQ(cost(a, s1), QStringLiteral("10"));   // (100 - 30 - 20) / 5 from the stored day and the later rows
}

TEST_P(ServFuncStock, CostMethods)
{
    costOptions(false, false);
    EXPECT_EQ(cost(service), QStringLiteral("7"));
    EXPECT_EQ(cost(a), QStringLiteral("9.5"));              // the article's own cost
    EXPECT_EQ(cost(a + b + service + 100), QStringLiteral("Empty"));  // no such article

    // Options are read once; a reset reads them again.
    costOptions(true, false);
    EXPECT_EQ(cost(a, 0, 0, false), QStringLiteral("9.5"));
    EXPECT_EQ(cost(a, 0, 0, true), QStringLiteral("10.8333"));   // (100 + 60 - 30) / 12, the pending row left out
    EXPECT_EQ(cost(service), QStringLiteral("7"));
    // Without the rows of a document: the stock before its issue.
    EXPECT_EQ(cost(a, 0, document), QStringLiteral("10.6667"));   // 160 / 15

    costOptions(true, true);
    EXPECT_EQ(cost(a, s1), QStringLiteral("10"));           // (100 - 30 - 20) / 5
    EXPECT_EQ(cost(a, s2), QStringLiteral("11.4286"));      // (60 + 20) / 7
    // An empty stock has no average: 0.
    const int32_t gone = article("G", "", "4");
    row(day(2024, 1, 3), gone, s1, 0, 2, "8");
    row(day(2024, 1, 4), gone, 0, s1, 2, "8");
    EXPECT_EQ(cost(gone, s1), QStringLiteral("0"));

    // Kept by store without running cost: the current balance's cost.
    costOptions(false, true);
    // Empty, unlike the 0 for a used-up stock: no current balance has been stored for the article
    // yet.
    EXPECT_EQ(cost(a, s1), QStringLiteral("Empty"));
    sf::UpdateCurrentBalance(conn(), QStringLiteral("IDGRArticle"), a);
    EXPECT_EQ(cost(a, s1), QStringLiteral("10"));
    // The pending receipt is stored as a separate quantity, which is why the cost above is still
    // 50 / 5 and not (50 + 48) / 9.
    EXPECT_EQ(rawText(QStringLiteral("SELECT PQuantity FROM DCurBalanceStore WHERE IDGRArticle = %1 AND IDDRStore = %2").arg(a).arg(s1)),
              QStringLiteral("4"));
    // One line for each store of A. Article B and the used-up article have none, since the update
    // was limited to A.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM DCurBalanceStore")), QStringLiteral("2"));
    EXPECT_EQ(datatest::errorOf([&] { sf::UpdateCurrentBalance(conn(), QStringLiteral("Name; DROP"), 1); }),
              err::InvalidProcedureCall);
}

TEST_P(ServFuncStock, PriceListArticlesCostTheirStorePrice)
{
    const int32_t list = insert(QStringLiteral("GRPriceList"), {{"Code", Variant(QStringLiteral("STORE"))}});
    const int32_t kits = insert(QStringLiteral("GRPriceList"), {{"Code", Variant(QStringLiteral("KITS"))}});
    // The own cost of 1 differs from both list prices, so a result of 1 would show that the price
    // list was passed over.
    const int32_t priced = article("P", "P", "1");
    const int32_t kitPriced = article("PC", "PC", "1");
    insert(QStringLiteral("GRPriceListRel"), {{"IDGRArticle", Variant(priced)}, {"IDGRPriceList", Variant(list)}, {"Price", Variant(cy("15.25"))}});
    insert(QStringLiteral("GRPriceListRel"), {{"IDGRArticle", Variant(kitPriced)}, {"IDGRPriceList", Variant(kits)}, {"Price", Variant(cy("3"))}});
    // S1 gets two lists: type "P" takes its price from IDGRPriceList and type "PC" from
    // IDComplPriceList. S2 is left without either.
    raw(QStringLiteral("UPDATE DRStore SET IDGRPriceList = %1, IDComplPriceList = %2 WHERE ID = %3").arg(list).arg(kits).arg(s1));
    // Naming a document makes no difference here, as the price does not come from stock rows.
    EXPECT_EQ(cost(priced, s1, document), QStringLiteral("15.25"));
    EXPECT_EQ(cost(kitPriced, s1), QStringLiteral("3"));
    EXPECT_EQ(cost(priced, s2), QStringLiteral("0"));   // a store without a list
    EXPECT_EQ(text(sf::ArticleCost(conn(), a, s1, 0, true, QStringLiteral("S"))), QStringLiteral("9.5"));   // the type given
}

// gtest runs TEST_P cases only for a suite that is instantiated with parameters, so a new fixture
// needs such a line of its own.
QEL_SERVFUNC_BACKENDS(ServFuncStock);

}  // namespace
