/*
 * Builds the navigator's folder tree for one server and user, and edits its folders and shortcuts.
 * The read functions turn table rows into plain structs, numberAndSave gives unnumbered rights
 * rows a place in the order, and placeFolders merges both sets into a folder list that several
 * servers can share, returning the visible nodes. The editor's methods check the rights held in
 * the tree records, read the row again where its contents matter, and then write through the
 * connection. Sort numbers tie it together: they are read as the user's order, and saveOrder
 * writes list positions back as such.
 */
#include "client/navigator/folderdata.h"

#include "client/navigator/navtexts.h"
#include "platform/error.h"
#include "shared/optiondefaults.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <algorithm>
#include <functional>
#include <set>

namespace qel::nav {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

const QString kTree = QStringLiteral("QELTree");
const QString kUserTrees = QStringLiteral("QELUTrees");
const QString kShortcut = QStringLiteral("QELShortcut");
const QString kSortNo = QStringLiteral("QELTreeSortNo");

// The name columns by language number.
constexpr std::pair<int, const char*> kNameColumns[] = {
    {lang::English, "NameENG"}, {lang::Estonian, "NameEST"}, {lang::Russian, "NameRUS"},
    {lang::Latvian, "NameLAT"}, {lang::Finnish, "NameFIN"}};

// The navigator language codes Name may follow.
constexpr const char* kNavigatorLanguages[] = {"EST", "ENG", "RUS", "LAT", "FIN"};

// Field access of a row read through the connection.
class Fields {
public:
    // Keeps a reference, not a copy, so the row set must outlive this object.
    explicit Fields(const ds::RowSet& rows) : m_rows(rows) {}
    bool has(const QString& name) const { return index(name) >= 0; }
    Variant value(size_t row, const QString& name) const
    {
        const int i = index(name);
        // A column the table lacks reads as a null value, so callers need no check of their own.
        return i < 0 ? Variant() : m_rows.rows[row][size_t(i)];
    }
    int32_t id(size_t row, const QString& name) const
    {
        const Variant v = value(row, name);
        // Null, empty and unreadable values become 0, which as a parent reference means the top
        // level.
        return v.isNull() || v.isEmpty() ? 0 : v.toLongOr(0);
    }
    // Unlike id, this keeps a missing value apart from a stored 0; numbering and hiding of folders
    // depend on the difference.
    std::optional<int> optionalInt(size_t row, const QString& name) const
    {
        const Variant v = value(row, name);
        if (v.isNull() || v.isEmpty())
            return std::nullopt;
        return v.toLongOr(0);
    }
    // A right that cannot be read as a Boolean stays false.
    bool flag(size_t row, const QString& name) const
    {
        const Variant v = value(row, name);
        try {
            return !v.isNull() && !v.isEmpty() && v.toBool();
        } catch (const Error&) {
            return false;   // a right that is no Boolean stays false
        }
    }

private:
    int index(const QString& name) const
    {
        for (qsizetype i = 0; i < m_rows.fields.size(); ++i)
            if (m_rows.fields[i].compare(name, CI) == 0)
                return int(i);
        return -1;
    }
    const ds::RowSet& m_rows;
};

QString idFilter(const QString& column, int32_t id)
{
    // The top level is id 0 in memory but null in the table: for IDQELTree, 0 gives "IDQELTree IS
    // NULL" and 7 gives "IDQELTree = 7".
    return id == 0 ? column + QStringLiteral(" IS NULL") : QStringLiteral("%1 = %2").arg(column).arg(id);
}

ds::RowSet readWhere(ds::QELConnect& c, const QString& type, const QString& filter, const QString& order = QString(),
                     int limit = -1, const QStringList& fields = {})
{
    ds::ReadRequest r;
    r.source = type;
    r.filter = filter;
    r.order = order;
    r.limit = limit;
    r.fields = fields;
    return c.readRows(r);
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, CI) == 0;
}

}  // namespace

// Raises an error instead of returning a result, so the callers go on only when the right is
// there.
void requireRight(bool allowed, int textId)
{
    if (!allowed)
        raise(NoFolderRight, QStringLiteral("QELNavigator"), UIStrings::GetUIString(textId));
}

QString nameColumn(int language)
{
    for (const auto& [number, column] : kNameColumns)
        if (number == language)
            return QLatin1String(column);
    // A language without a column gives an empty name, which renameFolder takes as nothing to
    // write for it.
    return QString();
}

