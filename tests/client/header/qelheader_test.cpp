// The document header over real records of a copy of the demo database:
// its layout and widths, the edit pipeline per field type (typed text to
// stored value, refusals, vetoes of Valid scripts), record operations (new,
// new by old, update, the default-data script), look-ups, navigation, the
// link answers, keys typed into the shown header, and a look at a demo form.
#include "../grid/grid_fixture.h"
#include "../grid/memo_answer.h"
#include "../grid/recording_dialogs.h"

#include "client/document/cellstyles.h"
#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/document/prophandler.h"
#include "client/document/forminfo.h"
#include "client/grid/gridbutton.h"
#include "client/scripting/scriptman.h"
#include "components/basic/engine.h"
#include "shared/keys.h"
#include "client/grid/gridlookup.h"
#include "client/header/fieldpathpicker.h"
#include "client/grid/quickfind.h"
#include "client/header/headerconst.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "shared/commands.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeWidget>

namespace headertest {
namespace {

using namespace qel;
using gridtest::CellPtr;
using gridtest::makeCell;
using layout::CellInfo;

// A layout of rows of cells (null: an empty slot).
std::shared_ptr<layout::DSInfo> layoutOf(const std::vector<std::vector<CellPtr>>& rows, const QString& widths = {})
{
    auto ds = layout::DSInfo::make();
    // The number of columns comes from the first row, so each further row must have at least as
    // many entries; shorter rows are filled up with nullptr by the caller.
    header::CellGrid g(int(rows.size()), rows.empty() ? 0 : int(rows[0].size()));
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            g.set(r, c, rows[std::size_t(r)][std::size_t(c)]);
    ds->setCellArray(g.toVariant());
    // The widths are weights such as "1;2;1;2", not pixels. An empty text leaves the division to
    // the header.
    ds->setSlot(layout::DSInfo::ColWidth, Variant(widths));
    return ds;
}

// A label is a cell of type 0 that is not editable; its expression is the text it shows.
CellPtr label(const QString& text)
{
    return makeCell(0, text, false);
}

// Keys typed into the current cell: the first opens its editor, the rest go to the editor.
void typeInto(QELHeader& h, const QString& text)
{
    // The text must not be empty, as its first character is the key that opens the editor. If no
    // editor opens, the rest of the text is dropped silently, so callers check the result.
    QTest::keyClick(h.view(), text.at(0).toLatin1());
    if (QWidget* editor = h.view()->openEditor())
        QTest::keyClicks(editor, text.mid(1));
}

// Provides records written straight to the database and headers laid out over them. A test then
// compares what the header shows or holds with what the database stores, which are different
// things until Update has run.
class HeaderTest : public gridtest::GridTest {
protected:
    // Returns the ID of the new row. Day number 45000 is 15.03.2023, which many tests expect to
    // see in the date cell; EndDate, the currency and the yes/no fields are left unset.
    int32_t newPriceList(const QString& code)
    {
        return m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"),
                                                {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("BeginDate")},
                                                {Variant(code), Variant(QStringLiteral("Spring list")), Variant::fromDate(45000)});
    }
    // Cost starts at 1.0, so a refused edit can be told from a stored one by comparing the value
    // before and after.
    int32_t newArticle(const QString& code)
    {
        return m_admin->QELConnect()->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code"), QStringLiteral("Cost")},
                                                {Variant(code), Variant(1.0)});
    }
    // A header over a record, shown offscreen.
    std::unique_ptr<QELHeader> makeHeader(const SDObjectPtr& data, const std::shared_ptr<layout::DSInfo>& layout,
                                          bool show = true)
    {
        // The layout goes in first and the record second, and the header is shown in between: a
        // header that is still hidden when Init runs loads no values until it is shown.
        auto h = std::make_unique<QELHeader>();
        h->resize(720, 240);
        EXPECT_TRUE(h->InitLayout(Variant(ObjectPtr(layout))));
        if (show)
            h->show();
        h->Init(data, Variant(), 1);
        // Lets pending events run, so that a caller can read widths, texts and focus at once.
        settle();
        return h;
    }
    // The layout most tests count on: Code at (0,1), BeginDate at (0,3), Name at (1,1) and IsBruto
    // at (1,3), with labels in columns 0 and 2. Moving a cell here changes the coordinates used
    // all over the file.
    std::unique_ptr<QELHeader> priceListHeader(const SDObjectPtr& data, bool show = true)
    {
        return makeHeader(data,
                          layoutOf({{label(QStringLiteral("Code")), makeCell(1, QStringLiteral("Code")),
                                     label(QStringLiteral("Valid from")), makeCell(1, QStringLiteral("BeginDate"))},
                                    {label(QStringLiteral("Name")), makeCell(1, QStringLiteral("Name")),
                                     label(QStringLiteral("Gross")), makeCell(2, QStringLiteral("IsBruto"))}},
                                   QStringLiteral("1;2;1;2")),
                          show);
    }
    QString priceListValue(int32_t id, const char* column)
    {
        // Reads the table directly and not through the header, so it tells what was saved, not
        // what is being edited. The column name is put into the statement as it is.
        return dbValue(QStringLiteral("SELECT %1 FROM GRPriceList WHERE ID=%2").arg(QLatin1String(column)).arg(id));
    }
};

// ---------------------------------------------------------------- layout

TEST_F(HeaderTest, ShowsTheLayoutWithLabelsValuesAndWidths)
{
    // The code contains angle brackets, so the cell check below also proves that the text is shown
    // literally and not as markup.
    const int32_t id = newPriceList(QStringLiteral("L<1>"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    EXPECT_EQ(h->displayRows(), 2);
    EXPECT_EQ(h->ColumnsNr(), 4);
    EXPECT_EQ(h->shownText(0, 0), QStringLiteral(" Code"));   // a label: a blank before its text
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("L<1>"));
    EXPECT_EQ(h->shownText(0, 3), QStringLiteral("15.03.2023"));
    // The record was written without IsBruto, and an unset yes/no value reads "No".
    EXPECT_EQ(h->shownText(1, 3), QStringLiteral("No"));
    EXPECT_EQ(h->styleAt(0, 0), QStringLiteral("NoText"));
    EXPECT_EQ(h->styleAt(0, 1), QStringLiteral("Normal"));
    // Widths 1;2;1;2 of the view's width, less a pixel each.
    const int w = h->view()->viewport()->width();
    // The weights add up to 6, so column 1 takes 2/6 of the viewport and column 0 takes 1/6. One
    // pixel of tolerance allows for rounding.
    EXPECT_NEAR(h->view()->columnWidth(1), w / 3 - 1, 1);
    EXPECT_NEAR(h->view()->columnWidth(0), w / 6 - 1, 1);
    const auto cell = h->aCells(1, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->expr(), QStringLiteral("Name"));
    // The layout named just a type and an expression; the data type and the maximum length are
    // there once the header is bound to a record.
    EXPECT_EQ(cell->dataType(), 10);
    EXPECT_EQ(cell->number(CellInfo::MaxLength), 255);
    // A row outside the grid answers with no cell, so callers may ask for any position and test
    // the result.
    EXPECT_FALSE(h->aCells(7, 0));
}

// The labels take the header's font as its values do: a larger font chosen
// for the windows reaches them (never bold), not only the values.
TEST_F(HeaderTest, LabelsTakeTheHeadersFontAsItsValuesDo)
{
    // Labels and values get the font by two routes: a label through the model's FontRole, a value
    // by having none there and falling back to the view's font. Both routes have to follow a
    // change of the header's font.
    const int32_t id = newPriceList(QStringLiteral("F1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    QFont twelve = h->font();
    twelve.setPointSizeF(12);
    // Set on purpose, so that the check for a label that is not bold proves something.
    twelve.setBold(true);
    h->setFont(twelve);
    QAbstractItemModel* model = h->view()->model();
    const QFont label = model->data(model->index(0, 0), Qt::FontRole).value<QFont>();
    EXPECT_DOUBLE_EQ(label.pointSizeF(), 12);
    EXPECT_FALSE(label.bold());
    // A value cell has no font of its own: it shows in the view's.
    EXPECT_FALSE(model->data(model->index(0, 1), Qt::FontRole).isValid());
    EXPECT_DOUBLE_EQ(h->view()->font().pointSizeF(), 12);
}

// A layout without cells is replaced by a grid of 4 rows and 3 columns with one pair in row 1: a
// label in column 0 and the field Code in column 1. The other places checked are empty, so a
// designer has room around the pair.
TEST_F(HeaderTest, AFormWithoutLayoutGetsTheFirstFieldAsADefaultPair)
{
    const int32_t id = newPriceList(QStringLiteral("D1"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layout::DSInfo::make());
    ASSERT_EQ(h->displayRows(), 4);
    ASSERT_EQ(h->ColumnsNr(), 3);
    const auto labelCell = h->aCells(1, 0);
    const auto value = h->aCells(1, 1);
    ASSERT_TRUE(labelCell && value);
    EXPECT_EQ(labelCell->type(), 0);
    EXPECT_EQ(value->expr(), QStringLiteral("Code"));
    EXPECT_EQ(h->shownText(1, 1), QStringLiteral("D1"));
    // The third column has to be free in all four rows, and so does the corner above the label.
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(h->aCells(r, 2));
    EXPECT_FALSE(h->aCells(0, 0));
}

// Telling a rebind from a rebuild matters to the sheets below the header: ReBindSheets keeps them,
// RemoveSheets does not. The two signals are counted to see which path Init took.
TEST_F(HeaderTest, ASecondInitOfTheSameFormOnlyRebindsAndAHiddenHeaderLoadsWhenShown)
{
    const int32_t a = newPriceList(QStringLiteral("R1"));
    const int32_t b = newPriceList(QStringLiteral("R2"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(a)),
                             false);
    // The layout and the record are both set by now, yet the cell is empty: being shown is what
    // triggers the loading, and show() below is the only thing that changes before the value
    // appears.
    EXPECT_EQ(h->shownText(0, 1), QString());   // nothing loaded while hidden
    h->show();
    settle();
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("R1"));
    int rebinds = 0, removes = 0;
    QObject::connect(h.get(), &QELHeader::ReBindSheets, [&] { ++rebinds; });
    QObject::connect(h.get(), &QELHeader::RemoveSheets, [&] { ++removes; });
    // Same form number as before and no fourth argument, so the header keeps its layout and swaps
    // the record.
    h->Init(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(b)), Variant(), 1);
    EXPECT_EQ(rebinds, 1);
    EXPECT_EQ(removes, 0);
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("R2"));
    // The fourth argument forces the full path although the form is the same: the sheets are
    // removed and no further rebind is signalled.
    h->Init(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(a)), Variant(), 1, true);
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(rebinds, 1);
}

// ---------------------------------------------------------------- editing

struct EditCase {
    const char* name;
    // Also decides which helper creates the record: GRArticle gets an article, anything else a
    // price list.
    const char* table;
    int type;
    const char* expr;
    const char* typed;
    const char* stored;   // the database's text afterwards; nullptr: refused
    const char* reason;   // part of the refusal
};

// GoogleTest finds this function by the type of its argument and uses it to print a parameter;
// without it a failing row would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

// HeaderTest is already a test fixture, so the parameter is added through WithParamInterface
// instead of TestWithParam, which would bring in a second fixture base.
class HeaderEditTable : public HeaderTest, public ::testing::WithParamInterface<EditCase> {};

// Takes one typed text through the whole path: commitCellText checks and converts it, and Update
// writes it. Refused text must leave the document unchanged and the database as it was; accepted
// text must mark the document as changed until the save clears the mark.
TEST_P(HeaderEditTable, TypedTextIsStoredOrRefused)
{
    const EditCase& c = GetParam();
    const QString table = QString::fromLatin1(c.table);
    const int32_t id = table == QLatin1String("GRArticle") ? newArticle(QStringLiteral("A1"))
                                                           : newPriceList(QStringLiteral("P1"));
    // A working script is registered under this name so that running it would leave a trace in
    // scriptsRun. If the name were unknown, the check that nothing ran would prove little.
    scripts.insert(QStringLiteral("Boom"), [] { return Variant(666); });
    auto h = makeHeader(dataObject(table, QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Value")), makeCell(c.type, QString::fromLatin1(c.expr))}}));
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE ID=%3").arg(QLatin1String(c.expr), table).arg(id);
    // Read before the edit, since a refused row is judged by the value staying the same.
    const QString before = dbValue(select);
    const bool taken = h->commitCellText(0, 1, QString::fromUtf8(c.typed));
    EXPECT_TRUE(scriptsRun.isEmpty()) << scriptsRun.join(QLatin1Char(',')).toStdString();   // never run
    if (!c.stored) {
        EXPECT_FALSE(taken);
        EXPECT_TRUE(h->cellError().contains(QString::fromUtf8(c.reason))) << h->cellError().toStdString();
        EXPECT_GE(beeps, 1);
        EXPECT_FALSE(h->DocOB()->isChanged);
        // With nothing changed Update still answers true: a refused text is not kept anywhere that
        // would block a later save.
        EXPECT_TRUE(h->Update(false, false));
        EXPECT_EQ(dbValue(select), before);
        return;
    }
    ASSERT_TRUE(taken) << h->cellError().toStdString();
    EXPECT_TRUE(h->DocOB()->isChanged);
    ASSERT_TRUE(h->Update(false, false)) << h->statusText().toStdString();
    EXPECT_FALSE(h->DocOB()->isChanged);
    EXPECT_EQ(dbValue(select), QString::fromUtf8(c.stored));
}

// Text is trimmed and its line breaks become blanks. The text that is too long has 51 characters
// against a limit of 50. Number cells calculate: "12*3" stores 36 and "(2+3)*2" stores 10, but a
// date cell refuses "1+1". The name of a script counts as letters in a number cell and is refused,
// while in a text cell "=Boom()" is stored as plain text.
INSTANTIATE_TEST_SUITE_P(
    Types, HeaderEditTable,
    ::testing::Values(
        EditCase{"TextTrimmed", "GRPriceList", 1, "Name", "  Summer list ", "Summer list", ""},
        EditCase{"TextLineBreaksBecomeBlanks", "GRPriceList", 1, "Name", "two\r\nlines", "two lines", ""},
        EditCase{"TextTooLong", "GRPriceList", 1, "Code", "123456789012345678901234567890123456789012345678901",
                 nullptr, "50"},
        EditCase{"Date", "GRPriceList", 1, "BeginDate", "14.03.2025", "45730", ""},   // days since 30.12.1899
        EditCase{"DateEmptied", "GRPriceList", 1, "BeginDate", "  ", "", ""},
        EditCase{"DateNotADate", "GRPriceList", 1, "BeginDate", "31.02.2025", nullptr, "dd.mm.yyyy"},
        EditCase{"DateNeverArithmetic", "GRPriceList", 1, "BeginDate", "1+1", nullptr, "dd.mm.yyyy"},
        EditCase{"YesNo", "GRPriceList", 2, "IsBruto", "Yes", "1", ""},
        EditCase{"YesNoNotInList", "GRPriceList", 2, "IsBruto", "Maybe", nullptr, "Yes"},
        EditCase{"Currency", "GRArticle", 12, "Cost", "12.5", "12.5", ""},
        EditCase{"CurrencyArithmetic", "GRArticle", 12, "Cost", "12*3", "36", ""},
        EditCase{"NumberArithmeticWithBrackets", "GRArticle", 1, "Cost", "(2+3)*2", "10", ""},
        EditCase{"NumberLetters", "GRArticle", 1, "Cost", "abc", nullptr, "number"},
        EditCase{"ScriptIsNeverRun", "GRArticle", 1, "Cost", "Boom()", nullptr, "number"},
        EditCase{"ScriptCallInText", "GRArticle", 1, "Code", "=Boom()", "=Boom()", ""}));

TEST_F(HeaderTest, AFailedValidationColoursTheCellUntilItValidates)
{
    bool valid = false;
    // The script reads the flag by reference, so the test can make the same cell pass or fail
    // without changing the layout.
    scripts.insert(QStringLiteral("CheckName"), [&valid] { return Variant(valid); });
    const int32_t id = newPriceList(QStringLiteral("V1"));
    // The flags after the expression are, in order, editable, visible, skip and required; the name
    // of the Valid script follows them, and after it the When script.
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Name")),
                                   makeCell(1, QStringLiteral("Name"), true, true, false, false, QStringLiteral("CheckName"))}}));
    const QColor error = cellstyle::fromWinColor(cellstyle::CellStyles::program().errorColor());
    EXPECT_NE(h->backgroundAt(0, 1), error);
    // A failing Valid script does not reject the edit: commitCellText answers true, and the
    // failure is kept beside the value.
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("Bad")));   // the value is written, marked invalid
    EXPECT_EQ(scriptsRun, QStringList{QStringLiteral("CheckName")});
    EXPECT_EQ(h->backgroundAt(0, 1), error);
    // The result of the check is kept in a pseudo-field named after the cell's row and column,
    // here row 0 and column 1. The background colour follows it.
    EXPECT_FALSE(h->headData()->Field(QStringLiteral("@valid@0@1")).isTrue());
    valid = true;
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("Good")));
    EXPECT_NE(h->backgroundAt(0, 1), error);
}

TEST_F(HeaderTest, AStyleScriptNamesTheStyleOfItsCell)
{
    QString style = QStringLiteral("Locked");
    // Captures the answer by reference; the assignments further down change what the next call
    // returns.
    scripts.insert(QStringLiteral("StyleOfName"), [&style] { return Variant(style); });
    const int32_t id = newPriceList(QStringLiteral("ST1"));
    auto styled = makeCell(1, QStringLiteral("Name"));
    // Set on the cell before the layout is built, because the plain Code cell beside it serves as
    // the comparison without a script.
    styled->setSlot(CellInfo::OnGetStyle, Variant(QStringLiteral("StyleOfName")));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Name")), styled, makeCell(1, QStringLiteral("Code"))}}));
    EXPECT_EQ(h->styleAt(0, 1), QStringLiteral("Locked"));
    EXPECT_EQ(h->styleAt(0, 2), QStringLiteral("Normal"));
    // A name that is no style, or none, keeps the cell's own.
    for (const char* answer : {"NoSuchStyle", ""}) {
        // Nothing is reloaded between this assignment and the check, so the style must be asked
        // from the script again each time it is needed.
        style = QString::fromLatin1(answer);
        EXPECT_EQ(h->styleAt(0, 1), QStringLiteral("Normal")) << answer;
    }
}

