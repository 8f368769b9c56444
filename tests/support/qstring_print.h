// Readable QString values in test failure messages (gtest finds PrintTo by
// argument lookup, so it lives beside QString in the global namespace).
#pragma once

#include <QtCore/QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
