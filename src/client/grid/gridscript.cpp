// What scripts and hosts steer the grid with: the script properties (cells,
// edit-only and full-edit switches, focus, columns changed or added from a
// parameter bag, the tree description) and the document sub-commands of
// IQELDoc.Execute. Names are compared without regard to case; an unknown
// name does nothing.
#include "client/grid/qelgrid.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridlookup.h"
#include "client/grid/gridreport.h"
#include "client/grid/gridview.h"
#include "client/scripting/scriptman.h"
#include "components/dataserver/server/params.h"
#include "components/layout/linkinfo.h"
#include "components/layout/sheetinfo.h"
#include "platform/error.h"
#include "shared/uiglobal.h"

#include <QtWidgets/QApplication>

namespace qel {

using layout::CellInfo;

namespace {

bool named(const QString& name, const char* what)
{
    return name.compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// The row IDs of a comma-separated text; parts that are no whole number are left out.
std::vector<int32_t> idsOf(const QString& text)
{
    std::vector<int32_t> ids;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int32_t id = part.trimmed().toInt(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

// The condition that finds a row by its ID; nullopt for a value that is no ID.
std::optional<QString> idCondition(const Variant& id)
{
    const grid::Condition c =
        grid::searchCondition(QStringLiteral("ID"), datatype::Long, grid::SearchType::Equal, id.toText());
    if (!c.ok())
        return std::nullopt;
    return c.text;
}

// The command with which a window the grid opened names its chosen record
// (followed by the window's command suffix).
constexpr const char* kSelectRecord = "cmdSelectRecordID";

QELGrid::DocumentFormFinder& documentFormFinder()
{
    static QELGrid::DocumentFormFinder finder;
    return finder;
}

bool s_linkFormOpening = false;

// LinkFormOpening for the time of one opening.
struct LinkFormOpeningScope {
    LinkFormOpeningScope() { s_linkFormOpening = true; }
    ~LinkFormOpeningScope() { s_linkFormOpening = false; }
};

// The grid's face in the command registry.
class GridTarget : public IQELCommands {
public:
    explicit GridTarget(QELGrid& grid) : m_grid(grid) {}
    bool Execute(const QString& command, Args& params) override { return m_grid.RunCommand(command, params); }
    int32_t QueryID() override { return m_grid.GetUID(); }

private:
    QELGrid& m_grid;
};

}  // namespace

// --- the command target -----------------------------------------------------------------------------------------------

IQELCommands& QELGrid::commandTarget()
{
    if (!m_target)
        m_target = std::make_unique<GridTarget>(*this);
    return *m_target;
}

bool QELGrid::RunCommand(const QString& command, Args& params)
{
    Proc p(m_bug, QStringLiteral("QELGrid.IQELCommands_Execute"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        QWidget* focus = QApplication::focusWidget();
        const bool focused = focus && (focus == m_view || m_view->isAncestorOf(focus));
        if (linkFormAnswer(command, params))
            return true;
        if (!m_linkCommandSuffix.isEmpty() &&
            command.compare(QLatin1String(kSelectRecord) + m_linkCommandSuffix, Qt::CaseInsensitive) == 0)
            return chosenRecord(params);
        if (named(command, "cmdViewTree")) {
            if (TreeSrc.isEmpty())
                return false;
            ToggleTree();
            if (const DocObjectPtr owner = m_doc->ScriptOB())
                owner->ViewStructure = TreeShown();
            return true;
        }
        if (named(command, "icmdEditCopy"))
            return focused && !SelBookmarks().empty() && CopyRows();
        if (named(command, "icmdEditPaste"))
            return focused && EditPaste();
        if (named(command, "cmdEditPasteSpecial"))
            return focused && PasteSpecial();
        if (named(command, "icmdViewAlternatingRowStyle")) {
            if (objectName() != QLatin1String(grid::DocumentListName))
                m_colours.alternate = grid::StyleColours::program().alternate;
            followProgramRowStyle();
            return false;
        }
        if (named(command, "cmdTreeDataChanged"))
            return treeDataChangedCommand();
        if (named(command, "icmdToggleTetrisMode")) {
            // The view-all-fields switch: the columns are loaded again.
            Variant value = params.empty() ? Variant() : params[0];
            Execute(QStringLiteral("cmdRefreshLayout"), value);
            return false;
        }
        if (named(command, "icmdRefetch")) {
            // The program's colours may have changed (the options dialog).
            m_colours.alternate = grid::StyleColours::program().alternate;
            if (Row() >= 0)
                m_model->refreshRow(Row());
            m_view->viewport()->update();
            return false;
        }
        return false;
    });
}

// --- the current row's document ---------------------------------------------------------------------------------------

void QELGrid::setDocumentFormFinder(DocumentFormFinder finder)
{
    documentFormFinder() = std::move(finder);
}

bool QELGrid::linkFormOpening()
{
    return s_linkFormOpening;
}

void QELGrid::setLinkFormOpening(bool on)
{
    s_linkFormOpening = on;
}

double QELGrid::viewHandle() const
{
    return UIGlobal::windowHandle(m_view);
}

bool QELGrid::pendingChanges() const
{
    if (m_dataChanged || AddNewMode() != grid::addnew::None)
        return true;
    for (const DocObjectPtr& d : {m_doc, m_doc->ScriptOB()})
        if (d && (d->isChanged || d->isAddNew))
            return true;
    return false;
}

bool QELGrid::ShowAsDocument(const Variant& windowHandle)
{
    if (pendingChanges() || !m_sheet || !m_sheet->Data())
        return false;
    // The handle of the view or of a cell editor inside it; anything else
    // (another window had the focus) does nothing.
    const double handle = windowHandle.toDoubleOr(0);
    QWidget* focus = QApplication::focusWidget();
    const bool ours = handle != 0 && (handle == viewHandle() || (focus && m_view->isAncestorOf(focus) &&
                                                                 handle == UIGlobal::windowHandle(focus)));
    if (!ours)
        return false;
    const ds::CachePtr rows = m_sheet->Data();
    if (rows->isBOF() || rows->isEOF())
        return false;
    const int32_t id = rows->Field(QStringLiteral("ID")).toLongOr(0);
    if (id == 0)
        return false;

    // The list's link, as a copy: the run-time filter and form written
    // below are no part of the stored layout.
    auto layout = std::dynamic_pointer_cast<layout::DSInfo>(m_doc->LayoutOB());
    std::shared_ptr<layout::LinkInfo> link;
    if (layout && layout->linkInfo())
        link = std::dynamic_pointer_cast<layout::LinkInfo>(layout->linkInfo()->clone());
    if (!link)
        link = layout::LinkInfo::make();
    const int32_t idLinkForm = layout ? layout->number(layout::DSInfo::IDLinkForm) : 0;
    const QString linkIndex = layout ? layout->text(layout::DSInfo::LinkQELIndex) : QString();
    const bool listLink = idLinkForm != 0 || !linkIndex.isEmpty();
    std::optional<int32_t> documentForm;
    if (!listLink) {
        if (documentFormFinder())
            documentForm = documentFormFinder()(m_sheet, link.get());
        if (!documentForm)
            return false;
    }
    DocWindow* owner = m_doc->OBForm();
    const FormCachePtr cache = owner ? owner->linkFCache() : nullptr;
    if (!cache)
        return false;
    if (link->number(layout::LinkInfo::OpenMode) == 0)
        link->setSlot(layout::LinkInfo::OpenMode, Variant(2));
    link->setSlot(layout::LinkInfo::LinkFilter, Variant(rows->Filter()));
    link->setSlot(layout::LinkInfo::LinkOrder, Variant(rows->Order()));
    ObjectPtr params;
    if (listLink) {
        // The list names its form by id or by index: the link carries it.
        if (!link->namesForm()) {
            link->setFormId(idLinkForm);
            link->setFormIndex(linkIndex);
        }
        if (link->text(layout::LinkInfo::LinkText).isEmpty())
            link->setSlot(layout::LinkInfo::LinkText, Variant(linkIndex.isEmpty() ? QString::number(idLinkForm)
                                                                                  : linkIndex));
        QString suffix;
        {
            LinkFormOpeningScope opening;
            suffix = cache->ShowLinkByInfo(LinkRequest::fromObject(link), id, QString(), m_sheet, QString(),
                                           docScriptProxy(*m_doc), QString(), false, false, QString(), params, false);
        }
        m_linkCommandSuffix = suffix;
        if (!suffix.isEmpty()) {
            m_docLinkSuffix = suffix;
            if (!m_docSelectTargetAdded && !m_locked && !m_doc->LockedByNoAutoEdit()) {
                QELCommands::instance().AddTarget(QLatin1String(kSelectRecord) + suffix, commandTarget());
                m_docSelectTargetAdded = true;
            }
        }
        return true;
    }
    // The record's own document form, in a window of its own.
    link->setSlot(layout::LinkInfo::LinkFilter, Variant(QStringLiteral("ID=") + QString::number(id)));
    link->setFormId(*documentForm);
    link->setSlot(layout::LinkInfo::ShortcutID, Variant(0));
    link->setSlot(layout::LinkInfo::OpenMode, Variant(6));
    LinkFormOpeningScope opening;
    cache->ShowLinkByInfo(LinkRequest::fromObject(link), id, QString(), nullptr, QString(), docScriptProxy(*m_doc),
                          QString(), true, false, QString(), params, false);
    return true;
}

bool QELGrid::UnloadLinkForm()
{
    if (m_docLinkSuffix.isEmpty())
        return false;
    DocWindow* owner = m_doc->OBForm();
    if (const FormCachePtr cache = owner ? owner->linkFCache() : nullptr)
        cache->UnloadLinkForm(m_docLinkSuffix);
    m_docLinkSuffix.clear();
    return true;
}

void QELGrid::dropSelectTarget()
{
    if (!m_docSelectTargetAdded)
        return;
    m_docSelectTargetAdded = false;
    QELCommands::instance().RemoveTarget(QLatin1String(kSelectRecord) + m_linkCommandSuffix, commandTarget());
}

// The window "ShowAsDocument" opened was left on a record (parameters: the
// command suffix or ID, ID list, cancelled): the grid moves to that record.
bool QELGrid::chosenRecord(const Args& params)
{
    if (!m_docSelectTargetAdded)
        return false;
    dropSelectTarget();
    const bool cancelled = params.size() > 2 && params[2].isTrue();
    if (cancelled || !m_sheet || !m_sheet->Data())
        return true;
    const ds::CachePtr rows = m_sheet->Data();
    const int32_t chosen = params.empty() ? 0 : params[0].toLongOr(0);
    const bool unchanged = !rows->isBOF() && !rows->isEOF() && rows->Field(QStringLiteral("ID")).toLongOr(0) == chosen;
    if (!unchanged) {
        const auto condition = chosen != 0 ? idCondition(Variant(chosen)) : std::nullopt;
        if (!condition || !rows->Find(*condition, 0) || rows->isEOF())
            return true;
    }
    // The view goes to the data's record: the window may have moved the rows
    // it shares with the grid, or added one.
    if (m_model->cacheRows() != rows->RecordCount())
        m_model->syncRows();
    m_doc->DataBKM = rows->Bookmark();
    if (m_model->rowOf(m_doc->DataBKM) != Row())
        setBookmark(m_doc->DataBKM);
    else if (!pendingChanges())
        m_view->viewport()->update();
    return true;
}

bool QELGrid::answerChoice(const Variant& param)
{
    // The suffix of the window waiting for the choice, and the cancel flag.
    QString suffix;
    bool cancelled = false;
    if (param.kind() == Variant::Kind::Array) {
        const std::vector<Variant>& a = param.array().items();
        suffix = a.empty() ? QString() : a[0].toText();
        cancelled = a.size() > 1 && a[1].isTrue();
    } else {
        suffix = param.toText();
    }
    const QString command = QLatin1String(kSelectRecord) + suffix;
    // A cancelled choice is told even when the list has no row: the asking
    // window stops waiting either way.
    if (cancelled) {
        QELCommands::instance().Execute(command, Variant(0), Variant(QString()), Variant(true));
        return true;
    }
    const Variant at = Bookmark();
    if (!m_sheet || !m_sheet->Data() || at.isNull() || at.isEmpty())
        return false;
    positionSheet(at);
    const ds::CachePtr rows = m_sheet->Data();
    const QString current = rows->Field(QStringLiteral("ID")).toText();
    QStringList chosen;
    bool currentAmong = false;
    for (const Variant& bookmark : SelBookmarks()) {
        positionSheet(bookmark);
        const QString id = rows->Field(QStringLiteral("ID")).toText();
        currentAmong = currentAmong || id == current;
        chosen << id;
    }
    positionSheet(at);
    if (!currentAmong)
        chosen = QStringList{current};
    QELCommands::instance().Execute(command, Variant(current), Variant(chosen.join(QLatin1Char(','))), Variant(false));
    return true;
}

bool QELGrid::openRowAsDocument()
{
    if (!m_sheet || pendingChanges())
        return false;
    // The command reaches the active window, which asks its grid with the
    // focused window's handle: the view takes the focus first.
    if (!m_view->hasFocus() && !(QApplication::focusWidget() && m_view->isAncestorOf(QApplication::focusWidget())))
        m_view->setFocus(Qt::OtherFocusReason);
    return commandRegistry().Execute(QStringLiteral("cmdViewAsDoc"));
}

// --- cell scripts ------------------------------------------------------------------------------------------------------

Variant QELGrid::runCellScript(const ScriptCall& call)
{
    return scripting::ScriptMan::runCellScript(*m_doc, call);
}

// --- script properties ------------------------------------------------------------------------------------------------

Variant QELGrid::GetProperty(const QString& name)
{
    try {
        if (named(name, "Cells")) {
            std::vector<Variant> cells;
            for (const auto& c : m_cells)
                cells.push_back(Variant(ObjectPtr(c)));
            return Variant(VariantArray::fromList(std::move(cells)));
        }
        if (named(name, "EditOnly"))
            return Variant(EditOnly);
        if (named(name, "Active")) {
            QWidget* focus = QApplication::focusWidget();
            return Variant(focus && (focus == m_view || m_view->isAncestorOf(focus)));
        }
        if (named(name, "Enabled"))
            return Variant(isEnabled());
    } catch (const Error&) {
        reportIgnoredError();
    }
    return Variant();
}

void QELGrid::LetProperty(const QString& name, const Variant& value)
{
    try {
        const bool on = value.toBool();
        const auto buttons = [this] {
            if (const DocObjectPtr owner = m_doc->ScriptOB()) {
                owner->noDeleteBtn = EditOnly && !FullEdit;
                owner->noAddNewBtn = EditOnly && !FullEdit;
            }
        };
        if (named(name, "EditOnly")) {
            if (on == EditOnly)
                return;
            EditOnly = on;
            setAllowAddNew(m_allowAddNew);
            setAllowDelete(m_allowDelete);
            buttons();
        } else if (named(name, "Active")) {
            if (on && m_view->isVisible())
                PostMsg(grid::msg::Focus);
        } else if (named(name, "Enabled")) {
            setEnabled(on);
        } else if (named(name, "FullEdit")) {
            m_autoSave = on;
            FullEdit = on;
            buttons();
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void QELGrid::SetPropertyObject(const QString& name, const ds::ParamsPtr& bag)
{
    if (!bag)
        return;
    try {
        if (named(name, "ColumnInfo"))
            columnInfo(*bag);
        else if (named(name, "TreeInfo")) {
            TreeSrc = bag->text(QStringLiteral("TreeSrc"));
            TreeName = bag->text(QStringLiteral("TreeName"));
            if (TreeName.isEmpty())
                TreeName = QStringLiteral("Description");
            TreeFields = bag->text(QStringLiteral("TreeFields"));
            if (const DocObjectPtr owner = m_doc->ScriptOB(); owner && !owner->canViewStructure)
                owner->canViewStructure = true;
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void QELGrid::columnInfo(const ds::IQELParamsImpl& bag)
{
    const bool allShown = m_doc->DesignMode() || m_doc->ViewAllFieldsMode();
    for (const ds::ParamsPtr& section : bag.items()) {
        if (!section || section->items().empty())
            continue;
        const QString n = section->Name();
        bool matched = false;
        for (int i = 0; i < cellCount(); ++i) {
            const auto& cell = m_cells[std::size_t(i)];
            const QString script = cell->text(CellInfo::ScriptName);
            const QString id = script.isEmpty() ? cell->expr() : script;
            if (id.compare(n, Qt::CaseInsensitive) != 0)
                continue;
            matched = true;
            bool changed = false;
            if (section->Exists(QStringLiteral("Expr"))) {
                cell->setExpr(section->text(QStringLiteral("Expr")));
                changed = true;
            }
            if (section->Exists(QStringLiteral("ValueFilter"))) {
                cell->setSlot(CellInfo::ValueFilter, Variant(section->text(QStringLiteral("ValueFilter"))));
                changed = true;
            }
            if (section->Exists(QStringLiteral("Caption")))
                cell->setCaption(section->text(QStringLiteral("Caption")));
            if (changed) {
                columnLoad(*cell);
                cell->setSlot(CellInfo::Stale, Variant(true));
            }
            if (section->Exists(QStringLiteral("Visible"))) {
                cell->setVisible(section->flag(QStringLiteral("Visible")));
                if (!allShown)
                    m_view->setColumnHidden(i, !cell->visible());
            }
        }
        if (!matched && section->Exists(QStringLiteral("AddColumn"))) {
            auto cell = CellInfo::make();
            cell->setType(celltype::Data);
            cell->setEditable(!section->flag(QStringLiteral("Locked")));
            cell->setVisible(section->Exists(QStringLiteral("Visible")) ? section->flag(QStringLiteral("Visible")) : true);
            cell->setExpr(section->Exists(QStringLiteral("Expr")) ? section->text(QStringLiteral("Expr")) : n);
            cell->setCaption(section->text(QStringLiteral("Caption")));
            for (const auto& [key, slot] : {std::pair{"Valid", CellInfo::Valid}, std::pair{"When", CellInfo::When},
                                            std::pair{"OnDisplay", CellInfo::OnDisplay},
                                            std::pair{"OnGetStyle", CellInfo::OnGetStyle}})
                if (section->Exists(QLatin1String(key)))
                    cell->setSlot(slot, Variant(section->text(QLatin1String(key))));
            if (section->Exists(QStringLiteral("Width")))
                cell->setWidth(section->Item(QStringLiteral("Width")).toLongOr(0));
            columnLoad(*cell);
            m_cells.push_back(cell);
        }
    }
    applyColumns();
    m_model->reload();
}

// --- document sub-commands --------------------------------------------------------------------------------------------

bool QELGrid::Execute(const QString& command, Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELGrid.IQELDoc_Execute"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&]() -> bool {
        const QString& c = command;
        if (named(c, "UnloadLinkForm"))
            return UnloadLinkForm();
        if (named(c, "ShowAsDocument"))
            return ShowAsDocument(param);
        if (named(c, kSelectRecord))
            return answerChoice(param);
        if (bool result = false; sheetCommand(c, param, result))
            return result;
        if (named(c, "cmdRefreshLayout"))
            return RefreshLayout();
        if (named(c, "getActiveCell")) {
            const auto cell = cellAt(Col());
            param = cell ? Variant(ObjectPtr(cell)) : Variant::nothing();
            return true;
        }
        if (named(c, "setFilter")) {
            if (!m_sheet)
                return false;
            const ds::CachePtr cache = m_sheet->Data();
            if (cache->Filter().trimmed().isEmpty() && param.toText().trimmed().isEmpty())
                return false;
            cache->setFilter(param.toText());
            Rebind();
            return true;
        }
        if (named(c, "setOrder")) {
            if (!m_sheet)
                return false;
            const ds::CachePtr cache = m_sheet->Data();
            if (cache->Order().compare(param.toText(), Qt::CaseInsensitive) == 0)
                return false;
            cache->setOrder(param.toText());
            PrepareSort(param.toText());
            Rebind();
            return true;
        }
        if (named(c, "listSetID")) {
            const auto condition = idCondition(param);
            if (!m_sheet || !condition || !m_sheet->Data()->Find(*condition, 0))
                return false;
            m_doc->DataBKM = m_sheet->Data()->Bookmark();
            setBookmark(m_doc->DataBKM);
            return true;
        }
        if (named(c, "SelectAllRecords")) {
            selectRows({}, true);
            PostHostMsg(grid::msg::SelectionChanged);
            return true;
        }
        if (named(c, "listSelectRecords")) {
            selectRows(idsOf(param.toText()), false);
            PostHostMsg(grid::msg::SelectionChanged);
            return true;
        }
        if (named(c, "GetSelBookmarks")) {
            // The selected rows for the scripts (Doc.SelBookmarks): of a list
            // with its own row cache, or of a row sheet or linked list shown.
            if (!rowCache && !(isVisible() && (!LinkName.isEmpty() || m_fullCache)))
                return false;
            param = Variant(VariantArray::fromList(SelBookmarks()));
            return true;
        }
        if (named(c, "setBookmark")) {
            if (!m_sheet || m_dataChanged)
                return false;
            setBookmark(param);
            return true;
        }
        if (named(c, "getBookmark")) {
            if (!m_sheet)
                return false;
            param = m_gridClosed ? m_deferredBookmark : Bookmark();
            return true;
        }
        if (named(c, "cmdCloseGrid") || named(c, "cmdReOpenGrid")) {
            if (!m_sheet)
                return false;
            m_gridClosed = named(c, "cmdCloseGrid");
            if (!m_gridClosed) {
                if (!param.isEmpty() && !param.isMissing())
                    m_deferredBookmark = param;
                reBind();
            }
            return true;
        }
        if (named(c, "getFilterBySel")) {
            param = Variant(FilterBySel(param.isMissing() ? QString() : param.toText(), false, false));
            return true;
        }
        if (named(c, "getRowFilter") || named(c, "getExRowFilter")) {
            const bool exclude = named(c, "getExRowFilter");
            param = Variant(FilterBySel(QString(), !exclude, exclude));
            return true;
        }
        if (named(c, "clearFilterBySel") || named(c, "clearLastFilterBySel")) {
            for (const auto& cell : m_cells)
                cell->setSlot(CellInfo::SelFilter, Variant(QString()));
            m_view->horizontalHeader()->viewport()->update();
            return true;
        }
        if (named(c, "cmdClearSelection")) {
            m_view->selectionModel()->clearSelection();
            FooterRefresh(false);
            return true;
        }
        if (named(c, "cmdCellUpdate")) {
            if (m_view->editorOpen())
                m_view->closeCellEditor(true);
            return true;
        }
        if (named(c, "cmdViewRefresh") || named(c, "cmdViewRefreshAll")) {
            if (!m_sheet)
                return false;
            const Variant at = Bookmark();
            m_sheet->Data()->Refresh(true);
            m_doc->DataBKM = at;
            reBind();
            return true;
        }
        if (named(c, "setValueTexts")) {
            const auto list = std::dynamic_pointer_cast<layout::ValueItems>(param.isObject() ? param.toObject() : nullptr);
            if (!list)
                return false;
            for (const auto& cell : m_cells)
                if (cell->type() == celltype::Select && cell->expr().compare(list->text(layout::ValueItems::Name),
                                                                             Qt::CaseInsensitive) == 0) {
                    cell->setSlot(CellInfo::ListItems, Variant(ObjectPtr(list)));
                    cell->setSlot(CellInfo::Stale, Variant(true));
                }
            m_model->reload();
            return true;
        }
        return false;
    });
}

std::vector<std::pair<QString, Variant>> QELGrid::ParametersCollection()
{
    std::vector<grid::ParameterRow> rows;
    if (!m_sheet)
        return {};
    const ds::CachePtr cache = m_sheet->Data();
    const Variant saved = Bookmark();
    try {
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext()) {
            grid::ParameterRow row;
            row.name = cache->Field(QStringLiteral("Name")).toText();
            row.reportData = cache->Field(QStringLiteral("ReportData"));
            for (int n = 1; n <= grid::ParameterRow::AmountCount; ++n)
                row.amounts.push_back(cache->fieldIndex(grid::amountField(n)) >= 0 ? cache->Field(grid::amountField(n))
                                                                                   : Variant());
            rows.push_back(std::move(row));
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
    positionSheet(saved);
    return grid::parameterValues(rows);
}

void QELGrid::selectRows(const std::vector<int32_t>& ids, bool all)
{
    auto* selection = m_view->selectionModel();
    selection->clearSelection();
    if (!m_sheet)
        return;
    const ds::CachePtr cache = m_sheet->Data();
    QItemSelection rows;
    const int col = std::max(Col(), 0);
    const auto add = [&](int row) {
        if (row >= 0)
            rows.select(m_model->index(row, col), m_model->index(row, col));
    };
    if (all) {
        if (m_model->allRows() > 0)
            rows.select(m_model->index(0, col), m_model->index(m_model->cacheRows() - 1, col));
    } else {
        for (int32_t id : ids) {
            try {
                if (cache->Find(QStringLiteral("ID=") + QString::number(id), 0))
                    add(m_model->rowOf(cache->Bookmark()));
            } catch (const Error&) {
                reportIgnoredError();
            }
        }
        positionSheet(Bookmark());
    }
    selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FooterRefresh(false);
}

}  // namespace qel
