// The grid's columns beyond their loading: widths the user sets written back
// into the cells, cell tips, translated fields and identifiers, list texts,
// a row read again by field prefix, frozen columns, captions with option
// placeholders and edit masks.
#include "support/font_check.h"
#include "grid_fixture.h"

#include "client/data/datamap.h"
#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridformat.h"
#include "components/layout/sheetinfo.h"
#include "shared/regional.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QFontInfo>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>
#include <QtWidgets/QTableView>

namespace gridtest {
namespace {

using namespace qel;
using layout::CellInfo;

class GridColumnsTest : public GridTest {
protected:
    // Price lists A and B, in that order.
    SDObjectPtr twoLists(const QString& nameOfA = QString())
    {
        const QList<int> ids = addPriceLists({QStringLiteral("A"), QStringLiteral("B")}, {nameOfA, QString()});
        m_a = ids[0];
        m_b = ids[1];
        return dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"), QStringLiteral("Code"));
    }
    void setFieldTranslation(bool on)
    {
        m_admin->QELConnect()->WriteOption(m_admin->UserID(), QStringLiteral("GDocument"),
                                           QStringLiteral("FieldTranslation"), Variant(on ? QStringLiteral("True")
                                                                                         : QStringLiteral("False")));
    }
    int m_a = 0, m_b = 0;
};

using GridColumnsDbTest = OnBothBackends<GridColumnsTest>;
QEL_DATA_BACKENDS(GridColumnsDbTest);

TEST_P(GridColumnsDbTest, AResizedColumnWritesItsWidthBackAndTheLoadDoesNot)
{
    auto narrow = makeCell(1, QStringLiteral("Name"));
    narrow->setWidth(30);   // under 6 pixels: the view's default width, not written back
    auto hidden = makeCell(1, QStringLiteral("ID"), false, false);
    auto grid = makeGrid(twoLists(), {makeCell(1, QStringLiteral("Code")), narrow, hidden});
    EXPECT_EQ(grid->cells()[0]->width(), 1500);
    EXPECT_EQ(narrow->width(), 30);
    EXPECT_EQ(hidden->width(), 1500);
    double height = -1;
    int layoutChanges = 0;
    QObject::connect(grid.get(), &QELGrid::LayOutChanged, [&](double& h) {
        height = h;
        ++layoutChanges;
    });
    // The user drags the first column wider.
    grid->GridCtrl()->horizontalHeader()->resizeSection(0, 140);
    EXPECT_EQ(grid->cells()[0]->width(), 140 * 15);
    EXPECT_DOUBLE_EQ(grid->ColWidth(0), 140.0 * 15);
    settle();
    EXPECT_EQ(layoutChanges, 1);
    EXPECT_GT(height, 0);
    // A new binding shows the width the cell now holds.
    grid->Rebind();
    settle();
    EXPECT_EQ(grid->GridCtrl()->columnWidth(0), 140);
    EXPECT_EQ(narrow->width(), 30);
    EXPECT_DOUBLE_EQ(grid->ColWidth(7), 0);
}

// A column designed narrower than its caption is as wide as the caption needs
// in the header's font, when loaded and after the font grows; the cell keeps
// its designed width.
TEST_F(GridColumnsTest, ACaptionIsNeverCutByItsColumn)
{
    auto unit = makeCell(1, QStringLiteral("Code"));
    unit->setCaption(QStringLiteral("Mērvienība"));
    unit->setWidth(900);
    auto name = makeCell(1, QStringLiteral("Name"));
    name->setCaption(QStringLiteral("ALV-kanta"));
    name->setWidth(1000);
    auto grid = makeGrid(twoLists(), {unit, name});
    EXPECT_EQ(qeltest::look::cutTexts(grid.get()), QStringList());
    EXPECT_GT(grid->GridCtrl()->columnWidth(0), 900 / 15);
    QFont larger = grid->font();
    larger.setPointSize(qeltest::look::LargePointSize + 2);
    grid->setFont(larger);
    settle();
    EXPECT_EQ(qeltest::look::cutTexts(grid.get()), QStringList());
    EXPECT_EQ(unit->width(), 900);
    EXPECT_EQ(name->width(), 1000);
}

TEST_P(GridColumnsDbTest, CellTipsTable)
{
    auto code = makeCell(1, QStringLiteral("Code"));
    auto first = makeCell(1, QStringLiteral("IDFirst"));
    code->setSlot(CellInfo::Description, Variant(QStringLiteral("the list's short name")));
    twoLists();
    m_admin->QELConnect()->updateRow(QStringLiteral("GRPriceList"), m_a, {QStringLiteral("IDFirst")}, {Variant(0)});
    auto grid = makeGrid(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"),
                                    QStringLiteral("Code")),
                         {code, makeCell(1, QStringLiteral("Name")), first});
    const QString name = QELDataMap::instance().Translate(QStringLiteral("Code"), lang::Identifiers,
                                                          UIStrings::UILanguage(), 1).toText();
    const QString firstName = QELDataMap::instance().Translate(QStringLiteral("IDFirst"), lang::Identifiers,
                                                              UIStrings::UILanguage(), 1).toText();
    grid->DocOB()->setShowToolTips(false);
    EXPECT_EQ(grid->CellTip(0, 0, true), QString());               // shown whole: no tip
    EXPECT_EQ(grid->CellTip(0, 0, false), QStringLiteral("A"));    // cut: the text
    EXPECT_EQ(grid->CellTip(-1, 0, false), QString());
    EXPECT_EQ(grid->CellTip(0, 9, false), QString());
    grid->DocOB()->setShowToolTips(true);
    ASSERT_TRUE(grid->DocOB()->bShowToolTips());
    struct Case {
        int col;
        QString tip;
    } cases[] = {
        {0, QStringLiteral("A\n--\n") + name + QStringLiteral(": the list's short name")},
        {1, QStringLiteral("Name")},   // no text: the field's name alone
        {2, firstName},                // a number that is 0: the name alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid->CellTip(0, c.col, true), c.tip) << c.col;
}

TEST_P(GridColumnsDbTest, TranslatedCellsReadTheFieldOfTheUsersLanguage)
{
    // QELForms holds the form names in Name and, for English, in Name_ENG.
    const QString english = dbValue(QStringLiteral("SELECT Name_ENG FROM QELForms WHERE ID = (SELECT MIN(ID) FROM QELForms)"));
    const QString base = dbValue(QStringLiteral("SELECT Name FROM QELForms WHERE ID = (SELECT MIN(ID) FROM QELForms)"));
    ASSERT_FALSE(english.isEmpty());
    ASSERT_NE(english, base);
    const auto cells = [] {
        auto name = makeCell(1, QStringLiteral("Name"));
        name->setSlot(CellInfo::Translated, Variant(1));
        auto id = makeCell(1, QStringLiteral("QelID"));   // no QelID_ENG
        id->setSlot(CellInfo::Translated, Variant(1));
        auto list = makeCell(5, QStringLiteral("Type"));
        list->setSlot(CellInfo::Translated, Variant(1));
        list->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("QELForms")));
        list->setSlot(CellInfo::ListShowField, Variant(QStringLiteral("Name")));
        return std::vector<CellPtr>{name, id, list};
    };
    for (const bool on : {false, true}) {
        setFieldTranslation(on);
        const auto c = cells();
        EXPECT_EQ(c[0]->text(CellInfo::TranslationSuffix), QStringLiteral("*"));
        auto grid = makeGrid(dataObject(QStringLiteral("QELForms"), QString(), QStringLiteral("ID")), c, Mode::Plain);
        const QString suffix = on ? QStringLiteral("_ENG") : QString();
        EXPECT_EQ(c[0]->text(CellInfo::TranslationSuffix), suffix) << on;
        EXPECT_EQ(c[0]->expr(), QStringLiteral("Name") + suffix);
        EXPECT_EQ(c[1]->text(CellInfo::TranslationSuffix), QString());
        EXPECT_EQ(c[1]->expr(), QStringLiteral("QelID"));
        EXPECT_EQ(c[2]->text(CellInfo::TranslationSuffix), suffix);
        EXPECT_EQ(grid->model()->shownText(0, 0), on ? english : base);
        // Once learned, the suffix stays for the life of the cell.
        Variant language(int(lang::Estonian));
        ASSERT_TRUE(grid->Execute(QStringLiteral("setLanguage"), language));
        EXPECT_EQ(c[0]->text(CellInfo::TranslationSuffix), suffix);
    }
}

