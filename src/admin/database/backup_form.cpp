/*
 * Carries what the database dialogs share: the tick boxes for the program's own action and for an
 * external command, the stored defaults, and the run on OK. A derived dialog makes its file box,
 * then calls build from its constructor, which lays out the rows, connects the buttons and loads
 * the options. OK goes through runChosen, which checks the input and calls the derived runAction
 * and the shared runCommand in the order m_kind asks for. Options are read and written for user 0
 * under the category in m_kind.
 */
#include "admin/database/backup_form.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/backends/db_entry.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

// No widgets are made here, as the derived class has yet to create the ones it passes to build.
// For a server m_database keeps the displayed entry, otherwise the resolved source.
BackupForm::BackupForm(AdminDatabase& db, Kind kind, QWidget* parent)
    : QDialog(parent), m_db(db), m_kind(std::move(kind))
{
    m_onServer = db.onServer();
    m_source = ds::entry::sourceOf(ds::entry::resolve(db.displayName()));
    m_database = m_onServer ? db.displayName() : m_source;
}

void BackupForm::build(const QString& objectName, int title, QWidget* fileBox, const QList<QWidget*>& extraRows)
{
    setObjectName(objectName);
    setWindowTitle(adminText(title).trimmed());
    m_action = new QCheckBox(adminText(m_onServer ? 393 : 392), this);
    m_action->setObjectName(QStringLiteral("cbQELBackup"));
    m_fileLabel = new QLabel(adminText(m_onServer ? 396 : 395), this);
    m_fileLabel->setBuddy(fileBox);
    fileBox->setMinimumWidth(360);
    m_browseFile = new QToolButton(this);
    m_browseFile->setObjectName(QStringLiteral("cmdBrowseFile"));
    m_browseFile->setText(QStringLiteral("..."));
    m_commandOn = new QCheckBox(adminText(394), this);
    m_commandOn->setObjectName(QStringLiteral("cbExternalCmd"));
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("txExternalCmd"));
    m_browseCommand = new QToolButton(this);
    m_browseCommand->setObjectName(QStringLiteral("cmdBrowseCmd"));
    m_browseCommand->setText(QStringLiteral("..."));
    m_saveDefault = new QPushButton(adminText(391), this);
    m_saveDefault->setObjectName(QStringLiteral("cmdSaveDefault"));
    m_ok = new QPushButton(adminText(3), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(adminText(4), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout;
    int row = 0;
    // The row number moves on only after the last widget of a row, so a text box and its browse
    // button share one.
    grid->addWidget(m_action, row++, 0, 1, 3);
    for (QWidget* extra : extraRows)
        grid->addWidget(extra, row++, 0, 1, 3);
    grid->addWidget(m_fileLabel, row++, 0, 1, 3);
    grid->addWidget(fileBox, row, 0, 1, 2);
    grid->addWidget(m_browseFile, row++, 2);
    grid->addWidget(m_commandOn, row++, 0, 1, 3);
    grid->addWidget(m_command, row, 0, 1, 2);
    grid->addWidget(m_browseCommand, row++, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveDefault);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addStretch();
    all->addLayout(buttons);

    // browseFile is virtual and is called at the click, when the derived dialog is fully
    // constructed.
    connect(m_browseFile, &QToolButton::clicked, this, [this] { browseFile(); });
    connect(m_browseCommand, &QToolButton::clicked, this, &BackupForm::browseCommand);
    connect(m_saveDefault, &QPushButton::clicked, this, &BackupForm::saveDefault);
    // When runChosen fails with the database still open, the dialog stays for another try.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (runChosen())
            accept();
        else if (!m_db.isOpen())
            reject();   // an action that left the database closed ends the dialog
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The option is stored the other way round: 0 means ticked. Text that isn't a number reads as
    // 0 and so ticks the box too. A stored -1 ticks it only for a kind without tickedOnlyAtZero.
    const int noDefault = option(m_kind.category, QStringLiteral("NoQELDefaultBackup"), QStringLiteral("0")).trimmed().toInt();
    m_action->setChecked(m_kind.tickedOnlyAtZero ? noDefault == 0 : noDefault <= 0);
    m_commandOn->setChecked(option(m_kind.category, m_kind.commandOption, QStringLiteral("0")).trimmed().toInt() != 0);
    // Kept apart from the edit box, so that mayRun can tell the stored command from one typed
    // since.
    m_storedCommand = option(m_kind.category, QStringLiteral("CommandText"), QString()).trimmed();
    m_command->setText(m_storedCommand);
}

// Reading never stops the dialog: with no connection, or on a database error, the fallback is
// returned.
QString BackupForm::option(const QString& category, const QString& name, const QString& fallback) const
{
    const auto c = m_db.connection();
    if (!c)
        return fallback;
    try {
        return c->ReadOption(0, category, name, Variant(fallback)).toText();
    } catch (const Error&) {
        return fallback;
    }
}

void BackupForm::writeOption(const QString& category, const QString& name, const Variant& value) const
{
    // Unlike option, this needs an open connection and lets errors through, so callers check and
    // catch.
    m_db.connection()->WriteOption(0, category, name, value);
}

void BackupForm::saveDefault()
{
    if (!m_db.connection())
        return;
    try {
        // Written inverted, to match how build reads it. An error in one of these writes skips the
        // ones after it.
        writeOption(m_kind.category, QStringLiteral("NoQELDefaultBackup"), Variant(m_action->isChecked() ? 0 : 1));
        writeOption(m_kind.category, m_kind.commandOption, Variant(m_commandOn->isChecked() ? 1 : 0));
        writeOption(m_kind.category, QStringLiteral("CommandText"), Variant(m_command->text().trimmed()));
        // From here the line counts as the stored one, so running it needs this user's
        // confirmation even if it was typed a moment ago.
        m_storedCommand = m_command->text().trimmed();
        saveOwnDefaults();
    } catch (const Error& e) {
        tell(m_kind.errorText, msgstyle::Exclamation, e.description());
    }
}

backupcommand::Values BackupForm::placeholderValues() const
{
    backupcommand::Values v;
    v.backupFile = fileText().trimmed();
    v.database = m_database;
    // "SERVER\firm" gives "firm"; without a backslash the index is -1, and adding 1 takes the
    // whole entry. For a file, "/data/firm.db" gives "firm.db".
    v.databaseName = m_onServer ? m_database.mid(m_database.lastIndexOf(QLatin1Char('\\')) + 1)
                                : QFileInfo(m_database).fileName();
    return v;
}

bool BackupForm::runChosen()
{
    // No dialog acts on a closed database: it ends instead.
    if (!m_db.isOpen()) {
        reject();
        return false;
    }
    const bool action = m_action->isChecked();
    const bool command = m_commandOn->isChecked();
    if (!action && !command) {
        tell(397, msgstyle::Exclamation);
        return false;
    }
    // An empty command is refused only when it would be the sole thing to do. With the action
    // ticked as well, runCommand passes over it as a success.
    if (!action && m_command->text().trimmed().isEmpty()) {
        tell(398, msgstyle::Exclamation);
        return false;
    }
    if (action && fileText().trimmed().isEmpty()) {
        tell(399, msgstyle::Exclamation);
        return false;
    }
    // The second half runs only if the first succeeded, so a failed or refused step ends the run
    // in either order.
    if (m_kind.commandFirst)
        return (!command || runCommand()) && (!action || runAction());
    return (!action || runAction()) && (!command || runCommand());
}

bool BackupForm::runCommand()
{
    const QString line = m_command->text().trimmed();
    if (line.isEmpty())
        return true;
    // Expanded before the question, so the user is shown the real file and database names that
    // will be passed.
    const QStringList parts = backupcommand::expand(line, placeholderValues());
    if (!backupcommand::mayRun(m_db.logonUserName(), line, m_storedCommand, parts))
        return false;
    QString why;
    // The empty check must come first, since startCommand takes the first part as the program. If
    // there is no reason to show, the typed line is shown instead.
    if (parts.isEmpty() || !startCommand(parts, &why)) {
        tell(407, msgstyle::Exclamation, why.isEmpty() ? line : why);
        return false;
    }
    return true;
}

void BackupForm::browseCommand()
{
    FileDialog dialog(this);
    dialog.setFilter(adminText(409) + QStringLiteral("|*"));
    dialog.setFilterIndex(1);
    // Only the program part is offered as the starting file; the one chosen then replaces the
    // whole line, arguments included.
    dialog.setFileName(backupcommand::programOf(m_command->text()));
    dialog.sethWndOwner(this);
    if (dialog.ShowOpen())
        m_command->setText(backupcommand::quotedProgram(dialog.FileName()));
}

}  // namespace qel::admin
