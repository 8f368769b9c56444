// The object-rights page writes: a click in a box is stored at once, merged
// into the stored bits over the box list's mask, audited, and in force at
// once (on PostgreSQL for a login past the suite too); refusals of the data
// server leave what is stored; a row filter is checked by the server before
// it is stored and is in force only when its box is ticked.
#include "rights_page_fixture.h"

#include "admin/rights/filter_state.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "qstring_print.h"
#include "shared/commands.h"
#include "shared/msgbox.h"
#include "pg_cluster.h"
#include "pg_server.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <libpq-fe.h>

using namespace qel;
using namespace qel::admin;
using dstest::rawExec;
using dstest::rawRows;

TEST(RightsFilterControls, TheButtonAndTheActiveBoxFollowTheText)
{
    struct Case {
        const char* text;
        const char* saved;
        bool savedActive;
        FilterControls want;
    } const cases[] = {
        // The stored text, in any case and with blanks around it: nothing to do.
        {"Code > 'A'", "Code > 'A'", true, {filtertext::Check, false, true, true}},
        {"  code > 'a' ", "Code > 'A'", false, {filtertext::Check, false, false, true}},
        // Emptied: it can be stored as no filter, which is never in force.
        {"  ", "Code > 'A'", true, {filtertext::Save, true, false, false}},
        // A new text: it must be checked; the box waits for it.
        {"Code > 'B'", "Code > 'A'", true, {filtertext::Check, true, true, false}},
        {"Code > 'B'", "", false, {filtertext::Check, true, false, false}},
        // No filter stored and none typed.
        {"", "", false, {filtertext::Check, false, false, false}},
    };
    for (const Case& c : cases) {
        const FilterControls got = filterControls(QString::fromUtf8(c.text), QString::fromUtf8(c.saved), c.savedActive);
        EXPECT_EQ(got.buttonText, c.want.buttonText) << c.text;
        EXPECT_EQ(got.buttonEnabled, c.want.buttonEnabled) << c.text;
        EXPECT_EQ(got.activeChecked, c.want.activeChecked) << c.text;
        EXPECT_EQ(got.activeEnabled, c.want.activeEnabled) << c.text;
    }
}

namespace admintest {

class RightsWriteTest : public RightsPageTest {
protected:
    enum class Column { Grant, Deny, Audit };

    QCheckBox* box(Column column, int position)
    {
        PermissionList* list = column == Column::Audit ? page->auditing() : page->rights();
        PermissionRow* row = list->row(position);
        if (!row)
            return nullptr;
        return column == Column::Grant || column == Column::Audit ? row->grantBox() : row->denyBox();
    }
    // A click where a user clicks: the middle of a button or a text box,
    // the box of a check box.
    void click(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        QPoint at(w->width() / 2, w->height() / 2);
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(check);
            at = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check).center();
        }
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }
    void typeFilter(const QString& text)
    {
        QLineEdit* e = page->filterBox();
        click(e);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        ASSERT_EQ(e->text(), text);
    }
    QString clerkRow(const QString& columns)
    {
        return rawRows(db, QStringLiteral("SELECT %1 FROM QELUrights WHERE IDQELUser = %2 AND Category = 'REGISTER' "
                                          "AND ObjectName = 'GRCompany'")
                               .arg(columns)
                               .arg(clerkId));
    }
    int logEntries(const QString& type)
    {
        return rawRows(db, QStringLiteral("SELECT COUNT(*) FROM QELLog WHERE QELType = '%1'").arg(type)).toInt();
    }
    QString allUsers() const { return adminText(331); }
};

class RightsRefusedTest : public RightsWriteTest {
protected:
    RightsRefusedTest()
    {
        openAs = QStringLiteral("clerk");
        openPassword = QStringLiteral("pw");
    }
    void prepare() override
    {
        RightsWriteTest::prepare();
        // What the server does not let him read is told when the page loads.
        loadAnswers = std::make_unique<ScriptedAnswers>();
        loadAnswers->answer({answer::OK, answer::OK, answer::OK, answer::OK});
    }
    void TearDown() override
    {
        page.reset();
        loadAnswers.reset();
        RightsWriteTest::TearDown();
    }
    std::unique_ptr<ScriptedAnswers> loadAnswers;
};

}  // namespace admintest
using namespace admintest;

