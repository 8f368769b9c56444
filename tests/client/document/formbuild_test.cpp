// Form descriptors built from the rows of QELForms, QELShortcut,
// QELUDefault, QELMOption, GRFilter and GRReport on both databases, the
// feature levels, what the descriptor stores back at each level, field
// descriptions and the archive display options.
#include "doc_fixture.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/layout/cellinfo.h"
#include "shared/uistrings.h"

namespace {

using namespace qel;
using doctest::DocDbTest;

// The rows form a chain: the shortcut points to the form, a filter, an order and a report, and the
// user's defaults point to the shortcut. Each level carries its own values, such as 3 copies
// against 2 or a width of 300, 500, 777 or 900, so a test can tell from the number which level
// won.
class FormBuildTest : public DocDbTest {
protected:
    void SetUp() override
    {
        // The base may skip the test or fail while preparing the database. The session cannot be
        // relied on then, so no rows are inserted.
        DocDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The language is a setting of the whole program, so the old one is kept here for TearDown
        // before it is changed.
        m_language = UIStrings::UILanguage();
        UIStrings::setUILanguage(lang::Estonian);
        user = m_admin->UserID();
        // The rows in one transaction (one write to the disk).
        m_admin->QELConnect()->BeginTrans();
        // Filters and orders share the table GRFilter: type 0 rows serve as filters and type 2
        // rows as orders. The Terms text is what later appears in the descriptor's Filter or
        // Order.
        auto filter = [&](const char* name, int type, const char* terms) {
            return insert(QStringLiteral("GRFilter"),
                          {QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("FilterType"),
                           QStringLiteral("Terms")},
                          {Variant(QLatin1String(name)), Variant(QStringLiteral("GRCompany")), Variant(type),
                           Variant(QLatin1String(terms))});
        };
        // These rows come before the shortcut and the user's defaults because those store their
        // IDs.
        systemFilter = filter("Active", 0, "Type=1");
        userFilter = filter("Open", 0, "Closed=0");
        systemOrder = filter("By code", 2, "Code");
        userOrder = filter("By name", 2, "Name DESC");
        auto report = [&](const char* name, int copies) {
            return insert(QStringLiteral("GRReport"), {QStringLiteral("Name"), QStringLiteral("Copies")},
                          {Variant(QLatin1String(name)), Variant(copies)});
        };
        systemReport = report("List", 3);
        userReport = report("Short list", 2);
        // The values here are the lowest level of the later checks. The empty Name_RUS forces the
        // fallback to the English name, sys_flags of 1 makes the form read-only without forbidding
        // its deletion, and the *=V line gives the section Head a value of its own.
        form = insert(QStringLiteral("QELForms"),
                      {QStringLiteral("Name"), QStringLiteral("Name_ENG"), QStringLiteral("Name_RUS"),
                       QStringLiteral("QelID"), QStringLiteral("Type"), QStringLiteral("QELIndex"),
                       QStringLiteral("HelpID"), QStringLiteral("Comments"), QStringLiteral("sys_flags"),
                       QStringLiteral("xLeft"), QStringLiteral("xTop"), QStringLiteral("Width"), QStringLiteral("Height")},
                      {Variant(QStringLiteral("Firmad")), Variant(QStringLiteral("Companies")), Variant(QString()),
                       Variant(QStringLiteral("GRCompany")), Variant(1), Variant(QStringLiteral("QELCompanies")),
                       Variant(42), Variant(QStringLiteral("[Head]\r\n*=V\r\nCode=E\r\nName=S\r\n")), Variant(1),
                       Variant(10), Variant(20), Variant(300), Variant(400)});
        tree = insert(QStringLiteral("QELTree"), {QStringLiteral("Name")}, {Variant(QStringLiteral("Registers"))});
        // No position is given, so the shortcut leaves size and place to the other levels. The
        // index does not start with QEL, which makes this a user's shortcut; type 3 matches no
        // window kind and falls back to a list.
        shortcut = insert(QStringLiteral("QELShortcut"),
                          {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("IDQELTree"),
                           QStringLiteral("IDQELForms"), QStringLiteral("IDGRFilter"), QStringLiteral("IDSequence"),
                           QStringLiteral("IDGRReport"), QStringLiteral("Comments"), QStringLiteral("LCNames"),
                           QStringLiteral("QELIndex")},
                          {Variant(QStringLiteral("Minu firmad")), Variant(3), Variant(tree), Variant(form),
                           Variant(systemFilter), Variant(systemOrder), Variant(systemReport),
                           Variant(QStringLiteral("[Head]\r\nCode=H\r\n")), Variant(QStringLiteral("_3=My companies")),
                           Variant(QStringLiteral("User1"))});
        // The row names a shortcut but no form, so a descriptor created from the form row alone
        // does not pick it up. The Width column holds 500 while the Layout text says 777, which
        // keeps the two sources apart.
        userDefaults = insert(QStringLiteral("QELUDefault"),
                              {QStringLiteral("IDQELUser"), QStringLiteral("IDQELShortcut"), QStringLiteral("IDGRFilter"),
                               QStringLiteral("IDSequence"), QStringLiteral("IDGRReport"), QStringLiteral("Comments"),
                               QStringLiteral("Layout"), QStringLiteral("xLeft"), QStringLiteral("xTop"),
                               QStringLiteral("Width"), QStringLiteral("Height")},
                              {Variant(int(user)), Variant(shortcut), Variant(userFilter), Variant(userOrder),
                               Variant(userReport), Variant(QStringLiteral("[Head]\r\nName=R\r\n")),
                               Variant(QStringLiteral("[FormSize]\r\nWidth=777\r\n")), Variant(1), Variant(2),
                               Variant(500), Variant(600)});
        // The category is made of the form's and the shortcut's ID, and the layout's name is the
        // option's name. With form 7 and shortcut 4 the category would be Layout.7.4.
        option(QStringLiteral("Layout.%1.%2").arg(form).arg(shortcut), QStringLiteral("Wide"),
               QStringLiteral("[FormSize]\r\nLeft=5\r\nTop=6\r\nWidth=900\r\nHeight=700\r\n"), user);
        // The description has no owner and so belongs to all users; its category holds the form's
        // ID only.
        option(QStringLiteral("FDescriptions.%1").arg(form), QStringLiteral("Code"), QStringLiteral("The company's code"),
               std::nullopt);
        m_admin->QELConnect()->CommitTrans();
    }

