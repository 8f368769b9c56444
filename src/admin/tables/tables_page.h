// The tables page (tab 5): the tables of the open database by display name
// and internal name and, once asked for by a click on the third column's
// header, a summary of each table's user fields and links. The user-fields
// button opens the dialog of the chosen table; the summary of that row is
// read again after it. The list is read again after every database opened.
#pragma once

#include "admin/shell/admin_page.h"
#include "admin/tables/field_transfer.h"

#include <QtCore/QSet>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class AdminDatabase;

class TablesPage : public AdminPage {
    Q_OBJECT
public:
    explicit TablesPage(AdminDatabase& db, QWidget* parent = nullptr);

    void setLanguage() override;
    QTreeWidget* list() const { return m_list; }
    QPushButton* userFieldsButton() const { return m_userFields; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* exportButton() const { return m_export; }
    bool summariesShown() const { return m_summariesShown; }
    QString currentTable() const { return m_currentTable; }

    // The list read anew from the server's object types (not the system
    // tables nor the stored queries); summaries as shown before.
    void fillTables();
    // The summary of one table's user fields and links ("" on failure or none).
    QString fieldSummary(const QString& table) const;
    // The summaries of every row, or of the rows of the tables named.
    void refreshSummaries(const QStringList& tables = QStringList());

    // Export: the user fields of the tables that have some, as chosen in
    // the selection dialog, to a definition file the user names; true when
    // written. Import: the fields of a chosen file that the database lacks,
    // as chosen in the selection dialog, applied through the server; true
    // when made.
    bool exportFields();
    bool importFields();
    // The selection of an export: every table whose summary is not empty
    // (the summaries shown first), in list order, with its fields.
    std::vector<tables::SelectionEntry> buildFieldList();

    // What the user-fields button opens for a table (internal name, the
    // caption); the dialog by default, a test's stand-in otherwise.

    using DialogOpener = std::function<void(const QString& table, const QString& caption)>;
    void setDialogOpener(DialogOpener opener) { m_opener = std::move(opener); }
    // Where the administrator narrows a selection (selectmode:: of
    // field_select_dialog.h); true when confirmed. The selection dialog by
    // default.
    using SelectionChooser = std::function<bool(int mode, std::vector<tables::SelectionEntry>& entries)>;
    void setSelectionChooser(SelectionChooser chooser) { m_chooser = std::move(chooser); }

protected:
    void load() override;
    void release() override;

private:
    void headerClicked(int column);
    void showSummaries();
    void openUserFields();
    bool isDocument(const QString& table) const { return m_documentTables.contains(table.toCaseFolded()); }
    // Runs a command's work with its button disabled meanwhile.
    void runCommand(QPushButton* button, const std::function<void()>& work);

    AdminDatabase& m_db;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_userFields = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QString m_currentTable;
    QSet<QString> m_documentTables;   // case-folded internal names
    bool m_summariesShown = false;
    DialogOpener m_opener;
    SelectionChooser m_chooser;
};

}  // namespace qel::admin
