// Pasting rows: the grid's own copied rows of a document back whole (their
// link columns too), tab-separated text of another program checked as typed
// text; paste special and duplicated rows: the stored field choice (its
// text, an unreadable one meaning every field), a paste that writes only the
// chosen fields and keeps the choice for the next paste, a cancelled chooser
// and a list window that paste nothing; Ctrl+Enter copying the current row
// of a full cache right after it; which child rows a copy takes along.
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "client/grid/gridclip.h"
#include "client/grid/gridpaste.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace gridtest {
namespace {

using namespace qel;
namespace paste = grid::paste;

TEST(GridPasteChoice, OptionTextKeepsTheChosenFields)
{
    std::vector<paste::FieldEntry> entries{{QStringLiteral("Code"), QStringLiteral("Code"), QStringLiteral("Code"), true},
                                           {QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("Name"), false},
                                           {QStringLiteral("Price list"), QStringLiteral("PriceList.Code"),
                                            QStringLiteral("IDPriceList"), true}};
    const auto choice = paste::chosenFields(paste::optionText(entries));
    ASSERT_TRUE(choice);
    EXPECT_TRUE(paste::pastes(choice, QStringLiteral("CODE")));
    EXPECT_FALSE(paste::pastes(choice, QStringLiteral("Name")));
    EXPECT_TRUE(paste::pastes(choice, QStringLiteral("PriceList.Code")));
    // Nothing chosen is a choice too: nothing is pasted.
    for (auto& e : entries)
        e.chosen = false;
    const auto none = paste::chosenFields(paste::optionText(entries));
    ASSERT_TRUE(none);
    EXPECT_FALSE(paste::pastes(none, QStringLiteral("Code")));
    // No option, or a text without the section: every field.
    for (const char* text : {"", "garbage", "[Other]\nCode="}) {
        const auto all = paste::chosenFields(QString::fromLatin1(text));
        EXPECT_FALSE(all) << text;
        EXPECT_TRUE(paste::pastes(all, QStringLiteral("Name")));
    }
    EXPECT_EQ(paste::optionCategory(42), QStringLiteral("Clipboard.42"));
}

TEST(GridDuplicateRows, ChildRowsCopiedAlong)
{
    struct Case {
        const char* table;
        const char* field;
        bool completion;
        bool receipt;
        bool copied;
    } cases[] = {
        {"SDOrderRow", "Next", true, false, true},
        {"SDOrderRow", "Next", false, false, false},
        {"DDStoreDRow", "DRStockReserveRel", false, false, true},
        {"DDStoreDRow", "DRStockReserveRel", false, true, false},   // a receipt's stock row
        {"BQStatementRow", "BQStatmCondition", false, false, true},
        {"WQStatementRow", "WQStatmCondition", false, false, true},
        {"BQStatementRow", "WQStatmCondition", false, false, false},
        {"SDOrder", "Next", true, false, false},                    // not a rows table
        {"SDOrderRow", "Other", true, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paste::copiesChildRows(QString::fromLatin1(c.table), QString::fromLatin1(c.field), c.completion,
                                         c.receipt),
                  c.copied)
            << c.table << " " << c.field;
}

class GridPasteTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("P1"), QStringLiteral("P2")}, {QStringLiteral("first"), QStringLiteral("second")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'P%'"), QStringLiteral("ID"));
        paste::fieldChooser() = [this](QWidget*, std::vector<paste::FieldEntry>& entries) {
            offered.clear();
            for (auto& e : entries) {
                offered << e.field + (e.chosen ? QStringLiteral("+") : QStringLiteral("-"));
                e.chosen = keep.contains(e.field);
            }
            return !cancel;
        };
    }
    void TearDown() override
    {
        paste::fieldChooser() = paste::chooseFieldsDialog;
        GridTest::TearDown();
    }
    std::unique_ptr<QELGrid> copyBothRows()
    {
        auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))},
                          Mode::Plain);
        auto* sel = g->GridCtrl()->selectionModel();
        for (int r = 0; r < 2; ++r)
            sel->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        EXPECT_TRUE(g->CopyRows());
        sel->clearSelection();
        return g;
    }
    int count(const QString& condition)
    {
        return dbValue(QStringLiteral("SELECT count(*) FROM GRPriceList WHERE ") + condition).toInt();
    }

    SDObjectPtr m_data;
    QStringList keep;
    QStringList offered;
    bool cancel = false;
};

