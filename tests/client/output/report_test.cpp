// The reports of a list and the session's report manager on a database:
// reports prepared from their rows into the manager's private folder, the
// list's keys, indexes and marks, the designer edit cycle with a fake
// designer, PDF files of a small list read back with pdftotext, and the
// print log written only after a print that succeeded. On SQLite and
// PostgreSQL.
#include "output_fixture.h"
#include "report_helpers.h"

#include "client/data/datahooks.h"
#include "client/document/dochooks.h"
#include "client/output/documentreports.h"
#include "client/output/outputinstall.h"
#include "client/output/report.h"
#include "client/output/reportdesigner.h"
#include "client/output/reportfiles.h"
#include "client/output/reportid.h"
#include "client/data/sdobject.h"
#include "client/output/reportmanager.h"
#include "components/dataserver/server/connection.h"
#include "components/basic/classes.h"
#include "components/report/definition_json.h"
#include "shared/commands.h"

#include "support/qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtPrintSupport/QPrinter>

namespace rep = qel::report;
using namespace qel;
using namespace qel::output;

namespace {

using outputtest::element;
using outputtest::FakeDesigner;
using outputtest::linesOf;
using outputtest::pdfText;

// The articles by code: code and name per line, their count at the end,
// page n of m below; the parameter Title in the page header.
rep::ReportDefinition articleList()
{
    rep::ReportDefinition d;
    d.title = QStringLiteral("Articles");
    d.source.type = QStringLiteral("GRArticle");
    d.source.order = QStringLiteral("Code");
    // The header prints this parameter, so "ARTICLE LIST" appears whenever a test passes no Title
    // of its own.
    rep::ReportParameter title;
    title.name = QStringLiteral("Title");
    title.defaultValue = QStringLiteral("ARTICLE LIST");
    d.parameters = {title};
    // With the three articles of the fixture this prints "ARTICLE LIST", then "A1 Article A1" and
    // the two others by code, then "Articles: 3" and "Page 1 of 1". The tests compare against
    // these lines.
    d.bands = {
        {rep::BandKind::PageHeader, 0, 10, {element(rep::ElementKind::Formula, QStringLiteral("{?Title}"), 0, 120)}},
        {rep::BandKind::Detail, 0, 6,
         {element(rep::ElementKind::Field, QStringLiteral("Code"), 0, 30),
          element(rep::ElementKind::Field, QStringLiteral("Name"), 40, 80)}},
        {rep::BandKind::ReportFooter, 0, 8,
         {element(rep::ElementKind::Formula, QStringLiteral("\"Articles: \" & Count()"), 0, 80)}},
        {rep::BandKind::PageFooter, 0, 8, {element(rep::ElementKind::PageNofM, QStringLiteral("Page %1 of %2"), 120, 50)}},
    };
    return d;
}

}  // namespace

// Gives each test three articles, one stored report over them and a report list made on first use.
// The manager is reached through that list, so the tests see the same manager the list works with.
class ReportRunTest : public outputtest::ReportHooksTest {
protected:
    void SetUp() override
    {
        outputtest::ReportHooksTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Bit 2 is the right to edit reports. Without it ModifyReport refuses before a designer is
        // started, as a test below shows by clearing it.
        dataProgramValues().UserToolRights |= 2;
        m_dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        auto c = m_admin->QELConnect();
        // The codes go in out of order on purpose: m_articles[0] is C3, [1] is A1 and [2] is B2. A
        // report that prints A1 first therefore proves its own sorting, and the log rows, sorted
        // by id, start with C3.
        for (const char* code : {"C3", "A1", "B2"})
            m_articles << c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                       {Variant(QLatin1String(code)),
                                        Variant(QStringLiteral("Article ") + QLatin1String(code))});
        m_reportId = addReport(QStringLiteral("Article list"), QStringLiteral("GRArticle"));
        // The row made by addReport has no article layout yet; the definition is stored separately
        // under the same id.
        storeDefinition(m_reportId, rep::writeDefinition(articleList()));
    }
    void TearDown() override
    {
        // The list belongs to the session of m_admin, so it is let go before the base class takes
        // the session down.
        m_list.reset();
        outputtest::ReportHooksTest::TearDown();
    }

    // Makes the list at the first call and gives the same one afterwards, so reports added earlier
    // in a test are still in it. A failure to make it shows up at the dereference.
    QELReports& list()
    {
        if (!m_list)
            m_list = newReportsOf(*m_admin, QStringLiteral("GRArticle"));
        return *m_list;
    }
    std::shared_ptr<QELCRyManager> manager() { return list().Manager(); }
    // Gives the log rows of the articles as one text, with a comma between rows, or an empty text
    // if there are none. Detail may be null, and joining a null would make the whole row null,
    // hence coalesce.
    QString logRows()
    {
        return rawValue(m_db, QStringLiteral("SELECT Action || ':' || RecID || ':' || Description || ':' || "
                                             "coalesce(Detail, '') FROM QELLog WHERE QELType = 'GRArticle' "
                                             "ORDER BY RecID"));
    }

    QList<int32_t> m_articles;
    int32_t m_reportId = 0;
    QString m_dataHome;
    std::shared_ptr<QELReports> m_list;
};

