// The administration program's command line, read from the program's
// arguments one by one: an argument that begins with "-" and a letter is a
// switch (its value follows in the same argument or is the next argument);
// any other argument is a value, so a path with "/" or blanks stays whole.
// The first bare value is the database. Switches (letters without regard to
// case):
//   -u user       -p password     -f a file holding the password on its first
//                                 line (only its owner may read it); without
//                                 both, the environment variable QEL_PASSWORD
//   -o file       the silent-mode log (qel.log in the user's data folder)
//   -d language   est..., eng..., lat.../lav..., fin...
//   -l letters    u open without any updates, s silent mode
//   -x letters    u open the command-line database at start (with -l s the
//                 program opens it without a window and ends)
// A switch given twice, a switch without its letter's meaning, a second bare
// value or a password on the command line of an unattended run is an error
// that names the argument; the program then starts as without a command line,
// except that silent mode, the unattended start and the log stay, so that a
// refused scripted run ends with the reason in its log.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace qel::admin {

struct AdminSwitches {
    QString database;
    QString user;
    QString password;
    bool passwordGiven = false;
    QString logFile;             // absolute
    int language = 0;            // 0: the stored setting's
    bool withoutUpdates = false; // -l u
    bool silent = false;         // -l s
    bool openAtStart = false;    // -x u
    bool unattended() const { return silent && openAtStart; }
};

// Where relative files and the default log lie, and the environment's password.
struct SwitchContext {
    QString workingFolder;
    QString dataFolder;
    QString passwordVariable;   // QEL_PASSWORD, "" when unset
};

struct ParsedCommandLine {
    AdminSwitches switches;
    int errorText = 0;          // 0 when the line was read; else the admintext id of what was wrong
    QString errorArgument;      // what it names
    // What was wrong in the program's language ("" when nothing was).
    QString error() const;
};

// Reads the arguments (without the program's name). On an error the switches
// are the defaults (no database, no user), as without a command line.
ParsedCommandLine parseAdminArguments(const QStringList& arguments, const SwitchContext& context);

// The language code a value of -d names, 0 when none.
int languageOfSwitch(const QString& value);

}  // namespace qel::admin
