/*
 * Shows the open database's object types as rows and carries user fields between that database and
 * definition files. fillTables makes the rows and notes which tables are documents; the internal
 * name in the second cell is the key for later server calls, while the first cell is for display.
 * Summaries cost one table description for each row, so they are read only after showSummaries has
 * run once, and m_summariesShown then keeps them coming after every refill. Export starts from
 * those summaries, lets the chooser narrow the entries and writes a file; import goes the opposite
 * way and ends in one ApplyTableDescriptors call.
 */
#include "admin/tables/tables_page.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/field_file.h"
#include "admin/tables/field_select_dialog.h"
#include "admin/tables/field_summary.h"
#include "admin/tables/field_transfer.h"
#include "admin/tables/user_fields_dialog.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/commands.h"
#include "shared/filedialogcontrol.h"
#include "shared/qelbug.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

namespace {

// The cell with the internal name. Calls to the server take this one, since the text in column 0
// is the display name.
constexpr int kNameColumn = 1;
constexpr int kSummaryColumn = 2;

}  // namespace

TablesPage::TablesPage(AdminDatabase& db, QWidget* parent) : AdminPage(pagehears::CloseDatabase, parent), m_db(db)
{
    setObjectName(QStringLiteral("QELTablesProp"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("TablesListView"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    // Sorting stays off so that rows keep the order of the fill and a click sorts only through
    // headerClicked, which may have to read the summaries first.
    m_list->setSortingEnabled(false);
    // A tree without sorting has a header that reports no clicks; sectionClicked below depends on
    // this.
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setStretchLastSection(true);
    m_userFields = new QPushButton(this);
    m_userFields->setObjectName(QStringLiteral("cmdUserFields"));
    m_import = new QPushButton(this);
    m_import->setObjectName(QStringLiteral("cmdImport"));
    m_export = new QPushButton(this);
    m_export->setObjectName(QStringLiteral("cmdExport"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_userFields);
    buttons->addStretch(1);
    buttons->addWidget(m_import);
    buttons->addWidget(m_export);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) { headerClicked(column); });
    // Without a current row the button goes off, but m_currentTable keeps the last display name.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            m_currentTable = item->text(0);
        m_userFields->setEnabled(item != nullptr);
    });
    connect(m_userFields, &QPushButton::clicked, this, [this] { openUserFields(); });
    connect(m_import, &QPushButton::clicked, this, [this] { runCommand(m_import, [this] { importFields(); }); });
    connect(m_export, &QPushButton::clicked, this, [this] { runCommand(m_export, [this] { exportFields(); }); });
    // The default opener runs the dialog modally, so openUserFields goes on only when it is
    // closed. setDialogOpener replaces it.
    m_opener = [this](const QString& table, const QString& caption) {
        UserFieldsDialog dialog(m_db, table, this);
        dialog.setWindowTitle(caption);
        dialog.exec();
    };
    // The entries are moved into the dialog and fetched back whatever the answer was, so a caller
    // has to look at the result before using them. A result of 0 (rejected) becomes false.
    m_chooser = [this](int mode, std::vector<tables::SelectionEntry>& entries) {
        FieldSelectDialog dialog(window());
        dialog.setMode(mode);
        dialog.setEntries(std::move(entries));
        dialog.exec();
        entries = dialog.entries();
        return dialog.result();
    };
    m_userFields->setEnabled(false);
    // Comes last because it writes to the list and the three buttons made above.
    setLanguage();
}

// Can run again at any time: the third header is chosen by m_summariesShown, so a change of
// language does not bring back the invitation to click once the summaries are there.
void TablesPage::setLanguage()
{
    m_list->setHeaderLabels({adminText(admintext::TablesColumn), adminText(admintext::SystemName),
                             adminText(m_summariesShown ? admintext::UserFieldsColumn : admintext::UserFieldsClickToShow)});
    // Design widths 4939 and 3175 twips, at least the headers' own.
    m_list->setColumnWidth(0, std::max(4939 / 15, m_list->header()->sectionSizeHint(0)));
    // At 96 dots per inch a pixel is 15 twips, so the two widths are 4939 / 15 = 329 and 3175 / 15
    // = 211 pixels.
    m_list->setColumnWidth(1, std::max(3175 / 15, m_list->header()->sectionSizeHint(1)));
    m_userFields->setText(adminText(admintext::UserFieldsButton));
    m_import->setText(adminText(admintext::Import));
    m_export->setText(adminText(admintext::Export));
    m_import->setToolTip(adminText(admintext::UserFieldsImport));
    m_export->setToolTip(adminText(admintext::UserFieldsExport));
}

void TablesPage::load()
{
    fillTables();
}

