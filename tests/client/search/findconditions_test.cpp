// The find's conditions: the condition of a field and a value (type x match
// x value, texts that hold quotes and wildcards) checked by the rows it
// selects on both databases; the find text of a number field read in the
// user's locale; the run-time filter a condition joins.
#include "find_fixture.h"

#include "support/error_of.h"

#include "client/search/findcodes.h"
#include "client/search/findconditions.h"
#include "client/search/findfields.h"

namespace findtest {
namespace {

using namespace qel::search;

struct SelCase {
    const char* type;      // the object type
    const char* field;
    int match;
    const char* value;
    const char* codes;     // the rows selected, comma-separated; "!" a refusal
};

const int W = findmatch::Whole;
const int S = findmatch::Start;
const int A = findmatch::AnyPart;

TEST_P(FindDbTest, FilterBySelSelectsTheRowsOfTheValueTakenLiterally)
{
    addArticles();
    addPriceLists();
    const SelCase cases[] = {
        // Texts: quotes and wildcards of the data are plain characters.
        {"GRArticle", "Name", W, "O'Brien", "FX01"},
        {"GRArticle", "Name", S, "o'b", "FX01"},
        {"GRArticle", "Name", A, "%", "FX02"},
        {"GRArticle", "Name", A, "_", "FX03"},
        {"GRArticle", "Name", A, "*", "FX04"},
        {"GRArticle", "Name", W, "a*b", "FX04"},
        {"GRArticle", "Name", W, "a?b", ""},
        {"GRArticle", "Name", S, "[x]", "FX05"},
        {"GRArticle", "Name", A, "#1", "FX06"},
        {"GRArticle", "Name", A, "B", "FX01,FX03,FX04,FX05,FX07"},
        {"GRArticle", "Name", W, "", "FX08"},
        {"GRArticle", "Name", W, "x' OR Code Like '*", ""},
        // Numbers: whole, and the digits the number's text begins with or holds.
        {"GRArticle", "Cost", W, "12.5", "FX01"},
        {"GRArticle", "Cost", W, "1234.5", "FX02"},
        {"GRArticle", "Cost", W, "0", "FX03,FX08"},
        {"GRArticle", "Cost", S, "12", "FX01,FX02,FX04,FX06"},
        {"GRArticle", "Cost", A, "25", "FX04,FX07"},
        {"GRArticle", "Cost", W, "abc", "!"},
        {"GRArticle", "Cost", S, "1*", "!"},
        // Dates are the same day whatever the match; Yes/No; a path through a link.
        {"GRPriceList", "BeginDate", W, "14.03.2025", "FXP1"},
        {"GRPriceList", "BeginDate", A, "15.03.2025", "FXP2"},
        {"GRPriceList", "BeginDate", W, "31.02.2025", "!"},
        {"GRPriceList", "IsBruto", W, "yes", "FXP1"},
        {"GRPriceList", "IsBruto", S, "No", "FXP2"},
        {"GRPriceList", "IsBruto", W, "maybe", "!"},
        {"GRPriceList", "GRCurrency.Code", W, "FXC", "FXP1"},
        {"GRPriceList", "GRCurrency.Code", S, "fx", "FXP1"},
        {"GRPriceList", "GRCurrency.Code", W, "", "FXP2"},
        {"GRArticle", "GRBarCode.Code", S, "474000", "FX01,FX02"},
        {"GRArticle", "GRBarCode.Code", W, "4740002", "FX02"},
        {"GRCompany", "GRPriceList.GRCurrency.Code", W, "FXC", "FXK1"},
    };
    for (const SelCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field + " [" + c.value + "]");
        const QString type = QString::fromLatin1(c.type);
        const ds::CachePtr rows = dataObject(type, QStringLiteral("Code Like 'FX*'"))->Data();
        FilterBySelInput in;
        in.field = QString::fromLatin1(c.field);
        in.fieldType = fieldTypeIn(rows, in.field);
        in.value = QString::fromUtf8(c.value);
        in.match = c.match;
        in.linkedType = [&](const QString& path) { return fieldTypeIn(rows, path); };
        const FilterBySelResult r = filterBySel(in);
        const QString what = type + QLatin1Char('.') + in.field + QStringLiteral(" match ") +
                             QString::number(c.match) + QStringLiteral(" [") + in.value + QLatin1Char(']');
        if (QLatin1String(c.codes) == QLatin1String("!")) {
            EXPECT_TRUE(r.refused) << what.toStdString();
            EXPECT_TRUE(r.condition.isEmpty()) << what.toStdString();
            EXPECT_FALSE(r.error.isEmpty()) << what.toStdString();
            continue;
        }
        ASSERT_FALSE(r.refused) << what.toStdString() << " " << r.error.toStdString();
        const QString expected = QString::fromLatin1(c.codes);
        // The rows a find finds one after the other, the rows read with the
        // condition as the filter; a path through links as sub-queries, and
        // (one link, as a find in rows held by the client takes it) as it is
        // written. The empty value of a path is a filter's: a find has a text.
        const bool path = in.field.contains(QLatin1Char('.'));
        if (path && !in.value.isEmpty() && in.field.count(QLatin1Char('.')) == 1) {
            QStringList found;
            EXPECT_EQ(qeltest::errorOf([&] { found = codesFound(type, r.condition); }), 0) << r.condition.toStdString();
            EXPECT_EQ(found.join(QLatin1Char(',')), expected) << "found " << r.condition.toStdString();
        }
        in.linkHops = [&](const QString& p) { return linkHopsOf(rows, p); };
        const QString condition = filterBySel(in).condition;
        EXPECT_EQ(condition.contains(QLatin1String(" IN (SELECT ")), path) << condition.toStdString();
        QStringList found;
        QStringList read;
        EXPECT_EQ(qeltest::errorOf([&] { found = codesFound(type, condition); }), 0) << condition.toStdString();
        EXPECT_EQ(qeltest::errorOf([&] { read = codesWhere(type, condition); }), 0) << condition.toStdString();
        EXPECT_EQ(found.join(QLatin1Char(',')), expected) << "found " << condition.toStdString();
        EXPECT_EQ(read.join(QLatin1Char(',')), expected) << "read " << condition.toStdString();
    }
}

QEL_DATA_BACKENDS(FindDbTest);

TEST(FilterBySel, WritesQuotedLiteralsAndNoConditionForScriptNames)
{
    gridtest::initTextsAndDates();
    struct {
        const char* field;
        int type;
        int match;
        const char* value;
        const char* prefix;
        const char* condition;
    } const cases[] = {
        {"Name", 10, W, "O'Brien", "", "(Name = 'O''Brien')"},
        {"Name", 10, A, "a[1]", "", "(Name Like '*a[[]1]*')"},
        {"Name", 10, S, "50%", "", "(Name Like '50[%]*')"},
        {"Name", 12, W, "a_b", "", "(Name Like 'a[_]b')"},
        {"Name", 0, W, "x", "A", "(A.Name = 'x')"},
        {"Cost", 5, W, "12.5", "", "(Cost = 12.5)"},
        {"Cost", 5, S, "12.5", "", "(CStr( CCur(Cost)) Like '12.5*')"},
        {"SUM(Amount).x", 0, W, "0", "", "(((SUM(Amount).x Is Null) OR (SUM(Amount).x=0)))"},
        {"IsBruto", 1, W, "Yes", "", "(IsBruto = True)"},
        {"BeginDate", 8, W, "14.03.2025", "", "(BeginDate = #3/14/2025#)"},
        {"BeginDate", 8, W, "", "", "(BeginDate = #12/30/1899#)"},
        {"@Code", 10, W, "x", "", ""},
        {"{Code}", 10, W, "x", "", ""},
        {"", 10, W, "x", "", ""},
    };
    for (const auto& c : cases) {
        FilterBySelInput in;
        in.field = QString::fromLatin1(c.field);
        in.fieldType = c.type;
        in.match = c.match;
        in.value = QString::fromLatin1(c.value);
        in.prefix = QString::fromLatin1(c.prefix);
        EXPECT_EQ(filterBySel(in).condition, QString::fromLatin1(c.condition)) << c.field << " " << c.value;
    }
}

TEST(FindTextFor, ReadsANumberFieldsTextInTheUsersLocaleAndLeavesOtherTextsAlone)
{
    gridtest::initTextsAndDates();
    const QLocale german(QStringLiteral("de_DE"));
    const QLocale english(QStringLiteral("en_US"));
    EXPECT_EQ(findTextFor(5, QStringLiteral("1.234,5"), german).text, QStringLiteral("1234.5"));
    EXPECT_EQ(findTextFor(7, QStringLiteral("1,234.5"), english).text, QStringLiteral("1234.5"));
    EXPECT_EQ(findTextFor(4, QStringLiteral("-12"), german).text, QStringLiteral("-12"));
    // No character is swapped: a text field keeps its text, a non-number is said.
    EXPECT_EQ(findTextFor(10, QStringLiteral("1.234,5"), german).text, QStringLiteral("1.234,5"));
    const FindText bad = findTextFor(5, QStringLiteral("12,5x"), german);
    EXPECT_EQ(bad.misfit, cellvalue::Misfit::Number);
    EXPECT_EQ(bad.text, QStringLiteral("12,5x"));
    EXPECT_EQ(findTextFor(5, QStringLiteral("12,5"), english).misfit, cellvalue::Misfit::Number);
}

TEST(RunTimeFilter, JoinsTheConditionAndLeavesOnlyAWholeExclTermBare)
{
    struct {
        const char* filter;
        const char* condition;
        const char* joined;
    } const cases[] = {
        {"", "B=2", "B=2"},
        {"A=1", "B=2", "(A=1) AND (B=2)"},
        {"EXCL X=1", "B=2", "EXCL X=1 AND (B=2)"},
        {"A=1", "EXCL B=2", "(A=1) AND EXCL B=2"},
        {"EXCL X=1", "EXCL B=2", "EXCL X=1 AND EXCL B=2"},
        // "EXCL" as a word of a text or a name, or an EXCL term that is not
        // the whole filter, keeps the parentheses that hold the filter together.
        {"Name = 'EXCL'", "B=2", "(Name = 'EXCL') AND (B=2)"},
        {"Name Like '*excl*'", "B=2", "(Name Like '*excl*') AND (B=2)"},
        {"EXCL X=1 OR Y=2", "B=2", "(EXCL X=1 OR Y=2) AND (B=2)"},
        {"A=1 OR", "B=2", "(A=1 OR) AND (B=2)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addToRunTimeFilter(QString::fromLatin1(c.filter), QString::fromLatin1(c.condition)),
                  QString::fromLatin1(c.joined))
            << c.filter;
}

}  // namespace
}  // namespace findtest