    void TearDown() override
    {
        // gtest calls TearDown even when SetUp skipped or failed, and then this passes on the
        // initial value of m_language.
        UIStrings::setUILanguage(m_language);
        DocDbTest::TearDown();
    }

    // Without an owner the user column is left out of the insert altogether, which is how an
    // option for all users is stored here. FeatureLevelsOfAContext relies on the difference.
    int32_t option(const QString& category, const QString& name, const QString& value, std::optional<int32_t> owner)
    {
        QStringList fields{QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")};
        std::vector<Variant> values{Variant(category), Variant(name), Variant(value)};
        if (owner) {
            fields << QStringLiteral("IDQELUser");
            values.emplace_back(int(*owner));
        }
        return insert(QStringLiteral("QELMOption"), fields, values);
    }

    ds::CachePtr shortcutRow() { return m_admin->GetTable(systable::Shortcuts, shortcut)->Data(); }
    ds::CachePtr formRow() { return m_admin->GetTable(systable::Forms, form)->Data(); }
    // The other two helpers pass a record's ID; the 0 here asks for the table as a whole, and the
    // descriptor finds the user's row in it. The session keeps the table, so a test that changes
    // it directly calls Requery first.
    ds::CachePtr defaultsRows() { return m_admin->GetTable(systable::UserDefaults, 0)->Data(); }
    QString effective(const FormInfoPtr& f, const char* section, const char* key)
    {
        SectionNodePtr s = f->Features()->find(QLatin1String(section));
        SectionNodePtr k = s ? s->Children()->find(QLatin1String(key)) : nullptr;
        return k ? k->EffectiveValue().toText() : QStringLiteral("<none>");
    }
    // The shortcut's row of the session's joined shortcut query.
    ds::CachePtr joinedRow()
    {
        auto row = std::dynamic_pointer_cast<ds::QELObjCache>(
            m_admin->Server()->OpenRecords(m_admin->shortcutQuery(shortcut, 0), QString(), QString(), QString(), 2));
        // The cast or the query may yield null, and callers check for that. MoveFirst is called
        // only when there is a row to stand on.
        if (row && row->RecordCount() > 0)
            row->MoveFirst();
        return row;
    }
    FormInfoPtr shortcutDescriptor()
    {
        return std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(shortcut));
    }

