/*
 * Builds a tree of record fields one level at a time and turns its nodes into dotted paths and
 * back. pathLevel filters and sorts what a level offers, fill makes the items, and openFolder gets
 * a linked type's fields from the level source and calls fill again below that folder. Each item
 * holds its state in data roles, and the tag decides how the other methods treat it. walk reads
 * typed text, first as a whole path through spelledPath, then as a beginning through complete;
 * both routes may open folders, so a lookup can enlarge the tree. The link mask and the
 * translation are read as a level is filled, so changing them leaves levels already built as they
 * are.
 */
#include "client/header/fieldpathtree.h"

#include "platform/error.h"
#include "shared/namecaptions.h"
#include "shared/uistrings.h"

#include <QtCore/QSet>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>

namespace qel::header {

namespace {
// Item data: the field's own name, for a link the type its level shows and
// its link attributes (the folder's images), the node's tag and key.
constexpr int NameRole = Qt::UserRole;
constexpr int LinkedTypeRole = Qt::UserRole + 1;
constexpr int TagRole = Qt::UserRole + 2;
constexpr int KeyRole = Qt::UserRole + 3;
constexpr int LinkAttrRole = Qt::UserRole + 4;

// Keys of the two special nodes. A field's key starts with its lower-case caption, so the leading
// point keeps these apart from it unless a caption began with a point too.
const QString RootKey = QStringLiteral(".root");
const QString EmptyKey = QStringLiteral(".empty");

// The stand-in child of a folder not opened yet, in the user's language.
QString placeholderText()
{
    return UIStrings::GetUIString(captions::text::Empty);
}
}  // namespace

QString pathTagName(PathTag tag)
{
    switch (tag) {
    case PathTag::Field: return QStringLiteral("Field");
    case PathTag::FolderNotExp: return QStringLiteral("FolderNotExp");
    case PathTag::Folder: return QStringLiteral("Folder");
    case PathTag::FolderLast: return QStringLiteral("FolderLast");
    case PathTag::NoField: return QStringLiteral("NoField");
    case PathTag::Empty: return QStringLiteral("Empty");
    case PathTag::EmptyRoot: return QStringLiteral("EmptyRoot");
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler that checks enums can report a tag added without a name here.
    return QString();
}

std::vector<PathField> pathLevel(const std::vector<ds::FieldDef>& fields, bool plainFields, bool offerId,
                                 int32_t linkMask, const std::function<QString(const QString&)>& translate)
{
    std::vector<PathField> plain, links;
    for (const ds::FieldDef& f : fields) {
        const QString caption = translate ? translate(f.name) : f.name;
        if (f.kind == ds::FieldKind::Link) {
            // A link without a linked type is dropped, because isLink() tests just that text and
            // the entry would otherwise pass for a plain field.
            if ((f.attributes & linkMask) != 0 && !f.linkedType.isEmpty())
                links.push_back({caption, f.name, f.linkedType, f.attributes});
            continue;
        }
        if (f.kind != ds::FieldKind::Column || !plainFields)
            continue;
        // "ID" in any case depends on offerId alone, even when it carries the Key attribute;
        // another column is left out when it has that attribute.
        const bool id = f.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
        if (id ? offerId : !(f.attributes & ds::fieldattr::Key))
            plain.push_back({caption, f.name, QString(), f.attributes});
    }
    const auto byCaption = [](const PathField& a, const PathField& b) {
        return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
    };
    // The two lists are sorted apart so that the links stay behind the plain fields. The stable
    // sort keeps fields with equal captions in the order of the definitions.
    std::stable_sort(plain.begin(), plain.end(), byCaption);
    std::stable_sort(links.begin(), links.end(), byCaption);
    plain.insert(plain.end(), links.begin(), links.end());
    return plain;
}

FieldPathTree::FieldPathTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // These handlers change the icon only. Reading a folder's level takes a call of openFolder.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { setFolderIcon(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { setFolderIcon(item, false); });
}

PathTag FieldPathTree::tagOf(const QTreeWidgetItem* item)
{
    // Null reads as NoField, which lets callers pass a missing parent. An item without a stored
    // tag would read as Field, the value 0, so every kind of item made here gets its tag set.
    return item ? PathTag(item->data(0, TagRole).toInt()) : PathTag::NoField;
}

QString FieldPathTree::keyOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString FieldPathTree::nameOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, NameRole).toString() : QString();
}