TEST_F(HeaderTest, AllValidScriptsRunForTheFilledCellsInReadingOrder)
{
    // The new price list has a code, a name and a begin date but no EndDate, which makes the
    // middle of the three cells the empty one.
    const int32_t id = newPriceList(QStringLiteral("AV"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Code")),
                                   makeCell(1, QStringLiteral("Code"), true, true, false, false, QStringLiteral("ValidCode"))},
                                  {label(QStringLiteral("Ends")),
                                   makeCell(1, QStringLiteral("EndDate"), true, true, false, false, QStringLiteral("ValidEnd"))},
                                  {label(QStringLiteral("Name")),
                                   makeCell(1, QStringLiteral("Name"), true, true, false, false, QStringLiteral("ValidName"))}}));
    // No script is registered under these names; what counts is the list of calls, which has to
    // follow the layout from top to bottom.
    h->EvaluateAllValidScripts();
    // The empty EndDate cell is not checked.
    EXPECT_EQ(scriptsRun, (QStringList{QStringLiteral("ValidCode"), QStringLiteral("ValidName")}));
}

TEST_F(HeaderTest, AnEmptyRequiredCellStopsTheSaveAndIsColoured)
{
    // The EndDate cell is marked as required in the layout, and the record is created without a
    // value for it.
    const int32_t id = newPriceList(QStringLiteral("Q1"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Code")), makeCell(1, QStringLiteral("Code"))},
                                  {label(QStringLiteral("Ends")),
                                   makeCell(1, QStringLiteral("EndDate"), true, true, false, true)}}));
    // Tells the header that its layout has required cells; the colouring and the check in Update
    // are tested with this flag set.
    h->setRequiredFieldsExist(true);
    const QColor required = cellstyle::fromWinColor(cellstyle::CellStyles::program().requiredColor());
    EXPECT_NE(h->backgroundAt(1, 1), required);   // not before the document changed
    // Changing another field is enough: from now on the document counts as changed and the empty
    // required cell is coloured.
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("Q2")));
    EXPECT_EQ(h->backgroundAt(1, 1), required);
    // Update stops before it writes, so the changed code does not reach the database either; the
    // next lines check the message and the old value.
    EXPECT_FALSE(h->Update(false, false));
    EXPECT_EQ(h->statusText(), UIStrings::GetUIString(header::textid::RequiredFields));
    EXPECT_EQ(priceListValue(id, "Code"), QStringLiteral("Q1"));
    // Filling the cell removes the reason for the refusal, and the same Update now saves both
    // fields.
    ASSERT_TRUE(h->commitCellText(1, 1, QStringLiteral("01.01.2026")));
    EXPECT_TRUE(h->Update(false, false));
    EXPECT_EQ(priceListValue(id, "Code"), QStringLiteral("Q2"));
}

// The first argument of Update asks whether a save would go through. The answer is true, but the
// old code stays in the table and the document stays marked as changed, so the real save is still
// to come.
TEST_F(HeaderTest, UpdateWithAskOnlyChecks)
{
    const int32_t id = newPriceList(QStringLiteral("U1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("U2")));
    EXPECT_TRUE(h->Update(true, false));
    EXPECT_EQ(priceListValue(id, "Code"), QStringLiteral("U1"));
    EXPECT_TRUE(h->DocOB()->isChanged);
}

TEST_F(HeaderTest, AWriteTheDatabaseRefusesFailsWithItsReason)
{
    // The order of steps makes the conflict: the header loads and edits the record first, then the
    // row changes in the database, and the save comes last.
    const int32_t id = newPriceList(QStringLiteral("W1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("W2")));
    // Another user changed the record meanwhile.
    m_admin->QELConnect()->updateRow(QStringLiteral("GRPriceList"), id, {QStringLiteral("Code")},
                                     {Variant(QStringLiteral("Other"))});
    // The counter is compared and not reset, because the edit before it may already have beeped.
    const int before = beeps;
    EXPECT_FALSE(h->Update(false, false));
    EXPECT_FALSE(h->statusText().isEmpty());
    EXPECT_GT(beeps, before);
    // The other user's value wins, and the header keeps its own change marked, so that the user's
    // input is not lost with the failed save.
    EXPECT_EQ(priceListValue(id, "Code"), QStringLiteral("Other"));
    EXPECT_TRUE(h->DocOB()->isChanged);
}

// ---------------------------------------------------------------- record operations

TEST_F(HeaderTest, ANewRecordIsWrittenByUpdate)
{
    // The header starts on an existing record, so the test can also show that saving the new one
    // leaves the old one alone.
    const int32_t id = newPriceList(QStringLiteral("N1"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id));
    auto h = priceListHeader(data);
    QStringList notices;
    // After AddNew the cells are empty, although the header still stands over the data of N1.
    ASSERT_TRUE(h->AddNew());
    EXPECT_TRUE(h->AddingNew());
    EXPECT_EQ(h->shownText(0, 1), QString());
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("N2")));
    ASSERT_TRUE(h->commitCellText(1, 1, QStringLiteral("New list")));
    ASSERT_TRUE(h->Update(false, false)) << h->statusText().toStdString();
    // A successful save ends the adding state; the record is an ordinary one from then on.
    EXPECT_FALSE(h->AddingNew());
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE Code='N2'")), QStringLiteral("New list"));
    EXPECT_EQ(priceListValue(id, "Code"), QStringLiteral("N1"));
    // The save also leaves a mark in the refresh handler for this table. Look-up lists compare
    // such marks to decide whether they have to be read again.
    EXPECT_GT(QELRefreshHandler::Last(QStringLiteral("GRPriceList")), 0);
}

// A copied record starts with the values of the old one but is saved as a row of its own. The code
// is changed before the save, so both rows can be found by it afterwards.
TEST_F(HeaderTest, ANewRecordByOldCopiesThePlainFieldsOnly)
{
    const int32_t id = newPriceList(QStringLiteral("O1"));
    // The smallest ID stands for any existing currency. The new price list has none, so the link
    // is set in the database before the header loads the record.
    const int32_t currency = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRCurrency")).toInt();
    m_admin->QELConnect()->updateRow(QStringLiteral("GRPriceList"), id, {QStringLiteral("IDGRCurrency")},
                                     {Variant(currency)});
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    // Has to be set before AddNew, which is the step that copies the fields or leaves them empty.
    h->setIsItAddNewByOld(true);
    ASSERT_TRUE(h->AddNew());
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("O1"));
    EXPECT_EQ(h->shownText(1, 1), QStringLiteral("Spring list"));
    // The copied values are looked at in the edited data, as the currency link and IDFirst have no
    // cell in this layout.
    const ds::CachePtr edit = h->headData()->Data();
    EXPECT_EQ(edit->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);   // a reference link's ID
    EXPECT_EQ(edit->Field(QStringLiteral("IDFirst")).toLongOr(0), 0);                // "ID" fields are not copied
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("O2")));
    ASSERT_TRUE(h->Update(false, false)) << h->statusText().toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE Code='O2'")), QStringLiteral("Spring list"));
}

// The same script rules as for bare fields, here with a record from the database. The quote in the
// code is doubled, day number 45000 becomes 3/15/2023, and the two yes/no fields are written as
// False although nobody set them. The record's own ID does not appear.
TEST_F(HeaderTest, DefaultDataScriptOfARecord)
{
    const int32_t id = newPriceList(QStringLiteral("T\"1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    EXPECT_EQ(h->DefaultDataScript(), QStringLiteral("\tWith DocData\r\n"
                                                     "\t\t.Field(\"Code\") = \"T\"\"1\"\r\n"
                                                     "\t\t.Field(\"Name\") = \"Spring list\"\r\n"
                                                     "\t\t.Field(\"BeginDate\") = #3/15/2023 0:00:00#\r\n"
                                                     "\t\t.Field(\"IsBruto\") = False\r\n"
                                                     "\t\t.Field(\"WithoutPriceCut\") = False\r\n"
                                                     "\tEnd With\r\n"));
}

// ---------------------------------------------------------------- look-ups and link answers

TEST_F(HeaderTest, ALinkComboTakesTheIdOfTheTypedTextAndNothingElse)
{
    // The cell shows the currency's code but stores its ID, so a typed text must be found in the
    // list before anything can be written.
    const int32_t id = newPriceList(QStringLiteral("C1"));
    // This statement and the next use the same order and limit, so code and ID come from the same
    // row.
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY ID LIMIT 1"));
    const int32_t currency = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY ID LIMIT 1")).toInt();
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), makeCell(6, QStringLiteral("GRCurrency.Code"))}}));
    // The list is checked first: if it were empty, the refusals below would pass for the wrong
    // reason.
    const auto rows = h->listOf(h->aCells(0, 1));
    ASSERT_FALSE(rows.empty());
    // The first two texts would change a condition if their quotes ended the literal, and the star
    // would match any row if it acted as a wildcard. All three have to be searched for as plain
    // text, which finds nothing.
    for (const char* typed : {"x' Or 'a'='a", "x\" Or \"a\"=\"a", "*"}) {
        EXPECT_FALSE(h->commitCellText(0, 1, QString::fromLatin1(typed))) << typed;
        EXPECT_EQ(h->cellError(), UIStrings::GetUIString(1208));
    }
    // The text is typed in lower case, and the cell then shows the code as the table spells it.
    // This proves that the cell took the row and did not keep the text.
    ASSERT_TRUE(h->commitCellText(0, 1, code.toLower())) << h->cellError().toStdString();
    EXPECT_EQ(h->shownText(0, 1), code);
    ASSERT_TRUE(h->Update(false, false));
    // What is saved is the link field IDGRCurrency with the ID, not the code the user typed.
    EXPECT_EQ(priceListValue(id, "IDGRCurrency").toInt(), currency);
}

// Keys typed into a header link cell open the shared drop-down, narrowed to
// the rows that begin with them (case ignored), as in the grid; Enter takes
// the first one.
TEST_F(HeaderTest, TypingIntoALinkComboNarrowsItsDropDown)
{
    const int32_t id = newPriceList(QStringLiteral("C2"));
    // The helper returns several rows as one text joined by commas, which is why the result is
    // split here. The last code in order is used so that taking the first row of the full list
    // would be noticed.
    const QStringList codes = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code")).split(QLatin1Char(','));
    ASSERT_GE(codes.size(), 2);
    const QString code = codes.last();
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), makeCell(6, QStringLiteral("GRCurrency.Code"))}}));
    // The key helpers are given no widget, so the header is made the active window and its view
    // gets the focus before anything is typed.
    QApplication::setActiveWindow(h.get());
    h->CellSelect(0, 1);
    h->view()->setFocus();
    gridtest::typeKeys(code.left(1).toLower());
    grid::DropDown* drop = h->dropDown();
    ASSERT_TRUE(drop && drop->isVisible());
    // The search text keeps the lower case the user typed; it is the comparison that ignores case,
    // not the text.
    EXPECT_EQ(drop->searchText(), code.left(1).toLower());
    // What the sheet asks of its header part (Escape closes the list, not the edit).
    EXPECT_TRUE(static_cast<IQELDoc&>(*h).hasOpenDropDown());
    // Both columns of each row, joined by a bar, are put into one text in the form the statement
    // below returns.
    QStringList shown;
    for (int r = 0; r < drop->model().rowCount(); ++r)
        shown << drop->model().data(drop->model().index(r, 0), Qt::DisplayRole).toString()
                     + QLatin1Char('|') + drop->model().data(drop->model().index(r, 1), Qt::DisplayRole).toString();
    // The rows are sorted in the inner query and joined in the outer one. LIKE ignores case for
    // plain letters, which matches how the list is narrowed.
    const QString starting = dbValue(QStringLiteral("SELECT group_concat(Code || '|' || Name) FROM (SELECT Code, Name "
                                                    "FROM GRCurrency WHERE Code LIKE '%1%' ORDER BY Code)")
                                         .arg(code.left(1)));
    EXPECT_EQ(shown.join(QLatin1Char(',')), starting);
    // With the whole code typed a single row is left, so Enter has just one row to take.
    gridtest::typeKeys(code.mid(1));
    EXPECT_EQ(drop->model().rowCount(), 1);
    gridtest::pressKey(Qt::Key_Return);
    EXPECT_FALSE(drop->isVisible());
    EXPECT_EQ(h->shownText(0, 1), code);
    EXPECT_FALSE(static_cast<IQELDoc&>(*h).hasOpenDropDown());
    // Choosing from the list changes only the edited record; the link reaches the table with this
    // save.
    ASSERT_TRUE(h->Update(false, false));
    EXPECT_EQ(priceListValue(id, "IDGRCurrency"),
              dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='%1'").arg(code)));
}

// F4 and Shift+F4 do different things on the same cell: F4 opens the list, already searching for
// what was typed, and Shift+F4 asks for the link form. The signal is counted to see which of the
// two happened.
TEST_F(HeaderTest, TextTypedIntoALinkComboStartsTheDropDownsSearchAndShiftF4OpensItsForm)
{
    const int32_t id = newPriceList(QStringLiteral("C4"));
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code DESC LIMIT 1"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), makeCell(6, QStringLiteral("GRCurrency.Code"))}}));
    int requests = 0;
    QString suffix;
    QObject::connect(h.get(), &QELHeader::LinkFormRequested,
                     [&](const header::CellPtr&, const QString& s, bool) {
                         ++requests;
                         suffix = s;
                     });
    h->CellSelect(0, 1);
    // Opens the editor with the first character as its key, as typing into the cell would.
    ASSERT_TRUE(h->view()->editCell(h->model()->index(0, 1), code.at(0).unicode()));
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    editor->setText(code.left(1));
    // QLineEdit clears its modified flag in setText, so it is set again here; the text then looks
    // typed and F4 has something to search for.
    editor->setModified(true);
    QTest::keyClick(editor, Qt::Key_F4);
    ASSERT_TRUE(h->dropDown() && h->dropDown()->isVisible());
    EXPECT_EQ(h->dropDown()->searchText(), code.left(1));
    // The list stands on a row that begins with the typed text and not merely on its first row.
    EXPECT_TRUE(h->dropDown()->model().textAt(h->dropDown()->currentRow()).startsWith(code.left(1), Qt::CaseInsensitive));
    EXPECT_EQ(requests, 0);
    // Hidden by hand, so that the check after Shift+F4 would notice a list that had opened again.
    h->dropDown()->hide();
    // Shift+F4: the link form, not the list.
    QTest::keyClick(h->view(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(requests, 1);
    // The suffix identifies the request: the form must add it to its answer, and without one no
    // answer would be waited for.
    EXPECT_FALSE(suffix.isEmpty());
    EXPECT_FALSE(h->dropDown()->isVisible());
}

TEST_F(HeaderTest, TextNoRowMatchesOpensTheLinkComboFormInsteadOfBeingWritten)
{
    const int32_t id = newPriceList(QStringLiteral("C5"));
    auto linked = makeCell(6, QStringLiteral("GRCurrency.Code"));
    // A form number in the link information is what gives this cell a form to open; without one
    // the same text is refused with an error.
    linked->linkInfo()->setFormId(40);
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), linked}}));
    int requests = 0, errors = 0;
    QObject::connect(h.get(), &QELHeader::LinkFormRequested, [&](const header::CellPtr&, const QString&, bool) { ++requests; });
    QObject::connect(h.get(), &QELHeader::CellError, [&](int, int, const QString&) { ++errors; });
    // The text may leave the editor although it cannot be stored: acceptsText says yes, while
    // commitCellText says no because nothing was written.
    EXPECT_TRUE(h->acceptsText(0, 1, QStringLiteral("no such code")));
    EXPECT_FALSE(h->commitCellText(0, 1, QStringLiteral("no such code")));
    EXPECT_EQ(requests, 0);   // after the edit has ended
    settle();
    EXPECT_EQ(requests, 1);
    // Taking the text to the form is not an error, so neither the error signal nor the changed
    // mark may appear.
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(h->DocOB()->isChanged);
    EXPECT_TRUE(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0) == 0);
    // The button opens the list again, not the form.
    h->buttonClick(0, 1);
    EXPECT_EQ(requests, 1);
    ASSERT_TRUE(h->dropDown());
    EXPECT_TRUE(h->dropDown()->isVisible());
    // The list is a window of its own and is closed here before the test ends.
    h->dropDown()->hide();
}

TEST_F(HeaderTest, AnOwnListMovesTheDocumentEvenWhenLocked)
{
    // The data below has no filter and is ordered by ID, so the header starts on the first record
    // of the table; the second new list gives it a place to go to.
    newPriceList(QStringLiteral("OWN-A"));
    const int32_t second = newPriceList(QStringLiteral("OWN-B"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("ID")),
                        layoutOf({{label(QStringLiteral("List")), makeCell(16, QStringLiteral("Code"))}}));
    // Makes sure that the header does not already stand on the record it is about to be moved to.
    ASSERT_NE(h->headData()->Field(QStringLiteral("ID")).toLongOr(0), second);
    // A locked document takes no edits, yet this cell keeps its button, since its list moves to
    // another record and writes nothing.
    h->setEditable(false);
    EXPECT_TRUE(h->hasButton(0, 1));
    ASSERT_TRUE(h->OpenDropDown(0, 1));
    grid::DropDown* drop = h->dropDown();
    // Typing moves the current row of the list to the match, which is checked before Enter takes
    // it.
    drop->typeText(QStringLiteral("OWN-B"));
    ASSERT_EQ(drop->model().textAt(drop->currentRow()), QStringLiteral("OWN-B"));
    QTest::keyClick(drop->list(), Qt::Key_Return);
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("OWN-B"));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("ID")).toLongOr(0), second);
    // The cell's text is different now, but because another record is shown, not because this one
    // was edited.
    EXPECT_FALSE(h->DocOB()->isChanged);
}

