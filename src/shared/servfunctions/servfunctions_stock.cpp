/*
 * Computes stock quantities and costs from the document rows and the stored daily balances.
 * StockList is the core: it reads balances before the fixed date and movements from that date on,
 * and StockQuantity, the running cost in ArticleCost and UpdateCurrentBalance all build on it.
 * ComputeStoreBalance writes the daily rows that StockList later reads as history, so both must
 * treat pending rows and articles of type S alike. Costs are summed as whole ten-thousandths to
 * keep binary rounding out of the totals. The cost options are held in one static entry shared by
 * all callers.
 */
#include "shared/servfunctions/servfunctions_stock.h"

#include "shared/servfunctions/servfunctions_db.h"
#include "shared/servfunctions/servfunctions_money.h"
#include "shared/servfunctions/servfunctions_period.h"
#include "shared/servfunctions/servfunctions_rates.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace qel::QELServFunctions {

using namespace detail;
using money::Decimal;

namespace {

const QString& storeArea()
{
    static const QString s = QStringLiteral("Store");
    return s;
}

// A condition on the article column of an alias.
QString articleCondition(const QString& alias, const std::vector<int32_t>& articles)
{
    // No articles means no restriction, so the query covers the whole stock. A caller with an
    // empty list that means "nothing" has to stop before it gets here.
    if (articles.empty())
        return QString();
    if (articles.size() == 1)
        return QStringLiteral(" AND ") + alias + QStringLiteral(".IDGRArticle = ") + sqlNumber(articles.front());
    return QStringLiteral(" AND ") + alias + QStringLiteral(".IDGRArticle IN (") + sqlIdList(articles) + QLatin1Char(')');
}

// The stock rows of one direction: receipts (the receiving store, +) or
// issues (the sending store, -).
QString movementPart(const StockQuery& q, double fixedDay, bool receipts)
{
    // A transfer between two stores appears in both directions, minus at the sender and plus at
    // the receiver, and cancels out when the stores are added together.
    const QString storeColumn = receipts ? QStringLiteral("R.IDReceiverStore") : QStringLiteral("R.IDSenderStore");
    const QString sign = receipts ? QString() : QStringLiteral("-");
    // Rows in state P count as pending quantity and add neither stock nor cost: a pending issue of
    // 5 gives Q 0, PQ -5, A 0. The cost is turned into whole ten-thousandths, 12.3456 into 123456,
    // so that the sum stays exact.
    QString sql = QStringLiteral("SELECT R.IDGRArticle AS IDGRArticle, ") + storeColumn + QStringLiteral(" AS IDDRStore, ")
                  + QStringLiteral("IIf(R.DealState = 'P', 0, ") + sign + QStringLiteral("R.BaseQuantity) AS Q, ")
                  + QStringLiteral("IIf(R.DealState = 'P', ") + sign + QStringLiteral("R.BaseQuantity, 0) AS PQ, ")
                  + QStringLiteral("IIf(R.DealState = 'P', 0, ") + sign + QStringLiteral("Round(R.Cost * 10000, 0)) AS A ")
                  + QStringLiteral("FROM DDStoreDRow R WHERE ") + storeColumn
                  + QStringLiteral(" <> 0 AND Nz(R.ArticleType, '') <> 'S'");
    if (q.store != 0)
        sql += QStringLiteral(" AND ") + storeColumn + QStringLiteral(" = ") + sqlNumber(q.store);
    // The fixed day itself belongs to the movements, and balancePart takes the days before it, so
    // no day is missing or counted twice. Without a fixed date the movements are read from the
    // beginning.
    if (fixedDay > 0)
        sql += QStringLiteral(" AND R.DocDate >= ") + sqlDate(Variant::fromDate(fixedDay));
    sql += articleCondition(QStringLiteral("R"), q.articles);
    if (q.leaveOutRow != 0)
        sql += QStringLiteral(" AND R.ID <> ") + sqlNumber(q.leaveOutRow);
    // Nz keeps rows without a document: in SQL a comparison with Null is not true, and they would
    // drop out of the stock.
    if (q.leaveOutDocument != 0)
        sql += QStringLiteral(" AND Nz(R.IDGDocument, 0) <> ") + sqlNumber(q.leaveOutDocument);
    return sql;
}

// The stored balances of the days before the fixed date.
QString balancePart(const StockQuery& q, double fixedDay)
{
    // UNION ALL joins by position, so these columns must keep the order of movementPart. PQ is 0
    // because ComputeStoreBalance stores no pending rows.
    QString sql = QStringLiteral("SELECT B.IDGRArticle, B.IDDRStore, B.DebitQFlow - B.CreditQFlow AS Q, 0 AS PQ, "
                                 "Round(B.DebitFlowBase * 10000, 0) - Round(B.CreditFlowBase * 10000, 0) AS A "
                                 "FROM DBalanceStore B WHERE B.DocDate < ")
                  + sqlDate(Variant::fromDate(fixedDay));
    if (q.store != 0)
        sql += QStringLiteral(" AND B.IDDRStore = ") + sqlNumber(q.store);
    sql += articleCondition(QStringLiteral("B"), q.articles);
    return sql;
}

// UNION ALL and not UNION, which would merge two equal movements into one. Without byStore the
// grouping is by article alone and a line covers its stock in the stores selected.
QString stockSql(const StockQuery& q, double fixedDay)
{
    QStringList parts{movementPart(q, fixedDay, true), movementPart(q, fixedDay, false)};
    if (fixedDay > 0)
        parts << balancePart(q, fixedDay);
    const QString keys = q.byStore ? QStringLiteral("M.IDGRArticle, M.IDDRStore") : QStringLiteral("M.IDGRArticle");
    return QStringLiteral("SELECT ") + keys + QStringLiteral(", Sum(M.Q) AS Q, Sum(M.PQ) AS PQ, Sum(M.A) AS A FROM (")
           + parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") M GROUP BY ") + keys;
}

