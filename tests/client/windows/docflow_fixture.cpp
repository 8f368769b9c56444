/*
 * Drives the client's real main window from tests: it opens lists and documents, sends mouse and
 * key events, and compares what the sheets show with what SQL reads back from the database. SetUp
 * fills the global hooks and builds the window that the openers and helpers work on, so it has to
 * run first. A test usually opens a list by shortcut, opens a row as a document, edits it, then
 * closes and reopens it to check what was stored. Message boxes never wait for a user: their
 * prompts are collected in the fixture and answered at once. TearDown takes the window down before
 * the base fixture ends.
 */
#include "docflow_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/data/dataglobals.h"
#include "client/document/document.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "client/grid/gridlookup.h"
#include "client/header/headerview.h"
#include "client/scripting/scriptman.h"
#include "client/sheet/qeldocsheet.h"
#include "client/shell/forms/formlookup.h"
#include "client/shell/shellservices.h"
#include "client/windows/formwindows.h"
#include "shared/commands.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace flowtest {

using namespace qel;

void DocumentFlow::SetUp()
{
    GridTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // tested here before anything is built on it.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The program's own hooks, as the client installs them; only the
    // message boxes are answered by the test.
    documentHooks() = DocumentHooks();
    // The installers fill the hooks that were just reset, so they come after the reset and before
    // the replacements below, which would otherwise be overwritten.
    installDocumentModel();
    installShellServices();
    installDataWindows();
    scripting::ScriptMan::install();
    installDocSheet();
    gridtest::initTextsAndDates();
    // The answer is read when a box appears, not now, so a test can change it between two steps.
    const auto box = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        return int32_t(answer);
    };
    documentHooks().msgBox = box;
    documentHooks().statusMessage = [this](const QString& text) {
        if (!text.isEmpty())
            status << text;
    };
    window::hooks().msgBox = box;

    MainWindowHost host;
    host.session = m_admin;
    host.formWindows = &DataWindowFactory::program();
    FormOpener::Host formHost;
    // Every form gets the same rights value, whatever its name, so rights never depend on the
    // data.
    formHost.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
    // Prompts from opening a form are logged with the others but get a fixed 1; the test's own
    // answer has no effect on them.
    formHost.msgBox = [this](const QString& prompt, int32_t) {
        prompts << prompt;
        return int32_t(1);
    };
    host.formHost = formHost;
    m_main = new QELMDIMain(QStringLiteral("Admin"), QStringLiteral("Demo"), MenuConditions::afterLogon(), host);
    m_main->resize(1400, 900);
    m_main->show();
    // The member is read at each call, so the hook follows the window's current state rather than
    // a pointer copied during SetUp.
    UIGlobal::hooks().mainWindow = [this]() -> QWidget* { return m_main.data(); };
    DataWindowFactory::program().setLinkArea(nullptr);
    QApplication::setActiveWindow(m_main);
    settle();
}

void DocumentFlow::TearDown()
{
    // SetUp may have returned before the window was made, so there may be nothing to close.
    if (m_main) {
        m_main->mdiArea()->closeAllSubWindows();
        settle();
        delete m_main.data();
    }
    settle();
    // This hook and the window message box capture the fixture, which is gone after the test; a
    // later call through them would use a dead object.
    UIGlobal::hooks().mainWindow = nullptr;
    window::hooks() = window::WindowHooks();
    GridTest::TearDown();
}

// Gives null when the shortcut opens nothing or opens a window that is not a list; only a list is
// activated.
ListWindow* DocumentFlow::openShortcut(const QString& index)
{
    DataWindow* opened = openShortcutWindow(index);
    auto* list = qobject_cast<ListWindow*>(opened);
    if (list)
        activate(list);
    return list;
}

DataWindow* DocumentFlow::openShortcutWindow(const QString& index, const QString& filter)
{
    const int32_t id =
        dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex='%1'").arg(index)).toInt();
    auto info = std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(id));
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and null returned below.
    EXPECT_TRUE(info) << index.toStdString();
    if (!info)
        return nullptr;
    FormRequest request = formRequestOf(*FormObject::ofShortcut(info, 1));
    // An empty filter keeps the one the shortcut itself brings; any other text replaces it rather
    // than adding to it.
    if (!filter.isEmpty())
        request.filter = filter;
    FormWindow* opened = m_main->ShowObject(request, false);
    settle();
    return opened ? qobject_cast<DataWindow*>(opened->widget()) : nullptr;
}

