// Data objects: loading under the rights of their own database (the
// server's rule) and the fixed exclusions, failures, finding rows, links.
#include "data_fixture.h"

#include "client/data/uiglobaldata.h"
#include "components/dataserver/server/connection.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace {

using namespace qel;
using datatest::AdminSessionTest;
using datatest::errorOf;
using datatest::fieldTexts;

// Fixture for the data object tests. Rows and rights are written with the administrator's globals,
// then read back by a second logon as Mari, so that a wrong result points at the rights and not at
// the set-up. onServer() tells the two kinds of back end apart where they need different steps.
class SDObjectTest : public AdminSessionTest {
protected:
    // Mari may read and write registers and documents; with a condition her
    // company rows are limited by it. On a database server her login is the
    // server's: a second database gives it access without a password.
    int32_t addMari(const DataGlobalsPtr& admin, const QString& companyCondition, bool loginExists = false)
    {
        // Only a login that already exists on a database server goes without a password. Elsewhere
        // the second database gets its own "pw", so the tests can log Mari on with "pw" in both
        // databases and on each back end.
        const QString password = loginExists && onServer() ? QString() : QStringLiteral("pw");
        const int32_t mari = addUser(admin, QStringLiteral("Mari"), password);
        // An empty ObjectName makes each row stand for the whole category. Without these rows Mari
        // would have no access of her own to build on, and a test could not tell a row condition
        // from a plain refusal.
        for (const char* category : {"REGISTER", "DOCUMENT"})
            exec(admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FActive) "
                                       "VALUES (%1, '%2', '', 30, 0)")
                            .arg(mari)
                            .arg(QLatin1String(category)));
        // The condition row is stored with FActive -1, the category rows above with 0. SQLQuote is
        // needed because the conditions hold quotes themselves, as in #.Code LIKE 'A*'.
        if (!companyCondition.isEmpty())
            exec(admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, "
                                       "FActive) VALUES (%1, 'REGISTER', 'GRCompany', 30, %2, -1)")
                            .arg(mari)
                            .arg(text::SQLQuote(companyCondition)));
        // The caller needs the ID to work out what #UID becomes in an expected condition.
        return mari;
    }

    void addCompanies(const DataGlobalsPtr& admin, const QStringList& codes)
    {
        // The name is derived from the code, A1 becoming "Name A1", so a condition on Name does
        // not match one of these rows by accident.
        for (const QString& c : codes)
            exec(admin, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES (%1, %2)")
                            .arg(text::SQLQuote(c), text::SQLQuote(QStringLiteral("Name ") + c)));
    }

    // The codes come back as a list and are compared as one, so a test that loads with a sort
    // checks the order together with the set of rows.
    static QStringList codes(const ds::CachePtr& c) { return fieldTexts(c, QStringLiteral("Code")); }
};

