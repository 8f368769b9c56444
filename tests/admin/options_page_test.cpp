// The options page: the system options each database kind gets, the values
// shown and the read-only rows, the choice lists read at a category's first
// opening, the save of only the changed values in one transaction with the
// store balances it drops, a refused save, the users list, the fiscal years
// and closing dates of the dates frame, on both database kinds.
#include "admin_fixture.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/dates_frame.h"
#include "admin/tables/fiscal_year.h"
#include "admin/tables/options_page.h"
#include "admin/tables/system_options.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "qstring_print.h"
#include "shared/commands.h"
#include "shared/datetyping.h"
#include "shared/msgbox.h"
#include "shared/propsheet.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <deque>

using namespace qel;
using namespace qel::admin;

namespace {

// True when a row has both this category and this name. Category and name are compared together
// because an option is identified by the pair.
bool hasOption(const std::vector<sysoptions::Definition>& defs, const char* category, const char* name)
{
    for (const sysoptions::Definition& d : defs)
        if (d.category == QLatin1String(category) && d.name == QLatin1String(name))
            return true;
    return false;
}

TEST(SystemOptionDefinitions, EachKindGetsItsOwnRows)
{
    // Kind 1 is the file kind here and kind 2 the server kind. The totals agree with the cases
    // below: 3 rows are for the file only and 6 for the server only, so 100 - 3 + 6 = 103. A row
    // added to the table for both kinds raises both numbers by one.
    EXPECT_EQ(sysoptions::forKind(1).size(), 100u);
    EXPECT_EQ(sysoptions::forKind(2).size(), 103u);
    struct Case {
        const char* category;
        const char* name;
        bool onFile;
        bool onServer;
    };
    const Case cases[] = {
        {"Repair_Database", "Backup", true, false},
        {"Repair_Database", "Compact", true, false},
        {"Repair_Database", "EnableTableAccess", true, false},
        {"Database", "MaxRecords", false, true},
        {"Repair_Database", "UpdateStoreBalance", false, true},
        {"Repair_Database", "UpdateStatistics", false, true},
        {"Backup", "EveryDayBackup", false, true},
        {"General", "FavorSearchByStartOfField", false, true},
        {"General", "IncrSearchDelayFrom", false, true},
        {"Database", "LastStrucChange", true, true},
        {"SDInvoice.SDConsignmD", "RowU_Fields", true, true},
        {"AccRegister", "GBRegister5", true, true},
        {"UserSupport", "RDesktop", true, true},
    };
    for (const Case& c : cases) {
        // Each row is looked up in both lists, so a row that turns up on the wrong kind fails just
        // as a missing one does.
        EXPECT_EQ(hasOption(sysoptions::forKind(1), c.category, c.name), c.onFile) << c.name;
        EXPECT_EQ(hasOption(sysoptions::forKind(2), c.category, c.name), c.onServer) << c.name;
    }
    // The first rows and the look-up rows as the table gives them.
    const sysoptions::Definition& first = sysoptions::forKind(1).front();
    EXPECT_EQ(first.category, QStringLiteral("Database"));
    EXPECT_EQ(first.name, QStringLiteral("LastUpdate"));
    EXPECT_TRUE(first.readOnly);
    // The kind of editor in the sheet is derived from the definition. This row becomes a date,
    // while a row that names a table and a field to look up becomes a list, as BaseCurrency does
    // below.
    EXPECT_EQ(sysoptions::sheetKind(first), propkind::Date);
    for (const sysoptions::Definition& d : sysoptions::forKind(2))
        if (d.name == QLatin1String("BaseCurrency")) {
            EXPECT_EQ(d.table, QStringLiteral("GRCurrency"));
            EXPECT_EQ(d.field, QStringLiteral("Code"));
            EXPECT_EQ(sysoptions::sheetKind(d), propkind::List);
        }
}

// The kinds cell of the definition table is checked first, then a small table is parsed for each
// kind. "*" admits every kind tried, a bare number just that kind, and "!1" the kinds tried other
// than 1, so also a kind 3 that no row names.
TEST(SystemOptionDefinitions, KindsCellsAndRowsThatCannotBeRead)
{
    struct Case {
        const char* kinds;
        int kind;
        bool present;
    };
    const Case cases[] = {{"*", 1, true}, {"*", 2, true}, {"1", 1, true}, {"1", 2, false}, {"2", 2, true},
                          {"2", 1, false}, {"!1", 1, false}, {"!1", 2, true}, {"!1", 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(sysoptions::presentFor(QLatin1String(c.kinds), c.kind), c.present) << c.kinds << " " << c.kind;
    // Each line tries one rule. "x, y" makes two options from one row, "B" is for kind 2 alone,
    // the short row and the row without a category are dropped, and "-" stands for an empty cell.
    // The comment line and the heading line give no options.
    const QString text = QStringLiteral(
        "# a comment\n"
        "category\tnames\ttype\ttable\tfield\treadonly\tkinds\n"
        "A\tx, y\tBoolean\t-\t-\tno\t*\n"
        "B\tz\t-\t-\t-\tyes\t2\n"
        "C\tshort row\n"
        "\tnameless\t-\t-\t-\tno\t*\n"
        "D\tw\tFolder\t-\t-\tno\t*\n");
    const std::vector<sysoptions::Definition> file = sysoptions::parse(text, 1);
    // Kind 1 keeps x, y and w, because the row of z is for kind 2.
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[1].name, QStringLiteral("y"));
    EXPECT_EQ(file[2].type, QStringLiteral("Folder"));
    // A type that has no editor of its own, here Folder, keeps its name in the definition and is
    // edited as plain text.
    EXPECT_EQ(sysoptions::sheetKind(file[2]), propkind::Text);
    const std::vector<sysoptions::Definition> server = sysoptions::parse(text, 2);
    // Kind 2 keeps x, y, z and w in the order of the text, so index 2 is z, with its "yes" for
    // read-only and its "-" read as an empty type.
    ASSERT_EQ(server.size(), 4u);
    EXPECT_TRUE(server[2].readOnly);
    EXPECT_EQ(server[2].type, QString());
}

TEST(SystemOptionDefinitions, StoredDatesShown)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A positive number counts days from 1899-12-30, so 1 is 1899-12-31 and 46000 is 2025-12-09.
    // Zero and negative numbers show as empty, an ISO text loses its time of day, and a text that
    // is no date is shown as it is stored.
    const Case cases[] = {{"46000", "2025-12-09"}, {"1", "1899-12-31"},        {"0", ""},
                          {"", ""},                 {"2024-02-29", "2024-02-29"}, {"2024-02-29 10:00:00", "2024-02-29"},
                          {"soon", "soon"},         {"-5", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(sysoptions::dateShown(QLatin1String(c.stored)), QLatin1String(c.shown)) << c.stored;
}

TEST(FiscalYears, BoundariesGiveTheUnclosedAndTheNextYear)
{
    // Each boundary is the last day of a fiscal year, and they are given newest first. The day
    // after one boundary begins the year that the next newer boundary ends.
    const QDate b1(2026, 12, 31);
    const QDate b2(2025, 12, 31);
    const QDate b3(2024, 12, 31);
    struct Case {
        std::vector<QDate> boundaries;
        QDate unclosedBegin, unclosedEnd, nextBegin, nextEnd;
    };
    // The newest boundary ends the next year, the second ends the unclosed year and the third only
    // tells where the unclosed year begins. With b1 and b2 the next year is 2026-01-01 to
    // 2026-12-31, but the begin of the unclosed year is unknown. A fourth boundary changes
    // nothing.
    const Case cases[] = {
        {{}, {}, {}, {}, {}},
        {{b1}, {}, {}, {}, b1},
        {{b1, b2}, {}, b2, QDate(2026, 1, 1), b1},
        {{b1, b2, b3}, QDate(2025, 1, 1), b2, QDate(2026, 1, 1), b1},
        {{b1, b2, b3, QDate(2023, 12, 31)}, QDate(2025, 1, 1), b2, QDate(2026, 1, 1), b1},
    };
    for (const Case& c : cases) {
        const FiscalYears y = fiscalYearsOf(c.boundaries);
        EXPECT_EQ(y.unclosedBegin, c.unclosedBegin) << c.boundaries.size();
        EXPECT_EQ(y.unclosedEnd, c.unclosedEnd) << c.boundaries.size();
        EXPECT_EQ(y.nextBegin, c.nextBegin) << c.boundaries.size();
        EXPECT_EQ(y.nextEnd, c.nextEnd) << c.boundaries.size();
    }
}

}  // namespace

namespace admintest {

// Gives the options page a database with known contents. The tests change values through the
// sheet, then read the result back past the page, with stored() for options and balances() for
// store balances, so that a page which merely shows the right thing does not pass.
class OptionsPageTest : public AdminPageTest<OptionsPage> {
protected:
    void prepare() override
    {
        // These values must be in the database before the sheet is filled, because the tests
        // expect them on the page without loading it again.
        const auto c = admin->Connection();
        c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("VersionNumber"), Variant(QStringLiteral("6.6.1")));
        // The date is stored as a day number, and the sheet is expected to show it as 2025-12-09.
        c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("LastUpdate"), Variant(int32_t(46000)));
        c->WriteOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackup"), Variant(QStringLiteral("/b/x.zip")));
        // The currencies already there are removed so that the choice list can be compared with
        // exactly two entries. GRCurValue is emptied first, so none of its rows outlive the
        // currencies.
        dstest::rawExec(db, QStringLiteral("DELETE FROM GRCurValue"));
        dstest::rawExec(db, QStringLiteral("DELETE FROM GRCurrency"));
        // USD goes in before EUR, while the choices are expected as EUR, USD. The test therefore
        // sees that the list is sorted by its caption and not by the order of insertion.
        dstest::rawExec(db, QStringLiteral("INSERT INTO GRCurrency (Code, Name) VALUES ('USD', 'Dollar')"));
        dstest::rawExec(db, QStringLiteral("INSERT INTO GRCurrency (Code, Name) VALUES ('EUR', 'Euro')"));
        eurId = dstest::rawValue(db, QStringLiteral("SELECT ID FROM GRCurrency WHERE Code = 'EUR'")).toString();
        usdId = dstest::rawValue(db, QStringLiteral("SELECT ID FROM GRCurrency WHERE Code = 'USD'")).toString();
        // The option holds the ID of the currency, not its code. The sheet has to translate it,
        // which it can do only after its choices have been read.
        c->WriteOption(0, QStringLiteral("GRCurrency"), QStringLiteral("BaseCurrency"), Variant(usdId));
        // Store balances: one of all-zero amounts (its cost aside), one holding a quantity.
        dstest::rawExec(db, QStringLiteral("DELETE FROM DCurBalanceStore"));
        dstest::rawExec(db, QStringLiteral("INSERT INTO DCurBalanceStore (Quantity, RQuantity, PQuantity, AmountBase, "
                                           "AmountRef, Cost) VALUES (0, 0, 0, 0, 0, 5)"));
        dstest::rawExec(db, QStringLiteral("INSERT INTO DCurBalanceStore (Quantity, RQuantity, PQuantity, AmountBase, "
                                           "AmountRef, Cost) VALUES (3, 0, 0, 0, 0, 0)"));
    }
    // The sheet's key of an option; "" when the page has no such row.
    QString keyOf(const char* category, const char* name) const
    {
        // The key is made from the row's index in the page's definitions. The same option can have
        // another index on the other kind, so tests should ask for the key here and not write it
        // out.
        const auto& defs = page->definitions();
        for (std::size_t i = 0; i < defs.size(); ++i)
            if (defs[i].category == QLatin1String(category) && defs[i].name == QLatin1String(name))
                return OptionsPage::keyOf(i);
        return QString();
    }
    // The row of the sheet for an option, or null when this kind has no such option. Look it up
    // again after the sheet has been filled anew, as the restore test does, and do not keep the
    // old pointer.
    PropItem* item(const char* category, const char* name) const
    {
        const QString key = keyOf(category, name);
        return key.isEmpty() ? nullptr : page->systemSheet()->find(key);
    }
    QString stored(const char* category, const char* name) const
    {
        return admin->Connection()
            ->ReadOption(0, QLatin1String(category), QLatin1String(name), Variant(QStringLiteral("<none>")))
            .toText();
    }
    // The quantities that remain, smallest first. After prepare() there are two, the zero one and
    // the 3, so the count tells whether a save dropped the zero row.
    QStringList balances() const
    {
        return dstest::rawColumn(db, QStringLiteral("SELECT Quantity FROM DCurBalanceStore ORDER BY Quantity"));
    }

    QString eurId;
    QString usdId;
};

TEST_P(OptionsPageTest, TheSheetShowsTheKindsRowsAndTheStoredValues)
{
    PropSheet* sheet = page->systemSheet();
    EXPECT_EQ(page->definitions().size(), onServer() ? 103u : 100u);
    // Groups are not counted among the properties, although find() returns them by their category.
    // That is why the two sizes can be equal.
    EXPECT_EQ(sheet->properties().size(), page->definitions().size());
    EXPECT_EQ(item("Repair_Database", "Compact") != nullptr, !onServer());
    EXPECT_EQ(item("Database", "MaxRecords") != nullptr, onServer());
    // Read-only rows show their stored values and refuse an edit.
    struct Case {
        const char* category;
        const char* name;
        const char* shown;
    };
    const Case readOnly[] = {{"Database", "VersionNumber", "6.6.1"},
                             {"Database", "LastUpdate", "2025-12-09"},
                             {"Backup", "LastBackup", "/b/x.zip"}};
    for (const Case& c : readOnly) {
        PropItem* it = item(c.category, c.name);
        ASSERT_TRUE(it) << c.name;
        EXPECT_EQ(it->value, QLatin1String(c.shown)) << c.name;
        // An edit of a read-only row must report false and also leave the value alone, so both are
        // checked.
        EXPECT_FALSE(sheet->change(it->key, QStringLiteral("x"))) << c.name;
        EXPECT_EQ(it->value, QLatin1String(c.shown)) << c.name;
    }
    // Nothing was stored for this option, yet its row is there, has its yes/no editor and can be
    // edited.
    ASSERT_TRUE(item("General", "NoAutoEdit"));
    EXPECT_EQ(item("General", "NoAutoEdit")->kind, propkind::YesNo);
    EXPECT_TRUE(sheet->isEditable(*item("General", "NoAutoEdit")));
    // Captions of two types joined by "." come from the server's names.
    const PropItem* twoTypes = sheet->find(QStringLiteral("PDOrder.PDInvoice"));
    ASSERT_TRUE(twoTypes);
    EXPECT_EQ(twoTypes->caption.count(QStringLiteral(" > ")), 1);
    // The users; the user sheet stays empty whoever is chosen.
    QStringList users;
    // Only the presence of the two names is checked, so other users in the list do not matter.
    for (int i = 0; i < page->users()->topLevelItemCount(); ++i)
        users << page->users()->topLevelItem(i)->text(0);
    EXPECT_TRUE(users.contains(QStringLiteral("Admin")));
    EXPECT_TRUE(users.contains(QStringLiteral("clerk")));
    chooseUser(page->users(), QStringLiteral("clerk"));
    EXPECT_TRUE(page->userSheet()->properties().empty());
    // Save is available even when nothing has been changed. Restore becomes available only after a
    // change, as the save test shows.
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->restoreButton()->isEnabled());
}

