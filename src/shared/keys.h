// Hot keys as the suite stores them: a key code (the Windows virtual-key
// numbers that stored hot keys, command tables and scripts use) and shift
// bits (1 Shift, 2 Ctrl, 4 Alt), the conversion from Qt's keys, and the key
// texts of menus and tool tips ("Ctrl+Shift+P").
#pragma once

#include <QtCore/QString>
#include <QtCore/Qt>

#include <cstdint>

namespace qel::keys {

// Shift bits.
namespace shift {
constexpr int16_t None = 0;
constexpr int16_t Shift = 1;
constexpr int16_t Ctrl = 2;
constexpr int16_t Alt = 4;
}  // namespace shift

// Key codes with a meaning of their own.
namespace vk {
constexpr int16_t Back = 8;
constexpr int16_t Tab = 9;
constexpr int16_t Return = 13;
constexpr int16_t Shift = 16;
constexpr int16_t Control = 17;
constexpr int16_t Alt = 18;
constexpr int16_t Escape = 27;
constexpr int16_t Space = 32;
constexpr int16_t PageUp = 33;
constexpr int16_t PageDown = 34;
constexpr int16_t End = 35;
constexpr int16_t Home = 36;
constexpr int16_t Left = 37;
constexpr int16_t Up = 38;
constexpr int16_t Right = 39;
constexpr int16_t Down = 40;
constexpr int16_t Insert = 45;
constexpr int16_t Delete = 46;
constexpr int16_t F1 = 112;
constexpr int16_t F2 = 113;
constexpr int16_t F4 = 115;
constexpr int16_t F9 = 120;
constexpr int16_t F16 = 127;
constexpr int16_t F24 = 135;
// The code of a letter or digit key: the upper-case letter or the digit.
constexpr int16_t letter(char c)
{
    return int16_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}
}  // namespace vk

// The key code of a Qt key (Qt::Key_...), 0 when the suite has none for it.
int16_t fromQtKey(int qtKey);
// The Qt key of a key code, 0 when none.
int qtKeyOf(int16_t keyCode);
// The shift bits of Qt's modifiers.
int16_t shiftOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers modifiersOf(int16_t shiftBits);

// The name of one key ("P", "F5", "Left", "Del"); "" for a code without one.
QString GetVKeyName(int16_t keyCode);
// The key text: "Ctrl+", "Shift+", "Alt+" as the bits say, in that order, then
// the key's name; "" when the key code is 0.
QString GetKeyName(int16_t keyCode, int16_t shiftBits);

}  // namespace qel::keys
