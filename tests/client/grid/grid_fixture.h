// The grid's tests: a copy of the demo database for every test (made once
// per build of the program), the administrator's session published as
// server 1, and the document hooks answered by the test (message box,
// scripts by name, status line, beeps). Grids are shown offscreen.
#pragma once

#include "client/data/data_fixture.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"
#include "components/layout/linkinfo.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

#include <functional>
#include <memory>
#include <vector>

namespace gridtest {

using CellPtr = std::shared_ptr<qel::layout::CellInfo>;

// The program's texts in English and the date pattern dd.mm.yyyy (what the
// messages and the date conversions read); every test program sets them.
void initTextsAndDates();

// A cell of a column with the flags the tests vary.
CellPtr makeCell(int type, const QString& expr, bool editable = true, bool visible = true, bool skip = false,
                 bool required = false, const QString& valid = QString(), const QString& when = QString());
// Adds an entry to a cell's fixed value list (made on first use).
void addListItem(const CellPtr& cell, const qel::Variant& value, const QString& text);
qel::Variant cellArray(const std::vector<CellPtr>& cells);

enum class Mode { Plain, RowCache, FullCache, ListCache };

class GridTest : public datatest::DataTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A loaded data object of the type on server 1.
    qel::SDObjectPtr dataObject(const QString& type, const QString& filter = QString(),
                                const QString& order = QStringLiteral("ID"));
    // A client cache over the type's rows (the full-cache host data).
    qel::SDObjectPtr fullCacheOf(const QString& type, const QString& filter = QString());
    // A grid over the data with the cells, shown offscreen and bound
    // (beforeInit: the host's switches set before Init).
    std::unique_ptr<qel::QELGrid> makeGrid(const qel::SDObjectPtr& data, const std::vector<CellPtr>& cells,
                                           Mode mode = Mode::RowCache,
                                           const std::function<void(qel::QELGrid&)>& beforeInit = {});
    // Lets the posted work run.
    static void settle();
    // Adds price lists with these codes (and names, when given); their IDs.
    QList<int> addPriceLists(const QStringList& codes, const QStringList& names = {});
    // A value straight from the database.
    QString dbValue(const QString& sql);
    // The layout of a document form of the database (QELForms' QELIndex), its
    // stored script run as a document window runs it; null when it fails.
    std::shared_ptr<qel::layout::DSInfo> sheetFormLayout(const QString& formIndex);
    // A copy of the demo database (made once per build of the program: an
    // SQLite file in the build tree, or a database kept on the run's
    // cluster), its data source.
    QString demoCopy(const QString& name);

    // Scripts by name (case ignored); an unknown name answers Empty.
    QHash<QString, std::function<qel::Variant()>> scripts;
    QStringList scriptsRun;
    QStringList status;
    std::vector<qel::RecordPanel> panels;   // what the record panel was given
    QStringList prompts;
    int answer = 6;   // Yes
    int beeps = 0;

    QString m_db;
    qel::DataGlobalsPtr m_admin;
};

// A suite of the grid's fixture (or one made from it) that runs on SQLite
// and on PostgreSQL: instantiate it with QEL_DATA_BACKENDS.
template <class Fixture>
class OnBothBackends : public Fixture, public ::testing::WithParamInterface<datatest::Backend> {
protected:
    datatest::Backend backend() const override { return this->GetParam(); }
};

}  // namespace gridtest

