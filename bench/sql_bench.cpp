// Translation of a typical filtered SELECT (a list window's rows: the table's
// statement, the user's rights condition and filter ANDed to it, the order,
// the catalogue check) against executing the translated SQL on a 10,000-row
// SQLite table. The share that matters is reported as the counter
// "translate_%" of BM_TranslateShareOfExecution (goal: below 5); /0 scans the
// table, /1 reads one partner's rows through an index, /2 and /3 the same
// with the texts parsed once beforehand, /4 and /5 the same with the
// translations of texts seen before kept (TranslationCache, as the data
// server keeps them per connection). The measures hold each translation of
// the indexed read, fresh and kept, against executing it.
//
//   qel_sql_bench --profile N   builds the table, then translates the indexed
//                               read N times alone, for a profiler (callgrind
//                               --collect-atstart=no --toggle-collect='*translateMany*')
#include "measure.h"

#include "components/sql/sql.h"
#include "components/sql/sqliteext.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace qel;
using namespace qel::sql;

namespace {

const char* const kTable =
    "CREATE TABLE GDocument (ID COUNTER, RefType TEXT(30), DocNo TEXT(20), DocDate DATETIME, DealDate DATETIME, "
    "IDPartner LONG, IsCertified YESNO, TotalAmountBase CURRENCY, Notes MEMO)";

struct Fixture {
    sqlite3* db = nullptr;
    MemoryCatalog catalog;