// Expects rows sorted by number, with the zeros first and the highest last. Numbers 0, 0, 4, 7
// give the first two rows 8 and 9; rows that are all 0 are numbered from 1. The rows themselves
// are not changed.
std::vector<std::pair<size_t, int>> numberRightsRows(const std::vector<RightsRow>& rows)
{
    std::vector<std::pair<size_t, int>> numbers;
    // A missing number is not equal to 0, so a first row without one also ends the numbering.
    if (rows.empty() || rows.front().sortNo != 0)
        return numbers;
    int next = rows.back().sortNo.value_or(0) + 1;
    for (size_t i = 0; i < rows.size() && rows[i].sortNo == 0; ++i)
        numbers.emplace_back(i, next++);
    return numbers;
}

// Copies what the folder table knows. Key, server and rights come from the rights rows and must
// already be set by placeFolders.
void fillRecord(TreeObject& record, const FolderRow& row)
{
    record.ID = row.id;
    record.Flags = row.flags;
    record.NodeType = int16_t(row.type.value_or(0));
    record.SDOID = row.sdoid;
    record.Filter = row.filter;
    for (const auto& [number, column] : kNameColumns) {
        Q_UNUSED(column);
        const auto it = row.names.find(number);
        record.setLanguageText(number, it == row.names.end() ? QString() : it->second);
    }
    // Databases without Finnish names show the Estonian ones.
    if (!row.names.count(lang::Finnish))
        record.setLanguageText(lang::Finnish, record.storedText(lang::Estonian));
    // An index beginning with QEL in any case marks a system folder, which the editor refuses to
    // rename or delete.
    record.NotQELNode = !row.qelIndex.startsWith(QLatin1String("QEL"), CI);
}

// The list may already hold other servers' folders, so keys combine folder and server. Numbered
// records are added in the order of the rows, which must therefore come sorted; those with 0 or no
// number wait in a second list until the folder table shows where they fit.
ServerTree placeFolders(TreeObjects& folders, int16_t serverId, const std::vector<RightsRow>& rows,
                        const std::vector<FolderRow>& folderRows, const QString& rootText)
{
    ServerTree tree;
    TreeObjects unplaced;
    for (const RightsRow& row : rows) {
        const QString key = folderKey(row.folderId, serverId);
        TreeObjects& target = row.sortNo.value_or(0) != 0 ? folders : unplaced;
        // Positions count from 1, and 0 means absent. Both lists are asked because two rows of one
        // folder may differ in having a number; the first row wins.
        if (folders.indexOf(key) != 0 || unplaced.indexOf(key) != 0)
            continue;   // a second row of the same folder
        const TreeObjectPtr record = target.Add(key);
        record->Key = key;
        record->serverID = serverId;
        record->ID = row.folderId;
        record->rights = row.rights;
    }

    // The top level: its rights row's record, placed or not; else a default
    // root without rights, so a user without such a row still gets his tree.
    const QString rootKey = folderKey(0, serverId);
    tree.root = folders.Item(rootKey);
    if (!tree.root) {
        tree.root = unplaced.Item(rootKey);
        if (tree.root)
            unplaced.Remove(rootKey);
        else {
            tree.root = std::make_shared<TreeObject>();
            tree.root->Key = rootKey;
            tree.root->serverID = serverId;
            tree.defaultRoot = true;
        }
    }
    for (int language = kFirstLanguage; language <= kLastLanguage; ++language)
        if (language != lang::Lithuanian)
            tree.root->setLanguageText(language, rootText);

    // Children of each folder in the table's order (by ID).
    std::map<int32_t, std::vector<const FolderRow*>> children;
    // The lists point into folderRows, which must stay unchanged while the tree is built.
    for (const FolderRow& row : folderRows)
        children[row.parentId].push_back(&row);
    for (auto& [parent, list] : children) {
        Q_UNUSED(parent);
        std::sort(list.begin(), list.end(), [](const FolderRow* a, const FolderRow* b) { return a->id < b->id; });
    }

    // Unplaced records go after the last placed folder met before them in a
    // depth-first walk of the folder table.
    if (unplaced.Count() > 0) {
        // An empty key stands for appending at the end of the list.
        QString insertAfter = rootKey;
        if (folders.indexOf(rootKey) == 0) {
            // The top level is no placed record: new folders start the
            // server's part of the order.
            insertAfter = folders.Count() > 0 ? folders.items().back().first : QString();
        }
        std::function<void(int32_t)> place = [&](int32_t parent) {
            const auto it = children.find(parent);
            if (it == children.end())
                return;
            // All siblings are checked before any is inserted, so new folders follow the placed
            // ones. With siblings 3, 5 and 8 that have no subfolders, where only 5 is new, the
            // order becomes 3, 8, 5.
            for (const FolderRow* row : it->second)
                if (folders.indexOf(folderKey(row->id, serverId)) != 0)
                    insertAfter = folderKey(row->id, serverId);
            for (const FolderRow* row : it->second) {
                const QString key = folderKey(row->id, serverId);
                if (const TreeObjectPtr record = unplaced.Item(key)) {
                    const bool added = insertAfter.isEmpty() ? folders.Append(record, key)
                                                             : folders.AddAfter(record, key, insertAfter);
                    // A record that could not be added, or whose folder the walk never reaches,
                    // stays out of the list and so out of the nodes.
                    if (added) {
                        insertAfter = key;
                        unplaced.Remove(key);
                    }
                }
                // Going down before the next sibling lets the insertion point move past this
                // folder's own subfolders.
                place(row->id);
            }
        };
        place(0);
    }

    // The nodes: siblings in the user's order; a folder of Type 1 or none
    // stays out with everything below it.
    std::map<int32_t, const FolderRow*> byId;
    for (const FolderRow& row : folderRows)
        byId[row.id] = &row;
    // Runs through the whole ordered list and picks the children of one parent, so siblings follow
    // the user's order and not their IDs: children 3, 5 and 8 listed as 8, 3, 5 become nodes in
    // that order.
    std::function<void(int32_t, const QString&)> addLevel = [&](int32_t parent, const QString& parentKey) {
        const auto level = children.find(parent);
        if (level == children.end())
            return;
        std::set<int32_t> ids;
        for (const FolderRow* row : level->second)
            ids.insert(row->id);
        for (const auto& [key, record] : folders.items()) {
            // IDs are unique only within a server, so another server's folder with the same number
            // must be passed over. The top level is no node of its own.
            if (record->serverID != serverId || record->ID == 0 || !ids.count(record->ID))
                continue;
            const FolderRow& row = *byId[record->ID];
            if (!row.type || *row.type == kHiddenFolderType)
                continue;
            fillRecord(*record, row);
            // Pushed before its children are visited, so a parent comes before its subfolders in
            // the nodes.
            tree.nodes.push_back({record, parentKey});
            addLevel(row.id, key);
        }
    };
    addLevel(0, rootNodeKey(serverId));
    return tree;
}

