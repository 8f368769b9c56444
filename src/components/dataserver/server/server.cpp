#include "components/dataserver/server/server.h"
#include "components/dataserver/backends/backends.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/schema/structure.h"
#include "components/dataserver/schema/user_fields.h"
#include "components/dataserver/access/audit_triggers.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/access/pg_owner_work.h"
#include "components/dataserver/access/pg_rights.h"
#include "components/dataserver/access/pg_logins.h"
#include "components/dataserver/access/session_access.h"
#include "components/dataserver/server/params.h"

#include <algorithm>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace qel::ds {

namespace {

QString argStr(const Args& a, std::size_t i)
{
    return i < a.size() && !a[i].isMissing() ? a[i].toText() : QString();
}

int32_t argInt(const Args& a, std::size_t i, int32_t fallback = 0)
{
    if (i >= a.size() || a[i].isMissing() || a[i].isEmpty() || a[i].isNull())
        return fallback;
    return a[i].toLong();
}

ParamsPtr argBag(const Args& a, std::size_t i)
{
    if (i >= a.size() || !a[i].isObject())
        return ParamsPtr();
    return std::dynamic_pointer_cast<IQELParamsImpl>(a[i].toObject());
}

void writeOut(Args& a, std::size_t i, const Variant& v)
{
    if (i < a.size())
        a[i] = v;
}

// The rights of the users are read from the rights table and QELUser.
void installRightsLoader(const std::shared_ptr<Session>& session)
{
    std::weak_ptr<Session> weak = session;
    session->rights.setLoader([weak](std::vector<RightsRow>& rows) {
        auto s = weak.lock();
        if (!s)
            fail(err::NotConnected);
        ResultSet rs = s->query(QStringLiteral("SELECT IDQELUser, Category, ObjectName, Granted, Denied, Auditing, "
                                               "FCondition, FActive FROM QELUrights ORDER BY ID"));
        for (const auto& r : rs.rows) {
            RightsRow row;
            if (!r[0].isNull() && r[0].toInt() != 0)
                row.user = r[0].toInt();
            row.category = r[1].toString().trimmed().toUpper();
            row.object = r[2].toString().trimmed();
            row.granted = r[3].toInt();
            row.denied = r[4].toInt();
            row.auditing = r[5].toInt();
            row.condition = r[6].toString();
            row.active = !r[7].isNull() && r[7].toLongLong() != 0;
            rows.push_back(row);
        }
    });
    session->rights.setPrivilegeReader([weak](int32_t user) -> int32_t {
        auto s = weak.lock();
        if (!s)
            fail(err::NotConnected);
        ResultSet us = s->query(QStringLiteral("SELECT Granted FROM QELUser WHERE ID = ?"), {QVariant(user)});
        return us.empty() ? 0 : us.rows[0][0].toInt();
    });
}

// Opens the database of a session's kind at its location. A database that
// does not exist yet (a missing or empty file; a server's database not made
// yet) answers nullptr unless create is given, and *absent says which; with
// create it is made.
std::unique_ptr<Backend> openDatabase(const Session& s, const QString& user, const QString& password, bool create,
                                      QString* absent = nullptr)
{
    if (s.kind == dbkind::PostgreSQL) {
        bool missing = false;
        try {
            return pg::open(s.location, user, password, create, &missing);
        } catch (const Error&) {
            if (create || !missing)
                throw;
        }
        return nullptr;
    }
    const QFileInfo fi(s.location);
    if (!create && (!fi.exists() || fi.size() == 0)) {
        if (absent)
            *absent = fi.exists() ? QStringLiteral("the file is empty") : QStringLiteral("no such file");
        return nullptr;
    }
    std::unique_ptr<Backend> b = makeSqliteBackend();
    b->open(s.location, create);
    return b;
}

// The session mark of the logged-on user (QELUser.Mode1: computer and time;
// Null when he leaves). A database server's user writes it through the
// owner's function, since his login may not write QELUser; a write that
// would wait for another client is skipped. Answers whether it was written.
bool markSession(Session& s, const QString& mark)
{
    users::checkSessionMark(s, mark);
    if (s.serverHoldsRights)
        return pg::markSession(s, mark);
    return s.backend->execIfFree(QStringLiteral("UPDATE QELUser SET Mode1 = ? WHERE ID = ?"),
                                 {mark.isNull() ? QVariant() : QVariant(mark), QVariant(s.userId)});
}

// The languages of the translation table: language number -> column.
QString languageColumn(int language)
{
    switch (language) {
    case 2: return QStringLiteral("Name");
    case 3: return QStringLiteral("ENG");
    case 4: return QStringLiteral("EST");
    case 5: return QStringLiteral("RUS");
    case 6: return QStringLiteral("LAT");
    case 7: return QStringLiteral("LIT");
    case 8: return QStringLiteral("FIN");
    default: return QString();
    }
}

}  // namespace

