// The session: database entry, connection speed, logon, the end of the
// session, its managers and what scripts see of it.
#include "client/data/dataglobals.h"

#include "client/runtime/crashhandler.h"
#include "client/runtime/problemreport.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/backends/db_entry.h"
#include "shared/inifile.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "client/data/madefiles.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

namespace qel {

namespace {

// The flag keys of the connection file in the order they are read.
struct DgFlagKey {
    const char* key;
    int32_t bit;
};
// A key changes its bit only when the file holds a Boolean for it; setFlag skips an empty text, so
// the bit then stays as the connection speed set it.
const DgFlagKey kDgFlagKeys[] = {
    {"AskFilter", dbflag::AskFilter},         {"AskOrder", dbflag::AskOrder},
    {"FRCache", dbflag::FRCache},             {"GUICache", dbflag::GUICache},
    {"NewDocsOnly", dbflag::NewDocsOnly},     {"NoCalcFields", dbflag::NoCalcFields},
    {"NoDocList", dbflag::NoDocList},         {"NoDynaCombo", dbflag::NoDynaCombo},
    {"NoLinkFields", dbflag::NoLinkFields},   {"NoLinkNFields", dbflag::NoLinkNFields},
    {"NoLinkRefresh", dbflag::NoLinkRefresh}, {"NoRepBrow", dbflag::NoRepBrow},
    {"NoStatCombo", dbflag::NoStatCombo},     {"NoSuperSeek", dbflag::NoSuperSeek},
    {"PreloadLinks", dbflag::PreloadLinks},
};

}  // namespace

const QStringList& QELDataGlobals::SqliteFileExtensions()
{
    return ds::entry::sqliteFileExtensions();
}

// The name is registered with the error object that the methods' Proc frames work on.
QELDataGlobals::QELDataGlobals()
{
    m_bug.Register(QStringLiteral("QELDataGlobals"));
}

// The orderly end of a session is Destroy(); the destructor only drops the members, without
// logging the report engine off or waiting for it.
QELDataGlobals::~QELDataGlobals() = default;

std::shared_ptr<QELDataGlobals> QELDataGlobals::create()
{
    return std::make_shared<QELDataGlobals>();
}

// --- database entry and connection speed -------------------------------------------------------------

void QELDataGlobals::setFlag(int32_t bit, const Variant& value)
{
    // Empty, Null and an empty text mean that nothing was given, which is different from False:
    // the bit keeps its value instead of being cleared.
    if (value.isEmpty() || value.isNull() || (value.isString() && value.stringRef().isEmpty()))
        return;
    try {
        if (value.toBool())
            m_flags |= bit;
        else
            m_flags &= ~bit;
    } catch (const Error&) {
        return;   // a value that is no Boolean leaves the bit
    }
}

// Each flag has a threshold, and a higher speed number turns on more of them. Speed 1 turns all of
// them off; 3 turns on AskFilter, AskOrder, FRCache, NoDynaCombo, NoRepBrow and NoSuperSeek; 5
// turns on the whole list. Every bit is written either way, so flags set singly before this call
// are lost. The number itself is stored without a range check; LoadDB checks it before calling.
void QELDataGlobals::setDBSpeed(int16_t n)
{
    m_speed = n;
    setFlag(dbflag::AskFilter, n > 2);
    setFlag(dbflag::AskOrder, n > 1);
    setFlag(dbflag::FRCache, n > 2);
    setFlag(dbflag::GUICache, n > 4);
    setFlag(dbflag::NewDocsOnly, n > 3);
    setFlag(dbflag::NoCalcFields, n > 4);
    setFlag(dbflag::NoDocList, n > 3);
    setFlag(dbflag::NoDynaCombo, n > 2);
    setFlag(dbflag::NoLinkFields, n > 4);
    setFlag(dbflag::NoLinkNFields, n > 4);
    setFlag(dbflag::NoLinkRefresh, n > 3);
    setFlag(dbflag::NoRepBrow, n > 2);
    setFlag(dbflag::NoStatCombo, n > 3);
    setFlag(dbflag::NoSuperSeek, n > 2);
    setFlag(dbflag::PreloadLinks, n > 3);
}

bool QELDataGlobals::LoadDB(const QString& entry)
{
    // Only works out what the entry means and fills the members that describe the database; no
    // connection is made until Logon.
    Proc p(m_bug, QStringLiteral("QELDataGlobals.LoadDB"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // A running session keeps its database: the entry is not even looked at, and the answer is
        // true.
        if (m_loggedOn)
            return true;
        // The entry is resolved into a local first, so one that cannot be found leaves the members
        // of the former entry as they were.
        const ds::entry::DbEntry e = ds::entry::resolve(entry);
        if (e.form == ds::entry::Form::None || !e.found)
            return false;
        m_entry = e;
        m_dbKind = e.kind;
        m_database = e.database;
        m_connectionFile = e.connectionFile;
        // Only a connection file names a report server, so the one from a former entry must not
        // stay for the other forms.
        m_rServer.clear();

        if (e.form == ds::entry::Form::ConnectionFile) {
            // The rest of the file: the default user, a password kept for
            // compatibility, the report server, the speed and the flags.
            const clsIniFile ini(e.connectionFile);
            m_dataSource = e.dataSource;
            m_dispName = e.connectionFile;
            m_user = ini.Value(QStringLiteral("Default"), QStringLiteral("User"));
            m_password = ini.Value(QStringLiteral("DataBase"), QStringLiteral("Password"));
            if (!m_password.isEmpty())
                ProblemReport::rememberSecret(m_password);
            m_rServer = ini.Value(QStringLiteral("DataBase"), QStringLiteral("RServer"));

            // A database file starts from speed 1 and a server from speed 3 when the file gives no
            // usable number.
            const int16_t defaultSpeed = ds::dbkind::isFile(m_dbKind) ? 1 : 3;
            bool ok = false;
            // Only whole numbers from 1 to 5 are taken: " 4 " is trimmed and gives 4, while "7",
            // "fast" and an empty text all give the default.
            const int speed = ini.Value(QStringLiteral("Config"), QStringLiteral("ConnectionSpeed")).trimmed().toInt(&ok);
            // The speed has to come before the loop over the flag keys, because setDBSpeed
            // overwrites all the flags and would undo what the keys say.
            setDBSpeed(ok && speed >= 1 && speed <= 5 ? int16_t(speed) : defaultSpeed);
            for (const DgFlagKey& k : kDgFlagKeys)
                setFlag(k.bit, Variant(ini.Value(QStringLiteral("Config"), QLatin1String(k.key))));
            return true;
        }

        // An empty data source tells Logon to fill in the one it is given.
        m_dataSource.clear();
        if (e.form == ds::entry::Form::Server) {
            // A database server's name, with "\" and the database.
            m_dispName = e.text;
            // For a server name no speed is worked out: the two asking flags are cleared and the
            // other flags stay as they are.
            m_flags &= ~(dbflag::AskFilter | dbflag::AskOrder);
            return true;
        }

        // An SQLite database file.
        m_dataSource = QLatin1String(DefaultDataSource);
        m_dispName = m_database;
        m_speed = 1;
        return true;
    });
}

// --- logon ------------------------------------------------------------------------------------------------

QString QELDataGlobals::connectSource(const QString& dataSource, int32_t dbKind) const
{
    // The test looks at the kind the session holds, from the entry or the last logon, while the
    // kind of the new logon is only passed on. For any kind but PostgreSQL the source is used as
    // given.
    if (m_dbKind != ds::dbkind::PostgreSQL)
        return dataSource;
    return ds::entry::connectSource(m_entry, dataSource, dbKind);
}

void QELDataGlobals::failureEnd(int32_t& result, const Error& e)
{
    // An error without a number becomes -1, since 0 is Logon's answer for success.
    result = e.number() != 0 ? e.number() : -1;
    m_errorDescription = e.description().isEmpty() ? standardDescription(e.number()) : e.description();
    // Disconnecting is an attempt only: an error here is reported as ignored, so it neither leaves
    // this method nor replaces the error that ended the logon. The server is released in any case,
    // after which QELConnect() answers null and UserID() 0.
    if (m_server) {
        try {
            m_server->Disconnect();
        } catch (...) {
            qel::reportIgnoredError();
        }
    }
    m_server.reset();
}

// Makes a server object, prepares it, creates the database structure when asked, connects and then
// takes over what the connection tells. The answer is 0 for success or the number of the error.
// With ReturnResult an out-of-date structure is the exception: its number is returned although the
// session is logged on, so a nonzero answer alone does not prove that the logon failed.
int32_t QELDataGlobals::Logon(const QString& dataSource, const QString& user, const QString& password,
                              int32_t dbKind, int32_t options)
{
    // Every failure, also of the preparing steps, ends the logon with its
    // number: the frame leaves quietly keeping the number, and a logon never
    // answers success without a connection.
    Proc p(m_bug, QStringLiteral("QELDataGlobals.Logon"));
    p.setErrorAction(action::Quiet);
    int32_t result = 0;
    const bool loggedOn = p.run(false, [&] {
        m_errorDescription.clear();
        // The session counts as logged off from the first step, so a failure further down cannot
        // leave the state of the former logon standing.
        m_loggedOn = false;
        m_userId = 0;
        if (m_server) {
            // A new logon of this session: the old server and the system
            // tables read through it go.
            m_server->Disconnect();
            m_server.reset();
            releaseSystemTables();
        }
        // The password is made known to ProblemReport before the first step that uses it, so a
        // failure while connecting finds it already remembered.
        if (!password.isEmpty())
            ProblemReport::rememberSecret(password);
        // The server is created by its registered name, so the components must be registered
        // first; later logons find the name and skip this.
        if (!isProgIdRegistered(QStringLiteral("QELServer.QELServ")))
            ds::registerComponents();
        m_server = objectAs<ds::QELServ>(Variant(createObject(QStringLiteral("QELServer.QELServ"))));
        if (!m_server)
            raise(err::CannotCreateObject, QStringLiteral("QELDataGlobals.Logon"));
        // At most the first 100 characters of the host's name are sent, and an empty name is not
        // sent at all.
        const QString computer = QSysInfo::machineHostName().left(100);
        if (!computer.isEmpty())
            m_server->SetProp(ds::serverprop::ComputerName, computer);
        // These properties and the application's name go to the server before any Connect, so they
        // are in place when the connection opens.
        m_server->SetProp(ds::serverprop::ProgramConnecting, true);
        m_server->SetProp(ds::serverprop::Language, UIStrings::UILanguage());
        ds::ParamsPtr app = m_server->NewParams();
        app->setItem(QStringLiteral("AppName"), QStringLiteral("QEL 6.6"));
        m_server->RunProcedure(ds::serverproc::AppName, app);

        const QString source = connectSource(dataSource, dbKind);
        const bool connectFlag = (options & logonopt::ConnectFlag) != 0;
        if (options & logonopt::CreateStructure) {
            // Creating the structure expects Connect to fail with StructureOutOfDate, and that
            // error is the sign to go on. Any other error ends the logon, and so does a Connect
            // that succeeds, because then there is nothing to create.
            int32_t outcome = 0;
            try {
                m_server->Connect(source, user, password, true, dbKind);
            } catch (const Error& e) {
                outcome = e.number();
                if (outcome != StructureOutOfDate)
                    throw;
            }
            if (outcome == 0)
                raise(-1, QStringLiteral("QELDataGlobals.Logon"),
                      QStringLiteral("The database structure is up to date: there was nothing to create."));
            // The procedures run in the order of their list, each with parameters of its own.
            for (QLatin1String proc : ds::serverproc::StructureProcedures)
                m_server->RunProcedure(proc, m_server->NewParams());
            // This connection served only the creation; the Connect below opens a new one that
            // meets the finished structure.
            m_server->Disconnect();
        }
        // With ReturnResult an out-of-date structure is noted in the result and the logon
        // continues; without it the same error leaves the frame and the logon fails.
        if (options & logonopt::ReturnResult) {
            try {
                m_server->Connect(source, user, password, connectFlag, dbKind);
            } catch (const Error& e) {
                if (e.number() != StructureOutOfDate)
                    throw;
                result = e.number();
            }
        } else {
            m_server->Connect(source, user, password, connectFlag, dbKind);
        }

        // The user, password and kind are taken over only after Connect has been passed, so a
        // refused logon keeps the former values.
        m_user = user;
        m_password = password;
        m_dbKind = dbKind;
        // The database is settled before the data source because it looks at the source LoadDB
        // left. Without a LoadDB and with "Sales" given, the database, the source and the shown
        // name all become "Sales". With an empty text given, the database stays empty and the
        // other two become DefaultDataSource. Values that LoadDB did set are kept.
        if (m_database.isEmpty())
            m_database = m_dataSource.isEmpty() ? dataSource : m_dataSource;
        if (m_dataSource.isEmpty())
            m_dataSource = dataSource.isEmpty() ? QLatin1String(DefaultDataSource) : dataSource;
        if (m_dispName.isEmpty())
            m_dispName = m_dataSource;
        auto connection = m_server->Connection();
        // Without a connection object the id is 0, which UserID() reads as not yet known.
        m_userId = connection ? connection->UserID() : 0;

        // The user's settings read here have defaults: a step that fails is
        // recorded in the frame and the logon goes on.
        p.setErrorAction(action::GoOn);
        DataProgramValues& values = dataProgramValues();
        // The user's option is read only when the program does not ignore it and is not in
        // development mode; otherwise the present value stays. A user without the option gets
        // False.
        if (connection && !values.IgnoreNoAutoEdit && !UIGlobal::developmentMode())
            p.step([&] {
                values.NoAutoEdit = connection->ReadOption(m_userId, QStringLiteral("General"),
                                                           QStringLiteral("NoAutoEdit"), Variant(QStringLiteral("False")))
                                        .toBool();
            });
        if (connection)
            p.step([&] { values.UserToolRights = connection->ToolRights(m_userId, -1); });
        m_lockHint = dbKind == ds::dbkind::PostgreSQL ? QStringLiteral(" with (nolock) ") : QString();
        MadeFiles::ofThisLogon().clear();
        // Set as the last step, because CRPE() and ScriptMGR() hand out managers as soon as it is
        // true.
        m_loggedOn = true;
        return true;
    });
    // The frame has caught the error by now, so it is built again from the number and the
    // description the frame kept.
    if (!loggedOn)
        failureEnd(result, Error(p.ErrorNumber(), QStringLiteral("QELDataGlobals.Logon"), p.ErrorDescription()));
    return result;
}

// Ends the session in a fixed order: the logged-on mark, the server, the system tables, the
// scripts and last the report engine. The calls into the managers run as steps of their own, so
// one that fails is recorded and the rest is still released.
void QELDataGlobals::Destroy()
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.Destroy"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // With the mark cleared first, code that runs during the release gets null from CRPE() and
        // ScriptMGR() and cannot bring a manager back to life.
        m_loggedOn = false;
        m_server.reset();
        // Every system table goes, the currencies too: each holds the server.
        releaseSystemTables();
        if (m_scriptManager) {
            p.step([&] { m_scriptManager->Destroy(QString()); });
            m_scriptManager.reset();
        }
        DataProgramValues& values = dataProgramValues();
        values.ReleasingReportEngine = true;
        if (m_reportManager) {
            // The report engine logs off without the crash handler; the
            // handler comes back writing to the folder it wrote to before.
            const bool handler = QELErrorHandler::CrashHandlerInstalled();
            // The folder has to be read while the handler is still installed, as it is needed
            // again to install it after the logoff.
            const QString crashFolder = handler ? QFileInfo(QELErrorHandler::GPFLogPath()).absolutePath() : QString();
            if (handler)
                QELErrorHandler::RemoveCrashHandler();
            p.step([&] { m_reportManager->Logoff(); });
            if (handler)
                QELErrorHandler::InstallCrashHandler(crashFolder);
            // Events still waiting after the logoff are handled while the manager exists, before
            // its Destroy.
            p.step([] { QELDoEvents(); });
            p.step([&] { m_reportManager->Destroy(); });
            // CanUnload is asked again and again for about five seconds at most, with events
            // handled between the questions so that the engine can finish. A question that fails
            // leaves done at false and counts as not yet. When the time is up the manager is
            // released all the same.
            QElapsedTimer waited;
            waited.start();
            bool done = false;
            while (!done && waited.elapsed() <= 4999) {
                p.step([&] { done = m_reportManager->CanUnload(); });
                if (!done)
                    p.step([] { QELDoEvents(); });
            }
            m_reportManager.reset();
        }
        values.ReleasingReportEngine = false;
    });
    // Cleared once more outside the frame, so the mark does not stay set when the run ends before
    // its last line.
    dataProgramValues().ReleasingReportEngine = false;
}

