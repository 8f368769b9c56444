/*
 * Builds a dialog for editing a multi-line text and remembers where the user left it. The
 * constructor reads the stored place in twips, fits it to the screen and converts it to pixels;
 * savePlace converts back. A closing goes through accept or reject, which record the outcome in
 * m_canceled and save the place before the base class hides the window. The caller then reads
 * Canceled and Text.
 */
#include "shared/memoeditor.h"

#include "shared/closekey.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace {
const QString LeftKey = QStringLiteral("MELeft");
const QString TopKey = QStringLiteral("METop");
const QString WidthKey = QStringLiteral("MEWidth");
const QString HeightKey = QStringLiteral("MEHeight");
constexpr int DefaultWidthTwips = 4590;
constexpr int DefaultHeightTwips = 3000;
constexpr int MemoPointSize = 9;   // the text's size at the least; a larger font of the program counts

// A stored value that does not convert to a number gives the fallback; a fraction is cut off.
int setting(const QString& key, int fallback)
{
    bool ok = false;
    const double v = QELSettings::instance().Value(key).toDouble(&ok);
    return ok ? int(v) : fallback;
}
}  // namespace

QRect fitMemoPlace(const QRect& stored, const QSize& screen)
{
    int w = stored.width(), h = stored.height();
    // A size beyond the screen shrinks to it, even below the minimum; otherwise the minimum
    // applies.
    w = w > screen.width() ? screen.width() : std::max(w, MemoMinWidthTwips);
    h = h > screen.height() ? screen.height() : std::max(h, MemoMinHeightTwips);
    int left = stored.left(), top = stored.top();
    // The sum is used because QRect::right() is one less than left + width. On a screen 20000
    // wide, left 18000 and width 4590 reach 22590, so left becomes 15410.
    if (left + w > screen.width())
        left = screen.width() - w;
    if (top + h > screen.height())
        top = screen.height() - h;
    return QRect(left, top, w, h);
}

MemoEditor::MemoEditor(QWidget* parent) : QDialog(parent)
{
    installCloseKey(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_memo = new QPlainTextEdit(this);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text has the focus while the user types, so its key presses reach the dialog first only
    // through this filter.
    m_memo->installEventFilter(this);
    m_ok = new QPushButton(UIStrings::GetUIString(buttontext::OK), this);
    m_cancel = new QPushButton(UIStrings::GetUIString(buttontext::Cancel), this);
    // Neither button may become the dialog's default, or an Enter reaching the dialog would click
    // it.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    box->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &MemoEditor::accept);
    connect(m_cancel, &QPushButton::clicked, this, &MemoEditor::reject);
    setMinimumSize(MemoMinWidthTwips / TwipsPerPixel, MemoMinHeightTwips / TwipsPerPixel);
    setFixedFont(false);

    // The stored place on the screen, frame and title bar included; a
    // caller that knows the cell puts the editor over it (placeOver).
    const QRect available = screenplace::availableAt(QPoint(setting(LeftKey, 0), setting(TopKey, 0)) / TwipsPerPixel);
    // Without a screen for the stored position, a size of 1920 by 1080 pixels is assumed.
    const QSize screen = (available.isEmpty() ? QSize(1920, 1080) : available.size()) * TwipsPerPixel;
    const QRect stored(setting(LeftKey, 0), setting(TopKey, 0), setting(WidthKey, DefaultWidthTwips),
                       setting(HeightKey, DefaultHeightTwips));
    const QRect place = fitMemoPlace(stored, screen);
    screenplace::place(this, QRect(place.left() / TwipsPerPixel, place.top() / TwipsPerPixel,
                                   place.width() / TwipsPerPixel, place.height() / TwipsPerPixel));
}

void MemoEditor::placeOver(const QRect& cell)
{
    screenplace::moveTo(this, cell.topLeft());
}

MemoEditor::~MemoEditor() = default;

// Line breaks come back as a single LF, whatever kind setText was given.
QString MemoEditor::Text() const
{
    return m_memo->toPlainText();
}

void MemoEditor::setText(const QString& text)
{
    m_memo->setPlainText(text);
}

void MemoEditor::setFixedFont(bool on)
{
    m_fixed = on;
    QFont f = on ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : font();
    // The size follows the dialog's font for both kinds: 12 points stay 12, 8 become 9. A font
    // sized in pixels reports -1 and also gets 9.
    f.setPointSizeF(std::max<qreal>(MemoPointSize, font().pointSizeF()));
    m_memo->setFont(f);
}

void MemoEditor::setLocked(bool on)
{
    m_locked = on;
    m_memo->setReadOnly(on);
    m_ok->setEnabled(!on);
}

bool MemoEditor::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            reject();
            // Consumed here, so that the same Esc does not go on to the text.
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

// Handles Esc when the focus is outside the text, for instance on a button.
void MemoEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MemoEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange)
        return;
    // Recomputed for each title, so a shorter one lowers the minimum again but leaves the current
    // width.
    const int needed = std::max(MemoMinWidthTwips / TwipsPerPixel, titleBarWidth(this, windowTitle()));
    setMinimumWidth(needed);
    if (width() < needed)
        resize(needed, height());
}

void MemoEditor::savePlace()
{
    QELSettings& s = QELSettings::instance();
    // x() and y() include the window frame, while width() and height() do not.
    s.setValue(LeftKey, Variant(double(x() * TwipsPerPixel)));
    s.setValue(TopKey, Variant(double(y() * TwipsPerPixel)));
    s.setValue(WidthKey, Variant(double(width() * TwipsPerPixel)));
    s.setValue(HeightKey, Variant(double(height() * TwipsPerPixel)));
}

void MemoEditor::accept()
{
    // The disabled button does not stop a direct call; a locked editor stays open and m_canceled
    // is unchanged.
    if (m_locked)
        return;
    m_canceled = false;
    savePlace();
    QDialog::accept();
}

// The title bar's close button also ends here, through QDialog's close handling.
void MemoEditor::reject()
{
    m_canceled = true;
    savePlace();
    QDialog::reject();
}

}  // namespace qel
