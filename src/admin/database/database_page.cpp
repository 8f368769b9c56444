/*
 * Lets an administrator choose, open, make, close and import into one database from a form, and
 * keeps that form in step with the AdminDatabase it is given. The boxes are filled from the stored
 * settings, may be overridden by presetEntry, and are read into a request when Open or New is
 * pressed; the outcome comes back through showOpened. m_busy is raised around opening, making and
 * importing: it turns away a second such step and makes Execute ignore the announcement of the
 * page's own open. It has to be lowered before showState, which enables the controls by it.
 */
#include "admin/database/database_page.h"

#include "admin/database/server_folder_picker.h"

#include "admin/database/database_logon.h"
#include "admin/database/database_settings.h"
#include "admin/database/new_database.h"
#include "admin/database/package_import.h"
#include "admin/database/sql_window.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_close.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "components/dataserver/backends/pg_backend.h"
#include "shared/filedialogcontrol.h"
#include "shared/inputbox.h"
#include "shared/plugman.h"
#include "shared/uistrings.h"
#include "shared/inifile.h"
#include "shared/uiglobal.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/commands.h"
#include "shared/templatebuild.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace qel::admin {

DatabasePage::DatabasePage(AdminDatabase& db, QWidget* parent) : AdminPage(0, parent), m_db(db)
{
    setObjectName(QStringLiteral("QELAdminDatabase"));
    // The order counts: setLanguage writes to widgets that build creates and fills the kind list,
    // initialize selects a stored kind in that list, and showState needs the maintenance frame.
    build();
    setLanguage();
    initialize();
    showState();
}

DatabasePage::~DatabasePage() = default;

void DatabasePage::build()
{
    auto* page = new QVBoxLayout(this);

    m_databaseFrame = new QGroupBox(this);
    m_databaseFrame->setObjectName(QStringLiteral("frDataBase"));
    auto* grid = new QGridLayout(m_databaseFrame);
    m_kindLabel = new QLabel(m_databaseFrame);
    m_kindList = new QComboBox(m_databaseFrame);
    m_kindList->setObjectName(QStringLiteral("lstDataType"));
    m_entryLabel = new QLabel(m_databaseFrame);
    m_entry = new QComboBox(m_databaseFrame);
    m_entry->setObjectName(QStringLiteral("txtDatabase"));
    m_entry->setEditable(true);
    // Typed text is not added to the list on Enter; the list holds just the history read from the
    // settings.
    m_entry->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the 40 characters set below and not the longest path in the history, which
    // would otherwise widen the whole page.
    m_entry->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_entry->setMinimumContentsLength(40);
    m_browse = new QToolButton(m_databaseFrame);
    m_browse->setObjectName(QStringLiteral("cmdBrowse"));
    m_browse->setText(QStringLiteral("..."));
    m_userLabel = new QLabel(m_databaseFrame);
    m_user = new QLineEdit(m_databaseFrame);
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_passwordLabel = new QLabel(m_databaseFrame);
    m_password = new QLineEdit(m_databaseFrame);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_kindLabel->setBuddy(m_kindList);
    m_entryLabel->setBuddy(m_entry);
    m_userLabel->setBuddy(m_user);
    m_passwordLabel->setBuddy(m_password);

    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(m_entry, 1);
    entryRow->addWidget(m_browse);
    grid->addWidget(m_kindLabel, 0, 0);
    grid->addWidget(m_kindList, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_entryLabel, 1, 0);
    grid->addLayout(entryRow, 1, 1);
    grid->addWidget(m_userLabel, 2, 0);
    grid->addWidget(m_user, 2, 1);
    grid->addWidget(m_passwordLabel, 3, 0);
    grid->addWidget(m_password, 3, 1);
    grid->setColumnStretch(1, 1);

    m_open = named(new QPushButton(m_databaseFrame), "cmdOpen");
    m_open->setDefault(true);
    m_openSql = named(new QPushButton(m_databaseFrame), "cmdOpenSQL");
    m_close = named(new QPushButton(m_databaseFrame), "cmdClose");
    m_new = named(new QPushButton(m_databaseFrame), "cmdNew");
    m_import = named(new QPushButton(m_databaseFrame), "cmdImport");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_open, m_close, m_openSql, m_new, m_import})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0, 1, 2);
    page->addWidget(m_databaseFrame);

    // The maintenance frame reaches the page through these three hooks: it can ask whether a step
    // is running, have an entry opened again and have the controls refreshed.
    MaintenanceFrame::PageHooks hooks;
    hooks.busy = [this] { return m_busy; };
    // The user and the password are taken from the boxes as they stand, and the open is quiet. It
    // is refused like any other open while m_busy is set.
    hooks.reopen = [this](const QString& entry) {
        m_entry->setEditText(entry);
        return openChosen(true);
    };
    hooks.changed = [this] { showState(); };
    m_maintenance = new MaintenanceFrame(m_db, std::move(hooks), this);
    page->addWidget(m_maintenance);
    page->addStretch(1);

    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // setKind can change the list from code without moving the focus.
    connect(m_kindList, qOverload<int>(&QComboBox::activated), this, [this](int) { m_entry->setFocus(); });
    connect(m_open, &QPushButton::clicked, this, [this] { openChosen(); });
    connect(m_close, &QPushButton::clicked, this, [this] { closeOpened(); });
    connect(m_browse, &QToolButton::clicked, this, [this] { browse(); });
    connect(m_openSql, &QPushButton::clicked, this, [this] { openSqlWindow(); });
    connect(m_new, &QPushButton::clicked, this, [this] { newDatabase(); });
    connect(m_import, &QPushButton::clicked, this, [this] { importData(); });
    // Enter in the password box works as the Open button does, and follows its enabled state so
    // that it does nothing while showState has the button disabled.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (m_open->isEnabled())
            openChosen();
    });
}

