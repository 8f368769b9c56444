/*
 * Builds the widgets of a search dialog and keeps their texts, visibility and enabled state in
 * step with its mode and input. build must run first, since the other methods use the widgets it
 * creates; applyTexts then fills the connector and condition lists on its first call and only
 * renames their entries later. enableRows opens the criterion rows one after another, and
 * fillFieldLists relies on the state it leaves. Choices are read back through the data of the list
 * entries, not their words, so neither sorting nor language affects criteria().
 */
#include "client/search/advsearchcontrols.h"

#include "client/search/advsearchtexts.h"
#include "client/search/hitsview.h"
#include "shared/screenplace.h"
#include "shared/uistrings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::search {

namespace {

constexpr int AsTextBoxTwips = 2160;  // the least width of a search text

// Enabled or not; a disabled list keeps its contents.
void enable(QWidget* w, bool on)
{
    w->setEnabled(on);
}

}  // namespace

// Works on its own copy of the items and moves text and data together. An entry's position
// therefore says nothing about its value, and callers look entries up with findData. Entries that
// compare equal keep the order they came in.
void fillSorted(QComboBox* list, std::vector<std::pair<QString, QVariant>> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    for (const auto& [text, data] : items)
        list->addItem(text, data);
}

void AdvSearchControls::build(QDialog& dialog)
{
    auto* main = new QVBoxLayout(&dialog);

    groupRow = new QWidget(&dialog);
    auto* groupLine = new QHBoxLayout(groupRow);
    groupLine->setContentsMargins(0, 0, 0, 0);
    groupLabel = new QLabel(groupRow);
    group = new QComboBox(groupRow);
    group->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    groupLabel->setBuddy(group);
    registerLabel = new QLabel(groupRow);
    registers = new QComboBox(groupRow);
    registerLabel->setBuddy(registers);
    groupLine->addWidget(groupLabel);
    groupLine->addWidget(group);
    groupLine->addStretch(1);
    groupLine->addWidget(registerLabel);
    groupLine->addWidget(registers);
    main->addWidget(groupRow);

    // Created without a parent; addLayout below hands it to the main layout.
    criteriaGrid = new QGridLayout;
    // A style may answer -1 here when it has no single spacing value, so 6 is used instead.
    // criterionRowsExtra reads the value back from the grid.
    const int spacing = dialog.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing);
    criteriaGrid->setVerticalSpacing(spacing >= 0 ? spacing : 6);
    for (int r = 0; r < CriterionRows; ++r) {
        Row& row = rows[r];
        row.connector = new QComboBox(&dialog);
        row.field = new QComboBox(&dialog);
        row.condition = new QComboBox(&dialog);
        row.text = new QLineEdit(&dialog);
        for (QComboBox* list : {row.connector, row.field, row.condition})
            list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        row.text->setMinimumWidth(AsTextBoxTwips / TwipsPerPixel);
        // The dialog sees the events of this field before the field does; the same holds for the
        // hit list below.
        row.text->installEventFilter(&dialog);
        criteriaGrid->addWidget(row.connector, r, 0);
        criteriaGrid->addWidget(row.field, r, 1);
        criteriaGrid->addWidget(row.condition, r, 2);
        criteriaGrid->addWidget(row.text, r, 3);
    }
    // The first row has no connector; its room indents the first row in detailed mode.
    rows[0].connector->hide();
    criteriaGrid->setColumnStretch(3, 1);
    main->addLayout(criteriaGrid);

    auto* recordsLine = new QHBoxLayout;
    recordsLabel = new QLabel(&dialog);
    records = new QLineEdit(&dialog);
    records->setMaxLength(7);
    // Sized for the seven digits that setMaxLength allows; change the two together.
    records->setFixedWidth(records->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    recordsLabel->setBuddy(records);
    search = new QPushButton(&dialog);
    recordsLine->addWidget(recordsLabel);
    recordsLine->addWidget(records);
    recordsLine->addStretch(1);
    recordsLine->addWidget(search);
    main->addLayout(recordsLine);

    hits = new HitsView(&dialog);
    hits->installEventFilter(&dialog);
    main->addWidget(hits, 1);

    auto* buttons = new QHBoxLayout;
    mode = new QPushButton(&dialog);
    select = new QPushButton(&dialog);
    cancel = new QPushButton(&dialog);
    buttons->addWidget(mode);
    buttons->addStretch(1);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // could then click one of them.
    for (QPushButton* b : {search, mode, select, cancel})
        b->setAutoDefault(false);
}

