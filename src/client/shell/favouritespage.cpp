/*
 * Edits the buttons of the link bar as rows of a property sheet. fill() loads the entries once and
 * redraws the sheet from them; the editing methods change that list in memory, mark it changed
 * and, where rows move, redraw and restore the selection. The entry's name is the sheet key that
 * ties a row to its entry. Nothing is stored until save() is called.
 */
#include "client/shell/favouritespage.h"

#include "shared/uistrings.h"

#include <algorithm>

namespace qel {

namespace {

constexpr int kOpenForm = 812;

QString withoutAccess(QString text)
{
    return text.remove(QLatin1Char('&'));
}

}  // namespace

FavouritesPage::FavouritesPage(PropSheet& sheet, QELCommands& commands, LinkBar::Store store, Choose choose)
    : m_sheet(sheet), m_commands(commands), m_store(std::move(store)), m_choose(std::move(choose))
{
}

const std::vector<LinkBarEntry>& FavouritesPage::entries() const
{
    // A static empty list lets the method return a reference even while no entries are loaded.
    static const std::vector<LinkBarEntry> none;
    return m_links ? *m_links : none;
}

QString FavouritesPage::commandText(const clsCommand& c)
{
    QString text;
    if (c.LCategory.isEmpty())
        text = QStringLiteral("-- ");
    else
        text = withoutAccess(c.LCategory.section(QLatin1Char('.'), c.LCategory.contains(QLatin1Char('.')) ? 1 : 0, -1))
               + QStringLiteral(" - ");
    text += withoutAccess(c.Caption());
    if (c.KeyCode != 0)
        text += QStringLiteral(" (") + c.HKName() + QLatin1Char(')');
    return text;
}

QString FavouritesPage::describe(const LinkBarEntry& entry) const
{
    if (entry.index == LinkBar::OpenShortcut) {
        QString name;
        bool ok = false;
        const qlonglong id = entry.parameter.trimmed().toLongLong(&ok);
        // The parameter of a shortcut entry holds the record's ID. It enters the filter only as a
        // converted number; text that is no number, or a failed read, leaves the name empty and
        // just the prefix is shown.
        if (ok && m_store.connection) {
            try {
                ds::ReadRequest request;
                request.source = QStringLiteral("QELShortcut");
                request.fields = QStringList{QStringLiteral("Name")};
                request.filter = QStringLiteral("ID = %1").arg(id);
                const ds::RowSet rows = m_store.connection->readRows(request);
                if (!rows.rows.empty() && !rows.rows[0].empty())
                    name = rows.rows[0][0].toText();
            } catch (const Error&) {
                reportIgnoredError();   // the shortcut's name stays unknown
            }
        }
        return UIStrings::textOr(kOpenForm, QStringLiteral("Open form - ")) + name;
    }
    const CommandPtr c = commandOf(entry);
    if (c && !c->Caption().isEmpty())
        return commandText(*c);
    // A command that is unknown or has no caption is still identified by its number, as in
    // "(1234)".
    return QLatin1Char('(') + QString::number(entry.index) + QLatin1Char(')');
}

CommandPtr FavouritesPage::commandOf(const LinkBarEntry& entry) const
{
    return entry.index > 0 && entry.index != LinkBar::OpenShortcut ? m_commands.Item(Variant(int32_t(entry.index)))
                                                                   : nullptr;
}

bool FavouritesPage::fill()
{
    m_filled = true;
    // Entries already loaded are kept, so a redraw does not lose unsaved edits, and a failed read
    // is tried again at the next call.
    if (!m_links)
        m_links = LinkBar::read(m_store);
    m_sheet.clear();
    if (!m_links)
        return false;
    for (const LinkBarEntry& e : *m_links)
        m_sheet.addTopLevel(e.name, describe(e), propkind::Text).value = linkBarCaption(e, commandOf(e).get());
    return true;
}

bool FavouritesPage::accepts(const PropItem& item, const QString& value)
{
    const QString caption = value.trimmed();
    if (!m_links || caption.isEmpty() || value == item.value)
        return false;
    for (LinkBarEntry& e : *m_links) {
        if (e.name != item.key)
            continue;
        // The command's own caption stays the command's: it follows the language.
        const CommandPtr c = commandOf(e);
        // An empty caption means that the command's own is shown; storing the same words would
        // freeze them in today's language.
        e.caption = c && isCommandCaption(caption, *c) ? QString() : caption;
        m_changed = true;
        return true;
    }
    return false;
}

int FavouritesPage::selectedRow() const
{
    if (!m_links)
        return -1;
    const QString key = m_sheet.selectedKey();
    for (std::size_t i = 0; i < m_links->size(); ++i)
        if (!key.isEmpty() && (*m_links)[i].name == key)
            return int(i);
    return -1;
}

void FavouritesPage::select(int row)
{
    // A row outside the list leaves the selection alone, which remove() relies on when it passes
    // -1.
    if (m_links && row >= 0 && row < int(m_links->size()))
        m_sheet.selectKey((*m_links)[std::size_t(row)].name);
    m_sheet.setFocus();
}

void FavouritesPage::move(int step)
{
    const int row = selectedRow();
    const int other = row + step;
    // The row needs its own test: with nothing selected it is -1, and a step of 1 would give a
    // valid-looking 0. Testing it first also keeps the list from being read before it is loaded.
    if (row < 0 || other < 0 || other >= int(m_links->size()))
        return;
    // The two buttons change places; their names stay where they are.
    LinkBarEntry& a = (*m_links)[std::size_t(row)];
    LinkBarEntry& b = (*m_links)[std::size_t(other)];
    // Everything but the name is exchanged, so a field added to the entry must be swapped here
    // too. Since names stay with positions, selecting the other row follows the moved button.
    std::swap(a.index, b.index);
    std::swap(a.caption, b.caption);
    std::swap(a.imageKey, b.imageKey);
    std::swap(a.parameter, b.parameter);
    m_changed = true;
    fill();
    select(other);
}

void FavouritesPage::add()
{
    if (!m_links || !m_choose)
        return;
    QStringList texts;
    std::vector<CommandPtr> offered;
    for (const CommandPtr& c : m_commands.commands()) {
        if (!c || c->idCmd <= 0 || c->idCmd == LinkBar::OpenShortcut || !c->OrigCmd.isEmpty()
            || c->Caption().isEmpty())
            continue;
        texts << commandText(*c);
        offered.push_back(c);
    }
    if (texts.isEmpty())
        return;
    // Sorts a copy, because texts and offered must stay in step: the position of the chosen text
    // in texts is the position of its command.
    QStringList sorted = texts;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const std::optional<QString> chosen = m_choose(sorted, sorted.first());
    const int at = chosen ? int(texts.indexOf(*chosen)) : -1;
    // Covers both a cancelled choice and an answer that is not among the offered texts.
    if (at < 0)
        return;
    LinkBarEntry entry;
    entry.name = LinkBar::nextName(*m_links);
    entry.index = offered[std::size_t(at)]->idCmd;
    // No caption of its own: the button shows the command's, in the language of the day.
    m_links->push_back(entry);
    m_changed = true;
    fill();
    select(int(m_links->size()) - 1);
}

void FavouritesPage::remove()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    m_links->erase(m_links->begin() + row);
    m_changed = true;
    fill();
    // The next entry slides into the freed row. Removing row 2 of three leaves two, so row 1 is
    // selected; removing the only one gives -1.
    select(row < int(m_links->size()) ? row : row - 1);
}

bool FavouritesPage::save()
{
    if (!m_changed || !m_links)
        return true;
    // On failure the changed mark stays set, so a later call tries again.
    if (!LinkBar::save(m_store, *m_links))
        return false;
    m_changed = false;
    return true;
}

}  // namespace qel
