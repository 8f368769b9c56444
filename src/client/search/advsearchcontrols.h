// The advanced search dialog's controls (AdvSearchControls): the group and
// register row, the criterion rows (connector, field, condition, text), the
// most records, the hits and the buttons; their texts in the user's
// language, which of them show in simple and detailed mode, which rows may
// be filled given the rows before them, and the criteria they hold. What the
// controls start is the dialog's.
#pragma once

#include "client/search/advsearchquery.h"

#include <QtCore/QVariant>

#include <utility>
#include <vector>

class QComboBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qel::search {

class HitsView;

// The items of a list sorted by their texts (the lists of the dialog are sorted).
void fillSorted(QComboBox* list, std::vector<std::pair<QString, QVariant>> items);

class AdvSearchControls {
public:
    static constexpr int CriterionRows = 3;

    struct Row {
        QComboBox* connector = nullptr;
        QComboBox* field = nullptr;
        QComboBox* condition = nullptr;
        QLineEdit* text = nullptr;
    };

    // Makes the controls in the dialog's layout; the dialog watches the
    // search texts and the hits (its event filter).
    void build(QDialog& dialog);
    // The texts in the current language: the first time, and after a switch.
    void applyTexts(bool detailed);
    // Simple mode shows the first criterion row; detailed mode all of them
    // and the group row (with the register chooser when sources are offered).
    void applyVisibility(bool detailed, bool group, bool sources, bool modeButton);
    // The later rows follow the rows before them; Search wants a first text and rows to search.
    void enableRows(bool canSearch);
    // The same field list in every row, the first entry chosen in the rows that take one.
    void fillFieldLists(const std::vector<std::pair<QString, QVariant>>& items, const QString& first);
    // The criteria as the rows hold them.
    std::vector<AdvCriterion> criteria() const;
    AdvMatch matchOf(int row) const;
    AdvJoin joinOf(int row) const;
    // How many pixels the later criterion rows and the group row take.
    int criterionRowsExtra() const;
    int groupRowExtra(const QDialog& dialog) const;

    Row rows[CriterionRows];
    QLabel* groupLabel = nullptr;
    QComboBox* group = nullptr;
    QLabel* registerLabel = nullptr;
    QComboBox* registers = nullptr;
    QWidget* groupRow = nullptr;
    QGridLayout* criteriaGrid = nullptr;
    QLabel* recordsLabel = nullptr;
    QLineEdit* records = nullptr;
    QPushButton* search = nullptr;
    HitsView* hits = nullptr;
    QPushButton* mode = nullptr;
    QPushButton* select = nullptr;
    QPushButton* cancel = nullptr;
};

}  // namespace qel::search
