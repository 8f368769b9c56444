// The grid's columns beyond their loading: widths the user sets written back
// into the cells (the layout keeps them), cell tips, translated fields (the
// field suffix of the user's language and translated identifiers and list
// texts), and columns frozen at the left.
#include "client/grid/gridcolumns.h"

#include "client/grid/gridmodel.h"
#include "client/grid/qelgrid.h"

#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridview.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/registry_names.h"
#include "components/layout/cellformat.h"
#include "components/layout/sheetinfo.h"
#include "shared/datetyping.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

namespace qel::grid {

using layout::CellInfo;

namespace {

// Narrower widths keep the view's default.
constexpr int MinLayoutWidthPixels = 6;

// An empty field or one that begins with "ub_" in either case names no field of the data;
// applyColumns gives such a column "ID" to read when the grid has several cells.
bool isUnbound(const QString& field)
{
    return field.isEmpty() || field.startsWith(QLatin1String("ub_"), Qt::CaseInsensitive);
}

// The suffix a translated cell has before it learned its field's.
const QLatin1String SuffixUnknown("*");

// Watches the view: cell tips on its rows, and the frozen columns' place
// when the view's size changes.
class ColumnWatcher : public QObject {
public:
    // The view is the parent and so deletes the watcher. The filter goes on two objects because
    // tip events arrive at the viewport, while a change of size reaches the view as well.
    ColumnWatcher(QELGrid& grid, grid::GridView& view) : QObject(&view), m_grid(grid), m_view(view)
    {
        view.viewport()->installEventFilter(this);
        view.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The filter runs before the view has handled its new size, so the frozen columns are laid
        // out through the queue, once the view's own geometry has settled. Giving the current
        // count again changes nothing but the layout, and false lets the view handle the event
        // itself.
        if (event->type() == QEvent::Resize) {
            if (m_grid.FixedCols() > 0)
                QMetaObject::invokeMethod(&m_grid, [g = &m_grid] { g->setFixedCols(g->FixedCols()); },
                                          Qt::QueuedConnection);
            return false;
        }
        if (event->type() != QEvent::ToolTip || object != m_view.viewport())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // The position in the event is relative to the viewport, which is also what indexAt
        // expects; over empty space the index is invalid and the tip stays empty.
        const QModelIndex index = m_view.indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect cell = m_view.visualRect(index);
            // An item's text is drawn with the focus margin plus one pixel on both sides. With a
            // style margin of 2 this gives 2 * (2 + 1) = 6, so a text of 94 pixels is whole in a
            // column of 100 and one of 95 is not.
            const int margin = 2 * (m_view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_view) + 1);
            const bool whole = m_view.fontMetrics().horizontalAdvance(text) + margin <= cell.width();
            tip = m_grid.CellTip(index.row(), index.column(), whole);
        }
        // An empty tip must hide the old one, or the tip of the cell left before would stay on
        // screen. The cell's rectangle given to showText makes the tip vanish once the mouse
        // leaves that cell.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_view.viewport(), m_view.visualRect(index));
        // The event counts as handled, so the view does not go on to show a tip of its own.
        return true;
    }

private:
    QELGrid& m_grid;
    grid::GridView& m_view;
};

// A list cell's saved or shown field: "ID" when the cell names none.
QString listField(const CellInfo& cell, int member)
{
    const QString field = cell.text(member);
    return field.isEmpty() ? QStringLiteral("ID") : field;
}

}  // namespace

void GridColumns::initColumnTracking()
{
    new ColumnWatcher(m_grid, *m_grid.GridCtrl());
    // Changes made by the user and by the program both arrive here; columnResized tells them apart
    // by m_applyingWidths.
    QObject::connect(m_grid.GridCtrl()->horizontalHeader(), &QHeaderView::sectionResized, &m_grid,
                     [this](int col, int, int pixels) { columnResized(col, pixels); });
    // A changed row height only reports a changed layout; no cell takes the height.
    QObject::connect(m_grid.GridCtrl()->verticalHeader(), &QHeaderView::sectionResized, &m_grid,
                     [this] { m_grid.PostMsg(grid::msg::LayoutChanged); });
    m_grid.model()->setTranslateHook([this](int col, const Variant& stored) { return translatedValue(col, stored); });
    m_grid.model()->setCaptionHook([this](const QString& caption) {
        // The session is asked for at each caption, not kept, so a caption without a session
        // simply stays as designed.
        const DataGlobalsPtr data = m_side->session();
        return data ? data->TextEx(caption) : caption;
    });
}

