// The face's members of editing, look-up lists, navigation, keys and cell
// buttons: the work is the collaborators'.
#include "client/header/qelheader.h"

#include "client/document/cellcheck.h"
#include "client/document/docsupport.h"

#include "client/data/dataglobals.h"
#include "client/document/cellcheck.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "client/grid/gridbutton.h"
#include "client/grid/csvlist.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridfilter.h"
#include "client/grid/gridlookup.h"
#include "shared/memoeditor.h"
#include "client/header/datepicker.h"
#include "client/header/fieldpathpicker.h"
#include "client/header/headerbuttons.h"
#include "client/header/headercontext.h"
#include "client/header/headerediting.h"
#include "client/header/headernavigation.h"
#include "client/header/headerconst.h"
#include "client/header/headerkeys.h"
#include "client/header/headerlinks.h"
#include "client/header/headerlookup.h"
#include "client/header/headerrates.h"
#include "client/header/headerview.h"
#include "client/grid/quickfind.h"
#include "components/dataserver/server/params.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/keys.h"
#include "shared/datetyping.h"
#include "shared/filedialog.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QRandomGenerator>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>

namespace qel {

using header::CellPtr;
using layout::CellInfo;
namespace key = keys::vk;
namespace shiftkey = keys::shift;

namespace {
// Rows a link combo's drop-down shows at most.
constexpr int MaxLookupRows = 500;

}  // namespace

// ---------------------------------------------------------------- editing













// ---------------------------------------------------------------- look-ups


// ---------------------------------------------------------------- the edit pipeline (headerediting.h)

bool QELHeader::beginCellEdit(int row, int col, int keyAscii)
{
    // The four calls of the edit pipeline go to the same editing object, so anything kept between
    // the start of an edit and its commit belongs there, not in this class. Results come back
    // unchanged.
    return m_c->editing->begin(row, col, keyAscii);
}

bool QELHeader::commitCellText(int row, int col, const QString& text)
{
    return m_c->editing->commit(row, col, text);
}

// The verdict is the return value; the error pointer is handed on as given, for the editing object
// to deal with.
bool QELHeader::acceptsText(int row, int col, const QString& text, QString* error) const
{
    return m_c->editing->accepts(row, col, text, error);
}

bool QELHeader::proposeNextCode(QLineEdit* editor)
{
    return m_c->editing->proposeNextCode(editor);
}

// ---------------------------------------------------------------- navigation and the cell menu (headernavigation.h)

CellPtr QELHeader::NextCell(int row, int col)
{
    return m_c->navigation->next(row, col);
}

CellPtr QELHeader::PrevCell(int row, int col)
{
    return m_c->navigation->prev(row, col);
}

void QELHeader::CellSelect(int row, int col)
{
    m_c->navigation->select(row, col);
}

// Row and column are asked of the navigation object on each call, not cached here. FilterBySel
// uses the pair to find the shown text when no cell is given.
int QELHeader::currentRow() const
{
    return m_c->navigation->currentRow();
}

int QELHeader::currentCol() const
{
    return m_c->navigation->currentCol();
}

QRect QELHeader::cellOnScreen(int row, int col) const
{
    return m_c->navigation->cellOnScreen(row, col);
}

void QELHeader::runMenuItem(int item, const CellPtr& cell, const QString& cellText, bool editedCell)
{
    m_c->navigation->runMenuItem(item, cell, cellText, editedCell);
}

bool QELHeader::EditFieldDescription(const CellPtr& cell)
{
    return m_c->navigation->editFieldDescription(cell);
}

// Builds the choices of a cell as pairs of shown text and value. The sources are tried in order:
// yes/no, the cell's own items, then the look-up cache. A null cell, or one that matches none of
// them, gives an empty list.
std::vector<header::ValueRow> QELHeader::listOf(const CellPtr& cell)
{
    // Declared outside the try block below, so rows already read survive an error in the middle of
    // the cache.
    std::vector<header::ValueRow> rows;
    if (!cell)
        return rows;
    const int kind = cell->editKind();
    // Tested first, so a yes/no cell gets these two rows even if it also has list items. The texts
    // come from the UI strings while the values are plain booleans, so the wording never affects
    // the value.
    if (kind == celltype::YesNo) {
        rows = {{UIStrings::GetUIString(header::textid::Yes), Variant(true)},
                {UIStrings::GetUIString(header::textid::No), Variant(false)}};
        return rows;
    }
    // An empty item list does not end the search: a link cell without items of its own still
    // reaches the cache below.
    if (const auto items = cell->listItems(); items && items->count() > 0) {
        // One row per item and two columns, text in 0 and value in 1. Three items fill rows 0 to
        // 2; valueList then turns the array into the result.
        VariantArray a({{0, items->count()}, {0, 2}});
        for (int i = 0; i < items->count(); ++i) {
            a.at({i, 0}) = Variant(items->items()[std::size_t(i)].text);
            a.at({i, 1}) = items->items()[std::size_t(i)].value;
        }
        return header::valueList(Variant(a));
    }
    if (kind == celltype::LinkCombo || kind == header::kind::OwnList) {
        try {
            const ds::CachePtr cache = m_c->lookup->cache(cell);
            if (!cache)
                return rows;
            // The shown field supplies only the text; the value of each row is the record's ID.
            const QString shown = m_c->lookup->source(cell).shownField;
            int n = 0;
            // Walks the cache itself, so its current record changes and is not put back. With 501
            // records the loop stops after 500, as n has then reached MaxLookupRows; the end test
            // comes first, so an empty cache yields no rows.
            for (cache->MoveFirst(); !cache->isEOF() && n < MaxLookupRows; cache->MoveNext(), ++n)
                rows.push_back({cache->Field(shown).toText(), cache->Field(QStringLiteral("ID"))});
        } catch (const Error&) {
            reportIgnoredError();   // the list shows the rows read so far
        }
    }
    return rows;
}

// ---------------------------------------------------------------- navigation








bool QELHeader::hasButton(int row, int col) const
{
    return m_c->buttons->hasButton(row, col);
}

bool QELHeader::handleKeyDown(int keyCode, int shiftState)
{
    return m_c->keys->handle(keyCode, shiftState);
}

// Gathers what is known of the cell into a FilterInput and lets grid::filterBySelection form the
// condition. It works in two ways: with a given cell the value parameter is used, without one the
// current cell and its open editor are read and value is ignored.
QString QELHeader::FilterBySel(const QString& alias, const CellPtr& given, const QString& value)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.FilterBySel"));
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&] {
        const CellPtr cell = given ? given : CurrentCellInfo();
        const ds::CachePtr cache = m_c->headCache();
        // An empty string means no condition. The cache is needed even for a given cell, since it
        // supplies the object type and the connection.
        if (!cell || !cache || cell->type() == 0)
            return QString();
        grid::FilterInput in;
        in.qualifier = alias;
        in.field = cell->expr();
        in.dataType = cell->dataType();
        in.cellType = cell->type();
        in.onDisplay = cell->text(CellInfo::OnDisplay);
        in.objectType = cache->TypeName();
        in.items = cell->listItems();
        in.linkKeyField = cell->text(CellInfo::LinkKeyField);
        // Without a connection dbKind keeps its default.
        if (const auto connection = cache->Connection())
            in.dbKind = connection->DBKind();
        // Display-script and structure cells compare the stored value.
        if (!cache->isBOF() && !cache->isEOF() && cache->fieldIndex(cell->expr()) >= 0
            && (!in.onDisplay.isEmpty() || cell->type() == celltype::Structure))
            in.stored = cache->Field(cell->expr());
        // A given cell has no editor selection to look at, so the whole value counts as selected
        // and selStart keeps its default.
        if (given) {
            in.value = value;
            in.selected = value;
        } else {
            // The trimmed cell text is the fallback. It stays in use when no editor is open or the
            // open one is not a line edit, because the cast then gives null.
            in.value = shownText(currentRow(), currentCol()).trimmed();
            if (auto* line = qobject_cast<QLineEdit*>(m_c->view->openEditor())) {
                in.value = line->text();
                // The start is read only with a selection, as QLineEdit reports -1 otherwise. With
                // "burg" marked in "Hamburg", value is "Hamburg", selected is "burg" and selStart
                // is 3.
                if (line->hasSelectedText()) {
                    in.selected = line->selectedText();
                    in.selStart = line->selectionStart();
                }
            }
        }
        const grid::FilterResult r = grid::filterBySelection(in);
        // A refusal shows its reason in the status and returns the same empty string as a missing
        // cell, so callers cannot tell the two apart by the result.
        if (r.refused) {
            m_c->setStatus(r.error);
            return QString();
        }
        return r.condition;
    });
}


// ---------------------------------------------------------------- cell buttons

bool QELHeader::openCellFile(int row, int col)
{
    return m_c->buttons->openCellFile(row, col);
}

void QELHeader::buttonClick(int row, int col, bool keyOpen)
{
    m_c->buttons->click(row, col, keyOpen);
}

// ---------------------------------------------------------------- quick find

// ---------------------------------------------------------------- the field-path picker

// ---------------------------------------------------------------- the drop-down

bool QELHeader::CheckOpenCombos() const
{
    // Answered by the same lookup object that opens the drop-down and supplies listOf with its
    // cache, so the open state has a single holder.
    return m_c->lookup->dropDownOpen();
}

grid::DropDown* QELHeader::dropDown() const
{
    return m_c->lookup->dropDown();
}

header::FieldPathPicker* QELHeader::pathPicker() const
{
    return m_c->lookup->pathPicker();
}

bool QELHeader::OpenDropDown(int row, int col)
{
    return m_c->lookup->openDropDown(row, col);
}

// ---------------------------------------------------------------- the cell menu




}  // namespace qel