// Each click writes the one row it is about (a user's row: Allow and Deny;
// the all-users row: Allow; auditing on the all-users row; the privileges of
// a user on the user, of all users on their "Privileges" row). Bits outside
// the list's mask keep their stored value (the fixture stored 65536 and
// 131072 beside the clerk's rights and 1 beside the auditing).
TEST_P(RightsWriteTest, ClicksAreStoredAtOnceInEveryCategory)
{
    rawExec(db, QStringLiteral("UPDATE QELUrights SET Granted = Granted + 65536, Denied = Denied + 131072 "
                               "WHERE IDQELUser = %1").arg(clerkId));
    rawExec(db, QStringLiteral("UPDATE QELUrights SET Auditing = Auditing + 1 WHERE IDQELUser IS NULL"));
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    page->LoadContents();

    struct Case {
        const char* user;   // "" for all users
        const char* node;
        Column column;
        int position;
        const char* stored;   // a query of what is stored
        const char* want;
        const char* logType;
        bool inForce;         // the row's Active box afterwards
    } const cases[] = {
        // Deny clears the clerk's Allow of the same right; both columns in one row.
        {"clerk", "GRCompany", Column::Deny, 2,
         "SELECT Granted, Denied FROM QELUrights WHERE IDQELUser = #C AND ObjectName = 'GRCompany'", "65544:131078",
         "QELUrights", false},
        // A new all-users row of a document: no user, Allow only.
        {"", "SDInvoice", Column::Grant, 9,
         "SELECT IDQELUser, Granted, Denied FROM QELUrights WHERE Category = 'DOCUMENT' AND ObjectName = 'SDInvoice'",
         ":256:0", "QELUrights", true},
        {"", "GRCompany", Column::Grant, 3,
         "SELECT Granted, Denied FROM QELUrights WHERE IDQELUser IS NULL AND ObjectName = 'GRCompany'", "6:0",
         "QELUrights", true},
        // A category as a whole.
        {"clerk", "XTABLES", Column::Grant, 2,
         "SELECT ObjectName, Granted, Denied FROM QELUrights WHERE IDQELUser = #C AND Category = 'XTABLES'", ":2:0",
         "QELUrights", true},
        {"clerk", "BREPORTS", Column::Grant, 2,
         "SELECT ObjectName, Granted, Denied FROM QELUrights WHERE IDQELUser = #C AND Category = 'BREPORTS'", ":2:0",
         "QELUrights", true},
        // Auditing of prints beside the stored changes.
        {"", "GRCompany", Column::Audit, 8,
         "SELECT Auditing FROM QELUrights WHERE IDQELUser IS NULL AND ObjectName = 'GRCompany'", "133", "QELUrights",
         true},
        // Under a chosen user the logging is still that of all users, as its frame says.
        {"clerk", "GRCompany", Column::Audit, 8,
         "SELECT Auditing FROM QELUrights WHERE IDQELUser IS NULL AND ObjectName = 'GRCompany'", "5", "QELUrights",
         false},
        // Privileges: the user's own, then those of all users.
        {"clerk", "PRIVILEGES", Column::Grant, 2, "SELECT Granted FROM QELUser WHERE ID = #C", "7", "QELUser", true},
        {"", "PRIVILEGES", Column::Grant, 3,
         "SELECT IDQELUser, Category, ObjectName, Granted FROM QELUrights WHERE Category = 'Privileges'",
         ":Privileges::4", "QELUrights", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.node + " " + std::to_string(c.position));
        chooseUser(*c.user ? QString::fromUtf8(c.user) : allUsers());
        chooseNode(QString::fromUtf8(c.node));
        const int logged = logEntries(QString::fromUtf8(c.logType));
        QCheckBox* b = box(c.column, c.position);
        ASSERT_NE(b, nullptr);
        const bool was = b->isChecked();
        click(b);
        EXPECT_EQ(b->isChecked(), !was);
        EXPECT_EQ(rawRows(db, QString::fromUtf8(c.stored).replace(QStringLiteral("#C"), QString::number(clerkId))),
                  QString::fromUtf8(c.want));
        EXPECT_EQ(logEntries(QString::fromUtf8(c.logType)), logged + 1);
        PermissionList* list = c.column == Column::Audit ? page->auditing() : page->rights();
        EXPECT_EQ(list->row(c.position)->active(), c.inForce);
        if (c.column == Column::Audit) {
            EXPECT_EQ(page->auditFrame()->title(), adminText(admintext::TableLoggingAllUsers));
        }
    }
    // The audit entry names the user whose rights changed and the object.
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT UserName, Description, Detail FROM QELLog WHERE QELType = 'QELUrights' "
                                         "AND Action = 4 AND Detail = 'clerk' AND Description LIKE '%GRCompany'")),
              QStringLiteral("Admin:REGISTER GRCompany:clerk"));
    // What is stored is what a new load shows.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    page->LoadContents();
    chooseUser(QStringLiteral("clerk"));
    chooseNode(QStringLiteral("GRCompany"));
    EXPECT_EQ(page->rights()->granted(), 8u);
    EXPECT_EQ(page->rights()->denied(), 6u);
}

