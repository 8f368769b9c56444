// The user's way through the client on a copy of the demo database: the
// program's own hooks as the client installs them, the real main window,
// list and document windows with their sheets and form scripts; only the
// message boxes are answered by the test. Helpers open the navigator's
// shortcuts, send keys to the widget that has the focus and click the cells
// of grids and headers where a user would.
#pragma once

#include "../grid/grid_fixture.h"

#include "client/header/qelheader.h"
#include "client/shell/mainwin/mainwindow.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"

#include <QtCore/QPointer>

#include <utility>
#include <vector>

namespace qel {
class QELDocSheet;
}

namespace flowtest {

class DocumentFlow : public gridtest::GridTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The navigator's choice of a list shortcut, opened in the main window and active.
    qel::ListWindow* openShortcut(const QString& index);
    // The window of any shortcut the navigator offers (with a filter of the
    // opener's own, as a script's ShowForm gives one, when given).
    qel::DataWindow* openShortcutWindow(const QString& index, const QString& filter = QString());
    void activate(qel::DataWindow* w);
    // The document windows open now, the hidden ones left out.
    static std::vector<qel::SheetWindow*> documentWindows();
    // The column of a grid whose cell shows the expression; -1 when none.
    static int column(qel::QELGrid& grid, const QString& expr);
    // The display position of the header cell that shows the expression.
    static std::pair<int, int> position(qel::QELHeader& head, const QString& expr);
    static bool run(const QString& command);
    void shot(const QString& name);
    // Chooses the article of the code on the add-new row of the rows grid
    // through its link drop-down, then the quantity; the row is committed.
    void addRow(qel::QELGrid& rows, const QString& code, const QString& quantity);
    // Closes the document window (it hides; the list stands on the invoice),
    // opens the invoice again through "cmdViewAsDoc" from the list and
    // checks its header, rows and totals against the database.
    void closeAndReopen(qel::ListWindow* list, qel::SheetWindow* doc, const QString& id, int rowCount);
    // Two articles with a VAT code, by code.
    QStringList twoArticles();

    // As a user does it: the list row double-clicked, the document window
    // that opens active. Null when none opened.
    qel::SheetWindow* openFromList(qel::ListWindow* list, int row);
    // The sales invoice list, and its invoice of the row opened from it.
    qel::SheetWindow* openInvoice(int row = 0);
    static qel::QELDocSheet* sheetOf(qel::SheetWindow* doc);
    // The article codes of an invoice's rows in their order.
    QStringList invoiceArticles(const QString& id);
    // The document window of the list's invoice with the ID.
    qel::SheetWindow* openInvoice(qel::ListWindow* list, const QString& id);
    // A key typed where the focus is (the active window's focus widget).
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void type(const QString& text);
    // A click on the cell of a grid, or of a header, at its place on the screen.
    static void click(qel::QELGrid& grid, int row, int col);
    static void click(qel::QELHeader& head, int row, int col);
    // The text a grid shows in a cell.
    static QString shown(qel::QELGrid& grid, int row, int col);
    // The rows a grid shows, its add-new row left out.
    static int dataRows(qel::QELGrid& grid);

    QPointer<qel::QELMDIMain> m_main;
};

}  // namespace flowtest
