/*
 * Runs long work on the calling thread inside a modal dialog and turns a job's failure into a
 * plain return value. The processor's calls wrap their work in a lambda for runJob; the window
 * emits Execute once it is up, so the job runs nested inside the dialog's own event loop. From
 * there the job calls back by member name, and Notify moves the bar, lets pending events through
 * and reports a confirmed cancel. Cancelling is therefore cooperative: a job that does not call
 * Notify runs to its end. Nothing here clears the cancel flag, so a cancelled processor also
 * answers false to later jobs.
 */
#include "shared/progress.h"

#include "components/dataserver/server/params.h"
#include "components/plugin/pluginprocess.h"
#include "shared/pluginobject.h"
#include "shared/inputbox.h"
#include "shared/msgbox.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "shared/buttontexts.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace qel {

namespace {

constexpr int kTextCancelQuestion = 570;     // "Cancel computation?"
constexpr int32_t kStyleYesNoDefaultNo = 260;   // Yes/No, No as default
// The bar counts in thousandths, so fractional steps still move it.
constexpr double kBarScale = 1000.0;

QString designCaption()
{
    return QStringLiteral("Processing ...");
}

// A function-local static is built at first use, whatever the order in which other statics start.
// One observer serves all progress windows.
std::function<void(frmProcess&)>& windowObserver()
{
    static std::function<void(frmProcess&)> observer;
    return observer;
}

}  // namespace

// An index past the end and a missing placeholder both give Empty, so the member lambdas can
// convert arguments without checking the count.
Variant argAt(Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
}

QString progressCaption(const QString& text)
{
    return text + QStringLiteral(" ...");
}

// ---------------------------------------------------------------- frmProcess

frmProcess::frmProcess(QWidget* owner) : QDialog(owner)
{
    m_bug.Register(QStringLiteral("frmProcess"));
    setObjectName(QStringLiteral("frmProcess"));
    // CustomizeWindowHint switches off the default title bar buttons, so the title and the close
    // box have to be named explicitly.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(designCaption());

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setMinimumWidth(320);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("qelProgress"));
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(UIStrings::GetUIString(buttontext::Cancel), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a QDialog are auto-default; without this, pressing Enter would bring up the
    // cancel question.
    m_cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(14, 12, 14, 12);
    all->setSpacing(8);
    all->addWidget(m_message);
    all->addWidget(m_bar);
    all->addLayout(buttons);
    // The window follows its layout's size hint, so a longer message widens it and the user cannot
    // resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);
    showBar();

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("frmProcess.btnCancel_Click"), Proc::LocalTop);
        p.run([&] { cancelClicked(); });
    });
}

frmProcess::~frmProcess() = default;

QString frmProcess::Message() const
{
    return m_message->text();
}

void frmProcess::setMessage(const QString& text)
{
    m_message->setText(text);
}

QString frmProcess::BtnCaption() const
{
    return m_cancel->text();
}

void frmProcess::setBtnCaption(const QString& text)
{
    m_cancel->setText(text);
}

// This setter and the next two keep min <= value <= max, whichever is set first. From 0..100 with
// value 0, setMin(150) moves value, minimum and maximum to 150.
void frmProcess::setMin(double value)
{
    if (value > m_value)
        m_value = value;
    m_min = value;
    if (m_max < m_min)
        m_max = m_min;
    showBar();
}

// Mirrors setMin: with 0..100 and value 60, setMax(40) pulls the value to 40, and setMax(-5) takes
// the minimum down to -5 as well.
void frmProcess::setMax(double value)
{
    if (value < m_value)
        m_value = value;
    m_max = value;
    if (m_min > m_max)
        m_min = m_max;
    showBar();
}

// An outlying value stretches the range instead of being clipped: 120 in 0..100 gives 0..120 and a
// full bar.
void frmProcess::setValue(double value)
{
    if (value < m_min)
        m_min = value;
    else if (value > m_max)
        m_max = value;
    m_value = value;
    showBar();
}

// The range goes first because QProgressBar ignores a value outside its current range. In 0..100 a
// value of 12.5 becomes 12500 of 100000. With both ends at 0 Qt shows its busy animation.
void frmProcess::showBar()
{
    const auto scaled = [](double v) { return int(std::lround(v * kBarScale)); };
    m_bar->setRange(scaled(m_min), scaled(m_max));
    m_bar->setValue(scaled(m_value));
}

// Blocks until the job is over, so the observer has to be called before exec. A stored job error
// takes precedence over a shutdown request.
void frmProcess::showModal()
{
    if (windowObserver())
        windowObserver()(*this);
    exec();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
    m_bug.RaiseShutdownError();
}

