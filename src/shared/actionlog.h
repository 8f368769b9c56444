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
    static void clear();
};

}  // namespace qel
