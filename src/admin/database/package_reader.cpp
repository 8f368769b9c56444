/*
 * Unpacks a package archive into a folder of its own and decides whether it may be imported.
 * Opener::open() runs the checks in a fixed order, and the first that fails ends it with a Refusal
 * and a detail: unpacking within the limits, the signature by a known key, the comparison of the
 * files with the manifest, then the descriptor that picks data files and scripts. The descriptor
 * is read only after the manifest has vouched for it. refusalText() and refusalMessage() turn the
 * outcome into words for the user.
 */
#include "admin/database/package_reader.h"

#include "admin/shell/admin_texts.h"
#include "shared/inifile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <map>

namespace qel::admin::package {

namespace {

// The name an entry is written under, "" when it is unsafe: relative, no
// "..", no empty or "." parts, no control characters, no drive letter.
QString safeName(const QString& raw)
{
    QString name = raw;
    // Done before the tests, so they have one separator to look for: "data\rows.qeldata" becomes
    // "data/rows.qeldata", and "..\x" is caught as the part "..".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name[1] == QLatin1Char(':')))
        return QString();
    // Folder entries often end in "/"; left in place it would make an empty last part, and "docs/"
    // would be refused.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
        for (const QChar c : part)
            if (c.unicode() < 32 || c.unicode() == 127)
                return QString();
    }
    return name;
}

// Frees the libarchive handle on each of the early returns in unpackArchive. It must not be
// copied, or the handle would be freed twice.
struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
};

}  // namespace

// Writes the entries one after another as they are read, so on a refusal the files finished before
// it are still in folder. By then detail holds the entry's name or libarchive's message; on
// success it is cleared.
Refusal unpackArchive(const QString& path, const QString& folder, const Limits& limits, Container container,
                      QString* detail)
{
    ArchiveReader reader;
    // Only the formats named here are recognised. No decompression filter is switched on, so a tar
    // must be a plain one.
    archive_read_support_format_cab(reader.a);
    if (container == Container::CabinetOrTar)
        archive_read_support_format_tar(reader.a);
    const QByteArray file = QFile::encodeName(path);
    if (archive_read_open_filename(reader.a, file.constData(), 64 * 1024) != ARCHIVE_OK) {
        *detail = QString::fromUtf8(archive_error_string(reader.a));
        return Refusal::Unreadable;
    }
    const QDir root(folder);
    qint64 total = 0;
    int count = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(reader.a, &entry);
        if (r == ARCHIVE_EOF)
            break;
        // Warnings count as failures too: anything but ARCHIVE_OK ends the unpacking.
        if (r != ARCHIVE_OK) {
            *detail = QString::fromUtf8(archive_error_string(reader.a));
            return Refusal::Unreadable;
        }
        // libarchive gives no UTF-8 name when it cannot convert the stored one; the plain bytes
        // are then read in the local encoding.
        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* plain = archive_entry_pathname(entry);
        const QString raw = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(plain ? plain : "");
        *detail = raw;
        const QString name = safeName(raw);
        if (name.isEmpty())
            return Refusal::UnsafeName;
        const auto type = archive_entry_filetype(entry);
        // Only plain files and folders pass. A link could point outside the folder, and a later
        // entry written through it would land there, whatever safeName said of its name.
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return Refusal::Link;
        // Folders count as well. With a limit of 3 the fourth entry is refused.
        if (++count > limits.entries)
            return Refusal::TooLarge;
        if (type == AE_IFDIR) {
            if (!root.mkpath(name))
                return Refusal::Unreadable;
            continue;
        }
        // A declared size over a limit is refused before the file is created. An entry need not
        // declare one, so the bytes are counted again while they are read.
        if (archive_entry_size_is_set(entry)
            && (archive_entry_size(entry) > limits.entryBytes || total + archive_entry_size(entry) > limits.totalBytes))
            return Refusal::TooLarge;
        const QString target = root.filePath(name);
        // An archive may hold "a/b.sql" without an entry for "a", so the parent folder is made
        // here.
        if (!root.mkpath(QFileInfo(name).path()))
            return Refusal::Unreadable;
        // WriteOnly would empty an existing file, hence the test before opening. On a file system
        // that ignores case it also stops "A.sql" after "a.sql".
        QFile out(target);
        // A second entry of the same name is no file of its own.
        if (out.exists())
            return Refusal::UnsafeName;
        if (!out.open(QIODevice::WriteOnly))
            return Refusal::Unreadable;
        qint64 written = 0;
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.a, buffer.data(), size_t(buffer.size()));
            if (n == 0)
                break;
            if (n < 0) {
                *detail = raw + QStringLiteral(": ") + QString::fromUtf8(archive_error_string(reader.a));
                return Refusal::Unreadable;
            }
            // Counted before the write, so a block that passes a limit never reaches the disk.
            // With entryBytes at 100000 and full blocks of 65536, the first is written and the
            // second, making 131072, is refused.
            written += n;
            total += n;
            if (written > limits.entryBytes || total > limits.totalBytes)
                return Refusal::TooLarge;
            if (out.write(buffer.constData(), n) != n)
                return Refusal::Unreadable;
        }
    }
    detail->clear();
    return Refusal::None;
}