void DocumentFlow::activate(DataWindow* w)
{
    QApplication::setActiveWindow(m_main);
    m_main->mdiArea()->setActiveSubWindow(w->subWindow());
    settle();
}

// Counts only sheets whose subwindow is visible, so a closed document still listed among the open
// windows is left out.
std::vector<SheetWindow*> DocumentFlow::documentWindows()
{
    std::vector<SheetWindow*> found;
    for (DataWindow* w : DataWindow::openWindows())
        if (auto* s = qobject_cast<SheetWindow*>(w); s && s->subWindow() && s->subWindow()->isVisible())
            found.push_back(s);
    return found;
}

// Finds a column by its expression, ignoring case, and gives -1 when there is none; callers check
// this before using it as an index.
int DocumentFlow::column(QELGrid& grid, const QString& expr)
{
    for (int c = 0; c < grid.cellCount(); ++c)
        if (grid.cells()[std::size_t(c)]->expr().compare(expr, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

std::pair<int, int> DocumentFlow::position(QELHeader& head, const QString& expr)
{
    // Scans row by row and returns the first match. Positions without a cell are skipped, and {-1,
    // -1} means not found.
    for (int r = 0; r < head.displayRows(); ++r)
        for (int c = 0; c < head.ColumnsNr(); ++c)
            if (const auto cell = head.aCells(r, c); cell && cell->expr().compare(expr, Qt::CaseInsensitive) == 0)
                return {r, c};
    return {-1, -1};
}

bool DocumentFlow::run(const QString& command)
{
    const bool done = QELCommands::instance().Execute(command);
    settle();
    return done;
}

void DocumentFlow::shot(const QString& name)
{
    QDir().mkpath(QStringLiteral(QEL_WINDOWS_SCREENSHOTS));
    m_main->grab().save(QStringLiteral(QEL_WINDOWS_SCREENSHOTS "/") + name);
}

// Enters one row as a user would: pick the article from the drop-down, type the quantity, commit.
// The assertions leave only this helper, so a caller that must stop has to check for a fatal
// failure itself.
void DocumentFlow::addRow(QELGrid& rows, const QString& code, const QString& quantity)
{
    const int article = column(rows, QStringLiteral("GRArticle.Code"));
    ASSERT_GE(article, 0);
    // The last model row is taken as the one for new entries, so the grid must allow adding.
    rows.setCurrentCell(rows.model()->rowCount() - 1, article);
    settle();
    ASSERT_TRUE(rows.OpenDropDown(article)) << rows.cellError().toStdString();
    grid::DropDown* drop = rows.dropDown();
    ASSERT_TRUE(drop);
    drop->typeText(code);
    ASSERT_GE(drop->currentRow(), 0);
    // Typing may stop at a merely similar entry, so the exact code is checked before Return
    // accepts it.
    ASSERT_EQ(drop->model().textAt(drop->currentRow()), code);
    QTest::keyClick(drop->list(), Qt::Key_Return);
    settle();
    const int qty = column(rows, QStringLiteral("Quantity"));
    ASSERT_GE(qty, 0);
    ASSERT_TRUE(rows.beginCellEdit(qty));
    ASSERT_TRUE(rows.commitCellText(qty, quantity)) << rows.cellError().toStdString();
    ASSERT_TRUE(rows.commitRow());
    settle();
}

// The document pointer is a local copy, set below to the reopened window; the caller's own pointer
// still refers to the closed one.
void DocumentFlow::closeAndReopen(ListWindow* list, SheetWindow* doc, const QString& id, int rowCount)
{
    QELGrid* listGrid = list->grid();
    doc->subWindow()->close();
    settle();
    EXPECT_TRUE(documentWindows().empty());
    EXPECT_FALSE(listGrid->docSelectTargetAdded());
    activate(list);
    ASSERT_TRUE(list->docOB->DataOB());
    EXPECT_EQ(list->docOB->DataOB()->Field(QStringLiteral("ID")).toText(), id);
    // The list's current row is the invoice (its first column the number).
    ASSERT_GE(listGrid->Row(), 0);
    EXPECT_EQ(listGrid->model()->data(listGrid->model()->index(listGrid->Row(), 0), Qt::DisplayRole).toString(),
              dbValue(QStringLiteral("SELECT DocNo FROM SDInvoice WHERE ID=%1").arg(id)));

    // Focus goes to the list first so that the command is issued from there.
    listGrid->GridCtrl()->setFocus();
    ASSERT_TRUE(run(QStringLiteral("cmdViewAsDoc")));
    ASSERT_EQ(documentWindows().size(), 1u);
    doc = documentWindows().front();
    auto* sheet = qobject_cast<QELDocSheet*>(doc->sheet());
    ASSERT_TRUE(sheet);
    const SDObjectPtr shown = doc->docOB->DataOB();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Field(QStringLiteral("ID")).toText(), id);
    const auto [pr, pc] = position(*sheet->docHead(), QStringLiteral("Partner.Name"));
    ASSERT_GE(pr, 0);
    EXPECT_EQ(sheet->docHead()->shownText(pr, pc),
              dbValue(QStringLiteral("SELECT C.Name FROM SDInvoice I JOIN GRCompany C ON C.ID=I.IDPartner "
                                     "WHERE I.ID=%1")
                          .arg(id)));
    QELGrid* rows = sheet->docBrow()->grid(1);
    ASSERT_TRUE(rows);
    // The row for new entries is in the model count but not in the database: 4 model rows with
    // adding allowed are 3 invoice rows.
    EXPECT_EQ(rows->model()->rowCount() - (rows->AllowAddNew() ? 1 : 0), rowCount);
    shot(QStringLiteral("docflow_invoice.png"));
    EXPECT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(id)).toInt(),
              rowCount);

    // The form scripts worked the amounts out: each row's net amount from
    // quantity, price and discount, its VAT from its rate; the totals from all rows.
    const QStringList each = dbValue(QStringLiteral(
        "SELECT Quantity||','||Price||','||COALESCE(Discount,0)||','||Amount||','||VatAmount||','||T.Rate "
        "FROM SDInvoiceRow R JOIN GRTax T ON T.ID=R.IDGRTax WHERE R.IDSDInvoice=%1 ORDER BY R.ID DESC LIMIT 2")
                                         .arg(id))
                                 .split(QLatin1Char(','));
    // Two rows of six values each, so the invoice needs at least two rows with a tax rate; the
    // second row's amount is at 1 * 6 + 3 = 9.
    ASSERT_EQ(each.size(), 12);
    for (int r = 0; r < 2; ++r) {
        const auto v = [&](int i) { return each[r * 6 + i].toDouble(); };
        EXPECT_GT(v(1), 0.0);   // the article's price was taken
        // Quantity 2 at price 50 with 10 percent discount gives 2 * 50 * 0.9 = 90; at a rate of 20
        // the VAT is 18.
        EXPECT_NEAR(v(3), v(0) * v(1) * (1 - v(2) / 100), 0.005);
        EXPECT_NEAR(v(4), v(3) * v(5) / 100, 0.005);
    }
    const QStringList sums = dbValue(QStringLiteral("SELECT SUM(Amount)||','||SUM(VatAmount) FROM SDInvoiceRow "
                                                    "WHERE IDSDInvoice=%1")
                                         .arg(id))
                                 .split(QLatin1Char(','));
    const QStringList head =
        dbValue(QStringLiteral("SELECT TotalAmount||','||VatAmount FROM SDInvoice WHERE ID=%1").arg(id))
            .split(QLatin1Char(','));
    ASSERT_EQ(sums.size(), 2);
    ASSERT_EQ(head.size(), 2);
    EXPECT_NEAR(head[1].toDouble(), sums[1].toDouble(), 0.005);
    // The invoice total includes VAT: rows summing to 90 net and 18 VAT need a total of 108.
    EXPECT_NEAR(head[0].toDouble(), sums[0].toDouble() + sums[1].toDouble(), 0.005);
    EXPECT_NEAR(shown->Field(QStringLiteral("TotalAmount")).toDoubleOr(0), head[0].toDouble(), 0.005);
}

