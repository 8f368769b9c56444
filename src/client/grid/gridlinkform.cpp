// Link and sub-object forms opened from grid cells, and their answers: the
// record picked in a link form goes into the cell's key field; a sub-object
// form's changes refresh the row. The grid waits for one answer at a time,
// under a suffix only the opened window knows.
#include "client/grid/gridlinkform.h"

#include "client/data/dataglobals.h"
#include "client/document/cellvalue.h"
#include "client/document/docinterfaces.h"
#include "client/document/docobject.h"
#include "client/document/dochooks.h"
#include "client/document/formcache.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/params.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>

namespace qel {

using layout::CellInfo;

namespace {
constexpr const char* SelectCommand = "cmdSelectRecordID";
constexpr const char* SubObjectCommand = "cmdMLinkChanged";
constexpr const char* CurrentRow = "@@CurrentRow";   // a sub-object form over the grid's own rows

// The dot must have a name before it: Partner.CODE is a path, while CODE and .CODE are not.
bool isLinkPath(const QString& expr)
{
    return expr.indexOf(QLatin1Char('.')) >= 1;
}
}  // namespace

namespace grid {

// Reads a cell text as a list of ids whose first entry is the chosen one. "12,15,20" gives id 12
// with the whole text as the list, and "12" gives 12 with the list "12". Text that is empty,
// starts with no number, overflows or starts with 0 gives an empty result, so a list is never
// returned without a valid first id.
ChosenIds chosenIdsOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const int comma = t.indexOf(QLatin1Char(','));
    const int32_t id = (comma >= 0 ? t.left(comma) : t).trimmed().toInt(&ok);
    if (!ok || id == 0)
        return {};
    return {id, t};
}

}  // namespace grid

// isSignalConnected is protected in QObject, so the form code outside the grid class has to ask
// through this method.
bool QELGrid::linkFormHostConnected() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QELGrid::LinkFormRequested));
}

bool QELGrid::hasLinkForm(layout::CellInfo& cell)
{
    return cell.idLinkForm() != 0 || (cell.linkInfo() && cell.linkInfo()->namesForm());
}

grid::GridLinkForms::GridLinkForms(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

grid::GridLinkForms::~GridLinkForms() = default;

// Collects what the form needs into a request and hands it to openCellForm, which shows it and
// sets up the wait for its answer. Where the chosen record comes from depends on the cell: a
// sub-object has none, a dotted path takes it from the row's key field, and any other link cell
// holds the ids in its own text. False means that no form was opened.
bool grid::GridLinkForms::OpenLinkForm(int col, bool asDocument, const QString& searchText)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BG_ButtonClick"), Proc::LocalTop);
    return p.run(false, [&] {
        const auto cell = grid::cellAt(m_grid, col);
        if (!cell)
            return false;
        const int type = cell->tempCType();
        const bool subObject = type == celltype::MultiLink;
        if (!subObject && type != celltype::Link && type != celltype::LinkCombo && type != celltype::LinkDrop)
            return false;
        std::optional<grid::CellLinkRequest> request = cellFormRequest(cell, col, false);
        if (!request)
            return false;
        grid::CellLinkRequest& r = *request;
        r.subObject = subObject;
        // Either the caller or the cell's link description can ask for the document form; neither
        // can turn off the other's wish.
        r.asDocument = asDocument || r.asDocument;
        const QString expr = cell->expr();
        const bool currentRow = expr.compare(QLatin1String(CurrentRow), Qt::CaseInsensitive) == 0;
        if (subObject && !currentRow && !isLinkPath(expr))
            return false;
        // Has to come before the rows are looked at: the end tests and the key field below read
        // whatever record the sheet stands on.
        m_side->positionSheet(m_grid.Bookmark());
        // The row being edited is read from the row-edit cache, any other from the rows.
        const ds::CachePtr rows = m_side->rowEditActive() ? m_side->rowData() : m_grid.SheetOB()->Data();
        const bool onRow = rows && !rows->isBOF() && !rows->isEOF() && m_grid.AddNewMode() != grid::addnew::Current;

        if (!formRowsOfType(r))
            return false;
        if (subObject) {
            // A part of the current record: the row must exist.
            if (!onRow && !m_side->newRowAdded())
                return false;
            // For a sub-object the script decides: any answer but True stops the opening. For the
            // other links, further down, its result is only stored in the cell and the form opens
            // regardless.
            if (const QString script = cell->text(CellInfo::Script); !script.isEmpty()) {
                m_grid.initProxies(col, true);
                if (!m_side->runScript(script).isTrue())
                    return false;
            }
            // Rows already found by object type are kept. Otherwise the current-row marker uses
            // the grid's own sheet, and a path uses the cache named before its first dot:
            // Lines.ITEM opens over Lines.
            if (!r.data)
                r.data = currentRow ? m_grid.SheetOB()
                                    : m_grid.SheetOB()->GetCache(expr.left(expr.indexOf(QLatin1Char('.'))));
            if (!r.data)
                return false;
        } else if (isLinkPath(expr)) {
            // The form returns the field after the first dot, so Partner.CODE selects CODE and a
            // longer path keeps its remaining dots.
            r.selectField = expr.mid(expr.indexOf(QLatin1Char('.')) + 1);
            const grid::LinkSource link = m_grid.linkSourceOf(col);
            if (onRow && link.valid)
                r.chosenId = rows->Field(link.keyField).toLongOr(0);
            // A key of 0 means no linked record and must not reach the form as the id "0".
            r.idList = r.chosenId != 0 ? QString::number(r.chosenId) : QString();
        } else {
            const grid::ChosenIds ids = grid::chosenIdsOf(onRow ? m_grid.model()->shownText(m_grid.Row(), col)
                                                                : QString());
            r.chosenId = ids.id;
            r.idList = ids.list;
        }
        if (!subObject && !searchText.isEmpty())
            m_side->startFormAt(r, searchText);
        if (const QString script = cell->text(CellInfo::Script); !subObject && !script.isEmpty()) {
            m_grid.initProxies(col);
            cell->setSlot(CellInfo::ScriptResult, m_side->runScript(script));
        }
        return openCellForm(r);
    });
}

