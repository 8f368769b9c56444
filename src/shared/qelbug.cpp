/*
 * Keeps one process-wide call stack and call history and turns a caught error into a decision. A
 * Proc pushes an entry on construction through its own QELBug. When run() or step() catches an
 * error, decide() stores it in Err, HandleError() picks the decision, and exitLabel() calls
 * Level() and may rethrow to the caller. Level() must run before Leave(), because it acts on the
 * depth while the frame still counts. The flags in BugState link the frames: one frame sets them,
 * outer frames react to them, and the outermost one, at depth 1, starts the shutdown or ends a
 * cancellation.
 */
#include "shared/qelbug.h"

#include "platform/object.h"
#include "shared/errordialog.h"
#include "shared/qeltrace.h"
#include "shared/uiglobal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>

#include <atomic>
#include <ctime>

namespace qel {

namespace {

Error& currentError()
{
    static Error e;
    return e;
}

// Numbers for owners registered by type name alone start at 1073741824. Relaxed ordering is
// enough, since the counter has to hand out distinct values and orders no other data.
std::atomic<uint32_t> g_registerIdentity{1u << 30};

// Seconds since the epoch from the coarse clock: a frame only needs the
// second of entry, and this is far cheaper than a formatted time.
int64_t nowSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return int64_t(ts.tv_sec);
}

QString formatTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// Splits at the last dot: "Foo.Save" has it at index 3 and gives 4, the start of "Save". Text
// without a dot gives 0, so the whole text is the procedure name.
int16_t procOffsetOf(const QString& source)
{
    const qsizetype dot = source.lastIndexOf(QLatin1Char('.'));
    return int16_t(dot < 0 ? 0 : dot + 1);
}

}  // namespace

// ---------------------------------------------------------------- Err

const Error& Err::current()
{
    return currentError();
}

void Err::set(const Error& e)
{
    currentError() = e;
}

void Err::clear()
{
    currentError() = Error();
}

// ---------------------------------------------------------------- entries

QString CallStackEntry::ProcName() const
{
    return source.mid(procOffset);
}

QString CallStackEntry::ModuleName() const
{
    // Minus 1 drops the dot: offset 4 in "Foo.Save" leaves "Foo". The qMax matters at offset 0,
    // because left(-1) would return the whole string instead of an empty one.
    return IsModule ? source.left(qMax(0, procOffset - 1)) : QString();
}

QString CallStackEntry::EntryTime() const
{
    return formatTime(entrySeconds);
}

QString CallStackEntry::ErrorText() const
{
    return errorText.isEmpty() ? QStringLiteral("0") : errorText;
}

QString HistoryEntry::ProcName() const
{
    if (isDoEvents)
        return returned ? QStringLiteral("0#") : QStringLiteral("0");
    QString name = source.mid(procOffset);
    if (returned)
        name += QLatin1Char('#');
    return name;
}

QString HistoryEntry::ModuleName() const
{
    return IsModule ? source.left(qMax(0, procOffset - 1)) : QString();
}

QString HistoryEntry::EntryTime() const
{
    return formatTime(entrySeconds);
}

QString HistoryEntry::Errors() const
{
    return errors.isEmpty() ? QStringLiteral("0") : errors;
}

// ---------------------------------------------------------------- state

BugState::BugState()
{
    CallStack.resize(StackSize + 1);
}

// The pointer goes into the vector, so it must not be kept across a push, which can grow and move
// the entries.
const CallStackEntry* BugState::top() const
{
    return StackDepth > 0 ? &CallStack[std::size_t(StackDepth)] : nullptr;
}

void BugState::reset()
{
    *this = BugState();
}

BugState& QELBug::state()
{
    static BugState s;
    return s;
}

// ---------------------------------------------------------------- QELBug

QELBug::~QELBug()
{
    // An explicit Leave() has already cleared m_entered, so the destructor doesn't pop a second
    // entry, which would belong to the caller.
    if (!m_entered)
        return;
    if (m_registered)
        Destroy();
    else
        Leave();
}

// Registering pushes no stack entry. m_registered makes Leave() return at once, so an owner's
// tracker lends its description to the frames and doesn't pop anything itself.
void QELBug::Register(const Object& owner)
{
    m_obj = owner.typeName() + QStringLiteral(" [") + QString::number(owner.identity()) + QStringLiteral("] ");
    m_registered = true;
    m_entered = true;
}