QStringList DocumentFlow::twoArticles()
{
    // Only articles with a tax rate qualify, as the inner join on the rate in closeAndReopen would
    // drop rows without one.
    return dbValue(QStringLiteral("SELECT Code FROM GRArticle WHERE IDGRTax IS NOT NULL ORDER BY Code LIMIT 2"))
        .split(QLatin1Char(','));
}

SheetWindow* DocumentFlow::openFromList(ListWindow* list, int row)
{
    QELGrid* grid = list ? list->grid() : nullptr;
    if (!grid)
        return nullptr;
    // The single click makes the row current and scrolls it into view, so the rectangle used for
    // the double click lies inside the viewport.
    click(*grid, row, 0);
    QWidget* viewport = grid->GridCtrl()->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, {},
                       grid->GridCtrl()->visualRect(grid->model()->index(row, 0)).center());
    settle();
    const std::vector<SheetWindow*> shown = documentWindows();
    // Exactly one document may be visible; with an earlier one still open the result is null, as
    // it would be unclear which is new.
    if (shown.size() != 1)
        return nullptr;
    activate(shown.front());
    return shown.front();
}

SheetWindow* DocumentFlow::openInvoice(int row)
{
    return openFromList(openShortcut(QStringLiteral("QELSCSDInvoice")), row);
}

