/*
 * Shows selection entries as checkable lines and carries marks both ways, from the entries into
 * the list when it is filled and from a changed line back into its entry. The row stored in an
 * entry's index ties the two together. Setting a mark in code raises itemChanged just as a click
 * does, so m_busy shuts checkChanged off while the list is filled or a change is being spread. The
 * select button leaves m_busy alone, because its marks have to reach the entries through that same
 * signal.
 */
#include "admin/tables/field_select_dialog.h"

#include "admin/shell/admin_texts.h"
#include "shared/okcancel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

FieldSelectDialog::FieldSelectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUFImpExp"));
    setModal(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstFields"));
    m_select = new QPushButton(this);
    m_select->setObjectName(QStringLiteral("cmdSelect"));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_select);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(480, 400);

    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* line) { checkChanged(line); });
    connect(m_select, &QPushButton::clicked, this, [this] { selectClicked(); });
    connectOkCancel(this, m_ok, m_cancel, m_result);
    // Comes last, since it writes to the buttons made above.
    setLanguage();
}

void FieldSelectDialog::setLanguage()
{
    setWindowTitle(adminText(m_mode == selectmode::Export ? admintext::UserFieldsExport : admintext::UserFieldsImport));
    m_ok->setText(adminText(admintext::OK));
    m_cancel->setText(adminText(admintext::Cancel));
    // The text follows what the next click will do, not how many lines are marked.
    m_select->setText(adminText(m_nextClears ? admintext::ClearAll : admintext::SelectAll));
}

void FieldSelectDialog::setMode(int mode)
{
    m_mode = mode;
    setLanguage();
}

void FieldSelectDialog::setEntries(std::vector<SelectionEntry> entries)
{
    m_entries = std::move(entries);
    fillList();
}

void FieldSelectDialog::fillList()
{
    // Flags and marks are set on lines already in the list, and without the guard those changes
    // would be handled while part of the entries still have old row numbers.
    m_busy = true;
    m_list->clear();
    for (SelectionEntry& e : m_entries) {
        auto* line = new QListWidgetItem(e.name, m_list);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(e.selected ? Qt::Checked : Qt::Unchecked);
        e.index = m_list->row(line);
    }
    m_busy = false;
}

void FieldSelectDialog::setMark(int line, bool on)
{
    m_list->item(line)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void FieldSelectDialog::checkChanged(QListWidgetItem* line)
{
    if (m_busy)
        return;
    m_busy = true;
    const bool on = line->checkState() == Qt::Checked;
    const int at = m_list->row(line);
    auto changed = std::find_if(m_entries.begin(), m_entries.end(), [&](const SelectionEntry& e) { return e.index == at; });
    if (changed != m_entries.end()) {
        changed->selected = on;
        const QString group = changed->group;
        // The group's entries include the table's own, which simply gets the mark it already has.
        if (changed->table) {
            // A table's mark goes to all its fields.
            for (SelectionEntry& e : m_entries)
                if (e.group.compare(group, Qt::CaseInsensitive) == 0 && e.index >= 0) {
                    setMark(e.index, on);
                    e.selected = on;
                }
        } else if (on) {
            // A field marked marks its table; a field cleared leaves it.
            for (SelectionEntry& e : m_entries)
                if (e.table && e.group.compare(group, Qt::CaseInsensitive) == 0) {
                    if (e.index >= 0)
                        setMark(e.index, true);
                    e.selected = true;
                    break;
                }
        }
    }
    m_busy = false;
}

void FieldSelectDialog::selectClicked()
{
    if (m_nextClears) {
        m_nextClears = false;
        m_select->setText(adminText(admintext::SelectAll));
        // Clearing a table line also clears its fields through checkChanged, so the loop then
        // finds those lines unmarked and skips them.
        for (int i = 0; i < m_list->count(); ++i)
            if (m_list->item(i)->checkState() == Qt::Checked)
                setMark(i, false);
        return;
    }
    m_select->setText(adminText(admintext::ClearAll));
    m_nextClears = true;
    // The first visible row and the current one are noted before the marks change, to put the view
    // back afterwards. In an empty list top is -1, and nothing is scrolled.
    const int top = m_list->indexAt(QPoint(0, 0)).row();
    const int current = m_list->currentRow();
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() != Qt::Checked)
            setMark(i, true);
    if (top >= 0)
        m_list->scrollToItem(m_list->item(top), QAbstractItemView::PositionAtTop);
    m_list->setCurrentRow(current);
}

}  // namespace qel::admin