// The header's list is the grid's: the partner's name with its code beside
// it, every text whole, within the screen.
TEST_F(HeaderTest, ADropDownShowsNameAndCodeAsWideAsTheTextsNeed)
{
    // The widths 4;1;4;4 leave the partner column just one part in thirteen. The texts do not fit
    // into it, so the list has to be wider than its cell.
    SDObjectPtr data = dataObject(QStringLiteral("SDInvoice"), QString(), QStringLiteral("ID"));
    auto h = makeHeader(data, layoutOf({{label(QStringLiteral("Partner")), makeCell(6, QStringLiteral("Partner.Name")),
                                         label(QStringLiteral("Date")), makeCell(1, QStringLiteral("DocDate"))}},
                                       QStringLiteral("4;1;4;4")));
    ASSERT_TRUE(h->OpenDropDown(0, 1));
    grid::DropDown* drop = h->dropDown();
    EXPECT_GT(drop->width(), h->view()->columnWidth(1));
    // The list may grow with its texts, but it has to stay within the screen that it opens on.
    EXPECT_TRUE(drop->screen()->availableGeometry().contains(drop->geometry()));
    ASSERT_EQ(drop->model().columnCount(), 2);
    const QTableView* list = drop->list();
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < drop->model().rowCount(); ++row) {
        const QString name = drop->model().data(drop->model().index(row, 0), Qt::DisplayRole).toString();
        const QString code = drop->model().data(drop->model().index(row, 1), Qt::DisplayRole).toString();
        // An apostrophe in a partner's name is doubled before the name goes into the statement;
        // otherwise such a name would break the query.
        EXPECT_EQ(code, dbValue(QStringLiteral("SELECT Code FROM GRCompany WHERE Name='%1'")
                                    .arg(QString(name).replace(QLatin1Char('\''), QStringLiteral("''")))));
        // Both columns are measured with the list's own font, since the header may use another
        // one.
        EXPECT_LE(metrics.horizontalAdvance(name), list->columnWidth(0)) << name.toStdString();
        EXPECT_LE(metrics.horizontalAdvance(code), list->columnWidth(1)) << code.toStdString();
    }
    drop->hide();
}

TEST_F(HeaderTest, TheDropDownOfAHeaderLinkLooksRight)
{
    // Checks little by itself beyond the list opening on a row; its main product is a picture for
    // a person to look at.
    SDObjectPtr data = dataObject(QStringLiteral("SDInvoice"), QString(), QStringLiteral("ID"));
    ASSERT_GT(data->Data()->RecordCount(), 0);
    auto h = makeHeader(data, layoutOf({{label(QStringLiteral("Partner")), makeCell(6, QStringLiteral("Partner.Name")),
                                         label(QStringLiteral("Date")), makeCell(1, QStringLiteral("DocDate"))}},
                                       QStringLiteral("1;3;1;2")));
    h->resize(640, 120);
    settle();
    h->CellSelect(0, 1);
    ASSERT_TRUE(h->OpenDropDown(0, 1));
    grid::DropDown* drop = h->dropDown();
    // An empty list would give a picture that shows nothing of use, so the test stops here in that
    // case.
    ASSERT_GT(drop->model().rowCount(), 0);
    EXPECT_GE(drop->currentRow(), 0);   // on the invoice's partner
    settle();
    // The image is 220 pixels higher than the header, which leaves room for the list that hangs
    // below it.
    QImage shot(h->width(), h->height() + 220, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawImage(0, 0, h->grab().toImage());
        // The list is a window of its own and is not part of the header's picture. It is drawn
        // separately, at its screen position converted to header coordinates.
        p.drawImage(h->mapFromGlobal(drop->pos()), drop->grab().toImage());
    }
    // Pictures go to a folder beside the test program, which is created when it does not exist
    // yet.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/header-link-dropdown.png")));
    drop->hide();
}

// Installs a quick look-up dialog that records its requests and answers as told.
struct QuickFindStub {
    // Putting the dialog in place is the constructor's work, so the quick look-up changes from
    // that point of the test on, and ends with the object.
    QuickFindStub()
    {
        grid::quickFindDialog() = [this](const grid::QuickFindRequest& r) {
            requests.push_back(r);
            // Read while the dialog is being asked, because the filter on the shared rows is put
            // back afterwards and could not be seen later.
            filterSeen = r.rows ? r.rows->Filter() : QString();
            return answer;
        };
    }
    // The installed function holds this object's address, so it has to be removed before the
    // object goes.
    ~QuickFindStub() { grid::quickFindDialog() = nullptr; }
    std::vector<grid::QuickFindRequest> requests;
    // As created it stands for a cancelled dialog; a test assigns a chosen ID when it wants one.
    grid::QuickFindAnswer answer;
    QString filterSeen;
};

// The same key has three meanings here: without a dialog it opens the list, on a link cell it
// chooses a value for the record, and on a plain cell of a register it moves to another record.
// The steps build on each other, so their order matters.
TEST_F(HeaderTest, QuickFindChoosesALookUpValueOrMovesToAnotherRecord)
{
    const int32_t id = newPriceList(QStringLiteral("Q1"));
    const int32_t other = newPriceList(QStringLiteral("Q2"));
    const int32_t currency = dbValue(QStringLiteral("SELECT MAX(ID) FROM GRCurrency")).toInt();
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QString(), QStringLiteral("ID")),
                        layoutOf({{label(QStringLiteral("Currency")), makeCell(6, QStringLiteral("GRCurrency.Code")),
                                   label(QStringLiteral("Name")), makeCell(1, QStringLiteral("Name"))}}));
    {
        // Show the first new list.
        const ds::CachePtr docs = h->DocOB()->DataOB()->Data();
        // Find moves the shared data to the record, and Refresh then brings the header to that
        // place by its bookmark.
        ASSERT_TRUE(docs->Find(QStringLiteral("ID=") + QString::number(id), 0));
        h->Refresh(h->DocOB()->DataOB(), docs->Bookmark(), Variant());
    }
    ASSERT_EQ(h->headData()->Field(QStringLiteral("ID")).toLongOr(0), id);
    // Without a dialog F4 opens the list.
    h->CellSelect(0, 1);
    QTest::keyClick(h->view(), Qt::Key_F4);
    ASSERT_TRUE(h->dropDown() && h->dropDown()->isVisible());
    h->dropDown()->hide();

    QuickFindStub stub;
    // Cancelled: nothing changes.
    QTest::keyClick(h->view(), Qt::Key_F4);
    // The dialog was asked although the user cancelled. The request is examined here: it searches
    // the currency table by Code and does not offer to add a row.
    ASSERT_EQ(stub.requests.size(), 1u);
    EXPECT_FALSE(stub.requests[0].fromRegister);
    EXPECT_FALSE(stub.requests[0].allowAddNew);
    EXPECT_EQ(stub.requests[0].field, QStringLiteral("Code"));
    // The field as a person reads it, not its path.
    EXPECT_TRUE(stub.requests[0].caption.endsWith(QStringLiteral("Currencies > Code")))
        << stub.requests[0].caption.toStdString();
    EXPECT_EQ(stub.requests[0].fieldCaption, QStringLiteral("Code"));
    ASSERT_TRUE(stub.requests[0].rows);
    EXPECT_EQ(stub.requests[0].rows->TypeName().toLower(), QStringLiteral("grcurrency"));
    EXPECT_FALSE(h->DocOB()->isChanged);
    // A chosen currency goes into the cell.
    stub.answer = grid::QuickFindAnswer::chosen(Variant(currency));
    // The second request. The answer goes through the same path as a typed value, so the document
    // is marked as changed and has to be saved.
    QTest::keyClick(h->view(), Qt::Key_F4);
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);
    EXPECT_TRUE(h->DocOB()->isChanged);
    ASSERT_TRUE(h->Update(false, false));
    // From a plain cell of a register: the register by that field, then the chosen record is shown.
    const QString oldFilter = h->DocOB()->DataOB()->Data()->Filter();
    h->CellSelect(0, 3);
    stub.answer = grid::QuickFindAnswer::chosen(Variant(other));
    QTest::keyClick(h->view(), Qt::Key_F4);
    ASSERT_EQ(stub.requests.size(), 3u);
    EXPECT_TRUE(stub.requests[2].fromRegister);
    // The register is offered without the records whose name is empty, as a search by name could
    // not find them.
    EXPECT_TRUE(stub.filterSeen.contains(QStringLiteral("Name<>''"))) << stub.filterSeen.toStdString();
    EXPECT_EQ(h->DocOB()->DataOB()->Data()->Filter(), oldFilter);
    // The chosen ID is not written into the Name cell; the header shows that record instead.
    EXPECT_EQ(h->headData()->Field(QStringLiteral("ID")).toLongOr(0), other);
    EXPECT_EQ(h->shownText(0, 3), QStringLiteral("Spring list"));
}

TEST_F(HeaderTest, AStructureCellsPathIsChosenInThePicker)
{
    SDObjectPtr data = dataObject(QStringLiteral("SDInvoice"), QString(), QStringLiteral("ID"));
    auto path = makeCell(11, QStringLiteral("Comments"));
    // Names the record type whose fields the picker offers. The second cell is left without one
    // for comparison.
    path->setSlot(CellInfo::TreeObjectName, Variant(QStringLiteral("SDInvoice")));
    // Sets the attribute by which the picker's tree is limited or described; it is passed as a
    // number because the slot holds a plain Variant.
    path->setSlot(CellInfo::TreeAttributes, Variant(int(ds::fieldattr::Reference)));
    auto none = makeCell(11, QStringLiteral("ReferenceNo"));
    auto h = makeHeader(data, layoutOf({{label(QStringLiteral("Path")), path, label(QStringLiteral("None")), none}}));
    h->resize(640, 120);
    settle();
    // No record type named: no picker.
    h->buttonClick(0, 3);
    EXPECT_FALSE(h->pathPicker() && h->pathPicker()->isVisible());
    h->buttonClick(0, 1);
    header::FieldPathPicker* picker = h->pathPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    // A link's level is read when it is opened; paths are found in any case.
    QTreeWidgetItem* partner = nullptr;
    // The top level is searched by name without regard to case, as neither the order nor the
    // spelling of the fields is fixed here.
    for (int i = 0; i < picker->tree()->topLevelItemCount(); ++i)
        if (picker->tree()->topLevelItem(i)->text(0).compare(QLatin1String("Partner"), Qt::CaseInsensitive) == 0)
            partner = picker->tree()->topLevelItem(i);
    ASSERT_TRUE(partner);
    ASSERT_EQ(partner->childCount(), 1);
    // The single placeholder child makes the link expandable without reading the linked record
    // type in advance.
    EXPECT_EQ(partner->child(0)->text(0), QStringLiteral("(empty)"));
    // Setting a path opens the levels on its way, so the placeholder is replaced by real fields as
    // a side effect.
    picker->setText(QStringLiteral("PARTNER.name"));
    EXPECT_GT(partner->childCount(), 1);
    // The path is read back from the picker in its own spelling, and this is the text that the
    // cell is expected to take.
    const QString chosen = picker->Text();
    EXPECT_EQ(chosen.toLower(), QStringLiteral("partner.name"));
    // A link node does not close the picker; a field does.
    picker->chooseNode(partner);
    EXPECT_TRUE(picker->isVisible());
    settle();
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    {
        // Choosing the link node above moved the selection, so the field is set again before the
        // picture is taken and Enter is pressed.
        picker->setText(chosen);
        QImage shot(h->width(), h->height() + 200, QImage::Format_ARGB32);
        shot.fill(Qt::white);
        QPainter p(&shot);
        p.drawImage(0, 0, h->grab().toImage());
        p.drawImage(h->mapFromGlobal(picker->pos()), picker->grab().toImage());
        // Painting is ended before the image is saved, as the painter would otherwise still be
        // active on it.
        p.end();
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/header-field-path-picker.png")));
    }
    QTest::keyClick(picker->tree(), Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(h->shownText(0, 1), chosen);
    // The path is stored as text in the field that the cell is bound to; for the document it is an
    // ordinary change.
    EXPECT_EQ(h->headData()->Field(QStringLiteral("Comments")).toText(), chosen);
    EXPECT_TRUE(h->DocOB()->isChanged);
    // The click that closed it does not open it again.
    h->buttonClick(0, 1);
    EXPECT_FALSE(picker->isVisible());
    // Later it opens on the stored path; Esc keeps the value.
    QTest::qWait(900);
    h->buttonClick(0, 1);
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->Text(), chosen);
    // Moves the selection to another field first, so that Esc has something to discard.
    picker->setText(QStringLiteral("DocNo"));
    QTest::keyClick(picker->tree(), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(h->headData()->Field(QStringLiteral("Comments")).toText(), chosen);
    // A locked header opens no picker.
    QTest::qWait(900);
    h->setEditable(false);
    h->buttonClick(0, 1);
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(HeaderTest, AddressesOpenOnlyThroughTheBrowserHookAndFilesAreChosenNotStarted)
{
    const int32_t id = newPriceList(QStringLiteral("F1"));
    QStringList opened;
    // Replaces the program's way of opening addresses by one that just records them; no browser is
    // started by the test.
    documentHooks().openUrl = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Web")), makeCell(19, QStringLiteral("Name")),
                                   label(QStringLiteral("File")), makeCell(15, QStringLiteral("Code"))}}));
    // An address typed without a scheme is stored, and the hook below receives it exactly as it
    // was typed.
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("example.com/list")));
    h->buttonClick(0, 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("example.com/list")});
    QString start;
    // Stands in for the file dialog. It records the path from which the search starts and answers
    // as if a file had been picked.
    h->chooseFile = [&start](const QString& from, bool folder) {
        start = from;
        EXPECT_FALSE(folder);
        return QStringLiteral("/tmp/price.pdf");
    };
    h->buttonClick(0, 3);
    // The dialog starts from the value that the cell holds, here the code F1.
    EXPECT_EQ(start, QStringLiteral("F1"));
    EXPECT_EQ(h->shownText(0, 3), QStringLiteral("/tmp/price.pdf"));
    EXPECT_EQ(opened.size(), 1);   // choosing a file starts nothing
}

// The registry's executions, recorded.
class RecordingRegistry : public CommandRegistry {
public:
    // Turns each command into one line of text. An object has no useful text, so a cell is written
    // as <cell>; a search then reads cmdEditFind|<cell>|Z1|DocHead.
    bool Execute(const QString& command, const Args& params) override
    {
        QStringList line{command};
        for (const Variant& p : params)
            line << (p.kind() == Variant::Kind::Object ? QStringLiteral("<cell>") : p.toText());
        runs << line.join(QLatin1Char('|'));
        // Reports success for any command, so the caller goes on as if it had been carried out.
        return true;
    }
    QStringList runs;
};

TEST_F(HeaderTest, TheCellMenuCopiesFindsAndDescribes)
{
    const int32_t id = newPriceList(QStringLiteral("Z1"));
    auto registry = std::make_shared<RecordingRegistry>();
    documentHooks().commands = registry;
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    const auto cell = h->aCells(0, 1);
    // Copy is handled by the header itself and reaches the clipboard; the registry sees just the
    // two commands that follow.
    h->runMenuItem(header::menuitem::Copy, cell, h->shownText(0, 1), false);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Z1"));
    h->runMenuItem(header::menuitem::Find, cell, QStringLiteral("Z1"), false);
    h->runMenuItem(header::menuitem::HideShow, cell, QStringLiteral("Z1"), false);
    EXPECT_EQ(registry->runs, (QStringList{QStringLiteral("cmdEditFind|<cell>|Z1|DocHead"),
                                           QStringLiteral("cmdViewFormProps|<cell>")}));
    QString caption;
    // Replaces the memo editor: the first argument is both the old and the new text, and true
    // stands for OK.
    h->editMemo = [&caption](QString& t, const QString& c, bool, bool) {
        caption = c;
        t = QStringLiteral("  The list's code  ");
        return true;
    };
    EXPECT_TRUE(h->EditFieldDescription(cell));
    EXPECT_TRUE(caption.endsWith(QStringLiteral("Code")));
    // The blanks around the text are gone, so the description is trimmed before it is stored in
    // the cell.
    EXPECT_EQ(cell->text(CellInfo::Description), QStringLiteral("The list's code"));
    // The tool tip joins the value, a separator line and the description under the field's
    // caption.
    EXPECT_EQ(h->model()->data(h->model()->index(0, 1), Qt::ToolTipRole).toString(),
              QStringLiteral("Z1\n--\nCode: The list's code"));
}

// Collects what the last request for a link form carried, and how many requests came. The lambda
// in the next test writes the members directly.
class RecordingCommands : public QObject {
public:
    QString suffix;
    bool locked = false;
    int requests = 0;
};

// An answer arrives as a global command whose name ends in the suffix that was handed out with the
// request. The test goes through the cases in which an answer must not be taken: too early, with a
// wrong suffix, twice, and for a locked document.
TEST_F(HeaderTest, ALinkAnswerIsTakenOnlyFromTheFormOpenedForIt)
{
    const int32_t id = newPriceList(QStringLiteral("K1"));
    const int32_t currency = dbValue(QStringLiteral("SELECT MAX(ID) FROM GRCurrency")).toInt();
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), makeCell(4, QStringLiteral("GRCurrency.Code"))}}));
    RecordingCommands opened;
    QObject::connect(h.get(), &QELHeader::LinkFormRequested,
                     [&opened](const header::CellPtr&, const QString& suffix, bool locked) {
                         opened.suffix = suffix;
                         opened.locked = locked;
                         ++opened.requests;
                     });
    QELCommands& commands = QELCommands::instance();
    // Nothing waits yet: a guessed answer is nobody's.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdSelectRecordID"), Variant(currency), Variant(QString()), Variant(false)));
    h->buttonClick(0, 1);
    ASSERT_EQ(opened.requests, 1);
    ASSERT_FALSE(opened.suffix.isEmpty());
    EXPECT_FALSE(opened.locked);
    // A request is pending now, but the suffix is made up and not the one that was handed out, so
    // the link stays empty.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdSelectRecordID") + QStringLiteral("#H1#0"), Variant(currency),
                                  Variant(QString()), Variant(false)));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), 0);
    // The opened form's answer is written once.
    EXPECT_TRUE(commands.Execute(QStringLiteral("cmdSelectRecordID") + opened.suffix, Variant(currency),
                                 Variant(QString()), Variant(false)));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);
    EXPECT_TRUE(h->DocOB()->isChanged);
    // The same suffix a second time. The answer was used up by the first, so the value 1 is not
    // written.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdSelectRecordID") + opened.suffix, Variant(1), Variant(QString()),
                                  Variant(false)));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);

    // A cancelled form changes nothing.
    h->buttonClick(0, 1);
    // A cancelled answer also belongs to the request and is accepted with true; the last argument
    // says cancelled, so the ID in it is ignored.
    EXPECT_TRUE(commands.Execute(QStringLiteral("cmdSelectRecordID") + opened.suffix, Variant(1), Variant(QString()),
                                 Variant(true)));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);

    // From a locked document the form opens locked and no answer is waited for.
    h->setEditable(false);
    h->buttonClick(0, 1);
    EXPECT_TRUE(opened.locked);
    EXPECT_TRUE(opened.suffix.isEmpty());
}

