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
constexpr int DefaultCols = 3;

bool isValueField(const ds::FieldDef& f)
{
    return f.kind == ds::FieldKind::Column && f.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0
           && !(f.attributes & ds::fieldattr::Key);
}
}  // namespace

QELHeader::QELHeader(QWidget* parent) : QWidget(parent), m_doc(QELDocObject::create())
{
    m_bug.Register(QStringLiteral("QELHeader"));
    m_rates = std::make_unique<header::ExchangeRates>(*this);
    m_links = std::make_unique<header::LinkForms>(*this);
    m_lookup = std::make_unique<header::HeaderLookup>(*this);
    m_designer = std::make_unique<header::HeaderDesigner>(*this);
    m_buttons = std::make_unique<header::CellButtons>(*this);
    m_keys = std::make_unique<header::HeaderKeys>(*this);
    m_doc->ISDObject = IQELDoc::ref();
    m_targetId = QELCommands::instance().tID();
    m_display = layout::DisplayArray::make();
    m_model = new header::HeaderModel(*this, this);
    m_view = new header::HeaderView(*this, m_model, this);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_view);
    setFocusProxy(m_view);
    // Copy as HTML is offered while the focus is in the header (its view,
    // a cell's editor or list).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](QWidget* w) {
            for (; w; w = w->parentWidget())
                if (w == this)
                    return true;
            return false;
        };
        if (inside(old) != inside(now))
            commandRegistry().Enable(QStringLiteral("cmdEditCopyHeaderToHTML"), inside(now));
    });
}

QELHeader::~QELHeader()
{
    QELCommands::instance().RemoveTargets(*this);
    delete m_view;
    m_view = nullptr;
}

// ---------------------------------------------------------------- cells and layout

std::shared_ptr<layout::DSInfo> QELHeader::DocSheetInfo()
{
    if (!m_layout)
        m_layout = layout::DSInfo::make();
    m_layout->setCellArray(m_cells.toVariant());
    return m_layout;
}

void QELHeader::setDocSheetInfo(const std::shared_ptr<layout::DSInfo>& layout)
{
    m_layout = layout;
    m_cells = layout ? CellGrid::fromVariant(layout->cellArray()) : CellGrid();
}

CellPtr QELHeader::aCells(int row, int col) const
{
    if (!m_packingMade) {
        const CellPtr c = m_cells.at(row, col);
        if (c) {
            c->setSlot(CellInfo::Row, Variant(row));
            c->setSlot(CellInfo::Col, Variant(col));
        }
        return c;
    }
    return m_packing.cell(row, col);
}

void QELHeader::setACells(int row, int col, const CellPtr& cell)
{
    m_cells.set(row, col, cell);
    m_packing.setCells(m_cells);
}

CellPtr QELHeader::CurrentCellInfo() const
{
    return aCells(currentRow(), currentCol());
}

int QELHeader::displayRows() const
{
    if (m_cells.empty())
        return 0;
    return (m_packingMade ? m_packing.rows() : m_cells.rows() - 1) + 1;
}

QSize QELHeader::sizeHint() const
{
    int height = 2 * m_view->frameWidth();
    for (int r = 0; r < displayRows(); ++r)
        height += m_view->rowHeight(r);
    return {QWidget::sizeHint().width(), height};
}

QString QELHeader::ColumnsWidth() const
{
    return m_layout ? m_layout->text(layout::DSInfo::ColWidth) : QString();
}

void QELHeader::setColumnsWidth(const QString& widths)
{
    DocSheetInfo()->setSlot(layout::DSInfo::ColWidth, Variant(widths));
    applyColumnWidths();
}

bool QELHeader::Editable() const
{
    return !(m_layout && m_layout->locked()) && !m_doc->Locked();
}

void QELHeader::setEditable(bool on)
{
    DocSheetInfo()->setSlot(layout::DSInfo::Locked, Variant(!on));
    m_model->changedAll();
}

