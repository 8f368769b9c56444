/*
 * Supplies the SQL tests with conditions to try, a catalog, a filled in-memory SQLite database and
 * one text form for results. The lines of schema.sql feed both the catalog and the database, so
 * the translator's idea of the tables agrees with the real ones. A translated statement has its
 * parameters bound and is stepped through; each stored value becomes a Variant by its column type
 * and is then written as text, so tests can expect plain strings. The catalog is built once and
 * shared, while each SqliteDb has its own data.
 */
#include "sqltest.h"

#include "casefile.h"

#include "components/sql/sqliteext.h"
#include "support/test_support.h"

#include <QtCore/QDateTime>

#include <sqlite3.h>

#include <stdexcept>

using namespace qel;
using namespace qel::sql;

namespace sqltest {

// Shows the kind along with the value, so a result of the wrong type does not pass: the text '10'
// has quotes, a Currency ends in @ and a number stands bare. Whole-number kinds are written alike,
// and a Double of 3 also gives 3.
QString formatValue(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty: return QStringLiteral("Empty");
    case Variant::Kind::Null: return QStringLiteral("Null");
    case Variant::Kind::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long: return QString::number(v.toLong());
    case Variant::Kind::Single:
    // 15 digits hide the rounding noise of binary fractions: 0.1 + 0.2 is written 0.3, where 17
    // digits would give 0.30000000000000004.
    case Variant::Kind::Double: return QString::number(v.toDouble(), 'g', 15);
    case Variant::Kind::Currency: return v.toString() + u'@';
    case Variant::Kind::String: {
        QString s = v.stringRef();
        // Quotes inside are doubled as in SQL, so O'Neil becomes 'O''Neil'.
        s.replace(u'\'', QStringLiteral("''"));
        return u'\'' + s + u'\'';
    }
    case Variant::Kind::Date: {
        const QDateTime dt = dateTimeFromDate(v.toDate());
        // Midnight counts as a date without a time: 5 March 2009 at 00:00 is written #2009-03-05#.
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.toString(QStringLiteral("#yyyy-MM-dd#"));
        return dt.toString(QStringLiteral("#yyyy-MM-dd HH:mm:ss#"));
    }
    default: return QStringLiteral("?");
    }
}

QString formatParams(const std::vector<Variant>& params)
{
    QStringList out;
    for (const Variant& v : params)
        out << formatValue(v);
    return out.join(QStringLiteral("; "));
}