TEST_P(ReportRunTest, SessionsMakeTheManagerAndListsHoldTheirReportsByKey)
{
    // The remaining checks go through the manager, so the test stops here if the session made
    // none.
    ASSERT_TRUE(manager()) << "CRPE made no report manager of this library";
    EXPECT_EQ(manager()->session(), m_admin.get());

    const int32_t b = addReport(QStringLiteral("B"), QStringLiteral("GRArticle"));
    const int32_t c = addReport(QStringLiteral("C"), QStringLiteral("GRArticle"));
    const ReportPtr ra = list().Add(m_reportId);
    const ReportPtr rb = list().Add(b);
    ASSERT_TRUE(ra && rb);
    list().Add(c);
    // The key is the report's id followed by an underscore, which keeps it a text and not a
    // number.
    EXPECT_EQ(ra->Key, QString::number(m_reportId) + QLatin1Char('_'));
    // Removing the middle one of three closes the gap: C moves from index 3 to 2, and the next
    // report added gets 3 again.
    list().Remove(b);
    EXPECT_EQ(list().Item(c)->Index, 2);
    const int32_t d = addReport(QStringLiteral("D"), QStringLiteral("GRArticle"));
    EXPECT_EQ(list().Add(d)->Index, 3);
    // The test still holds the removed report. It lives on, but it no longer points to a list.
    EXPECT_EQ(rb->list(), nullptr);
    EXPECT_FALSE(list().Exists(999999));
    // Exists answers false for an unknown id, while Item and Remove throw. A caller who is not
    // sure has to ask Exists first.
    EXPECT_THROW(list().Item(999999), Error);
    EXPECT_THROW(list().Remove(999999), Error);

    // One selected and one default item at a time.
    EXPECT_EQ(list().SelectedItem(), nullptr);
    // Selecting ra afterwards has to take the mark away from C. Clearing the mark on ra then
    // leaves the list with no selected item.
    list().Item(c)->setSelected(true);
    ra->setSelected(true);
    EXPECT_EQ(list().SelectedItem(), ra);
    EXPECT_FALSE(list().Item(c)->Selected());
    ra->setSelected(false);
    EXPECT_EQ(list().SelectedItem(), nullptr);
    list().setDefaultItem(ra);
    list().setDefaultItem(std::make_shared<QELReport>());   // not of the list: nothing changes
    EXPECT_EQ(list().DefaultItem(), ra);

    // A row that cannot be read gives no report; the item stays.
    EXPECT_EQ(list().Add(999999), nullptr);
    // Add answered null, yet the id now counts as held. A null answer from Add therefore does not
    // mean that the list is unchanged.
    EXPECT_TRUE(list().Exists(999999));
}

