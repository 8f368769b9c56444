// FieldPathTree: the tree of a field-path picker. Its top level is the
// fields of a record type; every link field is a folder whose fields are read
// when it is first opened, down to a number of link levels. A node's text is
// the field's caption in the user's language (the field's own name kept
// beside it), its key the lower-case path of texts joined by "." (from below
// the root node when there is one), its tag what kind of node it is. The
// rules (which fields a level offers, the level limit, an empty entry or a
// root node, whether folders are chosen) are set by the window that shows the
// tree; the tree answers paths, finds nodes by a path of captions or names,
// completes what is typed and moves through the nodes as the path box's Up
// and Down keys do.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QStringList>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qel::header {

// The option bits of a picker (its Flags).
namespace pathflag {
constexpr int32_t EmptyEntry = 0x0002;          // an empty entry first: choosing it gives the empty path
constexpr int32_t EmptyRoot = 0x0004;           // every field under a root node (wins over EmptyEntry)
constexpr int32_t FoldersSelectable = 0x0008;   // link folders may be chosen
constexpr int32_t ShowID = 0x0010;              // "ID" is offered as a plain field
constexpr int32_t LinkKinds = 0x7000;           // the link kinds offered as folders
constexpr int32_t Default = 0x7000;
}  // namespace pathflag

// What a node is.
enum class PathTag { Field, FolderNotExp, Folder, FolderLast, NoField, Empty, EmptyRoot };
// The tag's name ("Field", "FolderNotExp", ...).
QString pathTagName(PathTag tag);

// One field a level of the picker offers.
struct PathField {
    QString caption;      // the name in the user's language
    QString name;         // the field's own name
    QString linkedType;   // a link field: the type its level shows; "" for a plain field
    int32_t attributes = 0;
    bool isLink() const { return !linkedType.isEmpty(); }
};

// What a level offers: plain fields only when plainFields ("ID" only with
// offerId, the key and link columns never), link fields whose attributes
// share a bit with the mask; the plain fields first, then the links, each by
// caption without regard to case.
std::vector<PathField> pathLevel(const std::vector<ds::FieldDef>& fields, bool plainFields, bool offerId,
                                 int32_t linkMask, const std::function<QString(const QString&)>& translate);

// A path typed by captions or by the fields' own names, walked level by
// level: at each level an entry whose caption or name is the whole rest (a
// link only where links may end the path), else a link whose caption or name
// and a point begin it, walked on below (a caption may hold a point of its
// own, so every link is tried). read gives an entry's PathField, below a
// link's level; levels bounds the links followed (-1 any). The entries from
// the top and each level as it was matched (caption or name, spelled as the
// entry spells it); nothing when no entry reads so.
template <typename Entry> struct SpelledPath {
    std::vector<Entry> entries;
    QStringList spelled;
};
template <typename Entry, typename Below, typename Read>
std::optional<SpelledPath<Entry>> walkSpelledPath(const QString& rest, const std::vector<Entry>& level, int levels,
                                                  bool linksEnd, const Below& below, const Read& read)
{
    for (const Entry& entry : level) {
        const PathField f = read(entry);
        if (f.isLink() && !linksEnd)
            continue;
        for (const QString& spelling : {f.caption, f.name})
            if (!spelling.isEmpty() && spelling.compare(rest, Qt::CaseInsensitive) == 0)
                return SpelledPath<Entry>{{entry}, {spelling}};
    }
    if (levels == 0)
        return std::nullopt;
    for (const Entry& entry : level) {
        const PathField f = read(entry);
        if (!f.isLink())
            continue;
        for (const QString& spelling : {f.caption, f.name}) {
            const QString head = spelling + QLatin1Char('.');
            if (spelling.isEmpty() || !rest.startsWith(head, Qt::CaseInsensitive))
                continue;
            if (std::optional<SpelledPath<Entry>> deeper = walkSpelledPath(rest.mid(head.size()), below(entry),
                                                                           levels - 1, linksEnd, below, read)) {
                deeper->entries.insert(deeper->entries.begin(), entry);
                deeper->spelled.prepend(spelling);
                return deeper;
            }
        }
    }
    return std::nullopt;
}

