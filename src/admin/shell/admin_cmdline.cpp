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
    if (value.isEmpty() || !QDir::isRelativePath(value) || folder.isEmpty())
        return value;
    return QDir(folder).filePath(value);
}

bool isSwitch(const QString& argument)
{
    return argument.size() >= 2 && argument[0] == QLatin1Char('-') && argument[1].isLetter();
}

ParsedCommandLine refused(int textId, const QString& what, const SwitchContext& context)
{
    ParsedCommandLine out;
    out.switches.logFile = fileIn(context.dataFolder, QStringLiteral("qel.log"));
    out.error = AdminUIStrings::GetUIString(textId, {what});
    return out;
}

}  // namespace

int languageOfSwitch(const QString& value)
{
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
    QHash<QChar, QString> values;   // lower-case letter -> value
    QString database;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!isSwitch(a)) {
            if (a.trimmed().isEmpty())
                continue;
            if (!database.isEmpty())
                return refused(admintext::SecondDatabase, a, context);
            database = a.trimmed();
            continue;
        }
        const QChar letter = a[1].toLower();
        if (!kSwitchLetters.contains(letter))
            return refused(admintext::UnknownSwitch, QString(a[1]), context);
        QString value = a.mid(2);
        if (value.isEmpty() && i + 1 < arguments.size() && !isSwitch(arguments[i + 1]))
            value = arguments[++i];
        // A switch without a value counts as absent.
        if (value.trimmed().isEmpty())
            continue;
        if (values.contains(letter))
            return refused(admintext::SwitchTwice, QString(letter), context);
        values.insert(letter, value.trimmed());
    }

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

    if (values.contains(QLatin1Char('p'))) {
        // A password on the command line is seen by every process of the
        // machine: an unattended run, which others set up in scripts, takes
        // it only from a file or the environment.
        if (s.unattended())
            return refused(admintext::PasswordOnCommandLine, QString(), context);
        s.password = values.value(QLatin1Char('p'));
        s.passwordGiven = true;
    } else if (values.contains(QLatin1Char('f'))) {
        const QString path = fileIn(context.workingFolder, values.value(QLatin1Char('f')));
        SecretFileProblem problem = SecretFileProblem::None;
        const std::optional<QString> p = readSecretFile(path, &problem);
        if (!p)
            return refused(problem == SecretFileProblem::OpenToOthers ? admintext::PasswordFileOpen
                                                                      : admintext::PasswordFileUnreadable,
                           path, context);
        s.password = *p;
        s.passwordGiven = true;
    } else if (!context.passwordVariable.isEmpty()) {
        s.password = context.passwordVariable;
        s.passwordGiven = true;
    }
    return out;
}

}  // namespace qel::admin
