// The form properties dialog and its store on both database kinds: terms
// checked by the server against the type (refused with the place of the
// fault, nothing read), saved filters and orders under the server's rules,
// the user's default filter row, feature defaults per mode, and the dialog
// driven by clicks and keys (tabs per mode, OK held back by unchecked terms,
// what OK reports and writes into the descriptor).
#include "../data/data_fixture.h"

#include "client/design/formprops/featurespage.h"
#include "client/design/formprops/filterpage.h"
#include "client/design/formprops/formpropsdialog.h"
#include "client/design/formprops/formpropsstore.h"
#include "client/design/formprops/reportpage.h"
#include "client/design/formprops/shortcutpropsdialog.h"
#include "components/dataserver/server/server.h"
#include "client/document/document.h"
#include "client/document/forminfo.h"
#include "client/windows/commands/form_props.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

using namespace qel;
using design::FormPropsDialog;
using design::FormPropsStore;
using Kind = FormPropsStore::Kind;

// A new database with its administrator and a clerk; Base is the backend
// (parameterised, or SQLite alone for the look).
template <class Base>
class FormPropsFixture : public Base {
protected:
    using Base::addUser;
    using Base::logon;
    using Base::rawExec;
    using Base::rawValue;
    using Base::exec;

    // Builds the same small world for each test: an administrator, a clerk with one right, one
    // form and one shortcut to it. The steps depend on each other, as the clerk is added by the
    // administrator and the shortcut needs the form's ID.
    void SetUp() override
    {
        Base::SetUp();
        // A skip or a fatal failure in the base returns only from the base's own SetUp, so without
        // this check the code below would go on without a database. The base depends on the
        // template argument, hence the "this->" in front of its members.
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        m_db = this->newDatabase();
        if (this->HasFatalFailure())
            return;
        m_admin = logon(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
        UIStrings::InitUIStrings();
        // The ID is kept because the tests look for rows that belong to him.
        m_clerkId = addUser(m_admin, QStringLiteral("Clerk"), QStringLiteral("pw"));
        // Every user reads, changes and adds companies; no other register
        // (GRTax the one the clerk may not read).
        this->exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted) "
                                           "VALUES (0, 'REGISTER', 'GRCompany', 142)"));
        // The companies' form and its shortcut at the top level.
        rawExec(m_db, QStringLiteral("INSERT INTO QELForms (Name, QelID, Type) VALUES ('Companies', 'GRCompany', 3)"));
        // The highest ID is the row just added, since nothing else writes to this new database in
        // between. The same holds for the shortcut below.
        m_form = rawValue(m_db, QStringLiteral("SELECT MAX(ID) FROM QELForms")).toInt();
        rawExec(m_db, QStringLiteral("INSERT INTO QELShortcut (Name, Type, IDQELForms, IDQELTree) VALUES ('Companies', 1, %1, 0)")
                          .arg(m_form));
        m_shortcut = rawValue(m_db, QStringLiteral("SELECT MAX(ID) FROM QELShortcut")).toInt();
        // Logged on last, when his right, the form and the shortcut are already stored.
        m_clerk = logon(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
        m_answers.clear();
        // Message boxes are answered without a window. Answers put into m_answers are used up in
        // order; when none is left, 6 is given. The texts are kept, so a test can tell a question
        // from a refusal.
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            m_prompts << prompt;
            return m_answers.isEmpty() ? int32_t(6) : m_answers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The answerer holds the fixture's address and would outlive it, so it goes first.
        setMsgBoxAnswerer(nullptr);
        Base::TearDown();
    }

    // A descriptor of the companies' shortcut (SCID 0: the form alone).
    FormInfoPtr companies(bool withShortcut = true) const
    {
        // A new descriptor at each call. A test that wants to see what a store or a dialog wrote
        // must keep the one it passed in.
        FormInfoPtr info = FormInfo::create();
        info->stored().QelID = QStringLiteral("GRCompany");
        info->stored().FormID = m_form;
        // With 0 the store has only the form to go by, which the tests use for defaults of the
        // form as a whole.
        info->stored().SCID = withShortcut ? m_shortcut : 0;
        info->stored().fType = 1;
        return info;
    }
    std::shared_ptr<FormPropsStore> store(const DataGlobalsPtr& session, const FormInfoPtr& info, int mode = 1,
                                          const QString& context = QString()) const
    {
        // Each call gives a store with nothing read yet, so what a test sees through a second
        // store has come from the database.
        return std::make_shared<FormPropsStore>(session, info, mode, context);
    }
    // Asks by the database and not by a session, which lets a test see what is really stored,
    // whoever is logged on.
    QString raw(const QString& sql) { return rawValue(m_db, sql); }

    QString m_db;
    DataGlobalsPtr m_admin;
    DataGlobalsPtr m_clerk;
    int32_t m_clerkId = 0;
    // Stays 0 if SetUp did not get as far as the shortcut; the tests check it first, so that they
    // do not run on a half-built database.
    int32_t m_shortcut = 0;
    int32_t m_form = 0;
    QList<int32_t> m_answers;
    QStringList m_prompts;
};

class FormPropsTest : public FormPropsFixture<datatest::BackendTest> {};

