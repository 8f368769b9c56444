// Database kind 2: PostgreSQL through libpq (see pg_backend.h).
//
// One connection per backend. Statements with values are prepared once per
// text and parameter types and kept in a small cache; texts without values
// that are no DML (DDL, SET, GRANT, the support functions) run through the
// simple protocol, which also takes several statements at once. Results are
// read whole in text form and turned into the QVariants the other backend
// gives (qlonglong, double, bool, QString, QByteArray, QDateTime).
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/backends.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/backends/pg_connect.h"

#include "components/dataserver/core/errors.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTextStream>

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace qel::ds {

namespace {

// Type OIDs of the built-in types the backend converts.
constexpr Oid kOidBool = 16;
constexpr Oid kOidBytea = 17;
constexpr Oid kOidInt8 = 20;
constexpr Oid kOidInt2 = 21;
constexpr Oid kOidInt4 = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kOidFloat4 = 700;
constexpr Oid kOidFloat8 = 701;
constexpr Oid kOidDate = 1082;
constexpr Oid kOidTime = 1083;
constexpr Oid kOidTimestamp = 1114;
constexpr Oid kOidTimestampTz = 1184;
constexpr Oid kOidNumeric = 1700;

QAtomicInt g_pgStatementCounter;

struct PgResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResultPtr = std::unique_ptr<PGresult, PgResultFree>;

// A name or text quoted by one of libpq's quoting functions (PQescapeIdentifier,
// PQescapeLiteral), which follow the connection's encoding; a text they refuse
// fails with `code` and the server library's message.
using PgQuoteFunction = char* (*)(PGconn*, const char*, size_t);
QByteArray pgEscaped(PGconn* conn, PgQuoteFunction quote, const QString& text, int32_t code)
{
    const QByteArray utf8 = text.toUtf8();
    char* quoted = quote(conn, utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        fail(code, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    const QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}

// "host", "host:port", "/socket/folder" or "/socket/folder:port" (an IPv6
// address without a port has colons of its own and is taken whole).
void pgSplitServer(const QString& text, QString& host, QString& port)
{
    host = text.trimmed();
    port.clear();
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && (host.startsWith(QLatin1Char('/')) || host.indexOf(QLatin1Char(':')) == colon)) {
        bool ok = false;
        const int n = host.mid(colon + 1).toInt(&ok);
        if (ok && n > 0 && n < 65536) {
            port = QString::number(n);
            host = host.left(colon);
        }
    }
}

}  // namespace

QString PgTarget::display() const
{
    if (database.isEmpty())
        return server;
    return server.isEmpty() ? database : server + QLatin1Char('\\') + database;
}

PgTarget parsePgDataSource(const QString& dataSource)
{
    PgTarget t;
    const QString text = dataSource.trimmed();
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            t.params.emplace_back(QLatin1String(key), value);
    };
    auto setServer = [&](const QString& serverText) {
        QString host, port;
        pgSplitServer(serverText, host, port);
        add("host", host);
        add("port", port);
        t.server = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    };

    if (text.endsWith(QLatin1String(".qeldb"), Qt::CaseInsensitive) && QFileInfo(text).isFile()) {
        const QHash<QString, QString> db = entry::iniSection(text, QStringLiteral("DataBase"));
        const QString service = db.value(QStringLiteral("datasource")).trimmed();
        QString server = db.value(QStringLiteral("server")).trimmed();
        if (server.isEmpty())
            server = db.value(QStringLiteral("host")).trimmed();
        // The service file names server and database; the file's own keys
        // come after it and win.
        add("service", service);
        if (!server.isEmpty())
            setServer(server);
        const QString port = db.value(QStringLiteral("port")).trimmed();
        if (!port.isEmpty()) {
            add("port", port);
            t.server += QLatin1Char(':') + port;
        }
        t.database = db.value(QStringLiteral("path")).trimmed();
        add("dbname", t.database);
        // TLS: the mode (verify-full checks the server's certificate and
        // name), the authority that signed it, a client certificate.
        for (const char* key : {"sslmode", "sslrootcert", "sslcert", "sslkey"})
            add(key, db.value(QLatin1String(key)).trimmed());
        add("passfile", db.value(QStringLiteral("passfile")).trimmed());
        t.compatPassword = db.value(QStringLiteral("password"));
        if (t.server.isEmpty())
            t.server = service;
        return t;
    }
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) || text.contains(QLatin1Char('='))) {
        // A connection string or URI: libpq reads it (dbname is expanded).
        t.conninfo = true;
        add("dbname", text);
        PQconninfoOption* opts = PQconninfoParse(text.toUtf8().constData(), nullptr);
        if (opts) {
            QString host, port;
            for (PQconninfoOption* o = opts; o->keyword; ++o) {
                if (!o->val)
                    continue;
                const QByteArray k(o->keyword);
                if (k == "host")
                    host = QString::fromUtf8(o->val);
                else if (k == "port")
                    port = QString::fromUtf8(o->val);
                else if (k == "dbname")
                    t.database = QString::fromUtf8(o->val);
                else if (k == "service" && host.isEmpty())
                    host = QString::fromUtf8(o->val);
            }
            t.server = port.isEmpty() ? host : host + QLatin1Char(':') + port;
            PQconninfoFree(opts);
        }
        return t;
    }
    // server\database, server/database (a socket folder: the last part is
    // the database), or a database alone.
    int cut = text.lastIndexOf(QLatin1Char('\\'));
    if (cut < 0)
        cut = text.lastIndexOf(QLatin1Char('/'));
    if (cut > 0) {
        setServer(text.left(cut));
        t.database = text.mid(cut + 1).trimmed();
    } else {
        t.database = cut == 0 ? text.mid(1).trimmed() : text;
    }
    add("dbname", t.database);
    return t;
}

QString pgRoleName(const QString& userName)
{
    return userName.trimmed().toLower();
}

bool pg::isServerRelation(const QString& name)
{
    return name.compare(kLoginsRelation, Qt::CaseInsensitive) == 0 ||
           name.compare(kSessionUserRelation, Qt::CaseInsensitive) == 0 ||
           name.compare(kDocumentLinksRelation, Qt::CaseInsensitive) == 0 ||
           name.compare(kSystemWorkRelation, Qt::CaseInsensitive) == 0;
}

