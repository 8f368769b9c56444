// The functions and reports menu of a data window (QELFuncMgr): the server
// functions of the window's object type (and of the generic document), the
// reports of the type that have a hot key, the script functions and command
// hooks the form script adds, and the stored scripts of the type. The items
// are dynamic items of the main window (the Document menu from 403, stored
// scripts in the Programs menu from 5001); the manager is the command target
// of each, answers only while its window is active (Visible), and enables its
// items from the document's editing state.
#pragma once

#include "client/document/docconst.h"
#include "client/document/dochooks.h"
#include "client/scripting/funcinfo.h"
#include "components/dataserver/server/params.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

#include <memory>
#include <utility>
#include <vector>

namespace qel {

using scripting::FunctionInfo;
using scripting::FunctionInfoPtr;

// A server function of an object type as the server describes it.
struct ServerFunction {
    QString name;
    int32_t showInMenu = 0;   // 1 document windows, 2 list windows
    bool useNotify = false;
    bool useFilter = false;
    bool modifyCurrent = false;
    int32_t functionType = 0; // 1 a report function
};

// A report of a type with a hot key (GRReport: Code, Shift letters, hkey).
struct ReportHotkey {
    QString code;
    QString shift;
    int16_t keyCode = 0;
};

// What the menu reads and runs through the window's data object and its
// session. The default reads the session of the data object.
class FunctionSource {
public:
    virtual ~FunctionSource();
    // The object type of the data object's records.
    virtual QString typeName(const SDObjectPtr& data);
    virtual std::vector<ServerFunction> functions(const SDObjectPtr& data, const QString& typeName);
    // The reports of the type with a hot key that are not hidden.
    virtual std::vector<ReportHotkey> reports(const SDObjectPtr& data, const QString& typeName);
    // The ID of the report of the code; 0 when there is none.
    virtual int32_t reportId(const SDObjectPtr& data, const QString& code);
    // The user's rights (mask) on the data object's records, and on a type.
    virtual int32_t dataRights(const SDObjectPtr& data, int32_t mask);
    virtual int32_t typeRights(const SDObjectPtr& data, const QString& typeName, int32_t mask);
    virtual bool isDocument(const SDObjectPtr& data);
    // The type's name in the user's language (the menu's category caption).
    virtual QString displayTypeName(const SDObjectPtr& data, const QString& typeName);
    virtual ds::ParamsPtr newParams(const SDObjectPtr& data);
    // Runs the function on the data object's records (the record cache's
    // Execute; it runs the generic document's functions too, since documents
    // share their IDs with it), under the progress window when withProgress.
    virtual Variant run(const SDObjectPtr& data, bool generic, const QString& name, const ds::ParamsPtr& params,
                        bool withProgress, const QString& caption);
};

// The four events the menu raises to its owner (the document object's
// handlers) and the stored scripts the owner's type offers.
class FunctionOwner {
public:
    virtual ~FunctionOwner();
    // The IDs of the records the function works on (an array, a collection
    // or one number; Empty: none).
    virtual void queryIDs(const QString&, Variant&) {}
    // The IDs, else the filter of a function that works on a filtered set.
    virtual void queryFilter(const QString&, Variant&, Variant&) {}
    // Runs the script function; a hook stores its Boolean result in retVal.
    virtual void scriptExec(const QString&, FunctionInfo&) {}
    virtual void afterFunc(const Variant&, const ds::ParamsPtr&) {}
    // The descriptors of the stored scripts of the type for the menu type.
    virtual std::vector<FunctionInfoPtr> typeScripts(int) { return {}; }
};

class QELFuncMgr : public FunctionManager, public IQELCommands {
public:
    // The menu: the program's dynamic menu when null.
    explicit QELFuncMgr(std::shared_ptr<FunctionOwner> owner, std::shared_ptr<FunctionSource> source = nullptr,
                        scripting::DynamicMenu* menu = nullptr);
    ~QELFuncMgr() override;
    QELFuncMgr(const QELFuncMgr&) = delete;
    QELFuncMgr& operator=(const QELFuncMgr&) = delete;

    // The functions part for the menu type (1 document windows, 2 list
    // windows, 0 none), with the generic document's functions when asked.
    void Create(const SDObjectPtr& data, bool includeGeneric, int menuType);
    void CreateReportsMenuSection(const SDObjectPtr& data) override;
    QString AddScriptFunc(const QString& caption, const QString& funcName, bool forceEdit, int16_t shift,
                          int16_t keyCode, const QString& storedScript, const QString& mode) override;
    // A stored script's shared Programs-menu item; its command name.
    QString AddFromInfo(const FunctionInfo& info);
    bool AddCmdTarget(const QString& command, const QString& funcName, bool after) override;
    void AddTypeScripts() override;
    void Destroy(bool keepDataObject) override;
    bool Execute(const QString& funcName) override;

    // IQELCommands.
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    void setLocked(bool locked) override { Locked = locked; }
    void setVisible(bool visible) override;
    void setEnabled(bool enabled) override;
    void setEditEnabled(bool enabled) override;
    void setIsEditing(bool editing) override;
    void setReportSubType(const QString& subType) override { ReportSubType = subType; }
    bool visible() const { return m_visible; }
    bool enabled() const { return m_enabled; }
    bool editEnabled() const { return m_editEnabled; }
    bool isEditing() const { return m_isEditing; }
    bool created() const { return m_created; }

    // The entry under a key (without regard to case), nullptr when none.
    FunctionInfoPtr item(const QString& key) const;
    // The keys in the order the entries were added.
    QStringList keys() const;
    // The command of an entry's menu item ("" when none).
    QString commandOf(const FunctionInfo& info) const;

    bool Locked = false;
    QString ReportSubType;

private:
    scripting::DynamicMenu& menu() const;
    void add(const QString& key, const FunctionInfoPtr& info);
    void remove(const QString& key);
    // Loads the item of a server function and adds it.
    void addServerFunction(const ServerFunction& f, bool generic, int16_t serverId, const QString& typeName);
    bool notAllowed(const QString& name, bool generic, const QString& typeName);
    // Enables an added script item at once (AddScriptFunc, AddFromInfo).
    void enableNew(const FunctionInfo& info);
    void runServerFunction(const QString& key, FunctionInfo& info);
    void checkClosing() const;

    std::shared_ptr<FunctionOwner> m_owner;
    std::shared_ptr<FunctionSource> m_source;
    scripting::DynamicMenu* m_menu = nullptr;
    QELBug m_bug;
    std::vector<std::pair<QString, FunctionInfoPtr>> m_items;
    SDObjectPtr m_data;
    QString m_typeName;
    int m_menuType = 0;
    int32_t m_targetId = 0;
    bool m_created = false;
    bool m_hooks = false;
    bool m_scriptSeparator = false;
    bool m_visible = false;
    bool m_enabled = false;
    bool m_editEnabled = false;
    bool m_isEditing = false;
};

// The document object's side of its functions menu: the four events
// answered through the document and its main participant. The menu type
// (doc::funcmenu) tells the list window (List) from the document windows.
std::shared_ptr<FunctionOwner> documentFunctionOwner(QELDocObject& doc, int menuType = doc::funcmenu::All);

// Puts the menus behind the document model and the scripts: the functions
// menu of a window (newFunctionManager), the server-function runner of
// scripts (the progress window) and the main window's dynamic items behind
// the Programs menu of stored scripts.
void installFunctionMenus();

}  // namespace qel
