// Plug-ins as outside programs against the same work done in place:
//   - a search of a 100,000-row price file through the kept qel-csv-articles
//     process (started and the file read before the timing; that first
//     search is reported apart) against one plain loop that reads the file
//     and matches every row (goal 1.5);
//   - an import of 10,000 article rows through qel-table-files against the
//     table-data import of the same file (goal 1.3), on new SQLite databases.
#include "bench_support.h"
#include "measure.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/plugindescriptor.h"
#include "shared/pluginobject.h"
#include "shared/tabledata.h"
#include "shared/templatebuild.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

namespace {

// Builds the test data once in a temporary directory and runs two pairs of timed functions on it,
// each pair doing one job through a plug-in and directly. The fixture lives on the stack of main
// and is reached through a global pointer, which must be set before a benchmark runs. Both
// searches share the price file, and both imports share the row file but get a new database each
// round. The search plug-in is held in a second global across rounds, while the import plug-in is
// built anew inside each timed round.
constexpr int kPriceRows = 100000;
constexpr int kImportRows = 10000;
// Matches exactly one generated row: "Claw hammer 4711" ends in "hammer 4711", but "Claw hammer
// 14711" does not. Both searches treat a count other than 1 as an error, so keep this in step with
// the name pattern and the literal in searchPlain.
const QString kCondition = QStringLiteral("NAME LIKE '*hammer 4711'");

struct Fixture {
    QTemporaryDir dir;
    QString plugIns;     // the descriptor of the price-file source and its prices
    QString dataFile;    // the rows to import
    int made = 0;

