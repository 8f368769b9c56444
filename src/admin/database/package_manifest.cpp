/*
 * Writes and reads the two text files that vouch for a package, and does the hashing and Ed25519
 * work behind them. A package is sealed by passing the digestFile() results to manifestText(),
 * signing those bytes with sign() and wrapping the result with signatureText(). Opening goes the
 * other way through parseSignature(), verify() and parseManifest(), with the public key taken from
 * trustedKeys(). The signature covers the exact bytes of the manifest, so any change to its layout
 * breaks signatures already given.
 */
#include "admin/database/package_manifest.h"

#include "shared/settings.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <sodium.h>

#include <algorithm>

namespace qel::admin::package {

namespace {

const QByteArray kManifestHead = QByteArrayLiteral("QELManifest 1");

bool sodiumReady()
{
    // sodium_init returns 0 the first time, 1 when it was already done and -1 on failure. The
    // static runs it once and keeps the answer, so a failure lasts as long as the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

QByteArray manifestText(std::vector<ManifestEntry> entries)
{
    // Sorting the copy makes the text, and so its signature, independent of the order in which the
    // caller collected the files.
    std::sort(entries.begin(), entries.end(),
              [](const ManifestEntry& a, const ManifestEntry& b) { return a.name < b.name; });
    QByteArray out = kManifestHead + '\n';
    for (const ManifestEntry& e : entries)
        out += e.sha256.toHex() + ' ' + QByteArray::number(e.size) + ' ' + e.name.toUtf8() + '\n';
    return out;
}

std::optional<std::vector<ManifestEntry>> parseManifest(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.front().trimmed() != kManifestHead)
        return std::nullopt;
    std::vector<ManifestEntry> out;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // Only the first two spaces cut, so a name may hold spaces. In 64 hex digits followed by "
        // 120 my data.sql", a is 64 and b is 68: the size is the 3 characters from 65, the name
        // all from 69.
        const qsizetype a = line.indexOf(' ');
        const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
        if (a != 64 || b < 0 || b + 1 >= line.size())
            return std::nullopt;
        ManifestEntry e;
        e.sha256 = QByteArray::fromHex(line.left(a));
        bool ok = false;
        e.size = line.mid(a + 1, b - a - 1).toLongLong(&ok);
        e.name = QString::fromUtf8(line.mid(b + 1));
        // fromHex skips characters that are no hex digits, so a damaged digest can come out short:
        // 62 good digits give 31 bytes, and the manifest is refused.
        if (!ok || e.size < 0 || e.sha256.size() != 32)
            return std::nullopt;
        out.push_back(e);
    }
    return out;
}

QByteArray signatureText(const QString& signer, const QByteArray& signature)
{
    return "Signer=" + signer.toUtf8() + "\nSignature=" + signature.toBase64() + '\n';
}

bool parseSignature(const QByteArray& text, QString* signer, QByteArray* signature)
{
    QString who;
    QByteArray sig;
    // The order of the lines is free, unknown lines are passed over and a repeated key takes its
    // last value.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("Signer="))
            who = QString::fromUtf8(line.mid(7)).trimmed();
        else if (line.startsWith("Signature="))
            sig = QByteArray::fromBase64(line.mid(10), QByteArray::AbortOnBase64DecodingErrors);
    }
    // Broken base64 decodes to nothing and fails the length test. The out parameters are written
    // only past this point, so on false they keep what they held.
    if (who.isEmpty() || sig.size() != qsizetype(crypto_sign_BYTES))
        return false;
    *signer = who;
    *signature = sig;
    return true;
}

std::optional<ManifestEntry> digestFile(const QString& path, const QString& name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    QByteArray block;
    while (!(block = f.read(1 << 16)).isEmpty()) {
        hash.addData(block);
        size += block.size();
    }
    // read() gives an empty block at the end and on an error alike; without this test a half-read
    // file would yield a digest that looks complete.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return ManifestEntry{name, hash.result(), size};
}

KeyPair newKeyPair()
{
    if (!sodiumReady())
        return {};
    KeyPair k;
    k.publicKey.resize(qsizetype(crypto_sign_PUBLICKEYBYTES));
    k.secretKey.resize(qsizetype(crypto_sign_SECRETKEYBYTES));
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()),
                        reinterpret_cast<unsigned char*>(k.secretKey.data()));
    return k;
}

QByteArray sign(const QByteArray& message, const QByteArray& secretKey)
{
    // libsodium reads a fixed number of bytes through the raw pointer, so a key of another length
    // must not reach it. An empty result means nothing was signed.
    if (!sodiumReady() || secretKey.size() != qsizetype(crypto_sign_SECRETKEYBYTES))
        return {};
    QByteArray sig(qsizetype(crypto_sign_BYTES), '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return sig;
}

bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    if (!sodiumReady() || signature.size() != qsizetype(crypto_sign_BYTES) || publicKey.size() != qsizetype(crypto_sign_PUBLICKEYBYTES))
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
           == 0;
}

std::vector<TrustedKey> parseTrustedKeys(const QString& text)
{
    std::vector<TrustedKey> out;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The first "=" ends the name; a later one belongs to the key, since 32 bytes in base64
        // are 44 characters with a "=" at the end.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QByteArray key = QByteArray::fromBase64(part.mid(eq + 1).trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (key.size() != qsizetype(crypto_sign_PUBLICKEYBYTES))
            continue;
        out.push_back({part.left(eq).trimmed(), key});
    }
    return out;
}

// A name must hold no ";" or "=", or parseTrustedKeys would cut the text in another place.
QString keysText(const std::vector<TrustedKey>& keys)
{
    QStringList parts;
    for (const TrustedKey& k : keys)
        parts << k.name + QLatin1Char('=') + QString::fromLatin1(k.publicKey.toBase64());
    return parts.join(QLatin1Char(';'));
}

std::vector<TrustedKey> trustedKeys()
{
    QELSettings settings(QStringLiteral("QELAdmin"));
    return parseTrustedKeys(settings.Value(QStringLiteral("PackageKeys"), Variant(QString())));
}

}  // namespace qel::admin::package
