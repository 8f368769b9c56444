// The engine's API: module protocol, extensions in all their name forms,
// events, errors of host objects, interrupts, recursion, re-entry from host
// callbacks and the debugger hooks.
#include "basic_test_support.h"
#include "fake_objects.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

#include <atomic>
#include <thread>

using namespace basictest;
using qel::Variant;

namespace {

// Drives the Basic engine with small programs held in strings and checks the printed text, the
// error fields and the callbacks a host recorded. A program reaches the engine through setCode and
// run, through loadModule with a name, or through the host's readMacro when moduleInstance is
// asked for a module that is not loaded. Objects published with addExtension let a running program
// call back into the test, which is how re-entry, lifetimes and ByRef arguments are exercised. The
// engine's error fields describe its latest call, so they are checked before the next one.
ObjectPtr objectOrNull(Engine& e, const QString& module)
{
    ObjectPtr m = e.moduleInstance(module);
    // A missing instance is reported with the engine's message, but the null pointer is still
    // returned, because EXPECT does not leave the function.
    EXPECT_TRUE(m) << e.errorMessage().toStdString();
    return m;
}

// ------------------------------------------------------------------ modules

TEST(Modules, PulledThroughReadMacroAndCalledByNameWithArguments)
{
    RecordingHost host;
    host.modules.insert(QStringLiteral("**1"),
                        QStringLiteral("Public Total\r\nFunction Add(a, ByVal b)\r\n a = a * 2\r\n Total = Total + a + b\r\n"
                                       " Add = Total\r\nEnd Function\r\nSub Noop\r\nEnd Sub\r\n"));
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    // Registering the text with the host loads nothing; the engine pulls it only when an instance
    // is asked for.
    EXPECT_FALSE(engine->isModuleLoaded(QStringLiteral("**1")));
    ObjectPtr m = objectOrNull(*engine, QStringLiteral("**1"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(engine->isModuleLoaded(QStringLiteral("**1")));
    Args args{Variant(5), Variant(1)};
    // Total starts Empty and counts as 0: a becomes 5 * 2 = 10, and Total = 0 + 10 + 1 = 11. The
    // name is given in capitals because member lookup ignores case.
    EXPECT_EQ(m->call(QStringLiteral("ADD"), args).toLong(), 11);
    EXPECT_EQ(args[0].toLong(), 10);   // ByRef written back into the argument array
    EXPECT_EQ(args[1].toLong(), 1);
    EXPECT_EQ(m->get(QStringLiteral("Total")).toLong(), 11);
    m->set(QStringLiteral("Total"), Variant(100));
    Args more{Variant(1), Variant(0)};
    // Code and caller share the module variable: Total was set to 100 from outside, a becomes 2,
    // and 100 + 2 + 0 = 102.
    EXPECT_EQ(m->call(QStringLiteral("Add"), more).toLong(), 102);
    // The same instance is given again; a new one has its own variables.
    EXPECT_EQ(engine->moduleInstance(QStringLiteral("**1")), m);
    // The second argument asks for a new instance. Its Total is still Empty although the first
    // instance holds 102, because module variables belong to the instance.
    ObjectPtr fresh = engine->moduleInstance(QStringLiteral("**1"), true);
    EXPECT_NE(fresh, m);
    EXPECT_TRUE(fresh->get(QStringLiteral("Total")).isEmpty());

    engine->unloadModule(QStringLiteral("**1"));
    EXPECT_FALSE(engine->isModuleLoaded(QStringLiteral("**1")));
    // The instance held by the caller keeps working.
    Args none;
    EXPECT_NO_THROW(m->call(QStringLiteral("Noop"), none));
}

// The host decides whether a module gets a second instance and answers
// help on words; without a host there is no help.
TEST(Modules, TheHostDecidesNewInstancesAndHelp)
{
    struct OneInstanceHost : RecordingHost {
        // Refuses a second instance for one module only, so both answers are covered with the same
        // module text.
        bool allowNewInstance(const QString& module) override { return module != QLatin1String("shared"); }
        bool help(const QString& word) override
        {
            asked << word;
            return word == QLatin1String("Known");
        }
        QStringList asked;
    } host;
    host.modules.insert(QStringLiteral("shared"), QStringLiteral("Public Total\r\n"));
    host.modules.insert(QStringLiteral("scratch"), QStringLiteral("Public Total\r\n"));
    std::shared_ptr<Engine> engine = Engine::create();
    // Asked before the host is set, so the engine answers false by itself and the word does not
    // reach the host. That is why the recorded list below has one "Known" although it is asked for
    // twice.
    EXPECT_FALSE(engine->help(QStringLiteral("Known")));
    engine->setHost(&host);
    const ObjectPtr shared = objectOrNull(*engine, QStringLiteral("shared"));
    // A refused request is not an error: the existing instance comes back in place of a new one.
    EXPECT_EQ(engine->moduleInstance(QStringLiteral("shared"), true), shared);
    const ObjectPtr scratch = objectOrNull(*engine, QStringLiteral("scratch"));
    EXPECT_NE(engine->moduleInstance(QStringLiteral("scratch"), true), scratch);
    EXPECT_TRUE(engine->help(QStringLiteral("Known")));
    EXPECT_FALSE(engine->help(QStringLiteral("Other")));
    EXPECT_EQ(host.asked, QStringList({QStringLiteral("Known"), QStringLiteral("Other")}));
}

TEST(Modules, TextEndsAtChr26AndCompileErrorsGiveNoInstance)
{
    RecordingHost host;
    // What follows Chr(26) would not compile, so getting an instance proves that reading stopped
    // at the mark.
    host.modules.insert(QStringLiteral("good"), QStringLiteral("Function F\r\nF = 1\r\nEnd Function\r\n") + QChar(26)
                                                    + QStringLiteral("garbage (("));
    host.modules.insert(QStringLiteral("bad"), QStringLiteral("Sub A\r\n  x = (1\r\nEnd Sub\r\n"));
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    EXPECT_TRUE(engine->moduleInstance(QStringLiteral("good")));
    EXPECT_FALSE(engine->moduleInstance(QStringLiteral("bad")));
    EXPECT_EQ(engine->errorNumber(), 1006);
    EXPECT_EQ(engine->errorLine(), 2);
    // Offsets count from 0. The line "  x = (1" is 8 characters long, so 8 is the place right
    // after the 1, where the closing parenthesis was expected.
    EXPECT_EQ(engine->errorOffset(), 8);
    EXPECT_EQ(engine->errorModule(), QStringLiteral("bad"));
    EXPECT_EQ(engine->errorMessage(), QStringLiteral("(2:8) Expected ')'"));
    // The host has no text under this name and readMacro answers false; the caller gets a null
    // instance and an error number, as for a text that does not compile.
    EXPECT_FALSE(engine->moduleInstance(QStringLiteral("unknown")));
    EXPECT_GT(engine->errorNumber(), 0);
}

TEST(Modules, ErrorsOfACallAreRaisedWithNumberTextAndLine)
{
    std::shared_ptr<Engine> engine = Engine::create();
    ASSERT_TRUE(engine->loadModule(QStringLiteral("M"), QStringLiteral("Sub S\r\n Err.Raise 1001, \"me\", \"bad thing\"\r\nEnd Sub\r\n")));
    ObjectPtr m = objectOrNull(*engine, QStringLiteral("M"));
    Args none;
    try {
        // A call through a module instance throws, unlike run or callProcedure on the engine. The
        // same error also stays in the engine's fields, which are checked after the catch.
        m->call(QStringLiteral("S"), none);
        FAIL();
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), 1001);
        EXPECT_EQ(e.description(), QStringLiteral("bad thing"));
    }
    EXPECT_EQ(engine->errorNumber(), 1001);
    EXPECT_EQ(engine->errorLine(), 2);
    EXPECT_EQ(engine->errorText(), QStringLiteral("bad thing"));
    EXPECT_THROW(m->call(QStringLiteral("NoSuchProc"), none), qel::Error);
    Args tooMany{Variant(1)};
    // S takes no parameters, so a surplus argument is refused rather than ignored.
    EXPECT_THROW(m->call(QStringLiteral("S"), tooMany), qel::Error);
}

// run, callProcedure and evaluate answer failure the same way: no exception,
// the error fields tell a compile error from a run-time error.
TEST(Modules, OneErrorConventionWithItsKind)
{
    auto engine = Engine::create();
    engine->setCode(QStringLiteral("Sub Main\r\n x = (1\r\nEnd Sub\r\n"));
    // setCode reports nothing here about the bad text; the compile error comes out of run, which
    // returns false instead of throwing.
    EXPECT_FALSE(engine->run());
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Compile);
    EXPECT_EQ(engine->errorNumber(), 1006);

