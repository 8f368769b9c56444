// The header's named sub-commands (IQELDoc.Execute) and the commands it is
// a target of (IQELCommands.Execute): link answers, the view-all-fields
// switch, the statement link.
#include "components/dataserver/core/registry_names.h"
#include "client/header/qelheader.h"

#include "client/data/dataglobals.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/header/headerconst.h"
#include "client/header/headerview.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace qel {

using header::CellPtr;
using layout::CellInfo;

namespace {
bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
}  // namespace

bool QELHeader::Execute(const QString& command, Variant& param)
{
    using Handler = bool (*)(QELHeader&, Variant&);
    struct SubCommand {
        const char* name;
        Handler run;
    };
    static const SubCommand table[] = {
        {"cmdBeforeNewByOld", [](QELHeader& h, Variant& v) { h.m_newByOldMode = v.toText(); return true; }},
        {"cmdOnAddNew", [](QELHeader& h, Variant&) { h.ScanRequiredFields(); return true; }},
        {"cmdEditCopyHeaderToHTML",
         [](QELHeader& h, Variant&) {
             QGuiApplication::clipboard()->setText(h.copyAsHtml());
             return true;
         }},
        {"clearCacheAddNew",
         [](QELHeader& h, Variant&) {
             if (const ds::CachePtr c = h.headCache())
                 c->SetProp(ds::cacheprop::NewRow, Variant(false));
             return true;
         }},
        {"getActiveCell",
         [](QELHeader& h, Variant& v) {
             const CellPtr cell = h.CurrentCellInfo();
             if (!cell)
                 return false;
             v = Variant(ObjectPtr(cell));
             return true;
         }},
        {"GenLayoutScript", [](QELHeader&, Variant&) { return false; }},
        {"InitLayoutScript", [](QELHeader& h, Variant& v) { return h.initLayoutScript(v); }},
        {"ExecuteLayoutScript", [](QELHeader& h, Variant& v) { return h.executeLayoutScript(v); }},
        {"AddFirst", [](QELHeader& h, Variant&) { return h.AddFirst(); }},
        {"CloseLayoutScript", [](QELHeader&, Variant&) { return false; }},
        {"Show",
         [](QELHeader& h, Variant&) {
             h.show();
             return true;
         }},
        {"setCurrencyMode",
         [](QELHeader& h, Variant&) {
             const QString mode = h.m_doc->CurrencyMode();
             for (int r = 0; r < h.m_cells.rows(); ++r)
                 for (int c = 0; c < h.m_cells.cols(); ++c)
                     if (const CellPtr cell = h.m_cells.at(r, c);
                         cell && (cell->type() == celltype::Currency || cell->type() == celltype::RefCurrency))
                         cell->setCurrencyView(mode);
             h.RefreshData();
             return true;
         }},
        {"setValueTexts",
         [](QELHeader& h, Variant& v) {
             const auto items = v.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<layout::ValueItems>(v.toObject()) : nullptr;
             if (!items)
                 return true;
             const QString field = items->text(layout::ValueItems::Name);
             for (int r = 0; r < h.m_cells.rows(); ++r)
                 for (int c = 0; c < h.m_cells.cols(); ++c)
                     if (const CellPtr cell = h.m_cells.at(r, c);
                         cell && cell->type() == celltype::Select && cell->expr().compare(field, Qt::CaseInsensitive) == 0)
                         cell->setSlot(CellInfo::ListItems, v);
             return true;
         }},
        {"cmdDocCurrency", [](QELHeader& h, Variant&) { return h.ShowCurrency(); }},
        {"getFilterBySel",
         [](QELHeader& h, Variant& v) {
             v = Variant(h.FilterBySel(v.isMissing() || v.isEmpty() || v.isNull() ? QString() : v.toText()));
             return true;
         }},
        {"setFocusToFirst",
         [](QELHeader& h, Variant&) {
             h.postInternal(header::msg::SelectFirst);
             return true;
         }},
        {"setFocusToLast",
         [](QELHeader& h, Variant&) {
             // Coming back from the rows: the last cell a Tab would have left.
             if (const header::CellPtr last = h.LastCell())
                 h.CellSelect(last->number(CellInfo::Row), last->number(CellInfo::Col));
             h.m_view->setFocus(Qt::BacktabFocusReason);
             return true;
         }},
        {"getFieldsList",
         [](QELHeader& h, Variant& v) {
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
         }},
        {"cmdRefreshLayout",
         [](QELHeader& h, Variant&) {
             h.refreshLayoutCommand();
             return true;
         }},
        {"getActiveObject",
         [](QELHeader& h, Variant& v) {
             v = h.m_head ? Variant(ObjectPtr(h.m_head)) : Variant::nothing();
             return true;
         }},
        {"setBookmark",
         [](QELHeader& h, Variant& v) {
             if (v.toText() != h.m_doc->DataBKM.toText())
                 h.Refresh(nullptr, v, Variant());
             h.m_model->changedAll();
             return true;
         }},
        {"ReloadCell",
         [](QELHeader& h, Variant&) {
             if (h.CurrentCellInfo())
                 h.m_model->changed(h.currentRow(), h.currentCol());
             return true;
         }},
        // The sheet sends it only where the forms are kept in several
        // languages: the cells take the language and the shown labels are
        // read again in it.
        {"setLanguage",
         [](QELHeader& h, Variant& v) {
             if (h.m_cells.empty())
                 return true;
             const int language = int(v.toLongOr(0));
             const bool all = h.designOrViewAll();
             for (int r = 0; r < h.m_cells.rows(); ++r)
                 for (int c = 0; c < h.m_cells.cols(); ++c)
                     if (const CellPtr cell = h.m_cells.at(r, c))
                         cell->setLanguage(language);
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
         }},
        {"ForceEdit",
         [](QELHeader& h, Variant&) {
             h.m_doc->isChanged = true;
             h.m_doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
             h.m_model->changedAll();
             return true;
         }},
        {"ClearHeaderData",
         [](QELHeader& h, Variant&) {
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
         }},
        {"cmdNewCreditByOld",
         [](QELHeader& h, Variant&) {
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
                             Variant(UIStrings::GetUIString(header::textid::CreditToDocument) + sourceNo
                                     + QStringLiteral("\r\n") + explanation));
             try {
                 cache->setField(QStringLiteral("Taxamount"),
                                 Variant(-cache->Field(QStringLiteral("Taxamount")).toDouble()));
             } catch (const Error&) {
                 // A record without a tax amount has none to turn.
             }
             return true;
         }},
        {"cmdAttachPropH",
         [](QELHeader& h, Variant&) {
             if (PropHandler::instance().OB() != static_cast<ILayoutProps*>(&h))
                 h.bindPropHandler();
             return true;
         }},
        {"RestoreFocus",
         [](QELHeader& h, Variant&) {
             QELDoEvents();
             h.m_view->viewport()->update();
             return true;
         }},
        // The window that opened this header's form for a statement, list or
        // budget link grants it the one "cmdBQForceEdit" it is to answer.
        {"allowForceEdit",
         [](QELHeader& h, Variant& v) {
             h.m_forceEditGrant = v.toText();
             return true;
         }},
    };
    Proc p(m_bug, QStringLiteral("QELHeader.IQELDoc_Execute"));
    return p.run(false, [&] {
        for (const SubCommand& s : table)
            if (command.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
                return s.run(*this, param);
        return false;
    });
}

