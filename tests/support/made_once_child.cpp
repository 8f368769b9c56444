// One of the test processes that want the same made-once file at once
// (made_once_test.cpp starts several): arguments <folder> <name> <bytes>.
// Its maker writes the file slowly, every byte the same byte of its own,
// and notes its process number in <folder>/makers.log. It ends with 0 when
// its copy of the made-once file is whole: all bytes there, all the same.
#include "support/made_once.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString dir = args[1];
    const QString name = args[2];
    const qint64 bytes = args[3].toLongLong();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const char mark = char('A' + QCoreApplication::applicationPid() % 26);

    QString why;
    const QString made = qeltest::madeOnce(dir, name, QStringLiteral("*.bin"), QString(), [&]() -> QString {
        QFile log(QDir(dir).filePath(QStringLiteral("makers.log")));
        if (!log.open(QIODevice::Append))
            return QString();
        log.write((pid + QLatin1Char('\n')).toLatin1());
        log.close();
        const QString fresh = QDir(dir).filePath(QStringLiteral("fresh-") + pid);
        QFile f(fresh);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        const QByteArray block(4096, mark);
        for (qint64 done = 0; done < bytes; done += block.size()) {
            f.write(block.left(int(std::min<qint64>(block.size(), bytes - done))));
            f.flush();
            QThread::usleep(200);
        }
        return fresh;
    }, &why);
    if (made.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    const QString copy = QDir(dir).filePath(QStringLiteral("copy-") + pid);
    why = qeltest::copyMadeOnce(made, copy);
    if (!why.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    QFile c(copy);
    if (!c.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray all = c.readAll();
    if (all.size() != bytes || all.count(all.isEmpty() ? 'A' : all[0]) != all.size()) {
        std::fprintf(stderr, "the copy holds %lld bytes, %lld of them like the first\n", qint64(all.size()),
                     qint64(all.isEmpty() ? 0 : all.count(all[0])));
        return 1;
    }
    return 0;
}
