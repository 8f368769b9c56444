// The error tracker and the procedure error frame.
//
// The local tops of the programs (slots, event overrides, callbacks) and the
// procedures whose error action decides something run inside a frame
// (qel::Proc); the plain C++ below them throws and lets errors pass. A frame
// keeps a process-wide call stack and a ring of the last 50 calls, and decides
// in one place what an error does: retry, go on with the next step, pass to the
// caller, show the error dialog, leave quietly or shut the program down. The
// program-wide states shutting down, cancel pending, closing and quit
// requested travel through the call chain so that, once one is set, every
// level unwinds without further dialogs.
//
//     bool Foo::Save()
//     {
//         qel::Proc p(m_bug, QStringLiteral("Foo.Save"));   // enter; leaves on every way out
//         p.setErrorAction(action::GoOn);                    // failing steps are skipped
//         return p.run(false, [&] {
//             p.step([&] { writeHeader(); });                 // guarded step
//             if (p.ErrorNumber() != 0) { ... }               // did it fail?
//             p.step([&] { writeRows(); });
//             return true;
//         });
//     }
//
// Slots and event overrides are entry points from outside the program's own
// code: they pass Proc::LocalTop and never let an exception out.
#pragma once

#include "platform/error.h"

#include <QtCore/QEventLoop>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <source_location>
#include <vector>

namespace qel {

class Object;

// The current error, as the error dialog and handlers read it.
class Err {
public:
    static const Error& current();
    static void set(const Error& e);
    static void clear();
};

// Error actions of a procedure.
namespace action {
constexpr int32_t Retry = 1;          // retry the failing statement
constexpr int32_t GoOn = 2;           // go on with the next statement
constexpr int32_t PassUp = 4;         // pass the error to the caller
constexpr int32_t DialogNoSource = 8; // error dialog with an empty source
constexpr int32_t CancelRange = 16;   // number + 0x800403E7, then pass up
constexpr int32_t Dialog = 32;        // central error dialog (default)
constexpr int32_t Quiet = 64;         // leave quietly
}  // namespace action

// Results of HandleError: what the handler piece does next.
namespace decision {
constexpr int32_t PassUp = 2;      // resume at the exit label; the exit raises to the caller
constexpr int32_t ShutDown = 3;    // UIGlobal.ShutDown, leave
constexpr int32_t Retry = 4;       // retry the failing step
constexpr int32_t Next = 5;        // go on with the next step
constexpr int32_t Quiet = 7;       // leave quietly
}  // namespace decision

struct CallStackEntry {
    uint8_t EntryKind = 0;   // 0 ordinary call, 1 local top level, 2 DoEvents marker
    QString ObjectName;      // owner's description; empty for module procedures
    QString source;          // "Module.Procedure" as given at entry
    int16_t procOffset = 0;  // where the procedure name starts in source
    bool IsModule = false;
    QString Comment;
    int64_t entrySeconds = 0;   // seconds since the epoch
    QString errorText;          // empty until an error is saved
    int16_t HistoryRef = 0;

    QString ProcName() const;     // procedure name
    QString ModuleName() const;   // module name for module procedures, else ""
    QString EntryTime() const;    // "HH:MM:SS"
    QString ErrorText() const;    // "0" or "12(5)"
};

struct HistoryEntry {
    int16_t Depth = 0;
    QString ObjectName;
    QString source;
    int16_t procOffset = 0;
    bool IsModule = false;
    bool isDoEvents = false;
    bool returned = false;
    QString Comment;
    int64_t entrySeconds = 0;
    QString errors;   // empty until the first error

    QString ProcName() const;     // "#" appended once the call returned; "0" for a DoEvents marker
    QString ModuleName() const;
    QString EntryTime() const;
    QString Errors() const;       // "0" or "12(5),14(91)"
};

// Program-wide state of the error frame, all zero at start.
struct BugState {
    static constexpr int StackSize = 200;
    static constexpr int HistorySize = 50;

