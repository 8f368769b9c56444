// The users page on both database kinds, driven by clicks and typing, with a
// script of the answers its questions get: adding users like another (never
// like an administrator by default), the refusals (each keeps the entry as
// typed with the focus on the field at fault), the changes, the deletion of
// every personal row, a failure mid-way that leaves nothing, disabling, and
// the links written at once.
#include "admin_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "admin/users/users_page.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>

using namespace qel;
using namespace qel::admin;
using dstest::rawExec;
using dstest::rawValue;

namespace admintest {

// Drives the page with real mouse and key events, not by calling its slots, so enabling, focus and
// selection count as they do for a user. The tests build on two users that are there at the start,
// Admin, who is logged on, and clerk.
class UsersPageTest : public admintest::AdminPageTest<UsersPage> {
protected:

    void click(QAbstractButton* b)
    {
        // A fatal assertion returns from this helper only: the click is left out and the calling
        // test runs on, to fail again at what it checks next.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // A check box or option takes clicks on its box and text, at its left.
        const bool checkable = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
        // Six pixels in from the left and half way down hits the box itself. The centre of a wide
        // check box can lie beyond its text, where a click changes nothing.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                          checkable ? QPoint(6, b->height() / 2) : b->rect().center());
    }
    // Replaces what the box holds. The Delete key after selecting everything is what empties it
    // when the text is empty, as keyClicks then sends no key at all.
    void type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // The names come in the order shown, so a comparison with a list checks the sorting as well as
    // the members.
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < page->list()->topLevelItemCount(); ++i)
            out << page->list()->topLevelItem(i)->text(0);
        return out;
    }
    // Selects a user by clicking the row, as the page must react to the selection. The list has to
    // be enabled, so this cannot be used while an entry or a change is open.
    void choose(const QString& name)
    {
        QTreeWidget* l = page->list();
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->text(0) == name) {
                // visualItemRect counts from the viewport, so the click goes there and not to the
                // tree widget, whose header and frame would shift the point.
                const QRect r = l->visualItemRect(l->topLevelItem(i));
                QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
                // Proves that the click landed: a disabled list or a row scrolled out of view
                // would leave another item current.
                ASSERT_EQ(l->currentItem()->text(0), name);
                return;
            }
        FAIL() << "no row " << name.toStdString();
    }
    // Adds a user through the entry as a user does.
    void enter(const QString& name, const QString& password, const QString& confirm)
    {
        // Stops short of OK, so that a test can still alter the options or look at the open entry.
        // The like options start from the user chosen before this call.
        click(page->addButton());
        type(page->nameBox(), name);
        type(page->passwordBox(), password);
        type(page->confirmBox(), confirm);
    }
    // toInt gives 0 for anything that is not a number.
    int count(const QString& sql) const { return rawValue(db, sql).toInt(); }
    // An id of 0 stands for no such user, which is why callers check for it before using the id.
    // The name goes into the SQL as it is, so it must not hold a quote.
    int32_t idOf(const QString& name) const
    {
        return rawValue(db, QStringLiteral("SELECT ID FROM QELUser WHERE Name = '%1'").arg(name)).toInt();
    }
};

}  // namespace admintest
using namespace admintest;

TEST_P(UsersPageTest, ListsTheUsersAndShowsTheChosenOne)
{
    // Admin sorts before clerk, and both are listed before anything is clicked.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Admin"), QStringLiteral("clerk")}));
    choose(QStringLiteral("Admin"));
    EXPECT_TRUE(page->adminBox()->isChecked());
    EXPECT_FALSE(page->disableButton()->isEnabled());   // the logged-on user
    choose(QStringLiteral("clerk"));
    EXPECT_FALSE(page->adminBox()->isChecked());
    EXPECT_TRUE(page->disableButton()->isEnabled());
    EXPECT_EQ(page->list()->currentItem()->text(1), adminText(admintext::Active));
    // The like list follows the chosen user, which is how a later entry comes to copy him.
    EXPECT_EQ(page->likeList(0)->currentText(), QStringLiteral("clerk"));
    EXPECT_TRUE(page->deleteButton()->isEnabled());
}

