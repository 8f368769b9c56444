/*
 * Runs the report designer inside the program and decides which designer the edit cycle gets. edit
 * reads the working file, opens a window on its definition and blocks in a local event loop until
 * that window closes. What the window needs from the session is passed in as functions, set only
 * when there is a server or a connection, so it also opens without them.
 */
#include "client/design/designerinstall.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/design/designchecks.h"
#include "client/design/reportdesignerwindow.h"
#include "components/report/database_source.h"
#include "components/report/definition_json.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFile>

namespace qel::design {

int InProcessDesigner::edit(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    // Closed before the window opens, since the window is given the same path.
    in.close();
    rep::ReportDefinition definition;
    try {
        // A file that is empty or holds only white space starts a new report of no type instead of
        // failing to parse.
        definition = bytes.trimmed().isEmpty() ? blankDefinition(QString()) : rep::readDefinition(bytes);
    } catch (const Error& e) {
        QELMsgBox(e.description(), msgstyle::Exclamation, m_context.reportName);
        return 1;
    }
    QELDataGlobals* session = m_context.session;
    ReportFieldTree::LevelSource levels;
    std::function<QString(const QString&)> translate;
    if (session && session->Server()) {
        const ds::ServerPtr server = session->Server();
        levels = [server](const QString& type) -> std::vector<ds::FieldDef> {
            try {
                // Only the field definitions of the result are used, so the condition asks for ID
                // 0 and not for the type's records.
                const ds::CachePtr data =
                    SDObject::openRecords(server, type, QString(), QStringLiteral("ID=0"), QString(), QString());
                return data ? data->fieldDefs() : std::vector<ds::FieldDef>{};
            } catch (const Error&) {
                return {};   // a type the user may not read offers no fields
            }
        };
        // The session may end (a logoff) while the window is open: the tree
        // then shows names untranslated.
        const std::weak_ptr<Object> alive = session->weak_from_this();
        translate = [alive](const QString& name) -> QString {
            // The lock keeps the session alive for the length of the call. The cast back is valid
            // because the weak pointer was made from a QELDataGlobals.
            const std::shared_ptr<Object> s = alive.lock();
            return s ? static_cast<QELDataGlobals*>(s.get())->Translate(name, lang::Identifiers, UIStrings::UILanguage())
                     : name;
        };
    }
    ReportDesignerWindow window(definition, file, m_context.reportName, levels, translate);
    if (session && session->QELConnect()) {
        window.setPreview(connectionPreview(session->QELConnect()));
        window.setRecordList(connectionRecords(session->QELConnect()));
        // The selection's fields are looked up as the report engine does.
        auto catalog = std::make_shared<rep::ConnectionCatalog>(session->QELConnect());
        const QString type = definition.source.type;
        // The function shares ownership of the catalog, so the catalog lasts as long as the window
        // can call the check.
        window.setSelectionCheck([catalog, type](const QString& selection,
                                                 const std::vector<rep::ReportParameter>& parameters) {
            return checkSelection(selection, *catalog, type, parameters);
        });
    }
    QEventLoop loop;
    // Connected before the window is shown, so that closing it ends the loop. The window lives on
    // this stack frame, and edit must not return earlier.
    QObject::connect(&window, &ReportDesignerWindow::closed, &loop, &QEventLoop::quit);
    window.show();
    window.raise();
    window.activateWindow();
    loop.exec();
    return 0;
}

void installReportDesigner()
{
    output::reportDesignerHook() = []() -> std::unique_ptr<output::ReportDesigner> {
        // The setting is read whenever a designer is asked for, not once at installation, so a
        // changed command applies from the next edit on.
        const QString command = QELSettings::instance().Value(QStringLiteral("ReportDesignerCommand"));
        if (!command.trimmed().isEmpty())
            return std::make_unique<output::CommandDesigner>(command);
        return std::make_unique<InProcessDesigner>();
    };
}

}  // namespace qel::design