// Builds the OpenedPackage and is the place here that fills its m_ members.
struct Opener {
    static OpenResult open(const QString& path, const std::vector<TrustedKey>& keys, const Limits& limits,
                           Container container);
};

namespace {

// The package pointer stays null, which is how importOpened tells a refusal from a package it can
// import.
OpenResult refused(Refusal why, const QString& detail)
{
    OpenResult r;
    r.refusal = why;
    r.detail = detail;
    return r;
}

// Every file under folder, as names relative to it with "/".
QStringList filesUnder(const QString& folder)
{
    // Works through a queue, adding the contents of each folder at its end. Folders themselves are
    // not listed, so an empty one goes unnoticed. Hidden files are asked for because a dot file
    // would otherwise escape the comparison with the manifest.
    QStringList out;
    const QDir root(folder);
    QList<QFileInfo> pending = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (!pending.isEmpty()) {
        const QFileInfo fi = pending.takeFirst();
        if (fi.isDir())
            pending += QDir(fi.filePath()).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        else
            out << root.relativeFilePath(fi.filePath());
    }
    return out;
}

// The descriptor's section of a file: its name without the last extension.
QString sectionOf(const QString& name)
{
    // Only the last dot cuts: "fix.1.sql" has the section "fix.1".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// A file that cannot be opened reads as empty; for the signature file that ends as NotSigned,
// since no signer is found in it.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

OpenResult Opener::open(const QString& path, const std::vector<TrustedKey>& keys, const Limits& limits,
                        Container container)
{
    // Made first because its folder receives the unpacked files; on a refusal it is destroyed when
    // this method returns.
    auto package = std::make_unique<OpenedPackage>();
    if (!package->m_dir.isValid())
        return refused(Refusal::Unreadable, package->m_dir.errorString());
    const QString folder = package->m_dir.path();
    QString detail;
    const Refusal unpacked = unpackArchive(path, folder, limits, container, &detail);
    if (unpacked != Refusal::None)
        return refused(unpacked, detail);

    // The signature over the manifest, by a trusted key.
    const QDir root(folder);
    const QString manifestPath = root.filePath(QLatin1String(ManifestName));
    const QString signaturePath = root.filePath(QLatin1String(SignatureName));
    if (!QFileInfo::exists(manifestPath) || !QFileInfo::exists(signaturePath))
        return refused(Refusal::NotSigned, QString());
    // The same bytes are verified and later parsed, so the list acted on is the one that was
    // signed.
    const QByteArray manifest = readAll(manifestPath);
    QString signer;
    QByteArray signature;
    if (!parseSignature(readAll(signaturePath), &signer, &signature))
        return refused(Refusal::NotSigned, QString());
    // Signer names match in any case, and the first match is the one tried: a second key under the
    // same name is not looked at.
    const auto key = std::find_if(keys.begin(), keys.end(),
                                  [&](const TrustedKey& k) { return k.name.compare(signer, Qt::CaseInsensitive) == 0; });
    if (key == keys.end())
        return refused(Refusal::UnknownKey, signer);
    if (!verify(manifest, signature, key->publicKey))
        return refused(Refusal::BadSignature, signer);
    // Parsed only after the signature has held. A signed text that is not of the manifest's form
    // is reported as BadSignature too.
    const auto entries = parseManifest(manifest);
    if (!entries)
        return refused(Refusal::BadSignature, signer);

    // Every other file listed, unchanged, and nothing more.
    QHash<QString, ManifestEntry> listed;
    for (const ManifestEntry& e : *entries)
        listed.insert(e.name, e);
    const QStringList present = filesUnder(folder);
    QSet<QString> seen;
    for (const QString& name : present) {
        if (name == QLatin1String(ManifestName) || name == QLatin1String(SignatureName))
            continue;
        // Names are compared exactly, case included.
        const auto it = listed.constFind(name);
        if (it == listed.constEnd())
            return refused(Refusal::FileUnlisted, name);
        const auto digest = digestFile(root.filePath(name), name);
        if (!digest || digest->size != it->size || digest->sha256 != it->sha256)
            return refused(Refusal::FileChanged, name);
        seen.insert(name);
    }
    // The loop above catches files too many or changed, this one files too few. The manifest and
    // the signature file never enter seen, so a manifest that lists either of them is refused as
    // FileMissing.
    for (const ManifestEntry& e : *entries)
        if (!seen.contains(e.name))
            return refused(Refusal::FileMissing, e.name);

    // The descriptor.
    const QString descriptor = root.filePath(QLatin1String(DescriptorName));
    if (!QFileInfo::exists(descriptor))
        return refused(Refusal::NoDescriptor, QString());
    const clsIniFile ini(descriptor);
    std::map<int, Script> byPosition;
    // Only files at the top level become data files or scripts; those in subfolders have been
    // checked but are not picked up here. Data files keep this name order.
    QStringList top = root.entryList(QDir::Files, QDir::Name);
    for (const QString& name : top) {
        const QString section = sectionOf(name);
        if (name.endsWith(QLatin1String(".qeldata"), Qt::CaseInsensitive)) {
            const QString action = ini.Value(section, QStringLiteral("Default Action")).trimmed();
            if (!action.isEmpty() && action != QLatin1String("30"))
                return refused(Refusal::BadAction, name + QStringLiteral(": ") + action);
            package->m_dataFiles << root.filePath(name);
        } else if (name.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) {
            // A script runs only with a position of 1 or more. No position or -1 leaves it out
            // without a refusal, while "0", "-2" or "x" refuses the whole package.
            const QString text = ini.Value(section, QStringLiteral("Position")).trimmed();
            if (text.isEmpty())
                continue;
            bool ok = false;
            const int position = text.toInt(&ok);
            if (!ok || (position < 1 && position != -1))
                return refused(Refusal::BadPosition, name + QStringLiteral(": ") + text);
            if (position == -1)
                continue;
            // The map sorts by number, so positions 10 and 2 run as 2, then 10, and gaps do no
            // harm. try_emplace keeps the first script when a position is taken, which lets the
            // refusal name both.
            const auto [it, added] = byPosition.try_emplace(position, Script{root.filePath(name), name, position});
            if (!added)
                return refused(Refusal::DuplicatePosition, it->second.name + QStringLiteral(", ") + name);
        }
    }
    for (const auto& entry : byPosition)
        package->m_scripts.push_back(entry.second);
    package->m_signer = signer;
    // The package is handed over only here, after the last check.
    OpenResult r;
    r.package = std::move(package);
    return r;
}

OpenResult openPackage(const QString& path, const std::vector<TrustedKey>& keys, const Limits& limits,
                       Container container)
{
    return Opener::open(path, keys, limits, container);
}

QString refusalText(Refusal refusal, const QString& detail)
{
    // A Refusal without a case would leave id at 0, so a new value needs its own line here and, if
    // the heading for a damaged package does not fit, one in refusalMessage.
    int id = 0;
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::Unreadable: id = admintext::PackageUnreadable; break;
    case Refusal::UnsafeName: id = admintext::PackageUnsafeName; break;
    case Refusal::Link: id = admintext::PackageLink; break;
    case Refusal::TooLarge: id = admintext::PackageTooLarge; break;
    case Refusal::NotSigned: id = admintext::PackageNotSigned; break;
    case Refusal::UnknownKey: id = admintext::PackageUnknownKey; break;
    case Refusal::BadSignature: id = admintext::PackageBadSignature; break;
    case Refusal::FileChanged: id = admintext::PackageFileChanged; break;
    case Refusal::FileMissing: id = admintext::PackageFileMissing; break;
    case Refusal::FileUnlisted: id = admintext::PackageFileUnlisted; break;
    case Refusal::NoDescriptor: id = admintext::PackageNoDescriptor; break;
    case Refusal::BadAction: id = admintext::PackageBadAction; break;
    case Refusal::BadPosition: id = admintext::PackageBadPosition; break;
    case Refusal::DuplicatePosition: id = admintext::PackageDuplicatePosition; break;
    }
    return adminText(id, {detail});
}

QString refusalMessage(const OpenResult& result)
{
    // The heading says what kind of refusal it is: a package whose signer or
    // files cannot be trusted, one refused for the safety of this computer,
    // or a damaged one.
    int heading = admintext::CorruptedImportFile;
    // FileChanged with the detail "a.sql" gives the not-trusted heading, a line break and the text
    // naming "a.sql". Faults in the descriptor, such as BadPosition, keep the heading for a
    // damaged package.
    switch (result.refusal) {
    case Refusal::NotSigned:
    case Refusal::UnknownKey:
    case Refusal::BadSignature:
    case Refusal::FileChanged:
    case Refusal::FileMissing:
    case Refusal::FileUnlisted:
        heading = admintext::PackageNotTrusted;
        break;
    case Refusal::UnsafeName:
    case Refusal::Link:
    case Refusal::TooLarge:
        heading = admintext::PackageUnsafe;
        break;
    default:
        break;
    }
    return adminText(heading) + QStringLiteral("\r\n") + refusalText(result.refusal, result.detail);
}

}  // namespace qel::admin::package
