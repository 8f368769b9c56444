// The document window as a user handles it: Esc, and a save after another
// user changed the same document (on SQLite and PostgreSQL).
#include "client_fixture.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

namespace acctest {
namespace {

class DocumentWindow : public ClientTest {
protected:
    // The entries of the Window menu naming the window title.
    QStringList windowMenuEntries(const QString& title)
    {
        QMenu* menu = screen.openMenu(mainWindow(), QStringLiteral("Window"));
        QStringList found;
        for (const QString& item : Screen::menuItems(menu))
            if (item.endsWith(QLatin1Char(' ') + title))
                found << item;
        screen.key(Qt::Key_Escape);
        return found;
    }
};

TEST_F(DocumentWindow, EscCancelsTheEditThenClosesTheCleanWindowAsCtrlF4Does)
{
    const QString id = invoiceId(invoiceWithThreeRows());
    const QString stored = storedRows(id);
    // A cell of the header and one of the rows grid.
    const struct {
        bool inRows;
        const char* caption;
        const char* typed;
    } places[] = {{false, "Reference no.", "typed"}, {true, "Quantity", "9"}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.caption);
        const SavedInvoice invoice = openSavedInvoice();
        const QPointer<QMdiSubWindow> doc = invoice.window;
        ASSERT_TRUE(doc);
        const QString title = doc->windowTitle();
        QAbstractItemView* head = invoice.head;
        QAbstractItemView* rows = invoice.rows;
        const QString caption = QString::fromLatin1(place.caption);
        QAbstractItemView* view = place.inRows ? rows : head;
        const QModelIndex cell = place.inRows ? rows->model()->index(0, Screen::column(rows, caption))
                                              : fieldCell(head, caption);
        const QString before = cell.data(Qt::DisplayRole).toString();

        // The first Esc drops what was typed; the window stays.
        ASSERT_TRUE(screen.clickCell(view, cell.row(), cell.column()));
        screen.type(QString::fromLatin1(place.typed));
        ASSERT_EQ(Screen::editorText(), QString::fromLatin1(place.typed));
        screen.key(Qt::Key_Escape);
        EXPECT_EQ(Screen::editorText(), QString());
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), before);
        EXPECT_TRUE(Screen::subWindows(area()).contains(doc.data())) << "the first Esc closed the window";

        // The second closes it, with nothing to ask; the Window menu no longer lists it.
        screen.key(Qt::Key_Escape);
        EXPECT_TRUE(screen.waitFor([&] { return !doc || !Screen::subWindows(area()).contains(doc.data()); }))
            << "the second Esc left the window open";
        EXPECT_TRUE(screen.takeBoxes().empty());
        EXPECT_EQ(windowMenuEntries(title), QStringList());
        // Still open: closed for the next case, changes dropped.
        screen.answer(QStringLiteral("No"));
        if (doc)
            doc->close();
        screen.forgetPlans();
        screen.takeBoxes();
    }
    EXPECT_EQ(db(QStringLiteral("SELECT COALESCE(ReferenceNo, '') FROM SDInvoice WHERE ID = %1").arg(id)), QString());
    EXPECT_EQ(storedRows(id), stored);
}

// The same as another client would do it: a change written by another user
// to the document's header and its first row while it is open here.
class Conflict : public ClientOnBothBackends {
protected:
    void anotherUserChanges(const QString& id, const QString& comment)
    {
        dbExec(QStringLiteral("UPDATE SDInvoice SET Comments = '%1' WHERE ID = %2").arg(comment, id));
        dbExec(QStringLiteral("UPDATE SDInvoiceRow SET Quantity = Quantity + 10 WHERE ID = (SELECT MIN(ID) FROM "
                              "SDInvoiceRow WHERE IDSDInvoice = %1 AND SortNo = (SELECT MIN(SortNo) FROM SDInvoiceRow "
                              "WHERE IDSDInvoice = %1))")
                   .arg(id));
    }
    // Types the reference number into the header and saves; the messages shown.
    std::vector<Box> saveReference(QAbstractItemView* head, const QString& reference)
    {
        const QModelIndex cell = fieldCell(head, QStringLiteral("Reference no."));
        EXPECT_TRUE(screen.clickCell(head, cell.row(), cell.column()));
        screen.type(reference);
        screen.key(Qt::Key_Return);
        screen.answer(QStringLiteral("OK"));
        screen.key(Qt::Key_S, Qt::ControlModifier);
        screen.forgetPlans();
        return screen.takeBoxes();
    }
    QString storedReference(const QString& id)
    {
        return db(QStringLiteral("SELECT COALESCE(ReferenceNo, '') FROM SDInvoice WHERE ID = %1").arg(id));
    }
};

