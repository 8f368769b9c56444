// End to end on a demo copy: F4 on an invoice row's article with the user
// option "AdvancedSearch" on opens the program's advanced search dialog (as
// installSearch puts it in place); the user switches to the detailed rows,
// chooses a group, searches by Enter and chooses a hit by Enter; the row
// takes the article and is saved; the next F4 opens in the mode and with the
// group the user left.
#include "advsearch_fixture.h"

#include "client/grid/advsearch.h"
#include "client/grid/quickfind.h"
#include "client/search/advsearchdialog.h"
#include "client/search/hitsview.h"
#include "client/search/searchinstall.h"
#include "components/dataserver/server/connection.h"
#include "shared/uistrings.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <functional>

namespace gridtest {
namespace {

using namespace qel;

class AdvSearchInvoiceTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        m_invoice = dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice "
                                           "ORDER BY IDSDInvoice LIMIT 1"));
        ASSERT_FALSE(m_invoice.isEmpty());
        const auto c = m_admin->QELConnect();
        c->WriteOption(c->UserID(), QStringLiteral("GRArticle"), QStringLiteral("AdvancedSearch"), Variant(true));
        search::installSearch();
        grid::quickFindDialog() = [](const grid::QuickFindRequest&) -> grid::QuickFindDialog::result_type {
            ADD_FAILURE() << "the quick find opened instead of the advanced search";
            return {};
        };
    }
    void TearDown() override
    {
        grid::quickFindDialog() = nullptr;
        grid::advancedSearchDialog() = nullptr;
        search::releaseAdvSearchDialog();
        GridTest::TearDown();
    }
    std::unique_ptr<QELGrid> rowsGrid()
    {
        auto g = makeGrid(dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=") + m_invoice,
                                     QStringLiteral("SortNo, ID")),
                          {makeCell(celltype::LinkCombo, QStringLiteral("GRArticle.Code")),
                           makeCell(celltype::Data, QStringLiteral("GRArticle.Name"), false),
                           makeCell(celltype::Data, QStringLiteral("Quantity"))});
        g->resize(900, 400);
        QApplication::setActiveWindow(g.get());
        settle();
        return g;
    }
    // F4 on the cell; `inside` runs in the dialog while it is shown, which
    // is cancelled afterwards if the user's steps left it open.
    void f4With(QELGrid& g, const std::function<void(search::AdvSearchDialog&)>& inside)
    {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            search::AdvSearchDialog& d = search::advSearchDialog();
            ran = true;
            EXPECT_TRUE(d.isVisible());
            QApplication::setActiveWindow(&d);
            QCoreApplication::processEvents();
            inside(d);
            if (d.isVisible())
                d.reject();
        });
        QTest::keyClick(g.GridCtrl(), Qt::Key_F4);
        EXPECT_TRUE(ran);
    }
    QString m_invoice;
};

TEST_F(AdvSearchInvoiceTest, F4OnAnArticleSearchesWithinAGroupAndTheRowTakesTheHit)
{
    auto g = rowsGrid();
    g->setCurrentCell(0, 0);
    const QString before = g->model()->shownText(0, 0);
    // The group's articles whose code begins with "A", in code order.
    const QStringList inGroup =
        dbValue(QStringLiteral("SELECT A.Code FROM GRArticle A JOIN GRArticleCATREL R ON R.IDGRArticle = A.ID "
                               "JOIN GRArticleCat C ON C.ID = R.IDGRArticleCat WHERE C.Code = 'POWER' AND A.Code "
                               "LIKE 'A%' ORDER BY A.Code"))
            .split(QLatin1Char(','));
    ASSERT_GE(inGroup.size(), 2);

    f4With(*g, [&](search::AdvSearchDialog& d) {
        EXPECT_TRUE(d.windowTitle().endsWith(QStringLiteral(": ") + UIStrings::GetUIString(424)));
        // The cell's article is the first row's text, searched in the first listed field.
        EXPECT_EQ(d.searchText(0)->text(), before);
        EXPECT_EQ(d.fieldList(0)->currentData().toString(), QStringLiteral("Code"));
        EXPECT_FALSE(d.ShowDetailed());
        QTest::mouseClick(d.modeButton(), Qt::LeftButton);
        ASSERT_TRUE(d.groupList()->isVisible());
        choose(d.groupList(), QStringLiteral("POWER"));
        d.searchText(0)->setFocus();
        d.searchText(0)->selectAll();
        QTest::keyClicks(d.searchText(0), QStringLiteral("A"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(d.groupJoin());
        QStringList hits;
        for (int r = 0; r < d.hits()->rows(); ++r)
            hits << d.hits()->model()->data(d.hits()->model()->index(r, 0)).toString();
        EXPECT_EQ(hits, inGroup);
        ASSERT_EQ(QApplication::focusWidget(), d.hits());
        QTest::keyClick(d.hits(), Qt::Key_Down);
        QTest::keyClick(d.hits(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(g->model()->shownText(0, 0), inGroup.at(1));
    ASSERT_TRUE(g->commitRow()) << g->statusText().toStdString();
    EXPECT_EQ(dbValue(QStringLiteral("SELECT A.Code FROM SDInvoiceRow R JOIN GRArticle A ON A.ID = R.IDGRArticle "
                                     "WHERE R.IDSDInvoice = %1 ORDER BY R.SortNo, R.ID LIMIT 1")
                          .arg(m_invoice)),
              inGroup.at(1));
    const auto c = m_admin->QELConnect();
    EXPECT_TRUE(c->ReadOption(c->UserID(), QStringLiteral("Search_SDInvoiceRow_GRArticle.Code"),
                              QStringLiteral("Detailed"), Variant(false))
                    .isTrue());

    // The next look-up: detailed, in the group left (an invoice row keeps
    // none); cancelled, the row stays.
    g->setCurrentCell(0, 0);
    f4With(*g, [&](search::AdvSearchDialog& d) {
        EXPECT_TRUE(d.ShowDetailed());
        EXPECT_EQ(d.groupList()->currentText(), QStringLiteral("POWER"));
        EXPECT_TRUE(d.Canceled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(g->model()->shownText(0, 0), inGroup.at(1));
    EXPECT_FALSE(g->DataChangedFlag());
}

}  // namespace
}  // namespace gridtest
