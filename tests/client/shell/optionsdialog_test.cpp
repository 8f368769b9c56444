// The options dialog over a database of its own option definitions: where
// each level shows and whether it can be changed, the order of categories,
// the lists of choices (and the definitions that cannot give any), saving by
// an administrator and by a user, writes the server refuses, the options of
// this computer (history length, colours), and its look in every language.
#include "client/document/cellstyles.h"
#include "client/shell/localoptions.h"
#include "client/data/sessions.h"
#include "client/shell/optionsdialog.h"
#include "client/shell/shellservices.h"
#include "shared/keys.h"
#include "shared/msgbox.h"
#include "shared/optiondefaults.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"

#include "../data/servfunc_fixture.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QUuid>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <iterator>
#include <map>

using namespace qel;
using options::Page;

namespace {

class OptionsDialogTest : public sftest::ServFuncTest {
protected:
    // Settings of the test's own; the program's cell styles put back after it.
    void keepSettings()
    {
        // The random name gives the test a settings file no other test shares, so values left by
        // one run cannot show up as stored options in the next. TearDown() removes the file by the
        // name the store reports.
        settingsStore = std::make_unique<QELSettings>(QStringLiteral("QEL options ") + QUuid::createUuid().toString(QUuid::Id128));
        settingsStore->setUser(QStringLiteral("Admin"));
        // The copy has to be taken before a dialog can save colours, because saving them changes
        // the program-wide styles that later tests in the same process also see.
        styles = cellstyle::CellStyles::program();
    }
    // Runs before the body of each test. The definitions come first because ids must hold their
    // row IDs before key() is used, and the stored values come last. Their mix of levels, types
    // and order numbers is what the expectations of the tests are counted from.
    void prepare() override
    {
        keepSettings();
        // Whatever definitions the database came with would add rows and categories to the pages,
        // and the tests compare the category order exactly.
        raw(QStringLiteral("DELETE FROM QELOptionList"));
        // csort orders the categories and nsort the options within one. The new row's ID is kept
        // under the bare name, so two definitions here must not share a name even in different
        // categories.
        const auto def = [&](const char* name, const char* category, const char* type, const char* level, int csort,
                             int nsort, const char* filter = "", const char* table = "", const char* field = "") {
            ids[name] = insert(QStringLiteral("QELOptionList"),
                               {{"Category", Variant(QString::fromLatin1(category))},
                                {"Name", Variant(QString::fromLatin1(name))},
                                {"Type", Variant(QString::fromLatin1(type))},
                                {"QELLevel", Variant(QString::fromLatin1(level))},
                                {"CSortNo", Variant(int32_t(csort))},
                                {"NSortNo", Variant(int32_t(nsort))},
                                {"Filter", Variant(QString::fromLatin1(filter))},
                                {"TableName", Variant(QString::fromLatin1(table))},
                                {"FieldName", Variant(QString::fromLatin1(field))}});
        };
        // USD goes in before GBP on purpose: the list test expects GBP directly in front of USD,
        // which holds when the choices are sorted and fails when they come in the order of
        // insertion.
        insert(QStringLiteral("GRCurrency"), {{"Code", Variant(QStringLiteral("USD"))}});
        insert(QStringLiteral("GRCurrency"), {{"Code", Variant(QStringLiteral("GBP"))}});
        // The level decides the pages: "U" stands on the User page alone, "G" is edited on General
        // and shown read-only on User, an empty level can be edited on both, and "L" belongs to
        // the Environment page and is kept in the local settings.
        def("Own", "Alpha", "Text", "U", 2, 1);
        def("Shared", "Alpha", "Bool", "", 0, 2);
        def("Global", "Alpha", "Text", "G", 0, 3);
        def("Store", "Beta", "ID", "", 1, 1, "", "GRCurrency", "Code");
        // The filter of a Text option is its list of choices, split at the semicolons. The leading
        // one yields an empty first choice, so ";A;B" gives three values: empty, A and B.
        def("Order", "Beta", "Text", "G", 1, 2, ";A;B");
        // This definition and the next two cannot give a list, each for its own reason: a table
        // that does not exist, a condition that is not valid SQL, and the password column of the
        // user table.
        def("Bad", "Beta", "ID", "", 1, 3, "", "NoSuchTable", "Code");
        def("BadFilter", "Beta", "Field", "", 1, 4, "Code = = 1", "GRCurrency", "Code");
        def("Secret", "Beta", "Field", "", 1, 5, "", "QELUser", "Password");
        def("CodeField", "Beta", "Field", "", 1, 6, "Code <> 'GBP'", "GRCurrency", "Code");
        // Both Zeta rows have category order 0, which counts as no order, so Zeta is expected
        // behind the categories that have a number.
        def("Late", "Zeta", "Date", "", 0, 1);
        def("Never", "Zeta", "Bool", "", 0, 2);
        def("ErrorColor", "Env", "Color", "L", 0, 1);
        def("AltColor", "Env", "Color", "L", 0, 2);
        def("HistoryLen", "Env", "Text", "L", 0, 3);
        def("Superseek", "Env", "Bool", "L", 0, 4);
        def("Printer", "Env", "Printers", "L", 0, 5);
        // These two values are database-wide, stored under user 0. The one written after them
        // belongs to the logged-on user, so the tests can tell a user's own value from the
        // fallback beneath it.
        option(QStringLiteral("Alpha"), QStringLiteral("Global"), Variant(QStringLiteral("g-all")));
        option(QStringLiteral("Alpha"), QStringLiteral("Shared"), Variant(QStringLiteral("True")));
        connect()->WriteOption(connect()->UserID(), QStringLiteral("Alpha"), QStringLiteral("Own"),
                               Variant(QStringLiteral("mine")), true);
    }
    // The styles are put back before the base class takes its part down. The store is still null
    // when the set-up ended before keepSettings(), hence the test of the pointer.
    void TearDown() override
    {
        cellstyle::CellStyles::program() = styles;
        if (settingsStore)
            QFile::remove(settingsStore->fileName());
        sftest::ServFuncTest::TearDown();
    }

    // Builds a dialog whose questions are answered from the fixture's fields, so a test sets
    // answer or chosenCommand first and reads prompts or offered afterwards. The callbacks hold a
    // pointer to the fixture, so the dialog must be gone before the fixture is; the tests keep it
    // in a local variable.
    std::unique_ptr<QELOptions> dialog(const DataGlobalsPtr& session, QStringList printers = {QStringLiteral("P1")})
    {
        QELOptions::Host host;
        host.commands = &registry;
        // Records what was offered and answers with chosenCommand. While that is unset the dialog
        // gets an empty optional, as if the user had picked nothing.
        host.chooseCommand = [this](const QStringList& texts, const QString& first) -> std::optional<QString> {
            offered = texts;
            offeredFirst = first;
            return chosenCommand;
        };
        host.linkBarChanged = [this] { ++linkBarReloads; };
        host.session = session;
        host.settings = settingsStore.get();
        host.printers = [printers] { return printers; };
        // Answers at once instead of opening a window, which would block the test. The number of
        // prompts is checked as closely as their text, since a question too many is a failure as
        // well.
        host.msgBox = [this](const QString& prompt, int32_t, const QString&) {
            prompts << prompt;
            return answer;
        };
        return std::make_unique<QELOptions>(host);
    }
    // The dialog names a property by an underscore and the ID of its definition, so ID 12 is
    // "_12". A name missing from ids is added with 0 and gives "_0", so a misspelt name shows up
    // as a property that is not found.
    QString key(const char* name) { return QLatin1Char('_') + QString::number(ids[name]); }
    QString stored(int32_t user, const char* category, const char* name)
    {
        return connect()
            ->ReadOption(user, QString::fromLatin1(category), QString::fromLatin1(name), Variant(QStringLiteral("<none>")), true)
            .toText();
    }
    // Reads a value of one section of the local settings. The section is a state of the store that
    // the dialog shares, so the one in force before is set again ahead of the return.
    QString local(const char* section, const char* name)
    {
        const QString back = settingsStore->User();
        settingsStore->setUser(QString::fromLatin1(section));
        const QString v = settingsStore->Value(QString::fromLatin1(name), Variant(QStringLiteral("<none>")));
        settingsStore->setUser(back);
        return v;
    }