// --- registration -----------------------------------------------------------------------

namespace {

RecordsFactory& recordsFactory()
{
    static RecordsFactory factory;
    return factory;
}

const RecordsFactory& requireRecordsFactory()
{
    const RecordsFactory& f = recordsFactory();
    if (!f.open || !f.create)
        fail(err::NotSupported, QStringLiteral("no record cache is registered"));
    return f;
}

}  // namespace

void registerServer()
{
    registerProgId(QStringLiteral("QELServer.QELServ"), [] { return std::static_pointer_cast<Object>(QELServ::create()); });
    registerProgId(QStringLiteral("QELServer.IQELParamsImpl"),
                   [] { return std::static_pointer_cast<Object>(IQELParamsImpl::create()); });
}

void setRecordsFactory(RecordsFactory factory)
{
    recordsFactory() = std::move(factory);
}

// --- the server -------------------------------------------------------------------------

QELServ::QELServ() = default;

QELServ::~QELServ()
{
    Disconnect();
}

std::shared_ptr<QELServ> QELServ::create()
{
    return std::make_shared<QELServ>();
}

Variant QELServ::GetProp(int number) const
{
    const Session* s = m_session.get();
    const bool user = s && s->userId != 0;
    switch (number) {
    case serverprop::Language: return m_props.value(serverprop::Language, Variant(4));
    case serverprop::EditSystemObjects:
        if (!user)
            return false;
        if (s->sysAdmin)
            return true;
        return const_cast<QELConnect&>(*m_connection)
            .ReadOption(0, QStringLiteral("Database"), QStringLiteral("EditSystemObjects"), Variant(false))
            .isTrue();
    case serverprop::IsSysAdmin: return user && s->sysAdmin;
    case serverprop::UseBooking:
        if (!user)
            return false;
        return const_cast<QELConnect&>(*m_connection)
            .ReadOption(0, QStringLiteral("Database"), QStringLiteral("UseBooking"), Variant(false))
            .isTrue();
    case serverprop::MayDesign:
        if (!user)
            return false;
        return s->admin
               || const_cast<Session*>(s)->rights.privilegesInForce(s->userId, false, right::ScreenDesign) != 0;
    case serverprop::DocumentCount: {
        if (!user || !s->hasTable(QStringLiteral("GDocument")))
            return 0;
        ResultSet rs = const_cast<Session*>(s)->query(QStringLiteral("SELECT COUNT(*) FROM GDocument"));
        return rs.empty() ? 0 : rs.rows[0][0].toInt();
    }
    default: return m_props.value(number);
    }
}

void QELServ::SetProp(int number, const Variant& value)
{
    switch (number) {
    case serverprop::Language:
        m_props.insert(serverprop::Language, value.toLongOr(4));
        if (m_session)
            m_session->language = value.toLongOr(4);
        return;
    case serverprop::ReloadOptions:
        if (m_session)
            m_session->resetCaches();
        return;
    case serverprop::EditSystemObjects:
    case serverprop::IsSysAdmin:
    case serverprop::UseBooking:
    case serverprop::MayDesign:
    case serverprop::DocumentCount: fail(err::BadArgument, QStringLiteral("property %1 cannot be set").arg(number));
    default: m_props.insert(number, value); return;
    }
}

void QELServ::requireSession() const
{
    if (!m_session)
        fail(err::NotConnected);
}

bool QELServ::isConnected() const
{
    return m_session && m_session->backend && m_session->backend->isOpen() && m_session->userId != 0;
}