// A sum over no values may come back as Null; it counts as 0 here.
double number(const Variant& v)
{
    return (v.isEmpty() || v.isNull()) ? 0.0 : v.toDouble();
}

// The cost options, read once per connection.
struct CostSettings {
    // Identity of the connection the options were read from; ArticleCost starts afresh when
    // another one comes in.
    uint32_t connection = 0;
    bool loaded = false;
    bool byStore = false;
    bool running = false;
};

CostSettings& costSettings()
{
    static CostSettings s;
    return s;
}

}  // namespace

// No quantity gives 0 instead of a division by zero. Otherwise cost is divided by quantity in
// decimals: 100 for 8 pieces gives 12.5.
Currency StockLine::averageCost() const
{
    if (quantity == 0)
        return Currency{0};
    return money::toCurrency(
        money::divide(Decimal::fromCurrency(cost), Decimal::fromDouble(quantity), money::AmountDecimals));
}

std::vector<StockLine> StockList(const ObjectPtr& connection, const StockQuery& query)
{
    Db db(connection);
    const double fixedDay = FixedDate(connection, storeArea());
    // The indexes of r below follow this list and not the order in the SELECT, which names the
    // store second. That is why IDDRStore is added at the end and read as r[4].
    QStringList fields{QStringLiteral("IDGRArticle"), QStringLiteral("Q"), QStringLiteral("PQ"), QStringLiteral("A")};
    if (query.byStore)
        fields << QStringLiteral("IDDRStore");
    const Rows rows = db.query(stockSql(query, fixedDay), fields);
    std::vector<StockLine> out;
    out.reserve(rows.rows.size());
    for (const auto& r : rows.rows) {
        StockLine line;
        line.article = r[0].toLongOr(0);
        line.quantity = number(r[1]);
        line.pending = number(r[2]);
        // The sum is in ten-thousandths, so it has to be scaled back to an amount.
        line.cost = currencyOfScaled(r[3]);
        if (query.byStore)
            line.store = r[4].toLongOr(0);
        out.push_back(line);
    }
    return out;
}

// For a plain article, adds up its lines; for a kit, works out how many can be put together from
// the stock of the components. A result of 0 can also mean that an error was caught.
double StockQuantity(const ObjectPtr& connection, int32_t article, int32_t store, int32_t leaveOutRow, bool withReserved,
                     bool kit)
{
    try {
        auto amount = [&](const StockLine& l) { return l.quantity + (withReserved ? l.pending : 0.0); };
        StockQuery q;
        q.store = store;
        q.leaveOutRow = leaveOutRow;
        if (!kit) {
            q.articles = {article};
            double total = 0;
            for (const StockLine& l : StockList(connection, q))
                total += amount(l);
            return total;
        }
        // The components and their quantity per kit (0 counts as 1).
        Db db(connection);
        const Rows parts = db.query(QStringLiteral("SELECT R.IDGRArticle, R.Quantity FROM GRArtCompletionRow R INNER JOIN "
                                                   "GRArtCompletion C ON R.IDGRArtCompletion = C.ID WHERE C.IDGRArticle = ")
                                        + sqlNumber(article),
                                    {QStringLiteral("IDGRArticle"), QStringLiteral("Quantity")});
        std::map<int32_t, double> perKit;
        for (const auto& r : parts.rows) {
            const double n = number(r[1]);
            // A component may occur in several rows and its quantities add up: rows with 2 and 0
            // make 3 per kit, as the 0 counts as 1.
            perKit[r[0].toLongOr(0)] += n == 0 ? 1.0 : n;
        }
        // Besides being the right answer for a kit without components, this return keeps an empty
        // article list away from StockList, which would take it as all articles.
        if (perKit.empty())
            return 0;
        for (const auto& [component, n] : perKit)
            q.articles.push_back(component);
        std::map<int32_t, double> stock;
        for (const StockLine& l : StockList(connection, q))
            stock[l.article] += amount(l);
        // Starts above any possible count, so the first component sets the value and the scarcest
        // one decides. With 10 of A at 3 per kit and 4 of B at 2 per kit, the counts are 3 and 2
        // and the result is 2. A component without a stock line counts as 0.
        double kits = std::numeric_limits<double>::max();
        for (const auto& [component, n] : perKit) {
            const auto it = stock.find(component);
            const double have = it == stock.end() ? 0.0 : it->second;
            // Whole kits; a hair of binary error does not cost a kit.
            kits = std::min(kits, std::floor(have / n + 1e-9));
        }
        return kits;
    } catch (...) {
        qel::reportIgnoredError();
        return 0;
    }
}

