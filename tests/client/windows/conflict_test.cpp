// Two users on one database: a sales invoice open in a document window of
// this client while another user changes it and saves. The refused save says
// so in the user's language; revert, refresh (F5), refresh all (Shift+F5)
// and opening the invoice again from its list show the other user's rows,
// and the next save goes through. A list open beside the document window
// shows what that window saved. Driven by keys and clicks on the windows of
// the real main window, on SQLite and on PostgreSQL.
#include "docflow_fixture.h"

#include "client/browser/qelbrowser.h"
#include "client/data/sdobject.h"
#include "client/document/saveerror.h"
#include "client/header/qelheader.h"
#include "client/sheet/qeldocsheet.h"
#include "client/sheet/sheetconst.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMdiSubWindow>

namespace {

using namespace qel;

class InvoiceWindowsFixture : public flowtest::DocumentFlow {
protected:
    void SetUp() override
    {
        DocumentFlow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_other = logon(m_db, QStringLiteral("Admin"), QStringLiteral("demo"));
        ASSERT_FALSE(HasFatalFailure());
    }

    static QELGrid* rowsOf(SheetWindow* doc) { return sheetOf(doc)->docBrow()->grid(1); }
    // A click on a cell of the grid, the text typed into it and Enter.
    static void typeInto(QELGrid& grid, int row, int col, const QString& text)
    {
        click(grid, row, col);
        type(text);
        key(Qt::Key_Return);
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
    enum class ReadAgain;
    void readAgainShowsTheirRows(ReadAgain how, int listRow);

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
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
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
        answer = 7;   // "Read the document again?" No: the typing stays
        key(Qt::Key_S, Qt::ControlModifier);
        answer = 6;
        EXPECT_EQ(rowQuantity(rowId).toDouble(), 41.0);
        ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts[0].startsWith(UIStrings::GetUIString(saveerror::DocumentChanged)))
            << prompts[0].toStdString();
        EXPECT_TRUE(doc->docOB->isChanged);
        EXPECT_EQ(shown(*rows, 0, qty).toDouble(), 7.0);   // the edit stays until the user reverts
        // The status line says it in the same words: no table, column or key.
        ASSERT_FALSE(status.isEmpty());
        for (const QString& line : status)
            for (const char* name : {"SDInvoiceRow", "Quantity", "SDInvoice "})
                EXPECT_FALSE(line.contains(QLatin1String(name))) << line.toStdString();
        if (!onServer())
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

    // The list it was opened from shows the invoice's new total.
    QELGrid& listGrid = *list->grid();
    const QStringList numbers = columnTexts(listGrid, QStringLiteral("DocNo"));
    const int listed = int(numbers.indexOf(dbValue(QStringLiteral("SELECT DocNo FROM GDocument WHERE ID=%1").arg(id))));
    const int total = column(listGrid, QStringLiteral("TotalAmount"));
    ASSERT_GE(listed, 0);
    ASSERT_GE(total, 0);
    EXPECT_NEAR(shown(listGrid, listed, total).remove(QLatin1Char(',')).toDouble(),
                dbValue(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID=%1").arg(id)).toDouble(), 0.005);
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
    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    QELGrid& listGrid = *list->grid();
    auto* doc = qobject_cast<SheetWindow*>(openShortcutWindow(QStringLiteral("QELSCSDInvoiceDoc")));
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
    if (!onServer())
        shot(QStringLiteral("conflict_list_follows.png"));
}

}  // namespace
