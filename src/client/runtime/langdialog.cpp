#include "client/runtime/langdialog.h"

#include "shared/qelbug.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel {

QELChangeLang::QELChangeLang(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("QELChangeLang"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);

    LanguageList = new QListWidget(this);
    LanguageList->setObjectName(QStringLiteral("LanguageList"));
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
    layout->addWidget(LanguageList);
    layout->addLayout(buttons);

    // Loading runs with errors ignored: a failing step leaves its part out.
    static const QString source = QStringLiteral("QELChangeLang.Form_Load");
    Proc p(Proc::Module, source, Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        m_result = false;
        p.step([&] {
            CmdOK->setText(UIStrings::GetUIString(4));
            CmdCancel->setText(UIStrings::GetUIString(5));
            setWindowTitle(UIStrings::GetUIString(483));
        });
        p.step([&] {
            static const int kLanguages[][2] = {
                {478, lang::English}, {479, lang::Estonian}, {481, lang::Latvian}, {482, lang::Finnish}};
            const int current = UIStrings::UILanguage();
            for (const auto& row : kLanguages) {
                auto* item = new QListWidgetItem(UIStrings::GetUIString(row[0]), LanguageList);
                item->setData(Qt::UserRole, row[1]);
                if (row[1] == current) {
                    LanguageList->setCurrentItem(item);
                    item->setSelected(true);
                }
            }
            if (!LanguageList->currentItem() || !LanguageList->currentItem()->isSelected()) {
                LanguageList->setCurrentRow(-1);
                LanguageList->clearSelection();
            }
        });
    });

    connect(CmdOK, &QPushButton::clicked, this, &QELChangeLang::confirm);
    connect(CmdCancel, &QPushButton::clicked, this, &QELChangeLang::cancel);
    connect(LanguageList, &QListWidget::itemDoubleClicked, this, &QELChangeLang::confirm);
    setFixedSize(sizeHint());
}

int16_t QELChangeLang::NewQELLanguage() const
{
    const QList<QListWidgetItem*> selected = LanguageList->selectedItems();
    if (selected.isEmpty())
        return 0;
    bool ok = false;
    const int code = selected.first()->data(Qt::UserRole).toInt(&ok);
    return ok ? int16_t(code) : int16_t(0);
}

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

void QELChangeLang::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::ControlModifier)) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qel