TEST(GridClipboardText, SpreadsheetTextAsLinesOfCells)
{
    struct Case {
        const char* text;
        std::vector<QStringList> lines;
    } cases[] = {
        {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a\tb\nc", {{"a", "b"}, {"c"}}},                       // LF, no line break after the last
        {"a\t\t\r\n", {{"a", "", ""}}},                      // empty cells kept
        {"\"x\ty\"\tz\n", {{"x\ty", "z"}}},                   // a tab inside quotes
        {"\"two\r\nlines\"\t\"say \"\"hi\"\"\"\n", {{"two\r\nlines", "say \"hi\""}}},
        {"5\" tall\tb\n", {{"5\" tall", "b"}}},                 // a quote inside a cell is text
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid::clip::parseText(QString::fromUtf8(c.text)), c.lines) << c.text;
}

// Rows of a document copied with the grid's own copy paste back whole: the
// article, unit and VAT columns (links, written by their IDs) as well as the
// numbers, all shown as in the rows copied.
TEST_F(GridPasteTest, CopiedRowsOfADocumentPasteBackWithTheirLinks)
{
    const QString invoice = dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow WHERE IDGRUnit IS NOT NULL "
                                                   "AND IDGRTax IS NOT NULL GROUP BY IDSDInvoice HAVING COUNT(*) >= 3 "
                                                   "ORDER BY IDSDInvoice LIMIT 1"));
    ASSERT_FALSE(invoice.isEmpty());
    auto g = makeGrid(fullCacheOf(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=") + invoice),
                      {makeCell(celltype::LinkCombo, QStringLiteral("GRArticle.Code")),
                       makeCell(celltype::Data, QStringLiteral("GRArticle.Name"), false),
                       makeCell(celltype::LinkCombo, QStringLiteral("GRUnit.Code")),
                       makeCell(celltype::Data, QStringLiteral("Quantity")),
                       makeCell(celltype::Data, QStringLiteral("Price")),
                       makeCell(celltype::LinkCombo, QStringLiteral("GRTax.Code"))},
                      Mode::FullCache);
    ASSERT_TRUE(g->FullCache());
    QApplication::setActiveWindow(g.get());
    const int rows = g->model()->cacheRows();
    ASSERT_GE(rows, 3);
    const auto shownRow = [&](int row) {
        QStringList texts;
        for (int c = 0; c < g->cellCount(); ++c)
            texts << g->model()->shownText(row, c);
        return texts;
    };
    // The first three rows selected, copied with Ctrl+C.
    QHeaderView* selectors = g->GridCtrl()->verticalHeader();
    QTest::mouseClick(selectors->viewport(), Qt::LeftButton, {},
                      QPoint(selectors->width() / 2, selectors->sectionViewportPosition(0) + 3));
    g->GridCtrl()->selectionModel()->select(QItemSelection(g->model()->index(0, 0), g->model()->index(2, 0)),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(g->SelBookmarks().size(), 3u);
    g->GridCtrl()->setFocus();
    pressKey(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(grid::clip::MimeType));
    // Pasted with Ctrl+V from the add-new row.
    clickCell(*g, g->model()->rowCount() - 1, 3);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(g->model()->cacheRows(), rows + 3);
    const ds::CachePtr data = g->SheetOB()->Data();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(shownRow(rows + r), shownRow(r)) << r;
        for (const char* key : {"IDGRArticle", "IDGRUnit", "IDGRTax"}) {
            data->setBookmark(g->model()->bookmarkAt(r));
            const QString copied = data->Field(QLatin1String(key)).toText();
            data->setBookmark(g->model()->bookmarkAt(rows + r));
            EXPECT_EQ(data->Field(QLatin1String(key)).toText(), copied) << key << " " << r;
            EXPECT_FALSE(copied.isEmpty()) << key;
        }
    }
    EXPECT_EQ(g->Row(), rows + 2);   // the last pasted row is current
}

