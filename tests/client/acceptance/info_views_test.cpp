// The information views of a document as a user opens them from the View
// menu: the change log after a save, the payments and the related documents
// of an invoice; on SQLite and PostgreSQL.
#include "client_fixture.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

class InformationViews : public ClientOnBothBackends {
protected:
    // Chooses the View menu's item and answers the window it opens.
    QMdiSubWindow* viewMenu(const QString& item)
    {
        const QList<QMdiSubWindow*> before = Screen::subWindows(area());
        if (!screen.chooseMenu(mainWindow(), {QStringLiteral("View"), item})) {
            ADD_FAILURE() << "View > " << item.toStdString() << " cannot be chosen";
            return nullptr;
        }
        QMdiSubWindow* opened = nullptr;
        screen.waitFor([&] { return (opened = newWindow(before)) != nullptr; });
        return opened;
    }
    // The rows a list shows, each as "column=text;..." of the columns asked.
    static QStringList shown(QAbstractItemView* list, const QStringList& captions)
    {
        QStringList rows;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            QStringList cells;
            for (const QString& caption : captions)
                cells << Screen::cellText(list, r, Screen::column(list, caption));
            if (!cells.join(QString()).trimmed().isEmpty())
                rows << cells.join(QLatin1Char(';'));
        }
        return rows;
    }
};

// A quantity changed and saved: View > Log file shows the change of the
// invoice as the administrator's, oldest first; the log itself is read-only.
TEST_P(InformationViews, TheChangeLogShowsTheSavedChange)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString logged = QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE RecID = %1").arg(invoice.id);
    ASSERT_EQ(db(logged), QStringLiteral("0"));
    typeIntoCell(invoice.rows, 0, QStringLiteral("Quantity"), QStringLiteral("7"));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return db(logged) != QLatin1String("0"); })) << "the save wrote no log";

    QMdiSubWindow* log = viewMenu(QStringLiteral("Log file"));
    ASSERT_TRUE(log);
    EXPECT_EQ(log->windowTitle(), QStringLiteral("Change log"));
    QAbstractItemView* entries = Screen::views(log).value(0);
    ASSERT_TRUE(entries);
    ASSERT_TRUE(screen.waitFor([&] { return !shown(entries, {QStringLiteral("User")}).isEmpty(); }));
    const QStringList rows = shown(entries, {QStringLiteral("User"), QStringLiteral("Action")});
    EXPECT_EQ(rows.size(), db(logged).toInt()) << rows.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows.value(0), QStringLiteral("Admin;4")) << rows.join(QLatin1Char('|')).toStdString();
    Screen::shot(mainWindow(), QStringLiteral("change_log.png"));

    // The log changes nothing: typing into it leaves the entry as it is.
    const QString before = db(QStringLiteral("SELECT UserName FROM QELLog WHERE RecID = %1").arg(invoice.id));
    screen.clickCell(entries, 0, Screen::column(entries, QStringLiteral("User")));
    screen.type(QStringLiteral("Someone"));
    screen.key(Qt::Key_Return);
    EXPECT_EQ(db(QStringLiteral("SELECT UserName FROM QELLog WHERE RecID = %1").arg(invoice.id)), before);
    EXPECT_EQ(shown(entries, {QStringLiteral("User")}).value(0), QStringLiteral("Admin"));
}

// View > Show payments of an invoice: its number and total above the
// payments that paid it; Related documents: the documents made from it.
TEST_P(InformationViews, PaymentsAndRelatedDocumentsOfAnInvoice)
{
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const int paid = db(QStringLiteral("SELECT COUNT(*) FROM VDVoucherRow WHERE IDSourceDoc = %1").arg(invoice.id)).toInt();
    const int made = db(QStringLiteral("SELECT COUNT(*) FROM GDocRel WHERE IDPrevDoc = %1").arg(invoice.id)).toInt();

    QMdiSubWindow* payments = viewMenu(QStringLiteral("Show payments"));
    ASSERT_TRUE(payments);
    EXPECT_EQ(payments->windowTitle(), QStringLiteral("Payments"));
    EXPECT_EQ(field(headerOf(payments), QStringLiteral("Number")), invoice.number);
    EXPECT_EQ(shown(rowsOf(payments), {QStringLiteral("Payment"), QStringLiteral("Paid")}).size(), paid);
    Screen::shot(mainWindow(), QStringLiteral("payments.png"));

    // Back to the invoice (a click on its number), then its related documents.
    ASSERT_TRUE(screen.clickCell(invoice.head, fieldCell(invoice.head, QStringLiteral("Number")).row(),
                                 fieldCell(invoice.head, QStringLiteral("Number")).column()));
    ASSERT_TRUE(screen.waitFor([&] { return area()->activeSubWindow() == invoice.window; }));
    QMdiSubWindow* related = viewMenu(QStringLiteral("Related documents"));
    ASSERT_TRUE(related);
    EXPECT_EQ(related->windowTitle(), QStringLiteral("Related documents"));
    EXPECT_EQ(field(headerOf(related), QStringLiteral("Number")), invoice.number);
    const QStringList next = shown(rowsOf(related), {QStringLiteral("Number")});
    EXPECT_EQ(next.size(), made) << next.join(QLatin1Char('|')).toStdString();
    if (made > 0) {
        EXPECT_EQ(next.value(0),
                  db(QStringLiteral("SELECT D.DocNo FROM GDocRel R JOIN GDocument D ON D.ID = R.IDNextDoc "
                                    "WHERE R.IDPrevDoc = %1 ORDER BY R.ID")
                         .arg(invoice.id))
                      .section(QLatin1Char(','), 0, 0));
    }
    Screen::shot(mainWindow(), QStringLiteral("related_documents.png"));
}

QEL_DATA_BACKENDS(InformationViews);

}  // namespace
}  // namespace acctest
