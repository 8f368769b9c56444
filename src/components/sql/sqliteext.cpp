// The collation and functions registered on SQLite connections. They call
// the same runtime as the in-memory evaluator, so both answer alike.
//
// The same source builds the loadable extension qelsqlite (QEL_SQLITE_LOADABLE,
// see CMakeLists.txt) that other SQLite programs (the sqlite3 shell) load to
// read a database of the suite: there every sqlite3_* call goes through the
// routines the loading program hands over, and the code lives in a namespace
// of its own so that it never meets the in-process copy.
#include "components/sql/sqliteext.h"

#include "components/sql/ast.h"
#include "components/sql/functions.h"
#include "components/sql/runtime.h"

#include "platform/error.h"

#ifdef QEL_SQLITE_LOADABLE
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1
#define QEL_SQLITE_NAMESPACE qel::sql::loadable
#else
#include <sqlite3.h>
#define QEL_SQLITE_NAMESPACE qel::sql
#endif

#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QEL_SQLITE_NAMESPACE {

using namespace qel::sql::detail;

namespace {

int collateNoCase(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QStringView va(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView vb(static_cast<const char16_t*>(b), lenB / 2);
    return compareText(va, vb);
}

// The same collation over the database's own UTF-8 texts: while both go on
// in ASCII they are compared byte by byte with the letters folded, as
// compareText folds them; from the first byte beyond ASCII on, the texts are
// compared whole through compareText. A sort or an index walk then converts
// no text (most keys are ASCII).
int collateNoCaseUtf8(void*, int lenA, const void* a, int lenB, const void* b)
{
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : int(c); };
    const int n = std::min(lenA, lenB);
    for (int i = 0; i < n; ++i) {
        if (pa[i] >= 0x80 || pb[i] >= 0x80) {
            const QString ta = QString::fromUtf8(static_cast<const char*>(a), lenA);
            const QString tb = QString::fromUtf8(static_cast<const char*>(b), lenB);
            return compareText(ta, tb);
        }
        const int d = fold(pa[i]) - fold(pb[i]);
        if (d != 0)
            return d < 0 ? -1 : 1;
    }
    return lenA == lenB ? 0 : (lenA < lenB ? -1 : 1);
}

// A stored value as a Variant; `type` says how to read numbers (dates are
// stored as day counts, Booleans as 0/1).
Variant fromSqlite(sqlite3_value* v, ValueType type = ValueType::Unknown)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return Variant::null();
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (type == ValueType::Date)
            return Variant::fromDate(linearToOle(double(i)));
        if (type == ValueType::Boolean)
            return Variant(i != 0);
        if (type == ValueType::Currency)
            return Variant::fromCurrencyRaw(int64_t(i) * Currency::Scale);
        if (i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max())
            return Variant(int(i));
        return Variant(double(i));
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (type == ValueType::Date)
            return Variant::fromDate(linearToOle(d));
        if (type == ValueType::Boolean)
            return Variant(d != 0);
        if (type == ValueType::Currency)
            return Variant(Variant(d).toCurrency());
        return Variant(d);
    }
    case SQLITE_TEXT: {
        const void* p = sqlite3_value_text16(v);
        const int bytes = sqlite3_value_bytes16(v);
        return Variant(QString(reinterpret_cast<const QChar*>(p), bytes / 2));
    }
    case SQLITE_BLOB: {
        const void* p = sqlite3_value_blob(v);
        const int bytes = sqlite3_value_bytes(v);
        return Variant(QByteArray(static_cast<const char*>(p), bytes));
    }
    default: return Variant::null();
    }
}

