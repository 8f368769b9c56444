// The main window's kept state and its close rules.
//
// Position, size and the user-interface font are kept in the user's section
// of the settings, in pixels of the screen the window was on ("Top", "Left",
// "Width", "Height", "Maximized", "FontName", "FontSize", "FontBold",
// "FontItalic"). At start the stored bounds are pulled into the screen (the
// main window then keeps its frame on the screen, screenplace); a first
// start opens maximised, with 80 % of the screen, at a third of the free
// margin, as the bounds it restores to.
// A maximised window keeps its normal bounds, so it restores to them.
//
// A close request asks the user as the situation needs: ending the session
// (text 587) when nothing runs, stopping the running work (text 588) when
// something does; closing by code and the desktop session's end do not ask.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFont>

#include <functional>
#include <optional>

namespace qel {

class QELSettings;

struct MainWindowState {
    QRect normal;            // the bounds in the normal (not maximised) state
    bool maximized = false;
    QFont font;              // the font of the list and document windows
    bool fontStored = false; // a font setting was stored (the user's or a last run's)
};

namespace windowstate {

// Font sizes the font dialog offers and a stored size may have.
constexpr double MinFontSize = 6;
constexpr double MaxFontSize = 24;
// Screens wider than this many pixels get the larger default font size.
constexpr int WideScreen = 900;
constexpr int NarrowFontSize = 8;
constexpr int WideFontSize = 9;

// 80 % of the screen, a third of the free margin from its left and top.
QRect defaultBounds(const QRect& screen);
// Stored bounds corrected in this order: no wider or higher than the screen,
// no smaller than a quarter of the default size, not above or left of the
// screen, not past its right or bottom edge.
QRect corrected(const QRect& stored, const QRect& screen);
// A stored font size ("8.25" or "8,25"); the fallback when it is no number
// or outside the sizes the font dialog offers.
double fontSize(const QString& text, double fallback);

// The bounds as stored, before any correction; nullopt on a first start.
std::optional<QRect> storedBounds(const QELSettings& settings);
// The stored state for a window on this screen; missing or unreadable values
// take their defaults (the font family: defaultFont's).
MainWindowState load(const QELSettings& settings, const QRect& screen, const QFont& defaultFont);
void save(QELSettings& settings, const MainWindowState& state);

}  // namespace windowstate

// How the close request came (the unload modes the close rules tell apart).
enum class CloseMode {
    User,      // the close box, the system menu, close() from elsewhere
    Code,      // the program ends the session (exit command, deferred shut-down)
    Session,   // the desktop session ends
};

enum class CloseOutcome {
    Close,      // the window closes
    Cancel,     // it stays open
    StopWork,   // it stays open; the running work is told to give up, then the program ends
};

struct CloseRequest {
    CloseMode mode = CloseMode::User;
    bool closeBlocked = false;   // a form is being opened just now
    bool canCloseNow = true;     // nothing runs (see canCloseNow())
    bool shuttingDown = false;   // a shut-down was requested before
};

// The close decision. ask(text id, message-box style) puts a Yes/No question
// and answers true for Yes.
CloseOutcome decideClose(const CloseRequest& request, const std::function<bool(int textId, int32_t style)>& ask);

// Whether the program may end at once: no message loop of a running
// procedure is active, and either the user asked to quit or the close
// request is the only procedure running.
bool canCloseNow();

// Texts and styles of the close questions.
namespace closetext {
constexpr int EndSession = 587;
constexpr int StopWork = 588;
constexpr int32_t EndSessionStyle = 292;   // Yes/No, question, No the default
constexpr int32_t StopWorkStyle = 308;     // Yes/No, exclamation, No the default
}  // namespace closetext

}  // namespace qel
