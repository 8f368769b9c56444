// The archive's synchronisation on SQLite: 100,000 new invoices of three rows
// copied into an archive made before them, against the plain copy of the same
// rows (INSERT ... SELECT of the three tables over the same attached route);
// then a second run after 1% of the rows changed (every hundredth row: every
// page of the rows table is written again), against the first, and a third
// after the newest 1% changed. Goals:
// the first run within 1.5 times the plain copy, the second under a tenth of
// the first. Run in a Release build: "qel_archive_bench [documents]".
#include "bench_support.h"

#include "admin/archive/archive_sync.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using namespace qel;

void fill(ds::archive::Link& link, int documents)
{
    // In parts: one statement over very many rows and their triggers outgrows
    // the statement journal's room.
    constexpr int part = 20000;
    link.begin();
    for (int from = 0; from < documents; from += part) {
        const int to = std::min(documents, from + part);
        link.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO main.GDocument (ID, RefType, DocNo, DocDate, DocState) "
                                 "SELECT 1000 + i, 'SDInvoice', 'N' || i, 45000 + i % 700, 'F' FROM n"),
                  {QVariant(from + 1), QVariant(to)});
        link.exec(QStringLiteral("INSERT INTO main.SDInvoice (ID) SELECT ID FROM main.GDocument WHERE ID > ? AND ID <= ?"),
                  {QVariant(1000 + from), QVariant(1000 + to)});
        for (int r = 0; r < 3; ++r)
            link.exec(QStringLiteral("INSERT INTO main.SDInvoiceRow (IDSDInvoice, SortNo, Quantity, Price) "
                                     "SELECT ID, ?, ID % 17, ID % 101 FROM main.SDInvoice WHERE ID > ? AND ID <= ?"),
                      {QVariant(r), QVariant(1000 + from), QVariant(1000 + to)});
    }
    link.commit();
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("live.sqlite"));
    qelbench::createDatabase(live, QStringLiteral("bench"), QStringLiteral("bench"), ds::dbkind::SQLite);
    auto server = ds::QELServ::create();
    server->Connect(live, QStringLiteral("bench"), QStringLiteral("bench"), false, ds::dbkind::SQLite);
    ds::QELConnect& c = *server->Connection();
    const QString synced = dir.filePath(QStringLiteral("synced.sqlite"));
    const QString plain = dir.filePath(QStringLiteral("plain.sqlite"));
    ds::archive::create(c, synced);
    ds::archive::create(c, plain);
    ds::archive::Refusal why;
    {
        auto link = ds::archive::Link::open(c, synced, &why);
        fill(*link, documents);
    }

    // The plain copy: the same three tables, the archive's triggers off as the sync has them.
    QElapsedTimer t;
    double plainTime = 0;
    {
        auto link = ds::archive::Link::open(c, plain, &why);
        t.start();
        link->begin();
        for (const auto& row : link->query(QStringLiteral("SELECT name FROM qel_archive.sqlite_master WHERE type = 'trigger'")).rows)
            link->exec(QStringLiteral("DROP TRIGGER qel_archive.\"%1\"").arg(row[0].toString()));
        for (const char* table : {"GDocument", "SDInvoice", "SDInvoiceRow"})
            link->exec(QStringLiteral("INSERT INTO qel_archive.\"%1\" SELECT * FROM main.\"%1\" WHERE ID NOT IN (SELECT ID FROM qel_archive.\"%1\")")
                           .arg(QLatin1String(table)));
        link->commit();
        plainTime = seconds(t);
    }
    auto link = ds::archive::Link::open(c, synced, &why);
    t.restart();
    const auto first = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
    const double firstTime = seconds(t);
    link->exec(QStringLiteral("UPDATE main.SDInvoiceRow SET Quantity = Quantity + 1 WHERE ID % 100 = 0"));
    t.restart();
    const auto second = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
    const double secondTime = seconds(t);
    // The same share of rows where changes gather in practice: the newest documents'.
    link->exec(QStringLiteral("UPDATE main.SDInvoiceRow SET Quantity = Quantity + 1 WHERE ID > (SELECT max(ID) FROM main.SDInvoiceRow) - ?"),
               {QVariant(documents * 3 / 100)});
    t.restart();
    const auto third = admin::archive::synchronise(*link, *ds::Schema::builtIn(), QDate::currentDate());
    const double thirdTime = seconds(t);
    std::printf("documents %d (3 rows each), SQLite\n", documents);
    std::printf("plain INSERT ... SELECT of the three tables: %.3f s\n", plainTime);
    std::printf("first synchronisation (%s): %.3f s, ratio %.2f (goal 1.5)\n",
                first.result == admin::archive::SyncOutcome::Done ? "done" : "FAILED", firstTime, firstTime / plainTime);
    if (second.result != admin::archive::SyncOutcome::Done)
        std::printf("second synchronisation failed at %s: %s\n", qPrintable(second.table), qPrintable(second.error));
    std::printf("after 1%% of the rows changed (%lld rows written): %.3f s, %.3f of the first (goal under 0.1)\n",
                static_cast<long long>(second.rowsWritten), secondTime, secondTime / firstTime);
    std::printf("after the newest 1%% of the rows changed (%lld rows written): %.3f s, %.3f of the first\n",
                static_cast<long long>(third.rowsWritten), thirdTime, thirdTime / firstTime);
    link.reset();
    server->Disconnect();
    const bool done = first.result == admin::archive::SyncOutcome::Done && second.result == admin::archive::SyncOutcome::Done
                      && third.result == admin::archive::SyncOutcome::Done;
    return done ? 0 : 1;
}
