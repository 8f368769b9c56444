/*
 * Drives a logon from program start to the open main window and the later teardown. load turns the
 * command line and stored settings into prefilled fields, then either waits for OK or, in silent
 * and batch runs, presses it itself. CmdOK_Click opens the source, logonOnce tries the
 * credentials, evaluate judges the result, and afterLogon or failed finishes the attempt. These
 * steps share m_session, and m_logonRunning keeps further clicks, Cancel and unload out while they
 * run. After success the hidden window lives on as the receiver of posted messages until unload
 * closes the session.
 */
#include "client/shell/logon/logon.h"

#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/runtime/tracewindow.h"
#include "client/shell/functions/batchrun.h"
#include "client/shell/logon/datasourcebox.h"
#include "client/shell/logon/history.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/shellservices.h"
#include "client/shell/shelltexts.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/user_object.h"
#include "shared/languagesetting.h"
#include "shared/commands.h"
#include "shared/filedialogcontrol.h"
#include "shared/languagenotice.h"
#include "shared/msgbox.h"
#include "shared/qeltrace.h"
#include "shared/selectsoon.h"
#include "shared/settings.h"
#include "shared/templatebuild.h"
#include "shared/uidesktop.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <cstdio>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace qel {

namespace {

// Texts of the client's text table.
namespace lt {
constexpr int Caption = 471;
constexpr int User = 473;
constexpr int Password = 474;
constexpr int CaptionBusy = 484;
constexpr int OutOfDate = 603;
constexpr int ClientOutOfDate = 604;
constexpr int DuplicateUsers = 606;
constexpr int NoRightsFile = 607;
constexpr int BadLogon = 610;
constexpr int UseAdministrator = 614;
constexpr int NotFound = 620;
constexpr int NoBackup = 719;
}  // namespace lt

QString lgText(int id)
{
    return UIStrings::GetUIString(id);
}

// The date of the last backup ("dd.mm.yyyy ..."); invalid when none is known.
QDate lgBackupDate(const QString& stored)
{
    // "05.03.2024 14:10" is cut to its first ten characters and split into 05, 03 and 2024.
    const QStringList parts = stored.left(10).split(QLatin1Char('.'));
    if (parts.size() < 3)
        return QDate();
    bool okDay = false;
    bool okMonth = false;
    bool okYear = false;
    const int day = parts[0].trimmed().toInt(&okDay);
    const int month = parts[1].trimmed().toInt(&okMonth);
    const int year = parts[2].trimmed().toInt(&okYear);
    if (!okDay || !okMonth || !okYear)
        return QDate();
    // A day that does not exist, such as 31.02.2024, also gives an invalid date, so the caller
    // needs just one isValid test.
    return QDate(year, month, day);
}

// What a logon opens: a database file, a connection file, or a database on
// a server ("server\\database"). A name that is none of these (a mistyped
// file name) is a file that was not found, not a host name to look up.
bool namesDatabase(const QString& source)
{
    // A name that resolves to a server without a database is refused; other forms pass, and LoadDB
    // decides later whether they can be opened.
    const ds::entry::DbEntry e = ds::entry::resolve(source);
    return e.form != ds::entry::Form::Server || !e.database.isEmpty();
}

}  // namespace

// Builds label and pattern pairs separated by "|", with the patterns of one entry separated by
// ";". Extensions .a and .b would give "*.a;*.b" for the SQLite entry, and the first entry adds
// the connection file pattern to these.
QString databaseFileFilter()
{
    QStringList sqlite;
    for (const QString& extension : QELDataGlobals::SqliteFileExtensions())
        sqlite << QLatin1Char('*') + extension;
    const QString connection = QLatin1Char('*') + QLatin1String(QELDataGlobals::ConnectionFileExtension);
    const QStringList parts{ShellText(ShellTextId::DatabaseFiles), (sqlite + QStringList{connection}).join(u';'),
                            ShellText(ShellTextId::SqliteFiles),   sqlite.join(u';'),
                            ShellText(ShellTextId::ConnectionFiles), connection,
                            ShellText(ShellTextId::AllFiles),      QStringLiteral("*")};
    return parts.join(u'|');
}

