// Databases built from the template: the demo database on SQLite and
// PostgreSQL with its registers, documents, forms, navigator and users; the
// totals of every demo document; applying the files again; the errors of a
// template's content (with file and line, nothing written); links written in
// the second pass; the demo database the client builds on its first start.
#include "template_fixture.h"

#include "components/dataserver/core/errors.h"
#include "shared/templatebuild.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <cmath>

using namespace qel;
using tmpltest::TemplateTest;
using tmpltest::cents;

namespace {

int64_t storedCents(const QVariant& v)
{
    return std::llround(v.toDouble() * 100.0);
}

TableData fileText(const QString& name, const QString& text)
{
    return TableData::parse(text, name, QString());
}

QString applyError(ds::QELServ& server, const std::vector<TableData>& files)
{
    try {
        applyTableData(server, files);
    } catch (const Error& e) {
        return e.description();
    }
    return QString();
}

// A form script apart: its lines of code (a bare comment mark among them),
// and the text of each comment block, its lines joined by blanks.
struct ScriptParts {
    QStringList code;
    QStringList comments;
};

ScriptParts scriptParts(const QString& script)
{
    ScriptParts out;
    QString block;
    for (QString line : script.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('\'')) && t.size() > 1) {
            block += (block.isEmpty() ? QString() : QStringLiteral(" ")) + t.mid(1).trimmed();
            continue;
        }
        if (!block.isEmpty())
            out.comments << block;
        block.clear();
        out.code << line;
    }
    if (!block.isEmpty())
        out.comments << block;
    return out;
}

// The words of a comment that only English has (no Estonian, Latvian or
// Finnish word is spelt so).
QStringList englishWords(const QString& comment)
{
    static const QSet<QString> english{QStringLiteral("the"),  QStringLiteral("of"),    QStringLiteral("and"),
                                       QStringLiteral("when"), QStringLiteral("which"), QStringLiteral("its"),
                                       QStringLiteral("is"),   QStringLiteral("are"),   QStringLiteral("an"),
                                       QStringLiteral("in"),   QStringLiteral("or"),    QStringLiteral("with"),
                                       QStringLiteral("that"), QStringLiteral("by"),    QStringLiteral("for"),
                                       QStringLiteral("from"), QStringLiteral("a")};
    QStringList found;
    static const QRegularExpression notLetter(QStringLiteral("[^\\p{L}]+"));
    for (const QString& word : comment.split(notLetter, Qt::SkipEmptyParts))
        if (english.contains(word.toLower()))
            found << word;
    return found;
}

