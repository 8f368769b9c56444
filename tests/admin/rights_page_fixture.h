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

class RightsPageTest : public AdminPageTest<qel::admin::RightsPage> {
protected:
    void prepare() override
    {
        // The clerk may read and add companies and may not change them; all
        // users may read them; the clerk's filter; auditing of changes.
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, ObjectID, Granted, Denied, "
                                   "FCondition, FActive, Auditing) VALUES (%1, 'REGISTER', 'GRCompany', 0, 10, 4, "
                                   "'Code > ''A''', TRUE, 0)")
                            .arg(clerkId));
        dstest::rawExec(db, QStringLiteral("INSERT INTO QELUrights (Category, ObjectName, ObjectID, Granted, Denied, FActive, "
                                   "Auditing) VALUES ('REGISTER', 'GRCompany', 0, 2, 0, FALSE, 4)"));
        dstest::rawExec(db, QStringLiteral("UPDATE QELUser SET Granted = 5 WHERE ID = %1").arg(clerkId));
    }
    void chooseUser(const QString& name) { admintest::chooseUser(page->users(), name); }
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
};

}  // namespace admintest