QELLogon::QELLogon(Host host, QELSettings* settings, QWidget* parent)
    : QDialog(parent), m_host(std::move(host)), m_settings(settings ? *settings : QELSettings::instance())
{
    m_bug.Register(QStringLiteral("QELLogon"));
    setObjectName(QStringLiteral("QELLogon"));
    buildWindow();
    LanguageNotice::follow(this, [this] { applyTexts(); });

    // The hub: private messages come here, and posted commands are queued
    // and run one batch per message 1050.
    UIGlobal::hooks().postMessage = [this](int message) {
        // Qt takes ownership of the event and delivers it on a later pass of the event loop, so
        // the poster continues at once. Message 1050 travels as QEvent::User + 1050, and
        // customEvent subtracts the base again.
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + message)));
    };
    // The handle is kept because unload and the destructor need it to disconnect. An offer that is
    // already accepted is left alone.
    m_postPoneHandler = QELCommands::instance().connectPostPone([](bool& accepted) {
        if (accepted)
            return;
        UIGlobal::PostMessage(msg::RunScheduled);
        accepted = true;
    });
}

QELLogon::~QELLogon()
{
    QELCommands::instance().disconnectPostPone(m_postPoneHandler);
    // The hook captures this window, so leaving it set would send later messages to a destroyed
    // object.
    UIGlobal::hooks().postMessage = nullptr;
    // unload has already released the session and set m_unloaded; this covers a window destroyed
    // without it.
    if (m_session && !m_unloaded)
        m_session->Destroy();
}

// ---------------------------------------------------------------- window

void QELLogon::buildWindow()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_fileDlg = new FileDialog(this);
    m_fileDlg->setObjectName(QStringLiteral("FileDlg"));
    m_dataSource = new DataSourceBox(this);
    m_dataSource->setObjectName(QStringLiteral("DataSource"));
    m_dataSource->setMinimumContentsLength(32);
    // The width follows the 32 characters, not the longest entry, so a long connection string
    // cannot stretch the window.
    m_dataSource->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("cmdBrowse"));
    // Push buttons in a dialog are auto-default; with that off, Enter on this button presses OK
    // instead.
    m_browse->setAutoDefault(false);
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);

    m_userLabel = new QLabel(this);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("User"));
    m_userLabel->setBuddy(m_user);
    m_passwordLabel = new QLabel(this);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordLabel->setBuddy(m_password);
    m_user->installEventFilter(this);
    m_password->installEventFilter(this);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CmdCancel"));
    m_cancel->setAutoDefault(false);
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("Picture1"));
    m_busy->setRange(0, 0);   // a busy indicator while the logon runs
    m_busy->setTextVisible(false);
    m_busy->setFixedWidth(60);
    m_busy->setVisible(false);
    QSizePolicy keep = m_busy->sizePolicy();
    // The layout keeps the hidden indicator's place, so nothing shifts when a logon starts or
    // ends.
    keep.setRetainSizeWhenHidden(true);
    m_busy->setSizePolicy(keep);

    auto* top = new QHBoxLayout;
    top->addWidget(m_dataSource, 1);
    top->addWidget(m_browse);
    auto* fields = new QGridLayout;
    fields->addWidget(m_userLabel, 0, 0);
    fields->addWidget(m_user, 0, 1);
    fields->addWidget(m_passwordLabel, 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_busy);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(16, 14, 16, 14);
    all->setSpacing(12);
    all->addLayout(top);
    all->addLayout(fields);
    all->addLayout(buttons);
    // Ties the window to its layout's size hint, so it resizes by itself when translated captions
    // get longer or shorter.
    all->setSizeConstraint(QLayout::SetFixedSize);
    // Tab follows the reading order: data source, user, password, OK; the
    // browse button beside the data source comes last.
    setTabOrder(m_dataSource, m_user);
    // Each call places its second widget right after the first, so these calls build one chain and
    // depend on their order.
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_browse);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("QELLogon.CmdOK_Click"), Proc::LocalTop);
        p.run([&] { CmdOK_Click(); });
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("QELLogon.cmdCancel_Click"), Proc::LocalTop);
        p.run([&] { cmdCancel_Click(); });
    });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("QELLogon.cmdBrowse_Click"), Proc::LocalTop);
        p.run([&] { cmdBrowse_Click(); });
    });
    applyTexts();
}

