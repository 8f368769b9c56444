// Two users on one database: a sales invoice open in a document window of
// this client while another user changes it and saves. The refused save says
// so in the user's language; revert, refresh (F5), refresh all (Shift+F5)
// and opening the invoice again from its list show the other user's rows,
// and the next save goes through. A list open beside the document window
// shows what that window saved. Driven by keys and clicks on the windows of
// the real main window, on SQLite and on PostgreSQL.
#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/saveerror.h"
#include "client/grid/grid_fixture.h"
#include "client/header/qelheader.h"
#include "client/scripting/scriptman.h"
#include "client/sheet/qelbrowser.h"
#include "client/sheet/qeldocsheet.h"
#include "client/sheet/sheetconst.h"
#include "client/shell/mainwindow.h"
#include "client/shell/shellservices.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace {

using namespace qel;

class InvoiceWindowsFixture : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The client's own hooks; the test answers the message boxes.
        documentHooks() = DocumentHooks();
        installDocumentModel();
        installShellServices();
        installDataWindows();
        scripting::ScriptMan::install();
        installDocSheet();
        gridtest::initTextsAndDates();
        const auto box = [this](const QString& prompt, int32_t, const QString&) {
            prompts << prompt;
            return int32_t(answer);
        };
        documentHooks().msgBox = box;
        window::hooks().msgBox = box;
        documentHooks().statusMessage = [this](const QString& text) {
            if (!text.isEmpty())
                status << text;
        };
        MainWindowHost host;
        host.session = m_admin;
        host.formWindows = &DataWindowFactory::program();
        FormOpener::Host formHost;
        formHost.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
        host.formHost = formHost;
        m_main = new QELMDIMain(QStringLiteral("Admin"), QStringLiteral("Demo"), MenuConditions::afterLogon(), host);
        m_main->resize(1400, 900);
        m_main->show();
        UIGlobal::hooks().mainWindow = [this]() -> QWidget* { return m_main.data(); };
        DataWindowFactory::program().setLinkArea(nullptr);
        QApplication::setActiveWindow(m_main);
        settle();
        m_other = logon(m_db, QStringLiteral("Admin"), QStringLiteral("demo"));
        ASSERT_TRUE(m_other);
    }
    void TearDown() override
    {
        if (m_main) {
            m_main->mdiArea()->closeAllSubWindows();
            settle();
            delete m_main.data();
        }
        settle();
        UIGlobal::hooks().mainWindow = nullptr;
        window::hooks() = window::WindowHooks();
        GridTest::TearDown();
    }

    // The sales invoice list as the navigator opens it, active.
    ListWindow* openList()
    {
        auto* list = qobject_cast<ListWindow*>(openShortcut(QStringLiteral("QELSCSDInvoice")));
        if (list)
            activate(list);
        return list;
    }
    // The window of a shortcut of the navigator.
    DataWindow* openShortcut(const QString& index)
    {
        const int32_t id = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex='%1'").arg(index)).toInt();
        auto info = std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(id));
        if (!info)
            return nullptr;
        FormObject form;
        form.How = info->fType();
        form.Name = info->Caption();
        form.ShID = info->SCID();
        form.FID = info->FormID();
        form.serverID = 1;
        form.FInfo = info;
        FormWindow* opened = m_main->ShowObject(formRequestOf(form), false);
        settle();
        return opened ? qobject_cast<DataWindow*>(opened->widget()) : nullptr;
    }
    // The list's row double-clicked; the document window that opens, active.
    SheetWindow* openFromList(ListWindow* list, int row)
    {
        QTableView* view = list->grid()->GridCtrl();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        settle();
        SheetWindow* shown = nullptr;
        for (DataWindow* w : DataWindow::openWindows())
            if (auto* s = qobject_cast<SheetWindow*>(w); s && s->subWindow() && s->subWindow()->isVisible())
                shown = s;
        if (shown)
            activate(shown);
        return shown;
    }
    void activate(DataWindow* w)
    {
        QApplication::setActiveWindow(m_main);
        m_main->mdiArea()->setActiveSubWindow(w->subWindow());
        settle();
    }
    static QELDocSheet* sheetOf(SheetWindow* doc) { return qobject_cast<QELDocSheet*>(doc->sheet()); }
    static QELGrid* rowsOf(SheetWindow* doc) { return sheetOf(doc)->docBrow()->grid(1); }
    // The column of a grid whose cell shows the expression; -1 when none.
    static int column(QELGrid& grid, const QString& expr)
    {
        for (int c = 0; c < grid.cellCount(); ++c)
            if (grid.cells()[std::size_t(c)]->expr().compare(expr, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }
    // The display position of the header cell that shows the expression.
    static std::pair<int, int> position(QELHeader& head, const QString& expr)
    {
        for (int r = 0; r < head.displayRows(); ++r)
            for (int c = 0; c < head.ColumnsNr(); ++c)
                if (const auto cell = head.aCells(r, c); cell && cell->expr().compare(expr, Qt::CaseInsensitive) == 0)
                    return {r, c};
        return {-1, -1};
    }
    // A header cell's text as the cell editor commits it.
    static void enter(QELHeader& head, const QString& expr, const QString& text)
    {
        const auto [row, col] = position(head, expr);
        ASSERT_GE(row, 0) << expr.toStdString();
        ASSERT_TRUE(head.beginCellEdit(row, col));
        ASSERT_TRUE(head.commitCellText(row, col, text)) << head.cellError().toStdString();
        settle();
    }
    // The texts of a list's column, top to bottom (its add-new row left out).
    static QStringList columnTexts(QELGrid& grid, const QString& expr)
    {
        QStringList texts;
        const int col = column(grid, expr);
        for (int r = 0; col >= 0 && r < grid.model()->rowCount(); ++r)
            if (!grid.model()->isAddNewRow(r))
                texts << shown(grid, r, col);
        return texts;
    }
    static QString shown(QELGrid& grid, int row, int col)
    {
        return grid.model()->data(grid.model()->index(row, col), Qt::DisplayRole).toString();
    }
    // A key on the widget that has the focus, as the keyboard sends it.
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key(key), modifiers);
        settle();
    }
    // A click on a cell of the grid, the text typed into it and Enter.
    static void typeInto(QELGrid& grid, int row, int col, const QString& text)
    {
        QTableView* view = grid.GridCtrl();
        QApplication::setActiveWindow(view->window());
        const QModelIndex at = view->model()->index(row, col);
        view->scrollTo(at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
        settle();
        QTest::keyClicks(QApplication::focusWidget(), text);
        key(Qt::Key_Return);
    }
    // The other user's change of a column of one row, saved through his session.
    void otherUserWrites(const QString& type, int32_t id, const QString& field, const Variant& value)
    {
        SDObjectPtr data = SDObject::create();
        data->Init(type, m_other->Server(), 1);
        data->Load(QStringLiteral("ID"), QStringLiteral("ID=") + QString::number(id), true);
        data->setField(field, value);
        data->Update();
    }
    QString rowQuantity(int32_t rowId)
    {
        return dbValue(QStringLiteral("SELECT Quantity FROM SDInvoiceRow WHERE ID=%1").arg(rowId));
    }
    void shot(const QString& name)
    {
        if (onServer())
            return;
        QDir().mkpath(QStringLiteral(QEL_WINDOWS_SCREENSHOTS));
        m_main->grab().save(QStringLiteral(QEL_WINDOWS_SCREENSHOTS "/") + name);
    }

    enum class ReadAgain;
    void readAgainShowsTheirRows(ReadAgain how, int listRow);

    QPointer<QELMDIMain> m_main;
    DataGlobalsPtr m_other;
};