QString englishScript()
{
    QFile f(setupTemplateFolder() + QStringLiteral("/scripts/document.bas"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// The word check sees English where it is left and none in a translation.
TEST(TemplateScriptLanguage, EnglishWordsAreFoundInAComment)
{
    const struct {
        const char* comment;
        const char* found;
    } cases[] = {
        {"The due date: the document's date.", "The|the"},
        {"Maksetähtaeg: dokumendi kuupäev.", ""},
        {"Eräpäivä: asiakirjan päivämäärä and its term.", "and|its"},
        {"Apmaksas termiņš (Doc_Valid, SDInvoice).", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(englishWords(QString::fromUtf8(c.comment)).join(QLatin1Char('|')), QLatin1String(c.found))
            << c.comment;
}

class DemoDatabase : public TemplateTest {};

TEST_P(DemoDatabase, RegistersDocumentsFormsNavigatorAndUsers)
{
    const QString db = demoCopy();
    auto count = [&](const QString& table) { return value(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); };
    EXPECT_GE(count(QStringLiteral("GRArticle")), 250);
    EXPECT_EQ(count(QStringLiteral("GRCompany")), 100);
    EXPECT_GE(count(QStringLiteral("GRCompContPerson")), 100);
    EXPECT_EQ(count(QStringLiteral("GRCurrency")), 3);
    EXPECT_GT(count(QStringLiteral("GRCurValue")), 100);
    EXPECT_EQ(count(QStringLiteral("GRPriceList")), 3);
    EXPECT_EQ(count(QStringLiteral("GRPriceListRel")), 3 * count(QStringLiteral("GRArticle")));
    // Each article stands in its group's relation rows too (a search restricted to a group reads them).
    EXPECT_EQ(count(QStringLiteral("GRArticleCATREL R JOIN GRArticle A ON A.ID = R.IDGRArticle "
                                   "AND A.IDGRArticleCat = R.IDGRArticleCat")),
              count(QStringLiteral("GRArticle WHERE IDGRArticleCat IS NOT NULL")));
    EXPECT_EQ(count(QStringLiteral("DRStore")), 2);
    EXPECT_GE(count(QStringLiteral("GDocument")), 400);
    for (const char* t : {"SDOrder", "SDConsignmD", "SDInvoice", "PDOrder", "PDReceiptD", "PDInvoice", "DDMovement",
                          "DDProduction", "DDOrder"})
        EXPECT_GT(count(QLatin1String(t)), 5) << t;
    EXPECT_GT(value(db, QStringLiteral("SELECT COUNT(*) FROM VDVoucher WHERE DocName = 'VDBank'")).toInt(), 50);
    EXPECT_GT(value(db, QStringLiteral("SELECT COUNT(*) FROM VDVoucher WHERE DocName = 'VDCash'")).toInt(), 5);
    // Documents over the whole year, with their rows and links.
    EXPECT_GT(value(db, onServer() ? QStringLiteral("SELECT EXTRACT(DAY FROM MAX(DocDate) - MIN(DocDate)) FROM GDocument")
                                   : QStringLiteral("SELECT MAX(DocDate) - MIN(DocDate) FROM GDocument"))
                  .toDouble(),
              330);
    EXPECT_EQ(count(QStringLiteral("SDInvoiceRow WHERE IDGRArticle IS NULL OR IDGRArticle = 0 OR IDSDInvoice IS NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("GDocument WHERE DocNo IS NULL OR IDGRDocType IS NULL")), 0);
    EXPECT_LT(count(QStringLiteral("GDocument D WHERE NOT EXISTS (SELECT * FROM GDocRel R WHERE R.IDPrevDoc = D.ID OR R.IDNextDoc = D.ID)")),
              count(QStringLiteral("GDocument")) / 2);

    // Forms, navigator, options, numbering.
    // A list and a document form of 27 registers and documents, 6 information
    // views, the partner's debt list, the list of the forms, and the company
    // card with the forms of its two sheets.
    EXPECT_EQ(count(QStringLiteral("QELForms")), 65);
    EXPECT_EQ(count(QStringLiteral("QELForms WHERE Layout NOT LIKE '%Public Function%_Layout() As Boolean%'")), 0);
    EXPECT_EQ(count(QStringLiteral("QELTree")), 7);
    EXPECT_EQ(count(QStringLiteral("QELShortcut WHERE IDQELForms IS NULL OR IDQELTree IS NULL")), 0);
    EXPECT_EQ(value(db, QStringLiteral("SELECT O.OptValue FROM QELOption O WHERE O.Category = 'GRCurrency' AND O.Name = 'BaseCurrency'")),
              value(db, QStringLiteral("SELECT ID FROM GRCurrency WHERE Code = 'EUR'")));
    EXPECT_EQ(value(db, QStringLiteral("SELECT NextNo - 1 FROM GRDocSeries WHERE Code = 'SINV'")),
              value(db, QStringLiteral("SELECT COUNT(*) FROM SDInvoice S, GRDocType T WHERE S.IDGRDocType = T.ID AND T.Code = 'SINV'")));

    // The demo users: the administrator sees every folder, the clerk all but the settings.
    ds::ServerPtr admin = connect(db, QStringLiteral("Admin"), QStringLiteral("demo"));
    ds::ServerPtr clerk = connect(db, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(admin->isConnected() && clerk->isConnected());
    EXPECT_TRUE(admin->GetProp(ds::serverprop::IsSysAdmin).isTrue());
    EXPECT_FALSE(clerk->GetProp(ds::serverprop::IsSysAdmin).isTrue());
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELUTrees T, QELUser U WHERE T.IDQELUser = U.ID AND U.Name = 'Admin' "
                                       "AND T.IDQELTree IS NOT NULL")),
              QStringLiteral("7"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELUTrees T, QELUser U WHERE T.IDQELUser = U.ID AND U.Name = 'Clerk'")),
              QStringLiteral("6"));
    ds::ServerPtr wrong = ds::QELServ::create();
    EXPECT_EQ(rawdb::errorOf([&] { wrong->Connect(db, QStringLiteral("Clerk"), QStringLiteral("Demo"), false, kind()); }),
              ds::err::BadDatabaseUserOrPassword);
    // It carries the demo's mark, which every user reads.
    EXPECT_TRUE(isDemoDatabase(*admin->Connection()));
    EXPECT_TRUE(isDemoDatabase(*clerk->Connection()));
}

// The completion dialog's options and the partner commands' forms, as a
// clerk reads them: the report choices of each kind find reports of that
// kind (the kinds written in capitals, the stored types not), Ctrl+B opens
// the balance window ("0": no information form), the debt list is a list form
// of the sales invoices.
TEST_P(DemoDatabase, CompletionOptionsAndPartnerFormsAreDefined)
{
    const QString db = demoCopy();
    ds::ServerPtr clerk = connect(db, QStringLiteral("Clerk"), QStringLiteral("demo"));
    ASSERT_TRUE(clerk->isConnected());
    auto c = clerk->Connection();
    const int32_t me = value(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Clerk'")).toInt();
    const auto option = [&](const char* category, const char* name) {
        return c->ReadOption(me, QLatin1String(category), QLatin1String(name), Variant(QStringLiteral("unset"))).toText();
    };
    EXPECT_EQ(option("GRCompany", "CompanyInfoForm"), QStringLiteral("0"));
    EXPECT_EQ(option("GRCompany", "CompanyDebtForm"), QStringLiteral("QELVolguMyygiarve"));
    for (const char* category : {"SalesEnvironment", "PurchaseEnvironment"}) {
        EXPECT_TRUE(c->ReadOption(me, QLatin1String(category), QStringLiteral("ConsiderExistingPayments"), Variant(false))
                        .isTrue())
            << category;
        EXPECT_EQ(option(category, "CreateDoc"), QStringLiteral("unset")) << category;
    }
    EXPECT_EQ(value(db, QStringLiteral("SELECT F.Type FROM QELForms F WHERE F.QELIndex = 'QELVolguMyygiarve'")),
              QStringLiteral("1"));

    struct Choice {
        const char* category;
        const char* name;
        const char* reportType;   // the type of every report it offers
    };
    const Choice choices[] = {
        {"SalesEnvironment", "ConsignmDForm", "SDConsignmD"}, {"SalesEnvironment", "InvoiceForm", "SDInvoice"},
        {"SalesEnvironment", "SendInvoiceForm", "SDInvoice"}, {"SalesEnvironment", "CashDocForm", "VDCash"},
        {"SalesEnvironment", "BankDocForm", "VDBank"},        {"PurchaseEnvironment", "ConsignmDForm", "PDReceiptD"},
        {"PurchaseEnvironment", "InvoiceForm", "PDInvoice"},  {"PurchaseEnvironment", "CashDocForm", "VDCash"},
        {"PurchaseEnvironment", "BankDocForm", "VDBank"},
    };
    for (const Choice& ch : choices) {
        const QString where = QStringLiteral(" FROM QELOptionList WHERE Category = '%1' AND Name = '%2'")
                                  .arg(QLatin1String(ch.category), QLatin1String(ch.name));
        ASSERT_EQ(value(db, QStringLiteral("SELECT Type") + where), QStringLiteral("ID")) << ch.category << "/" << ch.name;
        ds::ReadRequest request;
        request.source = value(db, QStringLiteral("SELECT TableName") + where);
        request.fields = QStringList{QStringLiteral("ID"), value(db, QStringLiteral("SELECT FieldName") + where),
                                     QStringLiteral("QELType")};
        request.filter = value(db, QStringLiteral("SELECT Filter") + where);
        const ds::RowSet rows = c->readRows(request);
        EXPECT_FALSE(rows.rows.empty()) << ch.category << "/" << ch.name << " offers no report";
        for (const std::vector<Variant>& row : rows.rows)
            EXPECT_EQ(row.at(2).toText(), QLatin1String(ch.reportType)) << ch.category << "/" << ch.name;
    }
    // Purchases are never mailed: no mail report to choose.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELOptionList WHERE Category = 'PurchaseEnvironment' "
                                       "AND Name IN ('SendInvoice', 'SendInvoiceForm')")),
              QStringLiteral("0"));
}

// Every document: its rows' amounts by the rules of the form script, its
// VAT, total and base total the sums of its rows.
TEST_P(DemoDatabase, TotalsOfEveryDocumentAddUp)
{
    const QString db = demoCopy();
    struct Head {
        QString no, kind;
        double rate = 1;
        int64_t vat = 0, total = 0, base = 0;
        int64_t sumVat = 0, sumTotal = 0, sumIncoming = 0;
        bool incoming = false;
        int rows = 0;
    };
    QHash<qlonglong, Head> heads;
    for (const rawdb::Row& r : rows(db, QStringLiteral("SELECT ID, DocNo, RefType, ExchangeRate, VatAmount, TotalAmount, "
                                                       "TotalAmountBase FROM GDocument")))
        heads.insert(r[0].toLongLong(), {r[1].toString(), r[2].toString(), r[3].toDouble(), storedCents(r[4]),
                                         storedCents(r[5]), storedCents(r[6])});
    QStringList problems;
    auto check = [&](const QString& what, int64_t stored, int64_t computed) {
        if (stored != computed)
            problems << QStringLiteral("%1: stored %2, computed %3").arg(what).arg(stored).arg(computed);
    };
    // Orders, invoices and reservations: quantity x price less the discount, VAT by the row's rate.
    for (const auto& [table, link] : {std::pair{"SDOrderRow", "IDSDOrder"}, std::pair{"SDInvoiceRow", "IDSDInvoice"},
                                      std::pair{"PDOrderRow", "IDPDOrder"}, std::pair{"PDInvoiceRow", "IDPDInvoice"}}) {
        for (const rawdb::Row& r : rows(db, QStringLiteral("SELECT R.%1, R.Quantity, R.Price, R.Discount, T.Rate, R.Amount, "
                                                           "R.VatAmount, R.AmountBase FROM %2 R LEFT JOIN GRTax T ON R.IDGRTax = T.ID")
                                                .arg(QLatin1String(link), QLatin1String(table)))) {
            Head& h = heads[r[0].toLongLong()];
            const QString at = h.no + QLatin1Char(' ') + QLatin1String(table);
            const int64_t net = cents(r[1].toDouble() * (double(storedCents(r[2])) / 100.0) * (1 - r[3].toDouble() / 100));
            const int64_t vat = cents(double(net) / 100.0 * r[4].toDouble() / 100);
            check(at + QStringLiteral(" amount"), storedCents(r[5]), net);
            check(at + QStringLiteral(" VAT"), storedCents(r[6]), vat);
            check(at + QStringLiteral(" base amount"), storedCents(r[7]), cents(double(net) / 100.0 * h.rate));
            h.sumVat += vat;
            h.sumTotal += net + vat;
            ++h.rows;
        }
    }
    // Stock documents: quantity x unit cost; goods coming in make the total when there are any.
    for (const rawdb::Row& r : rows(db, QStringLiteral("SELECT IDGDocument, Quantity, Cost, Amount, AmountBase, IDReceiverStore "
                                                       "FROM DDStoreDRow"))) {
        Head& h = heads[r[0].toLongLong()];
        const int64_t net = cents(r[1].toDouble() * (double(storedCents(r[2])) / 100.0));
        check(h.no + QStringLiteral(" stock amount"), storedCents(r[3]), net);
        check(h.no + QStringLiteral(" stock base amount"), storedCents(r[4]), cents(double(net) / 100.0 * h.rate));
        h.sumTotal += net;
        if (!r[5].isNull() && r[5].toLongLong() != 0) {
            h.incoming = true;
            h.sumIncoming += net;
        }
        ++h.rows;
    }
    // Payments: what is paid.
    for (const rawdb::Row& r : rows(db, QStringLiteral("SELECT IDVDVoucher, Amount, AmountBase FROM VDVoucherRow"))) {
        Head& h = heads[r[0].toLongLong()];
        check(h.no + QStringLiteral(" paid in base currency"), storedCents(r[2]), cents(double(storedCents(r[1])) / 100.0 * h.rate));
        h.sumTotal += storedCents(r[1]);
        ++h.rows;
    }
    int documents = 0;
    for (const Head& h : std::as_const(heads)) {
        if (h.no.isEmpty())
            continue;
        ++documents;
        if (h.rows == 0)
            problems << h.no + QStringLiteral(" has no rows");
        check(h.no + QStringLiteral(" VAT"), h.vat, h.sumVat);
        check(h.no + QStringLiteral(" total"), h.total, h.incoming ? h.sumIncoming : h.sumTotal);
        check(h.no + QStringLiteral(" base total"), h.base, cents(double(h.total) / 100.0 * h.rate));
    }
    EXPECT_GE(documents, 400);
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " differences, the first: "
                                    << problems.mid(0, 10).join(QLatin1Char('\n')).toStdString();
    // Credit notes are negative, every other document positive.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GDocument D, GRDocType T WHERE D.IDGRDocType = T.ID AND "
                                       "((T.Code = 'SCRN' AND D.TotalAmount >= 0) OR (T.Code <> 'SCRN' AND D.TotalAmount <= 0))")),
              QStringLiteral("0"));
}

// Applying the files again finds every row by its key: nothing is added
// twice and nothing changes; a changed file changes its rows, unless it
// keeps what is there.
TEST_P(DemoDatabase, ApplyingAgainMatchesRowsByTheirKeys)
{
    const QString db = demoCopy();
    const QString countAll = QStringLiteral("SELECT (SELECT COUNT(*) FROM GDocument) + (SELECT COUNT(*) FROM GRArticle) + "
                                            "(SELECT COUNT(*) FROM SDInvoiceRow) + (SELECT COUNT(*) FROM DDStoreDRow) + "
                                            "(SELECT COUNT(*) FROM QELForms) + (SELECT COUNT(*) FROM QELUTrees) + "
                                            "(SELECT COUNT(*) FROM GDocRel) + (SELECT COUNT(*) FROM QELUrights)");
    const QString before = value(db, countAll);
    ds::ServerPtr admin = connect(db);
    ASSERT_TRUE(admin->isConnected());
    for (const QString& folder : {setupTemplateFolder(), demoTemplateFolder()}) {
        const TemplateCounts again = applyTableData(*admin, readTableDataFolder(folder));
        EXPECT_EQ(again.inserted, 0) << folder.toStdString();
        EXPECT_EQ(again.updated, 0) << folder.toStdString();
        EXPECT_EQ(again.linked, 0) << folder.toStdString();
        EXPECT_GT(again.unchanged, 50) << folder.toStdString();
    }
    EXPECT_EQ(value(db, countAll), before);

    // A changed name is written into its row; a file that keeps its rows
    // keeps them; a new key adds a row.
    std::vector<TableData> files = {
        fileText(QStringLiteral("tree.qeldata"), QStringLiteral("table\tQELTree\nkey\tQELIndex\ncolumns\tQELIndex\tNameENG\n"
                                                                "QELSales\tSelling\nQELStock\tStock\n")),
        fileText(QStringLiteral("units.qeldata"), QStringLiteral("table\tGRUnit\nkey\tCode\nmode\tkeep\ncolumns\tCode\tName\n"
                                                                 "PCS\tpiece changed\nbag\tbag\n")),
    };
    const TemplateCounts changed = applyTableData(*admin, files);
    EXPECT_EQ(changed.updated, 1);
    EXPECT_EQ(changed.inserted, 1);
    EXPECT_EQ(changed.unchanged, 2);
    EXPECT_EQ(value(db, QStringLiteral("SELECT NameENG FROM QELTree WHERE QELIndex = 'QELSales'")), QStringLiteral("Selling"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'pcs'")), QStringLiteral("piece"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'bag'")), QStringLiteral("1"));
}

// Errors of the content name the file and line, and tables by their captions
// as the trees show them; what the files wrote before the error is rolled
// back.
TEST_P(DemoDatabase, ContentErrorsNameFileAndLineAndWriteNothing)
{
    const int language = UIStrings::UILanguage();
    struct Restore {
        int language;
        ~Restore() { UIStrings::setUILanguage(language); }
    } restore{language};
    UIStrings::setUILanguage(lang::English);
    const QString db = demoCopy();
    ds::ServerPtr admin = connect(db);
    ASSERT_TRUE(admin->isConnected());
    const TableData first = fileText(QStringLiteral("a.qeldata"), QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\n"
                                                                                 "zz\twritten first\n"));
    const struct {
        QString text;
        QString message;
    } cases[] = {
        {QStringLiteral("table\tGRNothing\nkey\tCode\ncolumns\tCode\nx\n"),
         QStringLiteral("The file b.qeldata, line 1: GRNothing is not a table of the database.")},
        {QStringLiteral("table\tGRTax\nkey\tCode\ncolumns\tCode\tRatio\nx\t1\n"),
         QStringLiteral("The file b.qeldata, line 3: The table VAT rates has no column Ratio.")},
        {QStringLiteral("table\tQELUser\nkey\tName\ncolumns\tName\tPasswordHash\nx\ty\n"),
         QStringLiteral("The file b.qeldata, line 3: The column User.PasswordHash is not written by data files.")},
        {QStringLiteral("table\tGRTax\nkey\tCode\ncolumns\tCode\tRate\nX1\t9\nX2\tnine\n"),
         QStringLiteral("The file b.qeldata, line 5: \"nine\" is not a number for the column Rate.")},
        {QStringLiteral("table\tGRTax\nkey\tCode\ncolumns\tCode\tRate\nX1\t9\nx1\t10\n"),
         QStringLiteral("The file b.qeldata, line 5: The key x1 is given twice.")},
        {QStringLiteral("table\tGRUnit\nkey\tCode\ncolumns\tCode\n") + QString(51, u'u') + QLatin1Char('\n'),
         QStringLiteral("The file b.qeldata, line 4: The text for the column Code is longer than 50 characters.")},
        {QStringLiteral("table\tGRArticle\nkey\tCode\ncolumns\tCode\tIDGRUnit>Code\nX1\tnone\n"),
         QStringLiteral("The file b.qeldata, line 4: The table Units has no row with Code \"none\".")},
        {QStringLiteral(
             "table\tSDInvoiceRow\nkey\tIDSDInvoice,SortNo\ncolumns\tIDSDInvoice>DocNo\tSortNo\nSI-99999\t1\n"),
         QStringLiteral("The file b.qeldata, line 4: The table Sales invoices has no row with DocNo \"SI-99999\".")},
        {QStringLiteral("table\tGRTax\nkey\tCode\ncolumns\tCode\tName>Code\nX1\ty\n"),
         QStringLiteral("The file b.qeldata, line 3: The link Name refers to no table: write it as Name>Table.Code.")},
        {QStringLiteral("table\tGRPriceList\nkey\tCode\ncolumns\tCode\tBeginDate\nX1\t2024-02-30\n"),
         QStringLiteral(
             "The file b.qeldata, line 4: \"2024-02-30\" is not a date (yyyy-mm-dd) for the column BeginDate.")},
        {QStringLiteral("table\tGRArticle\nkey\tCode\ncolumns\tCode\tCost\nX1\t1.23456\n"),
         QStringLiteral("The file b.qeldata, line 4: \"1.23456\" is not an amount for the column Cost.")},
        {QStringLiteral("table\tGRTax\nkey\tCode\ncolumns\tCode\tName\nX1\ta\n\tb\n"),
         QStringLiteral("The file b.qeldata, line 5: The key column Code is empty.")},
    };
    for (const auto& c : cases) {
        const QString message = applyError(*admin, {first, fileText(QStringLiteral("b.qeldata"), c.text)});
        EXPECT_EQ(message, c.message) << c.text.toStdString();
    }
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'zz'")), QStringLiteral("0"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRTax WHERE Code LIKE 'X%'")), QStringLiteral("0"));
    EXPECT_EQ(admin->Connection()->transactionDepth(), 0);
}

