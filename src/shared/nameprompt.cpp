/*
 * Lays out a caption, one line edit and the OK and Cancel buttons, and wires them in the
 * constructor. The edit's textChanged signal drives whether OK can be pressed, both for typing and
 * for text the caller sets. The buttons write m_result, which stays false until OK is clicked.
 */
#include "shared/nameprompt.h"

#include "shared/closekey.h"
#include "shared/okcancel.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtWidgets/QCompleter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel {

NamePrompt::NamePrompt(nameprompt::Kind kind, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QELSave"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    const QString caption =
        kind == nameprompt::Kind::Folder
            ? UIStrings::GetUIString(nameprompt::textid::Directory)
            : text::ConvertCase(Variant(UIStrings::GetUIString(nameprompt::textid::Name)), 3).toText();
    m_label = new QLabel(caption + QLatin1Char(':'), this);
    m_label->setObjectName(QStringLiteral("lblName"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("txtboxName"));
    m_box->setMinimumWidth(m_box->fontMetrics().averageCharWidth() * 36);
    m_label->setBuddy(m_box);
    line->addWidget(m_label);
    line->addWidget(m_box, 1);
    layout->addLayout(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(UIStrings::GetUIString(4), this);
    m_ok->setObjectName(QStringLiteral("cmdButtonOK"));
    m_ok->setDefault(true);
    // textChanged fires on a change only, so the initially empty box needs OK switched off by
    // hand.
    m_ok->setEnabled(false);
    m_cancel = new QPushButton(UIStrings::GetUIString(5), this);
    m_cancel->setObjectName(QStringLiteral("cmdButtonCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_box, &QLineEdit::textChanged, this, [this](const QString& t) { m_ok->setEnabled(!t.isEmpty()); });
    // m_result goes by reference, so the click handlers write the member that Result() returns.
    connectOkCancel(this, m_ok, m_cancel, m_result);
    installCloseKey(this);
    m_box->setFocus();
}

QString NamePrompt::NameToSave() const
{
    return m_box->text();
}

void NamePrompt::setNameToSave(const QString& text)
{
    // Prefilled text raises textChanged too and so enables OK; with everything selected, the first
    // key typed replaces it.
    m_box->setText(text);
    m_box->selectAll();
}

void NamePrompt::setKnownNames(const QStringList& names)
{
    // Owned by the box, which deletes its previous completer when given a new one, so repeated
    // calls do not pile up.
    auto* completer = new QCompleter(names, m_box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_box->setCompleter(completer);
}

}  // namespace qel
