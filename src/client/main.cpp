// QEL66, the client: the run-time services, the document model, the
// shell and the script manager are installed, and the logon window opens (it
// builds the demo database when that is what the user opens). After the logon the main window holds the session;
// the hidden logon window is the message hub until the program ends.
#include "client/document/document.h"
#include "client/header/fieldpathpicker.h"
#include "client/navigator/navigatorwindow.h"
#include "client/runtime/problemreport.h"
#include "client/runtime/runtime.h"
#include "client/runtime/tracewindow.h"
#include "client/scripteditor/scripteditor.h"
#include "client/scripting/scriptman.h"
#include "client/shell/inputbox.h"
#include "client/shell/logon.h"
#include "client/shell/mainwindow.h"
#include "client/shell/shellservices.h"
#include "client/shell/status.h"
#include "client/sheet/qeldocsheet.h"
#include "client/windows/datawindow.h"
#include "client/windows/formwindows.h"
#include "components/dataserver/server/server.h"
#include "shared/appicons.h"
#include "shared/application.h"
#include "shared/msgbox.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <memory>

int main(int argc, char** argv)
{
    qel::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QEL66"));
    // The program's own picture: every window without one of its own (dialogs, boxes) shows it.
    QApplication::setWindowIcon(qel::appicons::program(qel::appicons::Program::Client));
    qel::UIStrings::InitUIStrings();
    qel::installRuntimeServices();
    qel::installDocumentModel();
    qel::installShellServices();
    // The input box of the documents, the grid (tree properties) and the scripts.
    qel::installInputBox();
    qel::installDataWindows();
    qel::scripting::ScriptMan::install();
    qel::scripteditor::installScriptEditor();
    qel::installDocSheet();
    qel::header::installGridPathPicker();
    qel::ProblemReport::OfferLastRunCrashReport();

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    QPointer<qel::QELMDIMain> mainWindow;
    std::unique_ptr<qel::nav::LogonHubHost> navigatorHost;
    QPointer<qel::nav::QELNavig> navigator;
    qel::ShellHooks& hooks = qel::UIGlobal::hooks();
    hooks.mainWindow = [&]() -> QWidget* { return mainWindow.data(); };
    hooks.shutDown = [&] {
        qel::QELBug::state().Closing = true;
        if (mainWindow)
            mainWindow->unloadByCode();
    };
    qel::QELStatus::instance().setViewProvider(
        [&]() -> qel::StatusBarView* { return mainWindow ? mainWindow->statusView() : nullptr; });

    qel::QELLogon::Host host;
    host.showMainWindow = [&](qel::QELLogon& logon) {
        const auto session = logon.session();
        const qel::MenuConditions conditions = qel::MenuConditions::afterLogon();
        qel::MainWindowHost mainHost;
        mainHost.session = session;
        mainHost.formWindows = &qel::DataWindowFactory::program();
        mainHost.windowKind = [](QWidget* window) {
            const auto* data = qobject_cast<qel::DataWindow*>(window);
            return data ? data->how : 0;
        };
        mainHost.showNavigator = [&] {
            if (!navigator)
                return;
            QWidget* frame = navigator->parentWidget() ? navigator->parentWidget() : navigator.data();
            frame->show();
            navigator->show();
            if (mainWindow)
                mainWindow->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(frame));
        };
        mainHost.unloading = [&] {
            if (!navigator)
                return;
            navigator->setUnloadEnabled(true);
            navigator->close();
        };
        mainWindow =
            new qel::QELMDIMain(qel::shellValues().currentUserName, session->DispName(), conditions, mainHost);
        mainWindow->setAttribute(Qt::WA_DeleteOnClose);
        // The data windows are children of the main window's document tree,
        // relabel their layouts as it decides, and write a changed layout
        // under the rules of saving a form.
        qel::DataWindowFactory::program().setHost(
            {[&]() -> qel::DocObjectPtr { return mainWindow ? mainWindow->rootDoc() : nullptr; }, {}});
        qel::window::WindowHooks& windowHooks = qel::window::hooks();
        windowHooks.languageLayout = mainWindow->layoutTranslation();
        windowHooks.systemFormsEditable = [session] {
            const qel::ds::ServerPtr server = session->Server();
            return server && server->GetProp(qel::ds::serverprop::EditSystemObjects).isTrue();
        };
        windowHooks.saveLayout = [](qel::DataWindow& window, int32_t formId, const QString& text) {
            const qel::DataGlobalsPtr owner = window.docOB ? window.docOB->GData() : nullptr;
            return owner && qel::formsave::writeLayout(*owner, formId, text, {});
        };
        // The navigator lives in the window area; closing it only hides it.
        navigatorHost = std::make_unique<qel::nav::LogonHubHost>(logon);
        navigator = new qel::nav::QELNavig(*navigatorHost);
        mainWindow->mdiArea()->addSubWindow(navigator)->setWindowIcon(navigator->windowIcon());
        QObject::connect(mainWindow->mdiArea(), &QMdiArea::subWindowActivated, navigator,
                         [&](QMdiSubWindow* window) {
                             if (navigator)
                                 navigator->setActive(window && window->widget() == navigator);
                         });
        // The session's script manager, made once the menus exist: its stored
        // scripts and macros add their Programs-menu items.
        session->ScriptMGR();
        mainWindow->show();
        // A trace window opened at start ("-l d") stays in view over the main window.
        qel::frmDebug::standOver(mainWindow);
        // Placed once the window area has its size.
        QTimer::singleShot(0, navigator, [&] {
            if (navigator)
                navigator->Init();
        });
        return true;
    };
    // The navigator's and the link bar's choice opens in the main window.
    host.showObject = [&](const qel::ObjectPtr& what, bool copy) {
        const auto form = std::dynamic_pointer_cast<qel::FormObject>(what);
        if (mainWindow && form)
            mainWindow->ShowObject(qel::formRequestOf(*form), copy);
    };
    qel::QELLogon logon(host);
    // A batch run (-x) ends with the exit code of its script or logon.
    QObject::connect(
        &logon, &qel::QELLogon::unloaded, &app,
        [&logon] { QCoreApplication::exit(logon.batchRun() ? logon.exitCode() : 0); }, Qt::QueuedConnection);
    logon.load(arguments);
    if (logon.isUnloaded())
        return logon.batchRun() ? logon.exitCode() : 1;
    if (!logon.loggedOn() && !qel::UIGlobal::silentMode())
        logon.show();
    return app.exec();
}
