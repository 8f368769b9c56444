/*
 * Reads the mode codes and key texts of menu entries and hands out numbers for menu items added
 * while the program runs. RegistryMenu::load picks a number and registers a hidden, disabled
 * command under it; show, enable and unload find the command again by that number. Separators have
 * no command and live only in m_separators. One installed menu serves the whole program, and the
 * load, show and enable of programsmenu pass their calls to it.
 */
#include "client/scripting/funcinfo.h"

#include "shared/commands.h"
#include "shared/keys.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace qel::scripting {

void FunctionInfo::setMode(const QString& code)
{
    // Stored even when empty, so mode() can be empty while the flags keep their earlier values. A
    // non-empty code that matches none of the four clears them all.
    m_mode = code;
    if (code.isEmpty())
        return;
    const auto is = [&](const char* mode) { return code.compare(QLatin1String(mode), Qt::CaseInsensitive) == 0; };
    forceEdit = is("FE");
    ModifyCurrent = is("MD");
    AlwaysEnabled = is("AE");
    EditOnly = is("EO");
}

namespace {
// The key code of "A".."Z", "0".."9" or "F1".."F24"; 0 for anything else.
int16_t keyCodeOf(const QString& name)
{
    // The code of a letter or digit key equals its upper-case character code, so "a" gives 65. A
    // lone "F" is the letter; function keys need a number behind it.
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return int16_t(c.unicode());
        return 0;
    }
    if (name.size() > 1 && name.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= keys::vk::F24 - keys::vk::F1 + 1)
            return int16_t(keys::vk::F1 + n - 1);
    }
    return 0;
}
}  // namespace

bool parseMenuCaption(const QString& text, MenuCaption& result)
{
    result = MenuCaption{};
    // Only the first comma separates: "Open, print,Ctrl+P" leaves "print,Ctrl+P" as the key text,
    // whose first part is no modifier, and the call fails.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    result.caption = (comma < 0 ? text : text.left(comma)).trimmed();
    const QString keyText = comma < 0 ? QString() : text.mid(comma + 1).trimmed();
    if (keyText.isEmpty())
        return true;
    const QStringList parts = keyText.split(QLatin1Char('+'));
    // All parts but the last are modifiers: Ctrl+Shift+F5 gives shift 2 | 1 = 3. On failure the
    // result keeps the caption and the modifiers read so far.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString modifier = parts.at(i).trimmed();
        if (modifier.compare(QLatin1String("Shift"), Qt::CaseInsensitive) == 0)
            result.shift |= 1;
        else if (modifier.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
            result.shift |= 2;
        else if (modifier.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0)
            result.shift |= 4;
        else
            return false;
    }
    result.keyCode = keyCodeOf(parts.constLast().trimmed());
    return result.keyCode != 0;
}

// ------------------------------------------------------------------ dynamic menu

namespace {
CommandPtr itemCommand(int16_t item)
{
    // Lower numbers lie outside both item ranges, so show, enable and unload cannot touch commands
    // there.
    if (item < DynamicMenu::FirstFunctionItem)
        return nullptr;
    return QELCommands::instance().Item(Variant(int32_t(item)));
}

std::shared_ptr<DynamicMenu>& installedMenu()
{
    static std::shared_ptr<DynamicMenu> menu = std::make_shared<RegistryMenu>();
    return menu;
}
}  // namespace

DynamicMenu::~DynamicMenu() = default;

int16_t RegistryMenu::load(const QString& keyText, int16_t, QString& caption, int16_t shift, int16_t keyCode,
                           bool script, const QString& category, const QString& displayCategory)
{
    QELCommands& registry = QELCommands::instance();
    // One above the highest number in use in the same range.
    const int first = script ? FirstScriptItem : FirstFunctionItem;
    // The end is exclusive and at most 0x8000, so every number handed out fits an int16_t.
    const int end = script ? 0x8000 : FirstScriptItem;
    int item = first;
    for (const CommandPtr& c : registry.commands())
        if (c->idCmd >= item && c->idCmd < end)
            item = c->idCmd + 1;
    for (const int16_t separator : m_separators)
        if (separator >= item && separator < end)
            item = separator + 1;
    // Gaps are not filled: with 403, 404 and 407 in use the next number is 408, and a used last
    // number makes the range full even if lower ones are free.
    if (item >= end)
        return 0;
    if (keyText == QLatin1String("-")) {
        m_separators.push_back(int16_t(item));
        caption = QStringLiteral("-");
        return int16_t(item);
    }
    const QString name = keyText + QLatin1Char('_') + QString::number(item);
    const CommandPtr command =
        registry.Add(int16_t(item), name, 0, 0, keyCode, shift, false, category, displayCategory, keyText);
    if (!command)
        return 0;
    // The command stores the bare caption; the key text is added afterwards, and only to the
    // caption handed back.
    command->setCaption(caption);
    command->OrigCmd = keyText;
    command->Hidden = true;
    registry.Enable(name, false);
    if (command->KeyCode != 0)
        caption += QChar(8) + keys::GetKeyName(command->KeyCode, command->Shift);
    return int16_t(item);
}

bool RegistryMenu::show(int16_t item, bool state)
{
    const CommandPtr c = itemCommand(item);
    if (c)
        QELCommands::instance().Show(c->Cmd, state);
    // A separator counts as found although nothing changes for it.
    return c || std::count(m_separators.begin(), m_separators.end(), item) > 0;
}

bool RegistryMenu::enable(int16_t item, bool state)
{
    const CommandPtr c = itemCommand(item);
    if (c)
        QELCommands::instance().Enable(c->Cmd, state);
    return c || std::count(m_separators.begin(), m_separators.end(), item) > 0;
}

bool RegistryMenu::unload(int16_t item)
{
    const auto separator = std::find(m_separators.begin(), m_separators.end(), item);
    if (separator != m_separators.end()) {
        m_separators.erase(separator);
        return true;
    }
    const CommandPtr c = itemCommand(item);
    if (c)
        QELCommands::instance().Remove(c->Cmd);
    return c != nullptr;
}

DynamicMenu& dynamicMenu()
{
    return *installedMenu();
}

void setDynamicMenu(std::shared_ptr<DynamicMenu> menu)
{
    // A new RegistryMenu starts without separators, and a reference obtained earlier from
    // dynamicMenu() may no longer be valid.
    installedMenu() = menu ? std::move(menu) : std::make_shared<RegistryMenu>();
}

QString menuCommandOf(int16_t item)
{
    const CommandPtr c = itemCommand(item);
    return c ? c->Cmd : QString();
}

namespace programsmenu {

int16_t load(const QString& keyText, QString& caption, int16_t shift, int16_t keyCode)
{
    return dynamicMenu().load(keyText, 0, caption, shift, keyCode, true, QString(), QString());
}

void show(int16_t item, bool state)
{
    dynamicMenu().show(item, state);
}

void enable(int16_t item, bool state)
{
    dynamicMenu().enable(item, state);
}

QString commandOf(int16_t item)
{
    return menuCommandOf(item);
}

}  // namespace programsmenu
}  // namespace qel::scripting