// This window edits linked rows itself and returns no ID, only whether something changed. The
// header is disabled while it waits, so each way of ending the wait has to enable it again.
TEST_F(HeaderTest, AMultiLinkWindowsAnswerIsTakenOnlyFromIt)
{
    const int32_t id = newPriceList(QStringLiteral("M1"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Lists")), makeCell(14, QStringLiteral("GRCurrency.Code"))}}));
    QString suffix;
    bool locked = false;
    QObject::connect(h.get(), &QELHeader::LinkFormRequested, [&](const header::CellPtr&, const QString& s, bool l) {
        suffix = s;
        locked = l;
    });
    QELCommands& commands = QELCommands::instance();
    h->buttonClick(0, 1);
    ASSERT_FALSE(suffix.isEmpty());
    EXPECT_FALSE(locked);
    // The header waits for the window.
    EXPECT_FALSE(h->view()->isEnabled());
    // Without the suffix the command is not this header's answer, and the header goes on waiting.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdMLinkChanged"), Variant(true)));
    // The right suffix on the wrong command is refused too, because a multi-link window does not
    // answer with a record ID.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdSelectRecordID") + suffix, Variant(1), Variant(QString()), Variant(false)));
    EXPECT_FALSE(h->view()->isEnabled());
    EXPECT_TRUE(commands.Execute(QStringLiteral("cmdMLinkChanged") + suffix, Variant(true)));
    EXPECT_TRUE(h->view()->isEnabled());
    EXPECT_TRUE(h->DocOB()->isChanged);
    // The suffix is used up with the first answer, as for a single link.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdMLinkChanged") + suffix, Variant(true)));
    // Cancelled or unchanged: the header takes input again and is not marked.
    h->DocOB()->isChanged = false;
    // False and an empty value both mean that nothing was changed. Each click hands out a new
    // suffix, which the connected lambda stores before the answer is sent.
    for (const Variant& answer : {Variant(false), Variant()}) {
        h->buttonClick(0, 1);
        EXPECT_FALSE(h->view()->isEnabled());
        EXPECT_TRUE(commands.Execute(QStringLiteral("cmdMLinkChanged") + suffix, answer));
        EXPECT_TRUE(h->view()->isEnabled());
        EXPECT_FALSE(h->DocOB()->isChanged);
    }
    // From a locked document the window opens locked and nothing waits.
    h->setEditable(false);
    h->buttonClick(0, 1);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(suffix.isEmpty());
    EXPECT_TRUE(h->view()->isEnabled());
}

// A window with a form cache whose forms are recorded.
class LinkWindow : public DocWindow {
public:
    // Each window creates its own cache, so the forms opened by one window are not found through
    // another.
    FormCachePtr forms = QELFormCache::create();
    FormCachePtr linkFCache() const override { return forms; }
};

// A form without any surface: it keeps the requests it is shown with, and the tests read from them
// what the header asked for.
class ShownForm : public IQELForm {
public:
    DocWindow* Frm() override { return &window; }
    bool Show(ShowRequest& r) override
    {
        // Stores a copy, as the request is passed by reference and may be gone or changed after
        // the call.
        shows.push_back(r);
        return true;
    }
    void setOwner(const FormCachePtr& o) override { owner = o; }
    FormCachePtr Owner() override { return owner.lock(); }
    LinkWindow window;
    std::vector<ShowRequest> shows;
    // Held weakly, so the form does not keep the cache that owns it alive.
    std::weak_ptr<QELFormCache> owner;
};

TEST_F(HeaderTest, WithoutAHostTheLinkFormOpensThroughTheWindowsFormCache)
{
    const int32_t id = newPriceList(QStringLiteral("K2"));
    const int32_t currency = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRCurrency")).toInt();
    // The hook returns bare pointers, and the forms behind them belong to this vector. It is
    // declared before the header, so the forms outlive it.
    std::vector<std::unique_ptr<ShownForm>> forms;
    std::vector<LinkFormRequest> requests;
    documentHooks().createLinkForm = [&](LinkFormRequest& r) -> IQELForm* {
        requests.push_back(r);
        forms.push_back(std::make_unique<ShownForm>());
        // The address stays valid when the vector grows, because the vector moves the owning
        // pointers and not the forms.
        return forms.back().get();
    };
    QStringList messages;
    // The message box is replaced by one that records its text and returns 1 at once; a real one
    // would wait for a user.
    documentHooks().msgBox = [&messages](const QString& prompt, int32_t, const QString&) {
        messages << prompt;
        return 1;
    };
    auto linked = makeCell(4, QStringLiteral("GRCurrency.Code"));
    linked->linkInfo()->setFormId(40);
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), linked, label(QStringLiteral("Other")),
                                   makeCell(4, QStringLiteral("GRCurrency.Name"))}}));
    // Declared after the header and therefore destroyed before it, so the pointer set in the next
    // line has to be cleared at the end of the test.
    LinkWindow window;
    h->DocOB()->setOBForm(&window);
    // A cell without a link form says so and opens nothing.
    h->buttonClick(0, 3);
    // The second link has no form number; the user is told so, and the hook that creates forms is
    // not called.
    EXPECT_EQ(messages, QStringList{UIStrings::GetUIString(header::textid::LinkFormNotDetermined)});
    EXPECT_TRUE(requests.empty());
    h->buttonClick(0, 1);
    ASSERT_EQ(forms.size(), 1u);
    ASSERT_EQ(forms[0]->shows.size(), 1u);
    const QString suffix = forms[0]->shows[0].cmdSuffix;
    // The form answers under the header's own suffix, not under the cache's key.
    EXPECT_NE(suffix, QELFormCache::linkByInfoKey(LinkRequest::fromObject(linked->linkInfo()), false));
    EXPECT_FALSE(forms[0]->shows[0].locked);
    QELCommands& commands = QELCommands::instance();
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdSelectRecordID") + QELFormCache::linkByInfoKey(LinkRequest::fromObject(linked->linkInfo()), false),
                                  Variant(currency), Variant(QString()), Variant(false)));
    EXPECT_TRUE(commands.Execute(QStringLiteral("cmdSelectRecordID") + suffix, Variant(currency), Variant(QString()),
                                 Variant(false)));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);
    // The form shows the stored record next time; from a locked header it opens locked.
    h->setEditable(false);
    h->buttonClick(0, 1);
    // The same form is shown a second time and no new one is created: its list of requests grows
    // to two.
    ASSERT_EQ(forms[0]->shows.size(), 2u);
    // The request carries the ID stored by the answer before, so the form can start on that
    // record.
    EXPECT_EQ(forms[0]->shows[1].dataId, currency);
    EXPECT_TRUE(forms[0]->shows[1].locked);
    // The answer from the locked opening finds nobody waiting, and the link keeps its value.
    EXPECT_FALSE(commands.Execute(QStringLiteral("cmdSelectRecordID") + forms[0]->shows[1].cmdSuffix, Variant(1),
                                  Variant(QString()), Variant(false)));
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), currency);
    // Ctrl+Shift+F2: the linked record's document form.
    h->CellSelect(0, 1);
    // Asks for the linked record in its own document form. This goes to the hook as a new request,
    // with asDocument set and the record's ID.
    QTest::keyClick(h->view(), Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].asDocument);
    EXPECT_EQ(requests[1].dataId, currency);
    h->DocOB()->setOBForm(nullptr);
    // The hooks are global and their lambdas refer to local variables of this test, so they are
    // removed before those go.
    documentHooks().createLinkForm = nullptr;
    documentHooks().msgBox = nullptr;
}

// A link combo has both a list and a form. When the user has typed a text that matches a row and
// asks for the form, it opens on that row before the text has been stored.
TEST_F(HeaderTest, TheLinkComboFormStartsOnTheRecordOfTheTypedText)
{
    const int32_t id = newPriceList(QStringLiteral("K3"));
    // The last row by ID, which is the same row as the one with the largest ID in the next
    // statement.
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY ID DESC LIMIT 1"));
    const int32_t currency = dbValue(QStringLiteral("SELECT MAX(ID) FROM GRCurrency")).toInt();
    std::vector<std::unique_ptr<ShownForm>> forms;
    documentHooks().createLinkForm = [&](LinkFormRequest&) -> IQELForm* {
        forms.push_back(std::make_unique<ShownForm>());
        return forms.back().get();
    };
    auto combo = makeCell(6, QStringLiteral("GRCurrency.Code"));
    combo->linkInfo()->setFormId(41);
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), combo}}));
    LinkWindow window;
    h->DocOB()->setOBForm(&window);
    h->CellSelect(0, 1);
    ASSERT_TRUE(h->view()->editCell(h->model()->index(0, 1), code.at(0).unicode()));
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    editor->setText(code);
    // Needed after setText, which leaves the editor unmodified; otherwise the text would not count
    // as typed.
    editor->setModified(true);
    QTest::keyClick(editor, Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_EQ(forms.size(), 1u);
    ASSERT_EQ(forms[0]->shows.size(), 1u);
    // The text was looked up first, and the request carries the ID it led to.
    EXPECT_EQ(forms[0]->shows[0].dataId, currency);
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), 0);   // nothing written yet
    // Releases the local window before it is destroyed, because the header lives a little longer.
    h->DocOB()->setOBForm(nullptr);
}