TEST_P(ReportRunTest, ReportFilesArePrivateCleanedAndGoWithTheirReports)
{
    // The file name comes from the report's name, so this one holds path and wildcard characters.
    // The leading dots go and each of / ? * becomes an underscore: "../x/Sales?*" gives
    // "_x_Sales__".
    const int32_t hostile = addReport(QStringLiteral("../x/Sales?*"), QStringLiteral("GRArticle"));
    // The same name again has to get a file of its own, here with "(1)" added. The owner QELSYS
    // makes this one read-only.
    const int32_t same = addReport(QStringLiteral("../x/Sales?*"), QStringLiteral("GRArticle"), QString(),
                                   QStringLiteral("QELSYS"));
    // The row is changed before Add reads it. Type 'IS' turns on ignoreSelection, and Copies
    // becomes DefaultCopies.
    exec(m_admin, QStringLiteral("UPDATE GRReport SET ReportType = 'IS', Copies = 3 WHERE ID = %1").arg(hostile));
    const ReportPtr first = list().Add(hostile);
    const ReportPtr second = list().Add(same);
    ASSERT_TRUE(first && second);
    const QFileInfo file(first->FileName);
    const QString folder = manager()->folder().path();
    // The file lies directly in the manager's folder, which shows that the slashes in the name
    // made no path.
    EXPECT_EQ(file.absolutePath(), folder);
    EXPECT_EQ(file.fileName(), QStringLiteral("_x_Sales__.qelreport"));
    EXPECT_EQ(QFileInfo(second->FileName).fileName(), QStringLiteral("_x_Sales__(1).qelreport"));
    // Masks the permissions with every right of group and others; an empty result means that the
    // owner alone can enter, read or write the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                 QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
    // The row's properties.
    EXPECT_TRUE(first->ignoreSelection);
    EXPECT_EQ(first->DefaultCopies, 3);
    EXPECT_FALSE(first->ReadOnly);
    EXPECT_TRUE(second->ReadOnly);
    // Because ignoreSelection is on, the text is dropped and Selection still reads empty.
    first->setSelection(QStringLiteral("{GRArticle.Code} = 'A1'"));
    EXPECT_EQ(first->Selection(), QString());

    // The path is copied because the report object is gone by the time the last check needs it.
    const QString path = first->FileName;
    EXPECT_TRUE(QFile::exists(path));
    list().Remove(hostile);
    // The weak pointer does not keep the report alive, so it tells whether the list or the manager
    // still holds an owner.
    const std::weak_ptr<QELReport> gone = first;
    const_cast<ReportPtr&>(first).reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(ReportRunTest, PdfOfTheListHoldsTheRowsTheDatabaseHolds)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    const QString pdf = path(QStringLiteral("articles.pdf"));
    // ids without a value means no limit by rows, which is different from an empty list of ids.
    // The lines are the whole text of the PDF, in order.
    struct Case {
        const char* what;
        QString selection;
        std::optional<std::vector<int32_t>> ids;
        QList<QPair<QString, Variant>> parameters;
        QStringList lines;
    };
    // In the third case the ids name C3 and A1, and the criteria then take C3 out, so one article
    // is left. SelectionCriteria is passed as a parameter but narrows the rows; the header keeps
    // its default title.
    const std::vector<Case> cases = {
        {"every article", {}, std::nullopt, {},
         {"ARTICLE LIST", "A1 Article A1", "B2 Article B2", "C3 Article C3", "Articles: 3", "Page 1 of 1"}},
        {"a selection and a parameter", QStringLiteral("{GRArticle.Code} = 'B2'"), std::nullopt,
         {{QStringLiteral("Title"), Variant(QStringLiteral("Chosen"))}},
         {"Chosen", "B2 Article B2", "Articles: 1", "Page 1 of 1"}},
        {"the selected rows and the scripts' criteria", {}, std::vector<int32_t>{m_articles[0], m_articles[1]},
         {{QStringLiteral("SelectionCriteria"), Variant(QStringLiteral("{GRArticle.Code} <> 'C3'"))}},
         {"ARTICLE LIST", "A1 Article A1", "Articles: 1", "Page 1 of 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same report object serves every case, so selection, ids and parameters are all set
        // anew each time. Otherwise the second case's "B2" would still limit the third.
        r->setSelection(c.selection);
        r->setSelectionIds(c.ids);
        r->setReportParameters(c.parameters);
        ASSERT_TRUE(r->SaveAsPDF(pdf, true)) << m_messages.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(r->ErrorOccured);
        // Each case writes to the same path, so a match also shows that the earlier PDF was
        // replaced.
        EXPECT_EQ(linesOf(pdfText(pdf)), c.lines);
    }
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_P(ReportRunTest, RefusedSelectionsWriteNoPdfAndGoToTheErrorLog)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    const QString log = reportErrorLogPath(m_admin->DispName());
    // An old log would spoil the count of entries below, so it is removed first.
    QFile::remove(log);
    const QString pdf = path(QStringLiteral("refused.pdf"));
    // The three texts go beyond a plain condition on the report's own fields: one adds a second
    // statement, one closes a bracket early to bring in a query, and one names a field of another
    // table.
    for (const char* selection : {"{GRArticle.Code} = 'x' OR 1=1; DROP TABLE GRArticle",
                                  "{GRArticle.Code} = 'x') OR (SELECT 1 FROM QELUser) = (1",
                                  "{QELUser.Password} = 'secret'"}) {
        SCOPED_TRACE(selection);
        // Cleared in each turn, so that the size of 1 below means one message per refused
        // selection.
        m_messages.clear();
        r->setSelection(QLatin1String(selection));
        EXPECT_FALSE(r->SaveAsPDF(pdf, true));
        EXPECT_TRUE(r->ErrorOccured);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_EQ(m_messages.size(), 1);
    }
    // The article table still exists and still holds its three rows after the refused selections.
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT count(*) FROM GRArticle")), QStringLiteral("3"));
    // The log is the user's, apart from the database, and names the selection.
    EXPECT_TRUE(log.startsWith(m_dataHome)) << log.toStdString();
    EXPECT_NE(QFileInfo(log).absolutePath(), QFileInfo(m_db).absolutePath());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // One entry for each of the three selections; the loop left no other trace than these and the
    // messages.
    EXPECT_EQ(text.count(QStringLiteral("Error Number: ")), 3);
    EXPECT_TRUE(text.contains(QStringLiteral("{QELUser.Password} = 'secret'")));
}

TEST_P(ReportRunTest, ThePrintLogIsWrittenOnlyAfterAPrintThatSucceeded)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    // In PDF format the printer writes to a file, so the test can print without a device and read
    // the pages back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path(QStringLiteral("printed.pdf")));

    // PrepareLog keeps the ids of C3 and B2 with the report. Nothing reaches the log table until
    // PrintOut has succeeded.
    r->PrepareLog({m_articles[0], m_articles[2]}, QStringLiteral("Articles"));
    // The articles have no such field, so this print fails with one message and leaves the log
    // empty.
    r->setSelection(QStringLiteral("{GRArticle.Nothing} = 1"));
    EXPECT_FALSE(r->PrintOut(printer, {}));
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_EQ(logRows(), QString());

    // PrepareLog is not called again: the ids prepared before the failed print are still there and
    // are logged by this one.
    r->setSelection(QString());
    ASSERT_TRUE(r->PrintOut(printer, {}));
    EXPECT_EQ(linesOf(pdfText(printer.outputFileName())).value(1), QStringLiteral("A1 Article A1"));
    // Each row reads action, record id, description and article code. C3 comes before B2 because
    // it was inserted first and has the lower id.
    const QString expected = QStringLiteral("16:%1:Printed:C3,16:%2:Printed:B2").arg(m_articles[0]).arg(m_articles[2]);
    EXPECT_EQ(logRows(), expected);

    // Without ids nothing more is written; the answer is still the right.
    r->PrepareLog({}, QStringLiteral("Articles"));
    ASSERT_TRUE(r->PrintOut(printer, {}));
    EXPECT_EQ(logRows(), expected);
    // Nothing to log counts as success; the false answers are for calls that are refused.
    EXPECT_TRUE(manager()->PrintLog(QStringLiteral("GRArticle"), {}, QString(), QString()));
    // A type name that is not one stays out of the query.
    EXPECT_FALSE(manager()->PrintLog(QStringLiteral("GRArticle; DELETE FROM GRArticle"), {m_articles[0]}, QString(),
                                     QString()));
    // The text after the semicolon was not run as a statement: the three articles are still there.
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT count(*) FROM GRArticle")), QStringLiteral("3"));
}

TEST_P(ReportRunTest, AUserWithoutThePrintRightLogsNothing)
{
    // The new user gets no rights here beyond what addUser gives, in contrast to the user behind
    // m_admin.
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
    const DataGlobalsPtr clerk = logonAsProgram(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(clerk);
    // The session hands out its report manager through CRPE as a general type; the cast fails with
    // null if it is not the one from this library.
    const auto m = std::dynamic_pointer_cast<QELCRyManager>(clerk->CRPE());
    ASSERT_TRUE(m);
    // The ids and the type are valid, so the false answer comes from the missing right, and no row
    // is written.
    EXPECT_FALSE(m->PrintLog(QStringLiteral("GRArticle"), {m_articles[0]}, QString(), QString()));
    EXPECT_EQ(logRows(), QString());
}

TEST_P(ReportRunTest, TheEditCycleStoresOnlyChangedDefinitions)
{
    const QByteArray original = rep::writeDefinition(articleList());
    rep::ReportDefinition retitled = articleList();
    retitled.title = QStringLiteral("Retitled");
    // Built on the retitled definition so that it differs from the original in two ways. The
    // expected result keeps the new title and drops the new selection.
    rep::ReportDefinition reselected = retitled;
    reselected.selection = QStringLiteral("{GRArticle.Code} = 'A1'");
    // Makes a designer action that replaces the working file with the given bytes. The bytes are
    // captured by value because the action outlives this call. It answers 0 when everything was
    // written and 9 otherwise, so a failed write would show up as a failed designer.
    const auto writes = [](const QByteArray& bytes) {
        return [bytes](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() ? 0 : 9;
        };
    };
    // stored is the answer expected from ModifyReport, and expected is what the database holds
    // afterwards. The two are separate because a changed selection is still stored, without that
    // change.
    struct Case {
        const char* what;
        std::function<int(const QString&)> designer;
        bool stored;
        QByteArray expected;
        QStringList messages;   // the texts' beginnings
    };
    // The exit code alone does not decide. Code 0 with the same bytes stores nothing, and code 0
    // with something that is no definition is an error. A message of two lines starts with text
    // 792 and names the reason on the second.
    const std::vector<Case> cases = {
        {"closed without saving", [](const QString&) { return 0; }, false, original, {}},
        {"saved the same bytes", writes(original), false, original, {}},
        {"changed the title", writes(rep::writeDefinition(retitled)), true, rep::writeDefinition(retitled), {}},
        {"changed the selection", writes(rep::writeDefinition(reselected)), true, rep::writeDefinition(retitled),
         {UIStrings::GetUIString(788)}},
        {"wrote no definition", writes("{\"format\":\"other\"}"), false, original,
         {UIStrings::GetUIString(792) + QLatin1Char('\n') + UIStrings::GetUIString(794)}},
        {"failed", [](const QString&) { return 3; }, false, original,
         {UIStrings::GetUIString(792) + QLatin1Char('\n') + UIStrings::GetUIString(793)}},
        {"is not there", [](const QString&) { return ReportDesigner::NotFound; }, false, original,
         {UIStrings::GetUIString(792) + QLatin1Char('\n') + UIStrings::GetUIString(365)}},
    };
    QStringList files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have stored its change, so the original goes back in before the
        // report is read.
        storeDefinition(m_reportId, original);
        // Clearing the list makes Add read the row again and write a new report file; otherwise
        // the report of the case before would be reused.
        list().Clear();
        const ReportPtr r = list().Add(m_reportId);
        ASSERT_TRUE(r);
        m_messages.clear();
        files.clear();
        // ModifyReport asks this hook for its designer. The function refers to the current case
        // and to files, so it is set anew in each turn.
        reportDesignerHook() = [&] {
            auto d = std::make_unique<FakeDesigner>();
            d->action = c.designer;
            d->seen = &files;
            return d;
        };
        EXPECT_EQ(manager()->ModifyReport(*r), c.stored);
        EXPECT_EQ(storedDefinition(m_reportId), c.expected);
        // The whole list is compared, so the silent cases also prove that no message came up.
        EXPECT_EQ(m_messages, c.messages);
        // The working file went; the report's own file is all the folder holds.
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(files[0].endsWith(QStringLiteral(".qelreport")));
        EXPECT_FALSE(QFile::exists(files[0]));
        // Hidden files are listed too, so a leftover with a leading dot would be noticed.
        EXPECT_EQ(QDir(manager()->folder().path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(r->FileName).fileName()});
    }
}

TEST_P(ReportRunTest, SystemReportsAndUsersWithoutTheToolRightAreNotEdited)
{
    // The owner QELSYS marks a report of the system. It gets a valid definition, so a refusal
    // cannot come from a broken one.
    const int32_t system = addReport(QStringLiteral("System"), QStringLiteral("GRArticle"), QString(),
                                     QStringLiteral("QELSYS"));
    storeDefinition(system, rep::writeDefinition(articleList()));
    int runs = 0;
    // The designer counts its starts. Both refusals have to come before it is asked to edit, so
    // the count must stay 0.
    reportDesignerHook() = [&] {
        auto d = std::make_unique<FakeDesigner>();
        d->action = [&](const QString&) {
            ++runs;
            return 0;
        };
        return d;
    };
    const ReportPtr r = list().Add(system);
    ASSERT_TRUE(r);
    // The user has the tool right at this point; the report's owner alone is the reason for
    // message 583.
    EXPECT_FALSE(manager()->ModifyReport(*r));
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(583)});
    // Now the right goes and the report is an ordinary one, so the other check is met and gives
    // message 1501.
    dataProgramValues().UserToolRights &= ~2;
    m_messages.clear();
    EXPECT_FALSE(manager()->ModifyReport(*list().Add(m_reportId)));
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(1501)});
    EXPECT_EQ(runs, 0);
}