bool FieldPathTree::isFolder(const QTreeWidgetItem* item) const
{
    const PathTag t = tagOf(item);
    return item && (t == PathTag::FolderNotExp || t == PathTag::Folder || t == PathTag::FolderLast);
}

// Looks at the first top-level item only, since build adds the root node before anything else.
// With an empty entry or plain fields on top it gives null, which callers take as the top level
// itself.
QTreeWidgetItem* FieldPathTree::root() const
{
    QTreeWidgetItem* first = topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
    return tagOf(first) == PathTag::EmptyRoot ? first : nullptr;
}

void FieldPathTree::build(const std::vector<ds::FieldDef>& fields)
{
    // This deletes the items, so node pointers kept from before a build are no longer valid.
    clear();
    QTreeWidgetItem* top = nullptr;
    if (m_rules.top != PathRules::Top::Fields) {
        top = new QTreeWidgetItem(this);
        top->setText(0, m_rules.emptyText);
        const bool rootNode = m_rules.top == PathRules::Top::EmptyRoot;
        top->setData(0, TagRole, int(rootNode ? PathTag::EmptyRoot : PathTag::Empty));
        top->setData(0, KeyRole, rootNode ? RootKey : EmptyKey);
        top->setIcon(0, style()->standardIcon(rootNode ? QStyle::SP_DirOpenIcon : QStyle::SP_FileIcon));
        // The empty entry is a sibling of the fields, not their parent; with top null, fill puts
        // the fields at the top level after it.
        if (!rootNode)
            top = nullptr;
    }
    fill(top, fields, 0);
    if (top)
        top->setExpanded(true);
}

// Counts the nodes from the item up to the top, the item included and the root node not. A folder
// at the top gives 1 and a folder inside it 2, with or without a root node, which is the depth
// fill needs for that folder's children.
int FieldPathTree::depthOf(const QTreeWidgetItem* item)
{
    int names = 0;
    for (; item && tagOf(item) != PathTag::EmptyRoot; item = item->parent())
        ++names;
    return names;
}

// Adds one level of items below parent, or at the top level when parent is null. depth is the
// number of links followed to get here, 0 for the top, and the level limit is measured against it.
void FieldPathTree::fill(QTreeWidgetItem* parent, const std::vector<ds::FieldDef>& fields, int depth)
{
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    // The root's own key is left out, so a field has the same key whether or not the tree has a
    // root node.
    const QString parentKey = tagOf(parent) == PathTag::EmptyRoot ? QString() : keyOf(parent);
    // With levels 1, folders at depth 0 can be opened and those at depth 1 cannot; the latter
    // become FolderLast or, without lastFoldersShown, are not listed. A negative limit opens any
    // depth.
    const bool openable = m_rules.levels < 0 || depth < m_rules.levels;
    const bool plain = m_rules.plainFields && (depth > 0 || m_rules.topFields);
    const bool linksShown = openable || m_rules.lastFoldersShown;
    // The column that holds a shown link's ID reads as the link does: the
    // folder offers the linked row's fields instead.
    QSet<QString> idColumns;
    for (const ds::FieldDef& f : fields)
        if (linksShown && f.link == ds::LinkKind::Reference && (f.attributes & m_rules.linkMask) != 0)
            idColumns.insert(f.linkColumn.toLower());
    for (const PathField& f : pathLevel(fields, plain, m_rules.offerId, m_rules.linkMask, m_translate)) {
        // Names are compared in lower case on both sides, as the set was filled with lower-case
        // column names.
        if (f.isLink() ? !linksShown : idColumns.contains(f.name.toLower()))
            continue;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, f.caption);
        item->setToolTip(0, f.caption);   // the whole caption where a narrow window cuts it
        item->setData(0, NameRole, f.name);
        // The key is built from captions, not names: "Name" below "Partner" gets "partner.name".
        // Siblings with the same caption therefore share a key, and nodeOfKey returns the first of
        // them.
        item->setData(0, KeyRole,
                      parentKey.isEmpty() ? f.caption.toLower() : parentKey + QLatin1Char('.') + f.caption.toLower());
        if (!f.isLink()) {
            item->setData(0, TagRole, int(PathTag::Field));
            item->setIcon(0, leaf);
            continue;
        }
        item->setData(0, LinkedTypeRole, f.linkedType);
        // The link attributes and the tag must be stored before setFolderIcon runs, because it
        // reads both from the item.
        item->setData(0, LinkAttrRole, f.attributes);
        item->setData(0, TagRole, int(openable ? PathTag::FolderNotExp : PathTag::FolderLast));
        setFolderIcon(item, false);
        if (!openable)
            continue;
        // A child is needed for the tree to show the folder as expandable before its level is
        // read. The NoField tag keeps it out of childrenOf, nodeOfKey and the choosable nodes.
        auto* placeholder = new QTreeWidgetItem(item);
        placeholder->setText(0, placeholderText());
        placeholder->setData(0, TagRole, int(PathTag::NoField));
    }
}