// --- widths ------------------------------------------------------------------------------------------------------

double GridColumns::ColWidth(int col) const
{
    // A column outside the model has width 0. Otherwise the view's pixels become twips: at 15
    // twips to the pixel, 100 pixels give 1500.
    if (col < 0 || col >= m_grid.model()->columnCount())
        return 0;
    return double(m_grid.GridCtrl()->horizontalHeader()->sectionSize(col)) * grid::TwipsPerPixel;
}

void GridColumns::columnResized(int col, int pixels)
{
    // This comes before the test below because the frozen copy must follow widths set by the
    // program too. It makes the frozen header report the same width back, where the comparison in
    // setFixedCols finds both equal and ends the exchange.
    if (m_frozen && col < m_fixedCols)
        m_frozen->setColumnWidth(col, pixels);
    // Hiding a section is reported as a resize to 0; without this test a hidden column would lose
    // the width stored in its cell.
    if (m_applyingWidths || pixels <= 0)
        return;
    const auto cell = cellAt(m_grid, col);
    if (!cell)
        return;
    m_grid.PostMsg(grid::msg::LayoutChanged);
    const int32_t twips = int32_t(ColWidth(col));
    cell->setWidth(twips);
    PropHandler& ph = PropHandler::instance();
    // The property panel is told only if it shows this grid and the column is the current one,
    // else it would display the width of another column. The cast is needed to compare the same
    // base of the object.
    if (col == m_grid.Col() && ph.OB() == static_cast<ILayoutProps*>(&m_grid))
        ph.ChangeInPB(propgroup::Column, QStringLiteral("Width"), Variant(int(twips)));
    // The frozen view is as wide as the sum of its columns, so its geometry is worked out again
    // after a change.
    if (m_fixedCols > 0)
        syncFrozen();
}

QString GridColumns::columnCaption(int col) const
{
    return m_grid.model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
}

// --- cell tips ---------------------------------------------------------------------------------------------------

QString GridColumns::CellTip(int row, int col, bool fullyShown)
{
    // The watcher calls this for the cell under the mouse, and an empty result means no tip.
    // fullyShown matters only where the document has tool tips switched off.
    const auto cell = cellAt(m_grid, col);
    if (row < 0 || !cell)
        return QString();
    QString shown = m_grid.model()->shownText(row, col).trimmed();
    // The setting is read from the document's script owner when there is one, else from the
    // document itself.
    const DocObjectPtr owner = m_grid.DocOB()->ScriptOB();
    // With tool tips off, the tip still helps with a text that is cut off by the column, and a
    // text in full view gets none.
    if (!(owner ? *owner : *m_grid.DocOB()).bShowToolTips())
        return fullyShown ? QString() : shown;
    // The cell's expression is translated as an identifier into the user's language; one that
    // begins with "@" is left as it is.
    QString name = cell->expr();
    if (!name.isEmpty() && !name.startsWith(QLatin1Char('@')))
        name = QELDataMap::instance()
                   .Translate(name, lang::Identifiers, UIStrings::UILanguage(), m_side->serverID())
                   .toText();
    const QString description = cell->text(CellInfo::Description);
    const QString head = description.isEmpty() ? name : name + QStringLiteral(": ") + description;
    // A number that is nothing is not worth a line.
    if (const Variant v = m_grid.model()->stored(row, col); v.isNumeric() && v.toDouble() == 0)
        shown.clear();
    // The value stands above the name: a cell showing 12 with the name Qty and the description
    // Pieces gives the lines "12", "--" and "Qty: Pieces". If either half is empty, the other
    // stands alone without the dashes.
    if (!shown.isEmpty() && !head.isEmpty())
        return shown + QStringLiteral("\n--\n") + head;
    return head.isEmpty() ? shown : head;
}

// --- translated fields -------------------------------------------------------------------------------------------

QString GridColumns::fieldTranslationSuffix() const
{
    // With the option on, a language code DE gives "_DE", so that Name is looked for as Name_DE.
    // An option that is off and an empty code both give an empty suffix, which resolveTranslation
    // takes as no translation.
    const QString code = m_side->userOptionOn(QStringLiteral("GDocument"), QStringLiteral("FieldTranslation"))
                             ? UIStrings::GetUIString(0)
                             : QString();
    return code.isEmpty() ? QString() : QLatin1Char('_') + code;
}