void DatabasePage::setLanguage()
{
    m_databaseFrame->setTitle(adminText(admintext::DatabaseFrame));
    m_kindLabel->setText(adminText(admintext::KindType));
    m_entryLabel->setText(adminText(admintext::DatabaseBox));
    m_userLabel->setText(adminText(admintext::UserBox));
    m_passwordLabel->setText(adminText(admintext::Password));
    m_open->setText(adminText(admintext::Open));
    m_close->setText(adminText(admintext::CloseDatabase));
    m_openSql->setText(adminText(admintext::OpenSql));
    m_new->setText(adminText(admintext::New));
    m_import->setText(adminText(admintext::Import));
    m_maintenance->setLanguage();

    // The kind is read before the list is cleared, since an empty list would give 0. On the first
    // call, from the constructor, the list is still empty and SQLite is taken.
    const int kind = m_kindList->count() > 0 ? this->kind() : ds::dbkind::SQLite;
    m_kindList->clear();
    m_kindList->addItem(adminText(admintext::KindSqlite), ds::dbkind::SQLite);
    m_kindList->addItem(adminText(admintext::KindPostgres), ds::dbkind::PostgreSQL);
    // Refilling the list selects its first item, so the kind shown before has to be selected
    // again.
    setKind(kind);
}

// Reads the number stored with the selected item, not its position, so the order of the list may
// change freely. An empty list gives 0.
int DatabasePage::kind() const
{
    return m_kindList->currentData().toInt();
}

void DatabasePage::setKind(int kind)
{
    // A kind that is not in the list gives -1 from findData, and the first item, SQLite, is
    // selected instead.
    const int at = m_kindList->findData(kind);
    m_kindList->setCurrentIndex(at >= 0 ? at : 0);
}

void DatabasePage::initialize()
{
    // The stored choice is the starting point; presetEntry may overwrite parts of it later. The
    // password box stays empty here.
    const StoredChoice stored = DatabaseSettings().load();
    setKind(stored.kind);
    m_user->setText(stored.lastUser.isEmpty() ? QStringLiteral("Admin") : stored.lastUser);
    m_entry->addItems(stored.history);
    // The text is set after the history is added, because adding items to an empty combo box
    // selects the first one and puts it in the edit field. Without a last entry the demo database
    // is offered.
    m_entry->setEditText(stored.lastEntry.isEmpty() ? demoDatabasePath() : stored.lastEntry);
}

