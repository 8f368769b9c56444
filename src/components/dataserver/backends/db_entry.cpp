/*
 * Turns a typed entry into a DbEntry from its spelling and, where that leaves doubt, from what
 * lies on disk. resolve tests for a connection file, then a server, then a file; the tests
 * overlap, so their order decides. connectSource and sourceOf then work on the resolved entry
 * alone, without looking at the disk again. Nothing but constant tables is kept between calls, so
 * the same text can resolve differently once a file appears or goes.
 */
#include "components/dataserver/backends/db_entry.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>

namespace qel::ds::entry {

const QStringList& sqliteFileExtensions()
{
    static const QStringList l = {QStringLiteral(".sqlite"), QStringLiteral(".sqlite3"), QStringLiteral(".db")};
    return l;
}

bool hasFileExtension(const QString& text)
{
    for (const QString& e : sqliteFileExtensions())
        if (text.endsWith(e, Qt::CaseInsensitive))
            return true;
    return text.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive);
}

bool isSqliteFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The explicit length takes in the closing NUL, the header's 16th byte. A shorter file yields
    // fewer bytes and compares unequal.
    static const QByteArray header("SQLite format 3\0", 16);
    return f.read(16) == header;
}

namespace {

bool isDrivePath(const QString& text)
{
    return text.size() >= 2 && text[1] == QLatin1Char(':') && text[0].isLetter();
}

}  // namespace

bool isFileEntry(const QString& text)
{
    if (hasFileExtension(text) || isDrivePath(text))
        return true;
    // A socket folder such as "/run/postgresql:5433\firm" also passes here because of its "/", so
    // resolve has to ask isServerEntry first.
    if (text.startsWith(QLatin1String("\\\\")) || text.contains(QLatin1Char('/')))
        return true;
    return QFileInfo(text).isFile();
}

bool isServerEntry(const QString& text)
{
    // In "/run/postgresql:5433\firm" the cut is at 20, leaving "firm" as the database. A cut of -1
    // (no backslash) or 0 (nothing before it) means no server is named.
    const qsizetype cut = text.lastIndexOf(QLatin1Char('\\'));
    if (cut <= 0 || text.startsWith(QLatin1String("\\\\")) || isDrivePath(text))
        return false;
    const QString database = text.mid(cut + 1);
    return !database.trimmed().isEmpty() && !database.contains(QLatin1Char('/')) && !hasFileExtension(text)
           && !QFileInfo(text).isFile() && !QFileInfo(text + DatabaseFileExtension).isFile();
}

bool isBareName(const QString& text)
{
    for (const char* c : {"\\", "/", "=", ":"})
        if (text.contains(QLatin1String(c)))
            return false;
    return !text.trimmed().isEmpty();
}

QHash<QString, QString> iniSection(const QString& path, const QString& section)
{
    QHash<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(err::OpenFailed, QStringLiteral("cannot read %1").arg(QFileInfo(path).fileName()));
    QTextStream in(&f);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // A header without its "]" gives end = -1 and closes the current section, so the keys
            // after it are skipped.
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // Only the first "=" splits, so a value may itself contain "=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QString value = line.mid(eq + 1).trimmed();
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
            value = value.mid(1, value.size() - 2);
        if (!out.contains(key))
            out.insert(key, value);
    }
    return out;
}

DbEntry resolve(const QString& given)
{
    DbEntry e;
    e.text = given.trimmed();
    // This is a reference into e, so e.text must stay unchanged from here on.
    const QString& text = e.text;
    if (text.isEmpty())
        return e;

    if (text.endsWith(ConnectionFileExtension, Qt::CaseInsensitive) && !isSqliteFile(text)) {
        e.form = Form::ConnectionFile;
        e.connectionFile = text;
        // When the file is missing or unreadable, the entry goes back with its form set but kind
        // still 0 and found false.
        const QFileInfo fi(text);
        if (!fi.isFile())
            return e;
        QHash<QString, QString> keys;
        try {
            keys = iniSection(text, QStringLiteral("DataBase"));
        } catch (const Error&) {
            return e;   // a file that cannot be read counts as missing
        }
        e.found = true;
        const QString type = keys.value(QStringLiteral("type"));
        if (type.compare(QLatin1String("Oracle"), Qt::CaseInsensitive) == 0)
            e.kind = dbkind::Oracle;
        else if (type.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0
                 || type.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
            e.kind = dbkind::PostgreSQL;
        else
            e.kind = dbkind::SQLite;
        e.dataSource = keys.value(QStringLiteral("datasource"));
        // Beside "/srv/app/firm.qeldb", "../data/firm.sqlite" becomes "/srv/data/firm.sqlite".
        // Outside Windows, Qt counts "C:\firm.sqlite" as relative, hence the separate drive test.
        e.database = keys.value(QStringLiteral("path"));
        // A database file named relative to the connection file lies beside it.
        if (dbkind::isFile(e.kind) && !e.database.isEmpty() && QDir::isRelativePath(e.database)
            && !isDrivePath(e.database))
            e.database = QDir::cleanPath(fi.absoluteDir().filePath(e.database));
        return e;
    }

    // "srv\" is no server entry, as its database part is blank, but it is no file either and so
    // still lands here.
    if (isServerEntry(text) || !isFileEntry(text)) {
        e.form = Form::Server;
        e.kind = dbkind::PostgreSQL;
        e.found = true;
        e.serverEntry = text;
        e.database = text.contains(QLatin1Char('\\')) ? text : QString();
        return e;
    }

    e.form = Form::File;
    e.kind = dbkind::SQLite;
    QString path = text;
    if (!hasFileExtension(text) && !QFileInfo(text).isFile())
        path = text + DatabaseFileExtension;
    // The absolute path is filled in even when found is false.
    e.found = QFileInfo(path).isFile();
    e.database = QFileInfo(path).absoluteFilePath();
    return e;
}

QString connectSource(const DbEntry& e, const QString& given, int kind)
{
    if (kind != dbkind::PostgreSQL || e.kind != dbkind::PostgreSQL)
        return given;
    const QString name = given.trimmed();
    if (e.form == Form::ConnectionFile) {
        if (name.isEmpty() || name == e.database || name == e.dataSource || name == e.connectionFile)
            return e.connectionFile;
        return given;
    }
    if (e.form != Form::Server)
        return given;
    const bool withDatabase = e.serverEntry.contains(QLatin1Char('\\'));
    // The added backslash matters: parsePgDataSource reads "srv\" as a server without a database,
    // but "srv" as a database name.
    if (name.isEmpty() || name == e.serverEntry)
        return withDatabase ? e.serverEntry : e.serverEntry + QLatin1Char('\\');
    if (!withDatabase && isBareName(name))
        return e.serverEntry + QLatin1Char('\\') + name;
    return given;
}

QString sourceOf(const DbEntry& e)
{
    // The empty name selects the entry itself in connectSource.
    if (e.kind == dbkind::PostgreSQL)
        return connectSource(e, QString(), e.kind);
    return e.database;
}

}  // namespace qel::ds::entry
