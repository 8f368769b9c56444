// A user field made by the administrator reaches the client: on the
// administration program's tables page the articles get a field "Colour"
// through the user-fields dialog and its editor, by clicks and typing; the
// client's article window then shows it, takes a typed value, saves it and
// shows it again when the article is opened anew. Fields of every other kind
// the editor makes are typed into the same way.
#include "admin_then_client.h"

#include "admin/shell/admin_database.h"
#include "admin/tables/tables_page.h"
#include "admin/tables/user_fields_dialog.h"
#include "shared/datetyping.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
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
    // The database open in the administration program, the tables page
    // shown with the articles' row clicked.
    void showArticlesOn(TablesPage& tables)
    {
        ASSERT_EQ(openAsAdmin(), QString());
        tables.resize(900, 600);
        tables.LoadContents();
        tables.show();
        clickRow(tables.list(), QStringLiteral("GRArticle"), 1, Qt::MatchFixedString);
    }
    // The client started and logged on, the article's window opened.
    QMdiSubWindow* startOnArticle(const QString& code)
    {
        startAndLogOn();
        QMdiSubWindow* article = openArticle(code);
        EXPECT_TRUE(article) << "no window of the article " << code.toStdString();
        return article;
    }
    // The article's window closed by Ctrl+F4 and opened again: its header
    // (null when it did not close or open).
    QAbstractItemView* reopened(QMdiSubWindow* article, const QString& code)
    {
        screen.key(Qt::Key_F4, Qt::ControlModifier);
        if (!screen.waitFor([&] { return !Screen::subWindows(area()).contains(article); }))
            return nullptr;
        QMdiSubWindow* again = openArticle(code);
        return again ? headerOf(again) : nullptr;
    }
};

TEST_P(AdminUserField, AFieldAddedOnTheTablesPageShowsInTheArticleWindowAndKeepsItsValue)
{
    AdminDatabase& admin = AdminDatabase::instance();
    auto tables = std::make_unique<TablesPage>(admin);
    ASSERT_NO_FATAL_FAILURE(showArticlesOn(*tables));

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
    const QString code = db(QStringLiteral("SELECT MIN(Code) FROM GRArticle"));
    QMdiSubWindow* article = nullptr;
    ASSERT_NO_FATAL_FAILURE(article = startOnArticle(code));
    QAbstractItemView* head = article ? headerOf(article) : nullptr;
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
    head = reopened(article, code);
    ASSERT_TRUE(head);
    EXPECT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Colour")) == QLatin1String("Sea green"); }))
        << field(head, QStringLiteral("Colour")).toStdString();
}

// One entry of the field editor as the administrator fills it in: the
// name, and the type chosen by typing its name into the type list (a link:
// the linked table typed into the table list).
struct EditorEntry {
    QString name;
    QString type;        // empty for a link
    QString target;      // a link's table as the list names it
};

