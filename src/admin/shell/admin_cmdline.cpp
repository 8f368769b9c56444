/*
 * Turns the argument list into switches in two stages: a loop sorts the arguments into one
 * database name and a table of letter to value, then the table is read into AdminSwitches. The
 * first fault is remembered while the loop goes on, and the parse then ends in refused(), which
 * carries over only silent mode, the start switch and the log file. The password is settled last,
 * because whether -p is accepted depends on what -l and -x have already set.
 */
#include "admin/shell/admin_cmdline.h"

#include "admin/shell/admin_texts.h"
#include "shared/secretfile.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QHash>

namespace qel::admin {

namespace {

constexpr QLatin1String kSwitchLetters("upfodlx");

// A relative file given on the command line lies in the folder given.
QString fileIn(const QString& folder, const QString& value)
{
    // An empty value stays empty instead of becoming the folder's own path.
    if (value.isEmpty() || !QDir::isRelativePath(value) || folder.isEmpty())
        return value;
    return QDir(folder).filePath(value);
}

bool isSwitch(const QString& argument)
{
    // A lone "-" or "-5" is a bare value; a value like "-abc" is taken for a switch unless
    // attached, as in "-u-abc".
    return argument.size() >= 2 && argument[0] == QLatin1Char('-') && argument[1].isLetter();
}

// How the run goes (silent, unattended, where it logs) survives a line in
// error, so that a scripted run that is refused ends with the reason in its
// log instead of waiting at a window.
ParsedCommandLine refused(int textId, const QString& what, const QHash<QChar, QString>& values,
                          const SwitchContext& context)
{
    ParsedCommandLine out;
    AdminSwitches& s = out.switches;
    s.silent = values.value(QLatin1Char('l')).contains(QLatin1Char('s'), Qt::CaseInsensitive);
    s.openAtStart = values.value(QLatin1Char('x')).contains(QLatin1Char('u'), Qt::CaseInsensitive);
    // Folder and name change together: "-o a.log" gives a.log in the working folder, no -o gives
    // qel.log in the data folder.
    s.logFile = fileIn(values.contains(QLatin1Char('o')) ? context.workingFolder : context.dataFolder,
                       values.value(QLatin1Char('o'), QStringLiteral("qel.log")));
    out.errorText = textId;
    out.errorArgument = what;
    return out;
}

}  // namespace

QString ParsedCommandLine::error() const
{
    if (errorText == 0)
        return QString();
    return errorArgument.isEmpty() ? AdminUIStrings::GetUIString(errorText)
                                   : AdminUIStrings::GetUIString(errorText, {errorArgument});
}

int languageOfSwitch(const QString& value)
{
    // Only the beginning counts, so "eng" and " English " give the same language.
    const QString v = value.trimmed().toLower();
    if (v.startsWith(QLatin1String("est")))
        return lang::Estonian;
    if (v.startsWith(QLatin1String("eng")))
        return lang::English;
    if (v.startsWith(QLatin1String("lat")) || v.startsWith(QLatin1String("lav")))
        return lang::Latvian;
    if (v.startsWith(QLatin1String("fin")))
        return lang::Finnish;
    return 0;
}

ParsedCommandLine parseAdminArguments(const QStringList& arguments, const SwitchContext& context)
{
    QHash<QChar, QString> values;   // lower-case letter -> value (the first one given)
    QString database;
    int error = 0;
    QString errorArgument;
    // Later faults are dropped, so the message names the argument that went wrong first.
    auto fault = [&](int textId, const QString& what) {
        if (error == 0) {
            error = textId;
            errorArgument = what;
        }
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!isSwitch(a)) {
            if (a.trimmed().isEmpty())
                continue;
            if (!database.isEmpty())
                fault(admintext::SecondDatabase, a);
            else
                database = a.trimmed();
            continue;
        }
        const QChar letter = a[1].toLower();
        QString value = a.mid(2);
        // The next argument is consumed before the letter is checked, so the value of an unknown
        // switch is not taken for the database: "-z 1" reports z and leaves no database named 1.
        if (value.isEmpty() && i + 1 < arguments.size() && !isSwitch(arguments[i + 1]))
            value = arguments[++i];
        if (!kSwitchLetters.contains(letter)) {
            fault(admintext::UnknownSwitch, QString(a[1]));
            continue;
        }
        // A switch without a value counts as absent.
        if (value.trimmed().isEmpty())
            continue;
        if (values.contains(letter))
            fault(admintext::SwitchTwice, QString(letter));
        else
            values.insert(letter, value.trimmed());
    }
    // Tested only after the whole loop, so switches behind the faulty one still count: "-z 1 -l s
    // -x u" is refused for z, yet stays silent and unattended.
    if (error != 0)
        return refused(error, errorArgument, values, context);

    ParsedCommandLine out;
    AdminSwitches& s = out.switches;
    s.database = database;
    s.user = values.value(QLatin1Char('u'));
    const QString l = values.value(QLatin1Char('l'));
    s.withoutUpdates = l.contains(QLatin1Char('u'), Qt::CaseInsensitive);
    s.silent = l.contains(QLatin1Char('s'), Qt::CaseInsensitive);
    s.openAtStart = values.value(QLatin1Char('x')).contains(QLatin1Char('u'), Qt::CaseInsensitive);
    s.language = languageOfSwitch(values.value(QLatin1Char('d')));
    s.logFile = fileIn(values.contains(QLatin1Char('o')) ? context.workingFolder : context.dataFolder,
                       values.value(QLatin1Char('o'), QStringLiteral("qel.log")));

    // The sources exclude each other in this order: -p, then -f, then the environment. A file that
    // cannot be read ends the parse and does not fall back to the environment.
    if (values.contains(QLatin1Char('p'))) {
        // A password on the command line is seen by every process of the
        // machine: an unattended run, which others set up in scripts, takes
        // it only from a file or the environment.
        if (s.unattended())
            return refused(admintext::PasswordOnCommandLine, QString(), values, context);
        s.password = values.value(QLatin1Char('p'));
        s.passwordGiven = true;
    } else if (values.contains(QLatin1Char('f'))) {
        const QString path = fileIn(context.workingFolder, values.value(QLatin1Char('f')));
        SecretFileProblem problem = SecretFileProblem::None;
        const std::optional<QString> p = readSecretFile(path, &problem);
        if (!p)
            return refused(problem == SecretFileProblem::OpenToOthers ? admintext::PasswordFileOpen
                                                                      : admintext::PasswordFileUnreadable,
                           path, values, context);
        s.password = *p;
        s.passwordGiven = true;
    } else if (!context.passwordVariable.isEmpty()) {
        s.password = context.passwordVariable;
        s.passwordGiven = true;
    }
    return out;
}

}  // namespace qel::admin