// Picks the source of the cost in a fixed order: the article's own cost for type S, a price list
// for types beginning with P in a store, then the running average, the store's current balance or
// again the article's cost, as the options say. Empty means that the article does not exist.
Variant ArticleCost(const ObjectPtr& connection, int32_t article, int32_t store, int32_t document, bool reset,
                    const QString& articleType)
{
    Db db(connection);
    CostSettings& settings = costSettings();
    // A reset or a change of connection replaces the whole entry, which also clears loaded, so the
    // options are read again just below. Otherwise a changed option goes unnoticed here.
    if (reset || settings.connection != connection->identity())
        settings = CostSettings{connection->identity()};
    if (!settings.loaded) {
        settings.byStore = db.option(QStringLiteral("CostCounting"), QStringLiteral("CostByStore"), Variant(0)).isTrue();
        settings.running = db.option(QStringLiteral("CostCounting"), QStringLiteral("RunningCost"), Variant(0)).isTrue();
        settings.loaded = true;
    }

    const Rows a = db.query(QStringLiteral("SELECT ArticleType, Cost FROM GRArticle WHERE ID = ") + sqlNumber(article),
                            {QStringLiteral("ArticleType"), QStringLiteral("Cost")});
    if (a.empty())
        return Variant();
    // The type X asks for the type stored with the article; another value is taken as given, even
    // where it differs from the stored one.
    const QString type = (articleType.trimmed().compare(QLatin1String("X"), Qt::CaseInsensitive) == 0
                              ? a.rows[0][0].toText()
                              : articleType)
                             .trimmed()
                             .toUpper();
    if (type == QLatin1String("S"))
        return Variant(money::amountOf(a.rows[0][1]));

    // The price list depends on the store: type PC takes the store's IDComplPriceList, other types
    // beginning with P its IDGRPriceList. Without a store these types are costed like ordinary
    // ones below.
    if (store != 0 && type.startsWith(QLatin1Char('P'))) {
        const QString listColumn = type == QLatin1String("PC") ? QStringLiteral("IDComplPriceList") : QStringLiteral("IDGRPriceList");
        const int32_t list = db.value(QStringLiteral("SELECT ") + listColumn + QStringLiteral(" FROM DRStore WHERE ID = ") + sqlNumber(store),
                                      listColumn)
                                 .toLongOr(0);
        // The price is that of the document's day; today serves where there is no document or it
        // has no date.
        double day = today();
        if (document != 0) {
            const Variant d = db.value(QStringLiteral("SELECT DocDate FROM GDocument WHERE ID = ") + sqlNumber(document),
                                       QStringLiteral("DocDate"));
            if (!isNoDate(d))
                day = dayOf(d);
        }
        return Variant(PriceInList(connection, article, list, day).value_or(Currency{0}));
    }

    // Costs are kept apart by store if the option says so and a store is given; otherwise the
    // article has one cost for the whole stock.
    const bool inStore = settings.byStore && store != 0;
    if (settings.running) {
        StockQuery q;
        q.articles = {article};
        q.store = inStore ? store : 0;
        // The document being costed must not influence the average that it is about to use.
        q.leaveOutDocument = document;
        StockLine total;
        // Quantity and cost are added before dividing, which weights the average: 10 pieces for 25
        // in total give 2.5. With no lines the total stays at 0 and so does the cost.
        for (const StockLine& l : StockList(connection, q)) {
            total.quantity += l.quantity;
            total.cost = money::toCurrency(Decimal::fromCurrency(total.cost) + Decimal::fromCurrency(l.cost));
        }
        return Variant(total.averageCost());
    }
    if (inStore)
        return db.value(QStringLiteral("SELECT Cost FROM DCurBalanceStore WHERE IDDRStore = ") + sqlNumber(store)
                            + QStringLiteral(" AND IDGRArticle = ") + sqlNumber(article),
                        QStringLiteral("Cost"));
    return Variant(money::amountOf(a.rows[0][1]));
}

