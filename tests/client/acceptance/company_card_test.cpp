// The company card, a multi-sheet form among the navigator's registers:
// opened by a double click, its first tab shows the company's particulars
// and its contact persons, the second its trade terms. A change typed and
// saved (Ctrl+S) on each tab is in the database, and both tabs show the same
// company. A database made before the card came into the template gets it
// when the administration program brings the database up to date. On SQLite
// and PostgreSQL.
#include "admin_then_client.h"

#include "admin/shell/admin_database.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

namespace acctest {
namespace {

// Whether the card shows its two sheets' tabs, the particulars first.
bool hasTheCardsTabs(const QTabBar* tabs)
{
    return tabs && tabs->count() == 2 && tabs->tabText(0) == QLatin1String("General")
           && tabs->tabText(1) == QLatin1String("Trade terms");
}

class CompanyCard : public ClientOnBothBackends {
protected:
    // Clicks the header's value cell beside the label, types the text and
    // commits it with Enter.
    void typeInto(QAbstractItemView* head, const QString& label, const QString& text)
    {
        const QModelIndex cell = fieldCell(head, label);
        ASSERT_TRUE(cell.isValid()) << label.toStdString();
        ASSERT_TRUE(screen.clickCell(head, cell.row(), cell.column())) << label.toStdString();
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(text);
        screen.key(Qt::Key_Return);
    }
    // Ctrl+S; no message may come.
    void save()
    {
        screen.key(Qt::Key_S, Qt::ControlModifier);
        const std::vector<Box> boxes = screen.takeBoxes();
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    }
};

TEST_P(CompanyCard, EditTheCompanyOnItsTwoSheets)
{
    QMdiSubWindow* card = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Company card (multi-page)"));
    ASSERT_TRUE(card);
    auto* tabs = card->findChild<QTabBar*>();
    ASSERT_TRUE(hasTheCardsTabs(tabs));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // The first sheet: the particulars of the company the card opened on.
    QAbstractItemView* head = nullptr;
    ASSERT_TRUE(screen.waitFor([&] {
        head = headerOf(card);
        return head && fieldCell(head, QStringLiteral("Phone")).isValid();
    }));
    EXPECT_FALSE(fieldCell(head, QStringLiteral("Credit limit")).isValid());
    const QString code = field(head, QStringLiteral("Code"));
    ASSERT_FALSE(code.isEmpty());
    const QString id = db(QStringLiteral("SELECT ID FROM GRCompany WHERE Code = '%1'").arg(code));
    ASSERT_FALSE(id.isEmpty());
    typeInto(head, QStringLiteral("Phone"), QStringLiteral("+372 555 0101"));
    save();
    EXPECT_TRUE(screen.waitFor([&] {
        return db(QStringLiteral("SELECT Phone FROM GRCompany WHERE ID = %1").arg(id)) == QLatin1String("+372 555 0101");
    })) << db(QStringLiteral("SELECT Phone FROM GRCompany WHERE ID = %1").arg(id)).toStdString();

    // The second sheet, by a click on its tab: the same company's terms.
    screen.click(tabs, tabs->tabRect(1).center());
    ASSERT_TRUE(screen.waitFor([&] {
        head = headerOf(card);
        return tabs->currentIndex() == 1 && head && fieldCell(head, QStringLiteral("Credit limit")).isValid();
    }));
    EXPECT_EQ(field(head, QStringLiteral("Code")), code);
    EXPECT_FALSE(fieldCell(head, QStringLiteral("Phone")).isValid());
    typeInto(head, QStringLiteral("Credit limit"), QStringLiteral("1234"));
    save();
    EXPECT_TRUE(screen.waitFor([&] {
        return number(db(QStringLiteral("SELECT CreditLimit FROM GRCompany WHERE ID = %1").arg(id))) == 1234.0;
    })) << db(QStringLiteral("SELECT CreditLimit FROM GRCompany WHERE ID = %1").arg(id)).toStdString();
    Screen::shot(card, QStringLiteral("company_card_terms.png"));

    // Back on the first tab the company shows its new phone; nothing else changed.
    screen.click(tabs, tabs->tabRect(0).center());
    ASSERT_TRUE(screen.waitFor([&] {
        head = headerOf(card);
        return tabs->currentIndex() == 0 && head && fieldCell(head, QStringLiteral("Phone")).isValid();
    }));
    EXPECT_EQ(field(head, QStringLiteral("Code")), code);
    EXPECT_EQ(field(head, QStringLiteral("Phone")), QStringLiteral("+372 555 0101"));
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Phone = '+372 555 0101' OR CreditLimit = 1234")),
              QStringLiteral("1"));
}

QEL_DATA_BACKENDS(CompanyCard);

using CompanyCardAfterUpgrade = AdminThenClient;

TEST_P(CompanyCardAfterUpgrade, AnOlderDatabaseGetsTheCardWhenItIsUpgraded)
{
    // The database as it was before the card: neither its forms nor its
    // shortcut, one structure version behind, a backup recorded today.
    dbExec(QStringLiteral("DELETE FROM QELShortcut WHERE QELIndex = 'QELSCGRCompanyCard'"));
    dbExec(QStringLiteral("DELETE FROM QELForms WHERE QELIndex LIKE 'QELGRCompanyCard%'"));
    const int version = db(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt();
    dbExec(QStringLiteral("UPDATE QELDBInfo SET Value = '%1' WHERE Name = 'StructureVersion'").arg(version - 1));
    dbExec(QStringLiteral("DELETE FROM QELOption WHERE IDQELUser = 0 AND Category = 'Backup' AND Name = 'LastBackupTime'"));
    dbExec(QStringLiteral("INSERT INTO QELOption (IDQELUser, Category, Name, OptValue) VALUES (0, 'Backup', 'LastBackupTime', '%1')")
               .arg(QDateTime::currentDateTime().toString(Qt::ISODate)));

    // The administration program asks whether to upgrade and says it did.
    screen.answer(QStringLiteral("Yes"));
    screen.answer(QStringLiteral("OK"));
    ASSERT_EQ(openAsAdmin(), QString());
    qel::admin::AdminDatabase::instance().close();
    screen.forgetPlans();
    screen.takeBoxes();
    EXPECT_EQ(db(QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'StructureVersion'")).toInt(), version);

    // The client's navigator opens the card with its two sheets.
    startAndLogOn();
    QMdiSubWindow* card = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Company card (multi-page)"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(hasTheCardsTabs(card->findChild<QTabBar*>()));
}

QEL_DATA_BACKENDS(CompanyCardAfterUpgrade);

}  // namespace
}  // namespace acctest
