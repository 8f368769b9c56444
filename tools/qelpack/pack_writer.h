// Writing data packages: the files of a folder, a manifest of their SHA-256
// digests and sizes, and its Ed25519 signature, in one cabinet file
// (libgcab). The administration program reads them (admin/database/
// package_reader.h).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <utility>
#include <vector>

namespace qel::admin::package {

// One entry of a cabinet: its name in the cabinet and the file it holds.
using CabinetEntry = std::pair<QString, QString>;

// Writes the entries into a new cabinet at output (replacing a file there).
// "" when written, else the reason.
QString writeCabinet(const QString& output, const std::vector<CabinetEntry>& entries);

// The manifest of every file under folder (names relative to it, "/"
// between folders), leaving out a manifest and a signature found there.
QByteArray folderManifest(const QString& folder, QString* error);

// Packs every file under folder with its manifest, signed by the signer's
// secret key, into output. "" when written, else the reason.
QString writePackage(const QString& folder, const QString& output, const QString& signer, const QByteArray& secretKey);

}  // namespace qel::admin::package
