// The administration program's main window with the Database page in its
// tab, on a database of both kinds, and the user's typing and clicking on it.
#pragma once

#include "admin_fixture.h"

#include "admin/database/database_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include <memory>

namespace admintest {

class DatabasePageWindowTest : public AdminDbTest {
protected:
    void SetUp() override
    {
        AdminDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<qel::admin::AdminMainWindow>(qel::admin::AdminDatabase::instance());
        page = new qel::admin::DatabasePage(qel::admin::AdminDatabase::instance());
        window->setPage(qel::admin::admintab::Database, page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        AdminDbTest::TearDown();
    }
    // Clicks into the box and types the text over what it held.
    static void type(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    static void click(QAbstractButton* b)
    {
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    }

    std::unique_ptr<qel::admin::AdminMainWindow> window;
    qel::admin::DatabasePage* page = nullptr;
};

}  // namespace admintest
