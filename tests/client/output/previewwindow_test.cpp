// The preview window of a report on SQLite and PostgreSQL, in a main window
// of the test's own: where it opens (the placement rules as a table, the
// place kept when it closes), the page moves by the keys the command table
// binds, the window it was opened from active again when it closes,
// printing through a fake printer setup to a PDF file (all pages, a
// range, the page shown, cancelled; the print log only after a print),
// modify handed to the manager once and refused for system reports, a
// stored edit reopening the preview it came from (not one the user closed), the
// commands enabled only while it is active, a close refused while it
// prints, the previews a report and a list close, and a failed report that
// leaves its list. Its look in every language.
#include "output_fixture.h"
#include "report_helpers.h"

#include "client/data/datahooks.h"
#include "client/document/dochooks.h"
#include "client/output/documentreports.h"
#include "client/output/outputinstall.h"
#include "client/output/previewplace.h"
#include "client/output/previewwindow.h"
#include "client/output/report.h"
#include "client/output/reportdesigner.h"
#include "client/output/reportmanager.h"
#include "client/shell/mainwin/menutable.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/print/printsetup.h"
#include "components/dataserver/server/connection.h"
#include "components/report/definition_json.h"
#include "components/report/report_viewer.h"
#include "shared/actionlog.h"
#include "shared/commands.h"
#include "shared/keys.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include "support/look.h"
#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QStatusBar>

namespace rep = qel::report;
using namespace qel;
using namespace qel::output;

namespace previewtest {

// ---------------------------------------------------------------- placement

TEST(PreviewPlace, StoredPlacesArePulledIntoTheArea)
{
    // Half is measured by side: 800 and 600 are over 500 on the first screen and under 1000 on the
    // second. By surface the area would be under half of both.
    const QSize area(800, 600);
    const QSize bigScreen(1000, 1000);   // the area is more than half of it
    const QSize hugeScreen(2000, 2000);  // the area is less than half of it
    struct Case {
        const char* what;
        StoredPreviewPlace stored;
        QSize screen;
        QRect expected;
        bool maximised;
    };
    // The stored values come as top, left, width, height, while QRect takes left first, so {50,
    // 60, 300, 200} gives QRect(60, 50, 300, 200). A place hanging out moves and keeps its size:
    // left 700 becomes 800 - 300 = 500, top 500 becomes 600 - 200 = 400. A negative width marks a
    // window closed maximised. Values that are missing come from the area, and a side under 100
    // grows to 100.
    const Case cases[] = {
        {"nothing stored: the whole area", {}, bigScreen, QRect(0, 0, 800, 600), false},
        {"closed maximised", {10, 20, -300, 200}, bigScreen, QRect(0, 0, 800, 600), true},
        {"inside stays", {50, 60, 300, 200}, bigScreen, QRect(60, 50, 300, 200), false},
        {"hanging out right and below", {500, 700, 300, 200}, bigScreen, QRect(500, 400, 300, 200), false},
        {"above and left of the area", {-40, -30, 300, 200}, bigScreen, QRect(0, 0, 300, 200), false},
        {"too small", {0, 0, 20, 30}, bigScreen, QRect(0, 0, 100, 100), false},
        {"larger than a large area shrinks", {100, 100, 1000, 900}, bigScreen, QRect(0, 0, 800, 600), false},
        {"larger than a small area keeps its size", {100, 100, 1000, 900}, hugeScreen, QRect(0, 0, 1000, 900),
         false},
        {"only the height given", {std::nullopt, std::nullopt, std::nullopt, 250}, bigScreen, QRect(0, 0, 800, 250),
         false},
    };
    // The case's text is added to each failure, since all the cases fail on the same two lines.
    for (const Case& c : cases) {
        const PreviewPlace place = previewPlace(c.stored, area, c.screen);
        EXPECT_EQ(place.rect, c.expected) << c.what;
        EXPECT_EQ(place.maximised, c.maximised) << c.what;
    }
}

// ---------------------------------------------------------------- the window on a database

using outputtest::element;
using outputtest::FakeDesigner;

// One article a page: "Code Name", and "Page n of m" below.
rep::ReportDefinition articlePages()
{
    rep::ReportDefinition d;
    d.title = QStringLiteral("Articles");
    d.source.type = QStringLiteral("GRArticle");
    d.source.order = QStringLiteral("Code");
    // The group on Code, over rows sorted by Code, is what gives the four articles a page each.
    // Tests count on this: page 2 is B2 and page 4 is D4.
    d.groups = {{QStringLiteral("{Code}"), true, false, 0}};
    // The order of bands and elements matters to the tests: the edit test moves the article's name
    // by way of bands[0].elements[1].
    d.bands = {
        {rep::BandKind::Detail, 0, 6,
         {element(rep::ElementKind::Field, QStringLiteral("Code"), 0, 30),
          element(rep::ElementKind::Field, QStringLiteral("Name"), 40, 80)}},
        {rep::BandKind::PageFooter, 0, 8, {element(rep::ElementKind::PageNofM, QStringLiteral("Page %1 of %2"), 120, 50)}},
    };
    return d;
}

// The pages of a PDF file as pdftotext reads them, each page's lines joined by "|".
QStringList pdfPages(const QString& path)
{
    // pdftotext puts a form feed after each page, so the split leaves an empty piece at the end.
    // Pieces without lines are dropped, which also means that a blank page is not counted.
    QStringList pages;
    for (const QString& page : outputtest::pdfText(path).split(QLatin1Char('\f')))
        if (const QStringList lines = outputtest::linesOf(page); !lines.isEmpty())
            pages << lines.join(QLatin1Char('|'));
    return pages;
}

// The preview tests and the look test share this fixture and differ in the base, which decides how
// the database comes about. Most of what SetUp installs is global and captures this, so what is
// added there needs its counterpart in TearDown. Members of the base are reached through this->
// because Base is a template parameter.
template <class Base>
class PreviewOf : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        UIStrings::setUILanguage(lang::English);
        installReports();
        installPreview();
        // Prompt, style and title are kept as one string, so a test can compare a whole message at
        // once, as in "...|64|QEL 6.6". The answer 1 lets the caller go on without a user.
        documentHooks().msgBox = [this](const QString& prompt, int32_t style, const QString& title) {
            m_messages << QStringLiteral("%1|%2|%3").arg(prompt).arg(style).arg(title);
            return 1;
        };
        // Saved before the bit is added, so that TearDown puts back the rights as they were. Bit 2
        // is the right to design reports; without it the modify command stays disabled.
        m_toolRights = dataProgramValues().UserToolRights;
        dataProgramValues().UserToolRights |= 2;
        // The commands with the keys of the program's command table.
        for (const MenuTableRow& row : MenuTable::builtIn())
            if (!row.command.isEmpty())
                QELCommands::instance().Add(row.index, row.command, row.textId, 0, row.keyCode, row.shift);
        // Answers whether a posted command is to wait in the queue. It reads the member at each
        // call, so a test can switch queueing on and off while it runs.
        m_postPone = QELCommands::instance().connectPostPone([this](bool& accepted) { accepted = m_queueing; });
        // The settings object is shared by the whole process. A place left by an earlier test
        // would keep the first preview from filling the area, which the opening test expects.
        for (const char* key : {"PrevTop", "PrevLeft", "PrevWidth", "PrevHeight"})
            QELSettings::instance().setValue(QLatin1String(key), Variant(QString()));

