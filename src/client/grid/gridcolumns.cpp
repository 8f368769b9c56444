// The grid's columns beyond their loading: widths the user sets written back
// into the cells (the layout keeps them), cell tips, translated fields (the
// field suffix of the user's language and translated identifiers and list
// texts), and columns frozen at the left.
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
#include "components/layout/sheetinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>

namespace qel {

using layout::CellInfo;

namespace {

// The suffix a translated cell has before it learned its field's.
const QLatin1String SuffixUnknown("*");

// Watches the view: cell tips on its rows, and the frozen columns' place
// when the view's size changes.
class ColumnWatcher : public QObject {
public:
    ColumnWatcher(QELGrid& grid, grid::GridView& view) : QObject(&view), m_grid(grid), m_view(view)
    {
        view.viewport()->installEventFilter(this);
        view.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            if (m_grid.FixedCols() > 0)
                QMetaObject::invokeMethod(&m_grid, [g = &m_grid] { g->setFixedCols(g->FixedCols()); },
                                          Qt::QueuedConnection);
            return false;
        }
        if (event->type() != QEvent::ToolTip || object != m_view.viewport())
            return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view.indexAt(help->pos());
        QString tip;
        if (index.isValid()) {
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect cell = m_view.visualRect(index);
            const int margin = 2 * (m_view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_view) + 1);
            const bool whole = m_view.fontMetrics().horizontalAdvance(text) + margin <= cell.width();
            tip = m_grid.CellTip(index.row(), index.column(), whole);
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, m_view.viewport(), m_view.visualRect(index));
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

void QELGrid::initColumnTracking()
{
    new ColumnWatcher(*this, *m_view);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int pixels) { columnResized(col, pixels); });
    connect(m_view->verticalHeader(), &QHeaderView::sectionResized, this,
            [this] { PostMsg(grid::msg::LayoutChanged); });
    m_model->setTranslateHook([this](int col, const Variant& stored) { return translatedValue(col, stored); });
    m_model->setCaptionHook([this](const QString& caption) {
        const DataGlobalsPtr data = session();
        return data ? data->TextEx(caption) : caption;
    });
}

// --- widths ------------------------------------------------------------------------------------------------------

double QELGrid::ColWidth(int col) const
{
    if (col < 0 || col >= m_model->columnCount())
        return 0;
    return double(m_view->horizontalHeader()->sectionSize(col)) * grid::TwipsPerPixel;
}

void QELGrid::columnResized(int col, int pixels)
{
    if (m_frozen && col < m_fixedCols)
        m_frozen->setColumnWidth(col, pixels);
    if (m_applyingWidths || pixels <= 0)
        return;
    const auto cell = cellAt(col);
    if (!cell)
        return;
    PostMsg(grid::msg::LayoutChanged);
    const int32_t twips = int32_t(ColWidth(col));
    cell->setWidth(twips);
    PropHandler& ph = PropHandler::instance();
    if (col == Col() && ph.OB() == static_cast<ILayoutProps*>(this))
        ph.ChangeInPB(propgroup::Column, QStringLiteral("Width"), Variant(int(twips)));
    if (m_fixedCols > 0)
        syncFrozen();
}

QString QELGrid::columnCaption(int col) const
{
    return m_model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
}

// --- cell tips ---------------------------------------------------------------------------------------------------

QString QELGrid::CellTip(int row, int col, bool fullyShown)
{
    const auto cell = cellAt(col);
    if (row < 0 || !cell)
        return QString();
    QString shown = m_model->shownText(row, col).trimmed();
    const DocObjectPtr owner = m_doc->ScriptOB();
    if (!(owner ? *owner : *m_doc).bShowToolTips())
        return fullyShown ? QString() : shown;
    QString name = cell->expr();
    if (!name.isEmpty() && !name.startsWith(QLatin1Char('@')))
        name = QELDataMap::instance()
                   .Translate(name, lang::Identifiers, UIStrings::UILanguage(), m_data ? m_data->serverID() : 1)
                   .toText();
    const QString description = cell->text(CellInfo::Description);
    const QString head = description.isEmpty() ? name : name + QStringLiteral(": ") + description;
    // A number that is nothing is not worth a line.
    if (const Variant v = m_model->stored(row, col); v.isNumeric() && v.toDouble() == 0)
        shown.clear();
    if (!shown.isEmpty() && !head.isEmpty())
        return shown + QStringLiteral("\n--\n") + head;
    return head.isEmpty() ? shown : head;
}

// --- translated fields -------------------------------------------------------------------------------------------