std::vector<RightsRow> readRightsRows(ds::QELConnect& c)
{
    // Sorted by number and then ID, the order that numberRightsRows and placeFolders rely on.
    const ds::RowSet set = readWhere(c, kUserTrees, QStringLiteral("IDQELUser = %1").arg(c.UserID()),
                                     kSortNo + QStringLiteral(", ID"));
    const Fields f(set);
    std::vector<RightsRow> rows;
    for (size_t i = 0; i < set.rows.size(); ++i) {
        RightsRow r;
        r.rowId = f.id(i, QStringLiteral("ID"));
        r.folderId = f.id(i, QStringLiteral("IDQELTree"));
        // The rights are filled by position, so this order must match the fields of the struct.
        r.rights = {f.flag(i, QStringLiteral("MakeFolder")), f.flag(i, QStringLiteral("DelFolder")),
                    f.flag(i, QStringLiteral("MakeShortC")), f.flag(i, QStringLiteral("DelShortC")),
                    f.flag(i, QStringLiteral("SetPrperty"))};
        r.sortNo = f.optionalInt(i, kSortNo);
        rows.push_back(r);
    }
    return rows;
}

std::vector<FolderRow> readFolderRows(ds::QELConnect& c)
{
    const ds::RowSet set = readWhere(c, kTree, QString(), QStringLiteral("ID"));
    const Fields f(set);
    std::vector<FolderRow> rows;
    for (size_t i = 0; i < set.rows.size(); ++i) {
        FolderRow r;
        r.id = f.id(i, QStringLiteral("ID"));
        r.parentId = f.id(i, QStringLiteral("IDQELTree"));
        r.type = f.optionalInt(i, QStringLiteral("Type"));
        r.flags = f.id(i, QStringLiteral("Flags"));
        r.sdoid = f.id(i, QStringLiteral("SDOID"));
        r.filter = f.value(i, QStringLiteral("Filter")).toText();
        r.qelIndex = f.value(i, QStringLiteral("QELIndex")).toText();
        // Columns the database lacks get no entry; fillRecord uses that to fall back from Finnish
        // to Estonian.
        for (const auto& [number, column] : kNameColumns)
            if (f.has(QLatin1String(column)))
                r.names[number] = f.value(i, QLatin1String(column)).toText();
        rows.push_back(r);
    }
    return rows;
}

