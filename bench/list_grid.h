// The grid a list window hosts, over named fields, as the benchmarks of the
// list window make it. Header only: each benchmark program is one source file.
#pragma once

#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtGui/QWindow>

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
    grid->resize(800, 600);
    grid->show();
    // The window's first paint comes with its exposure, not in the passes measured.
    QWindow* window = grid->windowHandle();
    for (int tries = 0; window && !window->isExposed() && tries < 1000; ++tries) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return grid;
}

// The grid painted now into its window (its rows, headers and scroll bars),
// as the next frame shows it. A grab would paint into a new picture of the
// window, and on a machine where fresh memory is slow that picture's memory
// costs more than the paint.
inline void paintNow(qel::QELGrid& grid)
{
    grid.repaint();
}

}  // namespace qelbench