namespace {

// What a read of the structure found by relation, handed out in the order
// of the names asked (folded as the server folds unquoted names); a name
// the database lacks gets nothing.
template <class T> std::vector<T> inOrderOf(const QStringList& names, const QHash<QString, T>& byRelation)
{
    std::vector<T> out;
    out.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        out.push_back(byRelation.value(name.toLower()));
    return out;
}

// --- SQL text -------------------------------------------------------------------------------

// The text with its "?" places numbered $1, $2, ... as PostgreSQL wants them;
// places inside literals, quoted names, dollar quotes and comments stay.
QString pgNumberPlaces(const QString& sql, int& count)
{
    QString out;
    out.reserve(sql.size() + 16);
    count = 0;
    const int n = int(sql.size());
    int i = 0;
    auto isIdent = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'')) {
            // E'...' takes backslash escapes; '' is a quote in both.
            const bool escapes = i > 0 && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e'))
                                 && (i < 2 || !isIdent(sql[i - 2]));
            out += c;
            ++i;
            while (i < n) {
                const QChar d = sql[i];
                out += d;
                ++i;
                if (escapes && d == QLatin1Char('\\') && i < n) {
                    out += sql[i];
                    ++i;
                } else if (d == QLatin1Char('\'')) {
                    if (i < n && sql[i] == QLatin1Char('\'')) {
                        out += sql[i];
                        ++i;
                    } else {
                        break;
                    }
                }
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int end = sql.indexOf(QLatin1Char('"'), i + 1);
            const int stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            const int stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int depth = 0;
            int j = i;
            while (j < n) {
                if (sql[j] == QLatin1Char('/') && j + 1 < n && sql[j + 1] == QLatin1Char('*')) {
                    ++depth;
                    j += 2;
                } else if (sql[j] == QLatin1Char('*') && j + 1 < n && sql[j + 1] == QLatin1Char('/')) {
                    j += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++j;
                }
            }
            out += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('$') && (i == 0 || !isIdent(sql[i - 1]))) {
            // $tag$ ... $tag$ (a "$" followed by a digit is a parameter).
            int j = i + 1;
            while (j < n && isIdent(sql[j]) && !(j == i + 1 && sql[j].isDigit()))
                ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const int end = sql.indexOf(tag, j + 1);
                const int stop = end < 0 ? n : end + int(tag.size());
                out += QStringView(sql).mid(i, stop - i);
                i = stop;
                continue;
            }
        }
        if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++count);
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Statements that can be prepared and whose plans are worth keeping.
bool pgIsDml(const QString& sql)
{
    int i = 0;
    while (i < sql.size() && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
        ++i;
    const QStringView head = QStringView(sql).mid(i, 7);
    for (const char* kw : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})
        if (head.startsWith(QLatin1String(kw), Qt::CaseInsensitive))
            return true;
    return false;
}

// --- values ------------------------------------------------------------------------------------

struct PgParams {
    std::vector<Oid> types;
    std::vector<QByteArray> data;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    QByteArray signature;   // one letter per parameter: its type
};

void pgEncode(const Binds& binds, PgParams& p)
{
    const std::size_t n = binds.size();
    p.types.assign(n, 0);
    p.data.assign(n, QByteArray());
    p.values.assign(n, nullptr);
    p.lengths.assign(n, 0);
    p.formats.assign(n, 0);
    p.signature.resize(qsizetype(n));
    for (std::size_t i = 0; i < n; ++i) {
        const QVariant& v = binds[i];
        char sig = 'u';
        if (!v.isValid() || v.isNull()) {
            p.signature[qsizetype(i)] = 'n';
            continue;
        }
        QByteArray& d = p.data[i];
        switch (v.typeId()) {
        case QMetaType::Bool:
            d = v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
            p.types[i] = kOidBool;
            sig = 'b';
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            d = QByteArray::number(v.toLongLong());
            p.types[i] = kOidInt8;
            sig = 'i';
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            d = QByteArray::number(v.toULongLong());
            p.types[i] = kOidNumeric;
            sig = 'N';
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double x = v.toDouble();
            if (std::isnan(x))
                d = QByteArrayLiteral("NaN");
            else if (std::isinf(x))
                d = x > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
            else
                d = QByteArray::number(x, 'g', 17);
            p.types[i] = kOidFloat8;
            sig = 'd';
            break;
        }
        case QMetaType::QByteArray:
            d = v.toByteArray();
            p.types[i] = kOidBytea;
            p.formats[i] = 1;
            sig = 'y';
            break;
        case QMetaType::QDateTime:
            d = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
            break;
        case QMetaType::QDate:
            d = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            break;
        case QMetaType::QTime:
            d = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
            break;
        default:
            d = v.toString().toUtf8();
            break;
        }
        p.signature[qsizetype(i)] = sig;
        p.values[i] = d.constData();
        p.lengths[i] = int(d.size());
    }
}

int pgDigits(const char* s, int from, int count, bool& ok)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]][+zz]" as PostgreSQL writes it with the ISO style.
QDateTime pgTimestamp(const char* s, int len)
{
    bool ok = true;
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return QDateTime();
    const int y = pgDigits(s, 0, 4, ok);
    const int mo = pgDigits(s, 5, 2, ok);
    const int d = pgDigits(s, 8, 2, ok);
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (len >= 19 && (s[10] == ' ' || s[10] == 'T')) {
        h = pgDigits(s, 11, 2, ok);
        mi = pgDigits(s, 14, 2, ok);
        sec = pgDigits(s, 17, 2, ok);
        if (len > 20 && s[19] == '.') {
            // Milliseconds, rounded from the microseconds.
            int micro = 0, digits = 0, i = 20;
            for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i)
                if (digits < 6) {
                    micro = micro * 10 + (s[i] - '0');
                    ++digits;
                }
            for (; digits < 6; ++digits)
                micro *= 10;
            ms = (micro + 500) / 1000;
        }
    }
    if (!ok)
        return QDateTime();
    const bool bc = len > 3 && std::strncmp(s + len - 3, " BC", 3) == 0;
    QDateTime dt(QDate(bc ? -y : y, mo, d), QTime(h, mi, sec));
    return ms ? dt.addMSecs(ms) : dt;
}

