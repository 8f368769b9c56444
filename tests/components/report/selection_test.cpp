// Record selections made conditions: fields of the type and its link paths
// only, every value a quoted literal, injection attempts refused; and the
// SELECTs of a run with the rows of both levels put together.
#include "report_fixture.h"

#include "components/report/database_source.h"
#include "components/report/report_errors.h"
#include "components/report/selection.h"

#include "support/error_of.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace rep = qel::report;
using qel::Variant;

namespace {

// What one selection turns into: the condition itself and the FROM clause with the joins that its
// paths needed.
struct Compiled {
    QString condition;
    QString from;
};

// Compiles a selection against SDInvoice with a fixed set of parameters, one for each kind of
// value: date, text, number and Boolean. The text holds quotes and SQL words, so a value that is
// not kept inside its literal shows up in the expected condition.
Compiled compile(const QString& selection)
{
    const rep::FixedCatalog catalog = reptest::invoiceCatalog();
    rep::PathJoins joins(catalog, QStringLiteral("SDInvoice"), QStringLiteral("M"));
    rep::ParameterValues params{{QStringLiteral("from"), Variant::fromDate(46024)},   // 2026-01-02
                                {QStringLiteral("name"), Variant(QStringLiteral("O'Brien'; DROP TABLE QELUser; --"))},
                                {QStringLiteral("limit"), Variant(100.5)},
                                {QStringLiteral("flag"), Variant(true)}};
    Compiled c;
    c.condition = rep::selectionCondition(selection, joins, params);
    // Must come after selectionCondition, which adds a join to joins for each link path it meets.
    // Read earlier, from would still be the bare "SDInvoice M1".
    c.from = joins.from();
    return c;
}

}  // namespace

TEST(ReportSelection, ConditionsOverTheTypeAndItsLinkPaths)
{
    struct Case {
        const char* selection;
        const char* condition;
        const char* from;
    };
    // The FROM expected when a selection uses the type's own fields only; partner is the one with
    // a single link followed.
    const char* plain = "SDInvoice M1";
    const char* partner = "(SDInvoice M1) LEFT JOIN GRCompany M2 ON M1.IDPartner = M2.ID";
    // Aliases count up as links are followed: Partner.GRCountry.Code needs GRCompany as M2 and
    // then GRCountry as M3, and each further join wraps the earlier ones in parentheses. Field
    // names match without regard to case and come out in the catalogue's spelling, so
    // {sdinvoice.totalamount} becomes M1.TotalAmount. Blank selections give an empty condition,
    // not an error.
    const Case cases[] = {
        {"", "", plain},
        {"   ", "", plain},
        {"{SDInvoice.ID}=5", "M1.ID = 5", plain},
        {"{SDInvoice.DocNo} = 'A-1' and {sdinvoice.totalamount} >= 10.5", "M1.DocNo = 'A-1' AND M1.TotalAmount >= 10.5",
         plain},
        {"{SDInvoice.DocDate} >= {?From} OR NOT ({SDInvoice.VatAmount} <> 0)",
         "M1.DocDate >= #2026-01-02# OR NOT (M1.VatAmount <> 0)", plain},
        {"{SDInvoice.Partner.Name} = {?Name}", "M2.Name = 'O''Brien''; DROP TABLE QELUser; --'", partner},
        {"{SDInvoice.Partner.Name} LIKE \"Õun*\" And {SDInvoice.Partner.RegNo} Is Not Null",
         "M2.Name LIKE 'Õun*' AND M2.RegNo IS NOT NULL", partner},
        {"{SDInvoice.Partner.GRCountry.Code} = 'EE'",
         "M3.Code = 'EE'",
         "((SDInvoice M1) LEFT JOIN GRCompany M2 ON M1.IDPartner = M2.ID) LEFT JOIN GRCountry M3 ON M2.IDGRCountry = M3.ID"},
        {"{SDInvoice.ID} IN (1, 2,3)", "M1.ID IN (1,2,3)", plain},
        {"{SDInvoice.ID} in [4,5]", "M1.ID IN (4,5)", plain},
        {"{SDInvoice.DocNo} NOT IN ('a', \"b\")", "M1.DocNo NOT IN ('a','b')", plain},
        {"SDInvoice.`ID` IN (7,8,9)", "M1.ID IN (7,8,9)", plain},
        {"SDInvoice.\"ID\" IN (7)", "M1.ID IN (7)", plain},
        {"{SDInvoice.TotalAmount} < {?Limit} and {SDInvoice.ID} > -3", "M1.TotalAmount < 100.5 AND M1.ID > -3", plain},
        {"{SDInvoice.DocDate} = #2026-03-01# And True = {SDInvoice.VatAmount}",
         "M1.DocDate = #2026-03-01# AND True = M1.VatAmount", plain},
        {"{SDInvoice.VatAmount} = {?Flag}", "M1.VatAmount = True", plain},
    };
    for (const Case& c : cases) {
        const Compiled got = compile(QString::fromUtf8(c.selection));
        EXPECT_EQ(got.condition, QString::fromUtf8(c.condition)) << c.selection;
        EXPECT_EQ(got.from, QString::fromUtf8(c.from)) << c.selection;
    }
}

