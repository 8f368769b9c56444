/*
 * Turns a command name into the handler that a kind of window runs for it, and a handler back into
 * a name. Both directions read one constant table, whose rows carry a bit mask of the window kinds
 * they apply to. The first lookup by name expands that table into one hash per kind, and later
 * lookups only read the hashes. The reverse direction scans the table itself, so row order matters
 * to both.
 */
#include "client/windows/wincmdtable.h"

#include <QtCore/QHash>

namespace qel::wincmd {

namespace {

// Indexed by the numeric value of WindowKind without a range check, so the order here must follow
// the enum.
constexpr const char* kClassNames[] = {"MDI_Lst", "MDI_Dsh", "MDI_Doc"};
constexpr WindowKind kKindList[] = {WindowKind::List, WindowKind::Sheet, WindowKind::MultiSheet};

// Which kinds of window run a handler for a name.
constexpr unsigned kList = 1u << unsigned(WindowKind::List);
// One bit per kind: List is 1, Sheet 2 and MultiSheet 4, which makes kDocs 6 and kAll 7.
constexpr unsigned kSheet = 1u << unsigned(WindowKind::Sheet);
constexpr unsigned kMulti = 1u << unsigned(WindowKind::MultiSheet);
constexpr unsigned kDocs = kSheet | kMulti;
constexpr unsigned kAll = kList | kDocs;

struct DispatchRow {
    const char* name;
    unsigned kinds;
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
    {"cmdDataNewFromMenu", kList, Command::DataNew},
    {"cmdDataNewFromMenu", kDocs, Command::DataNewFromMenu},
    {"cmdDataNewByOld", kAll, Command::DataNewByOld},
    {"cmdDataSave", kAll, Command::DataSave},
    {"cmdDataSaveFast", kDocs, Command::DataSaveFast},
    {"cmdDataSaveEx", kAll, Command::DataSaveEx},
    {"cmdDataRevert", kAll, Command::DataRevert},
    {"cmdDataDelete", kAll, Command::DataDelete},
    {"cmdSaveDefaultData", kDocs, Command::SaveDefaultData},
    {"cmdDeleteDefaultData", kDocs, Command::DeleteDefaultData},
    {"cmdApplyDefaultData", kDocs, Command::ApplyDefaultData},
    {"cmdViewDocCur", kAll, Command::ViewDocCur},
    {"cmdViewBaseCur", kAll, Command::ViewBaseCur},
    {"cmdViewRefCur", kAll, Command::ViewRefCur},
    {"cmdDocCurrency", kDocs, Command::DocCurrency},
    {"cmd_PrevPane", kDocs, Command::PrevPane},
    {"cmd_NextPane", kDocs, Command::NextPane},
    {"cmd_PrevSheet", kAll, Command::PrevSheet},
    {"cmd_NextSheet", kAll, Command::NextSheet},
    {"cmdToolsScriptEditor", kAll, Command::ToolsScriptEditor},
    {"cmdToolsTestScripts", kAll, Command::ToolsTestScripts},
};

using DispatchMap = QHash<QString, Command>;

// One map per kind, keyed by the case-folded name.
const DispatchMap& dispatchMap(WindowKind kind)
{
    // Built once, on the first call. The vector has one slot per entry of kKindList and is indexed
    // by enum value, so the kinds must stay numbered from 0 without gaps.
    static const std::vector<DispatchMap> maps = [] {
        std::vector<DispatchMap> m(std::size(kKindList));
        for (WindowKind kind : kKindList)
            for (const DispatchRow& row : kDispatch) {
                const QString key = QString::fromLatin1(row.name).toCaseFolded();
                // An earlier row wins over a later one of the same name and kind. For
                // "cmdDataNewFromMenu" the masks do not overlap: List gets DataNew, the two sheet
                // kinds get DataNewFromMenu.
                if ((row.kinds & (1u << unsigned(kind))) && !m[size_t(kind)].contains(key))
                    m[size_t(kind)].insert(key, row.command);
            }
        return m;
    }();
    return maps[size_t(kind)];
}

}  // namespace

QString windowClassName(WindowKind kind)
{
    return QString::fromLatin1(kClassNames[size_t(kind)]);
}

std::optional<Command> commandOf(WindowKind kind, const QString& name)
{
    const DispatchMap& map = dispatchMap(kind);
    // Folded the same way as the stored keys; without this a name in different case would miss.
    const auto it = map.constFind(name.toCaseFolded());
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

QString commandName(Command command)
{
    // The first matching row gives the name, so ViewRefresh yields "cmdViewRefresh" and not
    // "cmdRefreshFromScript". A handler without a row yields an empty string.
    for (const DispatchRow& row : kDispatch)
        if (row.command == command)
            return QString::fromLatin1(row.name);
    return QString();
}

}  // namespace qel::wincmd