using TwoUsersTest = gridtest::OnBothBackends<InvoiceWindowsFixture>;
QEL_DATA_BACKENDS(TwoUsersTest);
using TwoWindowsTest = gridtest::OnBothBackends<InvoiceWindowsFixture>;
QEL_DATA_BACKENDS(TwoWindowsTest);

// How the user reads the invoice again after the other user's save.
enum class InvoiceWindowsFixture::ReadAgain { Revert, Refresh, RefreshAll, Reopen };

// The invoice of the list's row open in its window; the other user changes
// the quantity of its first row and saves; this user reads it again the way
// given (after a save of his own that was refused, for a revert): the window
// shows the other user's rows, and his next change of that row is saved.
void InvoiceWindowsFixture::readAgainShowsTheirRows(ReadAgain how, int listRow)
{
    ListWindow* list = openList();
    ASSERT_TRUE(list);
    SheetWindow* doc = openFromList(list, listRow);
    ASSERT_TRUE(doc);
    const int32_t id = doc->docOB->DataOB()->Field(QStringLiteral("ID")).toLongOr(0);
    QELGrid* rows = rowsOf(doc);
    ASSERT_TRUE(rows);
    const int qty = column(*rows, QStringLiteral("Quantity"));
    ASSERT_GE(qty, 0);
    ASSERT_GT(rows->model()->rowCount(), 1);
    rows->setCurrentCell(0, qty);
    const int32_t rowId = rows->DocOB()->DataOB()->Field(QStringLiteral("ID")).toLongOr(0);
    ASSERT_NE(rowId, 0);
    const QString mine = shown(*rows, 0, qty);

    otherUserWrites(QStringLiteral("SDInvoiceRow"), rowId, QStringLiteral("Quantity"), Variant(41));
    ASSERT_EQ(rowQuantity(rowId).toDouble(), 41.0);
    EXPECT_EQ(shown(*rows, 0, qty), mine);   // nothing read yet

    switch (how) {
    case ReadAgain::Revert:
        // This user changes the same row and saves: refused, in his words.
        typeInto(*rows, 0, qty, QStringLiteral("7"));
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(rowQuantity(rowId).toDouble(), 41.0);
        ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(prompts[0], UIStrings::GetUIString(sheet::textid::NotSavedBecause,
                                                     {Variant(UIStrings::GetUIString(saveerror::DocumentChanged))}));
        EXPECT_TRUE(doc->docOB->isChanged);
        EXPECT_EQ(shown(*rows, 0, qty).toDouble(), 7.0);   // the edit stays until the user reverts
        // The status line says it in the same words: no table, column or key.
        ASSERT_FALSE(status.isEmpty());
        for (const QString& line : status)
            for (const char* name : {"SDInvoiceRow", "Quantity", "SDInvoice "})
                EXPECT_FALSE(line.contains(QLatin1String(name))) << line.toStdString();
        shot(QStringLiteral("conflict_refused.png"));
        prompts.clear();
        key(Qt::Key_R, Qt::ControlModifier);   // revert; "Discard changes?" answered Yes
        break;
    case ReadAgain::Refresh: key(Qt::Key_F5); break;
    case ReadAgain::RefreshAll: key(Qt::Key_F5, Qt::ShiftModifier); break;
    case ReadAgain::Reopen:
        doc->subWindow()->close();
        settle();
        activate(list);
        doc = openFromList(list, list->grid()->Row());
        ASSERT_TRUE(doc);
        ASSERT_EQ(doc->docOB->DataOB()->Field(QStringLiteral("ID")).toLongOr(0), id);
        rows = rowsOf(doc);
        ASSERT_TRUE(rows);
        break;
    }
    EXPECT_FALSE(doc->docOB->isChanged);
    EXPECT_EQ(shown(*rows, 0, qty).toDouble(), 41.0);

    // This user's next change of that row is saved.
    typeInto(*rows, 0, qty, QStringLiteral("9"));
    prompts.clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(doc->docOB->isChanged);
    EXPECT_EQ(rowQuantity(rowId).toDouble(), 9.0);
    EXPECT_EQ(shown(*rows, 0, qty).toDouble(), 9.0);
}

