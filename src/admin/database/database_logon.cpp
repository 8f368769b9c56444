#include "admin/database/database_logon.h"

#include "admin/database/database_settings.h"
#include "admin/database/backup_warning.h"
#include "admin/database/database_upgrade.h"
#include "admin/database/template_updates.h"
#include "admin/database/logon_outcome.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/server/user_object.h"
#include "platform/error.h"
#include "platform/object.h"
#include "shared/commands.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSysInfo>

namespace qel::admin {

namespace {

constexpr int32_t kTold = msgstyle::OKOnly | msgstyle::Exclamation;
constexpr int32_t kDone = msgstyle::OKOnly | msgstyle::Information;

UpgradeStep& upgradeStep()
{
    static UpgradeStep step = &upgrade::run;
    return step;
}

// One logon with the page's values: the server made, connected, the
// outcome dispatched; refusals told.
class Logon {
public:
    Logon(const OpenRequest& request, int kind, QString source, QString entry, QString file)
        : m_request(request), m_kind(kind), m_source(std::move(source)), m_entry(std::move(entry)),
          m_file(std::move(file))
    {
    }

    bool run();
    ds::ServerPtr server() const { return m_server; }
    bool limited() const { return m_limited; }
    bool locked() const { return m_locked; }
    const QString& told() const { return m_told; }

private:
    int32_t connect(bool openOutOfDate);
    bool loggedOn(const logon::Outcome& o);
    bool guard();
    bool backupRule();
    bool refuse(const QString& text);
    bool refuse(const logon::Outcome& o);
    bool isAdministrator();
    bool lockInfo();