// A source of the page that cannot be read is said; the others are shown.
class UsersUnreadTest : public UsersPageTest {
protected:
    // Runs before the page reads its tables: the test body finds the message already asked, so
    // both the damage and the scripted answer must be in place by then.
    void prepare() override
    {
        // The employees' table has lost a column the page reads.
        rawExec(db, QStringLiteral("ALTER TABLE EREmployee RENAME COLUMN SurName TO SurNameAway"));
        // Kept in a member because the message comes after this function has ended, and the test
        // body still reads what was asked.
        answers = std::make_unique<ScriptedAnswers>();
        answers->answer({answer::OK});
    }
    // The page goes first, while the scripted answers still stand to meet a question. The base
    // clean-up comes last, when neither is left.
    void TearDown() override
    {
        page.reset();
        answers.reset();
        UsersPageTest::TearDown();
    }
    std::unique_ptr<ScriptedAnswers> answers;
};

TEST_P(UsersUnreadTest, ASourceThatCannotBeReadIsSaidAndTheRestShown)
{
    ASSERT_EQ(answers->asked().size(), 1u);
    // Filling the text with an empty argument and trimming it leaves its fixed beginning. The rest
    // is not compared, as it can differ between the two kinds of database.
    EXPECT_TRUE(answers->asked()[0].startsWith(adminText(admintext::UsersUnread, {QString()}).trimmed()))
        << answers->asked()[0].toStdString();
    // The users come from another table, so the list must be whole although the employees could
    // not be read.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Admin"), QStringLiteral("clerk")}));
}

// A TEST_P runs only once its fixture is instantiated, and each instantiation covers one fixture
// class. The derived fixture therefore needs this line besides the one for UsersPageTest at the
// end.
DS_ON_BOTH_BACKENDS(UsersUnreadTest);

TEST_P(UsersPageTest, ANewUserGetsTheRowsOfTheUsersChosen)
{
    // The clerk's rows to copy: a rights row, a navigator row, a form default and options.
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, ObjectID, Granted, "
                                       "Denied, FActive, Auditing) VALUES (%1, 'REGISTERS', 'GRCompany', 0, 1, 2, FALSE, 0)")
                            .arg(clerkId));
    // The sort number 7 marks the row: a root row made afresh would not carry it, so finding 7
    // under the new user proves a copy.
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUTrees (MakeFolder, DelFolder, MakeShortC, DelShortC, "
                                       "SetPrperty, QELTreeSortNo, IDQELUser) VALUES (TRUE, FALSE, TRUE, FALSE, TRUE, 7, %1)")
                            .arg(clerkId));
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUDefault (IDQELShortCut, IDQELUser, Comments) VALUES (3, %1, 'x')")
                            .arg(clerkId));
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUserOption (Category, Name, OptValue, IDQELUser) "
                                       "VALUES ('C', 'N', 'V', %1)")
                            .arg(clerkId));
    // Must come before the entry is opened, as the three like groups take their start from the
    // chosen user. With Admin chosen they would start at none and nothing would be copied.
    choose(QStringLiteral("clerk"));
    admintest::ScriptedAnswers answers;
    // The blanks around the name are to be dropped and those around the password kept; the lookup
    // of 'Mary' and the logon with ' pw ' below check the two.
    enter(QStringLiteral("  Mary  "), QStringLiteral(" pw "), QStringLiteral(" pw "));
    // The list is locked during an entry, so the selection cannot move away under it.
    EXPECT_FALSE(page->list()->isEnabled());
    click(page->okButton());
    // No answer is scripted because none may be needed: an ordinary addition asks nothing.
    EXPECT_EQ(answers.asked(), QStringList());
    const int32_t mary = idOf(QStringLiteral("Mary"));
    ASSERT_NE(mary, 0);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Admin"), QStringLiteral("clerk"), QStringLiteral("Mary")}));
    EXPECT_EQ(page->list()->currentItem()->text(0), QStringLiteral("Mary"));
    // Both values are compared, so a row with the grants but without the denials would not count.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUrights WHERE IDQELUser = %1 AND Granted = 1 AND Denied = 2")
                        .arg(mary)),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser = %1 AND QELTreeSortNo = 7").arg(mary)),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUDefault WHERE IDQELUser = %1 AND Comments = 'x'").arg(mary)),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUserOption WHERE IDQELUser = %1").arg(mary)), 1);
    // An addition leaves exactly one log row with Action 8 under the new id. The change test
    // counts Action 4 in the same way, and the deletion test Action 16.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = 'QELUser' AND RecID = %1 AND Action = 8")
                        .arg(mary)),
              1);
    // The password as typed, blanks and all.
    EXPECT_NO_THROW(connect(db, QStringLiteral("Mary"), QStringLiteral(" pw ")));
    EXPECT_EQ(page->mode(), UsersPage::Mode::View);
    // Mary is the current row, yet the entry's box is empty again once the page is back in view
    // mode.
    EXPECT_EQ(page->nameBox()->text(), QString());
}