    // A registry of the Hotkeys page's own: A without a key, B with the
    // program's Ctrl+S, C with the user's Ctrl+F7, D of another category
    // stored under another name.
    void commands()
    {
        // The reader is taken away before the first Add so that no stored key can reach these
        // commands. The user's key of C is assigned explicitly below.
        registry.setHotkeyReader(nullptr);
        // Raised before each use, so A to D get the numbers 901 to 904. The favourites tests refer
        // to the commands by these numbers.
        int16_t number = 900;
        const auto add = [&](const char* name, int16_t key, int16_t shift, const char* category, const char* orig = "") {
            // The caption is "Do " and the name from its seventh character on: cmdOptA becomes "Do
            // A" and cmdOptD_7 becomes "Do D_7". The prompts and the list of offered commands are
            // searched for these texts.
            registry.Add(++number, QString::fromLatin1(name), 0, 0, key, shift, false, QString::fromLatin1(category),
                         QStringLiteral("Menu.") + QString::fromLatin1(category), QString::fromLatin1(orig))
                ->setCaption(QStringLiteral("Do ") + QString::fromLatin1(name).mid(6));
        };
        add("cmdOptA", 0, 0, "Data");
        add("cmdOptB", keys::vk::letter('S'), keys::shift::Ctrl, "Data");
        add("cmdOptC", 0, 0, "Data");
        add("cmdOptD_7", 0, 0, "File", "cmdOptD");
        // F1 + 6 is F7, code 118, and Ctrl is 2, so this key reads "118,2" in the sheet and in the
        // database. Being assigned and not passed to Add, it counts as the user's key and can be
        // changed.
        registry.AssignHotkey(QStringLiteral("cmdOptC"), keys::vk::F1 + 6, keys::shift::Ctrl);
    }

    // Separate from the program-wide instance, so keys assigned or cleared through the dialog do
    // not reach other tests.
    QELCommands registry;
    std::optional<QString> chosenCommand;
    QStringList offered;
    QString offeredFirst;
    int linkBarReloads = 0;