    // This value is used only if SetUp stops before it has saved the real language.
    int m_language = 4;
    int32_t user = 0;
    // The system names belong to the shortcut's row and the user names to the user's defaults.
    int32_t systemFilter = 0, userFilter = 0, systemOrder = 0, userOrder = 0, systemReport = 0, userReport = 0;
    int32_t form = 0, tree = 0, shortcut = 0, userDefaults = 0;
};

// The descriptor starts from the shortcut's row and follows the stored IDs to the form, filter,
// order and report, then lays the user's defaults over the result.
TEST_P(FormBuildTest, CreateFromAShortcutRow)
{
    FormInfoPtr f = FormInfo::create();
    f->Create(shortcutRow(), defaultsRows(), QString());
    const FormInfo::Stored& s = f->stored();
    EXPECT_EQ(s.SCID, shortcut);
    EXPECT_EQ(s.fType, doc::formkind::List);   // 3 is no window kind
    EXPECT_TRUE(s.NotQELSC);
    EXPECT_EQ(f->Caption(), QStringLiteral("MINU FIRMAD"));   // not a system shortcut
    EXPECT_EQ(f->LCNames(), QStringLiteral("_3=My companies"));
    EXPECT_EQ(s.FormID, form);
    EXPECT_EQ(s.QelID, QStringLiteral("GRCompany"));
    // This is the form's index. The shortcut's own, User1, shows only in NotQELSC and in the
    // caption being set in capitals.
    EXPECT_EQ(s.QELIndex, QStringLiteral("QELCompanies"));
    EXPECT_EQ(s.HelpID, 42);
    EXPECT_EQ(s.FormType, 1);
    EXPECT_TRUE(s.NoUpdate);
    EXPECT_FALSE(s.NoDelete);
    EXPECT_EQ(s.SFilterID, systemFilter);
    // The row holds only the filter's ID; the text is fetched from the GRFilter row it points to.
    EXPECT_EQ(s.SFilter, QStringLiteral("Type=1"));
    EXPECT_EQ(s.sOrder, QStringLiteral("Code"));
    EXPECT_EQ(s.SCopies, 3);
    EXPECT_EQ(s.SReportID, systemReport);
    EXPECT_EQ(s.QELUDefID, userDefaults);
    EXPECT_EQ(s.UFilter, QStringLiteral("Closed=0"));
    EXPECT_EQ(s.UOrder, QStringLiteral("Name DESC"));
    EXPECT_EQ(s.UCopies, 2);
    EXPECT_EQ(s.UReportID, userReport);
    EXPECT_EQ(s.URepDesc, QStringLiteral("[Head]\r\nName=R\r\n"));
    // The user's position wins over the form's (the shortcut has none).
    EXPECT_EQ(std::make_tuple(s.Left, s.Top, s.Width, s.Height), std::make_tuple(int16_t(1), int16_t(2), int16_t(500), int16_t(600)));
    // Features: the form's, the shortcut's over them, the user's over both.
    EXPECT_EQ(effective(f, "Head", "Code"), QStringLiteral("H"));
    // The form has Code=E and Name=S, the shortcut Code=H, the user Name=R. Each key ends with the
    // value of the last level that names it, so Code is H and Name is R.
    EXPECT_EQ(effective(f, "Head", "Name"), QStringLiteral("R"));
    // The * line of the form's text is read as the value of the section itself and not as a key
    // below it.
    EXPECT_EQ(f->Features()->find(QStringLiteral("Head"))->SystemValue().toText(), QStringLiteral("V"));
    // The text is kept as written. Its 777 does not touch the stored width, which comes from the
    // column and is 500.
    EXPECT_EQ(f->LayoutPrefs()->Text(), QStringLiteral("[FormSize]\r\nWidth=777\r\n"));
    EXPECT_EQ(f->CheckFDescription(QStringLiteral("Code"), QString()), QStringLiteral("The company's code"));
    // Filters add up, each in its own brackets, while order and copies are replaced: Code gives
    // way to Name DESC, and 3 copies to 2.
    EXPECT_EQ(f->Filter(), QStringLiteral("(Type=1) AND (Closed=0)"));
    EXPECT_EQ(f->Order(), QStringLiteral("Name DESC"));
    EXPECT_EQ(f->Copies(), QStringLiteral("2"));
}

TEST_P(FormBuildTest, AUserFilterLikeTheShortcutsIsDroppedWithoutWriting)
{
    // The update goes past the session, so the kept defaults table would still show the old filter
    // without the Requery that follows.
    rawExec(m_db, QStringLiteral("UPDATE QELUDefault SET IDGRFilter = %1 WHERE ID = %2").arg(systemFilter).arg(userDefaults));
    m_admin->Requery(systable::UserDefaults);
    FormInfoPtr f = FormInfo::create();
    f->Create(shortcutRow(), defaultsRows(), QString());
    EXPECT_EQ(f->stored().UFilterID, 0);
    EXPECT_EQ(f->stored().UFilter, QString());
    // If the duplicate were kept, the result would be (Type=1) AND (Type=1). With one filter left,
    // the brackets go as well.
    EXPECT_EQ(f->Filter(), QStringLiteral("Type=1"));
    // Building only reads.
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDGRFilter FROM QELUDefault WHERE ID = %1").arg(userDefaults)),
              QString::number(systemFilter));
    // The joined query takes another path to the descriptor and has to drop the duplicate too.
    FormInfoPtr e = shortcutDescriptor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->stored().UFilterID, 0);
}

