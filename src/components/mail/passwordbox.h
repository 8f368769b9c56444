// The sealed box of a password kept in a settings file: libsodium's
// crypto_secretbox (XSalsa20-Poly1305) under a key of this installation, 32
// random bytes in a file that only its owner may read (made on the first
// seal, mode 0600). It guards copies of the settings, not the same system
// user. A box that does not open (another key, a damaged text) gives nothing,
// and the caller asks for the password again.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace qel::mail {

class PasswordBox {
public:
    explicit PasswordBox(QString keyFile);

    const QString& keyFile() const { return m_keyFile; }

    // The sealed text ("sb1:" and base64 of nonce and cipher text); an empty
    // text when the key file can neither be read nor made.
    QString seal(const QString& password) const;
    // The password, or nothing when the box does not open with this key.
    std::optional<QString> open(const QString& sealed) const;

private:
    // The key; made when the file does not exist. Empty when it cannot be had
    // (a key file of the wrong size or open to others is not used).
    QByteArray key(bool create) const;

    QString m_keyFile;
};

}  // namespace qel::mail