// The rules a tree is built by.
struct PathRules {
    int32_t linkMask = 0;            // link fields whose attributes share a bit are folders
    bool plainFields = true;         // plain fields are offered
    bool offerId = false;            // "ID" is offered
    bool foldersSelectable = false;  // a folder may be chosen
    int levels = -1;                 // link levels that may be opened; -1 any
    bool topFields = true;           // plain fields are offered at the top level too
    bool lastFoldersShown = true;    // links below the last level that opens are listed (closed)
    enum class Top { Fields, EmptyEntry, EmptyRoot } top = Top::Fields;
    QString emptyText;               // the text of the empty entry or the root node
};

class FieldPathTree : public QTreeWidget {
    Q_OBJECT
public:
    // The record cache whose fields a linked type has (made without rows).
    using LevelSource = std::function<ds::CachePtr(const QString& linkedType)>;

    explicit FieldPathTree(QWidget* parent = nullptr);

    void setRules(const PathRules& rules) { m_rules = rules; }
    const PathRules& rules() const { return m_rules; }
    // Later levels take these links (the picker of the order dialog drops
    // the link folders below the first level).
    void setLinkMask(int32_t mask) { m_rules.linkMask = mask; }
    void setTranslate(std::function<QString(const QString&)> translate) { m_translate = std::move(translate); }
    void setLevelSource(LevelSource source) { m_levelSource = std::move(source); }

    // Clears the tree and builds its top: the root node or the empty entry
    // by the rules, then the fields of the cache.
    void build(const std::vector<ds::FieldDef>& fields);

    // A folder's level read (once); the placeholder goes. False when it
    // could not be read (the node stays as it was).
    bool openFolder(QTreeWidgetItem* item);

    static PathTag tagOf(const QTreeWidgetItem* item);
    static QString keyOf(const QTreeWidgetItem* item);
    // The field's own name of a node ("" for the empty entry and the root).
    static QString nameOf(const QTreeWidgetItem* item);
    // A node's path: its texts from the top (below the root node) joined
    // by "."; "" for the empty entry and the root node.
    QString pathOf(const QTreeWidgetItem* item) const;
    // The same path by the fields' own names ("Partner.Name").
    QString namePathOf(const QTreeWidgetItem* item) const;
    // The node of a key (a lower-case path); none when no node has it.
    QTreeWidgetItem* nodeOfKey(const QString& key) const;
    // The node of a path in any case, each level by its caption or by the
    // field's own name ("Partner.Name" and "partner.name" alike), reading the
    // folders on the way; none when the path does not exist.
    QTreeWidgetItem* findPath(const QString& path);
    // The nodes a path's last name is chosen among: the children of the
    // folder, else the root's or the top level's.
    std::vector<QTreeWidgetItem*> childrenOf(QTreeWidgetItem* parent) const;
    // Whether a click on the node chooses it (a folder only when folders
    // are selectable; never the placeholder).
    bool choosable(const QTreeWidgetItem* item) const;
    bool isFolder(const QTreeWidgetItem* item) const;

    // The path box's Up: the previous sibling, else the parent, else (when
    // the previous sibling is open) its last child.
    QTreeWidgetItem* above(QTreeWidgetItem* item) const;
    // The path box's Down: the first child of an open node, else the next
    // sibling, else the parent's next sibling, else the grandparent's.
    QTreeWidgetItem* below(QTreeWidgetItem* item) const;

    // What typed text in the path box finds: the node to select, and the
    // path box's new text (each level spelled as the tree spells its caption
    // or its name, whichever was typed) with the part after selStart, the
    // completion, selected (selStart equal to the length: nothing selected).
    // Captions, whole or begun, come before names. found is false when the text
    // names nothing: the box keeps its text.
    struct Walk {
        bool found = false;
        QTreeWidgetItem* node = nullptr;
        QString text;
        int selStart = 0;
    };
    Walk walk(const QString& typed);

Q_SIGNALS:
    // A level could not be read (why); the node stays closed.
    void levelFailed(const QString& why);

private:
    void fill(QTreeWidgetItem* parent, const std::vector<ds::FieldDef>& fields, int depth);
    void setFolderIcon(QTreeWidgetItem* item, bool open);
    static int depthOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* root() const;
    // The path's nodes by captions, or by captions or names (the empty entry
    // is no level).
    std::optional<SpelledPath<QTreeWidgetItem*>> spelledPath(const QString& path, bool names);
    // The completion of a last level's beginning (typed after head) among a
    // folder's children (none: the top level), by caption or by name.
    bool complete(QTreeWidgetItem* parent, const QString& head, const QString& typed, bool byName, Walk& w) const;

    PathRules m_rules;
    std::function<QString(const QString&)> m_translate;
    LevelSource m_levelSource;
};

}  // namespace qel::header
