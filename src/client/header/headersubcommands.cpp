#include "client/header/headersubcommands.h"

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
    for (int r = 0; r < cells.rows(); ++r)
        for (int c = 0; c < cells.cols(); ++c)
            if (const CellPtr cell = cells.at(r, c))
                f(cell);
}
}  // namespace

const SubCommands::Entry SubCommands::table[] = {
    {"cmdBeforeNewByOld", &SubCommands::beforeNewByOld},
    {"cmdOnAddNew", &SubCommands::onAddNew},
    {"cmdEditCopyHeaderToHTML", &SubCommands::copyHtml},
    {"clearCacheAddNew", &SubCommands::clearCacheAddNew},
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
    {"RestoreFocus", &SubCommands::restoreFocus},
    {"allowForceEdit", &SubCommands::allowForceEdit},
};

SubCommands::Handler SubCommands::find(const QString& name)
{
    for (const Entry& e : table)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.run;
    return nullptr;
}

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

bool SubCommands::beforeNewByOld(QELHeader& h, Variant& v)
{
    h.m_newByOldMode = v.toText();
    return true;
}

bool SubCommands::onAddNew(QELHeader& h, Variant&)
{
    h.ScanRequiredFields();
    return true;
}

bool SubCommands::copyHtml(QELHeader& h, Variant&)
{
    QGuiApplication::clipboard()->setText(copyAsHtml(h));
    return true;
}

bool SubCommands::clearCacheAddNew(QELHeader& h, Variant&)
{
    if (const ds::CachePtr c = h.headCache())
        c->SetProp(ds::cacheprop::NewRow, Variant(false));
    return true;
}

bool SubCommands::activeCell(QELHeader& h, Variant& v)
{
    const CellPtr cell = h.CurrentCellInfo();
    if (!cell)
        return false;
    v = Variant(ObjectPtr(cell));
    return true;
}

bool SubCommands::refused(QELHeader&, Variant&)
{
    return false;
}

bool SubCommands::initLayoutScript(QELHeader& h, Variant& v)
{
    return h.initLayoutScript(v);
}

bool SubCommands::executeLayoutScript(QELHeader& h, Variant& v)
{
    return h.executeLayoutScript(v);
}

bool SubCommands::addFirst(QELHeader& h, Variant&)
{
    return h.AddFirst();
}

bool SubCommands::show(QELHeader& h, Variant&)
{
    h.show();
    return true;
}

bool SubCommands::setCurrencyMode(QELHeader& h, Variant&)
{
    const QString mode = h.m_doc->CurrencyMode();
    forEachLayoutCell(h.m_cells, [&](const CellPtr& cell) {
        if (cell->type() == celltype::Currency || cell->type() == celltype::RefCurrency)
            cell->setCurrencyView(mode);
    });
    h.RefreshData();
    return true;
}

bool SubCommands::setValueTexts(QELHeader& h, Variant& v)
{
    const auto items = v.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<layout::ValueItems>(v.toObject())
                                                         : nullptr;
    if (!items)
        return true;
    const QString field = items->text(layout::ValueItems::Name);
    forEachLayoutCell(h.m_cells, [&](const CellPtr& cell) {
        if (cell->type() == celltype::Select && cell->expr().compare(field, Qt::CaseInsensitive) == 0)
            cell->setSlot(CellInfo::ListItems, v);
    });
    return true;
}

bool SubCommands::docCurrency(QELHeader& h, Variant&)
{
    return h.ShowCurrency();
}

bool SubCommands::filterBySel(QELHeader& h, Variant& v)
{
    v = Variant(h.FilterBySel(v.isMissing() || v.isEmpty() || v.isNull() ? QString() : v.toText()));
    return true;
}

bool SubCommands::focusToFirst(QELHeader& h, Variant&)
{
    h.postInternal(msg::SelectFirst);
    return true;
}

bool SubCommands::focusToLast(QELHeader& h, Variant&)
{
    // Coming back from the rows: the last cell a Tab would have left.
    if (const CellPtr last = h.LastCell())
        h.CellSelect(last->number(CellInfo::Row), last->number(CellInfo::Col));
    h.m_view->setFocus(Qt::BacktabFocusReason);
    return true;
}

bool SubCommands::fieldsList(QELHeader& h, Variant& v)
{
    if (h.m_cells.empty())
        return false;
    QString list = v.isEmpty() || v.isNull() ? QString() : v.toText();
    const QString own = h.ShownFieldsList();
    if (!list.isEmpty() && !own.isEmpty())
        list += QLatin1Char(',');
    list += own;
    while (list.endsWith(QLatin1Char(',')))
        list.chop(1);
    v = Variant(list);
    return true;
}

