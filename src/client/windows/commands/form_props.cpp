// "cmdViewFormProps": the window hands its session, form descriptor and cell
// to the form properties dialog, then puts the filter and order the user
// chose on its data and the features on its layout.
#include "client/windows/commands/form_props.h"

#include "client/grid/qelgrid.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/filter_order.h"
#include "client/windows/commands/handlers.h"
#include "components/layout/cellinfo.h"

namespace qel::wincmd {

FormPropsDialog& formPropsDialog()
{
    // One instance serves the whole program, built on the first call. The reference returned is
    // also how a dialog gets installed: assigning to it replaces the function every window calls.
    static FormPropsDialog dialog;
    return dialog;
}

int formPropsMode(bool gridRows, bool clientCache, bool sheetTabs, int32_t curSheet, bool cellGiven)
{
    // The order of the tests decides: a list over a client cache gives 4 even when a cell came
    // with the command, while a list over another cache with a cell gives 5.
    if (gridRows && clientCache)
        return 4;
    // Sheet 0 or 1 falls through to the last line, so only sheets from 2 up give 2.
    if (sheetTabs && curSheet > 1)
        return 2;
    return cellGiven ? 5 : 1;
}

namespace {

bool isCellInfo(const Variant& v)
{
    return v.isObject() && v.toObject() && v.toObject()->typeName().compare(QLatin1String("Cellinfo"), Qt::CaseInsensitive) == 0;
}

ObjectPtr cellOf(CommandWindow& w)
{
    if (w.kindInfo().gridRows) {
        Variant answer;
        if (w.grid() && w.grid()->Execute(QStringLiteral("getActiveCell"), answer) && answer.isObject())
            return answer.toObject();
        return nullptr;
    }
    DocSheetApi* sheet = w.sheet();
    const Variant cell = sheet ? sheet->CurrentCellInfo() : Variant();
    return cell.isObject() ? cell.toObject() : nullptr;
}

}  // namespace

bool runFormProps(CommandWindow& w, Args& params)
{
    const FormPropsDialog& dialog = formPropsDialog();
    const DocObjectPtr doc = w.doc();
    if (!dialog || !doc)
        return false;
    // A single-sheet document window goes on even while its data is unstable.
    if (doc->UnStable() && (w.kindInfo().gridRows || w.kindInfo().sheetTabs))
        return false;
    const bool otherSheet = w.kindInfo().sheetTabs && w.curSheet() > 1;
    const DocObjectPtr formDoc = otherSheet ? sheetDocOf(w) : doc;
    FormPropsRequest request;
    request.session = doc->GData();
    request.info = formDoc ? formDoc->FInfo() : nullptr;
    if (!request.info)
        return false;
    // The multi-sheet window ignores a cell passed in and takes the current one, so mode 5 never
    // arises there.
    const bool cellGiven = !w.kindInfo().sheetTabs && !params.empty() && isCellInfo(params.front());
    const ds::CachePtr cache = cacheOf(w);
    const bool clientCache = cache && cache->typeName() == QLatin1String("QELObjCache");
    request.mode = formPropsMode(w.kindInfo().gridRows, clientCache, w.kindInfo().sheetTabs, w.curSheet(), cellGiven);
    request.cell = cellGiven ? params.front().toObject() : cellOf(w);
    // The ID comes from the window's own descriptor, not the sheet's that the dialog edits: form
    // 12 gives "MD.12", no descriptor "MD.0".
    if (request.mode == 2) {
        const FormInfoPtr windowInfo = doc->FInfo();
        request.context = QStringLiteral("MD.") + QString::number(windowInfo ? windowInfo->FormID() : 0);
    }

    const FormPropsOutcome outcome = dialog(request);
    if (!outcome.result)
        return false;
    // The flags combine: 0x21 applies the filter and takes over the report, but leaves the order
    // and layout alone.
    const bool filter = (outcome.flags & formprops::Filter) != 0;
    const bool order = (outcome.flags & formprops::Order) != 0;
    if (filter || order)
        applyFormFilterOrder(w, filter, order);
    if (outcome.flags & formprops::Features)
        w.applyFeatures();
    // The report chosen is what printing uses from now on.
    if (outcome.flags & formprops::Report) {
        // Read only after the dialog has returned, since the dialog writes its choice into this
        // shared descriptor.
        const int32_t report = request.info->reportInForce();
        // Both are the same object unless a sheet after the first is current; then window and
        // sheet each get the report.
        for (const DocObjectPtr& d : {doc, formDoc})
            if (d)
                d->DefaultReportID = report;
    }
    return true;
}

}  // namespace qel::wincmd