void QELBug::Register(const QString& typeName)
{
    const uint32_t id = g_registerIdentity.fetch_add(1, std::memory_order_relaxed);
    m_obj = typeName + QStringLiteral(" [") + QString::number(id) + QStringLiteral("] ");
    m_registered = true;
    m_entered = true;
}

// Adds the stack entry and, if wanted, the history entry of one call. Both get the same data, and
// HistoryRef ties them together so that later errors and the return can be noted in the history
// too.
void QELBug::push(const QString& oSource, const QString& sContext, bool LocalTopLevel, const QString& sComment,
                  bool HistoryEnabled, bool module)
{
    BugState& st = state();
    const int64_t now = nowSeconds();

    ++st.StackDepth;
    // The vector starts with 201 entries for indexes 0 to 200. Depth 201 is the first to grow it,
    // to 202.
    if (std::size_t(st.StackDepth) >= st.CallStack.size())
        st.CallStack.resize(std::size_t(st.StackDepth) + 1);

    if (HistoryEnabled) {
        // The ring uses slots 1 to 50, and after 50 it goes on at 1. Slot 0 stays free because a
        // HistoryRef of 0 means that the call was not recorded.
        if (st.HistoryIndex < BugState::HistorySize) {
            ++st.HistoryIndex;
        } else {
            st.HistoryIndex = 1;
            st.HistoryWrapped = true;
        }
    }

    uint8_t kind = 0;
    if (LocalTopLevel) {
        // A pending request is used up by the next procedure entered without LocalTopLevel.
        // LocalTopTaken remembers this so that Leave() can arm it again.
        kind = 1;
    } else if (st.LocalTopRequest) {
        kind = 1;
        st.LocalTopRequest = false;
        st.LocalTopTaken = true;
    }

    // sContext is either the procedure name alone or "Module.Procedure".
    const int16_t offset = procOffsetOf(sContext);

    if (HistoryEnabled) {
        // The slot may still hold an older call, so every field is written, including the error
        // list and the returned mark.
        HistoryEntry& h = st.History[std::size_t(st.HistoryIndex)];
        h.entrySeconds = now;
        h.Depth = int16_t(st.StackDepth);
        h.source = sContext;
        h.procOffset = offset;
        h.errors.clear();
        h.Comment = sComment;
        h.isDoEvents = false;
        h.returned = false;
        h.IsModule = module;
        h.ObjectName = module ? QString() : oSource;
        if (module && offset == 0) {
            // A module procedure given without its module: keep the module.
            h.source = oSource + QLatin1Char('.') + sContext;
            h.procOffset = int16_t(oSource.size() + 1);
        }
        m_historyRef = int16_t(st.HistoryIndex);
    } else {
        m_historyRef = 0;
    }

    CallStackEntry& e = st.CallStack[std::size_t(st.StackDepth)];
    e.EntryKind = kind;
    e.entrySeconds = now;
    e.source = sContext;
    e.procOffset = offset;
    e.errorText.clear();
    e.Comment = sComment;
    e.IsModule = module;
    e.ObjectName = module ? QString() : oSource;
    // With oSource "Foo" and sContext "Save", source becomes "Foo.Save" and the offset 4, just as
    // if the full name had been given.
    if (module && offset == 0) {
        e.source = oSource + QLatin1Char('.') + sContext;
        e.procOffset = int16_t(oSource.size() + 1);
    }
    e.HistoryRef = m_historyRef;

    if (module)
        m_historyModule = HistoryEnabled;
    else
        m_historyObject = HistoryEnabled;
    m_lastWasModule = module;
    m_entered = true;
}

void QELBug::Enter(const QString& oSource, const QString& sContext, bool LocalTopLevel, const QString& sComment,
                   bool HistoryEnabled)
{
    push(oSource, sContext, LocalTopLevel, sComment, HistoryEnabled, false);
}

void QELBug::EnterM(const QString& oSource, const QString& sContext, bool LocalTopLevel, const QString& sComment,
                    bool HistoryEnabled)
{
    push(oSource, sContext, LocalTopLevel, sComment, HistoryEnabled, true);
}

