// The navigator's folder records: TreeObject is one folder as the logged-on
// user sees it (where it lives, his five rights on it, its names per
// language, the columns of its folder row); TreeObjects is the keyed,
// ordered collection of them for all servers together, in the user's order
// of folders (the order the navigator writes back as sort numbers).
//
// Keys: "_" folder ID "_" server number ("_12_1"); the server's top level is
// folder 0 ("_0_1"). The separator keeps folder 1 of server 11 and folder 11
// of server 1 apart.
#pragma once

#include "shared/uistrings.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qel::nav {

// The language entries a folder's names are stored under (the numbers of
// the text table; lang::Identifiers is the neutral entry, a fallback only).
constexpr int kFirstLanguage = lang::Identifiers;
constexpr int kLastLanguage = lang::Finnish;

// The key of a folder's record and tree node.
QString folderKey(int32_t folderId, int16_t serverId);
// The key of a server's root node ("root1").
QString rootNodeKey(int16_t serverId);

// The user's rights on a folder (QELUTrees: MakeFolder, DelFolder,
// MakeShortC, DelShortC, SetPrperty).
struct FolderRights {
    bool createFolder = false;
    bool deleteFolder = false;
    bool createShortcut = false;
    bool deleteShortcut = false;
    bool setProperties = false;

    static FolderRights all() { return {true, true, true, true, true}; }
    bool operator==(const FolderRights&) const = default;
};

class TreeObject {
public:
    QString Key;
    int32_t ID = 0;            // QELTree.ID; 0 for a server's top level
    int16_t serverID = 0;
    bool NotQELNode = false;   // a user folder (its QELIndex does not begin with "QEL")
    int32_t SDOID = 0;
    QString Filter;
    int32_t Flags = 0;
    int16_t NodeType = 0;      // QELTree.Type
    bool Expanded = false;
    FolderRights rights;

    // The name in a language: that language's, else the neutral entry,
    // else English, else the first name in any language (a folder never
    // shows a blank while it has a name); user folders in capitals.
    QString LanguageText(int language) const;
    void setLanguageText(int language, const QString& text);
    // The stored entry as it is (no fallback).
    QString storedText(int language) const;

private:
    std::array<QString, kLastLanguage + 1> m_names;
};

using TreeObjectPtr = std::shared_ptr<TreeObject>;

class TreeObjects {
public:
    // A new record stored under the key at the end. Error 457 when the key
    // is there already. The caller sets the record's Key.
    TreeObjectPtr Add(const QString& key);
    // Stores the record under the key right after the record of afterKey;
    // false (nothing stored) when the key is there already or afterKey is not.
    bool AddAfter(const TreeObjectPtr& record, const QString& key, const QString& afterKey);
    // Stores the record under the key at the end; false when the key is there.
    bool Append(const TreeObjectPtr& record, const QString& key);
    // Null when there is none.
    TreeObjectPtr Item(const QString& key) const;
    // The record at a 1-based position; null beyond the list.
    TreeObjectPtr Item(int position) const;
    int Count() const { return int(m_items.size()); }
    // 1-based position of the key; 0 when absent.
    int indexOf(const QString& key) const;
    // Error 5 when the key is not there.
    void Remove(const QString& key);
    void Clear() { m_items.clear(); }
    // The record just before the one of the key; null when the key is absent
    // or names the first record.
    TreeObjectPtr InsertObject(const QString& key) const;

    const std::vector<std::pair<QString, TreeObjectPtr>>& items() const { return m_items; }

private:
    std::vector<std::pair<QString, TreeObjectPtr>> m_items;
};

}  // namespace qel::nav
