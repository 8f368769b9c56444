/*
 * Drives the error-handling frame by raising errors under a chosen error action and checking the
 * decision, the shared flags, the call stack and the history that result. The first tests put an
 * error in place with Err::set and ask HandleError directly. The later ones enter a Proc, raise
 * inside its run or step body, and let the Proc leave by going out of scope. All of them read the
 * shared state through st(). The fixture supplies the dialog answers and records dialogs, posted
 * messages and direct shut-downs, so answers and flags must be set before the error is raised.
 */
#include "bug_fixture.h"

#include "shared/application.h"
#include "shared/qelbug.h"
#include "shared/qeltrace.h"

#include <QtCore/QRegularExpression>

#include <functional>
#include <stdexcept>

using namespace qel;

namespace {

// Adds nothing to the fixture; the separate class gives the direct HandleError tests a suite name
// of their own.
class HandleErrorTest : public qeltest::BugFixture {};

// One decision of HandleError: the error action, the flags before, the dialog's
// answer -> the result, the flags after and what the handler read.
struct DecisionCase {
    // Used as the trace label, so a failed expectation in the shared loop tells which row it
    // belongs to.
    const char* name;
    int32_t errorAction;
    int32_t errorNumber;
    // Takes effect only in rows where the dialog opens. The other rows carry a value as well, and
    // the result must not follow it: "retry" has answer 5 but expects result 4.
    int dialogAnswer;
    bool shuttingDown = false;
    bool cancelPending = false;
    bool closing = false;
    bool quitRequested = false;
    // Copied to ErrorDialogDepth before the call; 1 stands for an error that arrives while an
    // error dialog is already open.
    int dialogDepth = 0;
    // This and needCancel are not state but the two arguments of HandleError.
    bool resumed = false;
    bool needCancel = false;
    // expected
    int32_t result = 0;
    // The expectations from here on describe the state right after HandleError, before the
    // procedure is left.
    bool dialogShown = false;
    bool expShuttingDown = false;
    bool expCancelPending = false;
    bool expLocalTopRequest = false;
    bool expNested = false;
    bool expQuitRequested = false;
    // Differs from errorNumber where HandleError converts the error. Action 16 turns 5 into
    // 0x800403E7 + 5, but leaves 0x8004014D as it is.
    int32_t expNumber = 0;
};

// Rows are filled by position and most fields are bool, so two swapped values still compile; a new
// field in DecisionCase must be placed at the same position in each row. As an example, "second
// error during a dialog cancels" starts with depth 1 and action 32. It expects result 2 with no
// new dialog, CancelPending, LocalTopRequest and NestedErrorCancel set, and the number changed
// from 5 to 0x800403E7.
const DecisionCase kDecisions[] = {
    // name, action, number, answer, SD, CP, Cl, QR, depth, resumed, needCancel
    {"retry", 1, 5, 5, false, false, false, false, 0, false, false, 4, false, false, false, false, false, false, 5},
    {"go on", 2, 5, 5, false, false, false, false, 0, false, false, 5, false, false, false, false, false, false, 5},
    {"pass up", 4, 5, 5, false, false, false, false, 0, false, false, 2, false, false, false, true, false, false, 5},
    {"dialog without source", 8, 5, 4, false, false, false, false, 0, false, false, 4, true, false, false, false, false, false, 5},
    {"cancel range", 16, 5, 5, false, false, false, false, 0, false, false, 2, false, false, false, true, false, false,
     int32_t(0x800403E7 + 5)},
    {"cancel range keeps object errors", 16, int32_t(0x8004014D), 5, false, false, false, false, 0, false, false, 2,
     false, false, false, true, false, false, int32_t(0x8004014D)},
    {"dialog close program", 32, 5, 3, false, false, false, false, 0, false, false, 2, true, true, false, true, false,
     false, int32_t(0x8004014D)},
    {"dialog cancel", 32, 5, 2, false, false, false, false, 0, false, false, 2, true, false, true, true, false, false,
     int32_t(0x800403E7)},
    {"dialog ignore", 32, 5, 5, false, false, false, false, 0, false, false, 5, true, false, false, false, false, false, 5},
    {"dialog retry", 32, 5, 4, false, false, false, false, 0, false, false, 4, true, false, false, false, false, false, 5},
    {"quiet", 64, 5, 5, false, false, false, false, 0, false, false, 7, false, false, false, false, false, false, 5},
    {"unknown action answers unchanged", 99, 5, 3, false, false, false, false, 0, false, false, 3, true, false, false,
     false, false, false, 5},
    {"fatal crash shuts down", 2, int32_t(0x8004029A), 5, false, false, false, false, 0, false, false, 2, false, true,
     false, true, false, false, int32_t(0x8004014D)},
    {"shutting down passes up", 32, 5, 5, true, false, false, false, 0, false, false, 2, false, true, false, true, false,
     false, 5},
    {"closing clean-up goes on", 32, 5, 5, true, false, true, false, 0, true, false, 5, false, true, false, false, false,
     false, 5},
    {"cancel with quit passes up", 2, 5, 5, false, true, true, true, 0, true, false, 2, false, false, true, true, false,
     true, 5},
    {"second error during a dialog cancels", 32, 5, 5, false, false, false, false, 1, false, false, 2, false, false,
     true, true, true, false, int32_t(0x800403E7)},
    {"go on during a dialog", 2, 5, 5, false, false, false, false, 1, false, false, 5, false, false, false, false,
     false, false, 5},
    {"failed unload requests quit", 64, 5, 5, false, false, false, false, 0, false, true, 7, false, false, false, false,
     false, true, 5},
    {"failed unload while closing", 64, 5, 5, false, false, true, false, 0, false, true, 7, false, false, false, false,
     false, false, 5},
};

// Runs the whole table as one test. Plain EXPECT checks let the remaining rows run after one has
// failed.
TEST_F(HandleErrorTest, DecisionTable)
{
    for (const DecisionCase& c : kDecisions) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, not once per row. The rows depend on this extra
        // call for a fresh start, because shown, LocalTopRequest and NestedErrorCancel are checked
        // below but not assigned here. It has to come before the row's own flags are set.
        SetUp();
        st().ShuttingDown = c.shuttingDown;
        st().CancelPending = c.cancelPending;
        st().Closing = c.closing;
        st().QuitRequested = c.quitRequested;
        st().ErrorDialogDepth = c.dialogDepth;
        answer = c.dialogAnswer;

        // A new object for each row keeps the error number and action of the previous row out of
        // this one.
        QELBug bug;
        bug.Enter(QStringLiteral("Owner [1] "), QStringLiteral("Test.proc"));
        bug.setErrorAction(c.errorAction);
        bug.setErrorSource(QStringLiteral("Test.proc"));
        // Makes the error current without throwing it, so HandleError can be called as if from a
        // handler and its return value compared directly.
        Err::set(Error(c.errorNumber, QStringLiteral("Raiser"), QStringLiteral("broken")));

        // Both arguments are bool, so their order matters: resumed first, then needCancel.
        EXPECT_EQ(bug.HandleError(c.resumed, c.needCancel), c.result);
        EXPECT_EQ(!shown.empty(), c.dialogShown);
        EXPECT_EQ(st().ShuttingDown, c.expShuttingDown);
        EXPECT_EQ(st().CancelPending, c.expCancelPending);
        EXPECT_EQ(st().LocalTopRequest, c.expLocalTopRequest);
        EXPECT_EQ(st().NestedErrorCancel, c.expNested);
        EXPECT_EQ(st().QuitRequested, c.expQuitRequested);
        EXPECT_EQ(bug.ErrorNumber(), c.expNumber);
        // Leaving comes after the checks, so that they see what HandleError alone did to the
        // flags.
        bug.Leave();
    }
}