void toSqlite(sqlite3_context* ctx, const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null: sqlite3_result_null(ctx); return;
    case Variant::Kind::Boolean: sqlite3_result_int(ctx, v.toBool() ? 1 : 0); return;
    case Variant::Kind::Byte:
    case Variant::Kind::Integer:
    case Variant::Kind::Long: sqlite3_result_int64(ctx, v.toLong()); return;
    case Variant::Kind::Single:
    case Variant::Kind::Double: sqlite3_result_double(ctx, v.toDouble()); return;
    case Variant::Kind::Currency: sqlite3_result_double(ctx, double(v.toCurrency().raw) / double(Currency::Scale)); return;
    case Variant::Kind::Date: sqlite3_result_double(ctx, oleToLinear(v.toDate())); return;
    case Variant::Kind::String: {
        const QString& s = v.stringRef();
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    case Variant::Kind::ByteArray: {
        const QByteArray& b = v.byteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: sqlite3_result_error(ctx, "qel: the value cannot be stored", -1); return;
    }
}

// A function of the function table (sqlite3_user_data: its row) through its
// evaluation: the row's SqliteFn says which arguments are dates, which gives
// argument 0's type and which the intResult; with FnInterval the interval's
// number comes first.
void callFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const FnRow& row = *static_cast<const FnRow*>(sqlite3_user_data(ctx));
    const SqliteFn& def = row.sqliteFn;
    try {
        std::vector<Variant> args;
        args.reserve(std::size_t(argc));
        ValueType firstType = ValueType::Unknown;
        if (def.typeArg >= 0 && def.typeArg < argc)
            firstType = ValueType(sqlite3_value_int(argv[def.typeArg]));
        Interval interval = Interval::None;
        bool intResult = false;
        int first = 0;
        if (row.has(FnInterval)) {
            interval = Interval(sqlite3_value_int(argv[0]));
            first = 1;
        }
        for (int i = first; i < argc; ++i) {
            if (i == def.typeArg)
                continue;
            if (i == def.intResultArg) {
                intResult = sqlite3_value_int(argv[i]) != 0;
                continue;
            }
            ValueType t = ValueType::Unknown;
            if (def.dateArgs & (1u << unsigned(i)))
                t = ValueType::Date;
            else if (i == first && firstType != ValueType::Unknown)
                t = firstType;
            args.push_back(fromSqlite(argv[i], t));
        }
        toSqlite(ctx, callBuiltin(row.fn, interval, intResult, args));
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    } catch (...) {
        sqlite3_result_error(ctx, "qel: internal error", -1);
    }
}

void likeFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const Dialect dialect = sqlite3_value_int(argv[2]) == 2 ? Dialect::TSql : Dialect::Jet;
        // A text is read as the database holds it, without a conversion
        // through a Variant for every row (a short plain text without an
        // allocation either); numbers and dates as their text.
        QString value;
        QVarLengthArray<char16_t, 256> plain;
        QStringView text;
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            const auto* bytes = sqlite3_value_text(argv[0]);
            const int n = sqlite3_value_bytes(argv[0]);
            bool ascii = n <= 256;
            for (int i = 0; ascii && i < n; ++i)
                ascii = bytes[i] < 0x80;
            if (ascii) {
                plain.resize(n);
                std::copy(bytes, bytes + n, plain.data());
                text = QStringView(plain.data(), n);
            } else {
                value = QString::fromUtf8(reinterpret_cast<const char*>(bytes), n);
                text = value;
            }
        } else {
            value = textOf(fromSqlite(argv[0]));
            text = value;
        }
        // A constant pattern is parsed once per statement.
        auto* cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
        if (!cached) {
            const QString pattern = textOf(fromSqlite(argv[1]));
            auto* parsed = new LikePattern(LikePattern::parse(pattern, dialect));
            sqlite3_set_auxdata(ctx, 1, parsed, [](void* p) { delete static_cast<LikePattern*>(p); });
            cached = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 1));
            if (!cached) {
                sqlite3_result_int(ctx, LikePattern::parse(pattern, dialect).matches(text) ? 1 : 0);
                return;
            }
        }
        sqlite3_result_int(ctx, cached->matches(text) ? 1 : 0);
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    } catch (...) {
        sqlite3_result_error(ctx, "qel: internal error", -1);
    }
}

// "&": every argument as text, Null as "".
void concatFn(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        QString out;
        for (int i = 0; i < argc; ++i)
            out += textOf(fromSqlite(argv[i]));
        sqlite3_result_text16(ctx, out.utf16(), int(out.size() * 2), SQLITE_TRANSIENT);
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
}

void arithmeticFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const Op op = *static_cast<const Op*>(sqlite3_user_data(ctx));
    try {
        toSqlite(ctx, arithmetic(op, fromSqlite(argv[0]), fromSqlite(argv[1])));
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
}

