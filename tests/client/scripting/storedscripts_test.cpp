// Stored scripts: who gets them by the option text, and their templates in
// the contexts the text names.
#include "../data/servfunc_fixture.h"

#include "client/scripting/scriptman.h"
#include "client/scripting/storedscripts.h"

namespace qel::scripting {
namespace {

TEST(ScriptOptionsTest, UsersDecideWhoGetsTheScript)
{
    struct Case {
        const char* text;
        bool allowsAnna;
    };
    const Case cases[] = {
        {"[General]\nmenu=Recalc", true},                  // no Users section: everyone
        {"[Users]\n*=0", false},                           // everyone else excluded
        {"[Users]\nAnna=0", false},                        // excluded by name
        {"[Users]\n*=0\nanna=1", true},                    // included by name, names without regard to case
        {"[Users]\n*=1\nAnna=0", false},
        // A malformed line keeps the section: the exclusion still applies.
        {"[Users]\nthis line is broken\n*=0", false},
        {"[USERS]\r\n*=0\r\n", false},
    };
    for (const Case& c : cases) {
        const ScriptOptions options(QString::fromUtf8(c.text));
        EXPECT_EQ(options.allows(QStringLiteral("Anna")), c.allowsAnna) << c.text;
    }
}

TEST(ScriptOptionsTest, TablesAreTrimmedAndEmptiesDropped)
{
    EXPECT_EQ(ScriptOptions(QStringLiteral("[General]\nTables=SDInvoice, PDInvoice,,")).tables(),
              (QStringList{QStringLiteral("SDInvoice"), QStringLiteral("PDInvoice")}));
    EXPECT_TRUE(ScriptOptions(QStringLiteral("[General]\nTables=")).tables().isEmpty());
    EXPECT_EQ(ScriptOptions(QStringLiteral("[General]\nmenu=Recalc,Ctrl+Shift+F5")).value(QStringLiteral("general"),
                                                                                             QStringLiteral("MENU")),
              QStringLiteral("Recalc,Ctrl+Shift+F5"));
}

class StoredScriptsTest : public sftest::ServFuncTest {
protected:
    int32_t stored(const QString& name, const QString& options)
    {
        const int32_t id = insert(QStringLiteral("QELScript"), {{"Name", Variant(name)},
                                                                {"Script", Variant(QStringLiteral("Sub Main\nEnd Sub\n"))}});
        insert(QStringLiteral("QELMOption"), {{"Category", Variant(QStringLiteral("SCRIPTS.Internal"))},
                                              {"Name", Variant(name)},
                                              {"OptValue", Variant(options)}});
        return id;
    }
};

TEST_P(StoredScriptsTest, TemplatesGoToTheNamedContextsOrTheGlobalOne)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const int32_t recalc = stored(QStringLiteral("Recalc"),
                                  QStringLiteral("[General]\nmenu=Recalc,Ctrl+Shift+F5\nTables=SDInvoice, PDInvoice\n"));
    stored(QStringLiteral("Everywhere"), QStringLiteral("[General]\nmenu=Go\n"));
    stored(QStringLiteral("NotForAdmin"), QStringLiteral("[Users]\n*=1\nAdmin=0\n"));
    // A script row without an option row is not offered.
    insert(QStringLiteral("QELScript"), {{"Name", Variant(QStringLiteral("Hidden"))}});

    auto manager = std::make_shared<ScriptMan>();
    manager->Create(*m_admin, true);   // without a user interface nothing is loaded yet
    EXPECT_EQ(manager->scripts(QStringLiteral("QEL"))->scripts().size(), 0u);
    EXPECT_EQ(loadStoredScripts(*manager, QStringLiteral("Admin")), 3);

    for (const QString& context : {QStringLiteral("SDInvoice"), QStringLiteral("pdinvoice")}) {
        auto script = manager->scripts(context)->item(QStringLiteral("Recalc"));
        ASSERT_TRUE(script) << context.toStdString();
        EXPECT_EQ(script->caption, QStringLiteral("Recalc"));
        EXPECT_EQ(script->location.id, recalc);
        EXPECT_FALSE(script->location.isLoaded);
        EXPECT_TRUE(script->name().isEmpty());   // templates are not modules
    }
    auto global = manager->scripts(QStringLiteral("QEL"));
    EXPECT_TRUE(global->item(QStringLiteral("Everywhere")));
    EXPECT_FALSE(global->item(QStringLiteral("NotForAdmin")));
    EXPECT_FALSE(global->item(QStringLiteral("Hidden")));
    EXPECT_EQ(manager->moduleCount(), 0);
}

TEST_P(StoredScriptsTest, TheSessionsManagerLoadsThemAndPublishesTheServer)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    stored(QStringLiteral("Everywhere"), QStringLiteral("[General]\nmenu=Go\n"));
    ScriptMan::install();
    auto manager = std::dynamic_pointer_cast<ScriptMan>(m_admin->ScriptMGR());
    dataHooks().newScriptManager = nullptr;
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->scripts(QStringLiteral("QEL"))->item(QStringLiteral("Everywhere")));
    auto result = manager->engine()->evaluate(QStringLiteral("Not (QELServer Is Nothing)"));
    ASSERT_TRUE(result.has_value()) << manager->engine()->errorMessage().toStdString();
    EXPECT_TRUE(result->toBool());
}

QEL_SERVFUNC_BACKENDS(StoredScriptsTest);

}  // namespace
}  // namespace qel::scripting
