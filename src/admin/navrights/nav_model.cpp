/*
 * Holds the logic behind the rights tree, without widgets or database access. FolderTree turns the
 * flat folder rows into a loop-free tree, treeNodes lists its nodes in display order, and UserRows
 * finds one user's rights by folder. readState combines these rows into a NodeInfo per node key,
 * from which the icon names and the state of the boxes are derived. Node keys tie the parts
 * together: their first letter tells the kind and the rest is the ID. Folder 0 stands for the top
 * level throughout.
 */
#include "admin/navrights/nav_model.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <algorithm>

namespace qel::admin::nav {

namespace {

constexpr int kListText = 96;
constexpr int kDocumentText = 97;
constexpr int kMultiSheetText = 98;
constexpr int kReportText = 99;

bool lessByName(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names that differ only in case are then compared exactly, so their order is fixed: "ABC"
    // comes before "abc".
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

QString rootKey()
{
    return QStringLiteral("Root");
}

QString folderKey(int32_t id)
{
    return QLatin1Char('_') + QString::number(id);
}

QString shortcutKey(int32_t id)
{
    return QLatin1Char('S') + QString::number(id);
}

bool isRoot(const QString& key)
{
    return key.compare(rootKey(), Qt::CaseInsensitive) == 0;
}

bool isShortcut(const QString& key)
{
    return key.startsWith(QLatin1Char('S'), Qt::CaseInsensitive) && !isRoot(key);
}

bool isFolder(const QString& key)
{
    return key.startsWith(QLatin1Char('_'));
}

int32_t idOf(const QString& key)
{
    if (!isFolder(key) && !isShortcut(key))
        return 0;
    bool ok = false;
    // "_12" gives 12; "_x" has no number and gives 0, the same answer as for the root.
    const int32_t id = key.mid(1).toInt(&ok);
    return ok ? id : 0;
}

QString columnOf(Right right)
{
    switch (right) {
    case Right::MakeFolder: return QStringLiteral("MakeFolder");
    case Right::DelFolder: return QStringLiteral("DelFolder");
    case Right::MakeShortC: return QStringLiteral("MakeShortC");
    case Right::DelShortC: return QStringLiteral("DelShortC");
    case Right::SetPrperty: return QStringLiteral("SetPrperty");
    }
    return QString();
}

bool Flags::get(Right r) const
{
    switch (r) {
    case Right::MakeFolder: return makeFolder;
    case Right::DelFolder: return delFolder;
    case Right::MakeShortC: return makeShortC;
    case Right::DelShortC: return delShortC;
    case Right::SetPrperty: return setPrperty;
    }
    return false;
}

void Flags::set(Right r, bool on)
{
    switch (r) {
    case Right::MakeFolder: makeFolder = on; break;
    case Right::DelFolder: delFolder = on; break;
    case Right::MakeShortC: makeShortC = on; break;
    case Right::DelShortC: delShortC = on; break;
    case Right::SetPrperty: setPrperty = on; break;
    }
}

UserRows::UserRows(const std::vector<RightsRow>& rows, int32_t user)
{
    // When a user has two rows for one folder, the first one read counts and the later one is
    // passed over.
    for (const RightsRow& r : rows)
        if (r.user == user && !m_rows.contains(r.folder))
            m_rows.insert(r.folder, r);
}

const RightsRow* UserRows::of(int32_t folder) const
{
    const auto it = m_rows.constFind(folder);
    return it == m_rows.constEnd() ? nullptr : &it.value();
}

FolderTree::FolderTree(std::vector<FolderRow> folders) : m_folders(std::move(folders))
{
    // Keeps positions rather than pointers, so a copied or moved tree still finds its own rows.
    for (std::size_t i = 0; i < m_folders.size(); ++i)
        m_index.insert(m_folders[i].id, i);
    for (const FolderRow& f : m_folders) {
        // A folder that names itself or a missing folder as its parent goes to the top level.
        int32_t parent = f.parent != f.id && m_index.contains(f.parent) ? f.parent : 0;
        // A parent whose own chain comes back to this folder is no parent.
        QSet<int32_t> seen{f.id};
        // Climbs from the parent until the top level or a folder already seen. With 1 and 2 naming
        // each other and 3 under 1, all three get parent 0: a loop anywhere above a folder lifts
        // it to the top, not only one that it is part of. This keeps the finished parent links
        // free of loops.
        for (int32_t p = parent; p != 0;) {
            if (seen.contains(p)) {
                parent = 0;
                break;
            }
            seen.insert(p);
            const FolderRow& up = m_folders[m_index.value(p)];
            p = up.parent != up.id && m_index.contains(up.parent) ? up.parent : 0;
        }
        m_parent.insert(f.id, parent);
    }
    // Every folder of a loop hangs at the top level.
    for (const FolderRow& f : m_folders)
        m_children[m_parent.value(f.id)].push_back(f.id);
}

const FolderRow* FolderTree::folder(int32_t id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_folders[*it];
}

int32_t FolderTree::parentOf(int32_t id) const
{
    // An unknown ID gives 0 as well, so the answer alone does not tell it from a top-level folder.
    return m_parent.value(id, 0);
}

std::vector<int32_t> FolderTree::subtree(int32_t id) const
{
    std::vector<int32_t> out;
    // An ID that is not in the table gives an empty list, not a list with that ID in it.
    if (!m_index.contains(id))
        return out;
    QSet<int32_t> seen;
    std::vector<int32_t> stack{id};
    while (!stack.empty()) {
        const int32_t f = stack.back();
        stack.pop_back();
        if (seen.contains(f))
            continue;
        seen.insert(f);
        out.push_back(f);
        // Pushed in reverse because the stack hands out the last one first: for children 5 and 9,
        // folder 5 and all below it come out before 9.
        const std::vector<int32_t> children = m_children.value(f);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

std::vector<int32_t> FolderTree::ancestors(int32_t id) const
{
    std::vector<int32_t> out;
    QSet<int32_t> seen{id};
    // With 3 under 2 and 2 under 1, ancestors(3) gives 2, 1. The folder itself and the top level's
    // 0 are left out.
    for (int32_t p = parentOf(id); p != 0 && !seen.contains(p); p = parentOf(p)) {
        seen.insert(p);
        out.push_back(p);
    }
    return out;
}

QString shownName(const QString& name, const QHash<int, QString>& names, int language)
{
    // A name of blanks only counts as missing, just like a language without an entry.
    const QString local = names.value(language).trimmed();
    return local.isEmpty() ? name : local;
}

QHash<int, QString> namesOfLines(const QString& lcNames)
{
    QHash<int, QString> out;
    // "_5=A=B" gives language 5 the name "A=B", since only the first equals sign separates. Lines
    // of another form are skipped, and a later line for the same language replaces the earlier
    // one.
    static const QRegularExpression kLine(QStringLiteral("^_(\\d+)=(.*)$"));
    for (const QString& line : lcNames.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = kLine.match(line);
        if (m.hasMatch())
            out.insert(m.captured(1).toInt(), m.captured(2));
    }
    return out;
}

int shortcutSuffixText(int32_t type)
{
    switch (type) {
    case 1: return kListText;
    case 2: return kDocumentText;
    case 4: return kMultiSheetText;
    case 8: return kReportText;
    default: return 0;
    }
}

std::vector<TreeNode> treeNodes(const std::vector<FolderRow>& folders, const std::vector<ShortcutRow>& shortcuts,
                                bool withShortcuts, const QString& rootText)
{
    const FolderTree tree(folders);
    // The pointers lead into the rows held by the local tree, which must therefore stay unchanged
    // until the nodes are built.
    QHash<int32_t, std::vector<const FolderRow*>> children;
    for (const FolderRow& f : tree.folders())
        children[tree.parentOf(f.id)].push_back(&f);
    // Rows with exactly the same name keep the order in which they were given.
    for (auto& list : children)
        std::stable_sort(list.begin(), list.end(),
                         [](const FolderRow* a, const FolderRow* b) { return lessByName(a->name, b->name); });
    QHash<int32_t, std::vector<const ShortcutRow*>> shortcutsOf;
    if (withShortcuts) {
        for (const ShortcutRow& s : shortcuts)
            if (s.folder != 0 && tree.folder(s.folder))
                shortcutsOf[s.folder].push_back(&s);
        for (auto& list : shortcutsOf)
            std::stable_sort(list.begin(), list.end(), [](const ShortcutRow* a, const ShortcutRow* b) {
                // Here names equal but for case go by type, not by spelling: "orders" of type 1
                // comes before "Orders" of type 2.
                return a->name.compare(b->name, Qt::CaseInsensitive) != 0 ? lessByName(a->name, b->name)
                                                                         : a->type < b->type;
            });
    }

    std::vector<TreeNode> out{{rootKey(), rootText, QString()}};
    // Depth first from the top level: parents before children.
    std::vector<std::pair<int32_t, QString>> stack;
    // Pushes the sorted children backwards so that they are popped in name order. Each entry
    // carries its parent's key, ready for the node made from it.
    auto pushChildren = [&](int32_t parent, const QString& parentKey) {
        const std::vector<const FolderRow*>& list = children[parent];
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            stack.emplace_back((*it)->id, parentKey);
    };
    pushChildren(0, rootKey());
    QSet<int32_t> placed;
    while (!stack.empty()) {
        const auto [id, parentKey] = stack.back();
        stack.pop_back();
        // Two rows with the same ID put it on the stack twice; the tree still gets a single node
        // for it.
        if (placed.contains(id))
            continue;
        placed.insert(id);
        const FolderRow* f = tree.folder(id);
        const QString key = folderKey(id);
        out.push_back({key, f->name, parentKey});
        pushChildren(id, key);
    }
    // Shortcuts after every folder, so under each folder they follow its
    // sub-folders.
    if (withShortcuts)
        for (const FolderRow& f : tree.folders())
            for (const ShortcutRow* s : shortcutsOf.value(f.id))
                out.push_back({shortcutKey(s->id), s->name, folderKey(f.id)});
    return out;
}

std::vector<FolderRow> foldersOf(const FolderTree& tree, const UserRows& rows)
{
    std::vector<FolderRow> out;
    for (const FolderRow& f : tree.folders())
        if (rows.has(f.id))
            out.push_back(f);
    return out;
}

NodeInfo& NodeInfos::item(const QString& key)
{
    // The key is stored in lower case, so "S7" and "s7" share one record; find must lower it the
    // same way. A reference returned here may go stale when a later call adds a record.
    return m_items[key.toLower()];
}

const NodeInfo* NodeInfos::find(const QString& key) const
{
    const auto it = m_items.constFind(key.toLower());
    return it == m_items.constEnd() ? nullptr : &it.value();
}

void readState(NodeInfos& infos, const QString& key, const UserRows& rows,
               const QHash<int32_t, ShortcutRow>& shortcuts)
{
    if (isShortcut(key)) {
        // The access comes from the folder's record, not from the rights rows. If that record was
        // not read before, item() makes an empty one without access and the shortcut shows as
        // prohibited.
        const auto it = shortcuts.constFind(idOf(key));
        // The folder's record first: making it may move the others.
        const std::optional<bool> folderAccess =
            it == shortcuts.constEnd() ? std::nullopt : std::optional<bool>(infos.item(folderKey(it->folder)).hasAccess);
        NodeInfo& r = infos.item(key);
        r.loaded = true;
        // A shortcut that is not in the table becomes type 1 and keeps the access its record had,
        // which is false in a new one.
        r.shortcutType = folderAccess ? int16_t(it->type) : int16_t(1);
        if (folderAccess)
            r.hasAccess = *folderAccess;
        return;
    }
    NodeInfo& r = infos.item(key);
    r.loaded = true;
    // The root reads the user's row for folder 0.
    const RightsRow* row = rows.of(isRoot(key) ? 0 : idOf(key));
    r.hasAccess = row != nullptr;
    r.flags = row ? row->flags : Flags();
}

namespace {

QString kindName(const QString& key, const NodeInfo& info, bool selected)
{
    if (!isShortcut(key))
        return selected ? QStringLiteral("SelectedFolder") : QStringLiteral("ClosedFolder");
    // Type 1 falls under the default, and so does the 0 of a record not yet read.
    switch (info.shortcutType) {
    case 2: return QStringLiteral("DshForm");
    case 4: return QStringLiteral("DocForm");
    case 8: return QStringLiteral("RptForm");
    default: return QStringLiteral("ListForm");
    }
}

QString prefixed(const NodeInfo& info, const QString& name)
{
    // The result, such as "ProhibRptForm", is a name that navIcon takes apart again, so both sides
    // must keep the same spelling.
    return info.hasAccess ? name : QStringLiteral("Prohib") + name;
}

}  // namespace

QString iconName(const QString& key, const NodeInfo& info)
{
    return prefixed(info, kindName(key, info, false));
}

QString selectedIconName(const QString& key, const NodeInfo& info)
{
    return prefixed(info, kindName(key, info, true));
}

Boxes boxesFor(const QString& key, const NodeInfo& info)
{
    Boxes b;
    // Access can be switched on folders only. The root's box is shown but locked, though its
    // rights can be edited when the user has a top-level row; for a shortcut both groups are
    // locked and the rights stay empty.
    b.accessEnabled = isFolder(key);
    b.access = info.hasAccess;
    if (!isShortcut(key)) {
        b.rightsEnabled = info.hasAccess;
        b.rights = info.flags;
    }
    return b;
}

}  // namespace qel::admin::nav
