// The grid a list window hosts, over named fields, as the benchmarks of the
// list window make it. Header only: each benchmark program is one source file.
#pragma once

#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"
#include "shown.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace qelbench {

// The names of fields as GetRows takes them.
inline qel::Variant fieldNames(const QStringList& fields)
{
    std::vector<qel::Variant> names;
    for (const QString& f : fields)
        names.push_back(qel::Variant(f));
    return qel::Variant(qel::VariantArray::fromList(std::move(names)));
}

// A grid with a text column of each field (2,000 twips wide), shown at the
// size of a list window and painted once, as a window stands on the screen
// before the user opens a list in it; Init gives it its rows.
inline std::unique_ptr<qel::QELGrid> gridOver(const QStringList& fields)
{
    auto grid = std::make_unique<qel::QELGrid>();
    std::vector<qel::Variant> cells;
    for (const QString& f : fields) {
        auto c = qel::layout::CellInfo::make();
        c->setType(1);
        c->setExpr(f);
        c->setCaption(f);
        c->setWidth(2000);
        cells.push_back(qel::Variant(qel::ObjectPtr(c)));
    }
    grid->InitLayout(qel::Variant(qel::VariantArray::fromList(std::move(cells))));
    showExposed(*grid, QSize(800, 600));
    return grid;
}

}  // namespace qelbench