// Replaces just what the request carries: an empty source, user or password leaves the box as it
// was. The withoutUpdates flag is taken over in any case, for later opens by this page and for the
// maintenance frame.
void DatabasePage::presetEntry(const OpenRequest& request)
{
    m_withoutUpdates = request.withoutUpdates;
    m_maintenance->setWithoutUpdates(m_withoutUpdates);
    if (!request.source.trimmed().isEmpty()) {
        m_entry->setEditText(request.source.trimmed());
        // The source is resolved so that the list shows the kind it names; with any kind other
        // than the two listed, the selection stays.
        const ds::entry::DbEntry e = ds::entry::resolve(request.source);
        if (e.kind == ds::dbkind::SQLite || e.kind == ds::dbkind::PostgreSQL)
            setKind(e.kind);
    }
    if (!request.user.isEmpty())
        m_user->setText(request.user);
    if (!request.password.isEmpty())
        m_password->setText(request.password);
}

// Returns true only when the new entry was opened. As the old database is closed before the new
// one is tried, a failed open leaves none open.
bool DatabasePage::openChosen(bool quiet)
{
    // Another database first closes the open one, as Close does.
    if (m_busy || !closeOpened())
        return false;
    // Raised only after closeOpened, which refuses to work while it is set. While it is up,
    // Execute leaves the boxes alone when the open is announced; showOpened fills them afterwards.
    m_busy = true;
    OpenRequest r;
    r.source = m_entry->currentText();
    r.user = m_user->text().trimmed();
    r.password = m_password->text();
    r.withoutUpdates = m_withoutUpdates;
    r.quiet = quiet;
    // Ctrl and Shift held at Open: the administrator's override of the backup rule.
    r.backupOverride = overrideHeld();
    r.language = AdminUIStrings::UILanguage();
    const OpenOutcome o = openEntry(m_db, r, kind());
    // Lowered before showOpened, whose call of showState would otherwise disable the controls.
    m_busy = false;
    showOpened(o.kind, o.entry, o.opened);
    return o.opened;
}

bool DatabasePage::overrideHeld()
{
    // Both keys must be down: Ctrl alone leaves only one of the two bits after the mask and gives
    // false, while Ctrl+Shift+Alt still gives true because the mask drops Alt.
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    return (QGuiApplication::keyboardModifiers() & both) == both;
}

// Serves Open and New alike, after success and failure. An outcome with kind 0 and no entry leaves
// the list and the text as the user had them.
void DatabasePage::showOpened(int kind, const QString& entry, bool opened)
{
    // The entry as it was resolved, with the kind it names, also when a
    // named file was missing.
    if (kind == ds::dbkind::SQLite || kind == ds::dbkind::PostgreSQL)
        setKind(kind);
    if (!entry.isEmpty())
        m_entry->setEditText(entry);
    if (opened) {
        // The history is read from the settings again, so that the list includes what the open has
        // just stored there.
        const QStringList history = DatabaseSettings().load().history;
        m_entry->clear();
        m_entry->addItems(history);
        // Clearing and refilling the list has replaced the text in the edit field, so the opened
        // entry is written once more.
        m_entry->setEditText(entry);
        if (QWidget* w = window(); auto* main = qobject_cast<AdminMainWindow*>(w))
            main->setLanguage();
    }
    showState();
}

// Returns true also when nothing was open, so that openChosen can call it without asking first.
// False means that a step is running or that closeDatabase did not close, and the caller must then
// not go on.
bool DatabasePage::closeOpened()
{
    if (m_busy)
        return false;
    if (!m_db.isOpen())
        return true;
    if (!closeDatabase(m_db))
        return false;
    // The main window is told only after a real close. The cast gives null when the page sits in
    // some other window, and the call is then skipped.
    if (auto* main = qobject_cast<AdminMainWindow*>(window()))
        main->databaseClosed();
    showState();
    return true;
}

bool DatabasePage::newDatabase()
{
    // The open database is closed (as Close does) once the new one is confirmed.
    if (m_busy)
        return false;
    // closeOpened is not called here, unlike in openChosen: a New that is not confirmed must leave
    // the open database alone, so the closing is left to newdb::create.
    m_busy = true;
    newdb::Request r;
    r.entry = m_entry->currentText();
    r.kindChosen = kind();
    r.user = m_user->text().trimmed();
    r.password = m_password->text();
    // Ctrl and Shift held at New: an existing file may be replaced (54).
    r.overwrite = overrideHeld();
    r.language = AdminUIStrings::UILanguage();
    const newdb::Outcome o = newdb::create(m_db, r);
    m_busy = false;
    showOpened(o.kind, o.entry, o.opened);
    // create may have closed the old database without opening a new one; the main window has to
    // learn of that here, since closeOpened did not run.
    if (!m_db.isOpen())
        if (auto* main = qobject_cast<AdminMainWindow*>(window()))
            main->databaseClosed();
    // A database just made gets its first fiscal year on the options page.
    if (o.opened && m_db.isOpen())
        if (auto* main = qobject_cast<AdminMainWindow*>(window())) {
            // The flag is up only while the tab is switched, so that what chooseTab runs can see
            // it and a later visit to the options page does not.
            m_db.setNewDatabaseSetup(true);
            main->chooseTab(admintab::Options);
            m_db.setNewDatabaseSetup(false);
        }
    // Reports that the database was made, which can be true even when opening it afterwards
    // failed.
    return o.made;
}

