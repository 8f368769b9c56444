// The global procedures of UIGlobal that reach out to the desktop: starting
// a program and waiting for it, the folder picker, the program's own
// clipboard format, keys sent to a control, help, column widths and styles
// given by parameters, and whether the program may close now.
#pragma once

#include "components/dataserver/server/params.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

class QColor;
class QWidget;

namespace qel {

// UIGlobal.CanCloseNow: no QELDoEvents is running, and a deferred shut-down
// was already posted or nothing but the caller is on the call stack.
bool CanCloseNow();

// Whether the program runs under a debugger (a tracer is attached to the
// process); it decides the development mode at start-up.
bool inDevEnvironment();
// The tracer's process id in the text of /proc/<pid>/status, 0 for none.
qint64 tracerPidOf(const QByteArray& statusText);

// The width a window needs for its whole title in the desktop's title bar:
// the title in the bold application font, with room for the window's icon
// and its close button at the ends.
int titleBarWidth(const QWidget* window, const QString& title);

// UIGlobal.EnoughResources: there is no shortage of window resources to fear
// on this platform; the callers keep asking before they create a window.
inline bool EnoughResources() { return true; }

// UIGlobal.SyncShell: starts the program of the command line (no shell: the
// first word is the program, the rest its arguments, quoted as in a shell),
// keeps the program responsive (QELDoEvents) until it ends, and returns its
// exit code. A program that cannot be started raises error 53 ("File not
// found"); a non-zero exit code with raiseOnFailure raises that code with the
// description "Shell (<command line>)"; both with the source "SyncShell".
int32_t SyncShell(const QString& commandLine, bool raiseOnFailure);

// The folder the picker starts in: the initial folder when it exists (a
// trailing separator dropped, the root kept as it is), else empty.
QString folderToStartIn(const QString& initialFolder);
// UIGlobal.BrowseForFolder: the folder the user chose, Empty when he
// cancelled. The initial folder is changed to the form the picker got.
Variant BrowseForFolder(QWidget* owner, const QString& title, QString& initialFolder, bool allowNewFolder);

// The program's own clipboard format (rows of a grid, a record), carried
// beside plain text so that other programs can paste the rows as text.
inline constexpr char kClipboardMimeType[] = "application/x-qelclipboard";
// UIGlobal.CopyToClipboard: the own-format text and the plain text.
void CopyToClipboard(const QString& ownFormatText, const QString& plainText);
// UIGlobal.PasteFromClipboard: when the clipboard holds the own format, hands
// its text to load and answers what load answers; otherwise false.
bool PasteFromClipboard(const std::function<bool(const QString& text)>& load);

// UIGlobal.SendKey: the key presses a control is sent by its action number.
namespace sendkey {
constexpr int Right = 0;
constexpr int Down = 1;
constexpr int Enter = 2;
constexpr int AltDown = 3;
constexpr int Home = 4;
constexpr int F4 = 5;
constexpr int Escape = 6;
constexpr int Tab = 7;
constexpr int F9 = 8;
constexpr int CtrlC = 9;
}  // namespace sendkey
// Posts the key press of the action to the widget (nothing for an unknown
// action or no widget). Alt+Down goes to the widget that has the focus.
void SendKey(QWidget* target, int action);

// UIGlobal.ColumnWidth: the width in twips of a column for count characters
// of the main font, 14 pixels more with a cell button; 0 for no characters.
int32_t ColumnWidth(int count, bool withButton);

// An OLE colour number: 0x00BBGGRR, or a system colour (0x800000nn) taken
// from the application's palette; nullopt for anything else.
std::optional<QColor> colorFromOle(const Variant& value);
std::optional<QColor> colorFromOle(uint32_t value);
// UIGlobal.ApplyStyle: "BackColor", "ForeColor", "FontBold", "FontItalic" and
// "FontSize" of the parameters, each only when present; an item that does not
// convert is skipped.
void ApplyStyle(QWidget* control, const ds::ParamsPtr& style);

// UIGlobal.FindHelpFile: the help pages beside the program ("help/index.html"
// in the program's folder, "../share/qel/help/index.html" from it as installed,
// or in the shared data folder "qel/help"); false when
// there are none.
bool FindHelpFile();
QString helpFile();
// UIGlobal.ShowHelp: the topic of the context (an anchor "#<context>" of the
// help pages), else of the second context, else the start page; nothing
// without help pages.
void ShowHelp(QWidget* window, int32_t context, int32_t secondContext = 0);
// The address ShowHelp opens for a context (0: the start page).
QString helpAddress(int32_t context);

// UIGlobal.GetFileVersion: the program's own files carry its version
// (major in the high 16 bits, minor in the low 16 bits of the high word of
// the file version, in decimal); other files have none (empty text).
QString GetFileVersion(const QString& path);

}  // namespace qel