    engine->setCode(QStringLiteral("Function F(x)\r\n F = 10 / x\r\nEnd Function\r\nSub Main\r\n F 0\r\nEnd Sub\r\n"));
    EXPECT_FALSE(engine->run());
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Runtime);
    EXPECT_EQ(engine->errorNumber(), 11);
    EXPECT_EQ(engine->errorLine(), 2);

    Args zero{Variant(0)};
    // With no module name the procedure is looked up in the engine's own module, the text given to
    // setCode.
    EXPECT_FALSE(engine->callProcedure(QString(), QStringLiteral("F"), zero));
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Runtime);
    EXPECT_EQ(engine->lastError().toError().number(), 11);
    Args two{Variant(2)};
    // 10 / 2 = 5. The successful call also resets the error kind left by the failed one before it.
    EXPECT_EQ(engine->callProcedure(QString(), QStringLiteral("F"), two).value_or(Variant()).toLong(), 5);
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::None);

    Args none;
    // The two lookups fail with different numbers: 35 when the module has no such procedure, with
    // its name in errorMember, and 53 when the module itself cannot be found.
    EXPECT_FALSE(engine->callProcedure(QString(), QStringLiteral("Missing"), none));
    EXPECT_EQ(engine->errorNumber(), 35);
    EXPECT_EQ(engine->errorMember(), QStringLiteral("Missing"));
    EXPECT_FALSE(engine->callProcedure(QStringLiteral("NoModule"), QStringLiteral("F"), none));
    EXPECT_EQ(engine->errorNumber(), 53);

    // The unfinished call fails while it is parsed, whereas F(0) parses and fails in the division.
    // F(5) then gives 10 / 5 = 2 from the same engine, so neither failure spoils it.
    EXPECT_FALSE(engine->evaluate(QStringLiteral("F(")));
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Compile);
    EXPECT_FALSE(engine->evaluate(QStringLiteral("F(0)")));
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Runtime);
    EXPECT_EQ(engine->evaluate(QStringLiteral("F(5)")).value_or(Variant()).toLong(), 2);
}

// Error texts are the standard ones; the name goes to a field of its own.
TEST(Modules, StandardErrorTextsWithTheNameApart)
{
    auto bag = std::make_shared<Records>();
    auto engine = Engine::create();
    engine->addExtension(QStringLiteral("-Rec."), bag);
    // Rec is a published object, so the text compiles and only the call itself finds no such
    // member: a run-time error. The bare call of Undefined below matches no procedure and is
    // refused before the program runs.
    Outcome o = runMain(QStringLiteral("Sub Main\r\n Rec.NoSuchThing 1\r\nEnd Sub\r\n"), nullptr, engine.get());
    EXPECT_EQ(o.error, 438);
    EXPECT_EQ(o.text, QStringLiteral("Object doesn't support this property or method"));
    EXPECT_EQ(o.member, QStringLiteral("NoSuchThing"));
    EXPECT_EQ(o.kind, qel::basic::ErrorKind::Runtime);
    o = runMain(QStringLiteral("Sub Main\r\n Undefined 1\r\nEnd Sub\r\n"));
    EXPECT_EQ(o.error, 35);
    EXPECT_EQ(o.text, QStringLiteral("Sub or Function not defined"));
    EXPECT_EQ(o.member, QStringLiteral("Undefined"));
    EXPECT_EQ(o.kind, qel::basic::ErrorKind::Compile);
    // A module instance reports an unknown member the same way.
    ASSERT_TRUE(engine->loadModule(QStringLiteral("M"), QStringLiteral("Sub S\r\nEnd Sub\r\n")));
    ObjectPtr m = objectOrNull(*engine, QStringLiteral("M"));
    Args none;
    try {
        m->call(QStringLiteral("Nope"), none);
        ADD_FAILURE();
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), 438);
        EXPECT_EQ(e.description(), QStringLiteral("Object doesn't support this property or method"));
        EXPECT_EQ(e.member(), QStringLiteral("Nope"));
    }
}

