// What the administrator gives and takes reaches the client: on the
// administration program's pages (the users page, the navigator-rights
// page) a user is added like the demo clerk and loses a navigator folder,
// the data server's rights write denies him a register; the client he logs
// on to then shows neither the folder nor the register's list.
#include "admin_then_client.h"

#include "admin/navrights/nav_model.h"
#include "admin/navrights/navrights_page.h"
#include "admin/shell/admin_database.h"
#include "admin/users/users_page.h"
#include "components/dataserver/server/server.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace acctest {
namespace {

using namespace qel;
using namespace qel::admin;

using AdminGivesAndTakes = AdminThenClient;

TEST_P(AdminGivesAndTakes, AUserLikeTheClerkWithoutAFolderAndARegisterSeesNeither)
{
    // The administration program's pages on the demo database.
    AdminDatabase& admin = AdminDatabase::instance();
    auto users = std::make_unique<UsersPage>(admin);
    auto navigator = std::make_unique<NavRightsPage>(admin);
    ASSERT_EQ(openAsAdmin(), QString());

    // The users page: Mari, like the clerk in rights, folders and options.
    users->resize(900, 600);
    users->LoadContents();
    users->show();
    clickRow(users->list(), QStringLiteral("Clerk"));
    screen.click(users->addButton());
    typeInto(users->nameBox(), QStringLiteral("Mari"));
    typeInto(users->passwordBox(), QStringLiteral("pw"));
    typeInto(users->confirmBox(), QStringLiteral("pw"));
    screen.click(users->okButton());
    const int32_t mari = db(QStringLiteral("SELECT ID FROM QELUser WHERE Name = 'Mari'")).toInt();
    ASSERT_NE(mari, 0);
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser = %1").arg(mari)),
              db(QStringLiteral("SELECT COUNT(*) FROM QELUTrees U JOIN QELUser N ON N.ID = U.IDQELUser "
                                "WHERE N.Name = 'Clerk'")));
    users->hide();

    // The navigator-rights page: Purchases taken from her.
    navigator->resize(900, 600);
    navigator->LoadContents();
    navigator->show();
    clickRow(navigator->users(), QStringLiteral("Mari"));
    const int32_t purchases = db(QStringLiteral("SELECT ID FROM QELTree WHERE QELIndex = 'QELPurchases'")).toInt();
    QTreeWidgetItem* folder = navigator->node(qel::admin::nav::folderKey(purchases));
    ASSERT_TRUE(folder);
    clickItem(navigator->tree(), folder);
    ASSERT_TRUE(navigator->accessBox()->isChecked());
    screen.click(navigator->accessBox(), QPoint(6, navigator->accessBox()->height() / 2));
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM QELUTrees WHERE IDQELUser = %1 AND IDQELTree = %2")
                     .arg(mari)
                     .arg(purchases)),
              QStringLiteral("0"));
    navigator->hide();

    // The rights write of the data server: the articles register denied to her.
    const auto c = admin.connection();
    c->insertRow(QStringLiteral("QELUrights"),
                 {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
                  QStringLiteral("ObjectID"), QStringLiteral("Granted"), QStringLiteral("Denied"),
                  QStringLiteral("FActive"), QStringLiteral("Auditing")},
                 {Variant(mari), Variant(QStringLiteral("REGISTER")), Variant(QStringLiteral("GRArticle")), Variant(0),
                  Variant(0), Variant(30), Variant(false), Variant(0)});
    c->RunFunction(QStringLiteral("ResetAuditInfo"), admin.server()->NewParams());
    users.reset();
    navigator.reset();
    admin.close();

    // The client as Mari: no Purchases folder; the articles list refused.
    startClient();
    logOn(QStringLiteral("Mari"), QStringLiteral("pw"));
    QTreeWidget* tree = navigatorTree();
    EXPECT_FALSE(tree->findItems(QStringLiteral("Registers"), Qt::MatchFixedString | Qt::MatchRecursive).isEmpty());
    EXPECT_TRUE(tree->findItems(QStringLiteral("Purchases"), Qt::MatchFixedString | Qt::MatchRecursive).isEmpty());
    const auto registers = tree->findItems(QStringLiteral("Registers"), Qt::MatchFixedString | Qt::MatchRecursive);
    ASSERT_FALSE(registers.isEmpty());
    screen.click(tree->viewport(), Screen::cellPoint(tree, tree->indexFromItem(registers.front())));
    QListWidget* list = navigatorList();
    const auto articles = list->findItems(QStringLiteral("Articles (list)"), Qt::MatchFixedString);
    ASSERT_FALSE(articles.isEmpty());
    const int windowsBefore = int(Screen::subWindows(area()).size());
    screen.answer(QStringLiteral("OK"));
    screen.doubleClick(list->viewport(), Screen::cellPoint(list, list->indexFromItem(articles.front())));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); })) << "no refusal shown";
    const std::vector<Box> shown = screen.takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown.front().planned);
    EXPECT_EQ(int(Screen::subWindows(area()).size()), windowsBefore);
    // A register she was not denied opens.
    EXPECT_TRUE(openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Companies (list)")));
}

QEL_DATA_BACKENDS(AdminGivesAndTakes);

}  // namespace
}  // namespace acctest
