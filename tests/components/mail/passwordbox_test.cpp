// The sealed password: opens with this installation's key only, the key file
// is the owner's alone, and the sealed text shows nothing of the password.
#include "components/mail/passwordbox.h"
#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using qel::mail::PasswordBox;

namespace {

class PasswordBoxTest : public testing::Test {
protected:
    QString keyFile(const char* name = "mail.key") const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(PasswordBoxTest, SealsAndOpensWithAKeyFileOfTheOwnerOnly)
{
    const QString password = QStringLiteral("Salajane-õun ķ 42");
    // The key's folder is made when missing.
    const PasswordBox box(dir.filePath(QStringLiteral("config/Kovare/mail.key")));
    const QString sealed = box.seal(password);
    ASSERT_FALSE(sealed.isEmpty());
    EXPECT_FALSE(sealed.contains(password));
    EXPECT_FALSE(sealed.contains(QString::fromLatin1(password.toUtf8().toBase64())));
    EXPECT_EQ(box.open(sealed), password);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(box.keyFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    // A fresh nonce each time; the same key afterwards.
    const QString again = box.seal(password);
    EXPECT_NE(again, sealed);
    EXPECT_EQ(PasswordBox(box.keyFile()).open(sealed), password);
    EXPECT_EQ(box.open(box.seal(QString())), QString());
}

TEST_F(PasswordBoxTest, ABoxThatDoesNotOpenGivesNothing)
{
    const PasswordBox box(keyFile());
    const QString sealed = box.seal(QStringLiteral("secret"));
    ASSERT_FALSE(sealed.isEmpty());

    // Another installation's key.
    const PasswordBox other(keyFile("other.key"));
    other.seal(QStringLiteral("x"));
    EXPECT_EQ(other.open(sealed), std::nullopt);

    // Damaged texts.
    // (A character in the middle: the last ones may hold only padding bits.)
    QString flipped = sealed;
    const qsizetype middle = sealed.size() / 2;
    flipped[middle] = flipped.at(middle) == u'A' ? u'B' : u'A';
    for (const QString& bad : {flipped, sealed.left(20), QStringLiteral("secret"), QStringLiteral("sb1:!!!"), QString()})
        EXPECT_EQ(box.open(bad), std::nullopt) << bad.toStdString();

    // A key that others may read is not used; a missing key is not made by
    // opening.
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0644), 0);
    EXPECT_EQ(box.open(sealed), std::nullopt);
    EXPECT_TRUE(box.seal(QStringLiteral("x")).isEmpty());
    const PasswordBox missing(keyFile("missing.key"));
    EXPECT_EQ(missing.open(sealed), std::nullopt);
    EXPECT_FALSE(QFile::exists(keyFile("missing.key")));
}

TEST_F(PasswordBoxTest, AKeyFileOfTheWrongSizeIsNotUsed)
{
    QFile f(keyFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(16, 'k'));
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(keyFile()).constData(), 0600), 0);
    EXPECT_TRUE(PasswordBox(keyFile()).seal(QStringLiteral("x")).isEmpty());
}

}  // namespace
