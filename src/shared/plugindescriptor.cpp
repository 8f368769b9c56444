/*
 * Finds plug-in descriptor files and turns them into checked PlugInDescriptor values.
 * plugInFolders gives the search order, findPlugInDescriptors walks it and keeps the first
 * descriptor of each name, and readPlugInDescriptor parses one file or rejects it as a whole.
 */
#include "shared/plugindescriptor.h"

#include "shared/inifile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

namespace qel {

namespace {

const QString kSection = QStringLiteral("Plugin");

// The description keys: the fallback and the languages by their codes.
const std::pair<const char*, const char*> kDescriptionKeys[] = {
    {"Description", "1"},    {"Description.en", "3"}, {"Description.et", "4"},
    {"Description.lv", "6"}, {"Description.fi", "8"},
};

bool isKnownKind(int kind)
{
    return kind == plugkind::Export || kind == plugkind::Import || kind == plugkind::ExtArticle;
}

}  // namespace

QString PlugInDescriptor::description(int language) const
{
    // An absent language falls back to the text under "1"; with neither present the result is
    // empty.
    const QString own = descriptions.value(QString::number(language));
    return own.isEmpty() ? descriptions.value(QStringLiteral("1")) : own;
}

std::optional<PlugInDescriptor> readPlugInDescriptor(const QString& path)
{
    const clsIniFile ini(path, kSection);
    PlugInDescriptor d;
    const QFileInfo info(path);
    d.file = info.absoluteFilePath();
    d.folder = info.absolutePath();
    d.name = ini.Value(kSection, QStringLiteral("Name"));
    bool ok = false;
    d.kind = ini.Value(kSection, QStringLiteral("Kind")).toInt(&ok);
    // ok is false for an empty or non-numeric Kind, so such a file is rejected rather than read as
    // kind 0.
    if (d.name.isEmpty() || !ok || !isKnownKind(d.kind))
        return std::nullopt;
    for (const QString& type : ini.Value(kSection, QStringLiteral("Types")).split(QLatin1Char(','))) {
        if (!type.trimmed().isEmpty())
            d.types << type.trimmed();
    }
    // The program is a file of the descriptor's folder, never a path elsewhere.
    const QString program = ini.Value(kSection, QStringLiteral("Program"));
    // Cleaning resolves ".." before the folders are compared. In /p, "../x" becomes /x and is
    // refused, and so is "sub/x", whose folder is /p/sub; "./x" becomes /p/x and passes.
    const QString full = QDir::cleanPath(QDir(d.folder).absoluteFilePath(program));
    if (program.isEmpty() || QFileInfo(full).absolutePath() != QDir::cleanPath(d.folder))
        return std::nullopt;
    d.program = full;
    d.arguments = QProcess::splitCommand(ini.Value(kSection, QStringLiteral("Arguments")));
    d.protocol = ini.DV(kSection, QStringLiteral("Protocol"), QStringLiteral("1.0"));
    for (const auto& [key, code] : kDescriptionKeys) {
        const QString text = ini.Value(kSection, QString::fromLatin1(key));
        if (!text.isEmpty())
            d.descriptions.insert(QString::fromLatin1(code), text);
    }
    d.fileFilter = ini.Value(kSection, QStringLiteral("FileFilter"));
    d.fileMask = ini.Value(kSection, QStringLiteral("FileMask"));
    const QString ask = ini.Value(kSection, QStringLiteral("AskFolder"));
    // "true" in any case or a nonzero whole number means yes; other text, such as "yes", converts
    // to 0 and means no.
    d.askFolder = ask.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || ask.toInt() != 0;
    const int timeout = ini.Value(kSection, QStringLiteral("Timeout")).toInt(&ok);
    // A missing, non-numeric, zero or negative Timeout keeps the struct's 60 seconds.
    if (ok && timeout > 0)
        d.timeoutSeconds = timeout;
    return d;
}

QStringList plugInFolders()
{
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("QEL_PLUGIN_PATH");
    // Empty parts are skipped because QDir takes an empty path as the current directory.
    for (const QString& folder : fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << folder;
    // The program's directory is known only once an application object exists.
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/qel/plugins"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        folders << data + QStringLiteral("/QEL60DB/Plugins");
    return folders;
}

std::vector<PlugInDescriptor> findPlugInDescriptors(const QStringList& folders)
{
    std::vector<PlugInDescriptor> found;
    QSet<QString> names;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Sorting by name fixes which of two files with the same plug-in name wins; a folder that
        // does not exist yields no files.
        const QStringList files =
            dir.entryList({QStringLiteral("*.qelplugin")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            std::optional<PlugInDescriptor> d = readPlugInDescriptor(dir.absoluteFilePath(file));
            // Names are compared in lower case. A rejected descriptor does not reserve its name,
            // so a valid one later can still take it.
            if (!d || names.contains(d->name.toLower()))
                continue;
            // Must come before the move below, which leaves d->name unspecified.
            names.insert(d->name.toLower());
            found.push_back(std::move(*d));
        }
    }
    return found;
}

}  // namespace qel
