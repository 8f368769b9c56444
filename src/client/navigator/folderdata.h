// The navigator's rows and what it does with them: the user's rights rows
// (QELUTrees) and the folder rows (QELTree) of one server, read through the
// data server with the user's rights; the numbering of rights rows that
// have no place yet; the placing of the folder records in the user's order
// and the tree nodes they make; and the changes the user makes (new,
// renamed, deleted folders, renamed and deleted shortcuts, the folder
// order), each checked against the folder rights before it is written.
// Every value reaches the database bound: the row calls take them as
// values, filters carry them as literals the translator binds.
#pragma once

#include "client/navigator/treeobject.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QString>

#include <map>
#include <optional>
#include <vector>

namespace qel::nav {

// The error of a change the folder rights do not allow (the server's
// number for a refused right, with a text in the user's language).
constexpr int32_t NoFolderRight = int32_t(0x80040503);
// A folder's Type that is never shown.
constexpr int kHiddenFolderType = 1;

// One QELUTrees row of the user.
struct RightsRow {
    int32_t rowId = 0;
    int32_t folderId = 0;           // 0: the server's top level
    FolderRights rights;
    std::optional<int> sortNo;      // nullopt: empty
};

// One QELTree row.
struct FolderRow {
    int32_t id = 0;
    int32_t parentId = 0;           // 0: a top-level folder
    std::optional<int> type;        // nullopt: empty
    int32_t flags = 0;
    int32_t sdoid = 0;
    QString filter;
    QString qelIndex;
    // Names by language number (English, Estonian, Russian, Latvian, Finnish).
    std::map<int, QString> names;
};

// The sort numbers the unplaced rows get: rows in sort order; when the
// first has number 0, it and the following rows of number 0 get the last
// row's number + 1 and up. Answers (row index, new number).
std::vector<std::pair<size_t, int>> numberRightsRows(const std::vector<RightsRow>& rows);

// A folder node to add: the record, the key of the parent node (a root
// node's key for a top-level folder) and its place among the nodes.
struct PlacedNode {
    TreeObjectPtr record;
    QString parentKey;
};

// One server as the navigator shows it.
struct ServerTree {
    TreeObjectPtr root;              // the server's top-level record
    bool defaultRoot = false;        // the user had no top-level rights row
    std::vector<PlacedNode> nodes;   // parents before children, siblings in the user's order
};

// Adds the records of the server's rights rows to `folders` (placed rows)
// and places the others after the last placed folder met before them in a
// depth-first walk of the folder table; fills the records from their
// folder rows; answers the nodes to show. rows: the user's rights rows in
// sort order; folderRows: every folder of the server. The root record is
// the top-level rights row's, else a default one without rights.
ServerTree placeFolders(TreeObjects& folders, int16_t serverId, const std::vector<RightsRow>& rows,
                        const std::vector<FolderRow>& folderRows, const QString& rootText);

// Fills a record from its folder row (names, flags, kind).
void fillRecord(TreeObject& record, const FolderRow& row);

// --- the database -------------------------------------------------------------------------------------
using ConnectionPtr = std::shared_ptr<ds::QELConnect>;

// The user's rights rows in sort order.
std::vector<RightsRow> readRightsRows(ds::QELConnect& c);
// Every folder row of the server.
std::vector<FolderRow> readFolderRows(ds::QELConnect& c);
// Numbers the unplaced rights rows (numberRightsRows) and saves the new
// numbers; the rows get them in memory even when the server refuses the
// save (the order is then the user's for this run only). True when any
// number changed.
bool numberAndSave(ds::QELConnect& c, std::vector<RightsRow>& rows);

// The column of a language's folder name ("NameENG"...); "" for a language
// without one.
QString nameColumn(int language);

class FolderEditor {
public:
    explicit FolderEditor(ConnectionPtr connection) : m_c(std::move(connection)) {}

    // A new folder under the parent (its record: the top level's for a
    // top-level folder) named `name` in every language column but Finnish,
    // with the user's rights row of all five rights, in one transaction.
    // Needs the parent's right to create folders. Answers the new ID.
    int32_t createFolder(const TreeObject& parent, const QString& name);
    // Renames the folder: every language column when its names were never
    // set apart (English and Estonian alike and one of them `newText`), else
    // the column of the language; Name follows the navigator language.
    // Needs a user folder and the parent's right to create folders. False
    // when the name is empty or the row is gone (nothing stored).
    bool renameFolder(const TreeObject& folder, const TreeObject& parent, const QString& name, int language,
                      const QString& newText);
    // Whether the folder holds sub-folders or shortcuts.
    bool folderHasContent(int32_t folderId);
    // Deletes an empty user folder and every rights row of it, in one
    // transaction. Needs a user folder and the parent's right to delete
    // folders. False when the folder is not empty (nothing deleted).
    bool deleteFolder(const TreeObject& folder, const TreeObject& parent);
    // Renames a shortcut of the folder: with per-language captions the
    // caption of the language (lcNames: the captions with it, as stored),
    // and Name only when it is empty; else Name. Needs the folder's right to
    // change shortcuts (or to create them) and, without per-language
    // captions, a user shortcut. False when the row is gone.
    bool renameShortcut(const TreeObject& folder, int32_t shortcutId, bool systemShortcut, const QString& name,
                        const std::optional<QString>& lcNames);
    // Deletes a user shortcut of the folder; needs the folder's right to
    // delete shortcuts. False when the row is gone.
    bool deleteShortcut(const TreeObject& folder, int32_t shortcutId, bool systemShortcut);
    // Writes the user's order: the record at position i of this server gets
    // the sort number i in its rights row (the first one too, so no two rows
    // share a number). Rows the server refuses are left as they are.
    void saveOrder(const TreeObjects& folders, int16_t serverId);

    // The navigator language's column that Name copies ("NameEST" unless
    // the option Database/NavigatorLanguage names another).
    QString navigatorNameColumn();

private:
    ConnectionPtr m_c;
};

// Raises NoFolderRight with the text of the id unless allowed.
void requireRight(bool allowed, int textId);

}  // namespace qel::nav