// Only the rows go. m_summariesShown survives, which is how the next fill knows to read the
// summaries again.
void TablesPage::release()
{
    m_list->clear();
}

void TablesPage::fillTables()
{
    m_list->clear();
    // Emptied together with the rows, so isDocument answers for the database being read now and
    // not for the one before.
    m_documentTables.clear();
    const ds::ServerPtr server = m_db.server();
    if (!server)
        return;
    // A failure ends the fill with the rows read so far.
    try {
        const ds::ParamsPtr types = server->ObjectTypes();
        for (const ds::ParamsPtr& t : types->items()) {
            // A type without these flags counts as an ordinary table and is listed.
            if (t->flag(QStringLiteral("SystemTable"), false) || t->flag(QStringLiteral("IsQuery"), false))
                continue;
            const QString name = t->Name();
            // Must be noted before any summary is read, because fieldSummary looks the table up
            // here. Names are case-folded on both sides, so "Order" and "ORDER" are the same
            // table.
            if (t->flag(QStringLiteral("isDocument"), false))
                m_documentTables.insert(name.toCaseFolded());
            // Given the list as parent, the item appends itself and the list owns it. The summary
            // cell starts empty.
            new QTreeWidgetItem(m_list, {tables::shownName(*server, name), name, QString()});
        }
    } catch (const Error& e) {
        tell(admintext::PageUnread, msgstyle::Exclamation, e.description());
    }
    // A new database's rows get their summaries when they were shown before.
    if (m_summariesShown)
        refreshSummaries();
    // Making a row current also enables the user-fields button through currentItemChanged.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// A table that cannot be read gives the same empty text as one without user fields, so one bad
// table does not stop refreshSummaries. buildFieldList passes over both.
QString TablesPage::fieldSummary(const QString& table) const
{
    const ds::ServerPtr server = m_db.server();
    const auto connection = m_db.connection();
    if (!server || !connection)
        return QString();
    try {
        const ds::userfields::TableDescriptor d = server->TableDescriptor(table);
        const bool document = m_documentTables.contains(table.toCaseFolded());
        return tables::fieldSummary(
            d, document,
            [&](const QString& category, const QString& name, const QString& fallback) {
                // User 0 holds the options that apply to all users.
                return connection->ReadOption(0, category, name, Variant(fallback)).toText();
            },
            [&](const QString& target) { return tables::shownName(*server, target); });
    } catch (const Error&) {
        return QString();
    }
}

// An empty list means every row, not none. Names are compared with the internal name, in any case.
void TablesPage::refreshSummaries(const QStringList& tables)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (tables.isEmpty() || tables.contains(row->text(kNameColumn), Qt::CaseInsensitive))
            row->setText(kSummaryColumn, fieldSummary(row->text(kNameColumn)));
    }
}

// Does its work once in the life of the page; later calls return at once and later fills refresh
// the summaries themselves.
void TablesPage::showSummaries()
{
    if (m_summariesShown)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The wait cursor shows before the long read; the user's input waits.
        QELDoEvents(QEventLoop::ExcludeUserInputEvents);
    } catch (const Error&) {
        // Override cursors form a stack in Qt, so each one set needs its own restore on every way
        // out. exportFields has its own wait cursor beneath this one.
        QGuiApplication::restoreOverrideCursor();
        return;   // the program is closing: nothing more is read
    }
    refreshSummaries();
    // Set only after the read, so leaving early above keeps the page in its first state and a
    // later click tries again.
    m_summariesShown = true;
    m_list->headerItem()->setText(kSummaryColumn, adminText(admintext::UserFieldsColumn));
    QGuiApplication::restoreOverrideCursor();
}

void TablesPage::headerClicked(int column)
{
    // The third column sorts tables with user columns first.
    if (column == kSummaryColumn) {
        // Must come before the sort, which compares the cell texts: unread summaries would all be
        // equal.
        showSummaries();
        m_list->sortItems(kSummaryColumn, Qt::DescendingOrder);
    } else {
        // The other columns sort upwards on every click; a second click does not reverse them.
        m_list->sortItems(column, Qt::AscendingOrder);
    }
}

void TablesPage::openUserFields()
{
    QTreeWidgetItem* row = m_list->currentItem();
    if (!row)
        return;
    m_currentTable = row->text(0);
    // The ampersand marks the button's shortcut key and would show in a window title, so it is
    // taken out: "&Fields" for table "Orders" gives "Orders - Fields".
    m_opener(row->text(kNameColumn), m_currentTable + QStringLiteral(" - ")
                                         + adminText(admintext::UserFieldsButton).remove(QLatin1Char('&')));
    if (m_summariesShown)
        row->setText(kSummaryColumn, fieldSummary(row->text(kNameColumn)));
}

