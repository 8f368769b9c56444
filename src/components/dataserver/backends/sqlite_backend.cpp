// Database kind 1: an SQLite file through Qt's QSQLITE driver.
//
// Each backend owns its own Qt connection (a unique connection name), so any
// number of servers can be open in one process. Statements are prepared once
// and kept in a small cache by their text. Synchronous FULL: a process killed
// in the middle of a transaction leaves the file as it was before it.
//
// Journal: WAL, kept in the file, so that readers (and logons) never wait for
// a client that saves and a connection costs no change of journal. SQLite
// folds the -wal file into the database and removes it and the -shm file
// when the last connection closes cleanly, so a database at rest is one
// plain file that can be copied. A file this user cannot write and that
// nobody has open in WAL mode (no -wal beside it) is read as it stands
// (immutable: nothing made beside it, as from a read-only folder). WAL
// shares memory between the clients of one computer only: a file on a
// network file system keeps the rollback journal (storageNote says so), and a
// file found there in WAL mode that cannot be turned back (another computer
// uses it in WAL mode) is refused. A read-only file keeps the journal it has.
#include "components/dataserver/backends/backends.h"

#include "components/dataserver/core/closing.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/backends/sqlite_support.h"
#include "components/sql/sqliteext.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtSql/QSqlResult>

#include <QtCore/QUrl>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace qel::ds {

namespace {

QAtomicInt g_sqliteConnectionCounter;
QAtomicInt g_busyTimeout{5000};

QMutex g_probeMutex;
std::function<QString(const QString&)> g_fileSystemProbe;

const QString kWal = QStringLiteral("wal");
const QString kDelete = QStringLiteral("delete");

// The closing date of an area (closing.h) as SQLite keeps dates: the day
// number of the option of all users, the accountancy's date counting too.
QString sqliteClosingDay(const QString& area)
{
    return QStringLiteral("(SELECT max(CAST(\"OptValue\" AS INTEGER)) FROM \"QELOption\" WHERE \"Category\" = '")
           + closing::category() + QStringLiteral("' AND coalesce(\"IDQELUser\", 0) = 0 AND \"Name\" IN ('")
           + closing::bookingArea() + QStringLiteral("', '") + area + QStringLiteral("'))");
}

// The condition that a row with the dates of prefix (NEW., OLD., h.) lies
// before the area's closing date.
QString sqliteClosed(const QString& prefix, const QString& area)
{
    const QString day = sqliteClosingDay(area);
    return QStringLiteral("(") + prefix + QStringLiteral("\"DocDate\" < ") + day + QStringLiteral(" OR ") + prefix
           + QStringLiteral("\"DealDate\" < ") + day + QStringLiteral(")");
}

QString sqliteKinds(const closing::Area& area)
{
    QStringList kinds;
    for (const QString& t : area.tables)
        kinds << QLatin1Char('\'') + t + QLatin1Char('\'');
    return QStringLiteral("\"RefType\" IN (") + kinds.join(QStringLiteral(", ")) + QLatin1Char(')');
}

const closing::Area* sqliteArea(const QString& name)
{
    for (const closing::Area& a : closing::areas())
        if (a.name == name)
            return &a;
    return nullptr;
}

// The refusals of a row (prefix NEW. or OLD.) under the check.
QStringList sqliteClosingRefusals(const closing::Check& c, const QString& row, const QString& q)
{
    const auto raise = [](const QString& area) -> QString {
        return QStringLiteral("SELECT RAISE(ABORT, '") + closing::marker() + area + QStringLiteral("')");
    };
    QStringList out;
    if (c.kind == closing::Check::Kind::Own && !c.area.isEmpty()) {
        out << raise(c.area) + QStringLiteral(" WHERE ") + sqliteClosed(row, c.area);
    } else if (c.kind == closing::Check::Kind::Own) {
        for (const closing::Area& a : closing::areas())
            out << raise(a.name) + QStringLiteral(" WHERE ") + row + sqliteKinds(a) + QStringLiteral(" AND ")
                       + sqliteClosed(row, a.name);
    } else if (c.kind == closing::Check::Kind::Rows) {
        for (const QString& area : c.headAreas) {
            QString st = raise(area) + QStringLiteral(" FROM ") + q + QStringLiteral(" h WHERE h.\"ID\" = ") + row
                         + QLatin1Char('"') + c.headColumn + QStringLiteral("\" AND ") + sqliteClosed(QStringLiteral("h."), area);
            if (const closing::Area* a = sqliteArea(area))
                st += QStringLiteral(" AND h.") + sqliteKinds(*a);
            out << st;
        }
    }
    return out;
}

class SqliteDialect : public Dialect {
public:
    int kind() const override { return dbkind::SQLite; }
    QString name() const override { return QStringLiteral("SQLite"); }
    sql::Target target() const override { return sql::Target::SQLite; }
    QString reportDriver() const override { return QStringLiteral("SQLite3"); }

