#include "client/scripting/scriptrun.h"

#include "client/data/dataglobals.h"
#include "client/document/dochooks.h"
#include "client/scripting/scriptconst.h"
#include "shared/actionlog.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "platform/error.h"

namespace qel::scripting {

namespace {
constexpr int kHourglass = 11;   // the wait message's pointer
// The engine's errors of a procedure or member the module does not have.
constexpr int32_t kNoSuchProcedure = 35;

QString scriptErrorText()
{
    return UIStrings::textOr(textid::ScriptError, QStringLiteral("Error while running the script."));
}

void log(const RunFlags& flags, const QString& text)
{
    if (!flags.noLog)
        ActionLog::LogAction(text);
}
const QString kExec = QStringLiteral("scriptExec:");

// The procedure behind a handler name: "@" and "*" run in the module too.
QString procedureOf(const QString& name)
{
    if (name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('*')))
        return name.mid(1);
    return name;
}

bool isMissing(const basic::Engine& engine, const QString& procedure)
{
    const int32_t n = engine.errorNumber();
    return (n == kNoSuchProcedure || n == err::NoSuchMember) &&
           engine.errorMember().compare(procedure, Qt::CaseInsensitive) == 0;
}

// The module's instance, pulled from the manager when the engine first needs it.
bool instance(ScriptMan& manager, Script& script)
{
    if (script.name().isEmpty())
        return false;
    const auto engine = manager.engine();
    return engine->isModuleLoaded(script.name()) || engine->moduleInstance(script.name()) != nullptr;
}
// A failure of the engine reported as the flags say: text 616 and
// "(line:offset) text" in a message box, or the status line and a beep.
void report(const basic::Engine& engine, const QString& name, const RunFlags& flags)
{
    if (engine.errorNumber() <= 0)
        return;
    const QString where =
        QStringLiteral("(%1:%2) %3").arg(engine.errorLine()).arg(engine.errorOffset()).arg(engine.errorText());
    if (flags.showError) {
        docMsgBox(scriptErrorText() + QStringLiteral("\r\n") + where, boxstyle::Plain);
        log(flags, QStringLiteral("scriptExecSAX:") + name + QStringLiteral(" error"));
    } else if (!flags.noError) {
        docStatusMessage(scriptErrorText() + QStringLiteral("\r\n") + where);
        log(flags, QStringLiteral("scriptExecSAX:") + name + QStringLiteral(" error"));
        docBeep();
    }
}
}  // namespace

bool compileScript(ScriptMan& manager, Script& script, const RunFlags& flags)
{
    if (script.name().isEmpty())
        return false;
    if (instance(manager, script))
        return true;
    report(*manager.engine(), script.name(), flags);
    return false;
}

Variant evaluate(ScriptMan& manager, Script& script, const QString& name, const RunFlags& flags)
{
    if (name.isEmpty())
        return Variant(true);
    log(flags, kExec + name);
    const QString procedure = procedureOf(name);
    const auto engine = manager.engine();
    std::optional<Variant> result;
    if (instance(manager, script)) {
        Args none;
        result = engine->callProcedure(script.name(), procedure, none);
        if (!result && isMissing(*engine, procedure))
            result = Variant();
    }
    if (result) {
        log(flags, kExec + name + QLatin1Char('=') + (result->isObject() ? QString() : result->toText()));
        return *result;
    }
    report(*engine, name, flags);
    log(flags, kExec + name + QStringLiteral(" [sax error]"));
    return Variant();
}

Variant runProcedure(ScriptMan& manager, Script& script, const QString& procedure, Args& args)
{
    if (!instance(manager, script))
        return Variant();
    return manager.engine()->callProcedure(script.name(), procedure, args).value_or(Variant());
}

void splitScriptName(QString& funcName, QString& scriptName)
{
    if (scriptName.isEmpty()) {
        qsizetype at = funcName.indexOf(QLatin1Char('@'), 1);
        if (at < 0)
            at = funcName.indexOf(QLatin1Char('#'));
        if (at < 0)
            at = funcName.indexOf(QLatin1Char('.'));
        if (at > 0) {
            scriptName = funcName.left(at);
            funcName = funcName.mid(at + 1);
        }
    }
    if (scriptName.isEmpty())
        scriptName = QStringLiteral("@");
}

Variant evaluateScript(ScriptCollection& scripts, QString funcName, QString scriptName, const RunFlags& flags)
{
    if (funcName.isEmpty())
        return Variant(true);
    splitScriptName(funcName, scriptName);
    const ScriptPtr script = scripts.item(scriptName);
    const auto manager = scripts.manager();
    if (!script || !manager)
        raise(err::InvalidProcedureCall, scriptName);
    return evaluate(*manager, *script, funcName, flags);
}