void QELServ::Connect(const QString& dataSource, const QString& user, const QString& password, bool openOutOfDate,
                      int dbType)
{
    Disconnect();
    const int kind = dbType == 0 ? dbkind::SQLite : dbType;
    const Dialect& dialect = dialectOf(kind);

    auto session = std::make_shared<Session>(Schema::builtIn(), kind, dialect);
    session->location = dataSource;
    session->language = m_props.value(serverprop::Language, Variant(4)).toLongOr(4);
    session->computerName = m_props.value(serverprop::ComputerName).toText();
    session->appName = m_appName;
    installRightsLoader(session);
    session->accessHooks = &sessionAccess();
    // A database that holds the rights keeps its own copy of them (pg_rights.h).
    if (dialect.holdsRights())
        session->keepRightsInStep = [](Session& s, const RightsScope& scope) { pg::syncRights(s, {}, scope); };

    QString absent;
    auto waitForStructure = [&]() {
        // A database without structure: the create procedures may make it,
        // with this user as its administrator.
        if (!openOutOfDate) {
            QString detail = dialect.describeSource(dataSource);
            if (!absent.isEmpty())
                detail += QStringLiteral(" (") + absent + QLatin1Char(')');
            fail(err::OpenFailed, detail);
        }
        if (user.trimmed().isEmpty())
            fail(err::BadDatabaseUserOrPassword);
        session->pendingCreate = true;
        session->pendingUser = user.trimmed();
        session->pendingPassword = password;
        session->limited = true;
        m_session = session;
        m_connection = std::make_shared<QELConnect>(session, std::static_pointer_cast<QELServ>(shared_from_this()));
        fail(err::StructureOutOfDate);
    };
    // A database that does not exist yet may be made by the create
    // procedures. A database that checks logins has checked this one.
    session->backend = openDatabase(*session, user, password, false, &absent);
    if (!session->backend)
        waitForStructure();
    if (dialect.checksLogins()) {
        try {
            session->loadStructure();
            pg::enterDatabase(*session);
        } catch (const Error& e) {
            // A login that may not work on this database is no user of it.
            if (e.number() == err::PermissionDenied)
                fail(err::BadDatabaseUserOrPassword);
            throw;
        }
    }
    session->loadStructure();
    if (!session->hasAnyTable()) {
        session->backend->close();
        session->backend.reset();
        absent = QStringLiteral("no tables");
        waitForStructure();
    }
    if (!session->hasTable(QStringLiteral("QELUser")))
        fail(err::BadDatabaseUserOrPassword, QStringLiteral("not a QEL database"));
    session->structureVersion = structure::storedVersion(*session);
    if (session->structureVersion > session->schema->version())
        fail(err::ClientOutOfDate);

    session->serverHoldsRights = dialect.holdsRights() && !pg::rightsOutOfDate(*session);
    const UserRow u = dialect.checksLogins() ? pg::authenticate(*session, user)
                                             : users::authenticate(*session, user, password);
    session->userId = u.id;
    session->userName = u.name;
    session->admin = u.admin;
    session->sysAdmin = u.sysAdmin;

    const bool locked = !session->info(QStringLiteral("LockedBy")).isEmpty();
    if (locked && !u.admin)
        fail(err::DatabaseLocked);
    // Writes that are always audited name this user (a database server
    // audits them with triggers of its own).
    if (!dialect.checksLogins() && !session->readOnly())
        audit::enterSession(*session);

    // The session mark: who is connected from where since when. A read-only
    // database keeps no marks; a database another client is writing just now
    // gets none this time (the logon does not wait for a save).
    if (!session->readOnly()) {
        try {
            // A long computer name is shortened so that the time fits.
            const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            const QString computer = session->computerName.isEmpty() ? QStringLiteral("?") : session->computerName;
            const QString mark =
                computer.left(std::max<qsizetype>(1, users::sessionMarkLength(*session) - when.size() - 1))
                + QLatin1Char(' ') + when;
            m_marked = markSession(*session, mark);
        } catch (const Error&) {
            reportIgnoredError();   // the logon goes on without its mark
        }
    }

    m_session = session;
    m_connection = std::make_shared<QELConnect>(session, std::static_pointer_cast<QELServ>(shared_from_this()));
    // A database that may hold the rights but does not yet needs the create
    // procedures of an administrator, as an older structure does.
    if (session->structureVersion < session->schema->version()
        || (dialect.holdsRights() && !session->serverHoldsRights)) {
        session->limited = true;
        fail(err::StructureOutOfDate);
    }
    if (locked)
        fail(err::DatabaseLocked);
}

