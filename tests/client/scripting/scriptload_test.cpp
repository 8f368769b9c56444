// Script texts read from the database: once per template, when the engine
// first needs a copy, and handed to the template for its other copies.
#include "../data/servfunc_fixture.h"

#include "client/scripting/scriptman.h"

namespace qel::scripting {
namespace {

class ScriptLoadTest : public sftest::ServFuncTest {
protected:
    std::shared_ptr<ScriptMan> manager()
    {
        auto m = std::make_shared<ScriptMan>();
        m->Create(*m_admin, false);
        return m;
    }
    // A template of the QELScript row with the ID, as the loaders make it.
    static ScriptPtr storedTemplate(const ScriptCollectionPtr& templates, const QString& key, int32_t id)
    {
        auto script = templates->add(key);
        script->location = ScriptLocation{QStringLiteral("QELScript"), id, QStringLiteral("Script"), false, false};
        return script;
    }
};

TEST_P(ScriptLoadTest, TheFirstCopyReadsTheRowAndLaterCopiesTakeTheTemplatesText)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t id = insert(QStringLiteral("QELScript"),
                              {{"Name", Variant(QStringLiteral("Triple"))},
                               {"Script", Variant(QStringLiteral("Public Function Triple(x)\n  Triple = x * 3\nEnd Function\n"))}});
    auto m = manager();
    auto stored = storedTemplate(m->scripts(QStringLiteral("SDInvoice")), QStringLiteral("Triple"), id);

    auto first = m->scripts(QStringLiteral("1"));
    auto copy = first->add(QStringLiteral("Triple"), stored);
    first->init();
    EXPECT_TRUE(copy->source.isEmpty());   // nothing read before the engine asks

    ASSERT_TRUE(m->engine()->moduleInstance(copy->name())) << m->engine()->errorMessage().toStdString();
    Args args{Variant(5)};
    auto result = m->engine()->callProcedure(copy->name(), QStringLiteral("Triple"), args);
    ASSERT_TRUE(result.has_value()) << m->engine()->errorMessage().toStdString();
    EXPECT_EQ(result->toLong(), 15);
    EXPECT_TRUE(stored->location.isLoaded);
    EXPECT_EQ(stored->source, copy->source);

    // The row changes; a later copy takes the template's text without reading again.
    raw(QStringLiteral("update QELScript set Script = 'changed' where ID = ") + QString::number(id));
    auto second = m->scripts(QStringLiteral("2"));
    auto again = second->add(QStringLiteral("Triple"), stored);
    EXPECT_EQ(again->source, copy->source);
}

TEST_P(ScriptLoadTest, AMissingRowLeavesAnEmptyTextAndIsNotReadAgain)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    auto m = manager();
    auto stored = storedTemplate(m->scripts(QStringLiteral("QEL")), QStringLiteral("Gone"), 999999);
    auto doc = m->scripts(QStringLiteral("3"));
    auto copy = doc->add(QStringLiteral("Gone"), stored);
    doc->init();
    QString text;
    int flags = -1;
    ASSERT_TRUE(m->readMacro(copy->name(), text, flags));
    EXPECT_EQ(text, QString(QChar(26)));
    EXPECT_EQ(flags, 0);
    EXPECT_TRUE(stored->location.isLoaded);
}

QEL_SERVFUNC_BACKENDS(ScriptLoadTest);

}  // namespace
}  // namespace qel::scripting