bool QELHeader::designOrViewAll() const
{
    return m_doc->DesignMode() || m_doc->ViewAllFieldsMode();
}

void QELHeader::startPacking()
{
    m_lookup->clearStore();   // the look-up keys are display positions
    m_packing.clear();
    m_packing.setCells(m_cells);
    m_packing.setRowSplit(m_layout ? m_layout->number(layout::DSInfo::RowSplit) : 0);
    m_packing.shuffle();
    m_packing.setShuffleMode(!designOrViewAll());
    m_packingMade = true;
    m_display->redim(0, std::max(0, displayRows() - 1), 0, std::max(0, m_cells.cols() - 1));
    m_model->reset();
    applyColumnWidths();
    updateGeometry();   // the host sizes the header to its rows again
}

void QELHeader::applyColumnWidths()
{
    const int cols = m_cells.cols();
    if (cols == 0)
        return;
    const int available = m_view->viewport()->width();
    const int widthTwips = available * header::TwipsPerPixel;
    const QString text = ColumnsWidth();
    std::vector<int> widths(std::size_t(cols), 0);
    for (int c = 0; c < cols; ++c) {
        if (!text.isEmpty())
            widths[std::size_t(c)] = std::max(
                0, header::columnWidthTwips(text, c, cols, widthTwips, header::TwipsPerPixel) / header::TwipsPerPixel);
        else if (c < 2)
            widths[std::size_t(c)] = c == 0 ? available / 4 : available / 2;
        else
            widths[std::size_t(c)] = m_view->columnWidth(c);
    }
    // A column of labels is as wide as its widest label at the header's font
    // (another language, a larger font); the columns of values give up the room.
    std::vector<int> labels(std::size_t(cols), 0);
    const QFontMetrics metrics(m_view->font());
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < cols; ++c)
            if (const header::CellPtr cell = aCells(r, c); cell && cell->type() == celltype::Label)
                labels[std::size_t(c)] = std::max(labels[std::size_t(c)],
                                                  metrics.horizontalAdvance(shownText(r, c)) + header::LabelMarginPixels);
    header::fitLabelColumns(widths, labels);
    for (int c = 0; c < cols; ++c)
        m_view->setColumnWidth(c, widths[std::size_t(c)]);
}

void QELHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyColumnWidths();
}

void QELHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyColumnWidths();
}

void QELHeader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyColumnWidths();
    if (m_loadPending) {
        m_loadPending = false;
        RefreshData();
    }
}

bool QELHeader::InitLayout(const Variant& layoutValue)
{
    Proc p(m_bug, QStringLiteral("QELHeader.IQELDoc_InitLayout"));
    return p.run(false, [&] {
        ObjectPtr object = layoutValue.kind() == Variant::Kind::Object ? layoutValue.toObject() : m_doc->LayoutOB();
        auto ds = std::dynamic_pointer_cast<layout::DSInfo>(object);
        if (!ds)
            ds = layout::DSInfo::make();
        setDocSheetInfo(ds);
        if (!m_cells.empty())
            startPacking();
        m_doc->LOID = ds->loid();
        QELCommands& commands = QELCommands::instance();
        for (const char* cmd : {"icmdToggleTetrisMode", "cmdBQForceEdit", "icmdRefetch"})
            commands.AddTarget(QString::fromLatin1(cmd), *this);
        return true;
    });
}

bool QELHeader::Init(const SDObjectPtr& data, const Variant&)
{
    m_doc->setDataOB(data);
    // The form scripts' requests (Doc.RefreshData ...) reach the header from now on.
    takeScriptEvents();
    m_doc->DataBKM = m_bookmark;
    if (m_head)
        docScriptObject(*m_doc, QStringLiteral("DocData"), m_head->Data());
    return true;
}

