// QELDataGlobals: the session of one logged-on database.
//
// It reads the database entry (a connection file ".qeldb", an SQLite database
// file, or a server name) with its connection speed and performance flags,
// logs on through its own data server "QELServer.QELServ" (creating or
// upgrading the structure when asked), and hands out what the program needs
// of the database: the server and its connection, the user, the system
// tables kept open (forms, shortcuts, user defaults, filters, reports,
// currencies), data objects and record caches with the user's rights,
// translations of identifiers, column lengths, the record-protection check,
// the document folder, and the session's script and report-engine managers
// (created on first use). Documents reach their session as GData; the
// program-wide list of sessions is Sessions (sessions.h).
#pragma once

#include "client/data/datahooks.h"
#include "client/data/sdobject.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/qelbug.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

namespace qel {

// Performance flags of a connection (DBFlags), preset by the connection speed.
namespace dbflag {
constexpr int32_t FRCache = 1;
constexpr int32_t GUICache = 2;
constexpr int32_t NoDocList = 4;
constexpr int32_t NoRepBrow = 8;
constexpr int32_t AskFilter = 16;
constexpr int32_t AskOrder = 32;
constexpr int32_t NoLinkRefresh = 64;
constexpr int32_t PreloadLinks = 128;
constexpr int32_t NewDocsOnly = 256;
constexpr int32_t NoSuperSeek = 512;
constexpr int32_t NoDynaCombo = 1024;
constexpr int32_t NoStatCombo = 2048;
constexpr int32_t NoLinkFields = 4096;
constexpr int32_t NoLinkNFields = 8192;
constexpr int32_t NoCalcFields = 16384;
}  // namespace dbflag

// Option bits of Logon.
namespace logonopt {
constexpr int32_t CreateStructure = 2;   // first create or complete the database structure
constexpr int32_t ConnectFlag = 8;       // handed to Connect as its flag (a missing database may be made)
constexpr int32_t ReturnResult = 0x40;   // return the connect result (0 or out of date) instead of failing
}  // namespace logonopt

// Codes of the system tables (Requery, GetTable).
namespace systable {
constexpr int All = 0;
constexpr int UserDefaults = 1;
constexpr int Shortcuts = 2;
constexpr int Reports = 3;
constexpr int Filters = 4;
constexpr int Forms = 7;
constexpr int Currency = 8;
}  // namespace systable

class QELDataGlobals : public Object {
public:
    // The structure of the database is missing or out of date.
    static constexpr int32_t StructureOutOfDate = int32_t(0x8004026B);
    // The data source given when there is none.
    static constexpr const char* DefaultDataSource = "QEL60 Database";
    // The file extension of a connection file and the default of an SQLite
    // database file.
    static constexpr const char* ConnectionFileExtension = ".qeldb";
    static constexpr const char* DatabaseFileExtension = ".sqlite";
    // The extensions of the SQLite database files the program opens.
    static const QStringList& SqliteFileExtensions();

    QELDataGlobals();
    ~QELDataGlobals() override;
    static std::shared_ptr<QELDataGlobals> create();

    // --- database entry and connection speed ---------------------------------------------------------
    // Reads a database entry: a connection file (*.qeldb), an SQLite file, or
    // a server name. False when a named file does not exist; true at once
    // when the session is logged on.
    bool LoadDB(const QString& entry);
    void setDBSpeed(int16_t speed);   // sets the speed and presets every flag
    int16_t DBSpeed() const { return m_speed; }
    int32_t DBFlags() const { return m_flags; }
    bool DBFlag(int32_t bits) const { return (m_flags & bits) != 0; }

    // --- logon ---------------------------------------------------------------------------------------------
    // Logs on; the result is 0 on success, else an error number (-1 when
    // option 2 found nothing to create). Options: logonopt.
    int32_t Logon(const QString& dataSource, const QString& user, const QString& password, int32_t dbKind,
                  int32_t options);
    const QString& ErrorDescription() const { return m_errorDescription; }
    // The data source Logon hands the data server. Kind 2 reads a connection
    // file, "server[:port]\database" or a database name alone, so a session
    // from a kind-2 connection file hands over the file when the caller
    // names what the file gave (nothing, DataBase, DataSource, the file),
    // and a server entry without a database hands over "server\" (the
    // login's default database) or "server\<name>" for a bare name.
    // Otherwise the data source as given.
    QString connectSource(const QString& dataSource, int32_t dbKind) const;
    // Ends the session: the script manager, the system tables (all six), the
    // server and the report engine are released.
    void Destroy();
    bool loggedOn() const { return m_loggedOn; }

    ds::ServerPtr Server() const { return m_server; }
    std::shared_ptr<ds::QELConnect> QELConnect() const;
    // The logged-on user's ID, asked once; 0 without a server.
    int32_t UserID();
    const QString& User() const { return m_user; }
    // The password of the logon (typed or from the connection file), for
    // the C++ code that logs on again; scripts get an empty text.
    const QString& Password() const { return m_password; }
    const QString& DataSource() const { return m_dataSource; }
    const QString& DispName() const { return m_dispName; }
    int32_t DBType() const { return m_dbKind; }
    const QString& ConnectionFile() const { return m_connectionFile; }
    const QString& DataBase() const { return m_database; }
    const QString& RServer() const { return m_rServer; }
    // " with (nolock) " for a database server (kind 2), else "".
    const QString& lockHint() const { return m_lockHint; }
    int16_t serverID() const { return m_serverID; }
    void setServerID(int16_t id) { m_serverID = id; }