// Runs at construction, after a language change and from setBusy, since the title depends on
// m_logonRunning.
void QELLogon::applyTexts()
{
    setWindowTitle(lgText(m_logonRunning ? lt::CaptionBusy : lt::Caption).trimmed());
    m_userLabel->setText(lgText(lt::User) + QLatin1Char(':'));
    m_passwordLabel->setText(lgText(lt::Password) + QLatin1Char(':'));
    m_ok->setText(lgText(buttontext::OK));
    m_cancel->setText(lgText(buttontext::Cancel));
    // Buttons as wide as their widest caption needs, both alike.
    const int width = qMax(qMax(m_ok->sizeHint().width(), m_cancel->sizeHint().width()), 80);
    // The size hints come from the captions, not from an earlier fixed width, so the buttons can
    // also shrink after a language change. Hints of 70 and 95 give 95 for both; 60 and 70 give 80.
    m_ok->setFixedWidth(width);
    m_cancel->setFixedWidth(width);
}

void QELLogon::setBusy(bool busy)
{
    // The flag is set before applyTexts, which reads it to pick the title.
    m_logonRunning = busy;
    m_busy->setVisible(busy && !UIGlobal::silentMode());
    applyTexts();
}

int32_t QELLogon::message(const QString& prompt, int32_t style)
{
    if (batchRun()) {
        // Nobody watches a batch run: its messages go to standard error
        // (and the silent-mode log), the default answer is taken.
        std::fputs(qPrintable(prompt + QLatin1Char('\n')), stderr);
        if (UIGlobal::silentMode())
            return QELMsgBox(prompt, style, QString());
        // A batch run outside silent mode therefore also says OK to the upgrade question in
        // evaluate.
        return answer::OK;
    }
    if (m_host.msgBox)
        return m_host.msgBox(prompt, style, QString());
    return QELMsgBox(prompt, style, QString());
}

// ---------------------------------------------------------------- load

StartContext QELLogon::systemContext()
{
    StartContext c;
    // LOGNAME counts when USER is not set at all; a USER that is set but empty stays empty.
    c.loginName = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    c.programFolder = QCoreApplication::applicationDirPath();
    c.dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    c.workingFolder = QDir::currentPath();
    c.passwordVariable = qEnvironmentVariable("QEL_PASSWORD");
    c.systemLanguage = UIStrings::systemLanguage();
    return c;
}

void QELLogon::load(const QStringList& arguments)
{
    CommandLine line;
    line.parse(CommandLine::join(arguments));
    StartContext context = systemContext();
    // A connection file named as data source is read at once, for ":d".
    const QString source = line.GetCmdParam(QString());
    if (source.contains(QLatin1String(".qeldb"), Qt::CaseInsensitive)) {
        // The probe is a separate object that is dropped afterwards, so m_session is not touched.
        // When reading fails, the context stays as systemContext made it and loading goes on;
        // CmdOK_Click loads the source shown in the box again and reports a failure there.
        auto probe = QELDataGlobals::create();
        if (probe->LoadDB(source)) {
            context.connectionFileRead = true;
            context.connectionUser = probe->User();
            context.connectionPassword = probe->Password();
        }
    }
    load(line, context);
}