TEST_P(OptionsPageTest, ChoicesComeAtTheFirstOpeningAndAnEmptyTableMakesTheRowReadOnly)
{
    PropSheet* sheet = page->systemSheet();
    PropItem* base = item("GRCurrency", "BaseCurrency");
    ASSERT_TRUE(base);
    // Before the group is opened the row holds the bare ID and has no choices. Filling the sheet
    // therefore does not read the look-up tables.
    EXPECT_EQ(base->value, usdId) << "the stored ID before the lists are read";
    EXPECT_FALSE(base->choicesSet);
    // Opening the group is what reads the choices of its rows. It is done on the sheet already
    // filled, so the same row can be checked before and after.
    sheet->setExpandedKey(QStringLiteral("GRCurrency"), true);
    ASSERT_TRUE(base->choicesSet);
    EXPECT_EQ(base->captions, QStringList({QStringLiteral("EUR"), QStringLiteral("USD")}));
    EXPECT_EQ(base->values, QStringList({eurId, usdId}));
    EXPECT_EQ(base->value, usdId);
    // The value stays the ID and only the text shown becomes the code, so a save still writes the
    // ID.
    EXPECT_EQ(sheet->displayText(*base, base->value), QStringLiteral("USD"));

    // No company: the owner's company cannot be chosen and shows nothing.
    ASSERT_EQ(dstest::rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany")).toInt(), 0);
    // A write through the connection does not reach the sheet by itself, so it has to be filled
    // again before the 7 can be seen.
    admin->Connection()->WriteOption(0, QStringLiteral("Owner"), QStringLiteral("GRCompany"), Variant(QStringLiteral("7")));
    page->fillSheet();
    PropItem* owner = item("Owner", "GRCompany");
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->value, QStringLiteral("7"));
    sheet->setExpandedKey(QStringLiteral("Owner"), true);
    // With no companies in the table the choice list is empty. Opening the group then clears the 7
    // on the sheet and locks the row, while the other option of the group checked below stays
    // editable.
    EXPECT_EQ(owner->value, QString());
    EXPECT_FALSE(sheet->isEditable(*owner));
    EXPECT_TRUE(sheet->isEditable(*item("Owner", "CreditInfoClientID")));
}

