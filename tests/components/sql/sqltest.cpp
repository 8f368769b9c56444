#include "sqltest.h"

#include "components/sql/sqliteext.h"
#include "support/test_support.h"

#include <QtCore/QDateTime>

#include <sqlite3.h>

#include <stdexcept>

using namespace qel;
using namespace qel::sql;

namespace sqltest {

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
    case Variant::Kind::Double: return QString::number(v.toDouble(), 'g', 15);
    case Variant::Kind::Currency: return v.toString() + u'@';
    case Variant::Kind::String: {
        QString s = v.stringRef();
        s.replace(u'\'', QStringLiteral("''"));
        return u'\'' + s + u'\'';
    }
    case Variant::Kind::Date: {
        const QDateTime dt = dateTimeFromDate(v.toDate());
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
    static const MemoryCatalog c = [] {
        MemoryCatalog cat;
        for (const QString& s : fixtureStatements(QStringLiteral("schema.sql")))
            cat.apply(Statement::parse(s, Dialect::Jet));
        return cat;
    }();
    return c;
}

namespace {

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void bind(sqlite3_stmt* st, const Emitted& e)
{
    const QVariantList values = e.bindValues();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int n = i + 1;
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
            sqlite3_bind_blob(st, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString s = v.toString();
            sqlite3_bind_text16(st, n, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

QVariant columnValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
        return QVariant(QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(st, c)), sqlite3_column_bytes16(st, c) / 2));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default: return QVariant();
    }
}

}  // namespace

SqliteDb::SqliteDb()
{
    check(sqlite3_open(":memory:", &m_db), m_db, "open");
    check(registerSqliteExtensions(m_db), m_db, "extensions");
    for (const QString& s : fixtureStatements(QStringLiteral("schema.sql"))) {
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

SqliteDb::~SqliteDb()
{
    sqlite3_close(m_db);
}

void SqliteDb::exec(const QString& sql)
{
    char* msg = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    const std::string text = msg ? msg : "";
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        throw std::runtime_error(text);
}

QString SqliteDb::prepareError(const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &st, nullptr);
    sqlite3_finalize(st);
    return rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
}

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
    sqlite3_progress_handler(m_db, 1000, [](void* p) { return --*static_cast<int*>(p) < 0 ? 1 : 0; }, &budget);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    QString msg;
    if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT)
        msg = QStringLiteral("step: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(st);
    return msg;
}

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
    const std::string msg = sqlite3_errmsg(m_db);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("step: " + msg);
    return out;
}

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
