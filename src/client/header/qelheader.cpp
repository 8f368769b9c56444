/*
 * Drives the editable head of a document: it binds a record, turns cells and scripts into shown
 * texts and colours, and creates, checks and saves the record. The widget holds one shared
 * context, and helper objects for layout, editing, scripting, rates and links work on that same
 * context. InitLayout supplies the cell grid, Init binds the data through bindHead, and
 * RefreshData then fills the display array that the model and the colour methods read. Loads asked
 * for while the header is hidden wait for showEvent. Work that must not run inside the current
 * call is posted and comes back through handleMessage. Cleanup releases the bound data, while the
 * view goes in the destructor.
 */
#include "components/dataserver/core/registry_names.h"
#include "client/header/qelheader.h"

#include "client/header/currencydialog.h"

#include "client/data/dataglobals.h"
#include "client/document/cellstyles.h"
#include "client/document/docobject.h"
#include "client/document/prophandler.h"
#include "client/document/saveerror.h"
#include "client/header/headerconst.h"
#include "client/header/headerbuttons.h"
#include "client/header/headercontext.h"
#include "client/header/headerediting.h"
#include "client/header/headerlayout.h"
#include "client/header/headernavigation.h"
#include "client/header/headerscripting.h"
#include "client/header/headerdesigner.h"
#include "client/header/headerkeys.h"
#include "client/header/headerlinks.h"
#include "client/header/headerlookup.h"
#include "client/header/headerrates.h"
#include "client/header/headerview.h"
#include "components/basic/builtins.h"
#include "platform/error.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QVBoxLayout>

namespace qel {

using header::CellGrid;
using header::CellPtr;
using layout::CellInfo;
namespace cp = ds::cacheprop;

namespace {
// The cache's own type name for a client cache: the data is a full cache.
const QLatin1String ClientCacheType("QELObjCache");
// A layout without stored size: rows and columns of the default layout.
constexpr int DefaultRows = 4;
// Each dimension falls back separately: a layout that stores 6 rows and 0 columns gives a grid of
// 6 by 3.
constexpr int DefaultCols = 3;
}  // namespace

// The order of creation matters here. Navigation and rates take a reference to the scripting
// helper, and the view takes references to editing and navigation, so these must exist before they
// are dereferenced.
QELHeader::QELHeader(QWidget* parent) : QWidget(parent), m_c(std::make_unique<header::HeaderContext>(*this))
{
    m_c->bug.Register(QStringLiteral("QELHeader"));
    // A zero timer runs the message from the event loop, after the posting call has returned. The
    // header is the timer's context object, so a message still waiting when the header is
    // destroyed is dropped.
    m_c->postMessage = [this](int msgId) { QTimer::singleShot(0, this, [this, msgId] { handleMessage(msgId); }); };
    m_c->layoutWork = std::make_unique<header::HeaderLayout>(*this, header::layoutSide(*m_c));
    m_c->editing = std::make_unique<header::CellEditing>(*this, header::editingSide(*m_c));
    m_c->scripting = std::make_unique<header::HeaderScripting>(*this, header::scriptingSide(*m_c));
    m_c->navigation = std::make_unique<header::HeaderNavigation>(*this, *m_c->scripting);
    m_c->rates = std::make_unique<header::ExchangeRates>(*this, *m_c->scripting, header::ratesSide(*m_c));
    m_c->links = std::make_unique<header::LinkForms>(*this, header::linksSide(*m_c));
    m_c->lookup = std::make_unique<header::HeaderLookup>(*this, header::lookupSide(*m_c));
    m_c->designer = std::make_unique<header::HeaderDesigner>(*this, header::designerSide(*m_c));
    m_c->buttons = std::make_unique<header::CellButtons>(*this, header::buttonsSide(*m_c));
    m_c->keys = std::make_unique<header::HeaderKeys>(*this, header::keysSide(*m_c));
    m_c->doc->ISDObject = IQELDoc::ref();
    m_c->targetId = QELCommands::instance().tID();
    m_c->display = layout::DisplayArray::make();
    m_c->model = new header::HeaderModel(*this, this);
    m_c->view = new header::HeaderView(*this, *m_c->editing, *m_c->navigation, m_c->model, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_c->view);
    // Focus given to the header itself lands in the table view, so callers can set focus on the
    // header without knowing the view.
    setFocusProxy(m_c->view);
    // Copy as HTML is offered while the focus is in the header (its view,
    // a cell's editor or list).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Walks up the parent chain. A null widget, as when the application loses the focus,
        // counts as outside.
        const auto inside = [this](QWidget* w) {
            for (; w; w = w->parentWidget())
                if (w == this)
                    return true;
            return false;
        };
        // Acts when the focus crosses the header's border. A move from the view to a cell editor
        // has both ends inside and leaves the command as it is.
        if (inside(old) != inside(now))
            commandRegistry().Enable(QStringLiteral("cmdEditCopyHeaderToHTML"), inside(now));
    });
}

