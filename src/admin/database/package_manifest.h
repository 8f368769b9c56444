// What makes a data package genuine: QELManifest.txt lists every other file
// of the package with its SHA-256 and size, and QELManifest.sig carries the
// signer's name and an Ed25519 signature over the manifest's bytes. The
// administration program trusts the public keys of its setting
// "PackageKeys" ("name=base64 key", several separated by ";").
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace qel::admin::package {

inline constexpr const char* ManifestName = "QELManifest.txt";
inline constexpr const char* SignatureName = "QELManifest.sig";
inline constexpr const char* DescriptorName = "QELInf.ini";

struct ManifestEntry {
    QString name;        // relative path inside the package, "/" between folders
    QByteArray sha256;   // 32 bytes
    qint64 size = 0;
};

struct TrustedKey {
    QString name;
    QByteArray publicKey;   // 32 bytes
};

struct KeyPair {
    QByteArray publicKey;   // 32 bytes
    QByteArray secretKey;   // 64 bytes
};

// The manifest's text: a first line "QELManifest 1", then one line per file,
// "<sha256 hex> <size> <name>", in name order.
QByteArray manifestText(std::vector<ManifestEntry> entries);
// Reads it back; nullopt when a line is not of that form.
std::optional<std::vector<ManifestEntry>> parseManifest(const QByteArray& text);

// The signature file's text ("Signer=", "Signature=" base64) and its reader.
QByteArray signatureText(const QString& signer, const QByteArray& signature);
bool parseSignature(const QByteArray& text, QString* signer, QByteArray* signature);

// The SHA-256 of a file's bytes and its size; nullopt when it cannot be read.
std::optional<ManifestEntry> digestFile(const QString& path, const QString& name);

// Ed25519 through libsodium.
KeyPair newKeyPair();
QByteArray sign(const QByteArray& message, const QByteArray& secretKey);
bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

// The trusted keys of a "PackageKeys" text; entries that are no 32-byte key
// are left out. keysText writes the form back.
std::vector<TrustedKey> parseTrustedKeys(const QString& text);
QString keysText(const std::vector<TrustedKey>& keys);
// The administration program's trusted keys (its setting "PackageKeys").
std::vector<TrustedKey> trustedKeys();

}  // namespace qel::admin::package