// Text of another program pastes into the shown columns from the current
// cell: each value as if typed (a link's text looked up without regard to
// case, dates in the user's pattern); a line with a refused value writes
// nothing, and the refusals are told in one message naming line, column,
// value and reason. From a saved row on, the rows there take the values.
TEST_F(GridPasteTest, SpreadsheetTextPastesIntoTheShownColumnsAsTyped)
{
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name")),
                               makeCell(celltype::LinkCombo, QStringLiteral("GRCurrency.Code")),
                               makeCell(1, QStringLiteral("BeginDate"))},
                      Mode::Plain);
    g->cells()[3]->setSlot(layout::CellInfo::DataType, Variant(datatype::Date));
    QApplication::setActiveWindow(g.get());
    const auto row = [&](const char* code) {
        return dbValue(QStringLiteral("SELECT Name || '|' || COALESCE(IDGRCurrency, '') || '|' || "
                                      "COALESCE(BeginDate, '') FROM GRPriceList WHERE Code='%1'")
                           .arg(QLatin1String(code)));
    };
    const QString eur = dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='EUR'"));
    const QString usd = dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='USD'"));
    const QString sek = dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='SEK'"));
    const int before = count(QStringLiteral("1=1"));

    QApplication::clipboard()->setText(QStringLiteral("T1\tFirst\teur\t14.03.2025\r\n"
                                                      "T2\t\"Second, \"\"quoted\"\"\"\tXXX\t01.01.2025\r\n"
                                                      "T3\tThird\t\t31.02.2025\r\n"
                                                      "T4\tFourth\tUsd\t\r\n"));
    clickCell(*g, g->model()->rowCount() - 1, 0);
    prompts.clear();
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("1=1")), before + 2);
    EXPECT_EQ(row("T1"), QStringLiteral("First|") + eur + QStringLiteral("|45730"));   // 14.03.2025
    EXPECT_EQ(row("T4"), QStringLiteral("Fourth|") + usd + QStringLiteral("|"));
    EXPECT_EQ(count(QStringLiteral("Code IN ('T2','T3')")), 0);   // nothing of a refused line
    ASSERT_EQ(prompts.size(), 1);
    const QStringList told = prompts[0].split(QLatin1Char('\n'));
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0], UIStrings::GetUIString(grid::textid::PasteRefusedLines));
    EXPECT_EQ(told[1], UIStrings::GetUIString(grid::textid::PasteRefusedValue)
                           .arg(2)
                           .arg(QStringLiteral("GRCurrency.Code"), QStringLiteral("XXX"),
                                UIStrings::GetUIString(grid::textid::NotInList)));
    EXPECT_TRUE(told[2].startsWith(UIStrings::GetUIString(grid::textid::PasteRefusedValue)
                                       .arg(3)
                                       .arg(QStringLiteral("BeginDate"), QStringLiteral("31.02.2025"), QString())))
        << told[2].toStdString();
    EXPECT_EQ(g->model()->shownText(g->Row(), 0), QStringLiteral("T4"));   // the last line pasted is current

    // From the name of a saved row on: that row's name and currency change, no row is added.
    int t1 = 0;
    while (t1 < g->model()->cacheRows() && g->model()->shownText(t1, 0) != QLatin1String("T1"))
        ++t1;
    ASSERT_LT(t1, g->model()->cacheRows());
    QApplication::clipboard()->setText(QStringLiteral("Renamed\tsek"));
    clickCell(*g, t1, 1);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(count(QStringLiteral("1=1")), before + 2);
    EXPECT_TRUE(row("T1").startsWith(QStringLiteral("Renamed|") + sek + QLatin1Char('|'))) << row("T1").toStdString();
    EXPECT_EQ(g->model()->shownText(t1, 2), QStringLiteral("SEK"));
}

