// A list window's rows as the benchmarks drive them: a document object over
// the rows with its form descriptor, the grid's model over the record cache
// in a table, and the find runner the window's commands use.
// Header only: each benchmark program is one source file.
#pragma once

#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridmodel.h"
#include "client/search/findrunner.h"
#include "components/layout/cellinfo.h"
#include "shown.h"

#include <QtCore/QStringList>
#include <QtWidgets/QTableView>

namespace qelbench {

// The size of the list's table, on both sides of a measure.
inline const QSize kListSize(600, 700);

struct ListView {
    ListView(qel::SDObjectPtr rows, const QStringList& fields) : data(std::move(rows))
    {
        doc = qel::QELDocObject::create();
        doc->setDataOB(data);
        doc->setFInfo(std::make_shared<qel::FormInfo>());
        model = new qel::grid::GridModel(&view);
        std::vector<qel::grid::GridColumn> columns;
        for (const QString& field : fields) {
            auto cell = qel::layout::CellInfo::make();
            cell->setType(10);
            cell->setExpr(field);
            cell->setCaption(field);
            cell->setEditable(false);
            cell->setVisible(true);
            columns.push_back({cell, field});
        }
        model->setColumns(std::move(columns));
        model->setCache(data->Data());
        view.setModel(model);
        showExposed(view, kListSize);
    }
    // A command of the find runner (filter, undo, order) with its text.
    void run(int action, const QString& text)
    {
        qel::search::FindRunner r;
        r.OB = doc;
        r.Action = action;
        r.FilterCondition = text;
        r.Order = text;
        r.Show();
    }
    // The grid shows the cache afresh, as a window does after the command:
    // the rows known, the current one in view, painted. The rest of the
    // count comes afterwards in slices.
    void paint()
    {
        model->reload();
        const int row = data->Data()->AbsolutePosition();
        if (row >= 0)
            view.scrollTo(model->index(row, 0));
        paintNow(view);
    }
    // The count once the grid read it whole (outside the time measured).
    int rows()
    {
        model->completeCount();
        return model->cacheRows();
    }
    qel::SDObjectPtr data;
    qel::DocObjectPtr doc;
    QTableView view;
    qel::grid::GridModel* model = nullptr;
};

}  // namespace qelbench