    // Declared types carry the logical type (SQLite keeps any type name), so
    // the structure read back from a database tells a date from a double and a
    // Boolean from a number; the names are chosen for the right affinity.
    QString columnDefinition(const Column& c) const override
    {
        QString def = quote(c.name) + QLatin1Char(' ');
        switch (c.type) {
        case ColumnType::Id: return def + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ColumnType::Boolean: def += QStringLiteral("BOOLEAN"); break;
        case ColumnType::Byte: def += QStringLiteral("TINYINT"); break;
        case ColumnType::Integer: def += QStringLiteral("SMALLINT"); break;
        case ColumnType::Long: def += QStringLiteral("INTEGER"); break;
        case ColumnType::BigInt: def += QStringLiteral("BIGINT"); break;
        case ColumnType::Single: def += QStringLiteral("FLOAT"); break;
        case ColumnType::Double: def += QStringLiteral("DOUBLE"); break;
        case ColumnType::Currency: def += QStringLiteral("CURRENCY"); break;
        case ColumnType::Date: def += QStringLiteral("DATETIME"); break;
        case ColumnType::Text: def += QStringLiteral("VARCHAR(%1) COLLATE QELNOCASE").arg(c.size); break;
        case ColumnType::Memo: def += QStringLiteral("TEXT COLLATE QELNOCASE"); break;
        case ColumnType::Binary: def += QStringLiteral("BLOB"); break;
        }
        if (c.has(colflag::Required))
            def += QStringLiteral(" NOT NULL");
        if (c.has(colflag::Unique))
            def += QStringLiteral(" UNIQUE");
        if (!c.defaultValue.isEmpty())
            def += defaultClause(defaultValue(c));
        return def;
    }

    QString castTo(const QString& expression, const Column& to) const override
    {
        switch (to.type) {
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::Currency:
        case ColumnType::Date: return QStringLiteral("CAST(%1 AS REAL)").arg(expression);
        case ColumnType::Text:
        case ColumnType::Memo: return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
        case ColumnType::Binary: return QStringLiteral("CAST(%1 AS BLOB)").arg(expression);
        default: return QStringLiteral("CAST(%1 AS INTEGER)").arg(expression);
        }
    }

    QStringList syncTriggers(const Table& t, const Table& g) const override
    {
        const SyncStatements st = syncStatements(t, g);
        const QString T = quote(t.name);
        auto name = [&](const char* suffix) { return quote(QStringLiteral("qel_sync_") + t.name + QLatin1String(suffix)); };
        QStringList out;
        for (const char* suffix : {"_i", "_u", "_d"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS ") + name(suffix);
        const QString update = st.update.isEmpty() ? QString() : st.update + QStringLiteral("; ");
        out << QStringLiteral("CREATE TRIGGER ") + name("_i") + QStringLiteral(" AFTER INSERT ON ") + T
                   + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'the ID belongs to another kind of document') WHERE ")
                   + st.otherKind + QStringLiteral("; ") + update + st.insert + QStringLiteral("; END");
        if (!update.isEmpty())
            out << QStringLiteral("CREATE TRIGGER ") + name("_u") + QStringLiteral(" AFTER UPDATE ON ") + T
                       + QStringLiteral(" BEGIN ") + update + QStringLiteral("END");
        out << QStringLiteral("CREATE TRIGGER ") + name("_d") + QStringLiteral(" AFTER DELETE ON ") + T
                   + QStringLiteral(" BEGIN ") + st.remove + QStringLiteral("; END");
        return out;
    }

    QStringList referenceTriggers(const Table& t, const Schema& schema) const override
    {
        const ReferenceStatements st = referenceStatements(t, schema);
        const QString name = quote(QStringLiteral("qel_ref_") + t.name);
        QStringList out{QStringLiteral("DROP TRIGGER IF EXISTS ") + name};
        if (st.empty())
            return out;
        QString body;
        for (const ReferenceStatements::Refusal& r : st.refusals)
            body += QStringLiteral("SELECT RAISE(ABORT, ") + textLiteral(referenceMarker() + r.referringTable)
                    + QStringLiteral(") WHERE ") + r.condition + QStringLiteral("; ");
        for (const QString& d : st.cascade)
            body += d + QStringLiteral("; ");
        out << QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE DELETE ON ") + quote(t.name)
                   + QStringLiteral(" BEGIN ") + body + QStringLiteral("END");
        return out;
    }

    QStringList closingTriggers(const Table& t, const Schema& schema) const override
    {
        const closing::Check c = closing::checkOf(t, schema);
        auto name = [&](const char* suffix) { return quote(QStringLiteral("qel_closed_") + t.name + QLatin1String(suffix)); };
        if (c.kind == closing::Check::Kind::None)
            return {};
        QStringList out;
        for (const char* suffix : {"_i", "_u", "_d"})
            out << QStringLiteral("DROP TRIGGER IF EXISTS ") + name(suffix);
        const QString head = quote(c.headTable);
        const QStringList added = sqliteClosingRefusals(c, QStringLiteral("NEW."), head);
        const QStringList removed = sqliteClosingRefusals(c, QStringLiteral("OLD."), head);
        // The suite's own work passes (qel_system_work, sqlite_support.h).
        const auto trigger = [&](const char* suffix, const char* event, const QStringList& body) -> QString {
            return QStringLiteral("CREATE TRIGGER ") + name(suffix) + QStringLiteral(" BEFORE ") + QLatin1String(event)
                   + QStringLiteral(" ON ") + quote(t.name) + QStringLiteral(" WHEN qel_system_work() = 0 BEGIN ")
                   + body.join(QStringLiteral("; ")) + QStringLiteral("; END");
        };
        out << trigger("_i", "INSERT", added);
        out << trigger("_u", "UPDATE", removed + added);
        out << trigger("_d", "DELETE", removed);
        return out;
    }
};

// Our error numbers for SQLite's result codes. A read that waited too long
// for another client's lock is a busy database, not one that cannot be written.
int32_t numberForSqlite(int code, const QString& message, bool opening, bool reading)
{
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return opening || reading ? err::DatabaseBusy : err::CannotWrite;
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return opening ? err::OpenFailed : err::CannotWrite;
    case SQLITE_NOTADB:
        return err::BadDatabaseUserOrPassword;
    case SQLITE_CORRUPT:
        return err::OpenFailed;
    case SQLITE_CONSTRAINT:
        return err::RuleRefused;
    case SQLITE_MISMATCH:
        return err::WrongValueType;
    case SQLITE_TOOBIG:
        return err::ValueOverflow;
    case SQLITE_ERROR:
        if (message.contains(QLatin1String("no such column"), Qt::CaseInsensitive)
            || message.contains(QLatin1String("has no column"), Qt::CaseInsensitive))
            return err::NoSuchColumn;
        if (message.contains(QLatin1String("no such table"), Qt::CaseInsensitive))
            return err::UnknownObjectType;
        return err::CommandError;
    default:
        return err::CommandError;
    }
}

class SqliteBackend : public Backend {
public:
    SqliteBackend()
        : m_connectionName(QStringLiteral("qel_ds_sqlite_%1").arg(g_sqliteConnectionCounter.fetchAndAddRelaxed(1)))
    {
    }
    ~SqliteBackend() override { close(); }