TEST_P(SDObjectTest, LoadShowsTheRowsTheServersRightsAllow)
{
    // The two halves of the condition test the two substitutions: "#." stands before a field of
    // the row, and #UID becomes the user's own number, here inside quotes.
    const int32_t mari = addMari(m_admin, QStringLiteral("#.Code LIKE 'A*' OR #.Name = '#UID'"));
    addCompanies(m_admin, {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("A2")});
    // C1 has Mari's ID as its name, so it is reached only through the second half of the
    // condition. It has to come after addMari, which supplies the ID.
    exec(m_admin, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('C1', '%1')").arg(mari));

    auto s = logonAsProgram(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    SDObjectPtr o = QELDataMap::instance().Create(QStringLiteral("GRCompany"), s->serverID());
    ASSERT_FALSE(o->loaded());
    // The arguments of Load are the sort, the caller's filter, whether errors are raised, the
    // field list and whether to do without the rights filter.
    o->Load(QStringLiteral("Code"), QString(), false, QString(), false);
    ASSERT_TRUE(o->loaded());
    // The client sends no rights condition down; the server applies its own.
    EXPECT_EQ(o->Data()->GetProp(ds::cacheprop::ExtraCondition).toText(), QString());
    // A1 and A2 match by code and C1 by name; B1 matches neither half and stays hidden. The
    // inserts ran A1, B1, A2, C1, so this order comes from the sort.
    EXPECT_EQ(codes(o->Data()), (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("C1")}));
    // The filter for display is the stored condition with "#." removed and #UID replaced by the
    // number.
    EXPECT_EQ(UIGlobalData::GetRightsFilter(QStringLiteral("GRCompany")),
              QStringLiteral("Code LIKE 'A*' OR Name = '%1'").arg(mari));

    // The caller's filter is ANDed; asked for no rights filter, the server's still holds.
    SDObjectPtr filtered = QELDataMap::instance().Create(QStringLiteral("GRCompany"), s->serverID());
    // Of the three rows Mari may see, Code <> 'A2' takes away one and leaves A1 and C1. B1 passes
    // this filter too, so its absence shows that both conditions apply.
    filtered->Load(QString(), QStringLiteral("Code <> 'A2'"), false, QStringLiteral("ID, Code"), false);
    EXPECT_EQ(codes(filtered->Data()), (QStringList{QStringLiteral("A1"), QStringLiteral("C1")}));
    // Filter() gives back the caller's text alone; the rights condition is not mixed into it.
    EXPECT_EQ(filtered->Data()->Filter(), QStringLiteral("Code <> 'A2'"));
    EXPECT_EQ(filtered->Data()->fieldIndex(QStringLiteral("Name")), -1);   // the field list
    SDObjectPtr free = QELDataMap::instance().Create(QStringLiteral("GRCompany"), s->serverID());
    free->Load(QString(), QString(), false, QString(), true);
    EXPECT_TRUE(free->Data()->GetProp(ds::cacheprop::ExtraCondition).toText().isEmpty());
    // The table holds four companies. Three here means that B1 stays hidden even though the last
    // argument of Load asked for no rights filter.
    EXPECT_EQ(codes(free->Data()).size(), 3);

    // The administrator has no row of his own.
    SDObjectPtr adminView = SDObject::create();
    // Init with a server pointer builds the object directly, without going through QELDataMap.
    adminView->Init(QStringLiteral("GRCompany"), m_admin->Server(), 0);
    adminView->Load();
    EXPECT_EQ(adminView->Data()->RecordCount(), 4);
}

TEST_P(SDObjectTest, FixedExclusionsAreTheOnlyConditionSentDown)
{
    // The test adds no order, and the load must still count as done: an empty result is not a
    // failure.
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("PDOrder"), m_admin->Server(), 1);
    o->Load(QString(), QStringLiteral("DocNo='1'"));
    ASSERT_TRUE(o->loaded());
    // The caller's DocNo filter must not turn up in ExtraCondition, nor the exclusion in Filter().
    // The two travel separately.
    EXPECT_EQ(o->Data()->GetProp(ds::cacheprop::ExtraCondition).toText(), QStringLiteral("DOCNAME<>'DDOrder'"));
    EXPECT_EQ(o->Data()->Filter(), QStringLiteral("DocNo='1'"));

    const int32_t mari = addMari(m_admin, QString());
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                                 "VALUES (%1, 'DOCUMENT', 'DDMovement', 30, 'IDQELUser = #UID', -1)")
                      .arg(mari));
    auto s = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    SDObjectPtr moves = SDObject::create();
    // The type name is given in lower case on purpose: the exclusion for DDMovement must be found
    // whatever the case.
    moves->Init(QStringLiteral("ddmovement"), s->Server(), 1);
    // Mari has a condition on this very type, yet loadCondition gives the exclusion alone. The
    // rights condition has to be asked for separately with rightsCondition, as the next check
    // does.
    EXPECT_EQ(moves->loadCondition(false), QStringLiteral("DOCNAME<>'DDProduction'"));
    EXPECT_EQ(SDObject::rightsCondition(s->Server(), QStringLiteral("DDMovement")),
              QStringLiteral("IDQELUser = %1").arg(mari));
    SDObjectPtr consignments = SDObject::create();
    consignments->Init(QStringLiteral("SDConsignmD"), s->Server(), 1);
    // With the flag set to true the exclusion still stands, so it does not depend on whether
    // rights are wanted.
    EXPECT_EQ(consignments->loadCondition(true), QStringLiteral("DOCNAME<>'SDExpenseD'"));
}