bool GridColumns::resolveTranslation(CellInfo& cell, const QString& suffix)
{
    // Without data the suffix stays "*", so the cell can still be resolved once rows are there. A
    // suffix other than "*" was settled earlier and is not looked up again.
    if (!m_grid.SheetOB() || cell.number(CellInfo::Translated) == 0
        || cell.text(CellInfo::TranslationSuffix) != SuffixUnknown)
        return false;
    // The cell reads its field's translation when the data has one: a list's
    // shown field in the list's table, a path through links, or a field of the rows.
    const auto has = [&]() -> bool {
        if (suffix.isEmpty())
            return false;
        const ds::CachePtr rows = m_grid.SheetOB()->Data();
        // A list cell shows a field of another table, so the grid's own rows cannot tell whether
        // it is translated; records of the list's table are asked for their fields instead.
        if (cell.type() == celltype::CsvList) {
            const QString table = cell.text(CellInfo::ListShowTable);
            const QString shown = cell.text(CellInfo::ListShowField);
            const ds::ServerPtr server = rows->Server();
            if (table.isEmpty() || shown.isEmpty() || !server)
                return false;
            const ds::CachePtr list = ds::cacheOf(Variant(server->NewRecords(table)));
            const auto fields = list ? std::dynamic_pointer_cast<ds::QELFields>(list->Fields()) : nullptr;
            return fields && fields->Exists(shown + suffix);
        }
        const QString expr = cell.baseKey();
        // A path such as "Partner.Name" is no field of the rows themselves. The cache is asked for
        // the type of "Partner.Name_DE", and 0 or an answer that is no number means that there is
        // no such field.
        if (expr.contains(QLatin1Char('.'))) {
            ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("Field"), Variant(QString(expr + suffix)));
            return rows->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant(0)).toLongOr(0) != 0;
        }
        return rows->fieldIndex(expr + suffix) >= 0;
    };
    bool found = false;
    // A failed read must not stop the other columns from loading, so an Error counts as no
    // translation for this cell alone.
    try {
        found = has();
    } catch (const Error&) {
        found = false;   // a table or path that cannot be read has no translation
    }
    // The "*" is replaced in either case: by the suffix if the field exists, else by an empty
    // text. That is what keeps a cell without a translation from being looked up each time.
    cell.setSlot(CellInfo::TranslationSuffix, Variant(found ? suffix : QString()));
    return found;
}

bool GridColumns::resolveTranslations()
{
    std::optional<QString> suffix;
    bool changed = false;
    for (const auto& cell : m_grid.cells()) {
        // The same test as in resolveTranslation, made here first so that the user option is not
        // read when no cell waits for its suffix.
        if (!m_grid.SheetOB() || cell->number(CellInfo::Translated) == 0
            || cell->text(CellInfo::TranslationSuffix) != SuffixUnknown)
            continue;
        if (!suffix)
            suffix = fieldTranslationSuffix();   // read once, and only when a cell needs it
        // The call stands left of the "or" on purpose: the other way round, the first changed cell
        // would keep the remaining ones from being resolved.
        changed = resolveTranslation(*cell, *suffix) || changed;
    }
    return changed;
}

void GridColumns::followLanguage()
{
    // Translated cells learn their field once; a changed field is read again.
    if (resolveTranslations()) {
        // The model holds the columns it was last given, so they are handed over again before the
        // display is refreshed.
        applyColumns();
        m_grid.RefreshDisplay();
    }
    // A caption of the language may be longer than the column.
    widenColumnsToCaptions();
}

Variant GridColumns::translatedValue(int col, const Variant& stored)
{
    // The model calls this through the hook set in initColumnTracking, to turn a stored value into
    // the text shown. storedTextOf goes the opposite way, and the two have to agree on which kinds
    // they translate and on the fields they use.
    const auto cell = cellAt(m_grid, col);
    if (!cell)
        return stored;
    const int16_t server = m_side->serverID();
    if (cell->tempCType() == celltype::Structure)
        return QELDataMap::instance().Translate(stored.toText(), lang::Identifiers, UIStrings::UILanguage(), server);
    // A list cell shows the texts of the IDs (or other saved values) it holds.
    const QString save = listField(*cell, CellInfo::ListSave);
    const QString shown = listField(*cell, CellInfo::ListShowField);
    const DataGlobalsPtr session = Sessions::item(server);
    // When the list saves the very field it shows, the stored value is already the text to show.
    // This covers a cell that names neither field, since both then become "ID".
    if (!session || save.compare(shown, Qt::CaseInsensitive) == 0)
        return stored;
    return Variant(session->TranslateList(stored.toText(), cell->text(CellInfo::ListShowTable), save, shown));
}