TEST_P(GridColumnsDbTest, SetLanguageResolvesTranslatedCellsAddedLater)
{
    setFieldTranslation(true);
    auto grid = makeGrid(dataObject(QStringLiteral("QELForms"), QString(), QStringLiteral("ID")),
                         {makeCell(1, QStringLiteral("ID")), makeCell(1, QStringLiteral("Name"))}, Mode::Plain);
    const auto name = grid->cells()[1];
    name->setSlot(CellInfo::Translated, Variant(1));   // as the designer's "Translated" sets it
    EXPECT_EQ(name->text(CellInfo::TranslationSuffix), QStringLiteral("*"));
    Variant language(int(lang::English));
    ASSERT_TRUE(grid->Execute(QStringLiteral("setLanguage"), language));
    EXPECT_EQ(name->expr(), QStringLiteral("Name_ENG"));
    EXPECT_EQ(grid->model()->shownText(0, 1),
              dbValue(QStringLiteral("SELECT Name_ENG FROM QELForms WHERE ID = (SELECT MIN(ID) FROM QELForms)")));
}

TEST_P(GridColumnsDbTest, IdentifierAndListCellsShowTranslatedTexts)
{
    SDObjectPtr data = twoLists(QStringLiteral("GRArticle"));
    // B's name holds the IDs of A and B, as a list cell keeps them.
    m_admin->QELConnect()->updateRow(QStringLiteral("GRPriceList"), m_b, {QStringLiteral("Name")},
                                     {Variant(QStringLiteral("%1,%2").arg(m_a).arg(m_b))});
    data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"), QStringLiteral("Code"));
    auto identifier = makeCell(11, QStringLiteral("Name"));
    auto list = makeCell(5, QStringLiteral("Name"));
    list->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRPriceList")));
    list->setSlot(CellInfo::ListShowField, Variant(QStringLiteral("Code")));
    auto same = makeCell(5, QStringLiteral("Name"));   // saves and shows the ID: shown as stored
    same->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRPriceList")));
    auto grid = makeGrid(data, {identifier, list, same});
    const QString article = QELDataMap::instance().Translate(QStringLiteral("GRArticle"), lang::Identifiers,
                                                             UIStrings::UILanguage(), 1).toText();
    ASSERT_NE(article, QStringLiteral("GRArticle"));
    EXPECT_EQ(grid->model()->shownText(0, 0), article);
    EXPECT_EQ(grid->model()->shownText(1, 1), QStringLiteral("A,B"));
    EXPECT_EQ(grid->model()->shownText(1, 2), QStringLiteral("%1,%2").arg(m_a).arg(m_b));
    // They are edited as shown and stored as the cell keeps them.
    EXPECT_EQ(grid->model()->editText(0, 0), article);
    EXPECT_EQ(grid->model()->editText(1, 1), QStringLiteral("A,B"));
    const QString unit = QELDataMap::instance().Translate(QStringLiteral("GRUnit"), lang::Identifiers,
                                                          UIStrings::UILanguage(), 1).toText();
    ASSERT_NE(unit, QStringLiteral("GRUnit"));
    grid->setCurrentCell(0, 0);
    EXPECT_EQ(grid->Value().toText(), QStringLiteral("GRArticle"));
    ASSERT_TRUE(grid->commitCellText(0, unit));
    EXPECT_EQ(grid->Value().toText(), QStringLiteral("GRUnit"));
    ASSERT_TRUE(grid->Update(false, false)) << grid->statusText().toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE ID = ") + QString::number(m_a)),
              QStringLiteral("GRUnit"));
    grid->setCurrentCell(1, 1);
    ASSERT_TRUE(grid->commitCellText(1, QStringLiteral("B")));
    ASSERT_TRUE(grid->Update(false, false)) << grid->statusText().toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE ID = ") + QString::number(m_b)),
              QString::number(m_b));
}

