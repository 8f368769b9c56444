/*
 * Places the header's cells on the display grid and prepares them for showing. refreshAll() gives
 * the order: startPacking() maps the layout to display rows, refreshLayoutDisplay() sets label
 * texts and the cells' field slots, and RefreshData() comes last. The later steps find cells by
 * display position through aCells(), so they rely on the packing being current. The slots set
 * here, such as EditKind and FieldName, are what CellEditing works with afterwards.
 */
#include "client/header/headerlayout.h"

#include "client/data/dataglobals.h"
#include "client/document/docobject.h"
#include "client/header/headerconst.h"
#include "client/header/headerrules.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <vector>

namespace qel::header {

using layout::CellInfo;

namespace {
// A plain column that is neither ID nor marked as a key; makeDefaultLayout() takes the first such
// field as its value cell.
bool isValueField(const ds::FieldDef& f)
{
    return f.kind == ds::FieldKind::Column && f.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0
           && !(f.attributes & ds::fieldattr::Key);
}
}  // namespace

HeaderLayout::HeaderLayout(QELHeader& header, std::unique_ptr<Header> side) : m_h(header), m_side(std::move(side)) {}

HeaderLayout::~HeaderLayout() = default;

void HeaderLayout::startPacking()
{
    // The current cell stays current wherever the new packing puts it.
    const CellPtr current = m_h.CurrentCellInfo();
    m_side->dropLookupRows();  // the look-up keys are display positions
    FieldPacking& packing = m_side->packing();
    // The old packing is emptied and given the cells and the row split before shuffle(), which
    // works from both.
    packing.clear();
    packing.setCells(m_side->cells());
    packing.setRowSplit(m_side->rowSplit());
    packing.shuffle();
    packing.setShuffleMode(!m_side->designOrViewAll());
    m_side->notePacked();
    // The bounds are last indexes: 5 rows and 3 columns give 0..4 and 0..2. An empty layout is
    // held at 0..0 instead of going to -1.
    m_side->display().redim(0, std::max(0, m_h.displayRows() - 1), 0, std::max(0, m_side->cells().cols() - 1));
    // The selection is restored after the reset, since resetting a Qt model drops the view's
    // current index.
    m_h.model()->reset();
    reselect(current);
    applyColumnWidths();
    m_h.updateGeometry();   // the host sizes the header to its rows again
}

// Looks for the same cell object, not an equal one, and selects its first position. If the new
// packing does not show the cell, nothing is selected.
void HeaderLayout::reselect(const CellPtr& cell)
{
    if (!cell)
        return;
    for (int r = 0; r < m_h.displayRows(); ++r)
        for (int c = 0; c < m_side->cells().cols(); ++c)
            if (m_h.aCells(r, c) == cell) {
                m_h.CellSelect(r, c);
                return;
            }
}

void HeaderLayout::applyColumnWidths()
{
    const int cols = m_side->cells().cols();
    if (cols == 0)
        return;
    // The view works in pixels and columnWidthTwips() in twips, so the width is converted on the
    // way in and each result divided back.
    const int available = m_h.view()->viewport()->width();
    const int widthTwips = available * TwipsPerPixel;
    const QString text = m_h.ColumnsWidth();
    std::vector<int> widths(std::size_t(cols), 0);
    for (int c = 0; c < cols; ++c) {
        // Without a width text, the first column gets a quarter and the second a half: 800 pixels
        // give 200 and 400. Further columns keep their present width. Widths from the text are
        // held at 0 or more.
        if (!text.isEmpty())
            widths[std::size_t(c)] = std::max(
                0, columnWidthTwips(text, c, cols, widthTwips, TwipsPerPixel) / TwipsPerPixel);
        else if (c < 2)
            widths[std::size_t(c)] = c == 0 ? available / 4 : available / 2;
        else
            widths[std::size_t(c)] = m_h.view()->columnWidth(c);
    }
    // A column of labels is as wide as its widest label at the header's font
    // (another language, a larger font); the columns of values give up the room.
    std::vector<int> labels(std::size_t(cols), 0);
    const QFontMetrics metrics(m_h.view()->font());
    for (int r = 0; r < m_h.displayRows(); ++r)
        for (int c = 0; c < cols; ++c)
            if (const CellPtr cell = m_h.aCells(r, c); cell && cell->type() == celltype::Label)
                labels[std::size_t(c)] = std::max(labels[std::size_t(c)],
                                                  metrics.horizontalAdvance(m_h.shownText(r, c)) + LabelMarginPixels);
    // A column without labels still has 0 in labels, so it asks for no minimum width here.
    fitLabelColumns(widths, labels);
    for (int c = 0; c < cols; ++c)
        m_h.view()->setColumnWidth(c, widths[std::size_t(c)]);
}

// Builds at most one label and one value cell, but walks all fields because each link marked
// RowsLink must also be announced through LoadSheet. Without a suitable column no cells are made.
void HeaderLayout::makeDefaultLayout()
{
    const ds::CachePtr cache = m_side->headCache();
    if (!cache)
        return;
    bool made = false;
    for (const ds::FieldDef& f : cache->fieldDefs()) {
        if (f.kind == ds::FieldKind::Link) {
            if (f.attributes & ds::fieldattr::RowsLink)
                Q_EMIT m_h.LoadSheet(f.name);
            continue;
        }
        // Only value fields after the first are skipped; the loop goes on for the links that may
        // follow.
        if (made || !isValueField(f))
            continue;
        made = true;
        auto label = CellInfo::make();
        label->setType(celltype::Label);
        label->setEditable(false);
        QString caption = f.name;
        // Without data globals the caption is the field name itself, still put through the case
        // conversion below.
        if (const DataGlobalsPtr g = m_h.DocOB()->GData())
            caption = g->Translate(f.name, 2, UIStrings::UILanguage());
        caption = text::ConvertCase(Variant(caption), 3).toText();
        label->setExpr(caption);
        m_side->cells().set(1, 0, label);
        auto value = CellInfo::make();
        value->setType(celltype::Data);
        value->setEditable(true);
        value->setExpr(f.name);
        value->setSlot(CellInfo::DataType, Variant(f.daoType));
        // Only text has a length limit; for other types the slot is left alone.
        if (f.daoType == datatype::Text)
            value->setSlot(CellInfo::MaxLength, Variant(f.size));
        m_side->cells().set(1, 1, value);
    }
}

QString HeaderLayout::labelOf(const CellPtr& cell) const
{
    // The expression is expanded by TextEx() before labelText() sees it; without data globals it
    // is used as it stands.
    QString filled = cell->expr();
    if (const DataGlobalsPtr g = m_h.DocOB()->GData())
        filled = g->TextEx(filled);
    return labelText(filled);
}

void HeaderLayout::refreshLayoutDisplay()
{
    const ds::CachePtr cache = m_side->headCache();
    const bool viewAll = m_h.DocOB()->ViewAllFieldsMode();
    for (int r = 0; r < m_h.displayRows(); ++r)
        for (int c = 0; c < m_side->cells().cols(); ++c) {
            const CellPtr cell = m_h.aCells(r, c);
            if (!cell) {
                m_side->display().setValue(r, c, Variant());
                continue;
            }
            // Back to the layout's own kind: this drops an edit kind that a cell's entry script
            // set for the previous display.
            cell->setSlot(CellInfo::EditKind, Variant(cell->type()));
            if (cell->type() == celltype::Label) {
                // A hidden label keeps its text in design or view-all mode, and also while the
                // packing is not in shuffle mode.
                const bool shown = cell->visible() || m_side->designOrViewAll() || !m_side->packing().shuffleMode();
                m_side->display().setValue(r, c, shown ? Variant(labelOf(cell)) : Variant());
            } else if (!cell->visible() && !viewAll) {
                // Only hidden value cells are emptied; the visible ones get their content from
                // RefreshData().
                m_side->display().setValue(r, c, Variant());
            }
            if (cell->type() == celltype::Expression)
                cell->setEditable(false);
            const QString expr = cell->expr();
            // A path through a link or an expression starting with @ is not a column of the head
            // record, so its data type is left as the layout gave it.
            if (cache && cell->type() != celltype::Label && !expr.contains(QLatin1Char('.'))
                && !expr.startsWith(QLatin1Char('@'))) {
                const int i = cache->fieldIndex(expr);
                if (i >= 0) {
                    const ds::FieldDef& f = cache->fieldDefs()[std::size_t(i)];
                    cell->setSlot(CellInfo::DataType, Variant(f.daoType));
                    // CellEditing::convert() writes to this name, which also brings the field's
                    // own spelling in place of the layout's.
                    cell->setSlot(CellInfo::FieldName, Variant(f.name));
                    if (f.daoType == datatype::Text)
                        cell->setSlot(CellInfo::MaxLength, Variant(f.size));
                }
            }
            // Worked out last, from the cell as the steps above left it.
            cell->setSlot(CellInfo::DisplayStyle, Variant(displayStyleOf(*cell, m_side->designOrViewAll())));
        }
    // One notice for the whole grid, sent after the loop and not per cell.
    m_h.model()->changedAll();
}

QString HeaderLayout::shownFieldsList() const
{
    QStringList names;
    const bool all = m_side->designOrViewAll();
    const auto add = [&names](const QString& name) {
        // Names differing only in case are listed once, in the spelling and place of the first one
        // met.
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    };
    for (int r = 0; r < m_h.displayRows(); ++r)
        for (int c = 0; c < m_side->cells().cols(); ++c) {
            const CellPtr cell = m_h.aCells(r, c);
            if (!cell || !(cell->visible() || all) || cell->type() == celltype::Label
                || cell->expr().startsWith(QLatin1Char('@')))
                continue;
            const int type = cell->type();
            // What expr() returns depends on the currency view, so each view is switched on in
            // turn to collect its field: three for a Currency cell, two for a RefCurrency cell.
            if (type == celltype::Currency || type == celltype::RefCurrency) {
                const QString saved = cell->currencyView();
                QStringList views = {QString(), QStringLiteral("BASE"), QStringLiteral("REF")};
                if (type == celltype::RefCurrency)
                    views = {QString(), QStringLiteral("REF")};
                for (const QString& v : views) {
                    cell->setCurrencyView(v);
                    add(cell->expr());
                }
                // The cell is the one on display, so its view has to be put back or it would go on
                // showing the last one tried.
                cell->setCurrencyView(saved);
            } else {
                add(cell->expr());
            }
        }
    return names.join(QLatin1Char(','));
}

void HeaderLayout::refreshAll()
{
    startPacking();
    refreshLayoutDisplay();
    m_h.RefreshData();
}

}  // namespace qel::header
