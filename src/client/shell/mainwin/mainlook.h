// What the main window sets up for the whole program besides itself: the
// colours of invalid, required and alternating cells (kept for all users of
// the machine, section "Default"), the date-input pattern of the system's
// short date, the background picture of the window area, and the busy
// animation that plays while wait messages show.
#pragma once

#include "shared/datetyping.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <optional>

class QMdiArea;

namespace qel {

class QELSettings;

namespace mainlook {

// Setting keys: the colours in section "Default", the picture in the user's.
inline constexpr const char* kColorSection = "Default";
inline constexpr const char* kErrorColor = "ErrorColor";
inline constexpr const char* kRequiredColor = "RequiredColor";
inline constexpr const char* kAltColor = "AltColor";
inline constexpr const char* kBackgroundImage = "BackgroundImage";

// The default of alternating rows: the window colour (a colour value, red in
// the low byte) with its red part 32 darker, or 32 lighter where it is darker
// than that, so a dark window colour never turns red. A white window gives
// &HFFFFDF.
uint32_t baseAlternateColor(const QColor& window);

struct Colours {
    uint32_t error = 0;
    uint32_t required = 0;
    uint32_t alternate = 0;
    uint32_t baseAlternate = 0;
};
// Reads the three colours from section "Default" (a value that is no colour
// counts as the default) and writes the one in use where none is stored;
// the program's cell styles take them. The settings keep their section.
Colours loadColours(QELSettings& settings, const QColor& window);

// The colour a key of section "Default" has when none is stored: the error
// and required colours' constants, the alternating rows' base colour of the
// program's cell styles; nullopt for a key that is no colour of the look.
std::optional<uint32_t> defaultColour(const QString& key);
// A colour the user sets: the number (an empty text: the default) stored in
// section "Default" and taken by the program's cell styles at once. False,
// and nothing changed, for a text that is no colour number.
bool setColour(QELSettings& settings, const QString& key, const QString& value);

// The pattern of the system's short date of 31 December 1899 ("31.12.1899"
// gives "dd.mm.yyyy"); a short date without a four-digit year or with names
// takes the order and separator of the locale's format.
DatePattern systemDatePattern(const QLocale& locale);

// Shows the picture in the middle of the window area, over its own colour.
// False, and the area as it was, when the file gives no picture.
bool setBackgroundPicture(QMdiArea& area, const QString& path);

}  // namespace mainlook

// The busy animation, kept square at the right end of the bar it is placed
// on (its parent) whatever that bar's size: play() starts it,
// stop() ends it 500 ms after the last request unless it is played again
// (short gaps between wait messages do not make it flicker), close() ends
// it at once.
class BusyAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int StopDelayMs = 500;
    static constexpr int FrameMs = 90;

    explicit BusyAnimation(QWidget* parent = nullptr);
    void play();
    void stop();
    void close();
    bool playing() const { return m_playing; }
    // Milliseconds until a requested stop; -1 when none is pending.
    int stopsIn() const { return m_stopTimer.isActive() ? m_stopTimer.remainingTime() : -1; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QTimer m_frames;
    QTimer m_stopTimer;
    int m_step = 0;
    bool m_playing = false;
};

}  // namespace qel
