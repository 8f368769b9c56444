// The user-fields dialog of one table: its user fields and links listed in
// the stored order (then the others in the table's order), moved with
// Ctrl+Up and Ctrl+Down, added and edited through the input box, deleted
// after a question. Nothing reaches the database before OK, which applies
// the descriptor with its option changes in one transaction of the server
// (when something changed), stores the order and tells every page of the
// changed structure ("cmdOpenDatabase"); a refusal is told and leaves the
// dialog as it was, so OK can be pressed again. Cancel drops everything.
#pragma once

#include "components/dataserver/schema/user_fields.h"
#include "components/dataserver/server/params.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel::admin {

class AdminDatabase;

class UserFieldsDialog : public QDialog {
    Q_OBJECT
public:
    UserFieldsDialog(AdminDatabase& db, const QString& table, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* addLinkButton() const { return m_addLink; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* okButton() const { return m_ok; }
    bool loaded() const { return m_loaded; }
    bool changed() const { return m_changed; }
    bool orderChanged() const { return m_orderChanged; }
    const ds::userfields::TableDescriptor& descriptor() const { return m_descriptor; }
    const std::vector<ds::userfields::OptionChange>& pending() const { return m_pending; }

    // The type names of the editors and the codes they stand for (0: none of the seven).
    static QString typeText(int code);
    static int typeCode(const QString& text);

    // The list again: in the order given (";"-joined names) or, empty, the stored one.
    void fillList(const QString& order = QString());
    // The column names from top to bottom, ";"-joined.
    QString fieldOrder() const;
    // The field and link editors (isNew: Add, else the selected row).
    void editField(bool isNew);
    void editLink(bool isNew);
    void deleteSelected();
    // The input box the editors show their form in (the program's; a test's answers).
    using InputBox = std::function<bool(const ds::ParamsPtr& form, const QString& title)>;
    static InputBox& inputBox();

    // OK: applies what changed and stores the order; false (the dialog stays) on a refusal.
    bool accept_();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCaptions();
    bool applyChanges();
    bool saveFieldOrder();
    void record(const ds::userfields::OptionChange& change);
    const ds::userfields::OptionChange* pendingFor(const QString& optionName) const;
    void moveRow(int delta);
    QString readOption(const QString& category, const QString& name, const QString& fallback) const;
    bool documentTable() const { return m_document; }
    QStringList tableChoices() const;
    // The editors' shared entries and the showing of their form: false when
    // cancelled or, for a new column, no name (or no type) was given.
    static void indexAndNewByOld(const ds::ParamsPtr& form, const ds::userfields::FieldDescriptor* old, bool newByOld);
    bool askForm(const ds::ParamsPtr& form, bool isNew, bool needsType, QString& name);

    AdminDatabase& m_db;
    QString m_table;
    bool m_document = false;
    bool m_loaded = false;
    bool m_changed = false;
    bool m_orderChanged = false;
    ds::userfields::TableDescriptor m_descriptor;
    std::vector<ds::userfields::OptionChange> m_pending;   // one per option name, in the order first entered
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_addLink = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace qel::admin
