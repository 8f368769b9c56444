// Tools > Options as users open it on the demo database: the administrator
// gives every second row a new colour and the open list shows it at once;
// he turns on the advanced search for F4 on articles and an invoice row's F4
// opens it; the demo's clerk sees the database-wide options read-only.
#include "client_fixture.h"

#include "client/document/cellstyles.h"
#include "client/search/advsearchdialog.h"
#include "client/search/hitsview.h"
#include "client/shell/optionsdialog.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

namespace acctest {
namespace {

using qel::options::Page;

class OptionsWalk : public ClientOnBothBackends {
protected:
    // Each test logs on as the user it is about.
    bool logsOnInSetUp() const override { return false; }
    // The rows of the view whose cells of the first column have this background.
    static QList<int> rowsShaded(QAbstractItemView* view, const QColor& colour)
    {
        QList<int> rows;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color() == colour)
                rows << r;
        return rows;
    }
    static qel::PropItem* byCaption(qel::PropSheet* sheet, const QString& caption)
    {
        for (qel::PropItem* item : sheet->properties())
            if (item->caption == caption)
                return item;
        return nullptr;
    }
    // Opens Tools > Options and works the dialog through the handler.
    void options(const std::function<void(qel::QELOptions&)>& work)
    {
        bool handled = false;
        screen.handle(QStringLiteral("options"), [&](QWidget* window) {
            auto* dialog = qobject_cast<qel::QELOptions*>(window);
            ASSERT_TRUE(dialog) << window->metaObject()->className();
            handled = true;
            work(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Options...")}));
        ASSERT_TRUE(screen.waitFor([&] { return handled; }));
    }
    void showPage(qel::QELOptions& dialog, Page page)
    {
        QTabBar* bar = dialog.tabs()->tabBar();
        screen.click(bar, bar->tabRect(int(page)).center());
        ASSERT_EQ(dialog.tabs()->currentIndex(), int(page));
    }
};

TEST_P(OptionsWalk, TheAdministratorsRowColourReachesTheOpenList)
{
    startAndLogOn();
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Companies (list)"));
    ASSERT_TRUE(list);
    QAbstractItemView* grid = Screen::views(list).value(0);
    ASSERT_TRUE(grid);
    const QColor before = qel::cellstyle::fromWinColor(qel::cellstyle::CellStyles::program().alternateColor());
    const QList<int> shaded = rowsShaded(grid, before);
    ASSERT_FALSE(shaded.isEmpty()) << "the list shows no alternating rows";
    const QColor chosen(0x10, 0x80, 0x30);

    options([&](qel::QELOptions& dialog) {
        showPage(dialog, Page::Environment);
        qel::PropSheet* env = dialog.sheet(Page::Environment);
        const qel::PropItem* alt = byCaption(env, QStringLiteral("Colour of every second row"));
        ASSERT_TRUE(alt);
        const QString key = alt->key;
        screen.click(env->viewport(), env->visualRect(env->indexOf(key)).center());
        screen.doubleClick(env->viewport(), env->visualRect(env->indexOf(key)).center());
        ASSERT_TRUE(screen.waitFor([&] { return env->editing(); }));
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(chosen.name());
        screen.key(Qt::Key_Return);
        ASSERT_TRUE(screen.waitFor([&] { return !env->editing(); }));
        EXPECT_EQ(env->find(key)->value, QString::number(0x308010));
        screen.click(dialog.okButton());
    });
    EXPECT_TRUE(screen.waitFor([&] { return rowsShaded(grid, chosen) == shaded; }))
        << "the list kept its old colour";
    EXPECT_TRUE(rowsShaded(grid, before).isEmpty());
}

TEST_P(OptionsWalk, TheAdvancedSearchOptionTurnsF4OnAnArticleIntoTheAdvancedSearch)
{
    startAndLogOn();
    options([&](qel::QELOptions& dialog) {
        showPage(dialog, Page::User);
        qel::PropSheet* user = dialog.sheet(Page::User);
        user->expandAll();
        const qel::PropItem* item = byCaption(user, QStringLiteral("Advanced article search"));
        ASSERT_TRUE(item) << "the option is not offered";
        const QString key = item->key;
        user->scrollTo(user->indexOf(key));   // as the user scrolls down to it
        screen.click(user->viewport(), user->visualRect(user->indexOf(key)).center());
        screen.doubleClick(user->viewport(), user->visualRect(user->indexOf(key)).center());
        ASSERT_TRUE(screen.waitFor([&] { return user->editing(); }));
        screen.key(Qt::Key_Up);   // the choice above "No": "Yes", taken at once
        ASSERT_TRUE(screen.waitFor([&] { return !user->editing(); }));
        EXPECT_EQ(user->find(key)->value, QStringLiteral("True"));
        screen.click(dialog.okButton());
    });
    EXPECT_EQ(db(QStringLiteral("SELECT O.OptValue FROM QELUserOption O JOIN QELUser U ON U.ID = O.IDQELUser "
                                "WHERE U.Name = 'Admin' AND O.Category = 'GRArticle' AND O.Name = 'AdvancedSearch'")),
              QStringLiteral("True"));

    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    ASSERT_TRUE(screen.clickCell(invoice.rows, 0, Screen::column(invoice.rows, QStringLiteral("Article"))));
    bool shown = false;
    screen.handle(QStringLiteral("advanced search"), [&](QWidget* window) {
        shown = true;
        EXPECT_TRUE(qobject_cast<qel::search::AdvSearchDialog*>(window))
            << "another window: " << window->windowTitle().toStdString();
        screen.key(Qt::Key_Escape);
    });
    screen.key(Qt::Key_F4);
    EXPECT_TRUE(screen.waitFor([&] { return shown && !QApplication::activeModalWidget(); }));
}

// An invoice window keeps showing the record it was opened on: after a row
// added and Ctrl+R (the row discarded as the user agrees), after Tools > Options > OK and after Ctrl+R again its
// title is as before, its header holds the invoice's number and currency and
// its rows are the stored ones of that invoice. The row is typed into the
// article cell or taken from the advanced search on F4.
class InvoiceAfterCtrlR : public OptionsWalk {
protected:
    void walk(const std::function<void(const SavedInvoice&, const QString& article)>& addRow)
    {
        const SavedInvoice invoice = openSavedInvoice();
        ASSERT_TRUE(invoice.window);
        const QString title = invoice.window->windowTitle();
        const QString currency =
            db(QStringLiteral("SELECT C.Code FROM GDocument G JOIN GRCurrency C ON C.ID = G.IDGRCurrency "
                              "WHERE G.ID = %1")
                   .arg(invoice.id));
        const auto showsItsInvoice = [&](const char* step) {
            SCOPED_TRACE(step);
            ASSERT_TRUE(invoice.window);
            EXPECT_EQ(invoice.window->windowTitle(), title);
            EXPECT_EQ(field(invoice.head, QStringLiteral("Number")), invoice.number);
            EXPECT_EQ(field(invoice.head, QStringLiteral("Currency")), currency);
            EXPECT_EQ(shownRows(invoice.rows), storedRows(invoice.id));
        };
        const QString article = db(QStringLiteral("SELECT MIN(Code) FROM GRArticle"));
        const QString stored = storedRows(invoice.id);
        addRow(invoice, article);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(shownRows(invoice.rows).startsWith(stored + QLatin1Char(',') + article + QLatin1Char(':')))
            << "the row was not added: " << shownRows(invoice.rows).toStdString();
        EXPECT_EQ(screen.unplanned(), QStringList());
        screen.takeBoxes();  // the windows the row was added through
        // Ctrl+R reads the record again: the row added is discarded once the
        // user agrees.
        screen.answer(QStringLiteral("Yes"));
        screen.key(Qt::Key_R, Qt::ControlModifier);
        screen.forgetPlans();
        const std::vector<Box> asked = screen.takeBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, QStringLiteral("Discard changes?"));
        EXPECT_EQ(asked[0].pressed, QStringLiteral("Yes"));
        EXPECT_EQ(storedRows(invoice.id), stored) << "the row discarded was saved";
        showsItsInvoice("a row added, then Ctrl+R");
        options([&](qel::QELOptions& dialog) { screen.click(dialog.okButton()); });
        showsItsInvoice("Tools > Options > OK");
        screen.answer(QStringLiteral("Yes"));
        screen.key(Qt::Key_R, Qt::ControlModifier);
        screen.forgetPlans();
        screen.takeBoxes();
        showsItsInvoice("Ctrl+R again");
    }
    // Finds the article by its code in the advanced search and chooses the
    // first hit with Enter, as a user does.
    void chooseFirstHit(QWidget* window, const QString& article)
    {
        auto* dialog = qobject_cast<qel::search::AdvSearchDialog*>(window);
        ASSERT_TRUE(dialog) << "another window: " << window->windowTitle().toStdString();
        dialog->searchText(0)->setFocus();
        dialog->searchText(0)->selectAll();
        screen.type(article);
        screen.key(Qt::Key_Return);
        ASSERT_GE(dialog->hits()->rows(), 1) << "no hit for " << article.toStdString();
        ASSERT_EQ(QApplication::focusWidget(), dialog->hits());
        screen.key(Qt::Key_Return);
    }
};

TEST_P(InvoiceAfterCtrlR, WithARowTypedItShowsTheRecordItsTitleNames)
{
    startAndLogOn();
    walk([&](const SavedInvoice& invoice, const QString& article) {
        typeIntoCell(invoice.rows, invoice.rows->model()->rowCount() - 1, QStringLiteral("Article"), article);
    });
}

TEST_P(InvoiceAfterCtrlR, WithARowFromTheAdvancedSearchItShowsTheRecordItsTitleNames)
{
    dbExec(QStringLiteral("INSERT INTO QELUserOption (IDQELUser, Category, Name, OptValue) SELECT ID, 'GRArticle', "
                          "'AdvancedSearch', 'True' FROM QELUser WHERE Name = 'Admin'"));
    startAndLogOn();
    walk([&](const SavedInvoice& invoice, const QString& article) {
        const int last = invoice.rows->model()->rowCount() - 1;
        const int column = Screen::column(invoice.rows, QStringLiteral("Article"));
        ASSERT_TRUE(screen.clickCell(invoice.rows, last, column));
        bool handled = false;
        screen.handle(QStringLiteral("advanced search"), [&](QWidget* window) {
            handled = true;
            chooseFirstHit(window, article);
            // A failed check leaves the dialog open: it is closed here so
            // that the walk fails at once instead of waiting in the dialog.
            if (window->isVisible())
                window->close();
        });
        screen.key(Qt::Key_F4);
        ASSERT_TRUE(screen.waitFor([&] { return handled && !QApplication::activeModalWidget(); }));
        if (HasFatalFailure())
            return;
        EXPECT_EQ(invoice.rows->model()->index(last, column).data().toString(), article);
    });
}

// An option nobody set shows the value the program then uses, on the User
// and on the General page: the completion's "consider existing payments" is
// on, a report shows 500 rows, the debt list is the unfinished invoices'
// form, automatic editing stays on.
TEST_P(OptionsWalk, AnOptionNobodySetShowsTheValueTheProgramUses)
{
    dbExec(QStringLiteral("DELETE FROM QELOption WHERE IDQELUser = 0 AND ((Category = 'SalesEnvironment' AND "
                          "Name = 'ConsiderExistingPayments') OR (Category = 'GRCompany' AND Name = 'CompanyDebtForm'))"));
    startAndLogOn();
    struct Case {
        const char* category;
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"SalesEnvironment", "ConsiderExistingPayments", "Yes"},
        {"Reports", "MaxRowsToShow", "500"},
        {"GRCompany", "CompanyDebtForm", "QELVolguMyygiarve"},
        {"General", "NoAutoEdit", "No"},
    };
    options([&](qel::QELOptions& dialog) {
        for (const Page page : {Page::User, Page::General}) {
            showPage(dialog, page);
            qel::PropSheet* sheet = dialog.sheet(page);
            sheet->expandAll();
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " on page " + std::to_string(int(page)));
                const QString id = db(QStringLiteral("SELECT ID FROM QELOptionList WHERE Category = '%1' AND Name = '%2'")
                                          .arg(QLatin1String(c.category), QLatin1String(c.name)));
                const QString key = QLatin1Char('_') + id;
                const qel::PropItem* item = sheet->find(key);
                if (page == Page::General && QLatin1String(c.category) == QLatin1String("General"))
                    continue;   // the user's own option stands on the User page only
                ASSERT_TRUE(item);
                EXPECT_EQ(item->value, QString());
                sheet->scrollTo(sheet->indexOf(key));
                EXPECT_EQ(sheet->indexOf(key).data(Qt::DisplayRole).toString(), QString::fromLatin1(c.shown));
            }
            Screen::shot(&dialog, QStringLiteral("options-unset-%1").arg(int(page)));
        }
    });
}