TEST_P(OptionsPageTest, SaveWritesOnlyTheChangedValuesAndDropsOnlyEmptyStoreBalances)
{
    // The script must be alive and hold an answer before each click on Save, because the click
    // asks its question before it returns.
    ScriptedAnswers answers;
    PropSheet* sheet = page->systemSheet();
    ASSERT_TRUE(item("General", "NoAutoEdit"));
    // A yes/no value is handed to the sheet as the text "True". Two rows of different groups are
    // changed, so that the save has more than one value to write.
    ASSERT_TRUE(sheet->change(item("General", "NoAutoEdit")->key, QStringLiteral("True")));
    ASSERT_TRUE(sheet->change(item("UserSupport", "Phone")->key, QStringLiteral("+372 555")));
    EXPECT_TRUE(page->restoreButton()->isEnabled());
    // No: nothing is written.
    answers.answer({answer::No});
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(stored("General", "NoAutoEdit"), QStringLiteral("<none>"));
    EXPECT_EQ(balances().size(), 2);

    answers.answer({answer::Yes});
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // The list of questions keeps growing over both clicks, so two entries mean that each click
    // asked exactly once.
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().back(), adminText(admintext::SaveOptionsAsk));
    // The second button, No, is the default, so pressing Enter by accident does not write the
    // options.
    EXPECT_EQ(answers.lastStyle(), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2);
    // The value is compared by its meaning and not by its text, so the test does not depend on how
    // true is spelled in the database.
    EXPECT_EQ(propvalue::truth(stored("General", "NoAutoEdit")), std::optional<bool>(true));
    EXPECT_EQ(stored("UserSupport", "Phone"), QStringLiteral("+372 555"));
    EXPECT_EQ(stored("UserSupport", "WWWAddr"), QStringLiteral("<none>")) << "unchanged rows are not written";
    EXPECT_EQ(stored("Database", "VersionNumber"), QStringLiteral("6.6.1"));
    // Costs not counted by store: the balance of zero amounts is dropped, the other kept.
    EXPECT_EQ(balances().size(), 1);
    // The quantity is compared as a number, because the two database kinds need not format the
    // column alike.
    EXPECT_EQ(balances().value(0).toDouble(), 3.0);
    EXPECT_FALSE(page->restoreButton()->isEnabled());
    EXPECT_FALSE(item("General", "NoAutoEdit")->changed) << "the sheet shows the stored values again";
    EXPECT_EQ(item("UserSupport", "Phone")->value, QStringLiteral("+372 555"));

    // Counted by store: nothing is dropped.
    dstest::rawExec(db, QStringLiteral("INSERT INTO DCurBalanceStore (Quantity, RQuantity, PQuantity, AmountBase, "
                                       "AmountRef, Cost) VALUES (0, 0, 0, 0, 0, 0)"));
    // The option is switched on in the same save that would otherwise drop the new zero row. Both
    // rows staying shows that the save goes by the new value and not by the one stored before it.
    ASSERT_TRUE(sheet->change(item("CostCounting", "CostByStore")->key, QStringLiteral("True")));
    answers.answer({answer::Yes});
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(balances().size(), 2);
}

