// External article sources over the shipped price-list plug-in on copies of
// the demo database: the definition's field maps, searches in the price
// file, and the copy of a found article into the articles (once).
#include "template_fixture.h"

#include "components/dataserver/cache/record_cache.h"
#include "shared/extart.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"

using namespace qel;

namespace extarttest {

// Must equal the source's name in the demo database, as it is both the expected list entry and the
// key the source is fetched by.
const QString kSource = QStringLiteral("Supplier prices");

// Builds a definition in sections: [DataSource] names the price file and its query fields, and the
// caller appends the [Field#n] sections that map file columns to article columns. The text passed
// in must therefore start with a section heading of its own.
QString definition(const QString& fields)
{
    return QStringLiteral("[DataSource]\r\nName=supplier-prices.csv\r\nQFields=CODE,NAME\r\n") + fields;
}

class ExtArticle : public tmpltest::TemplateTest {
protected:
    void SetUp() override
    {
        TemplateTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can rely on a
        // manager that has loaded the shipped plug-ins.
        ASSERT_TRUE(m_man.Create({QStringLiteral(QEL_SHIPPED_PLUGINS)}));
        // A search the plug-in refuses is told in a message box.
        setMsgBoxAnswerer([this](const QString& prompt, int32_t, const QString&) {
            // Each box is recorded and answered at once, so a test can count the messages and no
            // window waits for a user.
            m_prompts << prompt;
            return answer::OK;
        });
    }
    void TearDown() override
    {
        // The answerer holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        setMsgBoxAnswerer(nullptr);
        TemplateTest::TearDown();
    }

    // A source of the definition over the shipped plug-in.
    std::shared_ptr<clsExtArt> sourceOf(const QString& text)
    {
        const auto found = m_man.candidates(QStringLiteral("GRArticle"));
        // Takes the first article source among the candidates for the type and passes over
        // plug-ins of other kinds.
        const auto d = std::find_if(found.cbegin(), found.cend(),
                                    [](const PlugInDescriptor& x) { return x.kind == plugkind::ExtArticle; });
        EXPECT_NE(d, found.cend());
        auto plugIn = std::make_shared<PlugInObject>(*d, lang::English);
        auto source = std::make_shared<clsExtArt>();
        source->Create(plugIn, text);
        return source;
    }

    // A new manager for each test, so sources loaded in one test are not there in the next.
    clsPlugMan m_man;
    QStringList m_prompts;
};

}  // namespace extarttest

using namespace extarttest;

