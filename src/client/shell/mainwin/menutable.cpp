/*
 * Turns the tab-separated command table into registered commands and a menu bar, and keeps both in
 * step while the program runs. The parser checks the whole table and hands over either every row
 * or an error; the builder then walks the rows in order, adds each command to the QELCommands
 * registry and ties menu actions to it through bindings. A click goes back to the registry by
 * command name, so the menus carry out nothing themselves. Function and script items come and go
 * later in two groups of the same bar, told apart by index range. Building must come before
 * loading such items, and bindings are taken out of the registry before they are freed.
 */
#include "client/shell/mainwin/menutable.h"

#include "client/data/datahooks.h"
#include "client/document/docconst.h"
#include "client/shell/shellservices.h"
#include "shared/commands.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>

#include <algorithm>
#include <QtCore/QSet>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace qel {

namespace {

constexpr int16_t kTextMenu = 199;   // "Menu", the head of a group's display name
constexpr int16_t kNoToolTip = 1;    // menu commands have no tool-tip text of their own

const QString kFlagNoKeyHook = QStringLiteral("nokeyhook");
const QString kFlagNoAutoEdit = QStringLiteral("noautoedit");
const QString kFlagDesignRight = QStringLiteral("designright");
const QString kFlagTranslator = QStringLiteral("translator");
const QString kFlagTestScripts = QStringLiteral("testscripts");
const QString kFlagHelpFile = QStringLiteral("helpfile");
const QString kFlagAdmin = QStringLiteral("admin");
const QString kFlagHidden = QStringLiteral("hidden");

// Leaves *out untouched on failure, so callers rely on the return value alone. With max at 0x7FFF
// the later casts to int16_t lose nothing: "40000" is refused, "32767" passes.
bool readNumber(const QString& cell, int min, int max, int* out)
{
    bool ok = false;
    const int value = cell.trimmed().toInt(&ok);
    if (!ok || value < min || value > max)
        return false;
    *out = value;
    return true;
}

// A row "sub <name> <text id>" opening a submenu of the group or "endsub"
// closing it; what is wrong with it, or nothing.
QString readSubmenuRow(const QStringList& cells, bool inGroup, bool* inSub, MenuTableRow* row)
{
    // *inSub is the parser's own state, changed only when a row is accepted. It lets "endsub"
    // close exactly one open submenu and keeps submenus one level deep.
    if (cells[0] == QLatin1String("endsub")) {
        if (!*inSub)
            return QStringLiteral("\"endsub\" without a submenu");
        row->kind = MenuTableRow::Kind::SubmenuEnd;
        *inSub = false;
        return QString();
    }
    int value = 0;
    if (cells.size() != 3 || cells[1].trimmed().isEmpty() || !readNumber(cells[2], 1, 0x7FFF, &value))
        return QStringLiteral("a submenu needs its name and caption text id");
    if (!inGroup || *inSub)
        return QStringLiteral("a submenu belongs to a group and holds no submenu");
    row->kind = MenuTableRow::Kind::Submenu;
    row->group = cells[1].trimmed();
    row->textId = int16_t(value);
    *inSub = true;
    return QString();
}

// The caption and the key text are joined by character 8, and a command without a key gets the
// bare caption. Fixed and dynamic items both take their text from here, so a changed separator
// must suit CommandAction::setCaption.
QString menuCaption(const clsCommand& c)
{
    const QString keyText = c.HKName();
    return keyText.isEmpty() ? c.Caption() : c.Caption() + QChar(8) + keyText;
}

}  // namespace

// ---------------------------------------------------------------- the table

MenuConditions MenuConditions::afterLogon()
{
    // The conditions are a copy taken at this moment. Menus already built do not follow later
    // changes of the rights or shell values.
    const DataProgramValues& values = dataProgramValues();
    MenuConditions c;
    c.noAutoEdit = values.NoAutoEdit;
    // Screen design is the right to save form definitions.
    c.designRight = (values.UserToolRights & doc::toolright::SaveForms) != 0;
    // The translator is the program's own: it comes with the design right.
    c.translator = c.designRight;
    c.testScripts = shellValues().testScriptsMenu;
    c.administrator = shellValues().administrator;
    c.helpFile = FindHelpFile();
    return c;
}

