// The advanced search's condition and statement: the texts built from the
// criterion rows, the group and the caller's filter, what never gets into
// them (typed text as anything but a quoted literal, names the structure
// does not know, a records-max text that is no whole number in range), and
// the statements run on both databases, where they must find exactly the
// rows the user asked for.
#include "advsearch_fixture.h"

#include "client/document/cellvalue.h"
#include "client/search/advsearchquery.h"
#include "components/dataserver/server/server.h"
#include "shared/uistrings.h"

namespace gridtest {
namespace {

using namespace qel;
using search::AdvCriterion;
using search::AdvField;
using search::AdvJoin;
using search::AdvMatch;
using search::AdvSearch;
using search::AdvSearchQuery;

// The article register as the structure answers it, without a database.
std::optional<AdvField> articleField(const QString& name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        return AdvField{n, n.at(0).toUpper() + n.mid(1).toLower(), datatype::Text, {}};
    if (n.compare(QLatin1String("Cost"), Qt::CaseInsensitive) == 0)
        return AdvField{n, QStringLiteral("Cost"), datatype::Currency, {}};
    if (n.compare(QLatin1String("GRUnit.Code"), Qt::CaseInsensitive) == 0)
        return AdvField{n, QStringLiteral("Code"), datatype::Text, {{QStringLiteral("IDGRUnit"), QStringLiteral("GRUnit")}}};
    return std::nullopt;
}

AdvCriterion row(AdvJoin join, const char* field, AdvMatch match, const char* text)
{
    return {join, QString::fromUtf8(field), match, QString::fromUtf8(text)};
}

// The examples' setting: the articles, "Code,Name", ordered by Name, 50 rows.
AdvSearch articles(std::vector<AdvCriterion> rows, bool detailed = false, int32_t group = 0, const char* filter = "")
{
    AdvSearch s;
    s.objectType = QStringLiteral("GRArticle");
    s.fields = QStringList{QStringLiteral("Code"), QStringLiteral("Name")};
    s.orderField = QStringLiteral("Name");
    s.rows = std::move(rows);
    s.detailed = detailed;
    s.group = group;
    s.callerFilter = QString::fromUtf8(filter);
    s.top = 50;
    return s;
}

const AdvCriterion kNameBegins = row(AdvJoin::Blank, "Name", AdvMatch::Begins, "ab'c");

class AdvSearchQueryText : public ::testing::Test {
protected:
    void SetUp() override { initTextsAndDates(); }
};

TEST_F(AdvSearchQueryText, ConditionsAndStatementsOfTheCriterionRows)
{
    struct Case {
        const char* name;
        AdvSearch search;
        const char* condition;
        const char* statement;   // "": not asked
    } cases[] = {
        {"SimpleBegins", articles({kNameBegins}), " Name LIKE 'ab''c*' ",
         "SELECT  TOP 50 Code,Name, ID FROM GRArticle WHERE  Name LIKE 'ab''c*'  ORDER BY Name"},
        {"GroupJoined", articles({kNameBegins}, true, 5),
         " (R.IDGRArticleCAT=5 AND R.IDGRArticle=A.ID) AND ( A.Name LIKE 'ab''c*' )",
         "SELECT  TOP 50 A.ID, A.Code,A.Name FROM GRArticle A, GRArticleCATREL R WHERE  (R.IDGRArticleCAT=5 AND "
         "R.IDGRArticle=A.ID) AND ( A.Name LIKE 'ab''c*' ) ORDER BY A.Name"},
        {"SecondRowAnd", articles({kNameBegins, row(AdvJoin::And, "Code", AdvMatch::Equal, "X1")}, true),
         " Name LIKE 'ab''c*' AND Code = 'X1' ", ""},
        {"ThirdRowOrContains",
         articles({kNameBegins, row(AdvJoin::And, "Code", AdvMatch::Equal, "X1"),
                   row(AdvJoin::Or, "Name", AdvMatch::Contains, "zz")},
                  true),
         " Name LIKE 'ab''c*' AND Code = 'X1' OR Name LIKE '*zz*' ", ""},
        // A blank connector drops its row, and with it the rows after it.
        {"BlankConnectorDropsTheRow",
         articles({kNameBegins, row(AdvJoin::Blank, "Code", AdvMatch::Equal, "X1"),
                   row(AdvJoin::Or, "Name", AdvMatch::Contains, "zz")},
                  true),
         " Name LIKE 'ab''c*' ", ""},
        // A row without a condition ends the rows: the third is not read.
        {"RowWithoutConditionEndsThem",
         articles({kNameBegins, row(AdvJoin::And, "Code", AdvMatch::None, "X1"),
                   row(AdvJoin::Or, "Name", AdvMatch::Contains, "zz")},
                  true),
         " Name LIKE 'ab''c*' ", ""},
        // Simple mode reads the first row alone, without the group.
        {"SimpleModeIgnoresTheOtherRows",
         articles({kNameBegins, row(AdvJoin::And, "Code", AdvMatch::Equal, "X1")}, false, 5), " Name LIKE 'ab''c*' ",
         ""},
        {"BlankFirstRowIsNoCondition", articles({row(AdvJoin::Blank, "Name", AdvMatch::Begins, "   ")}), "", ""},
        {"FirstRowWithoutConditionIsNone", articles({row(AdvJoin::Blank, "Name", AdvMatch::None, "x")}), "", ""},
        // Typed wildcards are characters to find.
        {"TypedWildcardsAreLiteral", articles({row(AdvJoin::Blank, "Code", AdvMatch::Contains, "5%_*?#[")}),
         " Code LIKE '*5[%][_][*][?][#][[]*' ", ""},
        // A number is compared as the number the user typed (a comma decimals).
        {"NumberEqual", articles({row(AdvJoin::Blank, "Cost", AdvMatch::Begins, " 12,5 ")}), " Cost = 12.5 ", ""},
        // A path: the linked rows that match, by their IDs; its value read for the hits.
        {"PathThroughALink", articles({row(AdvJoin::Blank, "GRUnit.Code", AdvMatch::Equal, "pcs")}),
         " IDGRUnit IN (SELECT ID FROM GRUnit WHERE Code = 'pcs' ) ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdvSearchQuery q(c.search, articleField);
        const search::AdvCondition condition = q.condition();
        EXPECT_TRUE(condition.ok()) << condition.error.toStdString();
        EXPECT_EQ(condition.text, QString::fromUtf8(c.condition));
        if (*c.statement) {
            const search::AdvStatement s = q.statement();
            EXPECT_TRUE(s.ok()) << s.error.toStdString();
            EXPECT_EQ(s.sql, QString::fromUtf8(c.statement));
        }
    }
}

TEST_F(AdvSearchQueryText, ACallersFilterNarrowsTheRegistersOwnRows)
{
    const AdvSearchQuery q(articles({kNameBegins}, true, 5, "Active=1"), articleField);
    const search::AdvCondition c = q.condition();
    EXPECT_FALSE(c.groupJoin);
    EXPECT_EQ(q.filter(c), QStringLiteral("(Active=1) AND ( (ID IN (SELECT IDGRArticle FROM GRArticleCATREL WHERE "
                                          "IDGRArticleCAT=5)) AND ( Name LIKE 'ab''c*' ))"));
    EXPECT_EQ(q.resultField(QStringLiteral("GRUnit.Code"), false), QStringLiteral("GRUnit.Code"));
}

TEST_F(AdvSearchQueryText, NoTopWithoutALimitAndPathsNamedByTheirPlace)
{
    AdvSearch s = articles({kNameBegins});
    s.top = 0;
    s.fields << QStringLiteral("GRUnit.Code") << QStringLiteral("ID");
    const AdvSearchQuery q(s, articleField);
    EXPECT_EQ(q.statement().sql,
              QStringLiteral("SELECT Code,Name,(SELECT S1.Code FROM GRUnit S1 WHERE S1.ID = GRArticle.IDGRUnit) AS P3, "
                             "ID FROM GRArticle WHERE  Name LIKE 'ab''c*'  ORDER BY Name"));
    EXPECT_EQ(q.resultField(QStringLiteral("GRUnit.Code"), true), QStringLiteral("P3"));
    EXPECT_EQ(q.resultField(QStringLiteral("Name"), true), QStringLiteral("Name"));
}

// What the user typed never becomes a name or a number of the statement.
TEST_F(AdvSearchQueryText, RefusedInputGivesAMessageAndNoStatement)
{
    struct Case {
        const char* name;
        AdvSearch search;
        QString message;
        int row;
    } cases[] = {
        {"NoNumberInANumberField", articles({row(AdvJoin::Blank, "Cost", AdvMatch::Equal, "1; DROP TABLE GRArticle")}),
         cellvalue::misfitText(cellvalue::Misfit::Number), 0},
        {"NoNumberInTheSecondRow",
         articles({kNameBegins, row(AdvJoin::Or, "Cost", AdvMatch::Equal, "twelve")}, true),
         cellvalue::misfitText(cellvalue::Misfit::Number), 1},
        {"UnknownFieldInARow", articles({row(AdvJoin::Blank, "Name) OR (1", AdvMatch::Equal, "x")}),
         UIStrings::GetUIString(1470, {Variant(QStringLiteral("Name) OR (1")), Variant(QStringLiteral("GRArticle"))}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdvSearchQuery q(c.search, articleField);
        EXPECT_EQ(q.condition().error, c.message);
        EXPECT_EQ(q.condition().errorRow, c.row);
        EXPECT_TRUE(q.condition().text.isEmpty());
        EXPECT_TRUE(q.statement().sql.isEmpty());
    }
    // A listed field or the order field the type does not have.
    for (const QString& listed : {QStringLiteral("Code,Name FROM QELUser --"), QStringLiteral("Secret")}) {
        AdvSearch s = articles({kNameBegins});
        s.fields << listed;
        const search::AdvStatement st = AdvSearchQuery(s, articleField).statement();
        EXPECT_EQ(st.error, UIStrings::GetUIString(1470, {Variant(listed), Variant(QStringLiteral("GRArticle"))}));
        EXPECT_TRUE(st.sql.isEmpty());
    }
    AdvSearch s = articles({kNameBegins});
    s.orderField = QStringLiteral("Name DESC");
    EXPECT_FALSE(AdvSearchQuery(s, articleField).statement().ok());
}

TEST_F(AdvSearchQueryText, RecordsMaxIsAWholeNumberInRange)
{
    const struct {
        const char* text;
        std::optional<int> top;
    } cases[] = {
        {"", 0},      {"  ", 0},         {"50", 50},          {" 7 ", 7},          {"1", 1},
        {"100000", 100000}, {"0", std::nullopt}, {"-3", std::nullopt}, {"100001", std::nullopt},
        {"abc", std::nullopt}, {"2.5", std::nullopt}, {"5 OR 1=1", std::nullopt}, {"5; DELETE", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvSearchQuery::parseTop(QString::fromUtf8(c.text)), c.top) << c.text;
}

// --- on the databases ------------------------------------------------------------------------------------------------

class AdvSearchQueryRows : public ArticleRows {
protected:
    AdvSearch searchOf(std::vector<AdvCriterion> rows, bool detailed = false, int32_t group = 0)
    {
        AdvSearch s = articles(std::move(rows), detailed, group);
        s.top = 0;
        return s;
    }
    // The codes of the rows the statement finds, in their order.
    QStringList found(const AdvSearch& s, const QString& field = QStringLiteral("Code"))
    {
        const AdvSearchQuery q(s, search::structureResolver(m_articles, QStringLiteral("GRArticle")));
        const search::AdvStatement st = q.statement();
        EXPECT_TRUE(st.ok()) << st.error.toStdString();
        const ds::CachePtr rows =
            ds::cacheOf(Variant(m_articles->Server()->OpenRecords(st.sql, QString(), QString(), QString(), 4)));
        EXPECT_TRUE(rows) << st.sql.toStdString() << " " << m_articles->Server()->lastOpenError().toStdString();
        return datatest::fieldTexts(rows, q.resultField(field, true));
    }
};

using AdvSearchQueryDb = OnBothBackends<AdvSearchQueryRows>;
QEL_DATA_BACKENDS(AdvSearchQueryDb);

TEST_P(AdvSearchQueryDb, TheStatementsFindWhatTheRowsAsk)
{
    const AdvCriterion codeQ = row(AdvJoin::And, "Code", AdvMatch::Begins, "QS");
    const struct Case {
        const char* name;
        AdvSearch search;
        QStringList codes;
    } cases[] = {
        // An apostrophe, case ignored; ordered by the name.
        {"Begins", searchOf({kNameBegins}), {"QS1", "QS2"}},
        {"Contains", searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Contains, "ab'c")}), {"QS1", "QS2", "QS3"}},
        {"Equal", searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Equal, "X AB'C")}), {"QS3"}},
        // A typed percent sign and underscore are those characters.
        {"PercentIsLiteral", searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Begins, "50%")}), {"QS4"}},
        {"UnderscoreIsLiteral", searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Begins, "5_")}), {"QS6"}},
        // AND before OR, as the database reads them.
        {"AndBeforeOr",
         searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Contains, "ab'c"), row(AdvJoin::And, "Code", AdvMatch::Equal, "QS1"),
                   row(AdvJoin::Or, "Code", AdvMatch::Equal, "QS4")},
                  true),
         {"QS4", "QS1"}},
        {"Number", searchOf({row(AdvJoin::Blank, "Cost", AdvMatch::Equal, "12,5"), codeQ}, true), {"QS5"}},
        {"Path", searchOf({row(AdvJoin::Blank, "GRUnit.Code", AdvMatch::Equal, "PCS"), codeQ}, true), {"QS2"}},
        // The group: the joined form finds the group's rows only.
        {"Group", searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Contains, "ab'c")}, true, m_group), {"QS1", "QS3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(found(c.search), c.codes);
    }
}

TEST_P(AdvSearchQueryDb, TopLimitsTheRowsAndAPathIsShown)
{
    // By name: "50 off", "50%off", "5_x", "ab'c one", ...
    AdvSearch s = searchOf({row(AdvJoin::Blank, "Code", AdvMatch::Begins, "QS")});
    s.top = 2;
    EXPECT_EQ(found(s), (QStringList{QStringLiteral("QS5"), QStringLiteral("QS4")}));
    s.top = 0;
    EXPECT_EQ(found(s).size(), 6);

    // The joined form with a limit: the group's first row by name.
    AdvSearch group = searchOf({row(AdvJoin::Blank, "Name", AdvMatch::Contains, "ab'c")}, true, m_group);
    group.top = 1;
    EXPECT_EQ(found(group), QStringList{QStringLiteral("QS1")});

    AdvSearch path = searchOf({row(AdvJoin::Blank, "Code", AdvMatch::Equal, "QS2")});
    path.fields << QStringLiteral("GRUnit.Code");
    EXPECT_EQ(found(path, QStringLiteral("GRUnit.Code")), QStringList{QStringLiteral("pcs")});
}

}  // namespace
}  // namespace gridtest