void QELHeader::Init(const SDObjectPtr& head, const Variant& bookmark, int32_t formId, bool recreate, bool addNew)
{
    Proc p(m_bug, QStringLiteral("QELHeader.Init"));
    p.run([&] {
        if (!head)
            qel::raise(91);
        m_addingNew = addNew;
        bool rebuild = false;
        if (formId != m_formId || recreate) {
            m_formId = formId;
            rebuild = m_cells.rows() <= 1;
            recreate = true;
        }
        bindHead(head, bookmark);
        m_doc->isDocFunc = head->Data()->fieldIndex(QStringLiteral("REFTYPE")) >= 0;
        if (recreate) {
            Q_EMIT RemoveSheets();
            p.RaiseShutdownError();
            if (!m_layout)
                m_layout = layout::DSInfo::make();
            if (m_cells.empty()) {
                const int rows = m_layout->number(layout::DSInfo::Rows);
                const int cols = m_layout->number(layout::DSInfo::Cols);
                m_cells = CellGrid(rows > 0 ? rows : DefaultRows, cols > 0 ? cols : DefaultCols);
            } else {
                m_layout->setSlot(layout::DSInfo::Cols, Variant(m_cells.cols()));
                m_layout->setSlot(layout::DSInfo::Rows, Variant(m_cells.rows()));
            }
            if (rebuild)
                makeDefaultLayout();
            startPacking();
            // The record cache keeps its whole field list: narrowing it to the
            // shown fields would read the document's rows again.
            refreshLayoutDisplay();
            postInternal(header::msg::SelectFirst);
        } else {
            Q_EMIT ReBindSheets();
            p.RaiseShutdownError();
        }
        if (!isVisible())
            m_loadPending = true;
        else
            RefreshData();
        m_layout->setCellArray(m_cells.toVariant());
    });
}

void QELHeader::bindHead(const SDObjectPtr& head, const Variant& bookmark)
{
    m_source = head;
    m_doc->setDataOB(head);
    if (!bookmark.isEmpty() && !bookmark.isNull())
        head->setBookmark(bookmark);
    const ds::CachePtr data = head->Data();
    m_fullCache = data->typeName().compare(ClientCacheType, Qt::CaseInsensitive) == 0;
    if (m_fullCache) {
        m_head = head;
    } else {
        // The header edits a row-edit cache over the document's current row.
        auto edit = ds::QELObjCache::createClient();
        edit->SetProp(cp::RowEdit, Variant(true));
        edit->SetProp(cp::AttachRows, Variant(1));
        edit->Attach(data);
        if (edit->RecordCount() > 0)
            edit->MoveFirst();
        m_head = SDObject::create();
        m_head->InitInDirect(edit, head->serverID());
    }
    m_bookmark = data->isBOF() || data->isEOF() ? Variant() : data->Bookmark();
    m_doc->DataBKM = m_bookmark;
    m_doc->isChanged = false;
    docScriptObject(*m_doc, QStringLiteral("DocData"), m_head->Data());
}

ds::CachePtr QELHeader::headCache() const
{
    return m_head ? m_head->Data() : nullptr;
}

void QELHeader::makeDefaultLayout()
{
    const ds::CachePtr cache = headCache();
    if (!cache)
        return;
    bool made = false;
    for (const ds::FieldDef& f : cache->fieldDefs()) {
        if (f.kind == ds::FieldKind::Link) {
            if (f.attributes & ds::fieldattr::RowsLink)
                Q_EMIT LoadSheet(f.name);
            continue;
        }
        if (made || !isValueField(f))
            continue;
        made = true;
        auto label = CellInfo::make();
        label->setType(celltype::Label);
        label->setEditable(false);
        QString caption = f.name;
        if (const DataGlobalsPtr g = m_doc->GData())
            caption = g->Translate(f.name, 2, UIStrings::UILanguage());
        caption = text::ConvertCase(Variant(caption), 3).toText();
        label->setExpr(caption);
        m_cells.set(1, 0, label);
        auto value = CellInfo::make();
        value->setType(celltype::Data);
        value->setEditable(true);
        value->setExpr(f.name);
        value->setSlot(CellInfo::DataType, Variant(f.daoType));
        if (f.daoType == datatype::Text)
            value->setSlot(CellInfo::MaxLength, Variant(f.size));
        m_cells.set(1, 1, value);
    }
}