// A host that is destroyed detaches itself; a run keeps its engine alive when
// a host callback drops the last reference to it.
TEST(Modules, HostAndEngineLifetimes)
{
    auto engine = Engine::create();
    {
        RecordingHost host;
        engine->setHost(&host);
        EXPECT_EQ(engine->host(), &host);
    }
    EXPECT_EQ(engine->host(), nullptr);
    engine->setCode(QStringLiteral("Sub Main\r\n Debug.Print 1\r\n MsgBox \"x\"\r\nEnd Sub\r\n"));
    // Both statements normally go to the host. With none attached they must run through without
    // failing.
    EXPECT_TRUE(engine->run());

    std::weak_ptr<Engine> watch = engine;
    auto dropper = std::make_shared<Bag>();
    // The lambda holds the test's own shared pointer by reference and clears it while the script
    // is still executing, so from here on only the run keeps the engine alive.
    dropper->method(QStringLiteral("Drop"), [&engine](Args&) {
        engine.reset();
        return Variant(1);
    });
    RecordingHost host;
    engine->setHost(&host);
    engine->addExtension(QStringLiteral("-Dropper."), dropper);
    engine->setCode(QStringLiteral("Sub Main\r\n Dropper.Drop\r\n Debug.Print \"still running\"\r\nEnd Sub\r\n"));
    // The shared pointer is cleared during the call, so run is started through a plain pointer.
    // That pointer must not be used afterwards, since the engine is gone once run returns, as the
    // expired watch shows.
    Engine* raw = engine.get();
    EXPECT_TRUE(raw->run());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(host.printed, QStringList{QStringLiteral("still running")});
}

// A record handed to a host object keeps its type (name, fields, their
// conversions) after the engine and its compiled types are gone.
TEST(Modules, RecordOutlivesItsEngine)
{
    // Declared outside the inner block, so the object that receives the record outlives the engine
    // that made it.
    auto keeper = std::make_shared<Bag>();
    {
        std::shared_ptr<Engine> engine = Engine::create();
        engine->addExtension(QStringLiteral("-Keeper."), keeper);
        engine->setCode(QStringLiteral("Type Point\n X As Long\n Tag As String\nEnd Type\n"
                                       "Sub Main\n Dim p As Point\n p.X = 3: p.Tag = \"p\"\n Keeper.One = p\nEnd Sub\n"));
        ASSERT_TRUE(engine->run()) << engine->errorMessage().toStdString();
    }
    const Variant one = keeper->value(QStringLiteral("One"));
    ASSERT_TRUE(one.isObject());
    EXPECT_EQ(one.objectRef()->typeName(), QStringLiteral("Point"));
    EXPECT_EQ(one.objectRef()->get(QStringLiteral("Tag")).toText(), QStringLiteral("p"));
    EXPECT_EQ(one.objectRef()->get(QStringLiteral("X")).toLong(), 3);
    // X is declared As Long, so the text "41" must be stored as the Long 41. The conversion has to
    // come with the record's type, as no engine exists any more.
    one.objectRef()->set(QStringLiteral("X"), Variant("41"));
    EXPECT_EQ(one.objectRef()->get(QStringLiteral("X")).kind(), Variant::Kind::Long);
    EXPECT_EQ(one.objectRef()->get(QStringLiteral("X")).toLong(), 41);
    keeper->props.clear();   // the last holders of the type let it go (the sanitizer build sees a leak or a double free)
}

TEST(Modules, LateBoundEngineMembers)
{
    // Must come before createObject, which finds the engine by the ProgID registered here.
    qel::basic::Engine::registerProgIds();
    ObjectPtr e = qel::createObject(QStringLiteral("QELBasic.Engine"));
    auto ds = std::make_shared<Bag>();
    // The engine shares ownership of the object from here on; the use count at the end of the test
    // checks that Close gives it back.
    e->call(QStringLiteral("AddExtension"), {Variant("-DS."), Variant(ObjectPtr(ds))});
    e->set(QStringLiteral("Code"), Variant("Sub Main\r\n DS.Caption = \"late\"\r\nEnd Sub\r\nFunction Twice(x)\r\nTwice = 2 * x\r\nEnd Function\r\n"));
    EXPECT_TRUE(e->call(QStringLiteral("Compile"), {}).toBool());
    EXPECT_TRUE(e->call(QStringLiteral("Run"), {}).toBool());
    EXPECT_EQ(ds->value(QStringLiteral("caption")).toText(), QStringLiteral("late"));
    // The expression can call the functions of the code set before: Twice(21) is 42, and & turns
    // it into text and appends the mark.
    EXPECT_EQ(e->call(QStringLiteral("Evaluate"), {Variant("Twice(21) & \"!\"")}).toText(), QStringLiteral("42!"));
    // Asks for the instance of the engine's own module and, with false, not for a new one. Its
    // procedures can then be called directly.
    ObjectPtr own = e->call(QStringLiteral("ModuleInstance"), {Variant(""), Variant(false)}).toObject();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->call(QStringLiteral("Twice"), {Variant(4)}).toLong(), 8);
    e->set(QStringLiteral("Code"), Variant("Sub Main\r\n x = \r\nEnd Sub"));
    EXPECT_FALSE(e->call(QStringLiteral("Run"), {}).toBool());
    EXPECT_EQ(e->get(QStringLiteral("ErrorNumber")).toLong(), 1023);
    EXPECT_EQ(e->get(QStringLiteral("ErrorLine")).toLong(), 2);
    EXPECT_FALSE(e->get(QStringLiteral("ErrorText")).toText().isEmpty());
    e->call(QStringLiteral("Close"), {});
    EXPECT_EQ(ds.use_count(), 1);   // closing releases the published objects
}

