// Cells chosen with the mouse and typed into as a user does: the click on a
// cell's place in the viewport, then keys sent wherever the keyboard focus
// (or the open pop-up) is. The editor, the look-up list and the write all
// act on the clicked cell, on saved rows, on the add-new row and with the
// rows scrolled; the other rows stay as they were, on screen and in the
// database.
#include "grid_fixture.h"

#include "client/document/cellvalue.h"
#include "client/grid/gridlookup.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

namespace gridtest {
namespace {

using namespace qel;

class GridClickTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_invoice = dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice "
                                           "HAVING COUNT(*) >= 3 ORDER BY IDSDInvoice LIMIT 1"));
        ASSERT_FALSE(m_invoice.isEmpty());
    }
    // The rows of the invoice: the article (a link drop-down), its name
    // (not editable) and the quantity.
    std::unique_ptr<QELGrid> rowsGrid(const QSize& size = QSize(900, 420))
    {
        auto g = makeGrid(dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=") + m_invoice,
                                     QStringLiteral("SortNo, ID")),
                          {makeCell(celltype::LinkCombo, QStringLiteral("GRArticle.Code")),
                           makeCell(celltype::Data, QStringLiteral("GRArticle.Name"), false),
                           makeCell(celltype::Data, QStringLiteral("Quantity"))});
        g->resize(size);
        QApplication::setActiveWindow(g.get());
        settle();
        return g;
    }
    // The articles of the rows in their order, as the database holds them.
    QStringList storedArticles()
    {
        return dbValue(QStringLiteral("SELECT A.Code FROM SDInvoiceRow R JOIN GRArticle A ON A.ID = R.IDGRArticle "
                                      "WHERE R.IDSDInvoice = %1 ORDER BY R.SortNo, R.ID")
                           .arg(m_invoice))
            .split(QLatin1Char(','));
    }
    static QStringList shownColumn(QELGrid& g, int col)
    {
        QStringList texts;
        for (int r = 0; r < g.model()->cacheRows(); ++r)
            texts << g.model()->shownText(r, col);
        return texts;
    }
    // An article whose code begins like every row's (so a type-ahead of the
    // view would find one) and that no row holds.
    QString freshArticle()
    {
        return dbValue(QStringLiteral("SELECT Code FROM GRArticle WHERE Code LIKE 'A%' AND ID NOT IN "
                                      "(SELECT IDGRArticle FROM SDInvoiceRow WHERE IDSDInvoice = %1 AND IDGRArticle "
                                      "IS NOT NULL) ORDER BY Code DESC LIMIT 1")
                           .arg(m_invoice));
    }
    QString m_invoice;
};

// A code typed into the article cell of a clicked row (the first letter
// opens the list, which is drawn under that cell) replaces that row's
// article only, whichever row it is.
TEST_F(GridClickTest, ACodeTypedIntoAClickedLinkCellGoesToThatRow)
{
    for (const int target : {0, 1, 2}) {
        SCOPED_TRACE(target);
        auto g = rowsGrid();
        const QStringList before = storedArticles();
        ASSERT_GE(before.size(), 3);
        const QString code = freshArticle();
        ASSERT_FALSE(code.isEmpty());

        clickCell(*g, target, 0);
        ASSERT_EQ(g->Row(), target);
        typeKeys(code.left(1));
        ASSERT_TRUE(g->DropOpen());
        EXPECT_EQ(g->Row(), target);
        const QRect cell = g->GridCtrl()->visualRect(g->model()->index(target, 0));
        EXPECT_EQ(g->dropDown()->geometry().top(),
                  g->GridCtrl()->viewport()->mapToGlobal(cell.bottomLeft()).y() + 1);
        typeKeys(code.mid(1));
        pressKey(Qt::Key_Return);
        EXPECT_FALSE(g->DropOpen());
        EXPECT_EQ(g->Row(), target);

        QStringList expected = before;
        expected[target] = code;
        EXPECT_EQ(shownColumn(*g, 0).mid(0, before.size()), expected);
        ASSERT_TRUE(g->commitRow()) << g->statusText().toStdString();
        EXPECT_EQ(storedArticles(), expected);
        // The article's name follows on the row.
        EXPECT_EQ(g->model()->shownText(target, 1),
                  dbValue(QStringLiteral("SELECT Name FROM GRArticle WHERE Code='%1'").arg(code)));
    }
}

// A plain cell: the editor opens on the clicked cell with the first letter
// typed, and the value goes there.
TEST_F(GridClickTest, TextTypedIntoAClickedCellIsEditedInPlace)
{
    auto g = rowsGrid();
    const auto quantities = [&] {
        QList<double> values;
        for (const QString& q : dbValue(QStringLiteral("SELECT group_concat(Quantity) FROM (SELECT Quantity FROM "
                                                       "SDInvoiceRow WHERE IDSDInvoice = %1 ORDER BY SortNo, ID)")
                                            .arg(m_invoice))
                                    .split(QLatin1Char(',')))
            values << q.toDouble();
        return values;
    };
    QList<double> expected = quantities();
    ASSERT_GE(expected.size(), 3);
    clickCell(*g, 1, 2);
    typeKeys(QStringLiteral("17"));
    QWidget* editor = g->GridCtrl()->openEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->geometry().top(), g->GridCtrl()->visualRect(g->model()->index(1, 2)).top());
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QStringLiteral("17"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(g->commitRow());
    expected[1] = 17;
    EXPECT_EQ(quantities(), expected);
    EXPECT_EQ(g->model()->shownText(1, 2), QStringLiteral("17"));
}

