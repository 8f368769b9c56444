#include "made_once.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qeltest {

namespace {

// Longer than making any made-once file takes, even under the sanitizers:
// a lock older than this whose maker still runs is not taken from it (one
// whose maker ended is taken at once).
constexpr int kStaleLockMs = 15 * 60 * 1000;

// SQLite's files beside a database: a database copied without them may
// lack what they still hold.
bool hasSideFiles(const QString& db)
{
    for (const char* suffix : {"-wal", "-journal"})
        if (QFile::exists(db + QLatin1String(suffix)))
            return true;
    return false;
}

}  // namespace

QString buildKey(const QByteArray& more)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(more);
    h.addData(QStringLiteral("%1 %2").arg(program.lastModified().toMSecsSinceEpoch()).arg(program.size()).toUtf8());
    return QString::fromLatin1(h.result().toHex().left(12));
}

QString madeOnce(const QString& dir, const QString& name, const QString& earlier, const QString& keep,
                 const std::function<QString()>& make, QString* why)
{
    auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QString();
    };
    if (!QDir().mkpath(dir))
        return failed(QStringLiteral("cannot make the folder %1").arg(dir));
    const QString made = QDir(dir).filePath(name);
    QLockFile lock(made + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.lock())
        return failed(QStringLiteral("cannot lock %1 (%2)").arg(made).arg(int(lock.error())));
    if (QFile::exists(made))
        return made;

    const QString kept = keep.isEmpty() ? name : keep;
    for (const QFileInfo& old : QDir(dir).entryInfoList({earlier}, QDir::Files))
        if (!old.fileName().startsWith(kept))
            QFile::remove(old.absoluteFilePath());
    const QString fresh = make();
    if (fresh.isEmpty() || !QFile::exists(fresh))
        return failed(QStringLiteral("%1 was not made").arg(name));
    if (hasSideFiles(fresh))
        return failed(QStringLiteral("%1 is still open (its -wal or -journal file is there)").arg(fresh));
    // Copied beside it under a name of this process, then renamed into
    // place: rename(2) puts the whole file there at once. (QFile::rename
    // is not used: where the name is taken it falls back to writing into
    // the existing file.)
    const QString part = made + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    QFile::remove(part);
    if (!QFile::copy(fresh, part))
        return failed(QStringLiteral("cannot copy %1 to %2").arg(fresh, part));
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(made).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return failed(QStringLiteral("cannot rename %1 to %2: %3").arg(part, made, reason));
    }
    return made;
}

QString copyMadeOnce(const QString& made, const QString& target)
{
    if (made.isEmpty())
        return QStringLiteral("no made-once file");
    QFile source(made);
    if (!source.copy(target))
        return QStringLiteral("cannot copy %1 to %2: %3").arg(made, target, source.errorString());
    if (QFileInfo(target).size() != QFileInfo(made).size())
        return QStringLiteral("the copy %1 is not whole").arg(target);
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QString();
}

}  // namespace qeltest
