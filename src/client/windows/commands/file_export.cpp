#include "client/windows/commands/file_export.h"

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/qelgrid.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/commands/execute.h"
#include "client/windows/datawindow.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/uistrings.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

namespace qel::wincmd {

namespace {

constexpr int kExportPlugIns = 3;   // plugInCheck: plug-ins that export
constexpr int kImportPlugIns = 4;   // plugInCheck: plug-ins that import
constexpr int kApplyToAll = 586;    // "No records selected. Apply to all?"

// The rows the user sees go to an export plug-in: the list window's
// selected rows (all after a Yes when none is selected), the document
// window's record. The plug-in may ask for the window to be read again.
bool exportThroughPlugIn(CommandWindow& w, const SDObjectPtr& data)
{
    clsPlugMan* man = clsPlugMan::program();
    const ds::CachePtr cache = data->Data();
    if (!man || !cache)
        return false;
    Variant selection;
    if (QELGrid* grid = w.kindInfo().gridRows ? w.grid() : nullptr) {
        const std::vector<Variant> selected = grid->SelBookmarks();
        if (selected.empty()) {
            if (QELMsgBox(UIStrings::GetUIString(kApplyToAll), msgstyle::YesNo | msgstyle::Question) != answer::Yes)
                return false;
        } else {
            selection = Variant(VariantArray::fromList(selected));
        }
    } else if (!cache->isBOF() && !cache->isEOF()) {
        selection = cache->Field(QStringLiteral("ID"));
    }
    const bool ran = man->Export(cache, selection);
    if (man->Flag() == QLatin1String("RefreshAll"))
        commandRegistry().Post(QStringLiteral("cmdViewRefreshAll"));
    else if (man->Flag() == QLatin1String("RefreshCurrent"))
        commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
    return ran;
}

// Every open list of the tables reads its rows again, so the new and
// changed rows of an import show without F5.
void readListsAgain(const QStringList& tables)
{
    std::vector<QPointer<DataWindow>> lists;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* window = qobject_cast<DataWindow*>(widget);
        if (!window || !window->kindInfo().gridRows || !window->docOB)
            continue;
        const SDObjectPtr data = window->docOB->DataOB();
        if (data && tables.contains(data->OType(), Qt::CaseInsensitive))
            lists.emplace_back(window);
    }
    for (const QPointer<DataWindow>& window : lists) {
        if (!window)
            continue;
        Args params{Variant::missing(), Variant::missing(), Variant::missing()};
        executeWindowCommand(*window, QStringLiteral("cmdViewRefreshAll"), params);
    }
}

}  // namespace

bool runFileImport(CommandWindow& w)
{
    const DocObjectPtr doc = sheetDocOf(w);
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    if (!data)
        return false;
    const auto& plugIns = documentHooks().plugInCheck;
    if (plugIns && plugIns(data->OType(), kImportPlugIns)) {
        // The type's import plug-ins write into the window's database.
        clsPlugMan* man = clsPlugMan::program();
        const ds::CachePtr cache = data->Data();
        if (!man || !cache || !man->Import(cache->Connection(), data->OType()))
            return false;
        w.refresh(data, cache->Bookmark());
        readListsAgain(man->ImportedTables());
        return true;
    }
    if (data->OType().compare(QLatin1String("QELForms"), Qt::CaseInsensitive) != 0)
        return false;
    doc->CommonImport();
    // The list shows the forms as they are now.
    const ds::CachePtr cache = data->Data();
    w.refresh(data, cache ? cache->Bookmark() : Variant());
    return true;
}

bool runFileExport(CommandWindow& w)
{
    const DocObjectPtr doc = sheetDocOf(w);
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    if (!data)
        return false;
    const auto& plugIns = documentHooks().plugInCheck;
    if (plugIns && plugIns(data->OType(), kExportPlugIns))
        return exportThroughPlugIn(w, data);
    // Only form definitions are exported by the program itself.
    if (data->OType().compare(QLatin1String("QELForms"), Qt::CaseInsensitive) != 0)
        return false;
    doc->prnSelBookmarks.reset();
    if (QELGrid* grid = w.kindInfo().gridRows ? w.grid() : nullptr) {
        std::vector<Variant> selected = grid->SelBookmarks();
        if (!selected.empty())
            doc->prnSelBookmarks = std::move(selected);
        doc->prnBookmark = grid->Bookmark();
    } else {
        const ds::CachePtr cache = data->Data();
        doc->prnBookmark = cache ? cache->Bookmark() : Variant::null();
    }
    doc->CommonExport();
    return true;
}

}  // namespace qel::wincmd