// A float4, float8 or numeric in text form.
double pgDouble(const char* s)
{
    if (s[0] == 'N')
        return std::numeric_limits<double>::quiet_NaN();
    if (s[0] == 'I')
        return std::numeric_limits<double>::infinity();
    if (s[0] == '-' && s[1] == 'I')
        return -std::numeric_limits<double>::infinity();
    return std::strtod(s, nullptr);
}

// Whether a numeric has more digits than a double keeps.
bool pgLongNumeric(const char* s, int len)
{
    int digits = 0;
    for (int i = 0; i < len; ++i)
        digits += s[i] >= '0' && s[i] <= '9';
    return digits > 15;
}

QVariant pgValue(const PGresult* r, int row, int col, Oid type)
{
    if (PQgetisnull(r, row, col))
        return QVariant();
    const char* s = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    switch (type) {
    case kOidBool: return QVariant(s[0] == 't');
    case kOidInt2:
    case kOidInt4:
    case kOidInt8:
    case kOidOid: return QVariant(qlonglong(std::strtoll(s, nullptr, 10)));
    case kOidNumeric:
        // A number with more digits than a double keeps stays text, so
        // that currency amounts come back exact (PgDialect::fromStorage).
        if (pgLongNumeric(s, len))
            return QVariant(QString::fromLatin1(s, len));
        [[fallthrough]];
    case kOidFloat4:
    case kOidFloat8: return QVariant(pgDouble(s));
    case kOidTimestamp:
    case kOidTimestampTz:
    case kOidDate: {
        const QDateTime dt = pgTimestamp(s, len);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case kOidTime: {
        const QTime t = QTime::fromString(QString::fromLatin1(s, qMin(len, 12)), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(QDateTime(QDate(1899, 12, 30), t)) : QVariant();
    }
    case kOidBytea: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        if (!raw)
            fail(err::CommandError, QStringLiteral("a binary value cannot be read"));
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(s, len));
    }
}

// --- errors ------------------------------------------------------------------------------------

// Our error numbers for PostgreSQL's SQLSTATE classes.
int32_t pgNumberForState(const QByteArray& state)
{
    if (state.size() != 5)
        return err::CommandError;
    const QByteArray cls = state.left(2);
    if (state == "42P01" || state == "3F000")
        return err::UnknownObjectType;
    if (state == "42703")
        return err::NoSuchColumn;
    if (state == "42501")
        return err::PermissionDenied;
    if (state == "25P02")
        return err::TransactionState;
    if (state == "22001" || state == "22003" || state == "22008" || state == "54000")
        return err::ValueOverflow;
    if (cls == "22" || state == "42804")
        return err::WrongValueType;
    if (cls == "23" || state == "P0001")
        return err::RuleRefused;
    // Locks held too long, deadlocks, serialization, a read-only server,
    // resources: the database cannot be written now.
    if (cls == "40" || state == "55P03" || state == "55006" || state == "57014" || state == "25006" || cls == "53")
        return err::CannotWrite;
    if (cls == "08" || cls == "57")
        return err::NotConnected;
    if (cls == "28")
        return err::BadDatabaseUserOrPassword;
    return err::CommandError;
}

void pgIgnoreNotice(void*, const char*) {}

// A connection failure that is about the login (the message texts of
// libpq and of the server in English; a localised server ends up in
// OpenFailed, which the logon also reports).
bool pgLoginRefused(const QString& message)
{
    static const char* const marks[] = {"password", "authentication", "role \"", "permission denied for database",
                                        "no pg_hba.conf entry"};
    for (const char* m : marks)
        if (message.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    return false;
}

class PgBackendImpl : public PgBackend {
public:
    ~PgBackendImpl() override { close(); }

    const Dialect& dialect() const override { return m_dialect; }

    void setLogin(const QString& user, const QString& password) override
    {
        m_user = user;
        m_password = password;
    }

    void open(const QString& location, bool create) override
    {
        beginOpen(location);
        const PgTarget& target = m_target;
        const QString password = loginPassword();

        QString message;
        PGconn* c = connect(target, password, QString(), message);
        if (!c) {
            // Learn why through the maintenance database: a login that works
            // there and a database that does not exist may be made here.
            QString maintenanceMessage;
            PGconn* m = connectMaintenance(password, maintenanceMessage);
            if (!m) {
                if (pgLoginRefused(message) || pgLoginRefused(maintenanceMessage))
                    fail(err::BadDatabaseUserOrPassword);
                fail(err::OpenFailed, message);
            }
            const QString dbName = m_lastDbName;
            bool exists = true;
            {
                const QByteArray name = dbName.toUtf8();
                const char* values[] = {name.constData()};
                PgResultPtr r(PQexecParams(m, "SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1", 1, nullptr,
                                           values, nullptr, nullptr, 0));
                exists = r && PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) > 0;
            }
            if (exists) {
                PQfinish(m);
                // The login works but may not connect here: no user of this database.
                if (pgLoginRefused(message))
                    fail(err::BadDatabaseUserOrPassword);
                fail(err::OpenFailed, message);
            }
            if (!create || dbName.isEmpty()) {
                PQfinish(m);
                m_missing = true;
                fail(err::OpenFailed, QStringLiteral("the database %1 does not exist").arg(dbName));
            }
            try {
                createDatabase(m, dbName);
            } catch (...) {
                PQfinish(m);
                throw;
            }
            PQfinish(m);
            c = connect(target, password, QString(), message);
            if (!c)
                fail(err::OpenFailed, message);
            m_created = true;
        }
        m_missing = false;
        adopt(c);
    }

    void openServer(const QString& location) override
    {
        beginOpen(location);
        QString message;
        PGconn* c = connectMaintenance(loginPassword(), message);
        if (!c) {
            if (pgLoginRefused(message))
                fail(err::BadDatabaseUserOrPassword);
            fail(err::OpenFailed, message);
        }
        adopt(c);
    }

    std::unique_ptr<PgBackend> openOther(const QString& database) const override
    {
        auto other = std::make_unique<PgBackendImpl>();
        other->m_user = m_user;
        other->m_password = m_password;
        other->m_target = m_target;
        other->m_location = m_location;
        QString message;
        PGconn* c = other->connect(m_target, loginPassword(), database, message);
        if (!c)
            fail(err::OpenFailed, message);
        other->adopt(c);
        return other;
    }

    void close() override
    {
        endStreams(false);
        m_cache.clear();
        if (m_conn) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        m_readOnly = false;
        m_txOpen = false;
        m_roleStatement.clear();
    }

    bool isOpen() const override { return m_conn != nullptr; }
    QString location() const override { return m_location; }

    void fixKeyCounters(const std::function<bool(const QString& table)>& ownsTable) override
    {
        const ResultSet keys = query(QStringLiteral(
            "SELECT c.relname, a.attname, pg_get_serial_sequence(quote_ident(c.relname), a.attname) "
            "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = current_schema() AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
            "AND (a.attidentity <> '' OR pg_get_serial_sequence(quote_ident(c.relname), a.attname) IS NOT NULL)"),
            {});
        for (const auto& row : keys.rows) {
            if (row[2].isNull() || !ownsTable(row[0].toString()))
                continue;
            query(QStringLiteral("SELECT setval(CAST(? AS regclass), m) FROM (SELECT max(%1) AS m FROM %2) x "
                                 "WHERE m IS NOT NULL AND m > COALESCE(pg_sequence_last_value(CAST(? AS regclass)), 0)")
                      .arg(escapeIdentifier(row[1].toString()), escapeIdentifier(row[0].toString())),
                  {row[2], row[2]});
        }
    }
    bool readOnly() const override { return m_readOnly; }
    QString engineVersion() const override
    {
        const char* v = m_conn ? PQparameterStatus(m_conn, "server_version") : nullptr;
        return QStringLiteral("PostgreSQL ") + (v ? QString::fromUtf8(v) : QString());
    }

    int64_t exec(const QString& sql, const Binds& binds) override
    {
        PgResultPtr r = run(sql, binds);
        const char* n = PQcmdTuples(r.get());
        return n && *n ? std::strtoll(n, nullptr, 10) : 0;
    }

    ResultSet query(const QString& sql, const Binds& binds) override
    {
        PgResultPtr r = run(sql, binds);
        ResultSet rs;
        const int cols = PQnfields(r.get());
        const int rows = PQntuples(r.get());
        std::vector<Oid> types(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            rs.columns << QString::fromUtf8(PQfname(r.get(), c));
            types[std::size_t(c)] = PQftype(r.get(), c);
        }
        rs.rows.reserve(std::size_t(rows));
        for (int i = 0; i < rows; ++i) {
            std::vector<QVariant> row;
            row.reserve(std::size_t(cols));
            for (int c = 0; c < cols; ++c)
                row.push_back(pgValue(r.get(), i, c, types[std::size_t(c)]));
            rs.rows.push_back(std::move(row));
        }
        return rs;
    }

    void forEachRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                    const RowVisitor& visit) override
    {
        PgResultPtr r = run(sql, binds);
        const int cols = std::min(PQnfields(r.get()), int(types.size()));
        const int rows = PQntuples(r.get());
        std::vector<Oid> oids(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c)
            oids[std::size_t(c)] = PQftype(r.get(), c);
        std::vector<Variant> row;
        for (int i = 0; i < rows; ++i) {
            row.resize(std::size_t(cols));
            for (int c = 0; c < cols; ++c)
                row[std::size_t(c)] = value(r.get(), i, c, oids[std::size_t(c)], types[std::size_t(c)]);
            visit(row);
        }
    }

    // The query is sent at once and runs on the server while the caller
    // goes on; its rows are taken as they are asked for once it answered.
    // Another statement first waits for the answer (a read keeps it, a write
    // loses the stream).
    std::unique_ptr<RowStream> stream(const QString& sql, const Binds& binds,
                                      const std::vector<ColumnType>& types) override
    {
        requireConnection();
        endStreams(true);
        PgParams p;
        pgEncode(binds, p);
        int count = 0;
        const QByteArray text = pgNumberPlaces(sql, count).toUtf8();
        if (count != int(binds.size()))
            fail(err::BadArgument, QStringLiteral("%1 values for %2 places").arg(binds.size()).arg(count));
        if (!PQsendQueryParams(m_conn, text.constData(), count, p.types.data(), p.values.data(), p.lengths.data(),
                               p.formats.data(), 0))
            raise(nullptr);
        return std::make_unique<Stream>(*this, types);
    }

    int64_t lastInsertId() override
    {
        // lastval() fails in a session that drew no number yet; inside a
        // transaction that failure must not abort it.
        const bool inTx = inTransaction();
        if (inTx)
            simple("SAVEPOINT qel_lastval");
        int64_t id = 0;
        try {
            ResultSet rs = query(QStringLiteral("SELECT lastval()"), {});
            id = rs.empty() ? 0 : rs.rows[0][0].toLongLong();
        } catch (const Error&) {
            id = 0;
        }
        if (inTx)
            simple("ROLLBACK TO SAVEPOINT qel_lastval; RELEASE SAVEPOINT qel_lastval");
        return id;
    }

    int64_t insertReturningId(const QString& sql, const Binds& binds, const QString& quotedKey) override
    {
        ResultSet rs = query(sql + QStringLiteral(" RETURNING ") + quotedKey, binds);
        return rs.empty() ? 0 : rs.rows[0][0].toLongLong();
    }

    void begin() override
    {
        simple("BEGIN ISOLATION LEVEL READ COMMITTED");
        m_txOpen = true;
    }

    void commit() override
    {
        requireConnection();
        m_txOpen = false;
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
            // COMMIT of a failed transaction only rolls it back.
            simple("ROLLBACK");
            fail(err::TransactionState, QStringLiteral("the transaction failed and was rolled back"));
        }
        simple("COMMIT");
    }

    void rollback() override
    {
        m_txOpen = false;
        if (m_conn && PQstatus(m_conn) != CONNECTION_OK) {
            // Nothing to roll back on a lost connection: the server did.
            reconnect();
            return;
        }
        simple("ROLLBACK");
    }

    void savepoint(const QString& name) override { simple(QString(QStringLiteral("SAVEPOINT ") + name).toUtf8()); }
    void release(const QString& name) override
    {
        simple(QString(QStringLiteral("RELEASE SAVEPOINT ") + name).toUtf8());
    }
    void rollbackTo(const QString& name) override
    {
        simple(QString(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name + QStringLiteral("; RELEASE SAVEPOINT ") + name)
                   .toUtf8());
    }

    // The owner's function marks the transaction (or takes the mark away);
    // it works for administrators of the database only.
    void markSystemWork(bool on) override
    {
        run(on ? QStringLiteral("SELECT qel_system_work(true)") : QStringLiteral("SELECT qel_system_work(false)"), {});
    }

    // Without the archive's change log and work tables (qel_arc_*), the
    // bookkeeping of the archive's synchronisation that no caller reads or
    // writes.
    QStringList tableNames() override
    {
        QStringList out = relations("'r', 'p'");
        out.removeIf([](const QString& name) { return name.startsWith(QLatin1String("qel_arc_"), Qt::CaseInsensitive); });
        return out;
    }
    QStringList viewNames() override { return relations("'v', 'm'"); }

    // One table: its own read; several: one read of every relation of the
    // schema, handed out by name (the names folded as one table's read
    // folds them).
    std::vector<std::vector<ColumnInfo>> columnsOf(const QStringList& tables) override
    {
        const bool one = tables.size() == 1;
        ResultSet rs = query(
            QStringLiteral("SELECT c.relname, a.attname, t.typname, format_type(a.atttypid, a.atttypmod), "
                           "a.attnotnull, EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = c.oid "
                           "AND i.indisprimary AND a.attnum = ANY (i.indkey)) "
                           "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                           "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
                           "WHERE n.nspname = current_schema() AND a.attnum > 0 AND NOT a.attisdropped ")
                + (one ? QStringLiteral("AND c.relname = ? ")
                       : QStringLiteral("AND c.relkind IN ('r', 'p', 'v', 'm') "))
                + QStringLiteral("ORDER BY c.relname, a.attnum"),
            one ? Binds{QVariant(tables.front().toLower())} : Binds{});
        QHash<QString, std::vector<ColumnInfo>> byTable;
        for (const auto& row : rs.rows) {
            ColumnInfo c;
            c.name = row[1].toString();
            c.declaredType = declaredType(row[2].toString(), row[3].toString());
            c.notNull = row[4].toBool();
            c.primaryKey = row[5].toBool();
            byTable[row[0].toString()].push_back(c);
        }
        return inOrderOf(tables, byTable);
    }

    std::vector<QStringList> indexNamesOf(const QStringList& tables) override
    {
        const bool one = tables.size() == 1;
        ResultSet rs = query(QStringLiteral("SELECT c.relname, ic.relname FROM pg_catalog.pg_index i "
                                            "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
                                            "JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
                                            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = current_schema()")
                                 + (one ? QStringLiteral(" AND c.relname = ?") : QString()),
                             one ? Binds{QVariant(tables.front().toLower())} : Binds{});
        QHash<QString, QStringList> byTable;
        for (const auto& row : rs.rows)
            byTable[row[0].toString()] << row[1].toString();
        return inOrderOf(tables, byTable);
    }

    void compact() override { simple("VACUUM"); }
    void analyze() override { simple("ANALYZE"); }

    QStringList integrityCheck() override
    {
        // PostgreSQL keeps its files sound itself; what can be wrong is an
        // index left invalid by a failed concurrent build.
        QStringList problems;
        ResultSet rs = query(QStringLiteral("SELECT ic.relname FROM pg_catalog.pg_index i "
                                            "JOIN pg_catalog.pg_class ic ON ic.oid = i.indexrelid "
                                            "JOIN pg_catalog.pg_namespace n ON n.oid = ic.relnamespace "
                                            "WHERE n.nspname = current_schema() AND NOT i.indisvalid"),
                             {});
        for (const auto& row : rs.rows)
            problems << QStringLiteral("index %1 is not valid").arg(row[0].toString());
        return problems;
    }

    void* nativeHandle() override { return m_conn; }

    QString escapeIdentifier(const QString& name) override
    {
        requireConnection();
        return QString::fromUtf8(pgEscaped(m_conn, PQescapeIdentifier, name, err::BadArgument));
    }

    QString escapeLiteral(const QString& text) override
    {
        requireConnection();
        return QString::fromUtf8(pgEscaped(m_conn, PQescapeLiteral, text, err::BadArgument));
    }

    QString passwordVerifier(const QString& role, const QString& password) override
    {
        requireConnection();
        char* v = PQencryptPasswordConn(m_conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                        "scram-sha-256");
        if (!v)
            fail(err::BadArgument, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        const QString out = QString::fromUtf8(v);
        PQfreemem(v);
        return out;
    }

    QString databaseName() const override { return m_conn ? QString::fromUtf8(PQdb(m_conn)) : QString(); }
    QString loginRole() const override { return m_conn ? QString::fromUtf8(PQuser(m_conn)) : QString(); }
    int serverVersion() const override { return m_conn ? PQserverVersion(m_conn) : 0; }
    bool createdDatabase() const override { return m_created; }
    bool databaseMissing() const override { return m_missing; }

private:
    // The start of every open: the connection before closed, the target of
    // the location kept.
    void beginOpen(const QString& location)
    {
        close();
        m_created = false;
        m_missing = false;
        m_target = parsePgDataSource(location);
        m_location = m_target.display();
    }

    // The login's password: the one set, else one the location carried.
    QString loginPassword() const { return m_password.isEmpty() ? m_target.compatPassword : m_password; }

    // The cluster's maintenance database ("postgres", else "template1");
    // null with libpq's message when neither takes the login.
    PGconn* connectMaintenance(const QString& password, QString& message)
    {
        PGconn* c = connect(m_target, password, QStringLiteral("postgres"), message);
        if (!c)
            c = connect(m_target, password, QStringLiteral("template1"), message);
        return c;
    }

    // An open connection made this backend's and set up; closed again when
    // the set-up fails.
    void adopt(PGconn* c)
    {
        m_conn = c;
        try {
            setUp();
        } catch (...) {
            close();
            throw;
        }
    }

    PGconn* connect(const PgTarget& target, const QString& password, const QString& database, QString& message)
    {
        std::vector<std::pair<QString, QString>> params;
        auto add = [&](const QString& k, const QString& v) { params.emplace_back(k, v); };
        for (const auto& [k, v] : target.params)
            add(k, v);
        if (!database.isEmpty())
            add(QStringLiteral("dbname"), database);
        if (!m_user.trimmed().isEmpty())
            add(QStringLiteral("user"), pgRoleName(m_user));
        if (!password.isEmpty())
            add(QStringLiteral("password"), password);
        add(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
        add(QStringLiteral("fallback_application_name"), QStringLiteral("QEL"));
        add(QStringLiteral("connect_timeout"), QStringLiteral("15"));
        // A client whose machine is gone is noticed by the keep-alives, so
        // the server ends its session and its locks go.
        add(QStringLiteral("keepalives_idle"), QStringLiteral("60"));
        add(QStringLiteral("keepalives_interval"), QStringLiteral("10"));
        add(QStringLiteral("keepalives_count"), QStringLiteral("3"));
        // Only a connection string is expanded: a database name from a file
        // or "server\database" stays a name even when it holds "=".
        PGconn* c = pg::connectWith(params, target.conninfo);
        if (c && PQstatus(c) == CONNECTION_OK) {
            const QString unencrypted = tlsAskedButMissing(c);
            if (unencrypted.isEmpty())
                return c;
            PQfinish(c);
            message = unencrypted;
            return nullptr;
        }
        message = c ? QString::fromUtf8(PQerrorMessage(c)).trimmed() : QStringLiteral("out of memory");
        if (c && database.isEmpty())
            m_lastDbName = QString::fromUtf8(PQdb(c));
        if (c)
            PQfinish(c);
        return nullptr;
    }

    // libpq ignores sslmode on a Unix socket and connects unencrypted: a
    // connection asked to be encrypted that is not is refused, so a file
    // that asks for TLS never ends up on a plain connection.
    static QString tlsAskedButMissing(PGconn* c)
    {
        QString mode;
        if (PQconninfoOption* options = PQconninfo(c)) {
            for (PQconninfoOption* o = options; o->keyword; ++o) {
                if (qstrcmp(o->keyword, "sslmode") == 0 && o->val)
                    mode = QString::fromUtf8(o->val);
            }
            PQconninfoFree(options);
        }
        const bool required = mode == QLatin1String("require") || mode == QLatin1String("verify-ca") ||
                              mode == QLatin1String("verify-full");
        if (!required || PQsslInUse(c))
            return QString();
        return QStringLiteral("The connection asks for encryption (sslmode %1), but the server at %2 was reached "
                              "without it; give the server's host name instead of a local socket folder.")
            .arg(mode, QString::fromUtf8(PQhost(c)));
    }

    void createDatabase(PGconn* m, const QString& name)
    {
        const QByteArray id = pgEscaped(m, PQescapeIdentifier, name, err::OpenFailed);
        // UTF-8 whatever the server's default; a locale that cannot hold it
        // falls back to C.
        for (const QByteArray& tail : {QByteArray(" TEMPLATE template0 ENCODING 'UTF8'"),
                                       QByteArray(" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")}) {
            PgResultPtr r(PQexec(m, QByteArray("CREATE DATABASE " + id + tail).constData()));
            if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK)
                return;
            const QByteArray state = r ? QByteArray(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : QByteArray();
            if (state == "22023")
                continue;
            const QString text = QString::fromUtf8(PQerrorMessage(m)).trimmed();
            if (state == "42501")
                fail(err::PermissionDenied, text);
            fail(err::OpenFailed, text);
        }
        fail(err::OpenFailed, QStringLiteral("the database %1 cannot be made").arg(name));
    }

    void setUp()
    {
        PQsetNoticeProcessor(m_conn, pgIgnoreNotice, nullptr);
        if (PQserverVersion(m_conn) < 100000)
            fail(err::OpenFailed, QStringLiteral("PostgreSQL 10 or later is needed"));
        // Dates in ISO form, and a write waits for another one's locks as
        // long as on SQLite before it fails.
        simple(QStringLiteral("SET datestyle = 'ISO, YMD'; SET intervalstyle = 'postgres'; "
                              "SET extra_float_digits = 3; SET lock_timeout = %1; "
                              "SET tcp_keepalives_idle = 60; SET tcp_keepalives_interval = 10; "
                              "SET tcp_keepalives_count = 3")
                   .arg(busyTimeout())
                   .toUtf8());
        ResultSet rs = query(QStringLiteral("SELECT pg_is_in_recovery() OR current_setting('default_transaction_read_only') = 'on'"),
                             {});
        m_readOnly = !rs.empty() && rs.rows[0][0].toBool();
    }

    bool inTransaction() const
    {
        if (!m_conn)
            return false;
        const PGTransactionStatusType t = PQtransactionStatus(m_conn);
        return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
    }

    void reconnect()
    {
        endStreams(false);
        m_cache.clear();
        PQreset(m_conn);
        if (PQstatus(m_conn) == CONNECTION_OK) {
            try {
                setUp();
                if (!m_roleStatement.isEmpty())
                    simple(m_roleStatement);
            } catch (const Error&) {
                // Not as it was: closed, so every statement fails cleanly.
                PQfinish(m_conn);
                m_conn = nullptr;
            }
        }
    }

    // A stream's query: sent, then its answer taken when it arrived (or
    // when another statement must run), its rows handed over from there.
    class Stream final : public RowStream {
    public:
        Stream(PgBackendImpl& b, const std::vector<ColumnType>& types) : m_b(&b), m_types(types)
        {
            b.m_streams.push_back(this);
            b.m_waiting = this;
        }
        ~Stream() override
        {
            if (m_b)
                m_b->forget(this);
        }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        State read(int rows, const Backend::RowVisitor& visit, bool wait) override
        {
            if (m_lost)
                return State::Lost;
            if (!m_result) {
                if (!m_b)
                    return State::Lost;
                if (!m_b->arrived(*this, wait))
                    return m_lost ? State::Lost : State::More;
            }
            const int count = PQntuples(m_result.get());
            const int cols = std::min(PQnfields(m_result.get()), int(m_types.size()));
            if (m_oids.empty())
                for (int c = 0; c < cols; ++c)
                    m_oids.push_back(PQftype(m_result.get(), c));
            for (int n = 0; n < rows && m_next < count; ++n, ++m_next) {
                m_row.resize(std::size_t(cols));
                for (int c = 0; c < cols; ++c)
                    m_row[std::size_t(c)] =
                        m_b->value(m_result.get(), m_next, c, m_oids[std::size_t(c)], m_types[std::size_t(c)]);
                visit(m_row);
            }
            if (m_next < count)
                return State::More;
            if (m_b)
                m_b->forget(this);
            m_b = nullptr;
            return State::Done;
        }

    private:
        friend class PgBackendImpl;
        PgBackendImpl* m_b;
        std::vector<ColumnType> m_types;
        std::vector<Oid> m_oids;
        PgResultPtr m_result;
        int m_next = 0;
        bool m_lost = false;
        std::vector<Variant> m_row;
    };

    // Takes the answer of the stream waiting for it: false while it has not
    // arrived yet (wait: take it anyway, however long it takes).
    bool arrived(Stream& st, bool wait = false)
    {
        if (m_waiting != &st)
            return st.m_result != nullptr;
        if (!wait) {
            if (!PQconsumeInput(m_conn)) {
                m_waiting = nullptr;
                st.m_lost = true;
                raise(nullptr);
            }
            if (PQisBusy(m_conn))
                return false;
        }
        PgResultPtr answer;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (!answer)
                answer.reset(r);
            else
                PQclear(r);
        }
        m_waiting = nullptr;
        const ExecStatusType status = answer ? PQresultStatus(answer.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            st.m_lost = true;
            raise(answer.get());
        }
        st.m_result = std::move(answer);
        return true;
    }

    // Before another statement: the answer of a stream still waiting is
    // taken; with `reading` false (a write may follow) every open stream is
    // lost.
    void endStreams(bool reading)
    {
        if (m_waiting && m_conn) {
            Stream& st = *m_waiting;
            try {
                arrived(st, true);
            } catch (const Error&) {
                qel::reportIgnoredError();
                // The stream is lost; its reader reads again.
            }
        }
        m_waiting = nullptr;
        if (reading)
            return;
        for (Stream* st : m_streams) {
            st->m_lost = true;
            st->m_result.reset();
            st->m_b = nullptr;
        }
        m_streams.clear();
    }

    void forget(Stream* st)
    {
        if (m_waiting == st && m_conn) {
            // Its answer is not wanted: the server stops (not inside a
            // transaction, which a cancelled statement would spoil), and the
            // connection is free once the rest of the answer is read.
            if (PGcancel* cancel = m_txOpen ? nullptr : PQgetCancel(m_conn)) {
                char error[256];
                PQcancel(cancel, error, int(sizeof error));
                PQfreeCancel(cancel);
            }
            while (PGresult* r = PQgetResult(m_conn))
                PQclear(r);
        }
        if (m_waiting == st)
            m_waiting = nullptr;
        m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), st), m_streams.end());
    }

    // Only reads: what a stream read before it holds after it.
    static bool onlyReads(const QString& sql)
    {
        const QStringView t = QStringView(sql).trimmed();
        return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
    }

    // A lost connection is made again between transactions; inside one the
    // transaction is gone: every statement fails until it is rolled back.
    void requireConnection()
    {
        if (!m_conn)
            fail(err::NotConnected);
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (!m_txOpen)
            reconnect();
        if (PQstatus(m_conn) != CONNECTION_OK || m_txOpen)
            fail(err::NotConnected, QStringLiteral("the connection to the database server was lost"));
    }

    [[noreturn]] void raise(const PGresult* r)
    {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        if (PQstatus(m_conn) != CONNECTION_OK) {
            fail(err::NotConnected, QStringLiteral("the connection to the database server was lost: ") + message);
        }
        if (!state)
            fail(err::CommandError, message);
        fail(pgNumberForState(QByteArray(state)), message);
    }

    // A connection the server ended while no transaction was open: made
    // again, and the statement may run once more.
    bool mayRunAgain(int attempt)
    {
        if (attempt > 0 || m_txOpen || !m_conn || PQstatus(m_conn) == CONNECTION_OK)
            return false;
        reconnect();
        return m_conn && PQstatus(m_conn) == CONNECTION_OK;
    }

    // Statements without values and results: transactions, settings, DDL.
    void simple(const QByteArray& sql)
    {
        requireConnection();
        endStreams(false);
        for (int attempt = 0;; ++attempt) {
            PgResultPtr r(PQexec(m_conn, sql.constData()));
            const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                return;
            if (mayRunAgain(attempt))
                continue;
            raise(r.get());
        }
    }
    void simple(const char* sql) { simple(QByteArray(sql)); }

    struct Prepared {
        QByteArray name;
        int params = 0;
    };

    PgResultPtr run(const QString& sql, const Binds& binds)
    {
        requireConnection();
        endStreams(onlyReads(sql));
        if (binds.empty() && !pgIsDml(sql)) {
            // Definitions and settings: no plan to keep, and a changed
            // structure makes the kept plans stale.
            PgResultPtr r;
            for (int attempt = 0;; ++attempt) {
                r.reset(PQexec(m_conn, sql.toUtf8().constData()));
                const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                    break;
                if (mayRunAgain(attempt))
                    continue;
                raise(r.get());
            }
            m_structureChanged = true;
            // The role the session works as is made again with the connection.
            const QString head = sql.trimmed().left(10).toUpper();
            if (head.startsWith(QLatin1String("SET ROLE")) || head.startsWith(QLatin1String("RESET ROLE")))
                m_roleStatement = sql.toUtf8();
            return r;
        }
        PgParams p;
        pgEncode(binds, p);
        for (int attempt = 0;; ++attempt) {
            const Prepared& s = prepared(sql, p);
            if (s.params != int(binds.size()))
                fail(err::BadArgument, QStringLiteral("%1 values for %2 places").arg(binds.size()).arg(s.params));
            PgResultPtr r(PQexecPrepared(m_conn, s.name.constData(), s.params, p.values.data(), p.lengths.data(),
                                         p.formats.data(), 0));
            const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                return r;
            // A plan made before another session changed the table: made
            // again once, where no transaction is spoilt by the failure.
            const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
            if (attempt == 0 && state && QByteArray(state) == "0A000" && !inTransaction()) {
                forget(sql, p);
                continue;
            }
            if (mayRunAgain(attempt))
                continue;
            raise(r.get());
        }
    }

    const Prepared& prepared(const QString& sql, const PgParams& p)
    {
        if (m_structureChanged) {
            if (!m_cache.empty())
                simple("DEALLOCATE ALL");
            m_cache.clear();
            m_structureChanged = false;
        }
        const QString key = sql + QChar(0x1f) + QString::fromLatin1(p.signature);
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return it->second;
        if (m_cache.size() >= 300) {
            simple("DEALLOCATE ALL");
            m_cache.clear();
        }
        int count = 0;
        const QByteArray text = pgNumberPlaces(sql, count).toUtf8();
        if (count != int(p.types.size()))
            fail(err::BadArgument, QStringLiteral("%1 values for %2 places").arg(p.types.size()).arg(count));
        Prepared s;
        s.name = QByteArray("qel_p" + QByteArray::number(g_pgStatementCounter.fetchAndAddRelaxed(1)));
        s.params = count;
        for (int attempt = 0;; ++attempt) {
            PgResultPtr r(PQprepare(m_conn, s.name.constData(), text.constData(), count, p.types.data()));
            if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK)
                break;
            if (mayRunAgain(attempt))
                continue;
            raise(r.get());
        }
        return m_cache.emplace(key, std::move(s)).first->second;
    }

    void forget(const QString& sql, const PgParams& p)
    {
        const QString key = sql + QChar(0x1f) + QString::fromLatin1(p.signature);
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            return;
        PgResultPtr r(PQexec(m_conn, QByteArray("DEALLOCATE " + it->second.name).constData()));
        m_cache.erase(it);
    }

    QStringList relations(const char* kinds)
    {
        QStringList out;
        ResultSet rs = query(QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c "
                                            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = current_schema() AND c.relkind IN (%1) ORDER BY c.relname")
                                 .arg(QLatin1String(kinds)),
                             {});
        // Names with capitals were made past the suite, which folds every
        // name it writes: it could not reach them. The server's own
        // relations (pg_backend.h) are no tables of the suite.
        for (const auto& row : rs.rows) {
            const QString name = row[0].toString();
            if (name == name.toLower() && !pg::isServerRelation(name))
                out << name;
        }
        return out;
    }

    // The declared types the session reads logical types from (the names of
    // the SQLite dialect).
    static QString declaredType(const QString& typeName, const QString& formatted)
    {
        if (typeName == QLatin1String("bool"))
            return QStringLiteral("BOOLEAN");
        if (typeName == QLatin1String("int2"))
            return QStringLiteral("SMALLINT");
        if (typeName == QLatin1String("int4"))
            return QStringLiteral("INTEGER");
        if (typeName == QLatin1String("int8"))
            return QStringLiteral("BIGINT");
        if (typeName == QLatin1String("float4"))
            return QStringLiteral("FLOAT");
        if (typeName == QLatin1String("float8"))
            return QStringLiteral("DOUBLE");
        if (typeName == QLatin1String("numeric") || typeName == QLatin1String("money"))
            return QStringLiteral("CURRENCY");
        if (typeName.startsWith(QLatin1String("timestamp")) || typeName == QLatin1String("date")
            || typeName == QLatin1String("time"))
            return QStringLiteral("DATETIME");
        if (typeName == QLatin1String("bytea"))
            return QStringLiteral("BLOB");
        // A user text column's domain (pg_dialect.cpp) carries its length.
        if (typeName.startsWith(QLatin1String("qel_text_")))
            return QStringLiteral("VARCHAR(%1)").arg(typeName.mid(9));
        if (typeName == QLatin1String("varchar") || typeName == QLatin1String("bpchar")) {
            const int open = formatted.indexOf(QLatin1Char('('));
            return open > 0 ? QStringLiteral("VARCHAR") + formatted.mid(open) : QStringLiteral("TEXT");
        }
        return QStringLiteral("TEXT");
    }

    // A value of a result as m_dialect.fromStorage makes it of pgValue's
    // QVariant: numbers and texts straight from their text form.
    Variant value(const PGresult* r, int row, int col, Oid oid, ColumnType type) const
    {
        if (PQgetisnull(r, row, col))
            return Variant::null();
        const char* s = PQgetvalue(r, row, col);
        switch (oid) {
        case kOidInt2:
        case kOidInt4:
        case kOidInt8:
        case kOidOid: return m_dialect.fromStoredInteger(std::strtoll(s, nullptr, 10), type);
        case kOidNumeric:
            if (pgLongNumeric(s, PQgetlength(r, row, col)))
                break;
            [[fallthrough]];
        case kOidFloat4:
        case kOidFloat8: return m_dialect.fromStoredDouble(pgDouble(s), type);
        case kOidBool:
        case kOidBytea:
        case kOidDate:
        case kOidTime:
        case kOidTimestamp:
        case kOidTimestampTz: break;
        default:
            if (type == ColumnType::Text || type == ColumnType::Memo)
                return Variant(QString::fromUtf8(s, PQgetlength(r, row, col)));
            break;
        }
        return m_dialect.fromStorage(pgValue(r, row, col, oid), type);
    }

    PgDialect m_dialect;
    PGconn* m_conn = nullptr;
    QString m_user;
    QString m_password;
    PgTarget m_target;
    QString m_location;
    QString m_lastDbName;
    bool m_readOnly = false;
    bool m_created = false;
    bool m_missing = false;
    bool m_structureChanged = false;
    bool m_txOpen = false;   // begin() ran, commit() or rollback() not yet
    QByteArray m_roleStatement;   // the last SET ROLE or RESET ROLE
    std::unordered_map<QString, Prepared> m_cache;
    std::vector<Stream*> m_streams;   // open streams
    Stream* m_waiting = nullptr;      // the one whose answer is still to come
};

}  // namespace

std::unique_ptr<PgBackend> makePostgresBackend()
{
    return std::make_unique<PgBackendImpl>();
}

}  // namespace qel::ds
