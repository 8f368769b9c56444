// The check list in which the administrator chooses the tables and user
// fields of an export to a definition file (mode 1) or of an import from one
// (mode 0). The tables page builds the entries (each table's entry followed
// by those of its fields), the dialog shows one checkable line per entry and
// keeps each entry's "selected" in step with its mark: marking or clearing a
// table does the same to its fields, marking a field marks its table. It
// touches no file and no database; OK answers true.
#pragma once

#include "admin/tables/field_transfer.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qel::admin {

using tables::SelectionEntry;

namespace selectmode {
constexpr int Import = 0;
constexpr int Export = 1;
}  // namespace selectmode

class FieldSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit FieldSelectDialog(QWidget* parent = nullptr);

    // 1 export, any other value import: the caption follows.
    void setMode(int mode);
    int mode() const { return m_mode; }
    // The entries shown, in order; the list is filled again.
    void setEntries(std::vector<SelectionEntry> entries);
    const std::vector<SelectionEntry>& entries() const { return m_entries; }
    // True once closed with OK.
    bool result() const { return m_result; }

    QListWidget* list() const { return m_list; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void setLanguage();

private:
    void fillList();
    void checkChanged(QListWidgetItem* line);
    void setMark(int line, bool on);
    void selectClicked();

    QListWidget* m_list = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<SelectionEntry> m_entries;
    int m_mode = selectmode::Import;
    bool m_result = false;
    bool m_busy = false;
    bool m_nextClears = true;   // what the select button does next
};

}  // namespace qel::admin