TEST_P(FormBuildTest, ANamedLayoutGivesItsSize)
{
    FormInfoPtr f = FormInfo::create();
    f->Create(shortcutRow(), defaultsRows(), QStringLiteral("Wide"));
    const FormInfo::Stored& s = f->stored();
    EXPECT_EQ(s.LayoutName, QStringLiteral("Wide"));
    // All four numbers come from the FormSize section of the option's text and win over the user's
    // 1, 2, 500 and 600.
    EXPECT_EQ(std::make_tuple(s.Left, s.Top, s.Width, s.Height), std::make_tuple(int16_t(5), int16_t(6), int16_t(900), int16_t(700)));
    // The user's own layout text is not loaded over the variant.
    EXPECT_EQ(f->LayoutPrefs()->Item(QStringLiteral("FormSize"))->Children()->Item(QStringLiteral("Width"))->Value().toLong(), 900);
    // A variant that does not exist leaves the defaults.
    FormInfoPtr g = FormInfo::create();
    // No option has this name. The descriptor then drops the name instead of keeping it, and the
    // user's width of 500 stands.
    g->Create(shortcutRow(), defaultsRows(), QStringLiteral("Narrow"));
    EXPECT_EQ(g->stored().LayoutName, QString());
    EXPECT_EQ(g->stored().Width, 500);
    // A clone saves its layout into the variant's row, a second time into the same row.
    FormInfoPtr clone = f->Clone();
    // The layout has no Grid section yet; Item adds the section and the key on the way.
    clone->LayoutPrefs()->Item(QStringLiteral("Grid"))->Children()->Item(QStringLiteral("Rows"))->setValue(Variant(3));
    ASSERT_TRUE(clone->SaveLayoutPrefs(*m_admin));
    ASSERT_TRUE(clone->SaveLayoutPrefs(*m_admin));
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE Name = 'Wide'")), QStringLiteral("1"));
    EXPECT_TRUE(rawText(QStringLiteral("SELECT OptValue FROM QELMOption WHERE Name = 'Wide'")).contains(QStringLiteral("Rows=3")));
}