void QELServ::Disconnect() noexcept
{
    if (!m_session)
        return;
    try {
        m_session->rollbackAll();
        if (m_marked && m_session->backend && m_session->backend->isOpen() && m_session->userId != 0
            && !m_session->readOnly())
            markSession(*m_session, QString());
    } catch (...) {
        // Closing goes on whatever the database says.
        qel::reportIgnoredError();
    }
    try {
        if (m_session->backend)
            m_session->backend->close();
    } catch (...) {
        qel::reportIgnoredError();
    }
    m_session->userId = 0;
    m_session->pendingPassword.clear();
    m_marked = false;
    m_session.reset();
    m_connection.reset();
}

// --- object types -------------------------------------------------------------------------

ParamsPtr QELServ::ObjectTypes()
{
    requireSession();
    Session& s = *m_session;
    ParamsPtr all = IQELParamsImpl::create();
    auto add = [&](const ObjectType& t) {
        ParamsPtr bag = all->section(t.name);
        bag->setItem(QStringLiteral("isDocument"), t.has(tableflag::Document));
        bag->setItem(QStringLiteral("isRegister"), t.has(tableflag::Register));
        bag->setItem(QStringLiteral("isReport"), t.has(tableflag::Report));
        bag->setItem(QStringLiteral("CanAdminister"), t.has(tableflag::Administer));
        bag->setItem(QStringLiteral("SystemTable"), t.has(tableflag::System));
        bag->setItem(QStringLiteral("IsQuery"), t.has(tableflag::Query));
        bag->setItem(QStringLiteral("From"), t.table);
        bag->setItem(QStringLiteral("Where"), t.where);
        auto functions = IQELParamsImpl::create(QStringLiteral("Functions"));
        for (const FunctionInfo& f : t.functions) {
            ParamsPtr fb = functions->section(f.name);
            fb->setItem(QStringLiteral("showinmenu"), f.showInMenu);
            fb->setItem(QStringLiteral("UseNotify"), f.useNotify);
            fb->setItem(QStringLiteral("useFilter"), f.useFilter);
            fb->setItem(QStringLiteral("ModifyCurrent"), f.modifyCurrent);
            fb->setItem(QStringLiteral("FunctionType"), f.functionType);
        }
        bag->setItem(QStringLiteral("Functions"), Variant(std::static_pointer_cast<Object>(functions)));
    };
    if (s.backend && s.backend->isOpen()) {
        for (const ObjectType& t : s.schema->types())
            if (s.findObjectType(t.name) == &t)
                add(t);
        for (const QString& name : s.backend->tableNames())
            if (!s.schema->type(name) && !s.schema->table(name))
                add(s.objectType(name));
    }
    return all;
}

// --- translation ----------------------------------------------------------------------------

QString QELServ::TranslateText(const QString& text, int fromLanguage, int toLanguage)
{
    requireSession();
    Session& s = *m_session;
    const int language = m_props.value(serverprop::Language, Variant(4)).toLongOr(4);
    const int from = fromLanguage == 1 ? language : fromLanguage;
    const int to = toLanguage == 1 ? language : toLanguage;
    const QString key = text.trimmed();
    if (key.isEmpty())
        return QString();
    if (from == to)
        return key;
    const QString fromColumn = languageColumn(from);
    const QString toColumn = languageColumn(to);
    if (fromColumn.isEmpty() || toColumn.isEmpty() || !s.hasTable(QStringLiteral("QELLanguage")))
        return QString();
    if (!s.translationsLoaded) {
        s.translations.clear();
        ResultSet rs = s.query(QStringLiteral("SELECT Name, ENG, EST, RUS, LAT, LIT, FIN FROM QELLanguage ORDER BY ID"));
        for (const auto& row : rs.rows) {
            for (int f = 2; f <= 8; ++f) {
                const QString source = row[std::size_t(f - 2)].toString().trimmed();
                if (source.isEmpty())
                    continue;
                for (int t = 2; t <= 8; ++t) {
                    if (t == f)
                        continue;
                    const QString k = QStringLiteral("%1|%2|").arg(f).arg(t) + source.toCaseFolded();
                    const QString target = row[std::size_t(t - 2)].toString();
                    if (!s.translations.contains(k) && !target.trimmed().isEmpty())
                        s.translations.insert(k, target);
                }
            }
        }
        s.translationsLoaded = true;
    }
    return s.translations.value(QStringLiteral("%1|%2|").arg(from).arg(to) + key.toCaseFolded());
}