    // The call stack holds every live call; the depth is always true, also
    // beyond 200 nested calls (reports show the first 200).
    std::vector<CallStackEntry> CallStack;   // index 1..StackDepth, entry 0 unused
    int StackDepth = 0;
    std::array<HistoryEntry, HistorySize + 1> History;   // ring 1..50
    int HistoryIndex = 0;
    bool HistoryWrapped = false;
    int DoEventsDepth = 0;
    bool ShuttingDown = false;
    bool CancelPending = false;
    bool Closing = false;
    bool QuitRequested = false;
    bool QuitStarted = false;
    bool LocalTopRequest = false;
    bool LocalTopTaken = false;
    bool NestedErrorCancel = false;
    int ErrorDialogDepth = 0;

    BugState();
    const CallStackEntry* top() const;   // nullptr at depth 0
    // Back to the start state (tests, and a new session of a test program).
    void reset();
};

class QELBug {
public:
    QELBug() = default;
    QELBug(const QELBug&) = delete;
    QELBug& operator=(const QELBug&) = delete;
    ~QELBug();

    static BugState& state();

    // Names the owner: its type name, " [", an identity number and "] ".
    void Register(const Object& owner);
    void Register(const QString& typeName);
    // The registered owner's description (the public variable obj).
    const QString& obj() const { return m_obj; }

    void Enter(const QString& oSource, const QString& sContext, bool LocalTopLevel = false,
               const QString& sComment = QString(), bool HistoryEnabled = true);
    void EnterM(const QString& oSource, const QString& sContext, bool LocalTopLevel = false,
                const QString& sComment = QString(), bool HistoryEnabled = true);
    void Leave();
    void Destroy();

    void SaveError();
    int32_t HandleError(bool Resumed = false, bool mNeedCancel = false);
    int Level(bool WndProc = false);
    bool LocalLevel() const;
    void RaiseShutdownError() const;
    [[noreturn]] void GenerateError(int32_t number, const QString& source, const QString& description) const;
    void Trace(const QString& comment, int32_t flags) const;

    int16_t ErrorLine() const { return m_errorLine; }
    void setErrorLine(int line) { m_errorLine = int16_t(line); }
    const QString& ErrorSource() const { return m_errorSource; }
    void setErrorSource(const QString& s) { m_errorSource = s; }
    int32_t ErrorAction() const { return m_errorAction; }
    void setErrorAction(int32_t a);   // 2 also clears ErrorNumber
    void ErrorActionOnly(int32_t a) { m_errorAction = a; }
    int32_t ErrorNumber() const { return m_errorNumber; }
    void setErrorNumber(int32_t n) { m_errorNumber = n; }
    const QString& ErrorDescription() const { return m_errorDescription; }
    void setErrorDescription(const QString& d) { m_errorDescription = d; }

    bool entered() const { return m_entered; }
    bool registered() const { return m_registered; }

private:
    void push(const QString& oSource, const QString& sContext, bool LocalTopLevel, const QString& sComment,
              bool HistoryEnabled, bool module);

    QString m_obj;
    int32_t m_errorNumber = 0;
    QString m_errorDescription;
    QString m_errorSource;
    int16_t m_errorLine = 0;
    int32_t m_errorAction = action::Dialog;
    bool m_entered = false;
    bool m_registered = false;
    bool m_historyObject = true;   // HistoryEnabled of Enter
    bool m_historyModule = true;   // HistoryEnabled of EnterM
    bool m_lastWasModule = false;
    int16_t m_historyRef = 0;
};

// UIGlobal.QELDoEvents: lets the message loop run once as an entry of the
// call stack; afterwards raises 0x8004014D (source "QELDoEvents") when the
// program is shutting down or an operation is being cancelled. A wait that
// must not take the user's keys and clicks (a restore under way) passes
// QEventLoop::ExcludeUserInputEvents.
void QELDoEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// The frame of one procedure: Enter on construction, the decision on an error
// inside run()/step(), the exit bookkeeping (Level) on every way out, Leave on
// destruction.
class Proc {
public:
    enum Flag : unsigned {
        None = 0,
        LocalTop = 1,     // entry point called from outside the program's own code
        NoHistory = 2,    // not recorded in the ring of the last calls
        Resumed = 4,      // clean-up code: while closing, errors are skipped
        NeedCancel = 8,   // an unload handler: a failure requests quitting
        WndProc = 16,     // the logon window's window procedure
    };
    struct ModuleTag {};
    static constexpr ModuleTag Module{};