bool QELHeader::Execute(const QString& command, Args& params)
{
    Proc p(m_bug, QStringLiteral("QELHeader.IQELCommands_Execute"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!m_linkSuffix.isEmpty() && m_waitSelect && command.compare(linkCommand(false), Qt::CaseInsensitive) == 0)
            return selectAnswer(params);
        if (!m_linkSuffix.isEmpty() && m_waitMLink && command.compare(linkCommand(true), Qt::CaseInsensitive) == 0)
            return multiLinkAnswer(params);
        if (same(command, "icmdToggleTetrisMode")) {
            refreshLayoutCommand();
            return false;
        }
        if (same(command, "icmdRefetch")) {
            m_model->changedAll();
            return false;
        }
        if (same(command, "cmdBQForceEdit"))
            return forceEditAnswer(params);
        return false;
    });
}

bool QELHeader::selectAnswer(Args& params)
{
    const CellPtr cell = m_linkCell;
    dropLinkWait();
    const auto param = [&params](std::size_t i) { return i < params.size() ? params[i] : Variant(); };
    if (param(2).isTrue() || !cell) {
        m_linkChosen = false;
        return true;
    }
    m_linkId = param(0).toLongOr(0);
    m_linkText = param(1).isMissing() ? QString() : param(1).toText();
    m_linkChosen = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_linkChosen};
    const ds::CachePtr cache = headCache();
    if (!cache || !Editable())
        return true;
    const QString expr = cell->expr();
    const int dot = expr.indexOf(QLatin1Char('.'), 1);
    QString field = expr;
    Variant value = Variant(m_linkText);
    if (dot > 0) {
        field = linkIdField(expr);
        value = Variant(int(m_linkId));
    } else if (cell->editKind() == celltype::CsvList && !cell->text(CellInfo::ListShowTable).isEmpty()) {
        const QString save = cell->text(CellInfo::ListSave);
        if (!save.isEmpty() && save.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0) {
            const DataGlobalsPtr g = m_doc->GData();
            if (!g)
                return true;
            value = Variant(g->TranslateList(m_linkText, cell->text(CellInfo::ListShowTable), QStringLiteral("ID"), save));
        }
    } else if (!cellvalue::ValidateCellValue(*cell, value)) {
        return true;
    }
    cache->setField(field, value);
    announce();
    if (cell->editKind() == celltype::CsvList)
        validateCell(cell);
    RefreshData(dot > 0 ? expr.left(dot + 1) : expr);
    return true;
}

