// CSV-list cells of the grid (names of a list table's rows, stored as their
// IDs): type-ahead in the editor, shared with the header, and the list
// picker, the cell's link form over its list table. And the field-path
// picker of structure cells, whose answer "cmdTreeDataChanged" the grid
// waits for while it is open.
#include "client/grid/gridlistpicker.h"
#include "client/grid/qelgrid.h"

#include "client/data/sessions.h"
#include "client/document/cellcheck.h"
#include "client/document/docobject.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridpathpicker.h"
#include "client/grid/gridview.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtWidgets/QLineEdit>

namespace qel {

using layout::CellInfo;

namespace {
// Registration and removal both pass this one name, so what OpenPathPicker adds as a target is
// what dropTreeTarget takes away.
constexpr const char* TreeDataChanged = "cmdTreeDataChanged";
// The click that closed the field-path picker does not open it again.
constexpr qint64 PathPickerReopenGuardMs = 864;

// The field of the list table whose value the cell stores. Without a ListSave it is ID, and
// takeListChoice then writes the chosen IDs untranslated.
QString savedField(const CellInfo& cell)
{
    const QString save = cell.text(CellInfo::ListSave);
    return save.isEmpty() ? QStringLiteral("ID") : save;
}

// Case does not count, so a ListSave of "id" also spares takeListChoice the translation.
bool isId(const QString& field)
{
    return field.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
}
}  // namespace

namespace grid {

PathPicker::~PathPicker() = default;

// Handed out by reference, so the program installs its picker by assigning to the result. Until
// then the slot is null and OpenPathPicker returns false. It is a plain pointer and nothing here
// deletes the picker.
PathPicker*& pathPicker()
{
    static PathPicker* picker = nullptr;
    return picker;
}

}  // namespace grid

// --- type-ahead -------------------------------------------------------------------------------------------------------

grid::GridListPicker::GridListPicker(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side))
{
}

grid::GridListPicker::~GridListPicker() = default;

std::optional<QString> grid::GridListPicker::csvCompletion(int col, const QString& prefix)
{
    const auto cell = grid::cellAt(m_grid, col);
    if (!cell || !m_grid.SheetOB() || !m_grid.SheetOB()->Data())
        return std::nullopt;
    // The archive filter depends on the table type, which the free function works out from the
    // cell, so it gets a callback to ask with that type.
    return grid::csvCompletion(m_grid.SheetOB()->Data(), *cell, prefix, [this](const QString& type) {
        return m_grid.DocOB()->GetArchiveFilter(type, QString());
    });
}

bool grid::GridListPicker::typeAhead(QLineEdit* editor, int col, QChar key)
{
    const auto cell = grid::cellAt(m_grid, col);
    // While the quick find is open the key is left to the editor, as it is when the column has no
    // cell.
    if (!cell || m_grid.QuickFindOpen())
        return false;
    return grid::typeAheadInEditor(editor, *cell, cell->tempCType(), key,
                                   [&](const QString& prefix) { return csvCompletion(col, prefix); });
}

// --- the list picker --------------------------------------------------------------------------------------------------

bool grid::GridListPicker::OpenListPicker(int col, bool view)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BG_ButtonClick"), Proc::LocalTop);
    return p.run(false, [&] {
        const auto cell = grid::cellAt(m_grid, col);
        if (!cell || cell->tempCType() != celltype::CsvList || !grid::csvNames(*cell).valid)
            return false;
        // The lock state is settled inside this call, so a locked grid is not turned away here:
        // its form still opens, for viewing.
        std::optional<grid::CellLinkRequest> request = m_side->cellFormRequest(cell, col, view);
        if (!request)
            return false;
        // In the addnew::Current mode the cell's text is not looked up; the IDs are then empty and
        // the form starts on no record.
        grid::CellLinkRequest& r = *request;
        // The records the cell's names are.
        const QString ids = m_grid.AddNewMode() != grid::addnew::Current
                                ? idsOfNames(*cell, m_grid.model()->shownText(m_grid.Row(), col))
                                : QString();
        // For IDs "12,15" the form starts on record 12 and gets the whole list "12,15" beside it.
        const grid::ChosenIds chosen = grid::chosenIdsOf(ids);
        r.chosenId = chosen.id;
        r.idList = chosen.list;
        // The script runs before the form opens and its result is left in the cell's slot. Unlike
        // in OpenPathPicker, the result does not decide whether the form opens.
        if (const QString script = cell->text(CellInfo::Script); !script.isEmpty())
            cell->setSlot(CellInfo::ScriptResult, m_side->runScript(script));
        return m_side->openCellForm(r);
    });
}

QString grid::GridListPicker::idsOfNames(const CellInfo& cell, const QString& names) const
{
    // The names are searched in the field the cell shows and come back as the IDs of the same
    // rows: the reverse of what takeListChoice does for a cell with a saved field.
    const grid::LinkSource source = grid::csvNames(cell);
    const DataGlobalsPtr session = m_grid.SheetOB() ? Sessions::item(m_grid.SheetOB()->serverID()) : nullptr;
    if (!session || !source.valid || names.trimmed().isEmpty())
        return QString();
    // Within the cell's list filter; the names are quoted literals.
    return session->TranslateList(names, source.objectType, source.shownField, QStringLiteral("ID"), source.filter);
}