// The order of the steps matters: the options come first because the rest reads them, silent mode
// is set before the first call of message, and the language before the fields and messages show
// any text.
void QELLogon::load(const CommandLine& line, const StartContext& context)
{
    Proc p(m_bug, QStringLiteral("QELLogon.Form_Load"));
    p.run([&] {
        m_session = QELDataGlobals::create();
        m_options = applySwitches(line, context);
        ShellValues& values = shellValues();
        values.noLastUser = m_options.noLastUser;
        values.testScriptsMenu = m_options.testScriptsMenu;
        values.skipBackupWarning = m_options.skipBackupWarning;
        dataProgramValues().IgnoreNoAutoEdit = m_options.ignoreNoAutoEdit;
        LoadIniFile(m_options.parametersFile);
        UIGlobal::setDevelopmentMode(inDevEnvironment());
        if (m_options.logonFlags & logonflag::Silent)
            UIGlobal::setSilentMode(true, m_options.silentLogFile);
        // "-l d" traces everything into the trace window, which opens now;
        // unattended runs only set the mask.
        if (m_options.fullTrace() && !UIGlobal::silentMode() && !batchRun())
            frmDebug::open();
        else
            QELTrace::SetTraceFlags(m_options.fullTrace() ? frmDebug::FullTrace : 0);

        // The user: the one given, else the last one ("Admin" when none is stored).
        QString user = m_options.user;
        // Becomes true when a real name comes from the settings. The "Admin" fallback leaves it
        // false, so no last database is looked up for it unless a data source was given.
        bool knownLastUser = false;
        if (user.isEmpty() && !m_options.noLastUser) {
            user = m_settings.User();
            // "Default" is the section that holds the shared history, not a person, and so counts
            // as no last user.
            if (user.isEmpty() || user.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
                user = QStringLiteral("Admin");
            else
                knownLastUser = true;
        }
        QString lastDatabase;
        if ((!m_options.dataSource.isEmpty() && !user.isEmpty()) || knownLastUser)
            lastDatabase = m_settings.Value(lastDatabaseKey());
        if (user.contains(QLatin1Char('\\')))
            user.clear();

        // The language chosen before, else the system's (a first start).
        const int firstLanguage = context.systemLanguage > 0 ? context.systemLanguage : UIStrings::systemLanguage();
        // Must precede applyTexts and the message below, which take their texts in the language
        // set here.
        UIStrings::setUILanguage(languagesetting::read(m_settings, firstLanguage));
        applyTexts();

        m_user->setText(user);
        m_user->selectAll();
        m_password->setText(m_options.password);
        if (!m_options.passwordError.isEmpty())
            message(m_options.passwordError);

        const QStringList history = DataSourceHistory::read(m_settings);
        m_dataSource->setSources(history);
        QString source = m_options.dataSource;
        // The command line wins, then the last database, then the newest history entry, and
        // finally the demo database. value(0) returns an empty string for an empty history instead
        // of failing.
        if (source.isEmpty())
            source = !lastDatabase.isEmpty() ? lastDatabase : history.value(0);
        if (source.isEmpty())
            source = demoDatabaseSource();
        m_dataSource->setSource(source);
        if (!m_user->text().isEmpty())
            m_password->setFocus();

        // Tested before OK is pressed, so a batch run called this way ends without a logon being
        // tried.
        if (batchRun() && m_options.passwordOnCommandLine) {
            // The process list shows the command line to every user.
            m_exitCode = batchexit::PasswordOnCommandLine;
            message(ShellText(ShellTextId::BatchPasswordOnCommandLine));
            unload();
            return;
        }
        // Nobody is there to press OK. A failure unloads the window at once, so load can return
        // with the window already unloaded.
        if (UIGlobal::silentMode() || batchRun()) {
            hide();
            CmdOK_Click();
        }
    });
}

void QELLogon::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window can be shown again later; this limits the automatic OK to the first time.
    if (m_activated)
        return;
    m_activated = true;
    // The queued call runs after this event has been handled, and Qt drops it if the window is
    // destroyed first.
    if (m_options.logonFlags & logonflag::AutoOK) {
        // OK is pressed once the window is on the screen.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Proc p(m_bug, QStringLiteral("QELLogon.Form_Activate"), Proc::LocalTop);
                p.run([&] { CmdOK_Click(); });
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------- buttons

void QELLogon::cmdCancel_Click()
{
    // Unloading now would take the session away from the steps of the logon that are still to
    // come.
    if (m_logonRunning)
        return;
    // A logged-on window is still visible when the host's showMainWindow returned false; Cancel
    // then hides it and keeps the session.
    if (m_loggedOn)
        hide();
    else
        unload();
}

void QELLogon::reject()
{
    // Esc and the window's close button act as Cancel.
    Proc p(m_bug, QStringLiteral("QELLogon.reject"), Proc::LocalTop);
    p.run([&] { cmdCancel_Click(); });
}

void QELLogon::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself, so the rules of Cancel decide
    // whether it goes away.
    event->ignore();
    reject();
}

void QELLogon::cmdBrowse_Click()
{
    if (m_logonRunning)
        return;
    m_fileDlg->setFilter(databaseFileFilter());
    m_fileDlg->setFilterIndex(1);
    // source() supplies the whole path where the box may show just a file name.
    m_fileDlg->setFileName(m_dataSource->source());
    // The history compares its entries as text, so one style of separators helps a file to match
    // its earlier entry.
    if (m_fileDlg->ShowOpen())
        m_dataSource->setSource(QDir::toNativeSeparators(m_fileDlg->FileName()));
    m_dataSource->setFocus();
}

// ---------------------------------------------------------------- logon

int32_t QELLogon::logonOnce(const QString& user, int32_t options)
{
    // Needs a session on which LoadDB succeeded, since the database and its type come from there.
    // evaluate calls this again for an upgrade, and the password is then read from the box once
    // more.
    const QString database = m_session->DataBase();
    if (!(m_options.logonFlags & logonflag::NoSessionCheck) && SingleSession::isTaken(database, user))
        return logonresult::DuplicateUser;
    return m_session->Logon(database, user, m_password->text().trimmed(), m_session->DBType(), options);
}

// Asks the server's user functions about the connected user. No session, no connection, functions
// of another type and a thrown error all count as no, so callers need no checks of their own.
bool QELLogon::isAdministrator() const
{
    try {
        const std::shared_ptr<ds::QELConnect> c = m_session ? m_session->QELConnect() : nullptr;
        if (!c)
            return false;
        const auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(c->Functions());
        if (!users)
            return false;
        const ds::ParamsPtr params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("UserName"), Variant(c->UserName()));
        return users->Execute(QStringLiteral("IsAdmin"), params).isTrue();
    } catch (...) {
        qel::reportIgnoredError();
        return false;   // a failure counts as no administrator
    }
}

