/*
 * Joins a frameless line edit and a hand-painted drop-down button into one widget that runs a
 * pop-up chooser over its text. Text, selection and lock state live in the line edit and the mode
 * in the chooser, so the accessors just forward. The mouse handlers keep two flags that paintEvent
 * draws from; a release over the button and the keys caught by the event filter both end in
 * openPopup, which hands the text to the chooser and takes a confirmed result back. Layout,
 * painting and hit testing share the same frame and button widths and must change together.
 */
#include "client/header/uniedit.h"

#include "client/header/unipopup.h"
#include "shared/qelbug.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

namespace qel::header {

UniEdit::UniEdit(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)), m_popup(new UniPopup(this))
{
    // paintEvent draws one frame around text and button together, so the inner edit must not draw
    // its own.
    m_edit->setFrame(false);
    // Keys and focus changes go to the inner edit, not to this widget; the filter is how F4,
    // Alt+Down and the focus repaint are noticed.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_edit, &QLineEdit::textChanged, this, &UniEdit::Change);
}

UniEdit::~UniEdit() = default;

int32_t UniEdit::PopMode() const
{
    return m_popup->PopMode();
}

void UniEdit::setPopMode(int32_t mode)
{
    m_popup->setPopMode(mode);
}

QString UniEdit::Text() const
{
    return m_edit->text();
}

void UniEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

bool UniEdit::Locked() const
{
    return m_edit->isReadOnly();
}

void UniEdit::setLocked(bool on)
{
    m_edit->setReadOnly(on);
}

int UniEdit::SelStart() const
{
    // QLineEdit gives -1 as the selection start when nothing is selected, so the cursor position
    // stands in.
    return m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
}

void UniEdit::setSelStart(int start)
{
    // Moving the cursor drops the selection, so a caller sets the start first and the length after
    // it.
    m_edit->setCursorPosition(start);
}

int UniEdit::SelLength() const
{
    return int(m_edit->selectedText().size());
}

void UniEdit::setSelLength(int length)
{
    m_edit->setSelection(SelStart(), length);
}

QString UniEdit::SelText() const
{
    return m_edit->selectedText();
}

void UniEdit::setSelText(const QString& text)
{
    // Replaces the selected text, or inserts at the cursor when nothing is selected.
    m_edit->insert(text);
}

int UniEdit::buttonWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

int UniEdit::frameWidth() const
{
    QStyleOptionFrame option;
    option.initFrom(this);
    // At least one pixel, even when the style reports a frame of 0.
    return std::max(1, style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this));
}

QRect UniEdit::buttonRect() const
{
    const int f = frameWidth();
    // With a size of 200 x 24, a frame of 2 and a button width of 16, the button starts at x 182,
    // y 2 and is 16 x 20; the edit gets the 180 pixels before it.
    return QRect(width() - f - buttonWidth(), f, buttonWidth(), height() - 2 * f);
}

QSize UniEdit::sizeHint() const
{
    const QSize text = m_edit->sizeHint();
    const int f = frameWidth();
    return QSize(text.width() + buttonWidth() + 2 * f, text.height() + 2 * f);
}

QSize UniEdit::minimumSizeHint() const
{
    const QSize text = m_edit->minimumSizeHint();
    const int f = frameWidth();
    return QSize(text.width() + buttonWidth() + 2 * f, text.height() + 2 * f);
}

void UniEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int f = frameWidth();
    // Clamped at 0, because a control narrower than its frame and button would give a negative
    // size.
    m_edit->setGeometry(f, f, std::max(0, width() - 2 * f - buttonWidth()), std::max(0, height() - 2 * f));
}

void UniEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = frameWidth();
    frame.state |= QStyle::State_Sunken;
    if (m_edit->hasFocus())
        frame.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);

    QStyleOptionButton button;
    button.initFrom(this);
    button.rect = buttonRect();
    button.state &= ~QStyle::State_HasFocus;
    button.state |= m_hot ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, this);
    QStyleOption arrow = button;
    const int inset = button.rect.width() / 4;
    // A quarter of the width is left free on each side: a button 16 wide gets an arrow 8 wide.
    arrow.rect = button.rect.adjusted(inset, inset, -inset, -inset);
    if (m_hot)
        arrow.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void UniEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_edit->isEnabled() || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_hot = buttonRect().contains(event->position().toPoint());
    update();
}

void UniEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const bool hot = buttonRect().contains(event->position().toPoint());
    if (hot != m_hot) {
        m_hot = hot;
        update();
    }
}

void UniEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Both flags are cleared before the chooser opens: it can run modally, and the button would
    // stay drawn as pressed behind it.
    m_pressed = false;
    const bool open = m_hot && buttonRect().contains(event->position().toPoint());
    m_hot = false;
    update();
    if (open)
        openPopup();
}

bool UniEdit::openPopup()
{
    Proc p(Proc::Module, QStringLiteral("UniEdit.PopUp"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!isEnabled() || !m_edit->isEnabled())
            return false;
        m_popup->setText(m_edit->text());
        if (!m_popup->Show(window()))
            return false;
        // Reached only after confirmation, so a cancelled chooser leaves the text alone. Read-only
        // mode stops typing, not this call.
        m_edit->setText(m_popup->Text());
        m_edit->setFocus();
        return true;
    });
}

void UniEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A press under way is forgotten, so the release that follows opens nothing.
        m_pressed = m_hot = false;
        update();
    }
}

bool UniEdit::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F4 counts only without modifiers, which leaves Alt+F4 to the window.
        const bool f4 = key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier;
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        if (f4 || altDown) {
            openPopup();
            // The key is consumed even when the chooser was cancelled, so the edit does not act on
            // it too.
            return true;
        }
    }
    if (object == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(object, event);
}

}  // namespace qel::header