TEST_P(GridColumnsDbTest, RefreshRowByPrefixReadsOnlyThoseCells)
{
    auto grid = makeGrid(twoLists(), {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name"))},
                         Mode::Plain);
    grid->setCurrentCell(0, 0);
    ASSERT_EQ(grid->model()->shownText(0, 0), QStringLiteral("A"));
    // Scripts changed the row's fields in the cache.
    const ds::CachePtr cache = grid->SheetOB()->Data();
    cache->setBookmark(grid->Bookmark());
    cache->setField(QStringLiteral("Code"), Variant(QStringLiteral("A2")));
    cache->setField(QStringLiteral("Name"), Variant(QStringLiteral("Renamed")));
    grid->RefreshRow(QStringLiteral("na"), true);
    EXPECT_EQ(grid->model()->shownText(0, 1), QStringLiteral("Renamed"));
    EXPECT_EQ(grid->model()->shownText(0, 0), QStringLiteral("A"));
    grid->RefreshRow(QString(), true);
    EXPECT_EQ(grid->model()->shownText(0, 0), QStringLiteral("A2"));
    cache->CancelUpdate();
}

TEST_P(GridColumnsDbTest, HeadersShowTheDataOrderAndFixedCellsAFixedFont)
{
    twoLists();
    auto code = makeCell(1, QStringLiteral("Code"));
    code->setSlot(CellInfo::CellStyle, Variant(QStringLiteral("Fixed")));
    auto grid = makeGrid(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B')"),
                                    QStringLiteral("Code DESC")),
                         {code, makeCell(1, QStringLiteral("Name"))});
    EXPECT_EQ(grid->cells()[0]->text(CellInfo::SortOrder), QStringLiteral("DESC"));
    EXPECT_EQ(grid->cells()[1]->text(CellInfo::SortOrder), QString());
    EXPECT_EQ(grid->model()->shownText(0, 0), QStringLiteral("B"));
    const QVariant fixed = grid->model()->data(grid->model()->index(0, 0), Qt::FontRole);
    ASSERT_TRUE(fixed.canConvert<QFont>());
    EXPECT_TRUE(qeltest::isMonospaced(fixed.value<QFont>())) << QFontInfo(fixed.value<QFont>()).family().toStdString();
    EXPECT_FALSE(grid->model()->data(grid->model()->index(0, 1), Qt::FontRole).isValid());
}