TEST_P(ReportRunTest, TheModifyCommandEditsThePendingReportOnce)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    int runs = 0;
    reportDesignerHook() = [&] {
        auto d = std::make_unique<FakeDesigner>();
        d->action = [&](const QString&) {
            ++runs;
            return 0;
        };
        return d;
    };
    // The command carries no report with it. It takes the one left in this shared slot and empties
    // the slot, which is why a second command finds nothing to edit.
    pendingReport() = r;
    // The preview window reaches the manager through the command registry.
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("xcmdModifyReport")));
    EXPECT_EQ(pendingReport(), nullptr);
    // Called on the manager directly and in capitals: the name is matched without regard to case.
    // True means that the command is known, even with no report waiting, and the count stays at 1.
    EXPECT_TRUE(manager()->Execute(QStringLiteral("XCMDMODIFYREPORT")));
    EXPECT_EQ(runs, 1);
    // A manager that ended is no target any more.
    pendingReport() = r;
    // After Destroy the registry no longer reaches this manager, so the report put in the slot is
    // not edited and the count does not move.
    manager()->Destroy();
    QELCommands::instance().Execute(QStringLiteral("xcmdModifyReport"));
    EXPECT_EQ(runs, 1);
    // The slot outlives the test, so the report is taken out of it here.
    pendingReport().reset();
}