TEST_P(OptionsPageTest, RestoreShowsTheStoredValuesAgain)
{
    PropSheet* sheet = page->systemSheet();
    PropItem* phone = item("UserSupport", "Phone");
    ASSERT_TRUE(sheet->change(phone->key, QStringLiteral("123")));
    // Restoring asks nothing and writes nothing. It drops the typed 123 and shows what the
    // database holds, which for this option is empty.
    QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
    phone = item("UserSupport", "Phone");
    EXPECT_EQ(phone->value, QString());
    EXPECT_FALSE(phone->changed);
    EXPECT_FALSE(page->restoreButton()->isEnabled());
    EXPECT_EQ(stored("UserSupport", "Phone"), QStringLiteral("<none>"));
}

TEST_P(OptionsPageTest, AFailureMidwayKeepsNothingOfTheSave)
{
    const auto c = admin->Connection();
    // Makes the database refuse the LastStrucChange option while it is switched on. It has to be
    // switched off again before the same save can be repeated below.
    refuseStructureStamp(db, onServer(), true);
    // The order matters. NoAutoEdit comes first and can be written, the refused option comes
    // second, so the error arrives when there is already something to roll back.
    const std::vector<sysoptions::Change> changes = {
        {QStringLiteral("General"), QStringLiteral("NoAutoEdit"), QStringLiteral("True")},
        {QStringLiteral("Database"), QStringLiteral("LastStrucChange"), QStringLiteral("46001")},
    };
    EXPECT_THROW(sysoptions::save(*c, changes), Error);
    refuseStructureStamp(db, onServer(), false);
    EXPECT_EQ(stored("General", "NoAutoEdit"), QStringLiteral("<none>"));
    EXPECT_EQ(balances().size(), 2) << "the balances stay with the options";
    // Without the refusal the same save is kept whole.
    sysoptions::save(*c, changes);
    EXPECT_EQ(stored("Database", "LastStrucChange"), QStringLiteral("46001"));
    // Costs are not counted by store here, so the completed save also drops the zero balance and
    // one row is left.
    EXPECT_EQ(balances().size(), 1);
}

TEST_P(OptionsPageTest, ADatabaseOpenedAgainRebuildsThePage)
{
    admin->Connection()->WriteOption(0, QStringLiteral("UserSupport"), QStringLiteral("Phone"), Variant(QStringLiteral("9")));
    // The page still shows the value it read earlier, although the database already holds the 9.
    EXPECT_EQ(item("UserSupport", "Phone")->value, QString());
    // The event only marks the page as stale. The rows are read again by LoadContents(), so a test
    // needs both steps to see new values.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    EXPECT_TRUE(page->stale());
    page->LoadContents();
    EXPECT_EQ(item("UserSupport", "Phone")->value, QStringLiteral("9"));
}

// The tree names every group and option as a person reads it, in the
// program's language: never by its internal name ("Repair_Database",
// "GRCurrency", "BaseCurrency", "PDOrder.PDReceiptD").
TEST_P(OptionsPageTest, GroupsAndOptionsShowCaptionsInTheProgramsLanguage)
{
    // The language is shared by the whole test program, so the one found here is put back at the
    // end for the tests that follow.
    const int before = AdminUIStrings::UILanguage();
    // A plain word may read the same in English ("General", "Backup").
    static const QRegularExpression plainWord(QStringLiteral("^[A-Z][a-z]+$"));
    // Four signs of an internal name: an underscore, a dot followed directly by a character, a
    // small letter followed by a capital, and two or more capitals at the start followed by a
    // small letter. "GRCurrency" is caught by the last. "Purchase orders > Receipts" has none of
    // them.
    static const QRegularExpression internal(QStringLiteral("_|\\.\\S|[a-z][A-Z]|^[A-Z]{2,}[a-z]"));
    struct Case {
        int language;
        const char* repair;
        const char* fixId;
        const char* twoTypes;
    } cases[] = {
        {lang::English, "Repair", "Mend record numbers", "Purchase orders > Receipts"},
        {lang::Estonian, "Parandamine", "Paranda kirjete numbrid", "Ostutellimused > Vastuvõtud"},
        {lang::Latvian, "Labošana", "Labot ierakstu numurus", "Pirkuma pasūtījumi > Preču pieņemšanas"},
        {lang::Finnish, "Korjaus", "Korjaa tietueiden numerot", "Ostotilaukset > Vastaanotot"},
    };
    for (const Case& c : cases) {
        // The administrator's texts and the shared texts keep their language separately, so both
        // are set before the page is loaded again.
        AdminUIStrings::setUILanguage(c.language);
        UIStrings::setUILanguage(c.language);
        // Captions are made when the sheet is filled. Changing the language alone would leave the
        // old ones standing.
        QELCommands::instance().Execute(adminevent::OpenDatabase);
        page->LoadContents();
        PropSheet* sheet = page->systemSheet();
        ASSERT_TRUE(sheet->find(QStringLiteral("Repair_Database")));
        EXPECT_EQ(sheet->find(QStringLiteral("Repair_Database"))->caption, QString::fromUtf8(c.repair));
        EXPECT_EQ(item("Repair_Database", "FixID")->caption, QString::fromUtf8(c.fixId));
        ASSERT_TRUE(sheet->find(QStringLiteral("PDOrder.PDReceiptD")));
        EXPECT_EQ(sheet->find(QStringLiteral("PDOrder.PDReceiptD"))->caption, QString::fromUtf8(c.twoTypes));
        for (const auto& def : page->definitions()) {
            // Each definition is checked twice, once for the caption of its group and once for its
            // own, each paired with the internal name it must not show.
            for (const auto& [key, shown] :
                 {std::pair{def.category, sheet->find(def.category)->caption},
                  std::pair{def.name, item(def.category.toLatin1().constData(), def.name.toLatin1().constData())->caption}}) {
                EXPECT_FALSE(internal.match(shown).hasMatch())
                    << c.language << " " << key.toStdString() << ": " << shown.toStdString();
                // English may show a single plain word unchanged, such as "General". A compound
                // such as "FixID" does not fit that pattern and must differ in English too, and in
                // the other languages every caption must differ from its key.
                if (c.language != lang::English || !plainWord.match(key).hasMatch()) {
                    EXPECT_NE(shown, key) << c.language << " " << key.toStdString();
                }
            }
        }
    }
    AdminUIStrings::setUILanguage(before);
    UIStrings::setUILanguage(before);
}