        // The IDs are kept in the order of insertion, so m_articles[0] is the article A1.
        auto c = this->m_admin->QELConnect();
        for (const char* code : {"A1", "B2", "C3", "D4"})
            m_articles << c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                       {Variant(QLatin1String(code)),
                                        Variant(QStringLiteral("Article ") + QLatin1String(code))});
        m_reportId = this->addReport(QStringLiteral("Article pages"), QStringLiteral("GRArticle"));
        // The definition has to be in the row before a test previews the report, since the layout
        // and its four pages come from it.
        this->storeDefinition(m_reportId, rep::writeDefinition(articlePages()));

        m_main = std::make_unique<QMainWindow>();
        m_area = new QMdiArea;
        // The main window takes ownership of the area, so m_area is a plain pointer that ends with
        // m_main and must not be deleted.
        m_main->setCentralWidget(m_area);
        m_main->resize(1000, 700);
        m_statusView = std::make_unique<QStatusBarView>(m_main->statusBar());
        QELStatus::instance().setViewProvider([this] { return m_statusView.get(); });
        // The hook and the status provider above hand out raw pointers to objects this fixture
        // owns; TearDown clears both before it destroys those objects.
        UIGlobal::hooks().mainWindow = [this]() -> QWidget* { return m_main.get(); };
        m_main->show();
        QApplication::setActiveWindow(m_main.get());
        // The tests depend on which window is active and send it keys, so none may start before
        // the window is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void TearDown() override
    {
        // Previews a test left open go first, while the main window, the status view and the hooks
        // they were opened with are still there. Deleting the frame takes the preview inside it
        // along.
        for (PreviewWindow* p : PreviewWindow::openPreviews())
            delete p->subWindow();
        // The handler captures this, and the command registry outlives the fixture.
        QELCommands::instance().disconnectPostPone(m_postPone);
        // A report still waiting to be modified would otherwise be held into the next test.
        pendingReport().reset();
        printing::setSetupDialog(nullptr);
        previewHook() = nullptr;
        previewCloseHook() = nullptr;
        UIGlobal::hooks().mainWindow = nullptr;
        // The provider is cleared before the view and its status bar are destroyed, so that
        // nothing can ask for a view that is gone.
        QELStatus::instance().setViewProvider(nullptr);
        m_main.reset();
        m_statusView.reset();
        documentHooks().msgBox = nullptr;
        documentHooks().newReports = nullptr;
        dataHooks().newReportManager = nullptr;
        dataHooks().newReportList = nullptr;
        reportDesignerHook() = nullptr;
        dataProgramValues().UserToolRights = m_toolRights;
        // The list was made from the administrator's session, so it is released before the base
        // tears down what lies under it.
        m_list.reset();
        Base::TearDown();
    }

    // Makes the list on first use and then keeps answering the same one, so that a report added by
    // one call is found, closed or cleared by the next.
    QELReports& list()
    {
        if (!m_list)
            m_list = newReportsOf(*this->m_admin, QStringLiteral("GRArticle"));
        return *m_list;
    }
    // The report's preview, opened as QELReport.PreView opens it.
    PreviewWindow* preview(const ReportPtr& report, int copies = 1)
    {
        // The same report can have several previews open, so the new one cannot be found by its
        // report. The windows open before the call are noted, and the one not among them is the
        // answer; null means that none opened.
        const std::vector<PreviewWindow*> before = PreviewWindow::openPreviews();
        report->PreView(copies);
        // Lets the pending window events run, so that activation and layout are settled when the
        // caller looks at them.
        QApplication::processEvents();
        for (PreviewWindow* p : PreviewWindow::openPreviews())
            if (std::find(before.begin(), before.end(), p) == before.end())
                return p;
        return nullptr;
    }
    void key(PreviewWindow* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // The key goes to the viewer inside the preview, so a test also shows that the viewer does
        // not keep a key that is bound to a command.
        QTest::keyClick(w->viewer(), k, m);
        QApplication::processEvents();
    }
    QString logRows()
    {
        // All rows come back in one string, each as action:record and separated by commas, which
        // is where the print test splits it. Without rows the string is empty.
        return this->rawValue(this->m_db, QStringLiteral("SELECT Action || ':' || RecID FROM QELLog "
                                                         "WHERE QELType = 'GRArticle' ORDER BY RecID"));
    }
    static bool enabled(const char* command)
    {
        const CommandPtr c = QELCommands::instance().Item(QLatin1String(command));
        // A command that is not registered counts as disabled.
        return c && c->Enabled;
    }

    QStringList m_messages;
    QList<int32_t> m_articles;
    int32_t m_reportId = 0;
    int32_t m_toolRights = 0;
    // False lets posted commands run without waiting; the modify test sets it to true to look into
    // the queue.
    bool m_queueing = false;
    int m_postPone = 0;
    std::shared_ptr<QELReports> m_list;
    std::unique_ptr<QMainWindow> m_main;
    std::unique_ptr<QStatusBarView> m_statusView;
    QMdiArea* m_area = nullptr;
};