TEST_F(HeaderTest, SetLanguageGivesEveryCellTheLanguageAndRelabels)
{
    const int32_t id = newPriceList(QStringLiteral("G1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    // Execute takes its parameter by reference, as some commands write their answer into it, so a
    // named variable is needed.
    Variant language(3);
    EXPECT_TRUE(h->Execute(QStringLiteral("setLanguage"), language));
    for (int r = 0; r < h->displayRows(); ++r)
        for (int c = 0; c < h->ColumnsNr(); ++c)
            if (const auto cell = h->aCells(r, c)) {
                // Walks through the whole grid, because labels and values both carry a language of
                // their own.
                EXPECT_EQ(cell->language(), 3);
            }
    // There is no other text for this label, so it reads as before; the value does not depend on
    // the language.
    EXPECT_EQ(h->shownText(0, 0), QStringLiteral(" Code"));
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("G1"));
}

// The sheet's layout properties, recorded.
class RecordingSheetProps : public ILayoutProps {
public:
    // Answers any property with one fixed text, so a test can see whether a value came from the
    // sheet or from the header.
    Variant ReadProp(int32_t group, const QString& name) override
    {
        reads << QStringLiteral("%1:%2").arg(group).arg(name);
        return Variant(QStringLiteral("from the sheet"));
    }
    bool ChangeProp(int32_t group, const QString& name, const Variant&) override
    {
        // Changes are noted in the same list as the reads, with a word in front, so one comparison
        // covers both and their order.
        reads << QStringLiteral("change %1:%2").arg(group).arg(name);
        return true;
    }
    QStringList reads;
};

// Goes through the property interface as the property browser does: a cell is selected, then read
// and changed by property name. Later steps rely on the changes made before, such as the cell
// (0,1) that loses its field and then becomes a list.
TEST_F(HeaderTest, TheDesignerReadsAndChangesTheCurrentCell)
{
    const int32_t id = newPriceList(QStringLiteral("DZ1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    h->DocOB()->setDesignMode(true);
    constexpr int32_t Cell = propgroup::Field, Sheet = propgroup::Page;
    h->CellSelect(1, 1);
    // The row is counted from 0 here, unlike in the names shown to the user, which count from 1.
    EXPECT_EQ(h->ReadProp(Cell, QStringLiteral("Row")).toLongOr(-1), 1);
    EXPECT_EQ(h->ReadProp(Cell, QStringLiteral("type")).toLongOr(-1), 1);
    EXPECT_EQ(h->ReadProp(Cell, QStringLiteral("expr")).toText(), QStringLiteral("Name"));
    EXPECT_EQ(h->ReadProp(Cell, QStringLiteral("ProgName")).toText(), QStringLiteral("Name"));
    EXPECT_FALSE(h->ReadProp(Cell, QStringLiteral("Locked")).isTrue());
    // Simple properties, names in any case.
    EXPECT_TRUE(h->ChangeProp(Cell, QStringLiteral("locked"), Variant(true)));
    EXPECT_TRUE(h->ReadProp(Cell, QStringLiteral("Locked")).isTrue());
    EXPECT_TRUE(h->ChangeProp(Cell, QStringLiteral("Translated"), Variant(true)));
    EXPECT_EQ(h->aCells(1, 1)->number(CellInfo::Translated), 1);
    EXPECT_TRUE(h->ReadProp(Cell, QStringLiteral("Translated")).isTrue());
    // Both changes are refused: a plain data cell has no look-up to set, and a width is not
    // changed through the cell.
    EXPECT_FALSE(h->ChangeProp(Cell, QStringLiteral("ListShow"), Variant(QStringLiteral("GRArticle.Code"))));
    EXPECT_FALSE(h->ChangeProp(Cell, QStringLiteral("Width"), Variant(5)));
    EXPECT_TRUE(h->DocOB()->isLayoutChanged);
    // A label turns into a field and back.
    h->CellSelect(0, 0);
    // The label's text "Code" is also the name of a field. Turned into type 1 the cell keeps that
    // expression, now shows the record's value and becomes editable.
    ASSERT_TRUE(h->ChangeProp(Cell, QStringLiteral("Type"), Variant(1)));
    EXPECT_EQ(h->aCells(0, 0)->expr(), QStringLiteral("Code"));
    EXPECT_EQ(h->shownText(0, 0), QStringLiteral("DZ1"));
    EXPECT_TRUE(h->aCells(0, 0)->editable());
    // Back to type 0 the cell shows its text with the leading blank again and loses its editable
    // state.
    ASSERT_TRUE(h->ChangeProp(Cell, QStringLiteral("Type"), Variant(0)));
    EXPECT_EQ(h->shownText(0, 0), QStringLiteral(" Code"));
    EXPECT_FALSE(h->aCells(0, 0)->editable());
    // A field the record lacks cannot be unlocked.
    h->CellSelect(0, 1);
    // The expression is accepted even though no such field exists, but the cell is locked with it
    // and stays locked when asked to unlock.
    ASSERT_TRUE(h->ChangeProp(Cell, QStringLiteral("Expr"), Variant(QStringLiteral("NoSuchField"))));
    EXPECT_FALSE(h->aCells(0, 1)->editable());
    EXPECT_FALSE(h->ChangeProp(Cell, QStringLiteral("Locked"), Variant(false)));
    // A CSV list takes its look-up table and field.
    ASSERT_TRUE(h->ChangeProp(Cell, QStringLiteral("Type"), Variant(5)));
    // The text is split at the first dot: the table is GRArticle and the field is "Group.Name",
    // which may contain a dot itself. Reading the property joins both parts again.
    EXPECT_TRUE(h->ChangeProp(Cell, QStringLiteral("ListShow"), Variant(QStringLiteral("GRArticle.Group.Name"))));
    EXPECT_EQ(h->aCells(0, 1)->text(CellInfo::ListShowField), QStringLiteral("Group.Name"));
    EXPECT_EQ(h->ReadProp(Cell, QStringLiteral("ListShow")).toText(), QStringLiteral("GRArticle.Group.Name"));
    // A text without a dot names no table and field. The change succeeds and empties the setting.
    EXPECT_TRUE(h->ChangeProp(Cell, QStringLiteral("ListShow"), Variant(QStringLiteral("plain"))));
    EXPECT_TRUE(h->ReadProp(Cell, QStringLiteral("ListShow")).toText().isEmpty());
    // Names and positions.
    EXPECT_TRUE(h->GetPropOBName(Cell, 8).isEmpty());
    EXPECT_TRUE(h->GetPropOBName(Cell, 3).endsWith(QStringLiteral("(r:1, v:4)")));
    // A field by its caption in the user's language, its name beside it for scripts.
    const std::pair<int16_t, const char*> named[] = {
        {3, "Valid from [BeginDate] ("}, {7, "Prices with VAT [IsBruto] ("}, {1, "No such field [NoSuchField] ("}};
    for (const auto& [position, start] : named)
        EXPECT_TRUE(h->GetPropOBName(Cell, position).startsWith(QLatin1String(start)))
            << h->GetPropOBName(Cell, position).toStdString();
    // Number 6 is 1 * 4 + 2, the label in row 1 and column 2.
    ASSERT_TRUE(h->SelectProbOB(Cell, 6));
    EXPECT_EQ(h->GetSelectedPropOB(Cell), 6);
    // The sheet answers its own group; the grid's size is the header's.
    RecordingSheetProps sheet;
    h->setSheetILP(&sheet);
    // The row count and the widths are answered by the header itself and do not appear among the
    // sheet's recorded reads.
    EXPECT_EQ(h->ReadProp(Sheet, QStringLiteral("Rows")).toLongOr(0), 2);
    EXPECT_EQ(h->ReadProp(Sheet, QStringLiteral("ColWidth")).toText(), QStringLiteral("1;2;1;2"));
    EXPECT_EQ(h->ReadProp(Sheet, QStringLiteral("Caption")).toText(), QStringLiteral("from the sheet"));
    EXPECT_TRUE(h->ChangeProp(Sheet, QStringLiteral("Locked"), Variant(true)));
    // Just the two properties the header does not own were passed on, each with the number of the
    // group it was asked for.
    EXPECT_EQ(sheet.reads, (QStringList{QStringLiteral("4:Caption"), QStringLiteral("change 4:Locked")}));
    EXPECT_TRUE(h->ReadProp(16, QStringLiteral("Caption")).isEmpty());
    // The sheet's properties are a local object that is destroyed before the header, so the header
    // has to let go of them.
    h->setSheetILP(nullptr);
    // The property browser is bound to the header until it is cleaned up.
    Variant none;
    EXPECT_TRUE(h->Execute(QStringLiteral("cmdAttachPropH"), none));
    EXPECT_EQ(PropHandler::instance().OB(), h->ILP());
    // Cleanup has to release the global property handler as well, or it would keep pointing at a
    // header that is gone.
    h->Cleanup();
    EXPECT_EQ(PropHandler::instance().OB(), nullptr);
}

// Scripts read the text and the selection through the header. Without an editor the text is that
// of the current cell and the selection is empty; with one, both come from the editor.
TEST_F(HeaderTest, TheEditorsSelectionAndTextAreReadable)
{
    const int32_t id = newPriceList(QStringLiteral("SEL1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    h->CellSelect(0, 1);
    EXPECT_EQ(h->Text(), QStringLiteral("SEL1"));
    EXPECT_EQ(h->SelLength(), 0);
    ASSERT_TRUE(h->view()->editCell(h->model()->index(0, 1)));
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    // Start 1 and length 2 select "EL" out of "SEL1", while Text still gives the whole content.
    editor->setSelection(1, 2);
    EXPECT_EQ(h->SelStart(), 1);
    EXPECT_EQ(h->SelLength(), 2);
    EXPECT_EQ(h->SelText(), QStringLiteral("EL"));
    EXPECT_EQ(h->Text(), QStringLiteral("SEL1"));
    // Closes the editor without taking its text.
    h->view()->closeCellEditor(false);
}

TEST_F(HeaderTest, TheDesignerAddsRemovesMovesCellsAndSizesTheGrid)
{
    const int32_t id = newPriceList(QStringLiteral("DZ2"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    h->DocOB()->setDesignMode(true);
    Variant none;
    h->Execute(QStringLiteral("cmdRefreshLayout"), none);
    constexpr int32_t Cell = propgroup::Field, Sheet = propgroup::Page;
    // Fewer rows would drop cells: refused. More columns: added.
    EXPECT_FALSE(h->ChangeProp(Sheet, QStringLiteral("Rows"), Variant(1)));
    EXPECT_EQ(h->ReadProp(Sheet, QStringLiteral("Rows")).toLongOr(0), 2);
    // The number is given as text, the way a property browser may send it, and is converted. The
    // existing cells keep their places.
    ASSERT_TRUE(h->ChangeProp(Sheet, QStringLiteral("Cols"), Variant(QStringLiteral("6"))));
    EXPECT_EQ(h->ColumnsNr(), 6);
    EXPECT_EQ(h->model()->columnCount(), 6);
    EXPECT_EQ(h->aCells(1, 1)->expr(), QStringLiteral("Name"));
    // An empty place: no cell, the negative form id; a new cell there.
    h->CellSelect(0, 5);
    // There is no cell at the new place, so the ID refers to the form itself, as a negative
    // number.
    EXPECT_EQ(h->GetLayoutID(Cell), -1);
    EXPECT_FALSE(h->RemovePropOB(Cell));
    // A value unlike any ID in use, so that the new cell can be followed by it through the moves
    // below.
    int32_t loid = 77;
    ASSERT_TRUE(h->AddPropOB(Cell, loid));
    EXPECT_EQ(h->GetLayoutID(Cell), 77);
    EXPECT_EQ(h->aCells(0, 5)->type(), 0);
    // Moves: up from the top is refused; left onto a cell swaps the two.
    EXPECT_FALSE(h->ShiftPropOB(Cell, 0));
    // Direction 2 is down: the cell goes from (0,5) to the empty place (1,5). No cell was
    // displaced, so the last shifted ID is 0, and the selection goes along with the cell.
    ASSERT_TRUE(h->ShiftPropOB(Cell, 2));
    EXPECT_EQ(h->lastShiftedLoid(), 0);
    EXPECT_EQ(h->currentRow(), 1);
    EXPECT_EQ(h->GetLayoutID(Cell), 77);
    EXPECT_FALSE(h->aCells(0, 5));
    h->CellSelect(1, 1);
    // Direction 3 is left: the field Name at (1,1) changes places with the label at (1,0), so
    // neither of them is lost.
    ASSERT_TRUE(h->ShiftPropOB(Cell, 3));
    EXPECT_EQ(h->aCells(1, 0)->expr(), QStringLiteral("Name"));
    EXPECT_EQ(h->aCells(1, 1)->type(), 0);
    EXPECT_EQ(h->shownText(1, 0), QStringLiteral("Spring list"));   // the value moves with its cell
    // Now the last row can go once it is empty.
    for (int c = 0; c < 6; ++c) {
        h->CellSelect(1, c);
        // The result is ignored on purpose, since some places in this row are empty by now and
        // removing from them answers false.
        h->RemovePropOB(Cell);
    }
    EXPECT_TRUE(h->ChangeProp(Sheet, QStringLiteral("Rows"), Variant(1)));
    EXPECT_EQ(h->displayRows(), 1);
    // The new size has to reach the layout that is stored and not just the view.
    EXPECT_EQ(h->DocSheetInfo()->number(layout::DSInfo::Rows), 1);
}

TEST_F(HeaderTest, TheStatementLinkIsTakenOnlyWhenGranted)
{
    // The grant works once and for one sender: allowForceEdit names who may send the command, and
    // the next such command uses it up, even if it achieves nothing.
    const int32_t id = newPriceList(QStringLiteral("B1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    // Gives the header a table name other than that of its data, which is the setting in which
    // this command is answered.
    h->TableName = QStringLiteral("WQReport");
    QELCommands& commands = QELCommands::instance();
    // Sent before any grant, so the document must not change.
    commands.Execute(QStringLiteral("cmdBQForceEdit"), Variant(QStringLiteral("WQList")), Variant(5));
    EXPECT_FALSE(h->DocOB()->isChanged);
    Variant grant(QStringLiteral("WQList"));
    EXPECT_TRUE(h->Execute(QStringLiteral("allowForceEdit"), grant));
    // The field does not exist on this table: the grant is used up all the same.
    commands.Execute(QStringLiteral("cmdBQForceEdit"), Variant(QStringLiteral("WQList")), Variant(5));
    // Sent straight to the header this time, so its own answer can be seen: false, as the grant is
    // no longer there.
    Args again{Variant(QStringLiteral("WQList")), Variant(5)};
    EXPECT_FALSE(h->Execute(QStringLiteral("cmdBQForceEdit"), again));
}

// ---------------------------------------------------------------- commands

TEST_F(HeaderTest, SubCommandsAnswerAsTheSheetExpects)
{
    const int32_t id = newPriceList(QStringLiteral("S<&>"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    // The parameter carries the answer too: the names are appended to the text it already holds,
    // or fill it when it was empty.
    Variant list(QStringLiteral("Extra"));
    EXPECT_TRUE(h->Execute(QStringLiteral("getFieldsList"), list));
    // The names follow the layout row by row, so BeginDate from the first row comes before Name
    // from the second.
    EXPECT_EQ(list.toText(), QStringLiteral("Extra,Code,BeginDate,Name,IsBruto"));
    Variant none;
    EXPECT_TRUE(h->Execute(QStringLiteral("GETFIELDSLIST"), none));
    EXPECT_EQ(none.toText(), QStringLiteral("Code,BeginDate,Name,IsBruto"));
    // An unknown command answers false and leaves the parameter as it was, which lets the caller
    // try someone else with it.
    Variant unknown(7);
    EXPECT_FALSE(h->Execute(QStringLiteral("clearFilterBySel"), unknown));
    EXPECT_EQ(unknown.toLongOr(0), 7);
    Variant nothing;
    EXPECT_FALSE(h->Execute(QStringLiteral("GenLayoutScript"), nothing));

    EXPECT_TRUE(h->Execute(QStringLiteral("cmdEditCopyHeaderToHTML"), nothing));
    const QString html = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(html.startsWith(QStringLiteral("<table>\r\n")));
    // The code holds <, & and >, and each has to be escaped on its way to the clipboard.
    EXPECT_TRUE(html.contains(QStringLiteral(">S&lt;&amp;&gt;</font>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("S<&>")));
    EXPECT_TRUE(html.contains(QStringLiteral("color=\"#")));

    Variant cell;
    h->CellSelect(1, 1);
    EXPECT_TRUE(h->Execute(QStringLiteral("getActiveCell"), cell));
    // The command returns the cell object itself and not a copy of its text, so the caller can
    // read any property of it.
    EXPECT_EQ(std::dynamic_pointer_cast<CellInfo>(cell.toObject())->expr(), QStringLiteral("Name"));

    // Empties the values and keeps the layout: the code is gone while its label is still shown.
    EXPECT_TRUE(h->Execute(QStringLiteral("ClearHeaderData"), nothing));
    EXPECT_EQ(h->shownText(0, 1), QString());
    EXPECT_EQ(h->shownText(0, 0), QStringLiteral(" Code"));
}

TEST_F(HeaderTest, TheFieldListNamesEachShownFieldOnceAndEveryCurrencyView)
{
    // The layout holds one case for each rule. The cell of type 12 adds the names ending in Base
    // and Ref, the cell of type 18 only the one ending in Ref. Code stands there twice but is
    // listed once; the name that starts with @ and the invisible Name cell are left out.
    const int32_t id = newPriceList(QStringLiteral("FL"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Total")), makeCell(12, QStringLiteral("TotalAmount")),
                                   makeCell(18, QStringLiteral("VatAmount"))},
                                  {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("Code")),
                                   makeCell(1, QStringLiteral("@pseudo"))},
                                  {makeCell(1, QStringLiteral("Name"), true, false), nullptr, nullptr}}));
    Variant list;
    EXPECT_TRUE(h->Execute(QStringLiteral("getFieldsList"), list));
    EXPECT_EQ(list.toText(), QStringLiteral("TotalAmount,TotalAmountBase,TotalAmountRef,VatAmount,VatAmountRef,Code"));
    // Collecting the names switches the cell through its currency views, so the check makes sure
    // that the original expression has been restored.
    EXPECT_EQ(h->aCells(0, 1)->expr(), QStringLiteral("TotalAmount"));   // the cell's own view is back
}

TEST_F(HeaderTest, PostMsgComesBackToTheSheet)
{
    // The message does not arrive inside the call but through the event loop. The caller can
    // therefore finish its own work first, and a test has to let events run before it looks.
    const int32_t id = newPriceList(QStringLiteral("M1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    QList<int> events;
    QObject::connect(h.get(), &QELHeader::PostEvent, [&events](int m) { events << m; });
    h->PostMsg(3);
    EXPECT_TRUE(events.isEmpty());   // after the current event
    settle();
    EXPECT_EQ(events, QList<int>{3});
}

// ---------------------------------------------------------------- navigation

TEST_F(HeaderTest, NextAndPreviousCellSkipWhatMayNotBeEntered)
{
    // A When script that always says no; it closes the one cell of the layout that names it.
    scripts.insert(QStringLiteral("Never"), [] { return Variant(false); });
    const int32_t id = newPriceList(QStringLiteral("G1"));
    // Row 0: label, Code, Name (Skip); row 1: label, BeginDate (locked), EndDate (hidden), IsBruto (When Never);
    // row 2: label, WithoutPriceCut.
    auto h = makeHeader(
        dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
        layoutOf({{label(QStringLiteral("a")), makeCell(1, QStringLiteral("Code")),
                   makeCell(1, QStringLiteral("Name"), true, true, true), nullptr},
                  {label(QStringLiteral("b")), makeCell(1, QStringLiteral("BeginDate"), false),
                   makeCell(1, QStringLiteral("EndDate"), true, false),
                   makeCell(2, QStringLiteral("IsBruto"), true, true, false, false, QString(), QStringLiteral("Never"))},
                  {label(QStringLiteral("c")), makeCell(2, QStringLiteral("WithoutPriceCut")), nullptr, nullptr}}));
    // Writes a cell as "row,column" and a missing cell as a dash, so that the table below can use
    // plain texts.
    const auto at = [](const header::CellPtr& c) {
        return c ? QStringLiteral("%1,%2").arg(c->number(CellInfo::Row)).arg(c->number(CellInfo::Col)) : QStringLiteral("-");
    };
    // A search starts after the given position and excludes it. From (0,1) forward all the cells
    // of row 1 and the Skip cell drop out, which leaves (2,1).
    struct Move {
        bool forward;
        int row, col;
        const char* to;
    } moves[] = {
        {true, -5, 3, "0,1"},   // a negative row starts at the first cell
        {true, 0, 1, "2,1"},    // Skip, locked, hidden and a refusing When are passed over
        {false, 2, 1, "0,2"},   // backwards a Skip cell is taken
        {false, 0, 2, "0,1"},
        {false, 0, 1, "-"},
        {true, 2, 1, "-"},      // after the last enterable cell
    };
    for (const Move& m : moves)
        EXPECT_EQ(at(m.forward ? h->NextCell(m.row, m.col) : h->PrevCell(m.row, m.col)), QString::fromLatin1(m.to))
            << (m.forward ? "next " : "prev ") << m.row << "," << m.col;
    // First and last follow the same rules as the steps between them: the label in the corner does
    // not count as the first cell.
    EXPECT_EQ(at(h->FirstCell()), QStringLiteral("0,1"));
    EXPECT_EQ(at(h->LastCell()), QStringLiteral("2,1"));
    // A locked header walks over every shown value cell to read it, never labels.
    h->setEditable(false);
    EXPECT_EQ(at(h->NextCell(0, 1)), QStringLiteral("0,2"));
    EXPECT_EQ(at(h->NextCell(0, 2)), QStringLiteral("1,1"));
    EXPECT_EQ(at(h->NextCell(1, 1)), QStringLiteral("1,3"));
}

// ---------------------------------------------------------------- keys in the shown header

TEST_F(HeaderTest, EditingByKeysWritesTheRecord)
{
    // One pass through the form by keyboard alone: type, leave with Tab or Enter, be refused once,
    // correct the text, and run off the end. The database is read after the save at the end.
    const int32_t id = newPriceList(QStringLiteral("E1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    h->activateWindow();
    // The focus starts the selection of the first cell, but through an event, so the position can
    // be checked only after the events have run.
    h->view()->setFocus();
    settle();   // message 17 selects the first enterable cell
    ASSERT_EQ(h->currentRow(), 0);
    ASSERT_EQ(h->currentCol(), 1);
    int tabsOut = 0;
    QObject::connect(h.get(), &QELHeader::TabNext, [&tabsOut] { ++tabsOut; });
    typeInto(*h, QStringLiteral("E2"));
    // Tab stores the typed text and moves on in one step; the label in column 2 is passed over.
    QTest::keyClick(h->view()->openEditor(), Qt::Key_Tab);
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("E2"));
    EXPECT_EQ(h->currentCol(), 3);   // the date
    // Date typing: 1 and 5 complete the day; the rest of the date stays.
    typeInto(*h, QStringLiteral("15"));
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->text().startsWith(QStringLiteral("15."))) << editor->text().toStdString();
    // A refused text stays in its editor with the reason.
    const QString completed = editor->text();
    editor->setText(QStringLiteral("31.02.2025"));
    // The flag is set by hand, because setText clears it and an unmodified text would not be
    // checked as input.
    editor->setModified(true);
    QTest::keyClick(editor, Qt::Key_Tab);
    // The editor stays open and the position does not move, so the user sees the text that was
    // refused, with the reason as its tool tip.
    EXPECT_TRUE(h->view()->editorOpen());
    EXPECT_EQ(h->currentCol(), 3);
    EXPECT_FALSE(editor->toolTip().isEmpty());
    editor->setText(completed);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(h->shownText(0, 3), completed);
    EXPECT_EQ(h->currentRow(), 1);
    EXPECT_EQ(h->currentCol(), 1);
    typeInto(*h, QStringLiteral("Keyed"));
    QTest::keyClick(h->view()->openEditor(), Qt::Key_Return);   // Enter moves on like Tab
    EXPECT_EQ(h->shownText(1, 1), QStringLiteral("Keyed"));
    EXPECT_EQ(h->currentCol(), 3);
    // There is no further cell, so the header signals TabNext and leaves it to the window to move
    // the focus on.
    QTest::keyClick(h->view(), Qt::Key_Tab);   // past the last cell
    EXPECT_EQ(tabsOut, 1);
    ASSERT_TRUE(h->Update(false, false)) << h->statusText().toStdString();
    EXPECT_EQ(priceListValue(id, "Code"), QStringLiteral("E2"));
    EXPECT_EQ(priceListValue(id, "Name"), QStringLiteral("Keyed"));
    // The date is stored as a day number, so it is converted back before the day is compared. Only
    // the day was typed.
    const QDate stored = qel::dateTimeFromDate(priceListValue(id, "BeginDate").toDouble()).date();
    EXPECT_EQ(stored.day(), 15);
}

// The header as a window shows it: beside another control that would take
// the focus on a Tab the header let go.
class HeaderInWindow : public HeaderTest {
protected:
    void SetUp() override
    {
        HeaderTest::SetUp();
        // An assertion that fails in the base SetUp returns from that function only. Without this
        // check the lines below would work with a fixture that was not set up.
        if (HasFatalFailure())
            return;
        m_id = newPriceList(QStringLiteral("W1"));
        m_header = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(m_id)));
        // Places the header in a window next to another control, so that a Tab the header does not
        // handle has somewhere to go.
        m_host.hold(*m_header, QSize(720, 200));
        m_header->view()->setFocus();
        settle();
        QObject::connect(m_header.get(), &QELHeader::TabNext, [this] { ++m_tabsOut; });
        // The answer given to the program's message boxes, which the tests of refused texts bring
        // up.
        answer = 1;   // OK
    }
    void TearDown() override
    {
        // The header goes first, while the connection and the windows of the base fixture still
        // exist.
        m_header.reset();
        HeaderTest::TearDown();
    }
    // A key as the user presses it: to the widget with the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        settle();
    }
    // Text typed at the view: the first key opens the editor, the rest
    // reach the view before the editor has the focus, as fast typing does.
    void typeAtView(const QString& text)
    {
        QTest::keyClicks(m_header->view(), text);
    }
    // Clicks the middle of the cell's visible rectangle, so the cell must be in view.
    void click(int row, int col)
    {
        QTest::mouseClick(m_header->view()->viewport(), Qt::LeftButton, {},
                          m_header->view()->visualRect(m_header->view()->model()->index(row, col)).center());
    }
    // Null when no editor is open or when it is not a line edit, so callers test it before use.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(m_header->view()->openEditor()); }
    QString at() const { return QStringLiteral("%1,%2").arg(m_header->currentRow()).arg(m_header->currentCol()); }

    int32_t m_id = 0;
    // Declared before the header, so that the header is destroyed first.
    gridtest::WindowBeside m_host;
    std::unique_ptr<QELHeader> m_header;
    int m_tabsOut = 0;
};

TEST_F(HeaderInWindow, TabAndEnterWalkTheValueCellsInLayoutOrderAndBack)
{
    // Code (0,1), Valid from (0,3), Name (1,1), Gross (1,3); labels are passed.
    ASSERT_EQ(at(), QStringLiteral("0,1"));
    // One key press and the cell it must lead to. The steps run on one header, each from where the
    // last one ended, so a wrong step also upsets those after it.
    struct Step {
        const char* typed;   // typed at the cell first ("" none)
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    } steps[] = {
        {"", Qt::Key_Tab, Qt::NoModifier, "0,3"},
        {"15", Qt::Key_Return, Qt::NoModifier, "1,1"},   // an edited date moves on once, like any cell
        {"", Qt::Key_Backtab, Qt::ShiftModifier, "0,3"},
        {"", Qt::Key_Return, Qt::ShiftModifier, "0,1"},
        {"", Qt::Key_Return, Qt::NoModifier, "0,3"},
        {"", Qt::Key_Tab, Qt::NoModifier, "1,1"},
        {"Keyed", Qt::Key_Tab, Qt::NoModifier, "1,3"},
        {"", Qt::Key_Backtab, Qt::ShiftModifier, "1,1"},
        {"", Qt::Key_Return, Qt::NoModifier, "1,3"},
    };
    for (const Step& step : steps) {
        // Names the step in each failure inside the loop, which would otherwise all point to the
        // same line.
        SCOPED_TRACE(std::string(step.typed) + " then key " + std::to_string(step.key) + " to " + step.to);
        if (*step.typed)
            typeAtView(QString::fromLatin1(step.typed));
        press(step.key, step.modifiers);
        EXPECT_EQ(at(), QString::fromLatin1(step.to));
        // The focus may move between the view and its editor, but it must not leave the header
        // while there are cells to go to.
        EXPECT_TRUE(m_header->isAncestorOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(m_tabsOut, 0);
    // Past the last cell the host takes the focus on; the header stays put.
    press(Qt::Key_Tab);
    // One signal for one Tab, and the current cell does not wrap round to the first.
    EXPECT_EQ(m_tabsOut, 1);
    EXPECT_EQ(at(), QStringLiteral("1,3"));
    ASSERT_TRUE(m_header->Update(false, false)) << m_header->statusText().toStdString();
    EXPECT_EQ(priceListValue(m_id, "Name"), QStringLiteral("Keyed"));
    EXPECT_EQ(qel::dateTimeFromDate(priceListValue(m_id, "BeginDate").toDouble()).date().day(), 15);
}

// The view has to pass on keys that arrive before the editor has the focus. Two situations are
// tried: a second click on the current cell, and a first click on another one.
TEST_F(HeaderInWindow, KeysTypedRightAfterAClickReachTheEditor)
{
    // A click on the cell that is current already opens its editor at
    // once: nothing typed at once is lost.
    click(1, 1);
    // Lets the first click finish, so that the next one really falls on a cell that is already
    // current.
    settle();
    ASSERT_EQ(at(), QStringLiteral("1,1"));
    click(1, 1);
    typeAtView(QStringLiteral("Quick"));
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), QStringLiteral("Quick"));
    press(Qt::Key_Return);
    EXPECT_EQ(m_header->shownText(1, 1), QStringLiteral("Quick"));
    // A click on another cell, and typing at once.
    click(0, 1);
    typeAtView(QStringLiteral("C9"));
    ASSERT_TRUE(editor());
    // Both letters are there and have replaced the old code: the first opened the editor, and the
    // second was not lost on the way.
    EXPECT_EQ(editor()->text(), QStringLiteral("C9"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(m_header->Update(false, false)) << m_header->statusText().toStdString();
    EXPECT_EQ(priceListValue(m_id, "Name"), QStringLiteral("Quick"));
    EXPECT_EQ(priceListValue(m_id, "Code"), QStringLiteral("C9"));
}

TEST_F(HeaderInWindow, KeysTypedWhileTheEditorOpensReachItInTheirOrder)
{
    // The Name cell's When script runs while the editor opens; the user goes
    // on typing meanwhile (the keys reach the view before the editor is there).
    bool typing = false;
    // The script is set on the cell of the running header, so it takes effect at the next attempt
    // to enter the cell.
    m_header->aCells(1, 1)->setSlot(CellInfo::When, Variant(QStringLiteral("TypedMeanwhile")));
    scripts.insert(QStringLiteral("TypedMeanwhile"), [this, &typing] {
        // std::exchange reads the flag and clears it in one step, so the keys are typed once even
        // if the script runs again.
        if (std::exchange(typing, false))
            QTest::keyClicks(m_header->view(), QStringLiteral("ate"));
        return Variant(true);
    });
    click(1, 1);
    settle();
    ASSERT_EQ(at(), QStringLiteral("1,1"));
    // Selecting the cell did not open an editor. The L below is therefore the key that starts the
    // opening.
    ASSERT_FALSE(editor());
    typing = true;
    QTest::keyClick(m_header->view(), 'L');
    ASSERT_TRUE(editor());
    // The L comes first although "ate" was typed while it was still being handled; keys that
    // arrive meanwhile have to queue behind it.
    EXPECT_EQ(editor()->text(), QStringLiteral("Late"));
    press(Qt::Key_Return);
    EXPECT_EQ(m_header->shownText(1, 1), QStringLiteral("Late"));
}

TEST_F(HeaderInWindow, CtrlAInTheDateEditorSelectsTheWholeDateAndKeepsIt)
{
    // A date editor keeps a complete date of ten characters while digits are typed over it, so
    // Ctrl+A must neither be taken for input nor shorten the text.
    click(0, 3);
    typeAtView(QStringLiteral("1"));
    ASSERT_TRUE(editor());
    const QString typed = editor()->text();
    // One typed digit has replaced one character; the rest of the stored date is still there.
    ASSERT_EQ(typed.size(), 10);
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(editor());
    EXPECT_EQ(editor()->text(), typed);
    EXPECT_EQ(editor()->selectedText(), typed);
    // The next digit overtypes the selected date, as after a click.
    QTest::keyClicks(editor(), QStringLiteral("2"));
    EXPECT_TRUE(editor()->text().startsWith(QLatin1Char('2'))) << editor()->text().toStdString();
    EXPECT_EQ(editor()->text().size(), 10);
}

TEST_F(HeaderInWindow, ARefusedTextStaysWithAMessageNamingTheFieldUntilCorrectedOrCancelled)
{
    // Both forms are kept, the stored number and the shown text, because the database and the cell
    // are checked separately after Esc.
    const QString stored = priceListValue(m_id, "BeginDate");
    const QString shown = m_header->shownText(0, 3);
    click(0, 3);
    // Typing the eight digits is enough; the points between day, month and year are already in the
    // editor.
    typeAtView(QStringLiteral("31022025"));
    ASSERT_TRUE(editor());
    ASSERT_EQ(editor()->text(), QStringLiteral("31.02.2025"));   // no such day

    // Enter, Tab, F4, a click on another cell and the save's check: each is
    // told why, as the program's message naming the field; the text stays.
    const auto refused = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(editor());
        EXPECT_EQ(editor()->text(), QStringLiteral("31.02.2025"));
        EXPECT_EQ(at(), QStringLiteral("0,3"));
        EXPECT_EQ(QApplication::focusWidget(), editor());
        ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
        // The message names the field by its label and not by its name in the table, and gives the
        // expected date pattern.
        EXPECT_TRUE(prompts.front().contains(QStringLiteral("\"Valid from\""))) << prompts.front().toStdString();
        EXPECT_TRUE(prompts.front().contains(QStringLiteral("dd.mm.yyyy"))) << prompts.front().toStdString();
        prompts.clear();
    };
    int picked = 0;
    // Counts how often the date dialog would have opened; the answer false stands for cancelling
    // it.
    m_header->pickDate = [&picked](QDate&) {
        ++picked;
        return false;
    };
    press(Qt::Key_Return);
    refused("Enter");
    press(Qt::Key_Tab);
    refused("Tab");
    press(Qt::Key_F4);
    refused("F4");
    EXPECT_EQ(picked, 0);   // the date button waits for the correction
    click(1, 1);
    settle();
    refused("a click on another cell");
    // Even the mere check before a save has to look at the text in the open editor, otherwise a
    // save could go ahead without it.
    EXPECT_FALSE(m_header->Update(true, false));
    refused("the save");
    EXPECT_EQ(priceListValue(m_id, "BeginDate"), stored);

    // Esc cancels: the cell shows its value again, nothing was written.
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_header->view()->editorOpen());
    EXPECT_EQ(m_header->shownText(0, 3), shown);
    EXPECT_EQ(priceListValue(m_id, "BeginDate"), stored);
    EXPECT_TRUE(prompts.isEmpty());

    // Corrected, the text goes.
    click(0, 3);
    typeAtView(QStringLiteral("31022025"));
    ASSERT_TRUE(editor());
    // The same digits as before with another day. The whole text is selected first, so that typing
    // begins at the day again.
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("28022025"));
    press(Qt::Key_Return);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(at(), QStringLiteral("1,1"));
    ASSERT_TRUE(m_header->Update(false, false)) << m_header->statusText().toStdString();
    EXPECT_EQ(qel::dateTimeFromDate(priceListValue(m_id, "BeginDate").toDouble()).date(), QDate(2025, 2, 28));
}

TEST_F(HeaderInWindow, APastedTextThatIsNoDateIsRefusedNeverReadAsAnotherDate)
{
    // Reading something useful out of such a text would store a date nobody meant. The stored
    // value is compared at the end, after all four texts.
    const QString stored = priceListValue(m_id, "BeginDate");
    // The first ends in a number that could pass for a year, and the next two have a year of three
    // digits or one that starts with zeros. The last has no digits at all.
    for (const char* text : {"Nordic 26", "14.12.026", "14.12.0026", "Meadow Supply"}) {
        SCOPED_TRACE(text);
        click(0, 3);
        typeAtView(QStringLiteral("1"));
        ASSERT_TRUE(editor());
        // The text goes through the clipboard because typing would pass the editor's handling of
        // single digits, while pasting puts it in as a whole.
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        editor()->selectAll();
        press(Qt::Key_V, Qt::ControlModifier);
        // The pasted text has to appear unchanged; it is judged when the user leaves the cell, not
        // while it is put in.
        ASSERT_EQ(editor()->text(), QString::fromLatin1(text));
        press(Qt::Key_Return);
        ASSERT_TRUE(editor());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_TRUE(prompts.front().contains(QStringLiteral("dd.mm.yyyy"))) << prompts.front().toStdString();
        prompts.clear();
        // Leaves the cell as it was, so that each text starts from the stored date.
        press(Qt::Key_Escape);
    }
    EXPECT_EQ(priceListValue(m_id, "BeginDate"), stored);
}

TEST_F(HeaderTest, CtrlDInTheCodeCellOfARegisterProposesTheNextFreeCode)
{
    // Two codes with the same beginning and following numbers. Counting up from the record's own
    // PL0007 meets the used PL0008, so the first free code is PL0009.
    const int32_t id = newPriceList(QStringLiteral("PL0007"));
    newPriceList(QStringLiteral("PL0008"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    h->CellSelect(0, 1);
    QTest::keyClick(h->view(), Qt::Key_D, Qt::ControlModifier);
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("PL0009"));
    // The whole proposal is selected, so typing replaces it and Enter accepts it.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("PL0009"));
    // In the open editor the typed code counts.
    editor->setText(QStringLiteral("PL0003"));
    QTest::keyClick(editor, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("PL0004"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(h->headData()->Data()->Field(QStringLiteral("Code")).toText(), QStringLiteral("PL0004"));
    // Another cell is left alone.
    h->CellSelect(1, 1);
    // The current cell shows the name and not the code, so there is nothing to propose and the
    // answer is false.
    EXPECT_FALSE(h->proposeNextCode(nullptr));
}

TEST_F(HeaderTest, FilterBySelectionBuildsTheConditionOfTheCellOrItsSelection)
{
    // The apostrophe in the code shows whether the condition quotes its values.
    const int32_t id = newPriceList(QStringLiteral("O'Tallinn"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    h->CellSelect(0, 1);
    // The parameter is used both ways: the table alias goes in and the finished condition comes
    // out.
    Variant alias(QStringLiteral("A"));
    ASSERT_TRUE(h->Execute(QStringLiteral("getFilterBySel"), alias));
    EXPECT_EQ(alias.toText(), QStringLiteral("(A.Code = 'O''Tallinn')"));
    // A selection in the editor: begins with, ends with, contains; typed wildcards stay literal.
    ASSERT_TRUE(h->view()->editCell(h->view()->currentIndex()));
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    // Where the selection lies in "O'Tallinn" decides the condition. From 0 over 4 characters
    // "O'Ta" begins the text, from 6 over 3 "inn" ends it, and from 3 over 2 "al" stands in the
    // middle and gets a star on both sides.
    const struct {
        int start, length;
        const char* condition;
    } cases[] = {{0, 4, "(Code Like 'O''Ta*')"}, {6, 3, "(Code Like '*inn')"}, {3, 2, "(Code Like '*al*')"}};
    for (const auto& c : cases) {
        editor->setSelection(c.start, c.length);
        EXPECT_EQ(h->FilterBySel(QString()), QLatin1String(c.condition)) << c.start;
    }
    h->view()->closeCellEditor(false);
    // A given cell and value: the whole value; an empty name: empty or null; a label: nothing.
    EXPECT_EQ(h->FilterBySel(QString(), h->aCells(1, 1), QString()),
              QStringLiteral("((Name = '') OR (Name Is Null))"));
    // The shown word "Yes" is turned back into the value True, as the field holds no text.
    EXPECT_EQ(h->FilterBySel(QString(), h->aCells(1, 3), QStringLiteral("Yes")), QStringLiteral("(IsBruto = True)"));
    EXPECT_EQ(h->FilterBySel(QString(), h->aCells(0, 0), QStringLiteral("Code")), QString());
    // A whole value is compared with =, so the percent sign needs no special treatment.
    EXPECT_EQ(h->FilterBySel(QString(), h->aCells(0, 1), QStringLiteral("50%")), QStringLiteral("(Code = '50%')"));
}

TEST_F(HeaderTest, TheDateButtonAndTheMemoEditorWriteTheCell)
{
    const int32_t id = newPriceList(QStringLiteral("P1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    ASSERT_TRUE(h->hasButton(0, 3));
    EXPECT_FALSE(h->hasButton(0, 1));
    QDate offered;
    // The date goes in as the one to start from and comes out as the one chosen; the result tells
    // OK from cancel.
    h->pickDate = [&offered](QDate& d) {
        offered = d;
        d = QDate(2026, 2, 1);
        return true;
    };
    h->buttonClick(0, 3);
    // The dialog was offered the date the cell holds, which the helper wrote as day number 45000.
    EXPECT_EQ(offered, QDate(2023, 3, 15));
    EXPECT_EQ(h->shownText(0, 3), QStringLiteral("01.02.2026"));
    h->pickDate = [](QDate&) { return false; };   // cancelled
    // Cancelled this time, so the date from the first choice has to remain.
    h->buttonClick(0, 3);
    EXPECT_EQ(h->shownText(0, 3), QStringLiteral("01.02.2026"));
    h->setEditable(false);   // a locked document's date cell has no button
    EXPECT_FALSE(h->hasButton(0, 3));
    // The lock was set just for the check of the button and is taken off again before the save.
    h->setEditable(true);
    ASSERT_TRUE(h->Update(false, false));
    EXPECT_EQ(priceListValue(id, "BeginDate"), QStringLiteral("46054"));   // 01.02.2026
}

TEST_F(HeaderTest, ALongMemoShowsThePlaceholderAndKeepsTheWholeText)
{
    // A cell of type 10 over the Name field opens the memo editor by its button, although the
    // field itself is an ordinary text.
    const int32_t id = newPriceList(QStringLiteral("X1"));
    auto memo = makeCell(10, QStringLiteral("Name"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Memo")), memo}}));
    ASSERT_TRUE(h->hasButton(0, 1));
    // 120 + 2 + 100 = 222 characters, within the 255 that Name can hold. The line break stays in a
    // memo, while a plain text cell turns it into a blank.
    const QString text = QString(120, QLatin1Char('w')) + QStringLiteral("\r\n") + QString(100, QLatin1Char('v'));
    QString seen;
    h->editMemo = [&](QString& t, const QString&, bool locked, bool) {
        seen = t;
        EXPECT_FALSE(locked);
        t = text;
        return true;
    };
    h->buttonClick(0, 1);
    EXPECT_EQ(seen, QStringLiteral("Spring list"));
    EXPECT_EQ(h->shownText(0, 1), text);
    // Locked documents open the editor read-only and write nothing.
    h->setEditable(false);
    h->editMemo = [&](QString& t, const QString&, bool locked, bool) {
        EXPECT_TRUE(locked);
        t = QStringLiteral("changed");
        return true;
    };
    h->buttonClick(0, 1);
    EXPECT_EQ(h->shownText(0, 1), text);
}

// The memo button and the field description open the program's memo
// editor over their cell, titled with the field's caption (its label), not
// the field's name; OK writes the memo.
TEST_F(HeaderTest, TheMemoEditorOpensOverItsCellUnderTheFieldsCaption)
{
    // Here the program's own memo window is opened and not the editMemo hook, to see its title and
    // position.
    const int32_t id = newPriceList(QStringLiteral("M1"));
    auto memo = makeCell(10, QStringLiteral("Name"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Comments:")), memo}}));
    h->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(h->hasButton(0, 1));
    // Taken before the editor opens, so that the position is the cell's own and cannot be
    // influenced by the window.
    const QPoint cellCorner = h->cellOnScreen(0, 1).topLeft();
    gridtest::MemoSeen seen;
    // Prepared before the click, because the click does not return until the memo window has been
    // closed.
    gridtest::answerMemoEditor(QStringLiteral("A memo"), seen);
    h->buttonClick(0, 1);
    // The caption comes from the label beside the cell, without its colon.
    EXPECT_EQ(seen.title, QStringLiteral("Comments"));
    EXPECT_EQ(seen.frameCorner, cellCorner);
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("A memo"));

    gridtest::answerMemoEditor(QStringLiteral("What the list says"), seen);
    // The same window serves the description of the field. Its title has a word in front of the
    // caption, and its text goes into the layout cell and not into the record.
    EXPECT_TRUE(h->EditFieldDescription(memo));
    EXPECT_EQ(seen.title, UIStrings::GetUIString(header::textid::DescriptionFor) + QStringLiteral("Comments"));
    EXPECT_EQ(seen.frameCorner, cellCorner);
    EXPECT_EQ(memo->text(CellInfo::Description), QStringLiteral("What the list says"));
}

// ---------------------------------------------------------------- a demo form

// The demo invoice's header in every look: each label within its column;
// the labels and the demo's data in the look's language, as a window
// relabels its layout.
class HeaderLook : public qeltest::look::LookOf<HeaderTest> {
protected:
    // The demo data is made in the language of the look under test, so that data and labels match
    // in the picture.
    int demoLanguage() const override { return GetParam().language; }
};

TEST_P(HeaderLook, TheDemoInvoiceHeader)
{
    // This header comes from a form of the demo database and not from cells written in the test,
    // so the layout has the size and the labels of a real one.
    const auto ds = sheetFormLayout(QStringLiteral("QELSDInvoiceDoc"));
    ASSERT_TRUE(ds);
    SDObjectPtr data = dataObject(QStringLiteral("SDInvoice"), QString(), QStringLiteral("ID"));
    ASSERT_GT(data->Data()->RecordCount(), 0);
    auto h = makeHeader(data, ds);
    Variant language(GetParam().language);
    // The layout is relabelled after it was loaded, as the language is no part of loading it.
    h->Execute(QStringLiteral("setLanguage"), language);
    h->resize(940, 200);
    settle();
    // Counts the value cells that show something, labels left out. An empty form would pass the
    // check of the labels, but its picture would be worthless.
    int filled = 0;
    for (int r = 0; r < h->displayRows(); ++r)
        for (int c = 0; c < h->ColumnsNr(); ++c)
            if (const auto cell = h->aCells(r, c); cell && cell->type() != 0 && !h->shownText(r, c).isEmpty())
                ++filled;
    EXPECT_GE(filled, 8);
    // Every label fits its column, also after the font grew.
    const auto labelsFit = [&h](const char* when) {
        // Read at each call, because the lambda runs a second time after the font has grown and
        // needs the new measures.
        const QFontMetrics fm(h->view()->font());
        for (int r = 0; r < h->displayRows(); ++r)
            for (int c = 0; c < h->ColumnsNr(); ++c)
                if (const auto cell = h->aCells(r, c); cell && cell->type() == 0) {
                    // Four pixels are added to the width of the text for the margins of the cell.
                    EXPECT_LE(fm.horizontalAdvance(h->shownText(r, c)) + 4, h->view()->columnWidth(c))
                        << when << " " << r << "," << c << ": " << h->shownText(r, c).toStdString();
                }
    };
    labelsFit("at the start");
    look(h.get(), QStringLiteral("header-sdinvoice"));
    // The second picture shows the locked state, with a value cell selected.
    h->setEditable(false);
    h->CellSelect(0, 1);
    look(h.get(), QStringLiteral("header-sdinvoice-locked"));
    QFont larger = h->font();
    // The column widths are weights of the available space, so a larger font can outgrow them
    // unless the header takes the labels into account.
    larger.setPointSize(larger.pointSize() + 3);
    h->setFont(larger);
    settle();
    labelsFit("after the font grew");
}

QEL_LOOK_TEST_SUITE(HeaderLook);


// ---------------------------------------------------------------- the form's scripts

// The container of the header: records the notices it gets.
class NoticeContainer : public IQELDoc {
public:
    // Keeps the notices in the order they come and answers that each was handled.
    bool ICallBack(IQELDoc*, const QString& notice) override
    {
        notices << notice;
        return true;
    }
    QStringList notices;
};

TEST_F(HeaderTest, AFormScriptSeesItsCellVetoesEnteringItAndDrivesTheHeader)
{
    // The window's scripts run in the Basic engine over the form's script text.
    scripting::ScriptMan::install();
    // Takes the hook away when the test ends, also when an assertion leaves the test early;
    // otherwise later tests would run their scripts in this engine.
    struct Unhook {
        ~Unhook() { dataHooks().newScriptManager = nullptr; }
    } unhook;
    // Each function serves one step below. NameWhen and GrossWhen note what they see in a variable
    // that LastSeen returns, CodeValid allows four characters, AsChoice changes the edit kind, and
    // Rename changes the data and then sends three requests to the header.
    const QString script = QStringLiteral(
        "Dim seen\n"
        "Function NameWhen()\n"
        "  seen = Doc.CurrentCell.Expr & \"|\" & Doc.Text & \"|\" & Doc.EditKind & \"|\" & Doc.Value\n"
        "  NameWhen = DocData.Field(\"Code\") <> \"FROZEN\"\n"
        "End Function\n"
        "Function CodeValid()\n"
        "  CodeValid = Len(DocData.Field(\"Code\")) <= 4\n"
        "End Function\n"
        "Function GrossWhen()\n"
        "  seen = Doc.Text & \"|\" & Doc.Value\n"
        "  GrossWhen = True\n"
        "End Function\n"
        "Function AsChoice()\n"
        "  If DocData.Field(\"Code\") = \"CHOICE\" Then Doc.EditKind = 8\n"
        "  AsChoice = True\n"
        "End Function\n"
        "Function LastSeen()\n"
        "  LastSeen = seen\n"
        "End Function\n"
        "Function Rename()\n"
        "  DocData.Field(\"Name\") = \"Renamed\"\n"
        "  Doc.RefreshHeader \"name\"\n"
        "  Doc.DataChanged\n"
        "  Rename = Doc.ReloadSheet(12)\n"
        "End Function\n");
    // The script is stored as a form record, since the window reads its script text from the
    // form's data.
    const int32_t form = m_admin->QELConnect()->insertRow(QStringLiteral("QELForms"),
                                                          {QStringLiteral("Name"), QStringLiteral("Script")},
                                                          {Variant(QStringLiteral("Price lists")), Variant(script)});
    const int32_t id = newPriceList(QStringLiteral("S1"));
    SDObjectPtr data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id));
    // The order is fixed: the window gets its form, its data and its script owner before
    // docInitScript builds the script engine from them.
    DocObjectPtr window = QELDocObject::create();
    window->setServerID(1);
    window->FormOB = dataObject(QStringLiteral("QELForms"), QStringLiteral("ID=") + QString::number(form));
    window->setDataOB(data);
    window->setScriptOB(window);
    docInitScript(*window, nullptr);
    ASSERT_TRUE(window->scripts());

    auto code = makeCell(1, QStringLiteral("Code"));
    code->setSlot(CellInfo::Valid, Variant(QStringLiteral("CodeValid")));
    auto name = makeCell(1, QStringLiteral("Name"));
    name->setSlot(CellInfo::When, Variant(QStringLiteral("NameWhen")));
    auto gross = makeCell(2, QStringLiteral("IsBruto"));
    gross->setSlot(CellInfo::When, Variant(QStringLiteral("GrossWhen")));
    auto plain = makeCell(1, QStringLiteral("WithoutPriceCut"));
    plain->setSlot(CellInfo::Script, Variant(QStringLiteral("AsChoice")));
    // This cell is also marked for Refresh, while the other three keep the default.
    plain->setSlot(CellInfo::Refresh, Variant(true));
    auto h = makeHeader(data, layoutOf({{label(QStringLiteral("Code")), code},
                                        {label(QStringLiteral("Name")), name},
                                        {label(QStringLiteral("Gross")), gross},
                                        {label(QStringLiteral("No cut")), plain}}));
    NoticeContainer container;
    h->SetContainer(&container);
    // The header gets the window as the place where its scripts run. The second Init that follows
    // connects it to the requests those scripts send.
    h->DocOB()->setScriptOB(window);
    ASSERT_TRUE(h->Init(data, Variant()));   // takes the scripts' requests
    // Calls a function of the form's script directly, without a cell, so that the test can read
    // variables and start requests.
    const auto run = [&](const char* handler) {
        ScriptCall call;
        call.name = QLatin1String(handler);
        return docEvaluateScript(*window, call);
    };

    // The When script sees the cell it runs for and lets it be entered.
    EXPECT_TRUE(h->beginCellEdit(1, 1));
    // The script saw the expression, the shown text, the edit kind and the value. They are those
    // of the cell being entered, though no cell was selected by the test before.
    EXPECT_EQ(run("LastSeen").toText(), QStringLiteral("Name|Spring list|1|Spring list"));
    EXPECT_TRUE(h->beginCellEdit(2, 1));
    // Text and value differ here: the cell shows "No", while the script gets the Boolean.
    EXPECT_EQ(run("LastSeen").toText(), QStringLiteral("No|False"));

    // The Valid script marks a code too long; the value is kept, shown invalid.
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("FROZEN")));
    EXPECT_FALSE(h->headData()->Field(QStringLiteral("@valid@0@1")).toBool());
    EXPECT_EQ(h->backgroundAt(0, 1), cellstyle::fromWinColor(cellstyle::CellStyles::program().errorColor()));
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("S2")));
    EXPECT_TRUE(h->headData()->Field(QStringLiteral("@valid@0@1")).toBool());

    // The When script vetoes: a frozen code keeps the name cell closed, and
    // moving forward passes over it.
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("FROZEN")));
    EXPECT_FALSE(h->beginCellEdit(1, 1));
    // From the code cell the next one would be Name at (1,1). It is closed, so the search goes on
    // to the yes/no cell below.
    const auto next = h->NextCell(0, 1);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->expr(), QStringLiteral("IsBruto"));

    // A cell's Script on entering it may give the cell another edit kind.
    EXPECT_TRUE(h->beginCellEdit(3, 1));
    // The code is not CHOICE yet, so the script left the edit kind alone. This is the comparison
    // for the check after the next commit.
    EXPECT_EQ(h->aCells(3, 1)->editKind(), celltype::Data);
    // Too long for the Valid script as well, but the value is kept and the script of the last cell
    // can read it.
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("CHOICE")));
    EXPECT_TRUE(h->beginCellEdit(3, 1));
    EXPECT_EQ(h->aCells(3, 1)->editKind(), celltype::Select);

    // A script's requests reach the header: its cells reload, the container hears of it.
    container.notices.clear();
    EXPECT_TRUE(run("Rename").toBool());
    EXPECT_EQ(h->shownText(1, 1), QStringLiteral("Renamed"));
    // RefreshHeader shows in the cell's new text, and the other two requests arrive as notices in
    // the order the script sent them, the sheet number attached to the second.
    EXPECT_EQ(container.notices,
              QStringList({QStringLiteral("HeaderDataChanged"), QStringLiteral("ReloadSheet:12")}));

    // Cleaned up, the header answers no more.
    h->Cleanup();
    EXPECT_TRUE(window->scriptEvents().empty());
    window->Cleanup();
}

// ---------------------------------------------------------------- the layout script and AddFirst

// A layout script's host: keeps the objects it is given and answers "GenHeader".
class LayoutHost : public Object {
public:
    QStringList calls;
    ObjectPtr header;
    QString typeName() const override { return QStringLiteral("LayoutHost"); }

protected:
    const MemberTable* memberTable() const override
    {
        // One table serves all objects of this class. It is built at the first call, and each
        // entry gets the object it is called on as its first argument.
        static const MemberTable table(
            QStringLiteral("LayoutHost"),
            {{QStringLiteral("AddExtension"), nullptr, nullptr,
              [](Object& o, Args& a) -> Variant {
                  auto& host = static_cast<LayoutHost&>(o);
                  host.calls << QStringLiteral("AddExtension ") + a.at(0).toText();
                  // Keeps the header's script object, so that the test can hand it to a real
                  // script engine later on.
                  host.header = a.at(1).toObject();
                  return Variant();
              }},
             {QStringLiteral("Execute"), nullptr, nullptr, [](Object& o, Args& a) -> Variant {
                  static_cast<LayoutHost&>(o).calls << QStringLiteral("Execute ") + a.at(0).toText();
                  // The returned text has to arrive in the parameter of the command that started
                  // the script.
                  return Variant(QStringLiteral("header layout"));
              }}});
        return &table;
    }
};

TEST_F(HeaderTest, TheLayoutScriptGetsTheHeaderAndAddFirstWritesANewRecordAtOnce)
{
    const int32_t id = newPriceList(QStringLiteral("LS1"));
    auto h = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    auto host = std::make_shared<LayoutHost>();
    // Goes in as the host object and comes back as the generated text, so the same variable is
    // read after the second command.
    Variant param{ObjectPtr(host)};
    ASSERT_TRUE(h->Execute(QStringLiteral("InitLayoutScript"), param));
    ASSERT_TRUE(h->Execute(QStringLiteral("ExecuteLayoutScript"), param));
    EXPECT_EQ(param.toText(), QStringLiteral("header layout"));
    EXPECT_EQ(host->calls, QStringList({QStringLiteral("AddExtension -QELHead."), QStringLiteral("Execute GenHeader")}));
    Variant nothing;
    // Without a host there is nothing to give the header to, and the command answers false.
    EXPECT_FALSE(h->Execute(QStringLiteral("InitLayoutScript"), nothing));

    // A Basic layout script reads and steers the header through the object it was given.
    auto engine = basic::Engine::create();
    // The name starts with a minus sign when it is registered, while scripts write it without one.
    engine->addExtension(QStringLiteral("-QELHead."), host->header);
    // The script reaches cells as well as plain properties: four columns, and Name at (1,1).
    const auto read = engine->evaluate(QStringLiteral("QELHead.ColumnsNr & \"|\" & QELHead.aCells(1, 1).Expr"));
    ASSERT_TRUE(read) << engine->errorMessage().toStdString();
    EXPECT_EQ(read->toText(), QStringLiteral("4|Name"));
    engine->setCode(QStringLiteral("Sub Main()\n  QELHead.Editable = False\nEnd Sub\n"));
    ASSERT_TRUE(engine->run()) << engine->errorMessage().toStdString();
    EXPECT_FALSE(h->Editable());
    // Only the header goes. Its script object is still held by the host and by the engine, so it
    // has to notice by itself that there is nothing behind it any more.
    h.reset();
    // The header gone, its object says so instead of reaching it.
    EXPECT_FALSE(engine->evaluate(QStringLiteral("QELHead.ColumnsNr")));
    // Error 91 is Basic's "object variable not set", which a script can handle like any other
    // error.
    EXPECT_EQ(engine->errorNumber(), 91);
    engine->close();

    // AddFirst: the new record is in the table at once and then edited as a new one.
    auto first = priceListHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)));
    const int before = dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt();
    Variant none;
    ASSERT_TRUE(first->Execute(QStringLiteral("AddFirst"), none));
    // The row exists before anything has been typed, while the header still treats the record as a
    // new one.
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt(), before + 1);
    EXPECT_TRUE(first->DocOB()->isAddNew);
    EXPECT_EQ(first->shownText(0, 1), QString());
    ASSERT_TRUE(first->commitCellText(0, 1, QStringLiteral("AF1")));
    ASSERT_TRUE(first->Update(false, false)) << first->statusText().toStdString();
    // The count does not rise again: the save fills the row that AddFirst had written and adds no
    // second one.
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList")).toInt(), before + 1);
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GRPriceList WHERE Code='AF1'")), QStringLiteral("1"));
}

// ---------------------------------------------------------------- the look-up store

TEST_F(HeaderTest, LookUpRowsAreReadAgainOnlyWhenStaleAndLeaveArchivedRowsOut)
{
    // A reference to a global flag, not a copy. Its old value is kept and put back at the end, so
    // that other tests find it as it was.
    bool& archiveChanged = FormInfo::archiveSettingsStale();
    const bool wasChanged = archiveChanged;
    archiveChanged = false;
    const int32_t id = newPriceList(QStringLiteral("LK1"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), makeCell(6, QStringLiteral("GRCurrency.Code"))}}));
    // Opens the list, counts its rows and closes it again; -1 means that no list was created.
    // Closing it matters, since each call should be a new opening.
    const auto rowsShown = [&] {
        EXPECT_TRUE(h->OpenDropDown(0, 1));
        const int n = h->dropDown() ? h->dropDown()->model().rowCount() : -1;
        if (h->dropDown())
            h->dropDown()->hide();
        return n;
    };
    const int rows = rowsShown();
    ASSERT_GT(rows, 0);
    const auto connection = m_admin->QELConnect();
    // Written straight to the table, so nothing tells the header about the new row.
    const int32_t added = connection->insertRow(QStringLiteral("GRCurrency"), {QStringLiteral("Code")},
                                                {Variant(QStringLiteral("ZZT"))});
    struct Step {
        const char* what;
        std::function<void()> change;
        int expected;
    };
    // The steps build on each other, and expected is the count after all changes so far. A change
    // in the table alone does not alter the count; it shows after the table is reported as saved
    // or the archive options are marked as changed.
    const Step steps[] = {
        {"a row added behind the program's back: the list is kept", [] {}, rows},
        {"the table saved in another window: read again",
         [] { QELRefreshHandler::Update(QStringLiteral("GRCurrency")); }, rows + 1},
        {"opened again without a save: kept", [] {}, rows + 1},
        {"the row archived and saved: left out",
         [&] {
             connection->updateRow(QStringLiteral("GRCurrency"), added, {QStringLiteral("record_state")},
                                   {Variant(QStringLiteral("A"))});
             QELRefreshHandler::Update(QStringLiteral("GRCurrency"));
         },
         rows},
        {"taken out of the archive without a save: kept as it was",
         [&] {
             connection->updateRow(QStringLiteral("GRCurrency"), added, {QStringLiteral("record_state")},
                                   {Variant::null()});
         },
         rows},
        {"the archive options changed: read again", [&] { archiveChanged = true; }, rows + 1},
    };
    for (const Step& step : steps) {
        // Staleness is decided by comparing times, so two steps within the same tick could not be
        // told apart.
        QTest::qWait(2);   // the refresh handler's clock moves on
        step.change();
        EXPECT_EQ(rowsShown(), step.expected) << step.what;
    }
    // A cell marked Refresh reads its list at every loading of the record.
    archiveChanged = false;
    h->aCells(0, 1)->setSlot(CellInfo::Refresh, Variant(true));
    // The row is archived without a report of a save. The list therefore still counts it until the
    // record is loaded again.
    connection->updateRow(QStringLiteral("GRCurrency"), added, {QStringLiteral("record_state")},
                          {Variant(QStringLiteral("A"))});
    EXPECT_EQ(rowsShown(), rows + 1);
    // Loads the record again, which for a cell marked Refresh also reads its list.
    h->RefreshData();
    EXPECT_EQ(rowsShown(), rows);
    archiveChanged = wasChanged;
}

// ---------------------------------------------------------------- keys

// The file dialogs of the header, answered and recorded.
using gridtest::RecordingDialogs;

TEST_F(HeaderTest, ShiftF4OpensFileAndFolderCellsOnlyAsDocumentsAfterTheUserAgreed)
{
    // Created below the fixture's own path, so the files do not touch the user's documents.
    const QString dir = path(QStringLiteral("docs"));
    QDir().mkpath(dir + QStringLiteral("/offers"));
    // Empty files are enough; it is their names and their existence that decide.
    for (const char* name : {"offer.pdf", "run.sh"}) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const int32_t id = newPriceList(QStringLiteral("SF1"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("File")), makeCell(15, QStringLiteral("Name")),
                                   label(QStringLiteral("Folder")), makeCell(22, QStringLiteral("Code"))}}));
    RecordingDialogs dialogs;
    h->setCellDialogs(&dialogs);
    // Names without a full path are looked up below this folder.
    h->DocumentsFolder = dir;
    // The log holds what the dialogs were asked, in order: a confirmation, an opening or a
    // refusal. The field agree is the user's answer to the confirmation.
    struct Case {
        int col;
        const char* text;
        bool agree;
        QStringList log;
    };
    const QString pdf = QDir(dir).absoluteFilePath(QStringLiteral("offer.pdf"));
    const QString folder = QDir(dir).absoluteFilePath(QStringLiteral("offers"));
    // A document that exists is opened after the user agrees, and is left alone otherwise. A
    // script file, a missing file and a file address are refused without a question, while a web
    // address in a file cell opens directly. A folder cell takes its text as a folder name only,
    // so a web address there is looked for on the disk and refused.
    const Case cases[] = {
        {1, "offer.pdf", true, {QStringLiteral("confirm ") + pdf, QStringLiteral("open ") + QUrl::fromLocalFile(pdf).toString()}},
        {1, "offer.pdf", false, {QStringLiteral("confirm ") + pdf}},
        {1, "run.sh", true, {QStringLiteral("refuse ") + UIStrings::GetUIString(589).arg(QStringLiteral("run.sh"))}},
        {1, "drafts/missing.pdf", true,
         {QStringLiteral("refuse ") + UIStrings::GetUIString(589).arg(QStringLiteral("drafts/missing.pdf"))}},
        {1, "https://example.com/a", true, {QStringLiteral("open https://example.com/a")}},
        {1, "file:///etc/passwd", true,
         {QStringLiteral("refuse ") + UIStrings::GetUIString(589).arg(QStringLiteral("file:///etc/passwd"))}},
        {3, "offers", true, {QStringLiteral("confirm ") + folder, QStringLiteral("open ") + QUrl::fromLocalFile(folder).toString()}},
        {3, "gone", true,
         {QStringLiteral("refuse ") + UIStrings::GetUIString(590).arg(QDir(dir).absoluteFilePath(QStringLiteral("gone")))}},
        {3, "https://example.com", true,
         {QStringLiteral("refuse ") + UIStrings::GetUIString(590).arg(QDir(dir).absoluteFilePath(QStringLiteral("https:/example.com")))}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(h->commitCellText(0, c.col, QString::fromLatin1(c.text))) << c.text;
        // Cleared after the text was stored, so that the log holds just what the key causes.
        dialogs.log.clear();
        dialogs.agree = c.agree;
        h->CellSelect(0, c.col);
        QTest::keyClick(h->view(), Qt::Key_F4, Qt::ShiftModifier);
        EXPECT_EQ(dialogs.log, c.log) << c.text;
    }
}