// The flags a separator, item or command row may carry. "hidden" is left out because it belongs to
// group rows, where parse checks it separately; on an item it is an unknown flag and fails the
// table.
const QStringList& MenuTable::knownFlags()
{
    static const QStringList flags{kFlagNoKeyHook, kFlagNoAutoEdit, kFlagDesignRight,
                                   kFlagTranslator, kFlagTestScripts, kFlagHelpFile, kFlagAdmin};
    return flags;
}

// All or nothing: the first bad row ends the parse with nullopt, and the text goes to error unless
// that is null. The checks here are what build relies on when it uses the current group and menu
// without testing them.
std::optional<std::vector<MenuTableRow>> MenuTable::parse(const QByteArray& data, QString* error)
{
    std::vector<MenuTableRow> rows;
    QSet<int> indexes;
    QSet<QString> names;
    bool inGroup = false;
    bool inSub = false;
    const auto fail = [&](int line, const QString& why) -> std::optional<std::vector<MenuTableRow>> {
        if (error)
            *error = QStringLiteral("Command table line %1: %2").arg(line).arg(why);
        return std::nullopt;
    };
    const QList<QByteArray> lines = data.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        // Removing the carriage return lets tables with Windows line ends parse; otherwise it
        // would stick to the last cell. Skipped blank and comment lines still count, so the number
        // in an error matches the line in an editor. A comment needs its # in the first column.
        const QString line = QString::fromUtf8(lines[n]).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        MenuTableRow row;
        row.line = lineNo;
        const QString& kind = cells[0];
        int value = 0;
        if (kind == QLatin1String("group")) {
            // Three cells, or four with the group flag. Text id 0 is accepted here, while a
            // submenu needs at least 1.
            if (cells.size() < 3 || cells.size() > 4 || cells[1].trimmed().isEmpty()
                || !readNumber(cells[2], 0, 0x7FFF, &value))
                return fail(lineNo, QStringLiteral("a group needs its name and caption text id"));
            if (cells.size() == 4 && cells[3].trimmed() != kFlagHidden)
                return fail(lineNo, QStringLiteral("unknown group flag \"%1\"").arg(cells[3]));
            row.kind = MenuTableRow::Kind::Group;
            row.group = cells[1].trimmed();
            row.textId = int16_t(value);
            // A fourth cell can only be "hidden" by now, so its presence is enough.
            row.hidden = cells.size() == 4;
            // A group may not start inside an open submenu, since the submenu's end would then
            // fall into the wrong group.
            if (inSub)
                return fail(lineNo, QStringLiteral("a submenu is not closed by \"endsub\""));
            inGroup = true;
            rows.push_back(row);
            continue;
        }
        // Submenu rows carry neither number nor flags, so they skip the checks at the end of the
        // loop. Having no flags, they also pass rowApplies under all conditions, which keeps every
        // "sub" paired with its "endsub" in build.
        if (kind == QLatin1String("sub") || kind == QLatin1String("endsub")) {
            const QString why = readSubmenuRow(cells, inGroup, &inSub, &row);
            if (!why.isEmpty())
                return fail(lineNo, why);
            rows.push_back(row);
            continue;
        }
        if (kind == QLatin1String("sep")) {
            row.kind = MenuTableRow::Kind::Separator;
            if (cells.size() < 2 || cells.size() > 3 || !readNumber(cells[1], 1, 0x7FFF, &value))
                return fail(lineNo, QStringLiteral("a separator needs its menu number"));
            row.index = int16_t(value);
            if (cells.size() == 3)
                row.flags = cells[2].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (kind == QLatin1String("item") || kind == QLatin1String("cmd")) {
            row.kind = kind == QLatin1String("item") ? MenuTableRow::Kind::Item : MenuTableRow::Kind::Command;
            if (cells.size() < 7 || cells.size() > 8)
                return fail(lineNo, QStringLiteral("a command needs number, name, text id, key, shift and enabled"));
            int textId = 0;
            int key = 0;
            int shift = 0;
            int enabled = 0;
            // The ranges guard the narrowing casts below: key fits one byte, shift three bits (0
            // to 7), and enabled is 0 or 1. Number 0 is refused for the command itself, while text
            // id and key may be 0.
            if (!readNumber(cells[1], 1, 0x7FFF, &value) || !readNumber(cells[3], 0, 0x7FFF, &textId)
                || !readNumber(cells[4], 0, 0xFF, &key) || !readNumber(cells[5], 0, 7, &shift)
                || !readNumber(cells[6], 0, 1, &enabled))
                return fail(lineNo, QStringLiteral("a number is missing or out of range"));
            row.index = int16_t(value);
            row.command = cells[2].trimmed();
            if (row.command.isEmpty())
                return fail(lineNo, QStringLiteral("the command has no name"));
            // Names are compared in lower case, so "cmdExit" and "CMDEXIT" count as the same
            // command. MainMenus::item ignores case in the same way.
            if (names.contains(row.command.toLower()))
                return fail(lineNo, QStringLiteral("command %1 is listed twice").arg(row.command));
            names.insert(row.command.toLower());
            row.textId = int16_t(textId);
            row.keyCode = int16_t(key);
            row.shift = int16_t(shift);
            row.enabled = enabled != 0;
            if (cells.size() == 8)
                row.flags = cells[7].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else {
            return fail(lineNo, QStringLiteral("unknown row kind \"%1\"").arg(kind));
        }
        // A "cmd" row may stand before the first group because it gets no menu entry; items and
        // separators need a menu to go into.
        if (row.kind == MenuTableRow::Kind::Item || row.kind == MenuTableRow::Kind::Separator) {
            if (!inGroup)
                return fail(lineNo, QStringLiteral("a menu row before the first group"));
        }
        // The trimmed flag is written back into the row, because rowApplies and build look for the
        // exact text. "admin, helpfile" therefore works, while a blank between two commas becomes
        // an empty, unknown flag.
        for (QString& flag : row.flags) {
            flag = flag.trimmed();
            if (!knownFlags().contains(flag))
                return fail(lineNo, QStringLiteral("unknown flag \"%1\"").arg(flag));
        }
        // Separators, items and menu-less commands share one number space, so a separator's number
        // cannot be reused by a command.
        if (indexes.contains(row.index))
            return fail(lineNo, QStringLiteral("menu number %1 is used twice").arg(row.index));
        indexes.insert(row.index);
        rows.push_back(row);
    }
    // An open submenu at the end of the table has no row to blame, so the error names the last
    // line.
    if (inSub)
        return fail(int(lines.size()), QStringLiteral("a submenu is not closed by \"endsub\""));
    return rows;
}

const std::vector<MenuTableRow>& MenuTable::builtIn()
{
    // Parsed once, at the first call, and kept for the life of the program, so references to the
    // rows stay valid. qFatal does not return, which is why the result can be dereferenced
    // afterwards.
    static const std::vector<MenuTableRow> rows = [] {
        QFile file(QStringLiteral(":/commands/client-commands.tsv"));
        QString error;
        std::optional<std::vector<MenuTableRow>> parsed;
        if (file.open(QIODevice::ReadOnly))
            parsed = parse(file.readAll(), &error);
        else
            error = QStringLiteral("The command table is missing from the program.");
        // The table travels inside the program: a bad one is a build fault.
        if (!parsed)
            qFatal("%s", qPrintable(error));
        return *parsed;
    }();
    return rows;
}

// ---------------------------------------------------------------- the menus

MainMenus::MainMenus()
{
    m_bug.Register(QStringLiteral("UIMenus"));
}

MainMenus::~MainMenus()
{
    // The registry holds the bindings by reference, so they must be taken out before the members
    // that own them are destroyed.
    clear();
}

// The language-independent category, such as "Menu.File" for a group named File. recaption finds a
// group's commands by it, so it must not be translated.
QString MainMenus::category(const QString& group)
{
    return QStringLiteral("Menu.") + group;
}

// The category as the user reads it, without the mnemonic mark: a group caption "&File" under the
// head "Menu" gives "Menu.File".
QString MainMenus::displayCategory(int16_t groupTextId)
{
    return UIStrings::GetUIString(kTextMenu) + QLatin1Char('.')
           + UIStrings::GetUIString(groupTextId).remove(QLatin1Char('&'));
}

// A row with several flags needs all of their conditions. The flags "nokeyhook", "designright" and
// "helpfile" never drop a row; build uses them to set up the command instead.
bool MainMenus::rowApplies(const MenuTableRow& row, const MenuConditions& conditions)
{
    if (row.flags.contains(kFlagNoAutoEdit) && !conditions.noAutoEdit)
        return false;
    if (row.flags.contains(kFlagTranslator) && !conditions.translator)
        return false;
    if (row.flags.contains(kFlagTestScripts) && !conditions.testScripts)
        return false;
    if (row.flags.contains(kFlagAdmin) && !conditions.administrator)
        return false;
    return true;
}

// Expects rows as parse returns them: a group before any item, separator or submenu, and each
// submenu closed. The menu bar owns the menus made here; this class keeps only pointers to them.
void MainMenus::build(QMenuBar& bar, const std::vector<MenuTableRow>& rows, const MenuConditions& conditions)
{
    Proc p(m_bug, QStringLiteral("UIMenus.MenuInit"));
    p.run([&] {
        QELCommands& commands = QELCommands::instance();
        Group* current = nullptr;
        QMenu* target = nullptr;   // the group's menu or its open submenu
        for (const MenuTableRow& row : rows) {
            if (!rowApplies(row, conditions))
                continue;
            switch (row.kind) {
            case MenuTableRow::Kind::Group: {
                auto* groupMenu = bar.addMenu(UIStrings::GetUIString(row.textId));
                groupMenu->setObjectName(row.group);
                // Hiding goes through the menu's action, which is what the bar shows. The menu
                // still exists and can be filled, and loadDynamic makes the script group visible
                // when an item is loaded into it.
                groupMenu->menuAction()->setVisible(!row.hidden);
                m_groups.push_back({row.group, row.textId, groupMenu});
                // Points into m_groups, where the next push_back may move the elements. It stays
                // valid because it is set again right after each one.
                current = &m_groups.back();
                target = groupMenu;
                break;
            }
            case MenuTableRow::Kind::Submenu:
                target = current->menu->addMenu(UIStrings::GetUIString(row.textId));
                target->setObjectName(row.group);
                m_submenus.push_back({row.group, row.textId, target});
                break;
            case MenuTableRow::Kind::SubmenuEnd:
                target = current->menu;
                break;
            case MenuTableRow::Kind::Separator:
                target->addSeparator();
                break;
            case MenuTableRow::Kind::Command:
            case MenuTableRow::Kind::Item: {
                const bool isItem = row.kind == MenuTableRow::Kind::Item;
                // Without the help file the help item stays, disabled and keyless.
                const bool helpMissing = row.flags.contains(kFlagHelpFile) && !conditions.helpFile;
                bool enabled = row.enabled && !helpMissing;
                // The design right replaces the table's enabled value instead of adding to it: a
                // row with enabled 0 and this flag is enabled when the user has the right.
                if (row.flags.contains(kFlagDesignRight))
                    enabled = conditions.designRight;
                const QString cat = isItem ? category(current->name) : QString();
                const QString lcat = isItem ? displayCategory(current->textId) : QString();
                // Only menu items get a category; a menu-less command is registered with empty
                // ones. When the registry refuses the command, the row is skipped and no dead menu
                // entry appears.
                const CommandPtr c = commands.Add(row.index, row.command, row.textId, kNoToolTip,
                                                  helpMissing ? int16_t(0) : row.keyCode,
                                                  helpMissing ? int16_t(0) : row.shift,
                                                  row.flags.contains(kFlagNoKeyHook), cat, lcat);
                if (!c)
                    break;
                // Grey until a target that handles the command comes.
                c->Enabled = false;
                commands.Enable(row.command, enabled);
                if (!isItem) {
                    m_menuLess.append(row.command);
                    break;
                }
                QAction* action = target->addAction(QString());
                action->setObjectName(row.command);
                action->setData(row.command);
                // Takes over what the registry decided in Enable, not the local value, as the two
                // can differ while no target handles the command.
                action->setEnabled(c->Enabled);
                Item entry{row.command, std::make_unique<CommandAction>(action, CommandAction::Kind::MenuItem)};
                // The key in force: the user's own when the registry took one.
                entry.binding->setCaption(menuCaption(*c));
                // The registry gets a reference to the binding, which lives on the heap. Moving
                // the entry into m_items below moves only the pointer, so that reference stays
                // good.
                commands.AddCObject(row.command, *entry.binding);
                // The click handler outlives this loop, so it captures its own copy of the name
                // and not the row.
                const QString name = row.command;
                QObject::connect(action, &QAction::triggered, action, [this, name] { clickItem(name); });
                m_items.push_back(std::move(entry));
                break;
            }
            }
        }
    });
}

// Applies the current language to menus already built, without rebuilding them. Fixed texts come
// from the string table and the registry; dynamic items need the caller's translate function and
// keep their captions without one.
void MainMenus::recaption(const std::function<QString(const QString& keyText)>& translate)
{
    Proc p(m_bug, QStringLiteral("UIMenus.Recaption"));
    p.run([&] {
        QELCommands& commands = QELCommands::instance();
        for (const Group& g : m_groups) {
            if (!g.menu)
                continue;
            g.menu->setTitle(UIStrings::GetUIString(g.textId));
            const QString lcat = displayCategory(g.textId);
            // The fixed category is the key and only the displayed one is replaced, so this can be
            // repeated for any number of language changes.
            for (const CommandPtr& c : commands.commands())
                if (c->Category == category(g.name))
                    c->LCategory = lcat;
        }
        for (const Group& sub : m_submenus)
            if (sub.menu)
                sub.menu->setTitle(UIStrings::GetUIString(sub.textId));
        for (const Item& entry : m_items)
            if (const CommandPtr c = commands.Item(entry.command))
                entry.binding->setCaption(menuCaption(*c));
        if (!translate)
            return;
        for (const Dynamic& d : m_dynamic) {
            // Only function items are translated, by the key text loadDynamic stored in OrigCmd.
            // Separators have no command, and script items, with indexes from FirstScriptItem up,
            // keep the caption they were loaded with. An empty translation also leaves the old
            // caption.
            const CommandPtr c = d.command.isEmpty() || d.index >= FirstScriptItem ? nullptr : commands.Item(d.command);
            const QString text = c ? translate(c->OrigCmd) : QString();
            if (text.isEmpty())
                continue;
            c->setCaption(text);
            d.binding->setCaption(menuCaption(*c));
        }
    });
}

// Fixed and dynamic items both end here. The command is looked up by name at the time of the
// click, so no command pointer is held by the action.
void MainMenus::clickItem(const QString& command)
{
    Proc click(m_bug, QStringLiteral("UIMenus.mnu_Click"), Proc::LocalTop);
    click.run([&] { QELCommands::instance().UserExecute(command); });
}

MainMenus::Dynamic* MainMenus::dynamic(int16_t index)
{
    for (Dynamic& d : m_dynamic)
        if (d.index == index)
            return &d;
    return nullptr;
}

QAction* MainMenus::dynamicItem(int16_t index) const
{
    for (const Dynamic& d : m_dynamic)
        if (d.index == index)
            return d.action;
    return nullptr;
}

// Returns the new item's index, or 0 when nothing was loaded. caption works both ways: it comes in
// as the plain text and goes out as shown, with the key text appended, or as "-" for a separator.
int16_t MainMenus::loadDynamic(const QString& keyText, QString& caption, int16_t shift, int16_t keyCode, bool script,
                               const QString& category, const QString& displayCategory)
{
    Proc p(m_bug, QStringLiteral("UIMenus.LoadSDMenuItem"));
    p.setErrorAction(action::Quiet);
    return p.run(int16_t(0), [&]() -> int16_t {
        QMenu* target = menu(script ? QStringLiteral("ScriptGroup") : QStringLiteral("DocGroup"));
        if (!target)
            return 0;
        // One above the highest loaded index of the same menu.
        int highest = (script ? FirstScriptItem : FirstFunctionItem) - 1;
        // Gaps are not refilled. With items n, n+1 and n+2 loaded, unloading n+1 makes the next
        // one n+3; unloading n+2 instead frees that number for the next load.
        for (const Dynamic& d : m_dynamic)
            if ((d.index >= FirstScriptItem) == script)
                highest = std::max<int>(highest, d.index);
        // Function items must stay below FirstScriptItem, because the index alone tells the two
        // kinds apart. Script items end at 0x7FFF, the largest int16_t, so the cast below cannot
        // overflow.
        if (highest >= (script ? 0x7FFF : FirstScriptItem - 1))
            return 0;
        const auto index = int16_t(highest + 1);
        if (script)
            target->menuAction()->setVisible(true);

        // In index order after the fixed items.
        QAction* before = nullptr;
        int beforeIndex = 0;
        for (const Dynamic& d : m_dynamic)
            if ((d.index >= FirstScriptItem) == script && d.index > index && d.action
                && (!before || d.index < beforeIndex)) {
                before = d.action;
                beforeIndex = d.index;
            }
        QAction* action = new QAction(target);
        // insertAction appends when before is null, so an item with the highest index of its menu
        // lands at the end.
        target->insertAction(before, action);
        // A new item starts hidden and disabled; its owner brings it out with showDynamic and
        // enableDynamic.
        action->setVisible(false);
        action->setEnabled(false);
        Dynamic entry{index, QString(), action, false, nullptr};
        // A separator gets neither command nor binding. Its empty command name is what the other
        // methods test before they turn to the registry.
        if (keyText == QLatin1String("-")) {
            action->setSeparator(true);
            caption = QStringLiteral("-");
            m_dynamic.push_back(std::move(entry));
            return index;
        }
        QELCommands& commands = QELCommands::instance();
        // The index makes the name unique, so the same key text can be loaded more than once:
        // "Print" at index n becomes "Print_n".
        const QString name = keyText + QLatin1Char('_') + QString::number(index);
        const CommandPtr c = commands.Add(index, name, 0, 0, keyCode, shift, false, category, displayCategory, keyText);
        if (!c) {
            // Deleting the action also takes it out of the menu, so a refused command leaves no
            // empty entry behind.
            delete action;
            return 0;
        }
        // The caption must be set before menuCaption reads it back with the key. OrigCmd keeps the
        // untranslated key text that recaption needs.
        c->setCaption(caption);
        c->OrigCmd = keyText;
        entry.command = name;
        // A caption beginning with "--" marks an item whose action showDynamic does not make
        // visible, although its command is registered like the others.
        entry.neverShown = caption.startsWith(QLatin1String("--"));
        entry.binding = std::make_unique<CommandAction>(action, CommandAction::Kind::MenuItem);
        caption = menuCaption(*c);
        entry.binding->setCaption(caption);
        action->setData(name);
        action->setObjectName(name);
        commands.AddCObject(name, *entry.binding);
        // The registry's enabling reaches the item; it stays disabled until
        // its owner enables it.
        action->setEnabled(false);
        QObject::connect(action, &QAction::triggered, action, [this, name] { clickItem(name); });
        m_dynamic.push_back(std::move(entry));
        return index;
    });
}

// Answers whether the item exists, not whether it can be seen: a never-shown item also returns
// true, and its command still gets the new state.
bool MainMenus::showDynamic(int16_t index, bool state)
{
    Dynamic* d = dynamic(index);
    if (!d || !d->action)
        return false;
    if (!d->neverShown)
        d->action->setVisible(state);
    if (!d->command.isEmpty())
        QELCommands::instance().Show(d->command, state);
    return true;
}

bool MainMenus::enableDynamic(int16_t index, bool state)
{
    Dynamic* d = dynamic(index);
    if (!d || !d->action)
        return false;
    // A separator has nothing to enable, which counts as success.
    if (d->command.isEmpty())
        return true;
    QELCommands::instance().Enable(d->command, state, false);
    d->action->setEnabled(state);
    return true;
}

// The order matters: the binding leaves the registry first, then the command goes, then the
// action, and erase frees the binding last. Erasing also invalidates pointers that dynamic()
// returned earlier.
bool MainMenus::unloadDynamic(int16_t index)
{
    const auto it =
        std::find_if(m_dynamic.begin(), m_dynamic.end(), [index](const Dynamic& d) { return d.index == index; });
    if (it == m_dynamic.end())
        return false;
    if (!it->command.isEmpty()) {
        QELCommands::instance().RemoveCObject(it->command, *it->binding);
        QELCommands::instance().Remove(it->command);
    }
    // The action may already have gone with its menu; deleting a null pointer does nothing.
    delete it->action.data();
    m_dynamic.erase(it);
    return true;
}

// Dynamic items lose their commands as well, while fixed items only lose their bindings and their
// commands stay registered. Menus and fixed actions are left to the menu bar. Afterwards menu()
// finds no group, so loadDynamic answers 0 until build has run again.
void MainMenus::clear()
{
    QELCommands& commands = QELCommands::instance();
    while (!m_dynamic.empty())
        unloadDynamic(m_dynamic.back().index);
    for (const Item& entry : m_items)
        commands.RemoveCObject(entry.command, *entry.binding);
    m_items.clear();
    m_groups.clear();
    m_submenus.clear();
    m_menuLess.clear();
}

// Finds top-level groups only, by exact name including case; submenus are kept in a separate list.
// The answer is nullptr for an unknown group.
QMenu* MainMenus::menu(const QString& group) const
{
    for (const Group& g : m_groups)
        if (g.name == group)
            return g.menu;
    return nullptr;
}

// Covers the fixed items only. Menu-less commands give nullptr, and dynamic items are found by
// index through dynamicItem.
QAction* MainMenus::item(const QString& command) const
{
    for (const Item& entry : m_items)
        if (entry.command.compare(command, Qt::CaseInsensitive) == 0)
            return entry.binding->action();
    return nullptr;
}

}  // namespace qel
