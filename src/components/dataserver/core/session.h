// The state of one connected database, shared by the server object, its
// connection and the user object: the open backend, the logged-on user, the
// structure as the database has it, the transaction levels, the audit scopes
// and the cached rights. Internal to the library.
#pragma once

#include "components/dataserver/core/backend.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/translated.h"
#include "components/sql/sql.h"
#include "platform/variant.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel::ds {

class AccessHooks;
class StructureReads;

// A column as the database has it: the schema's column when the schema knows
// it, otherwise (user fields added later) its type read from the database.
struct LiveColumn {
    Column column;
    bool inSchema = false;
    bool notNull = false;   // the database holds no Null in it (NOT NULL, or the key)
};

struct LiveTable {
    QString name;                    // the spelling of the database
    QString key;                     // the key column
    const Table* schemaTable = nullptr;
    std::vector<LiveColumn> columns;
    QHash<QString, int> index;       // case-folded -> position
    const LiveColumn* find(const QString& name) const;
};

// One row written inside an audit scope.
struct WrittenRow {
    QString type;
    int32_t id = 0;
    int action = 0;   // 8 added, 4 changed, 16 deleted (the audit bits)
};

class Session {
public:
    // The dialect is the one of the kind (backends/backends.h: dialectOf).
    Session(SchemaPtr schema, int kind, const Dialect& dialect);
    ~Session();

    SchemaPtr schema;
    std::unique_ptr<Backend> backend;
    // A database server's connection as a server login typed for the
    // structure's work (pg_owner_work.h), kept between the create procedures.
    std::unique_ptr<Backend> serverLogin;
    const int kind;
    QString location;
    // The dialect of the database's kind, also before the database is open.
    const Dialect& dialect() const { return m_dialect; }
    // Where the database is, as it may be shown: a file's path, a server and
    // its database (never a password of a connection string).
    QString shownLocation() const { return backend ? backend->location() : dialect().describeSource(location); }

    // The user. A session waiting for its structure (a new database) has no
    // user yet: the pending name and password become its administrator.
    int32_t userId = 0;
    QString userName;
    bool admin = false;
    bool sysAdmin = false;
    bool pendingCreate = false;
    QString pendingUser;
    QString pendingPassword;

    int structureVersion = 0;   // as the database says
    bool limited = false;       // older structure than this server's
    int language = 4;
    QString computerName;
    QString appName;
    bool readOnly() const { return backend && backend->readOnly(); }

    // --- the structure -----------------------------------------------------
    void loadStructure();
    const LiveTable* liveTable(const QString& name) const;
    // The columns of these tables read now, in one read where the backend
    // can (what liveTable would read of each when first asked): for work
    // that is about to visit every one of them.
    void loadColumns(const QStringList& tables) const;
    bool hasTable(const QString& name) const { return liveTable(name) != nullptr; }
    bool hasAnyTable() const { return !m_tables.empty(); }
    // The names of the tables and stored queries the database has, in the spelling the server uses.
    QStringList tableNames() const;
    // The object type of a name (schema types and tables the database has);
    // throws UnknownObjectType.
    const ObjectType& objectType(const QString& name) const;
    const ObjectType* findObjectType(const QString& name) const;

