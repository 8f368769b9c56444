// The session's system tables and factories: reloading, positioning, the
// lists of a shortcut, shortcut descriptors, the record-protection check,
// the document folder and the object factories.
#include "data_fixture.h"

#include "components/dataserver/server/connection.h"
#include "shared/collections.h"
#include "client/data/objectlist.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>

namespace {

using namespace qel;
using datatest::AdminSessionTest;

// Runs on an administrator's session to a database of its own. The tests add rows through m_conn,
// behind the tables the session may already have read, which is what makes reloading observable.
class SysTablesTest : public AdminSessionTest {
protected:
    void SetUp() override
    {
        AdminSessionTest::SetUp();
        // The base SetUp may have skipped or failed, which leaves m_admin unfit to use.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conn = m_admin->QELConnect();
    }

    // Returns the new row's ID. Unlike a helper that reports errors itself, it lets an exception
    // from insertRow end the test.
    int32_t insert(const QString& table, const QStringList& fields, const std::vector<Variant>& values)
    {
        return m_conn->insertRow(table, fields, values);
    }

    std::shared_ptr<ds::QELConnect> m_conn;

    // Reads a whole file as UTF-8. A file that cannot be opened gives an empty string, so a log
    // not yet written simply counts as holding no messages.
    static QString rawText(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_P(SysTablesTest, RequeryReloadsTheTablesOfTheCode)
{
    ASSERT_TRUE(m_admin->OpenFilters());
    ASSERT_TRUE(m_admin->OpenReports());
    SDObjectPtr filters = m_admin->GetTable(systable::Filters, 0);
    SDObjectPtr reports = m_admin->GetTable(systable::Reports, 0);
    // Counts are taken relative to what the tables hold now, so the test does not depend on the
    // rows a new database starts with.
    const int f0 = filters->Data()->RecordCount();
    const int r0 = reports->Data()->RecordCount();
    insert(QStringLiteral("GRFilter"), {QStringLiteral("Name")}, {Variant(QStringLiteral("F"))});
    insert(QStringLiteral("GRReport"), {QStringLiteral("Name")}, {Variant(QStringLiteral("R"))});

    // Both tables have a new row waiting, but only the filters are asked for: reports must stay at
    // r0 until the requery of all tables below. This shows that a code reloads its own table and
    // not its neighbours.
    m_admin->Requery(systable::Filters);
    EXPECT_EQ(filters->Data()->RecordCount(), f0 + 1);
    EXPECT_EQ(reports->Data()->RecordCount(), r0);
    m_admin->Requery(systable::All);
    EXPECT_EQ(reports->Data()->RecordCount(), r0 + 1);
    // The same objects are kept.
    EXPECT_EQ(m_admin->GetTable(systable::Reports, 0), reports);
    // The bare number 5 reaches the same object as systable::Filters, which also shows that the
    // requeries refilled that object in place. A number without a table gives null.
    EXPECT_EQ(m_admin->GetTable(5, 0), filters);
    EXPECT_FALSE(m_admin->GetTable(9, 0));
    // A globals object that was never logged on has no connection to read from, so opening a table
    // reports false.
    EXPECT_FALSE(QELDataGlobals::create()->OpenForms());
}

TEST_P(SysTablesTest, GetTableFindsARowAddedAfterTheFirstRead)
{
    // This first read fills the table before the insert, so the new row can be found below only if
    // GetTable looks beyond the rows it already holds.
    ASSERT_TRUE(m_admin->GetTable(systable::Reports, 0));
    const int32_t id = insert(QStringLiteral("GRReport"), {QStringLiteral("Name")}, {Variant(QStringLiteral("Late"))});
    SDObjectPtr reports = m_admin->GetTable(systable::Reports, id);
    ASSERT_TRUE(reports);
    EXPECT_EQ(reports->Field(QStringLiteral("ID")).toLong(), id);
    EXPECT_EQ(reports->Field(QStringLiteral("Name")).toText(), QStringLiteral("Late"));
    // A missing ID leaves the caller to check the row.
    SDObjectPtr again = m_admin->GetTable(systable::Reports, 999999);
    ASSERT_TRUE(again);
    // The object comes back even though the ID was not found, so a non-null result is no proof of
    // a hit. Callers have to compare the ID field, with 0 standing in when it has no value.
    EXPECT_NE(again->Field(QStringLiteral("ID")).toLongOr(0), 999999);
}

TEST_P(SysTablesTest, ListsOfAShortcut)
{
    // All entries are tied to a type by its name. The GRArticle filter further down is a decoy
    // that must stay out of the GRCompany lists but is found again at the end through its own
    // type.
    const QString type = QStringLiteral("GRCompany");
    const QStringList filterFields = {QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("FilterType")};
    const int32_t f1 = insert(QStringLiteral("GRFilter"), filterFields, {Variant(QStringLiteral("Active")), Variant(type), Variant(0)});
    const int32_t f2 = insert(QStringLiteral("GRFilter"), filterFields, {Variant(QStringLiteral("Big")), Variant(type), Variant(0)});
    // FilterType 2 puts this row in the list of orders (collection 2), while the rows with 0 go to
    // the list of filters (collection 1).
    const int32_t o1 = insert(QStringLiteral("GRFilter"), filterFields, {Variant(QStringLiteral("By code")), Variant(type), Variant(2)});
    insert(QStringLiteral("GRFilter"), filterFields, {Variant(QStringLiteral("Other")), Variant(QStringLiteral("GRArticle")), Variant(0)});
    const int32_t r1 = insert(QStringLiteral("GRReport"), {QStringLiteral("Name"), QStringLiteral("QELType")},
                              {Variant(QStringLiteral("List")), Variant(type)});
    const int32_t r2 = insert(QStringLiteral("GRReport"), {QStringLiteral("Name"), QStringLiteral("QELType")},
                              {Variant(QStringLiteral("Card")), Variant(type)});
    const int32_t form = insert(QStringLiteral("QELForms"), {QStringLiteral("Name"), QStringLiteral("QelID")},
                                {Variant(QStringLiteral("Companies")), Variant(type)});
    // The shortcut names f1 as filter, o1 as order and r2 as report. These become the selected
    // items of the three lists, except that the user's default replaces f1 with f2.
    const int32_t sc = insert(QStringLiteral("QELShortcut"),
                              {QStringLiteral("Name"), QStringLiteral("IDQELForms"), QStringLiteral("IDGRFilter"),
                               QStringLiteral("IDSequence"), QStringLiteral("IDGRReport")},
                              {Variant(QStringLiteral("Companies")), Variant(int(form)), Variant(int(f1)), Variant(int(o1)),
                               Variant(int(r2))});
    // The user's own default filter wins over the shortcut's.
    insert(QStringLiteral("QELUDefault"), {QStringLiteral("IDQELUser"), QStringLiteral("IDQELShortcut"), QStringLiteral("IDGRFilter")},
           {Variant(int(m_admin->UserID())), Variant(int(sc)), Variant(int(f2))});
    auto s = logon(m_db);   // reads the tables anew

    auto filters = std::dynamic_pointer_cast<XCollection>(s->GetCollection(1, sc));
    ASSERT_TRUE(filters);
    // Of the four GRFilter rows two remain: "By code" has another FilterType and "Other" belongs
    // to another type.
    ASSERT_EQ(filters->Count(), 2);
    // Numbers are positions counted from 1, while a text is a key: "ID" followed by the row's ID
    // for filters.
    EXPECT_EQ(filters->Item(Variant(1))->DispName(), QStringLiteral("Active"));
    EXPECT_EQ(filters->Item(Variant(QStringLiteral("ID%1").arg(f2)))->ID(), f2);
    ASSERT_TRUE(filters->SelectedItem());
    EXPECT_EQ(filters->SelectedItem()->ID(), f2);
    EXPECT_EQ(filters->DefaultItem()->ID(), f2);

    auto orders = std::dynamic_pointer_cast<XCollection>(s->GetCollection(2, sc));
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->Count(), 1);
    EXPECT_EQ(orders->SelectedItem()->ID(), o1);
    // An empty list is given as null, not as a collection with a count of 0, so callers must test
    // the pointer first.
    EXPECT_FALSE(s->GetCollection(3, sc));   // no templates of the type

    auto reports = std::dynamic_pointer_cast<XCollection>(s->GetCollection(0, sc));
    ASSERT_TRUE(reports);
    EXPECT_EQ(reports->Count(), 2);
    EXPECT_EQ(reports->SelectedItem()->ID(), r2);
    // Reports use another key form than filters: the ID followed by an underscore, so an ID of 7
    // is found as "7_".
    EXPECT_TRUE(reports->Exists(Variant(QStringLiteral("%1_").arg(r1))));

    // A report list of the report subsystem is filled the same way.
    QStringList added;
    // Stands in for the report subsystem's list and notes each call as "id:name:chosen", with
    // chosen written as 0 or 1. It returns an empty collection as its object, because only the
    // calls matter here.
    struct Recorded : ReportList {
        QStringList* out = nullptr;
        void addReport(int32_t id, const QString& name, bool chosen) override
        {
            *out << QStringLiteral("%1:%2:%3").arg(id).arg(name).arg(chosen);
        }
        ObjectPtr object() override { return XCollection::create(); }
    };
    // The hook is global, not part of the session, and it captures added by reference, so it may
    // only be called while this test's locals are alive. With it set, GetCollection(0, ...) fills
    // the hook's list instead of building its own.
    dataHooks().newReportList = [&](QELDataGlobals&, const QString& t) {
        EXPECT_EQ(t, QStringLiteral("GRCompany"));
        auto r = std::make_unique<Recorded>();
        r->out = &added;
        return std::unique_ptr<ReportList>(std::move(r));
    };
    EXPECT_TRUE(s->GetCollection(0, sc));
    // The reports arrive in the order r1, r2, and only the shortcut's report r2 is marked as
    // chosen.
    EXPECT_EQ(added, (QStringList{QStringLiteral("%1:List:0").arg(r1), QStringLiteral("%1:Card:1").arg(r2)}));

    // A type without entries, an unknown shortcut without a type: Nothing.
    EXPECT_FALSE(s->GetCollection(1, 0, QStringLiteral("GRArtCompletion")));
    EXPECT_FALSE(s->GetCollection(1, 999999));
    // A type given by the caller is enough when the shortcut is unknown: the one GRArticle filter
    // is listed. Nothing is selected, since there is no shortcut to name a default.
    auto byType = std::dynamic_pointer_cast<XCollection>(s->GetCollection(1, 999999, QStringLiteral("GRArticle")));
    ASSERT_TRUE(byType);
    EXPECT_EQ(byType->Count(), 1);
    EXPECT_FALSE(byType->SelectedItem());
}

TEST_P(SysTablesTest, ShortcutDescriptorsComeFromTheJoinedQuery)
{
    const int32_t folder = insert(QStringLiteral("QELTree"), {QStringLiteral("Name")}, {Variant(QStringLiteral("Registers"))});
    const int32_t form = insert(QStringLiteral("QELForms"), {QStringLiteral("Name"), QStringLiteral("QelID")},
                                {Variant(QStringLiteral("Companies")), Variant(QStringLiteral("GRCompany"))});
    const int32_t filter = insert(QStringLiteral("GRFilter"), {QStringLiteral("Name"), QStringLiteral("Terms")},
                                  {Variant(QStringLiteral("F")), Variant(QStringLiteral("Code LIKE 'A*'"))});
    QList<int32_t> shortcuts;
    // Inserted as "b" then "a", so that the folder's list at the end can show sorting by name
    // rather than by ID.
    for (const char* name : {"b", "a"})
        shortcuts << insert(QStringLiteral("QELShortcut"),
                            {QStringLiteral("Name"), QStringLiteral("IDQELTree"), QStringLiteral("IDQELForms"),
                             QStringLiteral("IDGRFilter")},
                            {Variant(QLatin1String(name)), Variant(int(folder)), Variant(int(form)), Variant(int(filter))});

    // Without the formInfoFromRow hook there is nothing to turn a row into a descriptor, so the
    // result is null even for an existing shortcut.
    EXPECT_FALSE(m_admin->GetShortcutOB(shortcuts[0]));   // no descriptor maker yet
    QStringList seen;
    // Notes the name with the type from the form and the terms from the filter. The last two live
    // in other tables, so the text is complete only if the row passed in comes from the join. The
    // returned object is a placeholder that only has to be non-null.
    dataHooks().formInfoFromRow = [&](QELDataGlobals&, const ds::CachePtr& row) -> ObjectPtr {
        seen << row->Field(QStringLiteral("Name")).toText() + QLatin1Char('/') + row->Field(QStringLiteral("qelid")).toText()
                    + QLatin1Char('/') + row->Field(QStringLiteral("filter")).toText();
        return std::make_shared<ObjectList>();
    };
    EXPECT_TRUE(m_admin->GetShortcutOB(shortcuts[0]));
    EXPECT_EQ(seen, QStringList{QStringLiteral("b/GRCompany/Code LIKE 'A*'")});
    EXPECT_FALSE(m_admin->GetShortcutOB(999999));

    // Cleared so that only the folder's calls are counted. Collection 4 takes a folder ID and
    // calls the maker once for each of its two shortcuts, "a" before "b".
    seen.clear();
    auto list = std::dynamic_pointer_cast<ObjectList>(m_admin->GetCollection(4, folder));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a/GRCompany/Code LIKE 'A*'"), QStringLiteral("b/GRCompany/Code LIKE 'A*'")}));
}

TEST_P(SysTablesTest, VerifyRefusesChangesOfProtectedRows)
{
    // Two rows that differ in SYS_FLAGS: 3 marks the protected one, 0 the ordinary one. Verify
    // reads the flags from the record it is given.
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("SYS_FLAGS")}, {Variant(QStringLiteral("SYS")), Variant(3)});
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("SYS_FLAGS")}, {Variant(QStringLiteral("OWN")), Variant(0)});
    SDObjectPtr sys = m_admin->GetObject(QStringLiteral("GRCompany"), QStringLiteral("Code='SYS'"), QString());
    SDObjectPtr own = m_admin->GetObject(QStringLiteral("GRCompany"), QStringLiteral("Code='OWN'"), QString());
    ASSERT_TRUE(sys);
    ASSERT_TRUE(own);
    // The refusals are shown through the message box: silent mode writes them to its log.
    const QString log = path(QStringLiteral("silent.log"));
    UIGlobal::setSilentMode(true, log);
    const QString changing = UIStrings::textOr(623, QStringLiteral("System components may not be changed."));
    const QString deleting = UIStrings::textOr(624, QStringLiteral("System components may not be deleted."));
    // Counts both texts together, so a case only has to say whether some refusal was shown. That
    // each text occurs at least once is checked after the loop.
    auto shownCount = [&] { return rawText(log).count(changing) + rawText(log).count(deleting); };
    struct Case {
        int32_t what;
        bool onSystemRow;
        bool allowed;
        bool shown;
    };
    // On the protected row 1 is allowed, while 2 and 4 are refused in silence. Adding 0x1000 keeps
    // the refusal and also shows it: 2 writes nothing, 0x1002 writes one message. On the ordinary
    // row 2 and 0x1004 pass. A plain 0 is refused even there, and 0x1000 alone is refused without
    // a message.
    const Case cases[] = {
        {1, true, true, false},      {2, true, false, false},     {0x1002, true, false, true},
        {4, true, false, false},     {0x1004, true, false, true}, {2, false, true, false},
        {0x1004, false, true, false}, {0, false, false, false},   {0x1000, true, false, false},
    };
    for (const Case& c : cases) {
        // The log grows over the whole loop, so each case is judged by the difference from the
        // count before its call.
        const int before = shownCount();
        EXPECT_EQ(m_admin->Verify(c.what, c.onSystemRow ? sys : own), c.allowed) << c.what;
        EXPECT_EQ(shownCount() - before, c.shown ? 1 : 0) << c.what;
    }
    EXPECT_TRUE(rawText(log).contains(changing));
    EXPECT_TRUE(rawText(log).contains(deleting));
    EXPECT_TRUE(m_admin->Verify(2, nullptr));   // no record: no flags
}

