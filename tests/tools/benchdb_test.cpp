// The bench database: the rows follow from size and seed alone, fill each
// table as asked, spread over the years, refer to rows that exist, and a
// small one built through the data server holds exactly them.
#include "benchdb/benchbuild.h"

#include "support/raw_db.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

namespace {

using namespace qel;
using namespace qel::benchdb;

QByteArray digest(const std::vector<TableData>& tables)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TableData& t : tables)
        hash.addData(t.toText().toUtf8());
    return hash.result();
}

const TableData& tableOf(const std::vector<TableData>& tables, const char* name)
{
    for (const TableData& t : tables)
        if (t.table == QLatin1String(name))
            return t;
    static const TableData none;
    ADD_FAILURE() << "no table " << name;
    return none;
}

BenchSize small(uint64_t seed)
{
    BenchSize s;
    s.articles = 50;
    s.companies = 30;
    s.documentRows = 400;
    s.years = 3;
    s.seed = seed;
    return s;
}

TEST(BenchData, TheSameSizeAndSeedGiveTheSameRows)
{
    EXPECT_EQ(digest(benchTables(small(7))), digest(benchTables(small(7))));
    EXPECT_NE(digest(benchTables(small(7))), digest(benchTables(small(8))));
    BenchSize more = small(7);
    more.documentRows = 401;
    EXPECT_NE(digest(benchTables(small(7))), digest(benchTables(more)));
}

// The rows the generator has always given for a small company: the cached
// bench databases are named by this digest (bench/size_bench.cpp), so rows
// that change must change their name too.
TEST(BenchData, TheRowsAreTheOnesTheCachedDatabasesHold)
{
    BenchSize s;
    s.articles = 20;
    s.companies = 20;
    s.documentRows = 200;
    EXPECT_EQ(digest(benchTables(s)).toHex().left(12), QByteArray("ba6209fb83b7"));
}

