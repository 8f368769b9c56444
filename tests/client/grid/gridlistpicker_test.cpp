// CSV-list cells of the grid (price lists whose Name holds IDs of
// currencies, shown as their codes): type-ahead in the editor (the first code
// in order, within the list filter, typed quotes and wildcards literal), the
// list picker (its form on the records the names are, only whole-number ID
// lists taken back, a locked grid only views), the field-path picker's
// "cmdTreeDataChanged", the layout switch "icmdToggleTetrisMode" and the
// selection's document IDs.
#include "grid_fixture.h"

#include "client/grid/csvlist.h"
#include "client/grid/gridpathpicker.h"
#include "shared/commands.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

TEST(CsvList, ChosenIdListsAreWholeNumbersOnly)
{
    struct Case {
        Variant id;
        Variant list;
        std::optional<QString> ids;
    } cases[] = {
        {Variant(12), Variant(QStringLiteral("12,15")), QStringLiteral("12,15")},
        {Variant(12), Variant(QStringLiteral(" 12 , 15 ")), QStringLiteral("12,15")},
        {Variant(7), Variant(QString()), QStringLiteral("7")},   // no list: the ID
        {Variant(7), Variant(), QStringLiteral("7")},
        {Variant(0), Variant(QString()), std::nullopt},           // nothing chosen
        {Variant(1), Variant(QStringLiteral("1) OR (1=1")), std::nullopt},
        {Variant(1), Variant(QStringLiteral("1,,2")), std::nullopt},
        {Variant(1), Variant(QStringLiteral("1;2")), std::nullopt},
        {Variant(1), Variant(QStringLiteral("99999999999")), std::nullopt},
        {Variant(QStringLiteral("x")), Variant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::chosenIdList(c.id, c.list), c.ids) << c.list.toText().toStdString();
}

TEST(CsvList, TypeAheadOnlyInAListCellWithATableHoldingOneName)
{
    auto csv = makeCell(celltype::CsvList, QStringLiteral("Name"));
    EXPECT_FALSE(grid::typesAhead(celltype::CsvList, *csv, QStringLiteral("EUR")));   // no list table
    csv->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRCurrency")));
    EXPECT_TRUE(grid::typesAhead(celltype::CsvList, *csv, QStringLiteral("EUR")));
    EXPECT_FALSE(grid::typesAhead(celltype::CsvList, *csv, QStringLiteral("EUR,U")));
    EXPECT_FALSE(grid::typesAhead(celltype::Data, *csv, QStringLiteral("EUR")));
}

class GridListPickerTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ids = addPriceLists({QStringLiteral("LP1"), QStringLiteral("LP2")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'LP%'"), QStringLiteral("Code"));
        for (int i = 0; i < 3; ++i) {
            m_codes << dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code LIMIT 1 OFFSET %1").arg(i));
            m_currencies << dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code LIMIT 1 OFFSET %1").arg(i));
        }
    }
    CellPtr csvCell(bool withForm = true)
    {
        auto csv = makeCell(celltype::CsvList, QStringLiteral("Name"));
        csv->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRCurrency")));
        csv->setSlot(CellInfo::ListShowField, Variant(QStringLiteral("Code")));
        if (withForm)
            csv->linkInfo()->setFormId(7);
        return csv;
    }
    std::unique_ptr<QELGrid> gridWith(const CellPtr& cell, std::vector<CellPtr> more = {})
    {
        std::vector<CellPtr> cells{makeCell(celltype::Data, QStringLiteral("Code")), cell};
        cells.insert(cells.end(), more.begin(), more.end());
        auto g = makeGrid(m_data, cells);
        QObject::connect(g.get(), &QELGrid::LinkFormRequested, [this](const grid::CellLinkRequest& r, bool& shown) {
            requests.push_back(r);
            shown = true;
        });
        return g;
    }
    QString nameOf(const QString& code) { return dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE Code='%1'").arg(code)); }
    // The first code (in order) that begins with the prefix, case ignored.
    QString completionOf(const QString& prefix)
    {
        return dbValue(QStringLiteral("SELECT Code FROM GRCurrency WHERE upper(substr(Code,1,%1))=upper('%2') ORDER BY Code LIMIT 1")
                           .arg(prefix.size())
                           .arg(prefix));
    }
    QLineEdit* editorOf(QELGrid& g) { return qobject_cast<QLineEdit*>(g.GridCtrl()->openEditor()); }

    QList<int> m_ids;
    SDObjectPtr m_data;
    QStringList m_codes;
    QStringList m_currencies;
    std::vector<grid::CellLinkRequest> requests;
};

TEST_F(GridListPickerTest, TypingCompletesTheFirstNameAndStoresItsId)
{
    ASSERT_EQ(m_codes.size(), 3);
    auto csv = csvCell();
    auto g = gridWith(csv);
    const QChar letter = m_codes[0].at(0);
    const QString first = completionOf(letter);
    g->setCurrentCell(0, 1);
    QTest::keyClick(g->GridCtrl(), letter.toLower().toLatin1());
    QLineEdit* editor = editorOf(*g);
    ASSERT_TRUE(editor);
    const auto shows = [&](const QString& text, const QString& selected) {
        EXPECT_EQ(editor->text(), text);
        EXPECT_EQ(editor->selectedText(), selected);
    };
    shows(first, first.mid(1));
    // Backspace after the first character selects everything.
    QTest::keyClick(editor, Qt::Key_Backspace);
    shows(first, first);
    // Quotes and wildcards are literal: nothing begins with them, the text stays as typed.
    QTest::keyClicks(editor, QString(letter) + QStringLiteral("*'"));
    shows(QString(letter) + QStringLiteral("*'"), QString());
    // The list filter narrows the names: the first code is not offered.
    csv->setSlot(CellInfo::ListFilter, Variant(QStringLiteral("Code <> '") + first + QLatin1Char('\'')));
    editor->clear();
    QTest::keyClick(editor, letter.toLatin1());
    const QString second = dbValue(QStringLiteral("SELECT Code FROM GRCurrency WHERE upper(substr(Code,1,1))=upper('%1') "
                                                  "AND Code <> '%2' ORDER BY Code LIMIT 1")
                                       .arg(letter)
                                       .arg(first));
    if (second.isEmpty())
        shows(QString(letter), QString());
    else
        shows(second, second.mid(1));
    csv->setSlot(CellInfo::ListFilter, Variant(QString()));
    // Enter takes the completion; the cell stores the ID of its record.
    editor->clear();
    QTest::keyClick(editor, letter.toLatin1());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(g->cellError(), QString());
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='%1'").arg(first));
    EXPECT_EQ(g->LinkIDList(), id);
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(nameOf(QStringLiteral("LP1")), id);
    EXPECT_EQ(g->model()->shownText(0, 1), first);
}

TEST_F(GridListPickerTest, F4OpensTheListFormOnTheNamesAndTakesTheChosenIds)
{
    ASSERT_EQ(m_codes.size(), 3);
    auto g = gridWith(csvCell(), {makeCell(celltype::Data, QStringLiteral("ID"), true, false),
                                  makeCell(celltype::Data, QStringLiteral("BeginDate"))});
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->commitCellValue(1, Variant(m_currencies[1] + QLatin1Char(',') + m_currencies[0])));
    ASSERT_TRUE(g->commitRow());
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->hasCellButton(1));
    // The names show with the picker's button at the right of the current cell.
    EXPECT_EQ(g->model()->shownText(0, 1).split(QLatin1Char(',')).size(), 2);
    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(g->grab().save(dir + QStringLiteral("/grid_list_picker_cell.png")));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(requests.size(), 1u);
    grid::CellLinkRequest r = requests[0];
    EXPECT_FALSE(r.readOnly);
    EXPECT_TRUE(r.selectField.isEmpty());
    // The records the shown names are (the names translated back to IDs).
    const QStringList ids = r.idList.split(QLatin1Char(','));
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), (QSet<QString>{m_currencies[0], m_currencies[1]}));
    EXPECT_EQ(QString::number(r.chosenId), ids.front());
    EXPECT_EQ(g->LinkIDList(), r.idList);
    ASSERT_FALSE(r.suffix.isEmpty());
    const QString answer = QStringLiteral("cmdSelectRecordID") + r.suffix;

    // A list that is not whole numbers is not written (and the wait is over).
    EXPECT_TRUE(QELCommands::instance().Execute(answer, Variant(1), Variant(QStringLiteral("1) OR (1=1")), Variant(false)));
    EXPECT_FALSE(g->DataChangedFlag());
    EXPECT_TRUE(g->cellLinkSuffix().isEmpty());

    // The chosen IDs go into the cell as they are.
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(requests.size(), 2u);
    const QString chosen = m_currencies[2] + QLatin1Char(',') + m_currencies[0];
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + requests[1].suffix,
                                                Variant(m_currencies[2].toInt()), Variant(chosen), Variant(false)));
    EXPECT_EQ(g->LinkIDList(), chosen);
    ASSERT_TRUE(g->DataChangedFlag());
    // Once the form is gone the next shown cell of the row is current.
    EXPECT_EQ(g->Col(), 1);
    settle();
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 0);
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(nameOf(QStringLiteral("LP1")), chosen);
}