TEST_P(Conflict, ASaveAfterAnotherUsersChangeIsRefusedWithAMessageAndOverwritesNothing)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString& id = invoice.id;
    QAbstractItemView* head = invoice.head;
    anotherUserChanges(id, QStringLiteral("Changed by another user"));
    const QString theirRows = storedRows(id);

    const std::vector<Box> boxes = saveReference(head, QStringLiteral("REF-1"));
    ASSERT_EQ(boxes.size(), 1u) << "the refused save said nothing";
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("another user"), Qt::CaseInsensitive))
        << boxes[0].text.toStdString();
    EXPECT_EQ(db(QStringLiteral("SELECT Comments FROM SDInvoice WHERE ID = %1").arg(id)),
              QStringLiteral("Changed by another user"));
    EXPECT_NE(storedReference(id), QStringLiteral("REF-1"));
    EXPECT_EQ(storedRows(id), theirRows);
}

TEST_P(Conflict, RevertRefreshAndReopeningReadTheDocumentAfreshAndTheNextSaveWorks)
{
    SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString id = invoice.id;

    // Each way of reading the document again after another user saved it:
    // revert after this user's save was refused, refresh, refresh all,
    // closing and opening it again.
    enum class Way { RevertAfterRefusal, Refresh, RefreshAll, Reopen };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"revert (Ctrl+R)", Way::RevertAfterRefusal},
                {"refresh (F5)", Way::Refresh},
                {"refresh all (Shift+F5)", Way::RefreshAll},
                {"reopen", Way::Reopen}};
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ++round;
        const QString comment = QStringLiteral("Changed by another user %1").arg(round);
        anotherUserChanges(id, comment);
        const QString theirRows = storedRows(id);

        switch (way.way) {
        case Way::RevertAfterRefusal: {
            const std::vector<Box> boxes = saveReference(invoice.head, QStringLiteral("REF-%1").arg(round));
            ASSERT_EQ(boxes.size(), 1u) << "the refused save said nothing";
            for (const char* name : {"SDInvoice", "IDSDInvoice", "Quantity"})
                EXPECT_FALSE(boxes[0].text.contains(QLatin1String(name))) << boxes[0].text.toStdString();
            // The changes here are given up for what the other user saved.
            screen.answer(QStringLiteral("Yes"));
            screen.key(Qt::Key_R, Qt::ControlModifier);
            ASSERT_EQ(screen.takeBoxes().size(), 1u) << "revert asked nothing";
            break;
        }
        case Way::Refresh: screen.key(Qt::Key_F5); break;
        case Way::RefreshAll: screen.key(Qt::Key_F5, Qt::ShiftModifier); break;
        case Way::Reopen:
            screen.key(Qt::Key_F4, Qt::ControlModifier);
            ASSERT_TRUE(screen.waitFor([&] { return !invoice.window || !invoice.window->isVisible(); }));
            invoice = openSavedInvoice();
            ASSERT_TRUE(invoice.window);
            break;
        }
        EXPECT_EQ(field(invoice.head, QStringLiteral("Comments")), comment);
        EXPECT_EQ(shownRows(invoice.rows), theirRows) << "the rows are stale";

        // The next save goes through and keeps the other user's work.
        const QString reference = QStringLiteral("REF-OK-%1").arg(round);
        const std::vector<Box> boxes = saveReference(invoice.head, reference);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        EXPECT_EQ(storedReference(id), reference);
        EXPECT_EQ(storedRows(id), theirRows);
    }
}

QEL_DATA_BACKENDS(Conflict);

}  // namespace
}  // namespace acctest
