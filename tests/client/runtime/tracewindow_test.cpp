#include "client/runtime/tracewindow.h"

#include "shared/appicons.h"
#include "shared/qelbug.h"
#include "shared/qeltrace.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include "support/qstring_print.h"

#include "support/font_check.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <QtGui/QFontInfo>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

using namespace qel;

namespace {

class TraceWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        frmDebug::unload();
        QELTrace::SetTraceFlags(0);
        UIGlobal::setDevelopmentMode(false);
        QELBug::state().reset();
    }
    void TearDown() override
    {
        frmDebug::unload();
        QELTrace::SetTraceFlags(0);
        UIGlobal::setDevelopmentMode(false);
        QELBug::state().reset();
    }
    static QString shown() { return frmDebug::instance() ? frmDebug::instance()->dbgLog()->toPlainText() : QString(); }
    // The shown lines without the time each trace line starts with.
    static QString shownWithoutTimes()
    {
        static const QRegularExpression time(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d )"),
                                             QRegularExpression::MultilineOption);
        QString text = shown();
        EXPECT_EQ(time.globalMatch(text).hasNext(), !text.isEmpty()) << text.toStdString();
        return text.remove(time);
    }
};

TEST_F(TraceWindow, LinesMeetingTheMaskAppearNewestFirst)
{
    frmDebug* w = frmDebug::load();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->windowTitle().startsWith(QLatin1Char(' ')));
    EXPECT_EQ(w->windowIcon().cacheKey(), appicons::window(appicons::Window::Trace).cacheKey());
    // Opened before the logon knew the user's language, the title follows it.
    UIStrings::InitUIStrings();
    const int language = UIStrings::UILanguage();
    UIStrings::setUILanguage(language == lang::Finnish ? lang::Latvian : lang::Finnish);
    EXPECT_EQ(w->windowTitle(), UIStrings::GetUIString(frmDebug::TitleText).trimmed());
    UIStrings::setUILanguage(language);
    EXPECT_EQ(w->windowTitle(), UIStrings::GetUIString(frmDebug::TitleText).trimmed());
    EXPECT_TRUE(w->dbgLog()->isReadOnly());
    EXPECT_FALSE(w->isVisible());

    QELTrace::TraceLine(QStringLiteral("MDI_Dsh"), QStringLiteral("Form_Load"), QString(), 2);
    EXPECT_EQ(shown(), QString()) << "mask 0 traces nothing";

    QELTrace::SetTraceFlags(0xFFFF);
    QELTrace::TraceLine(QStringLiteral("MDI_Dsh"), QStringLiteral("Form_Load"), QString(), 2);
    QELTrace::TraceLine(QStringLiteral("MDI_Dsh"), QStringLiteral("Form_Unload"), QString(), 0x10000000);
    QELTrace::TraceLine(QStringLiteral("MDI_Dsh"), QStringLiteral("Form_Activate"), QStringLiteral("  second  "), 2);
    EXPECT_EQ(shownWithoutTimes(), QStringLiteral("MDI_Dsh.Form_Activate:   second\nMDI_Dsh.Form_Load\n"));
    // Every line starts with its time.
    for (const QString& line : shown().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(QTime::fromString(line.left(12), QStringLiteral("HH:mm:ss.zzz")).isValid()) << line.toStdString();
}

TEST_F(TraceWindow, FrameTracesGoThroughTheWindow)
{
    frmDebug::enableTracing(0x10000002);
    ASSERT_TRUE(frmDebug::isLoaded());
    EXPECT_TRUE(frmDebug::instance()->isVisible());
    QELBug owner;
    owner.Register(QStringLiteral("MDI_Doc"));
    Proc p(owner, QStringLiteral("MDI_Doc.Form_Resize"));
    p.bug().Trace(QStringLiteral("w=10"), 0x10000000);
    // The owner's description ends with a blank.
    EXPECT_TRUE(shown().endsWith(QStringLiteral("] .Form_Resize: w=10\n"))) << shown().toStdString();
    EXPECT_TRUE(shownWithoutTimes().startsWith(QStringLiteral("MDI_Doc [")));
}

// Opened before the main window existed, the window then stands over it: a
// window of its own that the main window owns, still showing and tracing;
// opened later it stands over the main window at once.
TEST_F(TraceWindow, TheWindowStandsOverTheMainWindow)
{
    QWidget main;
    main.show();
    frmDebug* w = frmDebug::open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->parentWidget(), nullptr);   // no main window yet
    frmDebug::standOver(&main);
    EXPECT_EQ(w->parentWidget(), &main);
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    QELTrace::TraceLine(QStringLiteral("A"), QStringLiteral("B"), QString(), 2);
    EXPECT_EQ(shownWithoutTimes(), QStringLiteral("A.B\n"));
    frmDebug::unload();

    UIGlobal::hooks().mainWindow = [&main] { return &main; };
    EXPECT_EQ(frmDebug::open()->parentWidget(), &main);
    UIGlobal::hooks().mainWindow = nullptr;
    frmDebug::unload();
}

