/*
 * Checks how the main window's placement and font are worked out, stored and read back, and how a
 * request to close the program is decided. The windowstate tests run against a throwaway settings
 * store: load takes what the store holds and falls back to values derived from the screen
 * rectangle and a base font, while corrected and fontSize are tested directly on plain values. The
 * close tests feed decideClose a request and a callback that stands for the message box, so both
 * the questions put and the outcome can be compared. The last test drives canCloseNow through the
 * shared program state, which it changes and must put back.
 */
#include "client/shell/mainwin/windowstate.h"

#include "shared/bug_fixture.h"
#include "shared/settings.h"

#include <QtCore/QFile>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qel;

namespace {

const QRect kScreen(0, 0, 1024, 768);

// A settings store of its own, removed afterwards.
class StoredSettings {
public:
    // The random id in the name gives each instance its own store, so no test reads what another
    // one saved.
    StoredSettings() : settings(QStringLiteral("QEL window ") + QUuid::createUuid().toString(QUuid::Id128))
    {
        settings.setUser(QStringLiteral("anna"));
    }
    // The destructor's body runs before its members are destroyed, so settings can still be asked
    // for its file name here.
    ~StoredSettings() { QFile::remove(settings.fileName()); }
    QELSettings settings;
};

TEST(WindowState, FirstStartIsMaximisedOverFourFifthsAtAThirdOfTheMargin)
{
    struct Case {
        QRect screen;
        QRect expected;
    };
    // For 1024x768, four fifths give 819x614 after rounding down; the margins left are 205 and
    // 154, and a third of each gives the corner 68, 51. The second case adds the screen's own left
    // edge of 1920 to 85, a third of 256.
    const std::vector<Case> cases{
        {kScreen, QRect(68, 51, 819, 614)},
        // A second screen to the right: the window lies on it.
        {QRect(1920, 0, 1280, 1024), QRect(1920 + 85, 68, 1024, 819)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(windowstate::defaultBounds(c.screen), c.expected);
        StoredSettings store;
        // The store is still empty, so load has no bounds to use and must return the default ones,
        // maximised.
        EXPECT_FALSE(windowstate::storedBounds(store.settings));
        const MainWindowState state = windowstate::load(store.settings, c.screen, QFont(QStringLiteral("Sans")));
        EXPECT_EQ(state.normal, c.expected);
        EXPECT_TRUE(state.maximized);
    }
}

TEST(WindowState, StoredBoundsArePulledIntoTheScreen)
{
    const QRect initial = windowstate::defaultBounds(kScreen);
    struct Case {
        const char* what;
        QRect stored;
        QRect expected;
    };
    // The size is settled before the position: in the last case the height 3000 is first cut to
    // 768, and only then does the top move from 300 to 0, the one place where that height fits. A
    // window past an edge keeps its size and is moved back, as in 1024 - 600 = 424. A size that is
    // too small is raised to a quarter of the default, here 204x153.
    const std::vector<Case> cases{
        {"fits", QRect(10, 20, 600, 400), QRect(10, 20, 600, 400)},
        {"wider than the screen", QRect(0, 0, 5000, 400), QRect(0, 0, 1024, 400)},
        {"past the right edge", QRect(900, 0, 600, 400), QRect(424, 0, 600, 400)},
        {"past the bottom edge", QRect(0, 700, 600, 400), QRect(0, 368, 600, 400)},
        {"above and left of the screen", QRect(-300, -50, 600, 400), QRect(0, 0, 600, 400)},
        {"too small", QRect(10, 10, 20, 10), QRect(10, 10, initial.width() / 4, initial.height() / 4)},
        {"higher than the screen, low", QRect(5, 300, 600, 3000), QRect(5, 0, 600, 768)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowstate::corrected(c.stored, kScreen), c.expected) << c.what;
    // On a screen that does not start at 0 the edges are the screen's.
    const QRect right(1920, 100, 1280, 1024);
    EXPECT_EQ(windowstate::corrected(QRect(0, 0, 600, 400), right), QRect(1920, 100, 600, 400));
    // The far edges count from the screen's origin: 1920 + 1280 - 600 = 2600 and 100 + 1024 - 400
    // = 724.
    EXPECT_EQ(windowstate::corrected(QRect(3000, 1000, 600, 400), right), QRect(2600, 724, 600, 400));
}

TEST(WindowState, FontSizeAcceptsPointOrCommaWithinTheDialogsRange)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Both ends of the range, 6 and 24, are accepted. A size outside it, such as 5.5 or 72, gives
    // the fallback 9 and is not clamped to the nearest end. The "nan" case matters because Qt's
    // number parsing accepts that word, so a successful conversion alone is not enough.
    const std::vector<Case> cases{
        {"8,25", 8.25}, {"8.25", 8.25}, {" 12 ", 12}, {"6", 6}, {"24", 24},
        {"", 9}, {"big", 9}, {"5.5", 9}, {"72", 9}, {"1,2,3", 9}, {"nan", 9},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(windowstate::fontSize(QString::fromLatin1(c.text), 9), c.expected) << c.text;
}

TEST(WindowState, DefaultFontSizeFollowsTheScreenWidth)
{
    // Nothing is saved in this store, so the sizes come from the screen width alone: 9 points at
    // 1024, 8 at 800.
    StoredSettings store;
    const QFont base(QStringLiteral("Sans"));
    EXPECT_DOUBLE_EQ(windowstate::load(store.settings, QRect(0, 0, 1024, 768), base).font.pointSizeF(), 9);
    EXPECT_DOUBLE_EQ(windowstate::load(store.settings, QRect(0, 0, 800, 600), base).font.pointSizeF(), 8);
    EXPECT_EQ(windowstate::load(store.settings, kScreen, base).font.family(), QStringLiteral("Sans"));
}

// What is saved comes back: a maximised window keeps its normal bounds and
// the font with its style; flags count only as "1".
TEST(WindowState, SavedStateComesBack)
{
    StoredSettings store;
    MainWindowState saved;
    saved.normal = QRect(40, 30, 700, 500);
    saved.maximized = true;
    saved.font = QFont(QStringLiteral("Serif"));
    saved.font.setPointSizeF(10.5);
    saved.font.setBold(true);
    windowstate::save(store.settings, saved);
    EXPECT_EQ(store.settings.Value(QStringLiteral("Maximized")), QStringLiteral("1"));

    // The base font passed in differs in family from the saved one, so getting Serif back proves
    // that the stored font wins.
    MainWindowState back = windowstate::load(store.settings, kScreen, QFont(QStringLiteral("Sans")));
    EXPECT_EQ(back.normal, saved.normal);
    EXPECT_TRUE(back.maximized);
    EXPECT_EQ(back.font.family(), QStringLiteral("Serif"));
    EXPECT_DOUBLE_EQ(back.font.pointSizeF(), 10.5);
    EXPECT_TRUE(back.font.bold());
    EXPECT_FALSE(back.font.italic());

    store.settings.setValue(QStringLiteral("FontBold"), QStringLiteral("yes"));
    // One unreadable number is enough for storedBounds to report no bounds at all, while load
    // still returns a usable width, the default one.
    store.settings.setValue(QStringLiteral("Width"), QStringLiteral("wide"));
    back = windowstate::load(store.settings, kScreen, QFont(QStringLiteral("Sans")));
    EXPECT_FALSE(back.font.bold());
    EXPECT_EQ(back.normal.width(), windowstate::defaultBounds(kScreen).width());
    EXPECT_FALSE(windowstate::storedBounds(store.settings));
}

// The close rules: which question is put, and what each answer does.
TEST(CloseRules, QuestionsAndOutcomes)
{
    struct Case {
        const char* what;
        CloseRequest request;
        bool yes;
        std::vector<int> asked;
        CloseOutcome expected;
    };
    const auto req = [](CloseMode mode, bool canCloseNow, bool shuttingDown = false, bool blocked = false) {
        CloseRequest r;
        r.mode = mode;
        r.canCloseNow = canCloseNow;
        r.shuttingDown = shuttingDown;
        r.closeBlocked = blocked;
        return r;
    };
    // Where the list of questions is empty, the answer is set against the expected outcome where
    // it can be: the exit command closes despite a no, and a form being opened cancels despite a
    // yes. A shut-down under way also suppresses the question, but with work still running the
    // outcome is StopWork.
    const std::vector<Case> cases{
        {"close box, idle, yes", req(CloseMode::User, true), true, {587}, CloseOutcome::Close},
        {"close box, idle, no", req(CloseMode::User, true), false, {587}, CloseOutcome::Cancel},
        {"exit command", req(CloseMode::Code, true), false, {}, CloseOutcome::Close},
        {"desktop ends, idle", req(CloseMode::Session, true), false, {}, CloseOutcome::Close},
        {"close box, busy, yes", req(CloseMode::User, false), true, {588}, CloseOutcome::StopWork},
        {"close box, busy, no", req(CloseMode::User, false), false, {588}, CloseOutcome::Cancel},
        {"by code, busy", req(CloseMode::Code, false), false, {588}, CloseOutcome::Cancel},
        {"desktop ends, busy", req(CloseMode::Session, false), false, {}, CloseOutcome::Close},
        {"busy, shut-down under way", req(CloseMode::User, false, true), true, {}, CloseOutcome::StopWork},
        {"desktop ends, shut-down under way", req(CloseMode::Session, false, true), true, {},
         CloseOutcome::StopWork},
        {"a form is being opened", req(CloseMode::Code, true, false, true), true, {}, CloseOutcome::Cancel},
    };
    for (const Case& c : cases) {
        std::vector<int> asked;
        // The callback records each text id in order and checks the style that goes with it, then
        // gives the case's answer. A question too many or too few shows up in the comparison of
        // asked below.
        const CloseOutcome outcome = decideClose(c.request, [&](int textId, int32_t style) {
            asked.push_back(textId);
            EXPECT_EQ(style, textId == closetext::EndSession ? 292 : 308) << c.what;
            return c.yes;
        });
        EXPECT_EQ(outcome, c.expected) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

class CanCloseNowTest : public qeltest::BugFixture {};

TEST_F(CanCloseNowTest, OnlyWhenNothingElseRuns)
{
    EXPECT_TRUE(canCloseNow());
    QELBug bug;
    bug.Register(QStringLiteral("Test"));
    {
        // One running Proc does not prevent closing; the second, nested one does. Both end with
        // this block, before bug is destroyed.
        Proc outer(bug, QStringLiteral("Test.Search"));
        EXPECT_TRUE(canCloseNow());
        Proc inner(bug, QStringLiteral("Test.QueryUnload"));
        EXPECT_FALSE(canCloseNow());
        st().QuitRequested = true;
        EXPECT_TRUE(canCloseNow());
        // A nonzero DoEventsDepth forbids closing even while QuitRequested is set, although that
        // flag outweighs the nested Proc.
        st().DoEventsDepth = 1;
        EXPECT_FALSE(canCloseNow());
        st().DoEventsDepth = 0;
        st().QuitRequested = false;
    }
}

}  // namespace