TEST_P(OptionsPageTest, TheDatesFrameShowsTheYearsAndTheClosingDates)
{
    DatesFrame* dates = page->dates();
    EXPECT_EQ(dates->box("txFYBegin")->text(), QString()) << "no fiscal year yet";
    // Without a fiscal year there is nothing to close, so the closing date cannot be typed. After
    // the years are loaded the box is enabled, though it is still empty.
    EXPECT_FALSE(dates->box("txBooking")->isEnabled());
    // The three boundaries make 2025 the unclosed year and 2026 the next. They are stored as days
    // counted from 1899-12-30, like the closing date below.
    for (const char* day : {"2024-12-31", "2025-12-31", "2026-12-31"})
        admin->Connection()->insertRow(QStringLiteral("BRAccountingYear"), {QStringLiteral("AccYearBegin")},
                                       {Variant::fromDate(double(QDate(1899, 12, 30).daysTo(
                                           QDate::fromString(QLatin1String(day), Qt::ISODate))))});
    admin->Connection()->WriteOption(0, QStringLiteral("DateFixed"), QStringLiteral("Sales"),
                                     Variant(int32_t(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 31)))));
    // The frame does not notice rows written behind it, so the dates have to be loaded explicitly.
    ASSERT_TRUE(dates->loadDates(*admin));
    // The expected texts are formatted with the current pattern, so this test holds whichever date
    // pattern the program uses.
    const DatePattern& p = DatePattern::current();
    EXPECT_EQ(dates->box("txtFYBeginPrev")->text(), p.format(QDate(2025, 1, 1)));
    EXPECT_EQ(dates->box("txFYEndPrev")->text(), p.format(QDate(2025, 12, 31)));
    EXPECT_EQ(dates->box("txFYBegin")->text(), p.format(QDate(2026, 1, 1)));
    EXPECT_EQ(dates->box("txFYEnd")->text(), p.format(QDate(2026, 12, 31)));
    EXPECT_EQ(dates->box("txSales")->text(), p.format(QDate(2026, 3, 31)));
    EXPECT_EQ(dates->box("txBooking")->text(), QString());
    EXPECT_TRUE(dates->box("txBooking")->isEnabled());
}

// A user who may not change options: the save is refused, told, and nothing is kept.
class OptionsPageClerkTest : public OptionsPageTest {
protected:
    // Set in the constructor, so that the names are in place before the fixture's SetUp() opens
    // the page. Only the page works as the clerk; the inherited helpers still read as the
    // administrator.
    OptionsPageClerkTest() { openAs = QStringLiteral("clerk"), openPassword = QStringLiteral("pw"); }
};

TEST_P(OptionsPageClerkTest, ARefusedSaveIsToldAndTheStoredValuesShown)
{
    ScriptedAnswers answers;
    PropSheet* sheet = page->systemSheet();
    ASSERT_TRUE(sheet->change(item("UserSupport", "Phone")->key, QStringLiteral("123")));
    answers.answer({answer::OK});
    // Called directly and not through the button, so its result can be checked. The only box is
    // the one that tells of the failure, which shows that the Yes/No question belongs to the
    // button.
    EXPECT_FALSE(page->saveOptions());
    ASSERT_EQ(answers.asked().size(), 1);
    // Only the beginning is compared, because the reason for the refusal follows it.
    EXPECT_TRUE(answers.asked().front().startsWith(adminText(admintext::SaveOptionsFailed)));
    EXPECT_EQ(stored("UserSupport", "Phone"), QStringLiteral("<none>"));
    // The typed 123 is gone from the sheet as well, so the page does not go on showing a value
    // that was refused.
    EXPECT_EQ(item("UserSupport", "Phone")->value, QString());
    EXPECT_EQ(balances().size(), 2);
}

// Each suite needs its own line. The clerk's suite inherits the fixture but not the tests
// registered for OptionsPageTest, so it runs only its own.
INSTANTIATE_TEST_SUITE_P(Backends, OptionsPageTest, dstest::backends(), dstest::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, OptionsPageClerkTest, dstest::backends(), dstest::backendName);

}  // namespace admintest

// --- fiscal years and period closing ------------------------------------------------------------



namespace {

// The program's date pattern day.month.year while it lives.
class DayMonthYear {
public:
    // The old pattern is kept before the new one is set, since members are initialised before the
    // constructor's body runs. A default DatePattern is day.month.year.
    DayMonthYear() : m_before(DatePattern::current()) { DatePattern::setCurrent(DatePattern()); }
    ~DayMonthYear() { DatePattern::setCurrent(m_before); }

private:
    // Held by value, so that replacing the current pattern cannot change what the destructor puts
    // back.
    DatePattern m_before;
};

TEST(FiscalYears, TypedDatesNeedThreeParts)
{
    // The cases read the day first. 01.02.2011 would be another date under a month-first pattern,
    // so the pattern is fixed for the test.
    DayMonthYear pattern;
    struct Case {
        const char* text;
        QDate date;
    };
    // Dash, dot and slash all separate the parts, and spaces around the date are ignored. Two or
    // four parts, a day that does not exist such as 31.02.2010, and other text give an invalid
    // QDate.
    const Case cases[] = {{"31-12-2010", QDate(2010, 12, 31)}, {"31.12.2010", QDate(2010, 12, 31)},
                          {"31/12/2010", QDate(2010, 12, 31)}, {" 01.02.2011 ", QDate(2011, 2, 1)},
                          {"2010", QDate()},                   {"31.12", QDate()},
                          {"31.02.2010", QDate()},             {"soon", QDate()},
                          {"", QDate()},                       {"1.2.3.4", QDate()}};
    for (const Case& c : cases)
        EXPECT_EQ(fiscal::parseDate(QLatin1String(c.text)), c.date) << c.text;
    // The literal for a query is month/day/year between "#" signs, whatever pattern the user types
    // dates in.
    EXPECT_EQ(fiscal::literal(QDate(2010, 12, 31)), QStringLiteral("#12/31/2010#"));
}

}  // namespace