// Used by a new logon and by Destroy. A further table that reads through the server has to be
// dropped here too, or it would hold the former server beyond its session.
void QELDataGlobals::releaseSystemTables()
{
    m_forms.reset();
    m_shortcuts.reset();
    m_userDefaults.reset();
    m_filters.reset();
    m_reports.reset();
    m_currency.reset();
}

// Null before a logon and after its end, so callers have to test the answer.
std::shared_ptr<ds::QELConnect> QELDataGlobals::QELConnect() const
{
    return m_server ? m_server->Connection() : nullptr;
}

int32_t QELDataGlobals::UserID()
{
    if (!m_server)
        return 0;
    // 0 stands for not yet known, so the connection is asked on each call until it gives another
    // number, which is then kept. An error is reported as ignored and answered with 0, so callers
    // see no exception.
    if (m_userId == 0) {
        try {
            if (auto c = m_server->Connection())
                m_userId = c->UserID();
        } catch (const Error&) {
            reportIgnoredError();
            m_userId = 0;
        }
    }
    return m_userId;
}

// The report manager is made at the first request and kept until Destroy. Null means that nobody
// is logged on or that making it failed, since the quiet frame gives the null it was started with.
std::shared_ptr<ReportManager> QELDataGlobals::CRPE()
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.CRPE"));
    p.setErrorAction(action::Quiet);
    return p.run(std::shared_ptr<ReportManager>(), [&]() -> std::shared_ptr<ReportManager> {
        if (!m_loggedOn)
            return nullptr;
        if (m_reportManager)
            return m_reportManager;
        const DataHooks& hooks = dataHooks();
        // The message needs both a main window and a hook to show it; the same flag decides below
        // whether it has to be taken away.
        const bool wait = UIGlobal::mainWindowExists() && hooks.waitMessage;
        if (wait)
            hooks.waitMessage(UIStrings::textOr(704, QStringLiteral("Initializing printer...")), 11);
        try {
            auto manager = hooks.newReportManager ? hooks.newReportManager() : std::make_shared<ReportManager>();
            // The member is set only after Create has passed, so a failed start leaves it empty
            // and the next request tries again. A hook may also answer null, which is handed on.
            if (manager)
                manager->Create(*this);
            m_reportManager = manager;
        } catch (...) {
            // The waiting message is taken away on this path too before the error goes on to the
            // frame; otherwise it would stay on the screen after a failed start.
            if (wait)
                hooks.waitMessage(QString(), 0);
            throw;
        }
        if (wait)
            hooks.waitMessage(QString(), 0);
        return m_reportManager;
    });
}