// The window first shows at the bottom right of the main window (of the
// screen before there is one), not over the menus at the top-left corner;
// standing over the main window later keeps that place.
TEST_F(TraceWindow, TheFirstPlaceIsTheBottomRightClearOfTheMenus)
{
    QWidget main;
    main.setGeometry(60, 40, 700, 520);
    main.show();
    UIGlobal::hooks().mainWindow = [&main] { return &main; };
    frmDebug* w = frmDebug::open();
    ASSERT_TRUE(w);
    const QRect over = main.geometry();
    const QRect place = w->geometry();
    EXPECT_TRUE(over.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    // Its bottom right near the main window's, its top left well away from
    // the main window's menus.
    EXPECT_LE(over.right() - place.right(), 80);
    EXPECT_LE(over.bottom() - place.bottom(), 80);
    EXPECT_GT(place.top() - over.top(), 80) << "over the menus";
    EXPECT_GT(place.left() - over.left(), 80) << "at the corner";
    frmDebug::unload();
    UIGlobal::hooks().mainWindow = nullptr;

    // "-l d" at the logon: no main window yet, the screen's bottom right.
    frmDebug* early = frmDebug::open();
    const QRect screen = early->screen()->availableGeometry();
    EXPECT_GT(early->geometry().top(), screen.center().y() - early->height() / 2);
    EXPECT_GT(early->geometry().left(), screen.center().x() - early->width() / 2);
    frmDebug::standOver(&main);
    EXPECT_GT(early->geometry().top(), screen.center().y() - early->height() / 2) << "moved away by standOver";
    frmDebug::unload();
}

TEST_F(TraceWindow, NothingWithoutTheWindowOrUnderTheDebugger)
{
    QELTrace::SetTraceFlags(0xFFFF);
    QELTrace::TraceLine(QStringLiteral("A"), QStringLiteral("B"), QString(), 2);   // no window: dropped
    frmDebug::load();
    UIGlobal::setDevelopmentMode(true);
    QELTrace::TraceLine(QStringLiteral("A"), QStringLiteral("C"), QString(), 2);
    EXPECT_EQ(shown(), QString());
    UIGlobal::setDevelopmentMode(false);
    QELTrace::TraceLine(QStringLiteral("A"), QStringLiteral("D"), QString(), 2);
    EXPECT_EQ(shownWithoutTimes(), QStringLiteral("A.D\n"));

    frmDebug::unload();
    EXPECT_FALSE(frmDebug::isLoaded());
    QELTrace::TraceLine(QStringLiteral("A"), QStringLiteral("E"), QString(), 2);   // the sink left with the window
}

TEST_F(TraceWindow, ToggleShowsAndHidesOnlyALoadedWindow)
{
    frmDebug::toggle();
    EXPECT_FALSE(frmDebug::isLoaded());
    frmDebug::load();
    frmDebug::toggle();
    EXPECT_TRUE(frmDebug::instance()->isVisible());
    frmDebug::toggle();
    EXPECT_FALSE(frmDebug::instance()->isVisible());
}

TEST_F(TraceWindow, KeepsTheNewestLines)
{
    frmDebug* w = frmDebug::load();
    for (int i = 1; i <= frmDebug::MaxLines + 10; ++i)
        w->AddLog(QStringLiteral("line %1").arg(i));
    const QStringList lines = w->dbgLog()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), frmDebug::MaxLines + 1);
    EXPECT_EQ(lines.front(), QStringLiteral("line %1").arg(frmDebug::MaxLines + 10));
    EXPECT_EQ(lines[frmDebug::MaxLines - 1], QStringLiteral("line 11"));
    EXPECT_TRUE(lines.back().isEmpty());
}

}  // namespace

namespace {

TEST_F(TraceWindow, TitleFromTheTextTableAndLongLinesWrapInTheWindow)
{
    UIStrings::InitUIStrings();
    const int saved = UIStrings::UILanguage();
    UIStrings::setUILanguage(lang::Estonian);
    frmDebug* w = frmDebug::load();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Silumine"));
    UIStrings::setUILanguage(saved);

    // Fixed-width letters.
    EXPECT_TRUE(qeltest::isMonospaced(w->dbgLog()->font()));
    // A line far wider than the window is shown whole: wrapped, nothing
    // beyond the right edge, no sideways scrolling needed.
    w->resize(300, 200);
    w->show();
    QString longLine = QStringLiteral("QELDocObject [12] .Form_Load: ");
    for (int i = 0; i < 40; ++i)
        longLine += QStringLiteral("Field%1=Value%1; ").arg(i);
    QELTrace::SetTraceFlags(0xFFFF);
    QELTrace::TraceLine(QStringLiteral("QELDocObject [12] "), QStringLiteral("Form_Load"), longLine, 2);
    QPlainTextEdit* log = w->dbgLog();
    const QTextBlock first = log->document()->firstBlock();
    ASSERT_TRUE(first.layout());
    EXPECT_GT(first.layout()->lineCount(), 3);
    for (int i = 0; i < first.layout()->lineCount(); ++i)
        EXPECT_LE(first.layout()->lineAt(i).naturalTextWidth(), log->viewport()->width());
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
}

}  // namespace
