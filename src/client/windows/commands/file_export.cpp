#include "client/windows/commands/file_export.h"

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/qelgrid.h"
#include "client/windows/commands/handlers.h"
#include "components/dataserver/cache/record_cache.h"

namespace qel::wincmd {

namespace {

constexpr int kExportPlugIns = 3;   // plugInCheck: plug-ins that export
constexpr int kImportPlugIns = 4;   // plugInCheck: plug-ins that import

}  // namespace

bool runFileImport(CommandWindow& w)
{
    const DocObjectPtr doc = sheetDocOf(w);
    const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
    if (!data)
        return false;
    const auto& plugIns = documentHooks().plugInCheck;
    if (plugIns && plugIns(data->OType(), kImportPlugIns)) {
        // The type's import plug-ins (the plug-in host, not built yet).
        return false;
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
    if (plugIns && plugIns(data->OType(), kExportPlugIns)) {
        // The type's export plug-ins take the records here; the plug-in host
        // runs them (not built yet), so the command is not carried out.
        return false;
    }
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
