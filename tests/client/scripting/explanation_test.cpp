// Explanation texts built from templates: literals with "+" and apostrophes,
// field values as they are, linked fields and expressions.
#include "../data/servfunc_fixture.h"

#include "client/scripting/explanation.h"

namespace qel::scripting {
namespace {

// Covers the two halves of explanation texts: cutting a template into parts, and turning the parts
// into text with the values of a record. The first test is plain string work. The second inserts a
// company, a contact person linked to it and a currency rate, reads persons and rates back as
// record caches, and compares what buildExplanation() returns with the expected text. Rows must
// exist before records() opens their type.
TEST(ExplanationTest, PartsSplitAtPlusOutsideLiterals)
{
    struct Case {
        const char* text;
        QStringList parts;
    };
    // Parts keep their apostrophes, doubled ones included, and lose the blanks around them. In the
    // third case the plus inside 'O''Brien+Co' belongs to the literal, and the trailing plus adds
    // no empty part.
    const Case cases[] = {
        {"'Invoice '+DOCNO+' of '+DocDate",
         {QStringLiteral("'Invoice '"), QStringLiteral("DOCNO"), QStringLiteral("' of '"), QStringLiteral("DocDate")}},
        {"'a + b' + Name", {QStringLiteral("'a + b'"), QStringLiteral("Name")}},
        {"'O''Brien+Co' +X+", {QStringLiteral("'O''Brien+Co'"), QStringLiteral("X")}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(explanationParts(QString::fromUtf8(c.text)), c.parts) << c.text;
}

class ExplanationDbTest : public sftest::ServFuncTest {
protected:
    ds::CachePtr records(const QString& type)
    {
        return ds::cacheOf(Variant(m_admin->Server()->OpenRecords(type, QString(), QString(), QString(), 1)));
    }
};

TEST_P(ExplanationDbTest, TemplatesKeepLiteralsAndValuesAndEvaluateTheRest)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // The name holds an apostrophe and a plus, so a value that was split or unquoted like a
    // template would show up as a wrong text.
    const int32_t company = insert(QStringLiteral("GRCompany"), {{"Code", Variant(QStringLiteral("OH"))},
                                                                 {"Name", Variant(QStringLiteral("O'Hara + Sons"))}});
    // The company's ID in this field is what IDGRCompany.Name follows to reach "O'Hara + Sons".
    const int32_t person = insert(QStringLiteral("GRCompContPerson"), {{"IDGRCompany", Variant(company)},
                                                                       {"Code", Variant(QStringLiteral("p'1"))},
                                                                       {"Name", Variant(QStringLiteral("Mary \"M\""))}});
    const int32_t rate = insert(QStringLiteral("GRCurValue"),
                                {{"ChangeDate", Variant::fromDateTime(QDateTime(QDate(2009, 3, 5), QTime(0, 0)))},
                                 {"ConversionRate", Variant(12.5)}});
    const ds::ServerPtr server = m_admin->Server();
    const ds::CachePtr persons = records(QStringLiteral("GRCompContPerson"));
    const ds::CachePtr rates = records(QStringLiteral("GRCurValue"));
    ASSERT_TRUE(persons && rates);

    struct Case {
        const char* text;
        bool compact;
        const char* expected;
    };
    // In the third case the doubled apostrophe counts once, so Len sees ab'c and gives 4, and
    // UCase turns the code p'1 into P'1.
    const Case personCases[] = {
        {"'To: '+Name+', '+IDGRCompany.Name", false, "To: Mary \"M\", O'Hara + Sons"},
        {"'Code ''' + Code + ''' ok'", false, "Code 'p'1' ok"},
        {"Len('ab''c') + '|' + UCase(DocOB.Field('Code'))", false, "4|P'1"},
        {"NoSuchField", false, "NoSuchField"},   // neither a field nor an expression that compiles
    };
    for (const Case& c : personCases) {
        // Each case starts on the first record, whatever the one before did to the position of the
        // shared cache.
        persons->MoveFirst();
        EXPECT_EQ(buildExplanation(QString::fromUtf8(c.text), person, persons, server, c.compact).toText(),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
    // Compact form: 12.5 is written with two decimals, and 5 March 2009 as day, month and
    // two-digit year without separators.
    const Case rateCases[] = {
        {"'Rate '+ConversionRate+' on '+ChangeDate", true, "Rate 12.50 on 050309"},
    };
    for (const Case& c : rateCases)
        EXPECT_EQ(buildExplanation(QString::fromUtf8(c.text), rate, rates, server, c.compact).toText(),
                  QString::fromUtf8(c.expected))
            << c.text;
    // An empty template needs neither cache nor server, while a field name without a cache gives
    // Empty.
    EXPECT_EQ(buildExplanation(QString(), rate, nullptr, nullptr, false).toText(), QString());
    EXPECT_TRUE(buildExplanation(QStringLiteral("Name"), person, nullptr, server, false).isEmpty());
}

QEL_SERVFUNC_BACKENDS(ExplanationDbTest);

}  // namespace
}  // namespace qel::scripting