// The base class handles the command first and its result is returned unchanged; the page only
// adds a refresh. During its own Open or New m_busy is set and the refresh is skipped, as
// showOpened does that work with the resolved entry.
bool DatabasePage::Execute(const QString& command, Args& params)
{
    const bool handled = AdminPage::Execute(command, params);
    if (command.compare(adminevent::OpenDatabase, Qt::CaseInsensitive) == 0 && !m_busy) {
        // An open from elsewhere (the command line): the page shows it.
        if (m_db.isOpen()) {
            setKind(m_db.databaseType());
            m_entry->setEditText(m_db.displayName());
        }
        showState();
    }
    return handled;
}

// Derives the enabled state of the controls anew from m_db and m_busy, so it must be called after
// either changes; calling it more often does no harm.
void DatabasePage::showState()
{
    const bool open = m_db.isOpen();
    // Another database may be chosen, opened or made at any time; the open one closes first.
    for (QWidget* w : std::initializer_list<QWidget*>{m_kindList, m_entry, m_user, m_password, m_open, m_new, m_browse})
        w->setEnabled(!m_busy);
    m_close->setEnabled(open && !m_busy);
    // Import writes to the database, so limited access rules it out; importData makes the same
    // test, as it can also be called directly.
    m_import->setEnabled(open && !m_db.limitedAccess() && !m_busy);
    // The SQL window works on the open database.
    m_openSql->setEnabled(open);
    m_maintenance->showState();
}

void DatabasePage::showEvent(QShowEvent* event)
{
    AdminPage::showEvent(event);
    // The password is what a user types first; silent runs show nothing.
    if (!UIGlobal::silentMode() && m_password->isEnabled())
        m_password->setFocus();
}

// Choosing a file only fills the entry and the kind; nothing is opened until Open is pressed.
void DatabasePage::browse()
{
    if (m_busy)
        return;
    // With a database server open, Browse saves a connection file for it.
    if (m_db.onServer()) {
        saveConnectionFile();
        return;
    }
    FileDialog dialog(this);
    QStringList patterns;
    // Builds one filter from all the extensions, in the form of the text, a bar, then the patterns
    // joined by semicolons, so that database files and connection files are listed together.
    for (const QString& e : ds::entry::sqliteFileExtensions())
        patterns << QLatin1Char('*') + e;
    patterns << QLatin1Char('*') + ds::entry::ConnectionFileExtension;
    dialog.setFilter(adminText(admintext::DatabaseFiles) + QLatin1Char('|') + patterns.join(QLatin1Char(';')));
    dialog.setFilterIndex(1);
    dialog.setFileName(m_entry->currentText().trimmed());
    dialog.sethWndOwner(window());
    if (dialog.ShowOpen()) {
        m_entry->setEditText(dialog.FileName());
        // The chosen file is resolved at once, so that a connection file switches the list to the
        // kind it names.
        const ds::entry::DbEntry e = ds::entry::resolve(dialog.FileName());
        if (e.kind == ds::dbkind::SQLite || e.kind == ds::dbkind::PostgreSQL)
            setKind(e.kind);
    }
    m_entry->setFocus();
}

