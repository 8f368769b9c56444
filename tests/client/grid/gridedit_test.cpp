// The cell edit chain per field type over real record caches: a typed text is
// checked, converted and written into the row-edit cache, saved with the
// row; a text that does not fit is refused with its reason and writes
// nothing; vetoes of the host and of the cell's scripts.
#include "grid_fixture.h"

#include "platform/error.h"

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

// One row of the table test. The kind of stored decides which half of the test runs: a default
// Variant() means the text must be refused, while Variant::null() is an accepted edit that leaves
// the field null. In accepted rows reason is unused and left "".
struct EditCase {
    const char* name;
    const char* table;
    int type;
    const char* expr;
    const char* typed;
    Variant stored;         // what the database holds afterwards (Empty: refused)
    const char* reason;     // part of the refusal's text
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EditCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridEditTable : public GridTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(GridEditTable, TypedTextIsStoredOrRefused)
{
    const EditCase& c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    // Each table is seeded with its own columns, and the start values differ from every expected
    // result: BeginDate starts at 45000, so an emptied date is a visible change to null, and Cost
    // starts at 1.0 against the expected 13.5.
    const int32_t id = table == QLatin1String("GRPriceList")
                           ? m_admin->QELConnect()->insertRow(table, {QStringLiteral("Code"), QStringLiteral("BeginDate")},
                                                              {Variant(QStringLiteral("P1")), Variant::fromDate(45000)})
                           : m_admin->QELConnect()->insertRow(table, {QStringLiteral("Code"), QStringLiteral("Cost")},
                                                              {Variant(QStringLiteral("A1")), Variant(1.0)});
    SDObjectPtr data = dataObject(table, QStringLiteral("ID=") + QString::number(id));
    auto state = makeCell(c.type, QString::fromLatin1(c.expr));
    // A type 8 cell takes its values from a list. The item pairs the stored value "A" with the
    // shown text "Archived", so typing "archived" must store "A", whatever the case of the
    // letters, and "Bogus" matches nothing.
    if (c.type == 8)
        addListItem(state, Variant(QStringLiteral("A")), QStringLiteral("Archived"));
    // The cell under test is column 1, behind a plain Code cell; the column passed to
    // setCurrentCell and commitCellText below depends on this order.
    auto grid = makeGrid(data, {makeCell(1, QStringLiteral("Code")), state});
    grid->setCurrentCell(0, 1);
    // Read before the commit, so that the refused branch can compare the row with what it held at
    // first.
    const Variant before = data->Field(QString::fromLatin1(c.expr));
    const bool taken = grid->commitCellText(1, QString::fromUtf8(c.typed));
    if (c.stored.isEmpty()) {
        EXPECT_FALSE(taken);
        EXPECT_TRUE(grid->cellError().contains(QString::fromUtf8(c.reason))) << grid->cellError().toStdString();
        EXPECT_GE(beeps, 1);
        EXPECT_FALSE(grid->DataChangedFlag());
        EXPECT_TRUE(scriptsRun.isEmpty());   // a typed text is never run
        // Saving after a refusal still succeeds. The field is then read through a second data
        // object, not the one the grid edits, to show that the refused text did not reach the row.
        EXPECT_TRUE(grid->Update(false, false));
        EXPECT_EQ(dataObject(table, QStringLiteral("ID=") + QString::number(id))->Field(QString::fromLatin1(c.expr)).toText(),
                  before.toText());
        return;
    }
    ASSERT_TRUE(taken) << grid->cellError().toStdString();
    EXPECT_TRUE(grid->DataChangedFlag());
    EXPECT_TRUE(grid->DocOB()->isChanged);
    ASSERT_TRUE(grid->Update(false, false)) << grid->statusText().toStdString();
    EXPECT_FALSE(grid->DocOB()->isChanged);
    const Variant now = dataObject(table, QStringLiteral("ID=") + QString::number(id))->Field(QString::fromLatin1(c.expr));
    // The kind is compared as well as the text, because the number 42 and the text "42" would read
    // the same through toText().
    EXPECT_EQ(int(now.kind()), int(c.stored.kind())) << now.toText().toStdString();
    EXPECT_EQ(now.toText(), c.stored.toText());
}

INSTANTIATE_TEST_SUITE_P(
    Types, GridEditTable,
    ::testing::Values(
        EditCase{"TextTrimmed", "GRPriceList", 1, "Name", "  Summer list ", Variant(QStringLiteral("Summer list")), ""},
        EditCase{"TextTooLong", "GRPriceList", 1, "Code", "123456789012345678901234567890123456789012345678901",
                 Variant(), "50"},
        EditCase{"Date", "GRPriceList", 1, "BeginDate", "14.03.2025", Variant::fromDate(45730), ""},
        EditCase{"DateEmptied", "GRPriceList", 1, "BeginDate", ".  .", Variant::null(), ""},
        EditCase{"DateBlank", "GRPriceList", 1, "BeginDate", "  ", Variant::null(), ""},
        EditCase{"DateNotADate", "GRPriceList", 1, "BeginDate", "31.02.2025", Variant(), "dd.mm.yyyy"},
        EditCase{"YesNo", "GRPriceList", 2, "IsBruto", "Yes", Variant(true), ""},
        EditCase{"YesNoNeither", "GRPriceList", 2, "IsBruto", "perhaps", Variant(), "Yes or No"},
        EditCase{"LinkId", "GRPriceList", 4, "IDGRCurrency", "2", Variant(2), ""},
        EditCase{"LinkNotAnId", "GRPriceList", 4, "IDGRCurrency", "EUR", Variant(), "number"},
        EditCase{"ListByText", "GRPriceList", 8, "record_state", "archived", Variant(QStringLiteral("A")), ""},
        EditCase{"ListUnknown", "GRPriceList", 8, "record_state", "Bogus", Variant(), "list"},
        EditCase{"WholeNumberArithmetic", "GRArticle", 1, "SYS_FLAGS", "6*(3+4)", Variant(42), ""},
        EditCase{"WholeNumberFraction", "GRArticle", 1, "SYS_FLAGS", "7/2", Variant(), "whole number"},
        EditCase{"NumberNeverAScript", "GRArticle", 1, "SYS_FLAGS", "MsgBox(1)", Variant(), "number"},
        EditCase{"CurrencyArithmetic", "GRArticle", 12, "Cost", "12,5+1", Variant(Variant(13.5).toCurrency()), ""}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

class GridEditTest : public GridTest {
protected:
    // Inserts one price list with Code "P1" and opens a grid filtered to that row's ID, so row 0
    // is the only data row. Columns are numbered by the order of the cells passed in, and column 0
    // starts as the current one.
    std::unique_ptr<QELGrid> priceListGrid(std::vector<CellPtr> cells)
    {
        m_list = m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"), {QStringLiteral("Code")},
                                                  {Variant(QStringLiteral("P1"))});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(m_list));
        auto grid = makeGrid(m_data, cells);
        grid->setCurrentCell(0, 0);
        return grid;
    }
    // ID of the inserted row, kept so that a test can read the saved value back with its own SQL.
    int32_t m_list = 0;
    SDObjectPtr m_data;
};

// The edit chain's paths on SQLite and on the run's PostgreSQL cluster.
using GridEditDbTest = OnBothBackends<GridEditTest>;
QEL_DATA_BACKENDS(GridEditDbTest);

// A Valid script that returns false does not refuse the text: the commit succeeds and the value
// stays in the row-edit data, with the cell marked invalid beside it.
TEST_P(GridEditDbTest, ValidScriptMarksTheCellAndKeepsTheValue)
{
    scripts[QStringLiteral("CheckName")] = [] { return Variant(false); };
    auto grid = priceListGrid({makeCell(1, QStringLiteral("Name"), true, true, false, false, QStringLiteral("CheckName"))});
    ASSERT_TRUE(grid->commitCellText(0, QStringLiteral("Bad")));
    EXPECT_TRUE(scriptsRun.contains(QStringLiteral("CheckName")));
    // The verdict lies in the same row-edit data as the fields, under "@valid@" plus the column
    // number, here column 0.
    EXPECT_FALSE(grid->rowEditData()->Field(QStringLiteral("@valid@0")).isTrue());
    EXPECT_EQ(grid->rowEditData()->Field(QStringLiteral("Name")).toText(), QStringLiteral("Bad"));
    EXPECT_TRUE(grid->model()->cellInvalid(grid->Bookmark(), 0));
    // A valid QVariant for the background role means the model supplies a colour of its own for
    // the marked cell.
    EXPECT_TRUE(grid->model()->data(grid->model()->index(0, 0), Qt::BackgroundRole).isValid());
    // The script is looked up again at the next commit, so a passing verdict must take the mark
    // away.
    scripts[QStringLiteral("CheckName")] = [] { return Variant(true); };
    ASSERT_TRUE(grid->commitCellText(0, QStringLiteral("Good")));
    EXPECT_FALSE(grid->model()->cellInvalid(grid->Bookmark(), 0));
}

TEST_P(GridEditDbTest, HostVetoesEditAndUpdate)
{
    auto grid = priceListGrid({makeCell(1, QStringLiteral("Name")), makeCell(1, QStringLiteral("Code"))});
    // The handlers capture these flags by reference, so the test switches each veto off without
    // connecting again.
    bool refuseEdit = true, refuseUpdate = true;
    QObject::connect(grid.get(), &QELGrid::BeforeColEdit, [&](int col, int, bool& cancel) { cancel = refuseEdit && col == 0; });
    // The new value arrives by reference, and what the handler leaves in it is what gets written:
    // "Q" typed over "P1" becomes "Q!P1".
    QObject::connect(grid.get(), &QELGrid::BeforeColUpdate,
                     [&](int, const Variant& old, Variant& value, bool& cancel) {
                         cancel = refuseUpdate;
                         if (!cancel)
                             value = Variant(value.toText() + QStringLiteral("!") + old.toText());
                     });
    EXPECT_FALSE(grid->beginCellEdit(0));
    EXPECT_FALSE(grid->commitCellText(0, QStringLiteral("x")));
    refuseEdit = false;
    // Column 0 may now be entered, so this refusal comes from BeforeColUpdate; the row must still
    // count as unchanged.
    EXPECT_FALSE(grid->commitCellText(0, QStringLiteral("x")));
    EXPECT_FALSE(grid->DataChangedFlag());
    refuseUpdate = false;
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("Q")));
    EXPECT_EQ(grid->rowEditData()->Field(QStringLiteral("Code")).toText(), QStringLiteral("Q!P1"));
}

