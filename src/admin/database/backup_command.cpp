/*
 * Turns a typed command line into a program and its arguments, and decides whether it may run. The
 * line is split first and the placeholders are filled in afterwards, part by part; the caller then
 * hands both the raw line and the finished parts to mayRun. A Yes is kept in the QELAdmin settings
 * under a key made from the user and the raw line, so it holds for later runs of the same line.
 */
#include "admin/database/backup_command.h"

#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "shared/msgbox.h"
#include "shared/settings.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QProcess>

#include <algorithm>

namespace qel::admin::backupcommand {

namespace {

// Both kinds of slash count. With neither, the larger index is -1 and mid(0) gives the whole text.
QString fileName(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString replaced(const QString& argument, const Values& v)
{
    QString out;
    out.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        // A percent sign at the very end has no key after it and is kept.
        if (c != QLatin1Char('%') || i + 1 >= argument.size()) {
            out += c;
            continue;
        }
        const QChar key = argument.at(i + 1);
        switch (key.unicode()) {
        case 'B': out += v.backupFile; break;
        case 'b': out += fileName(v.backupFile); break;
        case 'D': out += v.database; break;
        case 'd': out += v.databaseName; break;
        case 'W':
        case 'w': break;
        case '%': out += QLatin1Char('%'); break;
        // An unknown key writes only the percent sign and skips the step below, so the key is read
        // next as an ordinary character: "%x%b" gives "%x" and then the file's name.
        default: out += c; continue;
        }
        ++i;
    }
    return out;
}

QString settingsKey(const QString& user, const QString& commandLine)
{
    // The user's name counts without case, the command with it. The line break keeps the two
    // apart, so "ab" with "c" and "a" with "bc" get different keys.
    const QByteArray h = QCryptographicHash::hash((user.toLower() + QLatin1Char('\n') + commandLine.trimmed()).toUtf8(),
                                                  QCryptographicHash::Sha256);
    return QStringLiteral("ConfirmedCommands/") + QString::fromLatin1(h.toHex());
}

}  // namespace

QStringList expand(const QString& commandLine, const Values& values)
{
    // Splitting before replacing keeps a value with blanks, such as "/my data/a.zip", in one
    // argument.
    QStringList parts = QProcess::splitCommand(commandLine.trimmed());
    for (QString& p : parts)
        p = replaced(p, values);
    return parts;
}

QString programOf(const QString& commandLine)
{
    const QString t = commandLine.trimmed();
    if (t.startsWith(QLatin1Char('"'))) {
        const qsizetype end = t.indexOf(QLatin1Char('"'), 1);
        // An opening quote that is never closed gives no program at all.
        return end < 0 ? QString() : t.mid(1, end - 1);
    }
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    return blank < 0 ? t : t.left(blank);
}

QString quotedProgram(const QString& path)
{
    return path.contains(QLatin1Char(' ')) && !path.contains(QLatin1Char('"')) ? QLatin1Char('"') + path + QLatin1Char('"')
                                                                              : path;
}

bool confirmed(const QString& user, const QString& commandLine)
{
    return QELSettings(QStringLiteral("QELAdmin")).Value(settingsKey(user, commandLine), Variant(false)) == QLatin1String("1");
}

void confirm(const QString& user, const QString& commandLine)
{
    QELSettings(QStringLiteral("QELAdmin")).setValue(settingsKey(user, commandLine), Variant(QStringLiteral("1")));
}

bool mayRun(const QString& user, const QString& commandLine, const QString& storedLine, const QStringList& expanded)
{
    // The raw line is compared and hashed, not the expanded one, so a new file name in %B doesn't
    // bring the question back.
    if (commandLine.trimmed() != storedLine.trimmed() || confirmed(user, commandLine))
        return true;
    QStringList shown;
    for (const QString& p : expanded)
        shown << quotedProgram(p);
    // No is the default button, and a refusal isn't kept: the next run asks again.
    if (ask(adminText(admintext::ConfirmCommand) + QStringLiteral("\r\n\r\n") + shown.join(QLatin1Char(' ')),
            msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
        != answer::Yes)
        return false;
    confirm(user, commandLine);
    return true;
}

}  // namespace qel::admin::backupcommand