// Returns true when the logon succeeded and the window is still logged on afterwards. A finished
// batch run gives false, because afterLogon has unloaded the window by then; its outcome is in
// m_exitCode.
bool QELLogon::CmdOK_Click()
{
    if (m_logonRunning)
        return false;
    Proc p(m_bug, QStringLiteral("QELLogon.CmdOK_Click"));
    // Read before events are processed below, so that it reflects the keys held at the click.
    const bool tolerant = (m_host.ctrlShiftDown ? m_host.ctrlShiftDown() : IsKeyDown(keydown::CtrlShift))
                          || UIGlobal::developmentMode();
    m_loggedOn = false;
    setBusy(true);
    const bool ok = p.run(false, [&] {
        // Another click can arrive while events are processed here; the m_logonRunning test above
        // turns it away.
        if (!UIGlobal::silentMode())
            QELDoEvents();
        const QString user = m_user->text().trimmed();
        const QString source = m_dataSource->source().trimmed();
        // The demo database is built when it is what the user opens.
        QString demoError;
        // The demo database is built for its own path alone, because && stops at the first false
        // operand.
        if (isDemoDatabasePath(source) && !ensureDemoDatabase(&demoError)) {
            message(ShellText(ShellTextId::DemoNotMade, {demoError}));
            failed();
            return false;
        }
        if (!namesDatabase(source)) {
            // A mistyped name is no host name to look up.
            message(ShellText(ShellTextId::DatabaseFileNotFound, {source}));
            failed();
            return false;
        }
        // failed calls Destroy but keeps the object, so another try normally reuses it.
        if (!m_session)
            m_session = QELDataGlobals::create();
        if (!m_session->LoadDB(source)) {
            message(lgText(lt::NotFound) + QStringLiteral(": ") + source + QStringLiteral("\r\n")
                    + lgText(lt::UseAdministrator));
            failed();
            return false;
        }
        // A tolerant logon that returns OutOfDate is settled right below, so this result does not
        // reach evaluate and its upgrade question.
        int32_t result = logonOnce(user, tolerant ? logonopt::ReturnResult : 0);
        if (tolerant && result == logonresult::OutOfDate) {
            // Working on a database of an older structure without upgrading
            // it is for administrators only.
            if (isAdministrator()) {
                message(lgText(lt::OutOfDate), msgstyle::Critical);
                // Zero sends evaluate down the success path, so the logon goes on with the old
                // structure.
                result = 0;
            } else {
                // Ends the session before the message waits for an answer. failed calls Destroy
                // once more, so Destroy has to bear a second call.
                m_session->Destroy();
                message(ShellText(ShellTextId::OutOfDateAdminOnly));
                failed();
                return false;
            }
        }
        // evaluate sets this to the field worth correcting; null makes failed choose the data
        // source box.
        QWidget* retry = nullptr;
        if (!evaluate(result, user, retry)) {
            failed(retry);
            return false;
        }
        afterLogon(user);
        return true;
    });
    // failed and afterLogon both clear the busy state on their way out, so a flag still set means
    // that neither got that far. This path does not add to m_failedAttempts.
    if (!ok && m_logonRunning) {
        // The sequence ended through the error frame: the window stays for
        // another try.
        if (m_session)
            m_session->Destroy();
        setBusy(false);
    }
    return ok && m_loggedOn;
}