// Pops whatever entry is on top, so frames have to leave in the reverse order of entering. Scoped
// Proc objects ensure this.
void QELBug::Leave()
{
    if (m_registered)
        return;
    BugState& st = state();
    // The depth can already be 0 here if reset() ran while a frame was alive, and it must not
    // become negative.
    if (m_entered && st.StackDepth > 0) {
        const CallStackEntry& topEntry = st.CallStack[std::size_t(st.StackDepth)];
        const bool history = topEntry.IsModule ? m_historyModule : m_historyObject;
        if (history && topEntry.HistoryRef > 0)
            st.History[std::size_t(topEntry.HistoryRef)].returned = true;
        --st.StackDepth;
    }
    m_entered = false;
    // Hands a taken request on, so the next procedure entered becomes a local top as well. This
    // goes on until Level() clears both flags at depth 1.
    if (st.LocalTopTaken && !st.LocalTopRequest) {
        st.LocalTopRequest = true;
        st.LocalTopTaken = false;
    }
}

void QELBug::Destroy()
{
    if (m_registered)
        m_entered = false;
}

void QELBug::setErrorAction(int32_t a)
{
    m_errorAction = a;
    // Clears an earlier number so that a test of ErrorNumber() after a step sees just the errors
    // raised from here on.
    if (a == action::GoOn)
        m_errorNumber = 0;
}

void QELBug::SaveError()
{
    const Error& e = Err::current();
    m_errorDescription = e.description();
    m_errorNumber = e.number();
    if (m_errorLine == 0)
        return;
    BugState& st = state();
    if (st.StackDepth <= 0)
        return;
    const QString text = QString::number(m_errorLine) + QLatin1Char('(') + QString::number(m_errorNumber)
        + QLatin1Char(')');
    CallStackEntry& topEntry = st.CallStack[std::size_t(st.StackDepth)];
    topEntry.errorText = text;
    const bool history = topEntry.IsModule ? m_historyModule : m_historyObject;
    if (history && topEntry.HistoryRef > 0) {
        HistoryEntry& h = st.History[std::size_t(topEntry.HistoryRef)];
        h.errors = h.errors.isEmpty() ? text : h.errors + QLatin1Char(',') + text;
    }
}

// The order of the checks counts: a fatal error comes first, then a shutdown or cancellation under
// way, then an error dialog already open, and last the action the procedure chose.
int32_t QELBug::HandleError(bool Resumed, bool mNeedCancel)
{
    BugState& st = state();
    SaveError();
    if (mNeedCancel && !st.Closing)
        st.QuitRequested = true;

    if (m_errorNumber == err::FatalCrash) {
        st.ShuttingDown = true;
        m_errorNumber = err::ShuttingDown;
        st.LocalTopRequest = true;
        return decision::PassUp;
    }

    // Overrides the procedure's own action, so that frames unwind without a dialog. Clean-up
    // frames instead skip the error while closing, unless quitting is still requested.
    if (st.ShuttingDown || st.CancelPending)
        m_errorAction = (Resumed && st.Closing && !st.QuitRequested) ? action::GoOn : action::PassUp;

    // An error raised while an error dialog is open doesn't open a second one. It cancels the
    // running operation and passes up.
    if (st.ErrorDialogDepth > 0 && m_errorAction == action::Dialog) {
        st.CancelPending = true;
        m_errorNumber = err::Cancelled;
        st.LocalTopRequest = true;
        st.NestedErrorCancel = true;
        return decision::PassUp;
    }

    switch (m_errorAction) {
    case action::Retry:
        return decision::Retry;
    case action::GoOn:
        return decision::Next;
    case action::PassUp:
        // The next procedure entered, for example by clean-up code during the unwinding, becomes a
        // local top and so doesn't raise to its caller.
        st.LocalTopRequest = true;
        return decision::PassUp;
    case action::DialogNoSource:
        // The answer is returned as the decision without setting any flag. A 3 therefore makes
        // leaveOnDecision() shut down directly.
        return ErrorDialog::ShowErrorDialog(QString(), -1, false, ErrorDialog::TrackerMode);
    // Number 5 becomes 0x800403EC, which is 0x800403E7 + 5 and negative as int32_t.
    case action::CancelRange:
        // Ordinary (positive) numbers move into the cancel range; a number that
        // already is an object error stays as it is instead of overflowing.
        if (m_errorNumber >= 0)
            m_errorNumber = int32_t(int64_t(err::Cancelled) + int64_t(m_errorNumber));
        st.LocalTopRequest = true;
        return decision::PassUp;
    case action::Quiet:
        return decision::Quiet;
    default:
        break;
    }

    // 32 and any other action: the error dialog with the line in the source.
    if (m_errorLine != 0)
        m_errorSource = m_errorSource + QLatin1Char(':') + QString::number(m_errorLine);
    const int32_t answer = ErrorDialog::ShowErrorDialog(m_errorSource, -1, false, ErrorDialog::TrackerMode);
    if (m_errorAction != action::Dialog)
        return answer;

    int32_t result;
    // Answers 3 and 2 both become a pass up and differ in the flag they set. The shutdown itself
    // is left to Level() at depth 1, once the callers have unwound.
    if (answer == 3) {
        st.ShuttingDown = true;
        m_errorNumber = err::ShuttingDown;
        st.LocalTopRequest = true;
        result = decision::PassUp;
    } else if (answer == 2) {
        st.CancelPending = true;
        m_errorNumber = err::Cancelled;
        st.LocalTopRequest = true;
        result = decision::PassUp;
    } else {
        st.CancelPending = false;
        result = answer;
    }
    if (UIGlobal::hooks().clearStatus)
        UIGlobal::hooks().clearStatus();
    return result;
}