    // The user's link bar as stored: "name:index:caption" joined by ";".
    QString favourites(const DataGlobalsPtr& session)
    {
        // Reads the stored list and not the dialog's sheet, which lets a test show that nothing is
        // written before OK. A list that cannot be read gives a text of its own, so it is not
        // mistaken for an empty one.
        const auto entries = LinkBar::read({session->QELConnect(), session->QELConnect()->UserID()});
        if (!entries)
            return QStringLiteral("<unreadable>");
        QStringList out;
        for (const LinkBarEntry& e : *entries)
            out << QStringLiteral("%1:%2:%3").arg(e.name).arg(e.index).arg(e.caption);
        return out.join(QLatin1Char(';'));
    }
    // Each entry gets the caption "b" and its name, so after a move the caption still tells where
    // the entry stood before: "2:903:b7" is the former entry 7, now under the name 2.
    void storeFavourites(const DataGlobalsPtr& session, const std::vector<std::pair<const char*, int16_t>>& entries)
    {
        std::vector<LinkBarEntry> list;
        for (const auto& [name, index] : entries) {
            LinkBarEntry e;
            e.name = QString::fromLatin1(name);
            e.index = index;
            e.caption = QStringLiteral("b") + e.name;
            list.push_back(e);
        }
        ASSERT_TRUE(LinkBar::save({session->QELConnect(), session->QELConnect()->UserID()}, list));
    }
    std::map<std::string, int32_t> ids;
    std::unique_ptr<QELSettings> settingsStore;
    cellstyle::CellStyles styles;
    QStringList prompts;
    // Yes is the default so that tests not concerned with a question run through; those that are
    // set it just before the step that asks.
    int32_t answer = answer::Yes;
};

TEST_P(OptionsDialogTest, EachLevelStandsOnItsPagesWithItsValues)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto d = dialog(m_admin);
    struct Case {
        const char* name;
        Page page;
        bool shown;
        bool readOnly;
        const char* value;
        const char* fallback;
    };
    // value is what is stored at the page's own level and fallback what applies while that is
    // empty. Shared is set to True for the whole database, so the User page has no value and the
    // fallback True, while the General page has the value True and the fallback False.
    const Case cases[] = {
        {"Own", Page::User, true, false, "mine", ""},
        {"Own", Page::General, false, false, "", ""},
        {"Global", Page::User, true, true, "", "g-all"},
        {"Global", Page::General, true, false, "g-all", ""},
        {"Shared", Page::User, true, false, "", "True"},
        {"Shared", Page::General, true, false, "True", "False"},
        {"Shared", Page::Environment, false, false, "", ""},
        // A yes/no option nobody set shows No on both pages.
        {"Never", Page::User, true, false, "", "False"},
        {"Never", Page::General, true, false, "", "False"},
        {"Late", Page::General, true, false, "", ""},
        {"ErrorColor", Page::Environment, true, false, "", "65535"},
        {"ErrorColor", Page::User, false, false, "", ""},
        {"Superseek", Page::Environment, true, false, "", "False"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on page " + std::to_string(int(c.page)));
        // The same key is looked up on each page, because an option that stands on two pages has
        // one definition. A missing item is a result in itself here, compared with shown before
        // anything is read from it.
        const PropItem* item = d->sheet(c.page)->find(key(c.name));
        ASSERT_EQ(item != nullptr, c.shown);
        if (!item)
            continue;
        EXPECT_EQ(item->readOnly, c.readOnly);
        EXPECT_EQ(item->value, QString::fromLatin1(c.value));
        EXPECT_EQ(item->defaultValue, QString::fromLatin1(c.fallback));
    }
    EXPECT_TRUE(d->administrator());
    EXPECT_FALSE(d->sheet(Page::General)->sheetReadOnly());
    EXPECT_TRUE(d->users()->isEnabled());
    // Categories by their smallest non-zero order (Zeta's are all 0: last).
    QStringList categories;
    // The options come in display order, so noting each parent the first time it is met gives the
    // order of the categories. Beta has the order 1 and comes first; Alpha has one 2 beside two
    // zeros, and the zeros do not pull it forward.
    for (const PropItem* item : d->sheet(Page::User)->properties())
        if (item->parent && !categories.contains(item->parent->key))
            categories << item->parent->key;
    EXPECT_EQ(categories, (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Zeta")}));
    // Kinds: a Text with choices and an ID are lists, Date a date, Color a
    // colour only on the Environment page.
    EXPECT_EQ(d->sheet(Page::User)->find(key("Order"))->kind, propkind::List);
    EXPECT_EQ(d->sheet(Page::User)->find(key("Late"))->kind, propkind::Date);
    EXPECT_EQ(d->sheet(Page::Environment)->find(key("ErrorColor"))->kind, propkind::Colour);
    EXPECT_EQ(d->sheet(Page::Environment)->find(key("Printer"))->kind, propkind::List);
}

// An option nobody set shows on both pages the value the program reads for
// it: the default of the table of defaults, No for another yes/no option,
// nothing for another text.
TEST_P(OptionsDialogTest, AnOptionNobodySetShowsWhatTheProgramReads)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // shown is what both ways must agree on: the value options::read gives the program and the
    // default the sheet displays. A default changed in one place alone therefore fails here.
    struct Case {
        const char* category;
        const char* name;
        const char* type;
        const char* shown;
    };
    const Case cases[] = {
        {"SalesEnvironment", "ConsiderExistingPayments", "Bool", "True"},
        {"Reports", "MaxRowsToShow", "Text", "500"},
        {"Database", "NavigatorLanguage", "Text", "EST"},
        {"GRCompany", "CompanyInfoForm", "Text", "QELFirmaInfo"},
        {"SalesEnvironment", "PrintInvoice", "Bool", "False"},
        {"General", "CompanyLookupHost", "Text", ""},
    };
    // The IDs of these extra definitions are kept apart from the fixture's, under name and
    // category joined, so an option name used in two categories would still have two entries.
    std::map<std::string, int32_t> added;
    for (const Case& c : cases)
        added[c.name + std::string(c.category)] =
            insert(QStringLiteral("QELOptionList"), {{"Category", Variant(QString::fromLatin1(c.category))},
                                                     {"Name", Variant(QString::fromLatin1(c.name))},
                                                     {"Type", Variant(QString::fromLatin1(c.type))},
                                                     {"QELLevel", Variant(QString())}});
    const auto d = dialog(m_admin);
    for (const Case& c : cases) {
        const QString category = QString::fromLatin1(c.category);
        const QString name = QString::fromLatin1(c.name);
        const Variant read = options::read(*connect(), connect()->UserID(), category, name);
        const bool yesNo = QLatin1String(c.type) == QLatin1String("Bool");
        // A yes/no value can be stored in several spellings, so it is reduced to a truth value and
        // written as the sheet writes it. A text that is neither, an empty one included, counts as
        // False.
        const bool on = propvalue::truth(read.toText()).value_or(false);
        const QString used = yesNo ? (on ? QStringLiteral("True") : QStringLiteral("False")) : read.toText();
        EXPECT_EQ(used, QString::fromLatin1(c.shown)) << c.name;
        for (const Page page : {Page::User, Page::General}) {
            SCOPED_TRACE(std::string(c.name) + " on page " + std::to_string(int(page)));
            const PropItem* item =
                d->sheet(page)->find(QLatin1Char('_') + QString::number(added[c.name + std::string(c.category)]));
            ASSERT_TRUE(item);
            // The value stays empty and the text sits in defaultValue alone. If the default were
            // put into the value, the sheet could not tell an option nobody set from one set to
            // the same text.
            EXPECT_EQ(item->value, QString());
            EXPECT_EQ(item->defaultValue, used);
        }
    }
}

TEST_P(OptionsDialogTest, ListsLoadWhenTheirCategoryOpensAndBrokenOnesSayWhy)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto d = dialog(m_admin);
    PropSheet* user = d->sheet(Page::User);
    // Building the dialog must not query the tables behind the lists; choicesSet turns true when
    // the category is opened, which expandAll() does below.
    EXPECT_FALSE(user->find(key("Store"))->choicesSet);
    d->show();
    user->expandAll();
    const PropItem* store = user->find(key("Store"));
    ASSERT_TRUE(store->choicesSet);
    ASSERT_GE(store->captions.size(), 2);
    EXPECT_EQ(store->captions[0], options::notSetText());  // an ID list starts with the choice of no row
    EXPECT_EQ(store->values[0], QStringLiteral("0"));
    EXPECT_TRUE(store->captions.contains(QStringLiteral("USD")));
    // This also fails when GBP is missing: indexOf would give -1, the sum would be 0, and place 0
    // is already taken by the choice of no row.
    EXPECT_EQ(store->captions.indexOf(QStringLiteral("GBP")) + 1, store->captions.indexOf(QStringLiteral("USD")));
    EXPECT_TRUE(store->listOnly);
    // A "Field" list stores the text itself, under its condition.
    const PropItem* field = user->find(key("CodeField"));
    // There is no ID behind such a choice, so values and captions are the same texts. The
    // condition of the definition leaves GBP out, and no empty choice is added in front as it is
    // for an ID list.
    EXPECT_EQ(field->values, field->captions);
    EXPECT_TRUE(field->captions.contains(QStringLiteral("USD")));
    EXPECT_FALSE(field->captions.contains(QStringLiteral("GBP")));
    EXPECT_FALSE(field->captions.contains(QString()));
    const PropItem* order = user->find(key("Order"));
    EXPECT_EQ(order->values, (QStringList{QString(), QStringLiteral("A"), QStringLiteral("B")}));
    // A definition that gives no list must not break the page: its option stays visible, is
    // locked, has no choices and carries a reason. The two checks after the loop require the
    // reason to name the table or the field at fault.
    for (const char* broken : {"Bad", "BadFilter", "Secret"}) {
        SCOPED_TRACE(broken);
        const PropItem* item = user->find(key(broken));
        EXPECT_TRUE(item->readOnly);
        EXPECT_FALSE(item->reason.isEmpty());
        EXPECT_TRUE(item->captions.isEmpty());
    }
    EXPECT_TRUE(user->find(key("Bad"))->reason.contains(QStringLiteral("NoSuchTable")));
    EXPECT_TRUE(user->find(key("Secret"))->reason.contains(QStringLiteral("Password")));

    // Printers load when the Environment page is first shown; none installed: read-only.
    EXPECT_FALSE(d->sheet(Page::Environment)->find(key("Printer"))->choicesSet);
    // Changing the tab is enough to load the printers, even though this part does not depend on a
    // category being opened. The empty entry after P1 lets the user choose no printer.
    d->tabs()->setCurrentIndex(int(Page::Environment));
    EXPECT_EQ(d->sheet(Page::Environment)->find(key("Printer"))->captions, (QStringList{QStringLiteral("P1"), QString()}));
    const auto none = dialog(m_admin, {});
    none->tabs()->setCurrentIndex(int(Page::Environment));
    EXPECT_TRUE(none->sheet(Page::Environment)->find(key("Printer"))->readOnly);
}

TEST_P(OptionsDialogTest, AnAdministratorSavesEveryLevel)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto d = dialog(m_admin);
    // Edits on three pages are gathered first and saved by one press of OK. The User page writes
    // under the user's ID, General under user 0, and Environment into the local settings.
    ASSERT_TRUE(d->sheet(Page::User)->change(key("Own"), QStringLiteral("changed")));
    ASSERT_TRUE(d->sheet(Page::User)->change(key("Shared"), QStringLiteral("False")));
    ASSERT_TRUE(d->sheet(Page::General)->change(key("Global"), QStringLiteral("g-new")));
    // Late has no value yet, but clearing it still counts as an edit and is written. This is how
    // the test reaches the rule that an empty date is stored as 0.
    ASSERT_TRUE(d->sheet(Page::General)->change(key("Late"), QString()));
    ASSERT_TRUE(d->sheet(Page::Environment)->change(key("Superseek"), QStringLiteral("True")));
    EXPECT_FALSE(d->info()->text().isEmpty());
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const int32_t me = connect()->UserID();
    EXPECT_EQ(stored(me, "Alpha", "Own"), QStringLiteral("changed"));
    EXPECT_EQ(stored(me, "Alpha", "Shared"), QStringLiteral("False"));
    EXPECT_EQ(stored(0, "Alpha", "Shared"), QStringLiteral("True"));   // the database-wide value stays
    EXPECT_EQ(stored(0, "Alpha", "Global"), QStringLiteral("g-new"));
    EXPECT_EQ(stored(0, "Zeta", "Late"), QStringLiteral("0"));          // an empty date is stored as 0
    EXPECT_EQ(local("Admin", "Superseek"), QStringLiteral("True"));
    // The flag tells the caller to repaint, so an edit of the Environment page that touches no
    // colour must leave it false.
    EXPECT_FALSE(d->bColorsChanged());
}