TEST_P(SDObjectTest, ASecondDatabaseUsesItsOwnRights)
{
    addMari(m_admin, QString());
    // Both databases get the same two companies, so a difference between the loaded rows can only
    // come from the rights.
    addCompanies(m_admin, {QStringLiteral("A1"), QStringLiteral("B1")});
    const QString db2 = newDatabase(QStringLiteral("second"));
    auto admin2 = logon(db2);
    // The last argument says that the login exists already: on a database server Mari was created
    // there by the first addMari.
    addMari(admin2, QStringLiteral("#.Code LIKE 'B*'"), true);
    addCompanies(admin2, {QStringLiteral("A1"), QStringLiteral("B1")});

    // The order of these two logons matters, because the numbers 1 and 2 used below follow from
    // it. The assertion stops the test if the second logon got another number.
    auto first = logonAsProgram(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    auto second = logonAsProgram(db2, QStringLiteral("Mari"), QStringLiteral("pw"));
    ASSERT_EQ(second->serverID(), 2);

    SDObjectPtr one = QELDataMap::instance().Create(QStringLiteral("GRCompany"), 1);
    SDObjectPtr two = QELDataMap::instance().Create(QStringLiteral("GRCompany"), 2);
    one->Load(QStringLiteral("Code"));
    two->Load(QStringLiteral("Code"));
    // Mari has no condition in the first database and sees both rows; in the second, LIKE 'B*'
    // leaves B1.
    EXPECT_EQ(codes(one->Data()), (QStringList{QStringLiteral("A1"), QStringLiteral("B1")}));
    EXPECT_EQ(codes(two->Data()), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(UIGlobalData::GetRightsFilter(QStringLiteral("GRCompany"), 1), QString());
    EXPECT_EQ(UIGlobalData::GetRightsFilter(QStringLiteral("GRCompany"), 2), QStringLiteral("Code LIKE 'B*'"));
    // The numbers 0 and 3 belong to neither logon checked here. They must give an empty text and
    // not pick up the condition of the second database.
    EXPECT_EQ(UIGlobalData::GetRightsFilter(QStringLiteral("GRCompany"), 0), QString());
    EXPECT_EQ(UIGlobalData::GetRightsFilter(QStringLiteral("GRCompany"), 3), QString());
}

TEST_P(SDObjectTest, RowsAreNeverOpenedWithoutAReadableRightsCondition)
{
    addMari(m_admin, QString());
    addCompanies(m_admin, {QStringLiteral("A1")});
    auto s = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    // The server has read the rights; then the rights table goes away and
    // the server reads them anew.
    ASSERT_TRUE(s->Server()->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 3));
    // (On a database server the row tests of its policies go with it.)
    rawExec(m_db, onServer() ? QStringLiteral("DROP TABLE QELUrights CASCADE") : QStringLiteral("DROP TABLE QELUrights"));
    s->Server()->SetProp(ds::serverprop::ReloadOptions, true);   // the server reads its rights anew

    // With PassUp on the enclosing procedure, an error raised inside Load travels on to the catch
    // below. The object has to stay in scope for as long as that is wanted.
    Proc outer(Proc::Module, QStringLiteral("Test.outer"));
    outer.setErrorAction(action::PassUp);
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("GRCompany"), s->Server(), 1);
    try {
        // The third argument asks for the error to be raised. Reaching FAIL would mean that rows
        // were opened although the rights could not be read.
        o->Load(QString(), QString(), true);
        FAIL() << "loaded without the rights condition";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), SDObject::InitFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("rights"))) << e.description().toStdString();
    }
    EXPECT_FALSE(o->loaded());
    // No cache at all and a cache that is not open are both accepted, since neither gives access
    // to rows.
    EXPECT_FALSE(o->Data() && o->Data()->isOpen());
    EXPECT_EQ(errorOf([&] { s->GetIQELObject(QStringLiteral("GRCompany"), {}, {}); }), 0);   // shown, not raised
    // As no error is raised, a null result is the caller's only sign that the rows were refused.
    EXPECT_FALSE(s->GetIQELObject(QStringLiteral("GRCompany"), {}, {}));
    // Asked for no rights filter, the server still refuses.
    try {
        // A raised InitFailed and a quiet return both pass here. What counts is the state
        // afterwards, checked below: not loaded and nothing open.
        o->Load(QString(), QString(), true, QString(), true);
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), SDObject::InitFailed);
    }
    EXPECT_FALSE(o->loaded());
    EXPECT_FALSE(o->Data() && o->Data()->isOpen());
}

