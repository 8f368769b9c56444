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
#include "client/grid/gridrequests.h"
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

// The grid's face in the command registry, under a target ID of its own
// from the registry: the registry knows its targets by that ID, so one shared
// with another target (a document's number counts apart) would take that
// target's commands away with the grid's.
class GridTarget : public IQELCommands {
public:
    explicit GridTarget(QELGrid& grid) : m_grid(grid), m_id(QELCommands::instance().tID()) {}
    bool Execute(const QString& command, Args& params) override { return m_grid.RunCommand(command, params); }
    int32_t QueryID() override { return m_id; }

private:
    QELGrid& m_grid;
    int32_t m_id;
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
    Proc p(m_ctx->bug, QStringLiteral("QELGrid.IQELCommands_Execute"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        QWidget* focus = QApplication::focusWidget();
        const bool focused = focus && (focus == m_ctx->view || m_ctx->view->isAncestorOf(focus));
        if (m_ctx->linkForms->linkFormAnswer(command, params))
            return true;
        if (m_ctx->rowDocument->isChoiceCommand(command))
            return m_ctx->rowDocument->chosenRecord(params);
        if (named(command, "cmdViewTree")) {
            if (TreeSrc.isEmpty())
                return false;
            ToggleTree();
            if (const DocObjectPtr owner = m_ctx->doc->ScriptOB())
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
                m_ctx->cellStyles->followProgramAlternateColour();
            m_ctx->cellStyles->followProgramRowStyle();
            return false;
        }
        if (named(command, "cmdTreeDataChanged"))
            return m_ctx->listPicker->treeDataChangedCommand();
        if (named(command, "icmdToggleTetrisMode")) {
            // The view-all-fields switch: the columns are loaded again.
            Variant value = params.empty() ? Variant() : params[0];
            Execute(QStringLiteral("cmdRefreshLayout"), value);
            return false;
        }
        if (named(command, "icmdRefetch")) {
            // The program's colours may have changed (the options dialog).
            m_ctx->cellStyles->followProgramAlternateColour();
            if (Row() >= 0)
                m_ctx->model->refreshRow(Row());
            m_ctx->view->viewport()->update();
            return false;
        }
        return false;
    });
}

// --- script properties ------------------------------------------------------------------------------------------------

Variant QELGrid::GetProperty(const QString& name)
{
    return m_ctx->requests->getProperty(name);
}

void QELGrid::LetProperty(const QString& name, const Variant& value)
{
    m_ctx->requests->letProperty(name, value);
}

void QELGrid::SetPropertyObject(const QString& name, const ds::ParamsPtr& bag)
{
    if (bag)
        m_ctx->requests->setPropertyObject(name, *bag);
}

// --- document sub-commands --------------------------------------------------------------------------------------------

namespace {

// The frame of the grid's sub-commands and typed requests: an error is told quietly and answers false.
template <class F>
bool gridRequest(QELBug& bug, F&& body)
{
    Proc p(bug, QStringLiteral("QELGrid.IQELDoc_Execute"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, std::forward<F>(body));
}

}  // namespace

bool QELGrid::Execute(const QString& command, Variant& param)
{
    return gridRequest(m_ctx->bug, [&] { return m_ctx->requests->execute(command, param); });
}

bool QELGrid::showBookmark(const Variant& bookmark)
{
    return gridRequest(m_ctx->bug, [&] { return m_ctx->requests->showBookmark(bookmark); });
}

bool QELGrid::refreshAll()
{
    return gridRequest(m_ctx->bug, [&] { return m_ctx->requests->refreshAll(); });
}

void QELGrid::applyLanguage(const Variant& language)
{
    gridRequest(m_ctx->bug, [&] {
        m_ctx->requests->applyLanguage(int(language.toLongOr(0)));
        return true;
    });
}

std::vector<std::pair<QString, Variant>> QELGrid::ParametersCollection()
{
    std::vector<grid::ParameterRow> rows;
    if (!m_ctx->sheet)
        return {};
    const ds::CachePtr cache = m_ctx->sheet->Data();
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
    m_ctx->positionSheet(saved);
    return grid::parameterValues(rows);
}

}  // namespace qel
