// The edit cycle of a report with the designer of the program: the manager
// hands the working file to a designer window, the user changes and saves or
// closes without saving, and the cycle stores the report once it closed (or
// not at all). On both database kinds, the field tree read from the session.
#include "../output/output_fixture.h"
#include "client/data/datahooks.h"
#include "client/design/designerinstall.h"
#include "client/design/designpreview.h"
#include "client/design/reportdesignerwindow.h"
#include "client/document/dochooks.h"
#include "client/output/documentreports.h"
#include "client/output/outputinstall.h"
#include "client/output/report.h"
#include "client/output/reportdesigner.h"
#include "client/output/reportmanager.h"
#include "components/report/definition_json.h"
#include "components/report/report_viewer.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <functional>

using namespace qel;
using namespace qel::output;
using namespace qel::design;
namespace rep = qel::report;

namespace {

// This is the layout the cycle tests store and compare with. bands[1] of the blank definition is
// the detail band, and its one element, {1, 0}, starts at x = 10. The saved case expects 10.5,
// which is this 10 plus one arrow step, so a new x here needs a new value there.
rep::ReportDefinition articleList()
{
    rep::ReportDefinition d = blankDefinition(QStringLiteral("GRArticle"));
    d.title = QStringLiteral("Article list");
    rep::ReportElement code;
    code.kind = rep::ElementKind::Field;
    code.text = QStringLiteral("Code");
    code.x = 10;
    code.width = 30;
    code.height = 5;
    d.bands[1].elements.push_back(code);
    return d;
}

// The designer window shown while the cycle waits, found and driven once.
void whileDesigning(const std::function<void()>& start, const std::function<void(ReportDesignerWindow&)>& drive)
{
    // Set before the drive runs, so later ticks of the timer and further windows in the same pass
    // are skipped. After start() returns it also tells whether a designer was shown at all.
    bool driven = false;
    QTimer poll;
    // With an interval of 0 the timer fires whenever the event loop has nothing else to do, so the
    // window is found soon after the cycle shows it.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* designer = qobject_cast<ReportDesignerWindow*>(w);
            // A designer that exists but is not visible yet is left for a later tick, because
            // mouse clicks and keys need a shown window.
            if (!designer || !designer->isVisible() || driven)
                continue;
            driven = true;
            drive(*designer);
            if (designer->isVisible()) {
                // A drive that left it open: close it without its changes.
                designer->document().markSaved();
                designer->close();
            }
        }
    });
    // The timer must run before start(), which returns only when the designer has closed. Started
    // afterwards, it would never get to drive the window, and the test would hang.
    poll.start();
    start();
    // Expectations inside a drive count for nothing if the drive never ran, so a cycle that
    // returns without showing a window fails here.
    EXPECT_TRUE(driven) << "no designer window was shown";
}

}  // namespace

// Each test runs against the database of the base fixture with one stored report, m_reportId,
// whose text is articleList(). The tests open it through list().Manager()->ModifyReport(), act
// inside whileDesigning(), and then read the stored text back to see what the cycle kept.
class DesignCycleTest : public outputtest::ReportHooksTest {
protected:
    void SetUp() override
    {
        outputtest::ReportHooksTest::SetUp();
        // A skip or a fatal failure in the base set-up ends only that function, so it has to be
        // asked for here. Without the return the lines below would work on a fixture that did not
        // come up.
        if (IsSkipped() || HasFatalFailure())
            return;
        installReportDesigner();
        // Message boxes are recorded and answered at once with m_answer, so none waits for a user.
        // A test sets m_answer before the question can come.
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            m_messages << prompt;
            return m_answer;
        });
        // The settings object is shared by the whole process, so the value found here is kept for
        // TearDown. An empty command selects the designer window, and a filled one starts an
        // outside program instead.
        m_command = QELSettings::instance().Value(QStringLiteral("ReportDesignerCommand"));
        QELSettings::instance().setValue(QStringLiteral("ReportDesignerCommand"), QString());
        // The bit is added to the rights already there, which stay as they are.
        dataProgramValues().UserToolRights |= 2;
        m_reportId = addReport(QStringLiteral("Article list"), QStringLiteral("GRArticle"));
        storeDefinition(m_reportId, rep::writeDefinition(articleList()));
    }
    void TearDown() override
    {
        // The answerer holds a pointer to this fixture and has to be gone before the fixture is
        // destroyed.
        setMsgBoxAnswerer(nullptr);
        QELSettings::instance().setValue(QStringLiteral("ReportDesignerCommand"), m_command);
        // The list was made from m_admin, so it is let go before the base class takes down its own
        // set-up.
        m_list.reset();
        outputtest::ReportHooksTest::TearDown();
    }
    QELReports& list()
    {
        // Made at the first call and then kept. The manager that runs the cycle is therefore the
        // one whose folder() is checked afterwards.
        if (!m_list)
            m_list = newReportsOf(*m_admin, QStringLiteral("GRArticle"));
        return *m_list;
    }
    // The detail band's field moved right by the arrow key (0.5 mm).
    static void nudge(ReportDesignerWindow& w)
    {
        DesignCanvas* canvas = w.canvas();
        // The offscreen platform activates no window by itself; the
        // window's shortcuts need it to be the active one.
        QApplication::setActiveWindow(&w);
        // {1, 0} means band 1, element 0. The click selects the field and the key then moves the
        // selection, so without the click the key would have nothing to move.
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                          canvas->viewPoint(canvas->elementRect({1, 0}).center()));
        QTest::keyClick(canvas, Qt::Key_Right);
    }

    std::shared_ptr<QELReports> m_list;
    int32_t m_reportId = 0;
    int32_t m_answer = answer::No;
    QString m_command;
};

