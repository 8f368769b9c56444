// The quick find as the look-ups open it on the demo database: F4 on an
// invoice row's article in the grid chooses another article, F4 on the
// invoice header's partner another partner, and "New" in a quick-search cell
// (type 7) hands the typed text to the cell's Valid script with the link
// emptied (key 0), the cell showing the text.
#include "../grid/grid_fixture.h"
#include "support/modal_drive.h"

#include "client/document/cellvalue.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "client/search/hitsview.h"
#include "client/search/quickfinddialog.h"
#include "client/search/searchinstall.h"
#include "shared/uistrings.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace gridtest {
namespace {

using namespace qel;
using search::QuickFindDialog;

void whileShown(const std::function<void()>& start, const std::function<void(QuickFindDialog&)>& drive)
{
    qeltest::whileShown<QuickFindDialog>(start, drive);
}

// The user clicks into the search box (which selects its text), types a new
// text and searches with Return.
void searchFor(QuickFindDialog& d, const QString& text)
{
    QTest::mouseClick(d.searchBox(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), d.searchBox());
    typeKeys(text);
    pressKey(Qt::Key_Return);
}

QString firstHit(const QuickFindDialog& d)
{
    const QAbstractItemModel* m = d.hits()->model();
    return m->rowCount() > 0 ? m->data(m->index(0, 0), Qt::DisplayRole).toString() : QString();
}

class QuickFindLookupTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        search::installSearch();
        m_invoice = dbValue(QStringLiteral("SELECT IDSDInvoice FROM SDInvoiceRow GROUP BY IDSDInvoice "
                                           "HAVING COUNT(*) >= 2 ORDER BY IDSDInvoice LIMIT 1"));
        ASSERT_FALSE(m_invoice.isEmpty());
    }
    void TearDown() override
    {
        grid::quickFindDialog() = nullptr;
        GridTest::TearDown();
    }
    // The invoice's rows with the article cell of the given kind first.
    std::unique_ptr<QELGrid> rowsGrid(int articleType, const QString& valid = QString())
    {
        auto g = makeGrid(dataObject(QStringLiteral("SDInvoiceRow"), QStringLiteral("IDSDInvoice=") + m_invoice,
                                     QStringLiteral("SortNo, ID")),
                          {makeCell(articleType, QStringLiteral("GRArticle.Code"), true, true, false, false, valid),
                           makeCell(celltype::Data, QStringLiteral("GRArticle.Name"), false),
                           makeCell(celltype::Data, QStringLiteral("Quantity"))});
        g->resize(900, 400);
        QApplication::setActiveWindow(g.get());
        settle();
        return g;
    }
    QString firstRowArticle()
    {
        return dbValue(QStringLiteral("SELECT IDGRArticle FROM SDInvoiceRow WHERE IDSDInvoice = %1 "
                                      "ORDER BY SortNo, ID LIMIT 1")
                           .arg(m_invoice));
    }
    QString m_invoice;
};

TEST_F(QuickFindLookupTest, F4OnAnInvoiceRowsArticleChoosesAnotherArticle)
{
    auto g = rowsGrid(celltype::LinkCombo);
    const QString was = firstRowArticle();
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRArticle WHERE ID <> %1 ORDER BY Code DESC LIMIT 1")
                                     .arg(was));
    const QString id = dbValue(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = '%1'").arg(code));
    clickCell(*g, 0, 0);
    whileShown([&] { pressKey(Qt::Key_F4); },
               [&](QuickFindDialog& d) {
                   EXPECT_TRUE(d.windowTitle().contains(UIStrings::GetUIString(424))) << d.windowTitle().toStdString();
                   EXPECT_FALSE(d.newButton()->isVisible());   // a look-up list offers no new record
                   // F4 searches the cell's text at once: the row's article is the current hit.
                   EXPECT_EQ(d.searchBox()->text(), g->model()->shownText(0, 0));
                   EXPECT_EQ(d.ID(), was.toInt());
                   EXPECT_EQ(QApplication::focusWidget(), d.hits());
                   searchFor(d, code);
                   EXPECT_EQ(firstHit(d), code);
                   pressKey(Qt::Key_Return);
               });
    EXPECT_FALSE(g->QuickFindOpen());
    EXPECT_EQ(g->model()->shownText(0, 0), code);
    EXPECT_TRUE(g->DataChangedFlag());
    ASSERT_TRUE(g->commitRow());
    settle();
    EXPECT_EQ(firstRowArticle(), id);
    // The article list is whole again for the drop-down.
    ASSERT_TRUE(g->OpenDropDown(0));
    EXPECT_EQ(g->dropDown()->model().rowCount(), dbValue(QStringLiteral("SELECT COUNT(*) FROM GRArticle")).toInt());
    g->dropDown()->hide();
}