TEST_F(GridPasteTest, PasteSpecialWritesTheChosenFieldsAndKeepsTheChoice)
{
    auto g = copyBothRows();
    keep = {QStringLiteral("Code")};
    EXPECT_TRUE(g->handleKeyDown(keys::vk::letter('V'), keys::shift::Ctrl | keys::shift::Shift));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Code+"), QStringLiteral("Name+")}));   // no choice yet: all
    EXPECT_EQ(count(QStringLiteral("Code='P1'")), 2);
    EXPECT_EQ(count(QStringLiteral("Code='P1' AND Name IS NULL")), 1);   // Name was not pasted
    EXPECT_EQ(count(QStringLiteral("Code='P2' AND Name IS NULL")), 1);
    // The choice is kept for the user: a plain paste follows it, and the chooser starts from it.
    EXPECT_TRUE(g->EditPaste());
    EXPECT_EQ(count(QStringLiteral("Code='P2' AND Name IS NULL")), 2);
    cancel = true;
    const int before = count(QStringLiteral("1=1"));
    // The command reaches the grid that has the focus.
    g->activateWindow();
    g->GridCtrl()->setFocus();
    Args none;
    EXPECT_TRUE(g->commandTarget().Execute(QStringLiteral("cmdEditPasteSpecial"), none));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Code+"), QStringLiteral("Name-")}));
    EXPECT_EQ(count(QStringLiteral("1=1")), before);   // cancelled: nothing pasted
}

// The main window's copy and paste go through the command registry: the grid
// holding the focus answers, every other grid passes them on.
TEST_F(GridPasteTest, TheProgramsCopyAndPasteReachTheGridWithTheFocus)
{
    auto g = copyBothRows();
    auto other = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))},
                          Mode::Plain);
    QLineEdit elsewhere;
    elsewhere.show();
    keep = {QStringLiteral("Code"), QStringLiteral("Name")};
    struct Case {
        const char* command;
        bool focusInGrid;
        bool handled;
        int added;   // rows pasted
    } cases[] = {
        {"icmdEditPaste", true, true, 1},   // the one row selected and copied
        {"cmdEditPasteSpecial", true, true, 1},
        {"icmdEditCopy", true, true, 0},          // rows selected in the focused grid
        {"icmdEditPaste", false, false, 0},       // the focus outside every grid: the window's own paste
        {"cmdEditPasteSpecial", false, false, 0},
        {"icmdEditCopy", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QWidget* focus = c.focusInGrid ? static_cast<QWidget*>(g->GridCtrl()) : &elsewhere;
        QApplication::setActiveWindow(focus->window());
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        // Both grids have rows selected; only the focused one may copy them.
        for (QELGrid* grid : {g.get(), other.get()})
            grid->GridCtrl()->selectionModel()->select(grid->model()->index(0, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::clipboard()->setText(QStringLiteral("nothing copied"));
        const bool copy = QString::fromLatin1(c.command).contains(QLatin1String("Copy"));
        if (!copy) {
            EXPECT_TRUE(g->CopyRows());
        }
        const int before = count(QStringLiteral("1=1"));
        EXPECT_EQ(QELCommands::instance().Execute(QString::fromLatin1(c.command)), c.handled);
        EXPECT_EQ(count(QStringLiteral("1=1")), before + c.added);
        if (copy) {
            EXPECT_EQ(QApplication::clipboard()->text() == QStringLiteral("nothing copied"), !c.handled);
        }
        for (QELGrid* grid : {g.get(), other.get()})
            grid->GridCtrl()->selectionModel()->clearSelection();
    }
    // A grid cleaned up is no target any more.
    g.reset();
    other->GridCtrl()->setFocus();
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("icmdEditCopy")));   // nothing selected
}