TEST_P(UsersPageTest, NoShortcutsAndNoOptionsGiveTheRootRowAlone)
{
    admintest::ScriptedAnswers answers;
    enter(QStringLiteral("Ann"), QStringLiteral("pw"), QStringLiteral("pw"));
    // Group 1 governs the rows in QELUTrees and group 2 the options, as the checks below show.
    // Group 0 is left as the page set it.
    click(page->noneOption(1));
    click(page->noneOption(2));
    EXPECT_FALSE(page->likeList(1)->isEnabled());
    click(page->okButton());
    const int32_t ann = idOf(QStringLiteral("Ann"));
    ASSERT_NE(ann, 0);
    // Five permissions set, then 0 for a missing parent, which COALESCE makes of the null. The
    // whole result is compared, so a second row would fail the test too.
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, "
                                                 "COALESCE(IDQELTree, 0) FROM QELUTrees WHERE IDQELUser = %1")
                                      .arg(ann)),
              QStringLiteral("1:1:1:1:1:0"));
    // Counts cannot be negative, so a sum of 0 means that both tables are empty for Ann.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUserOption WHERE IDQELUser = %1").arg(ann))
                  + count(QStringLiteral("SELECT COUNT(*) FROM QELOption WHERE IDQELUser = %1").arg(ann)),
              0);
}

TEST_P(UsersPageTest, ANewUserIsNeverLikeAnAdministratorByDefault)
{
    // The administrator's own rows, which a new user must not get unasked.
    const int32_t adminId = idOf(QStringLiteral("Admin"));
    // The value 'admin' here and the sort number 9 below mark the administrator's rows, so that a
    // copy of either can be told from a row made for the new user.
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUserOption (Category, Name, OptValue, IDQELUser) "
                                       "VALUES ('C', 'N', 'admin', %1)")
                            .arg(adminId));
    dstest::rawExec(db, QStringLiteral("INSERT INTO QELUTrees (MakeFolder, DelFolder, MakeShortC, DelShortC, "
                                       "SetPrperty, QELTreeSortNo, IDQELUser) VALUES (TRUE, TRUE, TRUE, TRUE, TRUE, 9, %1)")
                            .arg(adminId));
    admintest::ScriptedAnswers answers;
    // Admin is chosen when the page opens: each group starts at its least choice, and the page says why.
    choose(QStringLiteral("Admin"));
    click(page->addButton());
    // All three groups are checked, since each is copied on its own and one left at "like" would
    // hand on the administrator's rows.
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_TRUE(page->noneOption(g)->isChecked());
        EXPECT_FALSE(page->likeList(g)->isEnabled());
    }
    EXPECT_TRUE(page->adminNote()->isVisible());
    EXPECT_EQ(page->adminNote()->text(), adminText(admintext::AdminRightsNotByDefault));
    type(page->nameBox(), QStringLiteral("Newbie"));
    type(page->passwordBox(), QStringLiteral("pw"));
    type(page->confirmBox(), QStringLiteral("pw"));
    click(page->okButton());
    EXPECT_EQ(answers.asked(), QStringList());
    const int32_t newbie = idOf(QStringLiteral("Newbie"));
    ASSERT_NE(newbie, 0);
    // The result 0:0 means one row without parent or sort number. A copy of the administrator's
    // row would have shown 9 in the second place.
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT COALESCE(IDQELTree, 0), COALESCE(QELTreeSortNo, 0) FROM QELUTrees "
                                                 "WHERE IDQELUser = %1")
                                      .arg(newbie)),
              QStringLiteral("0:0"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUserOption WHERE IDQELUser = %1").arg(newbie)), 0);
    // The note belongs to the open entry and must vanish with it.
    EXPECT_FALSE(page->adminNote()->isVisible());

    // An ordinary user chosen: the entry copies him, as before, and says nothing.
    choose(QStringLiteral("clerk"));
    // The entry is opened from the clerk this time, so the state left by the entry before must not
    // linger in the groups.
    click(page->addButton());
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_TRUE(page->likeOption(g)->isChecked());
        EXPECT_EQ(page->likeList(g)->currentText(), QStringLiteral("clerk"));
    }
    EXPECT_FALSE(page->adminNote()->isVisible());
    // Choosing "Like User" by hand still copies an administrator.
    click(page->cancelButton());
    // Possible only after the cancel above, as the list takes no clicks while an entry is open.
    choose(QStringLiteral("Admin"));
    click(page->addButton());
    // Only group 2 is switched, so the options alone are looked for below. Its list already stands
    // at Admin, although it was disabled until this click.
    click(page->likeOption(2));
    EXPECT_TRUE(page->likeList(2)->isEnabled());
    EXPECT_EQ(page->likeList(2)->currentText(), QStringLiteral("Admin"));
    type(page->nameBox(), QStringLiteral("Deputy"));
    type(page->passwordBox(), QStringLiteral("pw"));
    type(page->confirmBox(), QStringLiteral("pw"));
    click(page->okButton());
    // Were Deputy not saved, idOf would give 0, no row would match and the count would fail, so no
    // separate check of the id is needed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUserOption WHERE OptValue = 'admin' AND IDQELUser = %1")
                        .arg(idOf(QStringLiteral("Deputy")))),
              1);
}

