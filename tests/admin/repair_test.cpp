// The repair of the database page on both kinds: the options a kind offers,
// the dialog's check marks stored by OK and not by Cancel (driven by keys
// and clicks), the Repair button running the repair to its message, and
// what the repair's steps do.
#include "admin_fixture.h"

#include "admin/database/database_page.h"
#include "admin/database/repair_dialog.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/store_balance.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/servfunctions/servfunctions_records.h"
#include "shared/msgbox.h"
#include "qstring_print.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;
using dstest::rawValue;

namespace admintest {

class RepairTest : public AdminPageTest<DatabasePage> {
protected:
    QString option(const QString& name) const
    {
        return rawValue(db, QStringLiteral("SELECT OptValue FROM QELOption WHERE IDQELUser = 0 AND "
                                           "Category = 'Repair_Database' AND Name = '%1'")
                                .arg(name))
            .toString();
    }
    void store(const QString& name, bool value)
    {
        admin->Connection()->WriteOption(0, QStringLiteral("Repair_Database"), name, Variant(value));
    }
    // Ticks or clears a row as a user does: the row clicked, Space pressed.
    static void toggle(RepairDialog& d, int row)
    {
        QListWidget* list = d.optionList();
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClick(list, Qt::Key_Space);
    }
};

}  // namespace admintest
using namespace admintest;