TEST_F(HandleErrorTest, DialogShowsLineInSourceAndClearsStatus)
{
    QELBug bug;
    bug.Enter(QString(), QStringLiteral("Test.proc"));
    bug.setErrorSource(QStringLiteral("Test.proc"));
    // The line becomes the ":12" at the end of the prompt. The stray exception test below sets no
    // line, and its prompt ends with the procedure name.
    bug.setErrorLine(12);
    Err::set(Error(5, QStringLiteral("Raiser"), QStringLiteral("broken")));
    answer = 5;
    EXPECT_EQ(bug.HandleError(), 5);
    ASSERT_EQ(shown.size(), 1u);
    // Built from the number 5, the description "broken", the error's own source "Raiser", and then
    // the procedure and line set on the bug object.
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Error #5. broken in Raiser Test.proc:12"));
    EXPECT_EQ(shown[0].style, 306);
    EXPECT_EQ(shown[0].context, -2);   // tracker mode: Close QEL, Cancel, Ignore, Report
    EXPECT_EQ(statusCleared, 1);
    bug.Leave();
}

// Both calls are given action 2, but only setErrorAction also resets the stored number: 7 survives
// the first call and becomes 0 after the second.
TEST_F(HandleErrorTest, ErrorActionTwoClearsNumberButActionOnlyDoesNot)
{
    QELBug bug;
    bug.setErrorNumber(7);
    bug.ErrorActionOnly(2);
    EXPECT_EQ(bug.ErrorNumber(), 7);
    bug.setErrorAction(2);
    EXPECT_EQ(bug.ErrorNumber(), 0);
}