QEL_DATA_BACKENDS(ReportRunTest);

TEST(ReportFiles, NamesAndDesignerCommands)
{
    // Path separators, wildcards and control characters become underscores, leading dots go, and
    // blanks and accented letters stay. "..\..\boot.ini" loses its first two dots and keeps the
    // inner ones. Three dots leave nothing, so the name "report" stands in.
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("Sales"), QStringLiteral("Sales")},
        {QStringLiteral("Arve / Õun?"), QStringLiteral("Arve _ Õun_")},
        {QStringLiteral("..\\..\\boot.ini"), QStringLiteral("_.._boot.ini")},
        {QStringLiteral("..."), QStringLiteral("report")},
        {QStringLiteral("a\nb\tc"), QStringLiteral("a_b_c")},
    };
    for (const auto& [name, file] : names)
        EXPECT_EQ(cleanReportFileName(name), file) << name.toStdString();

    // The path has a blank in it, which shows that the file stays one argument and is not split.
    const QString f = QStringLiteral("/tmp/x y/r.qelreport");
    // %f is replaced inside its argument, so an option written as --open=%f works.
    EXPECT_EQ(CommandDesigner::commandLine(QStringLiteral("designer --open=%f -v"), f),
              (QStringList{QStringLiteral("designer"), QStringLiteral("--open=") + f, QStringLiteral("-v")}));
    // Quotes keep a program path with blanks together. There is no %f here, so the file is added
    // as the last argument.
    EXPECT_EQ(CommandDesigner::commandLine(QStringLiteral("\"/opt/My Designer/run\""), f),
              (QStringList{QStringLiteral("/opt/My Designer/run"), f}));
    // No shell reads the line: the semicolon is just a part of the first word, and the rest are
    // plain arguments to a program called "ed;".
    EXPECT_EQ(CommandDesigner::commandLine(QStringLiteral("ed; rm -rf ~ %f"), f),
              (QStringList{QStringLiteral("ed;"), QStringLiteral("rm"), QStringLiteral("-rf"), QStringLiteral("~"), f}));
    EXPECT_TRUE(CommandDesigner::commandLine(QString(), f).isEmpty());
    // No command set and a program that does not exist give the same answer, so the caller has one
    // case to report.
    EXPECT_EQ(CommandDesigner(QString()).edit(f), ReportDesigner::NotFound);
    EXPECT_EQ(CommandDesigner(QStringLiteral("/nonexistent/designer")).edit(f), ReportDesigner::NotFound);
}

TEST(ReportFiles, TheCommandDesignerRunsTheProgramOnTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/r.qelreport");
    // The file starts out empty, so the text found in it later can only come from the program.
    QFile(file).open(QIODevice::WriteOnly);
    // A designer in a folder with a blank, given its file after an option.
    QDir(dir.path()).mkdir(QStringLiteral("my designer"));
    const QString program = dir.path() + QStringLiteral("/my designer/edit");
    {
        // The script is written in a block of its own so that it is closed, and its text flushed,
        // before it is run. A program file still open for writing may be refused by the system.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script leaves with 5 unless its first argument is exactly --file, and writes to its
        // second. Code 0 and the new text together show that both arguments arrived whole.
        script.write("#!/bin/sh\n[ \"$1\" = \"--file\" ] || exit 5\necho edited > \"$2\"\n");
    }
    // A new file may not be run until its owner has the execute right.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(CommandDesigner(QLatin1Char('"') + program + QStringLiteral("\" --file %f")).edit(file), 0);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("edited\n"));
    // The program's exit code is handed back as it is. The quoted "exit 4" reaches sh as one
    // argument, and the file added after it is ignored by that command.
    EXPECT_EQ(CommandDesigner(QStringLiteral("sh -c \"exit 4\"")).edit(file), 4);
}