bool grid::GridListPicker::takeListChoice(int col, const Variant& id, const Variant& list)
{
    const auto cell = grid::cellAt(m_grid, col);
    // Whatever answered: only whole numbers reach the cell.
    const std::optional<QString> ids = grid::chosenIdList(id, list);
    if (!cell || !ids || !m_grid.SheetOB())
        return false;
    // LinkIDList keeps the IDs even when the cell stores another field: with "12,15" chosen and a
    // ListSave of Code, the cell gets the two codes and LinkIDList stays "12,15".
    m_side->setLinkIdList(*ids);
    Variant stored(*ids);
    if (const QString save = savedField(*cell); !isId(save)) {
        // Without a session nothing can be translated, and the cell is left as it was rather than
        // given IDs in place of the saved field's values.
        const DataGlobalsPtr session = Sessions::item(m_grid.SheetOB()->serverID());
        if (!session)
            return false;
        stored = Variant(session->TranslateList(*ids, cell->text(CellInfo::ListShowTable), QStringLiteral("ID"), save));
    }
    // The check sees the value as it will be stored, after the translation. A refused value beeps
    // and never reaches commitCellValue.
    if (!UIGlobalCells::ValidateCellValue(*cell, stored)) {
        docBeep();
        return false;
    }
    return m_grid.commitCellValue(col, stored);
}

// --- the field-path picker --------------------------------------------------------------------------------------------

bool grid::GridListPicker::OpenPathPicker(int col)
{
    Proc p(m_side->bug(), QStringLiteral("QELGrid.BG_ButtonClick"), Proc::LocalTop);
    return p.run(false, [&] {
        grid::PathPicker* picker = grid::pathPicker();
        const auto cell = grid::cellAt(m_grid, col);
        const int row = m_grid.Row();
        if (!picker || !cell || row < 0 || !m_grid.SheetOB() || m_grid.Locked() || m_grid.DocOB()->Locked()
            || cell->tempCType() != celltype::Structure)
            return false;
        // m_treeColumn outlives the picker's closing because this test needs it: a click 300 ms
        // after the closing is ignored on the same column, but opens the picker at once on
        // another.
        if (const QDateTime closed = picker->lastDeactivate(); m_treeColumn == col && closed.isValid()
                                                             && closed.msecsTo(QDateTime::currentDateTimeUtc())
                                                                    < PathPickerReopenGuardMs)
            return false;
        if (const QString script = cell->text(CellInfo::Script); !script.isEmpty()) {
            cell->setSlot(CellInfo::Stale, Variant(false));
            cell->setSlot(CellInfo::ScriptResult, m_side->runScript(script));
            // Here the script decides: a result that is not true keeps the picker closed, before
            // the cell has been put into editing.
            if (!cell->slot(CellInfo::ScriptResult).isTrue())
                return false;
        }
        grid::PathPickRequest r;
        r.server = m_grid.SheetOB()->Server();
        r.objectType = cell->text(CellInfo::TreeObjectName);
        if (r.objectType.isEmpty())
            r.objectType = cell->text(CellInfo::TreeSource);
        r.linkMask = cell->number(CellInfo::TreeAttributes);
        r.folderSelect = cell->flag(CellInfo::FolderSelect);
        r.offerId = cell->flag(CellInfo::OfferID);
        r.text = m_grid.model()->shownText(row, col);
        // visualRect answers in viewport coordinates, while the request carries screen
        // coordinates; only the corner needs mapping, the size stays.
        const QRect rect = m_grid.GridCtrl()->visualRect(m_grid.model()->index(row, col));
        r.cell = QRect(m_grid.GridCtrl()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
        r.font = m_grid.GridCtrl()->font();
        const DataGlobalsPtr g = m_grid.DocOB()->GData();
        // The session is captured by value, since the callback goes out with the request and must
        // not refer to a local of this call. Without a session names are shown untranslated.
        r.translate = [g](const QString& name) {
            return g ? g->Translate(name, lang::Identifiers, UIStrings::UILanguage()) : name;
        };
        // May be called repeatedly: the last path wins. The callback holds this object, so the
        // picker must not call it once the object is gone.
        r.write = [this, col](const QString& path) {
            // The path shows in the cell until the picker's command takes it.
            m_pathChosen = path;
            if (auto* line = qobject_cast<QLineEdit*>(m_grid.GridCtrl()->openEditor()); line && m_grid.Col() == col)
                line->setText(path);
        };
        if (!m_grid.beginCellEdit(col, 0))
            return false;
        // A path left from an earlier opening would otherwise be committed by the next
        // "cmdTreeDataChanged", even if nothing was picked this time.
        m_pathChosen.reset();
        m_treeColumn = col;
        if (!picker->open(r))
            return false;
        // Added only once the picker is open, so a failed opening leaves nothing waiting; the flag
        // prevents a second registration when the picker is opened again during the wait.
        if (!m_treeTargetAdded) {
            QELCommands::instance().AddTarget(QLatin1String(TreeDataChanged), m_grid.commandTarget());
            m_treeTargetAdded = true;
        }
        return true;
    });
}

// Does nothing when the grid is not waiting, so it can be called at any time.
void grid::GridListPicker::dropTreeTarget()
{
    if (!m_treeTargetAdded)
        return;
    QELCommands::instance().RemoveTarget(QLatin1String(TreeDataChanged), m_grid.commandTarget());
    m_treeTargetAdded = false;
}

bool grid::GridListPicker::treeDataChangedCommand()
{
    // False means that this grid was not waiting for the command. Once it was, the answer is true
    // even if no path had been written.
    if (!m_treeTargetAdded)
        return false;
    dropTreeTarget();
    // Taking the path also clears it, so that one choice is committed at most once.
    const std::optional<QString> path = std::exchange(m_pathChosen, std::nullopt);
    if (!path || m_treeColumn < 0 || !grid::cellAt(m_grid, m_treeColumn))
        return true;
    // The editor may already show the path, but the value goes in through commitCellText, after
    // the editor has been closed.
    if (m_grid.GridCtrl()->editorOpen())
        m_grid.GridCtrl()->closeCellEditor(false);
    m_grid.commitCellText(m_treeColumn, *path);
    return true;
}

}  // namespace qel