// Returns true when numbers were handed out, even if the server refused to store some of them.
bool numberAndSave(ds::QELConnect& c, std::vector<RightsRow>& rows)
{
    const auto numbers = numberRightsRows(rows);
    for (const auto& [index, number] : numbers) {
        rows[index].sortNo = number;
        // Caught row by row, so one refusal does not keep the remaining numbers from being saved.
        try {
            c.setFolderSortNumber(rows[index].rowId, number);
        } catch (const Error&) {
            reportIgnoredError();   // refused by the server: the order holds for this run
        }
    }
    // The newly numbered rows still stand in front though their numbers are the highest: 8, 9, 4,
    // 7 becomes 4, 7, 8, 9. A stable sort keeps rows with equal numbers in ID order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RightsRow& a, const RightsRow& b) { return a.sortNo.value_or(0) < b.sortNo.value_or(0); });
    return !numbers.empty();
}

QString FolderEditor::navigatorNameColumn()
{
    // Only the first three letters count, in any case: "english" gives ENG and so NameENG. An
    // empty or unknown setting falls back to Estonian.
    const QString code = options::read(*m_c, m_c->UserID(), QStringLiteral("Database"), QStringLiteral("NavigatorLanguage"))
                             .toText()
                             .left(3)
                             .toUpper();
    for (const char* known : kNavigatorLanguages)
        if (code == QLatin1String(known))
            return QStringLiteral("Name") + code;
    return QStringLiteral("NameEST");
}

int32_t FolderEditor::createFolder(const TreeObject& parent, const QString& name)
{
    requireRight(parent.rights.createFolder, navtext::NoRightCreateFolder);
    // The server makes the folder and the user's rights row of it in one
    // transaction, under the same right.
    return m_c->createFolder(parent.ID, name);
}

// The folder itself must not be a system one, but the right to rename comes from its parent. An
// empty name, the top level or a vanished row gives false; a missing right raises an error.
bool FolderEditor::renameFolder(const TreeObject& folder, const TreeObject& parent, const QString& name, int language,
                                const QString& newText)
{
    if (name.isEmpty())
        return false;
    requireRight(folder.NotQELNode, navtext::SystemFolder);
    requireRight(parent.rights.createFolder, navtext::NoRightChangeFolder);
    // The names are read afresh because the record in the tree may show Estonian text in place of
    // a missing Finnish name.
    const ds::RowSet set = readWhere(*m_c, kTree, idFilter(QStringLiteral("ID"), folder.ID), QString(), 1);
    if (set.rows.empty() || folder.ID == 0)
        return false;
    const Fields f(set);
    const bool hasFinnish = f.has(QStringLiteral("NameFIN"));
    std::map<QString, QString> values;
    for (const auto& [number, column] : kNameColumns)
        values[QLatin1String(column)] = f.value(0, QLatin1String(column)).toText();

    const QString eng = values[QStringLiteral("NameENG")];
    const QString est = values[QStringLiteral("NameEST")];
    QStringList written;
    // English and Estonian names that equal each other and newText mean no language has its own
    // name yet, so every name column gets the new one. With "Sales" and "Müük" stored and Estonian
    // as the language, only NameEST is written.
    if (sameText(eng, est) && (sameText(eng, newText) || sameText(est, newText))) {
        for (const auto& [number, column] : kNameColumns)
            if (number != lang::Finnish || hasFinnish)
                written << QLatin1String(column);
    } else if (const QString column = nameColumn(language);
               !column.isEmpty() && (language != lang::Finnish || hasFinnish)) {
        written << column;
    }
    // Entered before Name is derived below, so that Name picks up the new text when its language
    // was among those written.
    for (const QString& column : written)
        values[column] = name;

    QString navColumn = navigatorNameColumn();
    if (navColumn == QLatin1String("NameFIN") && !hasFinnish)
        navColumn = QStringLiteral("NameEST");
    QStringList fields = written;
    std::vector<Variant> data(size_t(written.size()), Variant(name));
    fields << QStringLiteral("Name");
    // Name repeats the navigator language's column. If that is English and only the Estonian name
    // was changed, Name gets the stored English text again.
    data.emplace_back(values[navColumn]);
    m_c->updateRow(kTree, folder.ID, fields, data);
    return true;
}

