/*
 * Reads and writes the main window's place and font as settings text, and decides how a close
 * request ends. On the way in, load fills gaps from defaultBounds, passes the result through
 * corrected and checks the font size; save writes the same keys back. The close rules stand apart
 * from the settings: decideClose works only on the request it is given and the ask callback, while
 * canCloseNow reads the shared procedure state.
 */
#include "client/shell/mainwin/windowstate.h"

#include "shared/qelbug.h"
#include "shared/settings.h"

#include <cmath>
#include <limits>

namespace qel {

namespace windowstate {

namespace {

const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kMaximized = QStringLiteral("Maximized");
const QString kFontName = QStringLiteral("FontName");
const QString kFontSize = QStringLiteral("FontSize");
const QString kFontBold = QStringLiteral("FontBold");
const QString kFontItalic = QStringLiteral("FontItalic");

// Text that is empty or no whole number, such as "12.5", gives the fallback, so a missing key and
// an unreadable one are treated alike.
int readInt(const QELSettings& settings, const QString& key, int fallback)
{
    bool ok = false;
    const int value = settings.Value(key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Boolean settings are true only when their text is "1".
bool readFlag(const QELSettings& settings, const QString& key)
{
    return settings.Value(key).trimmed() == QLatin1String("1");
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

QRect defaultBounds(const QRect& screen)
{
    // On a 1000 x 800 screen at 0,0 this gives 800 x 640, with left at 200 / 3 = 67 and top at 160
    // / 3 = 53.
    const int w = int(std::lround(screen.width() * 0.8));
    const int h = int(std::lround(screen.height() * 0.8));
    const int left = screen.left() + int(std::lround((screen.width() - w) / 3.0));
    const int top = screen.top() + int(std::lround((screen.height() - h) / 3.0));
    return QRect(left, top, w, h);
}

QRect corrected(const QRect& stored, const QRect& screen)
{
    // The size is settled before the place, because the edge tests need the final width and
    // height. As the size no longer exceeds the screen, moving the window back from the right or
    // bottom edge cannot push it past the left or top one. On a 1000 pixel wide screen at 0, a
    // stored left of 900 with width 400 becomes 600.
    const QRect initial = defaultBounds(screen);
    int w = stored.width();
    int h = stored.height();
    if (w > screen.width())
        w = screen.width();
    if (w < initial.width() / 4)
        w = initial.width() / 4;
    if (h > screen.height())
        h = screen.height();
    if (h < initial.height() / 4)
        h = initial.height() / 4;
    int top = stored.top();
    int left = stored.left();
    if (top < screen.top())
        top = screen.top();
    if (left < screen.left())
        left = screen.left();
    // The edge is left plus width, not QRect::right(), which lies one pixel less.
    if (left + w > screen.left() + screen.width())
        left = screen.left() + screen.width() - w;
    if (top + h > screen.top() + screen.height())
        top = screen.top() + screen.height() - h;
    return QRect(left, top, w, h);
}

double fontSize(const QString& text, double fallback)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double size = t.toDouble(&ok);
    if (!ok || !std::isfinite(size) || size < MinFontSize || size > MaxFontSize)
        return fallback;
    return size;
}

std::optional<QRect> storedBounds(const QELSettings& settings)
{
    // The smallest int marks a missing value, because 0 and negative coordinates are valid places
    // on a desktop with several screens.
    constexpr int missing = std::numeric_limits<int>::min();
    const int left = readInt(settings, kLeft, missing);
    const int top = readInt(settings, kTop, missing);
    const int width = readInt(settings, kWidth, missing);
    const int height = readInt(settings, kHeight, missing);
    if (left == missing || top == missing || width == missing || height == missing)
        return std::nullopt;
    return QRect(left, top, width, height);
}

MainWindowState load(const QELSettings& settings, const QRect& screen, const QFont& defaultFont)
{
    MainWindowState state;
    const QRect initial = defaultBounds(screen);
    // Each value falls back by itself. With only the width missing, the other three are still used
    // for the normal bounds, although storedBounds then answers nullopt and the window opens
    // maximised.
    const QRect stored(readInt(settings, kLeft, initial.left()), readInt(settings, kTop, initial.top()),
                       readInt(settings, kWidth, initial.width()), readInt(settings, kHeight, initial.height()));
    state.normal = corrected(stored, screen);
    // A first start (no place stored) opens maximised; the normal bounds wait for a restore.
    state.maximized = storedBounds(settings) ? readInt(settings, kMaximized, 0) > 0 : true;

    const double sizeFallback = screen.width() > WideScreen ? WideFontSize : NarrowFontSize;
    QString family = settings.Value(kFontName).trimmed();
    if (family.isEmpty())
        family = defaultFont.family();
    state.font = QFont(family);
    state.font.setPointSizeF(fontSize(settings.Value(kFontSize), sizeFallback));
    state.font.setBold(readFlag(settings, kFontBold));
    state.font.setItalic(readFlag(settings, kFontItalic));
    // This looks at the raw text, so a size that fontSize rejected still counts as stored.
    state.fontStored = !settings.Value(kFontSize).trimmed().isEmpty();
    return state;
}

void save(QELSettings& settings, const MainWindowState& state)
{
    settings.setValue(kTop, state.normal.top());
    settings.setValue(kLeft, state.normal.left());
    settings.setValue(kWidth, state.normal.width());
    settings.setValue(kHeight, state.normal.height());
    settings.setValue(kMaximized, flagText(state.maximized));
    settings.setValue(kFontName, state.font.family());
    // QString::number writes a point as the decimal sign whatever the locale. A font sized in
    // pixels reports -1 here, which the next load replaces with the default size.
    settings.setValue(kFontSize, QString::number(state.font.pointSizeF()));
    settings.setValue(kFontBold, flagText(state.font.bold()));
    settings.setValue(kFontItalic, flagText(state.font.italic()));
}

}  // namespace windowstate

CloseOutcome decideClose(const CloseRequest& request, const std::function<bool(int textId, int32_t style)>& ask)
{
    // A form being opened outranks every other rule, even the end of the desktop session.
    if (request.closeBlocked)
        return CloseOutcome::Cancel;
    if (request.canCloseNow) {
        if (request.mode != CloseMode::User)
            return CloseOutcome::Close;
        return ask(closetext::EndSession, closetext::EndSessionStyle) ? CloseOutcome::Close : CloseOutcome::Cancel;
    }
    // Work is running. A shut-down asked for before, or the desktop ending,
    // does not ask again: the work is told to stop when a shut-down is under
    // way, else the window simply closes.
    if (request.shuttingDown)
        return CloseOutcome::StopWork;
    if (request.mode == CloseMode::Session)
        return CloseOutcome::Close;
    return ask(closetext::StopWork, closetext::StopWorkStyle) ? CloseOutcome::StopWork : CloseOutcome::Cancel;
}

bool canCloseNow()
{
    // An active message loop forbids the end even after a quit request; the request only lifts the
    // limit on the procedure depth.
    const BugState& st = QELBug::state();
    return st.DoEventsDepth == 0 && (st.QuitRequested || st.StackDepth <= 1);
}

}  // namespace qel