TEST_F(GridPasteTest, ADocPasteScriptThatPastesKeepsTheGridsPasteOut)
{
    auto g = copyBothRows();
    const int before = count(QStringLiteral("1=1"));
    scripts.insert(QStringLiteral("*Doc_Paste"), [] { return Variant(true); });
    EXPECT_TRUE(g->EditPaste());
    EXPECT_EQ(count(QStringLiteral("1=1")), before);
    EXPECT_TRUE(scriptsRun.contains(QStringLiteral("*Doc_Paste"), Qt::CaseInsensitive));
    // A script that answers False leaves the paste to the grid.
    scripts.insert(QStringLiteral("*Doc_Paste"), [] { return Variant(false); });
    EXPECT_TRUE(g->EditPaste());
    EXPECT_EQ(count(QStringLiteral("1=1")), before + 2);
}

TEST_F(GridPasteTest, PasteSpecialRefusedWhereRowsCannotBePasted)
{
    auto g = copyBothRows();
    const int before = count(QStringLiteral("1=1"));
    // Rows of another database: the key is taken, the chooser never asked.
    ds::ParamsPtr bag = grid::clip::pastedParams(QApplication::clipboard()->mimeData());
    bag->setItem(QStringLiteral("General"), QStringLiteral("DBIdentity"), Variant(QStringLiteral("elsewhere")));
    auto* other = new QMimeData;
    other->setData(grid::clip::MimeType, bag->toIni().toUtf8());
    QApplication::clipboard()->setMimeData(other);
    EXPECT_TRUE(g->PasteSpecial());
    EXPECT_TRUE(offered.isEmpty());
    // No copied rows: the key is not taken.
    QApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(g->PasteSpecial());
    // A list window pastes nothing.
    copyBothRows();
    auto owner = QELDocObject::create();
    owner->isGrid = true;
    g->DocOB()->setScriptOB(owner);
    EXPECT_FALSE(g->PasteSpecial());
    EXPECT_FALSE(g->EditPaste());
    EXPECT_EQ(count(QStringLiteral("1=1")), before);
}

TEST_F(GridPasteTest, CtrlEnterDuplicatesTheCurrentRowOfAFullCache)
{
    SDObjectPtr data = fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'P%'"));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))},
                      Mode::FullCache);
    ASSERT_TRUE(g->FullCache());
    g->setCurrentCell(0, 1);
    const Variant source = g->Bookmark();
    QMenu* menu = g->GridMenu(0, 1);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(g->gridMenuEnabled(QELGrid::MenuItem::DuplicateRows));
    ASSERT_TRUE(g->handleKeyDown(keys::vk::Return, keys::shift::Ctrl));
    ASSERT_EQ(g->model()->cacheRows(), 3);
    EXPECT_EQ(g->Row(), 1);   // the copy, right after its row, is current
    EXPECT_EQ(g->model()->shownText(1, 0), QStringLiteral("P1"));
    EXPECT_EQ(g->model()->shownText(1, 1), QStringLiteral("first"));
    EXPECT_EQ(g->model()->shownText(2, 0), QStringLiteral("P2"));
    EXPECT_EQ(data->Data()->Field(QLatin1String(grid::pseudo::SourceRow)).toText(), source.toText());
    // Saved with the rows.
    ASSERT_TRUE(g->Update(false, false)) << g->statusText().toStdString();
    EXPECT_EQ(count(QStringLiteral("Code='P1' AND Name='first'")), 2);
    // Not on the add-new row, not in a locked grid, not outside a full cache.
    g->setLocked(true);
    EXPECT_FALSE(g->duplicatePossible());
    auto plain = makeGrid(m_data, {makeCell(1, QStringLiteral("Code"))}, Mode::Plain);
    plain->setCurrentCell(0, 0);
    EXPECT_FALSE(plain->handleKeyDown(keys::vk::Return, keys::shift::Ctrl) && plain->model()->cacheRows() == 3);
    EXPECT_EQ(plain->model()->cacheRows(), 2);
}

