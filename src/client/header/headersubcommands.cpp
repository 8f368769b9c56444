/*
 * Carries out the requests that reach a header by name. A name is looked up in one static table,
 * and the function found there is run with the header's context and a single Variant, which brings
 * the parameter in and, for the commands that answer something, takes the result out. The
 * functions keep no state of their own: they work on the context's record, layout cells, display
 * values and model. Where a command changes what is shown, the cells or the record are altered
 * first and the refresh or repaint comes last. Commands with a typed twin just forward to it, so
 * both ways behave alike.
 */
#include "client/header/headersubcommands.h"

#include "client/header/headercontext.h"
#include "client/header/headerlayout.h"
#include "client/header/headerscripting.h"

#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/header/headerconst.h"
#include "client/header/headerlinks.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace qel::header {

using layout::CellInfo;

namespace {
// Every cell of the layout (not only the shown ones).
template <typename F>
void forEachLayoutCell(const CellGrid& cells, F&& f)
{
    // Grid places without a cell are passed over, so f may use its pointer untested.
    for (int r = 0; r < cells.rows(); ++r)
        for (int c = 0; c < cells.cols(); ++c)
            if (const CellPtr cell = cells.at(r, c))
                f(cell);
}
}  // namespace

// Searched from the top ignoring case, so of two names that differ only in case the second would
// not be reached. The names tied to refused are known but answer false, whereas an unlisted name
// yields no handler at all.
const SubCommands::Entry SubCommands::table[] = {
    {"cmdBeforeNewByOld", &SubCommands::beforeNewByOld},
    {"cmdOnAddNew", &SubCommands::onAddNew},
    {"cmdEditCopyHeaderToHTML", &SubCommands::copyHtml},
    {"clearCacheAddNew", &SubCommands::clearCacheAddNewCmd},
    {"getActiveCell", &SubCommands::activeCell},
    {"GenLayoutScript", &SubCommands::refused},
    {"InitLayoutScript", &SubCommands::initLayoutScript},
    {"ExecuteLayoutScript", &SubCommands::executeLayoutScript},
    {"AddFirst", &SubCommands::addFirst},
    {"CloseLayoutScript", &SubCommands::refused},
    {"Show", &SubCommands::show},
    {"setCurrencyMode", &SubCommands::setCurrencyMode},
    {"setValueTexts", &SubCommands::setValueTexts},
    {"cmdDocCurrency", &SubCommands::docCurrency},
    {"getFilterBySel", &SubCommands::filterBySel},
    {"setFocusToFirst", &SubCommands::focusToFirst},
    {"setFocusToLast", &SubCommands::focusToLast},
    {"getFieldsList", &SubCommands::fieldsList},
    {"cmdRefreshLayout", &SubCommands::refreshLayout},
    {"getActiveObject", &SubCommands::activeObject},
    {"setBookmark", &SubCommands::setBookmark},
    {"ReloadCell", &SubCommands::reloadCell},
    {"setLanguage", &SubCommands::setLanguage},
    {"ForceEdit", &SubCommands::forceEdit},
    {"ClearHeaderData", &SubCommands::clearHeaderData},
    {"cmdNewCreditByOld", &SubCommands::newCreditByOld},
    {"cmdAttachPropH", &SubCommands::attachPropHandler},
    {"RestoreFocus", &SubCommands::restoreFocusCmd},
    {"allowForceEdit", &SubCommands::allowForceEdit},
};

SubCommands::Handler SubCommands::find(const QString& name)
{
    for (const Entry& e : table)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.run;
    return nullptr;
}

// Reads the shown texts and colours instead of the record, so the table matches what the user
// sees, row by row and including label cells.
QString SubCommands::copyAsHtml(const QELHeader& h)
{
    std::vector<std::vector<HtmlCell>> rows;
    for (int r = 0; r < h.displayRows(); ++r) {
        std::vector<HtmlCell> row;
        for (int c = 0; c < h.ColumnsNr(); ++c)
            row.push_back({h.shownText(r, c).trimmed(), h.backgroundAt(r, c), h.foregroundAt(r, c)});
        rows.push_back(std::move(row));
    }
    return headerHtml(rows);
}