void FieldPathTree::setFolderIcon(QTreeWidgetItem* item, bool open)
{
    if (!isFolder(item))
        return;
    // Linked rows (a sub-object) get the folder of a link, references the plain folder.
    const bool rows = (item->data(0, LinkAttrRole).toInt() & pathflag::LinkKinds) == ds::fieldattr::RowsLink;
    const QIcon plain = style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon);
    const QIcon link = rows ? style()->standardIcon(open ? QStyle::SP_DirLinkOpenIcon : QStyle::SP_DirLinkIcon) : QIcon();
    // The link icon is null for a reference and also when the style has none for it; the plain
    // folder then serves.
    item->setIcon(0, link.isNull() ? plain : link);
}

// Reads a folder's level on the first call; a folder already open answers true at once, and a
// FolderLast or any other node answers false. The tag changes only after the source has delivered,
// so a failed folder can be tried again.
bool FieldPathTree::openFolder(QTreeWidgetItem* item)
{
    if (tagOf(item) != PathTag::FolderNotExp)
        return tagOf(item) == PathTag::Folder;
    ds::CachePtr linked;
    try {
        linked = m_levelSource ? m_levelSource(item->data(0, LinkedTypeRole).toString()) : nullptr;
    } catch (const Error& e) {
        Q_EMIT levelFailed(e.description());
        return false;
    }
    // A source that is not set or gives null fails without the levelFailed signal; only a caught
    // Error emits it.
    if (!linked)
        return false;
    // takeChildren only detaches the placeholder and passes it to the caller, so it has to be
    // deleted here, before the real fields are added.
    qDeleteAll(item->takeChildren());
    item->setData(0, TagRole, int(PathTag::Folder));
    fill(item, linked->fieldDefs(), depthOf(item));
    return true;
}

namespace {
// A node's texts from the top (below the root node): its caption or its name.
QString joinedPath(const QTreeWidgetItem* item, const std::function<QString(const QTreeWidgetItem*)>& text)
{
    QStringList parts;
    for (; item; item = item->parent()) {
        const PathTag t = FieldPathTree::tagOf(item);
        if (t == PathTag::EmptyRoot || t == PathTag::Empty)
            break;
        // The climb meets the deepest node first, so each text goes in front: "Name", then
        // "Partner", gives "Partner.Name".
        parts.prepend(text(item));
    }
    return parts.join(QLatin1Char('.'));
}
}  // namespace

QString FieldPathTree::pathOf(const QTreeWidgetItem* item) const
{
    return joinedPath(item, [](const QTreeWidgetItem* n) { return n->text(0); });
}

