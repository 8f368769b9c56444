// Database entries as both programs resolve them: what an entry names (a
// connection file and its kind, an SQLite file with or without its
// extension, a database server with or without the database) and the data
// source each hands the server's connect.
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/core/database_kind.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

using namespace qel::ds;
using namespace qel::ds::entry;

namespace dbentrytest {

class DbEntryTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& text)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return p;
    }
    QString sqlite(const QString& name) { return write(name, QByteArray("SQLite format 3\0 and the rest", 29)); }

    QTemporaryDir dir;
};

const char* formName(Form f)
{
    switch (f) {
    case Form::None: return "none";
    case Form::ConnectionFile: return "connection file";
    case Form::File: return "file";
    case Form::Server: return "server";
    }
    return "?";
}

}  // namespace dbentrytest
using namespace dbentrytest;

TEST_F(DbEntryTest, WhatAnEntryNames)
{
    const QString firm = sqlite(QStringLiteral("firm.sqlite"));
    const QString bare = sqlite(QStringLiteral("Ledger"));   // an SQLite file without extension
    const QString notSqlite = write(QStringLiteral("odd.qeldb"), "[DataBase]\r\nType=Access\r\nPath=firm.sqlite\r\n");
    const QString sqliteNamedQeldb = sqlite(QStringLiteral("really.qeldb"));
    const QString server = write(QStringLiteral("server.qeldb"), "[DataBase]\r\nType= postgresql \r\nPath=ledger\r\n");
    const QString mssql = write(QStringLiteral("old.qeldb"), "[DataBase]\r\nType=MSSQL\r\nDataSource=svc\r\n");
    const QString oracle = write(QStringLiteral("ora.qeldb"), "[DataBase]\r\nType=Oracle\r\n");
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    const QString relative = write(QStringLiteral("sub/rel.qeldb"), "[DataBase]\r\nPath=../firm.sqlite\r\n");

    struct Case {
        QString entry;
        Form form;
        int kind;
        bool found;
        QString database;
    };
    const Case cases[] = {
        {QStringLiteral("   "), Form::None, 0, false, {}},
        // Files: as named, trimmed; without an extension tried with ".sqlite".
        {QStringLiteral("  ") + firm + QStringLiteral(" "), Form::File, dbkind::SQLite, true, firm},
        {dir.filePath(QStringLiteral("firm")), Form::File, dbkind::SQLite, true, firm},
        {bare, Form::File, dbkind::SQLite, true, bare},
        {dir.filePath(QStringLiteral("missing.sqlite")), Form::File, dbkind::SQLite, false,
         dir.filePath(QStringLiteral("missing.sqlite"))},
        // Linux paths compare exactly: another spelling is another file.
        {dir.filePath(QStringLiteral("FIRM.sqlite")), Form::File, dbkind::SQLite, false,
         dir.filePath(QStringLiteral("FIRM.sqlite"))},
        {QStringLiteral("C:\\data\\firm"), Form::File, dbkind::SQLite, false, {}},
        {QStringLiteral("\\\\host\\share\\firm.mdb"), Form::File, dbkind::SQLite, false, {}},
        // Connection files: their Type decides; a file database lies beside the file.
        {notSqlite, Form::ConnectionFile, dbkind::SQLite, true, firm},
        {relative, Form::ConnectionFile, dbkind::SQLite, true, firm},
        {server, Form::ConnectionFile, dbkind::PostgreSQL, true, QStringLiteral("ledger")},
        {mssql, Form::ConnectionFile, dbkind::PostgreSQL, true, {}},
        {oracle, Form::ConnectionFile, dbkind::Oracle, true, {}},
        {dir.filePath(QStringLiteral("gone.qeldb")), Form::ConnectionFile, 0, false, {}},
        {sqliteNamedQeldb, Form::File, dbkind::SQLite, true, sqliteNamedQeldb},
        // Servers: with a database, with a port, a socket folder, a server alone.
        {QStringLiteral("dbhost\\firm"), Form::Server, dbkind::PostgreSQL, true, QStringLiteral("dbhost\\firm")},
        {QStringLiteral("dbhost:5433\\firm"), Form::Server, dbkind::PostgreSQL, true,
         QStringLiteral("dbhost:5433\\firm")},
        {QStringLiteral("/run/postgresql:5433\\firm"), Form::Server, dbkind::PostgreSQL, true,
         QStringLiteral("/run/postgresql:5433\\firm")},
        {QStringLiteral("dbhost"), Form::Server, dbkind::PostgreSQL, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const DbEntry e = resolve(c.entry);
        EXPECT_STREQ(formName(e.form), formName(c.form));
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.found, c.found);
        if (!c.database.isEmpty() || e.form == Form::Server) {
            EXPECT_EQ(e.database.toStdString(), c.database.toStdString());
        }
    }
}

TEST_F(DbEntryTest, TheSourceHandedToConnect)
{
    const QString file = write(QStringLiteral("server.qeldb"),
                               "[DataBase]\r\nType=PostgreSQL\r\nDataSource=firmservice\r\nPath=ledger\r\n");
    const QString local = sqlite(QStringLiteral("local.sqlite"));
    struct Case {
        QString entry;
        QString given;
        int kind;
        QString expected;
    };
    const Case cases[] = {
        // A server's connection file goes whole whenever the caller names what it gave.
        {file, QString(), dbkind::PostgreSQL, file},
        {file, QStringLiteral("ledger"), dbkind::PostgreSQL, file},
        {file, QStringLiteral("firmservice"), dbkind::PostgreSQL, file},
        {file, QStringLiteral("other\\db"), dbkind::PostgreSQL, QStringLiteral("other\\db")},
        {file, QStringLiteral("ledger"), dbkind::SQLite, QStringLiteral("ledger")},
        // A file's source is what the caller gives.
        {local, local, dbkind::SQLite, local},
        // A server with its database as it stands; a server alone is the
        // login's default database or the one named.
        {QStringLiteral("dbhost:5433\\firm"), QString(), dbkind::PostgreSQL, QStringLiteral("dbhost:5433\\firm")},
        {QStringLiteral("dbhost"), QString(), dbkind::PostgreSQL, QStringLiteral("dbhost\\")},
        {QStringLiteral("dbhost"), QStringLiteral("firm"), dbkind::PostgreSQL, QStringLiteral("dbhost\\firm")},
        {QStringLiteral("dbhost"), QStringLiteral("host=x dbname=y"), dbkind::PostgreSQL,
         QStringLiteral("host=x dbname=y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.entry + QStringLiteral(" / ") + c.given).toStdString());
        EXPECT_EQ(connectSource(resolve(c.entry), c.given, c.kind).toStdString(), c.expected.toStdString());
    }
    // What opens the entry itself.
    EXPECT_EQ(sourceOf(resolve(dir.filePath(QStringLiteral("local")))), local);
    EXPECT_EQ(sourceOf(resolve(file)), file);
    EXPECT_EQ(sourceOf(resolve(QStringLiteral("dbhost"))), QStringLiteral("dbhost\\"));
}
