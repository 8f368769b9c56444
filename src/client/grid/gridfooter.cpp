/*
 * Adds up column values and paints the totals in a strip aligned with the grid's header. summable
 * tells which columns can have a total, currencySum adds the values and footerText formats the
 * result as the column's cells are. GridFooter keeps just the finished texts and reads the
 * header's geometry at each paint.
 */
#include "client/grid/gridfooter.h"

#include "client/grid/gridformat.h"

#include "client/document/cellvalue.h"
#include "platform/error.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>

namespace qel::grid {

bool summable(int dataType, const Variant& currentValue)
{
    switch (dataType) {
    case datatype::Integer:
    case datatype::Long:
    case datatype::Currency:
    case datatype::Single:
    case datatype::Double:
    case datatype::BigInt:
    case datatype::Numeric:
    case datatype::Decimal:
    case datatype::Float:
        return true;
    // Without a declared type the current value decides, so an empty or Null one makes the column
    // not summable.
    case datatype::Unknown:
        switch (currentValue.kind()) {
        case Variant::Kind::Currency:
        case Variant::Kind::Double:
        case Variant::Kind::Long:
        case Variant::Kind::Integer:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// Empty and Null values are skipped, and a list with nothing else gives zero. Adding whole raw
// units brings in no floating-point error, and a total beyond 64 bits raises an error instead of
// wrapping round.
Variant currencySum(const std::vector<Variant>& values)
{
    int64_t raw = 0;
    for (const Variant& v : values) {
        if (v.isEmpty() || v.isNull())
            continue;
        const int64_t add = v.toCurrency().raw;
        if (__builtin_add_overflow(raw, add, &raw))
            qel::raise(6);   // overflow
    }
    return Variant::fromCurrencyRaw(raw);
}

QString footerText(const Variant& total, const layout::CellInfo& cell)
{
    return formattedValue(cell, total);
}

// The parent must be an ancestor of the header too, because painting maps both positions to it.
// The signals repaint the strip when columns change size or place.
GridFooter::GridFooter(QHeaderView& header, QWidget* parent) : QWidget(parent), m_header(header)
{
    setAutoFillBackground(true);
    connect(&m_header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(&m_header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    connect(&m_header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
}

void GridFooter::setTexts(std::vector<QString> texts, std::vector<Qt::Alignment> alignments)
{
    m_texts = std::move(texts);
    m_alignments = std::move(alignments);
    update();
}

QSize GridFooter::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 6);
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(palette().color(QPalette::ButtonText));
    // The header sits at the view's left edge plus the row headers' width.
    const int offset = m_header.mapTo(parentWidget(), QPoint(0, 0)).x() - mapTo(parentWidget(), QPoint(0, 0)).x();
    // The index is the logical column, so a total follows its column when that is moved. Surplus
    // texts are ignored.
    for (int i = 0; i < int(m_texts.size()) && i < m_header.count(); ++i) {
        if (m_header.isSectionHidden(i) || m_texts[std::size_t(i)].isEmpty())
            continue;
        // Three pixels stay free on both sides: with offset 20, a section at 100 that is 80 wide
        // gives a box from 123, 74 wide.
        const QRect cell(offset + m_header.sectionViewportPosition(i) + 3, 0, m_header.sectionSize(i) - 6, height());
        const Qt::Alignment a = i < int(m_alignments.size()) ? m_alignments[std::size_t(i)] : Qt::AlignRight;
        p.drawText(cell, int(a | Qt::AlignVCenter), m_texts[std::size_t(i)]);
    }
}

}  // namespace qel::grid