QString QELHeader::labelOf(const CellPtr& cell) const
{
    QString filled = cell->expr();
    if (const DataGlobalsPtr g = m_doc->GData())
        filled = g->TextEx(filled);
    return header::labelText(filled);
}

void QELHeader::refreshLayoutDisplay()
{
    const ds::CachePtr cache = headCache();
    const bool viewAll = m_doc->ViewAllFieldsMode();
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < m_cells.cols(); ++c) {
            const CellPtr cell = aCells(r, c);
            if (!cell) {
                m_display->setValue(r, c, Variant());
                continue;
            }
            cell->setSlot(CellInfo::EditKind, Variant(cell->type()));
            if (cell->type() == celltype::Label) {
                const bool shown = cell->visible() || designOrViewAll() || !m_packing.shuffleMode();
                m_display->setValue(r, c, shown ? Variant(labelOf(cell)) : Variant());
            } else if (!cell->visible() && !viewAll) {
                m_display->setValue(r, c, Variant());
            }
            if (cell->type() == celltype::Expression)
                cell->setEditable(false);
            const QString expr = cell->expr();
            if (cache && cell->type() != celltype::Label && !expr.contains(QLatin1Char('.'))
                && !expr.startsWith(QLatin1Char('@'))) {
                const int i = cache->fieldIndex(expr);
                if (i >= 0) {
                    const ds::FieldDef& f = cache->fieldDefs()[std::size_t(i)];
                    cell->setSlot(CellInfo::DataType, Variant(f.daoType));
                    cell->setSlot(CellInfo::FieldName, Variant(f.name));
                    if (f.daoType == datatype::Text)
                        cell->setSlot(CellInfo::MaxLength, Variant(f.size));
                }
            }
            cell->setSlot(CellInfo::DisplayStyle, Variant(header::displayStyleOf(*cell, designOrViewAll())));
        }
    m_model->changedAll();
}

QString QELHeader::ShownFieldsList() const
{
    QStringList names;
    const bool all = designOrViewAll();
    const auto add = [&names](const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < m_cells.cols(); ++c) {
            const CellPtr cell = aCells(r, c);
            if (!cell || !(cell->visible() || all) || cell->type() == celltype::Label
                || cell->expr().startsWith(QLatin1Char('@')))
                continue;
            const int type = cell->type();
            if (type == celltype::Currency || type == celltype::RefCurrency) {
                const QString saved = cell->currencyView();
                QStringList views = {QString(), QStringLiteral("BASE"), QStringLiteral("REF")};
                if (type == celltype::RefCurrency)
                    views = {QString(), QStringLiteral("REF")};
                for (const QString& v : views) {
                    cell->setCurrencyView(v);
                    add(cell->expr());
                }
                cell->setCurrencyView(saved);
            } else {
                add(cell->expr());
            }
        }
    return names.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- values

Variant QELHeader::runScript(const QString& name, const CellPtr& cell, bool asButton)
{
    if (name.isEmpty())
        return Variant(true);
    if (cell) {
        const int row = int(cell->number(CellInfo::Row)), col = int(cell->number(CellInfo::Col));
        cell->setSlot(CellInfo::DisplayValue, Variant(shownText(row, col)));
        initProxies(cell, row, col, asButton);
    }
    ScriptCall call;
    call.name = name;
    call.noError = true;
    return docEvaluateScript(*scriptOwner(), call);
}

void QELHeader::RefreshData(const QString& what)
{
    Proc p(m_bug, QStringLiteral("QELHeader.RefreshData"));
    p.run([&] {
        const ds::CachePtr cache = headCache();
        if (!cache)
            return;
        const bool current = !cache->isBOF() && !cache->isEOF();
        const bool packingOff = !m_packing.inForce();
        for (int r = 0; r < displayRows(); ++r)
            for (int c = 0; c < m_cells.cols(); ++c) {
                const CellPtr cell = aCells(r, c);
                if (!cell || cell->type() == celltype::Label || cell->type() == celltype::MultiLink)
                    continue;
                if (!cell->visible() && !packingOff && !m_doc->ViewAllFieldsMode())
                    continue;
                if (!what.isEmpty() && !cell->expr().startsWith(what, Qt::CaseInsensitive))
                    continue;
                Variant shown;
                try {
                    if (cell->type() == celltype::Expression) {
                        const Variant v = runScript(cell->expr(), cell);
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
                        const Variant v = runScript(onDisplay, cell);
                        if (!v.isEmpty())
                            shown = Variant(v.toText());
                    }
                } catch (const Error&) {
                    continue;   // the cell keeps what it showed
                }
                m_display->setValue(r, c, shown);
            }
        m_model->changedAll();
    });
}

QString QELHeader::shownText(int row, int col) const
{
    try {
        if (row < 0 || col < 0 || row >= m_display->count(1) || col >= m_display->count(2))
            return QString();
        return m_display->value(row, col).toText();
    } catch (const Error&) {
        return QString();   // a cell outside the display shows nothing
    }
}

int QELHeader::SelStart() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_view->openEditor());
    return line && line->hasSelectedText() ? int(line->selectionStart()) : (line ? int(line->cursorPosition()) : 0);
}

