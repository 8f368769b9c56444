#include "components/dataserver/backends/sqlite_files.h"

#include "components/dataserver/backends/sqlite_support.h"
#include "components/dataserver/core/errors.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <sqlite3.h>

namespace qel::ds::sqlitefiles {

namespace {

constexpr int kPagesPerStep = 256;

// One database file opened by this module alone, closed on every way out.
class File {
public:
    File(const QString& path, int flags)
    {
        configureSqliteLibrary();
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            fail(err::OpenFailed, path + QStringLiteral(": ") + why);
        }
        // The suite's collations and functions, which its indexes and checks name.
        registerSqliteSupport(m_db);
    }
    ~File() { sqlite3_close(m_db); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    sqlite3* db() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    // Runs statements; the SQLite result code (the error text in error()).
    int run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    void mustRun(const char* sql, int32_t failure)
    {
        if (run(sql) != SQLITE_OK)
            fail(failure, error());
    }

private:
    sqlite3* m_db = nullptr;
};

// Copies every page of source's main database into destination's, a step
// of pages at a time; the destination's write is one transaction that
// commits with the last step. Waits out a moment's lock of either side.
void copyPages(sqlite3* destination, sqlite3* source, const Progress& progress)
{
    sqlite3_backup* b = sqlite3_backup_init(destination, "main", source, "main");
    if (!b)
        fail(err::CannotWrite, QString::fromUtf8(sqlite3_errmsg(destination)));
    int rc = SQLITE_OK;
    int waits = 0;
    do {
        rc = sqlite3_backup_step(b, kPagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 200)
                break;
            QThread::msleep(25);
            continue;
        }
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE))
            progress(sqlite3_backup_remaining(b), sqlite3_backup_pagecount(b));
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        fail(rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? err::DatabaseBusy : err::CannotWrite,
             QString::fromUtf8(sqlite3_errstr(rc)));
}

}  // namespace

void copyOpenDatabase(void* sourceHandle, const QString& target, const Progress& progress)
{
    if (!sourceHandle)
        fail(err::NotSupported, QStringLiteral("only a database file is copied so"));
    if (QFileInfo::exists(target))
        fail(err::BadArgument, QStringLiteral("%1 exists already").arg(target));
    try {
        File copy(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copyPages(copy.db(), static_cast<sqlite3*>(sourceHandle), progress);
        // The copy is one file: out of the write-ahead log of the original.
        copy.mustRun("PRAGMA journal_mode = DELETE", err::CannotWrite);
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

QStringList integrityProblems(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return {QStringLiteral("%1: no such file").arg(file)};
    QStringList problems;
    try {
        File f(file, SQLITE_OPEN_READONLY);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(f.db(), "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
            return {f.error()};
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (line.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
                problems << line;
        }
        if (rc != SQLITE_DONE)
            problems << f.error();
        sqlite3_finalize(st);
    } catch (const Error& e) {
        problems << e.description();
    }
    return problems;
}

void clearSessionMarks(const QString& file)
{
    File f(file, SQLITE_OPEN_READWRITE);
    // A copy being prepared: nothing to keep through a crash, so no waits
    // for the disk (whoever takes it over reads it back whole).
    f.mustRun("PRAGMA synchronous = OFF", err::CannotWrite);
    f.mustRun("UPDATE QELUser SET Mode1 = ''", err::CannotWrite);
}

QString databaseId(const QString& file)
{
    File f(file, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    QString id;
    if (sqlite3_prepare_v2(f.db(), "SELECT Value FROM QELDBInfo WHERE Name = 'DatabaseID'", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return id.trimmed();
}

int structureVersion(const QString& file)
{
    try {
        File f(file, SQLITE_OPEN_READONLY);
        sqlite3_stmt* st = nullptr;
        int tables = -1;
        if (sqlite3_prepare_v2(f.db(),
                               "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                               "AND lower(name) IN ('qeldbinfo', 'qeluser')",
                               -1, &st, nullptr)
                == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            tables = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (tables != 2)
            return -1;
        int version = 0;
        st = nullptr;
        if (sqlite3_prepare_v2(f.db(), "SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'", -1, &st, nullptr)
            != SQLITE_OK) {
            return -1;
        }
        if (sqlite3_step(st) == SQLITE_ROW)
            version = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).trimmed().toInt();
        sqlite3_finalize(st);
        return version;
    } catch (const Error&) {
        return -1;
    }
}

void restoreInto(const QString& from, const QString& live, const QString& aside, const Progress& progress)
{
    File source(from, SQLITE_OPEN_READONLY);
    File target(live, SQLITE_OPEN_READWRITE);
    // This connection alone: the exclusive locking mode keeps the file's
    // lock from the first transaction to the close, and a client that has
    // the file open (in write-ahead-log mode it holds its shared lock all
    // the while) makes the first one fail at once.
    target.mustRun("PRAGMA locking_mode = EXCLUSIVE", err::CannotWrite);
    sqlite3_busy_timeout(target.db(), 0);
    if (target.run("BEGIN EXCLUSIVE; SELECT COUNT(*) FROM sqlite_master; COMMIT") != SQLITE_OK) {
        const QString why = target.error();
        target.run("ROLLBACK");
        fail(err::DatabaseBusy, live + QStringLiteral(": ") + why);
    }
    if (!aside.isEmpty()) {
        if (QFileInfo::exists(aside))
            fail(err::BadArgument, QStringLiteral("%1 exists already").arg(aside));
        try {
            File copy(aside, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            copyPages(copy.db(), target.db(), {});
            copy.mustRun("PRAGMA journal_mode = DELETE", err::CannotWrite);
        } catch (...) {
            QFile::remove(aside);
            throw;
        }
    }
    copyPages(target.db(), source.db(), progress);
}

}  // namespace qel::ds::sqlitefiles