bool SubCommands::refreshLayout(QELHeader& h, Variant&)
{
    h.refreshLayoutCommand();
    return true;
}

bool SubCommands::activeObject(QELHeader& h, Variant& v)
{
    v = h.m_head ? Variant(ObjectPtr(h.m_head)) : Variant::nothing();
    return true;
}

bool SubCommands::setBookmark(QELHeader& h, Variant& v)
{
    if (v.toText() != h.m_doc->DataBKM.toText())
        h.Refresh(nullptr, v, Variant());
    h.m_model->changedAll();
    return true;
}

bool SubCommands::reloadCell(QELHeader& h, Variant&)
{
    if (h.CurrentCellInfo())
        h.m_model->changed(h.currentRow(), h.currentCol());
    return true;
}

// The sheet sends it only where the forms are kept in several languages:
// the cells take the language and the shown labels are read again in it.
bool SubCommands::setLanguage(QELHeader& h, Variant& v)
{
    if (h.m_cells.empty())
        return true;
    const int language = int(v.toLongOr(0));
    const bool all = h.designOrViewAll();
    forEachLayoutCell(h.m_cells, [&](const CellPtr& cell) { cell->setLanguage(language); });
    for (int r = 0; r < h.displayRows(); ++r)
        for (int c = 0; c < h.ColumnsNr(); ++c)
            if (const CellPtr cell = h.aCells(r, c);
                cell && cell->type() == celltype::Label && (cell->visible() || all))
                h.m_display->setValue(r, c, Variant(h.labelOf(cell)));
    h.applyColumnWidths();   // the labels of the language may be longer
    if (h.headCache())
        h.RefreshData();
    h.m_model->changedAll();
    return true;
}

bool SubCommands::forceEdit(QELHeader& h, Variant&)
{
    h.m_doc->isChanged = true;
    h.m_doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
    h.m_model->changedAll();
    return true;
}

bool SubCommands::clearHeaderData(QELHeader& h, Variant&)
{
    const ds::CachePtr cache = h.headCache();
    for (int r = 0; r < h.displayRows(); ++r)
        for (int c = 0; c < h.ColumnsNr(); ++c) {
            const CellPtr cell = h.aCells(r, c);
            if (!cell || cell->type() == celltype::Label)
                continue;
            const QString field = cell->text(CellInfo::FieldName);
            try {
                if (cache && !field.isEmpty() && !field.contains(QLatin1Char('.')))
                    cache->setField(field, Variant());
            } catch (const Error&) {
                // A field the record does not take keeps its value.
            }
            h.m_display->setValue(r, c, Variant());
        }
    if (cache)
        h.RefreshData();
    h.m_model->changedAll();
    return true;
}

bool SubCommands::newCreditByOld(QELHeader& h, Variant&)
{
    const ds::CachePtr cache = h.headCache();
    const ds::CachePtr base = h.m_source ? h.m_source->Data() : nullptr;
    if (!cache || !base)
        return true;
    QString sourceNo, explanation;
    try {
        sourceNo = base->Field(QStringLiteral("SourceDocNo")).toText();
        explanation = base->Field(QStringLiteral("Explanation")).toText();
    } catch (const Error&) {
        // A source without these fields gives empty texts.
    }
    cache->setField(QStringLiteral("Explanation"),
                    Variant(UIStrings::GetUIString(textid::CreditToDocument) + sourceNo + QStringLiteral("\r\n")
                            + explanation));
    try {
        cache->setField(QStringLiteral("Taxamount"), Variant(-cache->Field(QStringLiteral("Taxamount")).toDouble()));
    } catch (const Error&) {
        // A record without a tax amount has none to turn.
    }
    return true;
}

bool SubCommands::attachPropHandler(QELHeader& h, Variant&)
{
    if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&h))
        h.bindPropHandler();
    return true;
}

bool SubCommands::restoreFocus(QELHeader& h, Variant&)
{
    QELDoEvents();
    h.m_view->viewport()->update();
    return true;
}

// The window that opened this header's form for a statement, list or budget
// link grants it the one "cmdBQForceEdit" it is to answer.
bool SubCommands::allowForceEdit(QELHeader& h, Variant& v)
{
    h.m_links->grantForceEdit(v.toText());
    return true;
}

}  // namespace qel::header