int QELHeader::SelLength() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_view->openEditor());
    return line ? int(line->selectedText().size()) : 0;
}

QString QELHeader::SelText() const
{
    const auto* line = qobject_cast<QLineEdit*>(m_view->openEditor());
    return line ? line->selectedText() : QString();
}

QString QELHeader::Text() const
{
    if (const auto* line = qobject_cast<QLineEdit*>(m_view->openEditor()))
        return line->text();
    return currentRow() < 0 ? QString() : shownText(currentRow(), currentCol());
}

QString QELHeader::styleAt(int row, int col) const
{
    const CellPtr cell = aCells(row, col);
    if (!cell)
        return QString::fromLatin1(cellstyle::NoText);
    const QString name = header::displayStyleOf(*cell, designOrViewAll());
    // A style script may name another of the program's styles for the cell.
    const QString script = cell->text(CellInfo::OnGetStyle);
    if (script.isEmpty() || name.compare(QLatin1String(cellstyle::NoText), Qt::CaseInsensitive) == 0)
        return name;
    // The script context is put back: a cell painted while another cell's
    // script runs leaves that one its cell.
    ScriptCellContext& context = scriptOwner()->scriptCell();
    const ScriptCellContext before = context;
    const QString scripted = const_cast<QELHeader*>(this)->runScript(script, cell).toText();
    context = before;
    return !scripted.isEmpty() && cellstyle::CellStyles::program().find(scripted) ? scripted : name;
}

QColor QELHeader::backgroundAt(int row, int col) const
{
    const cellstyle::CellStyles& styles = cellstyle::CellStyles::program();
    const auto style = styles.find(styleAt(row, col));
    QColor back = style ? cellstyle::fromWinColor(style->back) : QColor(Qt::white);
    const CellPtr cell = aCells(row, col);
    if (!cell || cell->editKind() == celltype::Label)
        return back;
    const ds::CachePtr cache = headCache();
    if (m_doc->isChanged && cache && !cache->isBOF() && !cache->isEOF()) {
        try {
            const Variant valid = cache->Field(QLatin1String(header::ValidPrefix) + QString::number(row)
                                               + QLatin1Char('@') + QString::number(col));
            if (valid.kind() == Variant::Kind::Boolean && !valid.isTrue())
                back = cellstyle::fromWinColor(styles.errorColor());
        } catch (const Error&) {
            // No validity field for the cell: the cell counts as valid.
        }
    }
    const DocObjectPtr owner = m_doc->ScriptOB();
    if ((m_doc->isChanged || (owner && owner->isRequired) || m_doc->isRequired)
        && cell->flag(CellInfo::Required) && shownText(row, col).trimmed().isEmpty())
        back = cellstyle::fromWinColor(styles.requiredColor());
    return back;
}

