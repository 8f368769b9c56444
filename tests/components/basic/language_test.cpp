// Tables of small programs: each runs Main and is checked by its Debug.Print
// output, or by the error it ends with (number, line, offset).
#include "basic_test_support.h"
#include "program_cases.h"

#include <gtest/gtest.h>

using namespace basictest;

namespace {

class Programs : public ::testing::TestWithParam<Case> {};

// Runs once for each row of the tables instantiated below; a row with error 0 is expected to
// finish normally.
TEST_P(Programs, RunAsExpected)
{
    const Case& c = GetParam();
    const Outcome o = runMain(QString::fromUtf8(c.source));
    // Compared for failing programs as well, so a row must list what was printed before the error.
    EXPECT_EQ(o.output, QString::fromUtf8(c.output)) << o;
    EXPECT_EQ(o.error, c.error) << o;
    // Line and offset have a meaning only when an error is expected.
    if (c.error) {
        EXPECT_EQ(o.line, c.line) << o;
        EXPECT_EQ(o.offset, c.offset) << o;
    }
}

// The table name becomes the prefix and the row's position the suffix, as in
// Values/Programs.RunAsExpected/0. Inserting a row therefore renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Values, Programs, ::testing::ValuesIn(kValues));
INSTANTIATE_TEST_SUITE_P(Operators, Programs, ::testing::ValuesIn(kOperators));
INSTANTIATE_TEST_SUITE_P(Control, Programs, ::testing::ValuesIn(kControl));
INSTANTIATE_TEST_SUITE_P(Procedures, Programs, ::testing::ValuesIn(kProcedures));
INSTANTIATE_TEST_SUITE_P(Arrays, Programs, ::testing::ValuesIn(kArrays));
INSTANTIATE_TEST_SUITE_P(Errors, Programs, ::testing::ValuesIn(kErrors));
INSTANTIATE_TEST_SUITE_P(Builtins, Programs, ::testing::ValuesIn(kBuiltins));
INSTANTIATE_TEST_SUITE_P(Records, Programs, ::testing::ValuesIn(kRecords));

class CompileErrors : public ::testing::TestWithParam<Case> {};

// Checks the compiler alone first, then the same text through runMain.
TEST_P(CompileErrors, ReportNumberLineAndOffset)
{
    const Case& c = GetParam();
    QString source;
    // A null source marks the row whose text is generated here instead of being written out in the
    // table.
    if (c.source) {
        source = QString::fromUtf8(c.source);
    } else {
        // 1000 nested parentheses: refused, not a crash.
        source = QStringLiteral("Sub Main\nx = ") + QString(1000, u'(') + u'1' + QString(1000, u')')
            + QStringLiteral("\nEnd Sub");
    }
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setCode(source);
    EXPECT_FALSE(engine->compile());
    EXPECT_EQ(engine->errorNumber(), c.error) << engine->errorMessage().toStdString();
    // For the generated text only the error number is compared, not the position.
    if (c.source) {
        EXPECT_EQ(engine->errorLine(), c.line) << engine->errorMessage().toStdString();
        EXPECT_EQ(engine->errorOffset(), c.offset) << engine->errorMessage().toStdString();
    }
    EXPECT_FALSE(engine->errorText().isEmpty());
    // Running the same text reports the same error.
    const Outcome o = runMain(source);
    // The number must not depend on whether the caller compiled first or ran the program directly.
    EXPECT_EQ(o.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, CompileErrors, ::testing::ValuesIn(kCompileErrors));

}  // namespace
