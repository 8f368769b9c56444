// Record maintenance of registers: merging one record into another with
// everything that refers to it, moving user options that point to a record,
// unique codes, the code that identifies a record, category groups, the
// order of neighbouring rows, and large statements run in one transaction.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel::QELServFunctions {

// Merges the register record `source` into the record params("TargetID") of
// the table of the cache (its object type): articles need the same unit and
// quantity type, categories the same category group. In one transaction:
// the source article's kit definition goes; the daily stock balances
// (articles, stores) and account balances (bank accounts, cash desks) of
// the source are added day by day into the target's or moved to it; every
// column of every table that refers to the source then refers to the target
// (documents, rows, relations, contact persons, other records); user options
// holding the source's ID hold the target's; with params("Delete") the
// source is deleted and, where deletions of the register are audited, the
// merge is logged; the target's current stock balances are brought up to
// date. True when merged (or source = target). False with the reason in
// params("ErrText") ("The records cannot be merged - <reason>") when it is
// refused or fails; nothing is changed then.
bool AggregateRecord(const ObjectPtr& cache, int32_t source, const ObjectPtr& params);

// Makes AggregateRecord the data server's merge of one record, which the
// record cache's "AggregateRecords" runs for each record it folds into the
// target (the server checks the rights and holds the transaction). The
// programs call it at start.
void registerServerMethods();

// Every user option (QELUserOption, and the database-wide ones in
// QELOption) that the option list (QELOptionList) defines as an ID of the
// table and that holds the old ID gets the new one (empty for 0); the
// server then reads its options anew. False for an empty table or an old
// ID of 0, and on any error.
bool ResetIDOptions(const ObjectPtr& connection, const QString& table, int32_t oldId, int32_t newId);

// "" when the record at the cache's position has a Code (and a DXCode and
// QELIndex, where it has them and they are not empty) that no other record
// of its table has; else "The value must be unique - <field caption>".
// "" without a record and on any error.
QString UniqueCodeError(const ObjectPtr& cache);

// The code that identifies the record at the cache's position: the field
// the option DXCode/<type> names (default "Code"; bank accounts "Name",
// stock reserves "SerialNo"); contact persons the quoted code given (without
// its quotes) or the company's DXCode and the surname, else surname and
// first name; stock reserves the article's DXCode before it; reports and
// forms their QELIndex when it begins with "QEL". "" on errors.
QString RecordCode(const ObjectPtr& cache, const QString& quotedCode);

// True when the record of the table <prefix> (categories <prefix>Cat,
// relations <prefix>CatRel) has no other category of the same non-empty
// category group as `category`. A prefix whose tables the catalogue does not
// know raises 5.
bool CategoryGroupFree(const ObjectPtr& connection, const QString& prefix, int32_t record, int32_t category);

// Swaps the SortNo of the cache's current row ("OB") with the next
// ("Direction" 30) or previous (29) row, both saved in one transaction;
// the cache is sorted again and stands on the moved row. True when moved,
// Empty when there is no neighbour.
Variant MoveSortNo(const ObjectPtr& params);

// A DELETE or UPDATE statement of the suite's SQL run in one transaction
// level; false for a blank statement and on any error (nothing changed).
bool ExecuteDeleteInBatches(const ObjectPtr& connection, const QString& sql, int options);
bool ExecuteUpdateInBatches(const ObjectPtr& connection, const QString& sql, int options, const QString& keyField,
                            int batchSize);

}  // namespace qel::QELServFunctions