QString GridColumns::storedTextOf(int col, const QString& typed) const
{
    const auto cell = cellAt(m_grid, col);
    // Blank input and cells that are not translated keep the typed text exactly, spaces included.
    if (!cell || typed.trimmed().isEmpty() || !grid::GridModel::isTranslated(*cell))
        return typed;
    const int16_t server = m_side->serverID();
    // The languages are swapped against translatedValue: from the user's language back to the
    // identifier.
    if (cell->tempCType() == celltype::Structure)
        return QELDataMap::instance().Translate(typed, UIStrings::UILanguage(), lang::Identifiers, server).toText();
    if (cell->tempCType() != celltype::CsvList)
        return typed;
    // The texts of a list cell go back to the values it saves.
    const QString save = listField(*cell, CellInfo::ListSave);
    const QString shown = listField(*cell, CellInfo::ListShowField);
    const DataGlobalsPtr session = Sessions::item(server);
    if (!session || save.compare(shown, Qt::CaseInsensitive) == 0)
        return typed;
    // The shown field now comes before the saved one, which turns the look-up of translatedValue
    // round. The cell's list filter is passed along as well.
    return session->TranslateList(typed, cell->text(CellInfo::ListShowTable), shown, save,
                                  cell->text(CellInfo::ListFilter));
}

// --- the layout again ---------------------------------------------------------------------------------------------

bool GridColumns::RefreshLayout()
{
    // A grid without cells has no layout to show again, and false tells the caller so.
    if (m_grid.cells().empty())
        return false;
    const bool all = m_grid.DocOB()->DesignMode() || m_grid.DocOB()->ViewAllFieldsMode();
    // Loading and rebinding below would read the rows afresh, so an edit under way ends the work
    // here, after the columns' visibility is set.
    if (m_side->rowEdited()) {
        // The row being edited keeps its edits: only which columns show follows the mode.
        for (std::size_t i = 0; i < m_grid.cells().size(); ++i)
            m_grid.GridCtrl()->setColumnHidden(int(i), !(m_grid.cells()[i]->visible() || all));
        return true;
    }
    // Painting is off until the end, so that the steps between, with columns replaced and rows
    // bound anew, are not drawn.
    m_grid.GridCtrl()->setUpdatesEnabled(false);
    // The place is noted before anything changes, because replacing the columns and rebinding can
    // move the current cell.
    const Variant at = m_grid.Bookmark();
    const int col = m_grid.Col();
    // The suffixes come first, then each cell's kind and type, then the columns: applyColumns
    // works from what columnLoad has put into the cells.
    resolveTranslations();
    for (const auto& cell : m_grid.cells())
        columnLoad(*cell);
    applyColumns();
    if (m_grid.SheetOB()) {
        // The bookmark has to be in the document before Rebind runs, so that the rows are bound
        // with the old place known.
        m_grid.DocOB()->DataBKM = at;
        m_grid.Rebind();
    }
    // The old column is made current again only if it still exists and is shown, and only if the
    // rebound grid has a current row.
    if (col >= 0 && col < m_grid.cellCount() && m_grid.Row() >= 0 && !m_grid.GridCtrl()->isColumnHidden(col))
        m_grid.setCurrentCell(m_grid.Row(), col);
    m_grid.GridCtrl()->setUpdatesEnabled(true);
    return true;
}

// --- frozen columns ----------------------------------------------------------------------------------------------

