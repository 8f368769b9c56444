/*
 * Runs one typed statement on the open database and shows what came of it. run clears the old
 * result, then answersRows decides the path: showQuery opens records and fills the table, anything
 * else goes to the connection's Execute. Both paths end in the status line, and an Error raised on
 * either is caught in run, so showQuery needs no handler of its own.
 */
#include "admin/database/sql_window.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "platform/object.h"

#include <QtCore/QRegularExpression>

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace {

// A statement that answers rows: SELECT, or a query with WITH or TRANSFORM.
bool answersRows(const QString& sql)
{
    // Trimmed first, as leading white space would make the first section empty. "  select * from
    // T" gives "select", which matches in any case; the whole word is compared, so "SELECTED" does
    // not.
    const QString first = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    for (const char* word : {"SELECT", "WITH", "TRANSFORM"})
        if (first.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A value as the table shows it; Null and values without a text form are empty.
QString shown(const Variant& value)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    // A value that cannot be turned into text costs one blank cell, not the rest of the table.
    try {
        return value.toText();
    } catch (const Error&) {
        return QString();
    }
}

}  // namespace

// The database is held by reference and must outlive the window. The widgets are children of the
// dialog, which deletes them.
SqlWindow::SqlWindow(AdminDatabase& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(adminText(admintext::SqlTitle));
    auto* layout = new QVBoxLayout(this);
    m_statementLabel = new QLabel(adminText(admintext::SqlStatement), this);
    m_statement = new QPlainTextEdit(this);
    m_statement->setObjectName(QStringLiteral("txtSQL"));
    m_statement->setTabChangesFocus(true);
    m_statementLabel->setBuddy(m_statement);
    // Sizes follow the font: at a line spacing of 16 pixels the box is 64 to 128 high and the
    // window opens at 800 by 480. Spare height goes to the result table, which alone has a
    // stretch.
    const int lines = fontMetrics().lineSpacing();
    m_statement->setMinimumHeight(lines * 4);
    m_statement->setMaximumHeight(lines * 8);
    m_run = new QPushButton(adminText(admintext::SqlRun), this);
    m_run->setObjectName(QStringLiteral("cmdRun"));
    m_run->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_statementLabel);
    row->addStretch(1);
    row->addWidget(m_run);
    layout->addLayout(row);
    layout->addWidget(m_statement);
    m_result = new QTableWidget(this);
    m_result->setObjectName(QStringLiteral("grdResult"));
    m_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_result->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(m_result, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_status);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    // The text box takes a plain Return as a new line, so running from the keyboard needs a key of
    // its own.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(shortcut, &QShortcut::activated, this, [this] { run(); });
    resize(lines * 50, lines * 30);
}

void SqlWindow::run()
{
    const QString sql = m_statement->toPlainText().trimmed();
    if (sql.isEmpty())
        return;
    // Emptied before anything can fail, so that old rows never stand beside a new error. clear
    // drops the items and headers but keeps the row and column counts, hence the two calls after
    // it.
    m_result->clear();
    m_result->setRowCount(0);
    m_result->setColumnCount(0);
    // Fetched anew at each run and not kept, since it can be missing when no database is open.
    const auto connection = m_db.connection();
    if (!connection) {
        m_status->setText(adminText(admintext::NoDatabaseOpen));
        return;
    }
    try {
        if (answersRows(sql)) {
            showQuery(sql);
        } else {
            const int64_t changed = connection->Execute(sql, 0);
            m_status->setText(adminText(admintext::SqlRowsChanged, {QString::number(changed)}));
        }
    } catch (const Error& e) {
        // An error without a description still shows its number, so the line is never blank after
        // a failure.
        m_status->setText(e.description().isEmpty() ? QString::number(e.number()) : e.description());
    }
}

void SqlWindow::showQuery(const QString& sql)
{
    // No cache here means the query was not opened; the reason is then taken from the server, not
    // from an Error.
    const auto rows = objectAs<ds::QELObjCache>(Variant(m_db.server()->OpenRecords(sql, QString(), QString(), QString(), 1)));
    if (!rows) {
        m_status->setText(m_db.server()->lastOpenError());
        return;
    }
    QStringList names;
    // The columns come from the field definitions, so a query without rows still shows its
    // headers. The same names fetch the values below.
    for (const ds::FieldDef& f : rows->fieldDefs())
        names << f.name;
    m_result->setColumnCount(int(names.size()));
    m_result->setHorizontalHeaderLabels(names);
    // Both the next row's index and the count reported: of 1500 rows the loop shows 0 to 999 and
    // stops with n at 1000.
    int n = 0;
    for (rows->MoveFirst(); !rows->isEOF() && n < kShownRows; rows->MoveNext(), ++n) {
        m_result->insertRow(n);
        for (int c = 0; c < names.size(); ++c)
            m_result->setItem(n, c, new QTableWidgetItem(shown(rows->Field(names[c]))));
    }
    // Only now, as the widths are measured from the cells filled in.
    m_result->resizeColumnsToContents();
    m_status->setText(adminText(admintext::SqlRowsShown, {QString::number(n)}));
}

}  // namespace qel::admin