// ------------------------------------------------------------------ extensions

TEST(Extensions, NameFormsAndScopes)
{
    // Only registers the constants under this key. A program sees qelModeEdit once the same key is
    // passed to addExtension, which happens below with no object.
    qel::basic::Engine::registerTypeLibrary(QStringLiteral("{CDC062A7-BEE1-4392-B7CC-486EC1613345}#6.0#0#"),
                                            {{QStringLiteral("qelModeEdit"), Variant(4)}});
    RecordingHost host;
    const QString text = QStringLiteral("Sub Main\r\n Debug.Print Who.Name; Proxy; Cell; qelModeEdit\r\n Mine.Name = \"x\"\r\nEnd Sub\r\n");
    // One line uses several ways of naming: a member of a named object, two bare names that are
    // members of published objects, and a library constant. The assignment to Mine tests an object
    // published for this module alone.
    host.modules.insert(QStringLiteral("**1"), text);
    host.modules.insert(QStringLiteral("**2"), QStringLiteral("Sub Main\r\n Debug.Print Who.Name\r\n Mine.Name = 1\r\nEnd Sub\r\n"));
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    auto who = std::make_shared<Bag>();
    who->prop(QStringLiteral("Name"), Variant("global"));
    auto whoLocal = std::make_shared<Bag>();
    whoLocal->prop(QStringLiteral("Name"), Variant("scoped"));
    auto star = std::make_shared<Bag>();
    star->prop(QStringLiteral("Proxy"), Variant("p"));
    auto empty = std::make_shared<Bag>();
    empty->prop(QStringLiteral("Cell"), Variant("c"));
    auto mine = std::make_shared<Bag>();
    engine->addExtension(QStringLiteral("{CDC062A7-BEE1-4392-B7CC-486EC1613345}#6.0#0#"), nullptr);
    engine->addExtension(QStringLiteral("-Who."), who);
    // The part before the bar limits the name to that module. There it hides the global Who, while
    // other modules go on seeing the global one.
    engine->addExtension(QStringLiteral("**1|-Who."), whoLocal);
    // The members of this object become bare names in programs: Proxy is printed without an object
    // in front of it.
    engine->addExtension(QStringLiteral("*"), star);
    engine->addExtension(QString(), empty);
    engine->addExtension(QStringLiteral("**1|(IQELObject)Mine."), mine);

    Args none;
    objectOrNull(*engine, QStringLiteral("**1"))->call(QStringLiteral("Main"), none);
    // The semicolons put the texts together without gaps: scoped, p and c. A number is printed
    // with a place for its sign in front and a space after it, hence " 4 ".
    EXPECT_EQ(host.printed, QStringList{QStringLiteral("scopedpc 4 ")});
    EXPECT_EQ(mine->log, QStringList{QStringLiteral("name=x")});

    // Mine is published for **1 only: in **2 it is an implicit variable.
    ObjectPtr second = objectOrNull(*engine, QStringLiteral("**2"));
    // Main prints the global name first and then fails, because the implicit variable Mine holds
    // no object: error 424. The printed line is therefore there although the call throws.
    EXPECT_THROW(second->call(QStringLiteral("Main"), none), qel::Error);
    EXPECT_EQ(host.printed.last(), QStringLiteral("global"));
    EXPECT_EQ(engine->errorNumber(), 424);

    // Publishing again under the same name replaces the object for compiled code too.
    auto who2 = std::make_shared<Bag>();
    who2->prop(QStringLiteral("Name"), Variant("replaced"));
    engine->addExtension(QStringLiteral("**1|-Who."), who2);
    // Module **1 has not been unloaded, so this is the code compiled while the earlier object was
    // published; it must look the object up afresh.
    objectOrNull(*engine, QStringLiteral("**1"))->call(QStringLiteral("Main"), none);
    EXPECT_EQ(host.printed.last(), QStringLiteral("replacedpc 4 "));

    // Removing the module's extensions leaves the global one.
    engine->removeModuleExtensions(QStringLiteral("**1"));
    // Needed for the new text to count: a loaded module is not read from the host again. The new
    // text also leaves out Proxy, Cell and Mine and tests Who alone.
    engine->unloadModule(QStringLiteral("**1"));
    host.modules.insert(QStringLiteral("**1"), QStringLiteral("Sub Main\r\n Debug.Print Who.Name\r\nEnd Sub\r\n"));
    objectOrNull(*engine, QStringLiteral("**1"))->call(QStringLiteral("Main"), none);
    EXPECT_EQ(host.printed.last(), QStringLiteral("global"));
}

TEST(Extensions, PublishedAfterCompileIsFoundAtRunTime)
{
    std::shared_ptr<Engine> engine = Engine::create();
    // DocData is unknown at this point, yet the module must load. The name is resolved only when F
    // runs, after the object has been published for M.
    ASSERT_TRUE(engine->loadModule(QStringLiteral("M"), QStringLiteral("Function F\r\n F = DocData.Field(\"ID\")\r\nEnd Function\r\n")));
    ObjectPtr m = objectOrNull(*engine, QStringLiteral("M"));
    auto rec = std::make_shared<Records>();
    rec->add({{"ID", Variant(42)}});
    engine->addExtension(QStringLiteral("M|-DocData."), rec);
    Args none;
    EXPECT_EQ(m->call(QStringLiteral("F"), none).toLong(), 42);
}

