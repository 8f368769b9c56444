// A document's print operation on a database: which records each mode
// prints (the selected rows, the current record, a record ID, a formula,
// every record of a filtered or unfiltered list), the print-all dialog and
// the printer setup cancelled, a report prepared once with its script, the
// print log after a print that succeeded, a type without reports. The
// output goes to a fake target that lays the report out and keeps what it
// got. On SQLite and PostgreSQL.
#include "output_fixture.h"

#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/output/dataprint.h"
#include "client/output/outputinstall.h"
#include "client/output/printalldialog.h"
#include "client/output/report.h"
#include "components/dataserver/server/connection.h"
#include "components/report/definition_json.h"
#include "shared/settings.h"

#include "support/qstring_print.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace rep = qel::report;
using namespace qel;
using namespace qel::output;

namespace {

// Builds a field element whose text is the path of the record field to show. Only the path and the
// left edge vary.
rep::ReportElement codeField(const QString& path, double x)
{
    rep::ReportElement e;
    e.kind = rep::ElementKind::Field;
    e.text = path;
    e.x = x;
    e.width = 40;
    e.height = 5;
    return e;
}

// One line per article: its code.
QByteArray codeListReport()
{
    // The source is ordered by Code, so articles come out as A1, B2, C3 whatever order they were
    // inserted or selected in. The expected code lists of the printing tests rely on that.
    rep::ReportDefinition d;
    d.title = QStringLiteral("Codes");
    d.source.type = QStringLiteral("GRArticle");
    d.source.order = QStringLiteral("Code");
    d.bands = {{rep::BandKind::Detail, 0, 6, {codeField(QStringLiteral("Code"), 0)}}};
    return rep::writeDefinition(d);
}

}  // namespace

namespace dataprinttest {

// What reached the output.
struct Output {
    QString kind;                 // "print", "preview"
    // Not owned, so it may be dereferenced only while the report is still alive. The preparation
    // test compares two of these addresses to tell a reused report from a newly prepared one.
    const QELReport* report = nullptr;
    QStringList codes;            // the articles laid out
    // No value means that the report was given no ID list at all, which is a different case from a
    // list that happens to be empty.
    std::optional<std::vector<int32_t>> ids;
    QString selection;
    rep::PrintOptions options;
    bool printDialog = false;
};

// Stands in for the printer and the preview window. Each call is written down as an Output, so a
// test can read what would have been printed, and the public fields let a test decide how the
// setup and the print turn out.
class FakeTarget : public qel::output::PrintTarget {
public:
    // The number of copies the printer setup answers with. No value plays the user cancelling the
    // setup.
    std::optional<int> setupAnswer = 2;
    int setups = 0;
    int setupCopies = 0;
    bool failPrint = false;
    std::vector<Output> outputs;

    std::optional<int> setup(int copies) override
    {
        ++setups;
        setupCopies = copies;
        return setupAnswer;
    }
    bool print(QELReport& report, const rep::PrintOptions& options, bool printDialog) override
    {
        // The output is recorded before the failure is played, so a failed print also leaves an
        // entry in outputs.
        Output o = take(QStringLiteral("print"), report);
        o.options = options;
        o.printDialog = printDialog;
        outputs.push_back(o);
        if (failPrint) {
            // A failure is reported twice, by the flag on the report and by the return value, and
            // it returns before ExecuteLog. This is what keeps a failed print out of the print
            // log.
            report.ErrorOccured = true;
            return false;
        }
        // The target itself starts the log once the output is through. Without this call the log
        // test would find no rows after a successful print.
        report.ExecuteLog();
        return true;
    }
    // A preview writes no log and has no result to return. It stores the copies in the options so
    // that both kinds of output can be read the same way.
    void preview(QELReport& report, int copies) override
    {
        Output o = take(QStringLiteral("preview"), report);
        o.options.copies = copies;
        outputs.push_back(o);
    }

private:
    // Reads the report's selection and its laid-out pages into an Output. Codes are picked out by
    // their form, one capital letter and one digit: "B2" is taken, while a title such as "Codes"
    // is passed over. They are kept in page order, which lets the tests check the sorting too.
    static Output take(const QString& kind, QELReport& report)
    {
        Output o;
        o.kind = kind;
        o.report = &report;
        o.ids = report.SelectionIds();
        o.selection = report.Selection();
        static const QRegularExpression code(QStringLiteral("^[A-Z][0-9]$"));
        const std::shared_ptr<rep::ReportDocument> laidOut = report.document();
        for (const rep::DisplayPage& page : laidOut->pages)
            for (const rep::DisplayItem& item : page.items)
                if (code.match(item.text).hasMatch())
                    o.codes << item.text;
        return o;
    }
};

// The document's scripts: the variables they set and the report scripts added.
class FakeScripts : public DocumentScripts {
public:
    // Keys must be written in lower case, because value() lowers the name before looking it up. A
    // key such as "ReportID" would never be found.
    QHash<QString, Variant> values;
    QStringList keys;
    // Counts the scripts loaded, which tells a script loaded again from one that was simply kept.
    int added = 0;
    Variant value(const QString& name) const override { return values.value(name.toLower()); }
    bool hasScript(const QString& key) const override { return keys.contains(key); }
    // Remembers the key and reports success without looking at the script's ID or name. From then
    // on hasScript() knows the key, until removeScript() takes it out.
    bool addStoredScript(const QString& key, int32_t, const QString&) override
    {
        ++added;
        keys << key;
        return true;
    }
    void removeScript(const QString& key) override { keys.removeAll(key); }
};

}  // namespace dataprinttest

