// Form design as a user works it: the demo administrator clicks into the
// sales invoices list, turns on Tools > Design, renames the number column in
// the property browser and widens it by dragging its border, and saves the
// form with Tools > Save Form; the list opened again shows the new caption
// and width, and the form's row holds the caption. In an invoice he renames
// the label of the rate in the header the same way, and the invoice form's
// row holds it. Cells clicked where the screen shows them are the ones the
// browser shows, in the list and in the header. The clerk, who has no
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
    // Clicks a cell where the screen shows it: the widget under the mouse
    // there must be the view's (not a window over it), and it gets the click.
    void clickUnderMouse(QAbstractItemView* view, int row, int column)
    {
        ASSERT_TRUE(view);
        const QPoint local = Screen::cellPoint(view, view->model()->index(row, column));
        ASSERT_NE(local, QPoint(-1, -1)) << row << "," << column;
        const QPoint global = view->viewport()->mapToGlobal(local);
        QWidget* hit = QApplication::widgetAt(global);
        ASSERT_TRUE(hit) << "nothing on the screen at the cell " << row << "," << column;
        ASSERT_TRUE(hit == view->viewport() || view->isAncestorOf(hit))
            << "the cell " << row << "," << column << " is under a " << hit->metaObject()->className();
        screen.click(hit, hit->mapFromGlobal(global));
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
    // Design closed by its close box, the list closed from a cell of the
    // column (Ctrl+F4) and opened again from the navigator.
    void closeDesignAndOpenTheListAgain(PropertyBrowserWindow* browser, const QPointer<QMdiSubWindow>& list, int column)
    {
        browser->close();
        ASSERT_TRUE(screen.waitFor([&] { return !browser->isVisible(); }));
        screen.click(m_rows, Screen::cellPoint(m_rows, m_rows->model()->index(0, column)));
        screen.key(Qt::Key_F4, Qt::ControlModifier);
        ASSERT_TRUE(screen.waitFor([&] { return !list || !list->isVisible(); }));
        m_rows = nullptr;
        ASSERT_TRUE(openList());
    }
    // Whether the Tools menu shows Design enabled (the menu closed again).
    bool designEnabled() { return itemEnabled(QStringLiteral("Tools"), QStringLiteral("Design")); }
    // Whether a menu of the main window shows the item enabled (the menu closed again).
    bool itemEnabled(const QString& title, const QString& item)
    {
        QMenu* menu = screen.openMenu(mainWindow(), title);
        bool enabled = false;
        bool shown = false;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->isVisible() && QString(a->text()).remove(QLatin1Char('&')).startsWith(item)) {
                shown = true;
                enabled = a->isEnabled();
            }
        EXPECT_TRUE(shown) << "the " << title.toStdString() << " menu has no " << item.toStdString();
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
    EXPECT_EQ(browser->valueText(QStringLiteral("Caption")), QStringLiteral("Number"));

    // Another column clicked in the list is the one the browser shows, and back.
    const int date = Screen::column(m_rows, QStringLiteral("Date"));
    ASSERT_GE(date, 0);
    for (const auto& [column, caption] : {std::pair{date, QStringLiteral("Date")}, std::pair{number, QStringLiteral("Number")}}) {
        ASSERT_NO_FATAL_FAILURE(clickUnderMouse(m_rows, 1, column));
        EXPECT_TRUE(screen.waitFor([&] { return browser->itemList()->currentText() == caption; }))
            << browser->itemList()->currentText().toStdString() << " shown for " << caption.toStdString();
        EXPECT_EQ(browser->valueText(QStringLiteral("Caption")), caption);
    }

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
    ASSERT_NO_FATAL_FAILURE(closeDesignAndOpenTheListAgain(browser, list, number));
    const int again = Screen::column(m_rows, kNewCaption);
    ASSERT_EQ(again, number) << Screen::columnCaptions(m_rows).join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(columnHeader()->sectionSize(again), widthDesigned, 2);
}

// After a form-design walk (a column renamed in Tools > Design, Tools >
// Save Form, Design closed by its close box, the list closed and opened
// again, Esc) the program-wide commands are there as before: File > Exit
// and Tools > Options enabled, no modal window left over.
TEST_P(FormDesign, AfterAFormDesignWalkTheProgramWideCommandsStayEnabled)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    QPointer<QMdiSubWindow> list = openList();
    ASSERT_TRUE(list);
    const int number = Screen::column(m_rows, QStringLiteral("Number"));
    ASSERT_GE(number, 0);
    ASSERT_TRUE(screen.clickCell(m_rows, 0, number));
    PropertyBrowserWindow* browser = design();
    ASSERT_TRUE(browser);
    ASSERT_NO_FATAL_FAILURE(typeIntoRow(browser, QStringLiteral("Caption"), kNewCaption));
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Save Form")}));
    ASSERT_NO_FATAL_FAILURE(closeDesignAndOpenTheListAgain(browser, list, number));
    screen.key(Qt::Key_Escape);
    screen.forgetPlans();
    screen.takeBoxes();
    EXPECT_TRUE(itemEnabled(QStringLiteral("File"), QStringLiteral("Exit")));
    EXPECT_TRUE(itemEnabled(QStringLiteral("Tools"), QStringLiteral("Options")));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_P(FormDesign, TheAdministratorRenamesAHeaderLabelOfTheInvoiceForm)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window && invoice.head);
    const auto [row, column] = Screen::find(invoice.head, QStringLiteral("Rate"));
    ASSERT_GE(row, 0);
    ASSERT_NO_FATAL_FAILURE(clickUnderMouse(invoice.head, row, column));
    PropertyBrowserWindow* browser = design();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->tabs()->tabText(browser->tabs()->currentIndex()), QStringLiteral("Field"));
    // The cell clicked before Design is the one shown, whatever the design
    // layout made of the header's places.
    EXPECT_EQ(browser->valueText(QStringLiteral("Expr")), QStringLiteral("Rate"));
    // Header cells clicked in design are the ones the browser shows.
    for (const QString& label : {QStringLiteral("Due date"), QStringLiteral("Rate")}) {
        const auto [r, c] = Screen::find(invoice.head, label);
        ASSERT_GE(r, 0) << label.toStdString();
        ASSERT_NO_FATAL_FAILURE(clickUnderMouse(invoice.head, r, c));
        EXPECT_TRUE(screen.waitFor([&] { return browser->valueText(QStringLiteral("Expr")) == label; }))
            << browser->valueText(QStringLiteral("Expr")).toStdString() << " shown for " << label.toStdString();
    }
    const auto rateAt = Screen::find(invoice.head, QStringLiteral("Rate"));
    ASSERT_NO_FATAL_FAILURE(typeIntoRow(browser, QStringLiteral("Expr"), QStringLiteral("Exchange rate")));
    // The label clicked is the one renamed; the others keep theirs.
    ASSERT_TRUE(screen.waitFor([&] { return Screen::find(invoice.head, QStringLiteral("Exchange rate")) == rateAt; }))
        << browser->valueText(QStringLiteral("Expr")).toStdString();
    EXPECT_GE(Screen::find(invoice.head, QStringLiteral("Number")).first, 0);
    EXPECT_GE(Screen::find(invoice.head, QStringLiteral("Due date")).first, 0);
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