// A user without a rights row of his own is under the all-users row: the
// rows the client shows, the filter it shows and what the shared functions
// answer are what the server decides.
TEST_P(SDObjectTest, AUserWithOnlyTheAllUsersRowSeesWhatTheServerDecides)
{
    // Mari is created without addMari, so that she has no rights rows of her own and the row for
    // user 0 is the one that applies.
    addUser(m_admin, QStringLiteral("Mari"), QStringLiteral("pw"));
    addCompanies(m_admin, {QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("B2")});
    // The quotes are doubled because the condition sits inside an SQL text; what is stored is
    // #.Code LIKE 'B*'.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                                 "VALUES (0, 'REGISTER', 'GRCompany', 30, '#.Code LIKE ''B*''', -1)"));
    auto s = logonAsProgram(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));

    // Opening the rows straight from the server gives the reference list. The client paths below
    // are compared with it, so they cannot drift from the server's decision unnoticed.
    auto direct = std::dynamic_pointer_cast<ds::QELObjCache>(
        s->Server()->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Code"), {}, {}, 3));
    ASSERT_TRUE(direct) << s->Server()->lastOpenError().toStdString();
    const QStringList serverRows = codes(direct);
    EXPECT_EQ(serverRows, (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));

    SDObjectPtr o = QELDataMap::instance().Create(QStringLiteral("GRCompany"), s->serverID());
    o->Load(QStringLiteral("Code"));
    ASSERT_TRUE(o->loaded());
    EXPECT_EQ(codes(o->Data()), serverRows);
    EXPECT_EQ(codes(s->GetIQELObject(QStringLiteral("GRCompany"), QStringLiteral("Code"), QString())), serverRows);

    // RowFilter returns the condition as stored, with "#." still in it, while GetRightsFilter
    // returns it ready to show.
    EXPECT_EQ(s->QELConnect()->RowFilter(QStringLiteral("GRCompany")), QStringLiteral("#.Code LIKE 'B*'"));
    EXPECT_EQ(UIGlobalData::GetRightsFilter(QStringLiteral("GRCompany"), s->serverID()), QStringLiteral("Code LIKE 'B*'"));
    const ObjectPtr conn = s->QELConnect();
    // Given an alias, the function puts it in place of "#", which makes the condition usable in a
    // query that names the table c.
    EXPECT_EQ(QELServFunctions::RightsFilterCondition(conn, QStringLiteral("GRCompany"), false, QStringLiteral("c"), false),
              QStringLiteral("c.Code LIKE 'B*'"));
    // With the third argument true the answer is a comma-separated list with one entry for each
    // allowed row, two here for B1 and B2. Splitting an empty text would still give one entry, so
    // the size check also rules out an empty answer.
    EXPECT_EQ(QELServFunctions::RightsFilterCondition(conn, QStringLiteral("GRCompany"), true, QString(), false)
                  .split(QLatin1Char(','))
                  .size(),
              serverRows.size());
}

TEST_P(SDObjectTest, LoadFailuresAndASecondLoad)
{
    Proc outer(Proc::Module, QStringLiteral("Test.outer"));
    outer.setErrorAction(action::PassUp);
    SDObjectPtr o = SDObject::create();
    // Init accepts an unknown type without complaint; the failure comes only with Load.
    o->Init(QStringLiteral("NoSuchType"), m_admin->Server(), 1);
    try {
        o->Load(QStringLiteral("Code"), QStringLiteral("x=1"), true, QStringLiteral("ID"));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), SDObject::InitFailed);
        // The message carries the type, sort, filter and field list joined by commas. Only its
        // start is compared, since more text may follow.
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("InitObject failed:NoSuchType,Code,x=1,ID")))
            << e.description().toStdString();
    }
    // Without raiseErrors the error dialog shows it.
    shown.clear();
    // The same object can be loaded again after a failure. The list of shown dialogs was emptied
    // just before, so the count covers this call alone.
    o->Load();
    EXPECT_FALSE(o->loaded());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.contains(QStringLiteral("InitObject failed")));

    addCompanies(m_admin, {QStringLiteral("A1"), QStringLiteral("B1")});
    SDObjectPtr c = SDObject::create();
    c->Init(QStringLiteral("GRCompany"), m_admin->Server(), 1);
    EXPECT_TRUE(c->Data());             // an unopened cache before Load
    EXPECT_FALSE(c->Data()->isOpen());
    c->Load(QString(), QStringLiteral("Code='A1'"));
    const ds::CachePtr first = c->Data();
    // A second Load on a loaded object does nothing, not even with another filter: the cache is
    // the same and still holds A1. Fetching other rows takes a new Init first.
    c->Load(QString(), QStringLiteral("Code='B1'"));
    EXPECT_EQ(c->Data(), first);
    EXPECT_EQ(codes(c->Data()), QStringList{QStringLiteral("A1")});
    EXPECT_EQ(c->OType(), QStringLiteral("GRCompany"));
    // Reading an unknown field gives the text #ERROR# and raises nothing, so callers have to
    // compare the value to notice it.
    EXPECT_EQ(c->Field(QStringLiteral("NoSuchField")).toText(), QStringLiteral("#ERROR#"));
    // Unload drops the cache but leaves loaded() true. Code that goes on to use Data() must
    // therefore test the pointer and not rely on loaded().
    c->Unload();
    EXPECT_FALSE(c->Data());
    EXPECT_TRUE(c->loaded());
    EXPECT_EQ(c->Field(QStringLiteral("Code")).toText(), QStringLiteral("#ERROR#"));
}

