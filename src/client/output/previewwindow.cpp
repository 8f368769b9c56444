/*
 * Shows a report in a subwindow of the main window's MDI area and lets the user page, print and
 * edit it through the shared command registry. A preview is built hidden, loads its document and
 * is placed and shown only when that succeeded. From then on the area's activation signal decides
 * whether it holds the status bar and the enabled commands. Closing ends in unload(), which gives
 * back report, commands and status once; the m_unloaded flag keeps queued calls and signals from
 * acting on a finished window.
 */
#include "client/output/previewwindow.h"

#include "client/data/datahooks.h"
#include "client/document/dochooks.h"
#include "client/output/previewplace.h"
#include "client/output/reportmanager.h"
#include "client/output/waitmessage.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/print/printsetup.h"
#include "components/report/report_viewer.h"
#include "shared/actionlog.h"
#include "shared/appicons.h"
#include "shared/helppages.h"
#include "shared/keys.h"
#include "shared/languagenotice.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::output {

namespace {

constexpr int kPreviewSuffix = 159;    // " (preview)"
constexpr int kReadOnlyReport = 583;   // system reports are read-only
constexpr int kLoadingReport = 705;
constexpr int kCannotShow = 1560;      // the report %1 cannot be shown
constexpr int kReportDesignRight = 2;  // bit of the user's tool rights

// The page moves: first, previous, next and last page.
constexpr const char* kPageMoves[] = {"cmdDataTop", "cmdDataPrev", "cmdDataNext", "cmdDataBottom"};

// The number is an index into kPageMoves, so the cases must stay in the order of that array.
void movePage(report::ReportViewer& viewer, std::size_t move)
{
    switch (move) {
    case 0: viewer.firstPage(); break;
    case 1: viewer.previousPage(); break;
    case 2: viewer.nextPage(); break;
    default: viewer.lastPage(); break;
    }
}

bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Holds guarded pointers, so an entry whose window has been destroyed reads as null instead of
// dangling.
std::vector<QPointer<PreviewWindow>>& openList()
{
    static std::vector<QPointer<PreviewWindow>> list;
    return list;
}

// Takes the central widget when it is the area itself, otherwise an area nested somewhere in the
// main window. Null without a main window or an area, and open() then shows nothing.
QMdiArea* mainArea()
{
    auto* main = qobject_cast<QMainWindow*>(UIGlobal::mainWindow());
    if (!main)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget()))
        return area;
    return main->findChild<QMdiArea*>();
}

bool mayDesignReports()
{
    // Tests one bit: rights of 6 contain 2 and allow the design, rights of 5 do not.
    return (dataProgramValues().UserToolRights & kReportDesignRight) != 0;
}

// Sets a flag while it lives.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    // Clears the flag on every way out, exceptions included. It does not restore an earlier value,
    // so a nested scope would end the outer one too early; callers test the flag before they set
    // it.
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