// The view is deleted by hand because it holds references to the editing and navigation helpers
// that the context owns. Left to the QWidget destructor, it would outlive them, since members are
// destroyed before the base class deletes its children.
QELHeader::~QELHeader()
{
    QELCommands::instance().RemoveTargets(*this);
    delete m_c->view;
    m_c->view = nullptr;
}

// ---------------------------------------------------------------- state

Variant QELHeader::CellArray() const
{
    return m_c->cells.toVariant();
}

int QELHeader::ColumnsNr() const
{
    return m_c->cells.cols();
}

bool QELHeader::RequiredFieldsExist() const
{
    return m_c->requiredFieldsExist;
}

void QELHeader::setRequiredFieldsExist(bool on)
{
    m_c->requiredFieldsExist = on;
}

void QELHeader::setIsItAddNewByOld(bool on)
{
    m_c->addNewByOld = on;
}

bool QELHeader::AddingNew() const
{
    return m_c->addingNew;
}

// With a full cache this is the object given to Init. Otherwise it is the header's own wrapper
// around the row-edit cache, so its changes are separate from the source object's.
SDObjectPtr QELHeader::headData() const
{
    return m_c->head;
}

header::HeaderView* QELHeader::view() const
{
    return m_c->view;
}

header::HeaderModel* QELHeader::model() const
{
    return m_c->model;
}

DocObjectPtr QELHeader::DocOB()
{
    return m_c->doc;
}

int32_t QELHeader::QueryID()
{
    return m_c->targetId;
}

const QString& QELHeader::cellError() const
{
    return m_c->editing->error();
}

const QString& QELHeader::statusText() const
{
    return m_c->status;
}

int32_t QELHeader::saveErrorNumber() const
{
    return m_c->saveErrorNumber;
}

// ---------------------------------------------------------------- cells and layout

std::shared_ptr<layout::DSInfo> QELHeader::DocSheetInfo()
{
    if (!m_c->layout)
        m_c->layout = layout::DSInfo::make();
    // The array is handed over again at each call, so a caller sees the grid's present cells and
    // not those of an earlier call.
    m_c->layout->setCellArray(m_c->cells.toVariant());
    return m_c->layout;
}

// Row and column are display positions. Before packing the cell comes straight from the grid and
// gets its position stamped here, because code such as the first selection reads Row and Col from
// the cell. After packing the lookup goes through the packing. The result can be null, and callers
// test for it.
CellPtr QELHeader::aCells(int row, int col) const
{
    if (!m_c->packingMade) {
        const CellPtr c = m_c->cells.at(row, col);
        if (c) {
            c->setSlot(CellInfo::Row, Variant(row));
            c->setSlot(CellInfo::Col, Variant(col));
        }
        return c;
    }
    return m_c->packing.cell(row, col);
}

CellPtr QELHeader::CurrentCellInfo() const
{
    return aCells(currentRow(), currentCol());
}

int QELHeader::displayRows() const
{
    if (m_c->cells.empty())
        return 0;
    // Both branches give a last row index, and the one added outside the parentheses makes it a
    // count. An unpacked grid of 4 rows gives 3 + 1 = 4.
    return (m_c->packingMade ? m_c->packing.rows() : m_c->cells.rows() - 1) + 1;
}

// The height fits the display rows exactly: with a frame 1 pixel wide and four rows of 20 pixels
// it is 2 + 80 = 82. The width stays the one QWidget suggests.
QSize QELHeader::sizeHint() const
{
    int height = 2 * m_c->view->frameWidth();
    for (int r = 0; r < displayRows(); ++r)
        height += m_c->view->rowHeight(r);
    return {QWidget::sizeHint().width(), height};
}

QString QELHeader::ColumnsWidth() const
{
    return m_c->layout ? m_c->layout->text(layout::DSInfo::ColWidth) : QString();
}

void QELHeader::setColumnsWidth(const QString& widths)
{
    // DocSheetInfo makes a layout when there is none, so widths set before InitLayout have a place
    // to go. InitLayout puts its own layout in place of that one.
    DocSheetInfo()->setSlot(layout::DSInfo::ColWidth, Variant(widths));
    m_c->layoutWork->applyColumnWidths();
}

// Two locks count: the layout's and the document's. A header without a layout is held back by the
// document's lock alone.
bool QELHeader::Editable() const
{
    return !(m_c->layout && m_c->layout->locked()) && !m_c->doc->Locked();
}

// Changes the layout's lock only. With a locked document, Editable stays false even after a call
// with true.
void QELHeader::setEditable(bool on)
{
    DocSheetInfo()->setSlot(layout::DSInfo::Locked, Variant(!on));
    m_c->model->changedAll();
}




void QELHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_c->layoutWork->applyColumnWidths();
}

void QELHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        m_c->layoutWork->applyColumnWidths();
}

void QELHeader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_c->layoutWork->applyColumnWidths();
    // Does the load that Init or Refresh put off while the header was hidden. Several such
    // requests end in one load, since they share the flag.
    if (m_c->loadPending) {
        m_c->loadPending = false;
        RefreshData();
    }
}

bool QELHeader::InitLayout(const Variant& layoutValue)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.IQELDoc_InitLayout"));
    return p.run(false, [&] {
        // A value that is not an object means the document's own layout. An object of another
        // type, or none, is replaced by a new layout, so the code below has a valid pointer.
        ObjectPtr object = layoutValue.kind() == Variant::Kind::Object ? layoutValue.toObject() : m_c->doc->LayoutOB();
        auto ds = std::dynamic_pointer_cast<layout::DSInfo>(object);
        if (!ds)
            ds = layout::DSInfo::make();
        m_c->layout = ds;
        m_c->cells = CellGrid::fromVariant(ds->cellArray());
        // An empty grid is not packed here. Init gives it a size first and starts the packing
        // afterwards.
        if (!m_c->cells.empty())
            m_c->layoutWork->startPacking();
        m_c->doc->LOID = ds->loid();
        QELCommands& commands = QELCommands::instance();
        // These registrations last until RemoveTargets, which both Cleanup and the destructor
        // call.
        for (const char* cmd : {"icmdToggleTetrisMode", "cmdBQForceEdit", "icmdRefetch"})
            commands.AddTarget(QString::fromLatin1(cmd), *this);
        return true;
    });
}

// Only hands the data to the document and connects the scripts. The binding of the head record is
// done by the other Init, so DocData is published here just when that one has already run. The
// second argument is not used.
bool QELHeader::Init(const SDObjectPtr& data, const Variant&)
{
    m_c->doc->setDataOB(data);
    // The form scripts' requests (Doc.RefreshData ...) reach the header from now on.
    m_c->scripting->takeEvents();
    m_c->doc->DataBKM = m_c->bookmark;
    if (m_c->head)
        docScriptObject(*m_c->doc, QStringLiteral("DocData"), m_c->head->Data());
    return true;
}

// Binds a record and, for another form or on request, rebuilds the cells as well. A call with the
// same form and no recreate keeps the grid and asks the sheets to bind again. A null head raises
// error 91.
void QELHeader::Init(const SDObjectPtr& head, const Variant& bookmark, int32_t formId, bool recreate, bool addNew)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.Init"));
    p.run([&] {
        if (!head)
            qel::raise(91);
        m_c->addingNew = addNew;
        bool rebuild = false;
        if (formId != m_c->formId || recreate) {
            m_c->formId = formId;
            // Decided before the grid gets its size below. An empty grid would have 4 rows by then
            // with the default size, and the default layout would not be made.
            rebuild = m_c->cells.rows() <= 1;
            recreate = true;
        }
        bindHead(head, bookmark);
        m_c->doc->isDocFunc = holdsDocuments(*head->Data());
        if (recreate) {
            Q_EMIT RemoveSheets();
            p.RaiseShutdownError();
            if (!m_c->layout)
                m_c->layout = layout::DSInfo::make();
            if (m_c->cells.empty()) {
                const int rows = m_c->layout->number(layout::DSInfo::Rows);
                const int cols = m_c->layout->number(layout::DSInfo::Cols);
                m_c->cells = CellGrid(rows > 0 ? rows : DefaultRows, cols > 0 ? cols : DefaultCols);
            } else {
                // Existing cells win over the stored size: the layout's counts are corrected to
                // the grid's, not the other way round.
                m_c->layout->setSlot(layout::DSInfo::Cols, Variant(m_c->cells.cols()));
                m_c->layout->setSlot(layout::DSInfo::Rows, Variant(m_c->cells.rows()));
            }
            if (rebuild)
                m_c->layoutWork->makeDefaultLayout();
            // Packing comes after the default layout, so that it works on the finished cells.
            m_c->layoutWork->startPacking();
            // The record cache keeps its whole field list: narrowing it to the
            // shown fields would read the document's rows again.
            m_c->layoutWork->refreshLayoutDisplay();
            // Posted, so the selection happens after this call has bound and loaded the data. The
            // handler skips it if the header is still hidden then.
            m_c->post(header::msg::SelectFirst);
        } else {
            Q_EMIT ReBindSheets();
            p.RaiseShutdownError();
        }
        if (!isVisible())
            m_c->loadPending = true;
        else
            RefreshData();
        m_c->layout->setCellArray(m_c->cells.toVariant());
    });
}