// A user who is no administrator may open the page, but the data server
// refuses every write of rights: he is told, and the boxes show again what
// is stored.
TEST_P(RightsRefusedTest, TheServerRefusesWritesOfOthersThanAdministrators)
{
    chooseUser(allUsers());
    chooseNode(QStringLiteral("GRCompany"));
    QCheckBox* change = box(Column::Grant, 3);
    ASSERT_NE(change, nullptr);
    ASSERT_FALSE(change->isChecked());
    ScriptedAnswers answers;
    answers.answer({answer::OK});
    click(change);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::ChangeRefused, {QString()}).trimmed()))
        << answers.asked()[0].toStdString();
    EXPECT_FALSE(change->isChecked());
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT Granted FROM QELUrights WHERE IDQELUser IS NULL")), QStringLiteral("2"));
    EXPECT_EQ(logEntries(QStringLiteral("QELUrights")), 0);

    // Past the page: the clerk's own row and a new one are refused alike.
    auto c = AdminDatabase::instance().connection();
    const int32_t own = rawRows(db, QStringLiteral("SELECT ID FROM QELUrights WHERE IDQELUser = %1").arg(clerkId)).toInt();
    auto errorOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { c->updateRow(QStringLiteral("QELUrights"), own, {QStringLiteral("Granted")}, {Variant(30)}); }),
              ds::err::PermissionDenied);
    EXPECT_EQ(errorOf([&] {
                  c->insertRow(QStringLiteral("QELUrights"), {QStringLiteral("Category"), QStringLiteral("IDQELUser"),
                                                               QStringLiteral("Granted")},
                               {Variant(QStringLiteral("XTABLES")), Variant(clerkId), Variant(30)});
              }),
              ds::err::PermissionDenied);
    EXPECT_EQ(errorOf([&] { c->checkRowFilter(QStringLiteral("GRCompany"), QStringLiteral("Code = 'B'"), clerkId); }),
              ds::err::PermissionDenied);
    EXPECT_EQ(clerkRow(QStringLiteral("Granted, Denied")), QStringLiteral("10:4"));
}

