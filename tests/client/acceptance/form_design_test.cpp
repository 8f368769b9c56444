// Form design as a user works it: the demo administrator clicks into the
// sales invoices list, turns on Tools > Design, renames the number column in
// the property browser and widens it by dragging its border, and saves the
// form with Tools > Save Form; the list opened again shows the new caption
// and width, and the form's row holds the caption. In an invoice he renames
// the label of the rate in the header the same way, and the invoice form's
// row holds it. The clerk, who has no
// design right, finds Design greyed. The design on SQLite and PostgreSQL.
#include "client_fixture.h"

#include "client/design/propbrowser/propertybrowser.h"
#include "shared/propsheet.h"

#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTableView>

namespace acctest {
namespace {

using qel::design::PropertyBrowserWindow;

const QString kNewCaption = QStringLiteral("Invoice no");

// Base: the client on both databases (the design saved) or on SQLite alone.
template <class Base>
class DesignFixture : public Base {
protected:
    using Base::screen;
    using Base::mainWindow;
    bool logsOnInSetUp() const override { return false; }
    void TearDown() override
    {
        if (PropertyBrowserWindow* browser = PropertyBrowserWindow::existing())
            browser->close();
        Base::TearDown();
    }

    QMdiSubWindow* openList() { return this->openInvoiceList(m_rows); }
    QHeaderView* columnHeader() const
    {
        auto* table = qobject_cast<QTableView*>(m_rows);
        return table ? table->horizontalHeader() : nullptr;
    }
    // Drags the right border of a column's caption by dx pixels.
    void dragColumnBorder(int column, int dx)
    {
        QHeaderView* header = columnHeader();
        ASSERT_TRUE(header);
        QWidget* port = header->viewport();
        const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
        const QPoint from(edge, header->height() / 2);
        const QPoint to(edge + dx, from.y());
        QTest::mouseMove(port, from);
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at(from.x() + dx * step / 4, from.y());
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(port->mapToGlobal(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &move);
        }
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
        Screen::settle();
    }
    // Tools > Design; the browser once it shows.
    PropertyBrowserWindow* design()
    {
        if (!screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Design")}))
            return nullptr;
        PropertyBrowserWindow* browser = nullptr;
        screen.waitFor([&] {
            browser = PropertyBrowserWindow::existing();
            return browser && browser->isVisible();
        });
        return browser && browser->isVisible() ? browser : nullptr;
    }
    // Types a value into a row of the browser's sheet: a click on the value,
    // the old text replaced, Enter.
    void typeIntoRow(PropertyBrowserWindow* browser, const QString& key, const QString& text)
    {
        qel::PropSheet* sheet = browser->sheet();
        const QModelIndex value = sheet->indexOf(key, 1);
        ASSERT_TRUE(value.isValid()) << key.toStdString();
        ASSERT_TRUE(screen.clickCell(sheet, value.row(), 1));
        ASSERT_TRUE(screen.waitFor([&] { return browser->openEditor() != nullptr; }));
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(text);
        screen.key(Qt::Key_Return);
    }
    // Whether the Tools menu shows Design enabled (the menu closed again).
    bool designEnabled()
    {
        QMenu* menu = screen.openMenu(mainWindow(), QStringLiteral("Tools"));
        bool enabled = false;
        bool shown = false;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->isVisible() && QString(a->text()).remove(QLatin1Char('&')).startsWith(QLatin1String("Design"))) {
                shown = true;
                enabled = a->isEnabled();
            }
        EXPECT_TRUE(shown) << "the Tools menu has no Design";
        screen.key(Qt::Key_Escape);
        return enabled;
    }

