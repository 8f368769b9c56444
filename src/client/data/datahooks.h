// What the data layer needs of subsystems built above it, and the
// program-wide values it keeps for them.
//
// The session creates its script manager and its report-engine manager on
// first use; the scripting and report subsystems plug their own classes in
// through DataHooks. Until they do, the managers are the do-nothing defaults
// below, so a session works without them. The same holds for the form
// descriptors made from shortcut rows (document model), the report lists of
// a shortcut (reports) and the status bar's wait messages (shell).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/object.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace qel {

class QELDataGlobals;

// The script manager of a session (clsScriptMan). The default keeps no
// scripts: Create answers 0, Destroy true, Scripts Nothing.
class ScriptManager : public Object {
public:
    ~ScriptManager() override;
    // Prepares the manager for the session; called once, on first use.
    virtual int16_t Create(QELDataGlobals& session, bool noUserInterface);
    // Clears the script collections of the context ("" = all, and the engine).
    virtual bool Destroy(const QString& context);
    // The script collection filed under the context.
    virtual ObjectPtr Scripts(const QString& context);
    QString typeName() const override { return QStringLiteral("clsScriptMan"); }
};

// The report-engine manager of a session (QELCRyManager). The default has no
// engine: every job is done at once.
class ReportManager : public Object {
public:
    ~ReportManager() override;
    virtual int16_t Create(QELDataGlobals& session);
    virtual int16_t Destroy();
    // Logs the report engine off its data source.
    virtual void Logoff();
    // True when no report job is running.
    virtual bool CanUnload();
    QString typeName() const override { return QStringLiteral("QELCRyManager"); }
};

// The report list of a shortcut's object type (QELReports), filled by
// QELDataGlobals::GetCollection kind 0.
class ReportList {
public:
    virtual ~ReportList();
    // Adds the report with its ID and name; `chosen` marks it selected and default.
    virtual void addReport(int32_t id, const QString& name, bool chosen) = 0;
    // The list as the callers hold it.
    virtual ObjectPtr object() = 0;
};

struct DataHooks {
    // New managers; empty: the defaults above.
    std::function<std::shared_ptr<ScriptManager>()> newScriptManager;
    std::function<std::shared_ptr<ReportManager>()> newReportManager;
    // QELStatus.WaitMsg: a non-empty text opens a wait message with the
    // pointer, an empty one closes one. Empty: nothing is shown.
    std::function<void(const QString& text, int pointer)> waitMessage;
    // FormInfo.CreateEx over the current row of the shortcut query (the
    // document model). Empty: no descriptor (Nothing).
    std::function<ObjectPtr(QELDataGlobals& session, const ds::CachePtr& row)> formInfoFromRow;
    // A new report list for the type (the report subsystem). Empty: the
    // reports are listed in an XCollection.
    std::function<std::unique_ptr<ReportList>(QELDataGlobals& session, const QString& type)> newReportList;
};

// Program-wide values written by the logon and read by documents, menus and
// the options dialog.
struct DataProgramValues {
    bool NoAutoEdit = false;              // user option General/NoAutoEdit
    int32_t UserToolRights = 0;           // bit 1 save form definitions, bit 2 modify reports, bit 4 options
    bool IgnoreNoAutoEdit = false;        // start-up switch letter "e": NoAutoEdit is not read
    bool ReleasingReportEngine = false;   // while a session releases its report engine (crash filter)
};

DataHooks& dataHooks();
DataProgramValues& dataProgramValues();

}  // namespace qel