// Rows changed as a whole run what depends on every row once, as a typed
// value does: a row deleted with the Delete key and undeleted with it again
// runs the document's "*Doc_RowsChanged" each time, three pasted lines
// "*Doc_AfterPaste" once (the rows' own scripts see "@PastingRows"), and the
// host hears RowsChanged once each, so the document's totals are shown.
TEST_F(GridPasteTest, DeletedUndeletedAndPastedRowsRunTheDocumentsEventOnceAndTellTheHost)
{
    SDObjectPtr data = fullCacheOf(QStringLiteral("GRPriceList"), QStringLiteral("Code LIKE 'P%'"));
    auto g = makeGrid(data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))},
                      Mode::FullCache);
    ASSERT_TRUE(g->FullCache());
    g->DocOB()->setURights(ds::right::Read | ds::right::Change | ds::right::Delete | ds::right::Add);
    QApplication::setActiveWindow(g.get());
    int told = 0;
    QObject::connect(g.get(), &QELGrid::RowsChanged, g.get(), [&told] { ++told; });
    const auto runs = [this](const char* name) {
        return int(std::count_if(scriptsRun.cbegin(), scriptsRun.cend(), [name](const QString& run) {
            return run.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
        }));
    };

    const struct {
        const char* step;
        bool deleted;   // the row's mark afterwards
    } steps[] = {{"deleted", true}, {"undeleted", false}};
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ++n;
        clickCell(*g, 0, 0);
        pressKey(Qt::Key_Delete);
        data->Data()->setBookmark(g->model()->bookmarkAt(0));
        EXPECT_EQ(data->Data()->GetProp(ds::cacheprop::Deleted).isTrue(), s.deleted);
        EXPECT_EQ(runs("*Doc_RowsChanged"), n);
        EXPECT_EQ(told, n);
    }

    scriptsRun.clear();
    told = 0;
    QApplication::clipboard()->setText(QStringLiteral("Q1\tone\r\nQ2\ttwo\r\nQ3\tthree\r\n"));
    clickCell(*g, g->model()->rowCount() - 1, 0);
    pressKey(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g->model()->cacheRows(), 5);
    EXPECT_EQ(runs("*Doc_AfterPaste"), 1);
    EXPECT_EQ(runs("*Doc_RowsChanged"), 0);
    EXPECT_EQ(told, 1);
}

// A look at the grid menu with its new items and at the program's field chooser.
TEST_F(GridPasteTest, ALookAtTheMenuAndTheFieldChooser)
{
    auto g = copyBothRows();
    g->setCurrentCell(0, 1);
    QMenu* menu = g->GridMenu(0, 1);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(g->gridMenuEnabled(QELGrid::MenuItem::PasteSpecial));
    EXPECT_FALSE(g->gridMenuEnabled(QELGrid::MenuItem::DuplicateRows));   // not a full cache
    menu->popup(g->mapToGlobal(QPoint(200, 60)));
    settle();
    const QImage menuShot = menu->grab().toImage();
    menu->hide();
    QImage chooserShot;
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            chooserShot = dialog->grab().toImage();
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    std::vector<paste::FieldEntry> entries{{QStringLiteral("Code"), QStringLiteral("Code"), QStringLiteral("Code"), true},
                                           {QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("Name"), false}};
    EXPECT_FALSE(paste::chooseFieldsDialog(g.get(), entries));   // cancelled
    ASSERT_FALSE(chooserShot.isNull());
    QImage shot(g->width() + chooserShot.width() + 20, std::max(g->height(), chooserShot.height()), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawImage(0, 0, g->grab().toImage());
        p.drawImage(200, 60, menuShot);
        p.drawImage(g->width() + 20, 0, chooserShot);
    }
    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/grid_menu_paste_special.png")));
}

}  // namespace
}  // namespace gridtest