TEST_F(GridListPickerTest, AListSavingCodesStoresTheChosenRecordsCodes)
{
    ASSERT_EQ(m_codes.size(), 3);
    auto csv = csvCell();
    csv->setSlot(CellInfo::ListSave, Variant(QStringLiteral("Code")));
    auto g = gridWith(csv);
    g->setCurrentCell(1, 1);
    ASSERT_TRUE(g->ButtonClick(1));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].chosenId, 0);   // an empty cell names no record
    // A cancelled choice writes nothing.
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + requests[0].suffix, Variant(0),
                                                Variant(QString()), Variant(true)));
    EXPECT_FALSE(g->DataChangedFlag());
    ASSERT_TRUE(g->ButtonClick(1));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(QELCommands::instance().Execute(QStringLiteral("cmdSelectRecordID") + requests[1].suffix,
                                                Variant(m_currencies[1].toInt()), Variant(m_currencies[1]), Variant(false)));
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(nameOf(QStringLiteral("LP2")), m_codes[1]);
}

TEST_F(GridListPickerTest, ALockedGridOrShiftF4OnlyViewsAndACellWithoutFormSaysSo)
{
    auto g = gridWith(csvCell());
    g->setCurrentCell(0, 1);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].readOnly);
    EXPECT_TRUE(requests[0].suffix.isEmpty());
    g->setLocked(true);
    ASSERT_TRUE(g->ButtonClick(1));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].readOnly);
    EXPECT_TRUE(g->cellLinkSuffix().isEmpty());

    auto h = gridWith(csvCell(false));
    h->setCurrentCell(0, 1);
    EXPECT_FALSE(h->ButtonClick(1));
    EXPECT_EQ(requests.size(), 2u);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last(), QStringLiteral("The link form is not set."));
    // A list cell without a list table has no picker.
    auto plain = makeCell(celltype::CsvList, QStringLiteral("Name"));
    auto k = gridWith(plain);
    EXPECT_FALSE(k->hasCellButton(1));
}