// Checks that a form may be opened for the cell and fills the part of the request that does not
// depend on the kind of link. Returns nothing if another form is just opening, no row is current
// or the cell names no form; only the last case is reported to the user.
std::optional<grid::CellLinkRequest> grid::GridLinkForms::cellFormRequest(const std::shared_ptr<CellInfo>& cell, int col,
                                                                         bool view)
{
    // Not while a form is being opened, and only on a row.
    if (m_grid.linkFormOpening() || m_grid.Row() < 0 || !m_grid.SheetOB() || !m_grid.SheetOB()->Data())
        return std::nullopt;
    if (!m_grid.hasLinkForm(*cell)) {
        docMsgBox(UIStrings::GetUIString(grid::textid::LinkFormNotDetermined), msgstyle::Exclamation);
        return std::nullopt;
    }
    grid::CellLinkRequest r;
    r.cell = cell;
    r.col = col;
    r.asDocument = cell->linkInfo() && cell->linkInfo()->flag(layout::LinkInfo::ShowAsDocument);
    // A locked grid or document shows the form for viewing: nothing may come back.
    r.readOnly = view || m_grid.Locked() || m_grid.DocOB()->Locked() || !m_grid.AllowUpdate() || !cell->editable()
                 || m_grid.GridDisabled();
    // A look-up the user started by typing (or a second one after a choice on
    // the same cell) offers the rows of the cell's stored input filter; the
    // condition goes to the form as it is, the grid builds no query from it.
    if (m_side->lookupChosen())
        r.inputFilter = m_grid.DocOB()->LoadInputFilter(cell);
    return r;
}

// True with r.data still null is a normal result: the cell names no object type and the caller may
// choose the rows itself. False means a type was named but its rows could not be had.
bool grid::GridLinkForms::formRowsOfType(grid::CellLinkRequest& r)
{
    const QString objectType = r.cell->text(CellInfo::LinkObjectType);
    if (objectType.isEmpty())
        return true;
    const DataGlobalsPtr g = m_grid.DocOB()->GData();
    r.data = g ? g->GetObject(objectType, r.cell->text(CellInfo::ListFilter), r.cell->text(CellInfo::LinkOrderField))
               : nullptr;
    return r.data != nullptr;
}