TEST_P(FormBuildTest, CreateFromAFormRowInEachLanguage)
{
    struct Case {
        int language;
        const char* caption;
    };
    // No Russian name: English; Estonian always the plain name.
    const Case cases[] = {{lang::Estonian, "Firmad"}, {lang::English, "Companies"}, {lang::Russian, "Companies"},
                          {lang::Latvian, "Companies"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is set before Create, so both the building and the reading of the caption
        // happen in the case's language.
        UIStrings::setUILanguage(c.language);
        FormInfoPtr f = FormInfo::create();
        f->Create(formRow(), defaultsRows(), QString());
        EXPECT_EQ(f->Caption(), QLatin1String(c.caption));
        EXPECT_EQ(f->stored().fType, 0);
        EXPECT_EQ(f->stored().SCID, 0);
        EXPECT_EQ(f->CaptionEx(), QLatin1String(c.caption));
        // This is the form's own width. The user's 500 belongs to the shortcut and does not apply
        // here.
        EXPECT_EQ(f->stored().Width, 300);
        EXPECT_EQ(f->stored().QELUDefID, 0);   // the user's row is the shortcut's
        // With neither the shortcut nor the user's level present, the form's E remains; through
        // the shortcut the same key gives H.
        EXPECT_EQ(effective(f, "Head", "Code"), QStringLiteral("E"));
    }
    // The user's defaults of a form opened without a shortcut.
    const int32_t own = insert(QStringLiteral("QELUDefault"),
                               {QStringLiteral("IDQELUser"), QStringLiteral("IDQELForms"), QStringLiteral("IDGRFilter")},
                               {Variant(int(user)), Variant(form), Variant(userFilter)});
    // The loop above has already read the defaults table, so the new row becomes visible only
    // after it is read again.
    m_admin->Requery(systable::UserDefaults);
    FormInfoPtr f = FormInfo::create();
    f->Create(formRow(), defaultsRows(), QString());
    // The row names the form and no shortcut, which makes it the match for a form opened directly.
    EXPECT_EQ(f->stored().QELUDefID, own);
    EXPECT_EQ(f->Filter(), QStringLiteral("Closed=0"));
}

TEST_P(FormBuildTest, CreateExFromTheJoinedQuery)
{
    // The expected values repeat those of CreateFromAShortcutRow. The two ways to build a
    // descriptor have to agree, so a change to one usually needs the same change in the other.
    FormInfoPtr f = shortcutDescriptor();
    ASSERT_TRUE(f);
    const FormInfo::Stored& s = f->stored();
    EXPECT_EQ(s.SCID, shortcut);
    EXPECT_EQ(s.FormID, form);
    EXPECT_EQ(s.fType, doc::formkind::List);
    EXPECT_EQ(s.QELIndex, QStringLiteral("QELCompanies"));
    EXPECT_EQ(s.SFilter, QStringLiteral("Type=1"));
    EXPECT_EQ(s.UFilter, QStringLiteral("Closed=0"));
    EXPECT_EQ(s.sOrder, QStringLiteral("Code"));
    EXPECT_EQ(s.UOrder, QStringLiteral("Name DESC"));
    EXPECT_EQ(s.SCopies, 3);
    EXPECT_EQ(s.UCopies, 2);
    EXPECT_EQ(s.QELUDefID, userDefaults);
    EXPECT_EQ(s.Width, 500);
    EXPECT_TRUE(s.NoUpdate);
    EXPECT_EQ(effective(f, "Head", "Name"), QStringLiteral("R"));
    EXPECT_EQ(f->LayoutPrefs()->Text(), QStringLiteral("[FormSize]\r\nWidth=777\r\n"));
    EXPECT_EQ(f->CheckFDescription(QStringLiteral("Code"), QString()), QStringLiteral("The company's code"));
    // A folder's descriptors come the same way.
    ObjectPtr list = m_admin->GetCollection(4, tree);
    ASSERT_TRUE(list);
    // The folder holds just the fixture's shortcut. The one inserted below names no folder and
    // would not be counted.
    EXPECT_EQ(list->get(QStringLiteral("Count")).toLong(), 1);

    // A shortcut without user defaults: no user values, no user layout.
    const int32_t bare = insert(QStringLiteral("QELShortcut"),
                                {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("IDQELForms"),
                                 QStringLiteral("QELIndex"), QStringLiteral("Width")},
                                {Variant(QStringLiteral("All")), Variant(2), Variant(form), Variant(QStringLiteral("QELAll")),
                                 Variant(0)});
    FormInfoPtr g = std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(bare));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->stored().QELUDefID, 0);
    EXPECT_EQ(g->stored().UFilter, QString());
    EXPECT_EQ(g->stored().fType, doc::formkind::Document);
    // The index QELAll marks a system shortcut, so the caption keeps its spelling instead of being
    // set in capitals.
    EXPECT_FALSE(g->stored().NotQELSC);
    EXPECT_EQ(g->Caption(), QStringLiteral("All"));
    // The shortcut stores a width of 0, which counts as not given.
    EXPECT_EQ(g->stored().Width, 300);   // the form's
    EXPECT_EQ(g->LayoutPrefs()->Count(), 0);
}