TEST_P(FormPropsTest, TermsAreCheckedByTheServerAgainstTheTypeWithThePlaceOfTheFault)
{
    ASSERT_NE(m_shortcut, 0);
    struct Case {
        const char* what;
        Kind kind;
        const char* terms;
        // Two answers for each case, because the same terms may be fine for one user and refused
        // for another: the sub-query into GRTax differs by nothing but the rights.
        bool adminAccepts;
        bool clerkAccepts;
        const char* fault;   // a part of the refusal
    };
    // The terms are pieces and not whole statements, so a case must fail on anything that reaches
    // beyond them: a semicolon with a second statement, or a table the user may not read.
    const Case cases[] = {
        {"a condition on a column", Kind::Filter, "Code = 'A' AND Name LIKE 'B*'", true, true, ""},
        {"excluding terms", Kind::Filter, "EXCL (Code = 'A')", true, true, ""},
        {"an unknown column", Kind::Filter, "Colour = 'red'", false, false, "position"},
        {"a second statement", Kind::Filter, "Code = 'A'; DELETE FROM GRCompany", false, false, "position"},
        {"a sub-query into a table the clerk may not read", Kind::Filter,
         "ID IN (SELECT ID FROM GRTax)", true, false, ""},
        {"an order", Kind::Order, "Name DESC, Code", true, true, ""},
        {"an order by an unknown column", Kind::Order, "Colour", false, false, "Colour"},
        {"an order with a second statement", Kind::Order, "Name; DROP TABLE GRCompany", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty text means accepted; otherwise it is the refusal to show to the user.
        const QString admin = store(m_admin, companies())->checkTerms(QString::fromUtf8(c.terms), c.kind);
        const QString clerk = store(m_clerk, companies())->checkTerms(QString::fromUtf8(c.terms), c.kind);
        EXPECT_EQ(admin.isEmpty(), c.adminAccepts) << admin.toStdString();
        EXPECT_EQ(clerk.isEmpty(), c.clerkAccepts) << clerk.toStdString();
        if (!c.clerkAccepts) {
            // Any text contains the empty string, so a case without a fault text only demands that
            // there was a refusal, whatever it says.
            EXPECT_TRUE(clerk.contains(QString::fromUtf8(c.fault), Qt::CaseInsensitive)) << clerk.toStdString();
        }
    }
}

TEST_P(FormPropsTest, SavedFiltersAreWrittenByTheirMakerAndTheServerRefusesOthers)
{
    ASSERT_NE(m_shortcut, 0);
    const auto admin = store(m_admin, companies());
    // ID 0 asks for a new entry, and the result is its ID. The apostrophe would end an SQL string
    // early if the name were put into a statement as it stands.
    const int32_t mine = admin->save(QStringLiteral("O'Brien"), QStringLiteral("Code = 'A'"), Kind::Filter, 0);
    ASSERT_NE(mine, 0);
    // Found again by its name (with the apostrophe), for its type and kind only.
    EXPECT_EQ(admin->findSaved(QStringLiteral("O'Brien"), Kind::Filter), mine);
    // The kind is part of the search, so a filter and an order may have the same name without
    // being mixed up.
    EXPECT_EQ(admin->findSaved(QStringLiteral("O'Brien"), Kind::Order), 0);
    // With an ID the entry is overwritten in place. The same ID comes back, so references to it
    // stay good.
    EXPECT_EQ(admin->save(QStringLiteral("O'Brien"), QStringLiteral("Code = 'B'"), Kind::Filter, mine), mine);
    EXPECT_EQ(raw(QStringLiteral("SELECT Terms FROM GRFilter WHERE ID = %1").arg(mine)), QStringLiteral("Code = 'B'"));
    EXPECT_EQ(admin->terms(mine, Kind::Filter), QStringLiteral("Code = 'B'"));

    const auto clerk = store(m_clerk, companies());
    // He may add his own and change his own; the administrator's stays his.
    EXPECT_EQ(clerk->savedRights() & 12, 12);
    // The clerk passes the ID of a row he does not own. The refusal has to come as an error, here
    // any number but 0, and the next line makes sure that nothing was written before it.
    EXPECT_NE(datatest::errorOf([&] { clerk->save(QStringLiteral("O'Brien"), QStringLiteral("1=1"), Kind::Filter, mine); }), 0);
    EXPECT_EQ(raw(QStringLiteral("SELECT Terms FROM GRFilter WHERE ID = %1").arg(mine)), QStringLiteral("Code = 'B'"));
    // The new row is stored under the user of the session, not under a name the caller passes.
    const int32_t his = clerk->save(QStringLiteral("Clerk's"), QStringLiteral("Code = 'C'"), Kind::Order, 0);
    EXPECT_EQ(raw(QStringLiteral("SELECT IDQELUser FROM GRFilter WHERE ID = %1").arg(his)).toInt(), m_clerkId);
    // Both see both.
    QStringList names;
    // Reading is not limited to the maker: the clerk's list has the administrator's filter, which
    // he could not change above.
    for (const auto& s : clerk->saved(Kind::Filter))
        names << s.name;
    EXPECT_TRUE(names.contains(QStringLiteral("O'Brien")));
}

TEST_P(FormPropsTest, ADefaultFilterAddsTheUsersDefaultsRowOnceAndKeepsItsIdInTheDescriptor)
{
    ASSERT_NE(m_shortcut, 0);
    const auto admin = store(m_admin, companies());
    const int32_t f = admin->save(QStringLiteral("A only"), QStringLiteral("Code = 'A'"), Kind::Filter, 0);
    const int32_t o = admin->save(QStringLiteral("By name"), QStringLiteral("Name"), Kind::Order, 0);
    // The descriptor is kept and given to the second store as well, so that the test can read what
    // setDefault writes into it.
    const FormInfoPtr info = store(m_clerk, companies())->info();
    const auto clerk = store(m_clerk, info);
    // "None" without a row writes nothing.
    clerk->setDefault(0, Kind::Order);
    // Counts the clerk's rows and is asked three times, at 0 before a default, at 1 after two of
    // them and at 1 after one is taken back.
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM QELUDefault WHERE IDQELUser = %1").arg(m_clerkId);
    EXPECT_EQ(raw(rows), QStringLiteral("0"));
    clerk->setDefault(f, Kind::Filter);
    clerk->setDefault(o, Kind::Order);
    // The filter and the order share one row. The second call finds it by the ID that the first
    // left in the descriptor, instead of adding another.
    EXPECT_EQ(raw(rows), QStringLiteral("1"));
    EXPECT_NE(info->stored().QELUDefID, 0);
    EXPECT_EQ(raw(QStringLiteral("SELECT IDQELShortcut FROM QELUDefault WHERE ID = %1").arg(info->stored().QELUDefID)).toInt(),
              m_shortcut);
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRFilter FROM QELUDefault WHERE ID = %1").arg(info->stored().QELUDefID)).toInt(), f);
    // The terms themselves are copied next to the IDs, so that the descriptor can be used at once
    // without reading the saved entry again.
    EXPECT_EQ(info->stored().UFilter, QStringLiteral("Code = 'A'"));
    EXPECT_EQ(info->stored().UOrder, QStringLiteral("Name"));
    // The user's default is the filter a new window starts with.
    EXPECT_TRUE(info->Clone()->Filter().contains(QStringLiteral("Code = 'A'")));
    clerk->setDefault(0, Kind::Filter);
    // Choosing none clears the column but keeps the row, because the user's order is still in it.
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRFilter FROM QELUDefault WHERE ID = %1").arg(info->stored().QELUDefID)).toInt(), 0);
    EXPECT_EQ(raw(rows), QStringLiteral("1"));
}

TEST_P(FormPropsTest, FeatureDefaultsLandWhereTheModeSaysAndAllUsersRowsOnlyWhereTheServerAllows)
{
    ASSERT_NE(m_shortcut, 0);
    const QString text = QStringLiteral("[Head]\r\n*=H\r\n");
    // The context carries the form's ID after "MD.", and the option row it leads to has the
    // category 'Visibility.' with the same ID.
    const QString ctx = QStringLiteral("MD.%1").arg(m_form);
    struct Case {
        const char* what;
        int mode;
        // The queries do not use the placeholders evenly: one has %1 and %2, the others %1 and %3.
        const char* where;   // the row written, %1 the clerk, %2 the shortcut, %3 the form
    };
    const Case cases[] = {
        {"mode 1: the user's row of the shortcut", 1,
         "SELECT Comments FROM QELUDefault WHERE IDQELUser = %1 AND IDQELShortcut = %2"},
        {"mode 4: the user's row of the form", 4, "SELECT Comments FROM QELUDefault WHERE IDQELUser = %1 AND IDQELForms = %3"},
        {"mode 2: the user's option row of the context", 2,
         "SELECT OptValue FROM QELMOption WHERE IDQELUser = %1 AND Category = 'Visibility.%3'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only mode 2 keeps its defaults by context; the other modes are given none.
        const auto clerk = store(m_clerk, companies(), c.mode, c.mode == 2 ? ctx : QString());
        clerk->setUserFeatures(text);
        // Replaced by name and not by chained arg() calls, which fill the lowest number still
        // left. In the query with %1 and %3 the shortcut's ID would land in %3, where the form's
        // belongs.
        const QString sql = QString::fromUtf8(c.where)
                                .replace(QStringLiteral("%1"), QString::number(m_clerkId))
                                .replace(QStringLiteral("%2"), QString::number(m_shortcut))
                                .replace(QStringLiteral("%3"), QString::number(m_form));
        EXPECT_EQ(raw(sql), text);
        clerk->setUserFeatures(text);   // again: the same row
        // Wraps the same query to count its rows: the second write must have changed the row and
        // not added one.
        EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM (") + sql + QStringLiteral(") q")), QStringLiteral("1"));
    }
    // The clerk may not write for everybody: nothing is written.
    const auto clerk2 = store(m_clerk, companies(), 2, ctx);
    EXPECT_FALSE(clerk2->mayWriteForAll());
    // Asked although mayWriteForAll has already said no, because the write itself has to be
    // refused and not only the offer of it.
    EXPECT_NE(datatest::errorOf([&] { clerk2->setAllUsersFeatures(text); }), 0);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE IDQELUser IS NULL AND Category = 'Visibility.%1'").arg(m_form)),
              QStringLiteral("0"));
    // The administrator's all-users context row replaces every user's.
    const auto admin = store(m_admin, companies(), 2, ctx);
    EXPECT_TRUE(admin->mayWriteForAll());
    // The loop above left the clerk a row of his own for this context. Writing for all users
    // removes it, which the two counts show: one row without a user, none with one.
    admin->setAllUsersFeatures(text);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE Category = 'Visibility.%1' AND IDQELUser IS NULL").arg(m_form)),
              QStringLiteral("1"));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE Category = 'Visibility.%1' AND IDQELUser IS NOT NULL").arg(m_form)),
              QStringLiteral("0"));
    // The form's all-users row has no user and survives the clearing of users' rows.
    const auto formLevel = store(m_admin, companies(false), 4);
    // Mode 4 without a shortcut writes to the form's row in the other table, so it does not touch
    // the option row just checked.
    formLevel->setAllUsersFeatures(text);
    EXPECT_EQ(raw(QStringLiteral("SELECT Comments FROM QELUDefault WHERE IDQELForms = %1 AND IDQELUser IS NULL").arg(m_form)), text);
    // The clerk had text here from the mode 4 case above. It has to go, or his own defaults would
    // go on hiding the new common ones.
    EXPECT_EQ(raw(QStringLiteral("SELECT Comments FROM QELUDefault WHERE IDQELForms = %1 AND IDQELUser = %2").arg(m_form).arg(m_clerkId)),
              QString());
    // The common row was the last one left for this context, so the table must have none for it
    // afterwards.
    admin->restoreAllUsersFeatures();
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE Category = 'Visibility.%1'").arg(m_form)), QStringLiteral("0"));
}