// --- named procedures ---------------------------------------------------------------------------

// A server login for the structure's work on a database server, asked for
// through the connection's callback as InputBox(0, params, 1, "Server
// login"): the params carry "Database" and "Reason" and come back with
// "Login" and "Password" filled in; the answer True is OK. Taken out of the
// bag at once.
pg::ServerLoginAsk serverLoginAsk(QELServ& server, const QString& reason)
{
    return [&server, reason](const QString& database) -> std::optional<pg::ServerLogin> {
        const auto connection = server.Connection();
        const ObjectPtr callback = connection ? connection->callback() : ObjectPtr();
        if (!callback)
            return std::nullopt;
        ParamsPtr p = server.NewParams();
        p->setItem(QStringLiteral("Login"), Variant(QString()));
        p->setItem(QStringLiteral("Password"), Variant(QString()));
        p->setItem(QStringLiteral("Database"), Variant(database));
        p->setItem(QStringLiteral("Reason"),
                   Variant(reason.isEmpty() ? QStringLiteral("The structure of this database is made by a server login "
                                                             "with CREATEROLE, typed for this work and never stored.")
                                            : reason));
        const Variant ok = callback->call(QStringLiteral("InputBox"),
                                          {Variant(0), Variant(ObjectPtr(p)), Variant(1), Variant(QStringLiteral("Server login"))});
        pg::ServerLogin login{p->text(QStringLiteral("Login")), p->text(QStringLiteral("Password"))};
        p->Remove(QStringLiteral("Password"));
        if (!ok.isTrue())
            return std::nullopt;
        return login;
    };
}