    // A procedure of an object: source is "Class.Procedure".
    Proc(QELBug& owner, const QString& source, unsigned flags = None, const QString& comment = QString());
    // A procedure of a code module: source is "Module.Procedure".
    Proc(ModuleTag, const QString& source, unsigned flags = None, const QString& comment = QString());
    Proc(const Proc&) = delete;
    Proc& operator=(const Proc&) = delete;
    ~Proc();

    QELBug& bug() { return m_bug; }
    int32_t ErrorNumber() const { return m_bug.ErrorNumber(); }
    void setErrorNumber(int32_t n) { m_bug.setErrorNumber(n); }
    const QString& ErrorDescription() const { return m_bug.ErrorDescription(); }
    void setErrorAction(int32_t a) { m_bug.setErrorAction(a); }
    int32_t ErrorAction() const { return m_bug.ErrorAction(); }
    void RaiseShutdownError() const { m_bug.RaiseShutdownError(); }
    // The decision taken for the last error of this procedure (0 when none).
    int32_t lastDecision() const { return m_lastDecision; }
    // What Level answered at the exit (999: the logon button's error reached the top).
    int levelResult() const { return m_levelResult; }

    // Runs the body. An error escaping it is decided: Retry runs the body once
    // more, pass-to-caller raises it to the caller (depth above 1, not a local
    // top), every other decision leaves with the fallback value.
    template <class T, class F>
    T run(T fallback, F&& body);
    template <class F>
    void run(F&& body);

    // A guarded step: on an error the decision Retry runs the step again,
    // Next goes on after it (ErrorNumber stays set), every other decision
    // leaves the procedure through run().
    template <class F>
    void step(F&& f, std::source_location where = std::source_location::current());
    template <class T, class F>
    T step(T fallback, F&& f, std::source_location where = std::source_location::current());

private:
    struct Unwind {
        const Proc* proc;
        int32_t decision;
    };

    // A local top writes its trace line (traceflag::Handler) while the trace asks for it.
    void traceHandler(const QString& comment) const;
    int32_t decide(const Error& e, int line);   // HandleError for one caught error
    // The exit label: bookkeeping on every way out; raises to the caller
    // after a pass-to-caller decision at depth above 1 outside a local top.
    void exitLabel(int32_t decision);
    void leaveOnDecision(int32_t decision);   // 3: shut down; then exitLabel
    bool handleInRun(int32_t decision);       // true: run the body again

    QELBug m_bug;
    QString m_source;
    unsigned m_flags;
    bool m_inRun = false;
    bool m_exited = false;
    int32_t m_lastDecision = 0;
    int m_levelResult = 0;
};

template <class T, class F>
T Proc::run(T fallback, F&& body)
{
    m_inRun = true;
    for (;;) {
        int32_t d = 0;
        try {
            T result = body();
            m_inRun = false;
            exitLabel(0);
            return result;
        } catch (const Unwind& u) {
            if (u.proc != this)
                throw;
            d = u.decision;
        } catch (...) {
            d = decide(Error::fromCurrentException(), 0);
        }
        if (handleInRun(d))
            continue;
        m_inRun = false;
        leaveOnDecision(d);
        return fallback;
    }
}

template <class F>
void Proc::run(F&& body)
{
    run(0, [&] {
        body();
        return 0;
    });
}

template <class F>
void Proc::step(F&& f, std::source_location where)
{
    for (;;) {
        try {
            f();
            return;
        } catch (const Unwind&) {
            throw;
        } catch (...) {
            int32_t d = decide(Error::fromCurrentException(), int(where.line()));
            if (d == decision::Retry)
                continue;
            if (d == decision::Next)
                return;
            if (!m_inRun)   // a step outside run() can only pass the error on
                throw Error(m_bug.ErrorNumber(), m_bug.ErrorSource(), m_bug.ErrorDescription());
            throw Unwind{this, d};
        }
    }
}

template <class T, class F>
T Proc::step(T fallback, F&& f, std::source_location where)
{
    T result = fallback;
    step([&] { result = f(); }, where);
    return result;
}

}  // namespace qel