TEST_P(UsersPageTest, RefusalsKeepTheEntryAsTypedWithTheFocusOnTheFieldAtFault)
{
    using Field = QLineEdit* (UsersPage::*)() const;
    // One refusal: what is typed, the message expected, the box that must get the focus and the
    // text that mends it. An empty mending text means that the case ends with Cancel instead.
    struct Case {
        const char* what;
        QString name, password, confirm;
        QString told;
        Field fault;
        QString fixed;   // typed into the field at fault, after which OK saves
    } const cases[] = {
        {"an existing name in another case", QStringLiteral("CLERK"), QStringLiteral("a"), QStringLiteral("a"),
         adminText(admintext::UserExists, {QStringLiteral("CLERK")}), &UsersPage::nameBox, QStringLiteral("Clara")},
        {"a confirmation differing in case", QStringLiteral("Bob"), QStringLiteral("Secret"), QStringLiteral("secret"),
         adminText(admintext::PasswordsDiffer), &UsersPage::confirmBox, QStringLiteral("Secret")},
        {"an empty name", QStringLiteral("   "), QStringLiteral("a"), QStringLiteral("a"), adminText(admintext::NameNeeded),
         &UsersPage::nameBox, QStringLiteral("Nina")},
        {"an empty password", QStringLiteral("Pete"), QString(), QString(), adminText(admintext::PasswordNeeded),
         &UsersPage::passwordBox, QString()},
    };
    // Admin and clerk. Each mended case adds one user: 3 after Clara, 4 after Bob, 5 after Nina;
    // the cancelled last case leaves it at 5.
    int users = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new script for each case, so that what was asked holds the messages of that case
        // alone.
        admintest::ScriptedAnswers answers;
        answers.answer({answer::OK});
        enter(c.name, c.password, c.confirm);
        click(page->okButton());
        // Comparing the whole list also shows that one fault gives one message, not a series.
        EXPECT_EQ(answers.asked(), QStringList{c.told});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser")), users);
        EXPECT_EQ(listed().size(), users);
        // Still the entry, with what was typed.
        EXPECT_EQ(page->mode(), UsersPage::Mode::NewUser);
        EXPECT_FALSE(page->list()->isEnabled());
        // The name is compared untrimmed: in the third case the box must still hold its three
        // blanks, although they counted as empty.
        EXPECT_EQ(page->nameBox()->text(), c.name);
        EXPECT_EQ(page->passwordBox()->text(), c.password);
        EXPECT_EQ(page->confirmBox()->text(), c.confirm);
        // The case names the box by a member function, since the page exists only while the test
        // runs; here it is called on the current page.
        QLineEdit* fault = (page.get()->*c.fault)();
        EXPECT_EQ(QApplication::focusWidget(), fault);
        if (c.fixed.isEmpty()) {
            click(page->cancelButton());
            EXPECT_EQ(page->mode(), UsersPage::Mode::View);
            continue;
        }
        // Mended where the focus is, OK saves what was typed.
        QTest::keyClicks(fault, c.fixed);
        // The new text was typed without clearing the box, so the refusal must have left the old
        // text selected. In the second case "secret" followed by "Secret" would still differ from
        // the password, and this OK would be refused.
        click(page->okButton());
        // Still the one refusal from before: the second OK asked nothing.
        EXPECT_EQ(answers.asked().size(), 1);
        EXPECT_EQ(page->mode(), UsersPage::Mode::View);
        // The expected number is raised here, after a save only. EXPECT_EQ evaluates its arguments
        // once, so the increment is counted once.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser")), ++users);
    }
    // A change whose confirmation differs stays open too.
    admintest::ScriptedAnswers answers;
    // On a server a change brings one message more, and answers are used in the order given, so
    // this one has to be scripted before that for the refusal.
    if (onServer())
        answers.answer({answer::OK});   // the password holds for every database of the server
    answers.answer({answer::OK});
    choose(QStringLiteral("clerk"));
    click(page->changeButton());
    type(page->passwordBox(), QStringLiteral("new"));
    type(page->confirmBox(), QStringLiteral("other"));
    click(page->okButton());
    // The last message is compared and not the whole list, because on a server the one about the
    // password stands before it.
    EXPECT_EQ(answers.asked().back(), adminText(admintext::PasswordsDiffer));
    EXPECT_EQ(page->mode(), UsersPage::Mode::Change);
    EXPECT_EQ(QApplication::focusWidget(), page->confirmBox());
    click(page->cancelButton());
}