namespace {

using ServProcedure = Variant (*)(QELServ& server, const ParamsPtr& params);

// Administrators (or the creator of a new database) only.
void requireMayBuild(Session& s)
{
    s.requireOpen();
    if (s.pendingCreate)
        return;
    s.requireAdmin();
}

std::shared_ptr<Session> needSession(QELServ& server)
{
    auto s = server.session();
    if (!s)
        fail(err::NotConnected);
    return s;
}

Variant procAppName(QELServ& server, const ParamsPtr& p)
{
    server.setAppName(p ? p->text(QStringLiteral("AppName")) : QString());
    return true;
}

// The create procedures run as the database's owner (pg_owner_work.h); a
// server login typed for the first stays for the next, until the last.
template <typename Work>
void asOwner(QELServ& server, Session& s, bool last, Work work)
{
    pg::OwnerWork owner(s, serverLoginAsk(server));
    work();
    owner.finish(!last);
}

Variant procCreateQELDatabase(QELServ& server, const ParamsPtr&)
{
    auto s = needSession(server);
    if (s->pendingCreate && !s->backend)
        s->backend = openDatabase(*s, s->pendingUser, s->pendingPassword, true);
    requireMayBuild(*s);
    asOwner(server, *s, false, [&] { structure::createOrUpgrade(*s); });
    return QStringLiteral("OK");
}

Variant procCreateQELSystem(QELServ& server, const ParamsPtr&)
{
    auto s = needSession(server);
    requireMayBuild(*s);
    if (structure::storedVersion(*s) == 0)
        fail(err::StructureOutOfDate, QStringLiteral("CreateQELDatabase first"));
    asOwner(server, *s, false, [&] { structure::createSystemRows(*s); });
    return QStringLiteral("OK");
}

Variant procCreateQELQueries(QELServ& server, const ParamsPtr&)
{
    auto s = needSession(server);
    requireMayBuild(*s);
    if (structure::storedVersion(*s) == 0)
        fail(err::StructureOutOfDate, QStringLiteral("CreateQELDatabase first"));
    asOwner(server, *s, true, [&] { structure::createQueries(*s); });
    return QStringLiteral("OK");
}

// Upgrades an older database in one transaction: the caller's work before
// the structure (setUpgradeWork), the structure, the system rows and the
// stored queries, the option Database/VersionNumber when the item
// VersionNumber is given, and the caller's work after them. A failing step undoes them all, so the database
// stays at its version. SafetyCopy (a file database only): before the work the
// database is copied there (VACUUM INTO, a consistent copy while it is open)
// and the copy recorded as a backup (structure::recordBackup); the copy and
// its record stay when the upgrade fails.
Variant procUpgradeStructure(QELServ& server, const ParamsPtr& p)
{
    auto s = needSession(server);
    requireMayBuild(*s);
    if (structure::storedVersion(*s) == 0)
        fail(err::StructureOutOfDate, QStringLiteral("a database without a structure is made by CreateDatabase"));
    const QString copy = p ? p->text(QStringLiteral("SafetyCopy")) : QString();
    const QString copyKind = QStringLiteral("before-upgrade");
    // A structure older than the backup log gets the copy's row with the table.
    const bool hadLog = s->liveTable(QStringLiteral("QELBackupLog")) != nullptr;
    const QDateTime copied = QDateTime::currentDateTime();
    if (!copy.isEmpty())
        structure::safetyCopy(*s, copy, copyKind);
    const QString version = p ? p->text(QStringLiteral("VersionNumber")) : QString();
    const int versionBefore = s->structureVersion;
    const bool limitedBefore = s->limited;
    try {
        asOwner(server, *s, true, [&] {
            TxLevel tx(*s);
            if (server.upgradeWork().before)
                server.upgradeWork().before();
            structure::createOrUpgrade(*s);
            if (!copy.isEmpty() && !hadLog)
                structure::recordBackup(*s, copy, copyKind, copied);
            structure::createSystemRows(*s);
            structure::createQueries(*s);
            if (!version.isEmpty())
                server.Connection()->WriteOption(0, QStringLiteral("Database"), QStringLiteral("VersionNumber"),
                                                 Variant(version));
            if (server.upgradeWork().after)
                server.upgradeWork().after();
            tx.commit();
        });
    } catch (...) {
        // Rolled back: the session knows the structure as it is again.
        s->structureVersion = versionBefore;
        s->limited = limitedBefore;
        try {
            s->loadStructure();
        } catch (...) {
            qel::reportIgnoredError();
        }
        throw;
    }
    return QStringLiteral("OK");
}

Variant procInitPlugins(QELServ&, const ParamsPtr&)
{
    return true;
}

// The kind (DataType) and data source of the database that DataPath and
// DataName name: a file's clean path, or on a database server (DataPath the
// server: host, host:port or a socket folder) "server\database".
std::pair<int, QString> namedDatabase(const ParamsPtr& p, const char* procedure)
{
    if (!p)
        fail(err::BadArgument, QStringLiteral("%1 needs its parameters").arg(QLatin1String(procedure)));
    const int kind = p->Item(QStringLiteral("DataType")).toLongOr(dbkind::SQLite);
    if (!dbkind::opens(kind))
        fail(err::OpenFailed, QStringLiteral("database kind %1 is not available").arg(kind));
    QString folder = p->text(QStringLiteral("DataPath"));
    const QString name = p->text(QStringLiteral("DataName"));
    if (name.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("the database needs a name"));
    if (kind == dbkind::PostgreSQL)
        return {kind, folder.trimmed().isEmpty() ? name.trimmed() : folder.trimmed() + QLatin1Char('\\') + name.trimmed()};
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return {kind, QDir::cleanPath(QDir::fromNativeSeparators(folder + name))};
}

bool fileWithContent(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.size() > 0;
}

// Whether the database DataPath + DataName of DataType exists: a file with
// content, or a database of that name on the server (User and UserInfo log
// on to it). Needs no connection.
Variant procDatabaseExists(QELServ&, const ParamsPtr& p)
{
    const auto [kind, path] = namedDatabase(p, "Database_Exists");
    if (kind != dbkind::PostgreSQL)
        return fileWithContent(path);
    return pg::databaseExists(path, p->text(QStringLiteral("User")), p->text(QStringLiteral("UserInfo")));
}

// Takes away a database server's database that a failed making left
// (DataPath + DataName, DataType 2), as User; the server lets only the
// database's owner (the login that made it) do so. A file is the caller's.
Variant procDropDatabase(QELServ& server, const ParamsPtr& p)
{
    const auto [kind, path] = namedDatabase(p, "DropDatabase");
    if (kind != dbkind::PostgreSQL)
        fail(err::NotSupported, QStringLiteral("only a database server's database is dropped here"));
    server.Disconnect();
    pg::dropDatabase(path, p->text(QStringLiteral("User")), p->text(QStringLiteral("UserInfo")));
    return QStringLiteral("OK");
}

// A new database at DataPath + DataName, made from nothing with User as its
// administrator and UserInfo as his password; the server is left closed.
Variant procCreateDatabase(QELServ& server, const ParamsPtr& p)
{
    const auto [kind, path] = namedDatabase(p, "CreateDatabase");
    if (kind != dbkind::PostgreSQL && fileWithContent(path))
        fail(err::BadArgument, QStringLiteral("a database already exists at %1").arg(path));
    const QString user = p->text(QStringLiteral("User"));
    const QString password = p->text(QStringLiteral("UserInfo"));
    try {
        server.Connect(path, user, password, true, kind);
    } catch (const Error& e) {
        if (e.number() != err::StructureOutOfDate)
            throw;
    }
    // Only a database that does not exist yet, or has no structure, is made here.
    if (!server.session() || !server.session()->pendingCreate) {
        server.Disconnect();
        fail(err::BadArgument, QStringLiteral("a database already exists at %1").arg(path));
    }
    try {
        server.RunProcedure(ds::serverproc::CreateQELDatabase, ParamsPtr());
        server.RunProcedure(ds::serverproc::CreateQELSystem, ParamsPtr());
        server.RunProcedure(ds::serverproc::CreateQELQueries, ParamsPtr());
    } catch (...) {
        server.Disconnect();
        throw;
    }
    server.Disconnect();
    return QStringLiteral("OK");
}

struct ProcEntry {
    const char* name;
    ServProcedure fn;
};

const ProcEntry kProcedures[] = {
    {"AppName", procAppName},
    {"CreateDatabase", procCreateDatabase},
    {"CreateQELDatabase", procCreateQELDatabase},
    {"CreateQELSystem", procCreateQELSystem},
    {"CreateQELQueries", procCreateQELQueries},
    {"UpgradeStructure", procUpgradeStructure},
    {"InitPlugins", procInitPlugins},
    {"Database_Exists", procDatabaseExists},
    {"DropDatabase", procDropDatabase},
};

}  // namespace

