// The extras page (tab 9): the external article sources and the settings of
// the stored scripts, option rows the client reads. A list of the items,
// and beside it the editing area: the source's name or the script chosen,
// the kind (chosen only for a new item) and the item's text, stored as
// typed once the settings reader can read every line of it. While a new
// item is entered, or an item shown has changes not saved, the other tabs
// wait; choosing another item, Add or Delete first asks about such changes.
// The rows are read again when the tab is chosen after a database opened.
#pragma once

#include "admin/shell/admin_page.h"
#include "admin/tables/extras_store.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class AdminDatabase;

class ExtrasPage : public AdminPage {
    Q_OBJECT
public:
    explicit ExtrasPage(AdminDatabase& db, QWidget* parent = nullptr);
    ~ExtrasPage() override;

    void setLanguage() override;

    QTreeWidget* list() const { return m_list; }
    QFrame* itemFrame() const { return m_item; }
    QLineEdit* nameBox() const { return m_name; }
    QComboBox* kindList() const { return m_type; }
    QComboBox* scriptList() const { return m_script; }
    QPlainTextEdit* textBox() const { return m_memo; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    bool adding() const { return m_adding; }
    bool modified() const { return m_modified; }
    bool unsavedChanges() const override { return m_adding || m_modified; }

    // The buttons' work (what a click does).
    void addItem();
    bool saveItem();
    void cancelEditing();
    void deleteItem();

protected:
    void load() override;
    void release() override;
    void showEvent(QShowEvent* event) override;

private:
    void loadExtras();
    // The stored values of the current item in the fields.
    void showSelected();
    void kindChosen();
    void currentChanged(QTreeWidgetItem* item, QTreeWidgetItem* before);
    // Asks about changes not saved: true when they were saved or dropped,
    // false to stay with them.
    bool changesSettled();
    // A change typed into the name or the text box.
    void typed(bool nameBox);
    void setEditing(bool on);
    void setQuietly(QLineEdit* box, const QString& text);
    void setQuietly(QPlainTextEdit* box, const QString& text);
    int chosenKind() const;
    bool scriptChosen() const;
    QString kindText(const QString& category) const;
    QTreeWidgetItem* addListItem(const extras::Row& row);
    void lockTabs(bool locked);

    AdminDatabase& m_db;
    extras::ExtrasStore m_store;
    QTreeWidget* m_list = nullptr;
    QFrame* m_item = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_typeLabel = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_script = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_adding = false;
    bool m_modified = false;
    bool m_quiet = false;
    bool m_noScripts = false;
    bool m_moving = false;    // the page itself changes the current item
};

}  // namespace qel::admin