// The filter is stored only after the server checked it as one condition
// over the object's table; a refused one changes nothing. A new filter is in
// force when the one before it was; the box puts it in force or takes it
// out, and the server applies it.
TEST_P(RightsWriteTest, ARowFilterIsCheckedStoredAndPutInForce)
{
    for (const char* code : {"A", "B", "C"})
        admin->Connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                       {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(code))});
    chooseUser(QStringLiteral("clerk"));
    chooseNode(QStringLiteral("GRCompany"));
    QPushButton* button = page->filterButton();
    QCheckBox* active = page->filterActiveBox();
    ASSERT_EQ(page->filterBox()->text(), QStringLiteral("Code > 'A'"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(active->isChecked());

    // Bad filters: unknown names, text that would close the condition and
    // open another, a second statement, an unfinished condition.
    const char* bad[] = {"NoSuchColumn = 1", "Code = 'B') OR (1 = 1", "Code = 'B'; DELETE FROM GRCompany", "Code >"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        typeFilter(QString::fromUtf8(text));
        ASSERT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), adminText(filtertext::Check));
        EXPECT_FALSE(active->isEnabled());
        ScriptedAnswers answers;
        answers.answer({answer::OK});
        click(button);
        ASSERT_EQ(answers.asked().size(), 1);
        EXPECT_TRUE(answers.asked()[0].startsWith(adminText(admintext::FilterRefused, {QString()}).trimmed()));
        EXPECT_EQ(clerkRow(QStringLiteral("FCondition, FActive")), QStringLiteral("Code > 'A':1"));
        EXPECT_EQ(page->filterBox()->text(), QString::fromUtf8(text));
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(active->isChecked());
    }

    // The stored text in another case and with blanks: nothing to check.
    typeFilter(QStringLiteral(" code > 'a'  "));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(active->isEnabled());

    // A good one is stored and stays in force as the one before it was.
    typeFilter(QStringLiteral("Code = 'B' OR Code = 'C'"));
    click(button);
    EXPECT_EQ(clerkRow(QStringLiteral("FCondition, FActive")), QStringLiteral("Code = 'B' OR Code = 'C':1"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(active->isChecked());
    EXPECT_TRUE(active->isEnabled());
    auto clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));
    auto codes = [&] {
        ds::ReadRequest r;
        r.source = QStringLiteral("GRCompany");
        r.fields = {QStringLiteral("Code")};
        r.order = QStringLiteral("Code");
        // The clerk's session reads the rights anew, as after his next logon.
        clerk->Connection()->RunFunction(QStringLiteral("ResetAuditInfo"), clerk->NewParams());
        QStringList out;
        for (const auto& row : clerk->Connection()->readRows(r).rows)
            out << row[0].toText();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(codes(), QStringLiteral("B,C"));
    click(active);
    EXPECT_EQ(clerkRow(QStringLiteral("FActive")), QStringLiteral("0"));
    EXPECT_EQ(codes(), QStringLiteral("A,B,C"));
    // Not in force: a new text stays out of force.
    typeFilter(QStringLiteral("Code = 'C'"));
    click(button);
    EXPECT_EQ(clerkRow(QStringLiteral("FCondition, FActive")), QStringLiteral("Code = 'C':0"));
    EXPECT_FALSE(active->isChecked());
    EXPECT_EQ(codes(), QStringLiteral("A,B,C"));
    click(active);
    EXPECT_EQ(clerkRow(QStringLiteral("FActive")), QStringLiteral("1"));
    EXPECT_EQ(codes(), QStringLiteral("C"));

    // Emptied: "Save" stores no filter, which is never in force.
    typeFilter(QString());
    EXPECT_EQ(button->text(), adminText(filtertext::Save));
    EXPECT_FALSE(active->isChecked());
    EXPECT_FALSE(active->isEnabled());
    click(button);
    EXPECT_EQ(clerkRow(QStringLiteral("COALESCE(FCondition, ''), FActive")), QStringLiteral(":0"));
    EXPECT_FALSE(active->isEnabled());
    EXPECT_EQ(button->text(), adminText(filtertext::Check));
    EXPECT_EQ(codes(), QStringLiteral("A,B,C"));
}