// The conditions of the case table over EvalRows, and further ones that probe
// the corners where SQL and a naive evaluator part ways.
std::vector<EvalCase> evaluatorConditions()
{
    std::vector<EvalCase> out;
    // Conditions SQLite is expected to refuse give no rows to compare, and GETDATE depends on the
    // moment of the run, so both are left out.
    for (const sqltest::Case& c : sqltest::loadCases(QStringLiteral("cases.txt")))
        if (c.inputKind == QLatin1String("condition") && c.table == QLatin1String("EvalRows") && c.sqliteError.isEmpty()
            && !c.input.contains(QLatin1String("GETDATE")))
            out.push_back({c.dialect == QLatin1String("tsql") ? Dialect::TSql : Dialect::Jet, c.input});
    // No expected rows stand here: the conditions are for tests that work out the same condition
    // in two ways and compare the answers.
    const char* const more[] = {
        "Name <> 'smith'",                      // Null names are neither equal nor unequal
        "NOT (Amount > 10)",                    // NOT of Null is Null
        "Amount > 10 OR Name = 'Smith'",        // True OR Null
        "Amount > 10 AND Name Is Not Null",
        "Code > 'A'",                           // text order without regard to case
        "Code = 10",                            // a number against a text column
        "Name & Code = ''",
        "Qty * 2 >= Amount",
        "Amount - Qty > 0",
        "DocDate > #3/5/2009 12:00:00#",
        "DocDate Between #3/1/2009# And #3/5/2009#",
        "Type In (1, 3) AND NOT IsCertified",
        "IsCertified = 0",
        "Notes Like '*[!a-z]*'",                // a negated class
        "Name Like '?mith'",
        "Code Like '#*'",                       // a digit
        "Code Like '[A-C]#'",
        "Mid(Notes, 4, 3) = 'x]'",
        "InStr(3, Notes, 's') > 0",
        "Right(Code, 1) = '2'",
        "LCase(Notes) = 'šž'",
        "CStr(IsCertified) = '-1'",
        "CStr(DocDate) = '05.03.2009'",
        "CInt(Qty) = 2",
        "CDbl(Code) > 5",                       // CDbl of a non-number fails on both sides? see the errors test
        "Format(Amount, '#,##0.00') = '1,000.00'",
        "Format(DocDate, 'd.m.yy hh:nn') = '5.3.09 14:07'",
        "DatePart('q', DocDate) = 1",
        "DatePart('ww', DocDate) = 10",
        "DateDiff('m', DocDate, #5/1/2009#) = 2",
        "DateDiff('ww', #3/1/2009#, DocDate) = 1",
        "DateAdd('d', -1, DocDate) = #3/4/2009#",
        "Year(DateSerial(2009, 14, 1)) = Year(DocDate) + 1",
        "Nz(Notes) = ''",
        "IIf(Amount > 12, 'x', Null) Is Null",
        "Len(Trim(Name)) = 0",
        "EXCL (Type = 1 OR Type = 2)",
        "(Type = 1) XOR IsCertified",
        "Amount Mod 3 = 1",
        "Qty / 0 Is Null",
    };
    // Some literals hold letters such as š and ž, which take two bytes each in UTF-8; read as
    // Latin-1 they would become two wrong characters.
    for (const char* c : more)
        out.push_back({Dialect::Jet, QString::fromUtf8(c)});
    // T-SQL spellings need their own dialect: % is the remainder here and the wildcard in LIKE,
    // where Jet writes Mod and *.
    out.push_back({Dialect::TSql, QStringLiteral("Amount % 3 = 1")});
    out.push_back({Dialect::TSql, QStringLiteral("CAST(Code AS int) > 1")});
    out.push_back({Dialect::TSql, QStringLiteral("Name LIKE '[s]%' OR Name LIKE '%#%'")});
    out.push_back({Dialect::TSql, QStringLiteral("ISNUMERIC(Code) = 1")});
    out.push_back({Dialect::TSql, QStringLiteral("CASE Type WHEN 1 THEN 'a' WHEN 2 THEN 'b' END = 'B'")});
    // Further functions, for their PostgreSQL forms above all.
    const char* const functions[] = {
        "Replace(Name, 'UN', 'x') = 'õx'",
        "CDate(Code) Is Null OR CBool(Type) = True",
        "CStr(Qty) = '1.5' OR CStr(DocDate) = '05.03.2009 14:07:09'",
        "Name Like Left(Code, 1) & '*'",
        "DatePart('ww', DocDate) = 9 OR DatePart('q', DocDate) = 4 OR DatePart('s', DocDate) = 9",
        "DateDiff('m', DocDate, #1/15/2010#) = 10 OR DateDiff('yyyy', DocDate, #1/1/2010#) = 1",
        "DateDiff('h', DocDate, #3/6/2009#) = 10 OR DateDiff('ww', DocDate, #3/15/2009#) = 2",
        "DateAdd('yyyy', 1, DocDate) = #3/5/2010# OR DateAdd('q', 1, DocDate) = #3/31/2009#",
        "DateAdd('ww', 1, DocDate) = #3/12/2009# OR DateAdd('h', 10, DocDate) = #3/6/2009 00:07:09#",
        "DateAdd('n', 53, DocDate) = #3/5/2009 15:00:09# OR DateAdd('s', -9, DocDate) = #3/5/2009 14:07:00#",
        "Format(Amount / 100, '0%') = '13%'",
        "Format(Qty, '#,##0.0') = '1.5'",
        "CDbl(Amount) * 2 > 25",
        "CCur(Qty) = 12.45",
        "Int(Qty / 2) = 1",
        "Round(Amount) = 12 OR Round(Amount, 1) = 12.6",   // half to even: 12.5, 12.45, 12.55
        "Round(-Qty) = -2 OR Round(Qty, 1) = 12.4",         // and of doubles: 1.5, 2.5, 12.45
    };
    for (const char* c : functions)
        out.push_back({Dialect::Jet, QString::fromUtf8(c)});
    out.push_back({Dialect::TSql, QStringLiteral("CAST(Code AS datetime) Is Null AND CAST(Type AS bit) = 1")});
    out.push_back({Dialect::TSql, QStringLiteral("CONVERT(decimal(10, 1), Amount) = 12.5")});
    return out;
}

