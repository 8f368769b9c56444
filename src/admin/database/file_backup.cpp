/*
 * Backs up a database file into a zip archive and restores one from it, doing the risky work in a
 * temporary folder beside the target. A backup has the server copy the open database, packs and
 * checks that copy at the same time, then records the archive. A restore extracts and checks
 * first, asks the caller's questions next, and only then has the database closed and the live file
 * written. Failures come back as text for the user; an empty text means success.
 */
#include "admin/database/file_backup.h"

#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/schema.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryDir>

#include <algorithm>

#include <future>

namespace qel::admin::filebackup {

namespace {

// A private folder beside the file (the same file system, so nothing large
// crosses to another disk), removed with everything in it.
QTemporaryDir privateFolderBeside(const QString& file)
{
    return QTemporaryDir(QFileInfo(file).absolutePath() + QStringLiteral("/.qel-work-XXXXXX"));
}

}  // namespace

qint64 freeSpaceOf(const QString& folder)
{
    const QStorageInfo disk(folder);
    // An unknown disk counts as full, so restoreRoom then gives 0.
    return disk.isValid() ? disk.bytesAvailable() : 0;
}

qint64 restoreRoom(qint64 free, qint64 liveSize)
{
    // With 1000 MB free and a live file of 300 MB, 1000 - 600 - 64 leaves 336 MB for the extracted
    // database. With 500 MB free the sum is negative and the result is 0.
    return std::max<qint64>(0, free - 2 * std::max<qint64>(liveSize, 0) - kKeptFree);
}

QString defaultArchive(const QString& databaseFile, const QString& folder, const QDate& day)
{
    const QFileInfo fi(databaseFile);
    QString dir = folder.trimmed().isEmpty() ? fi.absolutePath() : folder.trimmed();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    // completeBaseName drops only the last suffix, so "shop.v2.sqlite" keeps "shop.v2" in the
    // archive's name.
    return dir + fi.completeBaseName() + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
}

QString entryName(const QString& databaseFile)
{
    return QFileInfo(databaseFile).completeBaseName() + QStringLiteral(".sqlite");
}

QString asidePath(const QString& databaseFile, const QDateTime& at)
{
    const QFileInfo fi(databaseFile);
    const QString stem = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".before-restore-")
                         + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".sqlite");
    // The stamp is exact only to the second, so a second restore within it finds the name taken
    // and gets "-2", then "-3". An earlier file set aside is thus not chosen again.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.sqlite").arg(n);
    return path;
}

QString backup(const ds::ServerPtr& server, const QString& databaseFile, const QString& archive, const Hooks& hooks)
{
    const auto c = server ? server->Connection() : nullptr;
    if (!c)
        return QStringLiteral("no database is open");
    // The folder lies beside the archive, not the database, and is removed with the copy on every
    // return below.
    QTemporaryDir work = privateFolderBeside(archive);
    if (!work.isValid())
        return work.errorString();
    const QString copy = work.filePath(entryName(databaseFile));
    try {
        ds::ParamsPtr p = server->NewParams();
        p->setItem(QStringLiteral("FileName"), copy);
        // Tells the server that the integrity check is done here; the check started below is the
        // one this stands for.
        p->setItem(QStringLiteral("CheckedByCaller"), true);
        const QString answer = c->RunFunction(QStringLiteral("CopyDatabase"), p).toText();
        if (answer.compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0)
            return answer;
    } catch (const Error& e) {
        return e.description();
    }
    // The copy's integrity check (a connection of its own, reading only)
    // runs while the copy is packed; the archive takes the place of the
    // old one only when both found nothing. The check ends before the
    // work folder goes, whatever the packing came to.
    std::future<QStringList> checked =
        std::async(std::launch::async, [copy] { return ds::sqlitefiles::integrityProblems(copy); });
    // The callback waits for the check and hands over its problems joined by line breaks, an empty
    // text when there are none.
    const QString why = ziparchive::writeSingle(copy, entryName(databaseFile), archive, hooks.zip,
                                                [&checked] { return checked.get().join(QLatin1Char('\n')); });
    // get() in the callback empties the future, so it is still valid only when the packing ended
    // without asking for the result. wait() may not be called on an emptied future.
    if (checked.valid())
        checked.wait();
    if (!why.isEmpty())
        return why;
    // The archive is already written here. If recording it fails, the reason is returned but the
    // archive stays.
    try {
        ds::ParamsPtr p = server->NewParams();
        // The absolute path keeps the record meaningful when the program later runs in another
        // working directory.
        p->setItem(QStringLiteral("FileName"), QFileInfo(archive).absoluteFilePath());
        p->setItem(QStringLiteral("Kind"), QStringLiteral("zip"));
        c->RunFunction(QStringLiteral("RecordBackup"), p);
    } catch (const Error& e) {
        return e.description();
    }
    return QString();
}

