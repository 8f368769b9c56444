#include "client/document/cellstyles.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace qel::cellstyle {

namespace {
// Windows system colour indexes the suite's styles use.
constexpr uint32_t SysWindow = 5;
constexpr uint32_t SysWindowText = 8;
constexpr uint32_t SysButtonFace = 15;
constexpr uint32_t SysGrayText = 17;
constexpr uint32_t SysButtonText = 18;

QColor systemColor(uint32_t index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case SysWindow:
        return palette.color(QPalette::Base);
    case SysWindowText:
        return palette.color(QPalette::Text);
    case SysButtonFace:
        return palette.color(QPalette::Button);
    case SysGrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case SysButtonText:
        return palette.color(QPalette::ButtonText);
    default:
        return palette.color(QPalette::Window);
    }
}
}  // namespace

QColor fromWinColor(uint32_t value)
{
    if (value & wincolor::SystemFlag)
        return systemColor(value & 0xFFu);
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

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