using PreviewTest = PreviewOf<outputtest::ReportsTest>;

TEST_P(PreviewTest, OpensInTheAreaWithItsCaptionStatusAndLogAndKeepsItsPlace)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    // The window the preview is opened from, after another one.
    m_area->addSubWindow(new QWidget)->show();
    // Of the two windows this one is made active, so the check after closing tells a return to the
    // window the preview came from apart from a return to the first in the area.
    QMdiSubWindow* from = m_area->addSubWindow(new QWidget);
    from->show();
    m_area->setActiveSubWindow(from);
    // Cleared right before the preview opens, so that the activation found in the log is its own.
    ActionLog::clear();
    PreviewWindow* w = preview(r);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->subWindow());
    EXPECT_EQ(w->subWindow()->mdiArea(), m_area);
    EXPECT_EQ(m_area->activeSubWindow(), w->subWindow());
    EXPECT_TRUE(w->active());
    EXPECT_EQ(w->viewer()->pageCount(), 4);
    const QString caption = w->subWindow()->windowTitle();
    EXPECT_TRUE(caption.endsWith(QStringLiteral(" - Article pages"))) << caption.toStdString();
    // The caption starts with a readable name for the report's type; the type's internal name,
    // GRArticle, must not show in it.
    EXPECT_TRUE(caption.at(0).isUpper() && caption.indexOf(QStringLiteral("GRA")) < 0) << caption.toStdString();
    EXPECT_EQ(m_statusView->panelText(QStringLiteral("msg")), QStringLiteral("Article pages"));
    EXPECT_TRUE(ActionLog::lines().join(QLatin1Char('\n')).contains(QStringLiteral("frmActivate:") + caption +
                                                                     QStringLiteral(" (preview)")))
        << ActionLog::lines().join(QLatin1Char('\n')).toStdString();
    // With nothing stored the preview fills the area.
    EXPECT_EQ(w->subWindow()->geometry().size(), m_area->viewport()->size());

    // Its place is kept when it closes, and a place hanging out is pulled in.
    w->subWindow()->setGeometry(QRect(30, 40, 300, 250));
    // Closing is what writes the place to the settings. QRect(30, 40, 300, 250) has left 30 and
    // top 40, so PrevTop must read 40 and PrevWidth 300.
    key(w, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(PreviewWindow::openPreviews().empty());
    EXPECT_EQ(m_area->activeSubWindow(), from);
    EXPECT_TRUE(ActionLog::lines().join(QLatin1Char('\n')).contains(QStringLiteral("frmClose:") + caption));
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("PrevTop")), QStringLiteral("40"));
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("PrevWidth")), QStringLiteral("300"));
    // Only the left edge is changed, to far outside the area, so size and top must come back
    // unchanged.
    QELSettings::instance().setValue(QStringLiteral("PrevLeft"), Variant(5000));
    w = preview(r);
    ASSERT_TRUE(w);
    const QRect at = w->subWindow()->geometry();
    EXPECT_EQ(at.size(), QSize(300, 250));
    EXPECT_EQ(at.top(), 40);
    // QRect::right() is left + width - 1, so a window that touches the area's right edge ends at
    // the area's width minus one.
    EXPECT_EQ(at.right(), m_area->viewport()->width() - 1);

    // Closed maximised, it opens maximised.
    w->subWindow()->showMaximized();
    key(w, Qt::Key_F4, Qt::ControlModifier);
    // The sign of the stored width carries the maximised state, so no separate setting is needed
    // for it to open maximised again.
    EXPECT_LT(QELSettings::instance().Value(QStringLiteral("PrevWidth")).toInt(), 0);
    w = preview(r);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->subWindow()->isMaximized());
}

