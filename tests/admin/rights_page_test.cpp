// The object-rights page: the categories' table, where object types go in
// the tree, and what the page shows for a user or all users on an object of
// each kind, beside what the server says is in force.
#include "rights_page_fixture.h"

#include "admin/rights/categories.h"
#include "admin/rights/permission_list.h"
#include "admin/rights/rights_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "look.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

using namespace qel;
using namespace qel::admin;
using dstest::rawExec;

TEST(RightsCategories, KeysMasksAndThePlaceOfEachType)
{
    ASSERT_NE(categoryOf("document"), nullptr);
    EXPECT_EQ(categoryOf("Document")->mask, 1822u);
    EXPECT_EQ(categoryOf("privileges")->mask, 7u);
    EXPECT_EQ(categoryOf("BBUDGETS")->keySuffix, "_BB");
    EXPECT_EQ(categoryOf("NOSUCH"), nullptr);
    // Each category's captions cover its mask, bit by bit.
    for (const RightsCategory& c : rightcat::kCategories) {
        uint32_t named = 0;
        for (const RightCaption& r : c.rights)
            named |= r.bit;
        EXPECT_EQ(named, c.mask) << c.key;
    }
    struct Case {
        const char* name;
        TypeFlags flags;
        std::string_view category;
    } const cases[] = {
        {"SDInvoice", {false, true, true, false, false}, "DOCUMENT"},
        {"WDocument", {false, true, true, false, false}, ""},
        {"VDVoucher", {false, true, true, false, false}, ""},
        {"QELUser", {true, false, false, false, false}, ""},
        {"QELLog", {true, true, false, false, false}, "XTABLES"},
        {"BPStatement", {false, true, false, true, false}, "REPORT"},
        {"GRCompany", {false, true, false, false, true}, "REGISTER"},
        {"WRPerson", {false, false, false, false, false}, "REGISTER"},
        {"MyTable", {false, true, false, false, false}, "XTABLES"},
        {"Hidden", {false, false, false, false, false}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryOfType(c.name, c.flags), c.category) << c.name;
}

using namespace admintest;

TEST_P(RightsPageTest, TheFirstLoadShowsDocumentsForAllUsers)
{
    EXPECT_EQ(page->category(), QStringLiteral("DOCUMENT"));
    EXPECT_EQ(page->objectName(), QString());
    EXPECT_EQ(page->userId(), 0);
    EXPECT_EQ(page->rights()->rowCount(), 7);
    EXPECT_TRUE(page->rights()->row(2)->denyBox()->isHidden());
    EXPECT_FALSE(page->filterActiveBox()->isEnabled());
    // The tree: no shared parts of documents, no system table that is not administered.
    QStringList keys;
    for (QTreeWidgetItemIterator it(page->objects()); *it; ++it)
        keys << (*it)->data(0, Qt::UserRole).toString();
    EXPECT_TRUE(keys.contains(QStringLiteral("GRCompany")));
    EXPECT_FALSE(keys.contains(QStringLiteral("WDocument")));
    EXPECT_FALSE(keys.contains(QStringLiteral("QELUser")));
    EXPECT_TRUE(keys.contains(QStringLiteral("PRIVILEGES")));
}

// A rights table that cannot be read is said, never shown as "no rights".
TEST_P(RightsPageTest, RightsThatCannotBeReadAreSaidNotShownAsNone)
{
    rawExec(db, QStringLiteral("ALTER TABLE QELUrights RENAME TO QELUrightsAway"));
    ScriptedAnswers answers;
    answers.answer({answer::OK, answer::OK, answer::OK, answer::OK});
    Args none;
    page->Execute(adminevent::OpenDatabase, none);
    page->LoadContents();
    ASSERT_FALSE(answers.asked().isEmpty());
    EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::RightsUnread, {QString()}).trimmed()))
        << answers.asked()[0].toStdString();
    // Neither the users nor any stored bits of a read that failed are shown.
    EXPECT_EQ(page->users()->topLevelItemCount(), 1);
    EXPECT_EQ(page->rights()->granted(), 0u);
    rawExec(db, QStringLiteral("ALTER TABLE QELUrightsAway RENAME TO QELUrights"));
}

TEST_P(RightsPageTest, AUsersStoredRightsBesideThoseInForce)
{
    chooseNode(QStringLiteral("GRCompany"));
    EXPECT_EQ(page->category(), QStringLiteral("REGISTER"));
    EXPECT_EQ(page->rights()->rowCount(), 4);
    // All users: their row's Allow, no Deny column, auditing of changes.
    EXPECT_EQ(page->rights()->granted(), 2u);
    EXPECT_EQ(page->rights()->denied(), 0u);
    EXPECT_EQ(page->auditing()->granted(), 4u);
    EXPECT_TRUE(page->auditing()->row(3)->granted());

    chooseUser(QStringLiteral("clerk"));
    ASSERT_EQ(page->userId(), clerkId);
    EXPECT_FALSE(page->rights()->row(2)->denyBox()->isHidden());
    EXPECT_EQ(page->rights()->granted(), 10u);
    EXPECT_EQ(page->rights()->denied(), 4u);
    EXPECT_TRUE(page->rights()->row(4)->granted());
    EXPECT_TRUE(page->rights()->row(3)->denied());
    const uint32_t inForce = uint32_t(AdminDatabase::instance().connection()->ObjectRights(
        clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), 0, 30));
    EXPECT_EQ(page->rights()->active(), inForce);
    EXPECT_EQ(inForce & 4u, 0u);   // denied
    EXPECT_EQ(page->filterBox()->text(), QStringLiteral("Code > 'A'"));
    EXPECT_TRUE(page->filterActiveBox()->isChecked());
    // Auditing stays that of all users, whoever is chosen.
    EXPECT_EQ(page->auditing()->granted(), 4u);

    // Another object of the category: the same rows, no stored bits.
    chooseNode(QStringLiteral("GRCurrency"));
    EXPECT_EQ(page->rights()->rowCount(), 4);
    EXPECT_EQ(page->rights()->granted(), 0u);
    EXPECT_EQ(page->rights()->denied(), 0u);
    EXPECT_EQ(page->filterBox()->text(), QString());
}

TEST_P(RightsPageTest, PrivilegesAndReadOnlyCategories)
{
    chooseUser(QStringLiteral("clerk"));
    chooseNode(QStringLiteral("PRIVILEGES"));
    EXPECT_EQ(page->rights()->rowCount(), 3);
    EXPECT_EQ(page->rights()->granted(), 5u);
    EXPECT_TRUE(page->rights()->row(1)->denyBox()->isHidden());
    EXPECT_FALSE(page->auditing()->parentWidget()->isEnabled());
    EXPECT_FALSE(page->filterBox()->parentWidget()->isEnabled());

    chooseNode(QStringLiteral("BREPORTS"));
    EXPECT_EQ(page->rights()->rowCount(), 1);
    EXPECT_EQ(page->rights()->row(2)->caption(), adminText(348));
    EXPECT_FALSE(page->auditing()->parentWidget()->isEnabled());
    EXPECT_FALSE(page->filterBox()->parentWidget()->isEnabled());
}

DS_ON_BOTH_BACKENDS(RightsPageTest);