// Links to rows written later, and to rows of the same file, are written in
// the second pass.
TEST_P(DemoDatabase, LinksToLaterRowsAreWrittenInTheSecondPass)
{
    const QString db = demoCopy();
    ds::ServerPtr admin = connect(db);
    ASSERT_TRUE(admin->isConnected());
    const std::vector<TableData> files = {
        fileText(QStringLiteral("tree.qeldata"), QStringLiteral("table\tQELTree\nkey\tQELIndex\ncolumns\tQELIndex\tName\tIDQELTree>QELIndex\n"
                                                                "QELChild\tChild\tQELParent\nQELParent\tParent\n")),
        fileText(QStringLiteral("companies.qeldata"),
                 QStringLiteral("table\tGRCompany\nkey\tCode\ncolumns\tCode\tName\tIDSettlCompany>Code\tIDGRPriceList>Code\n"
                                "N1\tFirst\tN2\tNEWLIST\nN2\tSecond\tN1\n")),
        fileText(QStringLiteral("lists.qeldata"), QStringLiteral("table\tGRPriceList\nkey\tCode\ncolumns\tCode\tName\nNEWLIST\tNew\n")),
    };
    const TemplateCounts c = applyTableData(*admin, files);
    EXPECT_EQ(c.inserted, 5);
    // The child's parent and the first company's settling company come later.
    EXPECT_EQ(c.linked, 2);
    EXPECT_EQ(value(db, QStringLiteral("SELECT C.IDQELTree FROM QELTree C WHERE C.QELIndex = 'QELChild'")),
              value(db, QStringLiteral("SELECT ID FROM QELTree WHERE QELIndex = 'QELParent'")));
    EXPECT_EQ(value(db, QStringLiteral("SELECT S.Code FROM GRCompany C, GRCompany S WHERE C.IDSettlCompany = S.ID AND C.Code = 'N1'")),
              QStringLiteral("N2"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT L.Code FROM GRCompany C, GRPriceList L WHERE C.IDGRPriceList = L.ID AND C.Code = 'N1'")),
              QStringLiteral("NEWLIST"));
}

// New rows are added many at a time: a row linking to an earlier row of its
// own file, still waiting to be added, gets the link with its row (none waits
// for the second pass), also across the batches.
TEST_P(DemoDatabase, LinksToEarlierRowsOfTheSameFileAreWrittenWithTheirRow)
{
    const QString db = demoCopy();
    ds::ServerPtr admin = connect(db);
    ASSERT_TRUE(admin->isConnected());
    QString text = QStringLiteral("table\tGRCompany\nkey\tCode\ncolumns\tCode\tName\tIDSettlCompany>Code\nS000\tFirst\n");
    const int companies = 250;
    for (int i = 1; i < companies; ++i)
        text += QStringLiteral("S%1\tCompany %1\tS%2\n").arg(i, 3, 10, QLatin1Char('0')).arg(i - 1, 3, 10, QLatin1Char('0'));
    const TemplateCounts c = applyTableData(*admin, {fileText(QStringLiteral("chain.qeldata"), text)});
    EXPECT_EQ(c.inserted, companies);
    EXPECT_EQ(c.linked, 0);
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany C, GRCompany S WHERE C.IDSettlCompany = S.ID "
                                       "AND C.Code LIKE 'S%' AND S.Code LIKE 'S%' AND "
                                       "CAST(SUBSTR(C.Code, 2) AS INTEGER) = CAST(SUBSTR(S.Code, 2) AS INTEGER) + 1")),
              QString::number(companies - 1));
}