TEST_P(TwoUsersTest, ARefusedSaveIsToldAndRevertShowsTheOtherUsersRows)
{
    readAgainShowsTheirRows(ReadAgain::Revert, 0);
}

TEST_P(TwoUsersTest, RefreshShowsTheOtherUsersRows)
{
    readAgainShowsTheirRows(ReadAgain::Refresh, 1);
}

TEST_P(TwoUsersTest, RefreshAllShowsTheOtherUsersRows)
{
    readAgainShowsTheirRows(ReadAgain::RefreshAll, 2);
}

TEST_P(TwoUsersTest, TheInvoiceOpenedAgainShowsTheOtherUsersRows)
{
    readAgainShowsTheirRows(ReadAgain::Reopen, 3);
}

// The sales invoice list open beside a document window of its own (the
// navigator's sales invoice form): what that window saves shows in the list
// at once, a changed number and a new invoice alike.
TEST_P(TwoWindowsTest, AListShowsWhatAnotherWindowSaved)
{
    ListWindow* list = openList();
    ASSERT_TRUE(list);
    QELGrid& listGrid = *list->grid();
    auto* doc = qobject_cast<SheetWindow*>(openShortcut(QStringLiteral("QELSCSDInvoiceDoc")));
    ASSERT_TRUE(doc);
    activate(doc);
    // The window's next documents (Ctrl+Page Down) up to one the list shows.
    const QStringList listedBefore = columnTexts(listGrid, QStringLiteral("DocNo"));
    const auto current = [&] { return doc->docOB->DataOB()->Field(QStringLiteral("ID")).toLongOr(0); };
    const auto numberOf = [&](int32_t id) {
        return dbValue(QStringLiteral("SELECT DocNo FROM GDocument WHERE ID=%1").arg(id));
    };
    for (int step = 0; step < 20 && !listedBefore.contains(numberOf(current())); ++step)
        key(Qt::Key_PageDown, Qt::ControlModifier);
    const int32_t id = current();
    const QString docNo = numberOf(id);
    ASSERT_TRUE(listedBefore.contains(docNo)) << docNo.toStdString();
    QELHeader& head = *sheetOf(doc)->docHead();

    enter(head, QStringLiteral("DocNo"), QStringLiteral("CHANGED-1"));
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dbValue(QStringLiteral("SELECT DocNo FROM GDocument WHERE ID=%1").arg(id)), QStringLiteral("CHANGED-1"));
    const QStringList afterChange = columnTexts(listGrid, QStringLiteral("DocNo"));
    EXPECT_TRUE(afterChange.contains(QStringLiteral("CHANGED-1"))) << afterChange.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(afterChange.contains(docNo));

    // A new invoice saved in the document window joins the list.
    const int listed = afterChange.size();
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(doc->docOB->isAddNew);
    enter(head, QStringLiteral("DocNo"), QStringLiteral("NEW-IN-LIST"));
    const QString partner = dbValue(QStringLiteral("SELECT Name FROM GRCompany WHERE ID=(SELECT MIN(ID) FROM GRCompany)"));
    enter(head, QStringLiteral("Partner.Name"), partner);
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(dbValue(QStringLiteral("SELECT COUNT(*) FROM GDocument WHERE DocNo='NEW-IN-LIST'")), QStringLiteral("1"));
    const QStringList afterNew = columnTexts(listGrid, QStringLiteral("DocNo"));
    EXPECT_TRUE(afterNew.contains(QStringLiteral("NEW-IN-LIST"))) << afterNew.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(afterNew.size(), listed + 1);
    shot(QStringLiteral("conflict_list_follows.png"));
}

}  // namespace
