// Between a table's descriptor and the fields of a definition file: the
// fields a table gives a file, and the new columns and option rows a file
// gives a table; the lines of the selection in which the administrator
// chooses them.
#pragma once

#include "admin/tables/field_file.h"
#include "admin/tables/field_summary.h"

#include "components/dataserver/schema/user_fields.h"

#include <vector>

namespace qel::admin::tables {

// The listed fields of the table in descriptor order: a user field's
// caption, a link's target.
FileTable fileTable(const ufd::TableDescriptor& d, bool documentTable, const OptionReader& read);

// Appends the file table's fields that d lacks, marked new, and records
// their captions or link targets and "New by old" settings; names of other
// characters than letters, digits and "_" are passed over. True when a
// field was appended.
bool appendFileFields(const FileTable& t, ufd::TableDescriptor& d, bool documentTable,
                      std::vector<ufd::OptionChange>& options);

// One line of the selection of an export or an import.
struct SelectionEntry {
    bool table = false;     // a table's entry, else a field's
    QString group;          // the table's internal name (equal for a table and its fields)
    QString field;          // the table's name for a table's entry, the column's for a field's
    QString name;           // the line shown
    bool selected = true;
    int index = -1;         // the line's position, written by the selection dialog
};

// The entries of a file's table: the table ("ARTICLES (GRArticle)") and each
// field, indented, by its description and "(display name.column)". A field's
// description is "->" and the linked table's display name, else its caption,
// else its name.
std::vector<SelectionEntry> selectionEntries(const FileTable& t, const DisplayName& display);

// The tables and fields chosen, in the order of the entries: a field counts
// when its entry is selected (and, with tableSelected, its table's too);
// tables without a field chosen are left out unless keepEmpty.
std::vector<FileTable> chosenTables(const std::vector<SelectionEntry>& entries, const std::vector<FileTable>& tables,
                                    bool tableSelected, bool keepEmpty);

}  // namespace qel::admin::tables