QStringList QELServ::procedureNames()
{
    QStringList out;
    for (const ProcEntry& e : kProcedures)
        out << QLatin1String(e.name);
    return out;
}

userfields::TableDescriptor QELServ::TableDescriptor(const QString& table)
{
    auto s = needSession(*this);
    userfields::TableDescriptor d = userfields::describe(*s, table);
    userfields::fillIndexInfo(*s, d);
    return d;
}

int64_t QELServ::RowsHolding(const QString& table, const QString& column)
{
    return userfields::rowsHolding(*needSession(*this), table, column);
}

void QELServ::ApplyTableDescriptor(const userfields::TableDescriptor& descriptor,
                                   const std::vector<userfields::OptionChange>& options)
{
    ApplyTableDescriptors({{descriptor, options}});
}

void QELServ::ApplyTableDescriptors(const std::vector<TableChange>& changes)
{
    auto s = needSession(*this);
    s->requireAdmin();
    asOwner(*this, *s, true, [&] {
        try {
            TxLevel tx(*s);
            for (const auto& [descriptor, options] : changes)
                userfields::apply(*s, descriptor, options);
            tx.commit();
        } catch (...) {
            // The tables applied before the failure are rolled back too: the
            // session knows the structure as it is again.
            try {
                s->loadStructure();
            } catch (...) {
                qel::reportIgnoredError();
            }
            throw;
        }
    });
}