// Defaults kept for the form (the all-users row and the user's own row of
// the form, written in modes 3 and 4) are read when the form opens through
// its shortcut; the user's row only for him.
TEST_P(FormPropsTest, FormLevelFeatureDefaultsAreReadWhenTheFormOpens)
{
    ASSERT_NE(m_shortcut, 0);
    // Shortcuts become descriptors as the program makes them.
    installDocumentModel();
    // The store without a shortcut and in mode 4 puts this on the form, for all users. It hides
    // the section as a whole, while the clerk's own text sets a single field of it.
    store(m_admin, companies(false), 4)->setAllUsersFeatures(QStringLiteral("[Head]\r\n*=H\r\n"));
    store(m_clerk, companies(), 4)->setUserFeatures(QStringLiteral("[Head]\r\nCode=E\r\n"));
    // Opens the shortcut through the session, as a user would, and reads one value from the
    // section Head. Each step may come to nothing (no descriptor, no section, no entry), and then
    // the result is an empty text instead of a crash.
    const auto valueOf = [](const DataGlobalsPtr& session, int32_t shortcut, const char* key) {
        const auto info = std::dynamic_pointer_cast<FormInfo>(session->GetShortcutOB(shortcut));
        const SectionNodePtr head = info ? info->Features()->find(QStringLiteral("Head")) : nullptr;
        // "*" is the section's own value.
        const SectionNodePtr entry = head && QLatin1String(key) == QLatin1String("*")
                                         ? head
                                         : head ? head->Children()->find(QLatin1String(key)) : nullptr;
        return entry ? entry->Value().toText() : QString();
    };
    // The two sources are merged: the clerk gets the common "*" and his own "Code". The
    // administrator gets only the first, so a user's row does not leak to others.
    EXPECT_EQ(valueOf(m_clerk, m_shortcut, "*"), QStringLiteral("H"));
    EXPECT_EQ(valueOf(m_clerk, m_shortcut, "Code"), QStringLiteral("E"));
    EXPECT_EQ(valueOf(m_admin, m_shortcut, "*"), QStringLiteral("H"));
    EXPECT_EQ(valueOf(m_admin, m_shortcut, "Code"), QString());
}

