// The form properties of a list as a user works them: the demo
// administrator opens View > Properties over the sales invoices list, types
// a filter, checks and saves it under a name, makes it his default and
// confirms; the list shows the filtered rows, and again when he opens it
// anew. The clerk's save over a filter everybody shares is refused and the
// shared filter stays as it was. On SQLite and PostgreSQL.
#include "client_fixture.h"

#include "client/design/formprops/filterpage.h"
#include "client/design/formprops/formpropsdialog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractItemView>

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace acctest {
namespace {

class FormProps : public ClientOnBothBackends {
protected:
    bool logsOnInSetUp() const override { return false; }

    QMdiSubWindow* openList() { return openInvoiceList(m_rows); }
    int shownRows() const { return m_rows ? m_rows->model()->rowCount() : -1; }
    // Types the terms into the filter page and presses Check.
    void typeTerms(qel::design::FilterPage* page, const QString& name, const QString& terms)
    {
        screen.click(page->nameBox());
        screen.type(name);
        screen.click(page->termsBox());
        screen.type(terms);
        ASSERT_TRUE(page->checkButton()->isVisible());
        screen.click(page->checkButton());
    }

    QAbstractItemView* m_rows = nullptr;
};

TEST_P(FormProps, TheAdministratorsDefaultFilterAppliesWhenTheListOpensAgain)
{
    ASSERT_NO_FATAL_FAILURE(startAndLogOn());
    QPointer<QMdiSubWindow> list = openList();
    ASSERT_TRUE(list);
    ASSERT_GT(shownRows(), 1);
    const QString terms = QStringLiteral("DocNo = 'SI-00002'");
    screen.handle(QStringLiteral("Properties"), [&](QWidget* window) {
        auto* dialog = qobject_cast<qel::design::FormPropsDialog*>(window);
        ASSERT_TRUE(dialog);
        qel::design::FilterPage* page = dialog->filterPage();
        ASSERT_NO_FATAL_FAILURE(typeTerms(page, QStringLiteral("Second invoice"), terms));
        EXPECT_TRUE(dialog->okButton()->isEnabled());
        screen.click(page->saveButton());
        ASSERT_NE(page->id(), 0);
        // The saved entry chosen in the list and made the default.
        screen.click(page->savedList());
        screen.key(Qt::Key_End);
        screen.key(Qt::Key_Return);
        EXPECT_EQ(page->savedList()->currentText(), QStringLiteral("Second invoice"));
        screen.click(page->defaultButton());
        EXPECT_EQ(page->defaultBox()->text(), QStringLiteral("Second invoice"));
        Screen::shot(dialog, QStringLiteral("formprops-admin-filter.png"));
        screen.click(dialog->okButton());
    });
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("View"), QStringLiteral("Properties")}));
    ASSERT_TRUE(screen.waitFor([&] { return shownRows() == 1; })) << shownRows();
    EXPECT_EQ(Screen::cellText(m_rows, 0, Screen::column(m_rows, QStringLiteral("Number"))), QStringLiteral("SI-00002"));
    const QString filterId = db(QStringLiteral("SELECT ID FROM GRFilter WHERE Name = 'Second invoice'"));
    EXPECT_EQ(db(QStringLiteral("SELECT Terms FROM GRFilter WHERE ID = %1").arg(filterId)), terms);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM QELUDefault d INNER JOIN QELUser u ON u.ID = d.IDQELUser "
                                "WHERE u.Name = 'Admin' AND d.IDGRFilter = %1").arg(filterId)),
              QStringLiteral("1"));

    // Closed and opened again: the default filter is in force.
    screen.key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !list || !list->isVisible(); }));
    m_rows = nullptr;
    ASSERT_TRUE(openList());
    EXPECT_TRUE(screen.waitFor([&] { return shownRows() == 1; })) << shownRows();
}

TEST_P(FormProps, TheClerksSaveOverASharedFilterIsRefused)
{
    dbExec(QStringLiteral("INSERT INTO GRFilter (Name, QELType, FilterType, Terms, IDQELUser) "
                          "VALUES ('Everybody''s', 'SDInvoice', 0, 'DocNo = ''SI-00001''', 0)"));
    ASSERT_NO_FATAL_FAILURE(startClient());
    ASSERT_NO_FATAL_FAILURE(logOn(QStringLiteral("Clerk"), QStringLiteral("demo")));
    ASSERT_TRUE(openList());
    const int before = shownRows();
    screen.handle(QStringLiteral("Properties"), [&](QWidget* window) {
        auto* dialog = qobject_cast<qel::design::FormPropsDialog*>(window);
        ASSERT_TRUE(dialog);
        qel::design::FilterPage* page = dialog->filterPage();
        ASSERT_NO_FATAL_FAILURE(typeTerms(page, QStringLiteral("Everybody's"), QStringLiteral("DocNo = 'SI-00003'")));
        screen.answer(QStringLiteral("Yes"));   // overwrite?
        screen.answer(QStringLiteral("OK"));    // refused
        // Saved once this handler is over, so the driver answers the
        // questions the save asks; then the dialog is cancelled.
        QTimer::singleShot(0, dialog, [this, dialog, page] {
            screen.click(page->saveButton());
            EXPECT_EQ(page->id(), 0);
            screen.click(dialog->cancelButton());
        });
    });
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("View"), QStringLiteral("Properties")}));
    const std::vector<Box> boxes = screen.takeBoxes();
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("already exists"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("no permission"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(db(QStringLiteral("SELECT Terms FROM GRFilter WHERE Name = 'Everybody''s'")), QStringLiteral("DocNo = 'SI-00001'"));
    EXPECT_EQ(shownRows(), before);
}

QEL_DATA_BACKENDS(FormProps);

}  // namespace
}  // namespace acctest