void GridColumns::setFixedCols(int count)
{
    // A negative count is taken as 0, which removes the frozen view if there is one.
    count = std::max(0, count);
    if (count > 0 && !m_frozen) {
        // A second view over the same rows and selection lies over the left
        // columns; the main view scrolls beneath it.
        m_frozen = new QTableView(m_grid.GridCtrl());
        m_frozen->setModel(m_grid.model());
        // Sharing the selection model makes a selection in one view appear in both. The model has
        // to be set first, since a view accepts only a selection model that belongs to its own
        // model.
        m_frozen->setSelectionModel(m_grid.GridCtrl()->selectionModel());
        // Keys stay with the main view, which also does the editing.
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionBehavior(m_grid.GridCtrl()->selectionBehavior());
        m_frozen->setSelectionMode(m_grid.GridCtrl()->selectionMode());
        m_frozen->verticalHeader()->hide();
        // Both bars are hidden but still hold a position; the vertical one is tied to the main
        // view's bar below.
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The bars exchange plain values, so both views must count alike, by rows or by pixels.
        // The row height and word wrap are copied for the same reason: the rows have to line up.
        m_frozen->setVerticalScrollMode(m_grid.GridCtrl()->verticalScrollMode());
        m_frozen->verticalHeader()->setDefaultSectionSize(m_grid.GridCtrl()->verticalHeader()->defaultSectionSize());
        m_frozen->setWordWrap(m_grid.GridCtrl()->wordWrap());
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->horizontalHeader()->setFont(m_grid.GridCtrl()->horizontalHeader()->font());
        // Its header sorts like the grid's own.
        QObject::connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, &m_grid, [this](int col) {
            m_grid.HeaderClick(col, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        });
        // The two bars drive each other. This does not run in circles, because a bar set to the
        // value it already has sends no signal.
        QObject::connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged,
                         m_grid.GridCtrl()->verticalScrollBar(), &QAbstractSlider::setValue);
        QObject::connect(m_grid.GridCtrl()->verticalScrollBar(), &QAbstractSlider::valueChanged,
                         m_frozen->verticalScrollBar(), &QAbstractSlider::setValue);
        QObject::connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, &m_grid,
                         [this](int col, int, int pixels) {
                             // A column dragged in the frozen header widens the grid's own column,
                             // and from there columnResized stores the width in the cell. The
                             // comparison stops the echo when the width came from the main view.
                             if (col < m_fixedCols && m_grid.GridCtrl()->columnWidth(col) != pixels)
                                 m_grid.GridCtrl()->setColumnWidth(col, pixels);
                         });
        // A double click in a frozen cell edits it in the grid itself.
        QObject::connect(m_frozen, &QAbstractItemView::doubleClicked, &m_grid, [this](const QModelIndex& index) {
            // The grid's view takes the cell as current before its editor opens, as the frozen
            // view has no editors.
            m_grid.GridCtrl()->setCurrentIndex(index);
            m_grid.GridCtrl()->editCell(index);
        });
        // The count is stored before syncFrozen runs, which decides by it which columns belong to
        // the frozen view.
        m_fixedCols = count;
        m_frozen->show();
    } else if (count == 0 && m_frozen) {
        // Deleting the view also ends its connections; the pointer is cleared so that frozenView
        // reports none and syncFrozen returns at once.
        delete m_frozen;
        m_frozen = nullptr;
        m_fixedCols = 0;
    }
    // A call with the count already in force comes straight here; the watcher and applyColumns use
    // it so to lay the view out again.
    if (m_frozen)
        syncFrozen();
}

void GridColumns::syncFrozen()
{
    if (!m_frozen)
        return;
    int width = 0;
    // The frozen view has all the model's columns and hides those that are not frozen. With two
    // frozen columns of 80 and 120 pixels its width is 200; if the second is hidden in the grid,
    // it is 80.
    for (int c = 0; c < m_grid.model()->columnCount(); ++c) {
        const bool frozen = c < m_fixedCols && !m_grid.GridCtrl()->isColumnHidden(c);
        m_frozen->setColumnHidden(c, !frozen);
        if (frozen) {
            m_frozen->setColumnWidth(c, m_grid.GridCtrl()->columnWidth(c));
            width += m_grid.GridCtrl()->columnWidth(c);
        }
    }
    // Headers of equal height make the first row start at the same place in both views.
    m_frozen->horizontalHeader()->setFixedHeight(m_grid.GridCtrl()->horizontalHeader()->height());
    const int frame = m_grid.GridCtrl()->frameWidth();
    // The view begins right of the row header and inside the frame: with a frame of 1 and a row
    // header of 30, at x = 31 and y = 1. Its height is that of header and viewport together, which
    // leaves a horizontal scroll bar below uncovered.
    m_frozen->setGeometry(frame + m_grid.GridCtrl()->verticalHeader()->width(), frame, width,
                          m_grid.GridCtrl()->viewport()->height() + m_grid.GridCtrl()->horizontalHeader()->height());
    // A new frozen view starts at the top, so it takes over the place to which the grid is already
    // scrolled.
    m_frozen->verticalScrollBar()->setValue(m_grid.GridCtrl()->verticalScrollBar()->value());
}