int QELBug::Level(bool WndProc)
{
    BugState& st = state();
    const int depth = st.StackDepth;
    if (depth != 1)
        return depth;
    // Clearing the request keeps later exits from posting the message again. If a cancellation is
    // pending as well, the last branch ends that first, and the request waits for the next exit at
    // depth 1.
    if (st.QuitRequested && !st.CancelPending) {
        st.QuitRequested = false;
        st.QuitStarted = true;
        UIGlobal::PostMessage(msg::ShutDown);
    } else if (st.ShuttingDown && !st.QuitRequested) {
        if (WndProc) {
            UIGlobal::ShutDown();
            st.CancelPending = false;
        } else {
            st.QuitStarted = true;
            UIGlobal::PostMessage(msg::ShutDown);
        }
    } else {
        st.CancelPending = false;
        st.LocalTopRequest = false;
        // A request the top procedure took must not be re-armed by its own
        // Leave, or every later procedure would become a local top.
        st.LocalTopTaken = false;
        if (m_errorSource.contains(QLatin1String("QELLogon.CmdOK_Click"), Qt::CaseInsensitive))
            return 999;
    }
    return depth;
}

bool QELBug::LocalLevel() const
{
    // Any kind but 0 counts, so a DoEvents marker on top is a local level too.
    const CallStackEntry* t = state().top();
    return t && t->EntryKind != 0;
}

void QELBug::RaiseShutdownError() const
{
    const BugState& st = state();
    if (st.ShuttingDown || st.CancelPending)
        throw Error(err::ShuttingDown, QStringLiteral("QELBug"));
}

void QELBug::GenerateError(int32_t number, const QString& source, const QString& description) const
{
    throw Error(number, source, description);
}

void QELBug::Trace(const QString& comment, int32_t flags) const
{
    if ((flags & QELTrace::TraceFlags()) == 0)
        return;
    const CallStackEntry* t = state().top();
    if (!m_entered || !t) {
        QELTrace::TraceLine(QStringLiteral("Unknown"), QStringLiteral("Unknown"), comment, flags);
        return;
    }
    // In entries made by push() one of the two names is empty: ObjectName for module procedures,
    // ModuleName() for object procedures.
    QELTrace::TraceLine(t->ObjectName + t->ModuleName(), t->ProcName(), comment, flags);
}

// ---------------------------------------------------------------- DoEvents, ShutDown

