/*
 * Supplies the program-wide look: cell colours, date pattern, background picture and busy
 * animation. The colour functions switch the settings to the shared section, read or write there,
 * switch back and pass the result to the program's cell styles. The background picture is
 * repainted by an event filter on the window area. The animation runs on two timers, one advancing
 * the frames and one delaying the stop.
 */
#include "client/shell/mainwin/mainlook.h"

#include "client/document/cellstyles.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QMdiArea>

#include <cmath>

namespace qel {

namespace mainlook {

namespace {

constexpr int kRedStep = 32;

// A stored colour value; nullopt for an empty or unreadable text.
std::optional<uint32_t> storedColour(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    // The range covers signed and unsigned spellings, since loadColours stores an int32_t and
    // setColour an unsigned number. -2147483643 and 2147483653 both become &H80000005 below.
    if (!ok || n < INT32_MIN || n > UINT32_MAX)
        return std::nullopt;
    const auto value = uint32_t(n & 0xFFFFFFFF);
    if (!colorFromOle(value))
        return std::nullopt;
    return value;
}

// Keeps the picture in the middle of the area when it changes size.
class CentredPicture : public QObject {
public:
    // Owned by the area and therefore destroyed with it. The object name is how
    // setBackgroundPicture finds the one to replace.
    CentredPicture(QMdiArea& area, QImage picture) : QObject(&area), m_area(&area), m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("backgroundPicture"));
        area.viewport()->installEventFilter(this);
        paint();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_area && watched == m_area->viewport())
            paint();
        return QObject::eventFilter(watched, event);
    }

private:
    void paint()
    {
        // At least one pixel each way, because a painter cannot work on an empty pixmap.
        const QSize size = m_area->viewport()->size().expandedTo(QSize(1, 1));
        QPixmap canvas(size);
        canvas.fill(m_area->palette().color(QPalette::Dark));
        QPainter painter(&canvas);
        // A picture larger than the area gets a negative offset and is cropped evenly: 800 pixels
        // wide in an area of 600 starts at -100.
        painter.drawImage(QPoint((size.width() - m_picture.width()) / 2, (size.height() - m_picture.height()) / 2),
                          m_picture);
        painter.end();
        // The canvas has the viewport's size, so the brush shows the picture once instead of
        // tiling it.
        m_area->setBackground(QBrush(canvas));
    }
    QPointer<QMdiArea> m_area;
    QImage m_picture;
};

}  // namespace

uint32_t baseAlternateColor(const QColor& window)
{
    // Red 16 becomes 48, as subtracting would go below zero.
    const int red = window.red() >= kRedStep ? window.red() - kRedStep : window.red() + kRedStep;
    return uint32_t(red) | uint32_t(window.green()) << 8 | uint32_t(window.blue()) << 16;
}

Colours loadColours(QELSettings& settings, const QColor& window)
{
    Colours c;
    c.baseAlternate = baseAlternateColor(window);
    const QString section = settings.User();
    // The settings object is shared and reads from its current section, so the caller's section is
    // saved above and put back after the last read.
    settings.setUser(QString::fromLatin1(kColorSection));
    const auto take = [&](const char* key, uint32_t fallback) {
        const QString stored = settings.Value(QString::fromLatin1(key));
        // Only an empty setting is filled in. An unreadable text stays as stored, and the fallback
        // is merely used in its place.
        if (stored.trimmed().isEmpty()) {
            try {
                settings.setValue(QString::fromLatin1(key), Variant(int32_t(fallback)));
            } catch (const Error&) {
                reportIgnoredError();   // a store that cannot be written keeps the default in use
            }
        }
        return storedColour(stored).value_or(fallback);
    };
    c.error = take(kErrorColor, cellstyle::wincolor::DefaultError);
    c.required = take(kRequiredColor, cellstyle::wincolor::DefaultRequired);
    c.alternate = take(kAltColor, c.baseAlternate);
    settings.setUser(section);

    cellstyle::CellStyles& styles = cellstyle::CellStyles::program();
    styles.setErrorColor(c.error);
    styles.setRequiredColor(c.required);
    styles.setAlternateColor(c.alternate);
    styles.setBaseAlternateColor(c.baseAlternate);
    return c;
}

std::optional<uint32_t> defaultColour(const QString& key)
{
    if (key.compare(QLatin1String(kErrorColor), Qt::CaseInsensitive) == 0)
        return cellstyle::wincolor::DefaultError;
    if (key.compare(QLatin1String(kRequiredColor), Qt::CaseInsensitive) == 0)
        return cellstyle::wincolor::DefaultRequired;
    // Follows the window colour, so the answer is the one loadColours last gave to the cell
    // styles.
    if (key.compare(QLatin1String(kAltColor), Qt::CaseInsensitive) == 0)
        return cellstyle::CellStyles::program().baseAlternateColor();
    return std::nullopt;
}