bool grid::GridLinkForms::openCellForm(grid::CellLinkRequest& r)
{
    m_linkIdList = r.idList;
    // The suffix ties an answer to this one opening: grid 7 with the random number 1f gives
    // #G7#1f, so a window left from an earlier opening no longer matches. A read-only form keeps
    // an empty suffix, which below means that no answer is awaited.
    if (!r.readOnly)
        r.suffix = QStringLiteral("#G%1#%2")
                       .arg(m_grid.GetUID())
                       .arg(QString::number(QRandomGenerator::global()->generate64(), 16));
    // The earlier wait must end before the members are overwritten, since its command name is
    // built from them and could not be unregistered afterwards.
    dropLinkFormWait();
    bool shown = false;
    {
        // The flag is static, so it holds for all grids, and cellFormRequest refuses a second form
        // while it is set. The destructor clears it even when showing the form throws.
        struct Opening {
            Opening() { QELGrid::setLinkFormOpening(true); }
            ~Opening() { QELGrid::setLinkFormOpening(false); }
        } opening;
        // A connected host takes over and reports success through shown; only without one does the
        // grid use the document's own form cache.
        if (m_grid.linkFormHostConnected())
            Q_EMIT m_grid.LinkFormRequested(r, shown);
        else
            shown = showCellLinkForm(r);
    }
    if (!shown || r.suffix.isEmpty())
        return shown;
    // Set before AddTarget, because cellLinkCommand builds the name to register from the suffix
    // and the kind of form.
    m_cellLinkSuffix = r.suffix;
    m_cellLinkCol = r.col;
    m_cellLinkSubObject = r.subObject;
    QELCommands::instance().AddTarget(cellLinkCommand(), m_grid.commandTarget());
    // The rows wait for the sub-object form before they take input again.
    if (r.subObject)
        m_grid.GridCtrl()->setEnabled(false);
    return true;
}

bool grid::GridLinkForms::showCellLinkForm(const grid::CellLinkRequest& r)
{
    // Without a document window or its form cache there is nothing to show the form with, and the
    // caller sees false. The select field is passed only for path cells; an empty window key from
    // the cache means that no form came up.
    DocWindow* window = m_grid.DocOB()->OBForm();
    const FormCachePtr forms = window ? window->linkFCache() : nullptr;
    if (!forms)
        return false;
    ObjectPtr params;
    if (!r.selectField.isEmpty()) {
        auto bag = ds::IQELParamsImpl::create();
        bag->setItem(QStringLiteral("SelectField"), Variant(r.selectField));
        params = bag;
    }
    const QString shown = forms->ShowLinkByInfo(LinkRequest::fromObject(r.cell->linkInfo()), r.chosenId, r.idList,
                                                r.data, r.suffix, nullptr, QString(), false, r.readOnly,
                                                r.inputFilter, params, r.asDocument);
    return !shown.isEmpty();
}

// Gives the command the opened window must send, for example cmdSelectRecordID#G7#1f for a link or
// cmdMLinkChanged#G7#1f for a sub-object. Registering, unregistering and recognising the answer
// all use it, so the three must see the same members.
QString grid::GridLinkForms::cellLinkCommand() const
{
    return QLatin1String(m_cellLinkSubObject ? SubObjectCommand : SelectCommand) + m_cellLinkSuffix;
}

// Ends the wait for an answer and gives the rows their input back if a sub-object form had
// disabled them. An empty suffix means nothing is awaited, so a repeated call does nothing. The
// target is removed before the suffix is cleared, as the command name needs it.
void grid::GridLinkForms::dropLinkFormWait()
{
    if (m_cellLinkSuffix.isEmpty())
        return;
    QELCommands::instance().RemoveTarget(cellLinkCommand(), m_grid.commandTarget());
    if (m_cellLinkSubObject)
        m_grid.GridCtrl()->setEnabled(true);
    m_cellLinkSuffix.clear();
    m_cellLinkCol = -1;
}