// Activation and the timer from showEvent compete to start the job; m_started lets only the first
// of them through.
bool frmProcess::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !m_started) {
        Proc p(m_bug, QStringLiteral("frmProcess.Form_Activate"), Proc::LocalTop);
        p.run([&] { start(); });
    }
    return QDialog::event(e);
}

void frmProcess::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Platforms without window activation start the job once the window is up.
    QTimer::singleShot(0, this, [this] {
        if (m_started)
            return;
        Proc p(m_bug, QStringLiteral("frmProcess.Form_Activate"), Proc::LocalTop);
        p.run([&] { start(); });
    });
}

void frmProcess::start()
{
    // Set before the job, not after it: Notify processes events while the job runs, and a second
    // activation or the pending timer would otherwise start the job again inside itself.
    m_started = true;
    // Caption, message and bar show before the work begins.
    repaint();
    // Qt does not support exceptions that pass through its event loop, so the error is kept in
    // m_error until exec has returned.
    try {
        Q_EMIT Execute();
        m_bug.RaiseShutdownError();
    } catch (...) {
        // The window closes first; showModal raises the error to the owner.
        m_error = std::current_exception();
    }
    // From here on closeEvent and reject let the window go without asking.
    m_finished = true;
    done(QDialog::Accepted);
}

// The job stands still while the question is open, because the message box runs on the same
// thread, inside the job's event processing.
bool frmProcess::askCancel()
{
    return QELMsgBox(UIStrings::GetUIString(kTextCancelQuestion), kStyleYesNoDefaultNo) == answer::Yes;
}

void frmProcess::cancelClicked()
{
    if (askCancel())
        Q_EMIT BtnClick();
}

void frmProcess::closeEvent(QCloseEvent* e)
{
    // The window's own close after the job (done) sends no close event: this
    // is the user's close box.
    if (m_finished) {
        e->accept();
        return;
    }
    Proc p(m_bug, QStringLiteral("frmProcess.Form_QueryUnload"), Proc::LocalTop);
    const bool close = p.run(false, [&] {
        if (!askCancel())
            return false;
        // For a processor's window this sets m_cancel, which the next Notify reports. The hidden
        // window can still take progress, since the object lives in runJob's frame until the job
        // returns.
        Q_EMIT BtnClick();
        return true;
    });
    if (close) {
        // The job still runs; the window leaves the screen and closes for good when it returns.
        e->accept();
    } else {
        e->ignore();
    }
}

// QDialog routes Esc here, and the base version would hide the dialog under the running job.
// Unlike the close box, a confirmed Esc leaves the window on screen.
void frmProcess::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    // Esc asks like the cancel button.
    Proc p(m_bug, QStringLiteral("frmProcess.reject"), Proc::LocalTop);
    p.run([&] { cancelClicked(); });
}

// ---------------------------------------------------------------- QelIProcessor

QelIProcessor::QelIProcessor()
{
    m_bug.Register(QStringLiteral("QelIProcessor"));
}

QelIProcessor::~QelIProcessor() = default;

void QelIProcessor::setWindowObserver(std::function<void(frmProcess&)> observer)
{
    windowObserver() = std::move(observer);
}

// Cuts at the first Chr(8): "Sort", Chr(8), "x" gives "Sort ...". Plug-in jobs do not come through
// here; they pass their whole caption to progressCaption.
QString QelIProcessor::captionFor(const QString& caption)
{
    if (caption.isEmpty())
        return designCaption();
    return progressCaption(caption.section(QChar(8), 0, 0));
}

// Returns only after the window has closed, which is why the lambdas may hold the job by
// reference. Both connections use the window as context and end with it.
bool QelIProcessor::runJob(const QString& caption, const std::function<void()>& job)
{
    frmProcess window(UIGlobal::mainWindow());
    window.setWindowTitle(caption);
    m_window = &window;
    QObject::connect(&window, &frmProcess::BtnClick, &window, [this] { m_cancel = true; });
    QObject::connect(&window, &frmProcess::Execute, &window, [this, &job] {
        Proc p(m_bug, QStringLiteral("QelIProcessor.frmProc_Execute"), Proc::LocalTop);
        // The error dialog decides: Retry runs the job again; any other
        // answer leaves the job as failed.
        bool done = false;
        p.run([&] {
            // Cleared at each attempt, so a successful Retry wipes out the failure before it. A
            // job that throws never reaches the line setting done, and the code after run then
            // marks the failure.
            m_failed = false;
            job();
            done = true;
        });
        if (!done)
            m_failed = true;
    });
    // Clears m_window even when showModal throws. Declared after the window, it is destroyed
    // first, so m_window never points to a destroyed dialog.
    struct Reset {
        QelIProcessor* self;
        ~Reset() { self->m_window = nullptr; }
    } reset{this};
    m_failed = true;   // until the job has run to its end
    window.showModal();
    return !m_failed;
}