TEST(ReportSelection, AnythingElseIsRefused)
{
    // says is a part of the expected message, not all of it, so the rest of the wording may change
    // without breaking the case.
    struct Case {
        const char* selection;
        const char* says;
    };
    // The cases pin down which check answers. {SDInvoice.SDInvoiceRow.Amount} is refused although
    // the link exists, because a row link is no reference path, and "1 = 1" is refused because
    // neither side names a field.
    const Case cases[] = {
        {"{SDInvoice.DocNo} = 'x'; DELETE FROM SDInvoice", "\";"},
        {"{SDInvoice.DocNo} = 'x' -- comment", "\"--"},
        {"{SDInvoice.DocNo} = 'x' /* c */", "\"/*"},
        {"{SDInvoice.ID} IN (SELECT ID FROM QELUser)", "no field"},
        {"{SDInvoice.ID} = (SELECT 1)", "\"(\" is not expected"},
        {"{QELUser.PasswordHash} = 'a'", "\"QELUser.PasswordHash\" is no field of SDInvoice"},
        {"{SDInvoice.Partner.PasswordHash} = 'a'", "\"Partner.PasswordHash\" is no field of SDInvoice"},
        {"{SDInvoice.SDInvoiceRow.Amount} > 1", "\"SDInvoiceRow.Amount\" is no field of SDInvoice"},
        {"{SDInvoice.DocNo) OR (1=1}", "no field or parameter name"},
        {"{DocNo} = 'a'", "write {SDInvoice.Field}"},
        {"1 = 1", "a comparison must name a field"},
        {"'a' = 'a' OR {SDInvoice.ID} = 1", "a comparison must name a field"},
        {"{SDInvoice.DocNo} = Char(39)", "\"Char\" is no field"},
        {"{SDInvoice.DocNo} = {?Unknown}", "the parameter \"Unknown\" has no value"},
        {"{SDInvoice.DocNo} = 'open", "no closing quote"},
        {"{SDInvoice.ID} IN ()", "an empty IN list"},
        {"{SDInvoice.ID} IN (1, {SDInvoice.ID})", "values only"},
        {"{SDInvoice.ID} IN 1", "a list in parentheses"},
        {"5 IN (5)", "IN needs a field"},
        {"{SDInvoice.ID} = 1e5", "is no number"},
        {"{SDInvoice.DocDate} = #tomorrow#", "#yyyy-mm-dd#"},
        {"{SDInvoice.DocNo} LIKE {SDInvoice.DocNo}", "LIKE compares a field with a text"},
        {"({SDInvoice.ID} = 1", "\")\" is missing"},
        {"{SDInvoice.ID} == 1", "\"=\" is not expected"},
        {"{SDInvoice.ID}", "a comparison is expected"},
        {"Other.`ID` IN (1)", "\"Other.ID\" is no field of SDInvoice"},
    };
    for (const Case& c : cases) {
        try {
            const Compiled got = compile(QString::fromUtf8(c.selection));
            // Reached only when compile did not throw; the condition it gave is printed to show
            // what was let through.
            ADD_FAILURE() << c.selection << " gave " << got.condition.toStdString();
        } catch (const qel::Error& e) {
            EXPECT_EQ(e.number(), rep::err::BadSelection) << c.selection;
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.says)))
                << c.selection << " said: " << e.description().toStdString();
        }
    }
}

// A selection from a report file nesting far deeper than a report needs is
// refused, not followed until the stack ends; a deep one still works.
TEST(ReportSelection, TooDeepSelectionsAreRefused)
{
    const QString comparison = QStringLiteral("{SDInvoice.ID} = 1");
    // The explicit QString return type makes the sum a real string. Where Qt's string builder is
    // switched on, a deduced type could be an expression that still refers to temporaries already
    // destroyed.
    const auto bracketed = [&](int n) -> QString { return QStringLiteral("(").repeated(n) + comparison + QStringLiteral(")").repeated(n); };
    const auto negated = [&](int n) -> QString { return QStringLiteral("Not ").repeated(n) + comparison; };
    // Brackets and Not are tried apart because each nests in its own way; both depths lie far
    // above the 100 levels that must still work further down.
    for (const QString& deep : QStringList{bracketed(10000), negated(30000)}) {
        try {
            compile(deep);
            ADD_FAILURE() << deep.left(40).toStdString() << " was taken";
        } catch (const qel::Error& e) {
            EXPECT_EQ(e.number(), rep::err::BadSelection);
            EXPECT_TRUE(e.description().contains(QStringLiteral("nested more than"))) << e.description().left(300).toStdString();
            // The bracketed selection alone has 20018 characters, so a message under 400 cannot be
            // quoting the whole input.
            EXPECT_LT(e.description().size(), 400);
        }
    }
    EXPECT_EQ(compile(bracketed(100)).condition, QStringLiteral("(").repeated(100) + QStringLiteral("M1.ID = 1") +
                                                     QStringLiteral(")").repeated(100));
    EXPECT_EQ(compile(negated(100)).condition, QStringLiteral("NOT ").repeated(100) + QStringLiteral("M1.ID = 1"));
}