TEST(RepairOptions, EachKindOffersItsRowsInOrder)
{
    struct Case {
        int kind;
        bool hide;
        QStringList rows;
    };
    const Case cases[] = {
        {ds::dbkind::SQLite, false,
         {"UpdateOnRepair", "FixID", "Backup", "Compact", "EnableTableAccess", "DeleteReportContents"}},
        {ds::dbkind::SQLite, true, {"FixID", "Backup", "Compact", "EnableTableAccess", "DeleteReportContents"}},
        {ds::dbkind::PostgreSQL, false,
         {"UpdateOnRepair", "FixID", "UpdateStoreBalance", "UpdateStatistics", "DeleteReportContents"}},
        {ds::dbkind::PostgreSQL, true, {"FixID", "UpdateStoreBalance", "UpdateStatistics", "DeleteReportContents"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.hide);
        EXPECT_EQ(repair::optionsFor(c.kind, c.hide), c.rows);
    }
}

// The dialog shows the stored choices; OK stores every row's mark (a row
// cleared is stored false), Cancel stores nothing.
TEST_P(RepairTest, TheDialogShowsAndStoresTheChoices)
{
    store(QStringLiteral("FixID"), true);
    {
        RepairDialog d(AdminDatabase::instance().server(), false, page.get());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.optionNames(), repair::optionsFor(kind(), false));
        QListWidget* list = d.optionList();
        ASSERT_EQ(list->item(1)->data(Qt::UserRole).toString(), QStringLiteral("FixID"));
        EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
        toggle(d, 1);
        toggle(d, 0);
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    EXPECT_EQ(option(QStringLiteral("FixID")), QStringLiteral("True"));
    EXPECT_EQ(option(QStringLiteral("UpdateOnRepair")), QString());
    {
        RepairDialog d(AdminDatabase::instance().server(), false, page.get());
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        toggle(d, 1);
        toggle(d, d.optionList()->count() - 1);
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(option(QStringLiteral("FixID")), QStringLiteral("False"));
    EXPECT_EQ(option(QStringLiteral("DeleteReportContents")), QStringLiteral("True"));
    EXPECT_EQ(option(QStringLiteral("UpdateOnRepair")), QStringLiteral("False"));
}

// The Repair button: the dialog confirmed, the upgrade (UpdateOnRepair)
// and the repair with the stored steps, then 378; a Cancel repairs nothing
// and tells nothing; a failing upgrade ends the repair with its reason and
// without 378.
TEST_P(RepairTest, TheRepairButtonRepairsAfterTheDialog)
{
    store(QStringLiteral("FixID"), true);
    store(QStringLiteral("UpdateOnRepair"), true);
    ASSERT_TRUE(page->maintenance()->repairButton()->isEnabled());
    struct Case {
        const char* name;
        bool confirm;
        bool upgradeFails;
    };
    const Case cases[] = {{"cancelled", false, false}, {"repaired", true, false}, {"upgrade fails", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool confirm = c.confirm;
        if (c.upgradeFails)
            refuseStructureStamp(db, onServer(), true);
        ScriptedAnswers answers;
        if (confirm)
            answers.answer({answer::OK});
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<RepairDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            QTest::mouseClick(confirm ? d->okButton() : d->cancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(page->maintenance()->repairButton(), Qt::LeftButton);
        EXPECT_TRUE(seen);
        if (c.upgradeFails) {
            ASSERT_EQ(answers.asked().size(), 1);
            EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::UpgradeFailed))) << answers.asked()[0].toStdString();
            EXPECT_TRUE(answers.asked()[0].contains(QStringLiteral("stamp refused"))) << answers.asked()[0].toStdString();
            refuseStructureStamp(db, onServer(), false);
        } else {
            EXPECT_EQ(answers.asked(), confirm ? QStringList{adminText(admintext::Repaired)} : QStringList());
        }
        EXPECT_EQ(answers.left(), 0u);
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
    }
}

// The later repair steps on both kinds. DeleteReportContents takes the
// report rows of users who no longer exist and keeps those of users who do
// (on a database server too, whoever wrote them); UpdateStoreBalance
// rebuilds the current stock balances from the stock rows (a stale balance
// goes); EnableTableAccess makes a table of the structure that went missing
// again (a file; a database server's access is brought in step by every
// repair). Backup copies a database file beside itself and records the copy
// in the backup log; a database server is not copied by the repair.
TEST_P(RepairTest, TheRepairStepsDoTheirWork)
{
    qel::QELServFunctions::registerServerMethods();
    for (const char* name : {"Backup", "DeleteReportContents", "UpdateStoreBalance", "EnableTableAccess"})
        store(QString::fromLatin1(name), true);
    const int32_t gone = 999999;
    dstest::rawExec(db, QStringLiteral("INSERT INTO BPStatement (IDQELUser) VALUES (%1)").arg(gone));
    dstest::rawExec(db, QStringLiteral("INSERT INTO BPStatement (IDQELUser) VALUES (%1)").arg(clerkId));
    dstest::rawExec(db, QStringLiteral("INSERT INTO DCurBalanceStore (Quantity) VALUES (5)"));
    if (!onServer())
        dstest::rawExec(db, QStringLiteral("DROP TABLE WPStatement"));
    const int backupsBefore = rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog")).toInt();

    const auto c = AdminDatabase::instance().server()->Connection();
    EXPECT_EQ(c->RunFunction(QStringLiteral("RepairDatabase"), AdminDatabase::instance().server()->NewParams()).toText(),
              QStringLiteral("OK"));
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM BPStatement WHERE IDQELUser = %1").arg(gone)).toInt(), 0);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM BPStatement WHERE IDQELUser = %1").arg(clerkId)).toInt(),
              1);
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM DCurBalanceStore")).toInt(), 0);
    EXPECT_EQ(c->readSql(QStringLiteral("SELECT COUNT(*) FROM WPStatement")).rows.size(), 1u);

    const int backups = rawValue(db, QStringLiteral("SELECT COUNT(*) FROM QELBackupLog")).toInt();
    if (onServer()) {
        EXPECT_EQ(backups, backupsBefore);
        return;
    }
    EXPECT_EQ(backups, backupsBefore + 1);
    const QString copy = rawValue(db, QStringLiteral("SELECT FileName FROM QELBackupLog WHERE Kind = 'before-repair'"))
                             .toString();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = 'Backup' AND "
                                          "Name = 'LastBackupFile'"))
                  .toString(),
              copy);
    EXPECT_TRUE(QFileInfo(copy).fileName().contains(QStringLiteral("-before-repair-"))) << copy.toStdString();
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(db).absolutePath());
    // The copy holds the rows as they were before the repair.
    EXPECT_EQ(rawValue(copy, QStringLiteral("SELECT COUNT(*) FROM BPStatement WHERE IDQELUser = %1").arg(gone)).toInt(),
              1);
}

// Without the programs' stock work installed the balances cannot be
// rebuilt: the repair names the step that failed and changes nothing more.
TEST_P(RepairTest, AStepThatCannotRunIsNamed)
{
    const ds::StoreBalanceUpdate before = ds::storeBalanceUpdate();
    ds::setStoreBalanceUpdate({});
    store(QStringLiteral("UpdateStoreBalance"), true);
    dstest::rawExec(db, QStringLiteral("INSERT INTO DCurBalanceStore (Quantity) VALUES (5)"));
    const auto c = AdminDatabase::instance().server()->Connection();
    try {
        c->RunFunction(QStringLiteral("RepairDatabase"), AdminDatabase::instance().server()->NewParams());
        ADD_FAILURE() << "the repair succeeded without its stock work";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("UpdateStoreBalance: "))) << e.description().toStdString();
    }
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM DCurBalanceStore")).toInt(), 1);
    ds::setStoreBalanceUpdate(before);
}

DS_ON_BOTH_BACKENDS(RepairTest);