QStringList DocumentFlow::invoiceArticles(const QString& id)
{
    // The inner query sorts by SortNo, then ID, before the codes are joined. Skipping empty parts
    // makes an invoice without rows an empty list instead of one empty string.
    return dbValue(QStringLiteral("SELECT group_concat(Code) FROM (SELECT A.Code FROM SDInvoiceRow R JOIN "
                                  "GRArticle A ON A.ID = R.IDGRArticle WHERE R.IDSDInvoice = %1 "
                                  "ORDER BY R.SortNo, R.ID)")
                       .arg(id))
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

SheetWindow* DocumentFlow::openInvoice(ListWindow* list, const QString& id)
{
    QELGrid* listGrid = list->grid();
    // Moves the current row down until the list's data object has the wanted ID, because opening
    // works on the current row.
    for (int r = 0; r < listGrid->model()->allRows(); ++r) {
        listGrid->setCurrentCell(r, 0);
        settle();
        if (list->docOB->DataOB()->Field(QStringLiteral("ID")).toText() == id)
            break;
    }
    // The loop also ends when no row matched, so the ID is checked once more.
    EXPECT_EQ(list->docOB->DataOB()->Field(QStringLiteral("ID")).toText(), id);
    if (!listGrid->openRowAsDocument())
        return nullptr;
    settle();
    if (documentWindows().size() != 1)
        return nullptr;
    activate(documentWindows().front());
    return documentWindows().front();
}

QELDocSheet* DocumentFlow::sheetOf(SheetWindow* doc)
{
    return doc ? qobject_cast<QELDocSheet*>(doc->sheet()) : nullptr;
}

void DocumentFlow::key(int key, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the focused widget, as from a real keyboard, or to the active window when nothing
    // has focus.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle();
}

void DocumentFlow::type(const QString& text)
{
    for (const QChar c : text) {
        // Focus is looked up for each character, since a key can open an editor that must receive
        // the next one. Characters outside Latin-1 cannot be sent this way.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target, c.toLatin1());
    }
    settle();
}

void DocumentFlow::click(QELGrid& grid, int row, int col)
{
    QTableView* view = grid.GridCtrl();
    QApplication::setActiveWindow(view->window());   // a closed pop-up may have taken it
    const QModelIndex at = view->model()->index(row, col);
    // A cell scrolled out of view has its rectangle outside the viewport, and the click would miss
    // it.
    view->scrollTo(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    settle();
}

void DocumentFlow::click(QELHeader& head, int row, int col)
{
    QTableView* view = head.view();
    QApplication::setActiveWindow(view->window());
    const QModelIndex at = view->model()->index(row, col);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
    settle();
}

QString DocumentFlow::shown(QELGrid& grid, int row, int col)
{
    return grid.model()->data(grid.model()->index(row, col), Qt::DisplayRole).toString();
}

int DocumentFlow::dataRows(QELGrid& grid)
{
    const int count = grid.model()->rowCount();
    // Leaves out the row for new entries: 4 rows with such a last row give 3. The count is tested
    // first so that an empty grid never asks about row -1.
    return count > 0 && grid.model()->isAddNewRow(count - 1) ? count - 1 : count;
}

}  // namespace flowtest