const QStringList& PreviewWindow::commands()
{
    static const QStringList names = {
        QStringLiteral("cmdDataTop"),       QStringLiteral("cmdDataPrev"),      QStringLiteral("cmdDataNext"),
        QStringLiteral("cmdDataBottom"),    QStringLiteral("cmdFilePrint"),     QStringLiteral("cmdFilePrintFast"),
        QStringLiteral("cmdModifyReport"),  QStringLiteral("xcmdUnload"),
    };
    return names;
}

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent)
{
    m_bug.Register(className());
    setObjectName(className());
    setProperty(help::kPageProperty, QStringLiteral("print-mail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewer = new report::ReportViewer(this);
    layout->addWidget(m_viewer);
    setFocusProxy(m_viewer);
    // The window sees every key before its viewer.
    m_viewer->installEventFilter(this);
    m_viewer->viewport()->installEventFilter(this);
    connect(m_viewer, &report::ReportViewer::currentPageChanged, this, [this] {
        // A page change in a background preview must not overwrite the status of the active
        // window.
        if (m_active)
            showStatus();
    });
    QELCommands& registry = QELCommands::instance();
    m_targetId = registry.tID();
    for (const QString& command : commands())
        registry.AddTarget(command, *this);
    openList().emplace_back(this);
    // A language switch shows the report again in the new language, its
    // caption and status too.
    LanguageNotice::follow(this, [this] {
        if (m_unloaded || !m_report)
            return;
        setReport(m_report);
        // The page is noted before loadDocument() replaces the document. The new one may be
        // shorter: page 12 of a report that now has 10 pages becomes page 10.
        const int page = m_viewer->currentPage();
        if (loadDocument())
            m_viewer->setCurrentPage(std::min(page, m_viewer->pageCount()));
        if (m_active)
            showStatus();
    });
}

PreviewWindow::~PreviewWindow()
{
    // The own entry still compares equal to this here, because the base destructors have not run
    // yet. Null entries are swept out in the same pass.
    std::erase_if(openList(), [this](const QPointer<PreviewWindow>& p) { return p.isNull() || p == this; });
    // unload() has already taken the targets back when it ran; this covers a window destroyed
    // without being closed.
    if (!m_unloaded)
        QELCommands::instance().RemoveTargets(*this);
}

std::vector<PreviewWindow*> PreviewWindow::openPreviews()
{
    // A copy of the list, so callers can close windows while they walk through it.
    std::vector<PreviewWindow*> out;
    for (const QPointer<PreviewWindow>& p : openList())
        if (p && !p->m_unloaded)
            out.push_back(p);
    return out;
}

QMdiSubWindow* PreviewWindow::subWindow() const
{
    // Null until the window has been added to an area, which is why callers test the result.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

PreviewWindow* PreviewWindow::open(const ReportPtr& report, int copies, QMdiArea* area)
{
    if (!area)
        area = mainArea();
    if (!report || !area)
        return nullptr;
    auto* window = new PreviewWindow;
    // Noted before the new subwindow joins the area and can become the active one itself.
    window->m_returnTo = area->activeSubWindow();
    QMdiSubWindow* sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->hide();
    window->setReport(report);
    if (!window->loadDocument()) {
        // The report was rejected: the window goes at once, and the failed
        // report with it from its list.
        window->unload();
        delete sub;
        return nullptr;
    }
    const PreviewPlace place = previewPlace(readPreviewPlace(), area->viewport()->size(),
                                            area->screen() ? area->screen()->geometry().size() : area->size());
    // Connected before the subwindow is activated below, so that this first activation is seen as
    // well.
    window->attach(area);
    const QIcon icon = appicons::window(appicons::Window::Report);
    window->setWindowIcon(icon);
    sub->setWindowIcon(icon);
    sub->setGeometry(place.rect);
    if (place.maximised)
        sub->showMaximized();
    else
        sub->show();
    area->setActiveSubWindow(sub);
    // A page wider than the window is shown at the window's width.
    report::ReportViewer* viewer = window->viewer();
    // Pages count from 1, and without a page there is no rectangle to ask for.
    if (viewer->pageCount() > 0 && viewer->pageRect(1).width() > viewer->viewport()->width())
        viewer->fitWidth();
    // Activates directly instead of waiting for the queued call from attach(), so commands and
    // status are ready on return. The queued call then finds m_active set and writes no second log
    // entry.
    window->ShowReport(copies);
    return window;
}

// Matches the report object itself, not its ID. True also when no preview of it is open; false
// when one refused to close, as a printing one does.
bool PreviewWindow::closePreviewsOf(const QELReport& report)
{
    bool closed = true;
    for (PreviewWindow* p : openPreviews()) {
        if (p->m_report.get() != &report)
            continue;
        // close() stands on the left of the &&, so the remaining previews are still closed after
        // one has refused.
        if (QMdiSubWindow* sub = p->subWindow())
            closed = sub->close() && closed;
        else
            closed = p->close() && closed;
    }
    return closed;
}

void PreviewWindow::setReport(const ReportPtr& report)
{
    m_report = report;
    if (!report)
        return;
    // Both names in the user's language as it is now.
    m_dispName = report->shownName();
    QString type;
    if (QELReports* list = report->list())
        type = list->localizedType();
    // A report without a list or a type shows its name alone.
    const QString caption = type.isEmpty()
                                ? m_dispName
                                : text::ConvertCase(Variant(type), 3).toText() + QStringLiteral(" - ") + m_dispName;
    setWindowTitle(caption);
    if (QMdiSubWindow* sub = subWindow())
        sub->setWindowTitle(caption);
}

bool PreviewWindow::loadDocument()
{
    Proc p(m_bug, QStringLiteral("MDI_Print.loadDocument"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!m_report)
            return false;
        try {
            WaitMessage wait(kLoadingReport);
            m_viewer->setDocument(m_report->document());
            m_report->ErrorOccured = false;
            return true;
        } catch (const Error& e) {
            // The flag stays on the report until unload(), which then removes it from its list.
            m_report->ErrorOccured = true;
            m_report->UnloadRequest = true;
            m_report->LogError(e.description(), e.number());
        }
        // Asked for after the try block, when the wait message is already gone and cannot stand
        // beside the box.
        docMsgBox(UIStrings::GetUIString(kCannotShow).arg(m_dispName), 48);
        return false;
    });
}

void PreviewWindow::ShowReport(int copies)
{
    // A count of 0 or less becomes 1. The number is kept for printFast() and as the setup dialog's
    // starting value.
    m_copies = copies > 0 ? copies : 1;
    m_viewer->setFocus();
    activate();
}

// ---------------------------------------------------------------- activation

void PreviewWindow::attach(QMdiArea* area)
{
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* current) {
        Proc p(m_bug, QStringLiteral("MDI_Print.Form_Activate"), Proc::LocalTop);
        p.run([&] {
            if (m_unloaded)
                return;
            if (current && current == subWindow()) {
                // After the window that lost the area has disabled its
                // commands, which it does as the activation arrives.
                QTimer::singleShot(0, this, [this] {
                    // Checked again because another window may have become active, or this one
                    // closed, before the timer fired.
                    if (!m_unloaded && subWindow() && subWindow()->mdiArea() &&
                        subWindow()->mdiArea()->activeSubWindow() == subWindow())
                        activate();
                });
            } else if (m_active) {
                deactivate();
            }
        });
    });
}