bool FolderEditor::folderHasContent(int32_t folderId)
{
    const QString filter = idFilter(QStringLiteral("IDQELTree"), folderId);
    // One ID from either table is enough to answer, so each read stops at one row, and the
    // shortcuts are read only if there is no subfolder.
    return !readWhere(*m_c, kTree, filter, QString(), 1, {QStringLiteral("ID")}).rows.empty()
           || !readWhere(*m_c, kShortcut, filter, QString(), 1, {QStringLiteral("ID")}).rows.empty();
}

bool FolderEditor::deleteFolder(const TreeObject& folder, const TreeObject& parent)
{
    // The top level counts as a system folder here, since it has no row to delete.
    requireRight(folder.NotQELNode && folder.ID != 0, navtext::SystemFolder);
    requireRight(parent.rights.deleteFolder, navtext::NoRightDeleteFolder);
    // False tells the caller that the folder still has content, while missing rights raise an
    // error. Subfolders and shortcuts must go first.
    if (folderHasContent(folder.ID))
        return false;
    // The server deletes the folder and every user's rights rows of it in one
    // transaction, so none is left pointing at a folder that is no more.
    m_c->deleteFolder(folder.ID);
    return true;
}

// With lcNames the names by language are stored and Name is filled only if it was empty; without
// them Name itself is replaced. A system shortcut can be renamed only in the first way.
bool FolderEditor::renameShortcut(const TreeObject& folder, int32_t shortcutId, bool systemShortcut,
                                  const QString& name, const std::optional<QString>& lcNames)
{
    if (name.isEmpty())
        return false;
    // Either of the two rights is enough.
    requireRight(folder.rights.setProperties || folder.rights.createShortcut, navtext::NoRightChangeShortcut);
    requireRight(lcNames || !systemShortcut, navtext::SystemShortcut);
    const ds::RowSet set = readWhere(*m_c, kShortcut, idFilter(QStringLiteral("ID"), shortcutId), QString(), 1,
                                     {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("IDQELTree")});
    if (set.rows.empty() || shortcutId == 0)
        return false;
    const Fields f(set);
    // The rights checked above belong to this folder, so a shortcut that lies elsewhere must not
    // be changed under them. A null folder reads as 0 and matches the top level.
    if (f.id(0, QStringLiteral("IDQELTree")) != folder.ID)
        return false;   // no shortcut of this folder
    QStringList fields;
    std::vector<Variant> values;
    if (lcNames) {
        fields << QStringLiteral("LCNames");
        values.emplace_back(*lcNames);
        if (f.value(0, QStringLiteral("Name")).toText().isEmpty()) {
            fields << QStringLiteral("Name");
            values.emplace_back(name);
        }
    } else {
        fields << QStringLiteral("Name");
        values.emplace_back(name);
    }
    m_c->updateRow(kShortcut, shortcutId, fields, values);
    return true;
}

bool FolderEditor::deleteShortcut(const TreeObject& folder, int32_t shortcutId, bool systemShortcut)
{
    requireRight(folder.rights.deleteShortcut, navtext::NoRightDeleteShortcut);
    requireRight(!systemShortcut, navtext::SystemShortcut);
    const ds::RowSet set = readWhere(*m_c, kShortcut, idFilter(QStringLiteral("ID"), shortcutId), QString(), 1,
                                     {QStringLiteral("ID"), QStringLiteral("IDQELTree")});
    // As in renameShortcut, the row must still exist and lie in the folder whose right was
    // checked; otherwise nothing is deleted.
    if (set.rows.empty() || shortcutId == 0 || Fields(set).id(0, QStringLiteral("IDQELTree")) != folder.ID)
        return false;
    m_c->deleteRow(kShortcut, shortcutId);
    return true;
}

// Positions count over the whole list, other servers' folders included, so one server's numbers
// may have gaps: in a list of servers 1, 2, 1 the first server's folders get 1 and 3. Their order
// is still right.
void FolderEditor::saveOrder(const TreeObjects& folders, int16_t serverId)
{
    const std::vector<RightsRow> rows = readRightsRows(*m_c);
    for (int position = 1; position <= folders.Count(); ++position) {
        const TreeObjectPtr record = folders.Item(position);
        if (!record || record->serverID != serverId)
            continue;
        for (const RightsRow& row : rows) {
            if (row.folderId != record->ID)
                continue;
            // Only moved folders are written. A row without a number differs from any position and
            // is written too.
            if (row.sortNo != position) {
                try {
                    m_c->setFolderSortNumber(row.rowId, position);
                } catch (const Error&) {
                    reportIgnoredError();   // the server keeps the rows it refuses
                }
            }
            // Only the first rights row of a folder gets the position, just as placeFolders uses
            // only the first.
            break;
        }
    }
}

}  // namespace qel::nav
