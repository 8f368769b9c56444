// The default-data choice of a document window in the real client: Ctrl+
// Shift+N on a saved invoice shows the one-list chooser with the ways of
// copying it, and the way chosen by keys starts the new invoice from it.
#include "client_fixture.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

class DefaultDataChoice : public ClientTest {};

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
    EXPECT_TRUE(screen.waitFor([&] { return field(invoice.head, QStringLiteral("Number")).isEmpty(); }))
        << field(invoice.head, QStringLiteral("Number")).toStdString();
    EXPECT_EQ(field(invoice.head, QStringLiteral("Partner")), partner);
}

}  // namespace
}  // namespace acctest
