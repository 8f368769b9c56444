// A save the document's own check refuses (the number of another invoice) as
// a user meets it: the new invoice typed after opening the last one from the
// list, Ctrl+S refused, then either discarded with Ctrl+R or corrected and
// saved. A refused save leaves nothing behind in the window or the list; on
// SQLite and PostgreSQL.
#include "client_fixture.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

class RefusedSave : public ClientOnBothBackends {
protected:
    void SetUp() override
    {
        ClientOnBothBackends::SetUp();
        if (HasFatalFailure())
            return;
        QAbstractItemView* list = nullptr;
        ASSERT_TRUE(openInvoiceList(list));
        // The last invoice of the list, by Ctrl+End and a double click on it.
        screen.clickCell(list, 0, 0);
        screen.key(Qt::Key_End, Qt::ControlModifier);
        const int last = list->currentIndex().row();
        ASSERT_TRUE(screen.waitFor([&] { return Screen::cellPoint(list, list->currentIndex()) != QPoint(-1, -1); }));
        lastNumber = Screen::cellText(list, last, Screen::column(list, QStringLiteral("Number")));
        const QList<QMdiSubWindow*> before = Screen::subWindows(area());
        ASSERT_TRUE(screen.doubleClickCell(list, last, list->currentIndex().column()));
        doc = newWindow(before);
        ASSERT_TRUE(doc);
        head = headerOf(doc);
        rows = rowsOf(doc);
        ASSERT_TRUE(head && rows);
        ASSERT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Number")) == lastNumber; }));
        // Ctrl+End in the document: its last record, and the count of its records.
        screen.key(Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(screen.waitFor([&] { return !counted().isEmpty(); })) << statusText().toStdString();
        shownCount = counted();
        lastNumber = field(head, QStringLiteral("Number"));
        lastPartner = field(head, QStringLiteral("Partner"));
        invoices = db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice"));
        invoiceRows = db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow"));
        ASSERT_FALSE(invoiceId(kTaken).isEmpty()) << "the demo has no invoice " << kTaken.toStdString();
    }

    // The count of the status bar's "(place/count)" ("" while it shows none).
    QString counted() const
    {
        static const QRegularExpression place(QStringLiteral("\\(\\d+(?:\\[\\d+\\])?/(\\d+)\\+?(?:,[^)]*)?\\)"));
        return place.match(statusText()).captured(1);
    }

    // Ctrl+N, then the number, the partner and one row typed as a user does.
    void typeNewInvoice(const QString& docNumber)
    {
        screen.key(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(shownRows(rows), QString()) << "New kept rows";
        ASSERT_TRUE(tabTo(head, QStringLiteral("Number")));
        screen.type(docNumber);
        screen.key(Qt::Key_Tab);
        ASSERT_TRUE(tabTo(head, QStringLiteral("Partner")));
        screen.type(QStringLiteral("Meadow T"));
        screen.key(Qt::Key_Return);
        ASSERT_EQ(field(head, QStringLiteral("Partner")), kPartner);
        typeIntoCell(rows, 0, QStringLiteral("Article"), QStringLiteral("A1001"));
        ASSERT_EQ(shownRows(rows), QStringLiteral("A1001:1"));
    }

    // Ctrl+S with the number of another invoice: the document's check says
    // so, and the save that it was not saved.
    void saveRefused()
    {
        screen.answer(QStringLiteral("OK"));
        screen.answer(QStringLiteral("OK"));
        screen.key(Qt::Key_S, Qt::ControlModifier);
        screen.forgetPlans();
        const std::vector<Box> boxes = screen.takeBoxes();
        ASSERT_EQ(boxes.size(), 2u) << "the refused save said " << (boxes.empty() ? "nothing" : "too much");
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("belongs to another document"))) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("not saved"))) << boxes[1].text.toStdString();
        EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")), invoices);
        EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), invoiceRows);
    }

    const QString kTaken = QStringLiteral("SI-00100");
    const QString kPartner = QStringLiteral("Meadow Tools OÜ");
    QMdiSubWindow* doc = nullptr;
    QAbstractItemView* head = nullptr;
    QAbstractItemView* rows = nullptr;
    QString lastNumber, lastPartner, shownCount, invoices, invoiceRows;
};