QString FieldPathTree::namePathOf(const QTreeWidgetItem* item) const
{
    return joinedPath(item, &FieldPathTree::nameOf);
}

// Searches only nodes already built and opens no folder. The comparison is exact, so the key must
// be in lower case as fill made it.
QTreeWidgetItem* FieldPathTree::nodeOfKey(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<FieldPathTree*>(this)); *it; ++it)
        if (keyOf(*it) == key && tagOf(*it) != PathTag::NoField)
            return *it;
    return nullptr;
}

// Leaves out the placeholder but keeps the empty entry. A folder not opened yet gives an empty
// list, as this method does not open it.
std::vector<QTreeWidgetItem*> FieldPathTree::childrenOf(QTreeWidgetItem* parent) const
{
    if (!parent)
        parent = root();
    std::vector<QTreeWidgetItem*> out;
    const int count = parent ? parent->childCount() : topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : topLevelItem(i);
        if (tagOf(item) != PathTag::NoField)
            out.push_back(item);
    }
    return out;
}

// Matches the whole path against the tree, opening each link folder the path leads through. For
// "partner.name" no top entry equals the whole text, so "Partner." is taken off as a folder's
// beginning and "name" is sought among its children.
std::optional<SpelledPath<QTreeWidgetItem*>> FieldPathTree::spelledPath(const QString& path, bool names)
{
    // A level's nodes as the walk reads them: the empty entry is none.
    const auto level = [this](QTreeWidgetItem* parent) {
        std::vector<QTreeWidgetItem*> nodes = childrenOf(parent);
        std::erase_if(nodes, [](const QTreeWidgetItem* n) { return tagOf(n) == PathTag::Empty; });
        return nodes;
    };
    const auto below = [this, &level](QTreeWidgetItem* folder) {
        // A folder that does not open offers no entries, so the walk finds nothing there and goes
        // on to the next candidate.
        return openFolder(folder) ? level(folder) : std::vector<QTreeWidgetItem*>();
    };
    const auto read = [this, names](const QTreeWidgetItem* n) {
        // An empty name is skipped by walkSpelledPath, so without names only captions match.
        // linkedType is filled for folders alone and makes isLink() true for them.
        PathField f{n->text(0), names ? nameOf(n) : QString(), QString(), 0};
        if (isFolder(n))
            f.linkedType = n->data(0, LinkedTypeRole).toString();
        return f;
    };
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // No limit is passed, because the tree keeps its own: openFolder refuses a FolderLast node.
    // Links may end the path, so a folder can be found as well.
    return walkSpelledPath(trimmed, level(nullptr), -1, true, below, read);
}

QTreeWidgetItem* FieldPathTree::findPath(const QString& path)
{
    const std::optional<SpelledPath<QTreeWidgetItem*>> found = spelledPath(path, true);
    return found ? found->entries.back() : nullptr;
}

bool FieldPathTree::choosable(const QTreeWidgetItem* item) const
{
    if (!item || tagOf(item) == PathTag::NoField)
        return false;
    // The empty entry and the root node are not folders, so both can be chosen whatever
    // foldersSelectable says.
    return !isFolder(item) || m_rules.foldersSelectable;
}

QTreeWidgetItem* FieldPathTree::above(QTreeWidgetItem* item) const
{
    if (!item)
        return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
    QTreeWidgetItem* parent = item->parent();
    const int at = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    // A first child moves up to its parent; the topmost node has none and stays where it is.
    if (at <= 0)
        return parent ? parent : item;
    QTreeWidgetItem* previous = parent ? parent->child(at - 1) : topLevelItem(at - 1);
    if (previous->isExpanded() && previous->childCount() > 0)
        return previous->child(previous->childCount() - 1);
    return previous;
}