DataGlobalsPtr QELGrid::session() const
{
    return Sessions::item(m_sheet ? m_sheet->serverID() : int16_t(1));
}

bool QELGrid::userOptionOn(const QString& category, const QString& name) const
{
    const DataGlobalsPtr session = this->session();
    const auto connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return false;
    try {
        return connection->ReadOption(session->UserID(), category, name, Variant(false)).isTrue();
    } catch (const Error&) {
        return false;   // no option, or a text that is no truth value: off
    }
}

QString QELGrid::fieldTranslationSuffix() const
{
    const QString code = userOptionOn(QStringLiteral("GDocument"), QStringLiteral("FieldTranslation"))
                             ? UIStrings::GetUIString(0)
                             : QString();
    return code.isEmpty() ? QString() : QLatin1Char('_') + code;
}

bool QELGrid::resolveTranslation(CellInfo& cell, const QString& suffix)
{
    if (!m_sheet || cell.number(CellInfo::Translated) == 0 || cell.text(CellInfo::TranslationSuffix) != SuffixUnknown)
        return false;
    // The cell reads its field's translation when the data has one: a list's
    // shown field in the list's table, a path through links, or a field of the rows.
    const auto has = [&]() -> bool {
        if (suffix.isEmpty())
            return false;
        const ds::CachePtr rows = m_sheet->Data();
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
        if (expr.contains(QLatin1Char('.'))) {
            ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("Field"), Variant(QString(expr + suffix)));
            return rows->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant(0)).toLongOr(0) != 0;
        }
        return rows->fieldIndex(expr + suffix) >= 0;
    };
    bool found = false;
    try {
        found = has();
    } catch (const Error&) {
        found = false;   // a table or path that cannot be read has no translation
    }
    cell.setSlot(CellInfo::TranslationSuffix, Variant(found ? suffix : QString()));
    return found;
}

bool QELGrid::resolveTranslations()
{
    std::optional<QString> suffix;
    bool changed = false;
    for (const auto& cell : m_cells) {
        if (!m_sheet || cell->number(CellInfo::Translated) == 0
            || cell->text(CellInfo::TranslationSuffix) != SuffixUnknown)
            continue;
        if (!suffix)
            suffix = fieldTranslationSuffix();   // read once, and only when a cell needs it
        changed = resolveTranslation(*cell, *suffix) || changed;
    }
    return changed;
}

Variant QELGrid::translatedValue(int col, const Variant& stored)
{
    const auto cell = cellAt(col);
    if (!cell)
        return stored;
    const int16_t server = m_data ? m_data->serverID() : int16_t(1);
    if (cell->tempCType() == celltype::Structure)
        return QELDataMap::instance().Translate(stored.toText(), lang::Identifiers, UIStrings::UILanguage(), server);
    // A list cell shows the texts of the IDs (or other saved values) it holds.
    const QString save = listField(*cell, CellInfo::ListSave);
    const QString shown = listField(*cell, CellInfo::ListShowField);
    const DataGlobalsPtr session = Sessions::item(server);
    if (!session || save.compare(shown, Qt::CaseInsensitive) == 0)
        return stored;
    return Variant(session->TranslateList(stored.toText(), cell->text(CellInfo::ListShowTable), save, shown));
}

QString QELGrid::storedTextOf(int col, const QString& typed) const
{
    const auto cell = cellAt(col);
    if (!cell || typed.trimmed().isEmpty() || !grid::GridModel::isTranslated(*cell))
        return typed;
    const int16_t server = m_data ? m_data->serverID() : int16_t(1);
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
    return session->TranslateList(typed, cell->text(CellInfo::ListShowTable), shown, save,
                                  cell->text(CellInfo::ListFilter));
}

// --- the layout again ---------------------------------------------------------------------------------------------

bool QELGrid::RefreshLayout()
{
    if (m_cells.empty())
        return false;
    const bool all = m_doc->DesignMode() || m_doc->ViewAllFieldsMode();
    if (m_dataChanged || m_rowEditActive || m_newRowAdded) {
        // The row being edited keeps its edits: only which columns show follows the mode.
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            m_view->setColumnHidden(int(i), !(m_cells[i]->visible() || all));
        return true;
    }
    m_view->setUpdatesEnabled(false);
    const Variant at = Bookmark();
    const int col = Col();
    resolveTranslations();
    for (const auto& cell : m_cells)
        columnLoad(*cell);
    applyColumns();
    if (m_sheet) {
        m_doc->DataBKM = at;
        Rebind();
    }
    if (col >= 0 && col < cellCount() && Row() >= 0 && !m_view->isColumnHidden(col))
        setCurrentCell(Row(), col);
    m_view->setUpdatesEnabled(true);
    return true;
}