TEST_P(SysTablesTest, DocumentFolder)
{
    EXPECT_EQ(m_admin->DocFileName(QStringLiteral("a.pdf")), QStringLiteral("a.pdf"));   // no folder stored
    m_conn->WriteOption(0, QStringLiteral("General"), QStringLiteral("DocFiles"), QStringLiteral("/srv/docs"));
    // The folder was stored without a final separator; DocFilePath adds it, so a file name can be
    // appended directly.
    EXPECT_EQ(m_admin->DocFilePath(), QStringLiteral("/srv/docs/"));
    EXPECT_EQ(m_admin->DocFileName(QStringLiteral("a.pdf")), QStringLiteral("/srv/docs/a.pdf"));
    // Names that are already absolute are left alone: a drive letter, a network path or a leading
    // slash. An empty name stays empty instead of turning into the bare folder.
    EXPECT_EQ(m_admin->DocFileName(QStringLiteral("C:\\x.pdf")), QStringLiteral("C:\\x.pdf"));
    EXPECT_EQ(m_admin->DocFileName(QStringLiteral("\\\\srv\\x.pdf")), QStringLiteral("\\\\srv\\x.pdf"));
    EXPECT_EQ(m_admin->DocFileName(QStringLiteral("/abs/x.pdf")), QStringLiteral("/abs/x.pdf"));
    EXPECT_EQ(m_admin->DocFileName(QString()), QString());
    // The separator added follows the folder's own style, a backslash here, whatever system the
    // test runs on. The new value also takes effect in the running session, without another logon.
    m_conn->WriteOption(0, QStringLiteral("General"), QStringLiteral("DocFiles"), QStringLiteral("D:\\Docs"));
    EXPECT_EQ(m_admin->DocFileName(QStringLiteral("a.pdf")), QStringLiteral("D:\\Docs\\a.pdf"));
}

