// The navigator's folders as every user changes them: the checked server
// operations that stand in for rows of QELUTrees, which only administrators
// write row by row.
//
// - A user sets the place (QELTreeSortNo) of his own rights rows.
// - A new folder is made under a parent where his rights row gives him
//   MakeFolder (an empty parent is the top level), with his rights row for it
//   (every right), in one transaction.
// - A folder goes where his rights row of its parent gives him DelFolder; it
//   must be a user folder (QELIndex not "QEL...") without sub-folders or
//   shortcuts, and every user's rights rows of it go in the same transaction.
// - Folders just written under a parent where he has MakeFolder (an import
//   into that folder) are adopted: each user folder below the parent that has
//   no rights rows yet gets a copy of every other user's rights row of the
//   parent and his own row as for a folder he made, in one transaction.
//
// Administrators pass the rights rows, not the rest. On a database server
// that keeps the rights itself the checks run in functions of the owner (the
// user's login holds no privilege on QELUTrees); elsewhere the data server
// runs them.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

namespace qel::ds {

class Session;

namespace folderops {

// The new folder's ID.
int32_t createFolder(Session& s, int32_t parentId, const QString& name);
void deleteFolder(Session& s, int32_t folderId);
// The folders that got rights rows (those that had some are left alone).
int adoptFolders(Session& s, int32_t parentId, const std::vector<int32_t>& folderIds);
void setSortNumber(Session& s, int32_t rightsRowId, int32_t sortNumber);

// The owner's functions that carry the operations out on a database server
// that keeps the rights (made with the other support functions; the users'
// role may run them): their statements and their signatures.
QStringList ownerFunctions(Session& s);
QStringList ownerFunctionSignatures();

}  // namespace folderops
}  // namespace qel::ds