TEST_P(PreviewTest, TheCommandTablesKeysMoveThroughThePages)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    PreviewWindow* w = preview(r);
    ASSERT_TRUE(w);
    // The log is not cleared between the steps; each command occurs in one step only, so finding
    // its name still proves that step.
    ActionLog::clear();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* command;
        int page;
    };
    // The steps build on each other and their order matters: from page 1 to the last page 4, back
    // to 3, to the top at 1, and on to 2.
    const Step steps[] = {
        {Qt::Key_End, Qt::ControlModifier, "cmdDataBottom", 4},
        {Qt::Key_PageUp, Qt::ControlModifier, "cmdDataPrev", 3},
        {Qt::Key_Home, Qt::ControlModifier, "cmdDataTop", 1},
        {Qt::Key_PageDown, Qt::ControlModifier, "cmdDataNext", 2},
    };
    for (const Step& s : steps) {
        key(w, s.key, s.modifiers);
        EXPECT_EQ(w->viewer()->currentPage(), s.page) << s.command;
        // The key went to the command, not only to the viewer.
        EXPECT_TRUE(ActionLog::lines().join(QLatin1Char('\n')).contains(QStringLiteral("cmdExec:") +
                                                                         QLatin1String(s.command)))
            << s.command;
        EXPECT_TRUE(m_statusView->panelText(QStringLiteral("rec")).contains(QString::number(s.page))) << s.command;
    }
    // A key bound to another command reaches that command's target.
    struct Target : IQELCommands {
        QStringList seen;
        // Each target takes its own ID from the registry, by which it can be told from the
        // previews.
        int32_t id = QELCommands::instance().tID();
        bool Execute(const QString& command, Args&) override
        {
            seen << command;
            return true;
        }
        int32_t QueryID() override { return id; }
    };
    auto other = std::make_shared<Target>();
    QELCommands::instance().Add(9901, QStringLiteral("cmdTestOther"), 0, 0, keys::vk::letter('K'),
                                keys::shift::Ctrl | keys::shift::Shift);
    QELCommands::instance().AddTarget(QStringLiteral("cmdTestOther"), *other);
    // No window looks after this command, so the test enables it itself.
    QELCommands::instance().Enable(QStringLiteral("cmdTestOther"), true);
    key(w, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(other->seen, QStringList{QStringLiteral("cmdTestOther")});
    // The registry outlives the test, so the target is taken out before the local object is
    // released.
    QELCommands::instance().RemoveTargets(*other);
}