// The box that confirms the password is named by a label of its own, whose
// access key takes the typing there.
TEST_P(UsersPageTest, TheConfirmationBoxHasItsLabel)
{
    click(page->addButton());
    QLabel* label = nullptr;
    // The label is found by its buddy, the link that makes the access key work, so a label that
    // merely stands beside the box would not do.
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->buddy() == page->confirmBox())
            label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(page.get()));
    EXPECT_EQ(label->text(), adminText(admintext::ConfirmPassword));
    const qsizetype amp = label->text().indexOf(QLatin1Char('&'));
    // Without an ampersand indexOf gives -1, and the first letter of the text would be taken for
    // the access key further down.
    ASSERT_GE(amp, 0);
    // Qt matches shortcuts against the active window, so the page's window has to be shown and
    // made active before the key is sent.
    page->window()->show();
    QApplication::setActiveWindow(page->window());
    // The focus starts in another box; otherwise the check at the end would hold even if the key
    // did nothing.
    page->nameBox()->setFocus();
    // The letter after the ampersand is the access key: a text with "&f" in it would be tried with
    // Alt+F.
    QTest::keyClick(page->nameBox(), label->text().at(amp + 1).toLower().toLatin1(), Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), page->confirmBox());
    click(page->cancelButton());
}

TEST_P(UsersPageTest, AFailureMidWayLeavesNoUser)
{
    // The options of the like user cannot be copied: the table is gone.
    dstest::rawExec(db, onServer() ? QStringLiteral("DROP TABLE QELUserOption CASCADE")
                                   : QStringLiteral("DROP TABLE QELUserOption"));
    admintest::ScriptedAnswers answers;
    answers.answer({answer::OK});
    // The clerk is chosen so that the options group starts at "like" and the copy is really tried.
    // From Admin it would start at none, and the lost table might never be touched.
    choose(QStringLiteral("clerk"));
    enter(QStringLiteral("Eve"), QStringLiteral("pw"), QStringLiteral("pw"));
    click(page->okButton());
    ASSERT_EQ(answers.asked().size(), 1);
    // Only the fixed beginning of the message is compared, as the reason given after it comes from
    // the database.
    EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::ChangeRefused, {QString()}).trimmed()));
    // The server's refusal keeps the entry as typed, the focus on the name.
    EXPECT_EQ(page->mode(), UsersPage::Mode::NewUser);
    EXPECT_EQ(page->nameBox()->text(), QStringLiteral("Eve"));
    EXPECT_EQ(QApplication::focusWidget(), page->nameBox());
    click(page->cancelButton());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name = 'Eve'")), 0);
    // Looks for rows whose user does not exist. Shortcut rows written before the failure must have
    // been undone with the user, not left behind without an owner.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser NOT IN (SELECT ID FROM QELUser)")), 0);
    EXPECT_EQ(listed().size(), 2);
    // On the server a user has a role as well, and roles belong to the whole server, so one left
    // behind would outlast this database. The pattern finds the name in any case and with anything
    // around it.
    if (onServer()) {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname ILIKE '%eve%'")), 0);
    }
}