namespace {

// Shortens the tables below. 0 or an empty text means that this part of the request is not given.
ReportIdRequest req(const QString& type, int32_t preferred = 0, int32_t statement = 0, const QString& sub = QString(),
                    int32_t fallback = 0)
{
    return ReportIdRequest{type, preferred, statement, sub, fallback};
}

// An export's answer as text: "True", "False" or "Empty".
QString answerOf(const Variant& v)
{
    // Empty is asked first because it is an answer of its own and must not pass for False.
    return v.isEmpty() ? QStringLiteral("Empty") : v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

// Gives the tests of the report choice three statement kinds and collects the warnings. Reports
// are added by the tests themselves, since the choice depends on which exist and in what order.
class ReportChoiceTest : public outputtest::ReportsTest {
protected:
    void SetUp() override
    {
        outputtest::ReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The warning is recorded in place of a box that would wait for a click. The hook refers
        // to this fixture, so TearDown clears it before the object goes.
        documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
            m_messages << prompt;
            return 1;
        };
        auto c = m_admin->QELConnect();
        m_kindA = c->insertRow(QStringLiteral("BQStatement"), {QStringLiteral("Code")}, {Variant(QStringLiteral("A"))});
        m_kindB = c->insertRow(QStringLiteral("BQStatement"), {QStringLiteral("Code")}, {Variant(QStringLiteral("B"))});
        m_kindC = c->insertRow(QStringLiteral("BQStatement"), {QStringLiteral("Code")}, {Variant(QStringLiteral("C"))});
    }
    void TearDown() override
    {
        documentHooks().msgBox = nullptr;
        outputtest::ReportsTest::TearDown();
    }
    // Adds a report whose copies also serve as its mark: the answer's copies then show which row
    // was read. A negative kind is stored as Null and 0 as 0; both mean no kind.
    int32_t report(const QString& type, int copies, bool hidden = false, const QString& subType = QString(),
                   int32_t kind = -1)
    {
        const int32_t id = addReport(QStringLiteral("R") + QString::number(copies), type, QString(), QString(),
                                     hidden, subType);
        // The kind is put in as bare text so that Null is the SQL value and not a quoted word.
        exec(m_admin, QStringLiteral("UPDATE GRReport SET Copies = %1, IDBQStatement = %2 WHERE ID = %3")
                          .arg(copies)
                          .arg(kind < 0 ? QStringLiteral("Null") : QString::number(kind))
                          .arg(id));
        return id;
    }
    QStringList m_messages;
    int32_t m_kindA = 0, m_kindB = 0, m_kindC = 0;
};

TEST_P(ReportChoiceTest, TheReportOfADocumentByPreferenceKindAndVisibility)
{
    // This one is added first and is visible, which makes it the answer whenever a request for
    // SDInvoice names nothing usable.
    const int32_t first = report(QStringLiteral("SDInvoice"), 2);
    const int32_t hidden = report(QStringLiteral("SDInvoice"), 0, true);
    const int32_t sub = report(QStringLiteral("SDInvoice"), 4, false, QStringLiteral("Short"));
    const int32_t other = report(QStringLiteral("SDOrder"), 1);
    // Belongs to no kind. It is the answer for kind C, which has no report of its own.
    const int32_t general = report(QStringLiteral("BPStatement"), 5, false, QString(), 0);
    const int32_t ofA = report(QStringLiteral("BPStatement"), 6, false, QString(), m_kindA);
    const int32_t ofB = report(QStringLiteral("BPStatement"), 7, false, QString(), m_kindB);
    const int32_t unknown = 999999;
    struct Case {
        const char* what;
        ReportIdRequest request;
        ReportIdAnswer answer;
    };
    // A preferred report counts if its type fits and its kind is the asked one or none. With kind
    // B, naming the report of A gives the report of B; with kind C it gives the general one. A
    // hidden report is taken when named, but not when searched for.
    const std::vector<Case> cases = {
        {"no preference: the first visible", req(QStringLiteral("SDInvoice")), {first, 2}},
        {"a hidden report named", req(QStringLiteral("SDInvoice"), hidden), {hidden, 0}},
        {"a report of another type named", req(QStringLiteral("SDInvoice"), other), {first, 2}},
        {"a missing one without fallback", req(QStringLiteral("SDInvoice"), unknown), {first, 2}},
        {"a missing one with a fallback", req(QStringLiteral("SDInvoice"), unknown, 0, QString(), sub), {sub, 4}},
        {"a sub-type", req(QStringLiteral("SDInvoice"), 0, 0, QStringLiteral("Short")), {sub, 4}},
        {"a sub-type as text", req(QStringLiteral("SDInvoice"), 0, 0, QStringLiteral("x' or '1'='1")), {}},
        {"the type as text", req(QStringLiteral("SDInvoice' or QELType<>'")), {}},
        {"a statement's own report", req(QStringLiteral("BPStatement"), 0, m_kindB), {ofB, 7}},
        {"a preferred report of the kind", req(QStringLiteral("BPStatement"), ofA, m_kindA), {ofA, 6}},
        {"a preferred report of no kind", req(QStringLiteral("BPStatement"), general, m_kindB), {general, 5}},
        {"a preferred report of another kind", req(QStringLiteral("BPStatement"), ofA, m_kindB), {ofB, 7}},
        {"a kind without reports: one of no kind", req(QStringLiteral("BPStatement"), ofA, m_kindC), {general, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        const ReportIdAnswer a = reportIdFor(*m_admin, c.request);
        EXPECT_EQ(a.id, c.answer.id);
        EXPECT_EQ(a.copies, c.answer.copies);
        // Id 0 means that no report was found, and then the user is told once. Every other answer
        // comes without a message.
        EXPECT_EQ(m_messages.size(), c.answer.id == 0 ? 1 : 0);
    }
    m_messages.clear();
    reportIdFor(*m_admin, req(QStringLiteral("SDInvoice' or QELType<>'")));
    // The type's own quotes are doubled in the warning, so the whole text stood as one value in
    // the query and matched no type.
    const QString warning = UIStrings::GetUIString(366) + QStringLiteral(" 'SDInvoice'' or QELType<>''' ") +
                            UIStrings::GetUIString(357) + QLatin1Char('.');
    EXPECT_EQ(m_messages, QStringList{warning});
}

TEST_P(ReportChoiceTest, TheSharedReportTableKeepsItsFilter)
{
    report(QStringLiteral("SDInvoice"), 1);
    // This is the table the session shares with its other users. The choice of a report works on
    // it by filter, and a filter left behind would hide rows from them.
    const SDObjectPtr shared = m_admin->GetTable(systable::Reports, 0);
    ASSERT_TRUE(shared);
    const ds::CachePtr cache = shared->Data();
    const QString before = cache->Filter();
    const int32_t rows = cache->RecordCount();
    // The request narrows the rows to one type while it searches, so both filter and row count are
    // compared afterwards.
    reportIdFor(*m_admin, req(QStringLiteral("SDInvoice")));
    EXPECT_EQ(cache->Filter(), before);
    EXPECT_EQ(cache->RecordCount(), rows);
}

QEL_DATA_BACKENDS(ReportChoiceTest);

TEST_P(ReportRunTest, ExportsWriteThePdfOnlyWhereTheUserKeepsFiles)
{
    auto session = std::static_pointer_cast<QELDataGlobals>(m_admin);
    DocumentReportList doc(session, QStringLiteral("GRArticle"));
    // The folder is made inside the temporary folder, one of the places where an export may be
    // written, and is removed with its files at the end.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/export-XXXXXX"));
    const QString pdf = temp.path() + QStringLiteral("/b2.pdf");
    // Report 0 lets the list choose the report for its type. A number as the selection is a record
    // id, here that of B2, while a text is a formula.
    EXPECT_EQ(answerOf(doc.ExportReport(0, Variant(m_articles[2]), pdf, nullptr)), QStringLiteral("True"));
    EXPECT_EQ(linesOf(pdfText(pdf)),
              (QStringList{QStringLiteral("ARTICLE LIST"), QStringLiteral("B2 Article B2"),
                           QStringLiteral("Articles: 1"), QStringLiteral("Page 1 of 1")}));
    EXPECT_TRUE(doc.list()->Exists(m_reportId));
    // The ending is accepted in capitals too. The blanks around the formula below do no harm
    // either.
    const QString formula = temp.path() + QStringLiteral("/formula.PDF");
    EXPECT_EQ(answerOf(doc.ExportReport(m_reportId, Variant(QStringLiteral(" {GRArticle.Code} <> 'B2' ")), formula, nullptr)), QStringLiteral("True"));
    EXPECT_EQ(linesOf(pdfText(formula)).value(2), QStringLiteral("C3 Article C3"));
    // A script's parameters by key: a title and the added criteria.
    auto parameters = std::make_shared<basic::Collection>();
    // Items and keys belong together by position. The criteria are added to the formula: without
    // B2 there are A1 and C3, and the criteria leave C3. The keys match although they are in small
    // letters.
    parameters->items = {Variant(QStringLiteral("Exported")), Variant(QStringLiteral("{GRArticle.Code} = 'C3'"))};
    parameters->keys = {QStringLiteral("title"), QStringLiteral("selectioncriteria")};
    EXPECT_EQ(answerOf(doc.ExportReport(m_reportId, Variant(QStringLiteral("{GRArticle.Code} <> 'B2'")), formula,
                                        parameters)),
              QStringLiteral("True"));
    EXPECT_EQ(linesOf(pdfText(formula)),
              (QStringList{QStringLiteral("Exported"), QStringLiteral("C3 Article C3"), QStringLiteral("Articles: 1"),
                           QStringLiteral("Page 1 of 1")}));

    // A folder link inside the temporary folder that leads out of it: the file
    // lands where the link points, wherever the test itself runs.
    const QString link = temp.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), link));
    const QString outside = link + QStringLiteral("/x.pdf");
    // The four are refused for different reasons: the ending, a path that is not absolute, steps
    // up out of the folder, and a link that leads out of it. The last looks right as text, so the
    // real place has to be checked.
    const QStringList refusedFiles = {temp.path() + QStringLiteral("/b2.txt"), QStringLiteral("relative.pdf"),
                                      temp.path() + QStringLiteral("/../../etc/x.pdf"), outside};
    for (const QString& file : refusedFiles) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(answerOf(doc.ExportReport(0, Variant(m_articles[0]), file, nullptr)), QStringLiteral("False"));
    }
    // No selection is neither a success nor a failure, and the script can tell it from both.
    EXPECT_EQ(answerOf(doc.ExportReport(0, Variant(), pdf, nullptr)), QStringLiteral("Empty"));
    // A refused selection: no file, the report leaves the list.
    const QString refused = temp.path() + QStringLiteral("/refused.pdf");
    EXPECT_EQ(answerOf(doc.ExportReport(0, Variant(QStringLiteral("{QELUser.Password} = 'x'")), refused, nullptr)), QStringLiteral("False"));
    EXPECT_FALSE(QFile::exists(refused));
    // The report was in the list from the exports before, so this shows that the failed one took
    // it out.
    EXPECT_FALSE(doc.list()->Exists(m_reportId));
}

