/*
 * Keeps the named cell styles in one list and turns stored Windows colours into Qt's. find() and
 * set() compare names without case, so set() never adds a second spelling of a name. find() hands
 * out a copy; a change counts only once it is given back through set().
 */
#include "client/document/cellstyles.h"

#include "shared/uidesktop.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace qel::cellstyle {

QColor fromWinColor(uint32_t value)
{
    // A system colour the palette has no counterpart for paints as a window.
    return colorFromOle(value).value_or(QGuiApplication::palette().color(QPalette::Window));
}

// Alpha is dropped. The stored 0x00EEE8F7 has blue first, so it comes out as "#F7E8EE".
QString htmlColor(const QColor& color)
{
    return color.name(QColor::HexRgb).toUpper();
}

CellStyles::CellStyles()
{
    m_styles = {
        {QString::fromLatin1(Normal), wincolor::Window, wincolor::WindowText, false, false},
        {QString::fromLatin1(NoText), wincolor::ButtonFace, wincolor::WindowText, false, false},
        {QString::fromLatin1(Linked), wincolor::Window, 0x00800000u, false, false},   // dark blue text
        {QString::fromLatin1(Locked), 0x00F0F0F0u, wincolor::WindowText, false, false},
        {QString::fromLatin1(Hidden), 0x00C0C0C0u, 0x00808080u, false, true},
    };
}

// Made on the first call and shared by all callers.
CellStyles& CellStyles::program()
{
    static CellStyles styles;
    return styles;
}

std::optional<NamedStyle> CellStyles::find(const QString& name) const
{
    for (const NamedStyle& s : m_styles)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return std::nullopt;
}

void CellStyles::set(const NamedStyle& style)
{
    for (NamedStyle& s : m_styles)
        if (s.name.compare(style.name, Qt::CaseInsensitive) == 0) {
            // Replaces the whole entry, its name's spelling included, but keeps its place in
            // names().
            s = style;
            return;
        }
    m_styles.push_back(style);
}

QStringList CellStyles::names() const
{
    QStringList out;
    for (const NamedStyle& s : m_styles)
        out << s.name;
    return out;
}

}  // namespace qel::cellstyle
