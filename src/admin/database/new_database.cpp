/*
 * Makes a new SQLite or PostgreSQL database from the template and opens it in the program.
 * create() drives it all: it asks, lets targetOf() turn the typed text into a kind and a place,
 * closes the current database, tests whether the target is there, and hands over to makeFile() or
 * makeOnServer(). Both report through the same Outcome, filling told when they return false. Only
 * a database that was made goes on to openEntry(), so made and opened can differ.
 */
#include "admin/database/new_database.h"

#include "admin/database/database_logon.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_close.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/schema/structure.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "platform/object.h"
#include "shared/msgbox.h"
#include "shared/templatebuild.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace qel::admin::newdb {

namespace {

constexpr int32_t kTold = msgstyle::OKOnly | msgstyle::Exclamation;
// Default2 puts the default on the second button, No, so pressing Enter out of habit declines.
constexpr int32_t kNoFirst = msgstyle::YesNo | msgstyle::Question | msgstyle::Default2;

ds::ServerPtr newServer()
{
    if (!isProgIdRegistered(QStringLiteral("QELServer.QELServ")))
        ds::registerComponents();
    return ds::QELServ::create();
}

// Database_Exists and DropDatabase both get these items, so the test and the drop name the same
// database with the same login.
ds::ParamsPtr namedParams(const ds::ServerPtr& server, const Target& t, const Request& r)
{
    ds::ParamsPtr p = server->NewParams();
    p->setItem(QStringLiteral("DataPath"), t.dataPath);
    p->setItem(QStringLiteral("DataName"), t.dataName);
    p->setItem(QStringLiteral("DataType"), Variant(int32_t(t.kind)));
    p->setItem(QStringLiteral("User"), r.user);
    p->setItem(QStringLiteral("UserInfo"), r.password);
    return p;
}

// Whether the database exists; a test that fails counts as "no": the
// making then says why.
bool exists(const Target& t, const Request& r)
{
    try {
        const ds::ServerPtr server = newServer();
        return server->RunProcedure(QStringLiteral("Database_Exists"), namedParams(server, t, r)).isTrue();
    } catch (const Error&) {
        return false;
    }
}

// SQLite may keep a write-ahead log, shared memory and a rollback journal beside the database
// under these suffixes; for one that is absent remove just returns false, which is ignored.
void removeFile(const QString& path)
{
    for (const char* tail : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(tail));
}

QString failure(const Error& e, const Request& r)
{
    if (e.number() == ds::err::PermissionDenied)
        return adminText(admintext::NotServerAdministrator, {r.user});
    return adminText(admintext::ErrorMark) + QStringLiteral(" ") + e.description();
}

// A file: built beside its place and renamed into it; the override's old
// file set aside first. False, with told filled, when it failed.
bool makeFile(const Target& t, const Request& r, bool replace, Outcome& out)
{
    const QFileInfo place(t.entry);
    QDir().mkpath(place.absolutePath());
    const QDateTime now = QDateTime::currentDateTime();
    const QString building = ds::structure::safetyCopyPath(t.entry, QStringLiteral("new"), now);
    try {
        // The old file is still untouched here, so a failure in the template costs only the
        // building file.
        createDatabaseFromTemplate(building, ds::dbkind::SQLite, r.user, r.password, r.language);
    } catch (const Error& e) {
        removeFile(building);
        out.told = failure(e, r);
        return false;
    }
    if (replace) {
        const QString aside = ds::structure::safetyCopyPath(t.entry, QStringLiteral("replaced"), now);
        QFile old(t.entry);
        if (!old.rename(aside)) {
            removeFile(building);
            out.told = adminText(admintext::CannotSetAside, {t.entry, old.errorString()});
            return false;
        }
        // Its journal goes with it, so it never meets the new file.
        for (const char* tail : {"-wal", "-shm", "-journal"})
            if (QFileInfo::exists(t.entry + QLatin1String(tail)))
                QFile::rename(t.entry + QLatin1String(tail), aside + QLatin1String(tail));
        out.setAside = aside;
    }
    QFile made(building);
    // QFile::rename does not overwrite, so a file that exists() failed to report makes this step
    // fail and stays where it is.
    if (!made.rename(t.entry)) {
        const QString why = made.errorString();
        removeFile(building);
        if (!out.setAside.isEmpty() && QFile::rename(out.setAside, t.entry))
            out.setAside.clear();
        out.told = adminText(admintext::ErrorMark) + QStringLiteral(" ") + why;
        return false;
    }
    return true;
}

// A database on a server: made there; one that was made but not finished
// is dropped again.
bool makeOnServer(const Target& t, const Request& r, Outcome& out)
{
    try {
        createDatabaseFromTemplate(t.entry, ds::dbkind::PostgreSQL, r.user, r.password, r.language);
    } catch (const Error& e) {
        // The cause goes into told first; an error while dropping is added below it on a new line
        // and does not take its place.
        out.told = failure(e, r);
        if (exists(t, r)) {
            try {
                const ds::ServerPtr server = newServer();
                server->RunProcedure(QStringLiteral("DropDatabase"), namedParams(server, t, r));
            } catch (const Error& dropped) {
                out.told += QStringLiteral("\r\n") + dropped.description();
            }
        }
        return false;
    }
    return true;
}

}  // namespace