bool QELHeader::multiLinkAnswer(Args& params)
{
    const CellPtr cell = m_linkCell;
    dropLinkWait();
    m_view->setEnabled(true);
    const Variant changed = params.empty() ? Variant() : params[0];
    if (cell && !changed.isEmpty() && !changed.isMissing() && !changed.isNull()) {
        const QString expr = cell->expr();
        if (changed.isTrue()) {
            announce();
            RefreshData(expr);
        } else if (m_source && expr.indexOf(QLatin1Char('.'), 1) > 0) {
            // Cancelled in the window: its rows are read again when next shown.
            m_source->ClearCache(expr.left(expr.indexOf(QLatin1Char('.'), 1)));
        }
    }
    m_view->setFocus();
    return true;
}

bool QELHeader::forceEditAnswer(Args& params)
{
    struct Link {
        const char* source;
        const char* table;
        const char* field;
    };
    static const Link links[] = {
        {"BQStatement", "BPStatement", "IDBQStatement"}, {"BQList", "BPBooking", "IDBQList"},
        {"BQBudget", "BPBudget", "IDBQBudget"},          {"WQStatement", "WPStatement", "IDWQStatement"},
        {"WQList", "WQReport", "IDWQList"},
    };
    const QString sourceType = params.empty() ? QString() : params[0].toText();
    // Only the header its opener granted the answer to takes it, once.
    if (m_forceEditGrant.isEmpty() || m_forceEditGrant.compare(sourceType, Qt::CaseInsensitive) != 0)
        return false;
    m_forceEditGrant.clear();
    const ds::CachePtr cache = headCache();
    if (!cache || params.size() < 2)
        return false;
    const QString table = TableName.isEmpty() ? cache->TypeName() : TableName;
    for (const Link& l : links) {
        if (sourceType.compare(QLatin1String(l.source), Qt::CaseInsensitive) != 0
            || table.compare(QLatin1String(l.table), Qt::CaseInsensitive) != 0)
            continue;
        try {
            cache->setField(QString::fromLatin1(l.field), Variant(params[1].toLongOr(0)));
        } catch (const Error&) {
            return false;   // a record that does not take the link refuses the command
        }
        RefreshData();
        m_doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
        m_doc->isChanged = true;
        return false;
    }
    return false;
}

QString QELHeader::copyAsHtml() const
{
    std::vector<std::vector<header::HtmlCell>> rows;
    for (int r = 0; r < displayRows(); ++r) {
        std::vector<header::HtmlCell> row;
        for (int c = 0; c < ColumnsNr(); ++c)
            row.push_back({shownText(r, c).trimmed(), backgroundAt(r, c), foregroundAt(r, c)});
        rows.push_back(std::move(row));
    }
    return header::headerHtml(rows);
}

void QELHeader::refreshLayoutCommand()
{
    startPacking();
    refreshLayoutDisplay();
    RefreshData();
}

}  // namespace qel