    const Dialect& dialect() const override { return m_dialect; }

    void open(const QString& location, bool create) override
    {
        close();
        QFileInfo fi(location);
        if (location.isEmpty() || (!create && !fi.exists()))
            fail(err::OpenFailed, location + QStringLiteral(" (no such file)"));
        if (fi.exists() && fi.isDir())
            fail(err::OpenFailed, location + QStringLiteral(" (a folder)"));
        {
            configureSqliteLibrary();
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(g_busyTimeout.loadRelaxed());
            if (fi.exists() && readAsItStands(location)) {
                db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded)
                                   + QStringLiteral("?immutable=1"));
                options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
            } else {
                db.setDatabaseName(location);
            }
            db.setConnectOptions(options);
            if (!db.open()) {
                const QSqlError e = db.lastError();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_connectionName);
                fail(err::OpenFailed, openFailure(location, e.databaseText().isEmpty() ? e.text() : e.databaseText(),
                                                  e.nativeErrorCode().toInt()));
            }
            m_db = db;
        }
        m_location = location;
        m_open = true;
        try {
            QVariant h = m_db.driver()->handle();
            m_handle = h.isValid() ? *static_cast<sqlite3* const*>(h.constData()) : nullptr;
            if (!m_handle)
                fail(err::OpenFailed, QStringLiteral("no database handle"));
            registerSqliteSupport(m_handle);
            if (sql::registerSystemWork(m_handle, &m_systemWork) != SQLITE_OK)
                fail(err::OpenFailed, QStringLiteral("the SQL functions cannot be registered"));
            m_busyTimeout = g_busyTimeout.loadRelaxed();
            // The first read tells a database from any other file.
            rawExec(QStringLiteral("SELECT count(*) FROM sqlite_master"), true);
            // References are kept by triggers (Dialect::referenceTriggers):
            // a link column holds 0 for none, which a foreign key refuses.
            rawExec(QStringLiteral("PRAGMA synchronous = FULL"), true);
            m_readOnly = sqlite3_db_readonly(m_handle, "main") == 1;
            chooseJournal();
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        if (!m_open)
            return;
        // Every statement is finalized first: SQLite removes the -wal file of
        // the last connection only when that one closes cleanly.
        loseStreams();
        m_cache.clear();
        forgetNative();
        m_journal.clear();
        m_note.clear();
        m_walPending = false;
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        m_handle = nullptr;
        m_open = false;
        m_location.clear();
    }

    bool isOpen() const override { return m_open; }
    QString location() const override { return m_location; }
    bool readOnly() const override { return m_readOnly; }
    QString engineVersion() const override { return QString::fromLatin1(sqlite3_libversion()); }
    QString journalMode() const override { return m_journal; }
    QString storageNote() const override { return m_note; }

    void fixKeyCounters(const std::function<bool(const QString& table)>& ownsTable) override
    {
        const ResultSet counters = query(QStringLiteral("SELECT name FROM sqlite_sequence"), {});
        for (const auto& row : counters.rows) {
            const QString table = row[0].toString();
            if (!ownsTable(table))
                continue;
            exec(QStringLiteral("UPDATE sqlite_sequence SET seq = (SELECT MAX(ID) FROM %1) WHERE name = ? AND seq < "
                                "(SELECT MAX(ID) FROM %1)")
                     .arg(dialect().quote(table)),
                 {QVariant(table)});
        }
    }

    int64_t exec(const QString& sql, const Binds& binds) override
    {
        // Stepped here as in forEachRow (the first row only, as the driver does).
        if (!m_open)
            fail(err::NotConnected);
        loseStreams();
        sqlite3_stmt* st = nativeStatement(sql);
        if (bindNative(st, binds)) {
            const Reset reset{st};
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                raiseStep(st, rc);
            return sqlite3_changes(m_handle);
        }
        QSqlQuery& q = prepared(sql);
        bindAll(q, binds);
        if (!q.exec())
            raise(q);
        int64_t n = q.numRowsAffected();
        q.finish();
        return n;
    }

    ResultSet query(const QString& sql, const Binds& binds) override
    {
        Prepared& p = preparedEntry(sql);
        QSqlQuery& q = *p.query;
        bindAll(q, binds);
        if (!q.exec())
            raise(q);
        ResultSet rs;
        rs.columns = columnsOf(p);
        const int n = int(rs.columns.size());
        while (q.next()) {
            std::vector<QVariant> row;
            row.reserve(std::size_t(n));
            for (int i = 0; i < n; ++i)
                row.push_back(q.value(i));
            rs.rows.push_back(std::move(row));
        }
        if (q.lastError().isValid())
            raise(q);
        q.finish();
        return rs;
    }

    void forEachRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                    const RowVisitor& visit) override
    {
        // Straight from SQLite into the values (the rows of record caches):
        // the same values Qt's driver and fromStorage make, without the
        // driver's copies. Values the driver binds in its own way go through it.
        std::vector<Variant> row;
        const bool native = stepRows(sql, binds, [&](sqlite3_stmt* st) {
            const int n = std::min(sqlite3_column_count(st), int(types.size()));
            row.resize(std::size_t(n));
            for (int i = 0; i < n; ++i)
                row[std::size_t(i)] = nativeValue(st, i, types[std::size_t(i)]);
            visit(row);
        });
        if (!native)
            Backend::forEachRow(sql, binds, types, visit);
    }

    void forEachStoredRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                          const StoredRowVisitor& visit) override
    {
        const bool native = stepRows(sql, binds, [&](sqlite3_stmt* st) { visit(NativeRow(*this, st, types)); });
        if (!native)
            Backend::forEachStoredRow(sql, binds, types, visit);
    }

    std::unique_ptr<RowStream> stream(const QString& sql, const Binds& binds,
                                      const std::vector<ColumnType>& types) override
    {
        // An open read keeps other clients from saving where the file keeps
        // the rollback journal: read at once there.
        if (!m_open)
            fail(err::NotConnected);
        if (m_journal != kWal)
            return Backend::stream(sql, binds, types);
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare16_v2(m_handle, sql.utf16(), int(sql.size() * 2), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            raise(rc, QString::fromUtf8(sqlite3_errmsg(m_handle)), false, true);
        }
        if (!bindNative(st, binds)) {
            sqlite3_finalize(st);
            return Backend::stream(sql, binds, types);
        }
        return std::make_unique<Stream>(*this, st, types);
    }

    bool execIfFree(const QString& sql, const Binds& binds) override
    {
        if (!m_open)
            fail(err::NotConnected);
        NoWait noWait(*this);
        try {
            exec(sql, binds);
        } catch (const Error&) {
            if (m_lastBusy)
                return false;
            throw;
        }
        return true;
    }

    int64_t lastInsertId() override { return m_handle ? int64_t(sqlite3_last_insert_rowid(m_handle)) : 0; }

    // SQLite's data version (it changes with every commit of another
    // connection) and the rows this connection wrote (by statements and
    // their triggers; rolled-back writes count too).
    std::optional<ChangeMark> changeMark() override
    {
        if (!m_open)
            return std::nullopt;
        sqlite3_stmt* st = nativeStatement(QStringLiteral("PRAGMA data_version"));
        const Reset reset{st};
        if (sqlite3_step(st) != SQLITE_ROW)
            return std::nullopt;
        return ChangeMark{sqlite3_column_int64(st, 0), sqlite3_total_changes64(m_handle)};
    }

    void begin() override
    {
        loseStreams();
        if (m_walPending)
            enableWal();
        rawExec(QStringLiteral("BEGIN IMMEDIATE"), false);
    }
    void commit() override { rawExec(QStringLiteral("COMMIT"), false); }
    void rollback() override { rawExec(QStringLiteral("ROLLBACK"), false); }
    void savepoint(const QString& name) override { rawExec(QStringLiteral("SAVEPOINT ") + name, false); }
    void release(const QString& name) override { rawExec(QStringLiteral("RELEASE SAVEPOINT ") + name, false); }
    void rollbackTo(const QString& name) override
    {
        rawExec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name, false);
        rawExec(QStringLiteral("RELEASE SAVEPOINT ") + name, false);
    }

    void markSystemWork(bool on) override { m_systemWork += on ? 1 : -1; }

    // Without the archive's change log (qel_arc_*), the bookkeeping of the
    // archive's synchronisation that no caller reads or writes.
    QStringList tableNames() override
    {
        QStringList out = names(QStringLiteral("table"));
        out.removeIf([](const QString& name) { return name.startsWith(QLatin1String("qel_arc_"), Qt::CaseInsensitive); });
        return out;
    }
    QStringList viewNames() override { return names(QStringLiteral("view")); }

    // A read of each table: in process, as cheap as one read of them all.
    std::vector<std::vector<ColumnInfo>> columnsOf(const QStringList& tables) override
    {
        std::vector<std::vector<ColumnInfo>> all;
        all.reserve(std::size_t(tables.size()));
        for (const QString& table : tables) {
            std::vector<ColumnInfo>& out = all.emplace_back();
            ResultSet rs = query(QStringLiteral("PRAGMA table_info(") + m_dialect.quote(table) + QLatin1Char(')'), {});
            for (const auto& row : rs.rows) {
                ColumnInfo c;
                c.name = row[1].toString();
                c.declaredType = row[2].toString();
                c.notNull = row[3].toInt() != 0;
                c.primaryKey = row[5].toInt() != 0;
                out.push_back(c);
            }
        }
        return all;
    }

    // The file (its path and inode) and SQLite's schema cookie, which every
    // change of the structure counts up (SQLite keeps its own parsed schema
    // by the same cookie).
    QString structureStamp() override
    {
        if (!m_open)
            return QString();
        sqlite3_stmt* st = nativeStatement(QStringLiteral("PRAGMA schema_version"));
        const Reset reset{st};
        if (sqlite3_step(st) != SQLITE_ROW)
            return QString();
        struct stat file {};
        if (::stat(QFile::encodeName(m_location).constData(), &file) != 0)
            return QString();
        return QStringLiteral("sqlite|%1|%2|%3|%4")
            .arg(QFileInfo(m_location).absoluteFilePath())
            .arg(qulonglong(file.st_dev))
            .arg(qulonglong(file.st_ino))
            .arg(sqlite3_column_int64(st, 0));
    }

    std::vector<QStringList> indexNamesOf(const QStringList& tables) override
    {
        std::vector<QStringList> all;
        all.reserve(std::size_t(tables.size()));
        for (const QString& table : tables) {
            QStringList& out = all.emplace_back();
            ResultSet rs = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"),
                                 {QVariant(table)});
            for (const auto& row : rs.rows)
                out << row[0].toString();
        }
        return all;
    }

    void compact() override { rawExec(QStringLiteral("VACUUM"), false); }
    void analyze() override { rawExec(QStringLiteral("ANALYZE"), false); }

    QStringList integrityCheck() override
    {
        QStringList problems;
        ResultSet rs = query(QStringLiteral("PRAGMA integrity_check"), {});
        for (const auto& row : rs.rows)
            if (row[0].toString() != QLatin1String("ok"))
                problems << row[0].toString();
        return problems;
    }

    void* nativeHandle() override { return m_handle; }