TEST_P(GridEditDbTest, LocksAndCellKindsRefuseEditing)
{
    auto button = makeCell(14, QStringLiteral("Name"));
    auto linkTable = makeCell(20, QStringLiteral("Code"));
    // Columns by position: 0 plain Name, 1 button, 2 link table, 3 Code made not editable, 4 a
    // path through a link.
    auto grid = priceListGrid({makeCell(1, QStringLiteral("Name")), button, linkTable,
                               makeCell(1, QStringLiteral("Code"), false),
                               makeCell(6, QStringLiteral("GRCurrency.Code"))});
    EXPECT_FALSE(grid->beginCellEdit(1, 'a'));   // a button cell is not typed into
    EXPECT_TRUE(grid->beginCellEdit(1, 0));      // but entered without a key
    EXPECT_FALSE(grid->beginCellEdit(2));        // a link-table cell without its value filter
    EXPECT_FALSE(grid->beginCellEdit(3));        // not editable
    EXPECT_FALSE(grid->beginCellEdit(4));        // a path through a link is chosen, not typed
    grid->DocOB()->setLocked(true);
    grid->endCellEdit(0);
    EXPECT_FALSE(grid->beginCellEdit(0));
    // The lock is lifted before the When script is set, so the last refusal can only come from the
    // script.
    grid->DocOB()->setLocked(false);
    scripts[QStringLiteral("NameWhen")] = [] { return Variant(false); };
    // The slot is set on a cell of the finished grid, so When has to be read at each attempt to
    // edit, not once while the grid is built.
    grid->cells()[0]->setSlot(CellInfo::When, Variant(QStringLiteral("NameWhen")));
    EXPECT_FALSE(grid->beginCellEdit(0));
}