// Loops because an accepted upgrade yields a new result, which is judged by the same rules. Some
// messages read the error text of the session, so failed, which destroys the session, must come
// after this method.
bool QELLogon::evaluate(int32_t result, const QString& user, QWidget*& retry)
{
    for (;;) {
        switch (result) {
        case 0:
            m_loggedOn = true;
            return true;
        case logonresult::OutOfDate:
            if (m_options.logonFlags & logonflag::Upgrade) {
                if (message(lgText(lt::OutOfDate), msgstyle::OKCancel | msgstyle::Information) == answer::OK) {
                    if (!UIGlobal::silentMode())
                        repaint();
                    // If this returns 0, the next pass logs on; another error gets its own message
                    // there.
                    result = logonOnce(user, logonopt::CreateStructure);
                } else {
                    result = logonresult::OutOfDate;
                }
                // Clearing the flag makes the next pass show the plain message and return false
                // instead of asking again without end. It stays cleared for later tries, which
                // then do not offer the upgrade.
                if (result == logonresult::OutOfDate)
                    m_options.logonFlags &= ~logonflag::Upgrade;
                continue;
            }
            message(lgText(lt::OutOfDate));
            return false;
        case logonresult::BadLogon:
            message(lgText(lt::BadLogon));
            retry = m_password;
            return false;
        case logonresult::CannotOpen: {
            // The source in the box stands in when the session has no database name to show.
            const QString name = m_session->DataBase().trimmed().isEmpty() ? m_dataSource->source()
                                                                           : m_session->DataBase();
            message(name + QStringLiteral(": ") + m_session->ErrorDescription() + QStringLiteral("\r\n")
                    + lgText(lt::UseAdministrator));
            return false;
        }
        case logonresult::NoRightsFile: message(lgText(lt::NoRightsFile)); return false;
        case logonresult::ClientOutOfDate: message(lgText(lt::ClientOutOfDate)); return false;
        case logonresult::DuplicateUser:
            message(lgText(lt::DuplicateUsers));
            retry = m_user;
            return false;
        default: message(m_session->ErrorDescription()); return false;
        }
    }
}

void QELLogon::failed(QWidget* retry)
{
    if (!UIGlobal::silentMode())
        repaint();
    if (m_session)
        m_session->Destroy();
    // The counter holds the earlier failures: with a MaxAttempts of 3, say, the third failure
    // finds 2 and unloads. Silent and batch runs end at the first one, as nobody could correct the
    // input.
    if (m_failedAttempts >= MaxAttempts - 1 || UIGlobal::silentMode() || batchRun()) {
        if (batchRun())
            m_exitCode = batchexit::LogonFailed;
        // unload refuses to run while m_logonRunning is set, so the flag has to fall first.
        setBusy(false);
        ++m_failedAttempts;
        unload();
        return;
    }
    ++m_failedAttempts;
    setBusy(false);
    if (!retry)
        retry = m_dataSource;
    retry->setFocus();
    // The data source box is a combo box, so for it the cast yields null and nothing is selected.
    if (auto* field = qobject_cast<QLineEdit*>(retry))
        field->selectAll();
}

