// Navigator rows imported into a folder the user chose. A file's folders
// (QELTree) keep their tree below that folder: a folder row whose IDQELTree
// names the ID of another folder row of the file goes into that row's copy,
// every other one into the chosen folder; shortcuts (QELShortcut) go the
// same way into the copies of their folders. The IDs of the file are only
// references inside it; QELIndex (the mark of system rows) is never taken.
// A row of the same name in its folder is the same row.
//
// The folders are written level by level through the table-data import
// (templatebuild.h), each level's new folders adopted by the data server
// (QELConnect::adoptFolders: the rights rows of the chosen folder's users,
// checked against the importer's right to make folders there), so they show
// in the navigator of everyone who had the chosen folder. Everything is one
// transaction; confirm is asked with the counts before the commit.
#pragma once

#include "shared/tabledata.h"
#include "shared/templatebuild.h"

#include <vector>

namespace qel::ds {
class QELServ;
}

namespace qel {

// Whether the files hold rows of the navigator's tables.
bool holdsNavigatorRows(const std::vector<TableData>& files);

// Imports the files into the folder (0: the top level). Throws qel::Error
// (ImportDeclined when confirm answers no: nothing written).
TemplateCounts importIntoFolder(ds::QELServ& server, std::vector<TableData> files, int32_t folderId,
                                const ConfirmCounts& confirm = {});

}  // namespace qel