namespace admintest {

// Adds fiscal years and closing dates to the options page's database. Rows are written through the
// server connection, and the frame must then load its dates again before it is asked for years or
// has a button clicked.
class FiscalYearTest : public OptionsPageTest {
protected:
    // The day given is the last day of a fiscal year, which is how the frame reads the column in
    // spite of its name.
    void addBoundary(const char* day)
    {
        admin->Connection()->insertRow(QStringLiteral("BRAccountingYear"), {QStringLiteral("AccYearBegin")},
                                       {Variant::fromDate(double(QDate(1899, 12, 30).daysTo(
                                           QDate::fromString(QLatin1String(day), Qt::ISODate))))});
    }
    // The dates of a column as the server reads them, "yyyy-mm-dd", in the order given.
    QStringList dates(const QString& type, const QString& column, const QString& filter = QString()) const
    {
        // Reading through the server turns the stored dates of both database kinds into the same
        // values, so one expected text serves both.
        ds::ReadRequest request;
        request.source = type;
        request.fields = QStringList{column};
        request.filter = filter;
        // Sorted by the column itself, so back() is the latest date and whole lists can be
        // compared.
        request.order = column;
        QStringList days;
        for (const std::vector<Variant>& row : admin->Connection()->readRows(request).rows)
            days << dateTimeFromDate(row[0].toDate()).date().toString(Qt::ISODate);
        return days;
    }
    QStringList boundaries() const { return dates(QStringLiteral("BRAccountingYear"), QStringLiteral("AccYearBegin")); }
    // The usual start: 2009 is the unclosed year and 2010 the next, both complete because the
    // boundary of 2008 tells where 2009 begins. The dates are loaded at the end so that
    // page->dates()->years() is filled.
    void threeYears()
    {
        for (const char* day : {"2008-12-31", "2009-12-31", "2010-12-31"})
            addBoundary(day);
        ASSERT_TRUE(page->dates()->loadDates(*admin));
    }
    QString booking() const { return stored("DateFixed", "Booking"); }
};

TEST_P(FiscalYearTest, TheNextYearsDatesReplaceItsBoundaries)
{
    const auto c = admin->Connection();
    // An empty table gets the first two.
    EXPECT_TRUE(fiscal::changeNextYear(*c, QDate(2010, 1, 1), QDate(2010, 12, 31)));
    EXPECT_EQ(boundaries(), QStringList({QStringLiteral("2009-12-31"), QStringLiteral("2010-12-31")}));
    addBoundary("2008-12-31");
    // A begin on or before the unclosed year's begin, or an end before the begin, writes nothing.
    EXPECT_FALSE(fiscal::changeNextYear(*c, QDate(2009, 1, 1), QDate(2010, 12, 31)));
    EXPECT_FALSE(fiscal::changeNextYear(*c, QDate(2010, 3, 1), QDate(2010, 2, 1)));
    EXPECT_EQ(boundaries().size(), 3);
    // The two newest boundaries are replaced and older ones stay. The begin 2010-02-01 moves the
    // end of the unclosed year to 2010-01-31.
    EXPECT_TRUE(fiscal::changeNextYear(*c, QDate(2010, 2, 1), QDate(2011, 1, 31)));
    EXPECT_EQ(boundaries(), QStringList({QStringLiteral("2008-12-31"), QStringLiteral("2010-01-31"),
                                         QStringLiteral("2011-01-31")}));
}

TEST_P(FiscalYearTest, ANewYearClosesBookingsAddsItsBoundaryAndItsDocumentSeries)
{
    threeYears();
    const auto c = admin->Connection();
    // A document series for exactly the next year, 2010, with its numbering already at 57. Opening
    // 2011 is expected to copy it for the new year.
    c->insertRow(QStringLiteral("GRDocSeries"),
                 {QStringLiteral("Code"), QStringLiteral("Prefix"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                  QStringLiteral("NextNo")},
                 {Variant(QStringLiteral("S10")), Variant(QStringLiteral("A-")),
                  Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(2010, 1, 1)))),
                  Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(2010, 12, 31)))), Variant::fromLong(57)});
    const FiscalYears years = page->dates()->years();
    EXPECT_EQ(years.unclosedBegin, QDate(2009, 1, 1));
    EXPECT_EQ(years.nextEnd, QDate(2010, 12, 31));
    // Zero means that nothing stands against a new year. Other results are the numbers of the text
    // to show, as the refusal test has it.
    EXPECT_EQ(fiscal::newYearRefusal(*admin, years.nextBegin, QDate::currentDate()), 0);
    QString reason;
    ASSERT_TRUE(fiscal::openNewYear(*admin, years, QDate(2011, 12, 31), reason)) << reason.toStdString();
    EXPECT_EQ(boundaries().back(), QStringLiteral("2011-12-31"));
    EXPECT_EQ(boundaries().size(), 4);
    // A closing date is the first day still open. The unclosed year ends on 2009-12-31, so
    // bookings are closed at 2010-01-01.
    EXPECT_EQ(sysoptions::storedDate(booking()), QDate(2010, 1, 1)) << "bookings closed after the unclosed year";
    // The old series keeps its 57, and the copy takes over its code and prefix but starts at 1.
    // Sorting by NextNo downwards puts the old one first.
    EXPECT_EQ(dstest::rawRows(db, QStringLiteral("SELECT Code, Prefix, NextNo FROM GRDocSeries WHERE Code = 'S10' "
                                                 "ORDER BY NextNo DESC")),
              QStringLiteral("S10:A-:57,S10:A-:1"));
    // NextNo = 1 picks out the copy. It runs from the day after the old end, 2011-01-01, to the
    // new end that was given.
    EXPECT_EQ(dates(QStringLiteral("GRDocSeries"), QStringLiteral("EndDate"), QStringLiteral("NextNo = 1 AND Code = 'S10'")),
              QStringList{QStringLiteral("2011-12-31")});
    EXPECT_EQ(dates(QStringLiteral("GRDocSeries"), QStringLiteral("BeginDate"), QStringLiteral("NextNo = 1 AND Code = 'S10'")),
              QStringList{QStringLiteral("2011-01-01")});
}

TEST_P(FiscalYearTest, AFailingSeriesKeepsNothingOfTheNewYear)
{
    threeYears();
    // The series must exist before the trigger is made, for the trigger refuses every insert into
    // the table, this one included.
    admin->Connection()->insertRow(
        QStringLiteral("GRDocSeries"), {QStringLiteral("Code"), QStringLiteral("BeginDate"), QStringLiteral("EndDate")},
        {Variant(QStringLiteral("S10")), Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(2010, 1, 1)))),
         Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(2010, 12, 31))))});
    if (onServer()) {
        // PostgreSQL needs the function before a trigger can name it, while SQLite takes the
        // refusal inside the trigger itself.
        dstest::rawExec(db, QStringLiteral("CREATE FUNCTION refuse_series() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                           "RAISE EXCEPTION 'series refused'; END $$"));
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER refuse_series BEFORE INSERT ON GRDocSeries FOR EACH ROW "
                                           "EXECUTE FUNCTION refuse_series()"));
    } else {
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER refuse_series BEFORE INSERT ON GRDocSeries BEGIN "
                                           "SELECT RAISE(ABORT, 'series refused'); END"));
    }
    QString reason;
    // A database error comes out as an exception and not as a false result with a reason. Neither
    // the boundary nor the closing of bookings may remain after it.
    EXPECT_THROW(fiscal::openNewYear(*admin, page->dates()->years(), QDate(2011, 12, 31), reason), Error);
    EXPECT_EQ(boundaries().size(), 3);
    EXPECT_EQ(booking(), QStringLiteral("<none>"));
}

TEST_P(FiscalYearTest, NewYearRefusals)
{
    threeYears();
    const FiscalYears years = page->dates()->years();
    const auto c = admin->Connection();
    // An archive not synchronised today.
    c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(QStringLiteral("arch")));
    // Yesterday's day number. With an archive path set, the archive must have been synchronised on
    // the day the new year is opened, and one day less is enough for a refusal.
    c->WriteOption(0, QStringLiteral("Archive"), QStringLiteral("LastSync"),
                   Variant(int32_t(QDate(1899, 12, 30).daysTo(QDate::currentDate()) - 1)));
    EXPECT_EQ(fiscal::newYearRefusal(*admin, years.nextBegin, QDate::currentDate()), admintext::ArchiveNotUpdated);
    c->WriteOption(0, QStringLiteral("Archive"), QStringLiteral("LastSync"),
                   Variant(int32_t(QDate(1899, 12, 30).daysTo(QDate::currentDate()))));
    EXPECT_EQ(fiscal::newYearRefusal(*admin, years.nextBegin, QDate::currentDate()), 0);
    // Documents dated after the new end are counted for the question.
    EXPECT_EQ(fiscal::documentsAfter(*c, QDate(2011, 12, 31)), 0);
}