    Fixture()
    {
        plugIns = dir.filePath(QStringLiteral("plugins"));
        QDir().mkpath(plugIns + QStringLiteral("/prices"));
        // The link puts the program under its own name beside the descriptor that names it,
        // without copying it.
        QFile::link(QStringLiteral(QEL_SHIPPED_PLUGINS "/qel-csv-articles"), plugIns + QStringLiteral("/qel-csv-articles"));
        write(plugIns + QStringLiteral("/bench.qelplugin"),
              "[Plugin]\r\nName=bench\r\nKind=5\r\nTypes=GRArticle\r\nProgram=qel-csv-articles\r\n"
              "Arguments=--prices prices\r\nProtocol=1.0\r\nTimeout=600\r\n");
        QByteArray prices = "CODE;NAME;PRICE;UNIT;CATEGORY\n";
        // Prices repeat every 997 rows: row 4711 becomes "4711;Claw hammer 4711;723.25;pcs;Tools",
        // as 4711 % 997 is 723.
        for (int i = 1; i <= kPriceRows; ++i)
            prices += QByteArray::number(i) + ";Claw hammer " + QByteArray::number(i) + ";" +
                      QByteArray::number(i % 997) + ".25;pcs;Tools\n";
        write(plugIns + QStringLiteral("/prices/bench.csv"), prices);
        dataFile = dir.filePath(QStringLiteral("articles.qeldata"));
        QByteArray rows = "table\tGRArticle\nkey\tCode\ncolumns\tCode\tName\tCost\n";
        // Padding to six digits keeps the codes equally long and distinct, from B000001 to
        // B010000.
        for (int i = 1; i <= kImportRows; ++i)
            rows += "B" + QByteArray::number(i).rightJustified(6, '0') + "\tArticle " + QByteArray::number(i) + '\t' +
                    QByteArray::number(i % 997) + ".25\n";
        write(dataFile, rows);
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    // Returns the first match by value, because the list it comes from is gone once the loop is
    // left. Without a match qFatal ends the program, so callers need not check the result.
    qel::PlugInDescriptor descriptor(const QString& folder, int kind) const
    {
        for (const qel::PlugInDescriptor& d : qel::findPlugInDescriptors({folder}))
            if (d.kind == kind)
                return d;
        qFatal("no plug-in of kind %d in %s", kind, qPrintable(folder));
    }
    qel::ds::ServerPtr freshDatabase()
    {
        // The counter goes up before use, giving db1.qeldb, db2.qeldb and so on, so an import
        // never meets rows left by an earlier round.
        const QString db = dir.filePath(QStringLiteral("db%1.qeldb").arg(++made));
        qelbench::createDatabase(db, QStringLiteral("bench"), QStringLiteral("bench"), qel::ds::dbkind::SQLite);
        auto server = qel::ds::QELServ::create();
        server->Connect(db, QStringLiteral("bench"), QStringLiteral("bench"), false, qel::ds::dbkind::SQLite);
        return server;
    }
};

Fixture* g_fixture = nullptr;
std::shared_ptr<qel::PlugInObject> g_source;   // kept between searches, as the search dialog keeps it

std::shared_ptr<qel::PlugInObject> source()
{
    if (!g_source) {
        // Runs only on the first call; later calls return the same object with its parameters
        // already set.
        g_source = std::make_shared<qel::PlugInObject>(g_fixture->descriptor(g_fixture->plugIns, 5), qel::lang::English);
        g_source->Parameters()->setItem(QStringLiteral("DataSource"), qel::Variant(QStringLiteral("bench.csv")));
        g_source->Parameters()->setItem(QStringLiteral("MaxRecords"), qel::Variant(50));
        QElapsedTimer first;
        first.start();
        if (g_source->search(kCondition, QString()) != 1)
            qFatal("the first search found no row");
        std::fprintf(stderr, "first search, with the start and the file read: %lld ms\n",
                     static_cast<long long>(first.elapsed()));
    }
    return g_source;
}

void searchThroughPlugIn(benchmark::State& state)
{
    auto s = source();
    for (auto _ : state)
        if (s->search(kCondition, QString()) != 1)
            state.SkipWithError("not found");
}

void searchPlain(benchmark::State& state)
{
    const QString path = g_fixture->plugIns + QStringLiteral("/prices/bench.csv");
    for (auto _ : state) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        QTextStream in(&f);
        in.readLine();
        int found = 0;
        while (!in.atEnd()) {
            const QStringList cells = in.readLine().split(QLatin1Char(';'));
            // The suffix test does the work of the leading * in kCondition. The size check keeps
            // at(1) in range for a line without a semicolon.
            if (cells.size() > 1 && cells.at(1).endsWith(QStringLiteral("hammer 4711"), Qt::CaseInsensitive))
                ++found;
        }
        if (found != 1)
            state.SkipWithError("not found");
    }
}

template <bool ThroughPlugIn>
void importRows(benchmark::State& state)
{
    for (auto _ : state) {
        // Creating and connecting the database stays off the clock, as does the disconnect below.
        state.PauseTiming();
        qel::ds::ServerPtr server = g_fixture->freshDatabase();
        state.ResumeTiming();
        if constexpr (ThroughPlugIn) {
            // Finding the descriptor, building the object and destroying it at the end of this
            // block all count towards the import time.
            qel::PlugInObject in(g_fixture->descriptor(QStringLiteral(QEL_SHIPPED_PLUGINS), 4), qel::lang::English);
            in.Parameters()->setItem(QStringLiteral("QELType"), qel::Variant(QStringLiteral("GRArticle")));
            if (!in.Import(qel::ObjectPtr(server->Connection()), g_fixture->dataFile))
                qFatal("the import failed");
        } else {
            qel::applyTableData(*server, {qel::TableData::read(g_fixture->dataFile)});
        }
        // The timer must be running again at the end of the round, since the next one begins by
        // pausing it.
        state.PauseTiming();
        server->Disconnect();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Fixture fixture;
    g_fixture = &fixture;
    using qelbench::timed;
    timed("PriceSearchPlugIn", searchThroughPlugIn);
    timed("PriceSearchPlain", searchPlain);
    timed("ImportPlugIn", importRows<true>)->Iterations(3);
    timed("ImportPlain", importRows<false>)->Iterations(3);
    // The two names must equal those given to timed above.
    qelbench::addMeasure({"Search of a 100,000-row price file through the kept plug-in process", 1.5,
                          "PriceSearchPlugIn", "PriceSearchPlain"});
    qelbench::addMeasure({"Import of 10,000 article rows through qel-table-files (SQLite)", 1.3, "ImportPlugIn",
                          "ImportPlain"});
    const int rc = qelbench::runMeasures(argc, argv);
    // Released here while app and the fixture's directory still exist; as a global it would
    // otherwise outlive both.
    g_source.reset();
    return rc;
}