using dataprinttest::FakeScripts;
using dataprinttest::FakeTarget;
using dataprinttest::Output;

// Gives each test three articles, one report that lists their codes and a document over the
// articles, with the dialogs, messages, scripts and printer replaced by recorders. A test usually
// sets the print context with select(), prepares the dialog with answerDialog() if the mode shows
// one, calls print() and then reads m_target.
class DataPrintTest : public outputtest::ReportsTest {
protected:
    void SetUp() override
    {
        outputtest::ReportsTest::SetUp();
        // The base class may have skipped the test or failed. The steps below need its server and
        // connection, so they must not run then.
        if (IsSkipped() || HasFatalFailure())
            return;
        installReports();
        // Messages are collected and answered with 1 at once, so no message box waits for a user
        // during the run.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            m_messages << prompt;
            return 1;
        };
        // No script is executed. The call is noted as the script name, a dot and the procedure
        // name, which lets a test check which procedures were asked for and in what order.
        documentHooks().evaluateScript = [this](QELDocObject&, const ScriptCall& call) {
            m_scriptRuns << call.scriptName + QLatin1Char('.') + call.name;
            return Variant();
        };
        // The function that runs the dialog is shared by the whole program. It is kept here so
        // that TearDown can put it back after a test has replaced it.
        m_savedRun = chooserRun<PrintAllDialog>();
        m_target = std::make_shared<FakeTarget>();
        printTarget() = m_target;
        auto c = m_admin->QELConnect();
        // The codes are inserted out of alphabetical order on purpose of the checks: the order by
        // ID differs from the order by Code, so a result sorted by the wrong one is noticed.
        for (const char* code : {"C3", "A1", "B2"})
            m_ids[QLatin1String(code)] = c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                                      {Variant(QLatin1String(code)), Variant(QLatin1String(code))});
        m_reportId = addReport(QStringLiteral("Codes"), QStringLiteral("GRArticle"));
        // The report's layout is stored in its own record, from where the print operation has to
        // load it.
        c->updateRow(QStringLiteral("GRReport"), m_reportId, {QStringLiteral("RepDescription")}, {Variant(codeListReport())});
        m_doc = makeDoc(QString());
    }
    void TearDown() override
    {
        // These hooks outlive the fixture, and some of their functions hold the fixture's address
        // or a reference to a test's local variable. Left in place, they could be called in a
        // later test after those objects are gone.
        chooserRun<PrintAllDialog>() = m_savedRun;
        mailOutput() = nullptr;
        printTarget().reset();
        documentHooks().msgBox = nullptr;
        documentHooks().evaluateScript = nullptr;
        documentHooks().newReports = nullptr;
        dataHooks().newReportManager = nullptr;
        dataHooks().newReportList = nullptr;
        // There is no document if SetUp stopped early. Otherwise it is cleaned up and released
        // before the base class takes down what SetUp built first.
        if (m_doc)
            m_doc->Cleanup();
        m_doc.reset();
        outputtest::ReportsTest::TearDown();
    }

    // Builds a document over the articles, ordered by Code, with an empty filter for the whole
    // list. The filter is fixed when the data is loaded, so a test that needs another filter has
    // to make another document.
    DocObjectPtr makeDoc(const QString& filter)
    {
        DocObjectPtr doc = QELDocObject::create();
        doc->setServerID(m_server);
        SDObjectPtr data = SDObject::create();
        data->Init(QStringLiteral("GRArticle"), m_admin->Server(), m_server);
        data->Load(QStringLiteral("Code"), filter, true);
        doc->setDataOB(data);
        doc->setFInfo(FormInfo::create());
        return doc;
    }
    // Finding the row moves the cache's cursor there, and it stays there afterwards. The code must
    // be in the loaded list: one that the filter excludes fails the expectation.
    Variant bookmarkOf(const QString& code)
    {
        const ds::CachePtr cache = m_doc->DataOB()->Data();
        EXPECT_TRUE(cache->Find(QStringLiteral("ID=") + QString::number(m_ids.value(code)), 0)) << code.toStdString();
        return cache->Bookmark();
    }
    // Sets the window's print context: the current record and the selected rows.
    void select(const QString& current, const QStringList& selected)
    {
        // An empty code means no current record and becomes a null bookmark. The row bookmarks
        // keep the order given, and an empty list is stored as a list without rows, not as an
        // absent one. Since looking up a bookmark moves the cursor, it ends on the last selected
        // row.
        m_doc->prnBookmark = current.isEmpty() ? Variant::null() : bookmarkOf(current);
        std::vector<Variant> rows;
        for (const QString& code : selected)
            rows.push_back(bookmarkOf(code));
        m_doc->prnSelBookmarks = rows;
    }
    // Sends one print request to the document's reports. With the defaults the request names
    // neither records nor a report, so the print context and the document's own choice decide. The
    // result is whatever DataPrint returns, which is true even for a print that failed at the
    // printer.
    bool print(int32_t mode, const Variant& selection = Variant::missing(), int32_t reportId = 0)
    {
        ReportPrintRequest request;
        request.mode = mode;
        request.fromBrowser = true;
        request.selection = selection;
        request.reportId = reportId;
        return m_doc->reports()->DataPrint(request);
    }
    // The print-all dialog answered: a choice turned on and confirmed, or cancelled.
    void answerDialog(int16_t choice, bool confirm = true)
    {
        // Runs in place of the dialog's own event loop. The choice and the confirmation are
        // captured by value, because the function is called after answerDialog() has returned.
        // What the dialog offers and its preset are read after Load() and before the click, since
        // the click may change the selection.
        chooserRun<PrintAllDialog>() = [this, choice, confirm](PrintAllDialog& dialog) {
            dialog.Load();
            m_dialogAvailables = dialog.Availables();
            m_dialogSelection = dialog.SelectionType();
            if (!confirm) {
                dialog.reject();
                return;
            }
            // A choice without a button is passed over, and the dialog is then confirmed with its
            // preset.
            if (QRadioButton* option = dialog.option(choice))
                option->click();
            dialog.accept();
        };
    }
    // Translates codes to IDs in the order given, so the result can be compared with lists where
    // the order counts.
    QStringList idsOf(const QStringList& codes)
    {
        QStringList out;
        for (const QString& c : codes)
            out << QString::number(m_ids.value(c));
        return out;
    }
    // An absent ID list and an empty one both give an empty result here. A test that has to tell
    // them apart asks has_value() itself.
    static QStringList text(const std::optional<std::vector<int32_t>>& ids)
    {
        QStringList out;
        if (ids)
            for (int32_t id : *ids)
                out << QString::number(id);
        return out;
    }
    // Returns the IDs of the articles logged with action 16 as one text separated by commas, in
    // ascending order, and an empty text when nothing was logged. It reads the table as it stands,
    // so rows from earlier prints of the same test are included.
    QString logRows()
    {
        return rawValue(m_db, QStringLiteral("SELECT RecID FROM QELLog WHERE QELType = 'GRArticle' AND Action = 16 "
                                             "ORDER BY RecID"));
    }

    QStringList m_messages;
    QStringList m_scriptRuns;
    QMap<QString, int32_t> m_ids;
    int32_t m_reportId = 0;
    DocObjectPtr m_doc;
    std::shared_ptr<FakeTarget> m_target;
    ChooserRun<PrintAllDialog> m_savedRun;
    // Both start at -1, so a test can notice that the dialog never came up.
    int16_t m_dialogAvailables = -1;
    int16_t m_dialogSelection = -1;
};