void GridColumns::gridLoad()
{
    if (m_grid.cells().empty()) {
        // Nothing designed: the key column of the data, or "(New)".
        auto cell = CellInfo::make();
        cell->setSlot(CellInfo::LOID, Variant(grid::StandInLoid));
        cell->setEditable(false);
        cell->setVisible(true);
        if (m_grid.SheetOB()) {
            cell->setType(celltype::Data);
            cell->setExpr(QStringLiteral("ID"));
            cell->setCaption(QStringLiteral("(ID)"));
        } else {
            cell->setCaption(UIStrings::GetUIString(grid::textid::New));
        }
        m_side->addCell(cell);
        m_built = false;
    } else {
        m_built = true;
    }
    // The block reads name the columns they need; the cache's own field list
    // stays whole (narrowing it would re-open the host's rows and hide the
    // fields the header and the row save read).
    // Translated cells read the field of the user's language when the data has one.
    resolveTranslations();
    // Each cell is loaded before the columns are applied, because applyColumns chooses the field
    // by the kind in effect, which columnLoad sets.
    for (const auto& cell : m_grid.cells())
        columnLoad(*cell);
    applyColumns();
}

void GridColumns::columnLoad(CellInfo& cell)
{
    // The kind in effect starts as the designed kind.
    cell.setSlot(CellInfo::TempCType, Variant(int(cell.type())));
    cell.setSlot(CellInfo::Editing, Variant(false));
    // A column showing a field of the group's record (GroupLink "Partner": "Partner.Name").
    cell.setSlot(CellInfo::InGroupRecord,
                 Variant(!m_grid.GroupLink().isEmpty()
                         && cell.expr().startsWith(m_grid.GroupLink() + QLatin1Char('.'), Qt::CaseInsensitive)));
    if (cell.type() == celltype::Currency || cell.type() == celltype::RefCurrency)
        cell.setCurrencyView(m_grid.DocOB()->CurrencyMode());
    const QString expr = cell.expr();
    // A data type given in the design wins; the field is asked only where none is known.
    if (cell.dataType() == datatype::Unknown && m_grid.SheetOB()) {
        // Only a direct field of the rows can be looked up by name: paths with a dot, expressions
        // with "@" and cells showing another table's field are left out.
        const bool plain = !expr.contains(QLatin1Char('.')) && !expr.startsWith(QLatin1Char('@'))
                           && cell.text(CellInfo::ListShowTable).isEmpty();
        if (plain) {
            const ds::CachePtr cache = m_grid.SheetOB()->Data();
            const int f = cache->fieldIndex(expr);
            // A name the data does not have leaves the type unknown, and the format below may
            // still settle it.
            if (f >= 0) {
                const ds::FieldDef& def = cache->fieldDefs()[std::size_t(f)];
                cell.setSlot(CellInfo::DataType, Variant(def.daoType));
                // The field's size limits the typed length for text alone, and a size of 0 sets no
                // limit.
                if (datatype::isText(def.daoType) && def.size > 0)
                    cell.setSlot(CellInfo::MaxLength, Variant(def.size));
            }
        } else if (expr.contains(QLatin1String("SUM("), Qt::CaseInsensitive)) {
            cell.setSlot(CellInfo::DataType, Variant(datatype::Double));
        }
    }
    const QString format = cell.format();
    // The format is the last resort. "Short Date" gives a date and "#,##0.00" a number because of
    // its zeros, while an empty format leaves the type unknown.
    if (cell.dataType() == datatype::Unknown && m_grid.SheetOB() && !format.isEmpty()) {
        if (format.contains(QLatin1String("Date"), Qt::CaseInsensitive))
            cell.setSlot(CellInfo::DataType, Variant(datatype::Date));
        // A mask in braces types text ("{00-00}"), however many digits it has.
        else if (!layout::isMaskFormat(format)
                 && (format.contains(QLatin1String("Number"), Qt::CaseInsensitive)
                     || format.contains(QLatin1Char('0'))))
            cell.setSlot(CellInfo::DataType, Variant(datatype::Numeric));
    }
    // Written for each cell, so a mark left from an earlier load is cleared where neither
    // condition holds.
    cell.setSlot(CellInfo::Stale, Variant(cell.tempCType() == celltype::Select || cell.flag(CellInfo::Refresh)));
}

