// Between a table's descriptor and the fields of a definition file: the
// fields a table gives a file, and the new columns and option rows a file
// gives a table.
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

}  // namespace qel::admin::tables
