// The external command of the backup and restore dialogs: the command line
// split into the program and its arguments (double quotes group, never a
// shell), the placeholders replaced inside each argument in one pass (so a
// replaced value is never read for placeholders again), and whether a
// stored command was confirmed by this user before it runs.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::admin::backupcommand {

// What the placeholders stand for (case significant): %B the backup file,
// %b its name, %D the database (a file's path, or the server's entry), %d
// its name (a file's name, or the database's), %W and %w nothing (there is
// no second file of a database); %% a percent sign. Others stay as typed.
struct Values {
    QString backupFile;
    QString database;
    QString databaseName;
};

// The program and its arguments; empty when the line is empty.
QStringList expand(const QString& commandLine, const Values& values);

// The program part of a command line: the text between leading double
// quotes, else the text before the first blank (the browse button's start).
QString programOf(const QString& commandLine);

// A chosen program as the whole command line: quoted when it has a blank.
QString quotedProgram(const QString& path);

// Whether the user confirmed the command before (kept in the program's
// settings as a hash of the user and the command, never the text itself),
// and the confirmation kept.
bool confirmed(const QString& user, const QString& commandLine);
void confirm(const QString& user, const QString& commandLine);

// Whether the command line may run now: one typed in the dialog runs; the
// stored one (storedLine) runs once this user was shown it (expanded: its
// program and arguments) and answered Yes, which is kept.
bool mayRun(const QString& user, const QString& commandLine, const QString& storedLine, const QStringList& expanded);

}  // namespace qel::admin::backupcommand