// Shared by Init and Refresh. A full client cache is edited directly; other data gets a new
// row-edit cache at each bind, so a cache pointer taken before the call no longer belongs to the
// header.
void QELHeader::bindHead(const SDObjectPtr& head, const Variant& bookmark)
{
    m_c->source = head;
    m_c->doc->setDataOB(head);
    // The cursor is placed before the edit cache is attached below, because that cache works on
    // the row current at that moment. Without a bookmark the data stays where it is.
    if (!bookmark.isEmpty() && !bookmark.isNull())
        head->setBookmark(bookmark);
    const ds::CachePtr data = head->Data();
    m_c->fullCache = data->typeName().compare(ClientCacheType, Qt::CaseInsensitive) == 0;
    if (m_c->fullCache) {
        m_c->head = head;
    } else {
        // The header edits a row-edit cache over the document's current row.
        auto edit = ds::QELObjCache::createClient();
        // Both properties are set before Attach: row editing, and a single attached row.
        edit->SetProp(cp::RowEdit, Variant(true));
        edit->SetProp(cp::AttachRows, Variant(1));
        edit->Attach(data);
        if (edit->RecordCount() > 0)
            edit->MoveFirst();
        m_c->head = SDObject::create();
        m_c->head->InitInDirect(edit, head->serverID());
    }
    // At either end of the data there is no row to mark, so the bookmark is left empty.
    m_c->bookmark = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
    m_c->doc->DataBKM = m_c->bookmark;
    // A fresh binding counts as unchanged, which also keeps backgroundAt from showing the error
    // colour until something changes.
    m_c->doc->isChanged = false;
    docScriptObject(*m_c->doc, QStringLiteral("DocData"), m_c->head->Data());
}






// ---------------------------------------------------------------- values


void QELHeader::RefreshData(const QString& what)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.RefreshData"));
    p.run([&] {
        const ds::CachePtr cache = m_c->headCache();
        if (!cache)
            return;
        // Without a current row, field cells are given an empty value and are not read from the
        // cache. Expression cells still run their script.
        const bool current = !cache->isBOF() && !cache->isEOF();
        const bool packingOff = !m_c->packing.inForce();
        for (int r = 0; r < displayRows(); ++r)
            for (int c = 0; c < m_c->cells.cols(); ++c) {
                const CellPtr cell = aCells(r, c);
                if (!cell || cell->type() == celltype::Label || cell->type() == celltype::MultiLink)
                    continue;
                // Hidden cells are skipped unless the packing is off or the document shows all its
                // fields.
                if (!cell->visible() && !packingOff && !m_c->doc->ViewAllFieldsMode())
                    continue;
                // A prefix match without regard to case: "doc" refreshes a cell with the
                // expression "DocDate" but not one with "IDDoc". An empty text refreshes without
                // this filter.
                if (!what.isEmpty() && !cell->expr().startsWith(what, Qt::CaseInsensitive))
                    continue;
                Variant shown;
                try {
                    if (cell->type() == celltype::Expression) {
                        const Variant v = m_c->scripting->run(cell->expr(), cell);
                        // A Null result leaves the earlier text in the display, and the cell's
                        // OnDisplay script is then not run either.
                        if (v.isNull())
                            continue;
                        shown = v.kind() == Variant::Kind::Currency
                                    ? Variant(basic::formatValue(v, QStringLiteral("Fixed")))
                                    : Variant(v.toText());
                    } else {
                        const Variant v = current ? cache->Field(cell->expr()) : Variant();
                        bool longText = false;
                        shown = Variant(header::shownValue(*cell, v, &longText));
                        cell->setSlot(CellInfo::LongText, Variant(longText));
                        // A cell marked Refresh reads its look-up list again at its next opening.
                        if (cell->flag(CellInfo::Refresh))
                            cell->setSlot(CellInfo::NeedsRequery, Variant(true));
                    }
                    if (const QString onDisplay = cell->text(CellInfo::OnDisplay); !onDisplay.isEmpty()) {
                        // The script may replace the text worked out above. An empty result means
                        // it has nothing to say, and that text stays.
                        const Variant v = m_c->scripting->run(onDisplay, cell);
                        if (!v.isEmpty())
                            shown = Variant(v.toText());
                    }
                } catch (const Error&) {
                    continue;   // the cell keeps what it showed
                }
                m_c->display->setValue(r, c, shown);
            }
        // The model is told once, after the loop, when the display array is complete.
        m_c->model->changedAll();
    });
}

// A position outside the display gives an empty text, not an error. The checks for required cells
// therefore treat such a position as not filled in.
QString QELHeader::shownText(int row, int col) const
{
    try {
        if (row < 0 || col < 0 || row >= m_c->display->count(1) || col >= m_c->display->count(2))
            return QString();
        return m_c->display->value(row, col).toText();
    } catch (const Error&) {
        return QString();   // a cell outside the display shows nothing
    }
}