// --- the field-path picker and the grid's commands ------------------------------------------------------------------

class FakePathPicker : public grid::PathPicker {
public:
    bool open(const grid::PathPickRequest& request) override
    {
        ++opened;
        last = request;
        return builds;
    }
    QDateTime lastDeactivate() const override { return closed; }
    // The user chose a path: it goes into the cell and the picker says so.
    bool choose(const QString& path)
    {
        last.write(path);
        closed = QDateTime::currentDateTimeUtc();
        return QELCommands::instance().Execute(QStringLiteral("cmdTreeDataChanged"));
    }
    int opened = 0;
    bool builds = true;
    grid::PathPickRequest last;
    QDateTime closed;
};

class GridPathPickerTest : public GridListPickerTest {
protected:
    void SetUp() override
    {
        GridListPickerTest::SetUp();
        grid::pathPicker() = &picker;
    }
    void TearDown() override
    {
        grid::pathPicker() = nullptr;
        GridListPickerTest::TearDown();
    }
    FakePathPicker picker;
};

TEST_F(GridPathPickerTest, TheChosenPathComesBackThroughCmdTreeDataChangedOnce)
{
    auto path = makeCell(celltype::Structure, QStringLiteral("Name"));
    path->setSlot(CellInfo::TreeObjectName, Variant(QStringLiteral("GRPriceList")));
    auto g = gridWith(path);
    // Nobody waits: the command is not the grid's.
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdTreeDataChanged")));
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->hasCellButton(1));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    ASSERT_EQ(picker.opened, 1);
    EXPECT_EQ(picker.last.objectType, QStringLiteral("GRPriceList"));
    EXPECT_TRUE(g->treeTargetAdded());
    EXPECT_TRUE(picker.choose(QStringLiteral("Code")));
    EXPECT_FALSE(g->treeTargetAdded());
    EXPECT_TRUE(g->DataChangedFlag());
    EXPECT_EQ(g->model()->shownText(0, 1), QStringLiteral("Code"));
    // Taken once.
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdTreeDataChanged")));
    // The click that closed the picker does not open it again on the same column.
    EXPECT_FALSE(g->ButtonClick(1));
    EXPECT_EQ(picker.opened, 1);
}