TEST_P(PreviewTest, PrintAsksTheSetupAndPrintsThePagesChosen)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    // Two copies, so that the number reaching the printer setup can be told from the default of
    // one.
    PreviewWindow* w = preview(r, 2);
    ASSERT_TRUE(w);
    // Away from page 1, so that printing the page shown cannot be mistaken for printing the first
    // page.
    key(w, Qt::Key_PageDown, Qt::ControlModifier);   // page 2, article B2
    ASSERT_EQ(w->viewer()->currentPage(), 2);
    // One article is prepared for the log, so each print that succeeds adds exactly one row and
    // the rows can be counted against the prints.
    r->PrepareLog({m_articles[0]}, QStringLiteral("Articles"));

    struct Case {
        const char* what;
        bool confirm;
        QPrinter::PrintRange range;
        int from, to;
        QStringList codes;   // the first word of each page printed
    };
    const Case cases[] = {
        {"cancelled", false, QPrinter::AllPages, 0, 0, {}},
        {"the page shown", true, QPrinter::CurrentPage, 0, 0, {QStringLiteral("B2")}},
        {"the selection is the page shown", true, QPrinter::Selection, 0, 0, {QStringLiteral("B2")}},
        {"a range", true, QPrinter::PageRange, 3, 4, {QStringLiteral("C3"), QStringLiteral("D4")}},
        {"all pages", true, QPrinter::AllPages, 0, 0,
         {QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3"), QStringLiteral("D4")}},
    };
    // Counts the prints that should have succeeded so far: 0 after the cancelled case, then 1, 2,
    // 3 and 4.
    int printed = 0;
    for (const Case& c : cases) {
        // The case's index in the array goes into the file name, so a file written by an earlier
        // case cannot make a later one pass.
        const QString pdf = path(QStringLiteral("preview-%1.pdf").arg(&c - cases));
        int askedCopies = 0;
        printing::setSetupDialog([&](QPrinter& printer, int flags, QWidget*) {
            // Read before the count is set to 1 below. With two copies left in place the PDF would
            // hold each page twice and the page lists would not match.
            askedCopies = printer.copyCount();
            EXPECT_TRUE(flags & printing::setupflag::CurrentPage) << c.what;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setCopyCount(1);
            printer.setPrintRange(c.range);
            if (c.range == QPrinter::PageRange)
                printer.setFromTo(c.from, c.to);
            // False stands for a user who cancels; by then the printer is already set up, so only
            // this answer keeps the file from being written.
            return c.confirm;
        });
        EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdFilePrint"))) << c.what;
        EXPECT_EQ(askedCopies, 2) << c.what;   // the copies the preview was opened with
        QStringList codes;
        // A cancelled print leaves no file, and the list of codes stays empty, as that case
        // expects.
        if (QFile::exists(pdf))
            for (const QString& page : pdfPages(pdf))
                codes << page.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(codes, c.codes) << c.what;
        if (!c.codes.isEmpty())
            ++printed;
        // The print log follows each print that succeeded, and nothing else.
        const QStringList log = logRows().isEmpty() ? QStringList() : logRows().split(QLatin1Char(','));
        EXPECT_EQ(log.size(), printed) << c.what;
    }
    // Cancelling is not an error, so it must not bring up a message either.
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();

    // Fast print: every page, no dialog, on the printer chosen last.
    printing::setSetupDialog([](QPrinter&, int, QWidget*) {
        ADD_FAILURE() << "fast print asked the setup";
        return false;
    });
    const QString fast = path(QStringLiteral("fast.pdf"));
    // QPrinter writes PDF when the file name ends in .pdf, so no real printer is needed.
    printing::currentPrinter().setOutputFileName(fast);
    key(w, Qt::Key_P, Qt::ControlModifier);
    // No dialog puts the copies back to 1 here, so the two the preview was opened with both land
    // in the file: 2 x 4 = 8 pages.
    EXPECT_EQ(pdfPages(fast).size(), 8);   // 2 copies of 4 pages
}

TEST_P(PreviewTest, ModifyHandsTheReportToTheManagerOnceAndRefusesSystemReports)
{
    m_queueing = true;   // posted commands wait in the queue, as under the message loop
    // The index text is what makes this a system report; the fixture's own report is added without
    // one.
    const int32_t systemId = addReport(QStringLiteral("System pages"), QStringLiteral("GRArticle"), QString(),
                                       QStringLiteral("QELPAGES"));
    this->storeDefinition(systemId, rep::writeDefinition(articlePages()));
    const ReportPtr system = list().Add(systemId);
    const ReportPtr own = list().Add(m_reportId);
    ASSERT_TRUE(system && own);

    PreviewWindow* sw = preview(system);
    ASSERT_TRUE(sw);
    // The command is enabled for a system report too, because only the user's right decides that.
    // The refusal comes when it is executed.
    EXPECT_TRUE(enabled("cmdModifyReport"));
    // True means that the command was dealt with, not that the report may be changed.
    EXPECT_TRUE(sw->Execute(QStringLiteral("cmdModifyReport")));
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(583) + QStringLiteral("|64|QEL 6.6")});
    EXPECT_EQ(pendingReport(), nullptr);
    // A refusal must leave nothing behind: a waiting report would block the next modify, and a
    // queued command would start the designer later.
    EXPECT_EQ(QELCommands::instance().queued(), 0);

    PreviewWindow* ow = preview(own);
    ASSERT_TRUE(ow);
    EXPECT_TRUE(ow->Execute(QStringLiteral("cmdModifyReport")));
    EXPECT_EQ(pendingReport(), own);
    EXPECT_EQ(QELCommands::instance().queued(), 1);
    // A second modify while one is pending changes nothing.
    EXPECT_TRUE(ow->Execute(QStringLiteral("cmdModifyReport")));
    EXPECT_EQ(pendingReport(), own);
    EXPECT_EQ(QELCommands::instance().queued(), 1);

    // The fake designer only counts its runs and leaves the file as it is, so the count shows how
    // many of the commands reached it.
    int runs = 0;
    reportDesignerHook() = [&] {
        auto d = std::make_unique<FakeDesigner>();
        d->action = [&runs](const QString&) {
            ++runs;
            return 0;
        };
        return d;
    };
    m_queueing = false;
    // Runs what waited in the queue. Modify was executed twice for this report, but the second
    // time queued nothing, so the designer runs once.
    QELCommands::instance().Schedule();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pendingReport(), nullptr);

    // Without the right to design reports the command stays grey.
    dataProgramValues().UserToolRights &= ~2;
    m_area->setActiveSubWindow(sw->subWindow());
    QApplication::processEvents();
    EXPECT_TRUE(sw->active());
    EXPECT_FALSE(enabled("cmdModifyReport"));
    // The right concerns designing only, so printing must still be offered.
    EXPECT_TRUE(enabled("cmdFilePrint"));
}

