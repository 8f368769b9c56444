// The form script of the template's documents, run in the Basic engine over
// the record caches of the demo database as a document window hands them to
// it (the head as DocData, the rows under their sheet's link name): it
// computes every demo document's amounts as they are stored; a new invoice
// entered as the demo clerk takes the partner's currency, rate, payment term
// and price list, its rows their prices, and the next free number, which the
// save moves on; stock documents take the store and unit cost; a payment
// takes what its invoice asks.
#include "template_fixture.h"

#include "components/basic/engine.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/templatebuild.h"

#include <QtCore/QFile>

#include <cmath>

using namespace qel;
using tmpltest::TemplateTest;
using tmpltest::cents;

namespace {

// Reads the module from the template's own folder, so the tests run the script the template ships.
// A file that cannot be opened is recorded as a failure and gives an empty text.
QString scriptText()
{
    QFile f(setupTemplateFolder() + QStringLiteral("/scripts/document.bas"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// One document's script: the head and its rows published as a window does.
class FormScript {
public:
    // Loads the module, then publishes the head under "-DocData." and its rows under their link
    // name, such as "-SDInvoiceRow.". The rows cache is taken from the head, so the test and the
    // script work on the same rows. Failures are non-fatal, since the fatal macros cannot be used
    // in a constructor. An empty rows name leaves rows() null.
    FormScript(const ds::CachePtr& head, const QString& rowsName)
    {
        EXPECT_TRUE(m_engine->loadModule(QStringLiteral("document"), scriptText())) << m_engine->errorMessage().toStdString();
        m_engine->addExtension(QStringLiteral("-DocData."), head);
        if (!rowsName.isEmpty()) {
            m_rows = head->linkCache(rowsName);
            EXPECT_TRUE(m_rows) << rowsName.toStdString();
            m_engine->addExtension(QStringLiteral("-") + rowsName + QLatin1Char('.'), m_rows);
        }
    }
    // Closes the engine while the rows cache is still held. Without this, m_rows, declared after
    // the engine, would be released before it.
    ~FormScript() { m_engine->close(); }

    // Calls one handler without arguments and returns its result. A script error is recorded with
    // the handler's name and the engine's message, and the test goes on with an empty value, so
    // one broken handler may bring further failures after it.
    Variant run(const char* handler)
    {
        Args args;
        if (std::optional<Variant> result = m_engine->callProcedure(QStringLiteral("document"), QLatin1String(handler), args))
            return *result;
        ADD_FAILURE() << handler << ": " << m_engine->errorMessage().toStdString();
        return Variant();
    }
    // Returns a reference to the member, and the tests keep it as one, so the FormScript has to
    // outlive its use.
    const ds::CachePtr& rows() const { return m_rows; }

private:
    std::shared_ptr<basic::Engine> m_engine = basic::Engine::create();
    ds::CachePtr m_rows;
};

// Takes the filter before the order, while OpenRecords takes them the other way round. The result
// is null if opening failed or gave another kind of cache; that is recorded with the server's
// error, but the caller still has to check before using it. New documents are opened with the
// filter "1=0", which matches no row, and then added.
ds::CachePtr openCache(const ds::ServerPtr& server, const QString& type, const QString& filter, const QString& order = QString())
{
    auto cache = std::dynamic_pointer_cast<ds::QELObjCache>(server->OpenRecords(type, order, filter, QString(), 2));
    EXPECT_TRUE(cache) << type.toStdString() << ": " << server->lastOpenError().toStdString();
    return cache;
}

int64_t centsOf(const Variant& v)
{
    // Rounds to the nearest cent instead of cutting off: 0.29 * 100 is 28.999999999999996 in a
    // double and must give 29. A value without a number counts as 0.
    return std::llround(v.toDoubleOr(0) * 100.0);
}

Variant day(int y, int m, int d)
{
    // Wraps the day's serial number as a date for a field. The checks below compare fields with
    // that same serial number, to which days can simply be added.
    return Variant::fromDate(dateSerial(y, m, d));
}

}  // namespace

// Gives each test its own copy of the demo database, so the saves, deletions and used-up numbers
// of one test do not reach another.
class FormScriptTest : public TemplateTest {
protected:
    void SetUp() override
    {
        TemplateTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from there, so it has to be
        // asked for here before the database is copied.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = demoCopy();
    }
    // Reads a single whole number, which serves for day counts as well as IDs. Text that is not a
    // number gives 0, which is why the tests check the IDs they depend on for being above 0.
    int32_t id(const QString& sql) { return value(m_db, sql).toInt(); }

    QString m_db;
};

// Every kind of demo document: computing its amounts again in the script
// gives what the database holds.
TEST_P(FormScriptTest, ComputesTheDemoDocumentsAsStored)
{
    ds::ServerPtr admin = connect(m_db);
    ASSERT_TRUE(admin->isConnected());
    // Each document type with the link name of its rows. Several types share one row table: four
    // of them use DDStoreDRow, two use PDOrderRow and two VDVoucherRow.
    const std::pair<const char*, const char*> kinds[] = {
        {"SDOrder", "SDOrderRow"},     {"SDConsignmD", "DDStoreDRow"}, {"SDInvoice", "SDInvoiceRow"}, {"PDOrder", "PDOrderRow"},
        {"PDReceiptD", "DDStoreDRow"}, {"PDInvoice", "PDInvoiceRow"},  {"DDMovement", "DDStoreDRow"}, {"DDProduction", "DDStoreDRow"},
        {"DDOrder", "PDOrderRow"},     {"VDBank", "VDVoucherRow"},     {"VDCash", "VDVoucherRow"}};
    const QStringList headFields = {QStringLiteral("VatAmount"), QStringLiteral("TotalAmount"), QStringLiteral("TotalAmountBase")};
    const QStringList rowFields = {QStringLiteral("Amount"), QStringLiteral("AmountBase")};
    int documents = 0;
    for (const auto& [type, rowsName] : kinds) {
        // The first documents of the kind, and its foreign-currency ones.
        ds::CachePtr heads = openCache(admin, QLatin1String(type), QStringLiteral("DocNo LIKE '%0000_' OR ExchangeRate <> 1"),
                                       QStringLiteral("DocNo"));
        ASSERT_TRUE(heads);
        ASSERT_GT(heads->RecordCount(), 0) << type;
        int taken = 0;
        for (heads->MoveFirst(); !heads->isEOF() && taken < 8; heads->MoveNext(), ++taken) {
            const QString no = heads->Field(QStringLiteral("DocNo")).toText();
            // The stored values are copied before the script runs, because it writes its results
            // into the same fields.
            std::vector<Variant> before;
            for (const QString& f : headFields)
                before.push_back(heads->Field(f));
            // Made anew for each head record, so that the linked rows are those of the document
            // the head stands on.
            FormScript script(heads, QLatin1String(rowsName));
            ASSERT_TRUE(script.rows());
            std::vector<std::vector<Variant>> rowsBefore;
            for (script.rows()->MoveFirst(); !script.rows()->isEOF(); script.rows()->MoveNext()) {
                rowsBefore.emplace_back();
                for (const QString& f : rowFields)
                    rowsBefore.back().push_back(script.rows()->Field(f));
            }
            // Without rows the comparison further down would have nothing to compare and would
            // pass.
            ASSERT_FALSE(rowsBefore.empty()) << no.toStdString();
            EXPECT_TRUE(script.run("RecomputeDocAmounts").isTrue()) << no.toStdString();
            for (int i = 0; i < headFields.size(); ++i)
                EXPECT_EQ(centsOf(heads->Field(headFields[i])), centsOf(before[std::size_t(i)]))
                    << no.toStdString() << " " << headFields[i].toStdString();
            // Walks the rows a second time in step with the copies, which relies on the script
            // leaving their number and order as they were.
            std::size_t r = 0;
            for (script.rows()->MoveFirst(); !script.rows()->isEOF(); script.rows()->MoveNext(), ++r)
                for (int i = 0; i < rowFields.size(); ++i)
                    EXPECT_EQ(centsOf(script.rows()->Field(rowFields[i])), centsOf(rowsBefore[r][std::size_t(i)]))
                        << no.toStdString() << " row " << r + 1 << " " << rowFields[i].toStdString();
            ++documents;
        }
    }
    // Eleven kinds with up to eight documents each give at most 88. The lower bound catches a
    // filter or demo data that leaves too little to check.
    EXPECT_GT(documents, 40);
}

// A new invoice entered as the clerk, in a customer's foreign currency: the
// partner's defaults, prices from the price list, amounts and totals, the
// next free number; saving moves the series on, and a number another
// document has is refused.
TEST_P(FormScriptTest, NewInvoiceTakesThePartnersDefaultsPricesAndTheNextNumber)
{
    ds::ServerPtr clerk = connect(m_db, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(clerk->isConnected());
    const int32_t customer = id(QStringLiteral("SELECT MIN(C.ID) FROM GRCompany C, GRCurrency U WHERE C.IDGRCurrency = U.ID AND U.Code = 'USD'"));
    ASSERT_GT(customer, 0);
    const int32_t usd = id(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code = 'USD'"));
    // The rate in force on the invoice's date: the one with the latest change date not after 5
    // June 2024. The date is written as quoted text on the server and as a serial number
    // otherwise. Both places marked %1 are filled by the first arg().
    const double rate = value(m_db, QStringLiteral("SELECT ConversionRate FROM GRCurValue WHERE IDGRCurrency = %1 AND ChangeDate = "
                                                   "(SELECT MAX(ChangeDate) FROM GRCurValue WHERE IDGRCurrency = %1 AND ChangeDate <= %2)")
                                        .arg(usd)
                                        .arg(onServer() ? QStringLiteral("'2024-06-05'") : QString::number(dateSerial(2024, 6, 5))))
                            .toDouble();
    // A rate that is missing would read as 0, and the base amounts compared below would then prove
    // nothing.
    ASSERT_GT(rate, 0.5);
    const QString nextBefore = value(m_db, QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Code = 'SINV'"));

    ds::CachePtr head = openCache(clerk, QStringLiteral("SDInvoice"), QStringLiteral("1=0"));
    ASSERT_TRUE(head);
    // The head record is added before the script is made, because the script's rows cache is
    // linked from the head.
    head->AddNew();
    FormScript script(head, QStringLiteral("SDInvoiceRow"));
    EXPECT_TRUE(script.run("NewDocument").isTrue());
    // The number shows at once: the next free one of the series.
    EXPECT_EQ(head->Field(QStringLiteral("DocNo")).toText(), QStringLiteral("SI-%1").arg(nextBefore.toInt(), 5, 10, QLatin1Char('0')));
    // Before a partner is chosen the document stands in EUR. The partner's currency replaces it
    // below, so the USD found there cannot be left over from the start.
    EXPECT_EQ(head->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), id(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code = 'EUR'")));
    EXPECT_EQ(head->Field(QStringLiteral("IDDRStore")).toLongOr(0), id(QStringLiteral("SELECT ID FROM DRStore WHERE Code = 'MAIN'")));
    EXPECT_FALSE(head->Field(QStringLiteral("DocDate")).isNull());

    // Setting a field runs no handler by itself, so the test calls the one for each change. The
    // date goes in first, as the rate and the due date taken with the partner depend on it.
    head->setField(QStringLiteral("DocDate"), day(2024, 6, 5));
    head->setField(QStringLiteral("IDPartner"), customer);
    script.run("PartnerChanged");
    EXPECT_EQ(head->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), usd);
    EXPECT_DOUBLE_EQ(head->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0), rate);
    EXPECT_EQ(head->Field(QStringLiteral("IDGRTermPayment")).toLongOr(0),
              id(QStringLiteral("SELECT IDGRTermPayment FROM GRCompany WHERE ID = %1").arg(customer)));
    EXPECT_EQ(head->Field(QStringLiteral("IDGRPriceList")).toLongOr(0), id(QStringLiteral("SELECT ID FROM GRPriceList WHERE Code = 'EXPORT'")));
    // The due date is the document's date plus the days of the partner's term: a term of 14 days
    // would give 19 June.
    const int days = id(QStringLiteral("SELECT T.Days FROM GRCompany C, GRTermPayment T WHERE C.IDGRTermPayment = T.ID AND C.ID = %1").arg(customer));
    EXPECT_DOUBLE_EQ(head->Field(QStringLiteral("DueDate")).toDoubleOr(0), dateSerial(2024, 6, 5) + days);

    // Two rows: an article at the standard rate with a discount, a book at the reduced rate.
    struct Line {
        QString code;
        int quantity;
        int discount;
        int vat;
    };
    // Quantity, discount in percent and the expected VAT in percent. The VAT here is used only to
    // work out the expected amounts; the script has to find its rate through the article.
    const Line lines[] = {{QStringLiteral("A1001"), 3, 10, 22},
                          {value(m_db, QStringLiteral("SELECT MIN(A.Code) FROM GRArticle A, GRTax T WHERE A.IDGRTax = T.ID AND T.Code = 'RED'")), 2, 0, 9}};
    const ds::CachePtr& rows = script.rows();
    // Expected totals in whole cents, added up row by row so that they contain the same rounding
    // as the rows.
    int64_t total = 0, vat = 0;
    int sort = 0;
    for (const Line& l : lines) {
        rows->AddNew();
        rows->setField(QStringLiteral("SortNo"), ++sort);
        rows->setField(QStringLiteral("IDGRArticle"), id(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = '%1'").arg(l.code)));
        // The row is stored before its handler is called, and again after quantity and discount
        // are changed.
        rows->Update();
        script.run("ArticleChanged");
        // The expected price is read from the EXPORT list by SQL, independently of the script.
        const int64_t listPrice = std::llround(value(m_db, QStringLiteral("SELECT R.Price FROM GRPriceListRel R, GRPriceList L, GRArticle A "
                                                                          "WHERE R.IDGRPriceList = L.ID AND L.Code = 'EXPORT' AND R.IDGRArticle = A.ID "
                                                                          "AND A.Code = '%1'").arg(l.code)).toDouble() * 100);
        EXPECT_EQ(centsOf(rows->Field(QStringLiteral("Price"))), listPrice) << l.code.toStdString();
        // Choosing an article also sets a quantity of 1 and the article's unit, so a row has an
        // amount before the user types anything more.
        EXPECT_EQ(rows->Field(QStringLiteral("Quantity")).toDoubleOr(0), 1.0);
        EXPECT_EQ(rows->Field(QStringLiteral("IDGRUnit")).toLongOr(0),
                  id(QStringLiteral("SELECT IDGRUnit FROM GRArticle WHERE Code = '%1'").arg(l.code)));
        rows->setField(QStringLiteral("Quantity"), double(l.quantity));
        rows->setField(QStringLiteral("Discount"), double(l.discount));
        rows->Update();
        script.run("RowChanged");
        // Rounded in steps: first the net amount, then VAT on the rounded net. At a list price of
        // 20.00, three pieces less 10 percent make 54.00, and 22 percent VAT on that is 11.88, so
        // the row adds 65.88 to the total.
        const int64_t net = cents(double(l.quantity) * (double(listPrice) / 100.0) * (1 - double(l.discount) / 100));
        const int64_t rowVat = cents(double(net) / 100.0 * l.vat / 100);
        EXPECT_EQ(centsOf(rows->Field(QStringLiteral("Amount"))), net) << l.code.toStdString();
        EXPECT_EQ(centsOf(rows->Field(QStringLiteral("VatAmount"))), rowVat) << l.code.toStdString();
        EXPECT_EQ(centsOf(rows->Field(QStringLiteral("AmountBase"))), cents(double(net) / 100.0 * rate)) << l.code.toStdString();
        rows->Update();
        total += net + rowVat;
        vat += rowVat;
    }
    EXPECT_EQ(centsOf(head->Field(QStringLiteral("TotalAmount"))), total);
    EXPECT_EQ(centsOf(head->Field(QStringLiteral("VatAmount"))), vat);
    // The base total is converted from the finished total, not summed from the rows' base amounts;
    // the two could differ by a cent.
    EXPECT_EQ(centsOf(head->Field(QStringLiteral("TotalAmountBase"))), cents(double(total) / 100.0 * rate));

    // Saving: the next free number, the series moves on inside the save.
    EXPECT_TRUE(script.run("Doc_Valid").isTrue());
    const QString number = head->Field(QStringLiteral("DocNo")).toText();
    EXPECT_EQ(number, QStringLiteral("SI-%1").arg(nextBefore.toInt(), 5, 10, QLatin1Char('0')));
    // The order of a save: Doc_Valid beforehand, then inside one transaction the head's Update
    // followed by Doc_OnUpdate, which moves the series on. A rollback therefore takes back the
    // document and its number together.
    auto conn = clerk->Connection();
    conn->BeginTrans();
    head->Update();
    EXPECT_TRUE(script.run("Doc_OnUpdate").isTrue());
    conn->CommitTrans();
    EXPECT_EQ(value(m_db, QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Code = 'SINV'")), QString::number(nextBefore.toInt() + 1));
    // Saving the head has to store its rows as well: both rows are in the database, linked to the
    // new document.
    EXPECT_EQ(value(m_db, QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow R, SDInvoice S WHERE R.IDSDInvoice = S.ID AND S.DocNo = '%1'").arg(number)),
              QStringLiteral("2"));
    EXPECT_EQ(std::llround(value(m_db, QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE DocNo = '%1'").arg(number)).toDouble() * 100), total);
    EXPECT_EQ(value(m_db, QStringLiteral("SELECT T.Code FROM SDInvoice S, GRDocType T WHERE S.IDGRDocType = T.ID AND S.DocNo = '%1'").arg(number)),
              QStringLiteral("SINV"));

    // The next invoice gets the next number; a number another invoice has is refused.
    ds::CachePtr second = openCache(clerk, QStringLiteral("SDInvoice"), QStringLiteral("1=0"));
    second->AddNew();
    FormScript next(second, QStringLiteral("SDInvoiceRow"));
    // The first invoice is committed by now, so this one is offered the number after it.
    next.run("NewDocument");
    second->setField(QStringLiteral("IDPartner"), customer);
    next.run("PartnerChanged");
    next.run("Doc_Valid");
    EXPECT_EQ(second->Field(QStringLiteral("DocNo")).toText(), QStringLiteral("SI-%1").arg(nextBefore.toInt() + 1, 5, 10, QLatin1Char('0')));
    second->setField(QStringLiteral("DocNo"), number);
    conn->BeginTrans();
    // Update itself goes through with the duplicate number; it is Doc_OnUpdate that turns it down
    // by not returning true. The rollback then removes the row, which leaves one invoice with that
    // number.
    second->Update();
    EXPECT_FALSE(next.run("Doc_OnUpdate").isTrue());
    conn->RollbackTrans();
    EXPECT_EQ(value(m_db, QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo = '%1'").arg(number)), QStringLiteral("1"));
}

// Two new invoices made at once show the same next number; the one saved
// second takes the next free number instead of being refused, while a number
// the user typed stays his (and is refused when another document has it).
TEST_P(FormScriptTest, TheSecondOfTwoNewInvoicesTakesTheNextFreeNumber)
{
    ds::ServerPtr clerk = connect(m_db, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(clerk->isConnected());
    const int next = value(m_db, QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Code = 'SINV'")).toInt();
    // Pads the number to five digits, as the series prints it: 151 becomes "SI-00151".
    const auto numberOf = [](int n) { return QStringLiteral("SI-%1").arg(n, 5, 10, QLatin1Char('0')); };
    const int32_t customer = id(QStringLiteral("SELECT MIN(ID) FROM GRCompany"));
    ds::CachePtr firstHead = openCache(clerk, QStringLiteral("SDInvoice"), QStringLiteral("1=0"));
    ds::CachePtr secondHead = openCache(clerk, QStringLiteral("SDInvoice"), QStringLiteral("1=0"));
    ds::CachePtr typedHead = openCache(clerk, QStringLiteral("SDInvoice"), QStringLiteral("1=0"));
    ASSERT_TRUE(firstHead && secondHead && typedHead);
    firstHead->AddNew();
    secondHead->AddNew();
    typedHead->AddNew();
    FormScript first(firstHead, QStringLiteral("SDInvoiceRow"));
    FormScript second(secondHead, QStringLiteral("SDInvoiceRow"));
    FormScript typed(typedHead, QStringLiteral("SDInvoiceRow"));
    // All three are numbered before one is saved. NewDocument only proposes the number and
    // reserves nothing, so the proposals are the same.
    first.run("NewDocument");
    second.run("NewDocument");
    typed.run("NewDocument");
    EXPECT_EQ(firstHead->Field(QStringLiteral("DocNo")).toText(), numberOf(next));
    EXPECT_EQ(secondHead->Field(QStringLiteral("DocNo")).toText(), numberOf(next));

    auto conn = clerk->Connection();
    // Saves as a window does and returns whether the script agreed. Its answer decides between
    // commit and rollback, so a refused document leaves nothing in the database. The partner is
    // set without calling its handler, as only the numbering matters here.
    const auto save = [&](const ds::CachePtr& head, FormScript& script) {
        head->setField(QStringLiteral("IDPartner"), customer);
        EXPECT_TRUE(script.run("Doc_Valid").isTrue());
        conn->BeginTrans();
        head->Update();
        const bool saved = script.run("Doc_OnUpdate").isTrue();
        if (saved)
            conn->CommitTrans();
        else
            conn->RollbackTrans();
        return saved;
    };
    EXPECT_TRUE(save(firstHead, first));
    EXPECT_EQ(firstHead->Field(QStringLiteral("DocNo")).toText(), numberOf(next));
    // The proposed number was taken by the first save. The script replaces it during this save,
    // and the head then shows the number really used.
    EXPECT_TRUE(save(secondHead, second));
    EXPECT_EQ(secondHead->Field(QStringLiteral("DocNo")).toText(), numberOf(next + 1));
    EXPECT_EQ(value(m_db, QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo IN ('%1', '%2')")
                              .arg(numberOf(next), numberOf(next + 1))),
              QStringLiteral("2"));

    // Typed over the proposal: the number another invoice has is refused, not replaced.
    typedHead->setField(QStringLiteral("DocNo"), numberOf(next + 1));
    // This number was just used by the second invoice and is not the one proposed to this
    // document. The save has to fail and leave the field as typed.
    EXPECT_FALSE(save(typedHead, typed));
    EXPECT_EQ(typedHead->Field(QStringLiteral("DocNo")).toText(), numberOf(next + 1));
}

// An article the document's price list has no price for (one taken from a
// supplier's list a moment ago) is priced at its cost in the document's
// currency, not at 0.00.
TEST_P(FormScriptTest, AnArticleWithoutAListPriceIsPricedAtItsCost)
{
    ds::ServerPtr admin = connect(m_db);
    ASSERT_TRUE(admin->isConnected());
    const int32_t customer = id(QStringLiteral("SELECT MIN(C.ID) FROM GRCompany C, GRCurrency U WHERE C.IDGRCurrency = U.ID AND U.Code = 'USD'"));
    const int32_t article = id(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = 'A1001'"));
    const int32_t price = id(QStringLiteral("SELECT R.ID FROM GRPriceListRel R, GRPriceList L WHERE R.IDGRPriceList = L.ID "
                                            "AND L.Code = 'EXPORT' AND R.IDGRArticle = %1").arg(article));
    // Makes sure the price was there, so that its absence afterwards is the work of the deletion
    // and not a gap in the data.
    ASSERT_GT(price, 0);
    admin->Connection()->deleteRow(QStringLiteral("GRPriceListRel"), price);
    const double cost = value(m_db, QStringLiteral("SELECT Cost FROM GRArticle WHERE ID = %1").arg(article)).toDouble();

    ds::CachePtr head = openCache(admin, QStringLiteral("SDInvoice"), QStringLiteral("1=0"));
    ASSERT_TRUE(head);
    head->AddNew();
    FormScript script(head, QStringLiteral("SDInvoiceRow"));
    script.run("NewDocument");
    head->setField(QStringLiteral("DocDate"), day(2024, 6, 5));
    head->setField(QStringLiteral("IDPartner"), customer);
    script.run("PartnerChanged");
    // The document still has its price list, so it is the article's price that is missing and not
    // the list.
    ASSERT_NE(head->Field(QStringLiteral("IDGRPriceList")).toLongOr(0), 0);
    const double rate = head->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0);
    ASSERT_GT(rate, 0.5);
    const ds::CachePtr& rows = script.rows();
    rows->AddNew();
    rows->setField(QStringLiteral("IDGRArticle"), article);
    rows->Update();
    script.run("ArticleChanged");
    // The article's cost is in the base currency. Base amounts are the document's amounts times
    // the rate, so the way back divides: a cost of 9.20 at a rate of 0.92 gives a price of 10.00.
    EXPECT_EQ(centsOf(rows->Field(QStringLiteral("Price"))), cents(cost / rate));
    // No quantity was set here, so an amount above zero also depends on the one ArticleChanged
    // fills in.
    EXPECT_GT(centsOf(rows->Field(QStringLiteral("Amount"))), 0);
}

// Stock documents as the clerk: the default store, the rows' store, date and
// unit cost; production totals what it made.
TEST_P(FormScriptTest, StockDocumentsTakeTheStoreAndTheUnitCost)
{
    ds::ServerPtr clerk = connect(m_db, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(clerk->isConnected());
    const int32_t main = id(QStringLiteral("SELECT ID FROM DRStore WHERE Code = 'MAIN'"));
    ds::CachePtr head = openCache(clerk, QStringLiteral("SDConsignmD"), QStringLiteral("1=0"));
    head->AddNew();
    FormScript script(head, QStringLiteral("DDStoreDRow"));
    script.run("NewDocument");
    EXPECT_EQ(head->Field(QStringLiteral("IDDRStore")).toLongOr(0), main);
    // The head's date is set before the row is made, since NewRow copies it into the row.
    head->setField(QStringLiteral("DocDate"), day(2024, 9, 2));
    head->setField(QStringLiteral("IDPartner"), id(QStringLiteral("SELECT ID FROM GRCompany WHERE Code = 'C050'")));
    script.run("PartnerChanged");
    const ds::CachePtr& rows = script.rows();
    rows->AddNew();
    rows->setField(QStringLiteral("SortNo"), 1);
    // Called while the row is still being added, before its first Update. It fills in the store,
    // the document's type and the date from the head.
    script.run("NewRow");
    EXPECT_EQ(rows->Field(QStringLiteral("IDSenderStore")).toLongOr(0), main);
    // Several document types keep their rows in this one table, so the row has to say which type
    // it belongs to.
    EXPECT_EQ(rows->Field(QStringLiteral("DocName")).toText(), QStringLiteral("SDConsignmD"));
    EXPECT_DOUBLE_EQ(rows->Field(QStringLiteral("DocDate")).toDoubleOr(0), dateSerial(2024, 9, 2));
    rows->setField(QStringLiteral("IDGRArticle"), id(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = 'A1010'")));
    rows->Update();
    script.run("ArticleChanged");
    const int64_t cost = std::llround(value(m_db, QStringLiteral("SELECT Cost FROM GRArticle WHERE Code = 'A1010'")).toDouble() * 100);
    EXPECT_EQ(centsOf(rows->Field(QStringLiteral("Cost"))), cost);
    rows->setField(QStringLiteral("Quantity"), 4.0);
    rows->Update();
    script.run("RowChanged");
    // A stock document is valued at unit cost: four pieces at the article's cost, which is also
    // the head's total as this is the only row.
    EXPECT_EQ(centsOf(rows->Field(QStringLiteral("Amount"))), cost * 4);
    EXPECT_EQ(centsOf(head->Field(QStringLiteral("TotalAmount"))), cost * 4);
    script.run("Doc_Valid");
    auto conn = clerk->Connection();
    conn->BeginTrans();
    head->Update();
    EXPECT_TRUE(script.run("Doc_OnUpdate").isTrue());
    conn->CommitTrans();
    // The row must point to the saved document through IDGDocument.
    EXPECT_EQ(value(m_db, QStringLiteral("SELECT COUNT(*) FROM DDStoreDRow R, SDConsignmD D WHERE R.IDGDocument = D.ID AND D.DocNo = '%1'")
                              .arg(head->Field(QStringLiteral("DocNo")).toText())),
              QStringLiteral("1"));

    // Production: the total is what was made, not what went into it.
    ds::CachePtr made = openCache(clerk, QStringLiteral("DDProduction"), QStringLiteral("1=0"));
    made->AddNew();
    FormScript production(made, QStringLiteral("DDStoreDRow"));
    production.run("NewDocument");
    const ds::CachePtr& parts = production.rows();
    // Unit costs in cents: one row made at 5.00 and two rows used up at 1.20 and 2.60.
    const std::pair<const char*, int> lines[] = {{"in", 500}, {"out", 120}, {"out", 260}};
    int sort = 0;
    for (const auto& [way, unitCost] : lines) {
        parts->AddNew();
        parts->setField(QStringLiteral("SortNo"), ++sort);
        // The direction lies in which store is filled: the receiver for what was made, the sender
        // for what was used. The QByteArray compares the text; comparing the two plain pointers
        // would not.
        parts->setField(QLatin1String(QByteArray(way) == "in" ? "IDReceiverStore" : "IDSenderStore"), main);
        parts->setField(QStringLiteral("Quantity"), 2.0);
        // Raw currency counts ten-thousandths, so cents are multiplied by 100: 500 cents become
        // 50000, which is 5.00.
        parts->setField(QStringLiteral("Cost"), Variant::fromCurrencyRaw(int64_t(unitCost) * 100));
        parts->Update();
        production.run("RowChanged");
    }
    // Two pieces at 5.00 make 1000 cents. The parts used, 240 and 520 cents, must not be in the
    // total.
    EXPECT_EQ(centsOf(made->Field(QStringLiteral("TotalAmount"))), 1000);
}

// A bank payment of an invoice: what the invoice asks, and its partner.
TEST_P(FormScriptTest, PaymentTakesWhatTheInvoiceAsks)
{
    ds::ServerPtr admin = connect(m_db);
    ASSERT_TRUE(admin->isConnected());
    const int32_t invoice = id(QStringLiteral("SELECT ID FROM SDInvoice WHERE DocNo = 'SI-00010'"));
    ASSERT_GT(invoice, 0);
    ds::CachePtr head = openCache(admin, QStringLiteral("VDBank"), QStringLiteral("1=0"));
    head->AddNew();
    FormScript script(head, QStringLiteral("VDVoucherRow"));
    script.run("NewDocument");
    head->setField(QStringLiteral("DocDate"), day(2024, 11, 4));
    const ds::CachePtr& rows = script.rows();
    rows->AddNew();
    rows->setField(QStringLiteral("SortNo"), 1);
    // Naming the invoice is the only input. The amounts and the partner checked below all have to
    // come from SourceDocChanged.
    rows->setField(QStringLiteral("IDSourceDoc"), invoice);
    rows->Update();
    script.run("SourceDocChanged");
    const int64_t due = std::llround(value(m_db, QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(invoice)).toDouble() * 100);
    // The amount due stands in three places: what the invoice asks, what this row pays, and the
    // payment's total, which equals the row as there is only one.
    EXPECT_EQ(centsOf(rows->Field(QStringLiteral("DocAmount"))), due);
    EXPECT_EQ(centsOf(rows->Field(QStringLiteral("Amount"))), due);
    EXPECT_EQ(centsOf(head->Field(QStringLiteral("TotalAmount"))), due);
    EXPECT_EQ(head->Field(QStringLiteral("IDPartner")).toLongOr(0), id(QStringLiteral("SELECT IDPartner FROM SDInvoice WHERE ID = %1").arg(invoice)));
    script.run("Doc_Valid");
    // The payment draws its number from its own series, told by the prefix, and not from the
    // invoices' one.
    EXPECT_TRUE(head->Field(QStringLiteral("DocNo")).toText().startsWith(QStringLiteral("BI-")));
}

// Another date takes that day's rate and moves the due date; the base
// amounts follow the rate.
TEST_P(FormScriptTest, AnotherDateTakesItsRate)
{
    ds::ServerPtr admin = connect(m_db);
    ASSERT_TRUE(admin->isConnected());
    // Uses a stored invoice instead of a new one, so there is an old rate to move away from. The
    // cache is not moved, so the checks apply to the record it opens on, and nothing is saved.
    ds::CachePtr head = openCache(admin, QStringLiteral("SDInvoice"), QStringLiteral("ExchangeRate <> 1 AND TotalAmount > 0"), QStringLiteral("DocNo"));
    ASSERT_TRUE(head && head->RecordCount() > 0);
    FormScript script(head, QStringLiteral("SDInvoiceRow"));
    // Read before the date changes, because the handler overwrites the field.
    const double oldRate = head->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0);
    head->setField(QStringLiteral("DocDate"), day(2024, 12, 30));
    script.run("DocDateChanged");
    const double newRate = head->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0);
    EXPECT_NE(newRate, oldRate);
    // The days come from the term on the invoice itself, not from the partner's current one.
    const int days = id(QStringLiteral("SELECT T.Days FROM GRTermPayment T WHERE T.ID = %1").arg(head->Field(QStringLiteral("IDGRTermPayment")).toLongOr(0)));
    EXPECT_DOUBLE_EQ(head->Field(QStringLiteral("DueDate")).toDoubleOr(0), dateSerial(2024, 12, 30) + days);
    const int64_t total = centsOf(head->Field(QStringLiteral("TotalAmount")));
    // The total in the document's currency is the starting point, and only its base value follows
    // the new rate. Each row is converted and rounded on its own in the same way.
    EXPECT_EQ(centsOf(head->Field(QStringLiteral("TotalAmountBase"))), cents(double(total) / 100.0 * newRate));
    for (script.rows()->MoveFirst(); !script.rows()->isEOF(); script.rows()->MoveNext())
        EXPECT_EQ(centsOf(script.rows()->Field(QStringLiteral("AmountBase"))),
                  cents(double(centsOf(script.rows()->Field(QStringLiteral("Amount")))) / 100.0 * newRate));
}

// Instantiates the tests of this class; without it they would be compiled but not run.
TEMPLATE_ON_BOTH(FormScriptTest);
