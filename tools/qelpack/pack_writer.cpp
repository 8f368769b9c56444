/*
 * Builds a signed package from a folder: writePackage has folderManifest digest the files, signs
 * that text, puts manifest and signature into a temporary folder and hands them with the folder's
 * files to writeCabinet. The manifest and the cabinet both take their names from filesUnder, so
 * they cover the same files as long as the folder does not change meanwhile. Errors travel as
 * text, and empty text means success.
 */
#include "qelpack/pack_writer.h"

#include "admin/database/package_manifest.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

// glib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libgcab.h>
#pragma pop_macro("signals")

namespace qel::admin::package {

namespace {

// Owns one reference and drops it at the end of the scope, so early returns need no cleanup. Null
// is allowed; copying is barred because two owners would release the same reference twice.
template <typename T>
struct GObjectRef {
    T* p = nullptr;
    explicit GObjectRef(T* o) : p(o) {}
    ~GObjectRef()
    {
        if (p)
            g_object_unref(p);
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
};

QString takeError(GError* error)
{
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return text;
}

// The files under a folder as names relative to it (the folder may be given
// relative to the working folder).
QStringList filesUnder(const QString& given)
{
    QStringList out;
    const QString folder = QDir(given).absolutePath();
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    // The iterator promises no order; sorting gives the same files the same sequence on every run.
    out.sort();
    return out;
}

}  // namespace

QString writeCabinet(const QString& output, const std::vector<CabinetEntry>& entries)
{
    GObjectRef<GCabCabinet> cabinet(gcab_cabinet_new());
    GCabFolder* folder = gcab_folder_new(GCAB_COMPRESSION_MSZIP);
    GError* error = nullptr;
    for (const auto& [name, path] : entries) {
        GObjectRef<GFile> source(g_file_new_for_path(QFile::encodeName(path).constData()));
        // Cabinets name folders with "\".
        QString cabName = name;
        cabName.replace(QLatin1Char('/'), QLatin1Char('\\'));
        GObjectRef<GCabFile> file(gcab_file_new_with_file(cabName.toUtf8().constData(), source.p));
        if (!gcab_folder_add_file(folder, file.p, FALSE, nullptr, &error)) {
            g_object_unref(folder);
            return name + QStringLiteral(": ") + takeError(error);
        }
    }
    if (!gcab_cabinet_add_folder(cabinet.p, folder, &error)) {
        g_object_unref(folder);
        return takeError(error);
    }
    // The cabinet holds its own reference by now, so this one is dropped. No GObjectRef guards
    // folder, which is why the error paths above release it by hand.
    g_object_unref(folder);
    GObjectRef<GFile> target(g_file_new_for_path(QFile::encodeName(output).constData()));
    GObjectRef<GFileOutputStream> stream(g_file_replace(target.p, nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, &error));
    if (!stream.p)
        return takeError(error);
    if (!gcab_cabinet_write_simple(cabinet.p, G_OUTPUT_STREAM(stream.p), nullptr, nullptr, nullptr, &error))
        return takeError(error);
    // Some write errors show up only on closing, so the cabinet counts as written only after this
    // succeeds.
    if (!g_output_stream_close(G_OUTPUT_STREAM(stream.p), nullptr, &error))
        return takeError(error);
    return QString();
}

QByteArray folderManifest(const QString& folder, QString* error)
{
    std::vector<ManifestEntry> entries;
    for (const QString& name : filesUnder(folder)) {
        // Names are relative to the folder, so this skips the two files only at its top; one of
        // the same name in a subfolder is packed as data.
        if (name == QLatin1String(ManifestName) || name == QLatin1String(SignatureName))
            continue;
        const auto e = digestFile(QDir(folder).filePath(name), name);
        if (!e) {
            *error = name + QStringLiteral(": cannot be read");
            return {};
        }
        entries.push_back(*e);
    }
    return manifestText(entries);
}

QString writePackage(const QString& folder, const QString& output, const QString& signer, const QByteArray& secretKey)
{
    // The newline test sees the untrimmed name: "Ann" followed by a newline is refused, although
    // trimming would leave one line.
    if (signer.trimmed().isEmpty() || signer.contains(QLatin1Char('\n')))
        return QStringLiteral("the signer needs a name of one line");
    QString error;
    const QByteArray manifest = folderManifest(folder, &error);
    if (!error.isEmpty())
        return error;
    const QByteArray signature = sign(manifest, secretKey);
    if (signature.isEmpty())
        return QStringLiteral("the secret key is no Ed25519 secret key");
    // Deletes its folder when it goes out of scope, so it must outlive writeCabinet, which reads
    // both files from there.
    QTemporaryDir work;
    if (!work.isValid())
        return work.errorString();
    QFile m(work.filePath(QLatin1String(ManifestName)));
    QFile s(work.filePath(QLatin1String(SignatureName)));
    if (!m.open(QIODevice::WriteOnly) || m.write(manifest) != manifest.size() || !s.open(QIODevice::WriteOnly)
        || s.write(signatureText(signer.trimmed(), signature)) < 0)
        return QStringLiteral("the manifest cannot be written");
    // QFile buffers its writes; without closing first, the cabinet could take in incomplete files.
    m.close();
    s.close();
    std::vector<CabinetEntry> entries;
    for (const QString& name : filesUnder(folder))
        if (name != QLatin1String(ManifestName) && name != QLatin1String(SignatureName))
            entries.emplace_back(name, QDir(folder).filePath(name));
    entries.emplace_back(QLatin1String(ManifestName), m.fileName());
    entries.emplace_back(QLatin1String(SignatureName), s.fileName());
    return writeCabinet(output, entries);
}

}  // namespace qel::admin::package