QColor QELHeader::foregroundAt(int row, int col) const
{
    const auto style = cellstyle::CellStyles::program().find(styleAt(row, col));
    return style ? cellstyle::fromWinColor(style->fore) : QColor(Qt::black);
}

bool QELHeader::ScanRequiredFields()
{
    if (!m_requiredFieldsExist)
        return false;
    bool anyRequired = false;
    const bool empty = firstEmptyRequired(&anyRequired).has_value();
    if (anyRequired) {
        m_doc->isRequired = true;
        if (const DocObjectPtr owner = m_doc->ScriptOB())
            owner->isRequired = true;
    }
    return empty;
}

std::optional<std::pair<int, int>> QELHeader::firstEmptyRequired(bool* anyRequired) const
{
    std::optional<std::pair<int, int>> empty;
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < m_cells.cols(); ++c) {
            const CellPtr cell = aCells(r, c);
            if (!cell || !(cell->visible() || m_doc->ViewAllFieldsMode()) || !cell->flag(CellInfo::Required))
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
        SDObjectPtr d = data ? data : m_source;
        if (!d)
            return false;
        bindHead(d, bookmark);
        if (isVisible())
            RefreshData();
        else
            m_loadPending = true;
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

bool QELHeader::AddNew()
{
    Proc p(m_bug, QStringLiteral("QELHeader.IQELDoc_AddNew"));
    return p.run(false, [&] {
        if (!m_source)
            qel::raise(91);
        const ds::CachePtr edit = headCache();
        // The old document's values, for a new document by old.
        QHash<QString, Variant> old;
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
            if (m_addNewByOld && f.kind == ds::FieldKind::Column && !edit->isBOF() && !edit->isEOF())
                old.insert(f.name.toLower(), edit->Field(f.name));
        }
        startNewRecord(edit);
        if (m_addNewByOld) {
            header::NewByOldContext context;
            context.table = TableName.isEmpty() ? edit->TypeName() : TableName;
            context.creditNote = m_newByOldMode == UIStrings::GetUIString(header::textid::NewCreditByOld);
            context.old = [&old](const QString& name) { return old.value(name.toLower()); };
            for (const header::RecordField& f : fields) {
                if (!header::copiedByOld(context, f))
                    continue;
                const QString target = f.type == ds::LinkFieldType ? f.idField : f.name;
                const Variant v = old.value(target.toLower());
                if (v.isEmpty())
                    continue;
                Variant value = v;
                if (f.type == ds::LinkFieldType && target.compare(QLatin1String("IDGRTAX"), Qt::CaseInsensitive) == 0
                    && !context.creditNote) {
                    // The tax that applies on the old document's date; the old tax when that is no date.
                    try {
                        value = Variant(m_doc->ChangeTax(v.toLongOr(0), old.value(QStringLiteral("docdate")).toDate()));
                    } catch (const Error&) {
                        value = v;   // the old tax stays where the old date is no date
                    }
                }
                try {
                    edit->setField(target, value);
                } catch (const Error&) {
                    // a field the new record does not take keeps its default
                }
            }
        }
        RefreshData();
        m_doc->isAddNew = true;
        m_doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
        postInternal(header::msg::SelectFirst);
        return true;
    });
}

void QELHeader::startNewRecord(const ds::CachePtr& edit)
{
    m_addingNew = true;
    m_head->ClearCaches();
    if (!m_fullCache) {
        edit->SetProp(cp::AttachRows, Variant(0));
        edit->Attach(m_source->Data());
    }
    edit->AddNew();
}

