// The data server "QELServer.QELServ": connects to a database (dbkind::SQLite,
// a file; dbkind::PostgreSQL, a database server, pg_backend.h), hands out its
// connection and parameters objects, knows the object types, translates
// identifiers and runs the named procedures that create and upgrade a
// database. Script-visible through its member table; C++ callers use the
// typed members.
#pragma once

#include "components/dataserver/access/pg_owner_work.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/schema/user_fields.h"
#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace qel::ds {

class QELConnect;
class QELServ;
class Session;

// Registers "QELServer.QELServ", "QELServer.IQELParamsImpl" and the record
// cache's "QELFunctions.QELObjCache" with its factory; the programs call it
// once at start-up. Calling it again does no harm. Defined with the record
// cache (cache/record_cache.cpp), which stands above the server.
void registerComponents();
// The server's own part: "QELServer.QELServ" and "QELServer.IQELParamsImpl".
void registerServer();

// How the server makes record caches (cache/record_cache.h, above the
// server): OpenRecords calls open, NewRecords create. The record cache's
// registration installs it; without one both fail with NotSupported.
struct RecordsFactory {
    std::function<ObjectPtr(const std::shared_ptr<QELServ>& server, const QString& source, const QString& order,
                            const QString& filter, const QString& fields, int mode)>
        open;
    std::function<ObjectPtr(const std::shared_ptr<QELServ>& server, const QString& source)> create;
};
void setRecordsFactory(RecordsFactory factory);

class QELServ : public Object {
public:
    QELServ();
    ~QELServ() override;
    static std::shared_ptr<QELServ> create();

    Variant GetProp(int number) const;
    void SetProp(int number, const Variant& value);

    // Connects as the user. openOutOfDate (the "flag" of the callers): a
    // database without structure may be created by the named procedures.
    // Raises the outcome: BadDatabaseUserOrPassword, OpenFailed,
    // ClientOutOfDate; StructureOutOfDate and DatabaseLocked leave the
    // connection open (administrators, an older structure). dbType is a
    // dbkind:: (0: SQLite).
    void Connect(const QString& dataSource, const QString& user, const QString& password, bool openOutOfDate,
                 int dbType);
    void Disconnect() noexcept;
    bool isConnected() const;
    std::shared_ptr<QELConnect> Connection() const { return m_connection; }

    // The object types: one bag per type keyed by its name, with isDocument,
    // isRegister, isReport, CanAdminister, SystemTable, IsQuery, From, Where
    // and Functions (one bag per function with showinmenu, UseNotify,
    // useFilter, ModifyCurrent, FunctionType).
    ParamsPtr ObjectTypes();
    // The text in the target language; "" when there is none. Language 2 is
    // the system name, 1 the server's interface language (property 5).
    QString TranslateText(const QString& text, int fromLanguage, int toLanguage);

    // Named procedures ("AppName", "CreateDatabase", "CreateQELDatabase",
    // "CreateQELSystem", "CreateQELQueries", "InitPlugins").
    Variant RunProcedure(const QString& name, const ParamsPtr& params);
    ParamsPtr NewParams() const { return IQELParamsImpl::create(); }

    // The user fields and links of a table (schema/user_fields.h): its
    // descriptor with the index kinds filled in, the rows that hold a value
    // in a column, and a changed descriptor applied with its option rows
    // (administrators; on a database server as the owner, pg_owner_work.h).
    userfields::TableDescriptor TableDescriptor(const QString& table);
    int64_t RowsHolding(const QString& table, const QString& column);
    void ApplyTableDescriptor(const userfields::TableDescriptor& descriptor,
                              const std::vector<userfields::OptionChange>& options);
    // Several tables' changed descriptors in one transaction: all of them
    // applied, or none when one fails.
    using TableChange = std::pair<userfields::TableDescriptor, std::vector<userfields::OptionChange>>;
    void ApplyTableDescriptors(const std::vector<TableChange>& changes);

    // An opened record cache (record_cache.h) of a source: an object type or an
    // SQL text; Nothing when the source cannot be opened (lastOpenError says
    // why). Modes 1 and 3 read only; the others read and write.
    ObjectPtr OpenRecords(const QString& source, const QString& order, const QString& filter, const QString& fields,
                          int mode);
    const QString& lastOpenError() const { return m_lastOpenError; }
    // An unopened record cache: of an object type (its Fields are there before
    // Open), "IQELObject" (a free SQL query: SQL, then Open), "IQELObjectProxy"
    // (stands for the cache given as its object property 19), "QELObjCache"
    // (an empty client cache). Raises for an unknown source.
    ObjectPtr NewRecords(const QString& source);

    // The names the dispatch of RunProcedure knows (checked against the registry).
    static QStringList procedureNames();

    std::shared_ptr<Session> session() const { return m_session; }
    // The calling program's name (named procedure AppName).
    const QString& appName() const { return m_appName; }
    void setAppName(const QString& name) { m_appName = name; }
    // The caller's own work inside UpgradeStructure's transaction: before
    // the structure changes (the administration program's rewrite of stored
    // conditions) and after it is up to date (the template's forms the
    // database lacks); a failure of either undoes the upgrade. Empty: none.
    struct UpgradeWork {
        std::function<void()> before;
        std::function<void()> after;
    };
    void setUpgradeWork(UpgradeWork work) { m_upgradeWork = std::move(work); }
    const UpgradeWork& upgradeWork() const { return m_upgradeWork; }

protected:
    const MemberTable* memberTable() const override;

private:
    friend class QELConnect;
    void requireSession() const;

    std::shared_ptr<Session> m_session;
    bool m_marked = false;   // the session mark was written and is cleared at Disconnect
    std::shared_ptr<QELConnect> m_connection;
    QHash<int, Variant> m_props;
    QString m_appName;
    QString m_lastOpenError;
    UpgradeWork m_upgradeWork;
};

using ServerPtr = std::shared_ptr<QELServ>;

// A server login for work beyond the session's own login (database kind 2),
// asked for through the connection's callback with the reason shown (empty:
// the structure's work). Internal to the library.
pg::ServerLoginAsk serverLoginAsk(QELServ& server, const QString& reason = QString());

}  // namespace qel::ds