// Covers the reading of the definition only. No search is made, so the source is created without a
// plug-in.
TEST(FieldMaps, ReadFromTheDefinition)
{
    clsExtArt source;
    // The [Other] section stands between two field sections to show that it is skipped and does
    // not end the reading: Field#3 behind it is still found, and the list has three entries in the
    // order of the text.
    source.Create(nullptr, definition(QStringLiteral(
                               "[Field#1]\r\nSource=CODE\r\nDispName=Code\r\nDisplay=0\r\nsearch=True\r\nQELLink=1\r\n"
                               "Target=Code\r\nAlter=EXT-+\r\n"
                               "[Field#2]\r\nSource=NAME\r\nDisplay=1\r\nQuery=1\r\n"
                               "[Other]\r\nSource=X\r\n"
                               "[Field#3]\r\nSource=PRICE\r\nTarget=Prices.Price\r\nTargetFields=Kind, Currency\r\n"
                               "TargetValues=P,EUR\r\nTargetCriteria=Kind='P'\r\nsearch=maybe\r\n")));
    const auto& f = source.Fields();
    ASSERT_EQ(f.size(), 3u);
    struct Case {
        const char* key;
        int32_t kind;
        const char* target;
    };
    // Kind is a set of bits, each from its own key. In Field#1, search=True gives Criteria,
    // QELLink=1 gives QELLink and DispName gives Display in spite of Display=0. In Field#3,
    // search=maybe gives no Criteria, and the dot in Prices.Price gives Linked.
    const Case cases[] = {
        // A caption makes a display field whatever Display says.
        {"Field#1", fieldkind::Criteria | fieldkind::Display | fieldkind::QELLink, "Code"},
        {"Field#2", fieldkind::Display | fieldkind::Query, ""},
        // An unreadable flag is False; a dotted target is a linked row's field.
        {"Field#3", fieldkind::Linked, "Prices.Price"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(f[i].Key, QString::fromLatin1(cases[i].key));
        EXPECT_EQ(f[i].Kind, cases[i].kind) << cases[i].key;
        EXPECT_EQ(f[i].TgtName, QString::fromLatin1(cases[i].target));
    }
    // With Alter=EXT-+ the value 4711 becomes EXT-4711. Field#2 has no Alter and hands the value
    // back unchanged.
    EXPECT_EQ(f[0].altered(QStringLiteral("4711")), QStringLiteral("EXT-4711"));
    EXPECT_EQ(f[1].altered(QStringLiteral("4711")), QStringLiteral("4711"));
    EXPECT_EQ(f[2].LinkFields, QStringLiteral("Kind, Currency"));
    EXPECT_EQ(f[2].LinkCriteria, QStringLiteral("Kind='P'"));
    // A field is listed when it has at least one of the asked bits, not all of them: Field#2 has
    // Display without Criteria and is still in the list.
    EXPECT_EQ(source.FieldList(fieldkind::Criteria | fieldkind::Display), QStringLiteral("Field#1,Field#2"));
    EXPECT_EQ(source.FieldList(fieldkind::Linked), QStringLiteral("Field#3"));
    // None of the three fields has this bit, so the list is an empty string.
    EXPECT_EQ(source.FieldList(64), QString());
}

// Follows one article from the price file into the register: a search picks the row, AddItem maps
// it into a new article and returns its ID, and a second AddItem returns the same ID without
// adding anything.
TEST_P(ExtArticle, SearchAndCopyOnce)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    // Field#1 carries QELLink, so its altered code is what a later copy is recognised by. Field#3
    // has both a Source and a Value, to show that the fixed Value wins.
    auto source = sourceOf(definition(QStringLiteral(
        "[Field#1]\r\nSource=CODE\r\nDispName=Code\r\nsearch=1\r\nQELLink=1\r\nTarget=Code\r\nAlter=EXT-+\r\n"
        "[Field#2]\r\nSource=NAME\r\nDispName=Name\r\nsearch=1\r\nTarget=Name\r\n"
        "[Field#3]\r\nSource=PRICE\r\nTarget=DXCode\r\nValue=SUPPLIER\r\n"
        "[Field#4]\r\nSource=PRICE\r\nDispName=Price\r\nTarget=Cost\r\n")));
    // The filter is written with * as the wildcard. The second argument is the sort column and the
    // third the limit on rows.
    ds::CachePtr found = source->search(QStringLiteral("NAME LIKE '*hammer*' AND PRICE < 20"), QStringLiteral("CODE"), 50);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->RecordCount(), 1);
    EXPECT_EQ(found->Field(QStringLiteral("CODE")).toText(), QStringLiteral("4711"));
    // A search without a match gives a null pointer, not a cache with no rows, so callers must
    // test the result before using it.
    EXPECT_FALSE(source->search(QStringLiteral("CODE = 'none'"), QString(), 50));

    // AddItem is given no row; it copies from the source's own last search. The search just above
    // found nothing, so the article has to be searched for again first.
    ASSERT_TRUE(source->search(QStringLiteral("CODE = '4711'"), QString(), 50));
    const int32_t id = source->AddItem(server, QStringLiteral("GRArticle"), Variant());
    // The ID goes into the query below, so the test stops here when nothing was added.
    ASSERT_GT(id, 0);
    // The this-> is needed: the local variable of the same name already hides the fixture's method
    // within its own initialiser.
    const auto rows = this->rows(db, QStringLiteral("SELECT Code, Name, DXCode, QuantityType, ArticleType FROM GRArticle "
                                                    "WHERE ID = %1").arg(id));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("EXT-4711"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Claw hammer 450 g"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("SUPPLIER"));   // Value, not the price
    // No field map gives this column or the next one; AddItem fills them itself in a new article.
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("B"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("G"));
    // The second copy finds the first.
    EXPECT_EQ(source->AddItem(server, QStringLiteral("GRArticle"), Variant()), id);
    // Counted by the altered code, since EXT-4711 is what the register holds and what the second
    // copy has to match, not the file's 4711.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE Code = 'EXT-4711'")), QStringLiteral("1"));
}