TEST_F(QuickFindLookupTest, F4OnTheInvoiceHeadersPartnerChoosesAnotherPartner)
{
    const auto layout = sheetFormLayout(QStringLiteral("QELSDInvoiceDoc"));
    ASSERT_TRUE(layout);
    SDObjectPtr data = dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + m_invoice);
    auto h = std::make_unique<QELHeader>();
    h->resize(940, 240);
    ASSERT_TRUE(h->InitLayout(Variant(ObjectPtr(layout))));
    h->show();
    h->Init(data, Variant(), 1);
    QApplication::setActiveWindow(h.get());
    settle();
    int row = -1, col = -1;
    for (int r = 0; r < h->displayRows(); ++r)
        for (int c = 0; c < h->ColumnsNr(); ++c)
            if (const auto cell = h->aCells(r, c); cell && cell->expr() == QLatin1String("Partner.Name"))
                row = r, col = c;
    ASSERT_GE(row, 0);
    const QString was = dbValue(QStringLiteral("SELECT IDPartner FROM SDInvoice WHERE ID = %1").arg(m_invoice));
    const QString name = dbValue(QStringLiteral("SELECT Name FROM GRCompany WHERE ID <> %1 AND Name <> '' "
                                                "ORDER BY Name LIMIT 1")
                                     .arg(was.isEmpty() ? QStringLiteral("0") : was));
    const QString partner = dbValue(QStringLiteral("SELECT ID FROM GRCompany WHERE Name = '%1'").arg(name));
    h->CellSelect(row, col);
    h->view()->setFocus();
    whileShown([&] { pressKey(Qt::Key_F4); },
               [&](QuickFindDialog& d) {
                   EXPECT_TRUE(d.windowTitle().startsWith(UIStrings::GetUIString(424)));
                   searchFor(d, name);
                   EXPECT_EQ(firstHit(d), name);
                   QTest::mouseClick(d.selectButton(), Qt::LeftButton);
               });
    EXPECT_EQ(h->shownText(row, col), name);
    EXPECT_EQ(h->headData()->Field(QStringLiteral("IDPartner")).toText(), partner);
    ASSERT_TRUE(h->Update(false, false));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT IDPartner FROM SDInvoice WHERE ID = %1").arg(m_invoice)), partner);
}

TEST_F(QuickFindLookupTest, NewInAQuickSearchCellTakesTheTypedTextWithNoLink)
{
    QString seenText;
    Variant seenValue;
    QELGrid* grid = nullptr;
    scripts.insert(QStringLiteral("ArticleNew"), [&] {
        const DocObjectPtr owner = grid->DocOB()->ScriptOB() ? grid->DocOB()->ScriptOB() : grid->DocOB();
        seenText = owner->scriptCell().text;
        seenValue = owner->scriptCell().value;
        return Variant(true);
    });
    auto g = rowsGrid(celltype::LinkDrop, QStringLiteral("ArticleNew"));
    grid = g.get();
    const QString text = QStringLiteral("Zq brand-new article");
    // Typed into the cell: no article begins with it, so Enter hands it to the quick find.
    clickCell(*g, 0, 0);
    whileShown(
        [&] {
            typeKeys(text);
            pressKey(Qt::Key_Return);
        },
        [&](QuickFindDialog& d) {
            EXPECT_EQ(d.searchBox()->text(), text);
            EXPECT_EQ(d.hits()->rows(), 0);   // searched at once: no such article
            ASSERT_TRUE(d.newButton()->isVisible());
            ASSERT_TRUE(d.newButton()->isEnabled());
            QTest::mouseClick(d.newButton(), Qt::LeftButton);
        });
    EXPECT_EQ(seenText, text);   // the Valid script saw the text as the cell's
    EXPECT_EQ(seenValue.toLongOr(-1), 0);
    EXPECT_EQ(g->model()->shownText(0, 0), text);
    EXPECT_TRUE(g->DataChangedFlag());
    EXPECT_EQ(g->rowEditData()->Data()->Field(QStringLiteral("IDGRArticle")).toLongOr(-1), 0);
    // A real article chosen afterwards replaces the text.
    const QString code = dbValue(QStringLiteral("SELECT Code FROM GRArticle ORDER BY Code LIMIT 1"));
    whileShown([&] { pressKey(Qt::Key_F4); },
               [&](QuickFindDialog& d) {
                   EXPECT_EQ(d.searchBox()->text(), text);   // the cell's text
                   searchFor(d, code);
                   pressKey(Qt::Key_Return);
               });
    EXPECT_EQ(g->model()->shownText(0, 0), code);
    g->CancelUpdate(false);
}

}  // namespace
}  // namespace gridtest
