/*
 * Writes diagnostic text about the first session's database and answers small questions about
 * rights and field types. WriteDatabaseLog appends to a log whose path databaseFilePath derives
 * from the database, while DumpObjectValues turns a cache's fields into masked lines and appends
 * them to an owner-only file in the application's data folder. Both writers need a session in
 * Sessions and swallow their own exceptions, since they may run while another error is being
 * handled.
 */
#include "client/data/uiglobaldata.h"

#include "platform/secrets.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/field_types.h"

#include "client/data/sessions.h"
#include "client/runtime/problemreport.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace qel {

namespace {

// A failure gives an empty name, so the log header can still be written.
QString ugUser()
{
    try {
        return QELSettings::instance().User();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

// Replaces the extension of a file path (its last ".xxx" after the last
// separator) by "." + suffix; a path without one gets it appended.
QString ugWithSuffix(const QString& path, const QString& suffix)
{
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot counts only behind the last separator: with suffix "log", "/data/base.mdb" becomes
    // "/data/base.log", but "/data.d/base" becomes "/data.d/base.log".
    const QString stem = dot > sep ? path.left(dot) : path;
    return stem + QLatin1Char('.') + suffix;
}

// Appends the lines (CR LF each) to a file only its owner may read, creating
// file and folder as needed.
bool ugAppendPrivate(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, owner))
        return false;
    // A file made earlier with wider permissions is narrowed.
    if (f.permissions() != owner)
        f.setPermissions(owner);
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    // All lines go out in one write, so one size comparison detects a short write.
    return f.write(out) == out.size();
}

QString ugValueText(const Variant& v)
{
    try {
        return v.toText();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

void ugFieldLines(const ds::CachePtr& cache, QStringList& lines)
{
    for (const ds::FieldDef& f : cache->fieldDefs()) {
        if (f.daoType == ds::LinkFieldType || f.kind == ds::FieldKind::Link)
            continue;
        // The guard sits inside the loop so that one unreadable field does not cost the remaining
        // ones.
        try {
            const Variant value = cache->Field(f.name);
            // Masking works in two steps: a field with a secret name is replaced as a whole, and
            // the text of the others still passes through maskSecrets for secrets embedded in the
            // value.
            const QString shown = UIGlobalData::isSecretField(f.name) ? QStringLiteral("***") : ugValueText(value);
            lines << f.name + QLatin1Char('(') + value.typeName() + QLatin1Char(',') + UIGlobalData::fieldTypeName(f.daoType)
                         + QStringLiteral("), \"") + ProblemReport::maskSecrets(shown) + QLatin1Char('"');
        } catch (...) {
            // A field that cannot be read is left out.
            qel::reportIgnoredError();
        }
    }
}

}  // namespace

QString UIGlobalData::GetRightsFilter(const QString& objectName, int16_t serverID)
{
    if (objectName.isEmpty())
        return QString();
    try {
        // The ID follows the rule of Sessions::item, so 0 means the first session.
        const DataGlobalsPtr session = Sessions::item(serverID);
        if (!session || !session->QELConnect())
            return QString();
        return SDObject::rightsCondition(session->Server(), objectName).value_or(QString());
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

QString UIGlobalData::fieldTypeName(int fieldType)
{
    // This code is answered before the table is consulted. A code without a table entry comes back
    // as its digits.
    if (fieldType == 1001)
        return QStringLiteral("dbQELCopyLink");
    if (const qel::ds::FieldTypeCode* t = qel::ds::fieldTypeOf(fieldType))
        return QLatin1String(t->fileName);
    return QString::number(fieldType);
}

bool UIGlobalData::isSecretField(const QString& name)
{
    return isSecretName(name);
}

// Tries three places in turn: beside a file database, beside the connection file, and in the
// documents folder under the display name. An empty result means that no path can be formed, and
// WriteDatabaseLog then writes nothing.
QString UIGlobalData::databaseFilePath(const QString& suffix)
{
    const DataGlobalsPtr s = Sessions::first();
    if (!s)
        return QString();
    if (ds::dbkind::isFile(s->DBType()))
        return s->DataBase().isEmpty() ? QString() : ugWithSuffix(s->DataBase(), suffix);
    if (!s->ConnectionFile().isEmpty()) {
        QString path = s->ConnectionFile();
        const QString ext = QLatin1String(QELDataGlobals::ConnectionFileExtension);
        // Just the connection file's own extension is cut off; another ending stays part of the
        // name.
        if (path.endsWith(ext, Qt::CaseInsensitive))
            path.chop(ext.size());
        return path + QLatin1Char('.') + suffix;
    }
    const QString docs = UIGlobal::GetMyDocumentsFolder();
    if (docs.isEmpty())
        return QString();
    QString name = s->DispName();
    // Keeps the part after the last separator, so "HOST\Sales" gives "Sales". Without a separator
    // both searches return -1 and the name is taken from position 0, that is, whole.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    if (name.isEmpty())
        return QString();
    return docs + QLatin1Char('/') + name + QLatin1Char('.') + suffix;
}

QString UIGlobalData::dumpFilePath()
{
    const DataGlobalsPtr s = Sessions::first();
    if (!s)
        return QString();
    QString base;
    if (ds::dbkind::isFile(s->DBType()))
        base = QFileInfo(s->DataBase()).completeBaseName();
    else if (!s->ConnectionFile().isEmpty())
        base = QFileInfo(s->ConnectionFile()).completeBaseName();
    else
        base = s->DispName().mid(
            std::max(s->DispName().lastIndexOf(QLatin1Char('\\')), s->DispName().lastIndexOf(QLatin1Char('/'))) + 1);
    QString clean = base.isEmpty() ? QStringLiteral("QEL") : base;
    // Other characters become underscores to form a usable file name: "Sales (old)" turns into
    // "Sales__old_".
    for (QChar& c : clean)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + clean + QStringLiteral(".ObjectValues.txt");
}

void UIGlobalData::DumpObjectValues(const SDObjectPtr& dataObject, int32_t errorNumber, bool allRecords)
{
    if (dataObject)
        DumpObjectValues(dataObject->Data(), errorNumber, allRecords);
}

void UIGlobalData::DumpObjectValues(const ds::CachePtr& cache, int32_t errorNumber, bool allRecords)
{
    try {
        if (!cache || !Sessions::first())
            return;
        const QString path = dumpFilePath();
        if (path.isEmpty())
            return;
        QStringList lines;
        lines << UIGlobal::logHeaderLine(ugUser());
        lines << cache->TypeName();
        lines << QStringLiteral("Error number: ") + QString::number(errorNumber);
        if (allRecords) {
            const bool onRow = cache->isOpen() && !cache->isBOF() && !cache->isEOF();
            // Walking through all records moves the cache's current row, which belongs to the
            // caller. The bookmark brings it back afterwards; it stays empty if the cache was not
            // on a row.
            const Variant bookmark = onRow ? cache->Bookmark() : Variant();
            if (cache->isOpen() && cache->RecordCount() > 0) {
                cache->MoveFirst();
                while (!cache->isEOF()) {
                    ugFieldLines(cache, lines);
                    lines << QString();
                    cache->MoveNext();
                }
            }
            if (!bookmark.isEmpty()) {
                // Caught separately so that a failed return to the old row does not discard the
                // lines already collected.
                try {
                    cache->setBookmark(bookmark);
                } catch (...) {
                    qel::reportIgnoredError();
                }
            }
        } else {
            if (cache->isOpen() && !cache->isBOF() && !cache->isEOF())
                ugFieldLines(cache, lines);
            lines << QString();
        }
        // Nothing is written before this point, so an exception while collecting leaves the file
        // as it was.
        ugAppendPrivate(path, lines);
    } catch (...) {
        // A dump never adds a failure of its own.
        qel::reportIgnoredError();
    }
}

void UIGlobalData::WriteDatabaseLog(const QString& text, const QString& suffix, QString* pathOut)
{
    // Cleared first so that the caller does not see an old path when the method returns early.
    if (pathOut)
        pathOut->clear();
    try {
        if (!Sessions::first())
            return;
        const QString path = databaseFilePath(suffix);
        // Set before writing, so the caller learns the intended path even if the write then fails.
        if (pathOut)
            *pathOut = path;
        if (path.isEmpty())
            return;
        UIGlobal::appendLines(path, {UIGlobal::logHeaderLine(ugUser()), QString(), text, QString()});
    } catch (...) {
        qel::reportIgnoredError();
    }
}

}  // namespace qel