// The first term counts, so the chain has kLongChainTerms terms in all and term is called with 1
// up to kLongChainTerms - 1. With "ID", " - " and a term of "1" the text is ID - 1 - 1 and so on.
QString longChain(const QString& first, const QString& separator, const std::function<QString(int)>& term)
{
    QString text = first;
    // An estimate of 16 characters a term, to avoid repeated growth; longer terms still fit, as
    // the string grows when needed.
    text.reserve(kLongChainTerms * (separator.size() + 16));
    for (int i = 1; i < kLongChainTerms; ++i) {
        text += separator;
        text += term(i);
    }
    return text;
}

namespace {

// "prefix number" without a format to read.
QString numbered(const char* prefix, int number)
{
    return QLatin1String(prefix) + QString::number(number);
}

}  // namespace

// Order and labels matter to the callers: one test takes the last entry to be the chain of
// numbers, another picks cases by how their labels begin. An expected text starting with "error: "
// means that the translator has to refuse the condition.
std::vector<LongCase> longConditions()
{
    return {
        {"OR of comparisons", longChain(QStringLiteral("ID = -1"), QStringLiteral(" OR "), [](int i) {
             // Multiples of 3 are negated, so the terms run ID = -1, 1, 2, -3, 4, 5, -6. The rows
             // 3, 6 and 9 are never asked for.
             return numbered("ID = ", i % 3 == 0 ? -i : i);
         }),
         QStringLiteral("1 | 2 | 4 | 5 | 7 | 8")},
        {"AND of comparisons", longChain(QStringLiteral("ID > 0"), QStringLiteral(" AND "), [](int i) {
             // Odd i excludes i + 5, which is 6, 8, 10 and so on; even i excludes a negative
             // number that no row has. Of the IDs 1 to 9 only 6 and 8 drop out.
             return numbered("ID <> ", i % 2 ? i + 5 : -i);
         }),
         QStringLiteral("1 | 2 | 3 | 4 | 5 | 7 | 9")},
        {"OR of unlike terms", longChain(QStringLiteral("Qty > 100"), QStringLiteral(" OR "), [](int i) {
             // Gives Qty > 101, Amount = 1002, Qty > 103 and so on. The Qty terms are no
             // equalities and cannot be gathered into an IN list, so about half the chain remains
             // as separate terms.
             return i % 2 ? numbered("Qty > ", i + 100) : numbered("Amount = ", i + 1000);
         }),
         QStringLiteral("error: more than 10000 terms")},
        {"& of texts", QStringLiteral("Len(") + longChain(QStringLiteral("Code"), QStringLiteral(" & "), [](int) {
                                                    // Null joined with & adds nothing, so the long text
                                                    // is Code itself and the condition asks for codes of
                                                    // two characters.
                                                    return QStringLiteral("Null");
                                                }) + QStringLiteral(") = 2"),
         QStringLiteral("1 | 2 | 3 | 4 | 9")},
        {"+ of numbers", longChain(QStringLiteral("Type"), QStringLiteral(" + "), [](int i) {
                             // The terms cancel in pairs of 1 and -1. An even kLongChainTerms
                             // leaves one 1 over, so the sum is Type + 1 and the condition finds
                             // Type 3; an odd count would leave Type alone and change the expected
                             // row.
                             return i % 2 ? QStringLiteral("1") : QStringLiteral("-1");
                         }) + QStringLiteral(" = 4"),
         QStringLiteral("4")},
    };
}