// Without dialogs: what each mode prints from the print context and the
// selection argument.
TEST_P(DataPrintTest, TheRecordsPrintedComeFromTheSelectionTheRowsOrTheCurrentRecord)
{
    // An empty output means that nothing may reach the target and that print() must return false.
    struct Case {
        const char* what;
        int32_t mode;
        QString current;
        QStringList selected;
        Variant selection;
        QString output;          // "" nothing
        QStringList codes;
    };
    // The codes are expected in report order, not in the order of selection: the rows C3 and A1
    // come out as A1, C3. The formula runs over the whole list rather than the context. Of A1, B2
    // and C3 it leaves B2 and C3, although B2 is the current record and A1 the selected row, and
    // the blanks around it do no harm.
    const std::vector<Case> cases = {
        {"fast print of two selected rows", reportmode::PrintNow, QStringLiteral("B2"),
         {QStringLiteral("C3"), QStringLiteral("A1")}, Variant::missing(), QStringLiteral("print"),
         {QStringLiteral("A1"), QStringLiteral("C3")}},
        {"no row selected: the current record", reportmode::PrintNow, QStringLiteral("B2"), {}, Variant::missing(),
         QStringLiteral("print"), {QStringLiteral("B2")}},
        {"a record ID wins over the bookmark and the rows", reportmode::PrintNow, QStringLiteral("B2"),
         {QStringLiteral("A1")}, Variant(m_ids.value(QStringLiteral("C3"))), QStringLiteral("print"),
         {QStringLiteral("C3")}},
        {"a formula text", reportmode::Preview, QStringLiteral("B2"), {QStringLiteral("A1")},
         Variant(QStringLiteral("  {GRArticle.Code} <> 'A1' ")), QStringLiteral("preview"),
         {QStringLiteral("B2"), QStringLiteral("C3")}},
        {"preview of the current record", reportmode::Preview, QStringLiteral("A1"), {}, Variant::missing(),
         QStringLiteral("preview"), {QStringLiteral("A1")}},
        {"no record at all", reportmode::PrintNow, QString(), {}, Variant::missing(), QString(), {}},
        {"mass mail waits for the mail component", reportmode::MassMail, QStringLiteral("A1"), {},
         Variant::missing(), QString(), {}},
        {"mail to an address too", reportmode::SendMail, QStringLiteral("A1"), {}, Variant::missing(), QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one target and one document, so the outputs of the previous case have to
        // go before this one is counted.
        m_target->outputs.clear();
        select(c.current, c.selected);
        EXPECT_EQ(print(c.mode, c.selection), !c.output.isEmpty());
        // The print context is used once.
        if (c.mode != reportmode::MassMail && c.mode != reportmode::SendMail) {
            // A bookmark left behind would be printed again by the next call that sets none. The
            // two mail modes print nothing here and are not held to this.
            EXPECT_TRUE(m_doc->prnBookmark.isNull());
            EXPECT_FALSE(m_doc->prnSelBookmarks.has_value());
        }
        if (c.output.isEmpty()) {
            EXPECT_TRUE(m_target->outputs.empty());
            continue;
        }
        // Stops the test if there is no output, since front() on an empty list is undefined.
        ASSERT_EQ(m_target->outputs.size(), 1u);
        const Output& o = m_target->outputs.front();
        EXPECT_EQ(o.kind, c.output);
        EXPECT_EQ(o.codes, c.codes);
        EXPECT_FALSE(o.printDialog);
        // A print without dialogs goes to the report's own printer, as nobody was asked for
        // another.
        if (c.mode == reportmode::PrintNow) {
            EXPECT_TRUE(o.options.reportPrinter);
        }
    }
    // Checked once after the loop: none of the cases opened the printer setup or showed a message,
    // not even those that printed nothing.
    EXPECT_EQ(m_target->setups, 0);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('|')).toStdString();
}

