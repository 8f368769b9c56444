// The options page (tab 6): the dates frame (fiscal years and closing dates)
// and the system options of the database in a property sheet, grouped by
// category, with the users of the database beside them. Values are read and
// written through the data server for all users (user 0) with the logged-on
// administrator's rights. Choice lists of a category are read at its first
// opening; Save writes the changed values in one transaction, Restore shows
// the stored values again. The page is built anew after every database
// opened, for that database's kind.
#pragma once

#include "admin/shell/admin_page.h"
#include "admin/tables/system_options.h"

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qel {
class PropSheet;
struct PropItem;
}

namespace qel::admin {

class AdminDatabase;
class DatesFrame;

class OptionsPage : public AdminPage {
    Q_OBJECT
public:
    explicit OptionsPage(AdminDatabase& db, QWidget* parent = nullptr);
    ~OptionsPage() override;

    void setLanguage() override;
    // A value changed on the sheet and not saved.
    bool unsavedChanges() const override;

    PropSheet* systemSheet() const { return m_system; }
    PropSheet* userSheet() const { return m_user; }
    QTreeWidget* users() const { return m_users; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* restoreButton() const { return m_restore; }
    DatesFrame* dates() const { return m_dates; }
    const std::vector<sysoptions::Definition>& definitions() const { return m_defs; }
    // The sheet's key of the definition row i ("_" and i).
    static QString keyOf(std::size_t row);

    // The sheet filled anew from the stored values (every mark cleared).
    void fillSheet();
    // The changed values written; false (and told) when the save failed.
    bool saveOptions();
    // A category's choice lists, read once.
    void loadLookups(PropItem& category);

protected:
    void load() override;
    void release() override;
    void showEvent(QShowEvent* event) override;

private:
    const sysoptions::Definition* definitionOf(const QString& key) const;
    // A group (name empty) or an option of a group in the user's language.
    QString caption(const QString& category, const QString& name = QString()) const;
    void loadUsers();
    void saveClicked();
    void restoreClicked();

    AdminDatabase& m_db;
    std::vector<sysoptions::Definition> m_defs;
    DatesFrame* m_dates = nullptr;
    QGroupBox* m_options = nullptr;
    QLabel* m_systemLabel = nullptr;
    QLabel* m_userLabel = nullptr;
    PropSheet* m_system = nullptr;
    PropSheet* m_user = nullptr;
    QTreeWidget* m_users = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_restore = nullptr;
};

}  // namespace qel::admin
