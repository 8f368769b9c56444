/*
 * Checks madeOnce() and copyMadeOnce() from two sides: across processes, by starting several child
 * programs on one folder, and inside this process, with makers that count their calls or fail.
 * Each test has a temporary folder of its own, so the made-once file is missing when the test
 * begins. Results are read back from disk as well as taken from the answers.
 */
#include "support/made_once.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The file is closed, and so flushed, when f goes out of scope, so a caller may copy it at once. A
// failed ASSERT leaves this function only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray contentOf(const QString& path)
{
    // A file that cannot be opened gives a marker, so that it is not mistaken for an empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Test processes of one program that start together: one of them makes the
// file, the others wait for it, and every copy is whole.
TEST(MadeOnce, ProcessesStartingTogetherMakeItOnceAndCopyItWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kProcesses = 6;
    // 2097275 bytes are 512 blocks of 4096 and one of 123. The child sleeps at least 200
    // microseconds after each block, so making takes over 0.1 s, time for the others to meet the
    // lock.
    const QString bytes = QString::number(2 * 1024 * 1024 + 123);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QStringLiteral(QEL_MADE_ONCE_CHILD),
                               {dir.path(), QStringLiteral("made.bin"), bytes});
    }
    // Waiting begins only after all have been started, otherwise they would run one by one. An
    // early return destroys children before dir, which ends the processes before their folder is
    // removed.
    for (auto& child : children) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    const QByteArray makers = contentOf(dir.filePath(QStringLiteral("makers.log")));
    // A maker adds one line to the log, so one newline means that a single child of the six ran
    // its maker.
    EXPECT_EQ(makers.count('\n'), 1) << makers.toStdString();
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("made.bin"))).size(), bytes.toLongLong());
}

TEST(MadeOnce, MadeWhenMissingAndKeptAfter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int made = 0;
    auto make = [&]() -> QString {
        ++made;
        const QString fresh = dir.filePath(QStringLiteral("fresh.db"));
        QFile::remove(fresh);
        // The call's number goes into the content, which tells later which call made the file.
        writeFile(fresh, QByteArray("build ") + QByteArray::number(made));
        return fresh;
    };
    const QString folder = dir.filePath(QStringLiteral("once"));
    // Those of earlier builds go; those the kept prefix names stay, and so do
    // files of other names.
    QDir().mkpath(folder);
    // The pattern demo-* matches the first three, and the prefix demo-new spares the third. It
    // also spares demo-new_3.sqlite.lock, which madeOnce() holds while it clears the folder.
    for (const char* name : {"demo-old_3.sqlite", "demo-old_3.sqlite.lock", "demo-new_4.sqlite", "notes.txt"})
        writeFile(folder + QLatin1Char('/') + QLatin1String(name), "x");

    QString why;
    const QString first = qeltest::madeOnce(folder, QStringLiteral("demo-new_3.sqlite"), QStringLiteral("demo-*"),
                                            QStringLiteral("demo-new"), make, &why);
    ASSERT_EQ(first, folder + QStringLiteral("/demo-new_3.sqlite")) << why.toStdString();
    EXPECT_EQ(contentOf(first), "build 1");
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/demo-old_3.sqlite")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/demo-old_3.sqlite.lock")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/demo-new_4.sqlite")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notes.txt")));

    // The file exists now, so this call returns before clearing old files or calling make, and the
    // counter stays at 1.
    EXPECT_EQ(qeltest::madeOnce(folder, QStringLiteral("demo-new_3.sqlite"), QStringLiteral("demo-*"), QString(), make),
              first);
    EXPECT_EQ(made, 1);

    // A test's copy: the same bytes, its own to write; never over another file.
    const QString copy = dir.filePath(QStringLiteral("copy.sqlite"));
    EXPECT_EQ(qeltest::copyMadeOnce(first, copy), QString());
    EXPECT_EQ(contentOf(copy), "build 1");
    EXPECT_TRUE(QFileInfo(copy).isWritable());
    // QFile::copy refuses a target that exists, so the first copy is not overwritten.
    EXPECT_FALSE(qeltest::copyMadeOnce(first, copy).isEmpty());
    EXPECT_FALSE(qeltest::copyMadeOnce(QString(), dir.filePath(QStringLiteral("none.sqlite"))).isEmpty());
}

// A maker that fails, or leaves a database whose journal still holds part
// of it, makes no made-once file; the reason says so.
TEST(MadeOnce, NothingIsKeptOfAFailedOrUnfinishedMaker)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    // This file is there from the start, so in the last case only the -wal file can be the cause
    // of the refusal.
    writeFile(fresh, "pages");
    struct Case {
        const char* what;
        std::function<QString()> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"nothing made", [] { return QString(); }, "was not made"},
        {"a missing file", [&] { return dir.filePath(QStringLiteral("missing.sqlite")); }, "was not made"},
        {"a -wal file beside it",
         [&] {
             // This file stays after its case, so a case added below that returns fresh would be
             // refused too.
             writeFile(fresh + QStringLiteral("-wal"), "more pages");
             return fresh;
         },
         "-wal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_EQ(qeltest::madeOnce(dir.filePath(QStringLiteral("once")), QStringLiteral("made.sqlite"),
                                    QStringLiteral("made*"), QString(), c.make, &why),
                  QString());
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
        // Nothing may be left under the name, or the next case would get that file without its
        // maker being called.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("once/made.sqlite"))));
    }
}

}  // namespace