TEST_P(FormBuildTest, ReCreateReadsTheFeaturesAgainAndKeepsTheMarks)
{
    FormInfoPtr f = shortcutDescriptor();
    ASSERT_TRUE(f);
    FormInfoPtr window = f->Clone();
    // The feature is asked for before ReCreate, so its key is already marked as used. The end of
    // the test looks for that mark although the value has changed from H to S by then.
    EXPECT_EQ(window->CheckRTFeature(QStringLiteral("Head"), QStringLiteral("Code")), QStringLiteral("H"));
    // The line break is put together in SQL from the character codes 13 and 10. The function is
    // CHAR on SQLite and CHR on the server database, so its name is exchanged before the statement
    // runs.
    rawExec(m_db, QStringLiteral("UPDATE QELShortcut SET Comments = '[Head]' || CHAR(13) || CHAR(10) || 'Code=S' WHERE ID = %1")
                      .arg(shortcut)
                      .replace(QStringLiteral("CHAR("), onServer() ? QStringLiteral("CHR(") : QStringLiteral("CHAR(")));
    // The query is opened after the update, so the row carries the new text into ReCreate.
    ds::CachePtr row = joinedRow();
    ASSERT_TRUE(row);
    window->ReCreate(row);
    EXPECT_EQ(window->CheckRTFeature(QStringLiteral("Head"), QStringLiteral("Name")), QStringLiteral("R"));
    SectionNodePtr code = window->RTFeatures->find(QStringLiteral("Head"))->Children()->find(QStringLiteral("Code"));
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->Used());
    EXPECT_EQ(code->EffectiveValue().toText(), QStringLiteral("S"));
}

TEST_P(FormBuildTest, FeatureLevelsOfAContext)
{
    // All users' options of the context, then the user's own over them;
    // another user's are not read.
    const QString category = QStringLiteral("Visibility.%1").arg(form);
    option(category, QStringLiteral("MD.99"), QStringLiteral("[Head]\r\nCode=S\r\nNote=V\r\n"), std::nullopt);
    option(category, QStringLiteral("MD.99"), QStringLiteral("[Head]\r\nCode=R\r\n"), user);
    // The ID only has to differ from the session's user. If this row were read, Note would be H
    // instead of V.
    option(category, QStringLiteral("MD.99"), QStringLiteral("[Head]\r\nNote=H\r\n"), user + 1000);
    // This one belongs to the right user but to another context, so the option's name has to match
    // as well.
    option(category, QStringLiteral("MD.1"), QStringLiteral("[Head]\r\nCode=H\r\n"), user);
    FormInfoPtr f = FormInfo::create();
    f->LoadFeatures(formRow(), defaultsRows(), QStringLiteral("MD.99"));
    EXPECT_EQ(f->stored().LayoutName, QStringLiteral("MD.99"));
    EXPECT_EQ(f->stored().FormID, form);
    // Code goes from E in the form to S for all users and R for this user. Note exists only in the
    // option for all users, and Name only in the form, so they stay V and S.
    EXPECT_EQ(effective(f, "Head", "Code"), QStringLiteral("R"));
    EXPECT_EQ(effective(f, "Head", "Note"), QStringLiteral("V"));
    EXPECT_EQ(effective(f, "Head", "Name"), QStringLiteral("S"));

    // A shortcut row: the form, the shortcut and the user's defaults.
    FormInfoPtr g = FormInfo::create();
    // For a shortcut row the context name has no effect: no options are looked up under it, and
    // LayoutName stays empty.
    g->LoadFeatures(shortcutRow(), defaultsRows(), QStringLiteral("ignored"));
    EXPECT_EQ(effective(g, "Head", "Code"), QStringLiteral("H"));
    EXPECT_EQ(effective(g, "Head", "Name"), QStringLiteral("R"));
    EXPECT_EQ(g->LayoutPrefs()->Text(), QStringLiteral("[FormSize]\r\nWidth=777\r\n"));
    EXPECT_EQ(g->stored().LayoutName, QString());
}