// A slice at a time, the rows are those of the whole run: the same tables
// in the same order, each table's slices joined giving its rows, no slice
// over its size but for one document's rows, and the same counts.
TEST(BenchData, SlicesJoinedAreTheWholeRun)
{
    const struct {
        int articles, companies, rows, slice;
    } cases[] = {{50, 30, 400, 1}, {50, 30, 400, 7}, {50, 30, 400, 64}, {5, 5, 0, 3}, {20, 10, 999, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, slices of " << c.slice);
        BenchSize s = small(9);
        s.articles = c.articles;
        s.companies = c.companies;
        s.documentRows = c.rows;
        BenchCounts whole;
        const std::vector<TableData> tables = benchTables(s, &whole);
        BenchSlices slices(s, c.slice);
        std::vector<TableData> joined;
        TableData slice;
        while (slices.next(&slice)) {
            EXPECT_LE(slice.rows.size(), std::size_t(c.slice + 8)) << slice.table.toStdString();
            if (!joined.empty() && joined.back().table == slice.table)
                joined.back().rows.insert(joined.back().rows.end(), slice.rows.begin(), slice.rows.end());
            else
                joined.push_back(slice);
        }
        ASSERT_EQ(joined.size(), tables.size());
        for (std::size_t i = 0; i < tables.size(); ++i)
            EXPECT_EQ(joined[i].toText(), tables[i].toText()) << tables[i].table.toStdString();
        const BenchCounts& n = slices.counts();
        EXPECT_EQ(std::vector<int>({n.articles, n.companies, n.invoices, n.invoiceRows, n.movements, n.movementRows,
                                    n.payments}),
                  std::vector<int>({whole.articles, whole.companies, whole.invoices, whole.invoiceRows,
                                    whole.movements, whole.movementRows, whole.payments}));
    }
}

TEST(BenchData, EachTableHoldsWhatTheSizeAsks)
{
    const struct {
        int articles, companies, rows, years;
    } cases[] = {{50, 30, 400, 3}, {1, 1, 1, 1}, {20, 10, 999, 10}, {5, 5, 0, 2}};
    for (const auto& c : cases) {
        BenchSize s;
        s.articles = c.articles;
        s.companies = c.companies;
        s.documentRows = c.rows;
        s.years = c.years;
        BenchCounts n;
        const std::vector<TableData> t = benchTables(s, &n);
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(tableOf(t, "GRArticle").rows.size(), std::size_t(c.articles));
        EXPECT_EQ(tableOf(t, "GRCompany").rows.size(), std::size_t(c.companies));
        EXPECT_EQ(tableOf(t, "SDInvoiceRow").rows.size(), std::size_t(c.rows));
        EXPECT_EQ(n.invoiceRows, c.rows);
        EXPECT_EQ(tableOf(t, "SDInvoice").rows.size(), std::size_t(n.invoices));
        EXPECT_GE(n.invoices, (c.rows + 8) / 9);
        EXPECT_EQ(tableOf(t, "VDBank").rows.size(), std::size_t(n.payments));
        EXPECT_EQ(tableOf(t, "VDVoucherRow").rows.size(), std::size_t(n.payments));
        EXPECT_EQ(tableOf(t, "DDMovement").rows.size(), std::size_t(c.rows / 20));
        EXPECT_EQ(tableOf(t, "DDStoreDRow").rows.size(), std::size_t(n.movementRows));
    }
}

// Every invoice lies in the years asked, the first year and the last both
// hold invoices, the dates never go back, and the rows' links lead to rows
// of the generated tables.
TEST(BenchData, InvoicesSpanTheYearsAndLinkToTheirRows)
{
    BenchSize s = small(3);
    s.documentRows = 2000;
    const std::vector<TableData> t = benchTables(s);
    const TableData& invoices = tableOf(t, "SDInvoice");
    QString previous;
    QSet<QString> numbers;
    QSet<int> years;
    for (const TableRow& r : invoices.rows) {
        const QString date = r.cells[1];
        EXPECT_GE(date, previous);
        previous = date;
        years.insert(QDate::fromString(date, Qt::ISODate).year());
        numbers.insert(r.cells[0]);
    }
    EXPECT_EQ(years, (QSet<int>{2022, 2023, 2024}));
    EXPECT_EQ(numbers.size(), qsizetype(invoices.rows.size()));
    QSet<QString> articles;
    for (const TableRow& r : tableOf(t, "GRArticle").rows)
        articles.insert(r.cells[0]);
    for (const TableRow& r : tableOf(t, "SDInvoiceRow").rows) {
        EXPECT_TRUE(numbers.contains(r.cells[0])) << r.cells[0].toStdString();
        EXPECT_TRUE(articles.contains(r.cells[2])) << r.cells[2].toStdString();
    }
    for (const TableRow& r : tableOf(t, "VDVoucherRow").rows)
        EXPECT_TRUE(numbers.contains(r.cells[2])) << r.cells[2].toStdString();
}

// Built through the data server on the demo database: the rows are there
// with their links, the totals agree with the rows, and a database file
// already there is refused.
TEST(BenchDatabase, ASmallOneHoldsTheGeneratedRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("bench.sqlite"));
    const BenchCounts n = buildBenchDatabase(file, small(11));
    const auto value = [&](const char* sql) {
        const std::vector<rawdb::Row> rows = rawdb::sqlite(file, QString::fromLatin1(sql));
        return rows.empty() || rows.front().empty() ? QString() : rawdb::textOf(rows.front().front());
    };
    EXPECT_EQ(value("SELECT COUNT(*) FROM GRArticle WHERE Code LIKE 'A%' AND LENGTH(Code) = 8"), QString::number(n.articles));
    EXPECT_EQ(value("SELECT COUNT(*) FROM GRCompany WHERE Code LIKE 'C%' AND LENGTH(Code) = 8"), QString::number(n.companies));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SDInvoice WHERE DocNo LIKE 'BS-%'"), QString::number(n.invoices));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SDInvoiceRow R JOIN SDInvoice I ON I.ID = R.IDSDInvoice "
                    "JOIN GRArticle A ON A.ID = R.IDGRArticle WHERE I.DocNo LIKE 'BS-%'"),
              QString::number(n.invoiceRows));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SDInvoice I WHERE I.DocNo LIKE 'BS-%' AND ABS(I.TotalAmount - "
                    "(SELECT SUM(R.Amount + R.VatAmount) FROM SDInvoiceRow R WHERE R.IDSDInvoice = I.ID)) > 0.011"),
              QStringLiteral("0"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM VDVoucherRow V JOIN VDVoucher B ON B.ID = V.IDVDVoucher "
                    "JOIN SDInvoice I ON I.ID = V.IDSourceDoc WHERE B.DocNo LIKE 'BB-%' AND B.DocName = 'VDBank'"),
              QString::number(n.payments));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DDStoreDRow R JOIN DDMovement M ON M.ID = R.IDGDocument "
                    "WHERE M.DocNo LIKE 'BM-%'"),
              QString::number(n.movementRows));
    EXPECT_THROW(buildBenchDatabase(file, small(11)), Error);
}

}  // namespace
