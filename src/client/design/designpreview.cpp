#include "client/design/designpreview.h"

#include "components/report/catalog.h"
#include "components/report/database_source.h"
#include "components/report/report_layout.h"
#include "components/report/report_run.h"
#include "components/report/report_viewer.h"

#include <QtWidgets/QVBoxLayout>

namespace qel::design {

PreviewRun connectionPreview(std::shared_ptr<ds::QELConnect> connection)
{
    return [connection](const rep::ReportDefinition& definition) {
        const rep::CompiledReport compiled(definition);
        rep::ConnectionCatalog catalog(connection);
        rep::ConnectionRows rows(connection);
        rep::ReportRequest request;
        // The type's table and condition are the server's own names, never
        // the user's text; the read goes through the connection's gate.
        const rep::TypeInfo& type = catalog.type(definition.source.type);
        QString sql = QStringLiteral("SELECT max(ID) FROM ") + type.tableName();
        if (!type.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + type.where;
        int32_t last = 0;
        rows.forEachRow(sql, [&last](std::vector<Variant>& row) {
            if (!row.empty())
                last = row.front().toLongOr(0);
        });
        if (last > 0)
            request.ids = std::vector<int32_t>{last};
        rep::DatabaseSource source(catalog, rows);
        return std::make_shared<rep::ReportDocument>(rep::runReport(compiled, source, request));
    };
}

PreviewDialog::PreviewDialog(std::shared_ptr<const rep::ReportDocument> document, const QString& title,
                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewer = new rep::ReportViewer(this);
    layout->addWidget(m_viewer);
    m_viewer->setDocument(std::move(document));
    resize(900, 760);
}

}  // namespace qel::design
