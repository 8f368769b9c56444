// The in-memory action log: the last 100 user actions ("frmActivate: ...",
// "cmdExec: ..."), each prefixed with "dd.mm.yy HH:MM:SS ". Problem reports
// show it.
#pragma once

#include <QtCore/QStringList>

namespace qel {

class ActionLog {
public:
    static constexpr int MaxLines = 100;
    static void LogAction(const QString& text);
    static QStringList lines();   // oldest first
    // A line as a person reads it, in the user's language: the kind of the
    // action by its name ("cmdExec:" as "Command: "), a command by its
    // caption, the main window by its name; what it does not know as it is.
    static QString readable(const QString& line);
    static void clear();
};

}  // namespace qel