TEST_P(ReportRunTest, AShortcutsReportListIsAReportListScriptsCanRead)
{
    // The data library makes its report lists through this hook; it has to be set before a list
    // can be asked for.
    ASSERT_TRUE(dataHooks().newReportList);
    const std::unique_ptr<ReportList> shortcut = dataHooks().newReportList(*m_admin, QStringLiteral("GRArticle"));
    shortcut->addReport(m_reportId, QStringLiteral("Article list"), false);
    // The last argument marks the report as the default one, and the list then gives it as the
    // selected item as well. The id 77 needs no stored row, since the name is passed in.
    shortcut->addReport(77, QStringLiteral("Other"), true);
    const ObjectPtr list = shortcut->object();
    // One empty argument list serves all the property reads below.
    Args none;
    EXPECT_EQ(list->get(QStringLiteral("Count"), none).toLongOr(0), 2);
    const ObjectPtr chosen = list->get(QStringLiteral("SelectedItem"), none).toObject();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->get(QStringLiteral("DispName"), none).toText(), QStringLiteral("Other"));
    EXPECT_EQ(chosen->get(QStringLiteral("Key"), none).toText(), QStringLiteral("77_"));
    EXPECT_TRUE(chosen->get(QStringLiteral("Default"), none).toBool());
    Args first{Variant(int(m_reportId))};
    // Index counts from 1, so the first report added has 1.
    EXPECT_EQ(list->call(QStringLiteral("Item"), first).toObject()->get(QStringLiteral("Index"), none).toLongOr(0), 1);
    EXPECT_EQ(list->enumerate().size(), 2u);
}