    Fixture()
    {
        sqlite3_open(":memory:", &db);
        registerSqliteExtensions(db);
        const Statement create = Statement::parse(QString::fromLatin1(kTable), Dialect::Jet);
        catalog.apply(create);
        exec(create.toSql(Target::SQLite, &catalog));
        exec(Statement::parse(QStringLiteral("CREATE INDEX IDPartner ON GDocument (IDPartner)"), Dialect::Jet)
                 .toSql(Target::SQLite, &catalog));
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const Statement insert = Statement::parse(
            QStringLiteral("INSERT INTO GDocument (RefType, DocNo, DocDate, DealDate, IDPartner, IsCertified, "
                           "TotalAmountBase, Notes) VALUES ('SDInvoice', 'x', #1/1/2009#, #1/1/2009#, 1, False, 1, 'n')"),
            Dialect::Jet);
        const Emitted ins = insert.toSql(Target::SQLite, &catalog);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, ins.text.toUtf8().constData(), -1, &st, nullptr);
        static const char* const names[] = {"Õunamahl OÜ", "Apple Ltd", "Pear AS", "Smith & Co", "Ärikas"};
        for (int i = 0; i < 10000; ++i) {
            const QByteArray docNo = QByteArray::number(100000 + i);
            sqlite3_bind_text(st, 1, i % 3 ? "SDInvoice" : "PDInvoice", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, docNo.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, 39448 + i % 730);   // 2008 and 2009
            sqlite3_bind_double(st, 4, 39448 + i % 730);
            sqlite3_bind_int(st, 5, i % 50);
            sqlite3_bind_int(st, 6, i % 2);
            sqlite3_bind_double(st, 7, (i % 1000) * 1.25);
            sqlite3_bind_text(st, 8, names[i % 5], -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }

    ~Fixture() { sqlite3_close(db); }

    void exec(const Emitted& e)
    {
        sqlite3_exec(db, e.text.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// What the data server does for a list window: the table's statement, the
// user's rights condition and the typed filter ANDed to it, the order.
// With `indexed` the rights condition picks one partner through the index
// (200 of the 10,000 rows), the case where translation weighs most.
Emitted translate(const MemoryCatalog& catalog, bool indexed = false)
{
    Statement s = Statement::parse(QStringLiteral("SELECT * FROM GDocument"), Dialect::Jet);
    s.andWhere(Condition::parse(indexed ? QStringLiteral("IDPartner = 7") : QStringLiteral("IDPartner <> 7"), Dialect::Jet));
    s.andWhere(Condition::parse(QStringLiteral("RefType = 'SDInvoice' AND DocDate >= #3/1/2009# AND "
                                               "(Notes Like 'õun*' OR TotalAmountBase > 1000)"),
                                Dialect::Jet));
    s.setOrderBy(OrderBy::parse(QStringLiteral("DocDate DESC, DocNo"), Dialect::Jet));
    return std::move(s).toSql(Target::SQLite, &catalog);
}

// The same with the texts parsed once (a data server may keep the parsed
// statement of an object type and a user's filter between openings).
Emitted translatePreparsed(const MemoryCatalog& catalog, bool indexed)
{
    static const Statement base = Statement::parse(QStringLiteral("SELECT * FROM GDocument"), Dialect::Jet);
    static const Condition rights[2] = {Condition::parse(QStringLiteral("IDPartner <> 7"), Dialect::Jet),
                                        Condition::parse(QStringLiteral("IDPartner = 7"), Dialect::Jet)};
    static const Condition filter = Condition::parse(
        QStringLiteral("RefType = 'SDInvoice' AND DocDate >= #3/1/2009# AND (Notes Like 'õun*' OR TotalAmountBase > 1000)"),
        Dialect::Jet);
    static const OrderBy order = OrderBy::parse(QStringLiteral("DocDate DESC, DocNo"), Dialect::Jet);
    Statement s = base;
    s.andWhere(rights[indexed ? 1 : 0]);
    s.andWhere(filter);
    s.setOrderBy(order);
    return std::move(s).toSql(Target::SQLite, &catalog);
}

// The same through kept translations: the key holds every text and the
// target; a data server adds the user, his rights and the structure.
Emitted translateRemembered(const MemoryCatalog& catalog, bool indexed)
{
    static TranslationCache<Emitted> cache;
    static const QString base = QStringLiteral("SELECT * FROM GDocument");
    static const QString rights[2] = {QStringLiteral("IDPartner <> 7"), QStringLiteral("IDPartner = 7")};
    static const QString filter = QStringLiteral(
        "RefType = 'SDInvoice' AND DocDate >= #3/1/2009# AND (Notes Like 'õun*' OR TotalAmountBase > 1000)");
    static const QString order = QStringLiteral("DocDate DESC, DocNo");
    const QString key = TranslationCache<Emitted>::key({u"SQLite", base, rights[indexed ? 1 : 0], filter, order});
    if (const Emitted* e = cache.find(key))
        return *e;
    Emitted e = translate(catalog, indexed);
    cache.insert(key, e, std::size_t(e.text.size()));
    return e;
}

// Prepares, binds and reads every row and column, as the data server's fetch does.
int64_t execute(sqlite3* db, const Emitted& e)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = e.text.toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    const QVariantList values = e.bindValues();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (v.typeId() == QMetaType::QString) {
            const QByteArray t = v.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(st, i + 1, v.toDouble());
        } else {
            sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
    }
    int64_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            benchmark::DoNotOptimize(sqlite3_column_value(st, c));
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

void BM_TranslateFilteredSelect(benchmark::State& state)
{
    const MemoryCatalog& catalog = fixture().catalog;
    for (auto _ : state)
        benchmark::DoNotOptimize(translate(catalog));
}
BENCHMARK(BM_TranslateFilteredSelect);

void BM_ParseOnly(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(Statement::parse(QStringLiteral("SELECT * FROM GDocument"), Dialect::Jet));
        benchmark::DoNotOptimize(Condition::parse(QStringLiteral("RefType = 'SDInvoice' AND DocDate >= #3/1/2009# AND "
                                               "(Notes Like 'õun*' OR TotalAmountBase > 1000)"),
                                Dialect::Jet));
    }
}
BENCHMARK(BM_ParseOnly);

void BM_EmitOnly(benchmark::State& state)
{
    Statement s = Statement::parse(QStringLiteral("SELECT * FROM GDocument"), Dialect::Jet);
    s.andWhere(Condition::parse(QStringLiteral("IDPartner = 7"), Dialect::Jet));
    s.andWhere(Condition::parse(QStringLiteral("RefType = 'SDInvoice' AND DocDate >= #3/1/2009# AND "
                                               "(Notes Like 'õun*' OR TotalAmountBase > 1000)"),
                                Dialect::Jet));
    s.setOrderBy(OrderBy::parse(QStringLiteral("DocDate DESC, DocNo"), Dialect::Jet));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.toSql(Target::SQLite, &fixture().catalog));
}
BENCHMARK(BM_EmitOnly);

void BM_ExecuteFilteredSelect(benchmark::State& state)
{
    Fixture& f = fixture();
    const Emitted e = translate(f.catalog);
    int64_t rows = 0;
    for (auto _ : state)
        rows = execute(f.db, e);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ExecuteFilteredSelect);

void BM_TranslateShareOfExecution(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool indexed = (state.range(0) & 1) != 0;
    const bool preparsed = (state.range(0) & 2) != 0;
    const bool remembered = (state.range(0) & 4) != 0;
    using clock = std::chrono::steady_clock;
    clock::duration translating{};
    clock::duration executing{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        const Emitted e = remembered ? translateRemembered(f.catalog, indexed)
            : preparsed              ? translatePreparsed(f.catalog, indexed)
                                     : translate(f.catalog, indexed);
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(execute(f.db, e));
        const auto t2 = clock::now();
        translating += t1 - t0;
        executing += t2 - t1;
    }
    state.counters["translate_%"] = 100.0 * double(translating.count()) / double(executing.count());
}
BENCHMARK(BM_TranslateShareOfExecution)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5);

// The sides of the measures: the indexed read translated afresh, translated
// through the kept translations, and executed.
void translateIndexed(benchmark::State& state, bool remembered)
{
    const MemoryCatalog& catalog = fixture().catalog;
    for (auto _ : state)
        benchmark::DoNotOptimize(remembered ? translateRemembered(catalog, true) : translate(catalog, true));
}

void executeIndexed(benchmark::State& state)
{
    Fixture& f = fixture();
    const Emitted e = translate(f.catalog, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(execute(f.db, e));
}

// A select list of the source dialects' functions (dates, texts, numbers,
// conversions, aggregates), parsed and translated for each target: the
// weight of the function table's look-ups in parsing, analysis and emission.
void BM_TranslateFunctions(benchmark::State& state)
{
    const Target target = state.range(0) ? Target::PostgreSQL : Target::SQLite;
    const QString text = QStringLiteral(
        "SELECT IIf(IsNull(Notes), '', Left(Notes, 3)) AS a, Nz(TotalAmountBase, 0) AS b, "
        "DateAdd('m', 1, DocDate) AS c, Year(DocDate) AS d, DateDiff('d', DocDate, DealDate) AS e, "
        "Format(DocDate, 'yyyy-mm-dd') AS f, Round(TotalAmountBase, 2) AS g, UCase(Trim(DocNo)) AS h, "
        "Mid(DocNo, 2, 3) AS i, InStr(DocNo, '1') AS j, CLng(IDPartner) AS k, CStr(IDPartner) AS l, "
        "Int(TotalAmountBase) AS m, Len(RefType) AS n, Replace(Notes, 'a', 'b') AS o "
        "FROM GDocument WHERE Month(DocDate) = 3 AND Val(DocNo) > 100");
    const Statement s = Statement::parse(text, Dialect::Jet);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Statement::parse(text, Dialect::Jet));
        benchmark::DoNotOptimize(s.toSql(target, &fixture().catalog));
    }
}
BENCHMARK(BM_TranslateFunctions)->Arg(0)->Arg(1);

// A condition of n OR terms, parsed and translated: the time grows with n,
// not with its square (the tests check the rows of such chains and that no
// step recurses once per term).
void BM_TranslateLongChain(benchmark::State& state)
{
    const int n = int(state.range(0));
    QString text = QStringLiteral("IDPartner = 0");
    for (int i = 1; i < n; ++i)
        text += QStringLiteral(" OR IDPartner = ") + QString::number(i);
    for (auto _ : state) {
        Statement s = Statement::parse(QStringLiteral("SELECT * FROM GDocument"), Dialect::Jet);
        s.andWhere(Condition::parse(text, Dialect::Jet));
        benchmark::DoNotOptimize(s.toSql(Target::SQLite, &fixture().catalog));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_TranslateLongChain)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// N first translations of the indexed read, the part a profiler looks at.
[[gnu::noinline]] std::size_t translateMany(const MemoryCatalog& catalog, int n)
{
    std::size_t length = 0;
    for (int i = 0; i < n; ++i)
        length += std::size_t(translate(catalog, true).text.size());
    return length;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--profile") == 0) {
        const MemoryCatalog& catalog = fixture().catalog;
        std::printf("%zu\n", translateMany(catalog, std::atoi(argv[2])));
        return 0;
    }
    qelbench::timed("IndexedRead/Translate", translateIndexed, false)->Unit(benchmark::kMicrosecond);
    qelbench::timed("IndexedRead/TranslateKept", translateIndexed, true)->Unit(benchmark::kMicrosecond);
    qelbench::timed("IndexedRead/Execute", executeIndexed)->Unit(benchmark::kMicrosecond);
    qelbench::addMeasure({"First translation of an indexed 200-row read (share of executing it)", 0.05,
                          "IndexedRead/Translate", "IndexedRead/Execute"});
    qelbench::addMeasure({"Kept translation of an indexed 200-row read (share of executing it)", 0.05,
                          "IndexedRead/TranslateKept", "IndexedRead/Execute"});
    return qelbench::runMeasures(argc, argv);
}
