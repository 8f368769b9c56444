// Whether a font shows every character at one width. Some monospaced fonts
// (Noto Sans Mono) do not mark themselves fixed-pitch, so QFontInfo cannot
// tell; the widths of a narrow and a wide letter can.
#pragma once

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>

namespace qeltest {

inline bool isMonospaced(const QFont& font)
{
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

}  // namespace qeltest