Variant QelIProcessor::FuncExecute(const ObjectPtr& target, const QString& functionName, const ObjectPtr& params,
                                   const QString& caption)
{
    m_result = Variant();
    // Without a target no window appears and the answer is Empty.
    if (!target)
        return m_result;
    // Params of another type, or none, get no callback here; the job runs all the same, but is
    // given no processor for reporting progress or learning of a cancel.
    if (auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(params))
        bag->setItem(QStringLiteral("CallBack"), Variant(ObjectPtr(shared_from_this())));
    runJob(captionFor(caption), [&] {
        Args args{Variant(params), Variant(functionName)};
        const Variant value = target->call(QStringLiteral("Execute"), args);
        m_result = value;
    });
    if (m_failed)
        m_result = Variant();
    return m_result;
}

// Plug-in errors are caught inside the job, before runJob's error handling sees them. To runJob
// such a job has ended normally, so the failure travels out in stopped. After a cancel, for
// example, ran and stopped are both true, and the result is false.
bool QelIProcessor::runPlugInJob(const QString& caption, const std::function<void()>& job)
{
    bool stopped = false;
    const bool ran = runJob(caption, [&] {
        // Retry runs this lambda again, so the outcome of the previous attempt must not linger.
        stopped = false;
        try {
            job();
        } catch (const Error& e) {
            if (!plugin::isPluginError(e.number()))
                throw;
            // A plug-in that failed is no fault of the program: the user reads
            // why and goes on. The user's own cancel needs no word.
            stopped = true;
            if (e.number() != plugin::err::Cancelled)
                QELMsgBox(e.description(), msgstyle::OKOnly | msgstyle::Exclamation);
        }
    });
    // Has to follow runJob, which left m_failed false because the exception never reached it.
    if (stopped)
        m_failed = true;
    return ran && !stopped;
}

bool QelIProcessor::PlugInExecute(const ObjectPtr& target, const ObjectPtr& plugIn, int32_t kind,
                                  const QString& fileName, const QString& caption, const Variant& selection)
{
    if ((kind != pluginkind::Import && kind != pluginkind::Export) || !plugIn)
        return false;
    bool ran = false;
    const bool ended = runPlugInJob(caption.isEmpty() ? designCaption() : progressCaption(caption), [&] {
        ran = false;
        // The callback is handed over before the work starts, so the plug-in can report from its
        // first step. Doing it inside the job repeats it on a Retry.
        Args take{Variant(ObjectPtr(shared_from_this()))};
        plugIn->call(QStringLiteral("SetCallback"), take);
        Variant answer;
        if (kind == pluginkind::Import) {
            Args args{Variant(target), Variant(fileName), Variant()};
            answer = plugIn->call(QStringLiteral("Import"), args);
        } else {
            Args args{Variant(target), selection, Variant(fileName), Variant()};
            answer = plugIn->call(QStringLiteral("Export"), args);
        }
        // A plug-in that answers False did not do its work.
        ran = !(answer.kind() == Variant::Kind::Boolean && !answer.toBool());
    });
    // Only a Boolean False counts as not done; Empty or a number 0 passes as success. An exception
    // leaves ran false, because it is set last.
    return ran && ended;
}

// Stricter than PlugInExecute: the rows are accepted only on a true answer, so a plug-in that
// returns nothing refuses them.
bool QelIProcessor::PlugInAccept(const ObjectPtr& cache, const ObjectPtr& plugIn, const QString& caption)
{
    if (!plugIn || !cache)
        return false;
    bool accepted = false;
    const bool ended = runPlugInJob(caption.isEmpty() ? designCaption() : progressCaption(caption), [&] {
        Args take{Variant(ObjectPtr(shared_from_this()))};
        plugIn->call(QStringLiteral("SetCallback"), take);
        Args args{Variant(cache)};
        accepted = plugIn->call(QStringLiteral("Accept"), args).isTrue();
    });
    return accepted && ended;
}

// Works on the plug-in object's own methods rather than calling members by name, and takes the row
// count straight from search.
int32_t QelIProcessor::PlugInSearch(const std::shared_ptr<PlugInObject>& plugIn, const QString& criteria,
                                    const QString& order, const QString& caption)
{
    if (!plugIn)
        return 0;
    int32_t found = 0;
    const bool ended = runPlugInJob(caption.isEmpty() ? designCaption() : progressCaption(caption), [&] {
        plugIn->SetCallback(shared_from_this());
        found = plugIn->search(criteria, order);
    });
    // The plug-in keeps no callback to a window that is gone.
    plugIn->SetCallback(nullptr);
    return ended ? found : 0;
}

