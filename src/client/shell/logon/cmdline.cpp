/*
 * Turns the program's arguments into the options of a start. join() makes one text of the argument
 * list, CommandLine::parse() splits such a text into values keyed by lower-case letter, with the
 * empty key for the data source, and applySwitches() maps them onto StartOptions. StartContext
 * supplies what sub-values such as ":d" and relative file names refer to. applySwitches() sees
 * only what parse() has stored, so parse() has to run first.
 */
#include "client/shell/logon/cmdline.h"

#include "client/shell/shelltexts.h"
#include "shared/secretfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace qel {

namespace {

// Whether an argument must be quoted to stay one value.
bool clNeedsQuotes(const QString& value)
{
    // Outside quotes the parser starts a switch at "-" or "/" and drops blanks in a switch value.
    // Unquoted, my-db would be read as the data source "my" and a switch d with the value "b".
    for (const QChar c : value)
        if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('/'))
            return true;
    return false;
}

QString clQuoted(const QString& value)
{
    return clNeedsQuotes(value) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// A relative file given on the command line lies in the working folder.
QString clFileIn(const QString& folder, const QString& value)
{
    // An absolute path, an empty value or an empty folder leaves the value as given.
    if (value.isEmpty() || !QDir::isRelativePath(value) || folder.isEmpty())
        return value;
    return QDir(folder).filePath(value);
}

}  // namespace

bool CommandLine::parse(const QString& text)
{
    m_values.clear();
    const QString line = text.trimmed();
    if (line.isEmpty())
        return false;

    bool inQuotes = false;
    bool expectLetter = false;
    QString value;
    QString letter;
    bool failed = false;
    // Files the collected value under the current letter, or under the empty key when there is
    // none. A blank value changes nothing, so the letter stays current; a key seen before sets
    // failed, which ends the loop and empties the map.
    auto store = [&] {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return false;
        const QString key = letter.toLower();
        if (m_values.contains(key))
            failed = true;
        m_values.insert(key, v);
        value.clear();
        letter.clear();
        return true;
    };

    // One pass, one character at a time. In -u "John Smith" the u becomes the letter, the blank is
    // dropped, and the closing quote stores "John Smith"; without the quotes the value would be
    // "JohnSmith". Text after a closing quote belongs to no letter and counts towards the data
    // source.
    for (const QChar c : line) {
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
                // An empty quoted value leaves the letter current.
                store();
            } else {
                value += c;
            }
        } else if (expectLetter) {
            // Blanks between the switch sign and its letter are skipped, so "- u" reads like "-u".
            if (c == QLatin1Char(' '))
                continue;
            letter = c;
            expectLetter = false;
        } else if (c == QLatin1Char(' ')) {
            // A bare data source keeps its inner blanks; a switch value loses them.
            if (letter.isEmpty())
                value += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('/')) {
            // A switch that got no value is not stored, and has() does not report it: "-u -pX"
            // leaves only p.
            store();
            value.clear();
            letter.clear();
            expectLetter = true;
        } else {
            value += c;
        }
        if (failed)
            break;
    }
    // No further switch sign follows the last value, so it is stored here; so is the text of a
    // quote that was never closed.
    if (!failed)
        store();
    if (failed) {
        m_values.clear();
        return false;
    }
    // True means only that no key came twice: the text "-u" ends here with an empty map.
    return true;
}

QString CommandLine::GetCmdParam(const QString& letter, const QString& defaultValue) const
{
    return m_values.value(letter.toLower(), defaultValue);
}

bool CommandLine::has(const QString& letter) const
{
    return m_values.contains(letter.toLower());
}

QString CommandLine::join(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& a : arguments) {
        // "-u", "-uAdmin", "/u": a switch, its value (when attached) quoted
        // as needed. Anything else ("/home/..." too) is a value.
        const bool dashSwitch = a.size() >= 2 && a[0] == QLatin1Char('-');
        const bool slashSwitch = a.size() == 2 && a[0] == QLatin1Char('/');
        if (dashSwitch || slashSwitch) {
            // The attached value is split off so that it can be quoted by itself: the argument
            // "-uMy Name" becomes -u "My Name", the same text as from two separate arguments.
            const QString rest = a.mid(2);
            parts << (a.left(2) + (rest.isEmpty() ? QString() : QLatin1Char(' ') + clQuoted(rest)));
        } else {
            parts << clQuoted(a);
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString properCase(const QString& text)
{
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
        } else if (start) {
            // Only white space starts a new word: "ANNA-MARIA LEE" becomes "Anna-maria Lee".
            c = c.toUpper();
            start = false;
        }
    }
    return out;
}