TEST_P(FormBuildTest, FeaturesAreStoredAtTheirLevel)
{
    FormInfoPtr window = shortcutDescriptor()->Clone();
    // Only the clone's tree is changed, from H to V. The saves below write this tree to one level
    // at a time: 0 is the user's defaults, 1 the shortcut, 2 the form.
    window->RTFeatures->Item(QStringLiteral("Head"))->Children()->Item(QStringLiteral("Code"))->setValue(Variant(QStringLiteral("V")));
    // A read-only form is not written; other levels write nothing and succeed.
    EXPECT_FALSE(window->SaveRTFeatures(*m_admin, 2));
    EXPECT_TRUE(window->SaveRTFeatures(*m_admin, 5));
    EXPECT_TRUE(rawText(QStringLiteral("SELECT Comments FROM QELForms WHERE ID = %1").arg(form)).contains(QStringLiteral("Code=E")));

    // The text leaves out the form's own *=V but includes Code=V, although the user's row had no
    // Code before.
    ASSERT_TRUE(window->SaveRTFeatures(*m_admin, 0));
    EXPECT_EQ(rawText(QStringLiteral("SELECT Comments FROM QELUDefault WHERE ID = %1").arg(userDefaults)),
              QStringLiteral("[Head]\r\nCode=V\r\nName=R\r\n"));
    // Name=R came from the user's level and now goes into the shortcut too, which named only Code
    // until here.
    ASSERT_TRUE(window->SaveRTFeatures(*m_admin, 1));
    EXPECT_EQ(rawText(QStringLiteral("SELECT Comments FROM QELShortcut WHERE ID = %1").arg(shortcut)),
              QStringLiteral("[Head]\r\nCode=V\r\nName=R\r\n"));
    // The form level keeps every feature in force, the form's own included.
    window->stored().NoUpdate = false;
    ASSERT_TRUE(window->SaveRTFeatures(*m_admin, 2));
    EXPECT_EQ(rawText(QStringLiteral("SELECT Comments FROM QELForms WHERE ID = %1").arg(form)),
              QStringLiteral("[Head]\r\n*=V\r\nCode=V\r\nName=R\r\n"));
    // Without a user's defaults row there is nothing to write to.
    window->stored().QELUDefID = 0;
    // Both saves report failure and do not insert a new defaults row. The layout has no name here,
    // so its target would be the same row.
    EXPECT_FALSE(window->SaveRTFeatures(*m_admin, 0));
    EXPECT_FALSE(window->SaveLayoutPrefs(*m_admin));
}

TEST_P(FormBuildTest, LayoutPreferencesOfTheUsersDefaultsAndOfAFormWithoutShortcut)
{
    FormInfoPtr window = shortcutDescriptor()->Clone();
    // The whole tree is written back as text, so the stored layout changes from 777 to 555 and
    // gains nothing else.
    window->LayoutPrefs()->Item(QStringLiteral("FormSize"))->Children()->Item(QStringLiteral("Width"))->setValue(Variant(555));
    ASSERT_TRUE(window->SaveLayoutPrefs(*m_admin));
    EXPECT_EQ(rawText(QStringLiteral("SELECT Layout FROM QELUDefault WHERE ID = %1").arg(userDefaults)),
              QStringLiteral("[FormSize]\r\nWidth=555\r\n"));
    // A named layout of a form opened without a shortcut: the form's category alone.
    FormInfoPtr f = FormInfo::create();
    f->Create(formRow(), defaultsRows(), QString());
    // The name is set by hand because Create would drop the name of a layout that is not stored
    // yet.
    f->stored().LayoutName = QStringLiteral("Compact");
    f->LayoutPrefs()->Item(QStringLiteral("Grid"));
    // No row of this name exists, so the save inserts one. With form 7 its category is Layout.7,
    // without the second number that a shortcut would add.
    ASSERT_TRUE(f->SaveLayoutPrefs(*m_admin));
    EXPECT_EQ(rawText(QStringLiteral("SELECT Category FROM QELMOption WHERE Name = 'Compact'")),
              QStringLiteral("Layout.%1").arg(form));
}