bool SubCommands::beforeNewByOld(HeaderContext& ctx, Variant& v)
{
    ctx.newByOldMode = v.toText();
    return true;
}

bool SubCommands::onAddNew(HeaderContext& ctx, Variant&)
{
    ctx.scanRequiredFields();
    return true;
}

bool SubCommands::copyHtml(HeaderContext& ctx, Variant&)
{
    QGuiApplication::clipboard()->setText(copyAsHtml(ctx.face));
    return true;
}

bool SubCommands::clearCacheAddNewCmd(HeaderContext& ctx, Variant&)
{
    clearCacheAddNew(ctx);
    return true;
}

// Without a head record there is no flag to clear, and the command still counts as done.
void SubCommands::clearCacheAddNew(HeaderContext& ctx)
{
    if (const ds::CachePtr c = ctx.headCache())
        c->SetProp(ds::cacheprop::NewRow, Variant(false));
}

// The parameter is written only when there is a current cell; on false it is unchanged.
bool SubCommands::activeCell(HeaderContext& ctx, Variant& v)
{
    const CellPtr cell = ctx.face.CurrentCellInfo();
    if (!cell)
        return false;
    v = Variant(ObjectPtr(cell));
    return true;
}

bool SubCommands::refused(HeaderContext&, Variant&)
{
    return false;
}

bool SubCommands::initLayoutScript(HeaderContext& ctx, Variant& v)
{
    return ctx.scripting->initLayoutScript(v);
}

bool SubCommands::executeLayoutScript(HeaderContext& ctx, Variant& v)
{
    return ctx.scripting->executeLayoutScript(v);
}

bool SubCommands::addFirst(HeaderContext& ctx, Variant&)
{
    return ctx.face.AddFirst();
}

bool SubCommands::show(HeaderContext& ctx, Variant&)
{
    ctx.face.show();
    return true;
}

// The new mode has to be in the currency cells before RefreshData runs. The whole layout is
// visited, so cells that are not shown now have the right mode when they appear.
bool SubCommands::setCurrencyMode(HeaderContext& ctx, Variant&)
{
    const QString mode = ctx.doc->CurrencyMode();
    forEachLayoutCell(ctx.cells, [&](const CellPtr& cell) {
        if (cell->type() == celltype::Currency || cell->type() == celltype::RefCurrency)
            cell->setCurrencyView(mode);
    });
    ctx.face.RefreshData();
    return true;
}

// The parameter carries a list object whose Name says which cells it is for. A parameter that is
// no such list is passed over and still answered with true.
bool SubCommands::setValueTexts(HeaderContext& ctx, Variant& v)
{
    // The kind is tested before the object is taken out; the dynamic cast then gives null for an
    // object of another class.
    const auto items = v.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<layout::ValueItems>(v.toObject())
                                                         : nullptr;
    if (!items)
        return true;
    const QString field = items->text(layout::ValueItems::Name);
    forEachLayoutCell(ctx.cells, [&](const CellPtr& cell) {
        // There is no stop at the first match: a field placed twice in the layout gets the list in
        // both cells.
        if (cell->type() == celltype::Select && cell->expr().compare(field, Qt::CaseInsensitive) == 0)
            cell->setSlot(CellInfo::ListItems, v);
    });
    return true;
}

bool SubCommands::docCurrency(HeaderContext& ctx, Variant&)
{
    return ctx.face.ShowCurrency();
}

// A parameter left out, empty or null means an empty text. The same variable then takes the filter
// that was built.
bool SubCommands::filterBySel(HeaderContext& ctx, Variant& v)
{
    v = Variant(ctx.face.FilterBySel(v.isMissing() || v.isEmpty() || v.isNull() ? QString() : v.toText()));
    return true;
}

