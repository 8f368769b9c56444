/*
 * Translates command names into Command values, separately for each kind of window, and back
 * again. A single table lists each name with the kinds it applies to; on first use it is expanded
 * into one hash per registered window kind, and lookups then read only those hashes. The way back
 * from a command to its name scans the table itself. Both directions depend on the order of the
 * rows: the first fitting row wins.
 */
#include "client/windows/commands/dispatch.h"

#include <QtCore/QHash>

#include <map>

namespace qel::wincmd {

namespace {

constexpr KindSet kAll = KindSet::All;
constexpr KindSet kGrid = KindSet::Grid;
constexpr KindSet kSheets = KindSet::Sheets;

struct DispatchRow {
    // Latin-1 text, matched without regard to case; commandName returns it exactly as spelled
    // here.
    const char* name;
    // The kinds this row serves. One name may have several rows with different sets, which is how
    // cmdDataNewFromMenu means DataNew in the list window and DataNewFromMenu in the sheet
    // windows.
    KindSet kinds;
    Command command;
};

// The dispatch table: the first row of a name for the window's kind decides.
constexpr DispatchRow kDispatch[] = {
    {"cmdDataTop", kAll, Command::DataTop},
    {"cmdDataPrev", kAll, Command::DataPrev},
    {"cmdDataNext", kAll, Command::DataNext},
    {"cmdDataBottom", kAll, Command::DataBottom},
    {"cmdViewRefresh", kAll, Command::ViewRefresh},
    {"cmdRefreshFromScript", kAll, Command::ViewRefresh},
    {"cmdViewRefreshAll", kAll, Command::ViewRefreshAll},
    {"cmdRefreshAllFromScript", kAll, Command::ViewRefreshAll},
    {"cmdToolsSavePosition", kAll, Command::ToolsSavePosition},
    {"cmdDataEdit", kAll, Command::DataEdit},
    {"cmdDataNew", kAll, Command::DataNew},
    // The list window starts an empty record from the menu command too.
    {"cmdDataNewFromMenu", kGrid, Command::DataNew},
    {"cmdDataNewFromMenu", kSheets, Command::DataNewFromMenu},
    {"cmdDataNewByOld", kAll, Command::DataNewByOld},
    {"cmdDataSave", kAll, Command::DataSave},
    {"cmdDataSaveFast", kSheets, Command::DataSaveFast},
    {"cmdDataSaveEx", kAll, Command::DataSaveEx},
    {"cmdDataRevert", kAll, Command::DataRevert},
    {"cmdDataDelete", kAll, Command::DataDelete},
    {"cmdSaveDefaultData", kSheets, Command::SaveDefaultData},
    {"cmdDeleteDefaultData", kSheets, Command::DeleteDefaultData},
    {"cmdApplyDefaultData", kSheets, Command::ApplyDefaultData},
    {"cmdViewDocCur", kAll, Command::ViewDocCur},
    {"cmdViewBaseCur", kAll, Command::ViewBaseCur},
    {"cmdViewRefCur", kAll, Command::ViewRefCur},
    {"cmdDocCurrency", kSheets, Command::DocCurrency},
    {"cmd_PrevPane", kSheets, Command::PrevPane},
    {"cmd_NextPane", kSheets, Command::NextPane},
    {"cmd_PrevSheet", kAll, Command::PrevSheet},
    {"cmd_NextSheet", kAll, Command::NextSheet},
    {"cmdToolsScriptEditor", kAll, Command::ToolsScriptEditor},
    {"cmdToolsTestScripts", kAll, Command::ToolsTestScripts},
    {"cmdDataAggregate", kGrid, Command::DataAggregate},
    {"cmd_ExtDevice", KindSet::OneSheet, Command::ExtDevice},
    {"cmdViewLog", kAll, Command::ViewLog},
    {"cmdViewPayments", kAll, Command::ViewPayments},
    {"cmdViewRelDocs", kAll, Command::ViewRelDocs},
    {"cmdViewLastPurchase", kAll, Command::ViewLastPurchase},
    {"cmdViewOrderedArticles", kAll, Command::ViewOrderedArticles},
    {"cmdViewArticleInfo", kAll, Command::ViewArticleInfo},
    {"cmdViewBookingInfo", kAll, Command::ViewBookingInfo},
    {"cmdViewCreditDefaults", kAll, Command::ViewCreditDefaults},
    {"cmdViewToolTips", kAll, Command::ViewToolTips},
    {"cmdDocShowPBalance", kAll, Command::DocShowPBalance},
    {"cmdDocShowPDebt", kAll, Command::DocShowPDebt},
    {"ShowGRCompanyInfo", KindSet::OneSheet, Command::ShowGRCompanyInfo},
    {"cmdFilterBySel", kAll, Command::FilterBySel},
    {"cmdExFilterBySel", kAll, Command::ExFilterBySel},
    {"cmdFilterUndo", kAll, Command::FilterUndo},
    {"cmdFilterRemove", kAll, Command::FilterRemove},
    {"cmdDataOrder", kAll, Command::DataOrder},
    {"cmdDataOrderRemove", kAll, Command::DataOrderRemove},
    {"cmdEditSelectAll", kAll, Command::EditSelectAll},
    {"cmdEditFind", kAll, Command::EditFind},
    {"cmdEditFindNext", kAll, Command::EditFindNext},
    {"cmdFindRowByID", kGrid, Command::FindRowByID},
    {"cmdEditFindLocal", kSheets, Command::EditFindLocal},
    {"cmdEditFindNextLocal", kSheets, Command::EditFindNextLocal},
    {"cmdRowFilterBySel", kSheets, Command::RowFilterBySel},
    {"cmdExRowFilterBySel", kSheets, Command::ExRowFilterBySel},
    {"cmdCalculateReport", kSheets, Command::CalculateReport},
    {"cmdModifyReport", kAll, Command::ModifyReport},
    {"cmdChangeReport", kAll, Command::ChangeReport},
    {"cmdImportParameters", kSheets, Command::ImportParameters},
    {"cmdFilePrint", kAll, Command::FilePrint},
    {"cmdFilePreview", kAll, Command::FilePreview},
    {"cmdFilePrintFast", kAll, Command::FilePrintFast},
    {"cmdFilePreviewEx", kAll, Command::FilePreviewEx},
    {"cmdFileExport", kAll, Command::FileExport},
    {"cmdFileImport", kAll, Command::FileImport},
    {"cmdFileMassMail", kAll, Command::FileMassMail},
    {"cmdViewFormProps", kAll, Command::ViewFormProps},
};

using DispatchMap = QHash<QString, Command>;

// One map per kind, keyed by the case-folded name.
const DispatchMap& dispatchMap(WindowKind kind)
{
    // A local static is initialized once, even with several threads calling, and is const
    // afterwards, so later lookups need no lock. Changes to the registry after the first call
    // would not show up here.
    static const std::map<WindowKind, DispatchMap> maps = [] {
        std::map<WindowKind, DispatchMap> m;
        for (const WindowKindInfo& info : windowKinds()) {
            // operator[] creates the entry, so a registered kind has a map even if no row fits it.
            DispatchMap& map = m[info.windowClass];
            for (const DispatchRow& row : kDispatch) {
                // The key must be folded the same way as in commandOf, or names with capitals
                // would never be found.
                const QString key = QString::fromLatin1(row.name).toCaseFolded();
                // QHash::insert replaces an existing value, so the contains test is what lets the
                // earlier row win when two rows of one name fit the same kind.
                if (info.in(row.kinds) && !map.contains(key))
                    map.insert(key, row.command);
            }
        }
        return m;
    }();
    // Static, because the function returns a reference: a kind missing from the registry gets this
    // empty map, which outlives the call.
    static const DispatchMap none;
    const auto it = maps.find(kind);
    return it == maps.end() ? none : it->second;
}

}  // namespace

QString windowClassName(WindowKind kind)
{
    return QString::fromLatin1(windowKind(kind).className);
}

// An unknown name and a name that exists only for other kinds give the same nullopt. For example,
// "CMDFINDROWBYID" folds to "cmdfindrowbyid" and yields FindRowByID in the list window, but
// nothing in a sheet window, as its only row is for the grid.
std::optional<Command> commandOf(WindowKind kind, const QString& name)
{
    const DispatchMap& map = dispatchMap(kind);
    const auto it = map.constFind(name.toCaseFolded());
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

// Where several names share a command, the first row gives the name: ViewRefresh returns
// "cmdViewRefresh", not "cmdRefreshFromScript", and DataNew returns "cmdDataNew". Putting an alias
// above the main name would change the answer. The kind is not considered, so the name need not
// lead back to the same command in every window: "cmdDataNewFromMenu" gives DataNew in the list
// window.
QString commandName(Command command)
{
    for (const DispatchRow& row : kDispatch)
        if (row.command == command)
            return QString::fromLatin1(row.name);
    // A command without a row in the table has no name, and the caller gets an empty string.
    return QString();
}

}  // namespace qel::wincmd