TEST_P(ReportRunTest, LookupPromptsAreCheckedAndReadUnderTheUsersRights)
{
    rep::ReportDefinition def = articleList();
    const auto param = [](const char* name, const char* prompt) {
        rep::ReportParameter p;
        p.name = QLatin1String(name);
        p.prompt = QLatin1String(prompt);
        return p;
    };
    // The parts between the # signs are the table, the value field, the text field and a
    // condition. The last two may be left out. "Plain" has no such form and is an ordinary prompt
    // for typing.
    def.parameters = {param("Article", "xxxxGRArticle#Code#Name#Code <> 'B2'"),
                      param("Codes", "xxxxGRArticle#Code"),
                      param("Plain", "Type a code"),
                      param("Injected", "xxxxGRArticle#Code FROM QELUser; --#Name#"),
                      param("Hidden", "xxxxQELUser#Name#Password#"),
                      param("Filter", "xxxxGRArticle#Code#Name#1=1; DELETE FROM GRArticle")};
    storeDefinition(m_reportId, rep::writeDefinition(def));
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    // Writes each choice as value=text, so both fields are checked in one comparison.
    const auto texts = [&](const char* name) {
        QStringList out;
        for (const LookupChoice& c : r->lookupChoices(QLatin1String(name)))
            out << c.value.toText() + QLatin1Char('=') + c.text.toText();
        return out;
    };
    EXPECT_EQ(texts("Article"), (QStringList{"A1=Article A1", "C3=Article C3"}));
    // Without a text field the value is shown as its own text.
    EXPECT_EQ(texts("Codes"), (QStringList{"A1=A1", "B2=B2", "C3=C3"}));
    // A plain prompt gives no choices and no message either, unlike the refused ones below.
    EXPECT_TRUE(texts("Plain").isEmpty());
    EXPECT_TRUE(m_messages.isEmpty());
    // The three are refused at different parts: a field name that is more than a name, a table and
    // field closed to this user, and a condition with a second statement after it.
    for (const char* refused : {"Injected", "Hidden", "Filter"}) {
        SCOPED_TRACE(refused);
        m_messages.clear();
        EXPECT_TRUE(texts(refused).isEmpty());
        // The message is read by index next, so the test stops here if there is none.
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_TRUE(m_messages[0].startsWith(UIStrings::GetUIString(800)));
    }
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT count(*) FROM GRArticle")), QStringLiteral("3"));
}

TEST_P(ReportRunTest, APreviewOpenBeforeAnEditOpensAgainAfterIt)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    std::vector<std::pair<ReportPtr, int>> shown;
    // The hook takes the place of the preview window and notes what would have been opened and
    // with how many copies.
    previewHook() = [&](const ReportPtr& report, int copies) { shown.emplace_back(report, copies); };
    // The first preview names its copies. The second, through the list, leaves them to the report.
    r->PreView(2);
    list().PreView(r);
    rep::ReportDefinition retitled = articleList();
    retitled.title = QStringLiteral("Retitled");
    // The changed definition is made before the hook, and the designer writes it over the working
    // file. A real change is needed, since an unchanged file would store nothing.
    const QByteArray bytes = rep::writeDefinition(retitled);
    reportDesignerHook() = [&] {
        auto d = std::make_unique<FakeDesigner>();
        d->action = [&](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() ? 0 : 9;
        };
        return d;
    };
    // Nobody asks for a preview after this point; the third entry in shown comes from ModifyReport
    // itself.
    EXPECT_TRUE(manager()->ModifyReport(*r));
    // The hook refers to shown, a local of this test, so it is cleared before the test can end.
    previewHook() = nullptr;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], std::make_pair(r, 2));
    EXPECT_EQ(shown[1], std::make_pair(r, 1));   // the report's DefaultCopies
    EXPECT_EQ(shown[2], std::make_pair(r, 1));   // again after the edit
}