// Expects an open session. Each way out below clears the busy state, which CmdOK_Click relies on
// to recognize an attempt that was cut short.
void QELLogon::afterLogon(const QString& typedUser)
{
    const ds::ServerPtr server = m_session->Server();
    try {
        server->RunProcedure(ds::serverproc::InitPlugins, server->NewParams());
    } catch (const Error&) {
        qel::reportIgnoredError();
        // Plug-ins that cannot start leave the logon as it is.
    }
    // Publishes the name as typed, the same one logonOnce passes to isTaken, so that both speak of
    // the same pair of database and user.
    m_singleSession.publish(m_session->DataBase(), typedUser);
    Sessions::publish(m_session);
    // Reached after a successful logon, so mistyped sources do not enter the history.
    DataSourceHistory::remember(m_settings, m_dataSource->source().trimmed(), m_dataSource->sources());

    QString user = typedUser;
    const std::shared_ptr<ds::QELConnect> c = m_session->QELConnect();
    // On a server, an empty name is replaced by the connection's user. For a file database it
    // stays empty, and the settings below then keep their section.
    if (user.isEmpty() && c && !ds::dbkind::isFile(c->DBKind()))
        user = c->UserName();
    ShellValues& values = shellValues();
    values.currentUserName = user;
    if (!user.isEmpty()) {
        // Stores the name under "Users", then leaves the settings switched to the user's own
        // section, so later reads and writes through m_settings go there.
        const QString previous = m_settings.User();
        m_settings.setUser(QStringLiteral("Users"));
        m_settings.setValue(QStringLiteral("Default"), user.trimmed());
        m_settings.setUser(previous);
        m_settings.setUser(user.trimmed());
    }
    if (c) {
        // The user's own choice; without one the language he logged on in stays.
        const int current = UIStrings::UILanguage();
        const int language = c->ReadOption(m_session->UserID(), QStringLiteral("QELLanguage"),
                                           QStringLiteral("QELLanguage"), Variant(current))
                                 .toLongOr(current);
        // After a logon in language 2, a stored option of 0 or one that is not a number keeps 2.
        UIStrings::setUILanguage(language > 0 ? language : current);
        server->SetProp(serverprop::Language, UIStrings::UILanguage());
    }
    // Without a script, silent mode covers just the logon itself; the backup warning and later
    // messages are shown again.
    if (UIGlobal::silentMode() && m_options.batchScript.isEmpty())
        UIGlobal::setSilentMode(false);

    if (batchRun()) {
        m_exitCode = m_host.runBatchScript
                         ? m_host.runBatchScript(m_session, m_options.batchScript)
                         : runBatchScript(server, m_options.batchScript, m_options.silentLogFile, user);
        if (m_exitCode == batchexit::ScriptNotFound)
            message(ShellText(ShellTextId::BatchScriptNotFound, {m_options.batchScript}));
        else if (m_exitCode != batchexit::Success)
            message(ShellText(ShellTextId::BatchScriptFailed,
                              {m_options.batchScript, QString::number(m_exitCode), m_options.silentLogFile}));
        // As in failed, the busy flag must fall before unload will run.
        setBusy(false);
        unload();
        return;
    }
    backupWarning();

    // Finnish names of the navigator's folders exist in newer databases only.
    try {
        // The condition 1=0 returns no rows; the query serves to learn which fields the table has.
        const ds::CachePtr tree = objectAs<ds::QELObjCache>(
            Variant(server->OpenRecords(QStringLiteral("select * from QELTree where 1=0"), QString(), QString(),
                                        QString(), 4)));
        m_finnishTreeNames = tree && tree->fieldIndex(QStringLiteral("NameFIN")) >= 0;
    } catch (const Error&) {
        m_finnishTreeNames = false;   // an older database without the table or column has no Finnish names
    }
    values.finnishTreeNames = m_finnishTreeNames;
    values.administrator = isAdministrator();

    // When the host returns false, this window stays visible with its session open.
    if (m_host.showMainWindow && !m_host.showMainWindow(*this)) {
        setBusy(false);
        return;
    }
    m_bug.RaiseShutdownError();
    // Hidden rather than unloaded, because the session stays in use and posted messages still
    // arrive here.
    hide();
    setBusy(false);
    QELCommands::instance().Execute(QStringLiteral("cmdNavigatorToFront"));
}