void GridColumns::applyColumns()
{
    std::vector<GridColumn> columns;
    const bool many = m_grid.cells().size() > 1;
    bool required = false;
    for (std::size_t i = 0; i < m_grid.cells().size(); ++i) {
        auto& cell = m_grid.cells()[i];
        // The cell's position is its column number in the model and the view alike; the two loops
        // here and the header's signals rely on that.
        cell->setSlot(CellInfo::Col, Variant(int(i)));
        QString field = cell->expr();
        // A link table cell with a value filter reads the filter's field in place of its own,
        // provided both the filter and its field are given.
        if (cell->tempCType() == celltype::LinkTable && !cell->text(CellInfo::ValueFilter).isEmpty()
            && !cell->text(CellInfo::ValueFilterField).isEmpty())
            field = cell->text(CellInfo::ValueFilterField);
        // Among several cells, one with the expression "ub_Note" reads "ID", so that the model has
        // a real field for the column. A lone cell keeps its field as it is.
        if (isUnbound(field) && many)
            field = QStringLiteral("ID");
        columns.push_back(GridColumn{cell, field});
        required = required || cell->flag(CellInfo::Required);
    }
    m_grid.setRequiredFieldsExist(required);
    m_side->forgetLookupLists();  // kept by column index
    // The model gets its columns before the widths and hidden columns are set, because those
    // settings address the sections of the new columns.
    m_grid.model()->setColumns(std::move(columns));
    const bool all = m_grid.DocOB()->ViewAllFieldsMode() || m_grid.DocOB()->DesignMode();
    // The grid sets the widths here: nothing is written back to the cells.
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    for (std::size_t i = 0; i < m_grid.cells().size(); ++i) {
        const auto& cell = m_grid.cells()[i];
        applyColumnWidth(int(i));
        // The design mode and the all-fields mode show columns that the layout hides.
        m_grid.GridCtrl()->setColumnHidden(int(i), !(cell->visible() || all));
    }
    // The frozen view has to take over the new widths and hidden columns.
    if (m_fixedCols > 0)
        setFixedCols(m_fixedCols);
}

void GridColumns::applyColumnWidth(int col)
{
    // Twips become whole pixels: at 15 twips to the pixel, 1500 give 100. If the caption needs
    // 130, the column gets 130 while the cell keeps its 1500.
    const int width = m_grid.cells()[std::size_t(col)]->width() / grid::TwipsPerPixel;
    // The guard puts back the value it found, so a call from within applyColumns leaves the flag
    // set for the rest of that loop.
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    if (width >= MinLayoutWidthPixels)
        m_grid.GridCtrl()->setColumnWidth(col, std::max(width, leastWidth(col)));
}

int GridColumns::captionWidth(int col) const
{
    QHeaderView* header = m_grid.GridCtrl()->horizontalHeader();
    // A hidden column needs no room; for the others the header's hint counts the caption in the
    // header's own font.
    return header->isSectionHidden(col) ? 0 : header->sectionSizeHint(col);
}

int GridColumns::leastWidth(int col) const
{
    int least = captionWidth(col);
    // A date beside the current cell's button: the whole date stays in view.
    const auto cell = cellAt(m_grid, col);
    if (cell && cell->tempCType() == celltype::Data && m_grid.hasCellButton(col)) {
        const QFontMetrics metrics(m_grid.GridCtrl()->font());
        const int margin
            = m_grid.GridCtrl()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid.GridCtrl()) + 1;
        // A sample date with two digits for both day and month stands for a long one in the user's
        // pattern.
        const int date = metrics.horizontalAdvance(DatePattern::current().format(QDate(2028, 12, 28)));
        // The date needs its margins, the button and two spare pixels: a date of 70, a margin of 3
        // and a button of 18 make 70 + 6 + 18 + 2 = 96.
        least = std::max(least, date + 2 * margin + grid::GridDelegate::ButtonSide + 2);
    }
    return least;
}

void GridColumns::widenColumnsToCaptions()
{
    const QScopedValueRollback<bool> applying(m_applyingWidths, true);
    // Columns are widened here, not narrowed. Those below the minimum, hidden ones with width 0
    // among them, are passed over, and the guard above keeps the new widths out of the cells.
    for (int col = 0; col < m_grid.model()->columnCount(); ++col)
        if (m_grid.GridCtrl()->columnWidth(col) >= MinLayoutWidthPixels
            && m_grid.GridCtrl()->columnWidth(col) < leastWidth(col))
            m_grid.GridCtrl()->setColumnWidth(col, leastWidth(col));
}

GridColumns::GridColumns(QELGrid& grid, std::unique_ptr<Grid> side) : m_grid(grid), m_side(std::move(side)) {}

