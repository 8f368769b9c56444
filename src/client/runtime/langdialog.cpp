/*
 * Builds a small modal dialog in its constructor, fills a list with one row per language and hands
 * the choice back through two read-only queries. Each row carries its language code as item data,
 * and NewQELLanguage reads the code back from there, so the shown name never matters to the
 * result. The OK button and a double click on a row both lead to confirm, while the Cancel button
 * and the close key lead to cancel. These two methods set the flag behind Result before they end
 * the dialog.
 */
#include "client/runtime/langdialog.h"

#include "client/runtime/runtimetexts.h"
#include "shared/closekey.h"
#include "shared/qelbug.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel {

QELChangeLang::QELChangeLang(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    installCloseKey(this, [this] { cancel(); });
    setObjectName(QStringLiteral("QELChangeLang"));

    Instruction = new QLabel(this);
    Instruction->setObjectName(QStringLiteral("lblInstruction"));
    Instruction->setWordWrap(true);
    LanguageList = new QListWidget(this);
    LanguageList->setObjectName(QStringLiteral("LanguageList"));
    LanguageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Instruction->setBuddy(LanguageList);
    CmdOK = new QPushButton(this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setDefault(true);
    CmdCancel = new QPushButton(this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdOK);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Instruction);
    layout->addWidget(LanguageList);
    layout->addLayout(buttons);

    // Loading runs with errors ignored: a failing step leaves its part out.
    Proc p(Proc::Module, QStringLiteral("QELChangeLang.Form_Load"), Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        m_result = false;
        p.step([&] {
            CmdOK->setText(UIStrings::GetUIString(buttontext::OK));
            CmdCancel->setText(UIStrings::GetUIString(buttontext::Cancel));
            setWindowTitle(UIStrings::GetUIString(483).trimmed());
            Instruction->setText(RuntimeText(RuntimeTextId::LanguageInstruction));
        });
        // A step of its own, so the list is still filled when setting the texts above has failed.
        p.step([&] {
            // Each language in its own language, so that a user who chose
            // one he cannot read still finds his own.
            static const struct {
                int code;
                const char* name;
            } kLanguages[] = {
                {lang::English, "English"}, {lang::Estonian, "Eesti"}, {lang::Latvian, "Latviešu"}, {lang::Finnish, "Suomi"}};
            const int current = UIStrings::UILanguage();
            for (const auto& row : kLanguages) {
                // Passing the list as parent appends the item and gives the list ownership of it.
                auto* item = new QListWidgetItem(QString::fromUtf8(row.name), LanguageList);
                item->setData(Qt::UserRole, row.code);
                if (row.code == current) {
                    LanguageList->setCurrentItem(item);
                    item->setSelected(true);
                }
            }
            // When the current language matches no row, nothing may stay preselected;
            // NewQELLanguage then returns 0 until the user picks a row.
            if (!LanguageList->currentItem() || !LanguageList->currentItem()->isSelected()) {
                LanguageList->setCurrentRow(-1);
                LanguageList->clearSelection();
            }
        });
    });

    // The list shows every language without scrolling.
    const int rows = std::max(LanguageList->count(), 1);
    const int frame = 2 * LanguageList->frameWidth();
    // Must follow the filling, as it measures row 0 and counts the rows: 4 rows of 18 pixels with
    // a frame width of 1 give 4 * 18 + 2 = 74. The font height stands in when the list is empty
    // and the row hint is -1.
    LanguageList->setFixedHeight(rows * std::max(LanguageList->sizeHintForRow(0), fontMetrics().height()) + frame);
    int widest = LanguageList->sizeHintForColumn(0);
    LanguageList->setMinimumWidth(std::max(widest + frame + 2 * fontMetrics().averageCharWidth(), 200));

    connect(CmdOK, &QPushButton::clicked, this, &QELChangeLang::confirm);
    connect(CmdCancel, &QPushButton::clicked, this, &QELChangeLang::cancel);
    connect(LanguageList, &QListWidget::itemDoubleClicked, this, &QELChangeLang::confirm);
    // Ties the dialog to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int16_t QELChangeLang::NewQELLanguage() const
{
    const QList<QListWidgetItem*> selected = LanguageList->selectedItems();
    if (selected.isEmpty())
        return 0;
    bool ok = false;
    const int code = selected.first()->data(Qt::UserRole).toInt(&ok);
    // Item data that is not a number counts as no selection.
    return ok ? int16_t(code) : int16_t(0);
}

// The selection is not checked here, so Result can be true while NewQELLanguage returns 0; callers
// have to handle that pair.
void QELChangeLang::confirm()
{
    m_result = true;
    // Closing only hides the dialog, so the caller can still read the choice.
    accept();
}

void QELChangeLang::cancel()
{
    m_result = false;
    reject();
}

}  // namespace qel