Variant QELServ::RunProcedure(const QString& name, const ParamsPtr& params)
{
    for (const ProcEntry& e : kProcedures)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.fn(*this, params);
    fail(err::UnknownOperation, name);
}

// --- record caches -----------------------------------------------------------------------------

ObjectPtr QELServ::OpenRecords(const QString& source, const QString& order, const QString& filter,
                               const QString& fields, int mode)
{
    requireSession();
    // A source that cannot be opened (unknown, refused, a faulty text) gives
    // Nothing; the reason is kept for the error log of the caller.
    m_lastOpenError.clear();
    try {
        return requireRecordsFactory().open(std::static_pointer_cast<QELServ>(shared_from_this()), source, order,
                                            filter, fields, mode);
    } catch (const Error& e) {
        m_lastOpenError = QStringLiteral("%1 (0x%2)").arg(e.description()).arg(uint32_t(e.number()), 8, 16, QLatin1Char('0'));
        return ObjectPtr();
    }
}

ObjectPtr QELServ::NewRecords(const QString& source)
{
    requireSession();
    return requireRecordsFactory().create(std::static_pointer_cast<QELServ>(shared_from_this()), source);
}

// --- member table -----------------------------------------------------------------------------------

const MemberTable* QELServ::memberTable() const
{
    static const auto self = [](Object& o) -> QELServ& { return static_cast<QELServ&>(o); };
    static const auto objectTypes = [](Object& o, Args&) -> Variant {
        return Variant(std::static_pointer_cast<Object>(self(o).ObjectTypes()));
    };
    static const auto newParams = [](Object& o, Args&) -> Variant {
        return Variant(std::static_pointer_cast<Object>(self(o).NewParams()));
    };
    static const auto runProcedure = [](Object& o, Args& a) -> Variant {
        Variant r = self(o).RunProcedure(argStr(a, 0), argBag(a, 1));
        writeOut(a, 2, r);
        return r;
    };
    static const auto disconnect = [](Object& o, Args& a) -> Variant {
        self(o).Disconnect();
        writeOut(a, 0, true);
        return Variant();
    };
    static const auto openRecords = [](Object& o, Args& a) -> Variant {
        return Variant(self(o).OpenRecords(argStr(a, 0), argStr(a, 1), argStr(a, 2), argStr(a, 3), argInt(a, 4)));
    };
    static const MemberTable table(QStringLiteral("QELServ"), {
        {QStringLiteral("GetProp"), [](Object& o, Args& a) -> Variant { return self(o).GetProp(argInt(a, 0)); }},
        {QStringLiteral("SetProp"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetProp(argInt(a, 0), a.size() > 1 && !a[1].isMissing() ? a[1] : Variant());
             return Variant();
         }},
        {QStringLiteral("ObjectTypes"), objectTypes},
        {QStringLiteral("TableDescriptors"), objectTypes},
        {QStringLiteral("Connect"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             writeOut(a, 5, false);
             self(o).Connect(argStr(a, 0), argStr(a, 1), argStr(a, 2), a.size() > 3 && a[3].isTrue(), argInt(a, 4, 1));
             writeOut(a, 5, true);
             return Variant();
         }},
        {QStringLiteral("Disconnect"), nullptr, nullptr, disconnect},
        {QStringLiteral("Close"), nullptr, nullptr, disconnect},
        {QStringLiteral("Connection"),
         [](Object& o, Args&) -> Variant { return Variant(std::static_pointer_cast<Object>(self(o).Connection())); }},
        {QStringLiteral("TranslateText"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             return self(o).TranslateText(argStr(a, 0), argInt(a, 1, 2), argInt(a, 2, 1));
         }},
        {QStringLiteral("RunProcedure"), nullptr, nullptr, runProcedure},
        {QStringLiteral("Execute"), nullptr, nullptr, runProcedure},
        {QStringLiteral("OpenRecords"), nullptr, nullptr, openRecords},
        {QStringLiteral("OpenCache"), nullptr, nullptr, openRecords},
        {QStringLiteral("NewRecords"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return Variant(self(o).NewRecords(argStr(a, 0))); }},
        {QStringLiteral("NewParams"), newParams},
        {QStringLiteral("newIQELParams"), newParams},
    });
    return &table;
}

}  // namespace qel::ds