void QELLogon::backupWarning()
{
    ShellValues& values = shellValues();
    const std::shared_ptr<ds::QELConnect> c = m_session->QELConnect();
    // The demo database is for trying the program: nobody backs it up.
    if (values.skipBackupWarning || !c || isDemoDatabase(*c))
        return;
    // The answer is kept in the shell values, so once it is true a later call returns at the first
    // test.
    values.skipBackupWarning =
        c->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("NoBackupWarning"), Variant(QStringLiteral("0")))
            .isTrue();
    if (values.skipBackupWarning)
        return;
    const QDate last =
        lgBackupDate(c->ReadOption(0, QStringLiteral("Backup"), QStringLiteral("LastBackupTime"), Variant(QString()))
                         .toText());
    // With a limit of 30 days, say, a backup 30 days old passes and one of 31 days warns. A
    // missing or unreadable date warns too.
    if (!last.isValid() || last.daysTo(QDate::currentDate()) > BackupWarningDays) {
        message(lgText(lt::NoBackup));
        if (!UIGlobal::silentMode())
            repaint();
    }
}

// ---------------------------------------------------------------- unload and the hub

bool QELLogon::unload()
{
    // A repeated call returns false without emitting unloaded again.
    if (m_logonRunning || m_unloaded)
        return false;
    Proc p(m_bug, QStringLiteral("QELLogon.Form_Unload"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Cleanup runs while the session is still open, and m_loggedOn is cleared after these
        // steps because this test reads it.
        if (m_loggedOn)
            p.step([] { QELDataMap::instance().Cleanup(); });
        p.step([&] {
            if (m_session)
                m_session->Destroy();
            m_session.reset();
        });
        p.step([] { Sessions::clear(); });
        m_singleSession.withdraw();
        QELCommands::instance().disconnectPostPone(m_postPoneHandler);
        m_postPoneHandler = 0;
    });
    // Set before the signal, so a slot that calls unload again gets false at once.
    m_unloaded = true;
    m_loggedOn = false;
    hide();
    Q_EMIT unloaded();
    return true;
}

// A mouse click places the cursor after the focus event, which would undo a selection made at
// once; hence the deferred one. Returning the base class's result lets the box still receive the
// event.
bool QELLogon::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the user or password box selects its whole text.
    if (event->type() == QEvent::FocusIn && (watched == m_user || watched == m_password))
        selectAllSoon(static_cast<QLineEdit*>(watched));
    return QDialog::eventFilter(watched, event);
}

void QELLogon::customEvent(QEvent* event)
{
    const int message = int(event->type()) - int(QEvent::User);
    // The range must enclose every message that handleMessage serves; a new number outside it
    // would go to QDialog instead.
    if (message < msg::UnloadLogon || message > msg::AfterLoad) {
        QDialog::customEvent(event);
        return;
    }
    Proc p(m_bug, QStringLiteral("QELLogon.Subcls_WndProc"), Proc::LocalTop | Proc::WndProc);
    p.run([&] { handleMessage(message); });
}

void QELLogon::handleMessage(int message)
{
    switch (message) {
    case msg::ShutDown:
        if (UIGlobal::mainWindowExists())
            UIGlobal::ShutDown();
        break;
    case msg::UnloadLogon: unload(); break;
    case msg::OpenObject:
    case msg::OpenObjectAgain:
        // Both messages open what m_showWhat holds; the second argument tells the host which of
        // the two arrived.
        if (m_host.showObject)
            m_host.showObject(m_showWhat, message == msg::OpenObjectAgain);
        m_bug.RaiseShutdownError();
        break;
    case msg::RunScheduled:
        // On false the message is posted again instead of looping here, so other events are
        // handled between two batches.
        if (!QELCommands::instance().Schedule())
            UIGlobal::PostMessage(msg::RunScheduled);
        break;
    case msg::AfterLoad:
        if (m_host.afterLoad)
            m_host.afterLoad();
        m_bug.RaiseShutdownError();
        break;
    default: break;
    }
}

}  // namespace qel