TEST_F(GridPathPickerTest, LeavingTheCellOrALockDropsTheWait)
{
    auto path = makeCell(celltype::Structure, QStringLiteral("Name"));
    path->setSlot(CellInfo::TreeObjectName, Variant(QStringLiteral("GRPriceList")));
    auto g = gridWith(path);
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->ButtonClick(1));
    ASSERT_TRUE(g->treeTargetAdded());
    // Another kind of cell: the picker's answer is no longer taken.
    g->setCurrentCell(0, 0);
    EXPECT_FALSE(g->treeTargetAdded());
    EXPECT_FALSE(picker.choose(QStringLiteral("Code")));
    EXPECT_FALSE(g->DataChangedFlag());
    // Another row of the same column too.
    picker.closed = QDateTime();
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->ButtonClick(1));
    g->setCurrentCell(1, 1);
    EXPECT_FALSE(g->treeTargetAdded());
    // A tree that cannot be built registers nothing; a locked grid opens nothing.
    picker.builds = false;
    EXPECT_FALSE(g->ButtonClick(1));
    EXPECT_FALSE(g->treeTargetAdded());
    picker.builds = true;
    g->setLocked(true);
    const int opened = picker.opened;
    EXPECT_FALSE(g->ButtonClick(1));
    EXPECT_EQ(picker.opened, opened);
}

TEST_F(GridListPickerTest, ToggleLayoutModeReloadsTheColumnsAndLetsOthersHaveTheCommand)
{
    auto hidden = makeCell(celltype::Data, QStringLiteral("Name"), true, false);
    auto g = makeGrid(m_data, {makeCell(celltype::Data, QStringLiteral("Code")), hidden});
    ASSERT_TRUE(g->GridCtrl()->isColumnHidden(1));
    g->DocOB()->setViewAllFieldsMode(true);
    // Answered false: the registry offers it to the headers and grids after this one.
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("icmdToggleTetrisMode"), Variant(true)));
    EXPECT_FALSE(g->GridCtrl()->isColumnHidden(1));
    g->DocOB()->setViewAllFieldsMode(false);
    // A row being edited keeps its edit through the switch.
    g->setCurrentCell(0, 0);
    ASSERT_TRUE(g->commitCellValue(0, Variant(QStringLiteral("LP9"))));
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("icmdToggleTetrisMode"), Variant(false)));
    EXPECT_TRUE(g->GridCtrl()->isColumnHidden(1));
    EXPECT_TRUE(g->DataChangedFlag());
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT count(*) FROM GRPriceList WHERE Code='LP9'")), QStringLiteral("1"));
}

TEST_F(GridListPickerTest, DocumentIdsOfTheSelectionOrOneZero)
{
    auto g = makeGrid(m_data, {makeCell(celltype::Data, QStringLiteral("Code")), makeCell(celltype::Data, QStringLiteral("Name"))});
    g->setCurrentCell(1, 0);
    EXPECT_EQ(g->MakeDocIDArray(), std::vector<int32_t>{0});
    Variant v(QString::number(m_ids[1]) + QLatin1Char(',') + QString::number(m_ids[0]));
    ASSERT_TRUE(g->Execute(QStringLiteral("listSelectRecords"), v));
    const std::vector<int32_t> ids = g->MakeDocIDArray();
    EXPECT_EQ(QSet<int32_t>(ids.begin(), ids.end()), (QSet<int32_t>{m_ids[0], m_ids[1]}));
    EXPECT_EQ(ids.size(), 2u);
    // The data stays on the grid's current row.
    EXPECT_EQ(g->SheetOB()->Data()->Field(QStringLiteral("ID")).toLongOr(0), m_ids[1]);

    // The IDs come in the order the rows were selected, not in row order.
    ASSERT_GE(g->model()->rowCount(), 2);
    QItemSelectionModel* sel = g->GridCtrl()->selectionModel();
    std::vector<int32_t> byRow;
    for (int r = 0; r < 2; ++r) {
        g->SheetOB()->Data()->setBookmark(g->model()->bookmarkAt(r));
        byRow.push_back(g->SheetOB()->Data()->Field(QStringLiteral("ID")).toLongOr(0));
    }
    const auto pick = [&](int row, bool on) {
        sel->select(g->model()->index(row, 0),
                    (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    };
    sel->clearSelection();
    pick(1, true);
    pick(0, true);
    EXPECT_EQ(g->MakeDocIDArray(), (std::vector<int32_t>{byRow[1], byRow[0]}));
    pick(1, false);   // deselected and selected again: last
    pick(1, true);
    EXPECT_EQ(g->MakeDocIDArray(), (std::vector<int32_t>{byRow[0], byRow[1]}));
    sel->clearSelection();
    pick(1, true);
    EXPECT_EQ(g->MakeDocIDArray(), (std::vector<int32_t>{byRow[1]}));
}

}  // namespace
}  // namespace gridtest