TEST(SDObjectFind, ConditionsByFieldTypeAndMode)
{
    struct Case {
        // The field type decides the form of the condition: 10 and 12 are matched as text, 1 is
        // compared with zero, 4, 5 and 7 take numbers, 8 takes dates, and 0 falls back to quoted
        // equality.
        int type;
        const char* text;
        // Mode 0 finds the text anywhere, 1 at the end, 2 at the start and 3 as the whole value; 8
        // leaves the user's own wildcards in force.
        int mode;
        const char* expected;
    };
    // Some rows trace a conversion. "1 234,5" loses its space and gets a decimal point, giving
    // 1234.5. For types 5 and 7 the field is formatted with two decimals and then matched as text,
    // so a typed 12 also finds 112.00. The date 2009-03-05 is written month first, as #3/5/2009#,
    // and "*2009", which is no full date, is matched against the date as text. A trailing line
    // break is dropped.
    const Case cases[] = {
        {10, "ab", 0, "F LIKE '*ab*'"},
        {10, "ab", 3, "F='ab'"},
        {12, "O'Brien", 3, "F='O''Brien'"},
        {10, "ab", 1, "F LIKE '*ab'"},
        {10, "ab", 2, "F LIKE 'ab*'"},
        {10, "a*b?", 8, "F LIKE 'a*b?'"},            // the user's wildcards
        {10, "a[1]#2", 0, "F LIKE '*a[[]1][#]2*'"},  // brackets and # are literal
        {10, "5%_x", 2, "F LIKE '5[%][_]x*'"},       // so are % and _
        {10, "l\u00f5un\r\n", 3, "F='l\u00f5un'"},
        {1, "True", 0, "F<>0"},
        {1, "yes", 2, "F<>0"},
        {1, "-1", 0, "F<>0"},
        {1, "No", 0, "F=0"},
        {1, "0", 3, "F=0"},
        {4, "1 234,5", 3, "F=1234.5"},
        {5, "12", 0, "format(F,'0.00') LIKE '*12*'"},
        {7, "12,5", 2, "format(F,'0.00') LIKE '12.5*'"},
        {8, "2009-03-05", 3, "F=#3/5/2009#"},
        {8, "2009-03-05", 1, "F=#3/5/2009#"},        // a date is never matched as a text
        {8, "2009-03-05", 0, "F=#3/5/2009#"},
        {8, "*2009", 0, "CStr(F) LIKE '*2009'"},
        {0, "x'y", 0, "F='x''y'"},
    };
    // The texts pass through fromUtf8 because one of them holds a letter outside ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(SDObject::findCondition(QStringLiteral("F"), QString::fromUtf8(c.text), c.type, c.mode, false),
                  QString::fromUtf8(c.expected))
            << c.type << " " << c.text << " " << c.mode;
    // A number field is compared with numbers only.
    EXPECT_THROW(SDObject::findCondition(QStringLiteral("F"), QStringLiteral("1 OR 1=1"), 4, 3, false), Error);
}

TEST(SDObjectFind, YesInTheUsersLanguage)
{
    UIStrings::InitUIStrings();
    // The language is shared by the whole program, so it is remembered here and put back at the
    // end; otherwise later tests would run in language 4.
    const int before = UIStrings::UILanguage();
    UIStrings::setUILanguage(4);
    // "jah" counts as yes only because of the language set above; "ei" gives the condition for no.
    EXPECT_EQ(SDObject::findCondition(QStringLiteral("F"), QStringLiteral("jah"), 1, 0, false), QStringLiteral("F<>0"));
    EXPECT_EQ(SDObject::findCondition(QStringLiteral("F"), QStringLiteral("ei"), 1, 0, false), QStringLiteral("F=0"));
    UIStrings::setUILanguage(before);
}