TEST_P(OptionsDialogTest, AUserSeesTheDatabaseOptionsReadOnly)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
    // The clerk needs a session of his own, because the dialog takes the user and his rights from
    // the session it is given.
    const DataGlobalsPtr clerk = logon(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(clerk);
    const auto d = dialog(clerk);
    EXPECT_FALSE(d->administrator());
    EXPECT_FALSE(d->users()->isEnabled());
    EXPECT_EQ(d->users()->count(), 1);
    EXPECT_EQ(d->users()->currentText(), QStringLiteral("Clerk"));
    EXPECT_TRUE(d->sheet(Page::General)->sheetReadOnly());
    EXPECT_TRUE(d->sheet(Page::User)->sheetReadOnly());   // no right to change options
    EXPECT_FALSE(d->sheet(Page::Environment)->sheetReadOnly());
    // Even opened by force, the General page takes no edit from him.
    d->sheet(Page::General)->setSheetReadOnly(false);
    // The refusal does not rest on the sheet's read-only state alone: with that lifted, the option
    // itself is still closed to a user who is no administrator.
    EXPECT_FALSE(d->sheet(Page::General)->change(key("Global"), QStringLiteral("his")));
    // His own options he saves when the page lets him.
    d->sheet(Page::User)->setSheetReadOnly(false);
    ASSERT_TRUE(d->sheet(Page::User)->change(key("Own"), QStringLiteral("clerk's")));
    ASSERT_TRUE(d->save());
    EXPECT_EQ(stored(clerk->QELConnect()->UserID(), "Alpha", "Own"), QStringLiteral("clerk's"));
    EXPECT_EQ(stored(0, "Alpha", "Global"), QStringLiteral("g-all"));
}

TEST_P(OptionsDialogTest, ARefusedWriteChangesNothingAndIsShown)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The triggers are made after prepare() has stored its values, or those writes would be
    // refused too. PostgreSQL needs a function that one trigger runs for both events; a SQLite
    // trigger covers a single event, so there are two.
    if (onServer()) {
        raw(QStringLiteral("CREATE FUNCTION qel_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by the server'; "
                           "END $$ LANGUAGE plpgsql"));
        raw(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON qeloption FOR EACH ROW EXECUTE FUNCTION qel_refuse()"));
    } else {
        raw(QStringLiteral("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON QELOption BEGIN SELECT RAISE(ABORT, 'refused by the server'); END"));
        raw(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON QELOption BEGIN SELECT RAISE(ABORT, 'refused by the server'); END"));
    }
    const auto d = dialog(m_admin);
    ASSERT_TRUE(d->sheet(Page::User)->change(key("Own"), QStringLiteral("lost")));
    ASSERT_TRUE(d->sheet(Page::General)->change(key("Global"), QStringLiteral("refused")));
    ASSERT_TRUE(d->sheet(Page::Environment)->change(key("Superseek"), QStringLiteral("True")));
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    EXPECT_NE(d->result(), QDialog::Accepted);   // the dialog stays open
    // One failed save gives one message, although two options for the database had been edited.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("Global"))) << prompts[0].toStdString();
    EXPECT_EQ(stored(connect()->UserID(), "Alpha", "Own"), QStringLiteral("mine"));
    EXPECT_EQ(stored(0, "Alpha", "Global"), QStringLiteral("g-all"));
    // The local setting had nothing to do with the refusal, yet it must not be saved either: a
    // failed save leaves both stores as they were, so local values may be written only after the
    // database has accepted its part.
    EXPECT_EQ(local("Admin", "Superseek"), QStringLiteral("<none>"));
    EXPECT_TRUE(d->sheet(Page::User)->find(key("Own"))->changed);   // the edits are kept for another try
}

TEST_P(OptionsDialogTest, ChoosingAnotherUserAsksToSaveTheEditsFirst)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t clerk = addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
    const auto d = dialog(m_admin);
    // The list carries the user's ID as item data, so the row is found by ID and does not depend
    // on how the names are sorted.
    const int clerkAt = d->users()->findData(QVariant(clerk));
    ASSERT_GE(clerkAt, 0);
    ASSERT_TRUE(d->sheet(Page::User)->change(key("Own"), QStringLiteral("admin's")));
    answer = answer::Cancel;
    // QComboBox sends activated when a user picks a row, not when code sets the index, so the
    // signal is raised by hand to run the dialog's handler.
    Q_EMIT d->users()->activated(clerkAt);
    EXPECT_EQ(prompts.size(), 1);
    // Cancel calls off the change of user and not just the saving: the dialog stays with the
    // administrator and his edit is still on the page.
    EXPECT_EQ(d->chosenUser(), connect()->UserID());
    EXPECT_EQ(d->sheet(Page::User)->find(key("Own"))->value, QStringLiteral("admin's"));

    answer = answer::Yes;
    Q_EMIT d->users()->activated(clerkAt);
    EXPECT_EQ(prompts.size(), 2);
    // The edit has to be saved for the old user before the new one is loaded. In the other order
    // it would be lost or end up among the clerk's options.
    EXPECT_EQ(stored(connect()->UserID(), "Alpha", "Own"), QStringLiteral("admin's"));
    EXPECT_EQ(d->chosenUser(), clerk);
    EXPECT_EQ(d->sheet(Page::User)->find(key("Own"))->value, QString());   // the clerk has none of his own
    ASSERT_TRUE(d->sheet(Page::User)->change(key("Own"), QStringLiteral("for the clerk")));
    ASSERT_TRUE(d->save());
    EXPECT_EQ(stored(clerk, "Alpha", "Own"), QStringLiteral("for the clerk"));
}

TEST_P(OptionsDialogTest, ClearedColoursTakeTheirDefaultsAndTheProgramFollows)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Colours are kept in the section "Default", shared by the users of this computer, whereas
    // Superseek goes into the user's own section. The section is set back before the dialog is
    // built.
    settingsStore->setUser(QStringLiteral("Default"));
    settingsStore->setValue(QStringLiteral("ErrorColor"), Variant(QStringLiteral("255")));
    settingsStore->setUser(QStringLiteral("Admin"));
    // The program's colour is made to match the stored one, so the check at the end sees a real
    // change from 255 to the default.
    cellstyle::CellStyles::program().setErrorColor(255);
    const auto d = dialog(m_admin);
    d->tabs()->setCurrentIndex(int(Page::Environment));
    PropSheet* env = d->sheet(Page::Environment);
    EXPECT_EQ(env->find(key("ErrorColor"))->value, QStringLiteral("255"));
    d->show();
    QApplication::setActiveWindow(d.get());
    // The click in the middle of the row makes ErrorColor the current property, and the Delete key
    // then clears it. The rectangle is in viewport coordinates, which is why the events go to the
    // viewport and not to the sheet.
    QTest::mouseClick(env->viewport(), Qt::LeftButton, {}, env->visualRect(env->indexOf(key("ErrorColor"), 0)).center());
    QTest::keyClick(env->viewport(), Qt::Key_Delete);
    EXPECT_EQ(env->find(key("ErrorColor"))->value, QString());
    ASSERT_TRUE(env->change(key("AltColor"), QStringLiteral("12345")));
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(d->bColorsChanged());
    // A cleared colour is saved as its default, 65535, and the entry is not removed, so whoever
    // reads the setting later finds a number.
    EXPECT_EQ(local("Default", "ErrorColor"), QStringLiteral("65535"));
    EXPECT_EQ(local("Default", "AltColor"), QStringLiteral("12345"));
    EXPECT_EQ(cellstyle::CellStyles::program().errorColor(), cellstyle::wincolor::DefaultError);
    EXPECT_EQ(cellstyle::CellStyles::program().alternateColor(), 12345u);
}