TEST_P(GridColumnsDbTest, FrozenColumnsStayAtTheLeft)
{
    auto grid = makeGrid(twoLists(), {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Name")),
                                      makeCell(1, QStringLiteral("IDFirst")), makeCell(1, QStringLiteral("ID"))});
    const auto frozenView = [&]() -> QTableView* {
        for (QTableView* v : grid->GridCtrl()->findChildren<QTableView*>())
            if (v != grid->GridCtrl())
                return v;
        return nullptr;
    };
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(frozenView(), nullptr);
    grid->setFixedCols(2);
    settle();
    QTableView* frozen = frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(grid->FixedCols(), 2);
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    EXPECT_EQ(frozen->width(), grid->GridCtrl()->columnWidth(0) + grid->GridCtrl()->columnWidth(1));
    EXPECT_EQ(frozen->selectionModel(), grid->GridCtrl()->selectionModel());
    // Freezing again while frozen changes nothing.
    grid->setFixedCols(3);
    EXPECT_EQ(grid->FixedCols(), 2);
    EXPECT_EQ(frozenView(), frozen);
    // A frozen column resized follows in both views.
    grid->GridCtrl()->horizontalHeader()->resizeSection(1, 150);
    EXPECT_EQ(frozen->columnWidth(1), 150);
    EXPECT_EQ(frozen->width(), grid->GridCtrl()->columnWidth(0) + 150);
    // A look at it scrolled to the right: the frozen columns stay.
    grid->resize(330, 200);
    settle();
    grid->GridCtrl()->horizontalScrollBar()->setValue(grid->GridCtrl()->horizontalScrollBar()->maximum());
    settle();
    EXPECT_GT(grid->GridCtrl()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(frozen->height(), grid->GridCtrl()->viewport()->height() + grid->GridCtrl()->horizontalHeader()->height());
    const QString dir = QStringLiteral(QEL_GRID_MADE_ONCE_DIR) + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(grid->grab().save(dir + QStringLiteral("/grid_frozen.png")));
    grid->setFixedCols(0);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(frozenView(), nullptr);
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

TEST_P(GridColumnsDbTest, CaptionsFillTheirOptionPlaceholders)
{
    m_admin->QELConnect()->WriteOption(0, QStringLiteral("Grid"), QStringLiteral("CodeName"), Variant(QStringLiteral("Short")));
    auto code = makeCell(1, QStringLiteral("Code"));
    code->setCaption(QStringLiteral("Code ([Grid#CodeName#Kood])"));
    auto name = makeCell(1, QStringLiteral("Name"));
    name->setCaption(QStringLiteral("[Grid#NotStored#Title]"));
    auto id = makeCell(1, QStringLiteral("ID"));
    id->setCaption(QStringLiteral("[No placeholder]"));
    auto grid = makeGrid(twoLists(), {code, name, id});
    const auto header = [&](int col) { return grid->model()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(); };
    EXPECT_EQ(header(0), QStringLiteral("Code (Short)"));
    EXPECT_EQ(header(1), QStringLiteral("Title"));
    EXPECT_EQ(header(2), QStringLiteral("[No placeholder]"));
    EXPECT_EQ(grid->columnCaption(0), QStringLiteral("Code (Short)"));
    EXPECT_EQ(grid->columnCaption(9), QString());
    // The layout keeps the text with its placeholder.
    EXPECT_EQ(code->caption(), QStringLiteral("Code ([Grid#CodeName#Kood])"));
}

TEST_P(GridColumnsDbTest, AFormatInBracesIsTheCellEditorsInputMask)
{
    auto code = makeCell(1, QStringLiteral("Code"));
    code->setSlot(CellInfo::Format, Variant(QStringLiteral("{>?\?-##}")));
    // Masks of digits do not make a column numeric; a number format does.
    auto maskOnly = makeCell(1, QStringLiteral("@Masked"));
    maskOnly->setSlot(CellInfo::Format, Variant(QStringLiteral("{00-00}")));
    auto number = makeCell(1, QStringLiteral("@Amount"));
    number->setSlot(CellInfo::Format, Variant(QStringLiteral("0.00")));
    auto grid = makeGrid(twoLists(), {code, makeCell(1, QStringLiteral("Name")), maskOnly, number}, Mode::Plain);
    EXPECT_EQ(maskOnly->dataType(), datatype::Unknown);
    EXPECT_EQ(number->dataType(), datatype::Numeric);
    grid->setCurrentCell(0, 0);
    ASSERT_TRUE(grid->GridCtrl()->editCell(grid->model()->index(0, 0)));
    auto* line = qobject_cast<QLineEdit*>(grid->GridCtrl()->openEditor());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->inputMask(), QStringLiteral(">AA-99"));
    line->clear();
    QTest::keyClicks(line, QStringLiteral("ab1x2"));   // the mask takes letters then digits, upper case
    EXPECT_EQ(line->text(), QStringLiteral("AB-12"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_FALSE(grid->GridCtrl()->editorOpen());
    EXPECT_EQ(grid->model()->shownText(0, 0), QStringLiteral("AB-12"));
    // A column without a mask edits freely.
    ASSERT_TRUE(grid->GridCtrl()->editCell(grid->model()->index(0, 1)));
    line = qobject_cast<QLineEdit*>(grid->GridCtrl()->openEditor());
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->inputMask().isEmpty());
    QTest::keyClick(line, Qt::Key_Escape);
    grid->SheetOB()->Data()->CancelUpdate();
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

// A grid whose layout object stores the look of its grid.
std::unique_ptr<QELGrid> gridOfLayout(const std::shared_ptr<layout::LayoutObject>& layout)
{
    auto g = std::make_unique<QELGrid>();
    g->resize(500, 200);
    EXPECT_TRUE(g->InitLayout(Variant(ObjectPtr(layout))));
    g->show();
    return g;
}

TEST(GridStoredLook, ScrollBarsBorderAndFontsComeFromTheLayout)
{
    struct Case {
        int scrollBars;
        Qt::ScrollBarPolicy across, down;
    } cases[] = {
        {grid::scrollbars::None, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOff},
        {grid::scrollbars::Horizontal, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOff},
        {grid::scrollbars::Vertical, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn},
        {grid::scrollbars::Both, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn},
        {grid::scrollbars::Automatic, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},
        {9, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded},   // an unknown setting: when needed
    };
    for (const Case& c : cases) {
        // A list's layout and a row sheet's store the same properties.
        auto list = layout::DSInfo::make();
        list->setCellArray(cellArray({makeCell(1, QStringLiteral("Code"))}));
        list->setSlot(layout::DSInfo::ScrollBars, Variant(c.scrollBars));
        auto sheet = layout::BrowInfo::make();
        sheet->setSlot(layout::BrowInfo::CellArray, cellArray({makeCell(1, QStringLiteral("Code"))}));
        sheet->setSlot(layout::BrowInfo::ScrollBars, Variant(c.scrollBars));
        for (const std::shared_ptr<layout::LayoutObject>& layout : {std::shared_ptr<layout::LayoutObject>(list),
                                                                     std::shared_ptr<layout::LayoutObject>(sheet)}) {
            auto g = gridOfLayout(layout);
            EXPECT_EQ(g->GridCtrl()->horizontalScrollBarPolicy(), c.across) << c.scrollBars;
            EXPECT_EQ(g->GridCtrl()->verticalScrollBarPolicy(), c.down) << c.scrollBars;
        }
    }
    // The defaults: bars when needed, a single border, the window's fonts.
    auto list = layout::DSInfo::make();
    list->setCellArray(cellArray({makeCell(1, QStringLiteral("Code"))}));
    auto g = gridOfLayout(list);
    EXPECT_EQ(g->ScrollBars(), grid::scrollbars::Automatic);
    EXPECT_EQ(g->BorderStyle(), grid::border::Single);
    EXPECT_NE(g->GridCtrl()->frameShape(), QFrame::NoFrame);
    const QFont windowFont = g->GridFont();
    // A layout with no border and its own fonts.
    list->setSlot(layout::DSInfo::BorderStyle, Variant(grid::border::None));
    list->setSlot(layout::DSInfo::Font, Variant(QStringLiteral("Courier New,13")));
    list->setSlot(layout::DSInfo::HeadFont, Variant(QStringLiteral("Serif,7")));
    ASSERT_TRUE(g->InitLayout(Variant(ObjectPtr(list))));
    EXPECT_EQ(g->BorderStyle(), grid::border::None);
    EXPECT_EQ(g->GridCtrl()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(g->GridFont().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(g->GridFont().pointSize(), 13);
    EXPECT_EQ(g->HeadFont().pointSize(), 7);
    // Frozen columns take the header's font too.
    g->setFixedCols(1);
    for (QTableView* v : g->GridCtrl()->findChildren<QTableView*>())
        EXPECT_EQ(v->horizontalHeader()->font().pointSize(), 7);
    g->setFixedCols(0);
    // The next layout without fonts gives the window's fonts back; a text that is no font is none.
    list->setSlot(layout::DSInfo::Font, Variant(QString()));
    list->setSlot(layout::DSInfo::HeadFont, Variant(QStringLiteral(",")));
    ASSERT_TRUE(g->InitLayout(Variant(ObjectPtr(list))));
    EXPECT_EQ(g->GridFont(), windowFont);
    EXPECT_EQ(g->HeadFont().pointSize(), windowFont.pointSize());
    // A font the host gave stays under a layout that names none.
    QFont hostFont = windowFont;
    hostFont.setPointSize(17);
    g->setGridFont(hostFont);
    ASSERT_TRUE(g->InitLayout(Variant(ObjectPtr(list))));
    EXPECT_EQ(g->GridFont().pointSize(), 17);
}

TEST(GridStoredLook, RowsAreAsHighAsTheLinesOfTheirFont)
{
    auto list = layout::DSInfo::make();
    list->setCellArray(cellArray({makeCell(1, QStringLiteral("Code"))}));
    auto g = gridOfLayout(list);
    const auto rowHeight = [&] { return g->GridCtrl()->verticalHeader()->defaultSectionSize(); };
    const auto linesHigh = [&](int lines) { return grid::rowHeight(g->GridCtrl()->fontMetrics(), lines); };
    EXPECT_FALSE(g->multiRow());
    EXPECT_FALSE(g->GridCtrl()->wordWrap());
    EXPECT_EQ(rowHeight(), linesHigh(1));
    // A bigger font (the window's font size, a layout's font) makes the rows higher, not the text clipped.
    QFont big = g->GridFont();
    big.setPointSize(big.pointSize() * 3);
    g->setGridFont(big);
    EXPECT_EQ(rowHeight(), linesHigh(1));
    EXPECT_GT(rowHeight(), g->GridCtrl()->fontMetrics().height());
    // A layout with multiple-line records: rows of several lines with wrapped texts, the frozen columns too.
    list->setSlot(layout::DSInfo::MultiRow, Variant(true));
    ASSERT_TRUE(g->InitLayout(Variant(ObjectPtr(list))));
    EXPECT_TRUE(g->multiRow());
    EXPECT_TRUE(g->GridCtrl()->wordWrap());
    EXPECT_EQ(rowHeight(), linesHigh(grid::MultiRowLines));
    g->setFixedCols(1);
    for (QTableView* v : g->GridCtrl()->findChildren<QTableView*>()) {
        EXPECT_TRUE(v->wordWrap());
        EXPECT_EQ(v->verticalHeader()->defaultSectionSize(), rowHeight());
    }
    g->setFixedCols(0);
    // A row sheet's layout stores the same switch; off gives single lines back.
    auto sheet = layout::BrowInfo::make();
    sheet->setSlot(layout::BrowInfo::CellArray, cellArray({makeCell(1, QStringLiteral("Code"))}));
    ASSERT_TRUE(g->InitLayout(Variant(ObjectPtr(sheet))));
    EXPECT_FALSE(g->multiRow());
    EXPECT_EQ(rowHeight(), linesHigh(1));
    sheet->setSlot(layout::BrowInfo::MultiRow, Variant(true));
    ASSERT_TRUE(g->InitLayout(Variant(ObjectPtr(sheet))));
    EXPECT_TRUE(g->multiRow());
}

}  // namespace
}  // namespace gridtest

namespace gridtest {
namespace {

TEST_P(GridColumnsDbTest, RowsOfOneGroupShowARepeatedValueOnceOnly)
{
    // Price lists A, B and D in one currency, C in another: A and B form a group, C and D one each.
    const QString first = dbValue(QStringLiteral("select min(ID) from GRCurrency"));
    const QString other = dbValue(QStringLiteral("select max(ID) from GRCurrency"));
    ASSERT_NE(first, other);
    const std::pair<const char*, QString> rows[] = {{"A", first}, {"B", first}, {"C", other}, {"D", first}};
    for (const auto& [code, currency] : rows)
        m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"),
                                         {QStringLiteral("Code"), QStringLiteral("IDGRCurrency")},
                                         {Variant(QString::fromLatin1(code)), Variant(currency.toInt())});
    auto currency = makeCell(6, QStringLiteral("GRCurrency.Code"));
    currency->setSlot(CellInfo::SkipN1, Variant(true));
    auto repeated = makeCell(6, QStringLiteral("grcurrency.Name"));   // the link's name in any case
    auto code = makeCell(1, QStringLiteral("Code"));
    code->setSlot(CellInfo::SkipN1, Variant(true));
    auto layout = layout::DSInfo::make();
    layout->setCellArray(cellArray({currency, repeated, code}));
    layout->setSlot(layout::DSInfo::GroupLink, Variant(QStringLiteral("GRCurrency")));
    auto grid = std::make_unique<QELGrid>();
    grid->resize(600, 200);
    ASSERT_TRUE(grid->InitLayout(Variant(ObjectPtr(layout))));
    grid->show();
    ASSERT_TRUE(grid->Init(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B','C','D')"),
                                      QStringLiteral("Code")),
                           Variant()));
    settle();
    EXPECT_EQ(grid->GroupLink(), QStringLiteral("GRCurrency"));
    // Columns on the group's record know it.
    EXPECT_TRUE(currency->flag(CellInfo::InGroupRecord));
    EXPECT_TRUE(repeated->flag(CellInfo::InGroupRecord));
    EXPECT_FALSE(code->flag(CellInfo::InGroupRecord));
    const std::vector<bool> sameAsAbove{false, true, false, false};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(grid->sameGroupAsAbove(row), sameAsAbove[std::size_t(row)]) << row;
        // A cell that skips repeats is drawn in the background colour on the group's later rows.
        const auto look = grid->lookAt(row, 0);
        EXPECT_EQ(look.has_value() && look->fore == look->back, sameAsAbove[std::size_t(row)]) << row;
        EXPECT_FALSE(grid->lookAt(row, 1).has_value()) << row;   // no SkipN1: always shown
    }
    EXPECT_FALSE(grid->sameGroupAsAbove(9));
    // The current row stays where it was.
    EXPECT_EQ(grid->Row(), 0);
    // A layout without a group link groups nothing.
    layout->setSlot(layout::DSInfo::GroupLink, Variant(QString()));
    ASSERT_TRUE(grid->InitLayout(Variant(ObjectPtr(layout))));
    settle();
    EXPECT_FALSE(grid->sameGroupAsAbove(1));
    EXPECT_FALSE(currency->flag(CellInfo::InGroupRecord));
}

TEST_P(GridColumnsDbTest, AHiddenRepeatOfAGroupTakesNoEdit)
{
    // A and B share a currency, C has another.
    const QString first = dbValue(QStringLiteral("select min(ID) from GRCurrency"));
    const QString other = dbValue(QStringLiteral("select max(ID) from GRCurrency"));
    const std::pair<const char*, QString> rows[] = {{"A", first}, {"B", first}, {"C", other}};
    QList<int32_t> ids;
    for (const auto& [code, currency] : rows)
        ids << m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"),
                                                {QStringLiteral("Code"), QStringLiteral("IDGRCurrency")},
                                                {Variant(QString::fromLatin1(code)), Variant(currency.toInt())});
    auto name = makeCell(1, QStringLiteral("Name"));
    name->setSlot(CellInfo::SkipN1, Variant(true));
    auto code = makeCell(1, QStringLiteral("Code"));   // shown on every row
    auto layout = layout::DSInfo::make();
    layout->setCellArray(cellArray({name, code}));
    layout->setSlot(layout::DSInfo::GroupLink, Variant(QStringLiteral("GRCurrency")));
    auto grid = std::make_unique<QELGrid>();
    grid->rowCache = true;
    grid->resize(600, 200);
    ASSERT_TRUE(grid->InitLayout(Variant(ObjectPtr(layout))));
    grid->show();
    ASSERT_TRUE(grid->Init(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code IN ('A','B','C')"),
                                      QStringLiteral("Code")),
                           Variant()));
    settle();
    struct Case {
        int row, col;
        bool styled;   // a style script colours the cell: its value shows
        bool editable;
    } cases[] = {
        {0, 0, false, true},    // the group's first row
        {1, 0, false, false},   // its repeat, hidden
        {1, 1, false, true},    // a column that shows every row
        {2, 0, false, true},    // the next group
        {1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col << (c.styled ? " styled" : ""));
        name->setSlot(CellInfo::OnGetStyle, Variant(c.styled ? QStringLiteral("Colour") : QString()));
        scripts[QStringLiteral("Colour")] = [] { return Variant(grid::stylename::EvenRow); };
        grid->setCurrentCell(c.row, c.col);
        EXPECT_EQ(grid->groupRepeatLocked(c.row, c.col), !c.editable);
        // Neither typing nor a value reaches the row.
        EXPECT_EQ(grid->commitCellText(c.col, QStringLiteral("Typed")), c.editable);
        EXPECT_EQ(grid->DataChangedFlag(), c.editable);
        static_cast<QAbstractItemView*>(grid->GridCtrl())->edit(grid->model()->index(c.row, c.col));
        EXPECT_EQ(grid->GridCtrl()->editorOpen(), c.editable);
        grid->GridCtrl()->closeCellEditor(false);
        grid->CancelUpdate(false);
    }
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE ID = %1").arg(ids[1])), QString());
}

