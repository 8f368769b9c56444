/*
 * Supplies the designer's preview from a database connection and the dialogs around it. One
 * function runs a definition over a single record and returns the finished document, another lists
 * records to choose from, and the dialogs pick a record and show a document. Both functions share
 * ownership of the connection and build their catalog and row reader anew at a call, so no state
 * passes from one run to the next. Errors are not caught here and reach whoever calls the
 * function.
 */
#include "client/design/designpreview.h"

#include "components/dataserver/server/connection.h"
#include "components/report/catalog.h"
#include "components/report/database_source.h"
#include "components/report/picture_files.h"
#include "components/report/report_layout.h"
#include "components/report/report_run.h"
#include "components/report/report_texts.h"
#include "components/report/report_viewer.h"

#include "client/design/designtexts.h"
#include "shared/uistrings.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

PreviewRun connectionPreview(std::shared_ptr<ds::QELConnect> connection)
{
    return [connection](const rep::ReportDefinition& definition, int32_t record) {
        const rep::CompiledReport compiled(definition, rep::reportLanguage(UIStrings::UILanguage()));
        rep::ConnectionCatalog catalog(connection);
        rep::ConnectionRows rows(connection);
        rep::ReportRequest request;
        request.print.user = connection->UserName();
        request.print.pictureFolders = rep::pictureFolders(QString());
        // The type's table and condition are the server's own names, never
        // the user's text; the read goes through the connection's gate.
        const rep::TypeInfo& type = catalog.type(definition.source.type);
        // A record number above 0 is taken as it is; 0 or less means that none was chosen, and the
        // query below looks for one.
        if (record > 0) {
            request.ids = std::vector<int32_t>{record};
            rep::DatabaseSource source(catalog, rows);
            return std::make_shared<rep::ReportDocument>(rep::runReport(compiled, source, request));
        }
        // The highest ID stands for the latest record: of 3, 7 and 12 the preview shows 12. The
        // type's condition applies here too, so the record is one that belongs to the type.
        QString sql = QStringLiteral("SELECT max(ID) FROM ") + type.tableName();
        if (!type.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + type.where;
        int32_t last = 0;
        rows.forEachRow(sql, [&last](std::vector<Variant>& row) {
            if (!row.empty())
                last = row.front().toLongOr(0);
        });
        // In SQL, max over no rows gives NULL, not a missing row. Without an ID above 0, the
        // request keeps its ids as they were created and the report still runs.
        if (last > 0)
            request.ids = std::vector<int32_t>{last};
        rep::DatabaseSource source(catalog, rows);
        return std::make_shared<rep::ReportDocument>(rep::runReport(compiled, source, request));
    };
}

RecordList connectionRecords(std::shared_ptr<ds::QELConnect> connection)
{
    return [connection](const QString& typeName) {
        rep::ConnectionCatalog catalog(connection);
        rep::ConnectionRows rows(connection);
        const rep::TypeInfo& type = catalog.type(typeName);
        // What names a record: the first of these the type has, spelt as the
        // server spells it (never the user's text).
        QString named;
        // The order is the preference: a type with both Code and Name is listed by Code. With none
        // of the three, only the ID is selected.
        for (const char* candidate : {"DocNo", "Code", "Name"})
            if (named.isEmpty())
                named = type.column(QLatin1String(candidate));
        QString sql = QStringLiteral("SELECT ID") + (named.isEmpty() ? QString() : QStringLiteral(", ") + named)
                      + QStringLiteral(" FROM ") + type.tableName();
        if (!type.where.isEmpty())
            sql += QStringLiteral(" WHERE ") + type.where;
        // The order decides what the cap below keeps: the first kMaxPreviewRecords rows, which are
        // those with the highest IDs.
        sql += QStringLiteral(" ORDER BY ID DESC");
        std::vector<PreviewRecord> out;
        rows.forEachRow(sql, [&out](std::vector<Variant>& row) {
            if (row.empty() || int(out.size()) >= kMaxPreviewRecords)
                return;
            const int32_t id = row.front().toLongOr(0);
            const QString text = row.size() > 1 ? row[1].toText().trimmed() : QString();
            // Record 12 with the text A-7 reads "A-7 (12)"; when the text is missing or blank it
            // reads "12". The ID in brackets tells records of the same name apart.
            out.push_back({id, text.isEmpty() ? QString::number(id) : text + QStringLiteral(" (") + QString::number(id) + QLatin1Char(')')});
        });
        return out;
    };
}

RecordPickerDialog::RecordPickerDialog(const std::vector<PreviewRecord>& records, const QString& title,
                                       QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(UIStrings::GetUIString(text::ChooseRecord), this));
    m_list = new QListWidget(this);
    for (const PreviewRecord& r : records) {
        // Creating the item with the list as its parent also adds it to the list. The ID goes
        // along as item data, so chosen need not take it out of the text.
        auto* item = new QListWidgetItem(r.text, m_list);
        item->setData(Qt::UserRole, r.id);
    }
    // With the first row current, OK works without a click.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(420, 480);
}

// Gives 0 for an empty list. It looks only at the current row, not at how the dialog ended, so
// after a cancel it still names a record and the caller has to check the dialog's result first.
int32_t RecordPickerDialog::chosen() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Takes a document that has already been run, so opening the dialog starts no report.
PreviewDialog::PreviewDialog(std::shared_ptr<const rep::ReportDocument> document, const QString& title,
                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    // Without margins the viewer fills the dialog to its edges.
    layout->setContentsMargins(0, 0, 0, 0);
    m_viewer = new rep::ReportViewer(this);
    layout->addWidget(m_viewer);
    m_viewer->setDocument(std::move(document));
    resize(900, 760);
}

}  // namespace qel::design