std::optional<QString> readPasswordFile(const QString& path, QString* error)
{
    SecretFileProblem problem = SecretFileProblem::None;
    std::optional<QString> line = readSecretFile(path, &problem);
    // The reason is written only on failure and only when the caller passed a place for it.
    if (!line && error)
        *error = ShellText(problem == SecretFileProblem::OpenToOthers ? ShellTextId::PasswordFileOpen
                                                                      : ShellTextId::PasswordFileUnreadable,
                           {path});
    return line;
}

StartOptions applySwitches(const CommandLine& line, const StartContext& context)
{
    StartOptions o;
    o.dataSource = line.GetCmdParam(QString());

    if (line.has(QStringLiteral("u"))) {
        // Never empty, since parse() stores no blank value, so reading u[0] below is within range.
        // An unknown sub-value such as ":x" sorts before "A" and leaves the user empty.
        const QString u = line.GetCmdParam(QStringLiteral("u"));
        if (u.compare(QLatin1String(":l"), Qt::CaseInsensitive) == 0)
            o.user.clear();
        else if (u.compare(QLatin1String(":d"), Qt::CaseInsensitive) == 0)
            o.user = context.connectionFileRead ? context.connectionUser : QString();
        else if (u.compare(QLatin1String(":u"), Qt::CaseInsensitive) == 0)
            o.user = properCase(context.loginName);
        else if (u[0].isDigit() || u.compare(QLatin1String("A"), Qt::CaseInsensitive) >= 0)
            o.user = u;   // another sub-value (sorting before "A") is dropped
    }

    if (line.has(QStringLiteral("p"))) {
        const QString p = line.GetCmdParam(QStringLiteral("p"));
        // With ":d" and no connection file read the password is empty but still counts as given.
        o.password = p.compare(QLatin1String(":d"), Qt::CaseInsensitive) == 0
                         ? (context.connectionFileRead ? context.connectionPassword : QString())
                         : p;
        o.passwordGiven = true;
        o.passwordOnCommandLine = p.compare(QLatin1String(":d"), Qt::CaseInsensitive) != 0;
    } else if (line.has(QStringLiteral("f"))) {
        // The presence of -f decides the branch, not its success: when the file cannot be used,
        // passwordError is set and the environment's value is not tried.
        const std::optional<QString> p =
            readPasswordFile(clFileIn(context.workingFolder, line.GetCmdParam(QStringLiteral("f"))), &o.passwordError);
        if (p) {
            o.password = *p;
            o.passwordGiven = true;
        }
    } else if (!context.passwordVariable.isEmpty()) {
        o.password = context.passwordVariable;
        o.passwordGiven = true;
    }

    // Letters combine in any order: "as" gives 1 | 4 = 5. The letters i and e set fields of their
    // own and do not appear in logonFlags.
    for (const QChar c : line.GetCmdParam(QStringLiteral("l")).toLower()) {
        switch (c.unicode()) {
        case 'a': o.logonFlags |= logonflag::AutoOK; break;
        case 'r': o.logonFlags |= logonflag::Upgrade; break;
        case 's': o.logonFlags |= logonflag::Silent; break;
        case 'n': o.logonFlags |= logonflag::NoSessionCheck; break;
        case 'd': o.logonFlags |= logonflag::FullTrace; break;
        case 'i': o.noLastUser = true; break;
        case 'e': o.ignoreNoAutoEdit = true; break;
        default: break;
        }
    }
    o.testScriptsMenu = line.GetCmdParam(QStringLiteral("t")).contains(QLatin1Char('s'), Qt::CaseInsensitive);
    o.batchScript = line.GetCmdParam(QStringLiteral("x"));
    o.skipBackupWarning = line.GetCmdParam(QStringLiteral("n")).contains(QLatin1Char('b'), Qt::CaseInsensitive);

    // The named file and the default start from different folders: a relative -o is taken from the
    // working folder, the default from the data folder.
    o.silentLogFile = line.has(QStringLiteral("o"))
                          ? clFileIn(context.workingFolder, line.GetCmdParam(QStringLiteral("o")))
                          : clFileIn(context.dataFolder, QStringLiteral("qel.log"));
    o.parametersFile = line.has(QStringLiteral("i"))
                           ? clFileIn(context.workingFolder, line.GetCmdParam(QStringLiteral("i")))
                           : clFileIn(context.programFolder, QStringLiteral("qel.ini"));
    return o;
}

}  // namespace qel