TEST_P(GridEditDbTest, CheckBoxAndEditorPathsWriteThroughTheChain)
{
    auto grid = priceListGrid({makeCell(1, QStringLiteral("Name")), makeCell(2, QStringLiteral("IsBruto"))});
    grid::GridModel& model = *grid->model();
    // The check box has no text to commit; its state goes in through the model's setData, as an
    // item view does it on a click.
    EXPECT_TRUE(model.setData(model.index(0, 1), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(grid->rowEditData()->Field(QStringLiteral("IsBruto")).isTrue());
    EXPECT_EQ(model.data(model.index(0, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The editor: a typed text goes through the same chain.
    ASSERT_TRUE(grid->GridCtrl()->editCell(model.index(0, 0)));
    auto* line = qobject_cast<QLineEdit*>(grid->GridCtrl()->openEditor());
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("From the editor"));
    // QLineEdit::setText clears the modified flag, so it is set by hand to make the text look
    // typed by the user.
    line->setModified(true);
    grid->GridCtrl()->closeCellEditor(true);
    EXPECT_EQ(grid->rowEditData()->Field(QStringLiteral("Name")).toText(), QStringLiteral("From the editor"));
    // Text() follows the current cell, which priceListGrid put at row 0, column 0.
    EXPECT_EQ(grid->Text(), QStringLiteral("From the editor"));
    ASSERT_TRUE(grid->Update(false, false));
    // Until Update the text is only in the row-edit data; this query shows that the save carried
    // it into the table.
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE ID = ") + QString::number(m_list)),
              QStringLiteral("From the editor"));
}


}  // namespace
}  // namespace gridtest
