// The connected-users page: the users whose session mark is set (and on a
// database server its sessions on this database), and Deactivate, which asks
// and clears the mark.
#include "admin_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "admin/users/active_users_page.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

using namespace qel;
using namespace qel::admin;

namespace admintest {

class ActiveUsers : public admintest::AdminDbTest {
protected:
    QStringList listed(const ActiveUsersPage& page) const
    {
        QStringList out;
        for (int i = 0; i < page.list()->topLevelItemCount(); ++i)
            out << page.list()->topLevelItem(i)->text(0);
        return out;
    }
};

}  // namespace admintest
using namespace admintest;

TEST_P(ActiveUsers, ListsTheMarkedUsersAndClearsAMarkOnYes)
{
    // The clerk is connected (his mark is set); a mark of "" is none.
    qel::ds::ServerPtr clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    ActiveUsersPage page(AdminDatabase::instance());
    ASSERT_EQ(open(), QString());
    page.resize(500, 400);
    page.LoadContents();
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QStringList names = listed(page);
    EXPECT_TRUE(names.contains(QStringLiteral("clerk")));
    EXPECT_TRUE(names.contains(QStringLiteral("Admin")));
    if (onServer())
        EXPECT_FALSE(names.filter(QStringLiteral(" (SQL)")).isEmpty());
    else
        EXPECT_TRUE(names.filter(QStringLiteral(" (SQL)")).isEmpty());

    QTreeWidget* l = page.list();
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = l->topLevelItem(i);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->visualItemRect(item).center());
        // Only program users can be deactivated.
        EXPECT_EQ(page.deactivateButton()->isEnabled(), !item->text(0).endsWith(QLatin1String(" (SQL)")))
            << item->text(0).toStdString();
    }
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        if (l->topLevelItem(i)->text(0) == QLatin1String("clerk"))
            QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier,
                              l->visualItemRect(l->topLevelItem(i)).center());
    ASSERT_EQ(l->currentItem()->text(0), QStringLiteral("clerk"));

    admintest::ScriptedAnswers answers;
    answers.answer({answer::No, answer::Yes, answer::OK});
    QTest::mouseClick(page.deactivateButton(), Qt::LeftButton);
    EXPECT_TRUE(listed(page).contains(QStringLiteral("clerk")));
    QTest::mouseClick(page.deactivateButton(), Qt::LeftButton);
    ASSERT_GE(answers.asked().size(), 2u);
    EXPECT_EQ(answers.asked()[0], adminText(admintext::DeactivateQuestion, {QStringLiteral("clerk")}));
    if (onServer()) {
        // The clerk's sessions end where the server lets the administrator's
        // login end them; where it does not, the page says so.
        const int left = dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = 'clerk'"))
                             .toInt();
        const bool told = answers.asked().size() == 3
                          && answers.asked()[2].startsWith(adminText(admintext::SessionsNotEnded, {QString()}).trimmed());
        EXPECT_EQ(told, left > 0) << left;
    } else {
        EXPECT_EQ(answers.asked().size(), 2u);
    }
    EXPECT_FALSE(listed(page).contains(QStringLiteral("clerk")));
    EXPECT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COALESCE(Mode1, '') FROM QELUser WHERE Name = 'clerk'")).toString(),
              QString());
}

// A list that could not be read whole says so, with the server's reason.
TEST_P(ActiveUsers, AListThatCannotBeReadIsSaid)
{
    // The column the marks are read from is gone (the logon goes on without its mark).
    dstest::rawExec(db, QStringLiteral("ALTER TABLE QELUser RENAME COLUMN Mode1 TO Mode1Away"));
    ActiveUsersPage page(AdminDatabase::instance());
    ASSERT_EQ(open(), QString());
    ScriptedAnswers answers;
    answers.answer({answer::OK});
    page.LoadContents();
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::ActiveUsersUnread, {QString()}).trimmed()))
        << answers.asked()[0].toStdString();
    EXPECT_TRUE(listed(page).filter(QStringLiteral("clerk")).isEmpty());
    dstest::rawExec(db, QStringLiteral("ALTER TABLE QELUser RENAME COLUMN Mode1Away TO Mode1"));
}

DS_ON_BOTH_BACKENDS(ActiveUsers);