bool SubCommands::focusToFirst(HeaderContext& ctx, Variant&)
{
    focusFirst(ctx);
    return true;
}

// Only posted as a message here, so the selection has not yet moved when the command returns.
void SubCommands::focusFirst(HeaderContext& ctx)
{
    ctx.post(msg::SelectFirst);
}

bool SubCommands::focusToLast(HeaderContext& ctx, Variant&)
{
    focusLast(ctx);
    return true;
}

void SubCommands::focusLast(HeaderContext& ctx)
{
    // Coming back from the rows: the last cell a Tab would have left.
    if (const CellPtr last = ctx.face.LastCell())
        ctx.face.CellSelect(last->number(CellInfo::Row), last->number(CellInfo::Col));
    // Done even when there is no last cell. The reason tells Qt that the focus came in backwards.
    ctx.view->setFocus(Qt::BacktabFocusReason);
}

// Adds the header's fields to a list the caller may have started. "No,Date" with own fields
// "Amount," becomes "No,Date,Amount,", and the closing loop leaves "No,Date,Amount". Without a
// layout the answer is false and the parameter is unchanged.
bool SubCommands::fieldsList(HeaderContext& ctx, Variant& v)
{
    if (ctx.cells.empty())
        return false;
    QString list = v.isEmpty() || v.isNull() ? QString() : v.toText();
    const QString own = ctx.layoutWork->shownFieldsList();
    // A comma is needed only between two non-empty parts, otherwise the list would begin with one.
    if (!list.isEmpty() && !own.isEmpty())
        list += QLatin1Char(',');
    list += own;
    while (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    v = Variant(list);
    return true;
}

bool SubCommands::refreshLayout(HeaderContext& ctx, Variant&)
{
    ctx.layoutWork->refreshAll();
    return true;
}

// Without a head record the answer is Nothing, so the caller still receives an object value.
bool SubCommands::activeObject(HeaderContext& ctx, Variant& v)
{
    v = ctx.head ? Variant(ObjectPtr(ctx.head)) : Variant::nothing();
    return true;
}

bool SubCommands::setBookmark(HeaderContext& ctx, Variant& v)
{
    // Compared as texts: the record is read again only if the bookmark differs, while the repaint
    // below happens either way.
    if (v.toText() != ctx.doc->DataBKM.toText())
        ctx.face.Refresh(nullptr, v, Variant());
    ctx.model->changedAll();
    return true;
}

bool SubCommands::reloadCell(HeaderContext& ctx, Variant&)
{
    if (ctx.face.CurrentCellInfo())
        ctx.model->changed(ctx.face.currentRow(), ctx.face.currentCol());
    return true;
}

// The sheet sends it only where the forms are kept in several languages:
// the cells take the language and the shown labels are read again in it.
bool SubCommands::setLanguage(HeaderContext& ctx, Variant& v)
{
    // A parameter that gives no number counts as language 0.
    applyLanguage(ctx, int(v.toLongOr(0)));
    return true;
}

// The order matters: the cells take the language before their labels are read, and the column
// widths are fitted to the new labels after that. Without a layout there is nothing to do.
void SubCommands::applyLanguage(HeaderContext& ctx, int language)
{
    if (ctx.cells.empty())
        return;
    // In design or with all cells in view, labels marked invisible are on show too and must be
    // reread.
    const bool all = ctx.designOrViewAll();
    forEachLayoutCell(ctx.cells, [&](const CellPtr& cell) { cell->setLanguage(language); });
    for (int r = 0; r < ctx.face.displayRows(); ++r)
        for (int c = 0; c < ctx.face.ColumnsNr(); ++c)
            if (const CellPtr cell = ctx.face.aCells(r, c);
                cell && cell->type() == celltype::Label && (cell->visible() || all))
                ctx.display->setValue(r, c, Variant(ctx.layoutWork->labelOf(cell)));
    ctx.layoutWork->applyColumnWidths();   // the labels of the language may be longer
    // Without a head record only the labels change.
    if (ctx.headCache())
        ctx.face.RefreshData();
    ctx.model->changedAll();
}

bool SubCommands::forceEdit(HeaderContext& ctx, Variant&)
{
    // Set before the notice, so that a container looking at the document finds it already changed.
    ctx.doc->isChanged = true;
    ctx.doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
    ctx.model->changedAll();
    return true;
}

// Empties each shown cell in two places, the record's field and the display value; labels keep
// their text.
bool SubCommands::clearHeaderData(HeaderContext& ctx, Variant&)
{
    const ds::CachePtr cache = ctx.headCache();
    for (int r = 0; r < ctx.face.displayRows(); ++r)
        for (int c = 0; c < ctx.face.ColumnsNr(); ++c) {
            const CellPtr cell = ctx.face.aCells(r, c);
            if (!cell || cell->type() == celltype::Label)
                continue;
            const QString field = cell->text(CellInfo::FieldName);
            try {
                // A name with a dot, such as "Customer.Name", is not written to the record; only
                // its display is emptied.
                if (cache && !field.isEmpty() && !field.contains(QLatin1Char('.')))
                    cache->setField(field, Variant());
            } catch (const Error&) {
                qel::reportIgnoredError();
                // A field the record does not take keeps its value.
            }
            // Outside the try, so the display is emptied even when the record refuses the field.
            ctx.display->setValue(r, c, Variant());
        }
    if (cache)
        ctx.face.RefreshData();
    ctx.model->changedAll();
    return true;
}

// Prepares a credit from the document it is made for: the explanation names the source and the tax
// amount changes sign. Both records are needed; if either is absent nothing happens and the answer
// is still true.
bool SubCommands::newCreditByOld(HeaderContext& ctx, Variant&)
{
    const ds::CachePtr cache = ctx.headCache();
    const ds::CachePtr base = ctx.source ? ctx.source->Data() : nullptr;
    if (!cache || !base)
        return true;
    QString sourceNo, explanation;
    try {
        // Read in one try: if the second field is absent, the number already read is dropped as
        // well.
        sourceNo = base->Field(QStringLiteral("SourceDocNo")).toText();
        explanation = base->Field(QStringLiteral("Explanation")).toText();
    } catch (const Error&) {
        sourceNo.clear();   // a source without these fields gives empty texts
        explanation.clear();
    }
    // With source number 1001 and explanation "Tools" the field gets the credit wording followed
    // by 1001, and "Tools" on the next line.
    cache->setField(QStringLiteral("Explanation"),
                    Variant(UIStrings::GetUIString(textid::CreditToDocument) + sourceNo + QStringLiteral("\r\n")
                            + explanation));
    try {
        // 19 becomes -19. Running the command a second time on the same record would turn it back.
        cache->setField(QStringLiteral("Taxamount"), Variant(-cache->Field(QStringLiteral("Taxamount")).toDouble()));
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A record without a tax amount has none to turn.
    }
    return true;
}

bool SubCommands::attachPropHandler(HeaderContext& ctx, Variant&)
{
    // Binds only if the property handler serves something else at present, so a repeated call does
    // not rebind. The cast compares the layout-properties part of the header, the side by which
    // the handler knows it.
    if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&ctx.face))
        ctx.face.bindPropHandler();
    return true;
}

bool SubCommands::restoreFocusCmd(HeaderContext& ctx, Variant&)
{
    restoreFocus(ctx);
    return true;
}

// Sets no focus itself: it runs QELDoEvents and then asks the viewport to repaint.
void SubCommands::restoreFocus(HeaderContext& ctx)
{
    QELDoEvents();
    ctx.view->viewport()->update();
}

// The window that opened this header's form for a statement, list or budget
// link grants it the one "cmdBQForceEdit" it is to answer.
bool SubCommands::allowForceEdit(HeaderContext& ctx, Variant& v)
{
    ctx.links->grantForceEdit(v.toText());
    return true;
}

}  // namespace qel::header