TEST_P(PreviewTest, AStoredEditReopensThePreviewItCameFromButNotOneTheUserClosed)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    // The designer moves the article's name to the left edge.
    rep::ReportDefinition moved = articlePages();
    // The name stood at x = 40, so after the edit it must appear further left on the page.
    moved.bands[0].elements[1].x = 0;
    const QByteArray bytes = rep::writeDefinition(moved);
    reportDesignerHook() = [&] {
        auto d = std::make_unique<FakeDesigner>();
        d->action = [&](const QString& file) {
            QFile f(file);
            // Acts as the designer by overwriting the file it is given. Zero reports success; a
            // file that cannot be opened or fully written answers 9, so a failed edit is not taken
            // for a stored one.
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() ? 0 : 9;
        };
        return d;
    };
    // Where the first page shows the article's name (mm from the page's edge).
    const auto nameAt = [](const rep::ReportDocument& d) {
        for (const rep::DisplayItem& item : d.pages.at(0).items)
            if (item.text == QStringLiteral("Article A1"))
                return item.rect.left();
        // Negative stands for a page without that text; the check on oldX below rules this out for
        // the first layout.
        return -1.0;
    };
    PreviewWindow* before = preview(r);
    ASSERT_TRUE(before && before->viewer()->document());
    const double oldX = nameAt(*before->viewer()->document());
    ASSERT_GT(oldX, 0.0);
    // The old frame may be deleted or only hidden once its preview closes. The guarded pointer
    // turns null in the first case, so the check further down can accept both.
    const QPointer<QMdiSubWindow> beforeFrame = before->subWindow();
    key(before, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_TRUE(before->Execute(QStringLiteral("cmdModifyReport")));
    // Queueing is off, so the edit needs no call to Schedule; the events run here let the old
    // window close and the new one settle.
    QApplication::processEvents();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
    const std::vector<PreviewWindow*> after = PreviewWindow::openPreviews();
    ASSERT_EQ(after.size(), 1u);
    // Only the addresses are compared, because the old preview may already be gone and must not be
    // used any more.
    EXPECT_NE(after[0], before);   // the old preview closed
    EXPECT_TRUE(!beforeFrame || beforeFrame->isHidden());
    EXPECT_TRUE(after[0]->active());
    const rep::ReportDocument* shown = after[0]->viewer()->document();
    ASSERT_TRUE(shown);
    EXPECT_LT(nameAt(*shown), oldX);   // the edited definition is shown

    // Closed by the user, it stays closed after the next edit.
    key(after[0], Qt::Key_F4, Qt::ControlModifier);
    // A position different from the one just stored, so this edit is a real change as well.
    moved.bands[0].elements[1].x = 50;
    const QByteArray again = rep::writeDefinition(moved);
    reportDesignerHook() = [&] {
        auto d = std::make_unique<FakeDesigner>();
        d->action = [&](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(again) == again.size() ? 0 : 9;
        };
        return d;
    };
    // With no preview left to take the command, the edit is started at the list's manager.
    EXPECT_TRUE(list().Manager()->ModifyReport(*r));
    QApplication::processEvents();
    EXPECT_TRUE(PreviewWindow::openPreviews().empty());
}