bool setColour(QELSettings& settings, const QString& key, const QString& value)
{
    std::optional<uint32_t> colour = value.trimmed().isEmpty() ? defaultColour(key) : storedColour(value);
    if (!colour)
        return false;
    const QString section = settings.User();
    settings.setUser(QString::fromLatin1(kColorSection));
    try {
        settings.setValue(key, Variant(QString::number(*colour)));
    } catch (...) {
        settings.setUser(section);
        throw;
    }
    settings.setUser(section);
    cellstyle::CellStyles& styles = cellstyle::CellStyles::program();
    if (key.compare(QLatin1String(kErrorColor), Qt::CaseInsensitive) == 0)
        styles.setErrorColor(*colour);
    else if (key.compare(QLatin1String(kRequiredColor), Qt::CaseInsensitive) == 0)
        styles.setRequiredColor(*colour);
    else if (key.compare(QLatin1String(kAltColor), Qt::CaseInsensitive) == 0)
        styles.setAlternateColor(*colour);
    return true;
}

DatePattern systemDatePattern(const QLocale& locale)
{
    // Day 31, month 12 and year 1899 cannot be mistaken for one another, so the text itself shows
    // the order: "12/31/1899" has the month first.
    const QString text = locale.toString(QDate(1899, 12, 31), QLocale::ShortFormat);
    return DatePattern::fromRegionalText(text).value_or(DatePattern::fromLocale(locale));
}

bool setBackgroundPicture(QMdiArea& area, const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    QImage picture(path);
    if (picture.isNull())
        return false;
    // Done only once the new picture has loaded. If the old object stayed, both would repaint the
    // background at each resize.
    delete area.findChild<QObject*>(QStringLiteral("backgroundPicture"), Qt::FindDirectChildrenOnly);
    new CentredPicture(area, std::move(picture));
    return true;
}

}  // namespace mainlook

// ---------------------------------------------------------------- BusyAnimation

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyAnimation"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_frames.setInterval(FrameMs);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // Twelve steps of 90 ms make one turn in 1080 ms.
        m_step = (m_step + 1) % 12;
        update();
    });
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(StopDelayMs);
    connect(&m_stopTimer, &QTimer::timeout, this, [this] { close(); });
    if (parent) {
        // No layout places this widget, so it watches its parent's events to follow the bar's
        // size.
        parent->installEventFilter(this);
        place();
    }
}

void BusyAnimation::place()
{
    // One pixel from the top, three less than the bar's height, square.
    const QWidget* bar = parentWidget();
    // On a bar 200 wide and 23 high the side is 20 and the left edge 178, leaving two pixels at
    // the right.
    const int side = qMax(8, bar->height() - 3);
    setGeometry(bar->width() - side - 2, 1, side, side);
    raise();
}

bool BusyAnimation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

void BusyAnimation::play()
{
    // Must come before the early return: a stop still pending from an earlier request would
    // otherwise end an animation that is wanted again.
    m_stopTimer.stop();
    if (m_playing)
        return;
    m_playing = true;
    m_frames.start();
    update();
}

void BusyAnimation::stop()
{
    // Each request starts the delay again.
    m_stopTimer.start();
}

// Replaces QWidget::close for callers of this class: the widget is not hidden, but paintEvent
// draws nothing while m_playing is false.
void BusyAnimation::close()
{
    m_stopTimer.stop();
    m_frames.stop();
    m_playing = false;
    update();
}

QSize BusyAnimation::sizeHint() const
{
    const int side = parentWidget() ? qMax(8, parentWidget()->height() - 3) : 22;
    return QSize(side, side);
}

void BusyAnimation::paintEvent(QPaintEvent*)
{
    if (!m_playing)
        return;
    // Twelve spokes, the leading one darkest.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = qMin(width(), height()) / 2.0 - 1;
    const double inner = outer * 0.45;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        // Steps since the spoke was the leading one; adding 12 keeps the remainder from going
        // negative. At step 2, spoke 11 has age 3 and opacity 0.75, and spoke 3, next to lead, has
        // age 11 and is faintest.
        const int age = (m_step - i + 12) % 12;
        colour.setAlphaF(float(1.0 - age / 12.0));
        painter.setPen(QPen(colour, qMax(1.5, outer / 5), Qt::SolidLine, Qt::RoundCap));
        // 30 degrees for each spoke; with y growing downwards, rising numbers run clockwise.
        const double angle = i * M_PI / 6;
        painter.drawLine(centre + QPointF(std::cos(angle), std::sin(angle)) * inner,
                         centre + QPointF(std::cos(angle), std::sin(angle)) * outer);
    }
}

}  // namespace qel