int QELHeader::SelStart() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_c->view->openEditor());
    // QLineEdit reports -1 as the selection start when nothing is selected, so the cursor position
    // is returned in that case. With the cursor after the third character and no selection the
    // result is 3. Without an open line editor it is 0.
    return line && line->hasSelectedText() ? int(line->selectionStart()) : (line ? int(line->cursorPosition()) : 0);
}

int QELHeader::SelLength() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_c->view->openEditor());
    return line ? int(line->selectedText().size()) : 0;
}

QString QELHeader::SelText() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_c->view->openEditor());
    return line ? line->selectedText() : QString();
}

QString QELHeader::Text() const
{
    // The open line editor comes first, because text being typed may not have reached the display
    // array yet. With a combo box open, the shown text of the current cell is returned.
    if (const auto* line = qobject_cast<QLineEdit*>(m_c->view->openEditor()))
        return line->text();
    return currentRow() < 0 ? QString() : shownText(currentRow(), currentCol());
}

// The name comes from the layout, then from the cell's OnGetStyle script, whose answer counts only
// if the program knows that style. Both colour methods call this, so asking for both colours runs
// the script twice.
QString QELHeader::styleAt(int row, int col) const
{
    const CellPtr cell = aCells(row, col);
    if (!cell)
        return QString::fromLatin1(cellstyle::NoText);
    const QString name = header::displayStyleOf(*cell, m_c->designOrViewAll());
    // A style script may name another of the program's styles for the cell.
    const QString script = cell->text(CellInfo::OnGetStyle);
    // A cell that shows no text keeps that style, and its script is not run.
    if (script.isEmpty() || name.compare(QLatin1String(cellstyle::NoText), Qt::CaseInsensitive) == 0)
        return name;
    // The script context is put back: a cell painted while another cell's
    // script runs leaves that one its cell.
    ScriptCellContext& context = m_c->scripting->owner()->scriptCell();
    const ScriptCellContext before = context;
    const QString scripted = m_c->scripting->run(script, cell).toText();
    context = before;
    return !scripted.isEmpty() && cellstyle::CellStyles::program().find(scripted) ? scripted : name;
}

// Later rules override earlier ones: the style's colour, then the error colour, then the required
// colour. A cell that is both invalid and required but empty therefore ends with the required
// colour.
QColor QELHeader::backgroundAt(int row, int col) const
{
    const cellstyle::CellStyles& styles = cellstyle::CellStyles::program();
    const auto style = styles.find(styleAt(row, col));
    QColor back = style ? cellstyle::fromWinColor(style->back) : QColor(Qt::white);
    const CellPtr cell = aCells(row, col);
    // Labels hold no input, so they leave before the validity and required checks.
    if (!cell || cell->editKind() == celltype::Label)
        return back;
    const ds::CachePtr cache = m_c->headCache();
    if (m_c->doc->isChanged && cache && !cache->isBOF() && !cache->isEOF()) {
        const bool invalid = [&] {
            try {
                // The cell's validity is a field of the cache, named by prefix, row and column:
                // row 2, column 1 ends in "2@1".
                const Variant valid = cache->Field(QLatin1String(header::ValidPrefix) + QString::number(row)
                                                   + QLatin1Char('@') + QString::number(col));
                // Only a Boolean false marks the cell invalid. A value of another kind, such as
                // Null, counts as valid.
                return valid.kind() == Variant::Kind::Boolean && !valid.isTrue();
            } catch (const Error&) {
                return false;   // no validity field for the cell: the cell counts as valid
            }
        }();
        if (invalid)
            back = cellstyle::fromWinColor(styles.errorColor());
    }
    const DocObjectPtr owner = m_c->doc->ScriptOB();
    // Empty required cells are coloured once the document has changed, or when it or its script
    // owner is marked required. Text made only of spaces counts as empty.
    if ((m_c->doc->isChanged || (owner && owner->isRequired) || m_c->doc->isRequired)
        && cell->flag(CellInfo::Required) && shownText(row, col).trimmed().isEmpty())
        back = cellstyle::fromWinColor(styles.requiredColor());
    return back;
}

QColor QELHeader::foregroundAt(int row, int col) const
{
    const auto style = cellstyle::CellStyles::program().find(styleAt(row, col));
    return style ? cellstyle::fromWinColor(style->fore) : QColor(Qt::black);
}

// Searches row by row, left to right, and returns the first hit, or nothing when no required cell
// is empty. Hidden cells are left out unless all fields are shown. The flag behind anyRequired is
// only ever set to true, so the caller must start it at false.
std::optional<std::pair<int, int>> QELHeader::firstEmptyRequired(bool* anyRequired) const
{
    std::optional<std::pair<int, int>> empty;
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < m_c->cells.cols(); ++c) {
            const CellPtr cell = aCells(r, c);
            if (!cell || !(cell->visible() || m_c->doc->ViewAllFieldsMode()) || !cell->flag(CellInfo::Required))
                continue;
            if (anyRequired)
                *anyRequired = true;
            if (!empty && shownText(r, c).trimmed().isEmpty())
                empty = std::pair{r, c};
        }
    return empty;
}