// --- frozen columns ----------------------------------------------------------------------------------------------

void QELGrid::setFixedCols(int count)
{
    count = std::max(0, count);
    if (count > 0 && !m_frozen) {
        // A second view over the same rows and selection lies over the left
        // columns; the main view scrolls beneath it.
        m_frozen = new QTableView(m_view);
        m_frozen->setModel(m_model);
        m_frozen->setSelectionModel(m_view->selectionModel());
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionBehavior(m_view->selectionBehavior());
        m_frozen->setSelectionMode(m_view->selectionMode());
        m_frozen->verticalHeader()->hide();
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(m_view->verticalScrollMode());
        m_frozen->verticalHeader()->setDefaultSectionSize(m_view->verticalHeader()->defaultSectionSize());
        m_frozen->setWordWrap(m_view->wordWrap());
        m_frozen->setFrameShape(QFrame::NoFrame);
        m_frozen->horizontalHeader()->setHighlightSections(false);
        m_frozen->horizontalHeader()->setFont(m_view->horizontalHeader()->font());
        // Its header sorts like the grid's own.
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
            HeaderClick(col, QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
        });
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(m_frozen->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int pixels) {
            if (col < m_fixedCols && m_view->columnWidth(col) != pixels)
                m_view->setColumnWidth(col, pixels);
        });
        // A double click in a frozen cell edits it in the grid itself.
        connect(m_frozen, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            m_view->setCurrentIndex(index);
            m_view->editCell(index);
        });
        m_fixedCols = count;
        m_frozen->show();
    } else if (count == 0 && m_frozen) {
        delete m_frozen;
        m_frozen = nullptr;
        m_fixedCols = 0;
    }
    if (m_frozen)
        syncFrozen();
}

void QELGrid::syncFrozen()
{
    if (!m_frozen)
        return;
    int width = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const bool frozen = c < m_fixedCols && !m_view->isColumnHidden(c);
        m_frozen->setColumnHidden(c, !frozen);
        if (frozen) {
            m_frozen->setColumnWidth(c, m_view->columnWidth(c));
            width += m_view->columnWidth(c);
        }
    }
    m_frozen->horizontalHeader()->setFixedHeight(m_view->horizontalHeader()->height());
    const int frame = m_view->frameWidth();
    m_frozen->setGeometry(frame + m_view->verticalHeader()->width(), frame, width,
                          m_view->viewport()->height() + m_view->horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

}  // namespace qel

namespace qel {

// --- scroll bars, border and fonts ---------------------------------------------------------------------------

void QELGrid::setScrollBars(int mode)
{
    using namespace grid::scrollbars;
    m_scrollBars = mode >= None && mode <= Automatic ? mode : Automatic;
    const auto policy = [&](int along) {
        if (m_scrollBars == Automatic)
            return Qt::ScrollBarAsNeeded;
        return m_scrollBars == along || m_scrollBars == Both ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    };
    m_view->setHorizontalScrollBarPolicy(policy(Horizontal));
    m_view->setVerticalScrollBarPolicy(policy(Vertical));
}

void QELGrid::setBorderStyle(int style)
{
    m_borderStyle = style == grid::border::None ? grid::border::None : grid::border::Single;
    m_view->setFrameShape(m_borderStyle == grid::border::None ? QFrame::NoFrame : QFrame::StyledPanel);
}

QFont QELGrid::GridFont() const
{
    return m_view->font();
}

void QELGrid::setGridFont(const QFont& font)
{
    // The view, its frozen columns and the drop-downs are children of the grid: they follow.
    setFont(font);
}

QFont QELGrid::HeadFont() const
{
    return m_view->horizontalHeader()->font();
}

void QELGrid::setHeadFont(const QFont& font)
{
    m_view->horizontalHeader()->setFont(font);
    if (m_frozen)
        m_frozen->horizontalHeader()->setFont(font);
}

namespace {

// A stored font: "Family,points" or a font's full description; none for ""
// or a text that names no font.
std::optional<QFont> storedFont(const QString& text)
{
    QFont font;
    if (text.trimmed().isEmpty() || !font.fromString(text.trimmed()))
        return std::nullopt;
    return font;
}

}  // namespace

void QELGrid::applyStoredLook(const layout::LayoutObject& layout)
{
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
    if (font || m_layoutFonts)
        setGridFont(font.value_or(QFont()));
    if (headFont || m_layoutFonts)
        setHeadFont(headFont.value_or(QFont()));
    m_layoutFonts = font || headFont;
}

}  // namespace qel