// ------------------------------------------------------------ the frame

class FrameTest : public qeltest::BugFixture {};

// Stands in for an object that owns its error handler. Registering it gives obj() a text that
// starts with "Owner [" and ends with "] ", which the stack and history entries carry as their
// object name.
struct Owner {
    QELBug bug;
    Owner() { bug.Register(QStringLiteral("Owner")); }
};

// Going on works per step: the failing step is abandoned, and the body continues with the
// statement after it.
TEST_F(FrameTest, GoOnSkipsFailingStepAndRecordsLineAndNumber)
{
    Owner o;
    int after = 0;
    int failingLine = 0;
    QString stackText;
    {
        Proc p(o.bug, QStringLiteral("Owner.work"));
        p.setErrorAction(action::GoOn);
        p.run([&] {
            // __LINE__ + 1 is the line of the step call that follows, so the two statements must
            // stay on adjacent lines. A line inserted between them makes the expected text wrong.
            failingLine = __LINE__ + 1;
            p.step([] { qel::raise(5); });
            // Read inside the body because the stack entry is gone once p leaves.
            stackText = st().top()->ErrorText();
            EXPECT_EQ(p.ErrorNumber(), 5);
            p.step([&] { ++after; });
        });
    }
    EXPECT_EQ(after, 1);
    EXPECT_EQ(stackText, QString::number(failingLine) + QStringLiteral("(5)"));
    EXPECT_EQ(st().StackDepth, 0);
}

TEST_F(FrameTest, TwoErrorsInOneCallJoinInHistory)
{
    Owner o;
    int line1 = 0, line2 = 0;
    {
        Proc p(o.bug, QStringLiteral("Owner.work"));
        p.setErrorAction(action::GoOn);
        p.run([&] {
            // As above, each __LINE__ assignment must stay directly before its step.
            line1 = __LINE__ + 1;
            p.step([] { qel::raise(5); });
            line2 = __LINE__ + 1;
            p.step([] { qel::raise(91); });
        });
    }
    // The call has already left the stack here; its history entry remains, and HistoryIndex points
    // at the latest one.
    const HistoryEntry& h = st().History[std::size_t(st().HistoryIndex)];
    EXPECT_EQ(h.Errors(), QStringLiteral("%1(5),%2(91)").arg(line1).arg(line2));
    // The history entry holds the part after the dot with a "#" added, while a live stack entry
    // shows the name without it.
    EXPECT_EQ(h.ProcName(), QStringLiteral("work#"));
    EXPECT_EQ(h.ObjectName, o.bug.obj());
}