TEST_P(RefusedSave, DiscardedAfterTheRefusalTheWindowHoldsWhatTheDatabaseHolds)
{
    typeNewInvoice(kTaken);
    ASSERT_FALSE(HasFatalFailure());
    saveRefused();
    ASSERT_FALSE(HasFatalFailure());
    // The typing stays for correction until the user gives it up.
    EXPECT_EQ(field(head, QStringLiteral("Number")), kTaken);
    EXPECT_EQ(shownRows(rows), QStringLiteral("A1001:1"));

    screen.answer(QStringLiteral("Yes"));
    screen.key(Qt::Key_R, Qt::ControlModifier);
    std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "Ctrl+R asked nothing";
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Discard changes?"))) << boxes[0].text.toStdString();

    // The last invoice is the last one still, and the list as long as before.
    screen.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Number")) == lastNumber; }))
        << "the last record is " << field(head, QStringLiteral("Number")).toStdString();
    EXPECT_EQ(field(head, QStringLiteral("Partner")), lastPartner);
    EXPECT_EQ(shownRows(rows), storedRows(invoiceId(lastNumber)));
    EXPECT_TRUE(screen.waitFor([&] { return counted() == shownCount; })) << statusText().toStdString();

    // Nothing is left over for a later save to write.
    screen.key(Qt::Key_S, Qt::ControlModifier);
    boxes = screen.takeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")), invoices);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), invoiceRows);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo = '%1'").arg(kTaken)), QStringLiteral("1"));
}

TEST_P(RefusedSave, CorrectedAfterTheRefusalTheInvoiceIsSavedOnceWithItsRowAndType)
{
    typeNewInvoice(kTaken);
    ASSERT_FALSE(HasFatalFailure());
    saveRefused();
    ASSERT_FALSE(HasFatalFailure());

    const QString freeNumber = QStringLiteral("SI-09990");
    ASSERT_TRUE(invoiceId(freeNumber).isEmpty());
    ASSERT_TRUE(tabTo(head, QStringLiteral("Number")));
    screen.key(Qt::Key_A, Qt::ControlModifier);
    screen.type(freeNumber);
    screen.key(Qt::Key_Tab);
    screen.key(Qt::Key_S, Qt::ControlModifier);
    const std::vector<Box> boxes = screen.takeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();

    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")), QString::number(invoices.toInt() + 1));
    const QString id = invoiceId(freeNumber);
    ASSERT_FALSE(id.isEmpty()) << "the corrected invoice was not saved";
    EXPECT_EQ(storedRows(id), QStringLiteral("A1001:1"));
    EXPECT_EQ(db(QStringLiteral("SELECT C.Name FROM SDInvoice I JOIN GRCompany C ON C.ID = I.IDPartner WHERE I.ID = %1")
                     .arg(id)),
              kPartner);
    EXPECT_NE(db(QStringLiteral("SELECT COALESCE(IDGRDocType, 0) FROM SDInvoice WHERE ID = %1").arg(id)),
              QStringLiteral("0"))
        << "saved without its document type";
    EXPECT_GT(db(QStringLiteral("SELECT TotalAmount FROM SDInvoice WHERE ID = %1").arg(id)).toDouble(), 0.0);
    EXPECT_EQ(field(head, QStringLiteral("Number")), freeNumber);
    // Saved once: the list counts one invoice more.
    screen.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(screen.waitFor([&] { return counted() == QString::number(shownCount.toInt() + 1); }))
        << statusText().toStdString();
}

QEL_DATA_BACKENDS(RefusedSave);

}  // namespace
}  // namespace acctest
