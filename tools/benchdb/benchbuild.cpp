#include "benchdb/benchbuild.h"

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/templatebuild.h"

#include <QtCore/QFileInfo>

namespace qel::benchdb {

BenchCounts buildBenchDatabase(const QString& file, const BenchSize& size)
{
    if (QFileInfo::exists(file))
        throw Error(TemplateDataError, QStringLiteral("%1 exists already").arg(file));
    createDemoDatabase(file, ds::dbkind::SQLite);
    ds::registerComponents();
    ds::ServerPtr server = ds::QELServ::create();
    const DemoUser& admin = demoUsers().front();
    server->Connect(file, QString::fromLatin1(admin.name), QString::fromLatin1(admin.password), false,
                    ds::dbkind::SQLite);
    BenchCounts counts;
    applyTableData(*server, benchTables(size, &counts));
    server->Disconnect();
    return counts;
}

}  // namespace qel::benchdb
