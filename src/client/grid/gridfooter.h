// The footer under the grid's columns: for every number column the sum of
// the selected rows (added exactly, as Currency with four decimals), or the
// current row's value when no row is selected.
#pragma once

#include "platform/variant.h"

#include <QtWidgets/QWidget>

#include <vector>

class QHeaderView;

namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

// Whether a column is summed: a number data type, or (data type unknown) a
// number value in the current row.
bool summable(int dataType, const Variant& currentValue);
// The Currency sum of the values; Empty and Null add nothing.
Variant currencySum(const std::vector<Variant>& values);
// The footer text of a total: as the column shows its values (formattedValue).
QString footerText(const Variant& total, const layout::CellInfo& cell);

// The footer row: one text per column, placed under the header's sections.
class GridFooter : public QWidget {
    Q_OBJECT
public:
    GridFooter(QHeaderView& header, QWidget* parent);
    void setTexts(std::vector<QString> texts, std::vector<Qt::Alignment> alignments);
    const std::vector<QString>& texts() const { return m_texts; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHeaderView& m_header;
    std::vector<QString> m_texts;
    std::vector<Qt::Alignment> m_alignments;
};

}  // namespace qel::grid