void DatabasePage::saveConnectionFile()
{
    if (!m_db.onServer())
        return;
    // The server and the database name are recovered from the entry the open database shows, not
    // from the entry box, which the user may have edited since.
    const ds::PgTarget target = ds::parsePgDataSource(ds::entry::sourceOf(ds::entry::resolve(m_db.displayName())));
    FileDialog dialog(this);
    const QString pattern = QLatin1Char('*') + ds::entry::ConnectionFileExtension;
    dialog.setFilter(adminText(admintext::DatabaseFiles) + QLatin1Char('|') + pattern);
    dialog.setFilterIndex(1);
    // Proposes the database's own name with the connection file extension, or "database" when the
    // target names none.
    dialog.setFileName((target.database.isEmpty() ? QStringLiteral("database") : target.database)
                       + ds::entry::ConnectionFileExtension);
    dialog.sethWndOwner(window());
    if (dialog.ShowSave()) {
        // The server and the database; never a password. Other keys of an
        // existing file stay.
        clsIniFile ini(dialog.FileName());
        ini.setValue(QStringLiteral("DataBase"), QStringLiteral("Type"), QStringLiteral("PostgreSQL"));
        ini.setValue(QStringLiteral("DataBase"), QStringLiteral("Server"), target.server);
        ini.setValue(QStringLiteral("DataBase"), QStringLiteral("Path"), target.database);
        ini.setValue(QStringLiteral("Config"), QStringLiteral("AskFilter"), QStringLiteral("0"));
        ini.setValue(QStringLiteral("Config"), QStringLiteral("AskOrder"), QStringLiteral("0"));
    }
    // The focus moves on to the Lock button whether the file was saved or the dialog cancelled.
    m_maintenance->lockButton()->setFocus();
}

void DatabasePage::openSqlWindow()
{
    if (!m_db.isOpen())
        return;
    // There is one SQL window at a time. It deletes itself when closed, which sets the QPointer to
    // null, so the next click makes a new one instead of using a dead pointer.
    if (!m_sqlWindow) {
        m_sqlWindow = new SqlWindow(m_db, this);
        m_sqlWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_sqlWindow->show();
    // show does nothing for a window that is already visible, so raising and activating bring it
    // out from behind others.
    m_sqlWindow->raise();
    m_sqlWindow->activateWindow();
}

namespace {

// The path of a file on the database server, chosen in the server folder
// picker (typed in the input box without a connection to list the server's
// folders by); empty when cancelled.
QString askServerFile(const ObjectPtr& connection, const QStringList& patterns)
{
    // The picker needs a live QELConnect to list folders with; for any other connection object the
    // cast gives null and the path is typed instead.
    if (auto conn = std::dynamic_pointer_cast<ds::QELConnect>(connection))
        return pickServerPath(QApplication::activeWindow(), conn, QString(), true);
    // The input box works on a parameter set: one item carries the label and the rule, and the
    // typed path is read back from the same item after OK.
    auto params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("ServerFile"), Variant(QString()));
    const ds::ParamsPtr item = params->child(QStringLiteral("ServerFile"));
    item->setItem(QStringLiteral("Label"), Variant(adminText(admintext::ServerFilePrompt, {patterns.join(QStringLiteral(", "))})));
    item->setItem(QStringLiteral("mustexist"), Variant(true));
    if (!showInputBox(ObjectPtr(params), inputbox::OkCancel, UIStrings::GetUIString(plugtext::ImportData)))
        return QString();
    return params->text(QStringLiteral("ServerFile")).trimmed();
}

}  // namespace

QString DatabasePage::plugInTypes() const
{
    // The parts are joined by commas, which lets importData append a further type for a server
    // file.
    return QStringLiteral("@Admin,") + (m_db.onServer() ? QStringLiteral("@SQLServerEnabled") : QStringLiteral("@DAOEnabled"));
}

bool DatabasePage::importThroughPlugIn(clsPlugMan& manager, const QString& types, const QString& description)
{
    // The manager may be the program's shared one, so its chooser is kept and put back after the
    // import; otherwise later imports would go on getting this description as the answer.
    const clsPlugMan::Chooser chooser = manager.chooser();
    // The administrator chose the plug-in already: the manager asks no more.
    manager.setChooser([description](const QString&, const QStringList&, const QString&) { return description; });
    // A chooser for server files that is already installed is respected; the one set here stays in
    // place after the import.
    if (!manager.serverFileChooser())
        manager.setServerFileChooser(&askServerFile);
    m_busy = true;
    showState();
    bool ran = false;
    // An Error is caught here so that the chooser is put back and m_busy lowered below; ran then
    // stays false.
    try {
        ran = manager.Import(m_db.server()->Connection(), types);
    } catch (const Error&) {
        reportIgnoredError();
    }
    manager.setChooser(chooser);
    // Lowered before the command, because Execute skips its refresh while m_busy is set. The
    // command is sent whether or not the import succeeded.
    m_busy = false;
    // The pages read what the plug-in changed.
    QELCommands::instance().Execute(adminevent::OpenDatabase);
    showState();
    return ran;
}