TEST_P(UsersPageTest, DeletingRefusesTheCurrentAndTheLastAdministrator)
{
    admintest::ScriptedAnswers answers;
    choose(QStringLiteral("Admin"));
    answers.answer({answer::OK});
    // The logged-on user is refused at once, before the question whether to delete: the single
    // message below is the refusal.
    click(page->deleteButton());
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::CurrentUser)});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser")), 2);

    // Logged on as a second administrator, the first is the last but one...
    addUser(admin, QStringLiteral("Boss"), QStringLiteral("pw"), true);
    // An empty string means that the logon succeeded.
    ASSERT_EQ(open(QStringLiteral("Boss"), QStringLiteral("pw")), QString());
    // The page was loaded for the earlier logon and has to notice that it is out of date; it is
    // then loaded again by hand.
    ASSERT_TRUE(page->stale());
    page->LoadContents();
    // ... and once Boss is no administrator any more, Admin is the last.
    dstest::rawExec(db, QStringLiteral("UPDATE QELUser SET IsAdmin = FALSE WHERE Name = 'Boss'"));
    // Boss lost the flag after the page was loaded, so the refusal cannot rest on the users as
    // read then.
    choose(QStringLiteral("Admin"));
    // Yes to the question, then OK to the refusal: this check comes only after the user has
    // agreed.
    answers.answer({answer::Yes, answer::OK});
    click(page->deleteButton());
    // The script is the same as above, so its list still begins with the refusal from the first
    // part; the two new messages are at 1 and 2.
    ASSERT_EQ(answers.asked().size(), 3);
    EXPECT_EQ(answers.asked()[1], adminText(admintext::DeleteUserQuestion, {QStringLiteral("Admin")}));
    EXPECT_EQ(answers.asked()[2], adminText(admintext::LastAdministrator));
    // Admin, clerk and Boss: nobody was deleted in either part.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser")), 3);
}

TEST_P(UsersPageTest, DeletingTakesEveryPersonalRowAndKeepsTheLog)
{
    // Gives the clerk a row in every table checked below, so that a count of 0 afterwards means a
    // deletion and not a table that was empty from the start.
    for (const char* sql : {
             "INSERT INTO QELUrights (IDQELUser, Category, ObjectName, ObjectID, Granted, Denied, FActive, Auditing) "
             "VALUES (%1, 'REGISTERS', 'GRCompany', 0, 1, 0, FALSE, 0)",
             "INSERT INTO QELUTrees (MakeFolder, DelFolder, MakeShortC, DelShortC, SetPrperty, IDQELUser) "
             "VALUES (TRUE, TRUE, TRUE, TRUE, TRUE, %1)",
             "INSERT INTO QELUDefault (IDQELShortCut, IDQELUser) VALUES (3, %1)",
             "INSERT INTO QELOption (Category, Name, OptValue, IDQELUser) VALUES ('C', 'N', 'V', %1)",
             "INSERT INTO QELUserOption (Category, Name, OptValue, IDQELUser) VALUES ('C', 'N', 'V', %1)",
             "INSERT INTO QELMOption (IDQELUser, Category, Name) VALUES (%1, 'C', 'N')",
             "INSERT INTO QELUGroup (IDQELUser) VALUES (%1)",
         })
        dstest::rawExec(db, QString::fromLatin1(sql).arg(clerkId));
    // A single arg call fills both places, as QString replaces every occurrence of the lowest
    // marker. Rows written by the clerk and rows about him are counted together.
    const int logBefore = count(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE IDQELUser = %1 OR RecID = %1").arg(clerkId));
    admintest::ScriptedAnswers answers;
    choose(QStringLiteral("clerk"));
    answers.answer({answer::Yes});
    click(page->deleteButton());
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::DeleteUserQuestion, {QStringLiteral("clerk")})});
    for (const char* table :
         {"QELUser", "QELUrights", "QELUTrees", "QELUDefault", "QELOption", "QELUserOption", "QELMOption", "QELUGroup"}) {
        // The user's own table holds him under ID; the others refer to him through IDQELUser.
        const QString column = QLatin1String(table) == QLatin1String("QELUser") ? QStringLiteral("ID") : QStringLiteral("IDQELUser");
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3").arg(QLatin1String(table), column).arg(clerkId)), 0)
            << table;
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = 'QELUser' AND RecID = %1 AND Action = 16")
                        .arg(clerkId)),
              1);
    // The deletion adds its own row, so the number must have grown by at least one. Had the
    // clerk's older log rows been taken along, it would fall short.
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE IDQELUser = %1 OR RecID = %1").arg(clerkId)), logBefore + 1);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Admin")});
    // The like lists must lose the deleted user too, or a later entry could offer to copy somebody
    // who is gone.
    EXPECT_EQ(page->likeList(0)->count(), 1);
    EXPECT_EQ(page->list()->currentItem()->text(0), QStringLiteral("Admin"));
    EXPECT_TRUE(page->adminBox()->isChecked());   // the display moved to the selected user
    // With one user left the button is off. With two it stays on for Admin, and the refusal comes
    // as a message, as the test before shows.
    EXPECT_FALSE(page->deleteButton()->isEnabled());
}