// A new database gets the template and no demo users or data.
TEST_P(DemoDatabase, NewDatabaseGetsTheTemplateOnly)
{
    const QString db = newSource(QStringLiteral("fresh"));
    createDatabaseFromTemplate(db, kind(), QStringLiteral("Admin"), QStringLiteral("demo"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELForms")), QStringLiteral("65"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELForms IS NULL")), QStringLiteral("0"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM QELUser")), QStringLiteral("Admin"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle")), QStringLiteral("0"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GDocument")), QStringLiteral("0"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT Code FROM GRCurrency")), QStringLiteral("EUR"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELTree IS NOT NULL")), QStringLiteral("7"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT NextNo FROM GRDocSeries WHERE Code = 'SINV'")), QStringLiteral("1"));
    // No demo: its backups are asked for.
    ds::ServerPtr admin = connect(db, QStringLiteral("Admin"), QStringLiteral("demo"));
    ASSERT_TRUE(admin->isConnected());
    EXPECT_FALSE(isDemoDatabase(*admin->Connection()));
}

// The template's texts in the language of the database: register names,
// option descriptions, the demo's registers and comments; a unit's code of
// the language, with every article and row that names it by its English
// code written to it. The demo made once is the English one.
TEST_P(DemoDatabase, TheTemplatesTextsAreInTheDatabasesLanguage)
{
    struct Case {
        int language;
        const char* invoice;   // the document type SINV
        const char* term;      // the payment term NET14
        const char* piece;     // the unit's code and name
        const char* pieceName;
        const char* store;     // the demo's main warehouse
        const char* comment;   // a credit note's comment
        const char* option;    // an option's description, as it begins
        const char* chisel;    // the article A1019, its kind and size
        const char* shower;    // the article A1127, whose variant is a word
        const char* source;    // the external article source, a field of it as the search shows it
        const char* field;
    };
    const Case cases[] = {
        {lang::English, "Sales invoice", "14 days net", "pcs", "piece", "Main warehouse", "Goods returned", "The store",
         "Wood chisel 12 mm", "Shower set rain", "Supplier prices", "DispName=Price"},
        {lang::Finnish, "Myyntilasku", "14 päivää netto", "kpl", "kappale", "Päävarasto", "Tavarat palautettu", "Varasto",
         "Puutaltta 12 mm", "Suihkusetti sadesuihku", "Toimittajan hinnat", "DispName=Hinta"},
        {lang::Latvian, "Pārdošanas rēķins", "14 dienas neto", "gab.", "gabals", "Galvenā noliktava", "Preces atgrieztas",
         "Noliktava", "Koka kalts 12 mm", "Dušas komplekts lietus duša", "Piegādātāja cenas", "DispName=Cena"},
        {lang::Estonian, "Müügiarve", "14 päeva neto", "tk", "tükk", "Põhiladu", "Kaup tagastatud", "Ladu",
         "Puidupeitel 12 mm", "Dušikomplekt vihmadušš", "Tarnija hinnad", "DispName=Hind"},
    };
    const ScriptParts english = scriptParts(englishScript());
    ASSERT_GT(english.comments.size(), 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        QString db;
        if (c.language == lang::English) {
            db = demoCopy(QStringLiteral("english"));
        } else {
            db = newSource(QStringLiteral("lang%1").arg(c.language));
            createDemoDatabase(db, kind(), c.language);
        }
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRDocType WHERE Code = 'SINV'")), QString::fromUtf8(c.invoice));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRReport WHERE Code = 'SDInvoice'")), QString::fromUtf8(c.invoice));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRTermPayment WHERE Code = 'NET14'")), QString::fromUtf8(c.term));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = '%1'").arg(QString::fromUtf8(c.piece))),
                  QString::fromUtf8(c.pieceName));
        EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRUnit")), QStringLiteral("11"));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM DRStore WHERE Code = 'MAIN'")), QString::fromUtf8(c.store));
        // The articles are named in the language; their codes stay.
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRArticle WHERE Code = 'A1019'")), QString::fromUtf8(c.chisel));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRArticle WHERE Code = 'A1127'")), QString::fromUtf8(c.shower));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM QELMOption WHERE Category = 'PLUGINS.ExtArticle'")),
                  QString::fromUtf8(c.source));
        EXPECT_TRUE(value(db, QStringLiteral("SELECT OptValue FROM QELMOption WHERE Category = 'PLUGINS.ExtArticle'"))
                        .contains(QString::fromUtf8(c.field)));
        EXPECT_EQ(value(db, QStringLiteral("SELECT Comments FROM SDInvoice WHERE DocNo = 'CR-00001'")),
                  QString::fromUtf8(c.comment));
        EXPECT_TRUE(value(db, QStringLiteral("SELECT Description FROM QELOptionList WHERE Name = 'DefaultStore'"))
                        .startsWith(QString::fromUtf8(c.option)));
        // Every article and invoice row of a piece is linked to the unit of the language.
        const QString pieces = QStringLiteral("(SELECT ID FROM GRUnit WHERE Code = '%1')").arg(QString::fromUtf8(c.piece));
        EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE IDGRUnit IS NULL")), QStringLiteral("0"));
        EXPECT_GT(value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE IDGRUnit = ") + pieces).toInt(), 100);
        EXPECT_GT(value(db, QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDGRUnit = ") + pieces).toInt(), 0);
        EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDGRUnit IS NULL")), QStringLiteral("0"));
        // The form script: the code as in English, every comment in the language.
        const ScriptParts script = scriptParts(
            value(db, QStringLiteral("SELECT Script FROM QELForms WHERE QELIndex = 'QELSDInvoiceDoc'")));
        EXPECT_EQ(script.code, english.code);
        ASSERT_EQ(script.comments.size(), english.comments.size());
        for (qsizetype i = 0; i < script.comments.size(); ++i) {
            if (c.language == lang::English) {
                EXPECT_EQ(script.comments[i], english.comments[i]);
                continue;
            }
            EXPECT_NE(script.comments[i], english.comments[i]);
            EXPECT_EQ(englishWords(script.comments[i]), QStringList()) << script.comments[i].toStdString();
        }
    }
    // A new database of its own takes them too.
    const QString fresh = newSource(QStringLiteral("fresh_et"));
    createDatabaseFromTemplate(fresh, kind(), QStringLiteral("Admin"), QStringLiteral("demo"), lang::Estonian);
    EXPECT_EQ(value(fresh, QStringLiteral("SELECT Name FROM GRDocType WHERE Code = 'SINV'")), QStringLiteral("Müügiarve"));
    EXPECT_EQ(value(fresh, QStringLiteral("SELECT Code FROM GRUnit WHERE Name = 'tükk'")), QStringLiteral("tk"));
    // The reports print in its language.
    const std::vector<rawdb::Row> invoice =
        rows(fresh, QStringLiteral("SELECT RepDescription FROM GRReport WHERE Code = 'SDInvoice'"));
    ASSERT_EQ(invoice.size(), 1u);
    const QString definition = QString::fromUtf8(invoice[0][0].toByteArray());
    EXPECT_TRUE(definition.contains(QStringLiteral("Summa käibemaksuta"))) << definition.left(300).toStdString();
    EXPECT_TRUE(definition.contains(QStringLiteral("Lehekülg %1 / %2")));
}

TEMPLATE_ON_BOTH(DemoDatabase);

// The files in a language without a database: the texts taken, the columns
// of the languages left out, a renamed key followed by the links of later
// files, and English where a language has no text.
TEST(TemplateLanguage, TakesTheTextsAndFollowsRenamedKeys)
{
    const TableData units = fileText(QStringLiteral("units"), QStringLiteral("table\tGRUnit\nkey\tCode\n"
                                                                             "columns\tCode\tName\tCode@fi\tName@fi\tName@et\n"
                                                                             "pcs\tpiece\tkpl\tkappale\ttükk\n"
                                                                             "kg\tkilogram\t\t\tkilogramm\n"));
    const TableData articles = fileText(QStringLiteral("articles"), QStringLiteral("table\tGRArticle\nkey\tCode\n"
                                                                                   "columns\tCode\tName\tIDGRUnit>Code\n"
                                                                                   "A1\tHammer\tpcs\n"
                                                                                   "A2\tNails\tkg\n"
                                                                                   "A3\tSaw\n"));
    TemplateLanguage finnish(lang::Finnish);
    const std::vector<TableData> first = finnish.apply({units});
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].columns.size(), 2u);   // no column of a language is written
    EXPECT_EQ(first[0].rows[0].cells, (QStringList{QStringLiteral("kpl"), QStringLiteral("kappale")}));
    EXPECT_EQ(first[0].rows[1].cells, (QStringList{QStringLiteral("kg"), QStringLiteral("kilogram")}));   // no Finnish: English
    // Files applied later name the unit by its English code.
    const std::vector<TableData> later = finnish.apply({articles});
    EXPECT_EQ(later[0].rows[0].cells[2], QStringLiteral("kpl"));
    EXPECT_EQ(later[0].rows[1].cells[2], QStringLiteral("kg"));
    EXPECT_TRUE(later[0].rows[2].cells[2].isNull());
    // Another language renames nothing it has no text for.
    TemplateLanguage estonian(lang::Estonian);
    const std::vector<TableData> both = estonian.apply({units, articles});
    EXPECT_EQ(both[0].rows[0].cells, (QStringList{QStringLiteral("pcs"), QStringLiteral("tükk")}));
    EXPECT_EQ(both[1].rows[0].cells[2], QStringLiteral("pcs"));
}

