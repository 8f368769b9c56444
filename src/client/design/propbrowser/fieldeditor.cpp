#include "client/design/propbrowser/fieldeditor.h"

#include "client/document/dochooks.h"
#include "client/document/docobject.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace qel::design {

FieldEditor::FieldEditor(QWidget* parent)
    : QWidget(parent),
      m_text(new QLineEdit(this)),
      m_combo(new QComboBox(this)),
      m_tree(new TreeCombo(this)),
      m_dots(new QToolButton(this))
{
    setObjectName(QStringLiteral("fieldEditor"));
    setAutoFillBackground(true);
    m_text->setFrame(false);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_dots->setText(QStringLiteral("..."));
    m_dots->setObjectName(QStringLiteral("dots"));
    QFont bold = m_dots->font();
    bold.setBold(true);
    m_dots->setFont(bold);
    // The button never takes the focus from the text.
    m_dots->setFocusPolicy(Qt::NoFocus);
    connect(m_dots, &QToolButton::clicked, this, [this] { openScript(); });
    connect(m_combo, &QComboBox::activated, this, [this] { end(true); });
    connect(m_tree, &TreeCombo::nodeChosen, this, [this] { end(true); });
    for (QWidget* w : {static_cast<QWidget*>(m_text), static_cast<QWidget*>(m_combo), static_cast<QWidget*>(m_tree)})
        w->installEventFilter(this);
    m_combo->lineEdit()->installEventFilter(this);
    m_tree->lineEdit()->installEventFilter(this);
    setStyle(Style::Text);
    // The host sees the opener of the session's script editor unless it sets its own.
    m_opener = [](QELDocObject& owner, const QString& procedure) { docEditScript(owner, procedure); };
}

FieldEditor::~FieldEditor() = default;

void FieldEditor::setStyle(Style style)
{
    if (style == m_style && m_combo->count() > 0)
        return;
    m_style = style;
    m_combo->clear();
    m_text->setVisible(style == Style::Text || style == Style::Script);
    m_combo->setVisible(style == Style::List || style == Style::YesNo);
    m_combo->setEditable(style == Style::List);
    m_tree->setVisible(style == Style::Tree);
    m_dots->setVisible(style == Style::Script);
    setFocusProxy(inner());
    layOut();
}

void FieldEditor::setEntries(const QStringList& texts)
{
    m_combo->clear();
    m_combo->addItems(texts);
}

QStringList FieldEditor::entries() const
{
    QStringList texts;
    for (int i = 0; i < m_combo->count(); ++i)
        texts << m_combo->itemText(i);
    return texts;
}

QString FieldEditor::text() const
{
    switch (m_style) {
    case Style::List:
    case Style::YesNo: return m_combo->currentText();
    case Style::Tree: return m_tree->text();
    default: return m_text->text();
    }
}

void FieldEditor::setText(const QString& text)
{
    m_hostText = text;
    switch (m_style) {
    case Style::List:
    case Style::YesNo: {
        const int at = m_combo->findText(text, Qt::MatchFixedString);
        if (at >= 0)
            m_combo->setCurrentIndex(at);
        else if (m_combo->isEditable())
            m_combo->setEditText(text);
        else
            m_combo->setCurrentIndex(-1);
        break;
    }
    case Style::Tree: m_tree->setText(text); break;
    default:
        m_text->setText(text);
        m_text->selectAll();
        break;
    }
}

void FieldEditor::openScript()
{
    if (m_style != Style::Script || !m_scriptOB || !m_opener)
        return;
    m_opener(*m_scriptOB, m_text->text().trimmed());
}

QWidget* FieldEditor::inner() const
{
    switch (m_style) {
    case Style::List:
    case Style::YesNo: return m_combo;
    case Style::Tree: return m_tree;
    default: return m_text;
    }
}

void FieldEditor::end(bool store)
{
    if (m_ended)
        return;
    m_ended = true;
    if (finish)
        finish(store);
}

bool FieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !m_tree->treeOpen()) {
            setText(m_hostText);
            end(false);
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !m_tree->treeOpen()) {
            end(true);
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // The focus leaving the editor (not to its own parts or the tree's
        // drop-down, nor to a script editor "..." opened) takes the value.
        QWidget* now = QApplication::focusWidget();
        const bool inside = now && (isAncestorOf(now) || now->window() != window());
        if (!inside && !m_tree->treeOpen() && isVisible())
            end(true);
    }
    return QWidget::eventFilter(watched, event);
}

void FieldEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void FieldEditor::layOut()
{
    const QRect r = rect();
    switch (m_style) {
    case Style::Script: {
        // The button is one and a half times as wide as it is high.
        const int b = std::min(r.height(), 18);
        const int w = b + b / 2;
        m_dots->setGeometry(r.width() - w, 0, w - 1, r.height());
        m_text->setGeometry(0, 0, std::max(0, r.width() - w - 1), r.height());
        break;
    }
    case Style::List:
    case Style::YesNo: m_combo->setGeometry(r); break;
    case Style::Tree: m_tree->setGeometry(r); break;
    default: m_text->setGeometry(r); break;
    }
}

}  // namespace qel::design