RestoreOutcome restore(const QString& archive, const QString& databaseFile, const QString& liveId,
                       const RestoreSteps& steps, const Hooks& hooks)
{
    // The result starts as Failed, so the early returns below only have to fill in why.
    RestoreOutcome out;
    QTemporaryDir work = privateFolderBeside(databaseFile);
    if (!work.isValid()) {
        out.why = work.errorString();
        return out;
    }
    const QString folder = QFileInfo(databaseFile).absolutePath();
    const qint64 free = hooks.freeSpace ? hooks.freeSpace(folder) : freeSpaceOf(folder);
    const QString restored = work.filePath(QStringLiteral("restored.sqlite"));
    // The room is worked out before extraction, so an archive whose database is too large is
    // refused before the live file is touched.
    out.why = ziparchive::extractEntry(archive, QStringLiteral(".sqlite"), restored,
                                       restoreRoom(free, QFileInfo(databaseFile).size()));
    if (!out.why.isEmpty())
        return out;
    const QStringList problems = ds::sqlitefiles::integrityProblems(restored);
    if (!problems.isEmpty()) {
        out.why = problems.join(QLatin1Char('\n'));
        return out;
    }
    // A database of the suite that this program opens: of its structure or
    // an older one, which the upgrade brings up at the next open.
    const int version = ds::sqlitefiles::structureVersion(restored);
    // A negative version means the file is not recognised as a database of the suite. A version
    // equal to or below the built-in one passes, a higher one is refused.
    if (version < 0 || version > ds::Schema::builtIn()->version()) {
        out.why = adminText(admintext::RestoreNotQel, {QDir::toNativeSeparators(archive)});
        return out;
    }
    try {
        // A missing question counts as yes. Declining here or at the next question leaves the
        // database open and the live file untouched.
        if (steps.confirm && !steps.confirm()) {
            out.result = Restored::Declined;
            return out;
        }
        // The order of the tests matters: the restored file's identity is read only when the live
        // one is known, and the user is asked only when the two differ.
        if (!liveId.isEmpty() && ds::sqlitefiles::databaseId(restored) != liveId && steps.askOtherDatabase
            && !steps.askOtherDatabase()) {
            out.result = Restored::Declined;
            return out;
        }
        // From here on the database stays closed as far as this function goes, after a failure
        // too; opening it again is up to the caller.
        if (steps.closeDatabase)
            steps.closeDatabase();
        const QString aside = asidePath(databaseFile, QDateTime::currentDateTime());
        ds::sqlitefiles::restoreInto(restored, databaseFile, aside, hooks.write);
        out.aside = aside;
        out.result = Restored::Done;
    } catch (const Error& e) {
        // The reason is kept for InUse as well, so the caller can show it in both cases.
        out.why = e.description();
        if (e.number() == ds::err::DatabaseBusy)
            out.result = Restored::InUse;
    }
    return out;
}

QString putBack(const QString& aside, const QString& databaseFile)
{
    try {
        ds::sqlitefiles::restoreInto(aside, databaseFile, QString());
    } catch (const Error& e) {
        return e.description();
    }
    // Reached only when the write did not throw. Removing the file earlier could lose the old
    // database if the write failed.
    QFile::remove(aside);
    return QString();
}

}  // namespace qel::admin::filebackup
