// The bench database grown from a demo database on either kind (an SQLite
// file, a database on the test run's PostgreSQL cluster): the generated rows
// are there as generated, with their links, and a database that was grown
// already, or is no demo, is refused and left as it was.
#include "demo_on_server.h"
#include "pg_server.h"
#include "raw_db.h"
#include "support/qstring_print.h"

#include "benchdb/benchbuild.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/templatebuild.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

using namespace qel;
using namespace qel::benchdb;

BenchSize small()
{
    BenchSize s;
    s.articles = 40;
    s.companies = 25;
    s.documentRows = 300;
    s.years = 2;
    s.seed = 5;
    return s;
}

class BenchServerTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ds::registerComponents();
        if (onServer()) {
            const pgtest::Cluster& c = pgtest::cluster();
            if (!c.ok)
                GTEST_SKIP() << c.why.toStdString();
            pgtest::cleanCluster();
        }
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        rawdb::closeServers();
        if (onServer() && pgtest::cluster().ok)
            pgtest::cleanCluster();
    }
    bool onServer() const { return GetParam() == ds::dbkind::PostgreSQL; }

    // A fresh demo database; its data source. The first is the one query
    // reads; a second is read by query(sql, 1).
    QString demo()
    {
        const QString name = QStringLiteral("bench%1").arg(m_databases.size());
        if (onServer()) {
            m_databases << pgtest::demoCopyOnServer(QStringLiteral("qeltmpl_benchdemo"), name);
            return pgtest::serverPrefix() + m_databases.back();
        }
        m_databases << m_dir.filePath(name + QStringLiteral(".sqlite"));
        createDemoDatabase(m_databases.back(), ds::dbkind::SQLite);
        return m_databases.back();
    }
    std::vector<rawdb::Row> query(const QString& sql, int which = 0) const
    {
        return onServer() ? rawdb::serverQuery(m_databases[which], sql) : rawdb::sqlite(m_databases[which], sql);
    }
    QString value(const QString& sql) const
    {
        const std::vector<rawdb::Row> rows = query(sql);
        return rows.empty() || rows.front().empty() ? QString() : rawdb::textOf(rows.front().front());
    }
    // Number, partner and total of the bench invoices, in number order.
    QStringList invoices() const
    {
        QStringList out;
        for (const rawdb::Row& r : query(QStringLiteral("SELECT I.DocNo, C.Code, I.TotalAmount FROM SDInvoice I "
                                                        "JOIN GRCompany C ON C.ID = I.IDPartner "
                                                        "WHERE I.DocNo LIKE 'BS-%' ORDER BY I.DocNo")))
            out << r[0].toString() + QLatin1Char('|') + r[1].toString() + QLatin1Char('|')
                       + QString::number(r[2].toDouble(), 'f', 2);
        return out;
    }

    QTemporaryDir m_dir;
    QStringList m_databases;   // SQLite: files; PostgreSQL: database names
};

TEST_P(BenchServerTest, TheDemoGrowsByExactlyTheGeneratedRows)
{
    const QString source = demo();
    const BenchCounts n = growDemoDatabase(source, GetParam(), small());

    QStringList generated;
    for (const TableData& t : benchTables(small()))
        if (t.table == QLatin1String("SDInvoice"))
            for (const TableRow& r : t.rows)
                generated << r.cells[0] + QLatin1Char('|') + r.cells[3] + QLatin1Char('|') + r.cells[11];
    EXPECT_EQ(invoices(), generated);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE Code LIKE 'A%' AND LENGTH(Code) = 8")),
              QString::number(n.articles));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow R JOIN SDInvoice I ON I.ID = R.IDSDInvoice "
                                   "JOIN GRArticle A ON A.ID = R.IDGRArticle WHERE I.DocNo LIKE 'BS-%'")),
              QString::number(n.invoiceRows));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VDVoucherRow V JOIN SDInvoice I ON I.ID = V.IDSourceDoc "
                                   "JOIN VDVoucher B ON B.ID = V.IDVDVoucher WHERE B.DocNo LIKE 'BB-%'")),
              QString::number(n.payments));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DDStoreDRow R JOIN DDMovement M ON M.ID = R.IDGDocument "
                                   "WHERE M.DocNo LIKE 'BM-%'")),
              QString::number(n.movementRows));
}

