/*
 * Lets the user pick one text from a list and keeps in m_result whether the choice was confirmed.
 * The caller fills the list with AddItem and reads the choice with SelectedItem. Both buttons, a
 * double click and the close key handler all end in finish().
 */
#include "shared/selectoption.h"

#include "shared/closekey.h"
#include "shared/uistrings.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <QtWidgets/QVBoxLayout>

namespace qel {

frmSelectOption::frmSelectOption(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectOption"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("OptionList"));
    // 4530 x 1365 twips at 15 twips a pixel.
    m_list->setMinimumSize(302, 91);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(UIStrings::GetUIString(buttontext::OK), this);
    m_ok->setObjectName(QStringLiteral("CmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(UIStrings::GetUIString(buttontext::Cancel), this);
    m_cancel->setObjectName(QStringLiteral("CmdCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // The dialog follows its layout's size, so a wider minimum set in AddItem widens the whole
    // window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { finish(true); });
    installCloseKey(this, [this] { finish(false); });
}

void frmSelectOption::finish(bool result)
{
    // Stored before accept() or reject(), whose signals may run code that reads it.
    m_result = result;
    if (result)
        accept();
    else
        reject();
}

int frmSelectOption::AddItem(const QString& text, bool selected)
{
    m_list->addItem(text);
    const int index = m_list->count() - 1;
    // The list grows to show its longest entry whole (up to a width any
    // screen has); a longer one shows whole in its tool tip.
    m_list->item(index)->setToolTip(text);
    // A text 400 pixels wide with a frame of 1 and a scroll bar of 17 needs 400 + 4 + 17 + 16 =
    // 437. The width only grows, from 302 up to 900.
    const int needed = m_list->fontMetrics().horizontalAdvance(text) + 4 * m_list->frameWidth() +
                       m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    m_list->setMinimumWidth(std::min(std::max(m_list->minimumWidth(), needed), 900));
    // The first entry is selected even when not asked for; of several added as selected, the last
    // wins.
    if (selected || m_list->count() == 1)
        m_list->setCurrentRow(index);
    return index;
}

QString frmSelectOption::SelectedItem() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // A current row can be unselected, and then the result is empty as well.
    return item && item->isSelected() ? item->text() : QString();
}

}  // namespace qel