// On the add-new row the typed look-up starts the new row; the saved rows
// keep their articles.
TEST_F(GridClickTest, ALookUpTypedOnTheAddNewRowStartsANewRow)
{
    auto g = rowsGrid();
    const QStringList before = storedArticles();
    const QString code = freshArticle();
    const int addNew = g->model()->rowCount() - 1;
    ASSERT_TRUE(g->model()->isAddNewRow(addNew));
    clickCell(*g, addNew, 0);
    typeKeys(code);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(g->AddNewMode(), grid::addnew::Pending);
    EXPECT_EQ(g->model()->shownText(g->Row(), 0), code);
    EXPECT_EQ(shownColumn(*g, 0).mid(0, before.size()), before);
    // The new row holds the article; the others are untouched.
    const ds::CachePtr edit = g->rowEditData()->Data();
    EXPECT_EQ(edit->Field(QStringLiteral("IDGRArticle")).toText(),
              dbValue(QStringLiteral("SELECT ID FROM GRArticle WHERE Code='%1'").arg(code)));
    g->CancelUpdate(false);
    EXPECT_EQ(storedArticles(), before);
}

// The article list narrows to the codes that begin with what is typed (case
// ignored), shows each code with its name, every text whole, and widens
// again with Backspace; Enter takes the first row shown.
TEST_F(GridClickTest, TheArticleListNarrowsAsTheUserTypesAndShowsCodeAndName)
{
    auto g = rowsGrid();
    const auto articles = [&](const QString& prefix) {
        return dbValue(QStringLiteral("SELECT group_concat(Code || '|' || Name, '~') FROM (SELECT Code, Name FROM "
                                      "GRArticle WHERE Code LIKE '%1%' ORDER BY Code)")
                           .arg(prefix))
            .split(QLatin1Char('~'), Qt::SkipEmptyParts);
    };
    const auto shown = [&] {
        QStringList rows;
        const grid::DropDownModel& m = g->dropDown()->model();
        for (int r = 0; r < m.rowCount(); ++r)
            rows << m.data(m.index(r, 0), Qt::DisplayRole).toString() + QLatin1Char('|')
                        + m.data(m.index(r, 1), Qt::DisplayRole).toString();
        return rows;
    };
    const QStringList a12 = articles(QStringLiteral("A12"));
    ASSERT_GT(a12.size(), 1);
    ASSERT_LT(a12.size(), articles(QStringLiteral("A1")).size());

    clickCell(*g, 0, 0);
    typeKeys(QStringLiteral("a12"));
    ASSERT_TRUE(g->DropOpen());
    grid::DropDown* drop = g->dropDown();
    EXPECT_EQ(drop->searchText(), QStringLiteral("a12"));
    EXPECT_EQ(shown(), a12);
    EXPECT_EQ(drop->currentRow(), drop->model().listRow(0));
    // Every code and name is shown whole, and the list lies on the screen.
    const QFontMetrics metrics(drop->list()->font());
    for (const QString& row : articles(QStringLiteral("A"))) {
        EXPECT_LE(metrics.horizontalAdvance(row.section(QLatin1Char('|'), 0, 0)), drop->list()->columnWidth(0));
        EXPECT_LE(metrics.horizontalAdvance(row.section(QLatin1Char('|'), 1)), drop->list()->columnWidth(1)) << row.toStdString();
    }
    EXPECT_TRUE(drop->screen()->availableGeometry().contains(drop->geometry()));

    pressKey(Qt::Key_Backspace);
    EXPECT_EQ(shown(), articles(QStringLiteral("A1")));
    typeKeys(QStringLiteral("2"));
    pressKey(Qt::Key_Down);   // the second row found
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(g->commitRow());
    EXPECT_EQ(storedArticles().value(0), a12[1].section(QLatin1Char('|'), 0, 0));
}

// With the rows scrolled, the clicked row is still the one written.
TEST_F(GridClickTest, AClickOnAScrolledGridWritesTheRowUnderTheCursor)
{
    // Enough rows that the grid scrolls.
    const QString article = dbValue(QStringLiteral("SELECT MIN(ID) FROM GRArticle"));
    for (int i = 0; i < 40; ++i)
        m_admin->QELConnect()->insertRow(QStringLiteral("SDInvoiceRow"),
                                         {QStringLiteral("IDSDInvoice"), QStringLiteral("IDGRArticle"),
                                          QStringLiteral("SortNo"), QStringLiteral("Quantity")},
                                         {Variant(m_invoice.toInt()), Variant(article.toInt()), Variant(100 + i),
                                          Variant(1)});
    auto g = rowsGrid(QSize(700, 200));
    g->GridCtrl()->verticalScrollBar()->setValue(g->GridCtrl()->verticalScrollBar()->maximum() / 2);
    settle();
    const int target = g->GridCtrl()->rowAt(g->GridCtrl()->viewport()->height() / 2);
    ASSERT_GT(target, 5);
    const QStringList before = storedArticles();
    const QString code = freshArticle();
    clickCell(*g, target, 0);
    typeKeys(code);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(g->commitRow());
    QStringList expected = before;
    expected[target] = code;
    EXPECT_EQ(storedArticles(), expected);
}

}  // namespace
}  // namespace gridtest