// Numbers in cells follow the machine's regional settings, as every other
// window shows them: the decimal sign and the group separator of the
// locale stand for a Format's "." and ",", and money without a Format of its
// own reads as the partner balance writes an amount.
TEST(GridFormatTest, NumbersFollowTheRegionalSettings)
{
    const QLocale estonian(QLocale::Estonian, QLocale::Estonia);
    const QLocale before = regional::setLocale(estonian);
    const QString g = estonian.groupSeparator(), d = estonian.decimalPoint();
    auto money = makeCell(12, QStringLiteral("Cost"));
    auto rate = makeCell(1, QStringLiteral("@Rate"));
    rate->setSlot(CellInfo::Format, Variant(QStringLiteral("0.000000")));
    auto whole = makeCell(1, QStringLiteral("@Count"));
    whole->setSlot(CellInfo::Format, Variant(QStringLiteral("#,##0.##")));
    const Currency amount{89994100};   // 8999.41
    EXPECT_EQ(grid::formattedValue(*money, Variant(amount)), QStringLiteral("8") + g + QStringLiteral("999") + d
                                                                 + QStringLiteral("41"));
    EXPECT_EQ(grid::formattedValue(*money, Variant(amount)), regional::amountText(amount));
    EXPECT_EQ(grid::formattedValue(*rate, Variant(0.08773)), QStringLiteral("0") + d + QStringLiteral("087730"));
    // Optional decimals of a whole number leave no lone decimal sign.
    EXPECT_EQ(grid::formattedValue(*whole, Variant(1500.0)), QStringLiteral("1") + g + QStringLiteral("500"));
    regional::setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(grid::formattedValue(*money, Variant(amount)), QStringLiteral("8,999.41"));
    regional::setLocale(before);
}

}  // namespace
}  // namespace gridtest
