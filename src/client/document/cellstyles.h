// The named cell styles the data controls draw with ("Normal", "NoText",
// "Linked", "Locked", "Hidden"), and the program-wide colours of a cell
// whose value failed its validation and of an empty required cell. The
// data grid and the document header take them from here, so a cell looks
// the same in both.
//
// Colours stored in settings are Windows colour values (0x00BBGGRR); a
// value with the top bit set names a system colour (0x8000000F the button
// face), resolved through the palette.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <cstdint>
#include <optional>

namespace qel::cellstyle {

// The style names; looked up without regard to case ("Notext" is "NoText").
inline constexpr const char* Normal = "Normal";
inline constexpr const char* NoText = "NoText";
inline constexpr const char* Linked = "Linked";
inline constexpr const char* Locked = "Locked";
inline constexpr const char* Hidden = "Hidden";

// Windows colour values the suite stores.
namespace wincolor {
constexpr uint32_t SystemFlag = 0x80000000u;
constexpr uint32_t ButtonFace = 0x8000000Fu;
constexpr uint32_t WindowText = 0x80000008u;
constexpr uint32_t Window = 0x80000005u;
constexpr uint32_t DefaultError = 0x0000FFFFu;      // yellow
constexpr uint32_t DefaultRequired = 0x00EEE8F7u;   // a light violet
constexpr uint32_t DefaultAlternate = 0x00FFFFDFu;  // a white window colour a little darker
}  // namespace wincolor

// A Windows colour value as a colour (system colours through the palette).
QColor fromWinColor(uint32_t value);
// A colour as "#RRGGBB".
QString htmlColor(const QColor& color);

struct NamedStyle {
    QString name;
    uint32_t back = wincolor::Window;   // Windows colour values
    uint32_t fore = wincolor::WindowText;
    bool bold = false;
    bool italic = false;
};

class CellStyles {
public:
    // The five named styles with the suite's look, and the default colours.
    CellStyles();
    // The program's styles (what the options dialog sets).
    static CellStyles& program();

    // The style of that name (case ignored); nullopt when there is none.
    std::optional<NamedStyle> find(const QString& name) const;
    void set(const NamedStyle& style);
    QStringList names() const;

    uint32_t errorColor() const { return m_error; }
    uint32_t requiredColor() const { return m_required; }
    void setErrorColor(uint32_t c) { m_error = c; }
    void setRequiredColor(uint32_t c) { m_required = c; }
    // Every other row of a list; the base is what the options dialog offers
    // as its default (the window colour a little darker).
    uint32_t alternateColor() const { return m_alternate; }
    void setAlternateColor(uint32_t c) { m_alternate = c; }
    uint32_t baseAlternateColor() const { return m_baseAlternate; }
    void setBaseAlternateColor(uint32_t c) { m_baseAlternate = c; }
    // The program-wide alternating-rows switch of the main window's menu:
    // grids read it when they are made and when the switch changes.
    bool alternatingRows() const { return m_alternatingRows; }
    void setAlternatingRows(bool on) { m_alternatingRows = on; }

private:
    std::vector<NamedStyle> m_styles;
    uint32_t m_error = wincolor::DefaultError;
    uint32_t m_required = wincolor::DefaultRequired;
    uint32_t m_alternate = wincolor::DefaultAlternate;
    uint32_t m_baseAlternate = wincolor::DefaultAlternate;
    bool m_alternatingRows = false;
};

}  // namespace qel::cellstyle