// Three ways out of the designer are tried on the same report. ModifyReport's result, the stored
// text, the working file and the questions asked must agree with each other in each case.
TEST_P(DesignCycleTest, SavedChangesAreStoredWhenTheDesignerClosesAndUnsavedOnesNever)
{
    const QByteArray original = rep::writeDefinition(articleList());
    struct Case {
        const char* what;
        bool save;
        int32_t closeAnswer;   // the answer to "Save the changes?"
        bool stored;
    };
    // No question is expected in the first case. If one came in spite of the save, the answer
    // Cancel would keep the window open and the visibility check in the drive would fail.
    const Case cases[] = {
        {"saved, then closed", true, answer::Cancel, true},
        {"closed, Yes to the question", false, answer::Yes, true},
        {"closed, No to the question", false, answer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round begins with the original text and an emptied list, so a change stored by the
        // round before is not carried into this one.
        storeDefinition(m_reportId, original);
        list().Clear();
        const ReportPtr r = list().Add(m_reportId);
        ASSERT_TRUE(r);
        m_messages.clear();
        m_answer = c.closeAnswer;
        QString file;
        bool result = false;
        // ModifyReport waits while the designer is open, so the drive runs in the middle of this
        // call and result is set only after the window has closed.
        whileDesigning([&] { result = list().Manager()->ModifyReport(*r); },
                       [&](ReportDesignerWindow& w) {
                           // The path is copied out because the window may be gone when the checks
                           // after the cycle need it.
                           file = w.file();
                           EXPECT_TRUE(w.windowTitle().contains(r->DispName));
                           // The session's catalogue gives the type's fields, captions translated.
                           EXPECT_TRUE(w.fieldTree()->findPath(QStringLiteral("Name")));
                           nudge(w);
                           if (c.save) {
                               // Ctrl+S writes the working file and marks the document as saved.
                               // The stored report still has its original bytes at this point, as
                               // the next check shows.
                               QTest::keyClick(w.canvas(), Qt::Key_S, Qt::ControlModifier);
                               EXPECT_FALSE(w.document().isModified());
                           }
                           // Nothing is stored while the designer is open.
                           EXPECT_EQ(storedDefinition(m_reportId), original);
                           w.action(ReportDesignerWindow::Command::Close)->trigger();
                           EXPECT_FALSE(w.isVisible());
                       });
        EXPECT_EQ(result, c.stored);
        rep::ReportDefinition expected = articleList();
        if (c.stored)
            expected.bands[1].elements[0].x = 10.5;
        // Compared as definitions and not as bytes, so what counts is the content that reads back:
        // x = 10 + 0.5 when stored, x = 10 when not.
        EXPECT_EQ(rep::readDefinition(storedDefinition(m_reportId)), expected);
        // The designer wrote only the cycle's working file, which is gone.
        EXPECT_TRUE(file.startsWith(list().Manager()->folder().path()));
        EXPECT_FALSE(QFile::exists(file));
        const QStringList question = {UIStrings::GetUIString(1649).arg(r->DispName)};
        // A saved document closes without a question. The other two cases ask exactly once, with
        // the report's name in the text.
        EXPECT_EQ(m_messages, c.save ? QStringList{} : question);
    }
}

TEST_P(DesignCycleTest, AnOutsideCommandInTheSettingTakesThePlaceOfTheWindow)
{
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    EXPECT_TRUE(dynamic_cast<InProcessDesigner*>(reportDesigner().get()));
    // The designer is chosen at each call of reportDesigner(), so the new setting works without
    // another install. The command ends with exit code 4, which the cycle takes as a failure:
    // ModifyReport gives false, one message is told and the stored text stays.
    QELSettings::instance().setValue(QStringLiteral("ReportDesignerCommand"), QStringLiteral("sh -c \"exit 4\""));
    EXPECT_TRUE(dynamic_cast<CommandDesigner*>(reportDesigner().get()));
    EXPECT_FALSE(list().Manager()->ModifyReport(*r));
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(792) + QLatin1Char('\n') + UIStrings::GetUIString(793)});
    EXPECT_EQ(rep::readDefinition(storedDefinition(m_reportId)), articleList());
}

