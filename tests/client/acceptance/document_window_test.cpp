// The document window as a user handles it: Esc, and a save after another
// user changed the same document: refused, with the offer to read it again
// and the user's own typing in the question to copy (on SQLite and
// PostgreSQL).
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
    // Types the reference number into the header and saves; the messages
    // shown. A refusal asks whether to read the document again: answered.
    std::vector<Box> saveReference(QAbstractItemView* head, const QString& reference,
                                   const QString& readAgain = QStringLiteral("No"))
    {
        const QModelIndex cell = fieldCell(head, QStringLiteral("Reference no."));
        EXPECT_TRUE(screen.clickCell(head, cell.row(), cell.column()));
        screen.type(reference);
        screen.key(Qt::Key_Return);
        return save(readAgain);
    }
    // Ctrl+S; a refusal's question answered; the messages shown.
    std::vector<Box> save(const QString& readAgain)
    {
        screen.answer(readAgain);
        screen.key(Qt::Key_S, Qt::ControlModifier);
        screen.forgetPlans();
        return screen.takeBoxes();
    }
    // The quantity of the invoice's first row, as another user saves it.
    void anotherUserSetsFirstQuantity(const QString& id, int quantity)
    {
        dbExec(QStringLiteral("UPDATE SDInvoiceRow SET Quantity = %2 WHERE ID = (SELECT MIN(ID) FROM SDInvoiceRow "
                              "WHERE IDSDInvoice = %1 AND SortNo = (SELECT MIN(SortNo) FROM SDInvoiceRow "
                              "WHERE IDSDInvoice = %1))")
                   .arg(id)
                   .arg(quantity));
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
    // Answered No: the typing stays.
    EXPECT_EQ(field(head, QStringLiteral("Reference no.")), QStringLiteral("REF-1"));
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
            // The reason (the typing to copy after it shows the window's captions).
            const QString reason = boxes[0].text.section(QStringLiteral("\n\n"), 0, 0);
            for (const char* name : {"SDInvoice", "IDSDInvoice", "Quantity"})
                EXPECT_FALSE(reason.contains(QLatin1String(name))) << boxes[0].text.toStdString();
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

// Another user saved a row this user changed too: the refused save offers to
// read the document again, showing this user's typing to copy. No keeps the
// typing; Yes shows the other user's row, and the next change saves over it.
TEST_P(Conflict, ARefusedRowSaveOffersToReadTheDocumentAgainWithTheTypingToCopy)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString& id = invoice.id;
    QAbstractItemView* rows = invoice.rows;
    anotherUserSetsFirstQuantity(id, 41);
    const QString theirRows = storedRows(id);
    QStringList mine = shownRows(rows).split(QLatin1Char(','));
    mine[0] = mine[0].left(mine[0].indexOf(QLatin1Char(':'))) + QStringLiteral(":77");

    typeIntoCell(rows, 0, QStringLiteral("Quantity"), QStringLiteral("77"));
    for (const char* readAgain : {"No", "Yes"}) {
        SCOPED_TRACE(readAgain);
        const std::vector<Box> boxes = save(QString::fromLatin1(readAgain));
        ASSERT_EQ(boxes.size(), 1u) << "the refused save said nothing";
        EXPECT_EQ(boxes[0].pressed, QString::fromLatin1(readAgain));
        const QString& told = boxes[0].text;
        EXPECT_TRUE(told.contains(QStringLiteral("another user"), Qt::CaseInsensitive)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("Read the document again"))) << told.toStdString();
        // The typing, as the window shows it, to copy.
        EXPECT_TRUE(told.contains(QStringLiteral("77"))) << told.toStdString();
        EXPECT_TRUE(told.contains(invoice.number)) << told.toStdString();
        for (const char* name : {"SDInvoiceRow", "IDSDInvoice"})
            EXPECT_FALSE(told.contains(QLatin1String(name))) << told.toStdString();
        EXPECT_EQ(storedRows(id), theirRows);
        if (QLatin1String(readAgain) == QLatin1String("No")) {
            EXPECT_EQ(shownRows(rows), mine.join(QLatin1Char(','))) << "the typing was dropped";
        }
    }
    EXPECT_EQ(shownRows(rows), theirRows) << "the other user's row is not shown";

    // Nothing is left to save; a new change saves over the other user's row.
    EXPECT_TRUE(save(QStringLiteral("No")).empty());
    typeIntoCell(rows, 0, QStringLiteral("Quantity"), QStringLiteral("78"));
    const std::vector<Box> boxes = save(QStringLiteral("No"));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    QStringList saved = theirRows.split(QLatin1Char(','));
    saved[0] = saved[0].left(saved[0].indexOf(QLatin1Char(':'))) + QStringLiteral(":78");
    EXPECT_EQ(storedRows(id), saved.join(QLatin1Char(',')));
}

QEL_DATA_BACKENDS(Conflict);

}  // namespace
}  // namespace acctest