TEST_P(OptionsDialogTest, AHistoryLengthThatIsNoNumberIsRefused)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto d = dialog(m_admin);
    PropSheet* env = d->sheet(Page::Environment);
    // The text is refused when it is typed, not when it is saved, and the user is told once.
    EXPECT_FALSE(env->change(key("HistoryLen"), QStringLiteral("x")));
    EXPECT_EQ(prompts.size(), 1);
    // The sheet accepts any number as typed and the saving makes it usable: the sign and the
    // fraction are dropped, so -7.9 is stored as 7.
    EXPECT_TRUE(env->change(key("HistoryLen"), QStringLiteral("-7.9")));
    ASSERT_TRUE(d->save());
    EXPECT_EQ(local("Default", "HistoryLen"), QStringLiteral("7"));
}

TEST_P(OptionsDialogTest, HotKeysOfTheProgramAndOfOtherUsersStayReadOnly)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    commands();
    addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
    const DataGlobalsPtr clerk = logon(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
    struct Case {
        const char* command;
        bool admin;
        bool readOnly;
        const char* value;
    };
    // A value is the key code and the shift state: 83 is S and 2 is Ctrl. The administrator may
    // change a free command and one with a user's key but not B, whose key is the program's own.
    // The clerk sees the same keys and can change neither A nor C.
    const Case cases[] = {
        {"cmdOptA", true, false, ""},      {"cmdOptB", true, true, "83,2"}, {"cmdOptC", true, false, "118,2"},
        {"cmdOptD_7", true, false, ""},    {"cmdOptA", false, true, ""},    {"cmdOptC", false, true, "118,2"},
    };
    const auto asAdmin = dialog(m_admin);
    const auto asClerk = dialog(clerk);
    for (const auto& d : {asAdmin.get(), asClerk.get()}) {
        EXPECT_TRUE(d->hotKeySheet()->properties().empty());   // filled when first shown
        // Tab 3 is the page of hot keys; its sheet is empty until the tab is first chosen, so a
        // test that skips this step finds no items.
        d->tabs()->setCurrentIndex(3);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.admin ? " admin" : " clerk"));
        const PropItem* item = (c.admin ? asAdmin : asClerk)->hotKeySheet()->find(QString::fromLatin1(c.command));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->readOnly, c.readOnly);
        EXPECT_EQ(item->value, QString::fromLatin1(c.value));
    }
    EXPECT_EQ(asAdmin->hotKeySheet()->find(QStringLiteral("cmdOptA"))->parent->key, QStringLiteral("Data"));
}

TEST_P(OptionsDialogTest, AKeyGivenToASecondCommandMovesAfterYes)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    commands();
    const auto d = dialog(m_admin);
    d->tabs()->setCurrentIndex(3);
    PropSheet* page = d->hotKeySheet();
    const QString ctrlF7 = QStringLiteral("118,2");

    // No leaves both commands as they were. The question must name the command that holds the key
    // and the one that is to get it, or the user could not judge what he is giving up.
    answer = answer::No;
    EXPECT_FALSE(page->change(QStringLiteral("cmdOptA"), ctrlF7));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("Do C")) && prompts[0].contains(QStringLiteral("Do A")))
        << prompts[0].toStdString();
    EXPECT_EQ(page->find(QStringLiteral("cmdOptC"))->value, ctrlF7);

    answer = answer::Yes;
    EXPECT_TRUE(page->change(QStringLiteral("cmdOptA"), ctrlF7));
    // The key leaves C in the sheet at the moment A receives it, so at no point do two commands on
    // the page hold the same key.
    EXPECT_EQ(page->find(QStringLiteral("cmdOptC"))->value, QString());
    // The program's own keys never move; a key without Ctrl or Alt is no hot key.
    EXPECT_FALSE(page->change(QStringLiteral("cmdOptD_7"), QStringLiteral("83,2")));
    // The answer is still Yes here, so the refusal shows that a key of the program is not up for a
    // choice: Ctrl+S stays with B and the message says so.
    EXPECT_TRUE(prompts.last().contains(QStringLiteral("Do B"))) << prompts.last().toStdString();
    // 65 is the letter A, and the shift state 1 contains neither Ctrl (2) nor Alt (4). The next
    // line, 119 with 4, is Alt+F8 and is accepted.
    EXPECT_FALSE(page->change(QStringLiteral("cmdOptD_7"), QStringLiteral("65,1")));
    EXPECT_TRUE(page->change(QStringLiteral("cmdOptD_7"), QStringLiteral("119,4")));

    ASSERT_TRUE(d->save());
    // Hot keys are stored under user 0, so they hold for the whole database, in a category made of
    // "Hotkey." and the command's category.
    EXPECT_EQ(stored(0, "Hotkey.Data", "cmdOptA"), ctrlF7);
    const QString cleared = stored(0, "Hotkey.Data", "cmdOptC");   // an empty value: no key
    EXPECT_TRUE(cleared.isEmpty() || cleared == QLatin1String("<none>")) << cleared.toStdString();
    EXPECT_EQ(stored(0, "Hotkey.File", "cmdOptD"), QStringLiteral("119,4"));   // under its stored name
    // Saving also brings the running registry up to date, so the moved key works without a new
    // start: F7 with Ctrl now leads to A alone.
    EXPECT_EQ(registry.keyBindings(keys::vk::F1 + 6, keys::shift::Ctrl), QStringList{QStringLiteral("cmdOptA")});
    EXPECT_EQ(registry.Item(QStringLiteral("cmdOptC"))->KeyCode, 0);
    EXPECT_EQ(registry.Item(QStringLiteral("cmdOptD_7"))->Shift, keys::shift::Alt);

    // The next logon's registry reads the stored key.
    Sessions::clear();
    // A fresh logon is published before the reader is installed, and the command is added after
    // both, because Add is the moment at which a stored key is looked up. Passing no key here
    // means that the one found came from the database.
    Sessions::publish(logon(m_db));
    installHotkeyReader();
    const CommandPtr again = QELCommands::instance().Add(0, QStringLiteral("cmdOptA"), 0, 0, 0, 0, false, QStringLiteral("Data"));
    EXPECT_EQ(again->KeyCode, keys::vk::F1 + 6);
    EXPECT_EQ(again->Shift, keys::shift::Ctrl);
    // The global registry, its reader and the list of sessions outlive the test, so they are
    // emptied here to keep this key from reaching another one.
    QELCommands::instance().Remove(QStringLiteral("cmdOptA"));
    QELCommands::instance().setHotkeyReader(nullptr);
    Sessions::clear();
}

TEST_P(OptionsDialogTest, CancelLeavesTheHotKeysAsTheyWere)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    commands();
    const auto d = dialog(m_admin);
    d->tabs()->setCurrentIndex(3);
    // The page accepts the change, which makes the check meaningful: an accepted key is still just
    // an edit, and neither the database nor the registry learns of it before OK.
    ASSERT_TRUE(d->hotKeySheet()->change(QStringLiteral("cmdOptA"), QStringLiteral("119,2")));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(stored(0, "Hotkey.Data", "cmdOptA"), QStringLiteral("<none>"));
    EXPECT_EQ(registry.Item(QStringLiteral("cmdOptA"))->KeyCode, 0);
}

