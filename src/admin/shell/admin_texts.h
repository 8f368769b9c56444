// The ids of the administration program's texts that its code names (the
// table itself is AdminUIStrings, src/shared/uistrings.h).
#pragma once

#include "shared/uistrings.h"

namespace qel::admin {

namespace admintext {
// The number is the key adminText looks up, so changing one changes the text shown. The constants
// are grouped by use, not sorted by number: look through the whole list before taking a number for
// a new text.
constexpr int OK = 3;
constexpr int Cancel = 4;
constexpr int Open = 7;
constexpr int OpenSql = 8;
constexpr int New = 9;
constexpr int ErrorMark = 47;
constexpr int CreateNewDatabase = 53;
constexpr int DatabaseExistsOverwrite = 54;
constexpr int DatabaseExists = 55;
constexpr int Deactivate = 10;
constexpr int AddUser = 13;
constexpr int DeleteUser = 14;
constexpr int Change = 15;
constexpr int Import = 16;
constexpr int Refresh = 20;
constexpr int TabDatabase = 23;
constexpr int TabUsers = 24;
constexpr int TabNavigator = 25;
constexpr int TabTables = 26;
constexpr int TabOptions = 29;
constexpr int TabExtras = 31;
constexpr int TabUserRights = 32;
constexpr int TabArchive = 33;
constexpr int Caption = 34;
constexpr int DatabaseBox = 36;
constexpr int UserBox = 37;
constexpr int Password = 38;
constexpr int Upgrade = 57;
constexpr int UpgradeFailed = 63;
constexpr int OpenWithoutUpgrade = 64;
constexpr int OpenedLimited = 65;
constexpr int LimitedSuffix = 66;
constexpr int QelAdministrator = 70;
constexpr int SqlAdministrator = 71;
constexpr int Name = 72;
constexpr int DefaultAllUsers = 75;
constexpr int LikeUser = 76;
constexpr int NoShortcuts = 78;
constexpr int NoOptions = 79;
constexpr int DatabaseAccess = 80;
constexpr int Options = 81;
constexpr int Shortcuts = 82;
constexpr int CreateUserRights = 83;
constexpr int UserExists = 84;
constexpr int DeleteUserQuestion = 85;
constexpr int NewPassword = 87;
constexpr int Active = 121;
constexpr int KindServer = 156;
constexpr int KindFile = 157;
constexpr int Disabled = 122;
constexpr int Enable = 123;
constexpr int Disable = 124;
constexpr int ActiveUsers = 125;
constexpr int Status = 128;
// Asked by closeDatabase when this program locked the database itself; a No leaves the lock and
// the closing goes on.
constexpr int UnlockQuestion = 210;
constexpr int StructureOutOfDate = 213;
constexpr int InvalidLogon = 216;
constexpr int NotAdministrator = 219;
constexpr int NotServerAdministrator = 220;
constexpr int PasswordsDiffer = 218;
constexpr int LastUser = 221;
constexpr int LastAdministrator = 222;
constexpr int CurrentUser = 223;
// The message box's captions.
constexpr int BoxAbort = 229;
// The box captions have ids of their own beside the general ones: Cancel is 4 but BoxCancel 230,
// Yes is 1 but BoxYes 236. adminMsgCaption uses this set.
constexpr int BoxCancel = 230;
constexpr int BoxHelp = 231;
constexpr int BoxIgnore = 232;
constexpr int BoxNo = 233;
constexpr int BoxOK = 234;
constexpr int BoxRetry = 235;
constexpr int BoxYes = 236;
constexpr int BoxReport = 237;
// The last of the captions that adminMsgCaption hands out; the caption kinds without an id here
// get an empty text.
constexpr int BoxDontDisplay = 238;
constexpr int PasswordChangeEverywhere = 267;
constexpr int Employee = 365;
constexpr int WebUser = 366;
constexpr int ExcludeSysAdmin = 367;
constexpr int IncludeSysAdmin = 368;
constexpr int Backup = 369;
constexpr int Restore = 370;
constexpr int Repair = 371;
constexpr int Lock = 372;
constexpr int Unlock = 373;
constexpr int DatabaseFrame = 374;
constexpr int MaintenanceFrame = 375;
constexpr int NoBackups = 383;
constexpr int NoRecentBackups = 384;
constexpr int NoRecentDailyBackups = 385;
constexpr int FileMissing = 386;
constexpr int LockFailed = 387;
constexpr int OpenedWithoutUpdates = 388;
// Texts beyond the numbered table.
constexpr int SwitchTwice = 1006;
constexpr int UnknownSwitch = 1007;
constexpr int SecondDatabase = 1008;
constexpr int PasswordOnCommandLine = 1009;
constexpr int PasswordFileUnreadable = 1010;
constexpr int PasswordFileOpen = 1011;
constexpr int CannotOpen = 1012;
constexpr int TabConnected = 1013;
// Shown by DatabaseInfoPage in place of OpenDatabase while no database is open.
constexpr int NoDatabaseOpen = 1014;
// Takes the database's display name as its one argument. Not to be confused with
// adminevent::OpenDatabase, which is a command's name and no text id.
constexpr int OpenDatabase = 1015;
constexpr int NameNeeded = 1016;
constexpr int PasswordNeeded = 1017;
constexpr int ChangeRefused = 1018;
// Told when the unlock at closing fails or throws; the database is closed all the same.
constexpr int UnlockFailed = 1019;
constexpr int DeactivateQuestion = 1020;
constexpr int SessionsNotEnded = 1021;
constexpr int FilterRefused = 1022;
constexpr int NavRightsUnchanged = 1036;
constexpr int NavRightsUnread = 1037;
// The database page.
constexpr int KindSqlite = 1040;
constexpr int KindPostgres = 1041;
constexpr int StructureNewer = 1042;
constexpr int UpgradeNotHere = 1043;
constexpr int DatabaseFiles = 1044;
constexpr int NotYetHere = 1045;
constexpr int KindType = 1046;
constexpr int SqlTitle = 1047;
constexpr int SqlStatement = 1048;
constexpr int SqlRun = 1049;
constexpr int SqlRowsChanged = 1050;
constexpr int SqlRowsShown = 1051;
constexpr int UpgradeUndone = 1052;
constexpr int CannotSetAside = 1053;
constexpr int ServerLoginTitle = 1054;
constexpr int ServerLoginReason = 1055;
constexpr int ServerLoginBox = 1056;
// Backup and restore.
constexpr int ConfirmCommand = 1100;
constexpr int RestoreInUse = 1101;
constexpr int RepairTitle = 376;
constexpr int Repaired = 378;
constexpr int RepairFailed = 379;
constexpr int NoBackupNoUpgrade = 67;
constexpr int NoBackupCannotUpgrade = 68;
// The id that the comment on OpenRequest::backupOverride refers to by its number.
constexpr int NoBackupUpgradeAnyway = 69;
// The tables page and the user-fields dialog.
constexpr int Export = 17;
constexpr int ClearAll = 21;
constexpr int SelectAll = 22;
constexpr int TablesColumn = 320;
constexpr int SystemName = 321;
constexpr int UserFieldsColumn = 322;
constexpr int UserFieldsClickToShow = 323;
constexpr int UserFieldsButton = 330;
constexpr int LinkedTable = 440;
constexpr int DatabaseField = 441;
constexpr int FieldName = 443;
constexpr int FieldLength = 444;
constexpr int FieldType = 445;
constexpr int FieldIndex = 446;
constexpr int DatabaseSpecific = 454;
constexpr int AddNewField = 455;
constexpr int EditField = 456;
constexpr int FieldExists = 458;
constexpr int CannotModifyStructure = 459;
constexpr int FieldNameNotAlphanumeric = 460;
constexpr int NewByOld = 462;
constexpr int CopyField = 463;
constexpr int DontCopyField = 464;
constexpr int UserFieldsImport = 465;
constexpr int UserFieldsExport = 466;
constexpr int FieldsDescription = 467;
constexpr int FieldsImportError = 468;
constexpr int NoFieldsToImport = 469;
constexpr int FieldsExportFinished = 346;
constexpr int FieldsImportFinished = 347;
constexpr int FileExistsOverwrite = 401;
constexpr int CannotWriteFile = 1401;
constexpr int FileLine = 1402;
constexpr int FieldTypeChangeAsk = 1400;
// The options page and its dates frame.
constexpr int Yes = 1;
constexpr int No = 2;
constexpr int Save = 5;
constexpr int RestoreOptions = 19;
// The title of the dates frame. The captions of its closing areas come from the same range but are
// written as plain numbers in closingAreas: 240, 244, 245 and 249 to 253 for the labels, 254 and
// 257 to 263 for the buttons.
constexpr int BaseDates = 239;
// Labels the begin of the unclosed year, whose two boxes are read-only.
constexpr int LastFiscalYearBegin = 246;
// Labels the begin of the following year, whose boxes can be typed in.
constexpr int NextFiscalYearBegin = 247;
// Serves both year rows of the dates frame, so its wording has to fit the unclosed year and the
// next one.
constexpr int FiscalYearEnd = 248;
// The caption of the button; the question it leads to is ChangeFiscalYearAsk.
constexpr int FiscalYearChange = 255;
// The caption of the button. NewFiscalYearAsk is its first question and NewFiscalYear the title of
// the box that asks for the end date.
constexpr int FiscalYearNew = 256;
constexpr int OtherOptions = 264;
constexpr int SystemOptions = 265;
constexpr int UserOptions = 266;
constexpr int SaveOptionsAsk = 271;
constexpr int SaveOptionsFailed = 272;
// The title of the box that asks for both dates of a first fiscal year.
constexpr int FiscalYearDates = 185;
constexpr int NewFiscalYear = 186;
// Used as the caption and also as the key under which the typed date is read back, so it must
// differ from EndDate in each language, or the two dates would share one key.
constexpr int BeginDate = 192;
// Told with the error's own description on the next line, so it has to read well as a heading.
constexpr int FiscalYearError = 187;
// A question, asked when documents are dated after the end of the new year; anything but Yes stops
// the step.
constexpr int DocumentNumbersOverwritten = 188;
// Told when the first closing area still has unbooked documents up to the chosen day; nothing is
// closed then.
constexpr int UnbookedDocuments = 189;
constexpr int OpenPayments = 190;
constexpr int NoAmortization = 191;
constexpr int EndDate = 193;
// Also a result: fiscal::newYearRefusal answers a text id or 0 for no refusal, and newFiscalYear
// compares it with this one to stop before asking for a date.
constexpr int ArchiveNotUpdated = 196;
constexpr int ChangeFiscalYearAsk = 268;
constexpr int NewFiscalYearAsk = 269;
// The start of a sentence: newFiscalYear adds the first and last day and a question mark, so the
// text needs none of its own.
constexpr int CreateNewFiscalYear = 270;
// Data packages and template updates.
constexpr int DataImport = 49;
constexpr int ErrorImportingData = 61;
constexpr int CorruptedImportFile = 217;
constexpr int PackageUnreadable = 1180;
constexpr int PackageUnsafeName = 1181;
constexpr int PackageLink = 1182;
constexpr int PackageTooLarge = 1183;
constexpr int PackageNotSigned = 1184;
constexpr int PackageUnknownKey = 1185;
constexpr int PackageBadSignature = 1186;
constexpr int PackageFileChanged = 1187;
constexpr int PackageFileMissing = 1188;
constexpr int PackageFileUnlisted = 1189;
constexpr int PackageNoDescriptor = 1190;
constexpr int PackageBadAction = 1191;
constexpr int PackageBadPosition = 1192;
constexpr int PackageDuplicatePosition = 1193;
constexpr int ImportUndone = 1194;
constexpr int ImportChoose = 1195;
constexpr int ImportFilter = 1196;
constexpr int ImportDone = 1197;
constexpr int UpdateNotApplied = 1198;
constexpr int ScriptFailedAt = 1199;
constexpr int UpdateNameNoDate = 1200;
}  // namespace admintext

// The text of an id in the program's language, "%s" filled in order.
inline QString adminText(int id, const QStringList& args = QStringList())
{
    // The language is the one set at the time of the call. A widget keeps the old text after a
    // change of language until its setLanguage fetches it again.
    return AdminUIStrings::GetUIString(id, args);
}

}  // namespace qel::admin
