// The default-data choice of a document window in the real client: Ctrl+
// Shift+N on a saved invoice shows the one-list chooser with the ways of
// copying it, and the way chosen by keys starts the new invoice from it.
#include "client_fixture.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtCore/QPointer>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

class DefaultDataChoice : public ClientTest {
protected:
    // Ctrl+Shift+N, and `way` chosen in the chooser by keys and OK; waits
    // until the new invoice has started (no number yet).
    void newByOld(QAbstractItemView* head, const QString& way)
    {
        screen.handle(way, [&](QWidget* window) {
            auto* list = window->findChild<QComboBox*>(QStringLiteral("cmbBoxFile"));
            ASSERT_TRUE(list);
            ASSERT_TRUE(screen.pressUntil(Qt::Key_Down, {}, [&] { return list->currentText() == way; }));
            screen.click(Screen::button(window, QStringLiteral("OK")));
        });
        screen.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); }));
        ASSERT_EQ(screen.takeBoxes().size(), 1u);
        // A new document shows the next number of its series.
        ASSERT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Number")).startsWith(QLatin1String("SI-")); }))
            << field(head, QStringLiteral("Number")).toStdString();
    }
};

TEST_F(DefaultDataChoice, NewFromTheMenuOffersTheCopiesInTheChooserAndCopiesTheInvoice)
{
    SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window && invoice.head);
    const QString partner = field(invoice.head, QStringLiteral("Partner"));
    ASSERT_FALSE(partner.isEmpty());
    const QString chosen = QStringLiteral("(New data by old)");
    QStringList offered;
    QString title;
    screen.handle(chosen, [&](QWidget* window) {
        title = window->windowTitle();
        auto* list = window->findChild<QComboBox*>(QStringLiteral("cmbBoxFile"));
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        // The keys go to the list, which has the focus when the chooser shows.
        ASSERT_TRUE(screen.pressUntil(Qt::Key_Down, {}, [&] { return list->currentText() == chosen; }));
        screen.click(Screen::button(window, QStringLiteral("OK")));
    });
    screen.key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); }));
    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].pressed, chosen);
    EXPECT_EQ(title, QStringLiteral("Default Data"));
    EXPECT_EQ(offered.mid(0, 4), (QStringList{"(New amount by old)", "(New amount by quantity)", "(New credit by old)",
                                              "(New data by old)"}));
    // A new invoice for the same partner, not yet saved.
    EXPECT_TRUE(screen.waitFor([&] {
        return field(invoice.head, QStringLiteral("Number")).startsWith(QLatin1String("SI-"))
               && db(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE DocNo = '%1'")
                         .arg(field(invoice.head, QStringLiteral("Number"))))
                      == QLatin1String("0");
    })) << field(invoice.head, QStringLiteral("Number")).toStdString();
    EXPECT_EQ(field(invoice.head, QStringLiteral("Partner")), partner);
}

// A copy of an invoice in a foreign currency keeps the currency and the date
// and shows its rate at once, before it is saved: the rate of its deal date
// from the currency register, or, where the invoice has no deal date, the
// rate of the invoice it was made from. The demo's invoices carry the
// register's rate of their date and no deal date; the second one is given a
// deal date (its own date) and a rate of its own.
TEST_F(DefaultDataChoice, NewDataByOldOfAForeignCurrencyInvoiceShowsTheRate)
{
    for (const bool dealDate : {false, true}) {
        SCOPED_TRACE(dealDate ? "with a deal date" : "without a deal date");
        const QString number = db(QStringLiteral("SELECT DocNo FROM SDInvoice WHERE DocNo LIKE 'SI-%' AND ExchangeRate > 0 "
                                                 "AND ExchangeRate <> 1 ORDER BY DocNo LIMIT 1 OFFSET %1")
                                      .arg(dealDate ? 1 : 0));
        ASSERT_FALSE(number.isEmpty());
        const QString registerRate = QString::number(
            db(QStringLiteral("SELECT ExchangeRate FROM SDInvoice WHERE DocNo = '%1'").arg(number)).toDouble(), 'f', 6);
        if (dealDate)
            dbExec(QStringLiteral("UPDATE SDInvoice SET DealDate = DocDate, ExchangeRate = 0.5 WHERE DocNo = '%1'").arg(number));
        QMdiSubWindow* window = openInvoice(number);
        ASSERT_TRUE(window);
        QAbstractItemView* head = headerOf(window);
        ASSERT_TRUE(head);
        const QString currency = field(head, QStringLiteral("Currency")), date = field(head, QStringLiteral("Date"));
        EXPECT_EQ(field(head, QStringLiteral("Rate")), dealDate ? QStringLiteral("0.500000") : registerRate);

        ASSERT_NO_FATAL_FAILURE(newByOld(head, QStringLiteral("(New data by old)")));
        EXPECT_EQ(field(head, QStringLiteral("Currency")), currency);
        EXPECT_EQ(field(head, QStringLiteral("Date")), date);
        EXPECT_EQ(field(head, QStringLiteral("Rate")), registerRate);
        EXPECT_TRUE(screen.boxes().empty());
        // The window is closed and the copy dropped, as a user does.
        QPointer<QMdiSubWindow> open(window);
        screen.answer(QStringLiteral("No"));
        screen.key(Qt::Key_F4, Qt::ControlModifier);
        ASSERT_TRUE(screen.waitFor([&] { return !open || !open->isVisible(); }));
        screen.forgetPlans();
        screen.takeBoxes();
    }
}

}  // namespace
}  // namespace acctest
