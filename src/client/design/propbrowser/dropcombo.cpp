/*
 * Places drop-down parts beside their box and opens them only when the host's callback agrees.
 * MemoCombo keeps its whole text in a plain text widget inside a popup frame, while the box holds
 * just the first line. The memo is therefore the source of text(), and the box is refreshed from
 * it by setText and by Ctrl+Enter.
 */
#include "client/design/propbrowser/dropcombo.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

QRect dropDownRect(const QRect& box, int height, const QRect& screen, int minWidth)
{
    const int width = std::max(box.width() + 2, minWidth);
    // QRect::bottom() is the last row inside, so bottom + 1 + height is the part's last row when
    // it opens below. With a box at rows 1000 to 1019, a height of 120 and a screen ending at 1079
    // that is 1139 + 1 = 1140, so the part goes above, from 879 to 998, and row 999 stays free. An
    // invalid screen rectangle means below.
    const bool above = screen.isValid() && box.bottom() + 1 + height > screen.bottom();
    const int top = above ? box.top() - 1 - height : box.bottom() + 2;
    return QRect(box.left() - 1, top, width, height);
}

QRect dropDownRectOf(const QWidget& box, int height, int minWidth)
{
    const QRect global(box.mapToGlobal(QPoint(0, 0)), box.size());
    const QRect screen = box.screen() ? box.screen()->availableGeometry() : QRect();
    return dropDownRect(global, height, screen, minWidth);
}

void GatedCombo::showPopup()
{
    if (mayDrop())
        QComboBox::showPopup();
}

QString firstLineOf(const QString& text)
{
    // Trimming comes first so that leading blank lines do not give an empty result: "\r\n a\r\nb"
    // gives "a".
    const QString t = text.trimmed();
    const auto end = std::find_if(t.begin(), t.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    return t.left(int(end - t.begin()));
}

MemoCombo::MemoCombo(QWidget* parent)
    : GatedCombo(parent), m_popup(new QFrame(this, Qt::Popup)), m_memo(new QPlainTextEdit(m_popup))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_memo->setObjectName(QStringLiteral("dropMemo"));
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
    m_memo->installEventFilter(this);
}

MemoCombo::~MemoCombo() = default;

QString MemoCombo::text() const
{
    return m_memo->toPlainText();
}

void MemoCombo::setText(const QString& text)
{
    // The memo is written before the box, so a handler of the box's text change already reads the
    // whole new text.
    m_memo->setPlainText(text);
    setEditText(firstLineOf(text));
}

bool MemoCombo::memoOpen() const
{
    return m_popup->isVisible();
}

void MemoCombo::showPopup()
{
    // A second call while the memo is open closes it again, and without asking beforeDrop.
    if (memoOpen()) {
        hidePopup();
        return;
    }
    if (!mayDrop())
        return;
    // Eight text lines, but at least 120 pixels: a font height of 18 gives 144, one of 14 gives
    // 120 instead of 112.
    const int height = std::max(120, fontMetrics().height() * 8);
    m_popup->setGeometry(dropDownRectOf(*this, height));
    m_popup->show();
    m_memo->setFocus();
}

void MemoCombo::hidePopup()
{
    m_popup->hide();
    QComboBox::hidePopup();
    setFocus();
}

bool MemoCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter without Ctrl is passed on to the memo, where it starts a new line.
        if (enter && key->modifiers() & Qt::ControlModifier) {
            setEditText(firstLineOf(m_memo->toPlainText()));
            hidePopup();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
    }
    return GatedCombo::eventFilter(watched, event);
}

}  // namespace qel::design
