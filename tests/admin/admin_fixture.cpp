/*
 * Builds the surroundings an administration test runs in and takes them down again. SetUp
 * redirects the settings, prepares texts and logon, copies a database and keeps a second
 * administrator connection in admin, through which the clerk and a backup record are written. A
 * test then enters through open, the program's own opening path, or openPastTheLogon, which puts a
 * ready connection in place by hand. Both work on the one AdminDatabase instance, which TearDown
 * closes before the connection, the base fixture and the settings go.
 */
#include "admin_fixture.h"

#include "admin/database/database_logon.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/database_open.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include <QtCore/QSettings>
#include <QtWidgets/QTreeWidget>

namespace admintest {

ScriptedAnswers::ScriptedAnswers()
{
    // The lambda holds this, so the object has to stay where it is until its destructor runs. The
    // asker it replaces is kept, so scripts may be nested if they end in reverse order.
    m_before = qel::admin::setAsker([this](const QString& prompt, int32_t style, const QString&) -> int32_t {
        m_asked << prompt;
        m_lastStyle = style;
        // Checked before front(), which is undefined on an empty deque; the 0 lets the asking code
        // run on to its end.
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unexpected question: " << prompt.toStdString();
            return 0;
        }
        const int32_t a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

ScriptedAnswers::~ScriptedAnswers()
{
    qel::admin::setAsker(std::move(m_before));
}

PrivateSettings::PrivateSettings()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
}

PrivateSettings::~PrivateSettings()
{
    // The test program's own folder (tests/support/test_main.cpp).
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
}

void AdminDbTest::SetUp()
{
    // Comes first because QSettings::setPath does not affect QSettings objects that already exist.
    settings = std::make_unique<PrivateSettings>();
    DataServerTest::SetUp();
    // A skip or fatal failure in the base only returns from its own SetUp, so it is asked for
    // here.
    if (IsSkipped() || HasFatalFailure())
        return;
    qel::AdminUIStrings::InitUIStrings();
    qel::AdminUIStrings::setUILanguage(qel::lang::English);
    qel::admin::installDatabaseLogon();
    db = copiedDatabase();
    admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    clerkId = addUser(admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    // A backup of today, so an open warns about none.
    recordBackup(admin, QDateTime::currentDateTime(), db + QStringLiteral(".backup"));
}

void recordBackup(const qel::ds::ServerPtr& server, const QDateTime& finished, const QString& file,
                  const QString& kind)
{
    qel::ds::ParamsPtr p = server->NewParams();
    p->setItem(QStringLiteral("FileName"), file);
    p->setItem(QStringLiteral("Kind"), kind);
    p->setItem(QStringLiteral("Finished"), finished.toString(Qt::ISODate));
    // ASSERT leaves only this function; a caller that must stop has to look at HasFatalFailure.
    ASSERT_TRUE(server->Connection()->RunFunction(QStringLiteral("RecordBackup"), p).isTrue());
}

void AdminDbTest::TearDown()
{
    // Runs even when SetUp stopped early, so admin may still be null below.
    qel::admin::AdminDatabase::instance().close();
    if (admin)
        admin->Disconnect();
    DataServerTest::TearDown();
    // Last, so that anything stored while closing still goes to the private folder.
    settings.reset();
}

QString AdminDbTest::open(const QString& user, const QString& password)
{
    qel::admin::OpenRequest r;
    r.source = db;
    r.user = user;
    r.password = password;
    r.language = qel::lang::English;
    return qel::admin::openDatabase(qel::admin::AdminDatabase::instance(), r);
}

void AdminDbTest::openPastTheLogon(const QString& user, const QString& password)
{
    qel::admin::AdminDatabase& d = qel::admin::AdminDatabase::instance();
    d.close();
    d.setOpened(connect(db, user, password), db, false);
    // Sent after setOpened, so a listener that asks the instance finds the new connection.
    qel::QELCommands::instance().Execute(qel::admin::adminevent::OpenDatabase);
}

void refuseStructureStamp(const QString& db, bool onServer, bool on)
{
    if (onServer && on) {
        // Other options pass through RETURN NEW; a NULL from a BEFORE trigger would silently drop
        // their rows.
        dstest::rawExec(db, QStringLiteral("CREATE FUNCTION refuse_stamp() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                           "IF NEW.name = 'LastStrucChange' THEN RAISE EXCEPTION 'stamp refused'; END IF; "
                                           "RETURN NEW; END $$"));
        dstest::rawExec(db, QStringLiteral("CREATE TRIGGER refuse_stamp BEFORE INSERT OR UPDATE ON QELOption FOR EACH ROW "
                                           "EXECUTE FUNCTION refuse_stamp()"));
    } else if (onServer) {
        // The trigger goes before its function, which PostgreSQL will not drop while a trigger
        // depends on it.
        dstest::rawExec(db, QStringLiteral("DROP TRIGGER refuse_stamp ON QELOption"));
        dstest::rawExec(db, QStringLiteral("DROP FUNCTION refuse_stamp()"));
    } else {
        // An SQLite trigger names one event, so there are two: refuse_stamp_INSERT and
        // refuse_stamp_UPDATE.
        for (const char* event : {"INSERT", "UPDATE"})
            dstest::rawExec(db, on ? QStringLiteral("CREATE TRIGGER refuse_stamp_%1 BEFORE %1 ON QELOption WHEN "
                                                    "NEW.Name = 'LastStrucChange' BEGIN SELECT RAISE(ABORT, 'stamp "
                                                    "refused'); END")
                                         .arg(QLatin1String(event))
                                   : QStringLiteral("DROP TRIGGER refuse_stamp_%1").arg(QLatin1String(event)));
    }
}

void chooseUser(QTreeWidget* list, const QString& name)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name) {
            // visualItemRect is in viewport coordinates, so the click goes to the viewport and not
            // to the list.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->topLevelItem(i)).center());
            ASSERT_EQ(list->currentItem(), list->topLevelItem(i));
            return;
        }
    FAIL() << "no user " << name.toStdString();
}

}  // namespace admintest