TEST_P(FormBuildTest, FieldDescriptionsAreStoredAndDeletedInBothTrees)
{
    FormInfoPtr base = shortcutDescriptor();
    // The clone saves, and the descriptor it was cloned from must show the same text without being
    // read again. That is why the checks come in pairs.
    FormInfoPtr window = base->Clone();
    auto cell = layout::CellInfo::make();
    cell->setExpr(QStringLiteral("Partner.Name"));
    // The blanks around the text are there to be trimmed; the checks expect it without them.
    cell->setSlot(layout::CellInfo::Description, Variant(QStringLiteral("  Whose it is ")));
    ASSERT_TRUE(window->SaveFDescription(*m_admin, cell, QStringLiteral("Rows")));
    EXPECT_EQ(window->CheckFDescription(QStringLiteral("Partner.Name"), QStringLiteral("Rows")), QStringLiteral("Whose it is"));
    EXPECT_EQ(base->CheckFDescription(QStringLiteral("Partner.Name"), QStringLiteral("Rows")), QStringLiteral("Whose it is"));
    // A quote in the key or text is a value like any other.
    cell->setExpr(QStringLiteral("Note'; DELETE FROM QELMOption; --"));
    cell->setSlot(layout::CellInfo::Description, Variant(QStringLiteral("It's odd")));
    ASSERT_TRUE(window->SaveFDescription(*m_admin, cell, QString()));
    // The three are the fixture's description of Code, the one of Partner.Name and the one just
    // saved.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE Category = 'FDescriptions.%1'").arg(form)),
              QStringLiteral("3"));
    // A newly fetched descriptor shows that the odd key can also be read back after storing, and
    // not just found in the tree it was saved from.
    FormInfoPtr fresh = shortcutDescriptor();
    EXPECT_EQ(fresh->CheckFDescription(QStringLiteral("Note'; DELETE FROM QELMOption; --"), QString()), QStringLiteral("It's odd"));
    // An empty description deletes the option and both trees' keys.
    cell->setExpr(QStringLiteral("Partner.Name"));
    // Text made of blanks counts as empty after trimming, so this save takes the deleting path and
    // leaves two of the three options.
    cell->setSlot(layout::CellInfo::Description, Variant(QStringLiteral("  ")));
    ASSERT_TRUE(window->SaveFDescription(*m_admin, cell, QStringLiteral("Rows")));
    EXPECT_EQ(window->CheckFDescription(QStringLiteral("Partner.Name"), QStringLiteral("Rows")), QString());
    EXPECT_EQ(base->CheckFDescription(QStringLiteral("Partner.Name"), QStringLiteral("Rows")), QString());
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM QELMOption WHERE Category = 'FDescriptions.%1'").arg(form)),
              QStringLiteral("2"));
    // A descriptor without a form stores nothing.
    EXPECT_FALSE(FormInfo::create()->SaveFDescription(*m_admin, cell, QString()));
}

TEST_P(FormBuildTest, ArchiveOptionsAndUserFieldsOfDocuments)
{
    auto connection = m_admin->QELConnect();
    // The options are written before the descriptor is created, because creating it is what makes
    // the next check read them.
    connection->WriteOption(user, QStringLiteral("GDOCUMENT"), QStringLiteral("ShowArchiveRegisters"), Variant(true));
    connection->WriteOption(user, QStringLiteral("Wages"), QStringLiteral("ShowArchivePersons"), Variant(true));
    FormInfoPtr f = FormInfo::create();   // marks the options stale
    EXPECT_TRUE(f->CheckShowArchiveRegisters(QStringLiteral("SDInvoice"), QString()));
    EXPECT_FALSE(f->CheckShowArchiveRegisters(QStringLiteral("GRCompany"), QString()));
    // The answer depends on the register as well as on the form: persons follow
    // ShowArchivePersons, companies on the same form do not. The lower-case name shows that the
    // type is compared without regard to case.
    EXPECT_TRUE(f->CheckShowArchiveRegisters(QStringLiteral("WPStatement"), QStringLiteral("wrperson")));
    EXPECT_FALSE(f->CheckShowArchiveRegisters(QStringLiteral("WPStatement"), QStringLiteral("GRCompany")));
    EXPECT_FALSE(f->archiveRegistersShown());
    // A changed option is read again only when a descriptor or the options
    // dialog marks the options stale.
    connection->WriteOption(user, QStringLiteral("Reports"), QStringLiteral("ShowArchiveRegisters"), Variant(true));
    EXPECT_FALSE(f->CheckShowArchiveRegisters(QStringLiteral("Report"), QString()));
    // The mark is static and so shared by all descriptors; setting it makes the next check read
    // the options again.
    FormInfo::archiveSettingsStale() = true;
    EXPECT_TRUE(f->CheckShowArchiveRegisters(QStringLiteral("Report"), QString()));

    // Undecided user fields: hidden on a document form, shown on a register's.
    f->RTFeatures = SectionTree::create();
    f->stored().QelID = QStringLiteral("SDInvoice");
    // On a document the section decides: the field U_Color is hidden under U_Extra but shown under
    // Extra, as the next line checks.
    EXPECT_EQ(f->CheckRTFeature(QStringLiteral("U_Extra"), QStringLiteral("U_Color")), QStringLiteral("H"));
    EXPECT_EQ(f->CheckRTFeature(QStringLiteral("Extra"), QStringLiteral("U_Color")), QStringLiteral("V"));
    // Only the type changes, from a document to a register, and the field in the user section
    // turns from H to V. The section is written in lower case this time.
    f->stored().QelID = QStringLiteral("GRCompany");
    EXPECT_EQ(f->CheckRTFeature(QStringLiteral("u_extra"), QStringLiteral("U_Color")), QStringLiteral("V"));
}

QEL_DATA_BACKENDS(FormBuildTest);

}  // namespace