// A user added or deleted on the users page joins or leaves the list;
// deleting the user shown shows all users again.
TEST_P(RightsWriteTest, TheUsersListFollowsTheUsersPage)
{
    const int32_t id = addUser(admin, QStringLiteral("newbie"), QStringLiteral("pw"));
    QELCommands::instance().Execute(adminevent::AddUser, Variant(QStringLiteral("newbie")), Variant(id));
    chooseUser(QStringLiteral("newbie"));
    chooseNode(QStringLiteral("GRCompany"));
    click(box(Column::Grant, 2));
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT Granted FROM QELUrights WHERE IDQELUser = %1 AND ObjectName = 'GRCompany'")
                              .arg(id)),
              QStringLiteral("2"));

    chooseUser(QStringLiteral("clerk"));
    ASSERT_EQ(page->userId(), clerkId);
    QELCommands::instance().Execute(adminevent::DeleteUser, Variant(QStringLiteral("clerk")));
    EXPECT_EQ(page->userId(), 0);
    EXPECT_EQ(page->users()->currentItem()->text(0), allUsers());
    QStringList names;
    for (int i = 0; i < page->users()->topLevelItemCount(); ++i)
        names << page->users()->topLevelItem(i)->text(0);
    EXPECT_EQ(names, QStringList({allUsers(), QStringLiteral("Admin"), QStringLiteral("newbie")}));
    EXPECT_EQ(page->rights()->granted(), 2u);   // the all-users row of companies
}

DS_ON_BOTH_BACKENDS(RightsWriteTest);
DS_ON_BOTH_BACKENDS(RightsRefusedTest);

// On PostgreSQL the database server holds the rights too: a login that
// connects past the suite sees a table vanish and its rows filtered as soon
// as the click returns.
namespace {

class DirectLogin {
public:
    DirectLogin(const QString& database, const QString& login, const QString& password)
    {
        const pgtest::Cluster& c = pgtest::cluster();
        const QByteArray info = QStringLiteral("host='%1' port='%2' user='%3' password='%4' dbname='%5'")
                                    .arg(c.host, c.port, login, password, database)
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
    }
    ~DirectLogin() { PQfinish(m_conn); }
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    std::string why() const { return PQerrorMessage(m_conn); }
    // The rows' first column joined by ",", or "denied" when the server
    // refuses the statement for want of a privilege.
    QString rows(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        QString out;
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            QStringList cells;
            for (int i = 0; i < PQntuples(r); ++i)
                cells << QString::fromUtf8(PQgetvalue(r, i, 0));
            out = cells.join(QLatin1Char(','));
        } else {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            out = state && QByteArray(state) == "42501" ? QStringLiteral("denied")
                                                         : QStringLiteral("error ") + QString::fromUtf8(PQerrorMessage(m_conn));
        }
        PQclear(r);
        return out;
    }

private:
    PGconn* m_conn = nullptr;
};

}  // namespace

