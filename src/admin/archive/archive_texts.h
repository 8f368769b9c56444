// The ids of the archive page's texts (the table is AdminUIStrings).
#pragma once

namespace qel::admin::archivetext {
// These numbers are looked up as they stand, so a constant changed here needs its row in the text
// table changed with it. No number is given to two constants in this list; a repeated one would
// show the same text for both.
constexpr int JournalLabel = 240;
constexpr int DocumentsLog = 241;
constexpr int RegistersLog = 242;
constexpr int EventLog = 243;
constexpr int BankAndCash = 244;
constexpr int StoreLabel = 251;
constexpr int CapitalAssets = 252;
constexpr int WagesLabel = 253;
constexpr int Archiving = 273;
constexpr int DeleteRecords = 274;
constexpr int Location = 275;
constexpr int CanDeleteTo = 276;
constexpr int LastArchived = 277;
constexpr int PurchaseOrders = 278;
constexpr int SalesOrders = 279;
constexpr int Create = 280;
constexpr int Change = 281;
constexpr int Update = 282;
constexpr int DeleteButton = 283;
constexpr int CreateQuestion = 284;
constexpr int ChangeQuestion = 285;
constexpr int LocationNotValid = 286;
constexpr int Creating = 287;
constexpr int CreateFailed = 288;
constexpr int Created = 289;
// The numbers jump from 289 to 302 here and pass over 308 further down, so an id can't be worked
// out by counting from its neighbour.
constexpr int UpdateQuestion = 302;
constexpr int Updating = 303;
constexpr int Updated = 304;
constexpr int UpdateFailed = 305;
constexpr int StructureOutOfDate = 306;
constexpr int CheckingStructure = 307;
constexpr int InsertingRecords = 309;
constexpr int Closing = 310;
// This program's own texts of the archive.
constexpr int AssetsKept = 1630;
constexpr int NotThisArchive = 1631;
constexpr int FailedAtTable = 1632;
constexpr int ColumnsKept = 1633;
constexpr int ServerArchiveLater = 1634;
constexpr int Cancelled = 1635;
// 2170 stands between 1635 and 1636: check a new id against the whole list, not just against the
// line above it.
constexpr int DeletionCancelled = 2170;
constexpr int FileExists = 1636;
constexpr int ArchiveLacksRows = 1637;
constexpr int RouteMissing = 1800;
constexpr int RouteBySuperuser = 1850;
constexpr int LoginForArchive = 1851;
constexpr int LoginToCreateArchive = 1852;
// The 1820 pair comes after 1852, so the last line of a group doesn't hold the highest number in
// use.
constexpr int StockNotClosed = 1820;
constexpr int StockNeverClosed = 1821;
// What each deletion category would delete, and why nothing.
constexpr int NeedsYears = 1870;
// From 1870 to 1882 the numbers run without a gap.
constexpr int NeedsArchive = 1871;
constexpr int Qualifying = 1872;
constexpr int NoneDated = 1873;
constexpr int NoneFinal = 1874;
constexpr int NonePaidOut = 1875;
constexpr int StoreOpenFrom = 1876;
constexpr int StoreNeverClosed = 1877;
constexpr int NoneLogEntries = 1878;
constexpr int NoneVouchers = 1879;
constexpr int TypeDateBefore = 1880;
constexpr int BeforeLastDeletion = 1881;
constexpr int CategoryKept = 1882;
}  // namespace qel::admin::archivetext