// True says the command was the awaited answer, even if it was cancelled or changed nothing; false
// leaves it to others. One answer ends the wait, so a second one from the same window is not
// recognised.
bool grid::GridLinkForms::linkFormAnswer(const QString& command, const Args& params)
{
    if (m_cellLinkSuffix.isEmpty() || command.compare(cellLinkCommand(), Qt::CaseInsensitive) != 0)
        return false;
    // Read out first, since dropLinkFormWait sets the column back to -1.
    const int col = m_cellLinkCol;
    const bool subObject = m_cellLinkSubObject;
    dropLinkFormWait();
    // An answer may carry fewer values than are asked for; a missing one reads as a default
    // Variant instead of running past the end.
    const auto param = [&params](std::size_t i) { return i < params.size() ? params[i] : Variant(); };
    if (subObject) {
        const Variant changed = param(0);
        if (changed.isMissing() || changed.isEmpty())
            return true;
        if (!changed.isTrue()) {
            // Nothing changed there: the link's rows are read afresh next time.
            const auto cell = grid::cellAt(m_grid, col);
            const QString expr = cell ? cell->expr() : QString();
            if (m_grid.SheetOB() && isLinkPath(expr)) {
                // The cache belongs to the record the sheet stands on, so the sheet goes to the
                // edited row before the cache is cleared.
                m_side->positionSheet(m_side->editedRowBookmark());
                m_grid.SheetOB()->ClearCache(expr.left(expr.indexOf(QLatin1Char('.'))));
            }
            return true;
        }
        // The part of the record changed: the row shows it.
        if (m_grid.Row() >= 0)
            m_grid.model()->refreshRow(m_grid.Row());
        Q_EMIT m_grid.DataChanged();
        return true;
    }
    // For a link the values are the chosen id, the list of ids and a cancel mark, in this order.
    if (param(2).isTrue()) {
        m_side->setLookupChosen(false);
        return true;   // cancelled
    }
    // Only a choice that was really taken marks the look-up as chosen and moves on; a refused one
    // leaves the user in the cell.
    if (takeCellChoice(col, param(0), param(1))) {
        m_side->setLookupChosen(true);
        leaveCellToTheRight(col);
    }
    return true;
}

// Writes the chosen record into the cell in the way its kind needs, and returns whether the choice
// stands. CSV lists go first, before the id is tested, because their handler gets the id and the
// list as they came. For the rest an id of 0 is no choice.
bool grid::GridLinkForms::takeCellChoice(int col, const Variant& chosenId, const Variant& list)
{
    if (const auto cell = grid::cellAt(m_grid, col); cell && cell->tempCType() == celltype::CsvList)
        return m_side->takeListChoice(col, chosenId, list);
    const int32_t id = chosenId.toLongOr(0);
    if (id == 0)
        return false;
    const grid::LinkSource link = m_grid.linkSourceOf(col);
    if (link.valid) {
        m_side->positionSheet(m_grid.Bookmark());
        const ds::CachePtr rows = m_side->rowEditActive() ? m_side->rowData() : m_grid.SheetOB()->Data();
        // Choosing the record already linked counts as taken but writes nothing, so the row does
        // not become changed by it.
        if (rows && !rows->isBOF() && !rows->isEOF() && rows->Field(link.keyField).toLongOr(0) == id)
            return true;   // the record already linked
        m_linkIdList = QString::number(id);
        return m_grid.chooseLinkId(col, Variant(id));
    }
    if (const auto cell = grid::cellAt(m_grid, col); cell && cell->tempCType() == celltype::Link) {
        // One record is stored as its number, several as the list text: id 12 without a list
        // commits 12, with the list "12,15" it commits the whole list.
        const bool single = list.isMissing() || list.isEmpty() || list.toText().isEmpty();
        m_linkIdList = single ? QString::number(id) : list.toText();
        return m_grid.commitCellValue(col, single ? Variant(id) : list);
    }
    return false;
}

// Moves one cell to the right after a choice. The own move is announced first, and each way out of
// the delayed call either sends the key or takes the announcement back.
void grid::GridLinkForms::leaveCellToTheRight(int col)
{
    m_side->awaitOwnMove();
    // After the form closed, when the cell is still current: the Right key,
    // so the view skips hidden columns and the key handling sees the move.
    QTimer::singleShot(0, &m_grid, [this, col, row = m_grid.Row()] {
        if (m_grid.Row() != row || m_grid.Col() != col || m_grid.GridCtrl()->editorOpen()) {
            m_side->ownMoveDropped();
            return;
        }
        // The modifiers held at this moment go along, so with Ctrl still down the key arrives as
        // Ctrl+Right, which the key handling treats separately.
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(m_grid.GridCtrl(), &right);
    });
}

}  // namespace qel