// Covers targets with a dot, whose values go into rows linked to the article. TargetCriteria finds
// the row to write into; when there is none, a new one is made with TargetFields set to
// TargetValues.
TEST_P(ExtArticle, PriceGoesIntoTheLinkedPriceRows)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    // The lowest and the highest ID stand for two lists. With a single price list both would be
    // the same row and the checks below would prove nothing, hence the ASSERT_NE.
    const QString purchase = value(db, QStringLiteral("SELECT MIN(ID) FROM GRPriceList"));
    const QString sales = value(db, QStringLiteral("SELECT MAX(ID) FROM GRPriceList"));
    ASSERT_NE(purchase, sales);
    // Field#3 adds the purchase price row; Field#4 finds that row by the
    // same criteria and writes into it; Field#5 adds a row of another list.
    auto price = [](const QString& key, const QString& source, const QString& list) {
        // The list's ID is needed twice, as the value for a new row and in the criteria that find
        // it again, and arg() fills both places marked %3.
        return QStringLiteral("[%1]\r\nSource=%2\r\nTarget=Prices.Price\r\nTargetFields=IDGRPriceList\r\n"
                              "TargetValues=%3\r\nTargetCriteria=IDGRPriceList=%3\r\n")
            .arg(key, source, list);
    };
    // The order of the maps matters: Field#3 must have made the purchase row before Field#4 looks
    // for it. Field#4 writes the code instead of a price on purpose, so that its write can be told
    // from the first one.
    auto source = sourceOf(definition(
        QStringLiteral("[Field#1]\r\nSource=CODE\r\nQELLink=1\r\nTarget=Code\r\nAlter=EXT-+\r\n"
                       "[Field#2]\r\nSource=NAME\r\nTarget=Name\r\n") +
        price(QStringLiteral("Field#3"), QStringLiteral("PRICE"), purchase) +
        price(QStringLiteral("Field#4"), QStringLiteral("CODE"), purchase) +
        price(QStringLiteral("Field#5"), QStringLiteral("PRICE"), sales)));
    ASSERT_TRUE(source->search(QStringLiteral("CODE = '4712'"), QString(), 50));
    const int32_t id = source->AddItem(server, QStringLiteral("GRArticle"), Variant());
    ASSERT_GT(id, 0);
    // Sorted by list ID, so the purchase row, chosen by MIN, comes first and the sales row, chosen
    // by MAX, second.
    const auto rows = this->rows(db, QStringLiteral("SELECT IDGRPriceList, Price FROM GRPriceListRel "
                                                    "WHERE IDGRArticle = %1 ORDER BY IDGRPriceList").arg(id));
    // Three maps give two rows, because Field#3 and Field#4 share one. Its price ends as 4712, the
    // code written last, while the row of the other list keeps the file's 29.5.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].toString(), purchase);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 4712.0);   // the second map wrote into the first's row
    EXPECT_EQ(rows[1][0].toString(), sales);
    EXPECT_DOUBLE_EQ(rows[1][1].toDouble(), 29.5);
    // The second copy adds no price row either.
    EXPECT_EQ(source->AddItem(server, QStringLiteral("GRArticle"), Variant()), id);
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRPriceListRel WHERE IDGRArticle = %1").arg(id)),
              QStringLiteral("2"));
}

