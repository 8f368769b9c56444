/*
 * Brings a database to the structure the schema describes, fills its first rows, stores its
 * queries and records its backups. On a new database createOrUpgrade has to come first, because
 * createSystemRows writes into the tables it makes. These two, createQueries and recordBackup each
 * do their writing inside one TxLevel and commit at the end. They share the Session, whose picture
 * of the structure is reloaded after changes because later steps compare against it. safetyCopy
 * ends in recordBackup, whose log rows newestBackup reads.
 */
#include "components/dataserver/schema/structure.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/access_hooks.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/schema/user_fields.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QUuid>

namespace qel::ds::structure {

// Updates first and inserts only when the update touched no row, so a repeated call does not add a
// second row. A system-wide option is one whose IDQELUser is 0 or NULL; new ones are written with
// 0, and options of single users stay untouched.
void setSystemOption(Session& s, const QString& category, const QString& name, const QString& value)
{
    if (s.exec(QStringLiteral("UPDATE QELOption SET OptValue = ? WHERE (IDQELUser = 0 OR IDQELUser IS NULL) "
                              "AND Category = ? AND Name = ?"),
               {QVariant(value), QVariant(category), QVariant(name)})
        == 0)
        s.exec(QStringLiteral("INSERT INTO QELOption (IDQELUser, Category, Name, OptValue) VALUES (0, ?, ?, ?)"),
               {QVariant(category), QVariant(name), QVariant(value)});
}

// 0 stands for a database without the info table or without a readable number; createOrUpgrade
// then skips the upgrade steps and only compares tables.
int storedVersion(Session& s)
{
    if (!s.hasTable(QStringLiteral("QELDBInfo")))
        return 0;
    return s.info(QStringLiteral("StructureVersion")).toInt();
}

// Can be run on an empty, an older or a current database: what exists already is left in place and
// only missing tables, columns and indexes are added. The comparison goes by name, so a changed
// type or a renamed column needs an upgrade step of its own.
void createOrUpgrade(Session& s)
{
    s.requireWritable();
    const Schema& schema = *s.schema;
    const Dialect& d = s.backend->dialect();
    s.loadStructure();
    const int from = storedVersion(s);
    // A database newer than this program's schema is refused before the transaction starts and
    // before anything is written.
    if (from > schema.version())
        fail(err::ClientOutOfDate);

    TxLevel tx(s);
    // A database that holds the rights itself: its roles first.
    s.access().prepareStructure(s);
    // Upgrade steps first: they may rename or reshape what the comparison
    // below would otherwise add a second time.
    if (from > 0) {
        for (const UpgradeStep& step : schema.upgrades()) {
            // Runs the steps after the stored version up to the schema's own: from 3 to 5 that is
            // steps 4 and 5, in the order the schema lists them.
            if (step.version <= from || step.version > schema.version())
                continue;
            for (const QString& st : step.statements) {
                Translated t = s.access().view(s, st);
                s.exec(t.sql, t.binds);
            }
        }
        // The steps may have changed tables, so the comparison below must not work from the
        // structure read before them.
        s.loadStructure();
    }
    // The columns and indexes of every table the database has, each asked
    // once for all tables rather than once a table.
    QStringList present;
    for (const QString& name : s.tableNames())
        if (schema.table(name))
            present << name;
    s.loadColumns(present);
    // indexes[i] belongs to present[i]; indexesOf leads from a table's lower-case name to that i,
    // so the spelling in the database may differ from the schema's.
    const std::vector<QStringList> indexes = s.backend->indexNamesOf(present);
    QHash<QString, qsizetype> indexesOf;
    for (qsizetype i = 0; i < present.size(); ++i)
        indexesOf.insert(present.at(i).toLower(), i);
    for (const Table& t : schema.tables()) {
        const LiveTable* live = s.liveTable(t.name);
        if (!live) {
            // A new table relies on createTable alone: the continue skips the comparison of
            // columns and indexes below.
            for (const QString& st : d.createTable(t))
                s.exec(st);
            continue;
        }
        for (const Column& c : t.columns) {
            if (live->find(c.name))
                continue;
            // A column added later cannot be required without a default on
            // the rows the table has.
            Column added = c;
            // Without a default the existing rows would hold NULL, which a required column does
            // not allow.
            if (added.defaultValue.isEmpty())
                added.flags &= ~colflag::Required;
            // Existing rows would all take the same default, which a unique column could not hold
            // from the second row on.
            added.flags &= ~colflag::Unique;
            s.exec(d.addColumn(t, added));
        }
        const qsizetype k = indexesOf.value(t.name.toLower(), -1);
        const QStringList have = k >= 0 ? indexes[std::size_t(k)] : QStringList();
        for (const Index& ix : t.indexes)
            if (!have.contains(ix.name, Qt::CaseInsensitive))
                s.exec(d.createIndex(t, ix));
    }
    // The shared part of the documents is kept in step by triggers.
    for (const Table& t : schema.tables()) {
        if (t.idFrom.isEmpty())
            continue;
        for (const QString& st : d.syncTriggers(t, *schema.table(t.idFrom)))
            s.exec(st);
    }
    // Closed periods hold whoever writes.
    for (const Table& t : schema.tables())
        for (const QString& st : d.closingTriggers(t, schema))
            s.exec(st);
    // References: owned rows go with their head; a register row that others
    // refer to stays.
    // The administrator's link fields refer to their targets as schema links do.
    s.loadStructure();
    const std::shared_ptr<const Schema> linked = userfields::linkedSchema(s);
    for (const Table& t : linked->tables())
        for (const QString& st : d.referenceTriggers(t, *linked))
            s.exec(st);
    s.loadStructure();
    s.access().finishStructure(s);
    // Written as the last change before the commit, so the stored version stands for a structure
    // whose every step has run.
    s.setInfo(QStringLiteral("StructureVersion"), QString::number(schema.version()));
    tx.commit();
    // The session's own fields change only after the commit; a failure before it leaves them as
    // they were.
    s.structureVersion = schema.version();
    s.limited = false;
}

// Running it again adds no second administrator, DatabaseID or creation date, since each is
// written only when missing; the date of the last structure change is written anew each time. The
// first administrator comes from the session's pendingUser and pendingPassword, so these must be
// set before the call on a database without users.
void createSystemRows(Session& s)
{
    s.requireWritable();
    TxLevel tx(s);
    const double today = dateFromDateTime(QDateTime::currentDateTime());

    ResultSet users = s.query(QStringLiteral("SELECT COUNT(*) FROM QELUser"));
    if (users.rows[0][0].toInt() == 0) {
        if (s.pendingUser.trimmed().isEmpty())
            fail(err::BadArgument, QStringLiteral("the new database needs the name of its administrator"));
        // A database that checks logins keeps the password itself.
        const QString hash =
            s.dialect().checksLogins() ? QString(QLatin1String("")) : s.access().hashPassword(s.pendingPassword);
        // The new ID is needed at once, for the navigator row below and for the session, which
        // carries on as this administrator.
        const int32_t id = int32_t(s.backend->insertReturningId(
            QStringLiteral("INSERT INTO QELUser (Name, PasswordHash, IsEnabled, IsAdmin, IsSysAdmin, Granted, "
                           "QELIndex) VALUES (?, ?, TRUE, TRUE, TRUE, 0, 'ADMIN')"),
            {QVariant(s.pendingUser.trimmed()), QVariant(hash)}, s.q(QStringLiteral("ID"))));
        // The navigator root with every folder right.
        s.exec(QStringLiteral("INSERT INTO QELUTrees (IDQELUser, IDQELTree, MakeFolder, DelFolder, MakeShortC, "
                              "DelShortC, SetPrperty, QELTreeSortNo) VALUES (?, NULL, TRUE, TRUE, TRUE, TRUE, TRUE, 0)"),
               {QVariant(id)});
        s.userId = id;
        s.userName = s.pendingUser.trimmed();
        s.admin = true;
        s.sysAdmin = true;
        s.rightsChanged();
    }
    // Done on both paths, so the password does not stay in the session when the database has users
    // already.
    s.pendingPassword.clear();
    s.pendingCreate = false;

    if (s.info(QStringLiteral("DatabaseID")).isEmpty())
        s.setInfo(QStringLiteral("DatabaseID"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Fixed notation with six decimals keeps the time of day. The default format has six
    // significant digits and would turn 45000.78 into 45000.8.
    if (s.info(QStringLiteral("Created")).isEmpty())
        s.setInfo(QStringLiteral("Created"), QString::number(today, 'f', 6));

    // The date of the last structure change, which the programs compare with
    // the dates their features need.
    setSystemOption(s, QStringLiteral("Database"), QStringLiteral("LastStrucChange"), QString::number(qint64(today)));
    tx.commit();
    s.rightsCacheChanged();
}

// Drops and creates each view of the schema anew, so a changed definition replaces the old one.
// Views in the database that the schema does not name are left alone.
void createQueries(Session& s)
{
    s.requireWritable();
    const Schema& schema = *s.schema;
    if (schema.views().empty())
        return;
    TxLevel tx(s);
    const QStringList have = s.backend->viewNames();
    for (const View& v : schema.views()) {
        if (have.contains(v.name, Qt::CaseInsensitive))
            s.exec(QStringLiteral("DROP VIEW ") + s.q(v.name));
        // The schema's text is translated for the backend first, as the upgrade statements are;
        // only the translated text goes into the view.
        Translated t = s.access().view(s, v.sql);
        // A stored query keeps no bound values: its literals must be in its text.
        if (!t.binds.empty())
            fail(err::NotSupported, QStringLiteral("the stored query %1 needs literals the database can keep").arg(v.name));
        s.exec(QStringLiteral("CREATE VIEW ") + s.q(v.name) + QStringLiteral(" AS ") + t.sql);
    }
    // Who may read each stored query follows the rights.
    s.loadStructure();
    s.rightsChanged();
    tx.commit();
}

// The log row is written only where the log table exists, while the options are set in either
// case. Texts are cut to 255 and 50 characters for the log; the options take the file name uncut,
// under both LastBackupFile and LastBackup.
void recordBackup(Session& s, const QString& file, const QString& kind, const QDateTime& finished)
{
    s.requireWritable();
    TxLevel tx(s);
    if (s.liveTable(QStringLiteral("QELBackupLog")))
        s.exec(QStringLiteral("INSERT INTO %1 (Finished, FileName, Kind, UserName) VALUES (?, ?, ?, ?)")
                   .arg(s.q(QStringLiteral("QELBackupLog"))),
               {s.bindDate(dateFromDateTime(finished)), QVariant(file.left(255)), QVariant(kind.left(50)),
                QVariant(s.userName.left(50))});
    for (const auto& [name, value] : {std::pair{QStringLiteral("LastBackupTime"), finished.toString(Qt::ISODate)},
                                      std::pair{QStringLiteral("LastBackupFile"), file},
                                      std::pair{QStringLiteral("LastBackup"), file}})
        setSystemOption(s, QStringLiteral("Backup"), name, value);
    tx.commit();
}

RecordedBackup newestBackup(Session& s)
{
    s.requireOpen();
    RecordedBackup out;
    if (!s.liveTable(QStringLiteral("QELBackupLog")))
        return out;
    // The ID decides between backups with the same finishing time: the row added later comes
    // first. Only the first row is used.
    ResultSet r = s.query(QStringLiteral("SELECT Finished, FileName, Kind, UserName FROM %1 ORDER BY Finished DESC, ID DESC")
                              .arg(s.q(QStringLiteral("QELBackupLog"))));
    if (r.rows.empty())
        return out;
    const std::vector<QVariant>& row = r.rows.front();
    // An empty or NULL date leaves out.finished at its default, while file, kind and user are
    // still filled in.
    const Variant finished = s.value(row[0], ColumnType::Date);
    if (!finished.isEmpty() && !finished.isNull())
        out.finished = dateTimeFromDate(finished.toDouble());
    out.file = row[1].toString();
    out.kind = row[2].toString();
    out.user = row[3].toString();
    return out;
}

// The checks come before any writing: the copy needs an SQLite database, no open transaction,
// since SQLite refuses VACUUM inside one, and a path not yet taken. The record is written after
// the copy is made, so the copy does not contain its own log entry.
void safetyCopy(Session& s, const QString& path, const QString& kind)
{
    s.requireOpen();
    if (s.dialect().kind() != dbkind::SQLite)
        fail(err::NotSupported, QStringLiteral("a safety copy is made of a database file only"));
    if (s.depth() > 0)
        fail(err::TransactionState, QStringLiteral("a safety copy cannot be made inside a transaction"));
    if (QFileInfo::exists(path))
        fail(err::BadArgument, QStringLiteral("the safety copy %1 exists already").arg(path));
    s.backend->exec(QStringLiteral("VACUUM INTO ?"), {QVariant(path)});
    recordBackup(s, path, kind, QDateTime::currentDateTime());
}

// Puts the copy beside the database file. For a.b.db and the word copy the name is
// a.b-copy-STAMP.db, with the time in place of STAMP; only the last suffix is split off. If that
// file exists, -2 is put before the suffix, then -3 and so on. The file is not created here, so
// the name is free only at the time of the call.
QString safetyCopyPath(const QString& databaseFile, const QString& what, const QDateTime& at)
{
    const QFileInfo fi(databaseFile);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    const QString stem = fi.absolutePath() + QStringLiteral("/") + fi.completeBaseName() + QStringLiteral("-") + what
                         + QStringLiteral("-") + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + suffix;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1").arg(n) + suffix;
    return path;
}

}  // namespace qel::ds::structure