// Ignores the command and answers Empty, so a job may call it without effect.
Variant QelIProcessor::CallBack(int32_t, const QString&, const QString&, const Variant&)
{
    return Variant();
}

bool QelIProcessor::InputBox(int32_t, const ObjectPtr& params, int32_t buttons, const QString& title)
{
    Proc p(m_bug, QStringLiteral("QelIProcessor.IQELCallback_InputBox"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        return showInputBox(params, buttons, title);
    });
}

int32_t QelIProcessor::MsgBox(int32_t, const QString& prompt, int32_t buttons, const QString& title,
                              const QString&, int32_t)
{
    // The help file and context are not used: the program has no help viewer.
    return QELMsgBox(prompt, buttons, title);
}

void applyNotify(frmProcess& window, int32_t code, const QString& message, const Variant& param)
{
    // Missing and Empty both mean no value. At value 7, code 3 without a value gives 8, and code 4
    // with 2.5 gives 9.5.
    const bool noValue = param.isMissing() || param.isEmpty();
    switch (code) {
    // Without a usable number the current maximum is set again, which changes nothing.
    case notifycode::SetMax: window.setMax(param.toDoubleOr(window.Max())); break;
    case notifycode::SetValue: window.setValue(noValue ? window.Value() + 1 : param.toDoubleOr(window.Value())); break;
    case notifycode::AddValue: window.setValue(window.Value() + (noValue ? 1 : param.toDoubleOr(0))); break;
    // An unknown code moves nothing, but its message is still shown.
    default: break;
    }
    if (!message.isEmpty())
        window.setMessage(message);
}

bool QelIProcessor::Notify(int32_t, int32_t code, const QString& message, const Variant& param)
{
    // Outside a job there is no window; events are still processed and the cancel state is still
    // answered.
    if (m_window)
        applyNotify(*m_window, code, message, param);
    // Events come before the answer, so a cancel confirmed during this very call already makes it
    // return false.
    QELDoEvents();
    return !m_cancel;
}

// The table is built once and shared by all processors, so each lambda receives the object as an
// argument instead of capturing it.
const MemberTable* QelIProcessor::memberTable() const
{
    static auto self = [](Object& o) -> QelIProcessor& { return static_cast<QelIProcessor&>(o); };
    // Arguments are target, function name, parameter bag and caption. A target that is not an
    // object becomes null, which FuncExecute answers with Empty.
    static const Member::Method funcExecute = [](Object& o, Args& a) -> Variant {
        const Variant target = argAt(a, 0);
        const Variant params = argAt(a, 2);
        return self(o).FuncExecute(target.isObject() ? target.toObject() : nullptr, argAt(a, 1).toText(),
                                   params.isObject() ? params.toObject() : nullptr, argAt(a, 3).toText());
    };
    static const MemberTable table(QStringLiteral("IQELCallback"), {
        {QStringLiteral("CallBack"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return self(o).CallBack(argAt(a, 0).toLongOr(0), argAt(a, 1).toText(), argAt(a, 2).toText(), argAt(a, 3));
         }},
        {QStringLiteral("InputBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const Variant params = argAt(a, 1);
             return Variant(self(o).InputBox(argAt(a, 0).toLongOr(0), params.isObject() ? params.toObject() : nullptr,
                                             argAt(a, 2).toLongOr(0), argAt(a, 3).toText()));
         }},
        {QStringLiteral("MsgBox"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(self(o).MsgBox(argAt(a, 0).toLongOr(0), argAt(a, 1).toText(), argAt(a, 2).toLongOr(0),
                                           argAt(a, 3).toText(), argAt(a, 4).toText(), argAt(a, 5).toLongOr(0)));
         }},
        {QStringLiteral("Notify"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // The fourth argument is passed on unconverted, and an absent one becomes the missing
             // marker, which applyNotify reads as no value.
             return Variant(self(o).Notify(argAt(a, 0).toLongOr(0), argAt(a, 1).toLongOr(0), argAt(a, 2).toText(),
                                           a.size() > 3 ? a[3] : Variant::missing()));
         }},
        // Execute is FuncExecute under its second name.
        {QStringLiteral("FuncExecute"), nullptr, nullptr, funcExecute},
        {QStringLiteral("Execute"), nullptr, nullptr, funcExecute},
    });
    return &table;
}

}  // namespace qel