// qel_round(x, decimals, awayFromZero)
void roundFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        const Variant args[2] = {fromSqlite(argv[0]), fromSqlite(argv[1])};
        const Fn fn = sqlite3_value_int(argv[2]) ? Fn::RoundAway : Fn::Round;
        toSqlite(ctx, callBuiltin(fn, Interval::None, false, args));
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
}

// qel_cast(x, sourceType, kind, scale): CAST and CONVERT.
void castFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        ColumnType type;
        type.kind = ColumnType::Kind(sqlite3_value_int(argv[2]));
        type.scale = sqlite3_value_int(argv[3]);
        toSqlite(ctx, castValue(type, fromSqlite(argv[0], ValueType(sqlite3_value_int(argv[1])))));
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
}

// qel_datetext(date, style): CONVERT of a date to text in a style (a text
// stays as it is); qel_todate(text, style): a text read as a date in the
// style, Null when it is none.
void dateTextFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        const int style = sqlite3_value_int(argv[1]);
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        ColumnType text;
        toSqlite(ctx, castValue(text, fromSqlite(argv[0], ValueType::Date), style));
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
}

void toDateFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        ColumnType date;
        date.kind = ColumnType::Date;
        toSqlite(ctx, castValue(date, Variant(textOf(fromSqlite(argv[0]))), sqlite3_value_int(argv[1])));
    } catch (const qel::Error& e) {
        const QByteArray msg = e.description().toUtf8();
        sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
    }
}

const Op kIntDiv = Op::IntDiv;
const Op kMod = Op::Mod;

// Whether the suite's own work writes (the data server's count of it; none
// for any other program, which the closed periods' triggers then hold).
void systemWorkFn(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto* count = static_cast<const int*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, count && *count > 0 ? 1 : 0);
}

}  // namespace

int registerSystemWork(sqlite3* db, const int* count)
{
    return sqlite3_create_function_v2(db, "qel_system_work", 0, SQLITE_UTF8, const_cast<int*>(count), systemWorkFn,
                                      nullptr, nullptr, nullptr);
}

int registerSqliteExtensions(sqlite3* db)
{
    if (!db)
        return SQLITE_MISUSE;
    int rc = sqlite3_create_collation_v2(db, "QELNOCASE", SQLITE_UTF16, nullptr, collateNoCase, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "QELNOCASE", SQLITE_UTF8, nullptr, collateNoCaseUtf8, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    for (const FnRow& row : fnRows()) {
        const SqliteFn& def = row.sqliteFn;
        if (!def.name)
            continue;
        const int flags = SQLITE_UTF8 | (row.has(FnVolatile) ? 0 : SQLITE_DETERMINISTIC);
        for (int n = def.minArgs; n <= def.maxArgs; ++n) {
            rc = sqlite3_create_function_v2(db, def.name, n, flags, const_cast<FnRow*>(&row), callFn, nullptr, nullptr,
                                            nullptr);
            if (rc != SQLITE_OK)
                return rc;
        }
    }
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    rc = sqlite3_create_function_v2(db, "qel_like", 3, det, nullptr, likeFn, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_concat", -1, det, nullptr, concatFn, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_intdiv", 2, det, const_cast<Op*>(&kIntDiv), arithmeticFn, nullptr,
                                        nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_mod", 2, det, const_cast<Op*>(&kMod), arithmeticFn, nullptr, nullptr,
                                        nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_round", 3, det, nullptr, roundFn, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_cast", 4, det, nullptr, castFn, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_datetext", 2, det, nullptr, dateTextFn, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "qel_todate", 2, det, nullptr, toDateFn, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = registerSystemWork(db, nullptr);
    return rc;
}

}  // namespace QEL_SQLITE_NAMESPACE

#ifdef QEL_SQLITE_LOADABLE
// The entry point SQLite looks for in "qelsqlite.so" (".load qelsqlite").
extern "C" __attribute__((visibility("default"))) int sqlite3_qelsqlite_init(sqlite3* db, char** error,
                                                                            const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = qel::sql::loadable::registerSqliteExtensions(db);
    if (rc != SQLITE_OK && error)
        *error = sqlite3_mprintf("qelsqlite: the collation and functions cannot be registered (%d)", rc);
    return rc;
}
#endif
