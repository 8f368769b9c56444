// The script manager: contexts, the module registry and its naming, and the
// engine pulling a module's text from the registered script.
#include "client/scripting/scriptman.h"

#include "client/document/docobject.h"
#include "client/document/dochooks.h"
#include "platform/error.h"

#include <gtest/gtest.h>

namespace qel::scripting {
namespace {

// Follows scripts from a context of the manager into the Basic engine and out again. Most tests
// take a new manager, get a collection with scripts(), add scripts and call init(), which
// registers them as modules named **1, **2 and so on; the engine then asks for a module by that
// name and the manager supplies its text. Destroy() undoes this for one context, or for everything
// when the name is empty. The cell script test works on the shared document hooks and the static
// idle flag instead, and puts both back.
std::shared_ptr<ScriptMan> newManager()
{
    return std::make_shared<ScriptMan>();
}

// A cell script runs with the engine counted as busy; afterwards the idle
// state is what it was, whether the script answered or failed.
TEST(ScriptManTest, CellScriptsRunWithTheEngineBusy)
{
    DocumentHooks& hooks = documentHooks();
    const auto savedHook = hooks.evaluateScript;
    const bool savedIdle = ScriptMan::engineIdle();
    struct Case {
        bool idleBefore;
        bool fails;
    };
    // Both idle states are tried with and without a failure. The cases that start busy show that
    // the old state is restored, not simply set to idle.
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        // A list rather than a single flag, so that the comparison below also proves that the hook
        // ran exactly once.
        std::vector<bool> idleWhileRunning;
        hooks.evaluateScript = [&](QELDocObject&, const ScriptCall& call) -> Variant {
            idleWhileRunning.push_back(ScriptMan::engineIdle());
            if (c.fails)
                throw Error(5, QStringLiteral("x"), QStringLiteral("fails"));
            return Variant(call.name);
        };
        ScriptMan::setEngineIdle(c.idleBefore);
        const DocObjectPtr doc = QELDocObject::create();
        ScriptCall call;
        call.name = QStringLiteral("Shown");
        // The error must pass through to the caller, and the idle state is checked after that as
        // well.
        if (c.fails)
            EXPECT_THROW(ScriptMan::runCellScript(*doc, call), Error);
        else
            EXPECT_EQ(ScriptMan::runCellScript(*doc, call).toText(), QStringLiteral("Shown"));
        EXPECT_EQ(idleWhileRunning, std::vector<bool>{false}) << c.idleBefore << c.fails;
        EXPECT_EQ(ScriptMan::engineIdle(), c.idleBefore) << c.fails;
    }
    hooks.evaluateScript = savedHook;
    ScriptMan::setEngineIdle(savedIdle);
}

TEST(ScriptManTest, ContextsAreKeyedWithoutRegardToCase)
{
    auto manager = newManager();
    // The spelling of the first request stays as the context's name, so asking for "qel" later
    // does not change it.
    auto global = manager->scripts(QStringLiteral("QEL"));
    EXPECT_EQ(global, manager->scripts(QStringLiteral("qel")));
    EXPECT_EQ(global->context(), QStringLiteral("QEL"));
    EXPECT_EQ(global->manager(), manager);
    EXPECT_NE(global, manager->scripts(QStringLiteral("SDInvoice")));
}

TEST(ScriptManTest, ModulesAreNumberedOnlyUpwardsAndTemplatesAreNotModules)
{
    auto manager = newManager();
    auto templates = manager->scripts(QStringLiteral("SDInvoice"));
    // init() is not called for this collection, and its script has no module name and is not
    // counted.
    auto stored = templates->add(QStringLiteral("Recalc"));
    EXPECT_TRUE(stored->name().isEmpty());
    EXPECT_EQ(manager->moduleCount(), 0);

    auto doc = manager->scripts(QStringLiteral("17"));
    doc->add(QStringLiteral("@"));
    doc->add(QStringLiteral("Recalc"), stored);
    doc->init();
    ASSERT_EQ(doc->scripts().size(), 2u);
    EXPECT_EQ(doc->scripts()[0]->name(), QStringLiteral("**1"));
    EXPECT_EQ(doc->scripts()[1]->name(), QStringLiteral("**2"));
    EXPECT_EQ(manager->moduleCount(), 2);

    // A script added after Init becomes a module at once; closed modules keep their numbers used.
    auto late = doc->add(QStringLiteral("Once"));
    EXPECT_EQ(late->name(), QStringLiteral("**3"));
    manager->Destroy(QStringLiteral("17"));
    EXPECT_EQ(manager->moduleCount(), 0);
    // The numbers 1 to 3 are used up although no module is left, so the next one is **4. A module
    // name thus does not come to mean another script while the manager lives.
    auto again = manager->scripts(QStringLiteral("18"));
    again->add(QStringLiteral("@"));
    again->init();
    EXPECT_EQ(again->scripts()[0]->name(), QStringLiteral("**4"));
}

TEST(ScriptManTest, KeysAreUniqueWithoutRegardToCase)
{
    auto manager = newManager();
    auto doc = manager->scripts(QStringLiteral("1"));
    ASSERT_TRUE(doc->add(QStringLiteral("Recalc")));
    // A taken key makes add() return null, and the script added first stays in place.
    EXPECT_FALSE(doc->add(QStringLiteral("RECALC")));
    EXPECT_EQ(doc->item(QStringLiteral("recalc")), doc->scripts()[0]);
    // Scripts without a key are never refused.
    EXPECT_TRUE(doc->add(QString()));
    EXPECT_TRUE(doc->add(QString()));
}

TEST(ScriptManTest, EnginePullsTheTextOfARegisteredModule)
{
    auto manager = newManager();
    auto templates = manager->scripts(QStringLiteral("QEL"));
    auto stored = templates->add(QStringLiteral("Twice"));
    stored->source = QStringLiteral("Public Function Twice(x)\n  Twice = x * 2\nEnd Function\n");
    // Marks the text as present, so it is used as it stands; this manager has no database
    // connection to read from.
    stored->location.isLoaded = true;

    auto doc = manager->scripts(QStringLiteral("5"));
    auto copy = doc->add(QStringLiteral("Twice"), stored);
    doc->init();
    EXPECT_EQ(copy->source, stored->source);

    auto engine = manager->engine();
    // Asking for the instance makes the engine load the module, and a null result means that this
    // failed, hence the error text.
    ObjectPtr instance = engine->moduleInstance(copy->name());
    ASSERT_TRUE(instance) << engine->errorMessage().toStdString();
    Args args{Variant(21)};
    auto result = engine->callProcedure(copy->name(), QStringLiteral("Twice"), args);
    ASSERT_TRUE(result.has_value()) << engine->errorMessage().toStdString();
    EXPECT_EQ(result->toLong(), 42);

    // Once unregistered, the module is gone from the engine and cannot be pulled again.
    manager->Destroy(QStringLiteral("5"));
    EXPECT_FALSE(engine->isModuleLoaded(copy->name()));
    // readMacro() finds only registered modules. Its refusal here is why the engine cannot load
    // the module a second time under the old name.
    QString text;
    int flags = 0;
    EXPECT_FALSE(manager->readMacro(copy->name(), text, flags));
    EXPECT_FALSE(engine->moduleInstance(copy->name()));
}

TEST(ScriptManTest, DestroyOfAnUnknownContextKeepsTheRestAndTheEngine)
{
    auto manager = newManager();
    auto doc = manager->scripts(QStringLiteral("7"));
    doc->add(QStringLiteral("@"));
    doc->init();
    auto engine = manager->engine();

    // An unknown context is not an error: the answer is true and nothing else is touched.
    EXPECT_TRUE(manager->Destroy(QStringLiteral("8")));
    EXPECT_TRUE(manager->hasContext(QStringLiteral("7")));
    EXPECT_EQ(manager->engine(), engine);
    EXPECT_EQ(manager->moduleCount(), 1);

    // An empty name closes every context and the engine.
    EXPECT_TRUE(manager->Destroy(QString()));
    EXPECT_FALSE(manager->hasContext(QStringLiteral("7")));
    EXPECT_EQ(manager->moduleCount(), 0);
    // After everything was closed, engine() hands out a new engine, so one fetched earlier must
    // not be taken for the manager's current one.
    EXPECT_NE(manager->engine(), engine);
}

}  // namespace
}  // namespace qel::scripting