    // The report-engine and script managers; made on first use while logged
    // on, Nothing otherwise.
    std::shared_ptr<ReportManager> CRPE();
    std::shared_ptr<ScriptManager> ScriptMGR();

    // --- translation and column texts -----------------------------------------------------------------------
    QString Translate(const QString& text, int fromLanguage, int toLanguage);
    // The comma-separated values of srcField replaced by the matching values
    // of tgtField in the type's rows (",," is a comma inside a text value).
    QString TranslateList(const QString& csvList, const QString& objectType, const QString& srcField,
                          const QString& tgtField, const QString& linkFilter = QString());
    // The text with its first placeholder "[category#name#default]" replaced
    // by the database-wide option.
    QString TextEx(const QString& text);
    // The length of the longest text of a column, asked once per type and column.
    int32_t GetColumnMaxChars(const QString& objectType, const QString& column);

    // --- system tables and factories ---------------------------------------------------------------------------
    bool OpenForms();
    bool OpenShortCuts();
    bool OpenUserDefaults();
    bool OpenFilters();
    bool OpenReports();
    bool OpenCurrency();
    // Reloads the system tables of the code (systable::All: all five).
    void Requery(int code);
    // The system-table object of the code, positioned on the ID (re-read once
    // when it is not found); with ID 0 not moved. Nothing for another code.
    SDObjectPtr GetTable(int code, int32_t id);
    // A loaded data object of the type (with a parent: over the cache the
    // parent's default member gives for the type). Nothing on failure.
    SDObjectPtr GetObject(const QString& objectType, const QString& filter, const QString& order,
                          const ObjectPtr& parent = nullptr);
    // A record cache of the type, limited by the server to the rows the user
    // may see (noRightsFilter changes nothing); Nothing without a server or
    // when the server refuses the rows.
    ds::CachePtr GetIQELObject(const QString& objectType, const QString& order, const QString& filter,
                               const QString& fields = QString(), bool noRightsFilter = false);
    // A data object over a free SQL query.
    SDObjectPtr QueryData(const QString& sql);
    // The form descriptor of a shortcut (through DataHooks::formInfoFromRow).
    ObjectPtr GetShortcutOB(int32_t shortcutId);
    // Kind 0 reports, 1 filters, 2 orders, 3 default-data templates of the
    // shortcut's type (or the given type); kind 4 the form descriptors of a
    // folder's shortcuts (the ID is the folder's). Nothing when there is none.
    ObjectPtr GetCollection(int kind, int32_t id, const QString& objectType = QString());
    // The text of the shortcut query for a shortcut (or all shortcuts of a folder).
    QString shortcutQuery(int32_t shortcutId, int32_t treeId);
    // Whether an action on a record is allowed by its sys_flags: what bit 1
    // allowed, 2 change (refused for system rows), 4 delete (refused for
    // protected rows); 0x1000 shows the refusal.
    bool Verify(int32_t what, const ObjectPtr& record);
    QString DocFilePath();
    QString DocFileName(const QString& name);

    QString typeName() const override { return QStringLiteral("QELDataGlobals"); }

protected:
    const MemberTable* memberTable() const override;

private:
    void setFlag(int32_t bit, const Variant& value);   // SetCFlags
    void failureEnd(int32_t& result, const Error& e);
    void releaseSystemTables();
    bool openSystem(SDObjectPtr& slot, const QString& table, const QString& order, const QString& filter);
    SDObjectPtr* systemSlot(int code);
    bool openSystemOf(int code);

    QELBug m_bug;
    ds::ServerPtr m_server;
    QString m_user;
    QString m_password;
    int32_t m_userId = 0;
    int16_t m_serverID = 0;
    QString m_errorDescription;
    std::shared_ptr<ReportManager> m_reportManager;
    std::shared_ptr<ScriptManager> m_scriptManager;
    int16_t m_speed = 1;
    int32_t m_flags = 0;
    QString m_lockHint;
    QString m_connectionFile;
    QString m_database;
    QString m_dataSource;
    QString m_dispName;
    QString m_rServer;
    ds::entry::DbEntry m_entry;   // what LoadDB resolved (connectSource follows its rules)
    int32_t m_dbKind = ds::dbkind::SQLite;
    QHash<QString, int32_t> m_columnLengths;   // "TYPE.COLUMN" -> longest text
    SDObjectPtr m_forms, m_shortcuts, m_userDefaults, m_filters, m_reports, m_currency;
    bool m_loggedOn = false;
};

using DataGlobalsPtr = std::shared_ptr<QELDataGlobals>;

// A field path as a person reads it through the session's dictionary; in
// words without a session.
QString pathCaption(const DataGlobalsPtr& session, const QString& path);
// A table or object type as a person reads it, the same way.
QString tableCaption(const DataGlobalsPtr& session, const QString& table);

}  // namespace qel
