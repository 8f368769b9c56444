// The central error dialog and the error log. Every error of the program that
// is shown to the user passes here: the message is formatted, a few error
// numbers get special treatment (silent retry of a dropped server connection,
// quiet cancel, deleted record), the program's message box asks the user, and
// the error with the answer is appended to the error log of the database.
#pragma once

#include "components/dataserver/core/database_kind.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace qel {

// Where the error log of the first logged-on database lies. The data layer
// installs a provider once databases can be logged on.
struct ErrorLogTarget {
    int dbKind = ds::dbkind::SQLite;   // the kind of database (ds::dbkind::)
    QString connectionFile;      // the connection file, when the logon used one
    QString displayName;         // the database's display name
    QString databasePath;        // file database: the database file
};

class ErrorDialog {
public:
    // Modes of ShowErrorDialog.
    static constexpr int32_t PlainMode = 0;
    static constexpr int32_t TrackerMode = -1;
    static constexpr int32_t CriticalCloseForms = -2;   // critical: adds "close all forms" advice

    // Answers: 2 cancel, 3 abort / close the program, 4 retry, 5 ignore.
    static int32_t ShowErrorDialog(const QString& errorSource, int keepWaitMessage = 0, bool critical = false,
                                   int32_t mode = PlainMode);
    // The administration program's dialog for errors no procedure handles:
    // Abort, Retry, Ignore with the critical icon, Retry as default.
    static int32_t ShowUnexpectedError(const QString& source);

    // Appends the message to the error log; secrets in it (remembered ones,
    // values of secret names, address passwords) are written as "*****".
    static void WriteErrorLog(const QString& message, int32_t answer, bool ignored);
    // The log file for a target: the database file name, or the connection
    // file name, followed by ".errors.txt"; empty when there is none.
    static QString errorLogPath(const ErrorLogTarget& target);

    // The message body: the description's lines (CR LF, CR or LF end a line)
    // without trailing blanks, blanks before the first line and empty lines
    // dropped, joined with CR LF. Words are never cut: the box wraps long
    // lines at word boundaries.
    static QString formatBody(const QString& description);
    // "Error #<n>. <body> in <source>", or "Unexpected error" for number 0.
    // Object errors (negative numbers) show as 0x80040E14, others in decimal.
    static QString formatMessage(int32_t number, const QString& body, const QString& sourceText);

    static void setLogTargetProvider(std::function<std::optional<ErrorLogTarget>()> provider);
    // The clock of the dropped-connection retry record (tests replace it).
    static void setClock(std::function<QDateTime()> clock);
    static void resetRetryRecord();
    // Answers the dialog's boxes without showing them (prompt, style, context
    // -> answer); for tests and unattended tools. Empty: the message box.
    static void setAnswerProvider(std::function<int32_t(const QString& prompt, int32_t style, int32_t context)> provider);

    // The error last formatted by the dialog (the problem report reads it);
    // the text is the description as raised.
    static int32_t LastErrorNumber();
    static QString LastErrorSource();
    static QString LastErrorText();
    // True while a critical error box is open.
    static bool ProblemReportMode();
};

}  // namespace qel