bool QELHeader::AddFirst()
{
    Proc p(m_bug, QStringLiteral("QELHeader.AddFirst"));
    return p.run(false, [&] {
        const ds::CachePtr edit = headCache();
        if (!m_source || !edit)
            qel::raise(91);
        startNewRecord(edit);
        // Written at once: the document's rows can refer to it from the start.
        edit->SetProp(cp::Save, Variant(true));
        m_addingNew = false;
        QELRefreshHandler::Update(edit->TypeName(), edit.get());
        RefreshData();
        m_doc->isAddNew = true;
        return true;
    });
}

bool QELHeader::Update(bool ask, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("QELHeader.IQELDoc_Update"));
    return p.run(false, [&] {
        if (!m_view->closeCellEditor(true))
            return false;
        if (ask) {
            // The check step of a save: the document's rates are filled in first.
            if (m_doc->isDocFunc)
                ValidateCurrency(true);
            return true;
        }
        if ((m_doc->isChanged || (m_doc->ScriptOB() && m_doc->ScriptOB()->isChanged)) && ScanRequiredFields()) {
            setStatus(UIStrings::GetUIString(header::textid::RequiredFields));
            return false;
        }
        const ds::CachePtr cache = headCache();
        if (!cache)
            return false;
        if (fastSave && m_doc->isDocFunc)
            cache->setField(QStringLiteral("Bookstate"), Variant(QStringLiteral("BE")));
        const bool wasNew = m_addingNew;
        m_saveErrorNumber = 0;
        try {
            cache->SetProp(cp::Save, Variant(true));
        } catch (const Error& e) {
            m_saveErrorNumber = e.number();
            setStatus(saveerror::text(*cache, saveerror::Of::Document, e.description()));
            docBeep();
            return false;
        }
        // The write went through: that alone decides the result.
        setStatus(QString());
        m_addingNew = false;
        m_doc->isChanged = false;
        m_doc->isAddNew = false;
        if (wasNew)
            QELRefreshHandler::Update(cache->TypeName(), cache.get());
        m_bookmark = m_source && !m_source->Data()->isEOF() && !m_source->Data()->isBOF() ? m_source->Data()->Bookmark()
                                                                                           : m_bookmark;
        RefreshData();
        return true;
    });
}

QString QELHeader::DefaultDataScript()
{
    const ds::CachePtr cache = headCache();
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
    return m_doc->NotifyContainer(QStringLiteral("ReloadSheet:") + QString::number(newId));
}

void QELHeader::EvaluateAllValidScripts()
{
    for (int r = 0; r < displayRows(); ++r)
        for (int c = 0; c < m_cells.cols(); ++c) {
            const CellPtr cell = aCells(r, c);
            if (cell && cell->type() != celltype::Label && !cell->text(CellInfo::Valid).isEmpty()
                && !shownText(r, c).isEmpty())
                runScript(cell->text(CellInfo::Valid), cell);
        }
    m_model->changedAll();
}