private:
    // While it lives, statements fail at once instead of waiting for
    // another client's lock.
    class NoWait {
    public:
        explicit NoWait(SqliteBackend& b) : m_b(b) { sqlite3_busy_timeout(m_b.m_handle, 0); }
        ~NoWait() { sqlite3_busy_timeout(m_b.m_handle, m_b.m_busyTimeout); }
        NoWait(const NoWait&) = delete;
        NoWait& operator=(const NoWait&) = delete;

    private:
        SqliteBackend& m_b;
    };

    // A file this user cannot write, in WAL mode, that nobody has open in
    // WAL mode: no -wal beside it. Opened as it is, SQLite would make the -wal
    // and -shm files beside it (and leave them, since it cannot fold them
    // in), or fail in a read-only folder.
    static bool readAsItStands(const QString& location)
    {
        if (::access(QFile::encodeName(location).constData(), W_OK) == 0 || QFile::exists(location + QStringLiteral("-wal")))
            return false;
        QFile f(location);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Bytes 18 and 19 of the header: the file format versions, 2 in WAL mode.
        const QByteArray header = f.read(20);
        return header.size() == 20 && header.startsWith("SQLite format 3") && header[18] == 2 && header[19] == 2;
    }

    // The journal mode after asking for another one (SQLite answers the mode
    // in force, the old one when the change is not possible now).
    QString trySetJournal(const QString& mode)
    {
        NoWait noWait(*this);
        QSqlQuery q(m_db);
        QString now;
        if (q.exec(QStringLiteral("PRAGMA journal_mode = ") + mode) && q.next())
            now = q.value(0).toString().toLower();
        q.finish();
        if (now.isEmpty() && q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
            now = q.value(0).toString().toLower();
        return now;
    }

    void enableWal()
    {
        m_journal = trySetJournal(QStringLiteral("WAL"));
        m_walPending = m_journal != kWal;
        m_note = m_walPending ? QStringLiteral("Another client was writing the database when it was opened: it "
                                               "keeps the rollback journal until it can change to WAL mode "
                                               "(tried again before each save), and reads may wait meanwhile.")
                              : QString();
    }

    void chooseJournal()
    {
        const QString network = networkFileSystemOf(m_location);
        m_journal.clear();
        {
            QSqlQuery q(m_db);
            if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
                m_journal = q.value(0).toString().toLower();
        }
        if (!network.isEmpty()) {
            if (m_journal == kWal && !m_readOnly)
                m_journal = trySetJournal(QStringLiteral("DELETE"));
            if (m_journal == kWal)
                fail(err::OpenFailed, QStringLiteral("%1 is in WAL mode and in use by another program, but lies on a "
                                                     "network file system (%2), where WAL mode is not safe: close "
                                                     "the other programs, or open it on the computer that holds it")
                                          .arg(QDir::toNativeSeparators(m_location), network));
            m_note = QStringLiteral("The database lies on a network file system (%1): it keeps the rollback "
                                    "journal, so reads wait while another client saves.")
                         .arg(network);
            qWarning("QELServer: %s: %s", qPrintable(m_location), qPrintable(m_note));
            return;
        }
        if (m_readOnly) {
            if (m_journal != kWal)
                m_note = QStringLiteral("The database file is read-only: it keeps the rollback journal.");
            return;
        }
        enableWal();
    }

    QStringList names(const QString& kind)
    {
        QStringList out;
        ResultSet rs = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite%'"),
                             {QVariant(kind)});
        for (const auto& row : rs.rows)
            out << row[0].toString();
        return out;
    }

    // A query stepped a slice at a time on a statement of its own. A write
    // of the connection ends it first (Lost): in WAL mode the open read holds
    // the state of the file it began with, on which the connection could not
    // write if another client saved meanwhile, and its rows would miss the
    // write.
    class Stream final : public RowStream {
    public:
        Stream(SqliteBackend& b, sqlite3_stmt* st, const std::vector<ColumnType>& types)
            : m_b(&b), m_st(st), m_types(types)
        {
            b.m_streams.push_back(this);
        }
        ~Stream() override { end(); }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        State read(int rows, const Backend::RowVisitor& visit, bool) override
        {
            if (m_lost)
                return State::Lost;
            if (!m_st)
                return State::Done;
            for (int n = 0; n < rows; ++n) {
                const int rc = sqlite3_step(m_st);
                if (rc == SQLITE_DONE) {
                    end();
                    return State::Done;
                }
                if (rc != SQLITE_ROW) {
                    const int code = sqlite3_reset(m_st);
                    const QString message = QString::fromUtf8(sqlite3_errmsg(m_b->m_handle));
                    SqliteBackend& b = *m_b;
                    end();
                    b.raise(code != SQLITE_OK ? code : rc, message, false, true);
                }
                const int count = std::min(sqlite3_column_count(m_st), int(m_types.size()));
                m_row.resize(std::size_t(count));
                for (int i = 0; i < count; ++i)
                    m_row[std::size_t(i)] = m_b->nativeValue(m_st, i, m_types[std::size_t(i)]);
                visit(m_row);
            }
            return State::More;
        }

        void lose()
        {
            end();
            m_lost = true;
        }

    private:
        void end()
        {
            if (!m_st)
                return;
            sqlite3_finalize(m_st);
            m_st = nullptr;
            auto& open = m_b->m_streams;
            open.erase(std::remove(open.begin(), open.end(), this), open.end());
        }

        SqliteBackend* m_b;
        sqlite3_stmt* m_st;
        std::vector<ColumnType> m_types;
        std::vector<Variant> m_row;
        bool m_lost = false;
    };

    void loseStreams()
    {
        while (!m_streams.empty())
            m_streams.back()->lose();
    }

    // Statements the backend steps itself (exec, forEachRow), prepared once by
    // their text; finalized before the connection closes.
    struct NativeStatement {
        sqlite3_stmt* st = nullptr;
        NativeStatement() = default;
        NativeStatement(const NativeStatement&) = delete;
        NativeStatement& operator=(const NativeStatement&) = delete;
        ~NativeStatement() { sqlite3_finalize(st); }
    };

    // Ends a use of a native statement: no read stays open, no value bound.
    struct Reset {
        sqlite3_stmt* st;
        ~Reset()
        {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    };

    // A step that failed, reported as the driver reports it (the code the
    // reset answers, SQLite's message; a read or a write by the statement).
    [[noreturn]] void raiseStep(sqlite3_stmt* st, int rc)
    {
        const int code = sqlite3_reset(st);
        raise(code != SQLITE_OK ? code : rc, QString::fromUtf8(sqlite3_errmsg(m_handle)), false,
              sqlite3_stmt_readonly(st) != 0);
    }

    sqlite3_stmt* nativeStatement(const QString& sql)
    {
        // The text of the last statement again (a batch runs one text row
        // after row): known by its shared data, without hashing a long text.
        if (m_lastNative && sql.constData() == m_lastNativeSql.constData() && sql.size() == m_lastNativeSql.size())
            return m_lastNative;
        auto it = m_native.find(sql);
        if (it == m_native.end()) {
            if (m_native.size() >= 200)
                forgetNative();
            auto p = std::make_unique<NativeStatement>();
            const int rc = sqlite3_prepare16_v2(m_handle, sql.utf16(), int(sql.size() * 2), &p->st, nullptr);
            if (rc != SQLITE_OK)
                raise(rc, QString::fromUtf8(sqlite3_errmsg(m_handle)));
            it = m_native.emplace(sql, std::move(p)).first;
        }
        m_lastNativeSql = it->first;
        m_lastNative = it->second->st;
        return m_lastNative;
    }

    void forgetNative()
    {
        m_lastNative = nullptr;
        m_lastNativeSql.clear();
        m_native.clear();
    }

    // Binds the values as Qt's driver binds them (a null text or byte array
    // is Null); false, with nothing bound, for a value of another type or a
    // count that does not match (the driver then binds it and reports).
    static bool bindNative(sqlite3_stmt* st, const Binds& binds)
    {
        if (sqlite3_bind_parameter_count(st) != int(binds.size()))
            return false;
        for (const QVariant& v : binds) {
            switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
            case QMetaType::Double:
            case QMetaType::QString:
            case QMetaType::QByteArray: break;
            default: return false;
            }
        }
        for (int i = 0; i < int(binds.size()); ++i) {
            const QVariant& v = binds[std::size_t(i)];
            int rc = SQLITE_OK;
            if (!v.isValid() || v.isNull()) {
                rc = sqlite3_bind_null(st, i + 1);
            } else {
                switch (v.typeId()) {
                case QMetaType::Double: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
                case QMetaType::QString: {
                    const QString* text = static_cast<const QString*>(v.constData());
                    rc = text->isNull() ? sqlite3_bind_null(st, i + 1)
                                        : sqlite3_bind_text16(st, i + 1, text->utf16(), int(text->size() * 2),
                                                              SQLITE_STATIC);
                    break;
                }
                case QMetaType::QByteArray: {
                    const QByteArray* bytes = static_cast<const QByteArray*>(v.constData());
                    rc = bytes->isNull() ? sqlite3_bind_null(st, i + 1)
                                         : sqlite3_bind_blob(st, i + 1, bytes->constData(), int(bytes->size()),
                                                             SQLITE_STATIC);
                    break;
                }
                default: rc = sqlite3_bind_int64(st, i + 1, sqlite3_int64(v.toLongLong())); break;
                }
            }
            if (rc != SQLITE_OK) {
                sqlite3_clear_bindings(st);
                return false;
            }
        }
        return true;
    }

    // Steps a native statement with the values bound, handing each row to
    // onRow; false, with nothing read, when the values must go through the
    // driver (bindNative).
    template <typename OnRow>
    bool stepRows(const QString& sql, const Binds& binds, OnRow&& onRow)
    {
        if (!m_open)
            fail(err::NotConnected);
        sqlite3_stmt* st = nativeStatement(sql);
        if (!bindNative(st, binds))
            return false;
        const Reset reset{st};
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                return true;
            if (rc != SQLITE_ROW)
                raiseStep(st, rc);
            onRow(st);
        }
    }

    // The current row of a native statement, its values built when asked for.
    class NativeRow final : public StoredRow {
    public:
        NativeRow(const SqliteBackend& b, sqlite3_stmt* st, const std::vector<ColumnType>& types)
            : m_b(b), m_st(st), m_types(types)
        {
        }
        Variant value(int column) const override { return m_b.nativeValue(m_st, column, m_types[std::size_t(column)]); }
        bool isNull(int column) const override { return sqlite3_column_type(m_st, column) == SQLITE_NULL; }
        // ASCII is the same in UTF-8 and UTF-16, so a text of ASCII is
        // compared as SQLite holds it; any other text as the driver reads it
        // (SQLite's own translation to UTF-16, lone surrogates and all), so
        // that the answer is always the one the built value would give.
        std::optional<bool> equalsText(int column, QStringView text) const override
        {
            const ColumnType type = m_types[std::size_t(column)];
            if ((type != ColumnType::Text && type != ColumnType::Memo) || sqlite3_column_type(m_st, column) != SQLITE_TEXT)
                return std::nullopt;
            const auto* bytes = sqlite3_column_text(m_st, column);
            const qsizetype size = sqlite3_column_bytes(m_st, column);
            if (size == text.size()) {
                // The same text of ASCII: no byte above 0x7F, each the character.
                char16_t differs = 0;
                for (qsizetype k = 0; k < size; ++k)
                    differs |= char16_t(bytes[k] & 0x80u) | char16_t(text[k].unicode() ^ bytes[k]);
                if (differs == 0)
                    return true;
            }
            for (qsizetype k = 0; k < size; ++k) {
                const unsigned char b = bytes[k];
                if (b >= 0x80)
                    return utf16Equals(column, text);
                // The text so far is ASCII: it reads as these very characters.
                if (k >= text.size() || char16_t(b) != text[k].unicode())
                    return false;
            }
            return size == text.size();
        }

    private:
        bool utf16Equals(int column, QStringView text) const
        {
            const void* units = sqlite3_column_text16(m_st, column);
            const qsizetype size = sqlite3_column_bytes16(m_st, column) / qsizetype(sizeof(char16_t));
            return QStringView(static_cast<const char16_t*>(units), size) == text;
        }

        const SqliteBackend& m_b;
        sqlite3_stmt* m_st;
        const std::vector<ColumnType>& m_types;
    };

    // A text column of the current row as the driver reads it (SQLite's own
    // translation to UTF-16). A text of ASCII, which reads as its very bytes,
    // is widened here without SQLite translating it into a copy first.
    static QString columnText(sqlite3_stmt* st, int i)
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const qsizetype size = sqlite3_column_bytes(st, i);
        unsigned char high = 0;
        for (qsizetype k = 0; k < size; ++k)
            high |= static_cast<unsigned char>(bytes[k]);
        if (high < 0x80)
            return QString::fromLatin1(bytes, size);
        const void* text = sqlite3_column_text16(st, i);
        return QString(static_cast<const QChar*>(text), sqlite3_column_bytes16(st, i) / qsizetype(sizeof(QChar)));
    }

    // A column of the current row as fromStorage makes it of what Qt's
    // driver reads (integers as qlonglong, texts as UTF-16, Null for Null).
    Variant nativeValue(sqlite3_stmt* st, int i, ColumnType type) const
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL: return Variant::null();
        case SQLITE_INTEGER: return m_dialect.fromStoredInteger(sqlite3_column_int64(st, i), type);
        case SQLITE_FLOAT: return m_dialect.fromStoredDouble(sqlite3_column_double(st, i), type);
        case SQLITE_BLOB: {
            QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
            if (type == ColumnType::Binary)
                return Variant(bytes);
            return m_dialect.fromStorage(QVariant(bytes), type);
        }
        default: {
            QString s = columnText(st, i);
            if (type == ColumnType::Text || type == ColumnType::Memo)
                return Variant(std::move(s));
            return m_dialect.fromStorage(QVariant(s), type);
        }
        }
    }

    // A statement prepared once, with the names of its result columns (read
    // from the driver once: asking for them builds a whole record each time).
    struct Prepared {
        std::unique_ptr<QSqlQuery> query;
        QStringList columns;
        bool columnsKnown = false;
    };

    Prepared& preparedEntry(const QString& sql)
    {
        if (!m_open)
            fail(err::NotConnected);
        auto it = m_cache.find(sql);
        if (it != m_cache.end())
            return it->second;
        if (m_cache.size() >= 200)
            m_cache.clear();
        Prepared p;
        p.query = std::make_unique<QSqlQuery>(m_db);
        p.query->setForwardOnly(true);
        if (!p.query->prepare(sql))
            raise(p.query->lastError());
        return m_cache.emplace(sql, std::move(p)).first->second;
    }

    QSqlQuery& prepared(const QString& sql) { return *preparedEntry(sql).query; }

    static const QStringList& columnsOf(Prepared& p)
    {
        // A statement over a table that gained columns since ("SELECT *")
        // has more: read the names again.
        if (p.columnsKnown) {
            const QVariant h = p.query->result()->handle();
            sqlite3_stmt* st = h.isValid() ? *static_cast<sqlite3_stmt* const*>(h.constData()) : nullptr;
            if (st && sqlite3_column_count(st) != p.columns.size()) {
                p.columns.clear();
                p.columnsKnown = false;
            }
        }
        if (!p.columnsKnown) {
            const QSqlRecord rec = p.query->record();
            for (int i = 0; i < rec.count(); ++i)
                p.columns << rec.fieldName(i);
            p.columnsKnown = true;
        }
        return p.columns;
    }

    static void bindAll(QSqlQuery& q, const Binds& binds)
    {
        for (int i = 0; i < int(binds.size()); ++i)
            q.bindValue(i, binds[std::size_t(i)]);
    }

    // Statements without results that are not kept prepared (transactions,
    // pragmas, housekeeping).
    void rawExec(const QString& sql, bool opening)
    {
        if (!m_open)
            fail(err::NotConnected);
        loseStreams();
        QSqlQuery q(m_db);
        if (!q.exec(sql))
            raise(q.lastError(), opening);
        q.finish();
    }

    // Whether the statement only reads.
    static bool reads(const QSqlQuery& q)
    {
        const QVariant h = q.result() ? q.result()->handle() : QVariant();
        sqlite3_stmt* st = h.isValid() ? *static_cast<sqlite3_stmt* const*>(h.constData()) : nullptr;
        return st && sqlite3_stmt_readonly(st) != 0;
    }

    [[noreturn]] void raise(const QSqlQuery& q) { raise(q.lastError(), false, reads(q)); }

    [[noreturn]] void raise(const QSqlError& e, bool opening = false, bool reading = false)
    {
        bool ok = false;
        int code = e.nativeErrorCode().toInt(&ok);
        const QString message = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        if (!ok && m_handle)
            code = sqlite3_errcode(m_handle);
        raise(code, message, opening, reading);
    }

    [[noreturn]] void raise(int code, const QString& message, bool opening = false, bool reading = false)
    {
        if (code != SQLITE_READONLY && m_readOnly && !opening
            && message.contains(QLatin1String("readonly"), Qt::CaseInsensitive))
            code = SQLITE_READONLY;
        m_lastBusy = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
        const int number = numberForSqlite(code & 0xff, message, opening, reading);
        if (opening)
            fail(number, openFailure(m_location, message, m_handle ? sqlite3_extended_errcode(m_handle) : code));
        fail(number, message);
    }

    // The detail of a database that cannot be opened: the file, SQLite's
    // reason and its extended result code (a short read and a lock look
    // alike in the reason alone).
    static QString openFailure(const QString& location, const QString& reason, int code)
    {
        return QStringLiteral("%1 (%2; SQLite %3)").arg(location, reason).arg(code);
    }

    SqliteDialect m_dialect;
    QString m_connectionName;
    QSqlDatabase m_db;
    sqlite3* m_handle = nullptr;
    QString m_location;
    bool m_open = false;
    bool m_readOnly = false;
    int m_busyTimeout = 0;
    int m_systemWork = 0;   // qel_system_work() answers 1 while above 0
    QString m_journal;          // journal mode in force, lower case
    QString m_note;             // storageNote
    bool m_walPending = false;  // WAL was not possible at open: tried again before each save
    bool m_lastBusy = false;    // the last failure was another client's lock
    std::unordered_map<QString, Prepared> m_cache;
    std::unordered_map<QString, std::unique_ptr<NativeStatement>> m_native;
    std::vector<Stream*> m_streams;       // open, each on a statement of its own
    QString m_lastNativeSql;              // the text of m_lastNative (sharing the map key's data)
    sqlite3_stmt* m_lastNative = nullptr;
};

}  // namespace

