/*
 * Fills two Qt tool bars with buttons that run commands by name, one from a fixed list and one
 * from entries stored per user. Both go through BoundButtons, which creates each action, registers
 * a binding for it with QELCommands and takes both away again. A click normally ends in
 * UserExecute; a form shortcut instead hands its id to the callback given to LinkBar::build.
 * Stored entries travel from the option text through read and fromText to addButton, and back
 * through toText and save. LinkBar::build has to run before add or reload can show anything,
 * because it sets the bar they work on.
 */
#include "client/shell/mainwin/toolbar.h"

#include "client/shell/mainwin/toolicons.h"
#include "components/dataserver/server/connection.h"
#include "shared/commands.h"
#include "shared/sectiontree.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>

#include <algorithm>

namespace qel {

namespace {

constexpr int16_t kOpenShortcutCaption = 353;   // "Open shortcut"
constexpr int16_t kShortcutToolTip = 1;   // no tool-tip text of its own
const QString kOpenShortcut = QStringLiteral("cmd_OpenShortcut");
const QString kRowFilter = QStringLiteral("cmdRowFilterBySel");
const QString kCategory = QStringLiteral("LinkBar");
const QString kName = QStringLiteral("Buttons");
const QString kCaptionKey = QStringLiteral("Caption");
const QString kImageKey = QStringLiteral("ImgKey");
const QString kParameterKey = QStringLiteral("CmdParam");

QString plainCaption(const clsCommand& command)
{
    return command.Caption().remove(QLatin1Char('&'));
}

}  // namespace

bool isCommandCaption(const QString& caption, const clsCommand& command)
{
    if (caption.compare(plainCaption(command), Qt::CaseInsensitive) == 0)
        return true;
    // Without a caption id there is no row to look up in the string table, so only the comparison
    // with the current caption counts.
    if (command.idCaption == 0)
        return false;
    // Covers the languages numbered from English to Finnish. A language added outside that range
    // would not be recognised here, and a favourite saved in it would keep its old text after a
    // switch.
    for (int language = lang::English; language <= lang::Finnish; ++language) {
        const QString text = UIStrings::table().cell(language, command.idCaption).remove(QLatin1Char('&'));
        // Empty cells are skipped, so a text missing in one language cannot match an empty
        // caption.
        if (!text.isEmpty() && caption.compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString linkBarCaption(const LinkBarEntry& entry, const clsCommand* command)
{
    // Trimmed for the tests only: a caption of the user's own is returned with its spaces, less
    // the "&" marks.
    const QString own = entry.caption.trimmed();
    if (command && (own.isEmpty() || isCommandCaption(own, *command)))
        return plainCaption(*command);
    return QString(entry.caption).remove(QLatin1Char('&'));
}

QString buttonToolTip(const clsCommand& command)
{
    const QString keyText = command.HKName();
    const QString caption = plainCaption(command);
    return keyText.isEmpty() ? caption : caption + QStringLiteral(" (") + keyText + QLatin1Char(')');
}

// ---------------------------------------------------------------- bound buttons

BoundButtons::~BoundButtons()
{
    clear();
}

// Copies the command's present state into a new action, then registers the binding through which
// later changes arrive. The action belongs to the bar as its Qt parent, while the binding belongs
// to m_buttons.
QAction* BoundButtons::add(QToolBar& bar, const clsCommand& command, const QString& text, const QString& imageKey,
                           bool checkable, std::function<void()> run)
{
    QAction* action = bar.addAction(toolicons::icon(imageKey), text);
    action->setObjectName(command.Cmd);
    action->setCheckable(checkable);
    action->setEnabled(command.Enabled);
    action->setVisible(!command.Hidden);
    action->setToolTip(buttonToolTip(command));
    // The action is also the context of the connection, so the handler and what it captured go
    // away with the action.
    QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] { run(); });
    // The registry receives a reference to the binding. Holding it by unique_ptr keeps its address
    // fixed when m_buttons grows and moves its elements.
    Button b{command.Cmd, action, std::make_unique<CommandAction>(action, CommandAction::Kind::Button)};
    QELCommands::instance().AddCObject(command.Cmd, *b.binding);
    m_buttons.push_back(std::move(b));
    return action;
}

void BoundButtons::recaption()
{
    QELCommands& commands = QELCommands::instance();
    // Commands are looked up again by name; a button whose command is no longer registered, or
    // whose action is gone, is passed over.
    for (const Button& b : m_buttons)
        if (const CommandPtr c = commands.Item(b.command); c && b.action)
            b.action->setToolTip(buttonToolTip(*c));
}

void BoundButtons::clear()
{
    QELCommands& commands = QELCommands::instance();
    for (Button& b : m_buttons) {
        // Unregister first, because the registry was given a reference to this binding, which is
        // destroyed when m_buttons is emptied below. If the bar has already deleted the action,
        // the QPointer is null and the delete does nothing.
        commands.RemoveCObject(b.command, *b.binding);
        delete b.action.data();
    }
    m_buttons.clear();
}

QAction* BoundButtons::button(const QString& command) const
{
    // Names are compared without regard to case. The result is also null when the button is listed
    // but its action has been deleted.
    for (const Button& b : m_buttons)
        if (b.command.compare(command, Qt::CaseInsensitive) == 0)
            return b.action;
    return nullptr;
}

// ---------------------------------------------------------------- toolbar

const std::vector<int16_t>& MainToolBar::layout()
{
    // Print fast, preview | navigator, form properties | filters | record
    // moves | modify (only with NoAutoEdit, else not registered), save,
    // revert, new, delete.
    static const std::vector<int16_t> buttons{23,  25,  0,   215, 216, 0,   318, 322, 326, 0,
                                              315, 314, 313, 316, 0,   305, 306, 310, 302, 311};
    return buttons;
}

void MainToolBar::build(QToolBar& bar)
{
    Proc p(m_bug, QStringLiteral("UIMenus.ToolBarInit"));
    p.run([&] {
        QELCommands& commands = QELCommands::instance();
        for (const int16_t index : layout()) {
            if (index == 0) {
                bar.addSeparator();
                continue;
            }
            const CommandPtr c = commands.Item(Variant(int32_t(index)));
            if (!c)
                continue;
            const QString name = c->Cmd;
            // Only the row filter button is checkable. The click handler holds a copy of the name,
            // not the command, but it also captures this; the destructor of m_buttons deletes the
            // actions, so no handler outlives this object.
            m_buttons.add(bar, *c, plainCaption(*c), name, name == kRowFilter, [this, name] {
                Proc click(m_bug, QStringLiteral("QELMDIMain.QELToolbar_ButtonClick"), Proc::LocalTop);
                click.run([&] { QELCommands::instance().UserExecute(name); });
            });
        }
    });
}

// ---------------------------------------------------------------- link bar

QString LinkBar::toText(const std::vector<LinkBarEntry>& entries)
{
    const SectionTreePtr tree = SectionTree::create();
    for (const LinkBarEntry& e : entries) {
        const SectionNodePtr node = tree->Item(e.name);
        node->setValue(QString::number(e.index));
        const SectionTreePtr children = node->Children();
        children->Item(kCaptionKey)->setValue(e.caption);
        // An empty image key or parameter is left out, which fromText reads back as empty. The
        // caption is written even when it is empty.
        if (!e.imageKey.isEmpty())
            children->Item(kImageKey)->setValue(e.imageKey);
        if (!e.parameter.isEmpty())
            children->Item(kParameterKey)->setValue(e.parameter);
    }
    return tree->Text();
}

std::vector<LinkBarEntry> LinkBar::fromText(const QString& text)
{
    std::vector<LinkBarEntry> entries;
    const SectionTreePtr tree = SectionTree::create();
    tree->AddText(text.trimmed(), false);
    for (const SectionNodePtr& node : tree->nodes()) {
        LinkBarEntry e;
        e.name = node->Key();
        bool ok = false;
        const int value = node->Value().toText().trimmed().toInt(&ok);
        // Text that is not a number, or a number outside 0 to 32767, becomes -1: "1110" gives
        // 1110, "70000" gives -1. Such an entry stays in the list, but addButton makes no button
        // for it, as it looks up numbers above 0 only.
        e.index = ok && value >= 0 && value <= 0x7FFF ? int16_t(value) : int16_t(-1);
        // Optional keys read as empty when missing.
        const SectionTreePtr children = node->Children();
        const auto child = [&](const QString& key) {
            const SectionNodePtr n = children->find(key);
            return n ? n->Value().toText() : QString();
        };
        e.caption = child(kCaptionKey);
        e.imageKey = child(kImageKey);
        e.parameter = child(kParameterKey);
        entries.push_back(e);
    }
    return entries;
}

QString LinkBar::nextName(const std::vector<LinkBarEntry>& entries)
{
    int highest = 0;
    // Names that are not numbers are ignored and gaps are not filled: "1", "4" and "x" give "5",
    // and an empty list gives "1".
    for (const LinkBarEntry& e : entries) {
        bool ok = false;
        const int n = e.name.trimmed().toInt(&ok);
        if (ok)
            highest = std::max(highest, n);
    }
    return QString::number(highest + 1);
}

QString LinkBar::shiftAlternate(const QString& command)
{
    static const std::pair<const char*, const char*> alternates[] = {
        {"cmdRowFilterBySel", "cmdExRowFilterBySel"},
        {"cmdFilterBySel", "cmdExFilterBySel"},
        {"cmdDataSave", "cmdDataSaveFast"},
        {"cmdFilterRemove", "cmdFilterUndo"},
    };
    // Whole names are compared, ignoring case: cmdDataSave becomes cmdDataSaveFast, while a
    // command without an alternate comes back unchanged.
    for (const auto& [from, to] : alternates)
        if (command.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(to);
    return command;
}

// Keeps a failed read (nullopt) apart from a user without favourites (an empty list). An Error is
// reported and not passed on, so callers have to test the result.
std::optional<std::vector<LinkBarEntry>> LinkBar::read(const Store& store)
{
    if (!store.connection)
        return std::nullopt;
    try {
        const QString text =
            store.connection->ReadOption(store.userId, kCategory, kName, Variant(QString()), true).toText();
        return fromText(text);
    } catch (const Error&) {
        reportIgnoredError();
        return std::nullopt;
    }
}

bool LinkBar::save(const Store& store, const std::vector<LinkBarEntry>& entries)
{
    if (!store.connection)
        return false;
    try {
        store.connection->WriteOption(store.userId, kCategory, kName, toText(entries), true);
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

bool LinkBar::addButton(const LinkBarEntry& entry)
{
    QELCommands& commands = QELCommands::instance();
    CommandPtr c = entry.index > 0 ? commands.Item(Variant(int32_t(entry.index))) : nullptr;
    if (!c && entry.index == OpenShortcut) {
        // The shortcut command comes with the first shortcut button.
        c = commands.Add(OpenShortcut, kOpenShortcut, kOpenShortcutCaption, kShortcutToolTip, 0, 0, false);
        // Has to be set before the button is made, because BoundButtons::add copies Enabled into
        // the action.
        if (c)
            c->Enabled = true;
    }
    if (!c || !m_bar)
        return false;
    // recaption appends the same trailing space, so change both places together.
    const QString caption = linkBarCaption(entry, c.get()) + QLatin1Char(' ');
    const QString image = entry.imageKey.isEmpty() ? c->Cmd : entry.imageKey;
    const QString name = c->Cmd;
    const QString parameter = entry.parameter;
    QAction* action =
        m_buttons.add(*m_bar, *c, caption, image, false, [this, name, parameter] { click(name, parameter); });
    // Keeps the entry as given, not the text shown, so that recaption can decide anew whether the
    // button follows its command's caption.
    m_shown.emplace_back(action, entry);
    // build hides the bar, so the first button that is really added brings it into view.
    m_bar->setVisible(true);
    return true;
}

void LinkBar::click(const QString& command, const QString& parameter)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.QELLinkbar_ButtonClick"), Proc::LocalTop);
    p.run([&] {
        if (!command.startsWith(QLatin1String("cmd"), Qt::CaseInsensitive))
            return;
        QString name = command;
        // Shift is read when the click is handled, so one button serves both the command and its
        // alternate.
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            name = shiftAlternate(name);
        if (name.startsWith(kOpenShortcut, Qt::CaseInsensitive)) {
            bool ok = false;
            // The parameter must be a whole number: "42" opens shortcut 42, while other text does
            // nothing. Either way the shortcut command does not reach UserExecute.
            const int32_t id = parameter.trimmed().toInt(&ok);
            if (ok && m_openShortcut)
                m_openShortcut(id);
            return;
        }
        QELCommands::instance().UserExecute(name);
    });
}

void LinkBar::build(QToolBar& bar, const Store& store, std::function<void(int32_t)> openShortcut)
{
    Proc p(m_bug, QStringLiteral("UIMenus.LinkBarInit"));
    // The bar and the callback are stored before the entries are read, so add can still place a
    // button after a failed read.
    m_bar = &bar;
    m_openShortcut = std::move(openShortcut);
    bar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar.setVisible(false);
    p.run([&] {
        const std::optional<std::vector<LinkBarEntry>> entries = read(store);
        if (!entries)
            return;
        for (const LinkBarEntry& e : *entries)
            addButton(e);
    });
}

bool LinkBar::add(const Store& store, int16_t index, const QString& caption, const QString& imageKey,
                  const QString& parameter)
{
    Proc p(m_bug, QStringLiteral("UIMenus.AddLinkBarButton"));
    return p.run(false, [&] {
        LinkBarEntry entry{QString(), index, caption, imageKey, parameter};
        // The button comes first: an entry without a command or a bar is refused before anything
        // is stored.
        if (!addButton(entry))
            return false;
        std::vector<LinkBarEntry> entries = read(store).value_or(std::vector<LinkBarEntry>());
        // The name depends on the stored list, so it is set only now. The copy in m_shown keeps an
        // empty name, which recaption does not use.
        entry.name = nextName(entries);
        entries.push_back(entry);
        // The button stays even when the list cannot be stored.
        save(store, entries);
        return true;
    });
}

void LinkBar::recaption()
{
    m_buttons.recaption();
    QELCommands& commands = QELCommands::instance();
    for (const auto& [action, entry] : m_shown)
        if (const CommandPtr c = entry.index > 0 ? commands.Item(Variant(int32_t(entry.index))) : nullptr; c && action)
            action->setText(linkBarCaption(entry, c.get()) + QLatin1Char(' '));
}

void LinkBar::clear()
{
    m_shown.clear();
    // Deletes the actions; clearing the bar afterwards takes out whatever else it still holds.
    m_buttons.clear();
    if (m_bar)
        m_bar->clear();
}

void LinkBar::reload(const Store& store)
{
    clear();
    // build takes the callback by value, so the member is copied before build moves that copy back
    // into it. Without a bar from an earlier build, only the clearing takes place.
    if (m_bar)
        build(*m_bar, store, m_openShortcut);
}

}  // namespace qel