// --- the dialog ----------------------------------------------------------------------------------------

QStringList tabTexts(const FormPropsDialog& d)
{
    QStringList out;
    for (int i = 0; i < d.tabs()->count(); ++i)
        out << d.tabs()->tabText(i);
    return out;
}

TEST_P(FormPropsTest, TheModesChooseTheTabsAndThePageShownFirst)
{
    ASSERT_NE(m_shortcut, 0);
    // The captions compared below are the English ones, which language 3 gives.
    UIStrings::setUILanguage(3);
    const QStringList all{QStringLiteral("Filter"), QStringLiteral("Order"), QStringLiteral("Features"), QStringLiteral("Report")};
    struct Case {
        int mode;
        bool created;
        QStringList tabs;
        int current;
        // What the dialog reports as its mode afterwards, which is not always the mode asked for.
        int stored;
    };
    // Modes 2 and 3 show the features alone. Mode 5 is mode 1 opened at the third tab, so it
    // reports 1. Modes 6 and -1 do not exist: create gives false, there are no tabs, the current
    // index is -1 as in any empty tab widget, and the mode stays 1.
    const Case cases[] = {
        {0, true, all, 0, 0}, {1, true, all, 0, 1}, {2, true, {QStringLiteral("Features")}, 0, 2},
        {3, true, {QStringLiteral("Features")}, 0, 3}, {4, true, all, 0, 4}, {5, true, all, 2, 1},
        {6, false, {}, -1, 1}, {-1, false, {}, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new dialog for each case, as create builds the tabs and must start from none.
        FormPropsDialog d(store(m_admin, companies(), c.mode), nullptr);
        EXPECT_EQ(d.create(c.mode, QStringLiteral("MD.1")), c.created);
        EXPECT_EQ(tabTexts(d), c.tabs);
        EXPECT_EQ(d.tabs()->currentIndex(), c.current);
        EXPECT_EQ(d.mode(), c.stored);
    }
    // Mode 4 offers no default; the shortcut buttons are offered to the administrator only.
    FormPropsDialog limited(store(m_admin, companies(), 4), nullptr);
    limited.create(4, QString());
    limited.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&limited));
    // The button is still there but disabled, because in mode 4 there is no default to set.
    EXPECT_FALSE(limited.filterPage()->defaultButton()->isEnabled());
    FormPropsDialog clerks(store(m_clerk, companies(), 1), nullptr);
    clerks.create(1, QString());
    clerks.show();
    // Brought to the front first: the pages behind it are hidden by the tab widget, and a button
    // on them would count as not visible for any user.
    clerks.tabs()->setCurrentIndex(2);
    // isVisibleTo asks whether the button itself was hidden, as seen from the dialog, so the
    // answer does not depend on the window being exposed yet.
    EXPECT_FALSE(clerks.featuresPage()->setForAllButton()->isVisibleTo(&clerks));
    FormPropsDialog admins(store(m_admin, companies(), 1), nullptr);
    admins.create(1, QString());
    admins.show();
    admins.tabs()->setCurrentIndex(2);
    EXPECT_TRUE(admins.featuresPage()->setForAllButton()->isVisibleTo(&admins));
}