GridColumns::~GridColumns() = default;

}  // namespace qel::grid

namespace qel {

// --- the columns' members of the face (grid::GridColumns) -----------------------------------------------------

double QELGrid::ColWidth(int col) const
{
    // The grid's face holds no column state of its own; these members pass the call on to the
    // parts in its context, which must exist by then.
    return m_ctx->columns->ColWidth(col);
}

QString QELGrid::columnCaption(int col) const
{
    return m_ctx->columns->columnCaption(col);
}

QString QELGrid::CellTip(int row, int col, bool fullyShown)
{
    return m_ctx->columns->CellTip(row, col, fullyShown);
}

int QELGrid::FixedCols() const
{
    return m_ctx->columns->FixedCols();
}

void QELGrid::setFixedCols(int count)
{
    m_ctx->columns->setFixedCols(count);
}

// --- scroll bars, border and fonts ---------------------------------------------------------------------------

int QELGrid::ScrollBars() const
{
    return m_ctx->view->scrollBars();
}

void QELGrid::setScrollBars(int mode)
{
    m_ctx->view->setScrollBars(mode);
}

int QELGrid::BorderStyle() const
{
    return m_ctx->view->borderStyle();
}

void QELGrid::setBorderStyle(int style)
{
    m_ctx->view->setBorderStyle(style);
}

QFont QELGrid::GridFont() const
{
    return m_ctx->view->font();
}

void QELGrid::setGridFont(const QFont& font)
{
    // The view, its frozen columns and the drop-downs are children of the grid: they follow.
    setFont(font);
}

QFont QELGrid::HeadFont() const
{
    return m_ctx->view->horizontalHeader()->font();
}

void QELGrid::setHeadFont(const QFont& font)
{
    m_ctx->view->horizontalHeader()->setFont(font);
    // The frozen header was given a font of its own when it was made, so it would not follow the
    // grid's header by itself.
    if (QTableView* frozen = m_ctx->columns->frozenView())
        frozen->horizontalHeader()->setFont(font);
}

namespace {

// A stored font: "Family,points" or a font's full description; none for ""
// or a text that names no font.
std::optional<QFont> storedFont(const QString& text)
{
    QFont font;
    // fromString refuses a text it cannot read, and the caller then treats the layout as naming no
    // font.
    if (text.trimmed().isEmpty() || !font.fromString(text.trimmed()))
        return std::nullopt;
    return font;
}

}  // namespace

void QELGrid::applyStoredLook(const layout::LayoutObject& layout)
{
    // The two layout classes number the same properties separately, so the numbers are picked once
    // by the object's real class and the rest is shared code. An object of neither class changes
    // nothing.
    struct Slots {
        int scrollBars, borderStyle, font, headFont, multiRow;
    };
    std::optional<Slots> slots;
    if (dynamic_cast<const layout::DSInfo*>(&layout))
        slots = Slots{layout::DSInfo::ScrollBars, layout::DSInfo::BorderStyle, layout::DSInfo::Font,
                      layout::DSInfo::HeadFont, layout::DSInfo::MultiRow};
    else if (dynamic_cast<const layout::BrowInfo*>(&layout))
        slots = Slots{layout::BrowInfo::ScrollBars, layout::BrowInfo::BorderStyle, layout::BrowInfo::Font,
                      layout::BrowInfo::HeadFont, layout::BrowInfo::MultiRow};
    if (!slots)
        return;
    setScrollBars(layout.number(slots->scrollBars));
    setBorderStyle(layout.number(slots->borderStyle));
    setMultiRow(layout.flag(slots->multiRow));
    // A font the host gave stays unless a layout names one; a layout's font
    // gives way to the window's under the next layout that names none.
    const std::optional<QFont> font = storedFont(layout.text(slots->font));
    const std::optional<QFont> headFont = storedFont(layout.text(slots->headFont));
    // layoutFonts still tells whether the previous layout named a font. After one with "Sans,10",
    // a layout without a font sets an empty QFont, which falls back to the window's; a further one
    // without leaves the fonts alone.
    if (font || m_ctx->view->layoutFonts())
        setGridFont(font.value_or(QFont()));
    if (headFont || m_ctx->view->layoutFonts())
        setHeadFont(headFont.value_or(QFont()));
    // Stored last, since both tests above need the previous layout's answer. One flag serves both
    // fonts, so a layout naming either makes the next one settle both.
    m_ctx->view->setLayoutFonts(font || headFont);
}

}  // namespace qel
