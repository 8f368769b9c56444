#include "admin/database/file_backup.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "platform/error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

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

QString defaultArchive(const QString& databaseFile, const QString& folder, const QDate& day)
{
    const QFileInfo fi(databaseFile);
    QString dir = folder.trimmed().isEmpty() ? fi.absolutePath() : folder.trimmed();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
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
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.sqlite").arg(n);
    return path;
}

QString backup(const ds::ServerPtr& server, const QString& databaseFile, const QString& archive, const Hooks& hooks)
{
    const auto c = server ? server->Connection() : nullptr;
    if (!c)
        return QStringLiteral("no database is open");
    QTemporaryDir work = privateFolderBeside(archive);
    if (!work.isValid())
        return work.errorString();
    const QString copy = work.filePath(entryName(databaseFile));
    try {
        ds::ParamsPtr p = server->NewParams();
        p->setItem(QStringLiteral("FileName"), copy);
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
    const QString why = ziparchive::writeSingle(copy, entryName(databaseFile), archive, hooks.zip,
                                                [&checked] { return checked.get().join(QLatin1Char('\n')); });
    if (checked.valid())
        checked.wait();
    if (!why.isEmpty())
        return why;
    try {
        ds::ParamsPtr p = server->NewParams();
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
    RestoreOutcome out;
    QTemporaryDir work = privateFolderBeside(databaseFile);
    if (!work.isValid()) {
        out.why = work.errorString();
        return out;
    }
    const QString restored = work.filePath(QStringLiteral("restored.sqlite"));
    out.why = ziparchive::extractEntry(archive, QStringLiteral(".sqlite"), restored);
    if (!out.why.isEmpty())
        return out;
    const QStringList problems = ds::sqlitefiles::integrityProblems(restored);
    if (!problems.isEmpty()) {
        out.why = problems.join(QLatin1Char('\n'));
        return out;
    }
    try {
        if (!liveId.isEmpty() && ds::sqlitefiles::databaseId(restored) != liveId && steps.askOtherDatabase
            && !steps.askOtherDatabase()) {
            out.result = Restored::Declined;
            return out;
        }
        if (steps.closeDatabase)
            steps.closeDatabase();
        const QString aside = asidePath(databaseFile, QDateTime::currentDateTime());
        ds::sqlitefiles::restoreInto(restored, databaseFile, aside, hooks.write);
        out.aside = aside;
        out.result = Restored::Done;
    } catch (const Error& e) {
        out.why = e.description();
        if (e.number() == ds::err::DatabaseBusy)
            out.result = Restored::InUse;
    }
    return out;
}

}  // namespace qel::admin::filebackup