// Without a QELLink field there is nothing to recognise an article by on a second copy, so AddItem
// adds none and returns 0.
TEST_P(ExtArticle, WithoutLinkFieldNothingIsCopied)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    auto source = sourceOf(definition(QStringLiteral("[Field#1]\r\nSource=CODE\r\nsearch=1\r\nTarget=Code\r\n")));
    // The search has to succeed, or the 0 below could also mean that there was no row to copy.
    ASSERT_TRUE(source->search(QStringLiteral("CODE = '4711'"), QString(), 50));
    // The whole register is counted, so an article added under any code would show.
    const QString before = value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle"));
    EXPECT_EQ(source->AddItem(server, QStringLiteral("GRArticle"), Variant()), 0);
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle")), before);
}

// A definition is only text from a database, so a file or column it names may be one it must not
// reach or one that does not exist. Both cases must end with nothing read and nothing written.
TEST_P(ExtArticle, DefinitionCannotNameAnotherFileOrColumn)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    // A path in the definition is refused by the plug-in: nothing is found.
    auto outside = sourceOf(QStringLiteral("[DataSource]\r\nName=../../../../etc/passwd\r\n[Field#1]\r\nSource=CODE\r\n"));
    // The filter is empty, so the null result cannot come from criteria that match no row; the one
    // recorded message shows that the plug-in refused.
    EXPECT_FALSE(outside->search(QString(), QString(), 50));
    EXPECT_EQ(m_prompts.size(), 1) << "the refusal is not told";
    // A target the register does not have copies nothing.
    auto wrong = sourceOf(definition(QStringLiteral(
        "[Field#1]\r\nSource=CODE\r\nQELLink=1\r\nTarget=Code\r\nAlter=EXT-+\r\n[Field#2]\r\nSource=NAME\r\nTarget=NoSuchColumn\r\n")));
    ASSERT_TRUE(wrong->search(QStringLiteral("CODE = '4712'"), QString(), 50));
    // An unknown target column throws, unlike a missing link field, which gives 0.
    EXPECT_THROW(wrong->AddItem(server, QStringLiteral("GRArticle"), Variant()), Error);
    // Field#1 has a valid target, so this shows that the article is not left behind half filled
    // when a later map fails.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE Code = 'EXT-4712'")), QStringLiteral("0"));
}

TEST_P(ExtArticle, ManagerListsTheDemoSourcePerType)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    // The manager takes the article type from the cache it is given, so one cache is opened for a
    // type with a source and one for a type without.
    ds::CachePtr articles = ds::QELObjCache::openServer(server, QStringLiteral("GRArticle"), QString(), QString(), QString(), 4);
    ds::CachePtr units = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QString(), QString(), QString(), 4);
    // Returns whether the type has a source and replaces the list of names, so after asking for
    // units the articles must be loaded again before a source can be fetched.
    ASSERT_TRUE(m_man.Load_ExtArticles(articles));
    EXPECT_EQ(m_man.ExtArticleNames(), QStringList{kSource});
    // Asked per type each time: units have no source, articles again do.
    EXPECT_FALSE(m_man.Load_ExtArticles(units));
    EXPECT_TRUE(m_man.ExtArticleNames().isEmpty());
    ASSERT_TRUE(m_man.Load_ExtArticles(articles));
    // An unknown name gives a null source. The name with an apostrophe must end the same way and
    // not upset the lookup.
    EXPECT_FALSE(m_man.Get_ExtArticle(QStringLiteral("No such source")));
    EXPECT_FALSE(m_man.Get_ExtArticle(QStringLiteral("it's quoted")));
    const auto source = m_man.Get_ExtArticle(kSource);
    ASSERT_TRUE(source);
    // Limited to one row, so what comes back is the first of the category by NAME.
    ds::CachePtr found = source->search(QStringLiteral("CATEGORY = 'Measuring'"), QStringLiteral("NAME"), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->RecordCount(), 1);
    EXPECT_EQ(found->Field(QStringLiteral("NAME")).toText(), QStringLiteral("Spirit level 60 cm"));
}

