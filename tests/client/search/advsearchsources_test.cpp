// The condition the advanced search hands an external article source: the
// criterion rows in the source's own words (its field names, the typed text
// quoted, "*" the wildcard), rows without a text, a field or a connector
// left out, and only the rows the mode shows.
#include "client/search/advsearchsources.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace qel;
using search::AdvCriterion;
using search::AdvJoin;
using search::AdvMatch;

AdvCriterion row(AdvJoin join, const char* field, AdvMatch match, const char* text)
{
    return {join, QString::fromUtf8(field), match, QString::fromUtf8(text)};
}

// The source's names of the display names; an unknown name has none.
QString sourceName(const QString& shown)
{
    if (shown == QLatin1String("Name"))
        return QStringLiteral("ART_NAME");
    if (shown == QLatin1String("Code"))
        return QStringLiteral("ART_CODE");
    return QString();
}

struct ConditionCase {
    const char* what;
    std::vector<AdvCriterion> rows;
    int count;
    const char* expected;
};

void PrintTo(const ConditionCase& c, std::ostream* out)
{
    *out << c.what;
}

class SourceCondition : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(SourceCondition, IsTheSourcesOwn)
{
    const ConditionCase& c = GetParam();
    EXPECT_EQ(search::sourceCondition(c.rows, c.count, sourceName), QString::fromUtf8(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SourceCondition,
    ::testing::Values(
        ConditionCase{"begins", {row(AdvJoin::Blank, "Name", AdvMatch::Begins, "ab")}, 1, "ART_NAME LIKE 'ab*'"},
        ConditionCase{
            "equal, a quote doubled", {row(AdvJoin::Blank, "Code", AdvMatch::Equal, "o'k")}, 1, "ART_CODE = 'o''k'"},
        ConditionCase{"contains", {row(AdvJoin::Blank, "Name", AdvMatch::Contains, "x")}, 1, "ART_NAME LIKE '*x*'"},
        ConditionCase{"like as typed", {row(AdvJoin::Blank, "Name", AdvMatch::Like, "a*b")}, 1, "ART_NAME LIKE 'a*b'"},
        ConditionCase{"and, or",
                      {row(AdvJoin::Blank, "Name", AdvMatch::Begins, "a"),
                       row(AdvJoin::And, "Code", AdvMatch::Equal, "1"),
                       row(AdvJoin::Or, "Name", AdvMatch::Contains, "z")},
                      3,
                      "ART_NAME LIKE 'a*' AND ART_CODE = '1' OR ART_NAME LIKE '*z*'"},
        ConditionCase{
            "a later row without a connector is left out",
            {row(AdvJoin::Blank, "Name", AdvMatch::Begins, "a"), row(AdvJoin::Blank, "Code", AdvMatch::Equal, "1")},
            3,
            "ART_NAME LIKE 'a*'"},
        ConditionCase{
            "simple mode reads the first row only",
            {row(AdvJoin::Blank, "Name", AdvMatch::Begins, "a"), row(AdvJoin::And, "Code", AdvMatch::Equal, "1")},
            1,
            "ART_NAME LIKE 'a*'"},
        ConditionCase{
            "a row without a text is left out",
            {row(AdvJoin::Blank, "Name", AdvMatch::Begins, ""), row(AdvJoin::And, "Code", AdvMatch::Equal, "1")},
            3,
            "ART_CODE = '1'"},
        ConditionCase{
            "a field the source lacks is left out", {row(AdvJoin::Blank, "Price", AdvMatch::Equal, "1")}, 1, ""}));

}  // namespace