void AdvSearchControls::applyTexts(bool detailed)
{
    groupLabel->setText(UIStrings::GetUIString(advtext::Group));
    registerLabel->setText(UIStrings::GetUIString(advtext::Register));
    recordsLabel->setText(UIStrings::GetUIString(advtext::RecordsMax));
    search->setText(UIStrings::GetUIString(advtext::Search));
    select->setText(UIStrings::GetUIString(advtext::Select));
    cancel->setText(UIStrings::GetUIString(advtext::Cancel));
    mode->setText(UIStrings::GetUIString(detailed ? advtext::Simple : advtext::Detailed));
    // The blank connector is a single space, which enableRows trims away, so choosing it counts as
    // having no connector.
    const std::vector<std::pair<QString, QVariant>> joins{{QStringLiteral(" "), int(AdvJoin::Blank)},
                                                          {UIStrings::GetUIString(advtext::And), int(AdvJoin::And)},
                                                          {UIStrings::GetUIString(advtext::Or), int(AdvJoin::Or)}};
    const std::vector<std::pair<QString, QVariant>> matches{
        {UIStrings::GetUIString(advtext::Begins), int(AdvMatch::Begins)},
        {UIStrings::GetUIString(advtext::Contains), int(AdvMatch::Contains)},
        {UIStrings::GetUIString(advtext::Equal), int(AdvMatch::Equal)}};
    // An empty condition list marks the first call. Row 0 can speak for all rows because the loop
    // below fills them all in the same call.
    const bool first = rows[0].condition->count() == 0;
    for (int r = 0; r < CriterionRows; ++r) {
        Row& row = rows[r];
        // Entries are found by their data because their order comes from the sorting in the first
        // call's language and is not redone here.
        if (!first) {
            // A switch: the entries keep their places and choices, in the new words.
            for (const auto& [list, entries] : {std::pair(row.connector, &joins), std::pair(row.condition, &matches)})
                for (const auto& [text, data] : *entries)
                    list->setItemText(list->findData(data), text);
            continue;
        }
        fillSorted(row.connector, joins);
        fillSorted(row.condition, matches);
        // A combo box selects the first entry added to it, so the choice has to be cleared after
        // filling. matchOf then answers None and joinOf Blank.
        row.connector->setCurrentIndex(-1);
        row.condition->setCurrentIndex(-1);
    }
    // Only on the first call, so that a later change of texts does not overwrite the user's
    // choice.
    if (first)
        rows[0].condition->setCurrentIndex(rows[0].condition->findData(int(AdvMatch::Begins)));
}

void AdvSearchControls::applyVisibility(bool detailed, bool group, bool sources, bool modeButton)
{
    // The register list sits in the group row, so it can show only when that row does, whatever
    // sources says.
    const bool groupShown = detailed && group;
    groupRow->setVisible(groupShown);
    registerLabel->setVisible(groupShown && sources);
    registers->setVisible(groupShown && sources);
    for (int r = 1; r < CriterionRows; ++r)
        for (QWidget* w :
             std::initializer_list<QWidget*>{rows[r].connector, rows[r].field, rows[r].condition, rows[r].text})
            w->setVisible(detailed);
    // The first row lines up with the later rows' fields in detailed mode.
    QSizePolicy indent = rows[0].connector->sizePolicy();
    // The first connector stays hidden in both modes; this decides only whether its space in
    // column 0 is kept. sizePolicy() gives a copy, so the change takes effect with setSizePolicy
    // below.
    indent.setRetainSizeWhenHidden(detailed);
    rows[0].connector->setSizePolicy(indent);
    mode->setVisible(modeButton);
    mode->setText(UIStrings::GetUIString(detailed ? advtext::Simple : advtext::Detailed));
}