TEST_P(FormPropsTest, TypedTermsHoldOkBackUntilCheckedAndOkReportsWhatChanged)
{
    ASSERT_NE(m_shortcut, 0);
    UIStrings::setUILanguage(3);
    // Saved by the administrator and chosen by the clerk further down, as saved orders can be used
    // by others.
    const int32_t byName = store(m_admin, companies())->save(QStringLiteral("By name"), QStringLiteral("Name DESC"), Kind::Order, 0);
    // Kept here because OK writes its result into this descriptor and nowhere else the test could
    // look.
    const FormInfoPtr info = companies();
    FormPropsDialog d(store(m_clerk, info), nullptr);
    d.create(1, QString());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    design::FilterPage* filter = d.filterPage();
    filter->termsBox()->setFocus();
    QTest::keyClicks(filter->termsBox(), QStringLiteral("Colour = 'red'"));
    // While there are unchecked terms the user can neither confirm nor change the tab, so they
    // cannot be left behind on a page out of sight.
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_FALSE(d.tabs()->tabBar()->isEnabled());
    ASSERT_TRUE(filter->checkButton()->isVisible());
    QTest::mouseClick(filter->checkButton(), Qt::LeftButton);
    // Pressing the check is not enough; the server has to accept the terms before OK comes back.
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_TRUE(filter->faultLabel()->isVisible());
    EXPECT_TRUE(filter->faultLabel()->text().contains(QStringLiteral("Colour")));
    // The text is typed anew over the old one, so it counts as unchecked again and needs its own
    // check.
    filter->termsBox()->selectAll();
    QTest::keyClicks(filter->termsBox(), QStringLiteral("Code = 'A'"));
    QTest::mouseClick(filter->checkButton(), Qt::LeftButton);
    EXPECT_TRUE(d.okButton()->isEnabled());
    EXPECT_FALSE(filter->faultLabel()->isVisible());
    // The order page: a saved order chosen.
    d.tabs()->setCurrentIndex(1);
    design::FilterPage* order = d.orderPage();
    // Looked up by the ID kept with the item and not by position, since the list may hold other
    // entries.
    order->savedList()->setCurrentIndex(order->savedList()->findData(byName));
    // Choosing in the list alone changes nothing; the button brings the saved terms into the box.
    QTest::mouseClick(order->selectButton(), Qt::LeftButton);
    EXPECT_EQ(order->termsBox()->toPlainText(), QStringLiteral("Name DESC"));
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_TRUE(d.result());
    // One flag for each page that changed, so the caller knows what to apply.
    EXPECT_EQ(d.flags(), wincmd::formprops::Filter | wincmd::formprops::Order);
    EXPECT_EQ(info->RTFilter, QStringLiteral("Code = 'A'"));
    // Typed terms have no saved entry, so the ID is 0 and only the text counts. The order came
    // from the saved list and therefore has its ID as well.
    EXPECT_EQ(info->RTFilterID, 0);
    EXPECT_EQ(info->RTOrder, QStringLiteral("Name DESC"));
    EXPECT_EQ(info->RTOrderID, byName);

    // Nothing changed: no result, no flags.
    FormPropsDialog unchanged(store(m_clerk, companies()), nullptr);
    unchanged.create(1, QString());
    unchanged.show();
    QTest::mouseClick(unchanged.okButton(), Qt::LeftButton);
    // OK without a change reports like a cancel, which saves the caller from reading the data
    // again for nothing.
    EXPECT_FALSE(unchanged.result());
    EXPECT_EQ(unchanged.flags(), 0);
}

TEST_P(FormPropsTest, SavingFromThePageAsksBeforeOverwritingAndTellsARefusal)
{
    ASSERT_NE(m_shortcut, 0);
    UIStrings::setUILanguage(3);
    const int32_t shared = store(m_admin, companies())->save(QStringLiteral("Shared"), QStringLiteral("Code = 'A'"), Kind::Filter, 0);
    FormPropsDialog d(store(m_clerk, companies()), nullptr);
    d.create(1, QString());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    design::FilterPage* filter = d.filterPage();
    QTest::keyClicks(filter->nameBox(), QStringLiteral("Shared"));
    QTest::keyClicks(filter->termsBox(), QStringLiteral("Code = 'B'"));
    // Saving is offered only for terms that have been checked, so this click has to come before
    // the save.
    QTest::mouseClick(filter->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(filter->saveButton()->isEnabled());
    // Clears what came up earlier, so that the texts below belong to this one click.
    m_prompts.clear();
    QTest::mouseClick(filter->saveButton(), Qt::LeftButton);
    // Asked to overwrite, then refused by the server: the administrator's filter stays.
    ASSERT_FALSE(m_prompts.isEmpty());
    // The question whether to overwrite is answered with the default 6, and the save goes ahead.
    // The server's refusal comes after it, so it is the last text.
    EXPECT_TRUE(m_prompts.last().contains(QStringLiteral("no permission"))) << m_prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(raw(QStringLiteral("SELECT Terms FROM GRFilter WHERE ID = %1").arg(shared)), QStringLiteral("Code = 'A'"));
    // Under a new name it is his own.
    filter->nameBox()->selectAll();
    QTest::keyClicks(filter->nameBox(), QStringLiteral("Mine"));
    QTest::mouseClick(filter->saveButton(), Qt::LeftButton);
    // The new name belongs to no entry, so the page adds one and keeps its ID. The earlier terms
    // are still valid and need no second check.
    EXPECT_NE(filter->id(), 0);
    EXPECT_EQ(raw(QStringLiteral("SELECT IDQELUser FROM GRFilter WHERE Name = 'Mine'")).toInt(), m_clerkId);
    // The list is brought up to date at once, so the new filter can be chosen without opening the
    // dialog again.
    EXPECT_GE(filter->savedList()->findText(QStringLiteral("Mine")), 0);
}

// --- the features page ---------------------------------------------------------------------------------

// Sections Head and U_Extra in use (an entry of each kind in Head), one
// section not in use.
SectionTreePtr features()
{
    SectionTreePtr t = SectionTree::create();
    t->AddText(QStringLiteral("[Head]\r\nCode=E\r\nIDGRCountry.Code (filter)=7\r\nComments (memo)=\r\nName=\r\n"
                              "[U_Extra]\r\nU_Colour=\r\n[Unused]\r\n*=H\r\n"),
               true);
    for (const SectionNodePtr& s : t->nodes()) {
        // The page shows only what the form uses. A section known from stored text but not in use
        // has to be in the tree for the test to see it left out.
        s->setUsed(s->Key() != QLatin1String("Unused"));
        for (const SectionNodePtr& e : s->Children()->nodes()) {
            e->setUsed(true);
            // The mark at the end of the key tells the kind of the entry, and the page offers
            // different choices for each kind. Plain fields keep the kind they have.
            if (e->Key().endsWith(QLatin1String("(filter)")))
                e->setKind(QStringLiteral("filter"));
            else if (e->Key().endsWith(QLatin1String("(memo)")))
                e->setKind(QStringLiteral("memo"));
        }
    }
    return t;
}

TEST(FeaturesPage, RowsDefaultsTextAndApply)
{
    UIStrings::InitUIStrings();
    // Run for both sorts of form, because the default of a section that the user added depends on
    // it.
    for (const bool document : {false, true}) {
        SCOPED_TRACE(document ? "document form" : "list form");
        design::FeaturesPage page;
        page.setDocument(document);
        QStringList asked;
        // Plays the host: the page asks for the filters that fit a link and gets their names and
        // IDs back through the reference. The entry stored with 7 is therefore shown as "Estonia".
        QObject::connect(&page, &design::FeaturesPage::getFilterList,
                         [&](const QString& expr, std::vector<std::pair<QString, int32_t>>& filters) {
                             asked << expr;
                             filters = {{QStringLiteral("Estonia"), 7}, {QStringLiteral("Finland"), 8}};
                         });
        const SectionTreePtr items = features();
        page.setItems(items, QStringLiteral("Head"));
        // The cell's section is opened with its filter lists; the unused one is not shown.
        EXPECT_EQ(page.tree()->topLevelItemCount(), 2);
        // The mark "(filter)" is cut off before asking, and the question is put once although the
        // page has other rows.
        EXPECT_EQ(asked, QStringList{QStringLiteral("IDGRCountry.Code")});
        EXPECT_EQ(page.valueBox(QStringLiteral("Head.IDGRCountry.Code (filter)"))->currentText(), QStringLiteral("Estonia"));
        // An empty stored value shows as its default, V, for a plain field. A memo has no such
        // default and stays empty.
        EXPECT_EQ(page.valueBox(QStringLiteral("Head.Name"))->currentData().toString(), QStringLiteral("V"));
        EXPECT_EQ(page.valueBox(QStringLiteral("Head.Comments (memo)"))->currentData().toString(), QString());
        // This is the one row whose default differs between the two forms: H in a document, V in a
        // list.
        EXPECT_EQ(page.valueBox(QStringLiteral("U_Extra.*"))->currentData().toString(),
                  document ? QStringLiteral("H") : QStringLiteral("V"));
        EXPECT_EQ(page.valueBox(QStringLiteral("Head.*"))->currentData().toString(), QStringLiteral("V"));
        // Filling in defaults is not a change. Otherwise merely opening the page would make the
        // dialog store something.
        EXPECT_FALSE(page.changed());
        QComboBox* code = page.valueBox(QStringLiteral("Head.Code"));
        code->setCurrentIndex(code->findData(QStringLiteral("RS")));
        EXPECT_TRUE(page.changed());
        const QString text = page.source();
        // The section's own value comes first as "*", then the entries in the order of the tree.
        // The default V is written out for the section and for Name, while the memo, which has no
        // value, is left out.
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Head]\r\n*=V\r\nCode=RS\r\nIDGRCountry.Code (filter)=7\r\nName=V\r\n")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Comments (memo)")));
        // Up to here the choice lived on the page only. apply writes it into the tree the page was
        // given, which the test still holds.
        page.apply();
        EXPECT_EQ(items->find(QStringLiteral("Head"))->Children()->find(QStringLiteral("Code"))->Value().toText(),
                  QStringLiteral("RS"));
    }
}