TEST_P(FiscalYearTest, TheFrameOpensANewYearThroughItsButton)
{
    threeYears();
    DayMonthYear pattern;
    // Loaded once more because threeYears() filled the boxes before the pattern was changed.
    ASSERT_TRUE(page->dates()->loadDates(*admin));
    ScriptedAnswers answers;
    QStringList proposed;
    // The frame asks for the new year's end through a replaceable function. The old one is kept
    // and put back before the test ends, because the replacement refers to the local list of
    // proposals.
    const DatesFrame::EndAsker before = DatesFrame::endAsker();
    DatesFrame::endAsker() = [&](const QString& p) -> std::optional<QString> {
        proposed << p;
        return QStringLiteral("31.12.2011");
    };
    QPushButton* button = page->dates()->button("cmdNFYear");
    ASSERT_TRUE(button->isEnabled());
    // No at the confirmation: nothing written.
    answers.answer({answer::Yes, answer::No});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(boundaries().size(), 3);
    answers.answer({answer::Yes, answer::Yes});
    QTest::mouseClick(button, Qt::LeftButton);
    DatesFrame::endAsker() = before;
    // The proposal is one year after the end of the next year, so 31.12.2010 gives 31.12.2011.
    EXPECT_EQ(proposed.value(0), QStringLiteral("31.12.2011"));
    EXPECT_EQ(answers.asked().value(1), adminText(admintext::CreateNewFiscalYear) + QStringLiteral(" 01.01.2011 ... 31.12.2011 ?"));
    EXPECT_EQ(boundaries().size(), 4);
    // The frame loads itself again after the change, so what was the year after next is now shown
    // as the next year.
    EXPECT_EQ(page->dates()->box("txFYBegin")->text(), QStringLiteral("01.01.2011"));
    EXPECT_EQ(page->dates()->box("txFYEnd")->text(), QStringLiteral("31.12.2011"));
    EXPECT_TRUE(page->stale()) << "every page reads the database again";
}

// The program's message boxes answered as a user does, one after another
// while the work they belong to runs: each box's prompt and the buttons it
// offers are kept, and the named button of the script is clicked.
class BoxClicks {
public:
    explicit BoxClicks(std::initializer_list<const char*> buttons) : m_script(buttons.begin(), buttons.end())
    {
        // An interval of zero runs step() whenever the event loop is idle. A modal box runs its
        // own event loop inside the click that opened it, and that is how the box can be answered
        // while the test is still waiting in the click.
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { step(); });
        m_poll.start();
    }
    const QStringList& prompts() const { return m_prompts; }
    // The buttons each box showed, "cmdYes+cmdNo".
    const QStringList& offered() const { return m_offered; }
    std::size_t left() const { return m_script.size(); }

private:
    // Answers at most one box per call. A box already handled stays the active modal window for a
    // while after its click, so it is compared with the last one and not answered twice.
    void step()
    {
        auto* box = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last)
            return;
        // Noted before the click, so that a timer call arriving during it finds the box already
        // handled.
        m_last = box;
        QApplication::setActiveWindow(box);
        m_prompts << box->promptLabel()->text();
        QStringList shown;
        for (const char* name : {"cmdYes", "cmdNo", "cmdCancel"})
            if (QPushButton* b = box->button(QLatin1String(name)); b && b->isVisible())
                shown << QLatin1String(name);
        m_offered << shown.join(QLatin1Char('+'));
        if (m_script.empty()) {
            ADD_FAILURE() << "an unexpected box: " << m_prompts.back().toStdString();
            // The box must be closed even when the script has run out, otherwise its event loop
            // would go on and the test would never end.
            box->reject();
            return;
        }
        QPushButton* b = box->button(QLatin1String(m_script.front()));
        // Removed before the click, so the script already stands at the next answer when another
        // box appears.
        m_script.pop_front();
        if (!b || !b->isVisible()) {
            ADD_FAILURE() << "the box offers no such button: " << m_prompts.back().toStdString();
            box->reject();
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QTimer m_poll;
    std::deque<const char*> m_script;
    // Becomes null when the box is deleted, so a later box created at the same address is not
    // taken for the old one.
    QPointer<frmMsgBox> m_last;
    QStringList m_prompts;
    QStringList m_offered;
};

// A new fiscal year whose closing of bookings meets uncertified purchase
// documents of the year it closes: the question offers Yes and No; No keeps
// nothing of the step (the store and the bank, closed on the way before the
// purchases, stay open and no year is added), Yes certifies and closes them all.
TEST_P(FiscalYearTest, ANewYearsCertifyQuestionIsYesOrNoAndNoKeepsNothing)
{
    threeYears();
    DayMonthYear pattern;
    const auto c = admin->Connection();
    const auto day = [](int y, int m, int d) { return Variant::fromDate(double(QDate(1899, 12, 30).daysTo(QDate(y, m, d)))); };
    // Dated inside 2009, the unclosed year, and not certified, so closing purchases at 2010-01-01
    // has to ask about it.
    c->insertRow(QStringLiteral("PDInvoice"),
                 {QStringLiteral("DocNo"), QStringLiteral("DocDate"), QStringLiteral("DealDate"), QStringLiteral("IsCertified")},
                 {Variant(QStringLiteral("PI-1")), day(2009, 6, 1), day(2009, 6, 1), Variant(false)});
    ASSERT_TRUE(page->dates()->loadDates(*admin));
    const DatesFrame::EndAsker before = DatesFrame::endAsker();
    DatesFrame::endAsker() = [](const QString&) -> std::optional<QString> { return QStringLiteral("31.12.2011"); };
    QPushButton* button = page->dates()->button("cmdNFYear");
    ASSERT_TRUE(button->isEnabled());
    // Read from GDocument, where the certified mark of the inserted purchase invoice is found.
    const auto certified = [&] {
        return dstest::rawValue(db, QStringLiteral("SELECT IsCertified FROM GDocument WHERE DocNo = 'PI-1'")).toBool();
    };
    {
        // New year? Yes; create 01.01.2011 ... 31.12.2011? Yes; certify? No.
        BoxClicks boxes({"cmdYes", "cmdYes", "cmdNo"});
        // The click returns only after all its boxes are closed, so the script and the database
        // can be checked directly after it.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(boxes.left(), 0u);
        ASSERT_EQ(boxes.prompts().size(), 3);
        // "Some purchase documents before 01.01.2010 are not certified. Certify?"
        EXPECT_TRUE(boxes.prompts().value(2).contains(QStringLiteral("01.01.2010"))) << boxes.prompts().value(2).toStdString();
        EXPECT_EQ(boxes.offered().value(2), QStringLiteral("cmdYes+cmdNo"));
    }
    EXPECT_EQ(boundaries().size(), 3);
    for (const char* area : {"Booking", "Store", "Bank", "Purchase"})
        EXPECT_EQ(stored("DateFixed", area), QStringLiteral("<none>")) << area;
    EXPECT_FALSE(certified());
    EXPECT_EQ(page->dates()->box("txStore")->text(), QString());
    // The frame must also show that nothing happened: the next year still ends in 2010 and the
    // store has no closing date.
    EXPECT_EQ(page->dates()->box("txFYEnd")->text(), QStringLiteral("31.12.2010"));
    {
        BoxClicks boxes({"cmdYes", "cmdYes", "cmdYes"});
        // The same button works again after the refusal, with the document still uncertified, so
        // the same three questions come back.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(boxes.left(), 0u);
        EXPECT_EQ(boxes.prompts().size(), 3);
    }
    DatesFrame::endAsker() = before;
    EXPECT_EQ(boundaries().size(), 4);
    EXPECT_TRUE(certified());
    // All six areas are closed at the same day, the first one after the unclosed year, and not
    // just the area that raised the question.
    for (const char* area : {"Booking", "Store", "Bank", "Purchase", "Sales", "Wages"})
        EXPECT_EQ(sysoptions::storedDate(stored("DateFixed", area)), QDate(2010, 1, 1)) << area;
    EXPECT_EQ(page->dates()->box("txPurchase")->text(), QStringLiteral("01.01.2010"));
}