QTreeWidgetItem* FieldPathTree::below(QTreeWidgetItem* item) const
{
    if (!item)
        return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
    if (item->isExpanded() && item->childCount() > 0)
        return item->child(0);
    // Gives null for the last sibling and for a null node, so the steps below can pass a parent
    // that may not exist.
    const auto nextSibling = [this](QTreeWidgetItem* node) -> QTreeWidgetItem* {
        if (!node)
            return nullptr;
        QTreeWidgetItem* parent = node->parent();
        const int at = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        return at + 1 < count ? (parent ? parent->child(at + 1) : topLevelItem(at + 1)) : nullptr;
    };
    if (QTreeWidgetItem* next = nextSibling(item))
        return next;
    if (QTreeWidgetItem* next = nextSibling(item->parent()))
        return next;
    if (item->parent())
        if (QTreeWidgetItem* next = nextSibling(item->parent()->parent()))
            return next;
    // Nothing follows, so the position stays on the same node.
    return item;
}

// Completes the last level from the first child, in tree order, that begins with what was typed.
// head stands for the levels already matched and must be as long as the part of typed it replaces,
// since its size marks where the last level begins.
bool FieldPathTree::complete(QTreeWidgetItem* parent, const QString& head, const QString& typed, bool byName,
                             Walk& w) const
{
    const QString name = typed.mid(head.size());
    for (QTreeWidgetItem* candidate : childrenOf(parent)) {
        const QString text = byName ? nameOf(candidate) : candidate->text(0);
        // After a closing point name is empty and begins every text, so "Partner." takes the
        // folder's first child. Nodes without a text are skipped, among them the empty entry when
        // matching by name.
        if (text.isEmpty() || !text.startsWith(name, Qt::CaseInsensitive))
            continue;
        w.found = true;
        w.node = candidate;
        // True when nothing of the empty entry's text has been typed, so the box becomes empty
        // instead of showing that text. With a beginning typed, the entry is completed like any
        // other.
        if (tagOf(candidate) == PathTag::Empty && text.mid(name.size()) == m_rules.emptyText) {
            w.text.clear();
            w.selStart = 0;
        } else {
            // The levels as typed and matched, the rest selected.
            w.text = head + text;
            // For "partner.na" and the node "Name" the text becomes "Partner.Name" and selStart
            // 10, which leaves "me" selected.
            w.selStart = int(typed.size());
        }
        return true;
    }
    return false;
}

// Each pass tries the whole path, then a beginning below each folder named before a point, then a
// beginning at the top. The search back over the points stops at position 0, since a start of -1
// would make lastIndexOf begin at the end again.
FieldPathTree::Walk FieldPathTree::walk(const QString& typed)
{
    Walk w;
    // The captions first, whole or begun; then the fields' own names.
    for (const bool byName : {false, true}) {
        if (const std::optional<SpelledPath<QTreeWidgetItem*>> whole = spelledPath(typed, byName)) {
            w.found = true;
            w.node = whole->entries.back();
            w.text = whole->spelled.join(QLatin1Char('.'));
            w.selStart = int(w.text.size());
            return w;
        }
        // The last level's beginning below the folder the text before a
        // point names (a caption may hold a point: each one is tried from the
        // last), else at the top.
        for (qsizetype dot = typed.lastIndexOf(QLatin1Char('.')); dot >= 0;
             dot = dot > 0 ? typed.lastIndexOf(QLatin1Char('.'), dot - 1) : -1) {
            // The folders on the way may be typed by caption or name in both passes; byName
            // concerns only the last level.
            const std::optional<SpelledPath<QTreeWidgetItem*>> folder = spelledPath(typed.left(dot), true);
            QTreeWidgetItem* parent = folder ? folder->entries.back() : nullptr;
            if (!parent || !isFolder(parent) || !openFolder(parent))
                continue;
            // Expanded so that the node found below it can be seen in the tree.
            parent->setExpanded(true);
            if (complete(parent, folder->spelled.join(QLatin1Char('.')) + QLatin1Char('.'), typed, byName, w))
                return w;
        }
        // Here the whole typed text counts as one beginning, points included, so a top-level
        // caption that holds a point can be completed too.
        if (complete(nullptr, QString(), typed, byName, w))
            return w;
    }
    return w;
}

}  // namespace qel::header