// With the print-all dialog: what it offers, and what each choice prints;
// all records of an unfiltered list go without any selection, of a filtered
// one as the filter's IDs.
TEST_P(DataPrintTest, TheDialogsChoiceDecidesTheRecords)
{
    // Here offered holds the choices the dialog enables, as bits, and preset the one it starts
    // with. The last field says whether the report must receive a list of IDs.
    struct Case {
        const char* what;
        int32_t mode;
        QString filter;
        QStringList selected;
        int16_t choice;
        int16_t offered;
        int16_t preset;
        QStringList codes;
        bool idList;
    };
    const int16_t withRows = available::Current | available::Selected | available::All;
    const int16_t withoutRows = available::Current | available::All;
    // The preset follows the rows: with rows selected it is the selected rows, without them the
    // current record. The second case turns on a choice other than the preset and gets A1 alone,
    // which shows that the click counts and not the selection.
    const std::vector<Case> cases = {
        {"selected rows", reportmode::Print, QString(), {QStringLiteral("B2"), QStringLiteral("C3")},
         selection::Selected, withRows, selection::Selected, {QStringLiteral("B2"), QStringLiteral("C3")}, true},
        {"the current record though rows are selected", reportmode::PreviewChoice, QString(),
         {QStringLiteral("B2"), QStringLiteral("C3")}, selection::Current, withRows, selection::Selected,
         {QStringLiteral("A1")}, true},
        {"all records of an unfiltered list", reportmode::Print, QString(), {}, selection::All, withoutRows,
         selection::Current, {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}, false},
        {"all records of a filtered list", reportmode::Print, QStringLiteral("Code <> 'B2'"), {}, selection::All,
         withoutRows, selection::Current, {QStringLiteral("A1"), QStringLiteral("C3")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The document is replaced for each case because the filter belongs to its loaded data.
        // The old one is cleaned up first, since TearDown sees only the last.
        m_doc->Cleanup();
        m_doc = makeDoc(c.filter);
        m_target->outputs.clear();
        answerDialog(c.choice);
        select(QStringLiteral("A1"), c.selected);
        ASSERT_TRUE(print(c.mode));
        EXPECT_EQ(m_dialogAvailables, c.offered);
        EXPECT_EQ(m_dialogSelection, c.preset);
        ASSERT_EQ(m_target->outputs.size(), 1u);
        const Output& o = m_target->outputs.front();
        EXPECT_EQ(o.kind, c.mode == reportmode::Print ? QStringLiteral("print") : QStringLiteral("preview"));
        EXPECT_EQ(o.codes, c.codes);
        // Printing everything in an unfiltered list sends neither IDs nor a formula, so the report
        // reads all articles by itself. With the filter, the IDs of A1 and C3 have to be passed,
        // or B2 would be printed too.
        EXPECT_EQ(o.ids.has_value(), c.idList);
        EXPECT_TRUE(o.selection.isEmpty());
        if (c.mode == reportmode::Print) {
            // The copies chosen in the printer setup, on the printer set up.
            EXPECT_EQ(o.options.copies, 2);
            EXPECT_FALSE(o.options.reportPrinter);
        }
    }
    // Three of the four cases print. The preview needs no printer and must not open the setup.
    EXPECT_EQ(m_target->setups, 3);
}

TEST_P(DataPrintTest, ACancelledDialogOrPrinterSetupPrintsNothing)
{
    answerDialog(selection::Current, false);
    select(QStringLiteral("A1"), {});
    EXPECT_FALSE(print(reportmode::Print));
    // The setup comes after the dialog, so cancelling the dialog means that it is never reached.
    EXPECT_EQ(m_target->setups, 0);
    // The context is set again before each attempt. Otherwise the second print could return false
    // just for want of a record, and the test would prove nothing about the dialog.
    select(QStringLiteral("A1"), {});
    EXPECT_FALSE(print(reportmode::PreviewChoice));

    answerDialog(selection::Current);
    // Now the dialog is confirmed and the setup is cancelled. It is asked once, and still nothing
    // is laid out or logged.
    m_target->setupAnswer = std::nullopt;
    select(QStringLiteral("A1"), {});
    EXPECT_FALSE(print(reportmode::Print));
    EXPECT_EQ(m_target->setups, 1);
    EXPECT_TRUE(m_target->outputs.empty());
    EXPECT_EQ(logRows(), QString());
}

// The user's "UseCRDialogs": the print dialog (printer and pages) comes
// instead of the printer setup.
TEST_P(DataPrintTest, WithTheEngineDialogsThePrintDialogTakesThePrinterSetupsPlace)
{
    // The setting lives in a shared object. It is deleted right after the print and before the
    // first ASSERT, because a failed ASSERT leaves the function and would hand the setting on to
    // the tests that follow.
    QELSettings::instance().setValue(QStringLiteral("UseCRDialogs"), Variant(true));
    answerDialog(selection::Current);
    select(QStringLiteral("B2"), {});
    const bool printed = print(reportmode::Print);
    QELSettings::instance().Delete(QStringLiteral("UseCRDialogs"));
    ASSERT_TRUE(printed);
    EXPECT_EQ(m_target->setups, 0);
    ASSERT_EQ(m_target->outputs.size(), 1u);
    EXPECT_TRUE(m_target->outputs[0].printDialog);
    EXPECT_EQ(m_target->outputs[0].codes, QStringList{QStringLiteral("B2")});
}

// A report is prepared once per document and its script initialised once;
// a failed print drops both, so the next print prepares them again.
TEST_P(DataPrintTest, AReportIsPreparedOnceAndAFailureDropsItWithItsScript)
{
    // The script is a record of its own, tied to the report by IDQELScript. The document needs its
    // scripts and its script object set before the first print, because that is when the report's
    // script is loaded.
    const int32_t script = m_admin->QELConnect()->insertRow(QStringLiteral("QELScript"), {QStringLiteral("Name"), QStringLiteral("Script")},
                                                            {Variant(QStringLiteral("Codes script")), Variant(QStringLiteral("' report"))});
    m_admin->QELConnect()->updateRow(QStringLiteral("GRReport"), m_reportId, {QStringLiteral("IDQELScript")},
                                     {Variant(script)});
    auto scripts = std::make_shared<FakeScripts>();
    m_doc->setScripts(scripts);
    m_doc->setScriptOB(m_doc);
    // The script is known by "report_" and the report's ID. For an ID of 7, the calls are recorded
    // as "report_7.Rpt_Print" and so on.
    const QString key = QStringLiteral("report_") + QString::number(m_reportId);

    select(QStringLiteral("A1"), {});
    ASSERT_TRUE(print(reportmode::PrintNow));
    select(QStringLiteral("B2"), {});
    ASSERT_TRUE(print(reportmode::Preview));
    ASSERT_EQ(m_target->outputs.size(), 2u);
    // The same address in both outputs means that the second print reused the prepared report,
    // across a print and a preview. The codes checked next show that its selection was still
    // renewed, from A1 to B2.
    EXPECT_EQ(m_target->outputs[0].report, m_target->outputs[1].report);
    EXPECT_EQ(m_target->outputs[1].codes, QStringList{QStringLiteral("B2")});
    // Loading and Rpt_Initialize happen once for the two outputs, while Rpt_Print runs for each of
    // them.
    EXPECT_EQ(scripts->added, 1);
    EXPECT_EQ(m_scriptRuns, (QStringList{key + QStringLiteral(".Rpt_Initialize"), key + QStringLiteral(".Rpt_Print"),
                                         key + QStringLiteral(".Rpt_Print")}));

    m_scriptRuns.clear();
    m_target->failPrint = true;
    select(QStringLiteral("C3"), {});
    EXPECT_TRUE(print(reportmode::PrintNow));   // it got to the printer
    // The report is still prepared from before, so there is no Rpt_Initialize. The failure adds
    // Rpt_Terminate after Rpt_Print, and then the script is removed and the report leaves the
    // document's list.
    EXPECT_EQ(m_scriptRuns, (QStringList{key + QStringLiteral(".Rpt_Print"), key + QStringLiteral(".Rpt_Terminate")}));
    EXPECT_FALSE(scripts->hasScript(key));
    // The prepared reports are reached through the concrete list class, since the test has to look
    // inside it. The cast gives null for any other kind of list, so it is checked before use.
    const auto list = std::dynamic_pointer_cast<DocumentReportList>(m_doc->reports());
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->list()->Exists(m_reportId));

    m_scriptRuns.clear();
    m_target->failPrint = false;
    select(QStringLiteral("C3"), {});
    EXPECT_TRUE(print(reportmode::PrintNow));
    // The second load and the fresh Rpt_Initialize show that nothing of the failed report was
    // kept.
    EXPECT_EQ(scripts->added, 2);
    EXPECT_EQ(m_scriptRuns.value(0), key + QStringLiteral(".Rpt_Initialize"));
    EXPECT_EQ(m_target->outputs.back().codes, QStringList{QStringLiteral("C3")});
}

// The scripts' variables: another report, a selection of their own (the
// dialog then offers nothing), criteria and the group limit.
TEST_P(DataPrintTest, TheScriptsVariablesChooseTheReportAndTheRecords)
{
    const int32_t other = addReport(QStringLiteral("Other codes"), QStringLiteral("GRArticle"));
    // The other report gets the same layout as the first, so its output can be read the same way.
    // The two are told apart by the report's ID.
    m_admin->QELConnect()->updateRow(QStringLiteral("GRReport"), other, {QStringLiteral("RepDescription")},
                                     {Variant(codeListReport())});
    auto scripts = std::make_shared<FakeScripts>();
    scripts->values[QStringLiteral("reportid")] = Variant(other);
    // Both formulas must hold at once. The selection removes C3 and the criteria remove A1, which
    // leaves B2. The current record set below is C3, so its absence also shows that the script's
    // selection replaces the print context.
    scripts->values[QStringLiteral("reportselection")] = Variant(QStringLiteral("{GRArticle.Code} <> 'C3'"));
    scripts->values[QStringLiteral("selectioncriteria")] = Variant(QStringLiteral("{GRArticle.Code} <> 'A1'"));
    m_doc->setScripts(scripts);
    m_doc->setScriptOB(m_doc);
    answerDialog(selection::Selected);
    select(QStringLiteral("C3"), {});
    ASSERT_TRUE(print(reportmode::PreviewChoice));
    // No bit is set because the script has already settled the records. The dialog still comes up,
    // with the selected rows as its preset.
    EXPECT_EQ(m_dialogAvailables, 0);
    EXPECT_EQ(m_dialogSelection, selection::Selected);
    ASSERT_EQ(m_target->outputs.size(), 1u);
    EXPECT_EQ(m_target->outputs[0].report->ID, other);
    EXPECT_EQ(m_target->outputs[0].codes, QStringList{QStringLiteral("B2")});
}

// The print log: only with the form's audit bit, only the records printed,
// only after the print succeeded.
TEST_P(DataPrintTest, ThePrintLogHoldsThePrintedRecordsAfterASuccess)
{
    // Turns on the audit bit that the print log depends on. It stays on until it is set to 0
    // further down.
    m_doc->setOAudits(0x80);
    m_target->failPrint = true;
    select(QStringLiteral("A1"), {QStringLiteral("A1"), QStringLiteral("C3")});
    EXPECT_TRUE(print(reportmode::PrintNow));
    // The failed print counts as carried out for the caller, but the records A1 and C3 are not
    // logged.
    EXPECT_EQ(logRows(), QString());

    m_target->failPrint = false;
    select(QStringLiteral("A1"), {QStringLiteral("A1"), QStringLiteral("C3")});
    EXPECT_TRUE(print(reportmode::PrintNow));
    QStringList expected = idsOf({QStringLiteral("C3"), QStringLiteral("A1")});
    // The IDs are sorted as numbers, to match the order of the log query. Sorted as text, "10"
    // would come before "9".
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(logRows(), expected.join(QLatin1Char(',')));

    // A formula prints without a log; no audit bit, no log.
    select(QStringLiteral("B2"), {});
    EXPECT_TRUE(print(reportmode::PrintNow, Variant(QStringLiteral("{GRArticle.Code} = 'B2'"))));
    m_doc->setOAudits(0);
    select(QStringLiteral("B2"), {});
    EXPECT_TRUE(print(reportmode::PrintNow));
    // The same text as before means that neither of the last two prints added a row: the formula
    // print had the audit bit but no list of records, and the other had a record but no audit bit.
    EXPECT_EQ(logRows(), expected.join(QLatin1Char(',')));
}

// A bank statement without a report of its own prints with the report of
// its statement kind (not the first report of the type), and the dialog
// offers its current record only.
TEST_P(DataPrintTest, ABankStatementTakesTheReportOfItsKind)
{
    auto c = m_admin->QELConnect();
    const int32_t kind = c->insertRow(QStringLiteral("BQStatement"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                      {Variant(QStringLiteral("SEB")), Variant(QStringLiteral("SEB statement"))});
    const int32_t statement = c->insertRow(QStringLiteral("BPStatement"), {QStringLiteral("IDBQStatement")}, {Variant(kind)});
    // The general report is added first, so taking the first report of the type would give the
    // wrong one and the test would notice.
    const int32_t general = addReport(QStringLiteral("Any statement"), QStringLiteral("BPStatement"));
    const int32_t own = addReport(QStringLiteral("SEB statement"), QStringLiteral("BPStatement"));
    // Only the own report carries the ID of the statement kind, the general one has 0. The layout
    // is the one for articles, which is enough here because the test looks at the report's ID and
    // the selected IDs, not at the codes.
    for (int32_t id : {general, own})
        c->updateRow(QStringLiteral("GRReport"), id, {QStringLiteral("RepDescription"), QStringLiteral("IDBQStatement")},
                     {Variant(codeListReport()), id == own ? Variant(kind) : Variant(0)});
    // Replaces the fixture's document with one over the statement. TearDown then cleans up this
    // one, so the old one has to be cleaned up here.
    m_doc->Cleanup();
    m_doc = QELDocObject::create();
    m_doc->setServerID(m_server);
    SDObjectPtr data = SDObject::create();
    data->Init(QStringLiteral("BPStatement"), m_admin->Server(), m_server);
    data->Load(QString(), QStringLiteral("ID=") + QString::number(statement), true);
    m_doc->setDataOB(data);
    m_doc->setFInfo(FormInfo::create());
    const ds::CachePtr cache = data->Data();
    // The filter leaves a single row, and the cursor is put on it before its bookmark is taken as
    // the current record.
    cache->MoveFirst();
    m_doc->prnBookmark = cache->Bookmark();

    answerDialog(selection::Current);
    ASSERT_TRUE(print(reportmode::PreviewChoice));
    EXPECT_EQ(m_dialogAvailables, available::Current);
    ASSERT_EQ(m_target->outputs.size(), 1u);
    EXPECT_EQ(m_target->outputs[0].report->ID, own);
    EXPECT_EQ(text(m_target->outputs[0].ids), QStringList{QString::number(statement)});

    // The statement kind's default report goes before the report of the kind
    // (the window hands its current record to each print).
    c->updateRow(QStringLiteral("BQStatement"), kind, {QStringLiteral("IDDefaultReport")}, {Variant(general)});
    m_doc->prnBookmark = cache->Bookmark();
    answerDialog(selection::Current);
    ASSERT_TRUE(print(reportmode::PreviewChoice));
    ASSERT_EQ(m_target->outputs.size(), 2u);
    EXPECT_EQ(m_target->outputs[1].report->ID, general);
}

// Send to e-mail offers the report selection as printing does: the records
// mailed are the selected rows, the current record or every record of the
// list (of its filter when filtered), with the report chosen there; a
// cancelled dialog mails nothing.
TEST_P(DataPrintTest, TheMassMailsDialogDecidesTheReportAndTheRecordsMailed)
{
    const int32_t other = addReport(QStringLiteral("Other codes"), QStringLiteral("GRArticle"));
    m_admin->QELConnect()->updateRow(QStringLiteral("GRReport"), other, {QStringLiteral("RepDescription")},
                                     {Variant(codeListReport())});
    struct Mailed {
        int32_t report = 0;
        QStringList ids;
    };
    std::vector<Mailed> mailed;
    // Replaces the sending of mail with a recorder that keeps the report's ID and the record IDs
    // in the order received. It refers to a local variable of this test, so it must not be called
    // after the test; TearDown removes it.
    mailOutput() = [&mailed](QELDocObject&, QELReport& report, const QString&, const std::vector<int32_t>& ids,
                             const ReportPrintRequest&) {
        Mailed m;
        m.report = report.ID;
        for (int32_t id : ids)
            m.ids << QString::number(id);
        mailed.push_back(m);
        return true;
    };
    struct Case {
        const char* what;
        QString filter;
        QStringList selected;
        int16_t choice;
        QString report;          // the report picked in the list ("" the one offered)
        bool confirm;
        int16_t offered;
        int16_t preset;
        QStringList codes;       // mailed, in order
    };
    const int16_t withRows = available::Current | available::Selected | available::All;
    const int16_t withoutRows = available::Current | available::All;
    // Mailed records keep the order in which the rows were selected, C3 before B2, where a printed
    // report would sort them by Code. When all records are chosen, they follow the order of the
    // list. The filtered case has C3 selected as well, to show that the choice of all records
    // overrides the rows.
    const std::vector<Case> cases = {
        {"the selected rows", QString(), {QStringLiteral("C3"), QStringLiteral("B2")}, selection::Selected, QString(),
         true, withRows, selection::Selected, {QStringLiteral("C3"), QStringLiteral("B2")}},
        {"the current record though rows are selected, with another report", QString(),
         {QStringLiteral("C3"), QStringLiteral("B2")}, selection::Current, QStringLiteral("Other codes"), true, withRows,
         selection::Selected, {QStringLiteral("A1")}},
        {"all records of an unfiltered list", QString(), {}, selection::All, QString(), true, withoutRows,
         selection::Current, {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}},
        {"all records of a filtered list", QStringLiteral("Code <> 'B2'"), {QStringLiteral("C3")}, selection::All,
         QString(), true, withRows, selection::Selected, {QStringLiteral("A1"), QStringLiteral("C3")}},
        {"cancelled", QString(), {QStringLiteral("C3")}, selection::All, QString(), false, withRows,
         selection::Selected, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->Cleanup();
        m_doc = makeDoc(c.filter);
        mailed.clear();
        // Cleared for each case, so that values from the previous dialog cannot pass for this
        // one's if no dialog comes up.
        m_dialogAvailables = m_dialogSelection = -1;
        // This test needs its own dialog run because it also picks a report and presses the real
        // buttons, where answerDialog() confirms directly. It may refer to the current case, as
        // the dialog runs inside the print() call of the same pass.
        chooserRun<PrintAllDialog>() = [&](PrintAllDialog& dialog) {
            dialog.Load();
            m_dialogAvailables = dialog.Availables();
            m_dialogSelection = dialog.SelectionType();
            if (!c.confirm) {
                dialog.cancelButton()->click();
                return;
            }
            // The list offers two reports here. Without a pick, the one offered first stays and is
            // expected to be the fixture's report.
            if (!c.report.isEmpty())
                dialog.reportList()->setCurrentIndex(dialog.reportList()->findText(c.report, Qt::MatchFixedString));
            dialog.option(c.choice)->click();
            dialog.okButton()->click();
        };
        select(QStringLiteral("A1"), c.selected);
        // The result tells the caller whether the mail went on: true after a confirmed dialog,
        // false after a cancelled one.
        EXPECT_EQ(print(reportmode::MassMail), c.confirm);
        EXPECT_EQ(m_dialogAvailables, c.offered);
        EXPECT_EQ(m_dialogSelection, c.preset);
        if (!c.confirm) {
            EXPECT_TRUE(mailed.empty());
            continue;
        }
        ASSERT_EQ(mailed.size(), 1u);
        EXPECT_EQ(mailed[0].report, c.report.isEmpty() ? m_reportId : other);
        EXPECT_EQ(mailed[0].ids, idsOf(c.codes));
        // The walk over all records ends where the window stood.
        if (c.choice == selection::All) {
            // In the filtered case select() leaves the cursor on C3, the last row it looked up.
            // Finding A1 here shows that the position was taken from the current record in the
            // print context.
            EXPECT_EQ(m_doc->DataOB()->Data()->Field(QStringLiteral("ID")).toLongOr(0), m_ids.value(QStringLiteral("A1")));
        }
    }
    // Mailing uses neither the printer setup nor the print target, whichever records were chosen.
    EXPECT_EQ(m_target->setups, 0);
    EXPECT_TRUE(m_target->outputs.empty());
}

TEST_P(DataPrintTest, ATypeWithoutReportsWarnsAndPrintsNothing)
{
    // Removes the report that SetUp added, so that the type has none when the print looks for one.
    exec(m_admin, QStringLiteral("DELETE FROM GRReport WHERE QELType = 'GRArticle'"));
    select(QStringLiteral("A1"), {});
    EXPECT_FALSE(print(reportmode::PrintNow));
    EXPECT_TRUE(m_target->outputs.empty());
    // One message is expected, with the type's name in quotes and the program's own text 357 at
    // the end. The size is asserted first because the next lines read the first message.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("'GRArticle'"))) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].endsWith(UIStrings::GetUIString(357) + QLatin1Char('.')));
}

// Test bodies written with TEST_P run only for the parameters that an instantiation supplies. This
// line supplies the databases, so the tests above run against each of them.
QEL_DATA_BACKENDS(DataPrintTest);