// Written a few rows at a time by the bench writer, the database holds what
// the template builder writes of the whole run at once: every column of
// every table the rows go to, IDs and links included.
TEST_P(BenchServerTest, SlicesWriteWhatTheTemplateBuilderWritesWhole)
{
    const QString sliced = demo();
    const QString whole = demo();
    growDemoDatabase(sliced, GetParam(), small(), 7);
    {
        ds::ServerPtr server = ds::QELServ::create();
        const DemoUser& admin = demoUsers().front();
        server->Connect(whole, QString::fromLatin1(admin.name), QString::fromLatin1(admin.password), false,
                        GetParam());
        applyTableData(*server, benchTables(small()));
        server->Disconnect();
    }
    const char* const tables[] = {"GRArticle", "GRCompany",   "GDocument",  "SDInvoice",   "SDInvoiceRow",
                                  "DDMovement", "DDStoreDRow", "VDVoucher", "VDVoucherRow"};
    for (const char* table : tables) {
        const auto text = [&](int which) {
            QStringList lines;
            for (const rawdb::Row& row : query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(table)),
                                               which)) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << rawdb::textOf(v);
                lines << cells.join(QLatin1Char('|'));
            }
            return lines;
        };
        const QStringList rows = text(1);
        EXPECT_GT(rows.size(), 20) << table;
        EXPECT_EQ(text(0), rows) << table;
    }
}

// A register that the last tables' rows name is not there: the error names
// it, the rows of every slice written before are gone with the transaction,
// and once the register is back the database grows.
TEST_P(BenchServerTest, AFailureLateLeavesNoBenchRows)
{
    const QString source = demo();
    const auto exec = [&](const QString& sql) {
        if (onServer())
            rawdb::serverExec(m_databases[0], sql);
        else
            rawdb::sqlite(m_databases[0], sql);
    };
    exec(QStringLiteral("UPDATE GRDocType SET Code = 'XBIN' WHERE Code = 'BIN'"));
    try {
        growDemoDatabase(source, GetParam(), small(), 7);
        ADD_FAILURE() << "grown without the payments' document type";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("VDBank"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QLatin1String("BIN"))) << e.description().toStdString();
    }
    const QString articles = QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE Code LIKE 'A%' AND LENGTH(Code) = 8");
    EXPECT_EQ(value(articles), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo LIKE 'BS-%'")), QStringLiteral("0"));
    exec(QStringLiteral("UPDATE GRDocType SET Code = 'BIN' WHERE Code = 'XBIN'"));
    const BenchCounts n = growDemoDatabase(source, GetParam(), small(), 7);
    EXPECT_EQ(value(articles), QString::number(n.articles));
}

TEST_P(BenchServerTest, AGrownDatabaseIsNotGrownTwice)
{
    const QString source = demo();
    growDemoDatabase(source, GetParam(), small());
    const QString before = value(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow"));
    BenchSize other = small();
    other.seed = 6;
    EXPECT_THROW(growDemoDatabase(source, GetParam(), other), Error);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), before);
}

// A database of the suite that is no demo, though its administrator logs on
// as the demo's: refused before anything is written.
TEST(BenchDemo, ADatabaseThatIsNoDemoIsRefused)
{
    ds::registerComponents();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("plain.sqlite"));
    createDatabaseFromTemplate(file, ds::dbkind::SQLite, QStringLiteral("Admin"), QStringLiteral("demo"));
    EXPECT_THROW(growDemoDatabase(file, ds::dbkind::SQLite, small()), Error);
    const std::vector<rawdb::Row> rows =
        rawdb::sqlite(file, QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE Code LIKE 'A0%'"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rawdb::textOf(rows.front().front()), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Backends, BenchServerTest,
                         ::testing::Values(int(ds::dbkind::SQLite), int(ds::dbkind::PostgreSQL)),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == ds::dbkind::PostgreSQL ? "PostgreSQL" : "SQLite");
                         });

}  // namespace
