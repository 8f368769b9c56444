// Names for the numbers and names of the registry (registry.h): every
// numbered property of the server, the connection, the record cache and the
// field descriptions, and every named procedure, function, operation and
// method, as a constant that C++ callers write instead of the number or the
// text. Scripts keep the numbers. What each one means is said once, in the
// registry; the registry test checks that every constant here has its entry
// there and every entry its constant.
//
// Each list is one X-macro, so that the constants and the tables the test
// walks (namedProperties, namedOperations in registry.h) come from the same
// lines.
#pragma once

#include <QtCore/QLatin1String>

namespace qel::ds {

// --- numbered properties: X(name, number) --------------------------------------------------------

#define QEL_SERVER_PROPERTIES(X) \
    X(ComputerName, -10)         \
    X(ProgramConnecting, -1479)  \
    X(Language, 5)               \
    X(EditSystemObjects, -3820)  \
    X(IsSysAdmin, 8)             \
    X(UseBooking, 9)             \
    X(ReloadOptions, -11)        \
    X(MayDesign, 20)             \
    X(DocumentCount, 30)

#define QEL_CONNECTION_PROPERTIES(X) \
    X(TransactionDepth, 5)           \
    X(Language, 8)                   \
    X(CleanedReportType, 9)          \
    X(ReportConnection, 11)          \
    X(Location, 12)                  \
    X(Callback, 14)

#define QEL_CACHE_PROPERTIES(X) \
    X(ReadOnly, 0)              \
    X(QueryWritable, 1)         \
    X(Save, 9)                  \
    X(FastSave, -59)            \
    X(AttachRows, 10)           \
    X(TypeName, 14)             \
    X(PercentPosition, 15)      \
    X(Deleted, 16)              \
    X(NewRow, 17)               \
    X(Proxy, 19)                \
    X(RowValid, 22)             \
    X(RowEdit, 23)              \
    X(MoveUp, 29)               \
    X(MoveDown, 30)             \
    X(HasSortNumber, 31)        \
    X(RefreshLinked, 33)        \
    X(LinkedRows, 35)           \
    X(LastError, 37)            \
    X(FollowUpSwitch, 38)       \
    X(AggregationTarget, 41)    \
    X(SaveTarget, 42)           \
    X(Position, 45)             \
    X(Requerying, 49)           \
    X(ExtraCondition, 50)       \
    X(RowCount, 52)             \
    X(RowLimit, 53)             \
    X(KeyStep, 54)              \
    X(ArchiveCondition, 56)     \
    X(CopiedRow, -57)           \
    X(KeepBookmark, -58)

#define QEL_FIELD_DESCRIPTOR_PROPERTIES(X) \
    X(New, 5)                              \
    X(Unlisted, 8)                         \
    X(ListFilter, 14)                      \
    X(Dropped, 19)                         \
    X(NewByOld, 20)

#define QEL_CACHE_FIELD_PROPERTIES(X) \
    X(PlainField, 5)                  \
    X(NotInPickers, 6)                \
    X(NotInPickersToo, 7)             \
    X(ListFilter, 14)                 \
    X(IsNumber, 15)                   \
    X(IsText, 16)                     \
    X(IsDate, 17)                     \
    X(NewByOld, 20)

#define QEL_DS_NUMBER_CONSTANT(name, number) name = (number),

namespace serverprop { enum : int { QEL_SERVER_PROPERTIES(QEL_DS_NUMBER_CONSTANT) }; }
namespace connprop { enum : int { QEL_CONNECTION_PROPERTIES(QEL_DS_NUMBER_CONSTANT) }; }
namespace cacheprop { enum : int { QEL_CACHE_PROPERTIES(QEL_DS_NUMBER_CONSTANT) }; }
namespace descprop { enum : int { QEL_FIELD_DESCRIPTOR_PROPERTIES(QEL_DS_NUMBER_CONSTANT) }; }
namespace fieldprop { enum : int { QEL_CACHE_FIELD_PROPERTIES(QEL_DS_NUMBER_CONSTANT) }; }

#undef QEL_DS_NUMBER_CONSTANT

// --- named procedures, functions, operations and methods: X(name) ------------------------------------

#define QEL_SERVER_PROCEDURES(X) \
    X(AppName)                   \
    X(CreateDatabase)            \
    X(CreateQELDatabase)         \
    X(CreateQELSystem)           \
    X(CreateQELQueries)          \
    X(InitPlugins)               \
    X(UpgradeStructure)          \
    X(Database_Exists)           \
    X(DropDatabase)

#define QEL_CONNECTION_FUNCTIONS(X) \
    X(Version)                      \
    X(IsMSDE)                       \
    X(JournalMode)                  \
    X(StorageNote)                  \
    X(DBVersion)                    \
    X(BeginLog)                     \
    X(CommitLog)                    \
    X(RollbackLog)                  \
    X(DBFlush)                      \
    X(RefreshCache)                 \
    X(ResetOptions)                 \
    X(ResetAuditInfo)               \
    X(Lock)                         \
    X(Unlock)                       \
    X(LockInfo)                     \
    X(EndSessions)                  \
    X(RepairDatabase)               \
    X(ExecuteSQLScript)             \
    X(GetStoredProcText)            \
    X(Update_DCurBalance)           \
    X(RecordBackup)                 \
    X(LastBackup)                   \
    X(CopyDatabase)                 \
    X(CertifyPeriod)

#define QEL_USER_OPERATIONS(X) \
    X(IsAdmin)                 \
    X(IsSysAdmin)              \
    X(IsEnabled)               \
    X(ChangePassword)          \
    X(SetAdmin)                \
    X(SetSysAdmin)             \
    X(Enable)                  \
    X(Disable)

#define QEL_CACHE_METHODS(X)  \
    X(PrepareFields)          \
    X(LinkedTableName)        \
    X(LinkedFieldType)        \
    X(ParseFields)            \
    X(GetLinkedTable)         \
    X(FillIndexInfo)          \
    X(AfterUpdate)            \
    X(CloneRow)               \
    X(AggregateRecords)       \
    X(GetBalance)             \
    X(ComputeBalance)         \
    X(CountCost)              \
    X(UpdateLanguageMapping)

// The server functions of the record cache's types (Execute).
#define QEL_CACHE_FUNCTIONS(X) \
    X(CloneDocument)           \
    X(ChangeFiscalYear)        \
    X(CreateConsignmD)         \
    X(CreateReceiptD)          \
    X(CreateSDInvoice)         \
    X(CreatePDInvoice)         \
    X(CreateCashInCome)        \
    X(CreateBankInCome)        \
    X(CreateCashOutGo)         \
    X(CreateBankOutGo)

#define QEL_DS_NAME_CONSTANT(name) inline constexpr QLatin1String name{#name};

namespace serverproc { QEL_SERVER_PROCEDURES(QEL_DS_NAME_CONSTANT) }
namespace connfunc { QEL_CONNECTION_FUNCTIONS(QEL_DS_NAME_CONSTANT) }
namespace userop { QEL_USER_OPERATIONS(QEL_DS_NAME_CONSTANT) }
namespace cachemethod { QEL_CACHE_METHODS(QEL_DS_NAME_CONSTANT) }
namespace cachefunc { QEL_CACHE_FUNCTIONS(QEL_DS_NAME_CONSTANT) }

#undef QEL_DS_NAME_CONSTANT

namespace serverproc {
// The procedures that make a new database's structure, in the order they run.
inline constexpr QLatin1String StructureProcedures[] = {CreateQELDatabase, CreateQELSystem, CreateQELQueries};
}

}  // namespace qel::ds