void QELDoEvents(QEventLoop::ProcessEventsFlags flags)
{
    // The marker raises the depth, so a slot run from the event loop isn't taken for the outermost
    // procedure. Called at depth 1, the marker is 2 and the slot 3, and the slot's Level() leaves
    // the flags alone.
    BugState& st = QELBug::state();
    ++st.DoEventsDepth;
    ++st.StackDepth;
    if (std::size_t(st.StackDepth) >= st.CallStack.size())
        st.CallStack.resize(std::size_t(st.StackDepth) + 1);
    if (st.HistoryIndex < BugState::HistorySize) {
        ++st.HistoryIndex;
    } else {
        st.HistoryIndex = 1;
        st.HistoryWrapped = true;
    }
    const int64_t now = nowSeconds();
    static const QString kName = QStringLiteral("QELDoEvents");
    CallStackEntry& e = st.CallStack[std::size_t(st.StackDepth)];
    e.EntryKind = 2;
    e.entrySeconds = now;
    e.Comment.clear();
    e.source = kName + QLatin1Char('.') + kName;
    e.procOffset = int16_t(kName.size() + 1);
    e.IsModule = true;
    e.ObjectName = kName;
    e.errorText.clear();
    e.HistoryRef = int16_t(st.HistoryIndex);
    HistoryEntry& h = st.History[std::size_t(st.HistoryIndex)];
    h.entrySeconds = now;
    h.Depth = int16_t(st.StackDepth);
    h.source.clear();
    h.procOffset = 0;
    h.isDoEvents = true;
    h.returned = false;
    h.IsModule = false;
    h.ObjectName.clear();
    h.Comment.clear();
    h.errors.clear();

    // Handlers run here can push entries and grow the vector, so the reference e must not be used
    // after this call.
    QCoreApplication::processEvents(flags);

    if (st.StackDepth > 0)
        --st.StackDepth;
    --st.DoEventsDepth;
    // Checked after the marker is popped, so the error is raised with the calling procedure back
    // on top of the stack.
    if (st.ShuttingDown || st.CancelPending)
        throw Error(err::ShuttingDown, QStringLiteral("QELDoEvents"));
}

void UIGlobal::ShutDown()
{
    // An installed hook replaces the whole default, including the setting of Closing.
    if (hooks().shutDown) {
        hooks().shutDown();
        return;
    }
    QELBug::state().Closing = true;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

// ---------------------------------------------------------------- Proc

Proc::Proc(QELBug& owner, const QString& source, unsigned flags, const QString& comment)
    : m_source(source), m_flags(flags)
{
    m_bug.Enter(owner.obj(), source, flags & LocalTop, comment, !(flags & NoHistory));
    // Has to follow Enter, because Trace() takes the names from the top entry.
    traceHandler(comment);
}

// source needs its module part. "Save" alone would be stored as ".Save", since the module name
// handed to EnterM is empty.
Proc::Proc(ModuleTag, const QString& source, unsigned flags, const QString& comment)
    : m_source(source), m_flags(flags)
{
    // The module name is the part of source before the procedure name: the
    // entry keeps the whole text, so no module text is cut out here.
    m_bug.EnterM(QString(), source, flags & LocalTop, comment, !(flags & NoHistory));
    traceHandler(comment);
}

void Proc::traceHandler(const QString& comment) const
{
    // What the event loop runs, one line each while the trace asks for it.
    if ((m_flags & LocalTop) && (QELTrace::TraceFlags() & traceflag::Handler))
        m_bug.Trace(comment, traceflag::Handler);
}

Proc::~Proc()
{
    // Reached when no exitLabel() ran, as in a frame that never calls run(). Level() can call
    // hooks, and an exception leaving a destructor would end the program, so it is caught here.
    if (!m_exited) {
        try {
            m_exited = true;
            m_levelResult = m_bug.Level(m_flags & WndProc);
        } catch (...) {
            qel::reportIgnoredError();
        }
    }
    m_bug.Leave();
}

int32_t Proc::decide(const Error& e, int line)
{
    // Must come before HandleError(), whose SaveError() reads the number and description back from
    // Err.
    Err::set(e);
    m_bug.setErrorSource(m_source);
    m_bug.setErrorLine(line);
    m_lastDecision = m_bug.HandleError(m_flags & Resumed, m_flags & NeedCancel);
    return m_lastDecision;
}

// step() repeats itself on Retry and doesn't unwind with it, so a Retry seen here comes from an
// error raised outside the steps.
bool Proc::handleInRun(int32_t d)
{
    // Without steps, Retry runs the whole body once more.
    return d == decision::Retry;
}

void Proc::leaveOnDecision(int32_t d)
{
    if (d == decision::ShutDown)
        UIGlobal::ShutDown();
    exitLabel(d);
}

void Proc::exitLabel(int32_t d)
{
    if (m_exited)
        return;
    // Set before Level() and the throw, so that the destructor doesn't repeat the bookkeeping. A
    // pass up at depth 3 in an ordinary frame throws, while at depth 1 run() returns its fallback.
    m_exited = true;
    m_levelResult = m_bug.Level(m_flags & WndProc);
    // 999 is the logon button's own error at depth 1, never a deeper level.
    if (d == decision::PassUp && m_levelResult > 1 && m_levelResult != 999 && !m_bug.LocalLevel())
        throw Error(m_bug.ErrorNumber(), m_bug.ErrorSource(), m_bug.ErrorDescription());
}

}  // namespace qel