TEST_P(OptionsDialogTest, FavouritesAreAddedMovedRenamedAndDeleted)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    commands();
    // The names leave a gap between 2 and 7, so the test can tell a name from a position. 777
    // belongs to no command, 901 is A and 903 is C.
    storeFavourites(m_admin, {{"1", 901}, {"2", 777}, {"7", 903}});
    const auto d = dialog(m_admin);
    PropSheet* page = d->favouritesSheet();
    EXPECT_TRUE(page->properties().empty());   // filled when first shown
    d->tabs()->setCurrentIndex(4);
    ASSERT_EQ(page->properties().size(), 3u);
    EXPECT_EQ(page->find(QStringLiteral("1"))->caption, QStringLiteral("Data - Do A"));
    EXPECT_EQ(page->find(QStringLiteral("2"))->caption, QStringLiteral("(777)"));   // no such command
    EXPECT_EQ(page->find(QStringLiteral("7"))->caption, QStringLiteral("Data - Do C (Ctrl+F7)"));

    // A caption cannot be emptied; an unchanged one changes nothing.
    EXPECT_FALSE(page->change(QStringLiteral("1"), QStringLiteral("  ")));
    EXPECT_FALSE(page->change(QStringLiteral("1"), QStringLiteral("b1")));
    // The blanks around the caption are cut off when it is stored, as the "First" in the final
    // list shows. The same trimming makes a caption of blanks an empty one, which is refused
    // above.
    EXPECT_TRUE(page->change(QStringLiteral("1"), QStringLiteral(" First ")));

    // Move up on the first and down on the last do nothing.
    page->selectKey(QStringLiteral("1"));
    QTest::mouseClick(d->favouritesButton(QELOptions::MoveUp), Qt::LeftButton);
    page->selectKey(QStringLiteral("7"));
    QTest::mouseClick(d->favouritesButton(QELOptions::MoveDown), Qt::LeftButton);
    EXPECT_EQ(page->selectedKey(), QStringLiteral("7"));
    QTest::mouseClick(d->favouritesButton(QELOptions::MoveUp), Qt::LeftButton);
    // Moving swaps the contents of two entries while their names stay in order. After this, 2
    // holds command 903 with the caption b7 and 7 holds 777 with b2, so the key selected for the
    // moved button is 2.
    EXPECT_EQ(page->selectedKey(), QStringLiteral("2"));   // the selection goes with the button

    // Add offers the commands with a caption and no stored name, first in order first.
    chosenCommand = QStringLiteral("Data - Do B (Ctrl+S)");
    QTest::mouseClick(d->favouritesButton(QELOptions::Add), Qt::LeftButton);
    EXPECT_TRUE(offered.contains(QStringLiteral("Data - Do A")));
    // D is left out although it has a caption, because its number and its stored name do not match
    // one to one: it was registered with a stored name that differs from its own.
    EXPECT_FALSE(offered.join(QLatin1Char('|')).contains(QStringLiteral("D_7")));
    EXPECT_EQ(offeredFirst, offered.first());
    // A new entry takes the number after the highest name in use, 7, and not the first free one,
    // 3.
    EXPECT_EQ(page->selectedKey(), QStringLiteral("8"));
    // Deleting the last selects the one before it.
    QTest::mouseClick(d->favouritesButton(QELOptions::Delete), Qt::LeftButton);
    EXPECT_EQ(page->selectedKey(), QStringLiteral("7"));
    // The entry is added a second time after the deletion and takes the name 8 again, so the final
    // list has one entry 8 and no trace of the first.
    QTest::mouseClick(d->favouritesButton(QELOptions::Add), Qt::LeftButton);

    EXPECT_EQ(favourites(m_admin), QStringLiteral("1:901:b1;2:777:b2;7:903:b7"));   // nothing before OK
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The one added has no caption of its own: it shows the command's, in the language of the day.
    EXPECT_EQ(favourites(m_admin), QStringLiteral("1:901:First;2:903:b7;7:777:b2;8:902:"));
    // The link bar is told once for the whole save, not once for each added, moved or renamed
    // entry.
    EXPECT_EQ(linkBarReloads, 1);
}

// A favourite stored with its command's caption in English reads in the
// language of the day; typing the command's caption back leaves it following
// the language, another caption is the user's own.
TEST_P(OptionsDialogTest, FavouritesShowTheCommandsCaptionInTheUsersLanguage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    commands();
    // Registered with a text number and no fixed caption, unlike the commands of commands(), so
    // its caption follows the menu language. That is what this test depends on.
    registry.Add(911, QStringLiteral("cmdOptOrder"), 289, 0, 0, 0, false, QStringLiteral("Data"),
                 QStringLiteral("Menu.Data"));
    // The ampersand marks the menu's access key and does not belong to the text, so it is removed
    // wherever a caption is compared.
    const QString english = UIStrings::table().cell(lang::English, 289).remove(QLatin1Char('&'));
    // The language is a program-wide state and an ASSERT leaves the test early, so a destructor
    // puts it back on every way out.
    struct LanguageBack {
        int language;
        ~LanguageBack() { UIStrings::setUILanguage(language); }
    } back{UIStrings::UILanguage()};
    // Entry 1 has the English caption stored with it and entry 2 has none. Both must read the same
    // in the sheet.
    ASSERT_TRUE(LinkBar::save({m_admin->QELConnect(), m_admin->QELConnect()->UserID()},
                              {{QStringLiteral("1"), 911, english, {}, {}}, {QStringLiteral("2"), 911, {}, {}, {}}}));
    for (const int language : {lang::Estonian, lang::Latvian, lang::Finnish}) {
        UIStrings::setUILanguage(language);
        const QString shown = UIStrings::GetUIString(289).remove(QLatin1Char('&'));
        // If a language had the English text, the checks below would pass without showing that
        // anything was translated.
        ASSERT_NE(shown, english) << language;
        const auto d = dialog(m_admin);
        d->tabs()->setCurrentIndex(4);
        PropSheet* page = d->favouritesSheet();
        ASSERT_EQ(page->properties().size(), 2u);
        EXPECT_EQ(page->find(QStringLiteral("1"))->value, shown) << language;
        EXPECT_EQ(page->find(QStringLiteral("2"))->value, shown) << language;
    }
    // The loop leaves the language at Finnish, its last one, and the rest of the test runs in it.
    const QString finnish = UIStrings::GetUIString(289).remove(QLatin1Char('&'));
    const auto d = dialog(m_admin);
    d->tabs()->setCurrentIndex(4);
    PropSheet* page = d->favouritesSheet();
    EXPECT_TRUE(page->change(QStringLiteral("1"), QStringLiteral("Order")));
    EXPECT_FALSE(page->change(QStringLiteral("2"), finnish));   // as shown: no change
    // The English caption is recognised as the command's own even while the menus are Finnish, so
    // it is stored as empty and goes on following the language. The earlier "Order" would have
    // been kept as the user's text.
    EXPECT_TRUE(page->change(QStringLiteral("1"), english));
    QTest::mouseClick(d->okButton(), Qt::LeftButton);
    EXPECT_EQ(favourites(m_admin), QStringLiteral("1:911:;2:911:"));
}

TEST_P(OptionsDialogTest, AListThatCannotBeReadIsNeverOverwritten)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    commands();
    storeFavourites(m_admin, {{"1", 901}});
    // With the table renamed the reading fails outright, which differs from a user who has no
    // favourites. Treating the two alike would let the next save replace the stored list with an
    // empty one.
    raw(QStringLiteral("ALTER TABLE QELUserOption RENAME TO QELUserOptionAway"));
    const auto d = dialog(m_admin);
    d->tabs()->setCurrentIndex(4);
    EXPECT_TRUE(d->favouritesSheet()->properties().empty());
    EXPECT_FALSE(d->favouritesButton(QELOptions::Add)->isEnabled());
    // A command is ready to be chosen, so an addition that slipped through would have something to
    // add and would show in the stored list.
    chosenCommand = QStringLiteral("Data - Do A");
    d->favouritesButton(QELOptions::Add)->click();   // even pressed by code: nothing
    // The table is back before the save so that a write would succeed. The unchanged list then
    // shows that none was attempted, not that one failed.
    raw(QStringLiteral("ALTER TABLE QELUserOptionAway RENAME TO QELUserOption"));
    EXPECT_TRUE(d->save());
    EXPECT_EQ(favourites(m_admin), QStringLiteral("1:901:b1"));
    EXPECT_EQ(linkBarReloads, 0);
}