std::unique_ptr<Backend> makeSqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}

const Dialect& sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}

int busyTimeout()
{
    return g_busyTimeout.loadRelaxed();
}

void setBusyTimeout(int milliseconds)
{
    g_busyTimeout.storeRelaxed(qMax(0, milliseconds));
}

QString networkFileSystemName(int64_t statfsType)
{
    struct Kind {
        uint32_t magic;
        const char* name;
    };
    // The f_type values of statfs(2) (linux/magic.h and the file systems' own).
    static constexpr Kind kinds[] = {
        {0x6969, "nfs"},           {0x517B, "smb"},          {0xFF534D42, "cifs"},     {0xFE534D42, "smb2"},
        {0x65735546, "fuse"},      {0x01021997, "9p"},       {0x5346414F, "afs"},      {0x6B414653, "afs"},
        {0x73757245, "coda"},      {0x564C, "ncp"},          {0x00C36400, "ceph"},     {0x01161970, "gfs2"},
        {0x7461636F, "ocfs2"},     {0x0BD00BD0, "lustre"},   {0x47504653, "gpfs"},     {0x786F4256, "vboxsf"},
    };
    const uint32_t type = uint32_t(uint64_t(statfsType) & 0xFFFFFFFFu);
    for (const Kind& k : kinds)
        if (k.magic == type)
            return QString::fromLatin1(k.name);
    return QString();
}

QString networkFileSystemOf(const QString& path)
{
    {
        QMutexLocker lock(&g_probeMutex);
        if (g_fileSystemProbe)
            return g_fileSystemProbe(path);
    }
    // A file not made yet lies where its folder lies.
    const QFileInfo fi(path);
    const QString probe = fi.exists() ? fi.absoluteFilePath() : fi.absolutePath();
    struct statfs st {};
    if (::statfs(QFile::encodeName(probe).constData(), &st) != 0)
        return QString();
    return networkFileSystemName(int64_t(st.f_type));
}

void setFileSystemProbe(std::function<QString(const QString&)> probe)
{
    QMutexLocker lock(&g_probeMutex);
    g_fileSystemProbe = std::move(probe);
}

}  // namespace qel::ds