TEST_F(FrameTest, PassUpRaisesFromDepthTwoButNotFromTop)
{
    Owner o;
    // Called twice with the same action, so only the depth differs between the two outcomes.
    auto inner = [&] {
        Proc p(o.bug, QStringLiteral("Owner.inner"));
        p.setErrorAction(action::PassUp);
        // The body only raises, so its return type is written out; otherwise it would be deduced
        // as void and could not match the int fallback -1.
        return p.run(-1, [&]() -> int { qel::raise(11, QString(), QStringLiteral("div")); });
    };
    // At depth 1 the error is not raised again: the fallback comes back.
    EXPECT_EQ(inner(), -1);

    int32_t caught = 0;
    QString source;
    {
        Proc outer(o.bug, QStringLiteral("Owner.outer"));
        outer.setErrorAction(action::GoOn);
        outer.run([&] {
            // Here inner runs at depth 2, so its error is raised again out of run and reaches this
            // step, where the outer action goes on.
            outer.step([&] { inner(); });
            caught = outer.ErrorNumber();
            source = Err::current().source();
        });
    }
    EXPECT_EQ(caught, 11);
    // The error was raised without a source, and arrives with the name of the procedure that
    // passed it up.
    EXPECT_EQ(source, QStringLiteral("Owner.inner"));
}

// While the trace asks for handler lines, every local top (what the event
// loop calls) writes one, "object.procedure" with its comment; inner
// frames and a trace that does not ask write none.
TEST_F(FrameTest, LocalTopsWriteATraceLineWhileTheTraceAsksForIt)
{
    QStringList lines;
    // Records each trace call as "object|procedure|comment|flags"; the last parameter is not
    // needed.
    QELTrace::setSink([&](const QString& object, const QString& procedure, const QString& comment, int32_t flags, int) {
        lines << QStringLiteral("%1|%2|%3|%4").arg(object, procedure, comment).arg(flags);
    });
    QELBug owner;
    owner.Register(QStringLiteral("Grid"));
    // Enters a local top with an ordinary procedure inside it, so a single recorded line also
    // proves that the inner one wrote nothing.
    const auto handle = [&] {
        Proc top(owner, QStringLiteral("Grid.KeyDown"), Proc::LocalTop, QStringLiteral("F4"));
        Proc inner(owner, QStringLiteral("Grid.ButtonClick"));
    };
    for (const int32_t mask : {0, 0x10000000, traceflag::Handler, 0xFFFF}) {
        lines.clear();
        QELTrace::SetTraceFlags(mask);
        handle();
        // The expected count is worked out from the mask itself: one line if the Handler bit is
        // set, even among other bits as in 0xFFFF, and none otherwise.
        ASSERT_EQ(lines.size(), (mask & traceflag::Handler) ? 1 : 0) << mask;
        if (!lines.isEmpty()) {
            EXPECT_TRUE(lines[0].endsWith(QStringLiteral("|KeyDown|F4|2"))) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Grid"))) << lines[0].toStdString();
        }
    }
    QELTrace::SetTraceFlags(0);
    // The sink refers to the local list, so it must be removed before that list goes out of scope.
    QELTrace::setSink({});
}

TEST_F(FrameTest, LocalTopKeepsItsErrors)
{
    Owner o;
    bool escaped = false;
    {
        Proc outer(o.bug, QStringLiteral("Owner.outer"));
        outer.run([&] {
            // The try block sits inside the outer body, because an escaping error would otherwise
            // be taken by outer.run and go unnoticed. At depth 2, PassUp would normally raise
            // again; LocalTop is what stops it.
            try {
                Proc slot(o.bug, QStringLiteral("Owner.onClicked"), Proc::LocalTop);
                slot.setErrorAction(action::PassUp);
                slot.run([] { qel::raise(5); });
            } catch (...) {
                escaped = true;
            }
        });
    }
    EXPECT_FALSE(escaped);
}