// ---------------------------------------------------------------- record operations

bool QELHeader::Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant&)
{
    try {
        // Null data means binding again to the source of the last bind. If there was none, the
        // result is false.
        SDObjectPtr d = data ? data : m_c->source;
        if (!d)
            return false;
        bindHead(d, bookmark);
        if (isVisible())
            RefreshData();
        else
            m_c->loadPending = true;
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

bool QELHeader::AddNew()
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.IQELDoc_AddNew"));
    return p.run(false, [&] {
        if (!m_c->source)
            qel::raise(91);
        const ds::CachePtr edit = m_c->headCache();
        // The old document's values, for a new document by old.
        QHash<QString, Variant> old;
        // The field list and the old values are collected before startNewRecord, which moves the
        // cache off the old record. After that they could no longer be read.
        std::vector<header::RecordField> fields;
        for (const ds::FieldDef& f : edit->fieldDefs()) {
            header::RecordField rf;
            rf.name = f.name;
            rf.type = f.kind == ds::FieldKind::Link ? ds::LinkFieldType : f.daoType;
            rf.attributes = f.attributes;
            if (f.link == ds::LinkKind::Reference)
                rf.idField = f.linkColumn;
            if (f.kind == ds::FieldKind::Extra)
                continue;
            fields.push_back(rf);
            // Values are kept for column fields only, under lower-case names. A link field finds
            // its value later through its id column.
            if (m_c->addNewByOld && f.kind == ds::FieldKind::Column && !edit->isBOF() && !edit->isEOF())
                old.insert(f.name.toLower(), edit->Field(f.name));
        }
        startNewRecord(edit);
        if (m_c->addNewByOld) {
            header::NewByOldContext context;
            context.table = TableName.isEmpty() ? edit->TypeName() : TableName;
            context.creditNote = m_c->newByOldMode == UIStrings::GetUIString(header::textid::NewCreditByOld);
            // The function reads the local table of old values by reference, so it may be used
            // only until this call returns.
            context.old = [&old](const QString& name) { return old.value(name.toLower()); };
            for (const header::RecordField& f : fields) {
                if (!header::copiedByOld(context, f))
                    continue;
                // A link is copied by its id column: for a link over IDGRTAX, that column's value
                // is read and written, not the link's own name.
                const QString target = f.type == ds::LinkFieldType ? f.idField : f.name;
                const Variant v = old.value(target.toLower());
                // An old value that is empty is not written, so the new record keeps its default
                // there.
                if (v.isEmpty())
                    continue;
                // The tax is looked up again for ordinary copies. A credit note keeps the old
                // document's tax unchanged.
                Variant value = v;
                if (f.type == ds::LinkFieldType && target.compare(QLatin1String("IDGRTAX"), Qt::CaseInsensitive) == 0
                    && !context.creditNote) {
                    // The tax that applies on the old document's date; the old tax when that is no date.
                    try {
                        value = Variant(m_c->doc->ChangeTax(v.toLongOr(0), old.value(QStringLiteral("docdate")).toDate()));
                    } catch (const Error&) {
                        value = v;   // the old tax stays where the old date is no date
                    }
                }
                try {
                    edit->setField(target, value);
                } catch (const Error&) {
                    qel::reportIgnoredError();
                    // a field the new record does not take keeps its default
                }
            }
            if (m_c->doc->isDocFunc)
                m_c->rates->takeForCopy(context.old);
        }
        RefreshData();
        m_c->doc->isAddNew = true;
        m_c->doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
        m_c->post(header::msg::SelectFirst);
        return true;
    });
}

// Used by AddNew and AddFirst, which check first that a source exists. The head's caches are
// cleared before the new record is opened.
void QELHeader::startNewRecord(const ds::CachePtr& edit)
{
    m_c->addingNew = true;
    m_c->head->ClearCaches();
    if (!m_c->fullCache) {
        // The count that bindHead sets to 1 becomes 0 before the cache is attached again, since
        // the new record does not start from the current row.
        edit->SetProp(cp::AttachRows, Variant(0));
        edit->Attach(m_c->source->Data());
    }
    edit->AddNew();
}

bool QELHeader::AddFirst()
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.AddFirst"));
    return p.run(false, [&] {
        const ds::CachePtr edit = m_c->headCache();
        if (!m_c->source || !edit)
            qel::raise(91);
        startNewRecord(edit);
        // Written at once: the document's rows can refer to it from the start.
        edit->SaveAll();
        // The record is already stored, so a later Update does not announce it a second time. The
        // document's own isAddNew is still set below and lasts until Update succeeds.
        m_c->addingNew = false;
        QELRefreshHandler::Update(edit->TypeName(), edit.get());
        RefreshData();
        m_c->doc->isAddNew = true;
        return true;
    });
}

