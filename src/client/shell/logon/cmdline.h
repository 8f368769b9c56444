// The client's command line: a data source (a history entry, a database
// file, a connection file or a server name) and switches introduced by "-"
// or "/" with one letter:
//   -u user      (":l" the last user, ":d" the connection file's user,
//                 ":u" the login name in proper case)
//   -p password  (":d" the connection file's password); -f a file holding
//                the password on its first line; without both, the
//                environment variable QEL_PASSWORD
//   -l letters   a press OK at the first showing, r offer to upgrade an
//                out-of-date structure, s silent, n no single-session check,
//                d full trace, i no last user, e ignore NoAutoEdit
//   -t letters   s the test-scripts menu
//   -x script    run the stored script in batch after the logon, then end
//   -o file      the silent-mode log (qel.log in the user's data folder)
//   -i file      the parameters file (qel.ini beside the program)
// Relative files given on the command line lie in the working folder.
//   -n letters   b no backup warning
// Any other letter is accepted and ignored. A repeated switch drops every
// value: the start goes on as without a command line.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>
#include <optional>

namespace qel {

class CommandLine {
public:
    // Reads the text; false (and no values) for an empty text or a switch given twice.
    bool parse(const QString& text);
    // The value of a letter (without regard to case; "" for the data source), or the default.
    QString GetCmdParam(const QString& letter, const QString& defaultValue = QString()) const;
    bool has(const QString& letter) const;
    const QHash<QString, QString>& values() const { return m_values; }

    // The program's arguments as one command line: arguments with blanks,
    // "-" or "/" inside are quoted, so that the parser reads them as one value.
    static QString join(const QStringList& arguments);

private:
    QHash<QString, QString> m_values;   // lower-case letter -> value
};

// Letters of -l as a bit word (LogonFlags).
namespace logonflag {
constexpr int32_t AutoOK = 1;          // a
constexpr int32_t Upgrade = 2;         // r
constexpr int32_t Silent = 4;          // s
constexpr int32_t NoSessionCheck = 16; // n
constexpr int32_t FullTrace = 32;      // d
}  // namespace logonflag

// What the switches set, before the window applies the registry's defaults.
struct StartOptions {
    QString dataSource;
    QString user;
    QString password;
    bool passwordGiven = false;       // -p, -f or the environment gave one
    bool passwordOnCommandLine = false;   // -p with the password itself (not ":d")
    QString passwordError;            // a password file that could not be used, and why
    int32_t logonFlags = 0;
    bool noLastUser = false;          // -l i
    bool ignoreNoAutoEdit = false;    // -l e
    bool testScriptsMenu = false;     // -t s
    QString batchScript;              // -x
    QString silentLogFile;            // -o, else qel.log in the user's data folder
    QString parametersFile;           // -i, else qel.ini in the program's folder
    bool skipBackupWarning = false;   // -n b
    bool fullTrace() const { return logonFlags & logonflag::FullTrace; }
};

// Where the switches' sub-values come from.
struct StartContext {
    QString loginName;            // the system login name (for -u :u)
    QString connectionUser;       // the user and password of the connection file
    QString connectionPassword;   // named as data source (for :d)
    bool connectionFileRead = false;
    QString programFolder;        // the default parameters file lies here
    QString dataFolder;           // the default silent-mode log lies here
    QString workingFolder;        // relative -o and -i files lie here
    QString passwordVariable;     // the value of QEL_PASSWORD ("" when unset)
    int systemLanguage = 0;       // the language of a first start (0: the system's, UIStrings::systemLanguage)
};

// Applies the parsed switches. A data source naming a connection file is
// read by the caller first (for ":d"), which fills the context.
StartOptions applySwitches(const CommandLine& line, const StartContext& context);

// Proper case: the first letter of each word upper case, the rest lower case.
QString properCase(const QString& text);

// The password on the first line of a file that only its owner may read; an
// empty optional and the reason when it cannot be used.
std::optional<QString> readPasswordFile(const QString& path, QString* error);

}  // namespace qel
