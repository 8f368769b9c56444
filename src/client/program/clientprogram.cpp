#include "client/program/clientprogram.h"

#include "client/document/document.h"
#include "client/document/dochooks.h"
#include "client/header/fieldpathpicker.h"
#include "client/navigator/navigatorwindow.h"
#include "client/design/designerinstall.h"
#include "client/design/propbrowser/propertybrowser.h"
#include "client/design/formprops/formpropsdialog.h"
#include "client/output/outputinstall.h"
#include "client/sales/salesinstall.h"
#include "client/runtime/problemreport.h"
#include "client/runtime/runtime.h"
#include "client/runtime/tracewindow.h"
#include "client/scripteditor/scripteditor.h"
#include "client/scripting/scriptman.h"
#include "client/search/searchinstall.h"
#include "client/sheet/qeldocsheet.h"
#include "client/shell/logon/logon.h"
#include "client/shell/mainwin/mainwindow.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/optionsdialog.h"
#include "client/shell/shellservices.h"
#include "client/windows/datawindow.h"
#include "client/windows/formwindows.h"
#include "components/dataserver/server/server.h"
#include "shared/appicons.h"
#include "shared/filedialog.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/qttexts.h"
#include "shared/servfunctions/servfunctions_records.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace qel {

ClientProgram::ClientProgram()
{
    // The program's own picture: every window without one of its own (dialogs, boxes) shows it.
    QApplication::setWindowIcon(appicons::program(appicons::Program::Client));
    UIStrings::InitUIStrings();
    // Qt's own dialogs and menus speak the program's language, not the system's.
    QtTexts::follow();
    filedialog::fitEveryDialog();
    installRuntimeServices();
    // The data server's merge of register records is the server functions' work.
    QELServFunctions::registerServerMethods();
    installDocumentModel();
    installShellServices();
    // The input box of the documents, the grid (tree properties) and the scripts.
    installInputBox();
    installDataWindows();
    scripting::ScriptMan::install();
    scripteditor::installScriptEditor();
    installDocSheet();
    header::installGridPathPicker();
    search::installSearch();
    output::installOutput();
    sales::installSales();
    // Modify Report opens the program's own designer unless the user names an outside one.
    design::installReportDesigner();
    design::installFormProps();
    // The form designer's property browser, reached by the main window's Design.
    design::installPropertyBrowser();
    ProblemReport::OfferLastRunCrashReport();
}

ClientProgram::~ClientProgram()
{
    // The windows go before the host the navigator calls and the logon
    // window the host posts to.
    delete m_mainWindow.data();
    if (clsPlugMan::program() == m_plugMan.get()) {
        clsPlugMan::setProgram(nullptr);
        documentHooks().plugInCheck = nullptr;
    }
    ShellHooks& hooks = UIGlobal::hooks();
    hooks.mainWindow = nullptr;
    hooks.shutDown = nullptr;
    QELStatus::instance().setViewProvider({});
    DataWindowFactory::program().setHost({});
    window::hooks() = window::WindowHooks();
}

QELLogon* ClientProgram::logon() const
{
    return m_logon.get();
}

QELMDIMain* ClientProgram::mainWindow() const
{
    return m_mainWindow.data();
}

nav::QELNavig* ClientProgram::navigator() const
{
    return m_navigator.data();
}

std::optional<int> ClientProgram::start(const QStringList& arguments)
{
    ShellHooks& hooks = UIGlobal::hooks();
    hooks.mainWindow = [this]() -> QWidget* { return m_mainWindow.data(); };
    hooks.shutDown = [this] {
        QELBug::state().Closing = true;
        if (m_mainWindow)
            m_mainWindow->unloadByCode();
    };
    QELStatus::instance().setViewProvider(
        [this]() -> StatusBarView* { return m_mainWindow ? m_mainWindow->statusView() : nullptr; });

    QELLogon::Host host;
    host.showMainWindow = [this](QELLogon& logon) { return showMainWindow(logon); };
    // The navigator's and the link bar's choice opens in the main window.
    host.showObject = [this](const ObjectPtr& what, bool copy) {
        const auto form = std::dynamic_pointer_cast<FormObject>(what);
        if (m_mainWindow && form)
            m_mainWindow->ShowObject(formRequestOf(*form), copy);
    };
    m_logon = std::make_unique<QELLogon>(host);
    // A batch run (-x) ends with the exit code of its script or logon.
    QELLogon* logon = m_logon.get();
    connect(
        logon, &QELLogon::unloaded, this,
        [this, logon] { Q_EMIT finished(logon->batchRun() ? logon->exitCode() : 0); }, Qt::QueuedConnection);
    logon->load(arguments);
    if (logon->isUnloaded())
        return logon->batchRun() ? logon->exitCode() : 1;
    if (!logon->loggedOn() && !UIGlobal::silentMode())
        logon->show();
    return std::nullopt;
}

