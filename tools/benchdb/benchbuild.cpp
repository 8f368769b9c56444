/*
 * Opens a demo database through an in-process data server, checks that it may be grown, then pumps
 * slices from a generator into a writer until none are left. Building from scratch only adds the
 * making of an SQLite demo file before that same path. Failures leave as exceptions, after the
 * server has been disconnected.
 */
#include "benchdb/benchbuild.h"

#include "benchdb/benchwriter.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/in_transaction.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/templatebuild.h"

#include <QtCore/QFileInfo>

namespace qel::benchdb {

namespace {

// Signs the database is no fit to grow: no demo, or bench rows there.
void checkGrowable(ds::QELConnect& connection, const QString& dataSource)
{
    if (!isDemoDatabase(connection))
        throw Error(TemplateDataError, QStringLiteral("Bench"),
                    QStringLiteral("%1 is no demo database").arg(dataSource));
    // One row with this code counts as proof of an earlier growth, so the literal must stay in
    // step with the codes that BenchSlices makes.
    ds::ReadRequest r;
    r.source = QStringLiteral("GRArticle");
    r.fields = {QStringLiteral("ID")};
    r.filter = QStringLiteral("Code = 'A0000000'");
    r.limit = 1;
    if (!connection.readRows(r).rows.empty())
        throw Error(TemplateDataError, QStringLiteral("Bench"),
                    QStringLiteral("%1 holds bench rows already").arg(dataSource));
}

}  // namespace

BenchCounts growDemoDatabase(const QString& dataSource, int kind, const BenchSize& size, int sliceRows)
{
    ds::registerComponents();
    ds::ServerPtr server = ds::QELServ::create();
    const DemoUser& admin = demoUsers().front();
    server->Connect(dataSource, QString::fromLatin1(admin.name), QString::fromLatin1(admin.password), false, kind);
    try {
        ds::QELConnect& connection = *server->Connection();
        checkGrowable(connection, dataSource);
        // Lives outside the transaction's lambda because its counts are read after the commit.
        BenchSlices slices(size, sliceRows);
        BenchWriter writer(connection);
        // One transaction: a database is grown whole or not at all.
        ds::inTransaction(connection, [&] {
            TableData slice;
            while (slices.next(&slice))
                writer.write(slice);
        });
        server->Disconnect();
        return slices.counts();
    } catch (...) {
        // Errors from the check, the slices or the writer all pass here, so the session is closed
        // before the caller sees them.
        server->Disconnect();
        throw;
    }
}

BenchCounts buildBenchDatabase(const QString& file, const BenchSize& size, int sliceRows)
{
    if (QFileInfo::exists(file))
        throw Error(TemplateDataError, QStringLiteral("Bench"), QStringLiteral("%1 exists already").arg(file));
    // Runs outside the growth's transaction: if growing throws, this file stays, and a second call
    // with its name is refused.
    createDemoDatabase(file, ds::dbkind::SQLite);
    return growDemoDatabase(file, ds::dbkind::SQLite, size, sliceRows);
}

}  // namespace qel::benchdb
