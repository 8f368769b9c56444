// Ids of the shell's own texts (rows of the client's further texts), looked
// up in the current language with English fallback and "%1" substitution.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {

enum class ShellTextId {
    DatabaseFiles = 1009,            // the browse button's file types: every database kind,
    SqliteFiles = 1903,              // SQLite files,
    ConnectionFiles = 1904,          // connection files,
    AllFiles = 1905,                 // any file
    PasswordFileUnreadable = 1100,   // %1 = file
    PasswordFileOpen = 1101,         // %1 = file
    OutOfDateAdminOnly = 1102,
    AddressRefused = 1103,           // %1 = address
    BatchPasswordOnCommandLine = 1106,
    CurrentPassword = 1107,          // the change-password box's fields
    NewPassword = 1108,
    NewPasswordAgain = 1109,
    DemoNotMade = 1190,              // %1 = the reason
    DatabaseFileNotFound = 1210,     // %1 = the data source as typed
    BatchScriptNotFound = 1740,      // %1 = script reference
    BatchScriptFailed = 1741,        // %1 = script reference, %2 = exit code, %3 = log file
};

QString ShellText(ShellTextId id, const QStringList& args = QStringList());

}  // namespace qel