TEST(Extensions, HostObjectErrorsKeepNumberAndText)
{
    auto obj = std::make_shared<Bag>();
    // The number has its highest bit set and so is negative as int32_t. The checks below convert
    // the constant in the same way to compare equal.
    obj->method(QStringLiteral("Fail"), [](Args&) -> Variant { qel::raise(int32_t(0x8004026B), QString(), QStringLiteral("out of date")); });
    // A standard C++ exception carries no Basic number; the script sees it as error 51 with the
    // what() text as its description.
    obj->method(QStringLiteral("Throw"), [](Args&) -> Variant { throw std::runtime_error("plain C++"); });
    std::shared_ptr<Engine> engine = Engine::create();
    engine->addExtension(QStringLiteral("-Obj."), obj);
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n On Error Resume Next\r\n Obj.Fail\r\n Debug.Print Hex(Err.Number); Err.Description; Err.Source\r\n"
                                             " Err.Clear\r\n Obj.Throw\r\n Debug.Print Err.Number; Err.Description\r\n On Error GoTo 0\r\n Obj.Fail 1\r\nEnd Sub\r\n"),
                              nullptr, engine.get());
    // The first part is the hexadecimal number, the description and the source, which reads
    // (Main). The second shows that after Err.Clear the next failure is reported with its own
    // values only.
    EXPECT_EQ(o.output, QStringLiteral("8004026Bout of date(Main)| 51 plain C++"));
    EXPECT_EQ(o.error, int32_t(0x8004026B));
    EXPECT_EQ(o.text, QStringLiteral("out of date"));
    EXPECT_EQ(o.line, 9);
    EXPECT_EQ(o.member, QStringLiteral("Fail"));   // the member called, apart from the text
}

// An object with a member table and a dynamic fallback: cached members and
// names answered by the override both work, and one call site serves
// objects of different classes.
class Dynamic : public Records {
public:
    // Answers Magic in any spelling of its case and passes the other names on to Records. The name
    // is not in a member table, so the engine has to come to this override for it.
    Variant get(const QString& name, Args& args) override
    {
        if (name.compare(QLatin1String("Magic"), Qt::CaseInsensitive) == 0)
            return Variant(7);
        return Records::get(name, args);
    }
};

// A module instance published as an object takes arguments by name, its
// procedures' parameter names; ByRef arguments come back to their variables.
TEST(Extensions, NamedArgumentsOnAModuleObject)
{
    auto engine = Engine::create();
    ASSERT_TRUE(engine->loadModule(QStringLiteral("Lib"), QStringLiteral("Function Calc(a, Optional b = 10, Optional c = 100)\r\n"
                                                                        " Calc = a - b - c\r\n c = 0\r\nEnd Function\r\n")));
    engine->addExtension(QStringLiteral("-Lib."), engine->moduleInstance(QStringLiteral("Lib")));
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n Dim z: z = 2\r\n Debug.Print Lib.Calc(1, c:=z); z; Lib.Calc(c:=1, a:=5)\r\n"
                                             " Debug.Print Lib.Calc(1, d:=3)\r\nEnd Sub\r\n"),
                              nullptr, engine.get());
    // The first call leaves b at 10: 1 - 10 - 2 = -11. It then sets c to 0, which comes back to z
    // before z is printed. The second call gives 5 - 10 - 1 = -6, with its names in another order
    // than the parameters.
    EXPECT_EQ(o.output, QStringLiteral("-11  0 -6 ")) << o;
    // Calc has no parameter d, so the second Print fails with 448, and the error names the
    // argument rather than the function.
    EXPECT_EQ(o.error, 448);
    EXPECT_EQ(o.member, QStringLiteral("d"));
}

// Arguments of host members are ByRef: what the member changes comes back,
// what it leaves alone leaves the variable as it is.
TEST(Extensions, ByRefArgumentsOfHostMembers)
{
    auto obj = std::make_shared<Bag>();
    obj->method(QStringLiteral("Clear"), [](Args& a) {
        a.at(0) = Variant();
        return Variant();
    });
    obj->method(QStringLiteral("Bump"), [](Args& a) {
        a.at(0) = Variant(a.at(0).toLong() + 1);
        return Variant();
    });
    // Reads its argument without changing it, the case in which the variable must stay as it is.
    obj->method(QStringLiteral("Peek"), [](Args& a) { return a.at(0); });
    auto engine = Engine::create();
    engine->addExtension(QStringLiteral("-Obj."), obj);
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n Dim s, n, e\r\n s = \"x\": n = 5\r\n Obj.Clear s\r\n Obj.Bump n\r\n"
                                             " Obj.Clear e\r\n Debug.Print IsEmpty(s); n; Obj.Peek(n); IsEmpty(e)\r\nEnd Sub\r\n"),
                              nullptr, engine.get());
    // Clear makes s Empty and Bump turns 5 into 6. Peek returns that 6, and e, which was Empty
    // before, is still Empty after Clear.
    EXPECT_EQ(o.output, QStringLiteral("True 6  6 True")) << o;
}

TEST(Extensions, MemberCallSitesServeDifferentClasses)
{
    auto a = std::make_shared<Records>();
    a->add({{"v", Variant(1)}});
    auto b = std::make_shared<Dynamic>();
    b->add({{"v", Variant(2)}});
    auto c = std::make_shared<Bag>();
    // This Field ignores its argument and returns 3, so an answer of 3 can only have come from
    // this class.
    c->method(QStringLiteral("Field"), [](Args&) { return Variant(3); });
    std::shared_ptr<Engine> engine = Engine::create();
    engine->addExtension(QStringLiteral("-A."), a);
    engine->addExtension(QStringLiteral("-B."), b);
    engine->addExtension(QStringLiteral("-C."), c);
    // Get1 has a single call site for Field, which meets Records, Dynamic, Bag and Records again,
    // and the loop repeats it all. A lookup remembered for one class must not be used for the
    // next: that would show as a wrong number.
    const Outcome o = runMain(QStringLiteral("Function Get1(o)\r\n Get1 = o.Field(\"v\")\r\nEnd Function\r\n"
                                             "Sub Main\r\n Dim i\r\n For i = 1 To 2\r\n  Debug.Print Get1(A); Get1(B); Get1(C); Get1(A); B.Magic\r\n Next\r\nEnd Sub\r\n"),
                              nullptr, engine.get());
    EXPECT_EQ(o.output, QStringLiteral(" 1  2  3  1  7 | 1  2  3  1  7 ")) << o;
}

// ------------------------------------------------------------------ events, alerts, interrupts