TEST_P(OptionsDialogTest, APlaceOffTheScreenIsPulledBackAndTheLastPlaceIsKept)
{
    if (IsSkipped() || HasFatalFailure() || onServer())
        return;
    // Far to the right of the screen and above its top edge, so both directions have to be
    // corrected. The size is reasonable and must survive the correction.
    settingsStore->setValue(QStringLiteral("OptionsLeft"), Variant(100000));
    settingsStore->setValue(QStringLiteral("OptionsTop"), Variant(-400));
    settingsStore->setValue(QStringLiteral("OptionsWidth"), Variant(620));
    settingsStore->setValue(QStringLiteral("OptionsHeight"), Variant(480));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QPoint left;
    {
        const auto d = dialog(m_admin);
        d->show();
        EXPECT_TRUE(screen.contains(d->geometry())) << d->geometry().x() << "," << d->geometry().y();
        EXPECT_EQ(d->size(), QSize(620, 480));
        // The window system may still place a window just after show(), so the test waits until
        // that has settled; a later placement would undo the move below.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        QApplication::processEvents();
        d->move(screen.topLeft() + QPoint(100, 120));   // the user moves it
        QApplication::processEvents();
        // move() sets the corner of the frame and geometry() leaves the frame out, so the place is
        // read back and not computed from the point given above.
        left = d->geometry().topLeft();
        // Closing without saving drops the edits but still records the place, so that must not
        // depend on OK.
        QTest::keyClick(d.get(), Qt::Key_F4, Qt::ControlModifier);   // closes without saving
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    EXPECT_EQ(settingsStore->Value(QStringLiteral("OptionsWidth")), QStringLiteral("620"));
    const auto again = dialog(m_admin);
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    EXPECT_EQ(again->geometry().topLeft(), left);
}

// Every page in every look (the database's side is the same on both kinds).
TEST_P(OptionsDialogTest, EveryPageInEveryLook)
{
    if (IsSkipped() || HasFatalFailure() || onServer())
        return;
    commands();
    storeFavourites(m_admin, {{"1", 901}, {"2", 903}});
    // The options' captions in each language, as a database made from the
    // template has them: the pictures show no names.
    const struct {
        const char* name;
        const char* captions[4];
    } captions[] = {
        {"Alpha", {"General", "Üldine", "Vispārīgi", "Yleiset"}},
        {"Beta", {"Documents", "Dokumendid", "Dokumenti", "Asiakirjat"}},
        {"Zeta", {"Dates", "Kuupäevad", "Datumi", "Päivämäärät"}},
        {"Own", {"Own text", "Oma tekst", "Savs teksts", "Oma teksti"}},
        {"Shared", {"Shared switch", "Ühine lüliti", "Kopīgs slēdzis", "Yhteinen kytkin"}},
        {"Global", {"Common text", "Ühine tekst", "Kopīgs teksts", "Yhteinen teksti"}},
        {"Store", {"Stock currency", "Lao valuuta", "Noliktavas valūta", "Varaston valuutta"}},
        {"Order", {"Order of rows", "Ridade järjestus", "Rindu secība", "Rivien järjestys"}},
        {"Bad", {"Missing table", "Puuduv tabel", "Trūkstoša tabula", "Puuttuva taulu"}},
        {"BadFilter", {"Faulty filter", "Vigane filter", "Kļūdains filtrs", "Virheellinen suodatin"}},
        {"Secret", {"Hidden field", "Peidetud väli", "Slēpts lauks", "Piilotettu kenttä"}},
        {"CodeField", {"Currency code", "Valuuta kood", "Valūtas kods", "Valuuttakoodi"}},
        {"Late", {"Last date", "Viimane kuupäev", "Pēdējais datums", "Viimeinen päivä"}},
    };
    // The captions hold letters outside Latin-1, such as those of Latvian, and must be read as
    // UTF-8; the option names are plain ASCII.
    for (const auto& c : captions)
        insert(QStringLiteral("QELLanguage"), {{"Name", Variant(QString::fromLatin1(c.name))},
                                               {"ENG", Variant(QString::fromUtf8(c.captions[0]))},
                                               {"EST", Variant(QString::fromUtf8(c.captions[1]))},
                                               {"LAT", Variant(QString::fromUtf8(c.captions[2]))},
                                               {"FIN", Variant(QString::fromUtf8(c.captions[3]))}});
    for (const qeltest::look::Look& l : qeltest::look::everyLook()) {
        // The scope is entered before the dialog is built and, by the reverse order of
        // destruction, left after it is gone, so the dialog lives entirely within one look.
        qeltest::look::LookScope scope(l);
        const auto d = dialog(m_admin);
        d->show();
        for (const Page page : {Page::User, Page::General, Page::Environment}) {
            d->tabs()->setCurrentIndex(int(page));
            d->sheet(page)->expandAll();
            qeltest::look::lookAt(l, d.get(), QStringLiteral("options-%1").arg(int(page)));
        }
        d->tabs()->setCurrentIndex(3);
        d->hotKeySheet()->expandAll();
        qeltest::look::lookAt(l, d.get(), QStringLiteral("options-hotkeys"));
        d->tabs()->setCurrentIndex(4);
        qeltest::look::lookAt(l, d.get(), QStringLiteral("options-favourites"));
    }
}

QEL_SERVFUNC_BACKENDS(OptionsDialogTest);

// A new database made from the template, with its option definitions and
// identifier translations.
class TemplateOptionsTest : public OptionsDialogTest {
protected:
    // Does not call the inherited version, so the definitions of that database are missing here
    // and ids is empty: key() is of no use in this suite, and the tests find their options by ID
    // in the database. keepSettings() is still needed, since dialog() hands out its store.
    void prepare() override
    {
        keepSettings();
        const QString db = databaseFor(QStringLiteral("fromtemplate"));
        try {
            createDatabaseFromTemplate(db, kind(), QStringLiteral("Admin"), QStringLiteral("secret"));
        } catch (const Error& e) {
            // FAIL() returns from prepare() at once, so the logon below is not tried on a database
            // that was not completed.
            FAIL() << e.description().toStdString();
        }
        m_db = db;
        m_admin = logon(db);
    }
};

// Every option and category of a new database shows its caption from the
// identifier translations in each language, never its name split into words.
TEST_P(TemplateOptionsTest, EveryOptionShowsItsCaptionInEachLanguage)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const struct {
        int language;
        const char* column;
    } languages[] = {{lang::English, "ENG"}, {lang::Estonian, "EST"}, {lang::Latvian, "LAT"}, {lang::Finnish, "FIN"}};
    // The definitions and the translations, each read once.
    QHash<int, std::pair<QString, QString>> definitionOf;  // ID -> name, category
    for (const QStringList& row : rawTable(QStringLiteral("SELECT ID, Name, Category FROM QELOptionList")))
        definitionOf.insert(row.value(0).toInt(), {row.value(1), row.value(2)});
    const int definitions = int(definitionOf.size());
    // Guards against an empty result, with which the loops below would find nothing to compare.
    ASSERT_GE(definitions, 10);
    QHash<QString, QStringList> translations;  // name -> ENG, EST, LAT, FIN
    for (const QStringList& row : rawTable(QStringLiteral("SELECT Name, ENG, EST, LAT, FIN FROM QELLanguage")))
        translations.insert(row.value(0), row.mid(1));
    const int uiLanguage = UIStrings::UILanguage();
    int shown = 0;
    for (int column = 0; column < int(std::size(languages)); ++column) {
        const auto& l = languages[column];
        UIStrings::setUILanguage(l.language);
        // A name without a row gives an empty list and then an empty text, so a missing
        // translation is reported by the checks for empty captions.
        const auto captionOf = [&](const QString& name) { return translations.value(name).value(column); };
        // Built anew for each language, after the language has been set, so that its captions are
        // read in that language.
        const auto d = dialog(m_admin);
        for (const Page page : {Page::User, Page::General, Page::Environment}) {
            for (const PropItem* item : d->sheet(page)->properties()) {
                // The tag of an item is the ID of its definition. An ID that is not known yields
                // two empty texts, which the next line catches.
                const auto [name, category] = definitionOf.value(item->tag.toInt());
                ASSERT_FALSE(name.isEmpty()) << item->key.toStdString();
                const QString caption = captionOf(name);
                const QString categoryCaption = captionOf(category);
                EXPECT_FALSE(caption.isEmpty()) << l.column << " " << name.toStdString();
                EXPECT_FALSE(categoryCaption.isEmpty()) << l.column << " " << category.toStdString();
                // Compared without regard to case, so a difference in capitals between the sheet
                // and the stored translation is accepted.
                EXPECT_EQ(item->caption.toCaseFolded(), caption.toCaseFolded()) << l.column << " " << name.toStdString();
                // The Environment page shows its options without categories.
                if (page != Page::Environment) {
                    ASSERT_TRUE(item->parent) << name.toStdString();
                    EXPECT_EQ(item->parent->caption.toCaseFolded(), categoryCaption.toCaseFolded())
                        << l.column << " " << category.toStdString();
                }
                ++shown;
            }
        }
    }
    UIStrings::setUILanguage(uiLanguage);
    // Each definition of the template stands on one page at least.
    EXPECT_GE(shown, 4 * definitions);
}