    // --- statements of the server's own ----------------------------------
    // A refusal of the database's own rules (a referenced row, a closed
    // period) comes in the user's words (RuleRefused).
    int64_t exec(const QString& sql, const Binds& binds = {});
    int64_t insertReturningId(const QString& sql, const Binds& binds, const QString& quotedKey);
    // The database's refusal as exec raises it (the error unchanged when it
    // is no refusal of those rules).
    [[noreturn]] void refuseInUserWords(const Error& e);
    // A read, or a write with a RETURNING clause (its refusal in the user's
    // words as exec gives it): the rows it answers.
    ResultSet query(const QString& sql, const Binds& binds = {});
    void forEachRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                    const Backend::RowVisitor& visit);
    void forEachStoredRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                          const Backend::StoredRowVisitor& visit);
    QString q(const QString& identifier) const { return backend->dialect().quote(identifier); }
    Variant value(const QVariant& stored, ColumnType type) const { return backend->dialect().fromStorage(stored, type); }
    QVariant bind(const Variant& v, const Column& c) const { return backend->dialect().toStorage(v, c); }
    QVariant bindText(const QString& s) const { return QVariant(s); }
    // A date (days since 1899-12-30) as the database stores it.
    QVariant bindDate(double days) const
    {
        Column c;
        c.name = QStringLiteral("date");
        c.type = ColumnType::Date;
        return backend->dialect().toStorage(Variant::fromDate(days), c);
    }

    // --- transactions --------------------------------------------------------
    int depth() const { return int(m_levels.size()); }
    void beginLevel();
    void commitLevel();
    void rollbackLevel();
    void rollbackAll() noexcept;
    // Work that must learn whether what it wrote inside the current level
    // stays: the hook runs with true when the outermost transaction commits,
    // with false as soon as a level that holds the write is rolled back (a
    // savepoint's hooks move to the level around it when it is released).
    // A failed COMMIT rolls the transaction back: its hooks run with false.
    // Hooks must not throw. Outside a transaction the hook runs at once.
    using LevelHook = std::function<void(bool kept)>;
    void onLevelEnd(LevelHook hook);

    // --- audit scopes --------------------------------------------------------
    struct LogScope {
        QString type;
        int level = 0;            // the transaction depth the scope began at
        std::vector<WrittenRow> rows;
    };
    std::vector<LogScope> logs;
    void noteWrite(const QString& type, int32_t id, int action);

    // --- rights ---------------------------------------------------------------
    Rights rights;
    // A write that changes what users may do (rights rows, users, the
    // structure) calls rightsChanged(): the rights are read again, and a
    // database that enforces them itself (PostgreSQL, pg_rights.h) has its
    // own copy brought in step by keepRightsInStep inside the same
    // transaction, just before it commits (at once outside a transaction). A
    // failure there, or of the COMMIT, rolls the transaction back. A write
    // that knows which users and objects it changed gives their scope; the
    // scopes of one transaction add up.
    void rightsChanged(const RightsScope& scope = RightsScope::everything());
    // The cache's part of it, for a write the database needs nothing more
    // for: the rights are read again now, and again when the write does not
    // stay (its level rolled back, the COMMIT failing), so that nothing read
    // while the transaction saw it outlives it.
    void rightsCacheChanged();
    std::function<void(Session&, const RightsScope&)> keepRightsInStep;
    // The database server holds the users to the rights itself: an ordinary
    // user's login works as itself, and what the server writes for him
    // beyond his rights goes through the owner's functions.
    bool serverHoldsRights = false;

    // What the lower folders ask of the access layer (core/access_hooks.h),
    // given by the server that makes the session; access() throws
    // NotConnected while none is given.
    const AccessHooks* accessHooks = nullptr;
    const AccessHooks& access() const;

    // --- callers' SQL as the gate translated it (sql_gate.cpp) ---------------------
    // Kept for this user with these rights and this structure: the stamp says
    // for which, and the gate empties the memory when it changes.
    struct TranslatedFor {
        uint64_t rights = 0;
        uint64_t structure = 0;
        int32_t user = 0;
        bool admin = false;
        friend bool operator==(const TranslatedFor&, const TranslatedFor&) = default;
    };
    sql::TranslationCache<Translated> translated;
    TranslatedFor translatedFor;
    uint64_t structureGeneration = 0;   // counts loadStructure()

    // --- translations (QELLanguage), read on first use --------------------------
    QHash<QString, QString> translations;   // "<from>|<to>|<folded text>" -> text
    bool translationsLoaded = false;
    void resetCaches()
    {
        rights.reset();
        translations.clear();
        translationsLoaded = false;
    }

    // --- the database info table (QELDBInfo) -----------------------------------
    QString info(const QString& name) const;
    void setInfo(const QString& name, const QString& value);

    void requireOpen() const;
    void requireUser() const;
    void requireAdmin() const;
    void requireWritable() const;

private:
    const Dialect& m_dialect;
    std::vector<QString> m_levels;   // savepoint names; the first is the transaction itself
    bool m_rightsPending = false;    // keepRightsInStep runs before the transaction commits
    RightsScope m_rightsScope;       // for what
    std::vector<std::vector<LevelHook>> m_hooks;   // per level
    void runHooks(std::vector<LevelHook>& hooks, bool kept) noexcept;
    int m_savepointCounter = 0;

    // Tables are listed at connect; their columns are read when a table is
    // first used (a large structure is read in part only).
    std::unique_ptr<StructureReads> m_structureReads;   // of the structure loadStructure found
    mutable std::vector<LiveTable> m_tables;
    mutable std::vector<bool> m_columnsLoaded;
    QHash<QString, int> m_tableIndex;
    std::vector<ObjectType> m_extraTypes;   // tables the schema does not know
    QHash<QString, int> m_extraTypeIndex;
    // The tables of a structure under a schema, before any columns are read
    // (kept with the structure's reads, copied by each session).
    struct TableMap {
        std::vector<LiveTable> tables;
        QHash<QString, int> tableIndex;
        std::vector<ObjectType> extraTypes;
        QHash<QString, int> extraTypeIndex;
    };
    TableMap mapTables() const;
};

using SessionPtr = std::shared_ptr<Session>;

// A transaction level for one write of the server: committed by commit(),
// rolled back when it goes out of scope without (unless a failed commit
// already rolled the transaction back).
class TxLevel {
public:
    explicit TxLevel(Session& s) : m_s(s)
    {
        m_s.beginLevel();
        m_depth = m_s.depth();
    }
    ~TxLevel()
    {
        if (m_done || m_s.depth() < m_depth)
            return;
        try {
            m_s.rollbackLevel();
        } catch (...) {
            // A failed rollback leaves the transaction to the outer level.
            qel::reportIgnoredError();
        }
    }
    void commit()
    {
        m_s.commitLevel();
        m_done = true;
    }
    TxLevel(const TxLevel&) = delete;
    TxLevel& operator=(const TxLevel&) = delete;

private:
    Session& m_s;
    int m_depth = 0;
    bool m_done = false;
};

// The suite's own work that writes documents of closed periods (closing.h)
// as no user's save may: the certification of a closing, the archive's
// deletions and synchronisation on a file, a data package's import. While it
// lives the closed periods' triggers let the session's writes pass: SQLite
// counts it on the connection; a database server marks the transaction
// through the owner's function, which takes administrators of the database
// only, so it needs an open transaction (TransactionState without) and the
// mark ends with the transaction at the latest. For administrators only
// (PermissionDenied), never offered to scripts.
class SystemWork {
public:
    explicit SystemWork(Session& s);
    ~SystemWork();
    SystemWork(const SystemWork&) = delete;
    SystemWork& operator=(const SystemWork&) = delete;

private:
    Session& m_s;
};

}  // namespace qel::ds
