/*
 * Describes the data server's numbered properties and named operations as read-only data, and
 * finds one description by target plus number or name. Two hand-written tables hold the
 * descriptions; findProperty and findOperation scan them from the top and hand out pointers into
 * them. Two further lists carry just targets, names and numbers, expanded from list macros. The
 * four tables are built separately on first use and share no changing state, so the functions can
 * be called in any order. Nothing here runs an operation or sets a property: an entry records what
 * a member means, how far it is supported and who relies on it.
 */
#include "components/dataserver/server/registry.h"

#include "components/dataserver/core/registry_names.h"

namespace qel::ds {

// Callers are named by the part of the suite that relies on the number or
// name: the logon, the database session, the document model, the grid, the
// header, the rows browser, the windows, the options dialog, printing and
// mail, the functions menu, and the administration program's pages.
const std::vector<PropertyInfo>& propertyRegistry()
{
    using T = Target;
    using S = Status;
    // Entries are filled by position: target, number, access, status, meaning, callers. Meaning
    // and callers are neighbouring string literals, so swapping them still compiles and merely
    // gives a wrong description. The number comes from a named constant, but some meanings cite
    // other properties by bare number: FastSave refers to property 9, Save to 22 and 37, RowLimit
    // to 52 and RowCount to 53. Those texts do not follow when a constant changes and have to be
    // edited by hand.
    static const std::vector<PropertyInfo> table = {
        // Server (QELServ)
        {T::Server, serverprop::ComputerName, "set", S::Built, "computer name of the client; becomes part of the user's session mark",
         "logon (set before Connect)"},
        {T::Server, serverprop::ProgramConnecting, "set", S::Stored, "set True by every program before it connects; kept, no effect",
         "logon, administration database page, archive page (second server)"},
        {T::Server, serverprop::Language, "get/set", S::Built,
         "user-interface language (3 English, 4 Estonian, 5 Russian, 6 Latvian, 7 Lithuanian, 8 Finnish); the "
         "language 1 of TranslateText",
         "logon, language change, administration program"},
        {T::Server, serverprop::EditSystemObjects, "get", S::Built,
         "True when system forms and reports may be changed: the user is a system administrator, or the option "
         "Database/EditSystemObjects is True",
         "form design (saving the layout of a system form)"},
        {T::Server, serverprop::IsSysAdmin, "get", S::Built, "True when the logged-on user is a system administrator",
         "form design (editing allowed), administration database page (no backup warning)"},
        {T::Server, serverprop::UseBooking, "get", S::Built, "True when booking is in use (option Database/UseBooking)",
         "administration options page (new fiscal year: documents without booking)"},
        {T::Server, serverprop::ReloadOptions, "set", S::Built, "set True after a new fiscal year: the server reloads its cached options",
         "administration options page"},
        {T::Server, serverprop::MayDesign, "get", S::Built,
         "True when the user may design (administrator, or the privilege Screen design): calculated and link "
         "fields are offered as list columns",
         "field picker of lists, form design"},
        {T::Server, serverprop::DocumentCount, "get", S::Built,
         "number of documents in the database (GDocument rows); below 10 no backup warning is given",
         "administration database page"},

        // Connection (QELConnect)
        {T::Connection, connprop::TransactionDepth, "get", S::Built,
         "depth of the open transactions (0 when none): caches of deleted rows are dropped only outside a "
         "transaction",
         "secondary caches of a data object"},
        {T::Connection, connprop::Language, "get/set", S::Built, "the user's interface language", "period closing, language change"},
        {T::Connection, connprop::CleanedReportType, "get/set", S::Stored, "object type of the report-parameter record cleaned last",
         "report parameters"},
        {T::Connection, connprop::ReportConnection, "get", S::Built, "connection text of the database for the report engine",
         "reports"},
        {T::Connection, connprop::Location, "get", S::Built,
         "location of the database: the file path (kind 1), server and database joined by a backslash (kind 2)",
         "error log, problem report, connected users, backup, archive, database page"},
        {T::Connection, connprop::Callback, "object", S::Stored,
         "callback (IQELCallback) through which server functions ask the user questions during a deletion",
         "document model (record deletion)"},

        // Record cache (QELObjCache, record_cache.h)
        {T::RecordCache, cacheprop::ReadOnly, "get", S::Built,
         "True when the cache cannot write its rows (opened read-only, a query); a full cache over it saves nothing",
         "grid"},
        {T::RecordCache, cacheprop::QueryWritable, "get/set", S::Stored,
         "switch set False on a free SQL query cache before Open; kept (a query's rows are never written)",
         "database session (QueryData), administration users page"},
        {T::RecordCache, cacheprop::Save, "set", S::Built,
         "True saves: a row-edit cache its row through its Source, any other cache everything pending; the "
         "outcome is LastSaveOK and properties 22 and 37, a failure is raised too",
         "grid, header, rows browser, secondary caches"},
        {T::RecordCache, cacheprop::FastSave, "set", S::Built,
         "True saves as property 9 does (fast save: there are no follow-up updates in the cache itself)",
         "grid, secondary caches"},
        {T::RecordCache, cacheprop::AttachRows, "get/set", S::Built,
         "how Attach fills the cache: 1 (True) the Source's rows (a row-edit cache: its current row), 0 none (a "
         "row-edit cache then starts a new row with AddNew)",
         "grid, header, rows browser, secondary caches"},
        {T::RecordCache, cacheprop::TypeName, "get", S::Built, "the cache's object type name (a query: the first table it reads)",
         "record maintenance, reports, printing"},
        {T::RecordCache, cacheprop::PercentPosition, "get", S::Built, "position of the current row in percent (0 to 100)", "grid"},
        {T::RecordCache, cacheprop::Deleted, "get/set", S::Built,
         "the current row is marked deleted; it stays in the set until the cache is saved", "grid, secondary caches"},
        {T::RecordCache, cacheprop::NewRow, "get/set", S::Built, "the current row was added and is not saved yet",
         "grid, record maintenance, header"},
        {T::RecordCache, cacheprop::Proxy, "object", S::Built,
         "the record cache a proxy (source IQELObjectProxy or IQELObject) stands for: every member goes there",
         "explanation texts, form-definition import"},
        {T::RecordCache, cacheprop::RowValid, "get/set", S::Built, "the current row is valid; after a save: the save succeeded",
         "grid, header"},
        {T::RecordCache, cacheprop::RowEdit, "get/set", S::Built, "the cache is a row-edit cache holding one row of its Source",
         "grid, header"},
        {T::RecordCache, cacheprop::MoveUp, "set", S::Built,
         "the current row changes places with the one above it, their sort numbers (SortNo) exchanged", "grid"},
        {T::RecordCache, cacheprop::MoveDown, "set", S::Built, "the same with the row below it", "grid"},
        {T::RecordCache, cacheprop::HasSortNumber, "get", S::Built, "the rows have a sort number (a field SortNo)",
         "grid, rows browser, secondary caches"},
        {T::RecordCache, cacheprop::RefreshLinked, "get/set", S::Stored, "re-read linked fields too when the current row is refreshed; "
         "kept (Refresh of the current row always drops its linked rows)",
         "explanation texts"},
        {T::RecordCache, cacheprop::LinkedRows, "set", S::Stored, "set True on an empty cache for linked rows; kept",
         "secondary caches"},
        {T::RecordCache, cacheprop::LastError, "get", S::Built, "text of the last save error", "grid, header, rows browser"},
        {T::RecordCache, cacheprop::FollowUpSwitch, "get/set", S::Stored, "switch saved and cleared around making follow-up documents; kept",
         "sales completion, rows browser"},
        {T::RecordCache, cacheprop::AggregationTarget, "set", S::Later, "target record of an aggregation", "record maintenance"},
        {T::RecordCache, cacheprop::SaveTarget, "object", S::Built,
         "the cache a save of this one writes through (a fresh set of the linked rows); without it the Source",
         "secondary caches"},
        {T::RecordCache, cacheprop::Position, "get", S::Built, "current position (counted from 0; -1 before the first and after the last row)",
         "search, find dialog"},
        {T::RecordCache, cacheprop::Requerying, "set", S::Stored, "a re-query is in progress; kept", "grid, sales completion"},
        {T::RecordCache, cacheprop::ExtraCondition, "get/set", S::Built,
         "an extra condition ANDed to the rows when the set is read (the rights filter of the data object)",
         "data object, printing"},
        {T::RecordCache, cacheprop::RowCount, "get", S::Built,
         "the rows of the set; while they are held back (property 53) the number the query found",
         "grid, windows (status bar)"},
        {T::RecordCache, cacheprop::RowLimit, "get/set", S::Built,
         "the most rows a read shows: a set with more shows none and property 52 tells how many (0: no limit); "
         "Requery with a third argument lifts it",
         "grid"},
        {T::RecordCache, cacheprop::KeyStep, "set", S::Stored, "set on the list data by the key step and the drop-down close; kept",
         "grid"},
        {T::RecordCache, cacheprop::ArchiveCondition, "get/set", S::Built,
         "archive condition (record_state<>'A' or empty), ANDed to the rows when the set is read", "grid, windows"},
        {T::RecordCache, cacheprop::CopiedRow, "set", S::Stored, "the old row a new record copies (new by old); kept", "rows browser"},
        {T::RecordCache, cacheprop::KeepBookmark, "set", S::Stored, "bookmark to keep while the cache is re-sorted; kept "
         "(bookmarks stay valid whatever the order)",
         "record maintenance"},

        // Field descriptors of a table descriptor
        {T::FieldDescriptor, descprop::New, "get/set", S::Later, "new: created when the descriptor is applied",
         "administration user-field editors and import"},
        {T::FieldDescriptor, descprop::Unlisted, "get", S::Later, "not to be listed among user columns", "administration tables page"},
        {T::FieldDescriptor, descprop::ListFilter, "set", S::Later, "a list filter applies to the sub-object field", "grid"},
        {T::FieldDescriptor, descprop::Dropped, "get/set", S::Later, "deleted: the column is dropped when the descriptor is applied",
         "administration user-field editors"},
        {T::FieldDescriptor, descprop::NewByOld, "get", S::Later, "the field's New by old setting", "administration user-field export"},

        // Field descriptions of a record cache (its Fields)
        {T::CacheField, fieldprop::PlainField, "get", S::Built, "the field is offered as a plain field (every column but the key)",
         "field-path picker, search"},
        {T::CacheField, fieldprop::NotInPickers, "get/set", S::Stored, "a link not offered in pickers; False unless set",
         "field-path picker"},
        {T::CacheField, fieldprop::NotInPickersToo, "get/set", S::Stored, "a link not offered in pickers; False unless set",
         "field-path picker"},
        {T::CacheField, fieldprop::ListFilter, "get/set", S::Stored, "a list filter applies to the linked rows of the field; kept",
         "grid, header look-up lists"},
        {T::CacheField, fieldprop::IsNumber, "get", S::Built, "a number column", "header (default data, new by old)"},
        {T::CacheField, fieldprop::IsText, "get", S::Built, "a text column", "header (default data, new by old)"},
        {T::CacheField, fieldprop::IsDate, "get", S::Built, "a date column", "header (default data, new by old)"},
        {T::CacheField, fieldprop::NewByOld, "get/set", S::Built,
         "taken over by a new record made from an old one: written columns that identify nothing (not DocNo, "
         "ReferenceNo, RefType, DocName, BookState, IsCertified, record_state, QELIndex, DXCode); as set when set",
         "header and rows browser (new by old)"},
    };
    // Returning a reference is sound because the table is a function-local static that outlives
    // the call. The vector is const, so it can't grow and move its elements, and an address taken
    // of an entry stays good until the program's static objects are destroyed. Callers that keep a
    // reference or pointer therefore need no copy, and must not delete what they get.
    return table;
}

// Describes the members reached by name instead of by number. The kind text depends on the target:
// server entries are procedures, connection entries functions or operations, user object entries
// checks or operations, and record cache entries methods or functions. findOperation does not look
// at the kind, so within one target a name should stand once whatever its kind; a function named
// like a method of the same target would be hidden behind whichever comes first.
const std::vector<OperationInfo>& operationRegistry()
{
    using T = Target;
    using S = Status;
    // The order is target, kind, name, status, meaning, callers. Kind and name are both plain
    // string literals: if they change places, findOperation compares the caller's name with the
    // kind and misses the entry. Long texts are split into adjacent literals, which the compiler
    // joins without adding a space, so a part that continues needs its own blank before the
    // closing quote. Leaving out the comma after a meaning would join the callers onto it in the
    // same way.
    static const std::vector<OperationInfo> table = {
        // Named procedures of the server (RunProcedure, and Execute with a function name)
        {T::Server, "procedure", "AppName", S::Built, "the name of the calling program (item AppName); kept",
         "logon, administration program"},
        {T::Server, "procedure", "CreateDatabase", S::Built,
         "creates a new database (DataPath, DataName, DataType: a file in a folder, or on a database server "
         "(DataType 2) the database DataName on the server DataPath) with its structure, system rows and queries; "
         "the user named by User with the password UserInfo becomes its administrator; answers OK",
         "administration database page (New)"},
        {T::Server, "procedure", "CreateQELDatabase", S::Built,
         "creates the structure of a new database, or brings an older one up to date; answers OK",
         "logon (option 2), administration upgrade"},
        {T::Server, "procedure", "CreateQELSystem", S::Built,
         "adds the system rows that are missing; on a new database the user of the Connect becomes its "
         "administrator; answers OK",
         "logon (option 2), administration upgrade"},
        {T::Server, "procedure", "CreateQELQueries", S::Built, "creates the stored queries anew; answers OK",
         "logon (option 2), administration upgrade and user fields"},
        {T::Server, "procedure", "InitPlugins", S::Built, "plug-ins of the server start; there are none: True",
         "logon"},
        {T::Server, "procedure", "UpgradeStructure", S::Built,
         "upgrades an older database in one transaction (structure, system rows, stored queries, VersionNumber); "
         "SafetyCopy: a file database is copied there first and the copy recorded under Backup; answers OK",
         "administration upgrade"},
        {T::Server, "procedure", "Database_Exists", S::Built,
         "whether the database DataPath + DataName of DataType exists (a file with content; a database of that "
         "name on the server, User and UserInfo logging on); needs no connection",
         "administration new database"},
        {T::Server, "procedure", "DropDatabase", S::Built,
         "drops the database server's database DataPath + DataName as User (only its owner may): what a failed "
         "new database left",
         "administration new database"},

        // Named functions of the connection (RunFunction, and Execute with a function name)
        {T::Connection, "function", "Version", S::Built, "version text of the database engine", "problem report"},
        {T::Connection, "function", "IsMSDE", S::Built, "False: no desktop edition of a database server",
         "problem report"},
        {T::Connection, "function", "JournalMode", S::Built,
         "journal of an SQLite file in use: \"wal\" (readers never wait for a save), \"delete\" (a network file "
         "system, a read-only file, or WAL not yet possible); \"\" on a database server",
         "administration program (database page), support box"},
        {T::Connection, "function", "StorageNote", S::Built,
         "what the user should know about how the database is kept: why an SQLite file is not in WAL mode; \"\" "
         "when nothing is to be said",
         "logon (shown once), administration program"},
        {T::Connection, "function", "DBVersion", S::Built, "version text of the database structure",
         "support box, about box"},
        {T::Connection, "function", "BeginLog", S::Built,
         "starts an audit entry (item QELType) and a transaction level around the write that follows",
         "document model (save, delete, group deletion)"},
        {T::Connection, "function", "CommitLog", S::Built,
         "writes the audit entries of the rows written since BeginLog (items DocData, Description) in the same "
         "transaction, then commits that level",
         "document model"},
        {T::Connection, "function", "RollbackLog", S::Built, "drops the audit entry and rolls the level back",
         "document model"},
        {T::Connection, "function", "DBFlush", S::Built, "writes pending data; every write is already stored: True",
         "printing (print log)"},
        {T::Connection, "function", "RefreshCache", S::Built,
         "the server reads its cached options, rights and translations anew", "printing, functions menu"},
        {T::Connection, "function", "ResetOptions", S::Built, "the server reads its cached options anew",
         "record maintenance"},
        {T::Connection, "operation", "ResetAuditInfo", S::Built, "the server reads rights and auditing anew",
         "administration rights page"},
        {T::Connection, "operation", "Lock", S::Built,
         "locks the database (QELType Database): only administrators may connect; True when locked",
         "administration database page"},
        {T::Connection, "operation", "Unlock", S::Built, "lifts the lock; True when unlocked",
         "administration main window and database page"},
        {T::Connection, "operation", "LockInfo", S::Built, "True when the database is locked",
         "administration logon"},
        {T::Connection, "operation", "CopyDatabase", S::Built,
         "a consistent copy of the open database file at FileName (a new file), checked (unless CheckedByCaller) and "
         "without the users' session marks: OK or the problems found (administrators only; a database file only)",
         "administration backup"},
        {T::Connection, "operation", "EndSessions", S::Built,
         "ends the database server's sessions of the login of UserName on this database (administrators only); "
         "True when none is left, False with the reason in Error when the server does not let this login end "
         "them; True on a database file, which has no sessions of its own",
         "administration connected users"},
        {T::Connection, "operation", "RepairDatabase", S::Built,
         "repairs the database by the options Repair_Database: FixID, Backup, UpdateStoreBalance, "
         "EnableTableAccess, DeleteReportContents, Compact, UpdateStatistics and an integrity check",
         "administration repair and upgrade"},
        {T::Connection, "operation", "ExecuteSQLScript", S::Built,
         "runs the statements of the file FileName (administrators only)", "administration data import"},
        {T::Connection, "operation", "GetStoredProcText", S::NotApplicable,
         "the statement that creates a trigger (Name) on a database server; empty on SQLite",
         "archive (kind 2)"},
        {T::Connection, "operation", "Update_DCurBalance", S::Built,
         "rebuilds the current stock balances of one article (Field IDGRArticle), one store (IDDRStore) or all "
         "(no Field) through the server functions' stock work the program installed",
         "record maintenance, archive, repair"},
        {T::Connection, "operation", "CertifyPeriod", S::Built,
         "certifies the documents of an area (SystemName; Booking: the bookings) dealt before CloseDate, as the "
         "suite's own work that closed periods let pass (administrators only); the rows certified",
         "period closing (server functions)"},
        {T::Connection, "operation", "RecordBackup", S::Built,
         "records a backup (FileName, Kind, Finished in ISO 8601, now when missing) in QELBackupLog and as "
         "Backup/LastBackupTime and LastBackupFile (administrators only)",
         "administration backup, upgrade and logon"},
        {T::Connection, "operation", "LastBackup", S::Built,
         "the time of the newest backup recorded in QELBackupLog (Empty when none), its FileName, Kind and "
         "UserName in the params given",
         "administration logon"},

        // The connection's user object (Functions): checks and operations with a bag holding UserName
        {T::UserObject, "check", "IsAdmin", S::Built, "True when the user is an administrator",
         "administration logon and users page, options dialog, record deletion"},
        {T::UserObject, "check", "IsSysAdmin", S::Built, "True when the user is a system administrator",
         "administration logon and users page"},
        {T::UserObject, "check", "IsEnabled", S::Built, "True when the user may log on",
         "administration users page, options dialog"},
        {T::UserObject, "operation", "ChangePassword", S::Built,
         "the user's own password becomes Password (the logged-on user, or an administrator for anyone); "
         "True, or False with the reason in the item Error",
         "client password command"},
        {T::UserObject, "operation", "SetAdmin", S::Built, "sets the administrator flag (IsAdmin)",
         "administration users page"},
        {T::UserObject, "operation", "SetSysAdmin", S::Built, "sets the system administrator flag (IsAdmin)",
         "administration users page"},
        {T::UserObject, "operation", "Enable", S::Built, "the user may log on again", "administration users page"},
        {T::UserObject, "operation", "Disable", S::Built, "the user may no longer log on",
         "administration users page"},

        // Methods of record caches (CallMethod) and server functions of object types
        {T::RecordCache, "method", "PrepareFields", S::Built,
         "limits the cache to the fields of FieldList (an array or a text with commas); the key is always there",
         "data object, header"},
        {T::RecordCache, "method", "LinkedTableName", S::Built,
         "the object type a field path (Field) leads to: the linked type of a link, else the type holding the "
         "field; also in the item TableName",
         "search, header, filter values"},
        {T::RecordCache, "method", "LinkedFieldType", S::Built,
         "the type code of the field a path (Field) leads to (1000 a link, 0 none); also in the item FieldType",
         "search, grid, header"},
        {T::RecordCache, "method", "ParseFields", S::Built,
         "SelectQuery \"<<<n>>>condition\": the condition over link paths as one over the type's table and the "
         "tables its references lead to, joined under the aliases An, An+1, ... (LeftJoin: left joins); the "
         "joined tables in the item From",
         "rights filter as sub-query"},
        {T::RecordCache, "method", "GetLinkedTable", S::Built,
         "at most MaxLinkedRecords rows of the link fieldName of the current row, as the item LinkedTable",
         "rows browser of report forms"},
        {T::RecordCache, "method", "FillIndexInfo", S::Later, "fills the index kinds of the table descriptor",
         "administration tables page"},
        {T::RecordCache, "method", "AfterUpdate", S::Built,
         "follow-up work after a save; the cache needs none (the business updates come with their subsystems): True",
         "header, document sheet, grid"},
        {T::RecordCache, "method", "CloneRow", S::Built,
         "a copy of the current row (every written column but the key) placed below it; the cache stands on it "
         "and the answer is its bookmark",
         "grid"},
        {T::RecordCache, "method", "AggregateRecords", S::Built,
         "merges the records ID (1..n) into TargetID, deleting them with Delete, in one transaction: all or none; "
         "refused without the delete right and for system records; the reason in ErrText",
         "list window (merging register records)"},
        {T::RecordCache, "method", "GetBalance", S::Later, "balance of a cash desk or bank account on a date",
         "currency and balances"},
        {T::RecordCache, "method", "ComputeBalance", S::Later, "stored balances up to a date", "period closing"},
        {T::RecordCache, "method", "CountCost", S::Later, "recomputes article costs", "record maintenance"},
        {T::RecordCache, "method", "UpdateLanguageMapping", S::Built,
         "the server reads the translation table (QELLanguage) anew", "administration template updates"},
        {T::RecordCache, "function", "CloneDocument", S::Built,
         "a copy of a document with its rows, dated today, without number or states (Execute); answers the new ID",
         "list window (new by old)"},
        {T::RecordCache, "function", "ChangeFiscalYear", S::Built,
         "document series of a new fiscal year: each series ending within BeginDate..EndDate goes on from the day "
         "after its end to EndDate, from number 1 (Execute); answers how many were made",
         "administration options page"},
        {T::RecordCache, "function", "CreateConsignmD", S::Built,
         "a consignment note from a sales order or invoice: head, rows, link (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateReceiptD", S::Built,
         "a receipt from a purchase order or invoice: head, rows, link (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateSDInvoice", S::Built,
         "a sales invoice from a sales order or consignment note: head, rows, link (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreatePDInvoice", S::Built,
         "a purchase invoice from a purchase order or receipt: head, rows, link (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateCashInCome", S::Built,
         "a cash voucher paying a sales invoice (Amount, else its total) (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateBankInCome", S::Built,
         "a bank voucher paying a sales invoice (Amount, else its total) (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateCashOutGo", S::Built,
         "an outgoing cash voucher paying a purchase invoice (Amount, else its total) (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateBankOutGo", S::Built,
         "an outgoing bank voucher paying a purchase invoice (Amount, else its total) (Execute); answers the new ID",
         "sales completion, functions menu"},
        {T::RecordCache, "function", "CreateAPInvoice, CreateWDAccount, CreateWDHoldBack, CreateCDAmortizing",
         S::Later, "follow-up documents of the subsystems that have these types", "document sheet"},
        {T::RecordCache, "function", "EnterOneDoc, EnterDocuments, CertifyDoc, SetStateToEmpty, SetStateToFinished, "
                                     "ChangeDealState",
         S::Later, "booking and document states", "functions menu"},
    };
    // Entries come back in the order written above, grouped by target. The names of the params
    // items an operation reads or fills, such as Password and Error for ChangePassword, stand in
    // the meaning text alone; the compiler can't check them, so renaming an item means editing the
    // text here too.
    return table;
}

// Finds the description of a numbered property. Target and number together form the key, because a
// number has a meaning just within its target. For example, Target::Connection with
// connprop::Language gives the entry whose callers are "period closing, language change", while
// Target::Server with serverprop::Language gives a different entry that also lists the language
// codes. Passing the right number with the wrong target yields another property's entry or
// nullptr.
const PropertyInfo* findProperty(Target target, int number)
{
    // The loop variable has to be a reference: the address returned below must be that of the
    // entry inside the static table. With a copy per round, the pointer would dangle as soon as
    // the function returned. The scan is linear and stops at the first match, so if a target and
    // number were listed twice, the later entry would never be found. The first call also pays for
    // building the table.
    for (const PropertyInfo& p : propertyRegistry())
        if (p.target == target && p.number == number)
            return &p;
    // Reached when no entry has both the target and the number, including negative numbers or
    // numbers known just under another target. It means that the property is not described, which
    // differs from an entry with status Later: that one is found and returned. Callers must test
    // for nullptr before reading a field.
    return nullptr;
}

// Finds the description of a named operation, ignoring case, as script callers may spell a name in
// any way. "dbversion" with Target::Connection gives the DBVersion entry; the same text with
// Target::Server runs through the table and gives nullptr, since that name is listed under the
// connection. A found entry does not mean that the operation works: its status may be Later or
// NotApplicable, so callers that care have to look at the status as well.
const OperationInfo* findOperation(Target target, const QString& name)
{
    // The target is compared first, so the text comparison is skipped for entries of other
    // targets. QLatin1String wraps the stored literal without building a QString for each entry,
    // which requires the names in the table to stay within Latin-1. QString::compare looks at the
    // whole text and does not depend on the user's locale: "Lock" matches neither "LockInfo" nor
    // "Unlock", and surrounding blanks in the caller's name prevent a match.
    for (const OperationInfo& o : operationRegistry())
        if (o.target == target && name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0)
            return &o;
    // An empty or null name ends here too, because no entry has an empty name. As with
    // findProperty, nullptr means no description under this target and has to be tested before
    // use.
    return nullptr;
}

// Gives the property names as text together with their target and number, which the described
// table can't do: there the names are C++ constants, of which just the value remains after
// compiling. The content comes from the list macros and not from propertyRegistry, so a name added
// to a list shows up here at once but has no access, status or meaning until an entry is written
// above as well.
const std::vector<NamedNumber>& namedProperties()
{
    // The lambda is called on the spot, so the table can be filled in several steps and still be
    // const afterwards. C++ runs the initialiser of a local static once, even when several threads
    // arrive together: the others wait until it is finished. If it throws, for instance for lack
    // of memory, the table counts as not built and the next call tries again.
    static const std::vector<NamedNumber> table = [] {
        // Collects the rows in the order of the add calls below, so the result is grouped by
        // target and, within a target, follows the order of the list macro. Nothing is sorted and
        // duplicates are not dropped.
        std::vector<NamedNumber> out;
        // Tags a whole list with one target, so the list macros need not know about targets. The
        // parameter type is spelled out because a braced list has no type of its own and could not
        // be deduced for an auto parameter. The lambda captures out by reference and appends to
        // it, so it may be used just while out is alive, that is, inside the surrounding lambda.
        auto add = [&out](Target target, std::initializer_list<std::pair<const char*, int>> rows) {
            // The binding refers to pairs in a temporary array that is gone after the add call.
            // That does no harm: the names point to string literals, which live as long as the
            // program, and the numbers are copied into the new element.
            for (const auto& [name, number] : rows)
                out.push_back({target, name, number});
        };
// Turns one list entry into one braced pair. An entry (Sample, 7) becomes {"Sample", 7}, and add
// then appends {target, "Sample", 7}. The # operator takes the name exactly as written, even if
// some header defines a macro of that name. The comma at the end separates the entries; the one
// left after the last entry is allowed in a braced list. The macro is undefined after use so that
// it can't reach later code.
#define QEL_DS_PAIR(name, number) {#name, number},
        // The outer macro receives the name of the pair macro and applies it to its entries, so
        // the argument between the braces grows into the full list of pairs. A list without
        // entries would leave empty braces, and add would append nothing.
        add(Target::Server, {QEL_SERVER_PROPERTIES(QEL_DS_PAIR)});
        add(Target::Connection, {QEL_CONNECTION_PROPERTIES(QEL_DS_PAIR)});
        add(Target::RecordCache, {QEL_CACHE_PROPERTIES(QEL_DS_PAIR)});
        // Field descriptors and the fields of a cache need separate targets, since names such as
        // ListFilter and NewByOld occur for both. Without the target, a reader of the result could
        // not tell the two rows apart.
        add(Target::FieldDescriptor, {QEL_FIELD_DESCRIPTOR_PROPERTIES(QEL_DS_PAIR)});
        // There is no line for Target::UserObject: the user object has no numbered entries in
        // propertyRegistry and is reached by name, through namedOperations.
        add(Target::CacheField, {QEL_CACHE_FIELD_PROPERTIES(QEL_DS_PAIR)});
#undef QEL_DS_PAIR
        // Hands the finished vector over to the static table without copying its elements. The add
        // lambda still refers to out but is not called again, so nothing touches the vector after
        // this point.
        return out;
    }();
    return table;
}

// Gives the names of the callable members with their target and nothing more; kind, status and
// meaning have to be fetched with findOperation, using the target and name of a row. The rows come
// from list macros, so a new operation needs its line in the list as well as a described entry in
// operationRegistry, or that look-up returns nullptr.
const std::vector<NamedOperation>& namedOperations()
{
    static const std::vector<NamedOperation> table = [] {
        std::vector<NamedOperation> out;
        // Works like the helper in namedProperties, but a row consists of a name alone, so a plain
        // list of literals is enough and no pairs are needed.
        auto add = [&out](Target target, std::initializer_list<const char*> names) {
            for (const char* name : names)
                out.push_back({target, name});
        };
// Makes a quoted name with a comma from a list entry: (Sample) becomes "Sample", and add appends
// {target, "Sample"}. Quoting keeps the spelling and case of the list, which is what readers of
// the table see; findOperation accepts that spelling in any case.
#define QEL_DS_NAME(name) #name,
        add(Target::Server, {QEL_SERVER_PROCEDURES(QEL_DS_NAME)});
        add(Target::Connection, {QEL_CONNECTION_FUNCTIONS(QEL_DS_NAME)});
        add(Target::UserObject, {QEL_USER_OPERATIONS(QEL_DS_NAME)});
        // Methods and functions of record caches are kept in two lists but get the same target, so
        // the rows no longer tell which list they came from. The methods come first, then the
        // functions. A name present in both lists would appear twice here, while findOperation
        // would give one entry for it.
        add(Target::RecordCache, {QEL_CACHE_METHODS(QEL_DS_NAME)});
        add(Target::RecordCache, {QEL_CACHE_FUNCTIONS(QEL_DS_NAME)});
#undef QEL_DS_NAME
        return out;
    }();
    // The reference stays valid in the same way as those of the other tables, and the rows keep
    // the order of the calls above: server, connection, user object, record cache. Code that shows
    // or compares the names should not expect them to be alphabetical.
    return table;
}

}  // namespace qel::ds