// The sections and their keys are shown as a person reads them, in the
// user's language: never "Head", "Head.*" or "IDGRCountry.Code (filter)".
TEST(FeaturesPage, RowsShowCaptionsInTheUsersLanguage)
{
    UIStrings::InitUIStrings();
    // The language is global, and this test has no fixture to put it back.
    const int before = UIStrings::UILanguage();
    struct Case {
        int language;
        // The fourth text is left empty on purpose. The caption of the filter's row is made of
        // several parts and is examined by its own rules below.
        QStringList head;   // the section, then its rows in order; the filter row's mark
        const char* filter;
    } cases[] = {
        {lang::English, {"Header", "all fields", "Code", "", "Comments (memo)", "Name"}, "(filter)"},
        {lang::Estonian, {"Päis", "kõik väljad", "Kood", "", "Märkused (memo)", "Nimetus"}, "(filter)"},
        {lang::Latvian, {"Galvene", "visi lauki", "Kods", "", "Piezīmes (memo)", "Nosaukums"}, "(filtrs)"},
        {lang::Finnish, {"Otsikko", "kaikki kentät", "Koodi", "", "Huomautukset (muistio)", "Nimi"}, "(suodatin)"},
    };
    for (const Case& c : cases) {
        UIStrings::setUILanguage(c.language);
        design::FeaturesPage page;
        page.setItems(features(), QStringLiteral("Head"));
        QTreeWidgetItem* head = nullptr;
        // Searched by the caption it should have, so a header shown under its key or in another
        // language is not found and the test stops there.
        for (int i = 0; i < page.tree()->topLevelItemCount(); ++i)
            if (page.tree()->topLevelItem(i)->text(0) == c.head.first())
                head = page.tree()->topLevelItem(i);
        ASSERT_TRUE(head) << c.language;
        QStringList shown{head->text(0)};
        for (int i = 0; i < head->childCount(); ++i)
            shown << head->child(i)->text(0);
        // Has to stop the test if the numbers differ, as the lines below read the fourth element.
        ASSERT_EQ(shown.size(), c.head.size()) << c.language;
        // The filter's row: its link's caption and its mark, no path.
        const QString filter = shown[3];
        // The mark is translated too, unlike the one in the stored key, which is "(filter)" in
        // each language.
        EXPECT_TRUE(filter.endsWith(QString::fromUtf8(c.filter))) << filter.toStdString();
        EXPECT_TRUE(filter.contains(QStringLiteral(" > ")) && !filter.contains(QLatin1Char('.'))
                    && !filter.contains(QStringLiteral("IDGR")))
            << filter.toStdString();
        // Emptied to match the gap in the expected list, so that the other rows can be compared in
        // one step.
        shown[3].clear();
        EXPECT_EQ(shown, c.head) << c.language;
    }
    UIStrings::setUILanguage(before);
}

// --- the shortcut properties dialog ----------------------------------------------------------------