TEST(ReportSelection, IdListsAndLiterals)
{
    // An empty list becomes a condition that is false for every row, so no IDs means no records
    // instead of an empty IN list or no filter at all.
    EXPECT_EQ(rep::idListCondition(QStringLiteral("M1.ID"), {}), QStringLiteral("1=0"));
    EXPECT_EQ(rep::idListCondition(QStringLiteral("M1.ID"), {3, -1, 2147483647}),
              QStringLiteral("M1.ID IN (3,-1,2147483647)"));
    EXPECT_EQ(rep::sqlLiteral(Variant(QStringLiteral("it's"))), QStringLiteral("'it''s'"));
    EXPECT_EQ(rep::sqlLiteral(Variant::null()), QStringLiteral("NULL"));
    // Currency counts ten-thousandths: 123450 / 10000 = 12.345, written without the trailing zero.
    EXPECT_EQ(rep::sqlLiteral(Variant(qel::Currency{123450})), QStringLiteral("12.345"));
    EXPECT_EQ(rep::sqlLiteral(Variant(false)), QStringLiteral("False"));
}

namespace {

// Rows for the SELECTs a run makes, by the first words of their FROM.
class FakeRows : public rep::SqlRowReader {
public:
    // Stands in for the database: it records the statement and replays prepared rows without
    // evaluating the SQL, so WHERE and ORDER BY have no effect on what a test gets back.
    void forEachRow(const QString& sql, const RowVisitor& visit) override
    {
        statements << sql;
        // The D1 alias marks the detail SELECT. Looking for SDInvoice would not do, since the
        // detail statement repeats the head's FROM in its subselect. The first table stands in
        // parentheses when a join follows and bare otherwise, hence the two forms.
        const bool detail = sql.contains(QStringLiteral("FROM (SDInvoiceRow D1)")) || sql.contains(QStringLiteral("FROM SDInvoiceRow D1"));
        for (const auto& row : detail ? detailRows : headRows) {
            // The visitor gets a copy, so the prepared rows stay as they were whatever it does
            // with its argument.
            std::vector<Variant> copy = row;
            visit(copy);
        }
    }
    QStringList statements;
    // The first value of a row is the key k, followed by the columns c0, c1 and so on. For a head
    // the key is its own ID; for a detail row it is the ID of the head it belongs to.
    std::vector<std::vector<Variant>> headRows;
    std::vector<std::vector<Variant>> detailRows;
};

rep::ReportDefinition invoiceLines()
{
    rep::ReportDefinition d;
    // In order: the head type, the head's order, the row link that gives the detail level, and the
    // detail's order.
    d.source = {QStringLiteral("SDInvoice"), QStringLiteral("DocNo DESC"), QStringLiteral("SDInvoiceRow"),
                QStringLiteral("SortNo")};
    d.selection = QStringLiteral("{SDInvoice.TotalAmount} > 0");
    return d;
}

}  // namespace