void PreviewWindow::activate()
{
    if (m_unloaded)
        return;
    if (!m_active) {
        // Read before the log call, which appends it to the title. Repeated calls skip this block
        // and only refresh commands and status.
        m_suffix = UIStrings::GetUIString(kPreviewSuffix);
        logAction(QStringLiteral("frmActivate:"));
    }
    m_active = true;
    enableCommands();
    showStatus();
}

void PreviewWindow::deactivate()
{
    logAction(QStringLiteral("frmDeactivate:"));
    // Must change before the two calls below, since both work from m_active.
    m_active = false;
    enableCommands();
    showStatus();
}

void PreviewWindow::logAction(const QString& what)
{
    ActionLog::LogAction(what + windowTitle() + m_suffix);
}

// While inactive this blanks the bar. Callers therefore run it only for the active preview or for
// one that has just stopped being active; otherwise another window's status would be lost.
void PreviewWindow::showStatus()
{
    QELStatus& status = QELStatus::instance();
    if (m_active) {
        status.PageInfo(int16_t(m_viewer->currentPage()), int16_t(m_viewer->pageCount()), false);
        status.Message(m_dispName);
    } else {
        status.PageInfo(0, 0, false);
        status.Message(QString());
    }
}

void PreviewWindow::enableCommands()
{
    QELCommands& registry = QELCommands::instance();
    for (const char* move : kPageMoves)
        registry.Enable(QLatin1String(move), m_active);
    registry.Enable(QStringLiteral("cmdFilePrint"), m_active);
    registry.Enable(QStringLiteral("cmdFilePrintFast"), m_active);
    registry.Enable(QStringLiteral("cmdModifyReport"), m_active && mayDesignReports());
}

// ---------------------------------------------------------------- commands

bool PreviewWindow::Handles(const QString& command)
{
    return commands().contains(command, Qt::CaseInsensitive);
}

bool PreviewWindow::Execute(const QString& command, Args& /*params*/)
{
    Proc p(m_bug, QStringLiteral("MDI_Print.IQELCommands_Execute"), Proc::None, command);
    return p.run(false, [&] {
        // All open previews register the same command names, so only the active one may accept a
        // command.
        if (!m_active || m_unloaded)
            return false;
        for (std::size_t move = 0; move < std::size(kPageMoves); ++move) {
            if (same(command, kPageMoves[move])) {
                movePage(*m_viewer, move);
                showStatus();
                return true;
            }
        }
        if (same(command, "cmdFilePrint"))
            print();
        else if (same(command, "cmdFilePrintFast"))
            printFast();
        else if (same(command, "cmdModifyReport"))
            modify();
        else if (same(command, "xcmdUnload"))
            closeFrame();
        // True means the command was taken here, even if nothing came of it, such as a print while
        // another is still running.
        return true;
    });
}

void PreviewWindow::print()
{
    if (!m_report || m_busy)
        return;
    // Held through the dialog and the print, so closeEvent() refuses to take the window away
    // underneath them.
    FlagScope busy(m_busy);
    const int pages = m_viewer->pageCount();
    // There is no second print dialog of the engine here: the printer setup
    // chooses printer, copies and pages.
    if (!printing::ShowPSetupDlg(this, m_copies, printing::setupflag::PageRange | printing::setupflag::CurrentPage,
                                 pages))
        return;
    const printing::PageChoice& choice = printing::lastPageChoice();
    report::PrintOptions options;
    switch (choice.range) {
    // A selection is printed as the current page: on page 3 both ends become 3. Without a current
    // page the range starts at 1.
    case printing::PageChoice::Selection:
    case printing::PageChoice::Current:
        options.fromPage = options.toPage = std::max(1, m_viewer->currentPage());
        break;
    case printing::PageChoice::Pages:
        options.fromPage = choice.fromPage;
        options.toPage = choice.toPage;
        break;
    case printing::PageChoice::All:
        break;
    }
    QPrinter& printer = printing::currentPrinter();
    // Read after the dialog, because the user may have changed the copies there.
    options.copies = std::max(1, printer.copyCount());
    options.collate = printer.collateCopies();
    // The print log follows a print that succeeded, and only such a print.
    m_report->PrintOut(printer, options);
}

