// The report rules the choosers share: the condition on GRReport, the
// statement rule, the entries' texts, and the reports they read on both
// database kinds (ids given by the caller never change the condition).
#include "output_fixture.h"

#include "client/output/reportchoice.h"

namespace {

using namespace qel;
using namespace qel::output;

// Compares the whole condition text, so the order of the clauses and their spacing count too. A
// list entry enters "id in" only when all of it is a number: of "40, 41) or (1=1" the 40 stays,
// while "41) or (1=1" is dropped as a whole. Under UnlessBothEmpty a list of "40" with id 0 still
// writes ID=0 beside it; only id 0 together with an empty list leaves both parts out.
TEST(ReportCondition, NamesHiddenReportsByNumberOnly)
{
    const struct {
        // The braces of a query give, in order, the value for Qeltype, the value for Type (empty
        // adds no Type clause), the single id, the id list and the rule for naming hidden reports.
        ReportQuery query;
        const char* condition;
    } cases[] = {
        {{"SDInvoice", "", 12, "12,40", NamedReports::UnlessBothEmpty},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null or ID=12 or id in (12,40))"},
        {{"SDInvoice", "", 0, "40", NamedReports::UnlessBothEmpty},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null or ID=0 or id in (40))"},
        // No "in ()" for an empty list, nor for one without a number.
        {{"SDInvoice", "", 12, "", NamedReports::UnlessBothEmpty},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null or ID=12)"},
        {{"SDInvoice", "", 12, "x, ) or 1=1 --", NamedReports::UnlessBothEmpty},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null or ID=12)"},
        {{"SDInvoice", "", 0, "", NamedReports::UnlessBothEmpty},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null)"},
        // The print-all dialog names them only when both are given.
        {{"SDInvoice", "", 0, "40", NamedReports::WhenBothGiven},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null)"},
        {{"SDInvoice", "", 12, "", NamedReports::WhenBothGiven},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null)"},
        {{"SDInvoice", "", 12, "40, 41) or (1=1", NamedReports::WhenBothGiven},
         "Qeltype = 'SDInvoice' and (DontShow = False or DontShow is null or ID=12 or id in (40))"},
        // Texts are quoted, apostrophes doubled.
        {{"O'Type", "Sub'Type", 0, "", NamedReports::UnlessBothEmpty},
         "Qeltype = 'O''Type' and Type='Sub''Type' and (DontShow = False or DontShow is null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportCondition(c.query), QString::fromUtf8(c.condition)) << c.condition;
}

// BPStatement compares the row's first number and WPStatement its second; case does not matter, as
// "bpstatement" shows. A row with 0 is listed for every statement number tried: BPStatement 7
// takes rows with 0 and 7 but not 8. The reverse does not hold, since statement 0 refuses a row
// with 7.
TEST(ReportCondition, StatementTypesListTheirStatementsReports)
{
    // Null must stay distinct from zero: for BPStatement 7 a row with Variant(0) is shown, a row
    // with null is not.
    const Variant none = Variant::null();
    const struct {
        const char* type;
        int32_t bq, wq;
        Variant rowBq, rowWq;
        bool shown;
    } cases[] = {
        {"SDInvoice", 7, 0, Variant(3), Variant(3), true},   // not a statement type: always
        {"BPStatement", 0, 0, Variant(0), none, true},
        {"BPStatement", 0, 0, Variant(7), none, false},
        {"bpstatement", 7, 0, Variant(7), none, true},
        {"BPStatement", 7, 0, Variant(0), none, true},
        {"BPStatement", 7, 0, Variant(8), none, false},
        {"BPStatement", 7, 0, none, none, false},              // a null column never shows
        {"BPStatement", 0, 0, none, Variant(0), false},
        {"WPStatement", 0, 0, none, Variant(0), true},
        {"WPStatement", 0, 5, none, Variant(5), true},
        {"WPStatement", 0, 5, none, Variant(6), false},
        {"XPStatement", 0, 0, Variant(0), Variant(0), false},  // another statement type: never
        {"XPStatement", 0, 4, Variant(9), Variant(4), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statementAllows(QString::fromLatin1(c.type), c.bq, c.wq, c.rowBq, c.rowWq), c.shown)
            << c.type << " " << c.bq << " " << c.wq;
}

// The second argument decides the case of the name: "qel-7" keeps it as written, while an empty
// text or "X" turns it into capitals. The third is trimmed before it goes into parentheses, so one
// of blanks alone adds no "()".
TEST(ReportCondition, EntryTexts)
{
    EXPECT_EQ(reportEntryText(QStringLiteral("invoice"), QString(), QStringLiteral(" short ")),
              QStringLiteral("INVOICE (short)"));
    EXPECT_EQ(reportEntryText(QStringLiteral("Invoice"), QStringLiteral("qel-7"), QString()), QStringLiteral("Invoice"));
    EXPECT_EQ(reportEntryText(QStringLiteral("list"), QStringLiteral("X"), QStringLiteral("  ")), QStringLiteral("LIST"));
}

// A suite name of its own, by which the macro at the end binds these tests to the database kinds.
class ReportRows : public outputtest::ReportsTest {};

TEST_P(ReportRows, VisibleAndNamedReportsOfTheTypeInTheirIdOrder)
{
    // A skip or fatal failure recorded up to here ends the test before it touches the database.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The ids come from the database, so the expected texts further down are built from the
    // returned values instead of fixed numbers.
    const int32_t user = addReport(QStringLiteral("invoice"), QStringLiteral("SDInvoice"), QStringLiteral("short"));
    const int32_t system = addReport(QStringLiteral("Standard"), QStringLiteral("SDInvoice"), QString(),
                                     QStringLiteral("QEL-INV"));
    // The fifth argument hides the report. Its id lies between those of the visible ones, so a
    // hidden report that is named has to appear in the middle of the list, not at its end.
    const int32_t hidden = addReport(QStringLiteral("secret"), QStringLiteral("SDInvoice"), QString(), QString(), true);
    // Another type: its id is not kept, because no list below may contain it.
    addReport(QStringLiteral("orders"), QStringLiteral("SDOrder"));
    const int32_t delivery = addReport(QStringLiteral("note"), QStringLiteral("SDInvoice"), QString(), QString(),
                                       false, QStringLiteral("Delivery"));
    // Joins id and text of each entry, so that one comparison covers ids, texts and order.
    const auto texts = [&](const ReportQuery& q) {
        QStringList out;
        for (const ReportEntry& e : readReports(*m_admin, q, 0, 0))
            out << QStringLiteral("%1:%2").arg(e.id).arg(e.text);
        return out;
    };
    const QString u = QStringLiteral("%1:INVOICE (short)").arg(user);
    const QString s = QStringLiteral("%1:Standard").arg(system);
    const QString h = QStringLiteral("%1:SECRET").arg(hidden);
    const QString d = QStringLiteral("%1:NOTE").arg(delivery);
    EXPECT_EQ(texts({"SDInvoice", "", 0, "", NamedReports::UnlessBothEmpty}), (QStringList{u, s, d}));
    EXPECT_EQ(texts({"SDInvoice", "", 0, QString::number(hidden), NamedReports::UnlessBothEmpty}),
              (QStringList{u, s, h, d}));
    // The same id list as before, but the single id is 0, so under this rule the hidden report
    // stays out.
    EXPECT_EQ(texts({"SDInvoice", "", 0, QString::number(hidden), NamedReports::WhenBothGiven}),
              (QStringList{u, s, d}));
    EXPECT_EQ(texts({"SDInvoice", "Delivery", 0, "", NamedReports::UnlessBothEmpty}), (QStringList{d}));
    // An id list that tries to widen the condition adds nothing to it.
    EXPECT_EQ(texts({"SDInvoice", "", hidden, QStringLiteral("0) or (1=1"), NamedReports::UnlessBothEmpty}),
              (QStringList{u, s, h, d}));
    // The apostrophes are doubled inside the quoted text, so the whole string is compared as one
    // type name, which no report has.
    EXPECT_EQ(texts({"SDInvoice') or ('1'='1", "", 0, "", NamedReports::UnlessBothEmpty}), QStringList());
    // The names come as stored, without capitals or short text, and include the hidden report.
    EXPECT_EQ(reportNames(*m_admin, QStringLiteral("SDInvoice")),
              (QStringList{"invoice", "Standard", "secret", "note"}));
}

// A TEST_P body runs only through an instantiation, which this line supplies.
QEL_DATA_BACKENDS(ReportRows);

}  // namespace
