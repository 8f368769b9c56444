// Quick find from a grid cell (F4): the search subsystem's quick look-up
// dialog (grid::quickFindDialog) looks up a record for a link cell, or finds
// a record of a register's own list; the completion it may offer searches
// with the same literal conditions as the drop-downs.
#include "client/grid/quickfind.h"

#include "client/data/dataglobals.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/grid/gridadvsearch.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridlookup.h"
#include "client/grid/gridview.h"
#include "client/grid/gridquickfind.h"
#include "client/grid/qelgrid.h"
#include "client/grid/shownterms.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/namecaptions.h"
#include "shared/uistrings.h"

namespace qel {

using layout::CellInfo;

namespace grid {

QString narrowToFilled(const ds::CachePtr& rows, const QString& field)
{
    const QString old = rows ? rows->Filter() : QString();
    if (!rows)
        return old;
    const int f = rows->fieldIndex(field);
    if (f < 0 || !datatype::isText(rows->fieldDefs()[std::size_t(f)].daoType))
        return old;
    // The field name is the cache's own (found above), never typed text.
    const QString filled = rows->fieldDefs()[std::size_t(f)].name + QStringLiteral("<>''");
    try {
        rows->setFilter(old.isEmpty() ? filled : QLatin1Char('(') + old + QStringLiteral(") AND ") + filled);
    } catch (const Error&) {
        rows->setFilter(old);   // a condition the rows refuse: the old filter stays
    }
    return old;
}

QString completeIn(const ds::CachePtr& rows, const QString& field, const QString& typed, QString* error, bool shown)
{
    if (!rows || typed.isEmpty())
        return QString();
    const int f = rows->fieldIndex(field);
    if (f < 0)
        return QString();
    const QString name = rows->fieldDefs()[std::size_t(f)].name;
    const int language = UIStrings::UILanguage();
    shown = shown && !languageColumns(*rows, name).isEmpty();
    const Condition c = searchCondition(shown ? shownTerm(*rows, name, language) : name,
                                        rows->fieldDefs()[std::size_t(f)].daoType, SearchType::Like, typed);
    if (!c.ok()) {
        if (error)
            *error = c.error;
        return QString();
    }
    // The rows may be shown elsewhere: they are left on the row they stood on.
    const bool onRow = !rows->isBOF() && !rows->isEOF();
    const Variant saved = onRow ? rows->Bookmark() : Variant();
    QString completed;
    try {
        rows->MoveFirst();
        if (!rows->isEOF() && rows->Find(c.text, 2))
            completed = shown ? captions::textInLanguage(
                            language, name,
                            [&](const QString& column) { return rows->Field(column).toText().trimmed(); })
                              : rows->Field(field).toText();
    } catch (const Error& e) {
        if (error)
            *error = e.description();
    }
    try {
        if (onRow)
            rows->setBookmark(saved);
    } catch (const Error&) {
        reportIgnoredError();
    }
    return completed;
}

}  // namespace grid

namespace {
constexpr int FindText = 424;   // "Find"
}  // namespace

grid::GridQuickFind::GridQuickFind(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

grid::GridQuickFind::~GridQuickFind() = default;

bool grid::GridQuickFind::quickFindPossible(int col) const
{
    const auto cell = grid::cellAt(m_grid, col);
    if (!grid::quickFindDialog() || !cell || m_grid.Row() < 0 || m_grid.Locked() || m_grid.DocOB()->Locked())
        return false;
    const int type = cell->tempCType();
    if (type == celltype::LinkCombo || type == celltype::LinkDrop)
        return m_grid.linkSourceOf(col).valid;
    // A plain cell of a register's own list finds a record of the list.
    const DocObjectPtr owner = m_grid.DocOB()->ScriptOB();
    return type == celltype::Data && owner && owner->isGrid && m_grid.SheetOB() && m_grid.SheetOB()->Data()
           && docsupport::isRegisterType(m_grid.SheetOB()->Data()->TypeName());
}

bool grid::GridQuickFind::InvokeQFind(bool fromRegister, const QString& searchText)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.InvokeQFind"), Proc::LocalTop);
    return p.run(false, [&] {
        const grid::QuickFindDialog& dialog = grid::quickFindDialog();
        const int row = m_grid.Row(), col = m_grid.Col();
        const auto cell = grid::cellAt(m_grid, col);
        if (!dialog || !cell || row < 0 || !m_grid.SheetOB() || !m_grid.SheetOB()->Data())
            return false;
        const QString expr = cell->expr();
        grid::QuickFindRequest request;
        request.fromRegister = fromRegister;
        request.searchText = searchText.trimmed();
        const DataGlobalsPtr g = m_grid.DocOB()->GData();
        request.caption = pathCaption(g, expr) + QStringLiteral(": ") + UIStrings::GetUIString(FindText);
        request.fieldCaption = pathCaption(g, expr.mid(expr.lastIndexOf(QLatin1Char('.')) + 1));
        struct Open {
            bool& flag;
            ~Open() { flag = false; }
        } open{m_quickFindOpen};

        if (fromRegister) {
            // A record of the grid's own rows, among those with a value in the cell's field.
            const ds::CachePtr rows = m_grid.SheetOB()->Data();
            const QString field = m_grid.model()->columns()[std::size_t(col)].field;
            m_side->positionSheet(m_grid.Bookmark());
            request.startId = rows->isBOF() || rows->isEOF() ? Variant() : rows->Field(QStringLiteral("ID"));
            const QString oldFilter = grid::narrowToFilled(rows, field);
            request.rows = rows;
            request.field = field;
            request.filter = rows->Filter();
            request.complete = [rows, field](const QString& typed, QString* error) {
                return grid::completeIn(rows, field, typed, error);
            };
            m_quickFindOpen = true;
            const grid::QuickFindAnswer answer = dialog(request);
            m_quickFindOpen = false;
            if (rows->Filter() != oldFilter)
                rows->setFilter(oldFilter);
            const int32_t id = answer.isChosen() ? answer.id.toLongOr(0) : 0;
            m_grid.model()->syncRows();
            if (id == 0 || id == request.startId.toLongOr(0) || !rows->Find(QStringLiteral("ID=") + QString::number(id), 0)) {
                m_side->positionSheet(m_grid.Bookmark());
                m_grid.GridCtrl()->viewport()->update();
                return true;
            }
            m_grid.setBookmark(rows->Bookmark());
            return true;
        }

        // A record for the link cell, from the linked register's rows.
        if (const std::optional<bool> advanced = grid::advancedLookup(m_grid, *m_side, col, searchText,
                                                                      m_quickFindOpen))
            return *advanced;
        const grid::LinkSource link = m_grid.linkSourceOf(col);
        if (!link.valid || !m_side->beginLookupEdit(col))
            return false;
        // The column's kept rows (the drop-down's): the dialog may narrow
        // them, so their filter is put back afterwards.
        std::unique_ptr<grid::LinkList> list = m_grid.linkListOf(col);
        if (!list)
            return false;
        const ds::CachePtr rows = list->cache();
        const QString shown = list->shownField();
        request.startId = m_side->linkedIdOf(col);
        request.rows = rows;
        request.field = shown;
        request.filter = rows->Filter();
        // A quick-search cell may ask for a new record with the typed text.
        request.allowAddNew = cell->tempCType() == celltype::LinkDrop;
        request.complete = [rows, shown](const QString& typed, QString* error) {
            return grid::completeIn(rows, shown, typed, error);
        };
        const QString savedFilter = rows->Filter();
        m_quickFindOpen = true;
        const grid::QuickFindAnswer answer = dialog(request);
        m_quickFindOpen = false;
        try {
            if (rows->Filter() != savedFilter)
                rows->setFilter(savedFilter);
        } catch (const Error&) {
            m_side->readListAfresh(col);  // read afresh next time
        }
        if (answer.isNew() && request.allowAddNew)
            return m_side->takeNewLinkText(col, answer.text);
        if (!answer.isChosen() || answer.id.toText() == request.startId.toText())
            return true;   // cancelled, or the record already linked
        return m_grid.chooseLinkId(col, answer.id);
    });
}

}  // namespace qel