TEST(Events, BeginEndAndMacroEventsNestForReentry)
{
    RecordingHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    // A host object that runs another script of the same engine while the first runs.
    auto bridge = std::make_shared<Bag>();
    bridge->method(QStringLiteral("Nested"), [&engine](Args& a) {
        Args args{a.at(0)};
        std::optional<Variant> r = engine->callProcedure(QStringLiteral("Lib"), QStringLiteral("Square"), args);
        // callProcedure reports failure by an empty result, not by an exception. Throwing the
        // engine's last error passes it on to the script that called Nested.
        if (!r)
            throw engine->lastError().toError();
        return *r;
    });
    engine->addExtension(QStringLiteral("-Bridge."), bridge);
    ASSERT_TRUE(engine->loadModule(QStringLiteral("Lib"), QStringLiteral("Function Square(x)\r\n Square = x * x\r\nEnd Function\r\n")));
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n Debug.Print Bridge.Nested(3) + Bridge.Nested(4)\r\nEnd Sub\r\n"), &host, engine.get());
    // 3 * 3 + 4 * 4 = 25, worked out by two nested calls while Main is in the middle of one
    // expression.
    EXPECT_EQ(o.output, QStringLiteral(" 25 "));
    // Begin and end appear once, around the outermost run; each nested call adds only its own
    // macro event.
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("begin"), QStringLiteral("macro:Main"), QStringLiteral("macro:Square"),
                                        QStringLiteral("macro:Square"), QStringLiteral("end")}));
    EXPECT_FALSE(engine->isRunning());
}

TEST(Events, ErrorAlertForUnhandledErrorsWhenAsked)
{
    RecordingHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setErrorAlerts(true);
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n Err.Raise 5\r\nEnd Sub\r\n"), &host, engine.get());
    EXPECT_EQ(o.error, 5);
    EXPECT_TRUE(host.events.contains(QStringLiteral("alert")));
    EXPECT_EQ(engine->errorMessage(), QStringLiteral("(2:1) Invalid procedure call or argument"));
}

TEST(Interrupts, EndlessLoopStopsWhenTheHostInterrupts)
{
    RecordingHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    // Sets how often a running program gives the host its turn in doEvents. That is the only place
    // where this test raises the interrupt, so the loop could not end without it.
    engine->setPollInterval(1000);
    host.onDoEvents = [&] {
        if (host.doEventsCalls == 5)
            engine->interrupt();
    };
    // Not even On Error Resume Next keeps the loop alive.
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n On Error Resume Next\r\n Do\r\n  x = x + 1\r\n Loop\r\nEnd Sub\r\n"), &host, engine.get());
    EXPECT_EQ(o.error, 18);
    // The count stops at the very call that interrupted: the run ends without giving the host
    // another turn.
    EXPECT_EQ(host.doEventsCalls, 5);
    // The next run starts with the flag cleared.
    EXPECT_EQ(runMain(QStringLiteral("Sub Main\r\n Debug.Print 1\r\nEnd Sub\r\n"), &host, engine.get()).error, 0);
}

TEST(Interrupts, FromAnotherThreadAndThroughRecursion)
{
    std::shared_ptr<Engine> engine = Engine::create();
    // Spin calls itself until n is 51 and returns, then the empty While loop turns forever.
    // Neither part can end the program, so only the interrupt can.
    engine->setCode(QStringLiteral("Sub Spin(n)\r\n If n > 50 Then Exit Sub\r\n Spin n + 1\r\nEnd Sub\r\n"
                                  "Sub Main\r\n Do\r\n  Spin 0\r\n  While True: Wend\r\n Loop\r\nEnd Sub\r\n"));
    // A run clears the flag as it starts, and on a busy machine this thread
    // may start running well after the other one woke: it raises the flag
    // until the run has stopped, so one lands inside the run.
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        while (!stopped.load()) {
            QThread::msleep(20);
            engine->interrupt();
        }
    });
    const bool ok = engine->run();
    // Set once run has returned, because the other thread repeats the interrupt until then. The
    // join must follow before the test ends, since the thread uses both the flag and the engine by
    // reference.
    stopped.store(true);
    stopper.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(engine->errorNumber(), 18);
}

