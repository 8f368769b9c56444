// The data windows' side of the functions menu: made before the document's
// scripts, shown while the window (or the sheet) is active.
#include "client/windows/datawindow.h"

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/registry_names.h"

namespace qel {

namespace window {

namespace {
const QString GenericType = QStringLiteral("GDocument");
}  // namespace

void initDocumentFunctions(QELDocObject& doc, int menuType)
{
    const SDObjectPtr data = doc.DataOB();
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (menuType != doc::funcmenu::None && cache && holdsDocuments(*cache))
        doc.isDocFunc = cache->TypeName().compare(GenericType, Qt::CaseInsensitive) != 0;
    doc.InitFuncMgr(menuType);
}

std::optional<bool> reportRowsPrintable(const ds::CachePtr& cache)
{
    if (!cache)
        return std::nullopt;
    std::optional<bool> printable;
    for (const ds::FieldDef& field : cache->fieldDefs()) {
        if (field.kind != ds::FieldKind::Link || (field.attributes & ds::fieldattr::Owned) == 0)
            continue;
        const ds::CachePtr rows = cache->linkCache(field.name);
        printable = rows && (rows->RecordCount() > 0 || rows->GetProp(ds::cacheprop::RowCount).toLongOr(0) > 0);
        if (*printable)
            break;
    }
    return printable;
}

void showDocumentFunctions(const DocObjectPtr& doc, bool visible)
{
    if (!doc)
        return;
    if (const std::shared_ptr<FunctionManager> menu = doc->FuncMgr())
        menu->setVisible(visible);
}

bool takesCommandFirst(const QString& command)
{
    return command.compare(QLatin1String("cmdToolsScriptEditor"), Qt::CaseInsensitive) == 0;
}

}  // namespace window

}  // namespace qel