// The order of documents chosen from the options' list orders the document
// lists opened afterwards: the invoices by number, the largest first.
TEST_P(OptionsWalk, TheOrderOfDocumentsChosenInTheOptionsOrdersTheInvoiceList)
{
    startAndLogOn();
    options([&](qel::QELOptions& dialog) {
        showPage(dialog, Page::User);
        qel::PropSheet* user = dialog.sheet(Page::User);
        user->expandAll();
        const qel::PropItem* item = byCaption(user, QStringLiteral("Order of documents"));
        ASSERT_TRUE(item) << "the option is not offered";
        const QString key = item->key;
        user->scrollTo(user->indexOf(key));
        screen.click(user->viewport(), user->visualRect(user->indexOf(key)).center());
        for (int step = 0; step < 4 && user->find(key)->value != QLatin1String("DocNo DESC"); ++step) {
            screen.doubleClick(user->viewport(), user->visualRect(user->indexOf(key)).center());
            ASSERT_TRUE(screen.waitFor([&] { return user->editing(); }));
            screen.key(Qt::Key_Down);  // the next order of the list, taken at once
            ASSERT_TRUE(screen.waitFor([&] { return !user->editing(); }));
        }
        ASSERT_EQ(user->find(key)->value, QStringLiteral("DocNo DESC"));
        screen.click(dialog.okButton());
    });
    QAbstractItemView* rows = nullptr;
    ASSERT_TRUE(openInvoiceList(rows));
    const QString largest = db(QStringLiteral("SELECT MAX(DocNo) FROM SDInvoice"));
    EXPECT_EQ(Screen::find(rows, largest).first, 0) << "the list is not ordered by number, the largest first";
}

TEST_P(OptionsWalk, TheClerkSeesTheDatabaseOptionsReadOnly)
{
    startClient();
    logOn(QStringLiteral("Clerk"), QStringLiteral("demo"));
    options([&](qel::QELOptions& dialog) {
        EXPECT_FALSE(dialog.users()->isEnabled());
        showPage(dialog, Page::General);
        qel::PropSheet* general = dialog.sheet(Page::General);
        EXPECT_TRUE(general->sheetReadOnly());
        ASSERT_FALSE(general->properties().empty());
        const QString key = general->properties().front()->key;
        general->expandAll();
        screen.doubleClick(general->viewport(), general->visualRect(general->indexOf(key)).center());
        EXPECT_FALSE(general->editing());
        Screen::shot(&dialog, QStringLiteral("options-clerk-general"));
    });
}

QEL_DATA_BACKENDS(OptionsWalk);
QEL_DATA_BACKENDS(InvoiceAfterCtrlR);

}  // namespace
}  // namespace acctest
