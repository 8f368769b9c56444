// The problem report (UIGlobal.ShowProblemReport, UIGlobal.ReportLastError
// and the four texts it carries): gathers the error, the user, the version,
// the last actions, the call stack with the history of the last calls, the
// open windows, the system and the database with its error log, and hands
// them to the problem reporter "QELProblem.QELBugReport", which shows the
// user what the report holds before he saves it.
//
// Secrets never reach the reporter: every text is masked (values of names
// like "Password" or "PWD", passwords in addresses, and every secret the
// program remembered through rememberSecret, such as the password typed at
// logon or read from a connection file).
//
// The windows and the databases are not the run-time services' own: the
// shell and the data layer describe them through ProblemReport::sources().
#pragma once

#include "shared/errordialog.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

// One open window of the client, in the program's window list order.
struct OpenFormInfo {
    const void* id = nullptr;      // tells windows apart
    const void* owner = nullptr;   // a data window's owner form (its form cache's owner); nullptr: none
    QString typeName;              // "MDI_Doc", "frmFind", ...
    QString caption;
    bool active = false;           // the main window's active child
    bool visible = true;
    bool isDocument = false;       // has a document object
    QString filter;                // of its data object's record cache (document windows)
    QString order;
};

// Describes the client's open windows; the shell implements it.
class OpenFormsProvider {
public:
    virtual ~OpenFormsProvider();
    virtual std::vector<OpenFormInfo> openForms() const = 0;
};

// The first logged-on database, as the data layer describes it.
struct ReportDatabase {
    ErrorLogTarget target;   // display name, kind, connection file, database file
    bool isMSDE = false;     // the server function "IsMSDE" answered True (not shown: the kind names the engine)
};

// What the report reads from the layers above the run-time services. Each
// may be left empty; see the defaults.
struct ReportSources {
    // Default: no open windows.
    std::shared_ptr<OpenFormsProvider> openForms;
    // Default: no database logged on.
    std::function<std::optional<ReportDatabase>()> firstDatabase;
    // The logged-on user; default: the settings' current section.
    std::function<QString()> userName;
    // UIGlobal.VersionText; default: "6.<minor>.<revision> (<build date>)".
    std::function<QString()> versionText;
    // UIGlobal.MessageName for a document-message number; default: the number.
    std::function<QString(const QString& number)> messageName;
    // QELStatus.WaitMsg with a text and the wait pointer; default: nothing.
    std::function<void(const QString& text)> waitMessage;
};

class ProblemReport {
public:
    static constexpr const char* ReporterProgId = "QELProblem.QELBugReport";
    // Report types (pType).
    static constexpr int32_t ErrorReport = 0;
    static constexpr int32_t UserReport = 1;
    static constexpr int32_t CriticalReport = 2;
    // Default counts of the texts.
    static constexpr int DefaultActions = 40;
    static constexpr int DefaultCalls = 20;
    static constexpr int DefaultHistory = 25;
    static constexpr int MaxOpenForms = 201;

    static ReportSources& sources();

    // UIGlobal.ShowProblemReport: fills and shows the reporter. True when it
    // was shown; False when it cannot be created (no message) or in silent
    // mode, where no window may appear.
    static bool ShowProblemReport(int32_t type, int32_t number, const QString& source, const QString& text);
    // UIGlobal.ReportLastError: the report of the error the error dialog
    // showed last (the message box's report button).
    static void ReportLastError();

    // At start-up: when the previous run ended with a crash, tells the user
    // once and, when he agrees, shows the report with the crash record.
    // True when the report was shown.
    static bool OfferLastRunCrashReport(const QString& crashFolder = QString());

    // The four texts; n is the number of entries, 0 (or less) the default.
    static QString ActionsText(int n = 0);
    static QString CallStackText(int n = 0);
    static QString HistoryText(int n = 0);
    static QString OpenFormsText();

    static QString VersionText();
    // The report's name of a database kind: 1 "SQLite", 2 "PostgreSQL".
    static QString DatabaseKindName(int dbKind);

    // Secrets the report must never show (typed passwords, connection-file
    // passwords). Secrets shorter than 4 characters are masked only where
    // they stand as a word of their own. The same store and masking as
    // qel::rememberSecret / qel::hideSecrets (platform/secrets.h), which the
    // error logs use too.
    static void rememberSecret(const QString& secret);
    static void forgetSecrets();
    static QString maskSecrets(const QString& text);

private:
    static bool showReport(int32_t type, int32_t number, const QString& source, const QString& text,
                           const QString& crashLog);
};

}  // namespace qel