Variant evaluateExpr(ScriptCollection& scripts, const QString& expression, const RunFlags& flags)
{
    if (expression.isEmpty())
        return Variant();
    const auto manager = scripts.manager();
    std::optional<Variant> result;
    if (manager && !expression.contains(QLatin1Char('\n')) && !expression.contains(QLatin1Char('\r'))) {
        const auto engine = manager->engine();
        const QString module = QStringLiteral("**expr") + QString::number(manager->nextModuleNumber());
        if (engine->loadModule(module, QStringLiteral("Function ScriptVal()\r\n  ScriptVal = ") + expression +
                                           QStringLiteral("\r\nEnd Function\r\n"))) {
            scripts.publishToModule(module);
            Args none;
            result = engine->callProcedure(module, QStringLiteral("ScriptVal"), none);
            engine->removeModuleExtensions(module);
        }
        engine->unloadModule(module);
    }
    if (result)
        return *result;
    if (flags.showError) {
        docMsgBox(scriptErrorText() + QStringLiteral("\r\n") + expression, boxstyle::Plain);
    } else if (!flags.noError) {
        docStatusMessage(scriptErrorText() + QStringLiteral(": ") + expression);
        docBeep();
    }
    return Variant();
}

QString scriptError(ScriptMan& manager)
{
    const auto engine = manager.engine();
    return engine->errorNumber() != 0 ? engine->errorMessage() : QString();
}

bool queryUnloadScript(ScriptCollection& scripts)
{
    try {
        const Variant keep = evaluateScript(scripts, QStringLiteral("*Doc_QueryUnload"), QStringLiteral("@"),
                                            RunFlags{false, true, false});
        return !keep.isTrue();
    } catch (const Error&) {
        // A broken script never keeps a window open.
        return true;
    }
}

void closeScripts(ScriptCollection& scripts)
{
    const RunFlags flags{false, true, false};
    const auto manager = scripts.manager();
    if (manager) {
        if (const ScriptPtr form = scripts.item(QStringLiteral("@")))
            evaluate(*manager, *form, QStringLiteral("*Doc_Terminate"), flags);
        const std::vector<ScriptPtr> all = scripts.scripts();
        for (const ScriptPtr& script : all)
            if (script->key().left(7).compare(QLatin1String("report_"), Qt::CaseInsensitive) == 0)
                evaluate(*manager, *script, QStringLiteral("Rpt_Terminate"), flags);
    }
    const QString context = scripts.context();
    scripts.clear();
    if (manager)
        manager->Destroy(context);
}

Variant runStoredScript(ScriptCollection& scripts, const Variant& idOrName, Args& args)
{
    const auto manager = scripts.manager();
    QELDataGlobals* session = manager ? manager->session() : nullptr;
    if (!session)
        return Variant();
    // An ID is a number; a name travels as a literal the translator binds.
    const QString filter = idOrName.isNumeric()
                               ? QStringLiteral("ID=") + QString::number(idOrName.toLong())
                               : QStringLiteral("Name=") + text::SQLQuote(idOrName.toText());
    const ds::CachePtr row = session->GetIQELObject(QStringLiteral("QELScript"), QString(), filter,
                                                    QStringLiteral("ID, Name, FuncName, Script, Message"));
    if (!row || row->RecordCount() == 0)
        return Variant();
    row->MoveFirst();
    QString funcName = row->Field(QStringLiteral("FuncName")).toText();
    if (funcName.isEmpty())
        funcName = QStringLiteral("Main");
    const QString message = row->Field(QStringLiteral("Message")).toText();
    const QString name = row->Field(QStringLiteral("Name")).toText();
    const auto& wait = dataHooks().waitMessage;
    if (!message.isEmpty() && wait)
        wait(message, kHourglass);
    Variant result;
    // Under its name, or without a key when a script of the document holds the name.
    ScriptPtr script = scripts.add(name);
    if (!script)
        script = scripts.add(QString());
    if (script) {
        script->source = row->Field(QStringLiteral("Script")).toText();
        script->caption = name;
        script->location = ScriptLocation{QStringLiteral("QELScript"), row->Field(QStringLiteral("ID")).toLong(),
                                          QStringLiteral("Script"), false, true};
        result = runProcedure(*manager, *script, funcName, args);
        scripts.remove(script);
    }
    if (!message.isEmpty() && wait)
        wait(QString(), kHourglass);
    return result;
}

}  // namespace qel::scripting