// Rebuilds the daily balances from fromDay up to but not including toDay, so adjoining periods can
// be computed one after the other without an overlap.
void ComputeStoreBalance(const ObjectPtr& connection, double fromDay, double toDay)
{
    Db db(connection);
    Transaction tx(db);
    const QString days = QStringLiteral(" AND R.DocDate >= ") + sqlDate(Variant::fromDate(fromDay))
                         + QStringLiteral(" AND R.DocDate < ") + sqlDate(Variant::fromDate(toDay));
    // The old rows of the period go first, so running it again replaces them and does not double
    // the amounts.
    db.execute(QStringLiteral("DELETE FROM DBalanceStore WHERE DocDate >= ") + sqlDate(Variant::fromDate(fromDay))
               + QStringLiteral(" AND DocDate < ") + sqlDate(Variant::fromDate(toDay)));
    // Receipts fill the debit columns and issues the credit columns, with 0 on the other side. A
    // day with both gets two rows, which balancePart nets when it sums debit minus credit.
    for (const bool receipts : {true, false}) {
        const QString store = receipts ? QStringLiteral("R.IDReceiverStore") : QStringLiteral("R.IDSenderStore");
        const QString quantity = QStringLiteral("Sum(R.BaseQuantity)");
        // Summed in ten-thousandths and then divided, in line with the scaling in the stock query.
        const QString cost = sumScaled(QStringLiteral("R.Cost")) + QStringLiteral(" / 10000");
        db.execute(QStringLiteral("INSERT INTO DBalanceStore (IDGRArticle, IDDRStore, DocDate, DebitQFlow, CreditQFlow, "
                                  "DebitFlowBase, CreditFlowBase) SELECT R.IDGRArticle, ")
                   + store + QStringLiteral(", R.DocDate, ") + (receipts ? quantity : QStringLiteral("0"))
                   + QStringLiteral(", ") + (receipts ? QStringLiteral("0") : quantity) + QStringLiteral(", ")
                   + (receipts ? cost : QStringLiteral("0")) + QStringLiteral(", ") + (receipts ? QStringLiteral("0") : cost)
                   + QStringLiteral(" FROM DDStoreDRow R WHERE ") + store
                   + QStringLiteral(" <> 0 AND Nz(R.ArticleType, '') <> 'S' AND Nz(R.DealState, '') <> 'P'") + days
                   + QStringLiteral(" GROUP BY R.IDGRArticle, ") + store + QStringLiteral(", R.DocDate"));
    }
    tx.commit();
}

// Replaces the current balances of one article, of one store or, with an empty field, of the whole
// table. Another field name raises an error before anything is read or deleted.
void UpdateCurrentBalance(const ObjectPtr& connection, const QString& field, int32_t value)
{
    const QString f = field.trimmed();
    const bool byArticle = f.compare(QLatin1String("IDGRArticle"), Qt::CaseInsensitive) == 0;
    const bool byStore = f.compare(QLatin1String("IDDRStore"), Qt::CaseInsensitive) == 0;
    if (!f.isEmpty() && !byArticle && !byStore)
        raise(err::InvalidProcedureCall);
    Db db(connection);
    StockQuery q;
    q.byStore = true;
    if (byArticle)
        q.articles = {value};
    if (byStore)
        q.store = value;
    // Read before the deletion, so an error in this query leaves the old balances untouched.
    const std::vector<StockLine> lines = StockList(connection, q);
    Transaction tx(db);
    db.execute(QStringLiteral("DELETE FROM DCurBalanceStore")
               + (f.isEmpty() ? QStringLiteral(" WHERE ID <> 0")
                              : QStringLiteral(" WHERE ") + sqlName(byArticle ? QStringLiteral("IDGRArticle")
                                                                              : QStringLiteral("IDDRStore"))
                                    + QStringLiteral(" = ") + sqlNumber(value)));
    // Lines exist for pairs of article and store that have movements or daily balances; other
    // pairs get no row. The average cost is stored along with the amount, and ArticleCost reads it
    // from here when costs are kept by store without the running calculation.
    for (const StockLine& l : lines)
        db.execute(QStringLiteral("INSERT INTO DCurBalanceStore (IDGRArticle, IDDRStore, Quantity, RQuantity, PQuantity, "
                                  "AmountBase, Cost) VALUES (")
                   + sqlNumber(l.article) + QStringLiteral(", ") + sqlNumber(l.store) + QStringLiteral(", ") + sqlValue(Variant(l.quantity))
                   + QStringLiteral(", 0, ") + sqlValue(Variant(l.pending)) + QStringLiteral(", ") + sqlValue(Variant(l.cost))
                   + QStringLiteral(", ") + sqlValue(Variant(l.averageCost())) + QLatin1Char(')'));
    tx.commit();
}

}  // namespace qel::QELServFunctions
