/*
 * Shows the keys of categorised commands as rows of a property sheet, checks a newly typed key and
 * carries edited rows out in two steps. fill() builds the rows from the registry, accepts() judges
 * a proposed value and may empty the rows of other commands, write() stores the changed rows as
 * options, and apply() hands them to the registry. The pending edits live in the sheet alone:
 * write() and apply() both go by the rows' changed flags, and apply() resets them, so write() has
 * to come first.
 */
#include "client/shell/hotkeypage.h"

#include "shared/keys.h"
#include "shared/uistrings.h"

#include <map>

namespace qel {

namespace {

QString hotKeyText(int id, const char* english)
{
    return UIStrings::textOr(id, QString::fromUtf8(english));
}

// Keys a user may take: with Ctrl or Alt, or F1 to F16.
bool usableKey(int16_t keyCode, int16_t shiftBits)
{
    // Shift alone does not qualify a letter, while Shift with F5 passes through the range test.
    return (shiftBits & (keys::shift::Ctrl | keys::shift::Alt)) != 0
           || (keyCode >= keys::vk::F1 && keyCode <= keys::vk::F16);
}

}  // namespace

HotKeyPage::HotKeyPage(PropSheet& sheet, QELCommands& commands, bool administrator, Ask ask, Tell tell)
    : m_sheet(sheet), m_commands(commands), m_admin(administrator), m_ask(std::move(ask)), m_tell(std::move(tell))
{
}

void HotKeyPage::fill()
{
    m_filled = true;
    m_sheet.clear();
    // The categories in the order the registry first names them.
    std::vector<QString> order;
    std::map<QString, std::vector<CommandPtr>> byCategory;
    for (const CommandPtr& c : m_commands.commands()) {
        if (!c || c->Category.isEmpty())
            continue;
        // This test has to come before the operator[] below, which creates the entry; after it, no
        // category would ever enter the order list.
        if (!byCategory.count(c->Category))
            order.push_back(c->Category);
        byCategory[c->Category].push_back(c);
    }
    const QString ownKey = hotKeyText(1411, "The program's own key of this command cannot be changed.");
    for (const QString& category : order) {
        const std::vector<CommandPtr>& list = byCategory[category];
        // "Menu.File" shows as "Menu - File".
        QString caption = list.front()->LCategory.isEmpty() ? category : list.front()->LCategory;
        caption.remove(QLatin1Char('&'));
        const qsizetype point = caption.indexOf(QLatin1Char('.'));
        // Only the first point is replaced, and only behind some text: "Menu.File.Recent" shows as
        // "Menu - File.Recent", while ".File" stays as it is.
        if (point > 0)
            caption.replace(point, 1, QStringLiteral(" - "));
        m_sheet.addCategory(category, caption);
        for (const CommandPtr& c : list) {
            PropItem& item = m_sheet.add(c->Cmd, c->Caption().remove(QLatin1Char('&')), propkind::HotKey);
            item.value = propvalue::hotKey(c->KeyCode, c->Shift);
            // A key that is set but not marked as the user's counts as the program's own. A
            // command with KeyCode 0 therefore stays editable for an administrator.
            const bool builtIn = c->KeyCode != 0 && !c->UserHotKey;
            item.readOnly = !m_admin || builtIn;
            if (builtIn)
                item.reason = ownKey;
        }
    }
}

CommandPtr HotKeyPage::command(const QString& name) const
{
    return m_commands.Item(name);
}

QString HotKeyPage::described(const clsCommand& c) const
{
    // With a point in the name the text from the second part on is taken, so "Menu.File" gives
    // "File"; without one the whole name is used.
    const QString category = c.LCategory.section(QLatin1Char('.'), c.LCategory.contains(QLatin1Char('.')) ? 1 : 0);
    QString caption = c.Caption();
    caption.remove(QLatin1Char('&'));
    return category.isEmpty() ? caption : category + QStringLiteral(" - ") + caption;
}

// An unchanged or blank value passes at once, so a key can always be removed. Otherwise all
// holders are collected and settled before the first row is emptied; a refusal at the second
// holder thus leaves the sheet as it was.
bool HotKeyPage::accepts(const PropItem& item, const QString& value)
{
    if (value == item.value || value.trimmed().isEmpty())
        return true;
    const auto key = propvalue::hotKeyOf(value);
    if (!key || !usableKey(key->first, key->second)) {
        m_tell(hotKeyText(1410, "A hot key needs Ctrl or Alt, or is one of the keys F1 to F16."));
        return false;
    }
    const CommandPtr self = command(item.key);
    const QString keyName = keys::GetKeyName(key->first, key->second);
    const QString selfText = self ? described(*self) : item.caption;
    // Who holds the key now: the rows of the page as edited, and the
    // registry's commands that are not on the page.
    QStringList holders;
    for (const PropItem* p : m_sheet.properties())
        if (p != &item && p->value == value)
            holders << p->key;
    // The registry still has the state before the edits. A name that has a row is skipped here
    // because the loop above has already judged it by its edited value: a row emptied earlier no
    // longer holds the key.
    for (const QString& name : m_commands.keyBindings(key->first, key->second))
        if (name.compare(item.key, Qt::CaseInsensitive) != 0 && !m_sheet.find(name) && !holders.contains(name))
            holders << name;
    for (const QString& name : holders) {
        const CommandPtr other = command(name);
        const QString otherText = other ? described(*other) : name;
        const PropItem* row = m_sheet.find(name);
        if (!other || (other->KeyCode != 0 && !other->UserHotKey && (!row || row->value == value))) {
            m_tell(hotKeyText(1409, "The key %1 is the program's own key of the command [%2]; it cannot be given to "
                                    "the command [%3].")
                       .arg(keyName, otherText, selfText));
            return false;
        }
        if (!m_ask(hotKeyText(1408, "The key %1 is the key of the command [%2]. Move it to the command [%3]?")
                       .arg(keyName, otherText, selfText)))
            return false;
    }
    // The key moves: the commands that held it lose it.
    for (const QString& name : holders)
        if (PropItem* row = m_sheet.find(name)) {
            m_sheet.setValue(name, QString());
            // write() and apply() pass over unflagged rows, so this flag is what carries the loss
            // of the key beyond the sheet.
            row->changed = true;
        }
    return true;
}

void HotKeyPage::write(ds::QELConnect& connection)
{
    for (const PropItem* item : m_sheet.properties()) {
        // The parent row's key is the category that completes the option name, so a row without a
        // parent has nowhere to be stored. The flags stay set for apply().
        if (!item->changed || !item->parent)
            continue;
        const CommandPtr c = command(item->key);
        const QString name = c && !c->OrigCmd.isEmpty() ? c->OrigCmd : item->key;
        connection.WriteOption(0, QStringLiteral("Hotkey.") + item->parent->key, name, Variant(item->value));
    }
}

void HotKeyPage::apply()
{
    // Keys taken away first, so a moved key is never bound twice.
    for (const bool clearing : {true, false}) {
        for (PropItem* item : m_sheet.properties()) {
            // Each pass takes only its own kind of row. When a key moves from one command to
            // another, the first pass assigns 0, 0 to the emptied row and the second gives the key
            // to its new command.
            if (!item->changed || item->value.isEmpty() != clearing)
                continue;
            const auto key = propvalue::hotKeyOf(item->value);
            m_commands.AssignHotkey(item->key, key ? key->first : 0, key ? key->second : 0);
            item->changed = false;
        }
    }
}

}  // namespace qel