// Takes each line as one whole statement, so a statement in the fixture files must not be broken
// over lines. A comment is skipped only when it has the line to itself; trimming also removes the
// carriage return of Windows line ends.
QStringList fixtureStatements(const QString& file)
{
    const QString text = QString::fromUtf8(qeltest::readAll(qeltest::sourceDir() + QStringLiteral("/components/sql/fixtures/") + file));
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QStringLiteral("--")))
            continue;
        out << t;
    }
    return out;
}

const MemoryCatalog& catalog()
{
    // Built at the first call by applying the schema statements in file order. It needs no
    // database, so SqliteDb can already use it to translate the schema it is creating.
    static const MemoryCatalog c = [] {
        MemoryCatalog cat;
        for (const QString& s : fixtureStatements(QStringLiteral("schema.sql")))
            cat.apply(Statement::parse(s, Dialect::Jet));
        return cat;
    }();
    return c;
}

namespace {

// A row and the end of the rows are normal results of a step, not failures. The message is the
// connection's latest, so the check has to follow the call it is about directly.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The type of each value decides how SQLite stores and compares it: without a column's affinity
// the number 10 and the text '10' are not equal. SQLite counts parameters from 1, hence i + 1.
void bind(sqlite3_stmt* st, const Emitted& e)
{
    const QVariantList values = e.bindValues();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int n = i + 1;
        // Has to come before the switch: a null variant can still carry a type, and a null number
        // would be bound as 0.
        if (v.isNull()) {
            sqlite3_bind_null(st, n);
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool: sqlite3_bind_int64(st, n, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: sqlite3_bind_double(st, n, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes; b ends with this block, before the
            // statement is stepped.
            sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString s = v.toString();
            // Types without a case of their own go in as their text. The length is in bytes, two
            // for each UTF-16 unit.
            sqlite3_bind_text16(st, n, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

// Goes by the class of the value in the current row, since SQLite may hold different classes in
// one column. The caller's valueFromStorage then applies the column type.
QVariant columnValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
        // The byte count is halved to give UTF-16 units. QString copies them, as SQLite's pointer
        // does not outlive the next step.
        return QVariant(QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, c)), sqlite3_column_bytes16(st, c) / 2));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default: return QVariant();
    }
}

}  // namespace

// A connection to ":memory:" opens a new, empty database, so what one SqliteDb changes is not seen
// by another. Tables are made first, then filled.
SqliteDb::SqliteDb()
{
    check(sqlite3_open(":memory:", &m_db), m_db, "open");
    // Has to come before the fixtures and tests: translated texts use names such as qel_concat and
    // QELNOCASE that SQLite does not have by itself.
    check(registerSqliteExtensions(m_db), m_db, "extensions");
    for (const QString& s : fixtureStatements(QStringLiteral("schema.sql"))) {
        // run reports failures as text, so they are turned into an exception here; otherwise tests
        // would go on with a table missing.
        const QString r = run(Statement::parse(s, Dialect::Jet).toSql(Target::SQLite, &catalog()));
        if (r.startsWith(QStringLiteral("error")))
            throw std::runtime_error(QString(s + QStringLiteral(": ") + r).toStdString());
    }
    for (const QString& s : fixtureStatements(QStringLiteral("data.sql"))) {
        const QString r = run(Statement::parse(s, Dialect::Jet).toSql(Target::SQLite, &catalog()));
        if (r.startsWith(QStringLiteral("error")))
            throw std::runtime_error(QString(s + QStringLiteral(": ") + r).toStdString());
    }
}

// sqlite3_close refuses while a prepared statement is left, so the methods below have to finalize
// theirs before they return.
SqliteDb::~SqliteDb()
{
    sqlite3_close(m_db);
}

// Takes finished SQL text, which may hold several statements but no values to bind, and throws
// SQLite's message on failure.
void SqliteDb::exec(const QString& sql)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    // Copied before the message is freed, as the exception comes later. Without an error msg is
    // null, which std::string does not accept.
    const std::string text = msg ? msg : "";
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        throw std::runtime_error(text);
}

