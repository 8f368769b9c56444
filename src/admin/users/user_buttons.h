// The commands of the users page: add, delete, change and disable under the
// list, OK and Cancel under an entry. The page connects them and decides
// when each is enabled.
#pragma once

class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace qel::admin {

class UserButtons {
public:
    // Makes the buttons as children of the owner.
    explicit UserButtons(QWidget* owner);

    // The texts; the disable button's follows the chosen user.
    void setLanguage(bool userEnabled);
    // "Disable" for an enabled user, "Enable" for a disabled one.
    void showUserEnabled(bool enabled);
    // The layouts under the list and under the entry.
    QGridLayout* listRow() const;
    QHBoxLayout* entryRow() const;

    QPushButton* add() const { return m_add; }
    QPushButton* remove() const { return m_delete; }
    QPushButton* change() const { return m_change; }
    QPushButton* disable() const { return m_disable; }
    QPushButton* ok() const { return m_ok; }
    QPushButton* cancel() const { return m_cancel; }

private:
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_change = nullptr;
    QPushButton* m_disable = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qel::admin
