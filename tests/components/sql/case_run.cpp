/*
 * Translates one case for SQLite and PostgreSQL, runs it on SQLite and folds the answers back into
 * the case. runCase calls translateCase once for each target and rowsOnSqlite in between;
 * withOutcome then copies the outcome over the expected values. All cases share one database, so
 * rowsOnSqlite brackets its work with a savepoint.
 */
#include "case_run.h"

#include "sqltest.h"

#include "platform/error.h"

using namespace qel;
using namespace qel::sql;

namespace sqltest {

namespace {

// Whatever is not "tsql" counts as Jet, an empty dialect included.
Dialect dialectOfCase(const Case& c)
{
    return c.dialect == QLatin1String("tsql") ? Dialect::TSql : Dialect::Jet;
}

// Conditions and orders are fragments, so they need the case's table to resolve their names; any
// other input kind is parsed as a whole statement.
Emitted translateCase(const Case& c, Target target)
{
    const Dialect d = dialectOfCase(c);
    if (c.inputKind == QLatin1String("condition"))
        return Condition::parse(c.input, d).toSql(target, &catalog(), c.table);
    if (c.inputKind == QLatin1String("order"))
        return OrderBy::parse(c.input, d).toSql(target, &catalog(), c.table);
    return Statement::parse(c.input, d).toSql(target, &catalog());
}

SqliteDb& caseDatabase()
{
    static SqliteDb db;
    return db;
}

// The rows the case gives on SQLite: statements as they are, conditions as
// the IDs of the table's rows they select, orders as the IDs in that order.
QString rowsOnSqlite(const Case& c, const Emitted& e)
{
    SqliteDb& db = caseDatabase();
    db.exec(QStringLiteral("SAVEPOINT sqlcase"));
    QString result;
    try {
        if (c.inputKind == QLatin1String("statement")) {
            result = db.run(e);
        } else if (c.inputKind == QLatin1String("condition")) {
            Statement s = Statement::parse(QStringLiteral("SELECT ID FROM ") + c.table, dialectOfCase(c));
            s.andWhere(Condition::parse(c.input, dialectOfCase(c)));
            // Fixes the order of the IDs, which SQLite would otherwise be free to choose.
            s.setOrderBy(OrderBy::parse(QStringLiteral("ID"), Dialect::Jet));
            result = db.run(s.toSql(Target::SQLite, &catalog()));
        } else {
            // The closing ID breaks ties, so rows with equal sort values still come out in one
            // order.
            const Statement s = Statement::parse(
                QStringLiteral("SELECT ID FROM %1 ORDER BY %2, ID").arg(c.table, c.input), dialectOfCase(c));
            result = db.run(s.toSql(Target::SQLite, &catalog()));
        }
    } catch (const qel::Error& err) {
        // Caught here and not passed on, so the savepoint below is still undone and the error text
        // becomes the case's result.
        result = QStringLiteral("error: ") + err.description();
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
    db.exec(QStringLiteral("ROLLBACK TO sqlcase"));
    db.exec(QStringLiteral("RELEASE sqlcase"));
    return result;
}

// An error the table holds that the answer still matches (the same number,
// its text a part of the message) stays as the table writes it.
QString keptError(const QString& inTable, const QString& now)
{
    if (inTable.isEmpty() || now.isEmpty())
        return now;
    // "0x80040E14 syntax" splits into the number and the fragment "syntax", and is kept when the
    // new message has both.
    const QString number = inTable.section(u' ', 0, 0);
    const QString fragment = inTable.section(u' ', 1);
    return now.startsWith(number, Qt::CaseInsensitive) && now.contains(fragment) ? inTable : now;
}

}  // namespace

QString caseErrorText(const qel::Error& e)
{
    // The unsigned cast makes a number with its top bit set print as 0x80040E14 and not as a
    // negative value.
    return QStringLiteral("0x%1 %2").arg(QString::number(uint32_t(e.number()), 16).toUpper(), e.description());
}

CaseOutcome runCase(const Case& c)
{
    CaseOutcome a;
    try {
        const Emitted e = translateCase(c, Target::SQLite);
        a.sqlite = e.text;
        a.sqliteParams = formatParams(e.params);
        a.result = rowsOnSqlite(c, e);
        a.hasResult = true;
    } catch (const qel::Error& e) {
        a.sqliteError = caseErrorText(e);
    }
    // A separate try block, so a case that SQLite's translation refuses still gets its PostgreSQL
    // answer.
    try {
        const Emitted e = translateCase(c, Target::PostgreSQL);
        a.postgres = e.text;
        a.postgresParams = formatParams(e.params);
    } catch (const qel::Error& e) {
        a.postgresError = caseErrorText(e);
    }
    return a;
}

Case withOutcome(Case c, const CaseOutcome& a)
{
    c.sqlite = a.sqlite;
    c.sqliteError = keptError(c.sqliteError, a.sqliteError);
    c.postgres = a.postgres;
    c.postgresError = keptError(c.postgresError, a.postgresError);
    // SQLite's parameters are the shared ones; PostgreSQL's take their place only when SQLite gave
    // an error. The separate PostgreSQL entry is written only when both translations worked and
    // their parameters differ.
    c.params = a.sqliteError.isEmpty() ? a.sqliteParams : a.postgresParams;
    c.hasPostgresParams = a.postgresError.isEmpty() && a.sqliteError.isEmpty() && a.postgresParams != a.sqliteParams;
    c.postgresParams = c.hasPostgresParams ? a.postgresParams : QString();
    c.hasResult = a.hasResult;
    c.result = a.result;
    return c;
}

}  // namespace sqltest