// Making, growing or copying an array of many records is one statement: the
// interrupt must stop it inside, not only at the next loop turn. The host
// raises the flag from Beep, just before the statement, in a program without
// loops: only the statement's own work can notice it. Ten thousand records
// are past the first place where that work looks at the flag.
TEST(Interrupts, StopLongRecordArrayWorkWithinAStatement)
{
    struct Case {
        const char* what;
        const char* before;      // statements that run in full
        const char* statement;   // the long one, after the interrupt
    };
    // The number in ReDim is the highest index, and indexes start at 0, so 9999 makes ten thousand
    // records. The shorter preparations keep the long work in the statement that comes after Beep.
    const Case cases[] = {
        {"making a record array", "", "ReDim h.items(9999)"},
        {"growing one", "ReDim h.items(0)", "ReDim Preserve h.items(9999)"},
        {"copying a record that holds one", "ReDim h.items(9999)", "c = h"},
        {"copying a record array", "ReDim list(9999)", "copy = list"},
    };
    struct InterruptingHost : RecordingHost {
        Engine* engine = nullptr;
        bool interrupting = true;
        void beep() override
        {
            // Only raises the flag and returns. Beep itself completes, and the statement after it
            // starts with the interrupt already pending.
            if (interrupting)
                engine->interrupt();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = QStringLiteral("Type Item\r\n n As Long\r\nEnd Type\r\n"
                                              "Type Holder\r\n items() As Item\r\nEnd Type\r\n"
                                              "Sub Main\r\n Dim h As Holder, c As Holder, list() As Item, copy() As Item\r\n ")
                               + QLatin1String(c.before) + QStringLiteral("\r\n Beep\r\n ") + QLatin1String(c.statement)
                               + QStringLiteral("\r\n Debug.Print \"past\"\r\nEnd Sub\r\n");
        std::shared_ptr<Engine> engine = Engine::create();
        InterruptingHost host;
        // The host needs the engine before the run starts, because beep calls it without a check.
        host.engine = engine.get();
        const Outcome stopped = runMain(source, &host, engine.get());
        EXPECT_EQ(stopped.error, 18) << stopped;
        // An empty output shows that the run ended before the Print that follows the long
        // statement.
        EXPECT_EQ(stopped.output, QString());
        // Without the interrupt the same program runs to its end.
        host.interrupting = false;
        // The host is used for both runs of a case, so lines of the first run must not count in
        // the second.
        host.printed.clear();
        const Outcome whole = runMain(source, &host, engine.get());
        EXPECT_EQ(whole.error, 0) << whole;
        EXPECT_EQ(whole.output, QStringLiteral("past"));
    }
}

TEST(Recursion, StackGuardStopsRecursionBeyondAnyDepthLimit)
{
    std::shared_ptr<Engine> engine = Engine::create();
    // A limit this high cannot be reached, so the error must come from the guard on the real
    // stack, as a normal Basic error.
    engine->setMaxDepth(100000000);
    const Outcome o = runMain(QStringLiteral("Function R(n)\r\n R = R(n + 1) + 1\r\nEnd Function\r\nSub Main\r\n Debug.Print R(1)\r\nEnd Sub\r\n"),
                              nullptr, engine.get());
    EXPECT_EQ(o.error, 28);
    EXPECT_EQ(o.text, QStringLiteral("Out of stack space"));
    // Main and R(1) to R(9) are ten procedures deep, which a limit of 10 still admits, so the
    // innermost call returns 9.
    engine->setMaxDepth(10);
    EXPECT_EQ(runMain(QStringLiteral("Function R(n)\r\n If n < 9 Then R = R(n + 1) Else R = n\r\nEnd Function\r\n"
                                     "Sub Main\r\n Debug.Print R(1)\r\nEnd Sub\r\n"),
                      nullptr, engine.get())
                  .output,
              QStringLiteral(" 9 "));
    // Here nothing ends the recursion but the limit of 10 set above. It gives the same number 28
    // as the stack guard, and Main can trap it and go on to print.
    EXPECT_EQ(runMain(QStringLiteral("Function R(n)\r\n R = R(n + 1)\r\nEnd Function\r\nSub Main\r\n On Error Resume Next\r\n"
                                     " x = R(1)\r\n Debug.Print Err.Number\r\nEnd Sub\r\n"),
                      nullptr, engine.get())
                  .output,
              QStringLiteral(" 28 "));
}

TEST(Recursion, LongOperatorChainsCompileOrAreRefused)
{
    // A text of many lines as a generated script writes it: one long & chain.
    QStringList pieces;
    // Each piece adds three operands to one flat chain, 15000 in all, and ends in a line break, so
    // counting the breaks shows that no piece was lost.
    for (int i = 0; i < 5000; ++i)
        pieces << QStringLiteral("\"line %1\" & Chr(13) & Chr(10)").arg(i);
    std::shared_ptr<Engine> engine = Engine::create();
    const QString text = engine->evaluate(pieces.join(QStringLiteral(" & "))).value_or(Variant()).toText();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 5000);
    EXPECT_TRUE(text.startsWith(QStringLiteral("line 0\r\nline 1\r\n")));

    // Chains that build tall trees are refused with error 16, not a crashed stack.
    QString sum = QStringLiteral("1");
    for (int i = 0; i < 100000; ++i)
        sum += QStringLiteral(" + 1");
    // One hundred thousand additions without parentheses nest to the left in the expression tree.
    // The engine must refuse that depth with an error it can report.
    EXPECT_FALSE(engine->evaluate(sum));
    EXPECT_EQ(engine->errorNumber(), 16);
    QString chain = QStringLiteral("x");
    for (int i = 0; i < 100000; ++i)
        chain += QStringLiteral(".y");
    engine->setCode(QStringLiteral("Sub Main\r\n Set v = ") + chain + QStringLiteral("\r\nEnd Sub\r\n"));
    // Only compiled, not run: the refusal has to come while the member chain is being read, before
    // x is looked at.
    EXPECT_FALSE(engine->compile());
    EXPECT_EQ(engine->errorNumber(), 16);
}

TEST(Interrupts, ErrorHandlerThatResumesForeverIsInterrupted)
{
    // Found by the fuzz test: Resume to a failing statement loops through the handler.
    RecordingHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setPollInterval(100);
    // Interrupts at the first turn the host gets. The short poll interval makes sure that the
    // handler loop gives it one.
    host.onDoEvents = [&] { engine->interrupt(); };
    const Outcome o = runMain(QStringLiteral("Sub Main\r\n On Error GoTo H\r\n x = 1 / 0\r\n Exit Sub\r\nH:\r\n Resume\r\nEnd Sub\r\n"),
                              &host, engine.get());
    EXPECT_EQ(o.error, 18);
}

TEST(Evaluate, ExpressionsInTheScopeOfTheOwnModule)
{
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setCode(QStringLiteral("Const Rate = 0.2\r\nFunction Net(x)\r\n Net = x / (1 + Rate)\r\nEnd Function\r\n"));
    // Net(120) is 120 / 1.2 = 100, and Format shows 0.2 as 20%. Both the function and the constant
    // come from the text set just before.
    EXPECT_EQ(engine->evaluate(QStringLiteral("Net(120) & \" \" & Format(Rate, \"0%\")")).value_or(Variant()).toText(), QStringLiteral("100 20%"));
    // Text as TextToBasicExpr writes it for "A", CR LF, "B", CR LF.
    EXPECT_EQ(engine->evaluate(QStringLiteral("\"A\" & Chr(13) & Chr(10) & \"B\" & Chr(13) & Chr(10)")).value_or(Variant()).toText(), QStringLiteral("A\r\nB\r\n"));
    EXPECT_FALSE(engine->evaluate(QStringLiteral("Net(")));
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Compile);
    // The text ends where an argument should begin, which gives 1023 for a missing expression, not
    // the 1006 of a missing parenthesis.
    EXPECT_EQ(engine->errorNumber(), 1023);
    EXPECT_FALSE(engine->evaluate(QStringLiteral("1 / 0")));
    EXPECT_EQ(engine->errorKind(), qel::basic::ErrorKind::Runtime);
    EXPECT_EQ(engine->errorNumber(), 11);
}

// ------------------------------------------------------------------ debugger

