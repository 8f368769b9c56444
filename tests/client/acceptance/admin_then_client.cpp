#include "admin_then_client.h"

#include "admin/database/database_logon.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/database_open.h"
#include "shared/uistrings.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

namespace acctest {

using namespace qel;

void AdminThenClient::SetUp()
{
    ClientOnBothBackends::SetUp();
    admin::installDatabaseLogon();
    AdminUIStrings::InitUIStrings();
    // English in both text tables, as the administration program sets its
    // language at start: its own texts and the shared ones (the captions of
    // tables and fields it lists come through the latter).
    AdminUIStrings::setUILanguage(lang::English);
    UIStrings::setUILanguage(lang::English);
}

void AdminThenClient::TearDown()
{
    admin::AdminDatabase::instance().close();
    ClientOnBothBackends::TearDown();
}

QString AdminThenClient::openAsAdmin()
{
    admin::OpenRequest r;
    r.source = m_source;
    r.user = QStringLiteral("Admin");
    r.password = QStringLiteral("demo");
    r.language = lang::English;
    return admin::openDatabase(admin::AdminDatabase::instance(), r);
}

void AdminThenClient::clickRow(QTreeWidget* list, const QString& text, int column, Qt::MatchFlags how)
{
    const auto found = list->findItems(text, how, column);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    clickItem(list, found.front());
}

void AdminThenClient::clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    tree->scrollToItem(item);
    screen.click(tree->viewport(), Screen::cellPoint(tree, tree->indexFromItem(item)));
    ASSERT_EQ(tree->currentItem(), item);
}

void AdminThenClient::typeInto(QLineEdit* box, const QString& text)
{
    screen.click(box);
    screen.type(text);
}

}  // namespace acctest