TEST_P(DesignCycleTest, ThePreviewShowsTheUnsavedLayoutOverTheLastRecord)
{
    auto c = m_admin->QELConnect();
    // The order of insertion matters: B2 goes in last, and the preview is expected to show the
    // last record.
    for (const char* code : {"A1", "B2"})
        c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Name")},
                     {Variant(QLatin1String(code)), Variant(QStringLiteral("Article ") + QLatin1String(code))});
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    QStringList texts;
    whileDesigning([&] { list().Manager()->ModifyReport(*r); },
                   [&](ReportDesignerWindow& w) {
                       // A name field dropped beside the code, not saved.
                       w.document().dropField(1, QStringLiteral("Name"), QStringLiteral("Name"), {50, 0});
                       outputtest::whileShown([&] { w.action(ReportDesignerWindow::Command::Preview)->trigger(); },
                                              [&](QWidget& d) {
                                                  auto* viewer = d.findChild<rep::ReportViewer*>();
                                                  // A failed ASSERT leaves only this lambda. texts
                                                  // then stays empty and the checks for B2 after the
                                                  // cycle fail too.
                                                  ASSERT_TRUE(viewer && viewer->document());
                                                  texts = viewer->document()->texts(0);
                                              });
                       // The dropped field counts as a change. Marking the document as saved lets
                       // the window close without a question and leaves the stored layout alone.
                       w.document().markSaved();
                       w.close();
                   });
    // The last article only, with the field not yet saved.
    EXPECT_TRUE(texts.contains(QStringLiteral("B2")));
    // This text can come only from the Name field, which the stored layout lacks, so it proves
    // that the unsaved layout was used.
    EXPECT_TRUE(texts.contains(QStringLiteral("Article B2")));
    EXPECT_FALSE(texts.contains(QStringLiteral("A1")));
    EXPECT_EQ(rep::readDefinition(storedDefinition(m_reportId)), articleList());
}

TEST_P(DesignCycleTest, ThePreviewShowsTheRecordTheUserPicks)
{
    auto c = m_admin->QELConnect();
    for (const char* code : {"A1", "B2", "C3"})
        c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Name")},
                     {Variant(QLatin1String(code)), Variant(QStringLiteral("Article ") + QLatin1String(code))});
    const ReportPtr r = list().Add(m_reportId);
    ASSERT_TRUE(r);
    QStringList offered;
    QStringList texts;
    whileDesigning([&] { list().Manager()->ModifyReport(*r); },
                   [&](ReportDesignerWindow& w) {
                       QAction* pick = w.action(ReportDesignerWindow::Command::PreviewRecord);
                       // If this fails the drive returns at once, and whileDesigning closes the
                       // window that was left open.
                       ASSERT_TRUE(pick->isEnabled());
                       // The picker lists the articles newest first; the keys choose the second one.
                       qeltest::whileShown<PreviewDialog>(
                           [&] {
                               // One trigger leads to two dialogs, first the picker and then the
                               // preview of the picked record. The wait for the preview is set up
                               // around the wait for the picker, so it is already watching when
                               // the picker's Return brings the preview up.
                               qeltest::whileShown<RecordPickerDialog>([&] { pick->trigger(); },
                                                              [&](RecordPickerDialog& d) {
                                                                  for (int i = 0; i < d.list()->count(); ++i)
                                                                      offered << d.list()->item(i)->text();
                                                                  // The list starts on its first row, C3. One step
                                                                  // down reaches B2, and Return takes it.
                                                                  QTest::keyClick(d.list(), Qt::Key_Down);
                                                                  QTest::keyClick(d.list(), Qt::Key_Return);
                                                              });
                           },
                           [&](PreviewDialog& d) {
                               ASSERT_TRUE(d.viewer()->document());
                               texts = d.viewer()->document()->texts(0);
                           });
                       w.close();
                   });
    // The two lines below index the list, so a shorter one has to stop the test here. More than
    // three entries are allowed.
    ASSERT_GE(offered.size(), 3);
    EXPECT_TRUE(offered[0].startsWith(QStringLiteral("C3 ("))) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(offered[1].startsWith(QStringLiteral("B2 ("))) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("B2"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("C3")));
    EXPECT_FALSE(texts.contains(QStringLiteral("A1")));
}

// A TEST_P body has no runs until its suite is instantiated. This line supplies the database kinds
// as parameters.
QEL_DATA_BACKENDS(DesignCycleTest);