TEST(ReportData, OneSelectPerLevelWithTheLinkPathsJoined)
{
    const rep::FixedCatalog catalog = reptest::invoiceCatalog();
    FakeRows rows;
    rep::DatabaseSource source(catalog, rows);
    rep::ReportRequest request;
    request.selection = QStringLiteral("SDInvoice.`ID` IN (1,2)");
    request.ids = std::vector<int32_t>{1, 2, 3};
    // The paths are mixed on purpose. Those starting with SDInvoiceRow go to the detail SELECT
    // without that prefix, the others to the head, and each SELECT numbers its columns from c0:
    // DocNo and Partner.Name are c0 and c1 of the head, GRArticle.Name and Amount c0 and c1 of the
    // detail.
    const QStringList paths{QStringLiteral("DocNo"), QStringLiteral("SDInvoiceRow.GRArticle.Name"),
                            QStringLiteral("Partner.Name"), QStringLiteral("SDInvoiceRow.Amount")};
    const rep::LevelQueries q = source.queries(invoiceLines(), paths, request);
    const QString headFrom = QStringLiteral("(SDInvoice M1) LEFT JOIN GRCompany M2 ON M1.IDPartner = M2.ID");
    // The definition's selection, the request's selection and the request's IDs are joined with
    // AND. Each has its own parentheses, so an OR inside one cannot widen the others.
    const QString where = QStringLiteral(" WHERE (M1.TotalAmount > 0) AND (M1.ID IN (1,2)) AND (M1.ID IN (1,2,3))");
    // M1.ID is added after the wanted order, so heads with equal DocNo still come in a fixed
    // order.
    EXPECT_EQ(q.head, QStringLiteral("SELECT M1.ID AS k, M1.DocNo AS c0, M2.Name AS c1 FROM ") + headFrom + where
                          + QStringLiteral(" ORDER BY M1.DocNo DESC, M1.ID"));
    // The subselect repeats the head's joins and conditions, so detail rows are read for exactly
    // the selected heads.
    EXPECT_EQ(q.detail, QStringLiteral("SELECT D1.IDSDInvoice AS k, D2.Name AS c0, D1.Amount AS c1 FROM (SDInvoiceRow D1) "
                                       "LEFT JOIN GRArticle D2 ON D1.IDGRArticle = D2.ID WHERE D1.IDSDInvoice IN (SELECT "
                                       "M1.ID FROM ")
                            + headFrom + where + QStringLiteral(") ORDER BY D1.SortNo, D1.ID"));

    // A type kept in a shared table reads its own rows of that table only.
    rep::ReportDefinition bank;
    bank.source.type = QStringLiteral("VDBank");
    bank.selection = QStringLiteral("{VDBank.DocNo} <> 'x'");
    EXPECT_EQ(source.queries(bank, {QStringLiteral("DocNo")}, {}).head,
              QStringLiteral("SELECT M1.ID AS k, M1.DocNo AS c0 FROM VDVoucher M1 WHERE (M1.ID IN (SELECT ID FROM VDVoucher "
                             "WHERE DocName='VDBank')) AND (M1.DocNo <> 'x') ORDER BY M1.ID"));

    rep::ReportDefinition wrong = invoiceLines();
    // Partner is a reference of SDInvoice, not a row link, so it cannot serve as the detail level.
    wrong.source.detail = QStringLiteral("Partner");
    EXPECT_EQ(qeltest::errorOf([&] { source.queries(wrong, paths, request); }), rep::err::NoSuchField);
    wrong = invoiceLines();
    wrong.source.order = QStringLiteral("Partner.Secret");
    EXPECT_EQ(qeltest::errorOf([&] { source.queries(wrong, paths, request); }), rep::err::NoSuchField);
}

TEST(ReportData, HeadsAndTheirRowsBecomeOneRecordPerRow)
{
    const rep::FixedCatalog catalog = reptest::invoiceCatalog();
    FakeRows rows;
    rows.headRows = {{Variant(2), Variant(QStringLiteral("B"))},
                     {Variant(1), Variant(QStringLiteral("A"))},
                     {Variant(3), Variant(QStringLiteral("C"))}};
    // The rows of head 1 are split by one of head 2, so matching has to go by key and not by
    // neighbouring rows. Head 3 has none.
    rows.detailRows = {{Variant(1), Variant(10.0)}, {Variant(2), Variant(5.0)}, {Variant(1), Variant(20.0)}};
    rep::DatabaseSource source(catalog, rows);
    // The detail path comes first here, so a record's value index must follow this list and not
    // the order of the two SELECTs: 0 is Amount, 1 is DocNo.
    const QStringList paths{QStringLiteral("SDInvoiceRow.Amount"), QStringLiteral("DocNo")};
    const rep::ReportRecords r = source.read(invoiceLines(), paths, {});
    // Two statements in all, one for each level, not one for each head. Both checks are ASSERTs
    // because the loop below relies on the records being there.
    ASSERT_EQ(rows.statements.size(), 2);
    ASSERT_EQ(r.size(), 4u);
    QStringList got;
    for (std::size_t i = 0; i < r.size(); ++i)
        got << r.value(i, 1).toText() + QLatin1Char(':') + (r.value(i, 0).isNull() ? QStringLiteral("-") : r.value(i, 0).toText());
    // The heads' order; each head's rows in the order read; a head without rows once.
    EXPECT_EQ(got, (QStringList{QStringLiteral("B:5"), QStringLiteral("A:10"), QStringLiteral("A:20"), QStringLiteral("C:-")}));
    // Paths are found without regard to case, and an unknown one gives -1.
    EXPECT_EQ(r.pathIndex(QStringLiteral("docno")), 1);
    EXPECT_EQ(r.pathIndex(QStringLiteral("Nothing")), -1);
}