void QELHeader::SaveChanges()
{
    m_view->closeCellEditor(true);
    if (const ds::CachePtr cache = headCache(); cache && !m_fullCache) {
        try {
            cache->Update();
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
    m_addingNew = false;
}

void QELHeader::DiscardChanges()
{
    m_addingNew = false;
    m_view->closeCellEditor(false);
    if (!m_refreshPosted) {
        m_refreshPosted = true;
        postInternal(header::msg::Refresh);
    }
}

void QELHeader::Cleanup()
{
    QELCommands::instance().RemoveTargets(*this);
    dropScriptEvents();
    // The designer's browser lets go of this header.
    PropHandler& ph = PropHandler::instance();
    if (ph.OB() == static_cast<ILayoutProps*>(this)) {
        ph.setOB(nullptr);
        ph.setScriptOB(nullptr);
    }
    m_designer->setSheet(nullptr);
    m_lookup->clearStore();
    m_packing.clear();
    m_packingMade = false;
    m_head.reset();
    m_source.reset();
    m_doc->Cleanup();
}

bool QELHeader::SetMaster(IQELDoc* master)
{
    m_doc->Master = master ? master->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

bool QELHeader::SetContainer(IQELDoc* container)
{
    m_doc->Container = container ? container->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

int32_t QELHeader::GetUID()
{
    return m_doc->UID;
}

void QELHeader::announce()
{
    if (!m_doc->isChanged)
        m_doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
    m_doc->isChanged = true;
    Q_EMIT DataChanged();
}

void QELHeader::setStatus(const QString& text)
{
    m_status = text;
    docStatusMessage(text);
}

// ---------------------------------------------------------------- deferred messages

void QELHeader::PostMsg(int msgId)
{
    postInternal(msgId + header::msg::HostBase);
}

void QELHeader::postInternal(int msgId)
{
    QTimer::singleShot(0, this, [this, msgId] { handleMessage(msgId); });
}

void QELHeader::handleMessage(int message)
{
    Proc p(m_bug, QStringLiteral("QELHeader.HeadGrid_PostEvent"), Proc::LocalTop, QString::number(message));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (message >= header::msg::HostBase) {
            Q_EMIT PostEvent(message - header::msg::HostBase);
            p.RaiseShutdownError();
            return;
        }
        switch (message) {
        case header::msg::Refresh:
            m_refreshPosted = false;
            RefreshData();
            break;
        case header::msg::CurrencyCheck:
            m_rates->recheck();
            break;
        case header::msg::OpenLinkForm:
            m_links->openPending();
            break;
        case header::msg::LinkFormKey:
            // Enter took typed text to a link form: the header moves on as Enter does.
            if (m_links->pending())
                moveOn(m_links->pendingRow(), m_links->pendingCol(), false);
            break;
        case header::msg::SelectFirst:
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
    return m_rates->dialog();
}

bool QELHeader::ValidateCurrency(bool keepRates)
{
    return m_rates->validate(keepRates);
}

bool QELHeader::ShowCurrency()
{
    return m_rates->show();
}

// ---------------------------------------------------------------- the designer (headerdesigner.h)

Variant QELHeader::ReadProp(int32_t group, const QString& name)
{
    return m_designer->readProp(group, name);
}

bool QELHeader::ChangeProp(int32_t group, const QString& name, const Variant& value)
{
    return m_designer->changeProp(group, name, value);
}

bool QELHeader::AddPropOB(int32_t group, int32_t& loid)
{
    return m_designer->addPropOB(group, loid);
}

bool QELHeader::RemovePropOB(int32_t group)
{
    return m_designer->removePropOB(group);
}

int32_t QELHeader::GetLayoutID(int32_t group)
{
    return m_designer->layoutID(group);
}

int16_t QELHeader::GetServerID()
{
    return m_designer->serverID();
}

QString QELHeader::GetPropOBName(int32_t group, int16_t position)
{
    return m_designer->propOBName(group, position);
}

bool QELHeader::SelectProbOB(int32_t group, int16_t position)
{
    return m_designer->selectPropOB(group, position);
}

int16_t QELHeader::GetSelectedPropOB(int32_t group)
{
    return m_designer->selectedPropOB(group);
}

bool QELHeader::ShiftPropOB(int32_t group, int32_t direction)
{
    return m_designer->shiftPropOB(group, direction);
}

SDObjectPtr QELHeader::GetMasterSDO(int32_t group)
{
    return m_designer->masterSDO(group);
}

bool QELHeader::ButtonBusy() const
{
    return m_buttons->busy();
}

void QELHeader::setCellDialogs(grid::CellDialogs* dialogs)
{
    m_buttons->setDialogs(dialogs);
}

int32_t QELHeader::lastShiftedLoid() const
{
    return m_designer->lastShiftedLoid();
}

void QELHeader::bindPropHandler()
{
    m_designer->bindPropHandler();
}

void QELHeader::setSheetILP(ILayoutProps* props)
{
    m_designer->setSheet(props);
}

ILayoutProps* QELHeader::SheetILP() const
{
    return m_designer->sheetProps();
}

}  // namespace qel