bool ClientProgram::showMainWindow(QELLogon& logon)
{
    const auto session = logon.session();
    const MenuConditions conditions = MenuConditions::afterLogon();
    MainWindowHost mainHost;
    mainHost.session = session;
    mainHost.formWindows = &DataWindowFactory::program();
    mainHost.windowKind = [](QWidget* window) {
        const auto* data = qobject_cast<DataWindow*>(window);
        return data ? data->state().how : 0;
    };
    mainHost.showNavigator = [this] { showNavigator(); };
    mainHost.designer = [] { return design::PropertyBrowserWindow::openProgram(); };
    mainHost.unloading = [this] {
        if (!m_navigator)
            return;
        m_navigator->setUnloadEnabled(true);
        m_navigator->close();
    };
    // Tools > Options: shown modally over the main window in its font.
    mainHost.optionsDialog = [this, session](const QFont& font) {
        QELOptions::Host optionsHost;
        optionsHost.session = session;
        optionsHost.linkBarChanged = [this] {
            if (m_mainWindow)
                m_mainWindow->ReloadLinkBar();
        };
        QELOptions dialog(optionsHost, m_mainWindow);
        dialog.setFont(font);
        const bool saved = dialog.exec() == QDialog::Accepted;
        return saved && dialog.bColorsChanged();
    };
    m_mainWindow = new QELMDIMain(shellValues().currentUserName, session->DispName(), conditions, mainHost);
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose);
    // A stored font setting reaches every window from the start.
    m_mainWindow->applyStoredFont();
    // The data windows are children of the main window's document tree,
    // relabel their layouts as it decides, and write a changed layout
    // under the rules of saving a form.
    DataWindowFactory::program().setHost(
        {[this]() -> DocObjectPtr { return m_mainWindow ? m_mainWindow->rootDoc() : nullptr; }, {}});
    window::WindowHooks& windowHooks = window::hooks();
    windowHooks.languageLayout = m_mainWindow->layoutTranslation();
    windowHooks.systemFormsEditable = [session] {
        const ds::ServerPtr server = session->Server();
        return server && server->GetProp(ds::serverprop::EditSystemObjects).isTrue();
    };
    windowHooks.saveLayout = [](DataWindow& window, int32_t formId, const QString& text) {
        const DataGlobalsPtr owner = window.docOB ? window.docOB->GData() : nullptr;
        return owner && formsave::writeLayout(*owner, formId, text, {});
    };
    // The installed plug-ins: the data windows' import and export commands
    // and the navigator's ask the manager, which runs a plug-in under the
    // progress window.
    m_plugMan = std::make_unique<clsPlugMan>();
    m_plugMan->setRunner(&clsPlugMan::runWithProcessor);
    m_plugMan->Create();
    clsPlugMan::setProgram(m_plugMan.get());
    documentHooks().plugInCheck = [](const QString& type, int kind) {
        const clsPlugMan* man = clsPlugMan::program();
        return man && man->Check(type, kind);
    };
    // The navigator lives in the window area; closing it only hides it.
    m_navigatorHost = std::make_unique<nav::LogonHubHost>(logon);
    m_navigator = new nav::QELNavig(*m_navigatorHost);
    m_mainWindow->mdiArea()->addSubWindow(m_navigator)->setWindowIcon(m_navigator->windowIcon());
    connect(m_mainWindow->mdiArea(), &QMdiArea::subWindowActivated, m_navigator, [this](QMdiSubWindow* window) {
        if (m_navigator)
            m_navigator->setActive(window && window->widget() == m_navigator);
    });
    // The session's script manager, made once the menus exist: its stored
    // scripts and macros add their Programs-menu items.
    session->ScriptMGR();
    m_mainWindow->show();
    // A trace window opened at start ("-l d") stays in view over the main window.
    frmDebug::standOver(m_mainWindow);
    // Placed once the window area has its size.
    QTimer::singleShot(0, m_navigator, [this] {
        if (m_navigator)
            m_navigator->Init();
    });
    return true;
}

void ClientProgram::showNavigator()
{
    if (!m_navigator)
        return;
    QWidget* frame = m_navigator->parentWidget() ? m_navigator->parentWidget() : m_navigator.data();
    frame->show();
    m_navigator->show();
    if (m_mainWindow)
        m_mainWindow->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame));
}

}  // namespace qel