// Only compiles the text, which finds bad syntax and unknown names without running anything. An
// empty result means that SQLite accepts it.
QString SqliteDb::prepareError(const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &st, nullptr);
    sqlite3_finalize(st);
    // After a failed prepare st is null and finalizing it does nothing, so the message is still
    // that of the prepare.
    return rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
}

// Tells whether a statement runs at all, with its rows ignored and its work capped. The result is
// empty when no error came up, otherwise it begins with the step that failed.
QString SqliteDb::probe(const Emitted& e)
{
    if (e.text.isEmpty())
        return QString();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare16_v2(m_db, e.text.utf16(), int(e.text.size() * 2), &st, nullptr) != SQLITE_OK) {
        const QString msg = QStringLiteral("prepare: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return msg;
    }
    bind(st, e);
    int budget = 200;   // progress callbacks of 1000 instructions each
    // Each call takes one off the budget. The first 200 return 0 and the next returns 1, which
    // interrupts the step after roughly 200,000 instructions.
    sqlite3_progress_handler(m_db, 1000, [](void* p) { return --*static_cast<int*>(p) < 0 ? 1 : 0; }, &budget);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    // SQLite keeps the pointer to budget, so the handler has to go before this method returns; a
    // later statement would otherwise write to a dead variable.
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    QString msg;
    // Running out of budget is no failure: the statement compiled and ran that far without an
    // error.
    if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT)
        msg = QStringLiteral("step: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    return msg;
}

// Gives Variants instead of text, read by the types the caller passes and not by e.columns;
// columns beyond that list are read as Unknown. Failures are thrown, unlike in run.
std::vector<std::vector<Variant>> SqliteDb::rows(const Emitted& e, const std::vector<ValueType>& types)
{
    std::vector<std::vector<Variant>> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare16_v2(m_db, e.text.utf16(), int(e.text.size() * 2), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(m_db) + " in " + e.text.toStdString());
    bind(st, e);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<Variant> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const ValueType t = std::size_t(c) < types.size() ? types[std::size_t(c)] : ValueType::Unknown;
            row.push_back(valueFromStorage(columnValue(st, c), t, Target::SQLite));
        }
        out.push_back(std::move(row));
    }
    // Taken before the statement is finalized, since later calls on the connection may replace the
    // message.
    const std::string msg = sqlite3_errmsg(m_db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("step: " + msg);
    return out;
}

// Gives the whole outcome as one string: two rows of two columns look like 1, 'Smith' | 2, Null.
// Failures are returned as "error: ..." so that a test can expect them, too.
QString SqliteDb::run(const Emitted& e)
{
    if (e.text.isEmpty())
        return QString();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare16_v2(m_db, e.text.utf16(), int(e.text.size() * 2), &st, nullptr) != SQLITE_OK) {
        const QString msg = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return msg;
    }
    bind(st, e);
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const ValueType t = std::size_t(c) < e.columns.size() ? e.columns[std::size_t(c)].type : ValueType::Unknown;
            row << formatValue(valueFromStorage(columnValue(st, c), t, Target::SQLite));
        }
        rows << row.join(QStringLiteral(", "));
    }
    QString result;
    // The order of the tests matters. A query without rows still has columns and gives "none", not
    // "done". sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so it is read
    // only after one of these; a CREATE would report an old number.
    if (rc != SQLITE_DONE)
        result = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    else if (sqlite3_column_count(st) > 0)
        result = rows.isEmpty() ? QStringLiteral("none") : rows.join(QStringLiteral(" | "));
    else if (e.text.startsWith(QLatin1String("INSERT")) || e.text.startsWith(QLatin1String("UPDATE"))
             || e.text.startsWith(QLatin1String("DELETE")))
        result = QStringLiteral("changed %1").arg(sqlite3_changes(m_db));
    else
        result = QStringLiteral("done");
    sqlite3_finalize(st);
    return result;
}

}  // namespace sqltest