TEST_P(PreviewTest, OnlyTheActivePreviewTakesTheCommands)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    PreviewWindow* first = preview(r);
    // Both show the same report, so only the activation can decide which of them takes a command.
    // The one opened last has it.
    PreviewWindow* second = preview(r);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->active());
    EXPECT_TRUE(second->active());
    // False says that this window did not take the command, and its page stays where it was.
    EXPECT_FALSE(first->Execute(QStringLiteral("cmdDataBottom")));
    EXPECT_EQ(first->viewer()->currentPage(), 1);
    // The same command sent through the registry reaches the active preview, which goes to page 4
    // while the other stays on 1.
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdDataBottom")));
    EXPECT_EQ(second->viewer()->currentPage(), 4);
    EXPECT_EQ(first->viewer()->currentPage(), 1);

    // Another window of the area takes the activation: the print commands go grey.
    QMdiSubWindow* other = m_area->addSubWindow(new QWidget);
    other->show();
    m_area->setActiveSubWindow(other);
    QApplication::processEvents();
    EXPECT_FALSE(second->active());
    for (const char* command : {"cmdFilePrint", "cmdFilePrintFast", "cmdModifyReport", "cmdDataNext"})
        EXPECT_FALSE(enabled(command)) << command;
    // The report's name was shown in this panel, so it has to go when no preview is active.
    EXPECT_TRUE(m_statusView->panelText(QStringLiteral("msg")).isEmpty());
    // The preview opened first is activated, not the one that was active last, so the commands
    // must follow the activation and not the order of opening.
    m_area->setActiveSubWindow(first->subWindow());
    QApplication::processEvents();
    for (const char* command : {"cmdFilePrint", "cmdFilePrintFast", "cmdModifyReport", "cmdDataNext"})
        EXPECT_TRUE(enabled(command)) << command;

    // xcmdUnload closes the active one only.
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("xcmdUnload")));
    QApplication::processEvents();
    const std::vector<PreviewWindow*> left = PreviewWindow::openPreviews();
    EXPECT_EQ(left, std::vector<PreviewWindow*>{second});
}

TEST_P(PreviewTest, APreviewThatPrintsRefusesToClose)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    PreviewWindow* w = preview(r);
    ASSERT_TRUE(w);
    // Starts as true, so the test also fails if the setup dialog is never reached.
    bool closedWhileBusy = true;
    printing::setSetupDialog([&](QPrinter&, int, QWidget*) {
        // The dialog runs inside the print command, which makes this the moment when the preview
        // is busy. Closing is tried through the frame and then by key, and both must be refused.
        closedWhileBusy = w->subWindow()->close();
        QTest::keyClick(w->viewer(), Qt::Key_F4, Qt::ControlModifier);
        // Cancelling ends the print without output; the preview must then be free again and close
        // normally.
        return false;
    });
    QELCommands::instance().Execute(QStringLiteral("cmdFilePrint"));
    EXPECT_FALSE(closedWhileBusy);
    ASSERT_EQ(PreviewWindow::openPreviews(), std::vector<PreviewWindow*>{w});
    EXPECT_FALSE(w->busy());
    EXPECT_TRUE(w->subWindow()->close());
    EXPECT_TRUE(PreviewWindow::openPreviews().empty());
}

