#include "client/shell/functions/batchrun.h"

#include "client/document/dochooks.h"
#include "client/scripting/scriptboxes.h"
#include "client/shell/shellservices.h"
#include "components/basic/engine.h"
#include "components/dataserver/cache/record_cache.h"
#include "platform/secrets.h"
#include "shared/errordialog.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"

#include <QtCore/QFileInfo>

namespace qel {

namespace {

// The module the script's text becomes in its engine.
const QString& batchModule()
{
    static const QString name = QStringLiteral("BatchScript");
    return name;
}

constexpr int32_t kStyleExclamation = 48;
constexpr int kOpenReadOnly = 4;

// The engine's host during a batch run: prints go to the run's log; the
// boxes are the program's (in silent mode the default answers, written to
// the silent-mode log), and the run's log gets each box with its answer
// unless it is that same silent-mode log.
class BatchHost : public scripting::ScriptBoxes {
public:
    BatchHost(std::function<void(const QString&)> print, bool logBoxes)
        : m_print(std::move(print)), m_logBoxes(logBoxes)
    {
    }
    void debugPrint(const QString& text) override { m_print(text); }
    int msgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context) override
    {
        const int answer = ScriptBoxes::msgBox(prompt, buttons, title, helpFile, context);
        if (m_logBoxes)
            m_print(QStringLiteral("MsgBox: %1 [answer %2]").arg(prompt).arg(answer));
        return answer;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        // The typed text stays out of the log: it may be a secret.
        std::optional<QString> answer = ScriptBoxes::inputBox(prompt, title, defaultText);
        if (m_logBoxes)
            m_print(QStringLiteral("InputBox: %1 [%2]").arg(prompt, answer ? QStringLiteral("OK") : QStringLiteral("Cancel")));
        return answer;
    }
    void doEvents() override { QELDoEvents(); }

private:
    std::function<void(const QString&)> m_print;
    bool m_logBoxes = true;
};

// A reference that reads as a whole number selects by ID.
std::optional<qint64> idOf(const Variant& reference)
{
    bool ok = false;
    const qint64 id = reference.toText().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

}  // namespace

clsScripting::clsScripting()
{
    m_bug.Register(*this);
}

clsScripting::~clsScripting() = default;

bool clsScripting::Destroy()
{
    QELServer.reset();
    return true;
}

QString clsScripting::selectStatement(const Variant& reference)
{
    // The name travels as a quoted literal, which the translator binds.
    if (const auto id = idOf(reference))
        return QStringLiteral("SELECT * FROM QELSCRIPT WHERE ID=") + QString::number(*id);
    return QStringLiteral("SELECT * FROM QELSCRIPT WHERE NAME=") + text::SQLQuote(reference.toText());
}

void clsScripting::log(const QStringList& lines) const
{
    if (logPath.isEmpty())
        return;
    QStringList hidden;
    for (const QString& line : lines)
        hidden << hideSecrets(line);
    if (!UIGlobal::appendLines(logPath, hidden))
        qel::reportIgnoredError();
}

bool clsScripting::readRow(const Variant& reference, const QString& procedure, Row& row)
{
    const ObjectPtr opened =
        QELServer->OpenRecords(selectStatement(reference), QString(), QString(), QString(), kOpenReadOnly);
    if (!opened) {
        log({QStringLiteral("The script cannot be read: ") + QELServer->lastOpenError()});
        return false;
    }
    const ds::CachePtr cache = objectAs<ds::QELObjCache>(Variant(opened));
    if (cache->RecordCount() == 0)
        return false;
    cache->MoveFirst();
    row.flags = cache->Field(QStringLiteral("Flags")).toLongOr(0);
    row.script = cache->Field(QStringLiteral("Script")).toText();
    row.procedure = procedure.isEmpty() ? cache->Field(QStringLiteral("FuncName")).toText().trimmed() : procedure;
    row.message = cache->Field(QStringLiteral("Message")).toText();
    return true;
}

Variant clsScripting::RunScript(const Variant& reference, const QString& procedure)
{
    Proc p(m_bug, QStringLiteral("clsScripting.RunScript"));
    p.setErrorAction(action::Quiet);
    m_result = Variant();
    m_exitCode = batchexit::ScriptNotFound;
    p.run([&] {
        if (!QELServer)
            return;
        log({UIGlobal::logHeaderLine(userName), QStringLiteral("Batch script \"%1\" starts.").arg(reference.toText())});
        Row row;
        if (!readRow(reference, procedure, row)) {
            log({QStringLiteral("No script \"%1\" was found.").arg(reference.toText()), QString()});
            return;
        }
        m_exitCode = batchexit::ScriptFailed;
        m_result = Variant(false);
        m_callback = std::make_shared<QelIProcessor>();
        if ((row.flags & scriptflag::ShowProgress) && !UIGlobal::silentMode()) {
            const QString caption = row.message.isEmpty() ? progressCaption(row.procedure) : row.message;
            m_callback->runJob(caption, [&] { runScript(row); });
        } else {
            runScript(row);
        }
    });
    m_callback.reset();
    if (m_exitCode != batchexit::ScriptNotFound)
        log({m_exitCode == batchexit::Success ? QStringLiteral("The script ended without error.")
                                              : QStringLiteral("The script failed (exit code %1).").arg(m_exitCode),
             QString()});
    return m_result;
}

void clsScripting::runScript(const Row& row)
{
    const bool silentLogIsRunLog = UIGlobal::silentMode() && QFileInfo(UIGlobal::silentLogPath()) == QFileInfo(logPath);
    BatchHost host([this](const QString& text) { log({text}); }, !silentLogIsRunLog);
    const std::shared_ptr<basic::Engine> engine = basic::Engine::create();
    engine->setHost(&host);
    struct Close {
        std::shared_ptr<basic::Engine> engine;
        ~Close()
        {
            engine->close();
            engine->setHost(nullptr);
        }
    } close{engine};

    if (QELServer) {
        engine->addExtension(QStringLiteral("*"), QELServer->NewRecords(QStringLiteral("IQELObjectProxy")));
        engine->addExtension(QStringLiteral("-QELServer."), QELServer);
    }
    if (iniParameters)
        engine->addExtension(QStringLiteral("-QELIni."), iniParameters);
    engine->addExtension(QStringLiteral("-CallBack."), m_callback);

    m_result = Variant(false);
    if (!engine->loadModule(batchModule(), row.script)) {
        const QString text = QStringLiteral("Script error %1 (%2:%3) %4")
                                 .arg(engine->errorNumber())
                                 .arg(engine->errorLine())
                                 .arg(engine->errorOffset())
                                 .arg(engine->errorText());
        log({text});
        docMsgBox(text, kStyleExclamation);
        return;
    }
    Args none;
    const std::optional<Variant> value = engine->callProcedure(batchModule(), row.procedure, none);
    if (!value) {
        const basic::ScriptError& e = engine->lastError();
        QString where = e.source;
        if (e.line > 0)
            where += QStringLiteral(" (line %1)").arg(e.line);
        QString description = e.text;
        if (!e.member.isEmpty())
            description += QStringLiteral(": ") + e.member;
        const QString source = QStringLiteral("Scripting_Execute");
        log({ErrorDialog::formatMessage(e.number, description, source + QLatin1Char(' ') + where.trimmed())});
        Err::set(Error(e.number, source, description));
        ErrorDialog::ShowErrorDialog(where.trimmed());
        return;
    }
    m_result = *value;
    // A procedure that answers False tells the scheduler that it failed.
    const bool answeredFalse = value->kind() == Variant::Kind::Boolean && !value->toBool();
    m_exitCode = answeredFalse ? batchexit::ScriptFailed : batchexit::Success;
}

int runBatchScript(const ds::ServerPtr& server, const QString& reference, const QString& logPath,
                   const QString& userName)
{
    auto runner = std::make_shared<clsScripting>();
    runner->QELServer = server;
    runner->logPath = logPath;
    runner->userName = userName;
    runner->iniParameters = shellValues().iniParameters;
    runner->RunScript(Variant(reference), QString());
    runner->Destroy();
    return runner->exitCode();
}

}  // namespace qel