// An EntryKind of 1 marks a local top and 0 an ordinary call. Neither handler nor next asks for
// LocalTop, so a 1 in their entries can only come from the request left by the pass-up.
TEST_F(FrameTest, PassedUpErrorMakesNextEnteredProcedureALocalTop)
{
    Owner o;
    uint8_t kindDuringUnwind = 0;
    uint8_t kindAfterReArm = 0;
    {
        Proc outer(o.bug, QStringLiteral("Owner.outer"));
        outer.setErrorAction(action::GoOn);
        outer.run([&] {
            outer.step([&] {
                // The inner procedure must leave within the step, so that the request is armed
                // before handler is entered.
                Proc inner(o.bug, QStringLiteral("Owner.inner"));
                inner.setErrorAction(action::PassUp);
                inner.run([] { qel::raise(5); });
            });
            // The request armed by the pass-up is taken by the next procedure...
            {
                Proc handler(o.bug, QStringLiteral("Owner.handler"));
                kindDuringUnwind = st().top()->EntryKind;
            }
            // ...and re-armed when it leaves.
            Proc next(o.bug, QStringLiteral("Owner.next"));
            kindAfterReArm = st().top()->EntryKind;
        });
    }
    EXPECT_EQ(kindDuringUnwind, 1);
    EXPECT_EQ(kindAfterReArm, 1);
    // Back at depth 1 the request was cleared.
    EXPECT_FALSE(st().LocalTopRequest);
}

TEST_F(FrameTest, DialogAnswersActOnStepsAndBodies)
{
    Owner o;
    // Retry on a step runs the step again; Ignore goes on after it.
    answers = {4, 5};
    // The first error takes answer 4 and runs the step again; the second takes 5 and goes on. That
    // gives two tries and one pass through the line after the step.
    int tries = 0, after = 0;
    {
        Proc p(o.bug, QStringLiteral("Owner.steps"));
        p.run([&] {
            p.step([&] {
                ++tries;
                qel::raise(5);
            });
            ++after;
        });
    }
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(after, 1);

    // Without steps Retry runs the body once more and Ignore leaves with the fallback.
    answers = {4, 5};
    int bodies = 0;
    int result = 0;
    {
        Proc p(o.bug, QStringLiteral("Owner.body"));
        // The error is raised directly in the body, so there is no step to resume at. Answer 4
        // starts the whole body again, and answer 5 ends run with the fallback 42.
        result = p.run(42, [&]() -> int {
            ++bodies;
            qel::raise(5);
        });
    }
    EXPECT_EQ(bodies, 2);
    EXPECT_EQ(result, 42);
}

TEST_F(FrameTest, CloseProgramAnswerShutsDownAtTheTop)
{
    Owner o;
    answer = 3;
    int32_t outerNumber = 0;
    {
        Proc outer(o.bug, QStringLiteral("Owner.outer"));
        outer.setErrorAction(action::GoOn);
        outer.run([&] {
            outer.step([&] {
                Proc inner(o.bug, QStringLiteral("Owner.inner"));
                // Inner sets no action of its own, and its error opens the dialog that is answered
                // with 3.
                inner.run([] { qel::raise(5); });
            });
        });
        // Read after run but before outer goes out of scope, while the number is still available.
        outerNumber = outer.ErrorNumber();
    }
    // The inner dialog's "Close QEL" travels up as 0x8004014D; the outer
    // procedure passes it on although it asked to go on.
    EXPECT_EQ(outerNumber, int32_t(0x8004014D));
    // One dialog for two procedures: the converted error passes through outer without asking
    // again.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(st().ShuttingDown);
    // Back at depth 1 the deferred shut-down is posted to the logon window.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), msg::ShutDown);
    EXPECT_TRUE(st().QuitStarted);
}