    const OpenRequest& m_request;
    int m_kind;
    QString m_source;
    QString m_entry;
    QString m_file;   // the file of a file database, else empty
    ds::ServerPtr m_server;
    QString m_description;
    bool m_limited = false;
    bool m_locked = false;
    QString m_told;
};

int32_t Logon::connect(bool openOutOfDate)
{
    try {
        m_server->Connect(m_source, m_request.user.trimmed(), m_request.password, openOutOfDate, m_kind);
        return 0;
    } catch (const Error& e) {
        m_description = e.description();
        return e.number() != 0 ? e.number() : -1;
    }
}

bool Logon::refuse(const QString& text)
{
    if (m_server)
        m_server->Disconnect();
    m_told = text;
    ask(text, kTold);
    return false;
}

bool Logon::refuse(const logon::Outcome& o)
{
    if (o.text != 0)
        return refuse(adminText(o.text));
    return refuse(o.namesDatabase ? m_entry + QStringLiteral(": ") + m_description : m_description);
}

bool Logon::isAdministrator()
{
    const auto c = m_server->isConnected() ? m_server->Connection() : nullptr;
    const auto users = c ? std::dynamic_pointer_cast<ds::QELUserAdmin>(c->Functions()) : nullptr;
    if (!users)
        return false;
    ds::ParamsPtr p = m_server->NewParams();
    p->setItem(QStringLiteral("UserName"), m_request.user.trimmed());
    try {
        return users->Execute(QStringLiteral("IsAdmin"), p).isTrue();
    } catch (const Error&) {
        return false;
    }
}

bool Logon::lockInfo()
{
    ds::ParamsPtr p = m_server->NewParams();
    p->setItem(QStringLiteral("UserName"), m_request.user.trimmed());
    p->setItem(QStringLiteral("QELType"), QStringLiteral("Database"));
    p->setItem(QStringLiteral("ID"), QStringLiteral("1"));
    try {
        return m_server->Connection()->RunFunction(QStringLiteral("LockInfo"), p).isTrue();
    } catch (const Error&) {
        return false;   // a lock state that cannot be read shows unlocked
    }
}

bool Logon::loggedOn(const logon::Outcome& o)
{
    // A locked database refuses everyone but administrators before it
    // connects: the user is no administrator then either.
    if (!isAdministrator())
        return refuse(adminText(admintext::NotAdministrator, {m_request.user.trimmed()}));
    m_locked = o.locked || lockInfo();
    return true;
}

bool Logon::guard()
{
    if (!isAdministrator())
        return refuse(adminText(admintext::NotAdministrator, {m_request.user.trimmed()}));
    if (m_request.withoutUpdates) {
        m_limited = true;
        return true;
    }
    const QString question =
        adminText(admintext::StructureOutOfDate) + QStringLiteral(". ") + adminText(admintext::Upgrade);
    if (ask(question, msgstyle::YesNo | msgstyle::Question) != answer::Yes) {
        if (ask(adminText(admintext::OpenWithoutUpgrade), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
            != answer::Yes) {
            m_server->Disconnect();
            return false;
        }
        ask(adminText(admintext::OpenedLimited), kTold);
        m_limited = true;
        return true;
    }
    if (!backupRule())
        return false;
    if (m_limited)
        return true;
    // The upgrade works on a connection in upgrade mode; a reconnect that
    // does not log on is told as the logon's outcome.
    m_server->Disconnect();
    const int32_t again = connect(true);
    if (again != 0 && again != ds::err::DuplicateUsers && again != ds::err::StructureOutOfDate)
        return refuse(logon::outcomeOf(again));
    const QString failed = upgradeStep() ? upgradeStep()(m_server, m_file) : adminText(admintext::UpgradeNotHere);
    if (!failed.isEmpty())
        return refuse(adminText(admintext::UpgradeFailed) + QStringLiteral("\r\n") + failed);
    // Upgraded: a normal logon of the new structure; another report of an
    // older structure leads to the guard once more.
    return true;
}

// An upgrade needs a backup from today. A file database gets its safety
// copy from the upgrade itself; a database server needs one recorded today,
// else the database opens with limited access (67) or, with the
// administrator's override, the upgrade goes on after question 69.
bool Logon::backupRule()
{
    if (!m_file.isEmpty())
        return true;
    const QDateTime last = upgrade::lastBackup(m_server);
    if (last.isValid() && last.date() >= QDate::currentDate())
        return true;
    const int32_t noFirst = msgstyle::YesNo | msgstyle::Question | msgstyle::Default2;
    if (m_request.backupOverride) {
        if (ask(adminText(admintext::NoBackupUpgradeAnyway), noFirst) == answer::Yes)
            return true;
        return refuse(adminText(admintext::NoBackupCannotUpgrade));
    }
    if (ask(adminText(admintext::NoBackupNoUpgrade), noFirst) == answer::Yes) {
        ask(adminText(admintext::OpenedLimited), kTold);
        m_limited = true;
        return true;
    }
    return refuse(adminText(admintext::NoBackupCannotUpgrade));
}

bool Logon::run()
{
    if (!isProgIdRegistered(QStringLiteral("QELServer.QELServ")))
        ds::registerComponents();
    m_server = ds::QELServ::create();
    const QString computer = QSysInfo::machineHostName().left(100);
    if (!computer.isEmpty())
        m_server->SetProp(ds::serverprop::ComputerName, computer);
    m_server->SetProp(ds::serverprop::Language, m_request.language);
    m_server->setAppName(QStringLiteral("QELAdmin66"));

    bool upgraded = false;
    for (;;) {
        const logon::Outcome& o = logon::outcomeOf(connect(false));
        switch (o.step) {
        case logon::Step::LoggedOn:
            if (!loggedOn(o))
                return false;
            // An upgrade is told when it is done, and for which program.
            if (upgraded)
                ask(adminText(admintext::UpgradeDone, {text::VersionText()}), kDone);
            return true;
        case logon::Step::Refused:
            return refuse(o);
        case logon::Step::Guard:
            // An upgrade that leaves the structure older is a failed one.
            if (!m_server->isConnected() || upgraded)
                return refuse(adminText(admintext::UpgradeFailed) + QStringLiteral("\r\n") + m_description);
            if (!guard())
                return false;
            if (m_limited)
                return true;
            upgraded = true;
            m_server->Disconnect();
            break;
        }
    }
}

}  // namespace

UpgradeStep setUpgradeStep(UpgradeStep step)
{
    UpgradeStep before = std::move(upgradeStep());
    upgradeStep() = std::move(step);
    return before;
}

OpenOutcome openEntry(AdminDatabase& db, const OpenRequest& request, int kindChosen)
{
    OpenOutcome out;
    db.close();
    const QString text = request.source.trimmed();
    if (text.isEmpty() && kindChosen != ds::dbkind::PostgreSQL)
        return out;

    // The entry decides the kind; an empty one is the login's default
    // database on the default server.
    ds::entry::DbEntry e = ds::entry::resolve(text);
    if (e.form == ds::entry::Form::None) {
        e.form = ds::entry::Form::Server;
        e.kind = ds::dbkind::PostgreSQL;
        e.found = true;
    }
    out.kind = e.kind;
    switch (e.form) {
    case ds::entry::Form::File:
        out.entry = e.database;
        break;
    case ds::entry::Form::ConnectionFile:
        out.entry = QFileInfo(e.connectionFile).absoluteFilePath();
        break;
    default:
        out.entry = e.text;
        break;
    }
    if (!e.found) {
        out.told = adminText(admintext::FileMissing, {e.form == ds::entry::Form::File ? out.entry : e.text});
        ask(out.told, kTold, QStringLiteral("QEL Admin"));
        return out;
    }

    db.setOpening(true);
    struct Done {
        AdminDatabase& db;
        ~Done() { db.setOpening(false); }
    } done{db};
    Logon logon(request, e.kind, ds::entry::sourceOf(e), out.entry,
                e.kind == ds::dbkind::SQLite ? e.database : QString());
    if (!logon.run()) {
        out.told = logon.told();
        if (logon.server())
            logon.server()->Disconnect();
        return out;
    }
    out.opened = true;
    try {
        DatabaseSettings settings;
        settings.saveOpened(e.kind, out.entry, request.user);
        if (!logon.limited())
            settings.saveHistory(out.entry);
    } catch (const Error&) {
        qel::reportIgnoredError();   // settings that cannot be written keep what they had; the database is open
    }
    // The newest template update, when it is due; a failed one is told and
    // left unrecorded, and the database opens all the same.
    if (!logon.limited() && !request.withoutUpdates) {
        updates::Result update;
        const QStringList folders = updates::updateFolders();
        if (updates::dueUpdate(*logon.server(), folders, false)) {
            auto run = [&](const package::Progress& progress) {
                update = updates::apply(*logon.server(), folders, false, package::trustedKeys(), progress);
            };
            // Under the progress window, except in a silent run.
            if (UIGlobal::silentMode()) {
                run({});
            } else {
                auto processor = std::make_shared<QelIProcessor>();
                processor->runJob(adminText(admintext::DataImport), [&] {
                    run([&](int code, int value) { return processor->Notify(1001, code, QString(), Variant(value)); });
                });
                // Cancelled by the user, who knows: left unrecorded, tried again next time.
                if (processor->cancelRequested())
                    update = {};
            }
        }
        if (update.outcome == updates::Outcome::Failed)
            ask(adminText(admintext::ErrorImportingData) + QStringLiteral("\r\n") + update.message, kTold);
        else if (update.outcome == updates::Outcome::Applied)
            ask(adminText(admintext::UpdateApplied, {QFileInfo(update.file).fileName()}), kDone);
    }
    db.setOpened(logon.server(), out.entry, logon.limited());
    db.setLockedHere(logon.locked());
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    if (!request.quiet)
        backupwarning::warn(logon.server());
    if (request.withoutUpdates)
        ask(adminText(admintext::OpenedWithoutUpdates), kTold);
    return out;
}

void installDatabaseLogon()
{
    setDatabaseOpener([](AdminDatabase& db, const OpenRequest& request) -> QString {
        const OpenOutcome o = openEntry(db, request, ds::dbkind::SQLite);
        if (o.opened)
            return QString();
        return o.told.isEmpty() ? adminText(admintext::NoDatabaseOpen) : o.told;
    });
}

}  // namespace qel::admin