std::shared_ptr<ScriptManager> QELDataGlobals::ScriptMGR()
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.ScriptMGR"));
    p.setErrorAction(action::Quiet);
    return p.run(std::shared_ptr<ScriptManager>(), [&]() -> std::shared_ptr<ScriptManager> {
        if (!m_loggedOn)
            return nullptr;
        // As with the report manager, the member is set only after Create, so a failure is not
        // remembered and the next call starts afresh. No waiting message is shown here.
        if (!m_scriptManager) {
            const DataHooks& hooks = dataHooks();
            auto manager = hooks.newScriptManager ? hooks.newScriptManager() : std::make_shared<ScriptManager>();
            if (manager)
                manager->Create(*this, false);
            m_scriptManager = manager;
        }
        return m_scriptManager;
    });
}

// --- late binding ----------------------------------------------------------------------------------------------

const MemberTable* QELDataGlobals::memberTable() const
{
    // The cast is unchecked, so the table may be used only with objects of this class.
    static auto self = [](Object& o) -> QELDataGlobals& { return static_cast<QELDataGlobals&>(o); };
    // An argument left out at the end and one passed as missing both become an empty Variant, so
    // each entry can set its default in one place, as toLongOr does.
    static auto arg = [](Args& a, std::size_t i) -> Variant {
        return i < a.size() && !a[i].isMissing() ? a[i] : Variant();
    };
    static auto obj = [](const std::shared_ptr<Object>& o) { return Variant(o); };
    static auto text = [](const QString& s) { return Variant(s); };
    // Built once at the first call and shared by all sessions; the object given to each entry
    // decides which session answers. After the name come the reader, the writer and the method, so
    // LoadDB has two nulls before its function, while serverID has a reader and a writer and no
    // method.
    static const MemberTable table(QStringLiteral("QELDataGlobals"), {
        {QStringLiteral("LoadDB"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).LoadDB(arg(a, 0).toText())); }},
        {QStringLiteral("Logon"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // A script that gives only source, user and password logs on with kind 1 and no
             // options.
             return Variant(int(self(o).Logon(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).toText(),
                                              arg(a, 3).toLongOr(1), arg(a, 4).toLongOr(0))));
         }},
        {QStringLiteral("ErrorDescription"), [](Object& o, Args&) -> Variant { return text(self(o).ErrorDescription()); }},
        {QStringLiteral("Destroy"), nullptr, nullptr, [](Object& o, Args&) -> Variant { self(o).Destroy(); return Variant(); }},
        {QStringLiteral("Server"), [](Object& o, Args&) -> Variant { return obj(self(o).Server()); }},
        {QStringLiteral("QELConnect"), [](Object& o, Args&) -> Variant { return obj(self(o).QELConnect()); }},
        {QStringLiteral("UserID"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).UserID())); }},
        {QStringLiteral("User"), [](Object& o, Args&) -> Variant { return text(self(o).User()); }},
        // Scripts never read the typed password: GData.Password answers an
        // empty text (the C++ accessor keeps it for a further logon).
        {QStringLiteral("Password"), [](Object&, Args&) -> Variant { return text(QString()); }},
        {QStringLiteral("DataSource"), [](Object& o, Args&) -> Variant { return text(self(o).DataSource()); }},
        {QStringLiteral("DispName"), [](Object& o, Args&) -> Variant { return text(self(o).DispName()); }},
        {QStringLiteral("DBType"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).DBType())); }},
        {QStringLiteral("ConnectionFile"), [](Object& o, Args&) -> Variant { return text(self(o).ConnectionFile()); }},
        {QStringLiteral("DataBase"), [](Object& o, Args&) -> Variant { return text(self(o).DataBase()); }},
        {QStringLiteral("CRPE"), [](Object& o, Args&) -> Variant { return obj(self(o).CRPE()); }},
        {QStringLiteral("ScriptMGR"), [](Object& o, Args&) -> Variant { return obj(self(o).ScriptMGR()); }},
        {QStringLiteral("serverID"), [](Object& o, Args&) -> Variant { return Variant::fromInteger(self(o).serverID()); },
         [](Object& o, Args&, const Variant& v) { self(o).setServerID(int16_t(v.toLongOr(0))); }},
        {QStringLiteral("Translate"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // Both languages default to 2, so a script that wants a translation has to name at
             // least one of them.
             return text(self(o).Translate(arg(a, 0).toText(), arg(a, 1).toLongOr(2), arg(a, 2).toLongOr(2)));
         }},
        {QStringLiteral("TranslateList"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return text(self(o).TranslateList(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).toText(),
                                               arg(a, 3).toText(), arg(a, 4).toText()));
         }},
        {QStringLiteral("TextEx"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return text(self(o).TextEx(arg(a, 0).toText())); }},
        {QStringLiteral("DBSpeed"),
         [](Object& o, Args& a) -> Variant {
             // With an argument the reader sets the speed first and then answers it, so DBSpeed(3)
             // also rewrites the flags as setDBSpeed does; without one it only reads.
             if (!a.empty() && !a[0].isMissing())
                 self(o).setDBSpeed(int16_t(a[0].toLong()));
             return Variant::fromInteger(self(o).DBSpeed());
         },
         [](Object& o, Args&, const Variant& v) { self(o).setDBSpeed(int16_t(v.toLong())); }},
        {QStringLiteral("DBFlags"), [](Object& o, Args&) -> Variant { return Variant(int(self(o).DBFlags())); }},
        {QStringLiteral("DBFlag"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).DBFlag(arg(a, 0).toLongOr(0))); }},
        {QStringLiteral("GetShortcutOB"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return obj(self(o).GetShortcutOB(arg(a, 0).toLongOr(0))); }},
        {QStringLiteral("GetCollection"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return obj(self(o).GetCollection(arg(a, 0).toLongOr(0), arg(a, 1).toLongOr(0), arg(a, 2).toText()));
         }},
        {QStringLiteral("Requery"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { self(o).Requery(arg(a, 0).toLongOr(0)); return Variant(); }},
        {QStringLiteral("GetTable"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return obj(self(o).GetTable(arg(a, 0).toLongOr(0), arg(a, 1).toLongOr(0))); }},
        {QStringLiteral("GetObject"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // A parent that is no object is passed on as null instead of raising an error; Verify
             // treats its record in the same way.
             const Variant parent = arg(a, 3);
             return obj(self(o).GetObject(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).toText(),
                                          parent.isObject() ? parent.toObject() : ObjectPtr()));
         }},
        {QStringLiteral("GetIQELObject"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return obj(self(o).GetIQELObject(arg(a, 0).toText(), arg(a, 1).toText(), arg(a, 2).toText(),
                                              arg(a, 3).toText(), arg(a, 4).isTrue()));
         }},
        {QStringLiteral("GetColumnMaxChars"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return Variant(int(self(o).GetColumnMaxChars(arg(a, 0).toText(), arg(a, 1).toText())));
         }},
        {QStringLiteral("Verify"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             const Variant record = arg(a, 1);
             return Variant(self(o).Verify(arg(a, 0).toLongOr(0), record.isObject() ? record.toObject() : ObjectPtr()));
         }},
        {QStringLiteral("QueryData"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return obj(self(o).QueryData(arg(a, 0).toText())); }},
        {QStringLiteral("DocFilePath"), [](Object& o, Args&) -> Variant { return text(self(o).DocFilePath()); }},
        {QStringLiteral("DocFileName"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return text(self(o).DocFileName(arg(a, 0).toText())); }},
        {QStringLiteral("OpenForms"), nullptr, nullptr, [](Object& o, Args&) -> Variant { return Variant(self(o).OpenForms()); }},
        {QStringLiteral("OpenShortCuts"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(self(o).OpenShortCuts()); }},
        {QStringLiteral("OpenUserDefaults"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(self(o).OpenUserDefaults()); }},
        {QStringLiteral("OpenFilters"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(self(o).OpenFilters()); }},
        {QStringLiteral("OpenReports"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(self(o).OpenReports()); }},
        {QStringLiteral("OpenCurrency"), nullptr, nullptr,
         [](Object& o, Args&) -> Variant { return Variant(self(o).OpenCurrency()); }},
    });
    // The table is static, so the pointer stays good after this object has gone.
    return &table;
}

}  // namespace qel