TEST_P(RightsWriteTest, ADirectLoginSeesTheClickAtOnce)
{
    if (!onServer())
        GTEST_SKIP() << "the database server's own rights";
    for (const char* code : {"A", "B", "C"})
        admin->Connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                       {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(code))});
    const QString database = db.mid(pgtest::serverPrefix().size());
    chooseUser(QStringLiteral("clerk"));
    chooseNode(QStringLiteral("GRCompany"));
    // A click brings the server's copy in step with what the fixture stored
    // past the suite: reading allowed, the filter in force.
    click(box(Column::Grant, 3));
    click(box(Column::Grant, 3));
    DirectLogin clerk(database, QStringLiteral("clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(clerk.ok()) << clerk.why();
    EXPECT_EQ(clerk.rows("SELECT code FROM grcompany ORDER BY code"), QStringLiteral("B,C"));

    click(box(Column::Deny, 2));
    EXPECT_EQ(clerk.rows("SELECT code FROM grcompany ORDER BY code"), QStringLiteral("denied"));
    click(box(Column::Grant, 2));
    EXPECT_EQ(clerk.rows("SELECT code FROM grcompany ORDER BY code"), QStringLiteral("B,C"));

    // A new filter in place of the one in force; then out of force.
    typeFilter(QStringLiteral("Code = 'C'"));
    click(page->filterButton());
    EXPECT_EQ(clerk.rows("SELECT code FROM grcompany ORDER BY code"), QStringLiteral("C"));
    click(page->filterActiveBox());
    EXPECT_EQ(clerk.rows("SELECT code FROM grcompany ORDER BY code"), QStringLiteral("A,B,C"));

    // Privileges and the all-users rows reach the logins as well.
    chooseNode(QStringLiteral("PRIVILEGES"));
    click(box(Column::Grant, 3));
    chooseUser(allUsers());
    chooseNode(QStringLiteral("GRCurrency"));
    click(box(Column::Grant, 2));
    EXPECT_EQ(clerk.rows("SELECT COUNT(*) FROM grcurrency"), QStringLiteral("0"));

    // Each click brought in step only the part of the rights it changed; a
    // bringing in step of everything finds nothing left to do.
    auto serverRights = [&] {
        return QStringList{
            rawRows(db, QStringLiteral("SELECT c.relname, g.rolname, a.privilege_type FROM pg_class c "
                                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "CROSS JOIN LATERAL aclexplode(c.relacl) a JOIN pg_roles g ON g.oid = a.grantee "
                                       "WHERE n.nspname = current_schema() ORDER BY 1, 2, 3")),
            rawRows(db, QStringLiteral("SELECT c.relname, t.attname, g.rolname, a.privilege_type FROM pg_attribute t "
                                       "JOIN pg_class c ON c.oid = t.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "CROSS JOIN LATERAL aclexplode(t.attacl) a JOIN pg_roles g ON g.oid = a.grantee "
                                       "WHERE n.nspname = current_schema() ORDER BY 1, 2, 3, 4")),
            rawRows(db, QStringLiteral("SELECT c.relname, p.polname, array_to_string(ARRAY(SELECT r.rolname FROM pg_roles r "
                                       "WHERE r.oid = ANY (p.polroles) ORDER BY 1), ' ') FROM pg_policy p "
                                       "JOIN pg_class c ON c.oid = p.polrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = current_schema() ORDER BY 1, 2")),
            rawRows(db, QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                       "WHERE n.nspname = current_schema() AND c.relrowsecurity ORDER BY 1"))};
    };
    const QStringList afterClicks = serverRights();
    ASSERT_TRUE(afterClicks[2].contains(QLatin1String("grcompany")));
    // A statement that writes the rights table brings everything in step.
    admin->Connection()->Execute(QStringLiteral("UPDATE QELUrights SET Granted = Granted WHERE ID = 0"), 0);
    const QStringList afterAll = serverRights();
    for (int i = 0; i < afterClicks.size(); ++i)
        EXPECT_EQ(afterAll[i], afterClicks[i]) << i;
}

// A login taken out of this database's users' role past the suite (a
// database copied or restored beside its logins): a click cannot give a part
// of the rights to a login that is not the database's, so it brings
// everything in step and the login reads again.
TEST_P(RightsWriteTest, AClickOnALoginOutOfStepBringsEverythingInStep)
{
    if (!onServer())
        GTEST_SKIP() << "the database server's own rights";
    for (const char* code : {"A", "B"})
        admin->Connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                                       {Variant(QString::fromUtf8(code)), Variant(QString::fromUtf8(code))});
    const QString database = db.mid(pgtest::serverPrefix().size());
    QString users = rawRows(db, QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = 'UsersRole'")).trimmed();
    if (users.isEmpty())
        users = QStringLiteral("qelu_") + database;
    ASSERT_EQ(rawRows(db, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = '%1'").arg(users)),
              QStringLiteral("1"));
    rawExec(db, QStringLiteral("REVOKE \"%1\" FROM clerk").arg(users));

    chooseUser(QStringLiteral("clerk"));
    chooseNode(QStringLiteral("GRCompany"));
    click(box(Column::Grant, 3));
    click(box(Column::Grant, 3));
    DirectLogin clerk(database, QStringLiteral("clerk"), QStringLiteral("pw"));
    ASSERT_TRUE(clerk.ok()) << clerk.why();
    EXPECT_EQ(clerk.rows("SELECT code FROM grcompany ORDER BY code"), QStringLiteral("B"));
}