class DebugHost : public RecordingHost {
public:
    // Must be set before a run that can pause: calling an empty std::function throws.
    std::function<qel::basic::DebugAction(Engine&, qel::basic::PauseReason)> onPause;
    qel::basic::DebugAction pause(Engine& e, qel::basic::PauseReason r) override { return onPause(e, r); }
};

const char* kDebugged =
    "Function Sq(x)\r\n"         // 1
    " Sq = x * x\r\n"            // 2
    "End Function\r\n"           // 3
    "Sub Main\r\n"               // 4
    " Dim a, b\r\n"              // 5
    " a = 3\r\n"                 // 6
    " b = Sq(a)\r\n"             // 7
    " Debug.Print b\r\n"         // 8
    " Stop\r\n"                  // 9
    " Debug.Print \"after\"\r\n" // 10
    "End Sub\r\n";

TEST(Debugger, BreakpointStepsAndVariables)
{
    DebugHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    QStringList trail;
    host.onPause = [&](Engine& e, qel::basic::PauseReason) {
        trail << QStringLiteral("%1:%2").arg(e.currentProcedure()).arg(e.currentLine());
        if (e.currentLine() == 7) {
            const auto vars = e.variables();
            EXPECT_EQ(vars.size(), 2u);
            EXPECT_EQ(vars.at(0).name, QStringLiteral("a"));
            EXPECT_EQ(vars.at(0).value.toLong(), 3);
            // The first pause comes from the breakpoint and steps into Sq. The length of the trail
            // tells that pause from a later one in the same line.
            return trail.size() == 1 ? qel::basic::DebugAction::StepInto : qel::basic::DebugAction::StepOver;
        }
        if (e.currentLine() == 2) {
            EXPECT_EQ(e.callStack().size(), 2u);
            EXPECT_EQ(e.callStack().at(1).line, 7);
            EXPECT_EQ(e.variables(0).at(1).name, QStringLiteral("x"));
            // Changes the argument of the running Sq before its line is executed, so the result is
            // 10 * 10 = 100 instead of 3 * 3 = 9. The output check proves that the new value was
            // used.
            EXPECT_TRUE(e.setVariable(0, QStringLiteral("x"), Variant(10)));
            return qel::basic::DebugAction::StepOut;
        }
        return qel::basic::DebugAction::Continue;
    };
    // Set before runMain gives the engine its code, so a breakpoint has to survive setCode.
    engine->setBreakpoint(Engine::ownModuleName(), 7);
    const Outcome o = runMain(QString::fromLatin1(kDebugged), &host, engine.get());
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.output, QStringLiteral(" 100 |after"));
    // Line 7 (breakpoint), into Sq, out to the caller's next line, Stop at line 9.
    EXPECT_EQ(trail, (QStringList{QStringLiteral("Main:7"), QStringLiteral("Sq:2"), QStringLiteral("Main:8"),
                                  QStringLiteral("Main:9")}));
}

TEST(Debugger, AbortEndsTheRunAndPauseRequestStopsAtTheNextLine)
{
    DebugHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    int pauses = 0;
    host.onPause = [&](Engine& e, qel::basic::PauseReason r) {
        ++pauses;
        EXPECT_EQ(r, qel::basic::PauseReason::Request);
        EXPECT_EQ(e.currentLine(), 6);   // Dim runs no code
        return qel::basic::DebugAction::Abort;
    };
    // Requested while nothing is running. The request must wait for the next run and stop it at
    // its first line that executes.
    engine->requestPause();
    const Outcome o = runMain(QString::fromLatin1(kDebugged), &host, engine.get());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(o.output, QString());
    // An abort ends the run without an error number, so in this result it differs from a finished
    // run only by the missing output.
    EXPECT_EQ(o.error, 0);
    EXPECT_TRUE(engine->breakpoints().empty());
}

TEST(DesignMode, KeptAndReported)
{
    struct H : RecordingHost {
        void designModeChanged(bool on) override { events << (on ? QStringLiteral("design") : QStringLiteral("run")); }
    } host;
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    engine->setDesignMode(true);
    // Setting the mode it already has must not be reported again: the host's list holds one
    // "design" although it is set twice.
    engine->setDesignMode(true);
    EXPECT_TRUE(engine->designMode());
    engine->setDesignMode(false);
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("design"), QStringLiteral("run")}));
}

}  // namespace

namespace {

// With its own classes only, a text makes Collection and StringArray and
// nothing else: no registered class, no component by ProgID.
TEST(OwnClassesOnly, NewAndCreateObjectMakeOnlyTheEnginesClasses)
{
    // Neither registration belongs to an engine, so the engines made in the loops below can all
    // find both names, and only the option decides whether they may.
    qel::registerProgId(QStringLiteral("QELTest.Outside"), [] { return std::make_shared<qel::Object>(); });
    Engine::registerClass(QStringLiteral("OutsideClass"), [] { return std::make_shared<qel::Object>(); });
    const struct {
        // CreateObject with StringArray is the one statement that gains from the option: without
        // it the name is not found as a component (429), with it the engine makes its own class.
        const char* statement;
        int32_t open;      // the error without the option (0: none)
        int32_t limited;   // with it
    } cases[] = {
        {"Set o = New Collection", 0, 0},
        {"Set o = New StringArray", 0, 0},
        {"Set o = CreateObject(\"StringArray\")", 429, 0},
        {"Set o = New OutsideClass", 0, 429},
        {"Set o = CreateObject(\"QELTest.Outside\")", 0, 429},
        {"Set o = GetObject(, \"QELTest.Outside\")", 0, 429},
    };
    for (bool limited : {false, true}) {
        for (const auto& c : cases) {
            // Each statement gets a new engine, so the option and any error of one case cannot
            // reach the next.
            std::shared_ptr<Engine> engine = Engine::create();
            engine->setOwnClassesOnly(limited);
            const Outcome o = runMain(QStringLiteral("Sub Main\r\nDim o As Object\r\n") + QString::fromLatin1(c.statement) +
                                          QStringLiteral("\r\nEnd Sub\r\n"),
                                      nullptr, engine.get());
            EXPECT_EQ(o.error, limited ? c.limited : c.open) << c.statement << (limited ? " limited" : " open");
        }
    }
}

}  // namespace
