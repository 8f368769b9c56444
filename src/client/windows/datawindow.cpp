/*
 * Runs the shared life of a data window: it registers for its kind's commands, lets commands and
 * keys through only when the window's state allows, and leaves the registry again on destruction.
 * The command names are read once from a table in the program's resources. A command goes through
 * the gate in Execute to executeWindowCommand; a key comes in by eventFilter and either closes the
 * window or goes on to the hot keys. What differs between the kinds is asked of kindHooks() and
 * kindInfo(). Most entries test the unloading flag or docOB first, because events can still arrive
 * while a window is being taken down.
 */
#include "client/windows/datawindow.h"

#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/grid/qelgrid.h"
#include "client/scripting/docscripts.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/forms/formopen.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/dispatch.h"
#include "client/windows/commands/execute.h"
#include "client/windows/formface.h"
#include "components/dataserver/core/registry_names.h"
#include "shared/actionlog.h"
#include "shared/helppages.h"
#include "shared/keys.h"
#include "shared/languagenotice.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel {

using namespace window;

namespace window {

namespace {

// The commands of each command set (the table's window column).
struct CommandLists {
    QHash<QString, QStringList> registered;
    QHash<QString, QStringList> enabled;
};

// The table travels inside the program as a resource.
const CommandLists& commandLists()
{
    // The table is read on the first call and kept for the program's life, so the references
    // handed out below stay valid. If the resource can't be opened, the lists stay empty and no
    // window registers or enables a command.
    static const CommandLists lists = [] {
        CommandLists l;
        QFile file(QStringLiteral(":/windows/window-commands.tsv"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return l;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // Columns are command set, command name and an optional third that counts only when it
            // is exactly "enable". A row "A, cmdX, enable" puts cmdX in both lists of set A; "A,
            // cmdX" only registers it. Rows with one column are skipped, and the order of the rows
            // is kept.
            const QStringList cols = line.split(QLatin1Char('\t'));
            if (cols.size() < 2)
                continue;
            const QString& set = cols[0];
            l.registered[set] << cols[1];
            if (cols.size() > 2 && cols[2] == QLatin1String("enable"))
                l.enabled[set] << cols[1];
        }
        return l;
    }();
    return lists;
}

// The list of the kind's command set; empty when the table has none.
const QStringList& listOf(const QHash<QString, QStringList>& lists, Kind kind)
{
    // A static empty list, because the function returns a reference that must outlive the call.
    static const QStringList none;
    const auto it = lists.constFind(QLatin1String(windowKind(kind).commandSet));
    return it == lists.constEnd() ? none : *it;
}

}  // namespace

const QStringList& registeredCommands(Kind kind)
{
    return listOf(commandLists().registered, kind);
}

const QStringList& enabledAtCreation(Kind kind)
{
    return listOf(commandLists().enabled, kind);
}

// Works in two passes, so that a command is enabled only after the window has been offered as a
// target for all its names.
void registerCommands(IQELCommands& target, Kind kind)
{
    QELCommands& registry = QELCommands::instance();
    for (const QString& name : registeredCommands(kind)) {
        // A name the registry does not know is skipped; the others still register.
        try {
            // The third argument is the answer of takesCommandFirst for this name; it decides
            // whether the window goes ahead of the command's other targets.
            registry.AddTarget(name, target, takesCommandFirst(name));
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    for (const QString& name : enabledAtCreation(kind))
        commandRegistry().Enable(name, true, false);
}

void removeCommands(IQELCommands& target)
{
    QELCommands::instance().RemoveTargets(target);
}

bool editInProgress(const QWidget& window)
{
    // A pop-up counts wherever it is open in the program, since this asks the application and not
    // the window.
    if (QApplication::activePopupWidget())
        return true;
    // Climbs from the focused widget through its parents, because the focus is often in an editor
    // nested inside the view or grid that owns the edit. The window itself is not examined.
    for (QWidget* w = QApplication::focusWidget(); w && w != &window; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<QAbstractItemView*>(w);
            view && view->currentIndex().isValid() && view->indexWidget(view->currentIndex()))
            return true;   // its cell editor is open
        if (const auto* grid = qobject_cast<QELGrid*>(w); grid && (grid->DataChangedFlag() || grid->DropOpen()))
            return true;
    }
    return false;
}

WindowHooks& hooks()
{
    static WindowHooks h;
    return h;
}

bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

ScriptCall handler(const QString& name, bool noError)
{
    ScriptCall call;
    call.name = name;
    call.noError = noError;
    return call;
}

}  // namespace window

namespace {

std::vector<QPointer<DataWindow>>& liveWindows()
{
    // Holds guarded pointers: an entry turns null by itself when its window is destroyed, and the
    // next window constructed sweeps the null ones out. Readers must therefore test each entry.
    static std::vector<QPointer<DataWindow>> windows;
    return windows;
}

}  // namespace

// ---------------------------------------------------------------- life

std::vector<DataWindow*> DataWindow::openWindows()
{
    std::vector<DataWindow*> result;
    for (const QPointer<DataWindow>& w : liveWindows())
        if (w && !w->m_closer.closed())
            result.push_back(w.data());
    return result;
}

// Only the address of kindHooks may be used here: it is the derived class, which is not
// constructed yet, so no hook can be called from this constructor.
DataWindow::DataWindow(Kind kind, KindHooks& kindHooks, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_kindHooks(&kindHooks)
{
    m_bug.Register(className());
    // Closing must not delete the object: a closed window can be shown again or still be held by
    // others, and openWindows() tells closed ones apart by asking the closer.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Drawn before the registration, because QueryID() identifies the window to the registry by
    // this number.
    m_state.targetId = QELCommands::instance().tID();
    registerCommands(*this, m_kind);
    docOB = QELDocObject::create();
    linkFormCache = QELFormCache::create();
    // The qualifier is needed because more than one base class offers a ref().
    linkFormCache->OwnerForm = DocWindow::ref();
    setMinimumSize(kMinimumSize, kMinimumSize);
    setProperty(help::kPageProperty, QString::fromLatin1(kindInfo().helpPage));
    std::erase_if(liveWindows(), [](const QPointer<DataWindow>& w) { return w.isNull(); });
    liveWindows().emplace_back(this);
    // Layout captions follow a change of language as long as the window has not closed; a closed
    // window that still exists ignores the notice.
    LanguageNotice::follow(this, [this] {
        Proc p(m_bug, procName("LanguageChanged"), Proc::LocalTop);
        p.setErrorAction(action::GoOn);
        p.run([&] {
            if (!m_closer.closed())
                m_layout.followLanguage();
        });
    });
}

DataWindow::~DataWindow()
{
    // The class's part is gone already.
    m_kindHooks = nullptr;
    // A window destroyed without its closing events (the program ends, a
    // test drops it) still leaves the registry and its document tree.
    if (m_formFace)
        m_formFace->detach();
    // Nothing may be thrown out of a destructor, so a failing step is reported and dropped. The
    // closer releases the rest only when the normal closing has not run already.
    try {
        removeCommands(*this);
        if (!m_closer.closed())
            m_closer.releaseAll();
    } catch (...) {
        reportIgnoredError();
    }
}

namespace {

// The window as its "_form_" properties see it.
class FormFaceOf final : public FormFaceHost {
public:
    explicit FormFaceOf(DataWindow& w) : m_w(w) {}
    DocObjectPtr formDoc() const override { return m_w.docOB; }
    bool formActivated() const override { return m_w.state().activated; }
    QString formCaption() const override { return m_w.caption(); }
    void setFormCaption(const QString& text) override { m_w.setCaption(text); }
    // Hands out the address of the flag in the window's state, so the property code can read and
    // write it directly. Null tells it that this kind has no such flag.
    bool* keepFocusOnSave() override { return m_w.kindInfo().oneSheet ? &m_w.state().keepFocusOnSave : nullptr; }

private:
    DataWindow& m_w;
};

}  // namespace

ObjectPtr DataWindow::formFace()
{
    if (m_formFace)
        return m_formFace;
    // Errors end the property quietly (the get reads Empty); the list
    // window's frame shows them first.
    const bool quiet = kindInfo().oneSheet;
    // A script can hold the face longer than the window lives. Both lambdas capture this guarded
    // pointer instead of "this", so a late read gives Empty and a late write does nothing.
    QPointer<DataWindow> self(this);
    m_formFace = UIObject::make(
        {[self, quiet](const QString& name) -> Variant {
             if (!self)
                 return Variant();
             Proc p(self->m_bug, self->procName("IQELUIObject_Properties"), Proc::LocalTop, name);
             if (quiet)
                 p.setErrorAction(action::Quiet);
             // The adapter is made on the stack for each access and keeps only a reference, so it
             // must not be stored beyond the call.
             FormFaceOf host(*self);
             return p.run(Variant(), [&] { return formProperty(host, name); });
         },
         [self, quiet](const QString& name, const Variant& value) {
             if (!self)
                 return;
             Proc p(self->m_bug, self->procName("IQELUIObject_Properties"), Proc::LocalTop, name);
             if (quiet)
                 p.setErrorAction(action::Quiet);
             FormFaceOf host(*self);
             p.run([&] { setFormProperty(host, name, value); });
         },
         // The set form (an object) is ignored for every name.
         [](const QString&, const ObjectPtr&) {}});
    return m_formFace;
}

KindHooks& DataWindow::kindHooks()
{
    // Stands in once the destructor has cleared m_kindHooks, so steps that run during destruction
    // still get a valid object and never reach the destroyed derived class.
    static NoKindHooks none;
    return m_kindHooks ? *m_kindHooks : none;
}

QString DataWindow::className() const
{
    return QString::fromLatin1(kindInfo().className);
}

QSize DataWindow::sizeHint() const
{
    const WindowKindInfo& info = kindInfo();
    // A kind without a design size in both directions falls back to the hint of Qt.
    if (info.widthTwips <= 0 || info.heightTwips <= 0)
        return QWidget::sizeHint();
    return QSize(twipsToPixels(info.widthTwips), twipsToPixels(info.heightTwips));
}

QString DataWindow::procName(const char* procedure) const
{
    return className() + QLatin1Char('.') + QLatin1String(procedure);
}

void DataWindow::updateLayoutPrefs()
{
    if (DocSheetApi* hosted = sheet())
        hosted->UpdateLayoutPrefs();
}

void DataWindow::logAction(const QString& what)
{
    const QString line = what + caption() + m_state.kindLabel;
    if (hooks().actionLog)
        hooks().actionLog(line);
    ActionLog::LogAction(line);
}

// ---------------------------------------------------------------- small members

DataWindow* DataWindow::formsRoot()
{
    return m_links.root(*this);
}

bool DataWindow::needCacheClearingFlag() const
{
    // The link chain takes the window as non-const because it may walk to other windows; the cast
    // keeps this getter const for its callers.
    auto& self = const_cast<DataWindow&>(*this);
    return self.m_links.needCacheClearing(self);
}

void DataWindow::setNeedCacheClearingFlag(bool on)
{
    m_links.setNeedCacheClearing(*this, on);
}

void DataWindow::setOwner(const FormCachePtr& owner)
{
    m_links.setOwner(owner);
}

QString DataWindow::withFilter(const QString& title, const QString& filter)
{
    constexpr int FilterWord = 18;   // "Filter"
    return title + QStringLiteral(" (") + UIStrings::GetUIString(FilterWord) + QStringLiteral(": ") + filter
           + QLatin1Char(')');
}

QString DataWindow::caption() const
{
    // Inside an MDI frame the frame's title is the one that counts; the widget's own title is used
    // only without a frame.
    if (const QWidget* frame = subWindow())
        return frame->windowTitle();
    return windowTitle();
}

void DataWindow::setCaption(const QString& text)
{
    // Written to both places, so that caption() gives the same text whether or not the window has
    // a frame at the time.
    setWindowTitle(text);
    if (QWidget* frame = subWindow())
        frame->setWindowTitle(text);
}

bool DataWindow::executeCommand(const QString& command, const Args& params)
{
    // Execute takes its arguments by non-const reference, so it works on a copy and whatever a
    // handler writes into them is not seen by the caller.
    Args copy = params;
    return Execute(command, copy);
}

int32_t DataWindow::GetLayoutType()
{
    return doc::WholeLayout;
}

int32_t DataWindow::GetUID()
{
    return docOB ? docOB->UID : 0;
}

bool DataWindow::SetContainer(IQELDoc* container)
{
    if (!docOB)
        return false;
    // The document refers to its container weakly and does not keep it alive. Passing null clears
    // the link and still counts as success; only a missing docOB answers false.
    docOB->Container = container ? container->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool DataWindow::SetMaster(IQELDoc* master)
{
    if (!docOB)
        return false;
    docOB->Master = master ? master->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool DataWindow::ScanRelations()
{
    return docOB && docOB->ScanRelations();
}

// The record members do no work in a window: the commands reach the data
// through the document object and its main participant.
bool DataWindow::AddNew()
{
    return false;
}

bool DataWindow::Update(bool, bool)
{
    return false;
}

bool DataWindow::CancelUpdate(bool)
{
    return false;
}

bool DataWindow::Delete(bool)
{
    return false;
}

// ---------------------------------------------------------------- the command gate

bool DataWindow::isActiveForm() const
{
    // When the hook is set it decides alone. Otherwise a window that has no frame, or whose frame
    // is in no MDI area, is never active.
    if (hooks().activeForm)
        return hooks().activeForm() == this;
    const QMdiSubWindow* frame = subWindow();
    return frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
}

bool window::handlesCommand(Kind kind, const QString& command)
{
    return wincmd::commandOf(kind, command).has_value();
}

bool DataWindow::Handles(const QString& command)
{
    return window::handlesCommand(m_kind, command);
}

// Answers false for a command that the gate stops, and the handler's own answer for one that
// passes. The unloading test comes first, so that no hook runs on a window being taken down.
bool DataWindow::Execute(const QString& command, Args& params)
{
    Proc p(m_bug, procName("IQELCommands_Execute"), Proc::None, command);
    return p.run(false, [&]() -> bool {
        if (m_state.unloading)
            return false;
        // The two refresh commands from scripts are exempt from the active-window test, so a
        // script can refresh a window that is not in front.
        const bool scriptRefresh = same(command, "cmdRefreshFromScript") || same(command, "cmdRefreshAllFromScript");
        p.setErrorAction(action::GoOn);
        if (m_state.activated && !scriptRefresh && !isActiveForm())
            return false;
        kindHooks().beforeCommand();
        // From here errors are shown in a dialog; the gate's own checks and their errors before
        // this point go on without one.
        p.setErrorAction(action::Dialog);
        if (!m_state.activated) {
            if (kindInfo().deferredScriptRefresh) {
                // Before its first activation, a kind with deferred refresh lets through just
                // ShowGRCompanyInfo, and that only when it is the active form. A refresh from a
                // script is noted as pending and answered with false, as not executed. Other kinds
                // run the refresh at once and refuse the rest.
                if (!(same(command, "ShowGRCompanyInfo") && isActiveForm())) {
                    if (same(command, "cmdRefreshAllFromScript"))
                        m_state.pendingRefreshAll = true;
                    else if (same(command, "cmdRefreshFromScript"))
                        m_state.pendingRefresh = true;
                    return false;
                }
            } else if (!scriptRefresh) {
                return false;
            }
        }
        if (hooks().commandPassed)
            hooks().commandPassed(*this, command);
        return executeWindowCommand(*this, command, params);
    });
}

// ---------------------------------------------------------------- activation and deferred messages

QMdiSubWindow* DataWindow::subWindow() const
{
    // Null when the window is not directly inside an MDI frame, for example before it is added to
    // one; callers must test for it.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void DataWindow::postMessage(int msgId)
{
    kindHooks().postToHost(msgId);
}

void DataWindow::postEvent(int msgId)
{
    Proc p(m_bug, procName("PostEvent"), Proc::LocalTop, QString::number(msgId));
    p.run([&] {
        // A message is delivered some time after it was posted, so the window may have begun to
        // unload or lost its document in between; it is then dropped.
        if (m_state.unloading || !docOB)
            return;
        kindHooks().handleMessage(msgId);
    });
}

// ---------------------------------------------------------------- refresh and callbacks

bool DataWindow::ICallBack(IQELDoc*, const QString& notice)
{
    Proc p(m_bug, procName("IQELDoc_ICallBack"), Proc::None, notice);
    return p.run(false, [&]() -> bool {
        if (!docOB)
            return false;
        return kindHooks().callBack(notice);
    });
}

void DataWindow::notifyChanged(const QString& notice)
{
    // The flag and the changed mark are set before the container is told, so that whoever reacts
    // to the notice already sees the new state. The caller must make sure docOB exists.
    setNeedCacheClearingFlag(false);
    docOB->isChanged = true;
    docOB->NotifyContainer(notice);
}

// ---------------------------------------------------------------- appearance

void DataWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Proc p(m_bug, procName("Form_Resize"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (m_state.unloading || !docOB)
            return;
        // Fills the shortcut id only while it is still zero, so an id already set on the document
        // is kept through later resizes.
        if (docOB->ShortCutID == 0)
            docOB->ShortCutID = m_state.shortcutId;
    });
}

void DataWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && !m_state.unloading)
        kindHooks().fontChanged(font());
    // The MDI frame becomes the parent only after construction, so the activation is attached when
    // the parent changes, and again on each show.
    if (event->type() == QEvent::ParentChange)
        m_activation.attach();
}

void DataWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_activation.attach();
    m_layout.placer().apply(*this, subWindow(), hooks().screenArea);
    // Fitting waits for the next turn of the event loop, when the controls have their sizes after
    // the show. Passing "this" as context drops the call if the window is destroyed first.
    if (m_layout.placer().fitsToContent())
        QTimer::singleShot(0, this, [this] {
            m_layout.placer().fitToContent(subWindow(), [this] { return kindHooks().contentShortfall(); });
        });
}

bool DataWindow::ChangeFontSizes(bool bigger)
{
    Proc p(m_bug, procName("ChangeFontSizes"));
    return p.run(false, [&]() -> bool {
        QFont f = QApplication::font();
        // A font set in pixels reports a size of -1 and is taken as 0. nextFontSize then finds no
        // step in either direction, so the call answers false and the font stays.
        const double start = f.pointSizeF() > 0 ? f.pointSizeF() : 0;
        const std::optional<double> next = nextFontSize(start, bigger);
        if (!next)
            return false;
        f.setPointSizeF(*next);
        kindHooks().fontChanged(f);
        return true;
    });
}

// Example: from 10 the next bigger size is 10.5 and the next smaller 9.5. A start of 30 can't grow
// and a start of 5 can't shrink; 29.5 still reaches 30.
std::optional<double> DataWindow::nextFontSize(double start, bool bigger)
{
    if (bigger ? start >= kLargestStartSize : start <= kSmallestStartSize)
        return std::nullopt;
    // Half-point steps until the size differs; never past a few points
    // from the start and never below the smallest size.
    constexpr double step = 0.5;
    const double limit = bigger ? start + kMaxFontStep : start - kMaxFontStep;
    for (double size = start + (bigger ? step : -step); bigger ? size <= limit : size >= limit;
         size += bigger ? step : -step) {
        // This floor also holds while growing: from 3 the first try is 3.5, which is below 4, so
        // there is no step.
        if (size < kSmallestSize)
            return std::nullopt;
        // The size is read back from a font, because the font may not keep the value exactly; a
        // step that reads back as the start is passed over for the next half point.
        QFont probe;
        probe.setPointSizeF(size);
        if (probe.pointSizeF() != start)
            return probe.pointSizeF();
    }
    return std::nullopt;
}

bool DataWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window sees the keys of its controls before they do.
    if (event->type() != QEvent::KeyPress || m_state.unloading)
        return QWidget::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    // The filter can be shown keys meant for widgets elsewhere. Only the window itself and widgets
    // inside it count; isAncestorOf answers false for a child that is a top-level window of its
    // own, such as a dialog.
    if (!target || !(target == this || isAncestorOf(target)))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+A in a text field (a cell's editor among them) selects its text,
    // never the window's rows.
    if (qobject_cast<QLineEdit*>(target) && key->matches(QKeySequence::SelectAll))
        return QWidget::eventFilter(watched, event);
    bool consumed = false;
    Proc p(m_bug, procName("Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        // Passed by reference: handleKey sets it to 0 when it consumes the key.
        int16_t keyCode = keys::fromQtKey(key->key());
        const int16_t shift = keys::shiftOf(key->modifiers());
        consumed = handleKey(keyCode, shift);
    });
    return consumed;
}

// The order of the tests matters: an open edit gets plain Esc first, then the closing keys are
// tried, and the hot keys see only what is left.
bool DataWindow::handleKey(int16_t& keyCode, int16_t shift)
{
    if (m_state.unloading)
        return false;
    if (keyCode == keys::vk::Escape && shift == keys::shift::None && editInProgress(*this))
        return false;
    // No modifier is tested here, so Shift+Esc also closes such a window, even during an edit. The
    // document's changes are cancelled before the close, without asking.
    if (keyCode == keys::vk::Escape && kindHooks().mayCloseWithEscape()) {
        keyCode = 0;
        if (docOB)
            docOB->CancelUpdate(false, false);
        // For kinds without sheet tabs the window is also marked as cancelled and its update on
        // exit is switched off, so that closing does not save what Esc has just discarded.
        if (!kindInfo().sheetTabs) {
            m_state.editCancelled = true;
            setUpdateOnExit(docOB, false);
        }
        closeByCode();
        m_bug.RaiseShutdownError();
        return true;
    }
    // A kind with grid rows does not close on plain Esc by this path; there the key goes on to the
    // hot keys. Ctrl+F4 closes every kind.
    const bool documentEscape = keyCode == keys::vk::Escape && shift == keys::shift::None && !kindInfo().gridRows;
    if (documentEscape || (keyCode == keys::vk::F4 && shift == keys::shift::Ctrl)) {
        keyCode = 0;
        closeByCode();
        m_bug.RaiseShutdownError();
        return true;
    }
    // Whether a hot key took the key is read from keyCode afterwards, where 0 means consumed.
    QELCommands::instance().HotkeyExecute(keyCode, shift);
    return keyCode == 0;
}

void DataWindow::closeByCode()
{
    // close() delivers its close event before it returns, so the flag is on exactly while that
    // event is handled. It is cleared afterwards so that a window that refused to close treats the
    // user's next attempt as the user's own.
    m_closer.setByCode(true);
    if (QMdiSubWindow* frame = subWindow())
        frame->close();
    else
        close();
    m_closer.setByCode(false);
}

void DataWindow::checkPrintable()
{
    Proc p(m_bug, procName("CheckPrintable"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (!docOB || !docOB->isReport())
            return;
        const SDObjectPtr data = docOB->DataOB();
        const std::optional<bool> printable = window::reportRowsPrintable(data ? data->Data() : nullptr);
        // Nothing is switched when the record gives no answer or the same answer as before, which
        // spares the commands a needless update on each check.
        if (!printable || *printable == docOB->isPrintable)
            return;
        docOB->isPrintable = *printable;
        // Comes after isPrintable is set, since the commands are to follow the new value.
        docOB->EnableCommands(true, doc::category::All);
    });
}

}  // namespace qel
