// The object-rights page on a database of each kind: the clerk may read and
// add companies and may not change them (with a row filter in force), all
// users may read them, changes of companies are audited, the clerk has the
// privileges 1 and 4; the page opened by the administrator and shown.
#pragma once

#include "admin_fixture.h"

#include "admin/rights/permission_list.h"
#include "admin/rights/rights_page.h"
#include "admin/shell/admin_database.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace admintest {

class RightsPageTest : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The clerk may read and add companies and may not change them; all
        // users may read them; the clerk's filter; auditing of changes.
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, ObjectID, Granted, Denied, "
                                   "FCondition, FActive, Auditing) VALUES (%1, 'REGISTER', 'GRCompany', 0, 10, 4, "
                                   "'Code > ''A''', TRUE, 0)")
                            .arg(clerkId));
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELUrights (Category, ObjectName, ObjectID, Granted, Denied, FActive, "
                                   "Auditing) VALUES ('REGISTER', 'GRCompany', 0, 2, 0, FALSE, 4)"));
        dstest::rawExec(db, QStringLiteral("UPDATE QELUser SET Granted = 5 WHERE ID = %1").arg(clerkId));
        page = std::make_unique<qel::admin::RightsPage>(qel::admin::AdminDatabase::instance());
        ASSERT_EQ(open(openAs, openPassword), QString());
        page->resize(900, 600);
        page->LoadContents();
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override
    {
        page.reset();
        AdminDbTest::TearDown();
    }
    void chooseUser(const QString& name)
    {
        QTreeWidget* l = page->users();
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->text(0) == name) {
                QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  l->visualItemRect(l->topLevelItem(i)).center());
                return;
            }
        FAIL() << "no user " << name.toStdString();
    }
    // A node by its key (the category key for a root).
    void chooseNode(const QString& key)
    {
        QTreeWidget* t = page->objects();
        QTreeWidgetItemIterator it(t);
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == key) {
                for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                    p->setExpanded(true);
                t->scrollToItem(*it);
                QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualItemRect(*it).center());
                ASSERT_EQ(t->currentItem(), *it);
                return;
            }
        FAIL() << "no node " << key.toStdString();
    }
    std::unique_ptr<qel::admin::RightsPage> page;
    // Who opens the program (a test of refusals opens it as the clerk).
    QString openAs = QStringLiteral("Admin");
    QString openPassword = QStringLiteral("secret");
};

}  // namespace admintest