TEST_P(SysTablesTest, Factories)
{
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")}, {Variant(QStringLiteral("A")), Variant(QStringLiteral("Alpha"))});
    insert(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")}, {Variant(QStringLiteral("B")), Variant(QStringLiteral("Beta"))});

    // Of the two companies only "B" meets the condition, so a count of 1 shows that it reached the
    // server.
    SDObjectPtr o = m_admin->GetObject(QStringLiteral("GRCompany"), QStringLiteral("Code<>'A'"), QStringLiteral("Code"));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Data()->RecordCount(), 1);
    // Emptied first, so that a message found afterwards can only come from the request for the
    // unknown type.
    shown.clear();
    EXPECT_FALSE(m_admin->GetObject(QStringLiteral("NoSuchType"), QString(), QString()));
    EXPECT_TRUE(shown.empty());   // quietly

    // Descending order puts "B" ahead of "A", so the first row tells whether the sort was applied.
    const ds::CachePtr narrow = m_admin->GetIQELObject(QStringLiteral("GRCompany"), QStringLiteral("Code DESC"), QString(),
                                                   QStringLiteral("Code"));
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->Field(QStringLiteral("Code")).toText(), QStringLiteral("B"));

    SDObjectPtr query = m_admin->QueryData(QStringLiteral("SELECT Code, Name FROM GRCompany WHERE Code = 'B'"));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->Field(QStringLiteral("Name")).toText(), QStringLiteral("Beta"));

    // With a parent, the cache comes from the parent's default member.
    struct Parent : Object {
        ds::CachePtr cache;
        const MemberTable* memberTable() const override
        {
            // The entry with the empty name is the default member. It hands out the cache itself,
            // so the child can be compared with it by pointer. The table is static because callers
            // get a pointer to it.
            static const MemberTable t(QStringLiteral("Parent"), {
                {QString(), [](Object& self, Args&) -> Variant { return Variant(std::static_pointer_cast<Object>(static_cast<Parent&>(self).cache)); }},
            });
            return &t;
        }
    };
    auto parent = std::make_shared<Parent>();
    // Opened without a condition, so it holds both companies at first.
    parent->cache = std::dynamic_pointer_cast<ds::QELObjCache>(m_admin->Server()->OpenRecords(QStringLiteral("GRCompany"), {}, {}, {}, 4));
    SDObjectPtr child = m_admin->GetObject(QStringLiteral("GRCompany"), QStringLiteral("Code='A'"), QString(), parent);
    ASSERT_TRUE(child);
    // The child shares the parent's cache instead of opening its own. The condition is applied to
    // that shared cache, which goes from two rows to one, so the parent sees the narrowing too.
    EXPECT_EQ(child->Data(), parent->cache);
    EXPECT_EQ(child->Data()->RecordCount(), 1);
    // Without a logon both factories return null rather than throw.
    EXPECT_FALSE(QELDataGlobals::create()->GetObject(QStringLiteral("GRCompany"), {}, {}));
    EXPECT_FALSE(QELDataGlobals::create()->QueryData(QStringLiteral("SELECT 1")));
}

// TEST_P bodies run only for the parameters their suite is instantiated with, so a new suite needs
// this line too.
QEL_DATA_BACKENDS(SysTablesTest);

}  // namespace
