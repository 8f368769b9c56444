/*
 * Turns report and session names into file names and finds a place for them: a temporary folder
 * made on demand, or a log path under the user's data location. freeFile builds on path() and
 * passes its empty string on as failure.
 */
#include "client/output/reportfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

namespace qel::output {

QString cleanReportFileName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool keep = c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
                          c == QLatin1Char('_') || c == QLatin1Char('.');
        out += keep ? c : QLatin1Char('_');
    }
    // "../Sales?" has become ".._Sales_" here and leaves as "_Sales_".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    return out.isEmpty() ? QStringLiteral("report") : out;
}

ReportFolder::ReportFolder() = default;
ReportFolder::~ReportFolder() = default;

QString ReportFolder::path()
{
    // m_dir is set once the folder is valid, so a failed attempt is repeated at the next call.
    if (!m_dir) {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qel-reports-XXXXXX"));
        if (!dir->isValid())
            return QString();
        QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir = std::move(dir);
    }
    return m_dir->path();
}

QString ReportFolder::freeFile(const QString& name, const QString& tail)
{
    const QString folder = path();
    if (folder.isEmpty())
        return QString();
    const QString base = folder + QLatin1Char('/') + cleanReportFileName(name);
    const QString suffix = tail + QLatin1String(ReportFileSuffix);
    // The name is free but not reserved: until the caller writes the file, another call gives the
    // same one.
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base + suffix : QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFile::exists(candidate))
            return candidate;
    }
}

QString reportErrorLogPath(const QString& sessionName)
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath();
    QString name = sessionName;
    // Without a separator both searches give -1, and mid(0) keeps the whole name.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    return data + QStringLiteral("/QEL60DB/ReportErrors/") + cleanReportFileName(name) +
           QStringLiteral(".errors.txt");
}

}  // namespace qel::output