TEST_P(FiscalYearTest, AreaButtonsFollowTheTypedDate)
{
    threeYears();
    DayMonthYear pattern;
    DatesFrame* dates = page->dates();
    // Bookings closed at 2010-03-01 set the lower limit for the accountancy cases below. The
    // unclosed year, beginning 2009-01-01, sets it for the last booking refusal.
    admin->Connection()->WriteOption(0, QStringLiteral("DateFixed"), QStringLiteral("Booking"),
                                     Variant(int32_t(QDate(1899, 12, 30).daysTo(QDate(2010, 3, 1)))));
    ASSERT_TRUE(dates->loadDates(*admin));
    struct Case {
        const char* box;
        const char* button;
        const char* typed;
        bool enabled;
    };
    // Each button follows the date in its own box. A date must have all three parts and be neither
    // the stored date nor too early, so "31.03" leaves the store's button disabled.
    const Case cases[] = {
        {"txAcc", "cmdAcc", "28.02.2010", false},        // before the accountancy's closing
        {"txAcc", "cmdAcc", "31.03.2010", true},
        {"txBooking", "cmdBooking", "01.03.2010", false},  // the stored date
        {"txBooking", "cmdBooking", "31.12.2008", false},  // before the unclosed year
        {"txBooking", "cmdBooking", "31.03.2010", true},
        {"txStore", "cmdStore", "31.03", false},
    };
    for (const Case& c : cases) {
        QLineEdit* box = dates->box(c.box);
        // Selecting the old text first makes the typed date replace it. Real key presses are used
        // because the button is to follow the typing.
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(c.typed));
        EXPECT_EQ(dates->button(c.button)->isEnabled(), c.enabled) << c.box << " " << c.typed;
    }
    // The store closed up to its date through the server function.
    dates->box("txStore")->clear();
    QTest::keyClicks(dates->box("txStore"), QStringLiteral("31.03.2010"));
    ASSERT_TRUE(dates->button("cmdStore")->isEnabled());
    QTest::mouseClick(dates->button("cmdStore"), Qt::LeftButton);
    EXPECT_EQ(sysoptions::storedDate(stored("DateFixed", "Store")), QDate(2010, 3, 31));
    EXPECT_EQ(dates->box("txStore")->text(), QStringLiteral("31.03.2010"));
    // The date in the box is now the stored one, so there is nothing more to close and the button
    // goes off again.
    EXPECT_FALSE(dates->button("cmdStore")->isEnabled());
    // An earlier date is refused by the closing, which says why; the stored date stays.
    ScriptedAnswers answers;
    answers.answer({answer::OK});
    dates->box("txStore")->clear();
    QTest::keyClicks(dates->box("txStore"), QStringLiteral("15.03.2010"));
    // The button is enabled although the store is closed at 31.03.2010. An earlier date for the
    // store is caught by the closing itself and not by the button.
    ASSERT_TRUE(dates->button("cmdStore")->isEnabled());
    QTest::mouseClick(dates->button("cmdStore"), Qt::LeftButton);
    EXPECT_EQ(answers.asked().size(), 1);
    EXPECT_FALSE(answers.asked().value(0).isEmpty());
    EXPECT_EQ(sysoptions::storedDate(stored("DateFixed", "Store")), QDate(2010, 3, 31));
    // After the refusal the box goes back to the stored date, so the typed 15.03.2010 does not
    // remain.
    EXPECT_EQ(dates->box("txStore")->text(), QStringLiteral("31.03.2010"));
}

TEST_P(FiscalYearTest, ANewDatabaseIsAskedForItsFirstYearUntilItIsGiven)
{
    DayMonthYear pattern;
    // The question is repeated after a cancel, after an end before the begin and after an
    // incomplete date. Only the fourth answer is accepted.
    std::deque<std::optional<std::pair<QString, QString>>> script = {
        std::nullopt,                                                   // cancel asks again
        std::make_pair(QStringLiteral("31.12.2026"), QStringLiteral("01.01.2026")),   // the end before the begin
        std::make_pair(QStringLiteral("2026"), QStringLiteral("31.12.2026")),         // no date
        std::make_pair(QStringLiteral("01.01.2026"), QStringLiteral("31.12.2026")),
    };
    QStringList proposed;
    const DatesFrame::YearAsker before = DatesFrame::yearAsker();
    DatesFrame::yearAsker() = [&](const QString& b, const QString& e) -> std::optional<std::pair<QString, QString>> {
        proposed << b + QLatin1Char('/') + e;
        // A valid year is returned here, because an empty or wrong answer would make the page ask
        // again without end.
        if (script.empty()) {
            ADD_FAILURE() << "asked beyond the script";
            return std::make_pair(QStringLiteral("01.01.2026"), QStringLiteral("31.12.2026"));
        }
        // Copied out before the pop, which destroys the element at the front.
        auto answer = script.front();
        script.pop_front();
        return answer;
    };
    // Shown for a database just made: asked.
    AdminDatabase::instance().setNewDatabaseSetup(true);
    // The question comes when the page is shown, so it is hidden first to make show() take effect.
    page->hide();
    page->show();
    AdminDatabase::instance().setNewDatabaseSetup(false);
    EXPECT_TRUE(script.empty());
    const int year = QDate::currentDate().year();
    // The proposal is the current calendar year, so the expected text is built from today's date
    // and not written out.
    EXPECT_EQ(proposed.value(0), QStringLiteral("01.01.%1/31.12.%1").arg(year));
    // The first year is stored as two boundaries, the day before its begin and its end.
    EXPECT_EQ(boundaries(), QStringList({QStringLiteral("2025-12-31"), QStringLiteral("2026-12-31")}));
    EXPECT_EQ(page->dates()->box("txFYBegin")->text(), QStringLiteral("01.01.2026"));
    // Shown again otherwise, or with a year: not asked.
    page->hide();
    page->show();
    // Once a year exists there is nothing to ask and the call returns false. The four proposals
    // counted below are the four answers of the script, so neither showing the page again nor this
    // call has asked.
    EXPECT_FALSE(page->dates()->askFirstYear());
    DatesFrame::yearAsker() = before;
    EXPECT_EQ(proposed.size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, FiscalYearTest, dstest::backends(), dstest::backendName);

}  // namespace admintest