// With ask set, this is only the check step: the open editor is committed, the rates are checked,
// and nothing is saved. Without it, the required fields are scanned and the cache is written.
bool QELHeader::Update(bool ask, bool fastSave)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.IQELDoc_Update"));
    return p.run(false, [&] {
        // A refused text keeps its editor open and stops both the check and the save, so no save
        // goes past an entry the user still has to correct.
        if (!m_c->view->closeCellEditor(true))
            return false;
        if (ask) {
            // The check step of a save: the document's rates are filled in first.
            if (m_c->doc->isDocFunc)
                ValidateCurrency(true);
            return true;
        }
        // The scan is made only when the document or its script owner has changed. An unchanged
        // record is saved even if a required cell is empty.
        if ((m_c->doc->isChanged || (m_c->doc->ScriptOB() && m_c->doc->ScriptOB()->isChanged)) && m_c->scanRequiredFields()) {
            m_c->setStatus(UIStrings::GetUIString(header::textid::RequiredFields));
            return false;
        }
        const ds::CachePtr cache = m_c->headCache();
        if (!cache)
            return false;
        if (fastSave && m_c->doc->isDocFunc)
            cache->setField(QStringLiteral("Bookstate"), Variant(QStringLiteral("BE")));
        // Remembered here because the flag is cleared before the refresh handler is told about a
        // new record.
        const bool wasNew = m_c->addingNew;
        m_c->saveErrorNumber = 0;
        try {
            cache->SaveAll();
        } catch (const Error& e) {
            // On failure the changed and new marks stay as they were, so another attempt goes
            // through the same steps. The number is kept for saveErrorNumber and the text goes to
            // the status.
            m_c->saveErrorNumber = e.number();
            m_c->setStatus(saveerror::text(*cache, saveerror::Of::Document, e.description()));
            docBeep();
            return false;
        }
        // The write went through: that alone decides the result.
        m_c->setStatus(QString());
        m_c->addingNew = false;
        m_c->doc->isChanged = false;
        m_c->doc->isAddNew = false;
        if (wasNew)
            QELRefreshHandler::Update(cache->TypeName(), cache.get());
        // If the source has no current row after the save, the earlier bookmark is kept.
        m_c->bookmark = m_c->source && !m_c->source->Data()->isEOF() && !m_c->source->Data()->isBOF() ? m_c->source->Data()->Bookmark()
                                                                                           : m_c->bookmark;
        RefreshData();
        return true;
    });
}

QString QELHeader::DefaultDataScript()
{
    const ds::CachePtr cache = m_c->headCache();
    if (!cache || cache->isBOF() || cache->isEOF())
        return QString();
    std::vector<header::RecordField> fields;
    for (const ds::FieldDef& f : cache->fieldDefs()) {
        header::RecordField rf;
        rf.name = f.name;
        if (f.kind == ds::FieldKind::Link) {
            rf.type = ds::LinkFieldType;
            rf.attributes = f.attributes;
            if (f.link != ds::LinkKind::Reference)
                continue;
            rf.idField = f.linkColumn;
            // A reference link is described under its own name but carries the value of its id
            // column. Other links are skipped.
            rf.value = cache->Field(f.linkColumn);
        } else if (f.kind == ds::FieldKind::Column) {
            rf.type = f.daoType;
            rf.value = cache->Field(f.name);
        } else {
            continue;
        }
        fields.push_back(rf);
    }
    return header::defaultDataScript(fields);
}

bool QELHeader::ReloadSheet(int32_t newId)
{
    // Number and command travel in one text: an id of 15 is sent as "ReloadSheet:15".
    return m_c->doc->NotifyContainer(QStringLiteral("ReloadSheet:") + QString::number(newId));
}

// Runs the validity script of cells that have one and show some text; labels and empty cells are
// passed over. The scripts' results are not used here, and the repaint comes once at the end.
void QELHeader::EvaluateAllValidScripts()
{
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < m_c->cells.cols(); ++c) {
            const CellPtr cell = aCells(r, c);
            if (cell && cell->type() != celltype::Label && !cell->text(CellInfo::Valid).isEmpty()
                && !shownText(r, c).isEmpty())
                m_c->scripting->run(cell->text(CellInfo::Valid), cell);
        }
    m_c->model->changedAll();
}

