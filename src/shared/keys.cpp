/*
 * Converts keys both ways between Qt's numbering and the stored codes, and builds the texts shown
 * for them. Letters and digits have the same number on both sides, function keys differ by a
 * constant offset, and other keys go through one table searched from the top. The texts start from
 * a stored code and go back through Qt's key, whose key sequence supplies the name. No state is
 * kept, and 0 means no key in both directions.
 */
#include "shared/keys.h"

#include <QtGui/QKeySequence>

namespace qel::keys {

namespace {

// `qt` is an int because Qt's special keys, such as Key_Escape, have numbers far above 16 bits.
struct KeyPair {
    int qt;
    int16_t code;
};

// Keys other than letters, digits and function keys. The first pair of a
// code is the Qt key it gives back.
constexpr KeyPair kKeyPairs[] = {
    {Qt::Key_Backspace, vk::Back},  {Qt::Key_Tab, vk::Tab},          {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Return},   {Qt::Key_Enter, vk::Return},     {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Control}, {Qt::Key_Alt, vk::Alt},          {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},         {Qt::Key_Escape, vk::Escape},    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::PageUp},   {Qt::Key_PageDown, vk::PageDown}, {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},       {Qt::Key_Left, vk::Left},        {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},     {Qt::Key_Down, vk::Down},        {Qt::Key_Print, 44},
    {Qt::Key_Insert, vk::Insert},   {Qt::Key_Delete, vk::Delete},    {Qt::Key_Help, 47},
    {Qt::Key_Asterisk, 106},        {Qt::Key_Semicolon, 186},        {Qt::Key_Plus, 187},
    {Qt::Key_Equal, 187},           {Qt::Key_Comma, 188},            {Qt::Key_Minus, 189},
    {Qt::Key_Period, 190},          {Qt::Key_Slash, 191},            {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219},     {Qt::Key_Backslash, 220},        {Qt::Key_BracketRight, 221},
    {Qt::Key_Apostrophe, 222},
};

// 135 - 112 + 1 = 24; Qt's keys from F25 on therefore get no code.
constexpr int kFunctionKeys = vk::F24 - vk::F1 + 1;

}  // namespace

int16_t fromQtKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return int16_t(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return int16_t(vk::F1 + (qtKey - Qt::Key_F1));
    // Several Qt keys may share a code: Return and Enter both give 13, so a round trip turns Enter
    // into Return.
    for (const KeyPair& p : kKeyPairs)
        if (p.qt == qtKey)
            return p.code;
    return 0;
}

int qtKeyOf(int16_t keyCode)
{
    // Upper case only: 'p' is 112, the code of F1, and would come out as that key.
    if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9'))
        return keyCode;
    if (keyCode >= vk::F1 && keyCode <= vk::F24)
        return Qt::Key_F1 + (keyCode - vk::F1);
    for (const KeyPair& p : kKeyPairs)
        if (p.code == keyCode)
            return p.qt;
    return 0;
}

int16_t shiftOf(Qt::KeyboardModifiers modifiers)
{
    // Other modifiers, such as Meta and the keypad flag, have no bit and are dropped.
    int16_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= shift::Shift;
    if (modifiers & Qt::ControlModifier)
        bits |= shift::Ctrl;
    if (modifiers & Qt::AltModifier)
        bits |= shift::Alt;
    return bits;
}

Qt::KeyboardModifiers modifiersOf(int16_t shiftBits)
{
    Qt::KeyboardModifiers m;
    if (shiftBits & shift::Shift)
        m |= Qt::ShiftModifier;
    if (shiftBits & shift::Ctrl)
        m |= Qt::ControlModifier;
    if (shiftBits & shift::Alt)
        m |= Qt::AltModifier;
    return m;
}

QString GetVKeyName(int16_t keyCode)
{
    switch (keyCode) {
    case vk::Shift:
        return QStringLiteral("Shift");
    case vk::Control:
        return QStringLiteral("Ctrl");
    case vk::Alt:
        return QStringLiteral("Alt");
    default:
        break;
    }
    const int qt = qtKeyOf(keyCode);
    // NativeText follows the platform's way of writing keys, so the name is for display rather
    // than for comparing or storing.
    return qt == 0 ? QString() : QKeySequence(qt).toString(QKeySequence::NativeText);
}

QString GetKeyName(int16_t keyCode, int16_t shiftBits)
{
    // Without this, shift bits alone would give a prefix with no key, such as "Ctrl+".
    if (keyCode == 0)
        return QString();
    QString text;
    if (shiftBits & shift::Ctrl)
        text += GetVKeyName(vk::Control) + QLatin1Char('+');
    if (shiftBits & shift::Shift)
        text += GetVKeyName(vk::Shift) + QLatin1Char('+');
    if (shiftBits & shift::Alt)
        text += GetVKeyName(vk::Alt) + QLatin1Char('+');
    return text + GetVKeyName(keyCode);
}

}  // namespace qel::keys
