// The filter page and the order page of the form properties dialog (one
// class, two instances): the active entry (a name and its terms), checking
// typed terms, saving them under a name, choosing a saved entry and making
// one the default. The page touches no database: what needs one is asked of
// the dialog through its signals (connected directly, so the by-reference
// answers come back before the signal returns).
#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qel::design {

class FilterPage : public QWidget {
    Q_OBJECT
public:
    explicit FilterPage(QWidget* parent = nullptr);

    // Captions by key: "Active", "Name", "Descr", "Saved", "btnSave",
    // "btnCheck", "btnSelect", "btnSetDefault" (without regard to case).
    void setLabel(const QString& key, const QString& text);
    // Adds a saved entry unless its name or ID is already listed.
    bool add2Saved(const QString& name, int32_t id);
    void clear();

    int32_t id() const { return m_id; }
    // Shows a listed entry (0: the terms in force); an unknown ID changes nothing.
    void setId(int32_t id);
    int32_t defaultId() const { return m_defaultId; }
    void setDefaultId(int32_t id);
    QString description() const;
    bool valid() const { return !m_needsCheck; }
    bool changed() const { return m_changed; }
    bool limited() const { return m_limited; }
    void setLimited(bool on);
    // The reason typed terms were refused, shown under them ("" hides it).
    void showFault(const QString& text);

    // For tests and the look: the controls by role.
    QLineEdit* nameBox() const { return m_name; }
    QPlainTextEdit* termsBox() const { return m_terms; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* checkButton() const { return m_check; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* defaultButton() const { return m_setDefault; }
    QComboBox* savedList() const { return m_saved; }
    QLineEdit* defaultBox() const { return m_default; }
    QLabel* faultLabel() const { return m_fault; }

Q_SIGNALS:
    void queryDescription(int32_t id, QString& terms);
    void saveCurrent(QString& name, QString& terms, int32_t& id);
    void setDefault(int32_t id, bool& cancel);
    void checkDescription(QString& terms, bool& cancel);
    void stateChanged(bool valid);

private:
    void refreshSaveButtons();
    void refreshSelectButtons();
    void setTerms(const QString& text);
    int32_t chosenId() const;
    void onNameEdited();
    void onTermsChanged();
    void onCheck();
    void onSave();
    void onSelect();
    void onSetDefault();

    QGroupBox* m_active;
    QLabel* m_nameLabel;
    QLineEdit* m_name;
    QPushButton* m_save;
    QPushButton* m_check;
    QLabel* m_termsLabel;
    QPlainTextEdit* m_terms;
    QLabel* m_fault;
    QGroupBox* m_savedBox;
    QComboBox* m_saved;
    QPushButton* m_select;
    QPushButton* m_setDefault;
    QLineEdit* m_default;

    QHash<int32_t, QString> m_names;   // listed entries by ID
    int32_t m_id = 0;
    int32_t m_defaultId = 0;
    bool m_changed = false;
    bool m_needsCheck = false;
    bool m_filling = false;
    bool m_limited = false;
};

}  // namespace qel::design