TEST_P(UsersPageTest, AChangeSetsThePasswordAndFlagsInOneStep)
{
    choose(QStringLiteral("clerk"));
    admintest::ScriptedAnswers answers;
    if (onServer())
        answers.answer({answer::OK});   // the password holds for every database of the server
    click(page->changeButton());
    EXPECT_EQ(page->nameBox()->text(), QStringLiteral("clerk"));
    // The name can be read during a change but not altered.
    EXPECT_FALSE(page->nameBox()->isEnabled());
    click(page->adminBox());
    // The blank at the end must survive, as the logon below uses the password exactly as typed.
    type(page->passwordBox(), QStringLiteral("New pw "));
    type(page->confirmBox(), QStringLiteral("New pw "));
    click(page->okButton());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name = 'clerk' AND IsAdmin = TRUE")), 1);
    EXPECT_NO_THROW(connect(db, QStringLiteral("clerk"), QStringLiteral("New pw ")));
    // The count covers all of the clerk's rows with this action, and one OK that alters both the
    // flag and the password is expected to leave two.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = 'QELUser' AND RecID = %1 AND Action = 4")
                        .arg(clerkId)),
              2);

    // The placeholder left in both boxes keeps the password.
    if (onServer())
        answers.answer({answer::OK});
    // Nothing is typed this time. If the placeholder were taken for a new password, the logon
    // below with the old one would throw.
    click(page->changeButton());
    click(page->okButton());
    EXPECT_NO_THROW(connect(db, QStringLiteral("clerk"), QStringLiteral("New pw ")));
}

TEST_P(UsersPageTest, DisableAndEnableFollowTheButton)
{
    choose(QStringLiteral("clerk"));
    // No answer is scripted, as the button is to act without a question.
    admintest::ScriptedAnswers answers;
    click(page->disableButton());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name = 'clerk' AND IsEnabled = FALSE")), 1);
    EXPECT_EQ(page->list()->currentItem()->text(1), adminText(admintext::Disabled));
    EXPECT_EQ(page->disableButton()->text(), adminText(admintext::Enable));
    // The password is still the right one, so the refusal can only come from the disabling.
    EXPECT_THROW(connect(db, QStringLiteral("clerk"), QStringLiteral("pw")), qel::Error);
    click(page->disableButton());
    EXPECT_EQ(page->disableButton()->text(), adminText(admintext::Disable));
    // Enabling brings back the old password as well; no new one has to be set.
    EXPECT_NO_THROW(connect(db, QStringLiteral("clerk"), QStringLiteral("pw")));
}

TEST_P(UsersPageTest, TheWebUserBoxIsWrittenAtOnce)
{
    choose(QStringLiteral("clerk"));
    // Clicked in view mode, without Change before or OK after it: the click alone has to write the
    // flag.
    click(page->webUserBox());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM QELUser WHERE Name = 'clerk' AND IsWebUser = TRUE")), 1);
    // Going to Admin and back makes the page fill the box anew for each user, so the tick seen at
    // the end is not just the one left by the click.
    choose(QStringLiteral("Admin"));
    EXPECT_FALSE(page->webUserBox()->isChecked());
    choose(QStringLiteral("clerk"));
    EXPECT_TRUE(page->webUserBox()->isChecked());
}

DS_ON_BOTH_BACKENDS(UsersPageTest);