// The client builds the demo database in the user's data folder on its
// first start, only once (bench/template_bench.cpp measures how long it takes);
// a failure leaves nothing behind.
TEST(DemoDatabaseFile, BuiltOnceInTheUsersDataFolder)
{
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    const QString path = demoDatabasePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/QEL60DB/Demo.sqlite")));
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    QFile::remove(path);

    QString error;
    ASSERT_TRUE(ensureDemoDatabase(&error)) << error.toStdString();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".building")));

    ds::ServerPtr s = ds::QELServ::create();
    EXPECT_EQ(rawdb::errorOf([&] { s->Connect(path, QStringLiteral("Clerk"), QStringLiteral("demo"), false, 1); }), 0);
    s->Disconnect();

    const QDateTime made = QFileInfo(path).lastModified();
    EXPECT_TRUE(ensureDemoDatabase(&error));
    EXPECT_EQ(QFileInfo(path).lastModified(), made);

    // A folder that cannot be made: a clear reason, no file.
    QFile::remove(path);
    const QString folder = QFileInfo(path).path();
    QDir(folder).removeRecursively();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(ensureDemoDatabase(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("QEL60DB"))) << error.toStdString();
    QFile::remove(folder);
    ds::setPasswordCost(ds::PasswordCost::interactive());
}