TEST_F(FrameTest, LevelAtTopActsOnFlags)
{
    Owner o;
    // Shutting down inside the logon window's own window procedure: direct shut-down.
    st().ShuttingDown = true;
    st().CancelPending = true;
    { Proc p(o.bug, QStringLiteral("QELLogon.WindowProc"), Proc::WndProc); }
    // The shut-down is called directly in this case, and nothing is posted; the cancel flag is
    // cleared as well.
    EXPECT_EQ(shutDowns, 1);
    EXPECT_FALSE(st().CancelPending);
    EXPECT_TRUE(posted.empty());

    // A quit requested by a failed unload becomes message 1047 once back at the top.
    SetUp();
    {
        Proc outer(o.bug, QStringLiteral("Form.outer"));
        outer.run([&] {
            // NeedCancel with a quiet action corresponds to the table row "failed unload requests
            // quit": no dialog, but QuitRequested is set.
            Proc unload(o.bug, QStringLiteral("Form.Form_Unload"), Proc::NeedCancel);
            unload.setErrorAction(action::Quiet);
            unload.run([] { qel::raise(5); });
            EXPECT_TRUE(st().QuitRequested);
            // At depth 2 the request only waits. It is turned into a message when outer leaves.
            EXPECT_TRUE(posted.empty());
        });
    }
    // Comparing the whole list also proves that the message was posted only once. The request flag
    // is cleared and QuitStarted takes its place.
    EXPECT_EQ(posted, std::vector<int>{msg::ShutDown});
    EXPECT_FALSE(st().QuitRequested);
    EXPECT_TRUE(st().QuitStarted);

    // Otherwise the top clears the cancel state.
    SetUp();
    // Both flags are set by hand, without an error, to show that leaving the top procedure is
    // enough to clear them.
    st().CancelPending = true;
    st().LocalTopRequest = true;
    { Proc p(o.bug, QStringLiteral("Form.done")); }
    EXPECT_FALSE(st().CancelPending);
    EXPECT_FALSE(st().LocalTopRequest);
    // The request taken by that top procedure is gone for good: a later
    // procedure's callees are ordinary calls again.
    {
        Proc a(o.bug, QStringLiteral("Form.a"));
        { Proc b(o.bug, QStringLiteral("Form.b")); }
        Proc c(o.bug, QStringLiteral("Form.c"));
        // If the old request had been armed again when b left, c would be entered with kind 1.
        EXPECT_EQ(st().top()->EntryKind, 0);
    }
}

TEST_F(FrameTest, LogonButtonErrorAtTopGives999)
{
    Owner o;
    int level = 0;
    {
        Proc p(o.bug, QStringLiteral("QELLogon.CmdOK_Click"));
        p.setErrorAction(action::PassUp);
        p.run([] { qel::raise(int32_t(0x80040267)); });
        // The level result is read between run and the end of the scope, since it belongs to p.
        level = p.levelResult();
    }
    EXPECT_EQ(level, 999);
}