// The demo's supplier source as a user takes an article from it: the new
// article has the source's unit (by the unit's code) and price as its cost,
// and what a sold article needs that the source does not give (a unit it
// names that the register lacks, the VAT rate) is what most articles have,
// never a row number that names nothing.
TEST_P(ExtArticle, TheDemoSourceGivesACompleteArticle)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    ds::CachePtr articles = ds::QELObjCache::openServer(server, QStringLiteral("GRArticle"), QString(), QString(), QString(), 4);
    ASSERT_TRUE(m_man.Load_ExtArticles(articles));
    const auto source = m_man.Get_ExtArticle(kSource);
    ASSERT_TRUE(source);
    // Read before the copy, so the new article does not count towards the usual values. The second
    // sort key settles a tie: if rates 1 and 2 had five articles each, 1 would be taken.
    const QString usualTax = value(db, QStringLiteral("SELECT IDGRTax FROM GRArticle GROUP BY IDGRTax ORDER BY COUNT(*) DESC, IDGRTax LIMIT 1"));
    const QString usualUnit = value(db, QStringLiteral("SELECT IDGRUnit FROM GRArticle GROUP BY IDGRUnit ORDER BY COUNT(*) DESC, IDGRUnit LIMIT 1"));
    // The source gives the unit by its code while the article stores an ID, so the code is looked
    // up here for the comparison.
    const QString pcs = value(db, QStringLiteral("SELECT ID FROM GRUnit WHERE Code = 'pcs'"));
    ASSERT_FALSE(usualTax.isEmpty());
    ASSERT_FALSE(pcs.isEmpty());
    ds::CachePtr found = source->search(QStringLiteral("NAME LIKE '*hammer*'"), QStringLiteral("CODE"), 50);
    ASSERT_TRUE(found);
    found->MoveFirst();
    const int32_t id = source->AddItem(server, QStringLiteral("GRArticle"), Variant());
    ASSERT_GT(id, 0);
    const auto rows = this->rows(db, QStringLiteral("SELECT Code, Name, IDGRUnit, IDGRTax, Cost FROM GRArticle WHERE ID = %1").arg(id));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("EXT-4711"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Claw hammer 450 g"));
    EXPECT_EQ(rows[0][2].toString(), pcs);
    EXPECT_EQ(rows[0][3].toString(), usualTax);
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 12.9);

    // A unit the register does not know leaves the usual one.
    auto strange = sourceOf(QStringLiteral("[DataSource]\r\nName=supplier-prices.csv\r\nQFields=CODE,NAME,CATEGORY\r\n"
                                           "[Field#1]\r\nSource=CODE\r\nQELLink=1\r\nTarget=Code\r\nAlter=EXT-+\r\n"
                                           "[Field#2]\r\nSource=CATEGORY\r\nTarget=IDGRUnit\r\n"));
    // A category is mapped to the unit column although it is no unit's code. The lookup finds
    // nothing, and the article must still be added, with the usual unit in that column.
    ASSERT_TRUE(strange->search(QStringLiteral("CODE = '4720'"), QString(), 50));
    const int32_t other = strange->AddItem(server, QStringLiteral("GRArticle"), Variant());
    ASSERT_GT(other, 0);
    const auto second = this->rows(db, QStringLiteral("SELECT IDGRUnit, IDGRTax FROM GRArticle WHERE ID = %1").arg(other));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0][0].toString(), usualUnit);
    EXPECT_EQ(second[0][1].toString(), usualTax);
}

// Gives the TEST_P cases above their databases; without an instantiation they would not run.
// FieldMaps is a plain TEST and needs no database.
TEMPLATE_ON_BOTH(ExtArticle);
