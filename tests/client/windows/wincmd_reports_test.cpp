// The report commands of the three data windows over a fake window whose
// document objects hold recording report services, on data objects of the
// demo database: which document's service each command reaches, what the
// window answers, and the statement kind's parameters handed to the sheet.
#include "../grid/grid_fixture.h"
#include "client/windows/wincmd_fixture.h"
#include "support/qstring_print.h"

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

// The report services of a document: what they were asked, and the report
// chosen for the parameters ("" cancelled).
class RecordingReports : public DocumentReports {
public:
    // The call list and the document are held by reference, so both must outlive the use of this
    // object; the list is an element of the fixture's m_logs.
    explicit RecordingReports(QStringList& calls, QELDocObject& doc, QString chosen)
        : m_calls(calls), m_doc(doc), m_chosen(std::move(chosen))
    {
    }
    void ChangeReport() override { m_calls << QStringLiteral("ChangeReport"); }
    void ModifyReport() override { m_calls << QStringLiteral("ModifyReport"); }
    QString ImportParameters() override
    {
        m_calls << QStringLiteral("ImportParameters");
        // A cancelled choice leaves the document's report name as it was and returns the empty
        // string; a chosen one is both stored in the document and returned.
        if (!m_chosen.isEmpty())
            m_doc.ReportFromImportParameters = m_chosen;
        return m_chosen;
    }

private:
    QStringList& m_calls;
    QELDocObject& m_doc;
    QString m_chosen;
};

class ReportCommands : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        documentHooks().commands = std::make_shared<CmdRegistry>();
    }
    // The document's data (the type's rows) and its recording services,
    // whose calls are logged under the name.
    void give(QELDocObject& doc, const QString& name, const QString& type, const QString& chosen = QString())
    {
        doc.setServerID(1);
        doc.setDataOB(dataObject(type, QStringLiteral("ID=0")));
        // The name and the log are added together, so that index i means the same document in both
        // lists when calls() joins them.
        m_names.push_back(name);
        m_logs.emplace_back();
        // The recorder gets a reference to the log just added, which is why the log must exist
        // before this line.
        doc.setReports(std::make_shared<RecordingReports>(m_logs.back(), doc, chosen));
    }
    // Every call as "name.call", in the order of the documents given.
    QStringList calls() const
    {
        // Calls are grouped by document, not by time across documents. A ChangeReport in the log
        // of "sheet 2" comes out as "sheet 2.ChangeReport".
        QStringList out;
        for (std::size_t i = 0; i < m_logs.size(); ++i)
            for (const QString& c : m_logs[i])
                out << m_names[i] + QLatin1Char('.') + c;
        return out;
    }
    bool run(CmdWindow& w, const QString& command)
    {
        Args params;
        return runWindowCommand(w, command, params);
    }

    // A deque, because adding at its end leaves references to earlier elements valid. In a vector,
    // the log added for a second document could move the first and leave its recorder with a
    // dangling reference.
    std::deque<QStringList> m_logs;
    QStringList m_names;
};

TEST_F(ReportCommands, EachWindowHandsTheCommandToItsDocumentsReports)
{
    struct Case {
        WindowKind kind;
        const char* command;
        bool answer;
        QStringList calls;
    };
    // Calculating reaches no service in any window, yet only the list answers false. The list also
    // refuses to import parameters, without asking its reports.
    const std::vector<Case> cases = {
        {WindowKind::List, "cmdCalculateReport", false, {}},
        {WindowKind::Sheet, "cmdCalculateReport", true, {}},
        {WindowKind::MultiSheet, "cmdCalculateReport", true, {}},
        {WindowKind::List, "cmdChangeReport", true, {"window.ChangeReport"}},
        {WindowKind::Sheet, "CMDCHANGEREPORT", true, {"window.ChangeReport"}},
        {WindowKind::MultiSheet, "cmdChangeReport", true, {"sheet 2.ChangeReport"}},
        {WindowKind::List, "cmdModifyReport", true, {"window.ModifyReport"}},
        {WindowKind::Sheet, "cmdModifyReport", true, {"window.ModifyReport"}},
        {WindowKind::MultiSheet, "cmdModifyReport", true, {"sheet 2.ModifyReport"}},
        {WindowKind::List, "cmdImportParameters", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(windowClassName(c.kind).toStdString() + " " + c.command);
        // Done before the new window is made, since its recorders will hold references into
        // m_logs.
        m_logs.clear();
        m_names.clear();
        CmdWindow w(c.kind);
        // The window's own document records in the multi-sheet case too, so a command sent there
        // instead of to the current sheet would show up as a "window." call.
        give(*w.m_doc, QStringLiteral("window"), QStringLiteral("SDInvoice"));
        if (c.kind == WindowKind::MultiSheet) {
            for (const char* name : {"sheet 1", "sheet 2"}) {
                w.sheets.push_back(std::make_unique<CmdSheet>());
                give(*w.sheets.back()->doc, QLatin1String(name), QStringLiteral("SDInvoice"));
            }
            // Counted from 1, so this is the sheet named "sheet 2".
            w.current = 2;
        }
        EXPECT_EQ(run(w, QLatin1String(c.command)), c.answer);
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(ReportCommands, AMultiSheetWindowWithoutASheetDoesNothing)
{
    CmdWindow w(WindowKind::MultiSheet);
    give(*w.m_doc, QStringLiteral("window"), QStringLiteral("SDInvoice"));
    // There is neither a loaded sheet nor a current one. The window's document does have reports,
    // so the empty call list at the end shows that no command falls back to them.
    w.sheets.push_back(nullptr);
    w.current = 0;
    for (const char* command : {"cmdChangeReport", "cmdModifyReport", "cmdImportParameters"}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(run(w, QLatin1String(command)));
    }
    // Calculating is answered true even without a sheet, unlike the three commands above.
    EXPECT_TRUE(run(w, QStringLiteral("cmdCalculateReport")));
    EXPECT_EQ(calls(), QStringList());
}

TEST_F(ReportCommands, ImportParametersHandsTheChosenReportAndTheStatementTypeToTheSheet)
{
    struct Case {
        const char* type;     // the window's data
        const char* chosen;   // "" cancelled
        QStringList sheetLog;
    };
    // The sheet is handed the chosen report and a type that differs from the data's: BQStatement
    // becomes BPStatement, WQStatement becomes WPStatement. With an empty choice the service is
    // still asked and the command still answers true, but the sheet hears nothing.
    const std::vector<Case> cases = {
        {"BQStatement", "Balance", {"ImportParameters:Balance|BPStatement"}},
        {"WQStatement", "Cash flow", {"ImportParameters:Cash flow|WPStatement"}},
        {"BQStatement", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.chosen);
        m_logs.clear();
        m_names.clear();
        CmdWindow w(WindowKind::Sheet);
        give(*w.m_doc, QStringLiteral("window"), QLatin1String(c.type), QString::fromUtf8(c.chosen));
        EXPECT_TRUE(run(w, QStringLiteral("cmdImportParameters")));
        EXPECT_EQ(calls(), QStringList{"window.ImportParameters"});
        // A window of this kind already has its first sheet when made, so none is added here.
        EXPECT_EQ(w.sheets[0]->log, c.sheetLog);
    }
}

}  // namespace
