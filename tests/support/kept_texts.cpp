// The listener that keeps the text tables and languages of a test program
// between its tests (kept_texts.h). Linked as an object of its own into the
// programs that link the shared library, it joins the run before main().
#include "kept_texts.h"

#include <gtest/gtest.h>

#include <memory>

namespace qel::testsupport {

namespace {

// Each test gets back what its suite's own set-up left (a suite may set a
// language or a table for all its tests); each suite, what the program had
// at start.
class KeptTextsListener : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override { m_atStart = std::make_unique<KeptTexts>(); }
    void OnTestStart(const ::testing::TestInfo&) override { m_ofTest = std::make_unique<KeptTexts>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { m_ofTest.reset(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override
    {
        if (m_atStart)
            m_atStart->putBack();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { m_atStart.reset(); }

    std::unique_ptr<KeptTexts> m_atStart;
    std::unique_ptr<KeptTexts> m_ofTest;
};

// The run owns its listeners and deletes them at its end.
const bool g_listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeptTextsListener);
    return true;
}();

}  // namespace

}  // namespace qel::testsupport