TEST_F(HeaderTest, DeleteClearsAValueListAndHotKeysAndABusyButtonTakeTheKeys)
{
    const int32_t id = newPriceList(QStringLiteral("DK1"));
    // Set to True first, as deleting from a value that already reads "No" would show nothing.
    m_admin->QELConnect()->updateRow(QStringLiteral("GRPriceList"), id, {QStringLiteral("IsBruto")}, {Variant(true)});
    auto select = makeCell(8, QStringLiteral("Name"));
    // The list pairs a stored value with a shorter text to show: "Spring list" is stored and
    // "Spring" is seen.
    gridtest::addListItem(select, Variant(QStringLiteral("Spring list")), QStringLiteral("Spring"));
    gridtest::addListItem(select, Variant(QStringLiteral("Autumn list")), QStringLiteral("Autumn"));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Gross")), makeCell(2, QStringLiteral("IsBruto")),
                                   label(QStringLiteral("List")), select},
                                  {label(QStringLiteral("Code")), makeCell(1, QStringLiteral("Code")),
                                   label(QStringLiteral("File")), makeCell(15, QStringLiteral("Name"))}}));
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("Yes"));
    EXPECT_EQ(h->shownText(0, 3), QStringLiteral("Spring"));
    // Delete on a value-list cell takes its whole value, also from its open chooser.
    h->CellSelect(0, 1);
    QTest::keyClick(h->view(), Qt::Key_Delete);
    // For a yes/no cell an emptied value reads "No".
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("No"));
    EXPECT_TRUE(h->DocOB()->isChanged);
    h->CellSelect(0, 3);
    // The second case starts from the open editor: the key must take the value there too and not
    // delete a single character.
    ASSERT_TRUE(h->view()->editCell(h->model()->index(0, 3)));
    ASSERT_TRUE(h->view()->openEditor());
    QTest::keyClick(h->view()->openEditor(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(h->shownText(0, 3), QString());
    // The field becomes null and not an empty text.
    EXPECT_TRUE(h->headData()->Field(QStringLiteral("Name")).isNull());
    // A plain cell keeps its text; a locked value list too.
    h->CellSelect(1, 1);
    // A single Delete on a selected text cell could otherwise wipe a value by accident; here
    // nothing is deleted.
    QTest::keyClick(h->view(), Qt::Key_Delete);
    EXPECT_EQ(h->shownText(1, 1), QStringLiteral("DK1"));
    ASSERT_TRUE(h->commitCellText(0, 1, QStringLiteral("Yes")));
    h->setEditable(false);
    h->CellSelect(0, 1);
    QTest::keyClick(h->view(), Qt::Key_Delete);
    EXPECT_EQ(h->shownText(0, 1), QStringLiteral("Yes"));
    h->setEditable(true);

    // Ctrl+PageDown (and the other page keys) go to the program's hot keys and move no cell.
    QELCommands& commands = QELCommands::instance();
    // Receives the test command and writes it down. It sits on the stack, so it has to be
    // unregistered before the test ends.
    struct PageTarget : IQELCommands {
        QStringList* runs = nullptr;
        bool Execute(const QString& command, Args&) override
        {
            *runs << command;
            return true;
        }
        int32_t QueryID() override { return 0; }
    } target;
    QStringList runs;
    target.runs = &runs;
    // Registers a command with a hot key. Only Ctrl+PageDown belongs to it, so Ctrl+End runs
    // nothing, yet must not move the cell either.
    commands.Add(0, QStringLiteral("cmdTestNextPage"), 0, 0, keys::vk::PageDown, keys::shift::Ctrl);
    commands.AddTarget(QStringLiteral("cmdTestNextPage"), target);
    commands.Enable(QStringLiteral("cmdTestNextPage"), true);
    h->CellSelect(0, 1);
    QTest::keyClick(h->view(), Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(h->view(), Qt::Key_End, Qt::ControlModifier);
    settle();
    EXPECT_EQ(runs, QStringList{QStringLiteral("cmdTestNextPage")});
    // The cell chosen before the two keys is still the current one.
    EXPECT_EQ(h->currentRow(), 0);
    EXPECT_EQ(h->currentCol(), 1);
    commands.RemoveTarget(QStringLiteral("cmdTestNextPage"), target);
    commands.Remove(QStringLiteral("cmdTestNextPage"));

    // Copy as HTML is offered while the header, or its cell editor, has the focus.
    struct EnableLog : CommandRegistry {
        QStringList log;
        // Writes the state beside the name of the command, so that switching on and off can be
        // compared as a sequence.
        void Enable(const QString& command, bool state, bool) override
        {
            log << command + (state ? QStringLiteral(" on") : QStringLiteral(" off"));
        }
    };
    auto registry = std::make_shared<EnableLog>();
    documentHooks().commands = registry;
    // Another window that can take the focus. The header starts without it, so the first entry in
    // the log comes from the header gaining it.
    QLineEdit elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    settle();
    registry->log.clear();
    h->activateWindow();
    h->view()->setFocus();
    settle();
    // Opening the editor moves the focus inside the header. There must be one "on" and one "off"
    // in the end, with no flicker between view and editor.
    ASSERT_TRUE(h->view()->editCell(h->model()->index(1, 1)));
    settle();
    elsewhere.activateWindow();
    elsewhere.setFocus();
    settle();
    EXPECT_EQ(registry->log, QStringList({QStringLiteral("cmdEditCopyHeaderToHTML on"),
                                          QStringLiteral("cmdEditCopyHeaderToHTML off")}));
    documentHooks().commands = nullptr;

    // While a cell button's dialog is open the header takes no keys.
    bool busyInDialog = false;
    // Runs while the button's dialog would be open, which is the only moment in which the busy
    // state can be observed.
    h->chooseFile = [&](const QString&, bool) {
        busyInDialog = h->ButtonBusy();
        // The key counts as handled, so nobody else acts on it, but it has no effect.
        EXPECT_TRUE(h->handleKeyDown(Qt::Key_Tab, 0));
        EXPECT_EQ(h->currentCol(), 3);   // the Tab did nothing
        // An empty path means that no file was chosen.
        return QString();
    };
    h->CellSelect(1, 3);
    h->buttonClick(1, 3);
    EXPECT_TRUE(busyInDialog);
    EXPECT_FALSE(h->ButtonBusy());
}

TEST_F(HeaderTest, TypingIntoACsvListCellCompletesTheFirstNameOfItsListTable)
{
    const int32_t id = newPriceList(QStringLiteral("CSV1"));
    // The first letter of the first code, so that at least one name begins with it whatever the
    // demo data holds.
    const QString letter = dbValue(QStringLiteral("SELECT substr(Code,1,1) FROM GRCurrency ORDER BY Code LIMIT 1"));
    // Works out the expected completion by its own query: the first code, in order, that begins
    // with the prefix, ignoring case.
    const auto completionOf = [&](const QString& prefix) {
        return dbValue(QStringLiteral("SELECT Code FROM GRCurrency WHERE upper(substr(Code,1,%1))=upper('%2') ORDER BY Code LIMIT 1")
                           .arg(prefix.size())
                           .arg(prefix));
    };
    const QString first = completionOf(letter);
    ASSERT_FALSE(first.isEmpty());
    auto csv = makeCell(5, QStringLiteral("Name"));
    // The list table and its field make the cell complete what is typed; without a table its text
    // would be free.
    csv->setSlot(CellInfo::ListShowTable, Variant(QStringLiteral("GRCurrency")));
    csv->setSlot(CellInfo::ListShowField, Variant(QStringLiteral("Code")));
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currencies")), csv}}));
    h->CellSelect(0, 1);
    QTest::keyClick(h->view(), letter.toLower().at(0).toLatin1());
    auto* editor = qobject_cast<QLineEdit*>(h->view()->openEditor());
    ASSERT_TRUE(editor);
    // Text and selection are checked together, since the selected part is what the next key will
    // overtype.
    const auto shows = [&](const QString& text, const QString& selected) {
        EXPECT_EQ(editor->text(), text);
        EXPECT_EQ(editor->selectedText(), selected);
    };
    // The first name that begins with the key, its rest selected.
    shows(first, first.mid(1));
    // Backspace after the first character selects all; the next key starts again.
    QTest::keyClick(editor, Qt::Key_Backspace);
    shows(first, first);
    QTest::keyClick(editor, letter.toLower().at(0).toLatin1());
    shows(first, first.mid(1));
    // Needs a second character to type. The expected name is looked up again, because two letters
    // may lead to another name than one.
    if (first.size() > 1) {
        QTest::keyClick(editor, first.at(1).toLower().toLatin1());
        shows(completionOf(first.left(2)), completionOf(first.left(2)).mid(2));
    }
    // Nothing begins with the text: it stays as typed (quotes too), no completion.
    editor->clear();
    QTest::keyClicks(editor, letter + QStringLiteral("#'"));
    shows(letter + QStringLiteral("#'"), QString());
    // A list that takes only its names refuses the key.
    csv->setSlot(CellInfo::ListOnly, Variant(true));
    editor->clear();
    QTest::keyClick(editor, letter.at(0).toLatin1());
    // No name continues with this character. The text and its selection stay as the first key left
    // them.
    QTest::keyClick(editor, '#');
    shows(first, first.mid(1));
    csv->setSlot(CellInfo::ListOnly, Variant(false));
    // A comma takes the completion; after it the names are typed freely.
    QTest::keyClick(editor, ',');
    QTest::keyClick(editor, letter.toLower().at(0).toLatin1());
    // The letter after the comma is left in lower case and nothing is added to it, which shows
    // that no completion took place.
    shows(first + QLatin1Char(',') + letter.toLower(), QString());
    // The completed name is stored as the ID of its record (the names are
    // translated through the window's session).
    h->DocOB()->setServerID(m_admin->serverID());
    editor->clear();
    QTest::keyClick(editor, letter.at(0).toLatin1());
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(h->cellError(), QString());
    // The field holds the ID as text although the user typed and saw a name.
    EXPECT_EQ(h->headData()->Field(QStringLiteral("Name")).toText(),
              dbValue(QStringLiteral("SELECT ID FROM GRCurrency WHERE Code='%1'").arg(first)));
}

TEST_F(HeaderTest, EnterInTheDropDownTakesTextNoRowBeginsWithToTheLinkFormAndMovesOn)
{
    const int32_t id = newPriceList(QStringLiteral("C6"));
    // This statement and the next take the first row in the same order, so the code and the ID
    // belong together.
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRCurrency ORDER BY Code LIMIT 1"));
    const QString currency = dbValue(QStringLiteral("SELECT ID FROM GRCurrency ORDER BY Code LIMIT 1"));
    auto linked = makeCell(6, QStringLiteral("GRCurrency.Code"));
    // Gives the first header a link form. The second header further down has the same cell without
    // one, and there the same key ends differently.
    linked->linkInfo()->setFormId(40);
    auto h = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                        layoutOf({{label(QStringLiteral("Currency")), linked, label(QStringLiteral("Name")),
                                   makeCell(1, QStringLiteral("Name"))}}));
    int requests = 0, errors = 0;
    QObject::connect(h.get(), &QELHeader::LinkFormRequested, [&](const header::CellPtr&, const QString&, bool) { ++requests; });
    QObject::connect(h.get(), &QELHeader::CellError, [&](int, int, const QString&) { ++errors; });
    // Opens the list from the cell's button, types into it and presses Enter. The list must be
    // closed afterwards, so this helper fits just the cases in which Enter is accepted.
    const auto enterWith = [&](QELHeader& header, const QString& typed) {
        header.CellSelect(0, 1);
        header.buttonClick(0, 1);
        grid::DropDown* drop = header.dropDown();
        EXPECT_TRUE(drop && drop->isVisible());
        drop->typeText(typed);
        QTest::keyClick(drop->list(), Qt::Key_Return);
        EXPECT_FALSE(drop->isVisible());
        settle();
    };
    // Text no row begins with: the link form opens for it, nothing is
    // written, and the header moves on to the next cell as Enter does.
    enterWith(*h, QStringLiteral("zz#' none"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(h->currentCol(), 3);
    EXPECT_FALSE(h->DocOB()->isChanged);
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), 0);
    // Text a row begins with: Enter chooses that row and the cell stays current.
    enterWith(*h, code.toLower());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(h->currentCol(), 1);
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDGRCurrency")).toText(), currency);

    // Without a link form the text is refused: the list stays open on it.
    auto plain = makeHeader(dataObject(QStringLiteral("GRPriceList"), QStringLiteral("ID=") + QString::number(id)),
                            layoutOf({{label(QStringLiteral("Currency")), makeCell(6, QStringLiteral("GRCurrency.Code")),
                                       label(QStringLiteral("Name")), makeCell(1, QStringLiteral("Name"))}}));
    // Counts the errors of the second header, as the first one has its own counter.
    int refusals = 0;
    QObject::connect(plain.get(), &QELHeader::CellError, [&](int, int, const QString&) { ++refusals; });
    plain->CellSelect(0, 1);
    plain->buttonClick(0, 1);
    ASSERT_TRUE(plain->dropDown());
    plain->dropDown()->typeText(QStringLiteral("zz none"));
    QTest::keyClick(plain->dropDown()->list(), Qt::Key_Return);
    settle();
    // One refusal for one Enter. The list and its search text are left as they are, so the user
    // can go on from there.
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(plain->cellError(), UIStrings::GetUIString(1208));
    EXPECT_TRUE(plain->dropDown()->isVisible());
    EXPECT_EQ(plain->dropDown()->searchText(), QStringLiteral("zz none"));
    EXPECT_EQ(plain->currentCol(), 1);
    EXPECT_FALSE(plain->DocOB()->isChanged);
    EXPECT_EQ(plain->headData()->Field(QStringLiteral("IDGRCurrency")).toLongOr(0), 0);
}

TEST_F(HeaderTest, AGridsStructureCellTakesThePathChosenInTheProgramsPicker)
{
    // Puts the header's picker into the hook that grids use, so that the grid opens it without
    // knowing the class.
    header::installGridPathPicker();
    // Empties the hook even when an assertion ends the test early, so that later tests find no
    // picker installed.
    struct Uninstall {
        ~Uninstall() { grid::pathPicker() = nullptr; }
    } uninstall;
    // The hook has a general type; the cast gives access to the window, which the grid itself does
    // not need.
    auto* picker = dynamic_cast<header::GridPathPicker*>(grid::pathPicker());
    ASSERT_TRUE(picker);
    auto path = makeCell(celltype::Structure, QStringLiteral("Comments"));
    path->setSlot(CellInfo::TreeObjectName, Variant(QStringLiteral("SDInvoice")));
    path->setSlot(CellInfo::TreeAttributes, Variant(int(ds::fieldattr::Reference)));
    // A grid over the invoices, with the ID in the first column and the path cell in the second.
    auto g = makeGrid(dataObject(QStringLiteral("SDInvoice"), QString(), QStringLiteral("ID")),
                      {makeCell(celltype::Data, QStringLiteral("ID")), path});
    g->resize(480, 160);
    g->setCurrentCell(0, 1);
    ASSERT_TRUE(g->hasCellButton(1));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    header::FieldPathPicker* window = picker->window();
    ASSERT_TRUE(window && window->isVisible());
    // The grid notes that it is waiting for a path; the note has to be gone again once the choice
    // is made.
    EXPECT_TRUE(g->treeTargetAdded());
    window->setText(QStringLiteral("PARTNER.name"));
    const QString chosen = window->Text();
    // The spelling is the picker's own, so only the lower-case form is compared here.
    ASSERT_EQ(chosen.toLower(), QStringLiteral("partner.name"));
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QImage shot(g->width(), g->height() + 220, QImage::Format_ARGB32);
        shot.fill(Qt::white);
        QPainter p(&shot);
        p.drawImage(0, 0, g->grab().toImage());
        p.drawImage(g->mapFromGlobal(window->pos()), window->grab().toImage());
        // Painting ends before the image is written to its file.
        p.end();
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/grid-field-path-picker.png")));
    }
    // Enter chooses: the path goes into the cell and the grid stops waiting.
    QTest::keyClick(window->tree(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(g->treeTargetAdded());
    // Choosing a path counts as a change of the row, exactly like typing it.
    EXPECT_TRUE(g->DataChangedFlag());
    EXPECT_EQ(g->model()->shownText(0, 1), chosen);
    // The key that closed it does not open it again at once.
    EXPECT_FALSE(g->ButtonClick(1));
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace headertest
