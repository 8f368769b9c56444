// A user field made by the administrator reaches the client: on the
// administration program's tables page the articles get a field "Colour"
// through the user-fields dialog and its editor, by clicks and typing; the
// client's article window then shows it, takes a typed value, saves it and
// shows it again when the article is opened anew.
#include "admin_then_client.h"

#include "admin/shell/admin_database.h"
#include "admin/tables/tables_page.h"
#include "admin/tables/user_fields_dialog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace acctest {
namespace {

using namespace qel;
using namespace qel::admin;

class AdminUserField : public AdminThenClient {
protected:
    // The article's window, opened from the articles list by a double click on its code.
    QMdiSubWindow* openArticle(const QString& code)
    {
        QMdiSubWindow* list = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Articles (list)"));
        if (!list)
            return nullptr;
        QAbstractItemView* rows = Screen::views(list).value(0);
        if (!rows || !screen.waitFor([&] { return Screen::find(rows, code).first >= 0; }))
            return nullptr;
        const auto [row, column] = Screen::find(rows, code);
        const QList<QMdiSubWindow*> before = Screen::subWindows(area());
        if (!screen.doubleClickCell(rows, row, column))
            return nullptr;
        return newWindow(before);
    }
};

TEST_P(AdminUserField, AFieldAddedOnTheTablesPageShowsInTheArticleWindowAndKeepsItsValue)
{
    AdminDatabase& admin = AdminDatabase::instance();
    auto tables = std::make_unique<TablesPage>(admin);
    ASSERT_EQ(openAsAdmin(), QString());
    tables->resize(900, 600);
    tables->LoadContents();
    tables->show();
    clickRow(tables->list(), QStringLiteral("GRArticle"), 1, Qt::MatchFixedString);

    // The dialog: Add, the editor filled in by typing, OK in both.
    bool edited = false;
    screen.handle(QStringLiteral("frmUserFields"), [&](QWidget* dialog) {
        screen.handle(QStringLiteral("frmInputBox"), [&](QWidget* box) {
            auto* name = box->findChild<QLineEdit*>(QStringLiteral("Field"));
            auto* caption = box->findChild<QLineEdit*>(QStringLiteral("Caption"));
            ASSERT_TRUE(name && caption);
            screen.click(name);
            screen.type(QStringLiteral("Colour"));
            screen.click(caption);
            screen.type(QStringLiteral("Colour"));
            Screen::shot(box, QStringLiteral("user_field_editor.png"));
            screen.click(box->findChild<QPushButton*>(QStringLiteral("cmdOK")));
            edited = true;
        });
        auto* ui = qobject_cast<UserFieldsDialog*>(dialog);
        ASSERT_TRUE(ui);
        QPointer<UserFieldsDialog> open(ui);
        QTimer::singleShot(0, &screen, [this, open] {
            if (!open)
                return;
            screen.click(open->addButton());   // the editor runs here
            if (open)
                screen.click(open->okButton());
        });
    });
    screen.click(tables->userFieldsButton());
    ASSERT_TRUE(screen.waitFor([&] { return edited && !QApplication::activeModalWidget(); }));
    // Only the two windows planned: the dialog and its editor. The dialog
    // may be seen again by the window watch once its editor closes on a busy
    // machine; that is the same planned window, not a message.
    for (const Box& b : screen.takeBoxes())
        EXPECT_TRUE(b.planned || (b.text.isEmpty() && b.title.endsWith(QStringLiteral("User fields..."))))
            << b.title.toStdString() << ": " << b.text.toStdString();
    tables.reset();
    admin.close();
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE U_Colour IS NOT NULL")), QStringLiteral("0"));

    // The client: the article's window shows the field empty; a value typed and saved.
    startAndLogOn();
    const QString code = db(QStringLiteral("SELECT MIN(Code) FROM GRArticle"));
    QMdiSubWindow* article = openArticle(code);
    ASSERT_TRUE(article);
    QAbstractItemView* head = headerOf(article);
    ASSERT_TRUE(head);
    ASSERT_TRUE(fieldCell(head, QStringLiteral("Colour")).isValid()) << "no Colour in the article's window";
    EXPECT_EQ(field(head, QStringLiteral("Colour")), QString());
    const QModelIndex cell = fieldCell(head, QStringLiteral("Colour"));
    ASSERT_TRUE(screen.clickCell(head, cell.row(), cell.column()));
    screen.type(QStringLiteral("Sea green"));
    screen.key(Qt::Key_Return);
    screen.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] {
        return db(QStringLiteral("SELECT U_Colour FROM GRArticle WHERE Code = '%1'").arg(code)) == QLatin1String("Sea green");
    })) << "not saved";
    Screen::shot(mainWindow(), QStringLiteral("user_field_article.png"));

    // Closed and opened again: the value is there.
    screen.key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !Screen::subWindows(area()).contains(article); }));
    article = openArticle(code);
    ASSERT_TRUE(article);
    head = headerOf(article);
    ASSERT_TRUE(head);
    EXPECT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Colour")) == QLatin1String("Sea green"); }))
        << field(head, QStringLiteral("Colour")).toStdString();
}

QEL_DATA_BACKENDS(AdminUserField);

}  // namespace
}  // namespace acctest