Target targetOf(const QString& entry, int kindChosen)
{
    Target t;
    const QString text = entry.trimmed();
    // The form of the text decides first; kindChosen counts only for text that neither test
    // recognises.
    const bool server = ds::entry::isServerEntry(text)
                        || (!ds::entry::isFileEntry(text) && kindChosen == ds::dbkind::PostgreSQL);
    if (server) {
        t.kind = ds::dbkind::PostgreSQL;
        t.entry = text;
        // The last backslash splits a server entry: "host\group\sales" gives dataPath "host\group"
        // and dataName "sales". Without a backslash dataPath stays empty and the whole text is the
        // name.
        const qsizetype cut = text.lastIndexOf(QLatin1Char('\\'));
        t.dataPath = cut < 0 ? QString() : text.left(cut);
        t.dataName = cut < 0 ? text : text.mid(cut + 1);
        return t;
    }
    t.kind = ds::dbkind::SQLite;
    // A relative entry is resolved against the current folder of the process. If "shop" is typed
    // and no such file exists, the path ends in "shop.sqlite"; dataPath and dataName are taken
    // from that finished path, so they agree with entry.
    QString path = QFileInfo(QDir::fromNativeSeparators(text)).absoluteFilePath();
    // A file that exists as named is that database, whatever its extension.
    if (!QFileInfo::exists(path) && !ds::entry::hasFileExtension(path))
        path += ds::entry::DatabaseFileExtension;
    t.entry = path;
    const QFileInfo fi(path);
    t.dataPath = fi.absolutePath();
    t.dataName = fi.fileName();
    return t;
}

Outcome create(AdminDatabase& db, const Request& r)
{
    Outcome out;
    if (r.entry.trimmed().isEmpty())
        return out;
    if (ask(adminText(admintext::CreateNewDatabase), kNoFirst) != answer::Yes)
        return out;
    const Target t = targetOf(r.entry, r.kindChosen);
    out.kind = t.kind;
    out.entry = t.entry;
    // The open database is closed before the target is tested, and a refused close ends the job.
    // Later returns do not open it again.
    if (!closeDatabase(db))
        return out;
    const bool there = exists(t, r);
    // A database server's database is never replaced from here.
    if (there && (!r.overwrite || t.kind == ds::dbkind::PostgreSQL)) {
        out.told = adminText(admintext::DatabaseExists);
        ask(out.told, msgstyle::OKOnly | msgstyle::Critical);
        return out;
    }
    // Reached only for a file and only with overwrite set; the check above has turned away the
    // other cases.
    if (there && ask(adminText(admintext::DatabaseExistsOverwrite), kNoFirst) != answer::Yes)
        return out;
    // The result of the test doubles as makeFile's replace, so an old file is set aside only when
    // one was found.
    const bool made = t.kind == ds::dbkind::PostgreSQL ? makeOnServer(t, r, out) : makeFile(t, r, there, out);
    if (!made) {
        ask(out.told, kTold);
        return out;
    }
    out.made = true;
    OpenRequest open;
    open.source = t.entry;
    open.user = r.user;
    open.password = r.password;
    open.language = r.language;
    open.quiet = true;
    const OpenOutcome o = openEntry(db, open, t.kind);
    // A database that was made but would not open keeps made true, with the reason from openEntry
    // in told.
    out.opened = o.opened;
    if (!o.opened)
        out.told = o.told;
    return out;
}

}  // namespace qel::admin::newdb
