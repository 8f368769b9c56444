// The property browser of the program: its host over the session and the
// main window, and PropHandler's browser.
#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/design/propbrowser/propertybrowser.h"
#include "client/shell/mainwin/mainwindow.h"
#include "components/dataserver/server/server.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

namespace qel::design {

// The callbacks capture nothing: each finds the main window or the session anew when called, so a
// session opened or closed later is taken as it then stands.
void installPropertyBrowser()
{
    PropertyBrowserWindow::Host host;
    host.designMode = [](bool on) {
        // With no hook set the pointer stays null, and qobject_cast of a null pointer or of
        // another window class gives null, so the switch is simply left undone.
        QWidget* main = UIGlobal::hooks().mainWindow ? UIGlobal::hooks().mainWindow() : nullptr;
        if (auto* mdi = qobject_cast<QELMDIMain*>(main))
            mdi->DesignMode(on);
    };
    // Without a session of that number there is no translation to ask for, and the name comes back
    // as it was given.
    host.caption = [](const QString& name, int16_t serverId) {
        const DataGlobalsPtr session = Sessions::item(serverId);
        return session ? session->Translate(name, lang::Identifiers, UIStrings::UILanguage()) : name;
    };
    host.levelOf = [](const SDObjectPtr& master, const QString& type) -> ds::CachePtr {
        // Only the fields are wanted: a cache without rows.
        return master ? SDObject::openRecords(master->Server(), type, QString(), QStringLiteral("ID=0"), QString(),
                                              QString())
                      : nullptr;
    };
    host.connection = [](int16_t serverId) -> std::shared_ptr<ds::QELConnect> {
        const DataGlobalsPtr session = Sessions::item(serverId);
        // Session, server and connection are fetched in turn, each only when the one before
        // exists; a caller must be ready for a null connection.
        const ds::ServerPtr server = session ? session->Server() : nullptr;
        return server ? server->Connection() : nullptr;
    };
    PropertyBrowserWindow::setProgramHost(host);
    PropHandler::instance().setBrowser(std::make_shared<BrowserLink>());
}

}  // namespace qel::design
