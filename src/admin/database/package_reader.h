// Opens a data package (".qelpack", or a template update ".qelupdate"): a
// cabinet file unpacked into a private temporary folder, which goes with the
// object. Nothing of the package is read before its signature and every
// file's digest are checked (package_manifest.h); entries with absolute
// names, "..", links or devices, and entries or totals beyond the limits,
// refuse it and nothing is written outside the folder. Then the descriptor
// QELInf.ini says, per file (section = the file's name without its last
// extension), the "Default Action" of a data file (absent or 30: the file's
// own mode line decides; any other is refused) and the "Position" of an SQL
// script (absent or -1: not run; two scripts at one position refuse it).
#pragma once

#include "admin/database/package_manifest.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <vector>

namespace qel::admin::package {

struct Limits {
    qint64 entryBytes = qint64(512) * 1024 * 1024;   // one file
    qint64 totalBytes = qint64(2) * 1024 * 1024 * 1024;   // the whole package unpacked
    int entries = 20000;
};

// Why a package is refused; the reason's text is refusalText.
enum class Refusal {
    None,
    Unreadable,        // not a cabinet file, or damaged
    UnsafeName,        // an absolute name, "..", an empty name
    Link,              // a link, a device or another special entry
    TooLarge,          // an entry or the total beyond the limits, or too many entries
    NotSigned,         // no manifest or no signature
    UnknownKey,        // signed by a key the program does not trust
    BadSignature,      // the signature does not match the manifest
    FileChanged,       // a file's digest or size differs from the manifest
    FileMissing,       // a file of the manifest is not in the package
    FileUnlisted,      // a file of the package is not in the manifest
    NoDescriptor,      // QELInf.ini missing
    BadAction,         // a "Default Action" other than 30
    BadPosition,       // a "Position" that is no whole number, or below 1 (other than -1)
    DuplicatePosition, // two scripts at one position
};

struct Script {
    QString path;   // full path in the unpacked folder
    QString name;   // its name in the package
    int position = 0;
};

class OpenedPackage {
public:
    QString folder() const { return m_dir.path(); }
    QString signer() const { return m_signer; }
    // Full paths of the top-level ".qeldata" files, in name order.
    const QStringList& dataFiles() const { return m_dataFiles; }
    // The scripts that run, by position.
    const std::vector<Script>& scripts() const { return m_scripts; }

private:
    friend struct Opener;
    QTemporaryDir m_dir;
    QString m_signer;
    QStringList m_dataFiles;
    std::vector<Script> m_scripts;
};

struct OpenResult {
    std::unique_ptr<OpenedPackage> package;   // set when the package was accepted
    Refusal refusal = Refusal::None;
    QString detail;                           // the entry or file the refusal is about
};

// Which container formats the unpacking accepts: packages are cabinets;
// tar serves the tests that need entries a cabinet cannot hold.
enum class Container { Cabinet, CabinetOrTar };

OpenResult openPackage(const QString& path, const std::vector<TrustedKey>& keys, const Limits& limits = Limits(),
                       Container container = Container::Cabinet);

// Unpacks an archive into folder with the refusals above (no signature
// check); Refusal::None when every entry was written.
Refusal unpackArchive(const QString& path, const QString& folder, const Limits& limits, Container container,
                      QString* detail);

// The reason in the user's language (admin texts), with the detail.
QString refusalText(Refusal refusal, const QString& detail);
// The whole message of a refused package: a heading by the kind of refusal
// (not trusted, refused for safety, damaged) and the reason.
QString refusalMessage(const OpenResult& result);

}  // namespace qel::admin::package