    QAbstractItemView* m_rows = nullptr;
};

class FormDesign : public DesignFixture<ClientOnBothBackends> {};
class FormDesignWithoutTheRight : public DesignFixture<ClientTest> {};

TEST_P(FormDesign, TheAdministratorRenamesAndWidensAColumnAndTheSavedFormKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    QPointer<QMdiSubWindow> list = openList();
    ASSERT_TRUE(list);
    const int number = Screen::column(m_rows, QStringLiteral("Number"));
    ASSERT_GE(number, 0) << Screen::columnCaptions(m_rows).join(QLatin1Char('|')).toStdString();
    const int widthBefore = columnHeader()->sectionSize(number);

    // The number column is the current one; Design shows the browser on it.
    ASSERT_TRUE(screen.clickCell(m_rows, 0, number));
    ASSERT_TRUE(designEnabled());
    PropertyBrowserWindow* browser = design();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->tabs()->tabText(browser->tabs()->currentIndex()), QStringLiteral("Column"));
    EXPECT_EQ(browser->itemList()->currentText(), QStringLiteral("Number"));

    // The caption typed into the browser's Name row.
    ASSERT_NO_FATAL_FAILURE(typeIntoRow(browser, QStringLiteral("Caption"), kNewCaption));
    ASSERT_TRUE(screen.waitFor([&] { return Screen::column(m_rows, kNewCaption) == number; }))
        << Screen::columnCaptions(m_rows).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(browser->itemList()->currentText(), kNewCaption);
    // Wider by its border.
    ASSERT_NO_FATAL_FAILURE(dragColumnBorder(number, 60));
    const int widthDesigned = columnHeader()->sectionSize(number);
    EXPECT_GE(widthDesigned, widthBefore + 40);
    Screen::shot(browser, QStringLiteral("formdesign-browser.png"));

    // Saved, closed, opened again.
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Save Form")}));
    EXPECT_TRUE(screen.unplanned().isEmpty()) << screen.unplanned().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE Layout LIKE '%Invoice no%'")), QStringLiteral("1"));
    browser->close();
    ASSERT_TRUE(screen.waitFor([&] { return !browser->isVisible(); }));
    screen.click(m_rows, Screen::cellPoint(m_rows, m_rows->model()->index(0, number)));
    screen.key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !list || !list->isVisible(); }));
    m_rows = nullptr;
    ASSERT_TRUE(openList());
    const int again = Screen::column(m_rows, kNewCaption);
    ASSERT_EQ(again, number) << Screen::columnCaptions(m_rows).join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(columnHeader()->sectionSize(again), widthDesigned, 2);
}

TEST_P(FormDesign, TheAdministratorRenamesAHeaderLabelOfTheInvoiceForm)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window && invoice.head);
    const auto [row, column] = Screen::find(invoice.head, QStringLiteral("Rate"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(screen.clickCell(invoice.head, row, column));
    PropertyBrowserWindow* browser = design();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->tabs()->tabText(browser->tabs()->currentIndex()), QStringLiteral("Field"));
    ASSERT_NO_FATAL_FAILURE(typeIntoRow(browser, QStringLiteral("Expr"), QStringLiteral("Exchange rate")));
    // Design mode lays the cells out unpacked: the label is found wherever it stands.
    ASSERT_TRUE(screen.waitFor([&] { return Screen::find(invoice.head, QStringLiteral("Exchange rate")).first >= 0; }))
        << browser->valueText(QStringLiteral("Expr")).toStdString();
    Screen::shot(browser, QStringLiteral("formdesign-header.png"));
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Save Form")}));
    EXPECT_TRUE(screen.unplanned().isEmpty()) << screen.unplanned().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE Layout LIKE '%Exchange rate%'")), QStringLiteral("1"));
    browser->close();
}

TEST_F(FormDesignWithoutTheRight, TheClerkFindsDesignGreyed)
{
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(logOn(QStringLiteral("Clerk"), QStringLiteral("demo")));
    ASSERT_TRUE(openList());
    const int number = Screen::column(m_rows, QStringLiteral("Number"));
    ASSERT_GE(number, 0);
    ASSERT_TRUE(screen.clickCell(m_rows, 0, number));
    EXPECT_FALSE(designEnabled());
    EXPECT_FALSE(PropertyBrowserWindow::existing() && PropertyBrowserWindow::existing()->isVisible());
}

QEL_DATA_BACKENDS(FormDesign);

}  // namespace
}  // namespace acctest