void PreviewWindow::printFast()
{
    if (!m_report || m_busy)
        return;
    FlagScope busy(m_busy);
    report::PrintOptions options;
    // No dialog here: the copies given at opening go to the current printer, and the page range
    // keeps its default.
    options.copies = m_copies;
    options.collate = true;
    m_report->PrintOut(printing::currentPrinter(), options);
}

void PreviewWindow::modify()
{
    // pendingReport() holds one report at a time. While it is occupied, a further request is
    // dropped rather than replacing the report that waits.
    if (!m_report || pendingReport())
        return;
    if (m_report->ReadOnly) {
        docMsgBox(UIStrings::GetUIString(kReadOnlyReport), 64, QStringLiteral("QEL 6.6"));
        return;
    }
    // Stored before the command is posted, so its handler finds the report in place.
    pendingReport() = m_report;
    QELCommands::instance().Post(QStringLiteral("xcmdModifyReport"));
}

// ---------------------------------------------------------------- keys and closing

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_unloaded)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    bool consumed = false;
    Proc p(m_bug, QStringLiteral("MDI_Print.Form_KeyDown"), Proc::LocalTop);
    p.run([&] { consumed = handleKey(key->key(), key->modifiers()); });
    // True stops the key here, so the viewer does not scroll on a key that has already run a
    // command.
    return consumed;
}

bool PreviewWindow::handleKey(int qtKey, Qt::KeyboardModifiers modifiers)
{
    int16_t keyCode = keys::fromQtKey(qtKey);
    const int16_t shift = keys::shiftOf(modifiers);
    // Comes before the hotkeys, so Ctrl+F4 closes the preview whatever they hold. The key counts
    // as used even if the close is refused.
    if (keyCode == keys::vk::F4 && shift == keys::shift::Ctrl) {
        closeFrame();
        return true;
    }
    if (keyCode == 0)
        return false;
    QELCommands::instance().HotkeyExecute(keyCode, shift);
    // The code was not 0 before the call, so 0 now means that HotkeyExecute() used the key.
    return keyCode == 0;
}

void PreviewWindow::closeFrame()
{
    if (QMdiSubWindow* sub = subWindow())
        sub->close();
    else
        close();
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    Proc p(m_bug, QStringLiteral("MDI_Print.Form_Unload"), Proc::LocalTop);
    p.run([&] {
        if (m_busy) {
            event->ignore();
            return;
        }
        event->accept();
        unload();
        // The area would activate the next window of its own order; the
        // user comes back to the window the preview was opened from.
        QMdiSubWindow* sub = subWindow();
        // Only a preview that was active leads the user back; closing one in the background leaves
        // the active window alone.
        if (m_returnTo && sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub) {
            QMdiArea* area = sub->mdiArea();
            // The area is the timer's context, so nothing runs once the area is destroyed. The
            // target may have been closed meanwhile and is looked up again.
            QTimer::singleShot(0, area, [area, back = m_returnTo] {
                if (back && area->subWindowList().contains(back))
                    area->setActiveSubWindow(back);
            });
        }
    });
}

void PreviewWindow::unload()
{
    if (m_unloaded)
        return;
    logAction(QStringLiteral("frmClose:"));
    // A reference of its own keeps the report alive while the list drops it and until the viewer
    // has let go of the document.
    const ReportPtr report = m_report;
    if (report) {
        if (QELReports* list = report->list(); list && report->ErrorOccured && list->Exists(report->ID)) {
            list->Remove(report->ID);
            report->ErrorOccured = false;
        }
        report->UnloadRequest = false;
        report->Preview_Unloaded();
    }
    QMdiSubWindow* sub = subWindow();
    // A preview rejected by open() is still hidden here, so it does not overwrite the stored
    // place, and neither does the small frame of a minimised one.
    if (sub && sub->isVisible() && !sub->isMinimized())
        writePreviewPlace(sub->geometry(), sub->isMaximized());
    // Remembered because m_active must be false before the commands are switched. A background
    // preview skips that step, as it would disable the commands of the active one.
    const bool wasActive = m_active;
    m_active = false;
    m_unloaded = true;
    if (wasActive) {
        enableCommands();
        showStatus();
    }
    QELCommands::instance().RemoveTargets(*this);
    m_viewer->setDocument(nullptr);
    m_report.reset();
}

void installPreview()
{
    // No area is passed, so open() looks up the main window's own.
    previewHook() = [](const ReportPtr& report, int copies) { PreviewWindow::open(report, copies); };
    previewCloseHook() = [](const QELReport& report) { return PreviewWindow::closePreviewsOf(report); };
}

}  // namespace qel::output