// Every kind of field the administration program's editor makes reaches the
// client: a text, a memo, a currency, an integer, a float, a yes/no, a date
// and a link to the companies, added on the tables page by clicks and typing
// (the type and the linked table chosen in their lists by the keyboard); the
// article window shows them, takes typed values (the link through its
// drop-down of companies) and saves them into their columns.
TEST_P(AdminUserField, FieldsOfEveryKindAreTypedIntoInTheArticleWindow)
{
    AdminDatabase& admin = AdminDatabase::instance();
    auto tables = std::make_unique<TablesPage>(admin);
    ASSERT_NO_FATAL_FAILURE(showArticlesOn(*tables));

    const QList<EditorEntry> entries = {{QStringLiteral("Colour"), QStringLiteral("Text"), QString()},
                                        {QStringLiteral("Notes"), QStringLiteral("Memo"), QString()},
                                        {QStringLiteral("Price"), QStringLiteral("Currency"), QString()},
                                        {QStringLiteral("Pieces"), QStringLiteral("Integer"), QString()},
                                        {QStringLiteral("Weight"), QStringLiteral("Float"), QString()},
                                        {QStringLiteral("Checked"), QStringLiteral("Boolean"), QString()},
                                        {QStringLiteral("Since"), QStringLiteral("Date"), QString()},
                                        {QStringLiteral("Supplier"), QString(), QStringLiteral("Companies")}};
    int edited = 0;
    screen.handle(QStringLiteral("frmUserFields"), [&](QWidget* dialog) {
        for (const EditorEntry& e : entries)
            screen.handle(QStringLiteral("frmInputBox"), [&, e](QWidget* box) {
                auto* name = box->findChild<QLineEdit*>(QStringLiteral("Field"));
                auto* list = box->findChild<QComboBox*>(e.type.isEmpty() ? QStringLiteral("Target") : QStringLiteral("Type"));
                ASSERT_TRUE(name && list);
                screen.click(name);
                screen.type(e.name);
                // A list that takes no text of its own: the keyboard on it
                // chooses the entry its typed letters begin.
                screen.click(list);
                screen.type(e.type.isEmpty() ? e.target : e.type);
                if (!e.type.isEmpty())
                    EXPECT_EQ(list->currentText(), e.type);
                else
                    EXPECT_TRUE(list->currentText().endsWith(QStringLiteral("[GRCompany]"))) << list->currentText().toStdString();
                screen.click(box->findChild<QPushButton*>(QStringLiteral("cmdOK")));
                ++edited;
            });
        auto* ui = qobject_cast<UserFieldsDialog*>(dialog);
        ASSERT_TRUE(ui);
        QPointer<UserFieldsDialog> open(ui);
        QTimer::singleShot(0, &screen, [this, open, n = entries.size()] {
            for (qsizetype k = 0; k < n && open; ++k)
                screen.click(k + 1 < n ? open->addButton() : open->addLinkButton());   // each editor runs here
            if (open)
                screen.click(open->okButton());
        });
    });
    screen.click(tables->userFieldsButton());
    ASSERT_TRUE(screen.waitFor([&] { return edited == int(entries.size()) && !QApplication::activeModalWidget(); }));
    for (const Box& b : screen.takeBoxes())
        EXPECT_TRUE(b.planned || (b.text.isEmpty() && b.title.endsWith(QStringLiteral("User fields..."))))
            << b.title.toStdString() << ": " << b.text.toStdString();
    tables.reset();
    admin.close();
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE U_Colour IS NOT NULL OR U_Notes IS NOT NULL OR "
                                "U_Price IS NOT NULL OR U_Pieces IS NOT NULL OR U_Weight IS NOT NULL OR "
                                "U_Since IS NOT NULL OR I_Supplier IS NOT NULL")),
              QStringLiteral("0"));

    // The client: each field typed into in the article's window and saved.
    const QString code = db(QStringLiteral("SELECT MIN(Code) FROM GRArticle"));
    QMdiSubWindow* article = nullptr;
    ASSERT_NO_FATAL_FAILURE(article = startOnArticle(code));
    QAbstractItemView* head = article ? headerOf(article) : nullptr;
    ASSERT_TRUE(head);
    const QString since = DatePattern::current().format(QDate(2026, 3, 14));
    const QList<std::pair<QString, QString>> typed = {{QStringLiteral("Colour"), QStringLiteral("Sea green")},
                                                      {QStringLiteral("Notes"), QStringLiteral("Kept dry")},
                                                      {QStringLiteral("Price"), QStringLiteral("12.5")},
                                                      {QStringLiteral("Pieces"), QStringLiteral("42")},
                                                      {QStringLiteral("Weight"), QStringLiteral("1.25")},
                                                      {QStringLiteral("Checked"), QStringLiteral("Yes")},
                                                      {QStringLiteral("Since"), since},
                                                      {QStringLiteral("Supplier"), QStringLiteral("Stone Works")}};
    for (const auto& [caption, text] : typed) {
        const QModelIndex cell = fieldCell(head, caption);
        ASSERT_TRUE(cell.isValid()) << "no " << caption.toStdString() << " in the article's window";
        // Empty: a number shows its zero, a yes/no field its no.
        EXPECT_EQ(field(head, caption).remove(QRegularExpression(QStringLiteral("^(0([.,]0+)?|No|False)$"))), QString())
            << caption.toStdString();
        ASSERT_TRUE(screen.clickCell(head, cell.row(), cell.column()));
        screen.type(text);
        screen.key(Qt::Key_Return);
    }
    // The link took the company the drop-down found.
    EXPECT_EQ(field(head, QStringLiteral("Supplier")), QStringLiteral("Stone Works Oy"));
    screen.key(Qt::Key_S, Qt::ControlModifier);
    const QString stone = db(QStringLiteral("SELECT ID FROM GRCompany WHERE Name = 'Stone Works Oy'"));
    ASSERT_TRUE(screen.waitFor([&] {
        return db(QStringLiteral("SELECT I_Supplier FROM GRArticle WHERE Code = '%1'").arg(code)) == stone;
    })) << "not saved: " << screen.unplanned().join(QStringLiteral(" | ")).toStdString();
    const QString where = QStringLiteral(" FROM GRArticle WHERE Code = '%1'").arg(code);
    EXPECT_EQ(db(QStringLiteral("SELECT U_Colour") + where), QStringLiteral("Sea green"));
    EXPECT_EQ(db(QStringLiteral("SELECT U_Notes") + where), QStringLiteral("Kept dry"));
    EXPECT_EQ(db(QStringLiteral("SELECT U_Price * 100") + where).toDouble(), 1250.0);
    EXPECT_EQ(db(QStringLiteral("SELECT U_Pieces") + where), QStringLiteral("42"));
    EXPECT_EQ(db(QStringLiteral("SELECT U_Weight * 100") + where).toDouble(), 125.0);
    EXPECT_EQ(db(QStringLiteral("SELECT CASE WHEN U_Checked THEN 1 ELSE 0 END") + where), QStringLiteral("1"));
    EXPECT_EQ(dbDate(QStringLiteral("SELECT U_Since") + where), QDate(2026, 3, 14));
    Screen::shot(mainWindow(), QStringLiteral("user_field_kinds_article.png"));

    // Closed and opened again: the values are there, the supplier by its name.
    head = reopened(article, code);
    ASSERT_TRUE(head);
    EXPECT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Supplier")) == QLatin1String("Stone Works Oy"); }))
        << field(head, QStringLiteral("Supplier")).toStdString();
    EXPECT_EQ(field(head, QStringLiteral("Pieces")), QStringLiteral("42"));
    EXPECT_EQ(field(head, QStringLiteral("Since")), since);
    EXPECT_EQ(screen.unplanned(), QStringList());
}

QEL_DATA_BACKENDS(AdminUserField);

}  // namespace
}  // namespace acctest