// Recurses well past 200 calls and checks that depth, entry kinds and error routing still belong
// to the right level.
TEST_F(FrameTest, DepthStaysTrueBeyondTwoHundredCalls)
{
    Owner o;
    int deepest = 0;
    // 99 is neither of the kinds expected in these tests, so a missed assignment shows up.
    uint8_t kindAt150 = 99;
    int32_t caughtAt150 = 0;
    int32_t caughtAt2 = 0;
    // A std::function gives the lambda a name it can call itself by; it is captured by reference
    // and must outlive the recursion.
    std::function<void(int)> recurse = [&](int level) {
        const bool localTop = level == 150;
        Proc p(o.bug, QStringLiteral("Owner.recurse"), localTop ? Proc::LocalTop : Proc::None);
        // Levels 2 and 150 go on and all others pass up. The error from 250 therefore climbs to
        // 150 and stops there.
        p.setErrorAction(level == 2 || localTop ? action::GoOn : action::PassUp);
        p.run([&] {
            if (level == 250) {
                deepest = st().StackDepth;
                qel::raise(5);
            }
            if (level == 2 || localTop) {
                // The deeper call is wrapped in a step so that this level continues after the
                // error and can read its number and its own stack entry.
                p.step([&] { recurse(level + 1); });
                if (localTop) {
                    caughtAt150 = p.ErrorNumber();
                    kindAt150 = st().top()->EntryKind;
                } else {
                    caughtAt2 = p.ErrorNumber();
                }
                // Without this return the level would recurse a second time below.
                return;
            }
            recurse(level + 1);
        });
    };
    recurse(1);
    EXPECT_EQ(deepest, 250);
    // The error came up from 250 to the local top at 150, whose entry is
    // still its own after 100 deeper calls; it kept the error.
    EXPECT_EQ(caughtAt150, 5);
    EXPECT_EQ(kindAt150, 1);
    // Level 2 would have caught the error if the local top had let it through.
    EXPECT_EQ(caughtAt2, 0);
    EXPECT_EQ(st().StackDepth, 0);

    // Without the local top the error travels up all the way to level 2.
    std::function<void(int)> plain = [&](int level) {
        Proc p(o.bug, QStringLiteral("Owner.plain"));
        p.setErrorAction(level == 2 ? action::GoOn : action::PassUp);
        p.run([&] {
            if (level == 230)
                qel::raise(9);
            if (level == 2) {
                p.step([&] { plain(level + 1); });
                caughtAt2 = p.ErrorNumber();
                return;
            }
            plain(level + 1);
        });
    };
    // The same route with no stop on the way: raised at 230, passed up by each level down to 3,
    // and caught by the step at level 2. That replaces the 0 left in caughtAt2 by the first run.
    plain(1);
    EXPECT_EQ(caughtAt2, 9);
}

// The ring uses indexes 1 to 50. Fifty calls fill it without setting HistoryWrapped; call 51 goes
// back to index 1, not 0, and overwrites the oldest entry.
TEST_F(FrameTest, HistoryRingWrapsAfterFiftyCalls)
{
    Owner o;
    for (int i = 0; i < 50; ++i) {
        Proc p(o.bug, QStringLiteral("Owner.call"));
    }
    EXPECT_EQ(st().HistoryIndex, 50);
    EXPECT_FALSE(st().HistoryWrapped);
    { Proc p(o.bug, QStringLiteral("Owner.call51")); }
    EXPECT_EQ(st().HistoryIndex, 1);
    EXPECT_TRUE(st().HistoryWrapped);
    EXPECT_EQ(st().History[1].ProcName(), QStringLiteral("call51#"));

    // Procedures without history leave the ring alone.
    { Proc p(o.bug, QStringLiteral("Owner.quiet"), Proc::NoHistory); }
    EXPECT_EQ(st().HistoryIndex, 1);

    // A DoEvents marker takes a ring entry too, and wraps the same way.
    st().HistoryIndex = 50;
    // The index was moved to the last slot by hand, so one marker is enough to wrap. The marker is
    // recognised by the procedure name "0".
    QELDoEvents();
    EXPECT_EQ(st().HistoryIndex, 1);
    EXPECT_EQ(st().History[1].ProcName(), QStringLiteral("0"));
}

TEST_F(FrameTest, EntriesCarryNamesAndTimes)
{
    Owner o;
    Proc outer(o.bug, QStringLiteral("Owner.outer"), Proc::None, QStringLiteral("a comment"));
    // Refers to the entry of outer, and is used only before the next procedure is entered and
    // becomes the top.
    const CallStackEntry& e = *st().top();
    EXPECT_EQ(e.ObjectName, o.bug.obj());
    EXPECT_EQ(e.ProcName(), QStringLiteral("outer"));
    EXPECT_EQ(e.ModuleName(), QString());
    EXPECT_EQ(e.Comment, QStringLiteral("a comment"));
    // Only the form of the time is checked, two digits each for hours, minutes and seconds, since
    // the value changes with each run.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(e.EntryTime()).hasMatch());
    EXPECT_EQ(e.ErrorText(), QStringLiteral("0"));
    EXPECT_TRUE(o.bug.obj().startsWith(QStringLiteral("Owner [")));
    EXPECT_TRUE(o.bug.obj().endsWith(QStringLiteral("] ")));

    // A module procedure has no owning object. Its module name comes from the part before the dot,
    // which stays empty for an object's procedure such as outer.
    Proc m(Proc::Module, QStringLiteral("UIGlobal.GenUID"));
    EXPECT_TRUE(st().top()->IsModule);
    EXPECT_EQ(st().top()->ModuleName(), QStringLiteral("UIGlobal"));
    EXPECT_EQ(st().top()->ProcName(), QStringLiteral("GenUID"));
    EXPECT_EQ(st().top()->ObjectName, QString());
}