// Must go from top to bottom, because each row looks at the state just set for the row before it.
// Text in the first row opens the second row's connector, a non-blank connector opens its field,
// and a chosen field opens both condition and text.
void AdvSearchControls::enableRows(bool canSearch)
{
    for (int r = 1; r < CriterionRows; ++r) {
        const Row& before = rows[r - 1];
        Row& row = rows[r];
        // A disabled text keeps its contents, so from the third row on the row before must also be
        // enabled. If the first text is cleared while the second still holds "abc", the second row
        // closes and the third closes with it. The first text is never disabled here, so its
        // contents alone decide.
        const bool connector = r == 1 ? !before.text->text().isEmpty()
                                      : before.text->isEnabled() && !before.text->text().isEmpty();
        enable(row.connector, connector);
        const bool field = connector && !row.connector->currentText().trimmed().isEmpty();
        enable(row.field, field);
        const bool condition = field && row.field->currentIndex() >= 0;
        enable(row.condition, condition);
        enable(row.text, condition);
    }
    enable(search, !rows[0].text->text().isEmpty() && canSearch);
}

void AdvSearchControls::fillFieldLists(const std::vector<std::pair<QString, QVariant>>& items, const QString& first)
{
    for (int r = 0; r < CriterionRows; ++r) {
        QComboBox* list = rows[r].field;
        // Read before the list is refilled. A field that is still closed gets no choice, so that
        // enableRows does not open its condition as soon as a connector is chosen. An open one
        // loses its old choice and gets the first field; if that is not in the list, findData
        // answers -1 and nothing is chosen.
        const bool choose = r == 0 || list->isEnabled();
        list->clear();
        fillSorted(list, items);
        // The first field of the list, wherever the sorting put it.
        list->setCurrentIndex(choose ? list->findData(first) : -1);
    }
}

AdvMatch AdvSearchControls::matchOf(int row) const
{
    const QVariant data = rows[row].condition->currentData();
    // Without a current entry the data is invalid, and toInt() would turn that into 0, which must
    // not pass for a choice.
    return data.isValid() ? AdvMatch(data.toInt()) : AdvMatch::None;
}

AdvJoin AdvSearchControls::joinOf(int row) const
{
    const QVariant data = rows[row].connector->currentData();
    return data.isValid() ? AdvJoin(data.toInt()) : AdvJoin::Blank;
}

// Gives one criterion per row, including empty and disabled rows, so the index in the result is
// the row number. The caller has to sort out incomplete ones; a row without a chosen field has an
// empty field name.
std::vector<AdvCriterion> AdvSearchControls::criteria() const
{
    std::vector<AdvCriterion> out;
    for (int r = 0; r < CriterionRows; ++r) {
        AdvCriterion c;
        c.join = joinOf(r);
        c.field = rows[r].field->currentData().toString();
        c.match = matchOf(r);
        c.text = rows[r].text->text();
        out.push_back(c);
    }
    return out;
}

// The height that two more criterion rows take up. With size hints of 22 for the field and 24 for
// the text and a spacing of 6, this is 2 * (24 + 6) = 60. The factor is fixed and does not follow
// CriterionRows.
int AdvSearchControls::criterionRowsExtra() const
{
    int rowHeight = 0;
    for (QWidget* w : {static_cast<QWidget*>(rows[1].field), static_cast<QWidget*>(rows[1].text)})
        rowHeight = std::max(rowHeight, w->sizeHint().height());
    return 2 * (rowHeight + criteriaGrid->verticalSpacing());
}

// Needs the layout that build gives the dialog. A row of height 28 with a spacing of 6 gives 34; a
// negative spacing is replaced by 6, as in build.
int AdvSearchControls::groupRowExtra(const QDialog& dialog) const
{
    const int spacing = dialog.layout()->spacing();
    return groupRow->sizeHint().height() + (spacing >= 0 ? spacing : 6);
}

}  // namespace qel::search