// The work opens dialogs and runs events, during which the button could be pressed again;
// disabling it keeps a command from starting inside itself.
void TablesPage::runCommand(QPushButton* button, const std::function<void()>& work)
{
    button->setEnabled(false);
    work();
    button->setEnabled(true);
}

namespace {

// Export and import remember their folders under separate keys, so one does not move the other.
const QString kExportPathKey = QStringLiteral("ExportFields_Path");
const QString kImportPathKey = QStringLiteral("ImportFields_Path");

QString fieldsFilter()
{
    return adminText(admintext::FieldsDescription) + QStringLiteral(" (*.qelfields)|*.qelfields");
}

// Falls back to the documents folder while nothing has been kept under the key.
QString lastFolder(const QString& key)
{
    return QELSettings(QStringLiteral("QELAdmin")).Value(key, Variant(UIGlobal::GetMyDocumentsFolder()));
}

void keepFolder(const QString& key, const QString& file)
{
    QELSettings(QStringLiteral("QELAdmin")).setValue(key, Variant(QFileInfo(file).absolutePath()));
}

}  // namespace

// The entries of a table follow each other, in the order the list is sorted at the moment. Without
// a server or connection the result is empty.
std::vector<tables::SelectionEntry> TablesPage::buildFieldList()
{
    std::vector<tables::SelectionEntry> entries;
    const ds::ServerPtr server = m_db.server();
    const auto connection = m_db.connection();
    if (!server || !connection)
        return entries;
    // The loop below leaves out rows with an empty summary, so the summaries have to be there
    // first; otherwise nothing would be offered.
    showSummaries();
    const tables::OptionReader read = [&](const QString& category, const QString& name, const QString& fallback) {
        return connection->ReadOption(0, category, name, Variant(fallback)).toText();
    };
    const tables::DisplayName display = [&](const QString& t) { return tables::shownName(*server, t); };
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->text(kSummaryColumn).isEmpty())
            continue;
        const QString table = row->text(kNameColumn);
        try {
            const ds::userfields::TableDescriptor d = server->TableDescriptor(table);
            for (tables::SelectionEntry& e : tables::selectionEntries(tables::fileTable(d, isDocument(table), read), display))
                entries.push_back(std::move(e));
        } catch (const Error&) {
            qel::reportIgnoredError();   // a table whose description cannot be read offers no fields
        }
    }
    return entries;
}

// Runs from the choice through the description of the chosen tables to the file. The text is
// complete in memory before a file name is asked, so a table that cannot be read costs the user no
// file.
bool TablesPage::exportFields()
{
    const ds::ServerPtr server = m_db.server();
    const auto connection = m_db.connection();
    if (!server || !connection)
        return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<tables::SelectionEntry> entries = buildFieldList();
    QGuiApplication::restoreOverrideCursor();
    if (!m_chooser(selectmode::Export, entries))
        return false;
    QByteArray text;
    QString firstTable;
    try {
        // The chosen tables described anew from the server, in the entries' order.
        std::vector<tables::FileTable> all;
        // The list mixes entries for tables and for their fields; only a selected table entry
        // leads to a description, with its group as the internal name.
        for (const tables::SelectionEntry& e : entries)
            if (e.table && e.selected) {
                const ds::userfields::TableDescriptor d = server->TableDescriptor(e.group);
                all.push_back(tables::fileTable(d, isDocument(e.group),
                    [&](const QString& category, const QString& name, const QString& fallback) {
                        return connection->ReadOption(0, category, name, Variant(fallback)).toText();
                    }));
            }
        const std::vector<tables::FileTable> chosen = tables::chosenTables(entries, all, true, true);
        if (chosen.empty()) {
            // Nothing chosen: no file, and no word of an export that did not happen.
            tell(admintext::NothingToExport, msgstyle::Information);
            return false;
        }
        // The first chosen table proposes the file name: "Orders" gives "Orders.qelfields".
        firstTable = chosen.front().name;
        text = tables::FieldFile::write(chosen);
    } catch (const Error&) {
        return false;
    }
    FileDialog dialog(this);
    dialog.setInitDir(lastFolder(kExportPathKey));
    dialog.setFilter(fieldsFilter());
    dialog.setFilterIndex(1);
    if (!firstTable.isEmpty())
        dialog.setFileName(firstTable + QStringLiteral(".qelfields"));
    dialog.sethWndOwner(window());
    if (!dialog.ShowSave())
        return false;
    QString file = dialog.FileName();
    if (!file.endsWith(QLatin1String(".qelfields"), Qt::CaseInsensitive))
        file += QStringLiteral(".qelfields");
    // Asked after the ending was added, so the question concerns the file really written: "fields"
    // typed by the user is checked as "fields.qelfields".
    if (QFileInfo::exists(file)
        && ask(adminText(admintext::FileExistsOverwrite), msgstyle::YesNo | msgstyle::Question) != answer::Yes)
        return false;
    // QSaveFile writes beside the target and replaces it only at commit, so a failure leaves an
    // existing file as it was. A short write counts as a failure too.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        tell(admintext::CannotWriteFile, msgstyle::Exclamation, QDir::toNativeSeparators(file));
        return false;
    }
    keepFolder(kExportPathKey, file);
    tell(admintext::FieldsExportFinished, msgstyle::Information);
    return true;
}