TEST_F(FrameTest, ForeignExceptionsBecomeInternalErrors)
{
    Owner o;
    Proc p(o.bug, QStringLiteral("Owner.work"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Not a qel Error, so it has no number of its own; it gets err::InternalError, and its
        // what() text becomes the description.
        p.step([] { throw std::runtime_error("boom"); });
        EXPECT_EQ(p.ErrorNumber(), err::InternalError);
        EXPECT_EQ(p.ErrorDescription(), QStringLiteral("boom"));
    });
}

TEST_F(FrameTest, DoEventsRaisesWhileShuttingDown)
{
    QELDoEvents();   // nothing pending: no error
    EXPECT_EQ(st().StackDepth, 0);
    EXPECT_EQ(st().DoEventsDepth, 0);

    st().ShuttingDown = true;
    // Caught by hand instead of with EXPECT_THROW, so that number and source can be checked.
    try {
        QELDoEvents();
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), int32_t(0x8004014D));
        EXPECT_EQ(e.source(), QStringLiteral("QELDoEvents"));
    }
    // Both depths must be back at 0 although the call ended with an exception; otherwise later
    // calls would start at the wrong level.
    EXPECT_EQ(st().StackDepth, 0);
    EXPECT_EQ(st().DoEventsDepth, 0);
}

TEST_F(FrameTest, RaiseShutdownErrorOnlyWhenAFlagIsSet)
{
    QELBug bug;
    EXPECT_NO_THROW(bug.RaiseShutdownError());
    st().CancelPending = true;
    EXPECT_THROW(bug.RaiseShutdownError(), Error);
    // Cleared so that the next error can only be due to ShuttingDown.
    st().CancelPending = false;
    st().ShuttingDown = true;
    try {
        bug.RaiseShutdownError();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), int32_t(0x8004014D));
        EXPECT_EQ(e.source(), QStringLiteral("QELBug"));
    }
}

// The error is thrown directly in the scope, not through run, so only the destructor of p can pop
// the stack during unwinding. The history entry is still there afterwards.
TEST_F(FrameTest, StackIsPoppedOnEveryWayOut)
{
    Owner o;
    try {
        Proc p(o.bug, QStringLiteral("Owner.raw"));
        EXPECT_EQ(st().StackDepth, 1);
        throw Error(5);
    } catch (const Error&) {
    }
    EXPECT_EQ(st().StackDepth, 0);
    EXPECT_EQ(st().History[std::size_t(st().HistoryIndex)].ProcName(), QStringLiteral("raw#"));
}

TEST_F(FrameTest, StrayExceptionAtTheEventDispatchIsHandledAsALocalTop)
{
    QObject receiver;
    answer = 5;
    try {
        throw Error(13, QStringLiteral("Grid"), QStringLiteral("Type mismatch"));
    } catch (...) {
        // The call receives no exception object, yet the prompt shows the error's text, so it must
        // be made inside the catch block while the exception is still current.
        EXPECT_NO_THROW(qel::Application::handleStrayException(&receiver));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Error #13. Type mismatch in Grid QObject.event"));
    EXPECT_EQ(st().StackDepth, 0);

    // Even "pass to the caller" stops there.
    answer = 2;
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        // The receiver may be null here, and an exception of a foreign type must not escape
        // either.
        EXPECT_NO_THROW(qel::Application::handleStrayException(nullptr));
    }
    EXPECT_EQ(st().StackDepth, 0);
}

}  // namespace