design::ShortcutPropsDialog::Request shortcutRequest(const DataGlobalsPtr& session, int32_t shortcut, bool isNew,
                                                     bool locked = false)
{
    design::ShortcutPropsDialog::Request r;
    // The connection is the one of the given session, so the dialog reads and writes with that
    // user's rights. The tests rely on it when they open the same shortcut as the clerk and as the
    // administrator.
    r.connection = session->Server()->Connection();
    r.shortcutId = shortcut;
    // For a new shortcut the ID is only the model to copy from, and saving adds a row; otherwise
    // it is the row to be changed.
    r.isNew = isNew;
    r.locked = locked;
    return r;
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST_P(FormPropsTest, ANewShortcutTakesItsFormsTypesAndTheSavedEntriesOfTheFormsType)
{
    ASSERT_NE(m_shortcut, 0);
    UIStrings::setUILanguage(3);
    // Belongs to the companies' type, so it must be offered for that form and vanish when a form
    // of another type is chosen.
    const int32_t filter = store(m_admin, companies())->save(QStringLiteral("A only"), QStringLiteral("Code = 'A'"), Kind::Filter, 0);
    // The two forms allow different types: 3, which the companies' form has, offers List and
    // Document; 6 offers Document and Multi-page Document. Document is the one they share.
    rawExec(m_db, QStringLiteral("INSERT INTO QELForms (Name, QelID, Type, QELIndex) VALUES ('Invoices', 'SDInvoice', 6, 'QELINVOICE')"));
    design::ShortcutPropsDialog d(shortcutRequest(m_admin, m_shortcut, true));
    d.loadObjects();
    EXPECT_TRUE(m_prompts.isEmpty()) << m_prompts.join(QLatin1Char('|')).toStdString();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The model's form and type; the name waits for one of the user's.
    EXPECT_EQ(d.nameBox()->text(), QStringLiteral("(New)"));
    // The name "(New)" is only a placeholder and is not accepted as a name, so OK waits until the
    // user has typed one.
    EXPECT_FALSE(d.okButton()->isEnabled());
    EXPECT_EQ(itemTexts(d.forms()), (QStringList{QStringLiteral("COMPANIES"), QStringLiteral("Invoices")}));
    EXPECT_EQ(d.forms()->currentText(), QStringLiteral("COMPANIES"));
    EXPECT_EQ(itemTexts(d.types()), (QStringList{QStringLiteral("List"), QStringLiteral("Document")}));
    // The empty entry in front stands for no filter.
    EXPECT_EQ(itemTexts(d.filters()), (QStringList{QString(), QStringLiteral("A only")}));
    d.nameBox()->selectAll();
    QTest::keyClicks(d.nameBox(), QStringLiteral("My companies"));
    EXPECT_TRUE(d.okButton()->isEnabled());
    d.filters()->setCurrentIndex(1);
    ASSERT_TRUE(d.saveShortcut());
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRFilter FROM QELShortcut WHERE Name = 'My companies'")).toInt(), filter);
    // The type was never touched in the dialog, so 1 has come from the model.
    EXPECT_EQ(raw(QStringLiteral("SELECT Type FROM QELShortcut WHERE Name = 'My companies'")).toInt(), 1);

    // A form that allows only documents moves the type on and offers the default data.
    d.forms()->setCurrentIndex(d.forms()->findText(QStringLiteral("Invoices")));
    d.forms()->setCurrentIndex(d.forms()->findText(QStringLiteral("Invoices")));
    // QComboBox sends activated only when the user chooses, not from setCurrentIndex, so the
    // signal is sent by hand to make the dialog follow the new form.
    Q_EMIT d.forms()->activated(d.forms()->currentIndex());
    EXPECT_EQ(itemTexts(d.types()), (QStringList{QStringLiteral("Document"), QStringLiteral("Multi-page Document")}));
    // List is not among the types of the new form, so the old choice cannot stay and the first
    // allowed one takes its place.
    EXPECT_EQ(d.types()->currentText(), QStringLiteral("Document"));
    EXPECT_TRUE(d.defaultData()->isEnabled());
    EXPECT_EQ(itemTexts(d.filters()), QStringList{QString()});
}

TEST_P(FormPropsTest, ViewingAShortcutWritesNothingAndSavingFollowsTheFolderRights)
{
    ASSERT_NE(m_shortcut, 0);
    UIStrings::setUILanguage(3);
    // A reference to a filter nobody can list (another type's).
    const int32_t other = store(m_admin, companies())->save(QStringLiteral("Elsewhere"), QStringLiteral("1=1"), Kind::Filter, 0);
    // Moves the filter to another type behind the dialog's back. The shortcut still refers to it,
    // but a list made for the companies' type no longer has it.
    rawExec(m_db, QStringLiteral("UPDATE GRFilter SET QELType = 'SDInvoice' WHERE ID = %1").arg(other));
    rawExec(m_db, QStringLiteral("UPDATE QELShortcut SET IDGRFilter = %1 WHERE ID = %2").arg(other).arg(m_shortcut));
    {
        design::ShortcutPropsDialog view(shortcutRequest(m_clerk, m_shortcut, false, true));
        view.loadObjects();
        // The reference is shown under a placeholder and not as an empty entry, which would look
        // like no filter and be saved as such.
        EXPECT_EQ(view.filters()->currentText(), QStringLiteral("(not visible)"));
        EXPECT_FALSE(view.okButton()->isEnabled());
        EXPECT_FALSE(view.filters()->isEnabled());
        // Refused by the method itself and not only by the disabled button, so a call from
        // elsewhere writes nothing either.
        EXPECT_FALSE(view.saveShortcut());
    }
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRFilter FROM QELShortcut WHERE ID = %1").arg(m_shortcut)).toInt(), other);
    // The clerk has no rights in the folder: the server refuses, he is told, nothing changes.
    design::ShortcutPropsDialog edit(shortcutRequest(m_clerk, m_shortcut, false));
    edit.loadObjects();
    // The empty entry: this edit would remove the filter if it were let through.
    edit.filters()->setCurrentIndex(0);
    m_prompts.clear();
    EXPECT_FALSE(edit.saveShortcut());
    // Exactly one text: the clerk is told of the refusal once, and no question comes before it.
    EXPECT_EQ(m_prompts.size(), 1);
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRFilter FROM QELShortcut WHERE ID = %1").arg(m_shortcut)).toInt(), other);
    // With the properties right in the folder he may.
    exec(m_admin, QStringLiteral("INSERT INTO QELUTrees (IDQELUser, IDQELTree, SetPrperty) VALUES (%1, 0, True)").arg(m_clerkId));
    // A new logon after the right was given, so that this session starts with it.
    DataGlobalsPtr again = logon(m_db, QStringLiteral("Clerk"), QStringLiteral("pw"));
    design::ShortcutPropsDialog allowed(shortcutRequest(again, m_shortcut, false));
    allowed.loadObjects();
    allowed.filters()->setCurrentIndex(0);
    EXPECT_TRUE(allowed.saveShortcut());
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRFilter FROM QELShortcut WHERE ID = %1").arg(m_shortcut)).toInt(), 0);
}

// A shortcut and its form stored with Estonian names read in the user's
// language; saving the shortcut keeps its stored names.
TEST_P(FormPropsTest, AShortcutAndItsFormReadInTheUsersLanguage)
{
    const int before = UIStrings::UILanguage();
    // The first name is the Estonian one and the other languages have columns of their own. The
    // shortcut below keeps its names differently, as lines in one column that begin with the
    // number of the language.
    rawExec(m_db, QStringLiteral("INSERT INTO QELForms (Name, Name_ENG, Name_LAT, Name_FIN, QelID, Type, QELIndex) "
                                 "VALUES ('Müügiarved', 'Sales invoices', 'Pārdošanas rēķini', 'Myyntilaskut', "
                                 "'SDInvoice', 1, 'QELSDInvoiceList')"));
    const int form = rawValue(m_db, QStringLiteral("SELECT MAX(ID) FROM QELForms")).toInt();
    // The captions of the other languages as the template stores them, one a line.
    rawExec(m_db, QStringLiteral("INSERT INTO QELShortcut (Name, LCNames, Type, IDQELForms, IDQELTree) VALUES "
                                 "('Müügiarved', '_3=Sales invoices\r\n_6=Pārdošanas rēķini\r\n_8=Myyntilaskut', 1, %1, 0)")
                      .arg(form));
    const int shortcut = rawValue(m_db, QStringLiteral("SELECT MAX(ID) FROM QELShortcut")).toInt();
    const struct {
        int language;
        const char* name;
    } cases[] = {{lang::English, "Sales invoices"},
                 {lang::Estonian, "Müügiarved"},
                 {lang::Latvian, "Pārdošanas rēķini"},
                 {lang::Finnish, "Myyntilaskut"}};
    for (const auto& c : cases) {
        UIStrings::setUILanguage(c.language);
        // A new dialog for each language, since the texts are read when it is loaded.
        design::ShortcutPropsDialog d(shortcutRequest(m_admin, shortcut, false));
        d.loadObjects();
        EXPECT_EQ(d.nameBox()->text(), QString::fromUtf8(c.name)) << c.language;
        EXPECT_EQ(d.forms()->currentText(), QString::fromUtf8(c.name)) << c.language;
        EXPECT_TRUE(itemTexts(d.forms()).contains(QString::fromUtf8(c.name))) << c.language;
        // Saves with the translated name in the box, once in each language. If the dialog took
        // that for a new name, the stored one would be overwritten here.
        ASSERT_TRUE(d.saveShortcut()) << c.language;
    }
    UIStrings::setUILanguage(before);
    // Still the Estonian name after four saves, three of them made while another name was shown.
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM QELShortcut WHERE ID = %1").arg(shortcut)), QStringLiteral("Müügiarved"));
}

QEL_DATA_BACKENDS(FormPropsTest);

// --- look ---------------------------------------------------------------------------------------------------

class FormPropsLook : public qeltest::look::LookOf<FormPropsFixture<datatest::DataTest>> {};

TEST_P(FormPropsLook, EveryPageOfTheDialog)
{
    ASSERT_NE(m_shortcut, 0);
    const FormInfoPtr info = companies();
    // The features are put into the descriptor by hand, since no form is open here that could fill
    // them.
    info->RTFeatures = SectionTree::create();
    info->RTFeatures->AddText(QStringLiteral("[Head]\r\n*=V\r\nCode=E\r\nIDGRCountry.Code (filter)=0\r\nComments (memo)=F\r\n"), false);
    for (const SectionNodePtr& s : info->RTFeatures->nodes()) {
        // Without the marks for use and kind the features page would have no rows to show, or only
        // plain ones.
        s->setUsed(true);
        for (const SectionNodePtr& e : s->Children()->nodes()) {
            e->setUsed(true);
            if (e->Key().endsWith(QStringLiteral("(filter)")))
                e->setKind(QStringLiteral("filter"));
            else if (e->Key().endsWith(QStringLiteral("(memo)")))
                e->setKind(QStringLiteral("memo"));
        }
    }
    FormPropsDialog d(store(m_admin, info), nullptr);
    d.create(1, QString());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // In the order of the tabs in mode 1, as the loop uses one number for both.
    const char* names[] = {"formprops-filter", "formprops-order", "formprops-features", "formprops-report"};
    for (int page = 0; page < 4; ++page) {
        d.tabs()->setCurrentIndex(page);
        // Entries under a closed section would not be in the picture.
        if (page == 2)
            d.featuresPage()->tree()->expandAll();
        look(&d, names[page]);
    }
}

TEST_P(FormPropsLook, TheShortcutProperties)
{
    ASSERT_NE(m_shortcut, 0);
    // Filled in by hand and not with shortcutRequest: isNew and locked keep the values they have
    // by default.
    design::ShortcutPropsDialog::Request r;
    r.connection = m_admin->Server()->Connection();
    r.shortcutId = m_shortcut;
    design::ShortcutPropsDialog d(r);
    d.loadObjects();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    look(&d, "shortcut-properties");
}
QEL_LOOK_TEST_SUITE(FormPropsLook);

}  // namespace