// Nothing reaches the database before ApplyTableDescriptors; until then, every way out leaves it
// untouched.
bool TablesPage::importFields()
{
    const ds::ServerPtr server = m_db.server();
    if (!server)
        return false;
    FileDialog dialog(this);
    dialog.setInitDir(lastFolder(kImportPathKey));
    dialog.setFilter(fieldsFilter());
    dialog.setFilterIndex(1);
    dialog.sethWndOwner(window());
    if (!dialog.ShowOpen())
        return false;  // cancelled: nothing said
    const QString file = dialog.FileName();
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        tell(admintext::FieldsImportError, msgstyle::Exclamation, QDir::toNativeSeparators(file));
        return false;
    }
    tables::FieldFile::ReadResult read = tables::FieldFile::read(in.readAll());
    // Kept as soon as the file could be opened, even if its content turns out unreadable, so the
    // next try starts in the same folder.
    keepFolder(kImportPathKey, file);
    const QString title = adminText(admintext::UserFieldsImport);
    if (!read.ok) {
        ask(adminText(admintext::FieldsImportError) + QStringLiteral("\n")
                + adminText(admintext::FileLine, {QString::number(read.line)}),
            msgstyle::Exclamation, title);
        return false;
    }
    // The tables of the file the database has, with the fields it lacks,
    // offered for choosing; the fields chosen become new columns.
    std::vector<ds::QELServ::TableChange> work;
    try {
        std::vector<tables::FileTable> offered;
        std::vector<tables::SelectionEntry> entries;
        const tables::DisplayName display = [&](const QString& t) { return tables::shownName(*server, t); };
        for (tables::FileTable& t : read.tables) {
            ds::userfields::TableDescriptor d;
            try {
                d = server->TableDescriptor(t.name);
            } catch (const Error&) {
                continue;  // a table this database lacks
            }
            // Import only adds: a field whose name the table already has is taken out. With A, B
            // and C in the file and B in the database, A and C are offered.
            std::erase_if(t.fields, [&](const tables::FileField& f) { return d.exists(f.name); });
            if (t.fields.empty())
                continue;
            for (tables::SelectionEntry& e : tables::selectionEntries(t, display))
                entries.push_back(std::move(e));
            // The reduced table goes in together with its entries, because chosenTables needs both
            // to work out the choice.
            offered.push_back(t);
        }
        if (entries.empty()) {
            ask(adminText(admintext::NoFieldsToImport), msgstyle::Information, title);
            return false;
        }
        if (!m_chooser(selectmode::Import, entries))
            return false;
        for (const tables::FileTable& t : tables::chosenTables(entries, offered, false, false)) {
            // Described again as the base for the new columns; the earlier description only served
            // the comparison.
            ds::userfields::TableDescriptor d = server->TableDescriptor(t.name);
            std::vector<ds::userfields::OptionChange> options;
            if (tables::appendFileFields(t, d, isDocument(t.name), options))
                work.emplace_back(std::move(d), std::move(options));
        }
        if (work.empty())
            return false;  // nothing chosen
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // One transaction: a table that fails leaves every table as it was.
        server->ApplyTableDescriptors(work);
        QGuiApplication::restoreOverrideCursor();
    } catch (const Error& e) {
        // Errors from before the wait cursor was set arrive here too; Qt ignores a restore when no
        // override cursor is set.
        QGuiApplication::restoreOverrideCursor();
        ask(adminText(admintext::CannotModifyStructure) + QStringLiteral(":\n") + e.description(), msgstyle::Exclamation,
            title);
        // Every page reads what was made before the failure.
        QELCommands::instance().Execute(adminevent::OpenDatabase);
        return false;
    }
    // Executed before the message, so the pages have been told of the new columns by the time the
    // user reads it.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    ask(adminText(admintext::FieldsImportFinished), msgstyle::Information, title);
    return true;
}

}  // namespace qel::admin