TEST_P(SDObjectTest, FindExFindsRowsOfTheDatabase)
{
    auto conn = m_admin->QELConnect();
    const QStringList fields = {QStringLiteral("DocNo"), QStringLiteral("IsCertified"), QStringLiteral("TotalAmount"),
                                QStringLiteral("DocDate")};
    // The two invoices differ in all four fields, so each search below can be answered by only one
    // of them.
    conn->insertRow(QStringLiteral("SDInvoice"), fields,
                    {Variant(QStringLiteral("A-100")), Variant(false), Variant(12.5), Variant::fromDate(dateSerial(2009, 3, 5))});
    conn->insertRow(QStringLiteral("SDInvoice"), fields,
                    {Variant(QStringLiteral("B-[7]")), Variant(true), Variant(99.0), Variant::fromDate(dateSerial(2010, 1, 1))});
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("SDInvoice"), m_admin->Server(), 1);
    o->Load(QStringLiteral("DocNo"));
    // The number is read from the current row, which shows where FindEx has left the object.
    auto docNo = [&] { return o->Field(QStringLiteral("DocNo")).toText(); };

    EXPECT_TRUE(o->FindEx(QStringLiteral("DocNo"), QStringLiteral("100"), 0, 0));
    EXPECT_EQ(docNo(), QStringLiteral("A-100"));
    // The bracket is taken literally: the condition becomes LIKE '*[[]7]*'.
    EXPECT_TRUE(o->FindEx(QStringLiteral("DocNo"), QStringLiteral("[7]"), 0, 0));
    EXPECT_EQ(docNo(), QStringLiteral("B-[7]"));
    // The last argument is the mode known from findCondition. Mode 3 wants the whole value, and
    // "100" is only part of "A-100".
    EXPECT_FALSE(o->FindEx(QStringLiteral("DocNo"), QStringLiteral("100"), 0, 3));
    EXPECT_TRUE(o->FindEx(QStringLiteral("IsCertified"), QStringLiteral("No"), 0, 0));
    EXPECT_EQ(docNo(), QStringLiteral("A-100"));
    EXPECT_TRUE(o->FindEx(QStringLiteral("IsCertified"), QStringLiteral("Yes"), 0, 0));
    EXPECT_EQ(docNo(), QStringLiteral("B-[7]"));
    // The object stands on B-[7], the later row in the sort, and still finds A-100. The search is
    // thus not limited to the rows after the current one. The decimal comma is accepted as well.
    EXPECT_TRUE(o->FindEx(QStringLiteral("TotalAmount"), QStringLiteral("12,5"), 0, 0));
    EXPECT_EQ(docNo(), QStringLiteral("A-100"));
    EXPECT_TRUE(o->FindEx(QStringLiteral("DocDate"), QStringLiteral("2010-01-01"), 0, 3));
    EXPECT_EQ(docNo(), QStringLiteral("B-[7]"));
    // Faults leave quietly.
    EXPECT_FALSE(o->FindEx(QStringLiteral("DocDate"), QStringLiteral("no date"), 0, 3));
    EXPECT_FALSE(o->FindEx(QStringLiteral("NoSuchField"), QStringLiteral("x"), 0, 0));
}

TEST_P(SDObjectTest, LinkPaths)
{
    auto conn = m_admin->QELConnect();
    // The article and the invoice come first because the invoice row needs both IDs for its links.
    const int32_t art = conn->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")}, {Variant(QStringLiteral("ART"))});
    const int32_t inv = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("I1"))});
    conn->insertRow(QStringLiteral("SDInvoiceRow"),
                    {QStringLiteral("IDSDInvoice"), QStringLiteral("IDGRArticle"), QStringLiteral("Quantity")},
                    {Variant(int(inv)), Variant(int(art)), Variant(3)});
    SDObjectPtr o = SDObject::create();
    o->Init(QStringLiteral("SDInvoice"), m_admin->Server(), 1);
    o->Load();

    const ds::CachePtr rows = o->LinkOB(QStringLiteral("SDInvoiceRow"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 1);
    // A dotted path is followed step by step: from the invoice to its rows, then from the row
    // through IDGRArticle to the article.
    const ds::CachePtr article = o->LinkOB(QStringLiteral("SDInvoiceRow.GRArticle"));
    ASSERT_TRUE(article);
    EXPECT_EQ(article->Field(QStringLiteral("Code")).toText(), QStringLiteral("ART"));
    // A path that ends in a plain field, or names nothing known, gives a null cache and no error.
    EXPECT_FALSE(o->LinkOB(QStringLiteral("SDInvoiceRow.Quantity")));
    EXPECT_FALSE(o->LinkOB(QStringLiteral("DocNo")));
    EXPECT_FALSE(o->LinkOB(QStringLiteral("Nothing.Here")));

    // A clone is a second, independent cache of the same link.
    const ds::CachePtr clone = o->LinkOB(QStringLiteral("SDInvoiceRow"), nullptr, QStringLiteral("RowsCopy"));
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, rows);
    EXPECT_EQ(clone->RecordCount(), 1);
    // The number is of the same kind as the type that findCondition takes. An unknown field gives
    // 0, which findCondition treats as plain quoted equality.
    EXPECT_EQ(o->LinkFieldType(QStringLiteral("SDInvoiceRow.Quantity")), 7);
    EXPECT_EQ(o->LinkFieldType(QStringLiteral("SDInvoiceRow.Nothing")), 0);
}

