// The shell's program-wide values and the global procedures of UIGlobal
// that belong to the shell: the keyboard test, the parameters file, opening
// web and e-mail addresses, and installShellServices(), which puts the
// command registry and the status bar behind the interfaces of the document
// model and the data layer.
#pragma once

#include "components/dataserver/server/params.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace qel {

// Values the logon sets for the rest of the program.
struct ShellValues {
    QString currentUserName;        // the logged-on user
    bool noLastUser = false;        // -l i: the last user is not offered
    bool testScriptsMenu = false;   // -t s
    bool skipBackupWarning = false; // -n b, or the system option Backup/NoBackupWarning
    bool finnishTreeNames = false;  // QELTree has NameFIN
    bool administrator = false;     // the logged-on user is an administrator of the database
    ds::ParamsPtr iniParameters;    // the parameters file (LoadIniFile)
    // A filter by selection found no rows (or could not read them) and was
    // taken back: set by the find runner, read and cleared by the data window.
    bool filterRestored = false;
};

ShellValues& shellValues();

// Numbered properties of the data server the shell sets.
namespace serverprop {
constexpr int Language = 5;   // the user-interface language
}  // namespace serverprop

// IsKeyDown: which keys are held at this moment.
namespace keydown {
constexpr int Shift = 1;
constexpr int Ctrl = 2;
constexpr int CtrlShift = 3;
}  // namespace keydown
bool IsKeyDown(int which);

// The demo database's data source, offered when nothing else is known.
QString demoDatabaseSource();

// UIGlobal.ParseIniText: the sections and keys of INI text. Lines are
// trimmed; "[name]" opens a section ("[]" none); "key=value" lines inside a
// section add an item (key and value trimmed); lines before the first
// section, empty lines and lines without "=" are skipped.
ds::ParamsPtr ParseIniText(const QString& text);
// LoadIniFile: the parameters file as the program's INI parameters; a
// missing or unreadable file leaves them as they were (empty at first).
void LoadIniFile(const QString& path);

// The address OpenURL opens: "name@host.tld" becomes a mailto address,
// "host.tld" an http one; only http, https and mailto addresses are opened,
// anything else (a path, another scheme) gives nullopt.
std::optional<QUrl> addressToOpen(const QString& address);
// UIGlobal.OpenURL: opens the address in the system's browser or mail
// program; an address that is no web or e-mail address is refused with a
// message. False for an empty or refused address.
bool OpenURL(const QString& address);

// Lets the command registry read the user's own hot keys: the options
// "Hotkey.<category>" of the first logged-on session, for its user.
void installHotkeyReader();

// Makes the shared input box (showInputBox) the input box of the documents,
// the grid and the scripts (documentHooks().inputBox), translating through
// the first logged-on session, invalid dates in the user's error colour.
void installInputBox();

// Connects the command registry, the status bar and the address opener to
// the document model and the data layer, and installs the hot-key reader
// (the client calls it once at start).
void installShellServices();

}  // namespace qel
