/*
 * Seals a password into a text and opens it again with a secret key kept in a file. Both seal and
 * open fetch the key through PasswordBox::key at each call, which reads it with readKey or, for a
 * seal only, creates it with makeKey. The binary box is nonce, authentication code and cipher text
 * in a row, so open finds the pieces by their fixed sizes. Failures come back as an empty key, an
 * empty text or no value, without a reason.
 */
#include "components/mail/passwordbox.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::mail {

namespace {

const QString kPrefix = QStringLiteral("sb1:");

bool sodiumReady()
{
    // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure,
    // hence the test for zero or more.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray readKey(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    struct stat info {};
    // The checks use the open descriptor, so they concern the very file that is read. The mask
    // catches any right of group or others: mode 0640 leaves 040 and is refused.
    const bool owned = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0
        && info.st_uid == ::geteuid() && info.st_size == crypto_secretbox_KEYBYTES;
    const ssize_t n = owned ? ::read(fd, key.data(), size_t(key.size())) : -1;
    ::close(fd);
    if (n != key.size())
        return {};
    return key;
}

// A new key, written whole to a new file of mode 0600 (never over an
// existing one: a second process that made it first wins, and its key is read).
QByteArray makeKey(const QByteArray& path)
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return readKey(path);
    // The key must have reached the disk before a password is sealed with it, since a box cannot
    // be opened once its key is lost.
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == key.size() && ::fsync(fd) == 0;
    ::close(fd);
    // A partial file has to go: readKey would refuse it for its size, and key would never replace
    // it because it exists.
    if (!written) {
        ::unlink(path.constData());
        return {};
    }
    return key;
}

}  // namespace

PasswordBox::PasswordBox(QString keyFile) : m_keyFile(std::move(keyFile)) {}

QByteArray PasswordBox::key(bool create) const
{
    if (!sodiumReady() || m_keyFile.isEmpty())
        return {};
    const QByteArray path = QFile::encodeName(m_keyFile);
    // An existing file is only read, even for a seal. If it is refused the result is empty, as a
    // new key in its place would make the earlier boxes impossible to open.
    if (QFileInfo::exists(m_keyFile) || !create)
        return readKey(path);
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    return makeKey(path);
}

QString PasswordBox::seal(const QString& password) const
{
    const QByteArray k = key(true);
    if (k.isEmpty())
        return {};
    const QByteArray plain = password.toUtf8();
    // The nonce takes 24 bytes and the code 16, so a password of 10 bytes makes a box of 50 and 68
    // characters of base64.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // Each seal needs a fresh nonce under the same key, so sealing one password twice gives two
    // different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()), nonce, reinterpret_cast<const unsigned char*>(k.constData()));
    return kPrefix + QString::fromLatin1(box.toBase64());
}

std::optional<QString> PasswordBox::open(const QString& sealed) const
{
    if (!sealed.startsWith(kPrefix))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray box = decoded.decoded;
    // Keeps the sizes computed below from going negative. A box of exactly this length holds an
    // empty password and is allowed.
    if (!decoded || box.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray k = key(false);
    if (k.isEmpty())
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    const qsizetype cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(cipherSize), nonce, reinterpret_cast<const unsigned char*>(k.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

}  // namespace qel::mail