TEST(SDObjectKeys, BookmarkKeys)
{
    // A byte array gives its first four bytes as decimal numbers, one after another.
    EXPECT_EQ(SDObject::bookmarkKey(Variant(QByteArray("\x01\x02\x03\x04\x05", 5))), QStringLiteral("1234"));
    // The bytes count as unsigned and are joined without padding: 255, 0 and 16 give 255016. The
    // length is passed explicitly because the zero byte would otherwise end the text early.
    EXPECT_EQ(SDObject::bookmarkKey(Variant(QByteArray("\xff\x00\x10", 3))), QStringLiteral("255016"));
    EXPECT_EQ(SDObject::bookmarkKey(Variant(QByteArray())), QString());
    EXPECT_EQ(SDObject::bookmarkKey(Variant(42)), QStringLiteral("42"));
    EXPECT_EQ(SDObject::bookmarkKey(Variant(QStringLiteral("ab"))), QStringLiteral("ab"));
    EXPECT_EQ(SDObject::bookmarkKey(Variant()), QString());
}

TEST_P(SDObjectTest, ObjectsAroundAnExistingCache)
{
    addCompanies(m_admin, {QStringLiteral("A1"), QStringLiteral("B1")});
    SDObjectPtr fresh = SDObject::create();
    EXPECT_FALSE(fresh->Data());   // no type, no server
    EXPECT_EQ(fresh->OType(), QString());
    EXPECT_FALSE(fresh->Server());
    EXPECT_EQ(fresh->Field(QStringLiteral("Code")).toText(), QStringLiteral("#ERROR#"));
    EXPECT_FALSE(fresh->loaded());

    const ds::CachePtr rows = std::dynamic_pointer_cast<ds::QELObjCache>(
        m_admin->Server()->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Code"), {}, {}, 4));
    ASSERT_TRUE(rows);
    SDObjectPtr direct = SDObject::create();
    // InitInDirect adopts the very cache it is given, so both pointers see the same rows and the
    // same current row. The type name is found from the cache, as it is not passed in.
    direct->InitInDirect(rows, 1);
    EXPECT_EQ(direct->Data(), rows);
    EXPECT_TRUE(direct->loaded());
    EXPECT_FALSE(direct->Cached());
    EXPECT_EQ(direct->OType(), QStringLiteral("GRCompany"));
    EXPECT_EQ(direct->serverID(), 1);
    direct->Load(QString(), QStringLiteral("Code='B1'"));   // loaded already: nothing
    EXPECT_EQ(direct->Data(), rows);

    SDObjectPtr cached = SDObject::create();
    // InitCached makes a separate cache with the same rows, which is why the pointers differ while
    // the codes agree.
    cached->InitCached(rows, 1);
    ASSERT_TRUE(cached->Data());
    EXPECT_NE(cached->Data(), rows);
    EXPECT_TRUE(cached->loaded());
    EXPECT_TRUE(cached->Cached());
    EXPECT_EQ(codes(cached->Data()), (QStringList{QStringLiteral("A1"), QStringLiteral("B1")}));
    EXPECT_EQ(cached->OType(), QStringLiteral("GRCompany"));

    // Init starts over: not loaded, not cached, the old rows dropped.
    cached->Init(QStringLiteral("GRCompany"), m_admin->Server(), 1);
    EXPECT_FALSE(cached->loaded());
    EXPECT_FALSE(cached->Cached());
    ASSERT_TRUE(cached->Data());
    EXPECT_NE(cached->Data(), rows);
    EXPECT_FALSE(cached->Data()->isOpen());
    // After Init the object loads afresh, so this filter does take effect, unlike the one given to
    // the object that was already loaded above.
    cached->Load(QString(), QStringLiteral("Code='B1'"), false, QStringLiteral("ID, Code"), true);
    EXPECT_EQ(codes(cached->Data()), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(cached->Data()->fieldIndex(QStringLiteral("Name")), -1);   // the field list without an extra condition
}

TEST_P(SDObjectTest, WriteFailuresShowTheErrorDialog)
{
    addCompanies(m_admin, {QStringLiteral("A1")});
    SDObjectPtr o = SDObject::create();
    // Each write is tried on an object that was never given a type or a server. The dialogs are
    // cleared every time round, so the count of one holds for each write by itself.
    for (auto write : std::vector<std::function<void()>>{[&] { o->AddNew(); }, [&] { o->Update(); },
                                                         [&] { o->CancelUpdate(); },
                                                         [&] { o->setField(QStringLiteral("Code"), 1); }}) {
        shown.clear();
        EXPECT_EQ(errorOf(write), 0);   // without rows: shown, not raised
        EXPECT_EQ(shown.size(), 1u);
    }
    o->Init(QStringLiteral("GRCompany"), m_admin->Server(), 1);
    o->Load(QStringLiteral("Code"));
    o->Data()->MoveLast();
    // Stepping past the last row leaves an open cache without a current row, a different case from
    // having no cache at all.
    o->Data()->MoveNext();
    shown.clear();
    EXPECT_EQ(errorOf([&] { o->setField(QStringLiteral("Name"), 1); }), 0);   // no current row
    EXPECT_EQ(shown.size(), 1u);
    o->Data()->MoveFirst();
    o->setField(QStringLiteral("Name"), QStringLiteral("Changed"));
    o->Update();
    // The value is read straight from the database, which proves that Update wrote it and did not
    // only change the cache.
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'A1'")), QStringLiteral("Changed"));
}

TEST_P(SDObjectTest, ScriptsReachTheMembersByName)
{
    addCompanies(m_admin, {QStringLiteral("A1"), QStringLiteral("B1")});
    SDObjectPtr o = SDObject::create();
    // The calls go through the base class, so members are found by name at run time as they are
    // for a script. "init" in lower case must work too.
    Object& late = *o;
    late.call(QStringLiteral("init"), {Variant(QStringLiteral("GRCompany")),
                                       Variant(std::static_pointer_cast<Object>(m_admin->Server())), Variant(1)});
    late.call(QStringLiteral("Load"), {Variant(QStringLiteral("Code")), Variant(QString()), Variant(true)});
    ASSERT_TRUE(o->loaded());
    EXPECT_EQ(late.get(QStringLiteral("OType")).toText(), QStringLiteral("GRCompany"));
    EXPECT_EQ(late.get(QStringLiteral("serverID")).toLongOr(-1), 1);
    Args code{Variant(QStringLiteral("Code"))};
    // An empty member name reaches the default member, which answers like Field with the same
    // argument.
    EXPECT_EQ(late.get(QString(), code).toText(), QStringLiteral("A1"));   // the default member
    // FindEx moves the object to B1, and the later Field and Update calls work on that row. The
    // order of these calls therefore matters.
    EXPECT_TRUE(late.call(QStringLiteral("FindEx"), {Variant(QStringLiteral("Code")), Variant(QStringLiteral("B1")),
                                                     Variant(0), Variant(3)})
                    .isTrue());
    EXPECT_EQ(late.get(QStringLiteral("Field"), code).toText(), QStringLiteral("B1"));
    Args name{Variant(QStringLiteral("Name"))};
    late.set(QStringLiteral("Field"), name, Variant(QStringLiteral("Beta")));
    late.call(QStringLiteral("Update"), {});
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'B1'")), QStringLiteral("Beta"));
    late.set(QStringLiteral("Tag"), Variant(QStringLiteral("key")));
    EXPECT_EQ(o->Tag.toText(), QStringLiteral("key"));
    late.set(QStringLiteral("needUpdate"), Variant(true));
    EXPECT_TRUE(o->needUpdate);
    EXPECT_FALSE(late.call(QStringLiteral("LinkOB"), {Variant(QStringLiteral("Code"))}).toObject());
}

// The parameterised tests run for each data back end listed by this macro. The SDObjectFind and
// SDObjectKeys tests need no database and run once.
QEL_DATA_BACKENDS(SDObjectTest);

}  // namespace
