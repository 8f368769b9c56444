// The document's totals follow its rows as a user changes them as a whole:
// a row deleted by its record selector and Delete, undeleted the same way,
// article codes of another program pasted into the rows grid. The header's
// VAT and Total show the sums of the rows at once, as after a typed value,
// and the save keeps them; on SQLite and PostgreSQL.
#include "client_fixture.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiSubWindow>

#include <cmath>

namespace acctest {
namespace {

class RowTotals : public ClientOnBothBackends {
protected:
    // A column's amounts of the rows as shown, the rows in `left` out.
    static double sumOf(QAbstractItemView* rows, const QString& caption, const QSet<int>& left = {})
    {
        const int c = Screen::column(rows, caption);
        double sum = 0;
        for (int r = 0; r < rows->model()->rowCount(); ++r)
            if (const QString t = Screen::cellText(rows, r, c); !left.contains(r) && !t.trimmed().isEmpty())
                sum += number(t);
        return sum;
    }
    // The header shows these VAT and total (waited for: they follow at once
    // or never, the wait only bounds a hang).
    ::testing::AssertionResult headerShows(QAbstractItemView* head, double vat, double total)
    {
        const auto shown = [&] {
            return std::abs(number(field(head, QStringLiteral("VAT"))) - vat) < 0.005
                   && std::abs(number(field(head, QStringLiteral("Total"))) - total) < 0.005;
        };
        if (screen.waitFor(shown))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the header shows VAT " << field(head, QStringLiteral("VAT")).toStdString()
                                             << " and total " << field(head, QStringLiteral("Total")).toStdString()
                                             << ", the rows add up to " << vat << " and " << total;
    }
    double stored(const QString& column, const QString& id)
    {
        return db(QStringLiteral("SELECT %1 FROM SDInvoice WHERE ID = %2").arg(column, id)).toDouble();
    }
};

TEST_P(RowTotals, ADeletedRowLeavesTheTotalsAtOnceAndAnUndeletedOneComesBack)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    QAbstractItemView* head = invoice.head;
    QAbstractItemView* rows = invoice.rows;
    const double vat = sumOf(rows, QStringLiteral("VAT"));
    const double total = vat + sumOf(rows, QStringLiteral("Amount"));
    ASSERT_TRUE(headerShows(head, vat, total));
    ASSERT_GT(vat, 0.0);
    const QString storedBefore = storedRows(invoice.id);
    ASSERT_EQ(shownRows(rows), storedBefore);

    // The second row by its record selector, Delete: marked deleted, out of the totals.
    const QSet<int> second{1};
    const double vatLeft = sumOf(rows, QStringLiteral("VAT"), second);
    const double totalLeft = vatLeft + sumOf(rows, QStringLiteral("Amount"), second);
    ASSERT_TRUE(screen.clickSelector(rows, 1));
    screen.key(Qt::Key_Delete);
    EXPECT_TRUE(headerShows(head, vatLeft, totalLeft)) << "after Delete";
    // Delete again: the row is back, and so are the totals.
    ASSERT_TRUE(screen.clickSelector(rows, 1));
    screen.key(Qt::Key_Delete);
    EXPECT_TRUE(headerShows(head, vat, total)) << "after the second Delete";

    // Deleted and saved: the database holds what the header showed.
    ASSERT_TRUE(screen.clickSelector(rows, 1));
    screen.key(Qt::Key_Delete);
    ASSERT_TRUE(headerShows(head, vatLeft, totalLeft));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    const std::vector<Box> boxes = screen.takeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    QStringList kept = storedBefore.split(QLatin1Char(','));
    kept.removeAt(1);
    EXPECT_EQ(storedRows(invoice.id), kept.join(QLatin1Char(',')));
    EXPECT_NEAR(stored(QStringLiteral("VatAmount"), invoice.id), vatLeft, 0.005);
    EXPECT_NEAR(stored(QStringLiteral("TotalAmount"), invoice.id), totalLeft, 0.005);
    EXPECT_TRUE(headerShows(head, vatLeft, totalLeft)) << "after the save";
}

TEST_P(RowTotals, PastedArticleCodesAreInTheTotalsAtOnceAndSaved)
{
    QMdiSubWindow* doc = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoice (document)"));
    ASSERT_TRUE(doc);
    QAbstractItemView* head = headerOf(doc);
    QAbstractItemView* rows = rowsOf(doc);
    ASSERT_TRUE(head && rows);
    screen.key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(tabTo(head, QStringLiteral("Partner")));
    screen.type(QStringLiteral("Stone Works"));
    screen.key(Qt::Key_Return);
    ASSERT_EQ(field(head, QStringLiteral("Partner")), QStringLiteral("Stone Works Oy"));

    // 200 article codes copied from another program, pasted into the article
    // column of the new row.
    const QStringList codes =
        db(QStringLiteral("SELECT Code FROM GRArticle ORDER BY Code")).split(QLatin1Char(',')).mid(0, 200);
    ASSERT_EQ(codes.size(), 200);
    QApplication::clipboard()->setText(codes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    ASSERT_TRUE(screen.clickCell(rows, rows->model()->rowCount() - 1, Screen::column(rows, QStringLiteral("Article"))));
    screen.key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return shownRows(rows).count(QLatin1Char(',')) == 199; }))
        << shownRows(rows).left(200).toStdString();
    const double vat = sumOf(rows, QStringLiteral("VAT"));
    const double total = vat + sumOf(rows, QStringLiteral("Amount"));
    ASSERT_GT(total, 0.0);
    EXPECT_TRUE(headerShows(head, vat, total)) << "after the paste";

    const QString lastBefore = db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    const std::vector<Box> boxes = screen.takeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    const QString id = db(QStringLiteral("SELECT MAX(ID) FROM SDInvoice"));
    ASSERT_NE(id, lastBefore) << "nothing was saved";
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(id)), QStringLiteral("200"));
    EXPECT_NEAR(stored(QStringLiteral("VatAmount"), id), vat, 0.005);
    EXPECT_NEAR(stored(QStringLiteral("TotalAmount"), id), total, 0.005);
}

QEL_DATA_BACKENDS(RowTotals);

}  // namespace
}  // namespace acctest