TEST_P(PreviewTest, AFailedReportLeavesItsListWhenItsPreviewCloses)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    PreviewWindow* w = preview(r);
    ASSERT_TRUE(w);
    // The report fails to print: it stays listed while its preview is open.
    r->setSelection(QStringLiteral("{GRArticle.Nothing} = 1"));
    // The printer is sent to a file first, so that nothing reaches a real one should the print get
    // that far.
    printing::currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    printing::currentPrinter().setOutputFileName(path(QStringLiteral("failed.pdf")));
    // The command still answers true, since it was carried out; the failure shows in the report's
    // error flag and in the one message.
    EXPECT_TRUE(w->Execute(QStringLiteral("cmdFilePrintFast")));
    EXPECT_TRUE(r->ErrorOccured);
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(list().Exists(m_reportId));
    // Closing the preview is what takes the failed report off the list and clears its error flag.
    key(w, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(list().Exists(m_reportId));
    EXPECT_FALSE(r->ErrorOccured);

    // A report that cannot be laid out shows no preview, says so and leaves its list.
    const ReportPtr again = list().Add(m_reportId);
    ASSERT_TRUE(again);
    again->setSelection(QStringLiteral("{GRArticle.Nothing} = 1"));
    m_messages.clear();
    EXPECT_EQ(preview(again), nullptr);
    EXPECT_TRUE(PreviewWindow::openPreviews().empty());
    // The frame must go with the failed preview, or an empty window would stay in the area.
    EXPECT_EQ(m_area->subWindowList().size(), 0);
    ASSERT_EQ(m_messages.size(), 1);
    // Only the start is compared: text 1560 with the report's name filled in. What follows it is
    // left open.
    EXPECT_TRUE(m_messages[0].startsWith(UIStrings::GetUIString(1560).arg(QStringLiteral("Article pages"))))
        << m_messages[0].toStdString();
    EXPECT_FALSE(list().Exists(m_reportId));
}

TEST_P(PreviewTest, AReportAndAListCloseTheirPreviews)
{
    const int32_t otherId = addReport(QStringLiteral("Other pages"), QStringLiteral("GRArticle"));
    this->storeDefinition(otherId, rep::writeDefinition(articlePages()));
    const ReportPtr r = list().Add(m_reportId);
    const ReportPtr other = list().Add(otherId);
    ASSERT_TRUE(r && other);
    // Two previews of one report and one of another, so that closing too few and closing too many
    // would both show.
    PreviewWindow* a = preview(r);
    PreviewWindow* b = preview(r);
    PreviewWindow* c = preview(other);
    ASSERT_TRUE(a && b && c);
    // Closes both previews of this report, not just the active or latest one, and leaves the other
    // report's alone.
    EXPECT_TRUE(r->CloseReport());
    EXPECT_EQ(PreviewWindow::openPreviews(), std::vector<PreviewWindow*>{c});
    list().Clear();
    EXPECT_TRUE(PreviewWindow::openPreviews().empty());
    // Frames may be deleted only when events run, so the area is counted after that.
    QApplication::processEvents();
    EXPECT_EQ(m_area->subWindowList().size(), 0);
}

// Without this line the parameterised tests above have no backends and none of them would run.
QEL_DATA_BACKENDS(PreviewTest);

// Takes the whole preview fixture over the base meant for look tests, so the picture is made with
// the same articles, report and main window.
class PreviewLook : public qeltest::look::LookOf<PreviewOf<outputtest::ReportsLookBase>> {};

TEST_P(PreviewLook, TheMainWindowWithAPreview)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    // Where the user left the last one: narrower than a page.
    for (const auto& [key, value] : {std::pair{"PrevTop", 20}, {"PrevLeft", 20}, {"PrevWidth", 600}, {"PrevHeight", 450}})
        QELSettings::instance().setValue(QLatin1String(key), Variant(value));
    // The place is read when the preview opens, so the settings have to be written before this
    // call; SetUp had cleared them.
    PreviewWindow* w = preview(r);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->subWindow()->geometry(), QRect(20, 20, 600, 450));
    // The page is shown at the window's width.
    EXPECT_LE(w->viewer()->pageRect(1).right(), w->viewer()->viewport()->width());
    QApplication::processEvents();   // the status bar laid out at the look's font
    look(m_main.get(), "preview-window");
}

QEL_LOOK_TEST_SUITE(PreviewLook);

}  // namespace previewtest