// Commits the open editor and calls Update on the row-edit cache, unlike the method Update, which
// calls SaveAll. With a full cache nothing more is done than closing the editor and ending the
// new-record state. An error is reported and not passed on.
void QELHeader::SaveChanges()
{
    m_c->view->closeCellEditor(true);
    if (const ds::CachePtr cache = m_c->headCache(); cache && !m_c->fullCache) {
        try {
            cache->Update();
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    m_c->addingNew = false;
}

void QELHeader::DiscardChanges()
{
    m_c->addingNew = false;
    m_c->view->closeCellEditor(false);
    // The refresh is posted at most once at a time: two discards in a row lead to one reload.
    // handleMessage clears the flag.
    if (!m_c->refreshPosted) {
        m_c->refreshPosted = true;
        m_c->post(header::msg::Refresh);
    }
}

void QELHeader::Cleanup()
{
    QELCommands::instance().RemoveTargets(*this);
    m_c->scripting->dropEvents();
    // The designer's browser lets go of this header.
    PropHandler& ph = PropHandler::instance();
    // The browser is released only if it shows this header. The cast matters because the browser
    // holds the ILayoutProps part, whose address may differ from that of the whole object.
    if (ph.OB() == static_cast<ILayoutProps*>(this)) {
        ph.setOB(nullptr);
        ph.setScriptOB(nullptr);
    }
    m_c->designer->setSheet(nullptr);
    m_c->lookup->clearStore();
    m_c->packing.clear();
    // From here aCells and displayRows read the plain grid again.
    m_c->packingMade = false;
    m_c->head.reset();
    m_c->source.reset();
    m_c->doc->Cleanup();
}

// The master is held weakly, so the header does not keep it alive. Null removes the link.
bool QELHeader::SetMaster(IQELDoc* master)
{
    m_c->doc->Master = master ? master->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELHeader::SetContainer(IQELDoc* container)
{
    m_c->doc->Container = container ? container->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELHeader::GetUID()
{
    return m_c->doc->UID;
}



// True once a slot is connected to the signal, which tells whether a host is there to open link
// forms.
bool QELHeader::hostOpensLinkForms() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QELHeader::LinkFormRequested));
}

// ---------------------------------------------------------------- deferred messages

void QELHeader::PostMsg(int msgId)
{
    // Host numbers are moved above the header's own messages so that the two cannot be confused.
    // Host message 5 travels as HostBase + 5 and comes out of PostEvent as 5.
    m_c->post(msgId + header::msg::HostBase);
}

void QELHeader::handleMessage(int message)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.HeadGrid_PostEvent"), Proc::LocalTop, QString::number(message));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (message >= header::msg::HostBase) {
            Q_EMIT PostEvent(message - header::msg::HostBase);
            p.RaiseShutdownError();
            return;
        }
        switch (message) {
        case header::msg::Refresh:
            // Cleared before the reload, so a discard made during it can post another refresh.
            m_c->refreshPosted = false;
            RefreshData();
            break;
        case header::msg::CurrencyCheck:
            m_c->rates->recheck();
            break;
        case header::msg::OpenLinkForm:
            m_c->links->openPending();
            break;
        case header::msg::LinkFormKey:
            // Enter took typed text to a link form: the header moves on as Enter does.
            if (m_c->links->pending())
                m_c->navigation->moveOn(m_c->links->pendingRow(), m_c->links->pendingCol(), false);
            break;
        case header::msg::SelectFirst:
            // If the header is hidden when this arrives, the message is dropped and not kept for
            // later. A header without a first cell also selects nothing.
            if (isVisible())
                if (const CellPtr first = FirstCell())
                    CellSelect(first->number(CellInfo::Row), first->number(CellInfo::Col));
            break;
        default:
            break;
        }
    });
}

// ---------------------------------------------------------------- exchange rates

header::CurrencyDialog* QELHeader::currencyDialog()
{
    return m_c->rates->dialog();
}

// Update's check step calls this with true for headers that hold documents.
bool QELHeader::ValidateCurrency(bool keepRates)
{
    return m_c->rates->validate(keepRates);
}

bool QELHeader::ShowCurrency()
{
    return m_c->rates->show();
}

// ---------------------------------------------------------------- the designer (headerdesigner.h)

ILayoutProps& QELHeader::layoutDesigner()
{
    return *m_c->designer;
}

bool QELHeader::ButtonBusy() const
{
    return m_c->buttons->busy();
}

void QELHeader::setCellDialogs(grid::CellDialogs* dialogs)
{
    m_c->buttons->setDialogs(dialogs);
}

int32_t QELHeader::lastShiftedLoid() const
{
    return m_c->designer->lastShiftedLoid();
}

void QELHeader::bindPropHandler()
{
    m_c->designer->bindPropHandler();
}

// Cleanup passes null to the designer in the same way, so a sheet set here is let go at that point
// at the latest.
void QELHeader::setSheetILP(ILayoutProps* props)
{
    m_c->designer->setSheet(props);
}

ILayoutProps* QELHeader::SheetILP() const
{
    return m_c->designer->sheetProps();
}

}  // namespace qel