// The template's captions fit in every look (the database's side is the
// same on both kinds).
TEST_P(TemplateOptionsTest, TheTemplatesPagesInEveryLook)
{
    if (IsSkipped() || HasFatalFailure() || onServer())
        return;
    for (const qeltest::look::Look& l : qeltest::look::everyLook()) {
        qeltest::look::LookScope scope(l);
        const auto d = dialog(m_admin);
        d->show();
        for (const Page page : {Page::User, Page::General, Page::Environment}) {
            // The tab is chosen before the categories are opened, because choosing it can load
            // content, and the picture is to show the page complete.
            d->tabs()->setCurrentIndex(int(page));
            d->sheet(page)->expandAll();
            qeltest::look::lookAt(l, d.get(), QStringLiteral("options-template-%1").arg(int(page)));
        }
    }
}

// An option holding a record shows, when nobody set it, the record the
// program then takes (a completion's report: the first of its type by
// name), or that it is not set; never an empty cell. The user opens the
// category by keys, as on the General page of a new database.
TEST_P(TemplateOptionsTest, AnOptionHoldingARecordNobodySetShowsItsDefaultsRecordOrThatItIsNotSet)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The template may have stored values of its own in these categories; without them the sheet
    // has to show the defaults. GRCurrency is not in the list, so whatever the template gives as
    // BaseCurrency stays.
    raw(QStringLiteral("DELETE FROM QELOption WHERE Category IN ('SalesEnvironment', 'GDocument', 'InVDBank')"));
    // Repeats the rule for the default report: the type is matched without regard to case, and the
    // ID settles the order of reports with the same name.
    const QString firstInvoiceReport = rawText(
        QStringLiteral("SELECT Name FROM GRReport WHERE UPPER(QELType) = 'SDINVOICE' ORDER BY Name, ID"));
    ASSERT_FALSE(firstInvoiceReport.isEmpty());
    struct Case {
        const char* category;
        const char* name;
        QString shown;
    };
    const Case cases[] = {
        {"SalesEnvironment", "InvoiceForm", firstInvoiceReport},
        {"GDocument", "DefaultStore", options::notSetText()},
        {"InVDBank", "GRReport", options::notSetText()},
        {"GRCurrency", "BaseCurrency", QStringLiteral("EUR")},
    };
    const auto d = dialog(m_admin);
    d->show();
    d->tabs()->setCurrentIndex(int(Page::General));
    PropSheet* general = d->sheet(Page::General);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = rawText(QStringLiteral("SELECT ID FROM QELOptionList WHERE Category = '%1' AND Name = '%2'")
                                       .arg(QLatin1String(c.category), QLatin1String(c.name)));
        const PropItem* item = general->find(QLatin1Char('_') + id);
        ASSERT_TRUE(item && item->parent);
        general->setFocus();
        // The category is made current and opened with the Right key, the way a user without a
        // mouse does it. Opening it with expandAll() would leave this path to the loading of the
        // lists untested.
        general->setCurrentIndex(general->indexOf(item->parent->key));
        QTest::keyClick(general, Qt::Key_Right);  // opens the category, which loads its lists
        ASSERT_TRUE(item->choicesSet);
        // Column 1 holds the value as drawn, so this checks the text the user sees and not the
        // fields of the item.
        EXPECT_EQ(general->indexOf(item->key, 1).data(Qt::DisplayRole).toString(), c.shown);
    }
}

QEL_SERVFUNC_BACKENDS(TemplateOptionsTest);

// The history length and what a shorter one drops from the history.
TEST(LocalOptions, HistoryLengthKeepsTheEntriesItCovers)
{
    struct Case {
        const char* old;
        const char* typed;
        int entries;   // the history's entries "1".."entries" before
        bool saved;
        const char* stored;
        int lastKept;   // the highest entry left
    };
    // Going from 15 to 10 drops the entries 11 to 15. A length of 0 is stored as 0 but covers ten
    // entries, so 10 is the highest left. Without an old length nothing is dropped, even for 7. A
    // text that is no number, an empty one and 40000 are refused and change nothing.
    const Case cases[] = {
        {"15", "10", 15, true, "10", 10},   {"10", "5", 10, true, "5", 5},   {"15", "0", 15, true, "0", 10},
        {"", "-7.9", 15, true, "7", 15},    {"15", "x", 15, false, "15", 15}, {"15", "", 15, false, "15", 15},
        {"15", "40000", 15, false, "15", 15}, {"0", "4", 10, true, "4", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + " -> " + c.typed);
        QELSettings s(QStringLiteral("QEL history ") + QUuid::createUuid().toString(QUuid::Id128));
        s.setUser(QStringLiteral("Default"));
        for (int i = 1; i <= c.entries; ++i)
            s.setValue(QString::number(i), Variant(QStringLiteral("db%1").arg(i)));
        // An empty old length means that the setting does not exist, which is a case of its own
        // and differs from a stored 0.
        if (*c.old)
            s.setValue(QStringLiteral("HistoryLen"), Variant(QString::fromLatin1(c.old)));
        s.setUser(QStringLiteral("me"));
        EXPECT_EQ(options::saveLocal(s, QStringLiteral("HistoryLen"), QString::fromLatin1(c.typed), false), c.saved);
        // The history lies in the section "Default", so saveLocal has to switch to it; the
        // caller's section must be in force again afterwards, also when the value was refused.
        EXPECT_EQ(s.User(), QStringLiteral("me"));
        s.setUser(QStringLiteral("Default"));
        EXPECT_EQ(s.Value(QStringLiteral("HistoryLen"), Variant(QString())), QString::fromLatin1(c.stored));
        int last = 0;
        // Searches up to 15, the largest number of entries a case starts with, so an entry that
        // should have been dropped is found wherever it stands.
        for (int i = 1; i <= 15; ++i)
            if (!s.Value(QString::number(i), Variant(QString())).isEmpty())
                last = i;
        EXPECT_EQ(last, c.lastKept);
        QFile::remove(s.fileName());
    }
}

}  // namespace