// A given file goes straight to the package import. Without one, the user first chooses between a
// package and the plug-ins, if there are import plug-ins for this kind of database, and then picks
// a file. False covers refusal, cancelling and failure.
bool DatabasePage::importData(const QString& given)
{
    if (!m_db.isOpen() || m_db.limitedAccess() || m_busy)
        return false;
    clsPlugMan* plugIns = m_plugMan ? m_plugMan : clsPlugMan::program();
    const QString types = plugInTypes();
    if (given.isEmpty() && plugIns && plugIns->Check(types, plugkind::Import)) {
        // The plug-ins' texts in the program's language.
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(AdminUIStrings::UILanguage());
        // Ctrl+Shift on a server database: a file of the server's machine.
        const auto both = Qt::ControlModifier | Qt::ShiftModifier;
        // Asks for the keys held at this moment, where overrideHeld relies on the state from the
        // last events received.
        if (m_db.onServer() && (QGuiApplication::queryKeyboardModifiers() & both) == both)
            return importThroughPlugIn(*plugIns, types + QStringLiteral(",UseServerFileDialog"), QString());
        // One choice: a data package or one of the plug-ins.
        const QString package = adminText(admintext::ImportPackageEntry);
        QStringList entries{package};
        // The candidates can include plug-ins of other kinds, so only those for import are listed,
        // under their description, which is also what importThroughPlugIn hands to the manager.
        for (const PlugInDescriptor& d : plugIns->candidates(types))
            if (d.kind == plugkind::Import)
                entries << d.description(UIStrings::UILanguage());
        const clsPlugMan::Chooser& choose = plugIns->chooser();
        // Without a chooser the package is taken, so the import goes on to the file dialog.
        const QString chosen = choose ? choose(UIStrings::GetUIString(plugtext::ImportData), entries, package) : package;
        if (chosen.isEmpty())
            return false;
        if (chosen != package)
            return importThroughPlugIn(*plugIns, types, chosen);
    }
    QString file = given;
    if (file.isEmpty()) {
        FileDialog dialog(this);
        dialog.setDialogTitle(adminText(admintext::ImportChoose));
        dialog.setFilter(adminText(admintext::ImportFilter) + QStringLiteral("|*.qelpack;*.qelupdate"));
        dialog.setFilterIndex(1);
        dialog.sethWndOwner(window());
        if (!dialog.ShowOpen())
            return false;
        file = dialog.FileName();
    }
    // The controls are disabled before the job starts, so that no second step can begin from this
    // page while the progress window is up.
    m_busy = true;
    showState();
    QString failure;
    auto processor = std::make_shared<QelIProcessor>();
    // The job writes its result to failure by reference. The importer reports progress through the
    // processor and gets back what Notify returns; its questions go through ask.
    const bool ran = processor->runJob(adminText(admintext::DataImport), [&] {
        failure = package::importPackageFile(
            *m_db.server(), file,
            [&](int code, int value) { return processor->Notify(1001, code, QString(), Variant(value)); }, {},
            [](const QString& prompt, int32_t style) { return ask(prompt, style); });
    });
    m_busy = false;
    // Cancelled in the progress window: nothing was imported, and the user knows.
    if (processor->cancelRequested()) {
        // Cancelling is handled before failure is looked at, so no error message follows the
        // user's own decision; the controls still have to be enabled again.
        showState();
        return false;
    }
    // A job that ended badly without a text gets a general one, because from here on an empty
    // failure means success.
    if (!ran && failure.isEmpty())
        failure = adminText(admintext::ErrorImportingData);
    if (failure.isEmpty())
        ask(adminText(admintext::ImportDone, {QFileInfo(file).fileName()}), msgstyle::OKOnly | msgstyle::Information);
    else
        ask(failure, msgstyle::OKOnly | msgstyle::Critical);
    // The pages read what the package changed.
    if (failure.isEmpty())
        QELCommands::instance().Execute(adminevent::OpenDatabase);
    // Needed after a failure too, when no command was sent, to enable the controls that were
    // disabled before the job.
    showState();
    return failure.isEmpty();
}

}  // namespace qel::admin
