// The crash handler: a fault of the process (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT) is written to the crash log "GPFlog.txt" in the user's data folder
// and the process then ends with the signal's default action (so a core dump
// is still made where the system makes them).
//
// A fault cannot be turned back into an error of the running procedure: after
// a fault the process state is unknown, and the handler may call only
// async-signal-safe functions. So everything the handler needs (the log path,
// the program and computer names, the offset of local time) is prepared when
// the handler is installed, and the handler writes with write() alone: the
// log line, the program's call stack, a backtrace and the list of loaded
// modules read from /proc/self/maps. Beside the log it leaves a small marker
// file; at the next start TakeLastRunCrash finds the marker, removes it and
// returns the record, so that the user is told once and can send a report.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qel {

// One file with code mapped into the process (the program or a library):
// its path, the lowest address of its mappings and the size up to the end of
// the highest.
struct ModuleEntry {
    QString Name;
    quint64 BAddr = 0;
    quint64 Size = 0;
};

// What the previous run's crash left behind.
struct CrashRecord {
    int signal = 0;
    int code = 0;          // si_code of the signal
    QString description;   // the exception name
    QString source;        // the module the fault happened in
    QString text;          // the record as written to the crash log
};

class QELErrorHandler {
public:
    static constexpr const char* LogFileName = "GPFlog.txt";
    static constexpr const char* MarkerFileName = "GPFlog.pending";

    // Installs the handlers; a second call installs anew. The crash log goes
    // to folder, by default the per-user data folder (created when missing).
    // False when the folder cannot be created or its path is too long.
    static bool InstallCrashHandler(const QString& folder = QString());
    // Puts the handlers back that were there before the installation.
    static void RemoveCrashHandler();
    static bool CrashHandlerInstalled();
    // The crash log's path; empty before the first installation.
    static QString GPFLogPath();

    // Appends one line to the crash log: the first 9 characters of the
    // program's name, "[dd.mm HH:MM:SS]", "(computer) " or a blank, the
    // message. A conditional line is written only while the crash-log switch
    // is on (off at start).
    static void WriteGPFLog(const QString& message, bool conditional);
    static void setCrashLogSwitch(bool on);
    // The line's beginning for a time (the program and computer names as
    // prepared by the installation).
    static QString logLinePrefix(const QDateTime& time);

    // The exception name of a fault ("Access violation", "Integer Divide By
    // Zero", ...) by signal and code; "" when none fits.
    static QString ExceptionName(int signal, int code, bool nearStackPointer = false);

    // The files mapped into this process, in address order.
    static std::vector<ModuleEntry> GetModuleList();
    // The module whose range holds the address; "" when none.
    static QString moduleOfAddress(quint64 address);

    // The operating system's name, a blank and "(build <kernel version>)".
    static QString OSVersionText();
    // System information for problem reports: read once, labelled in the
    // current language.
    static QString HWInfo();

    // The crash the previous run left in folder (default: the data folder),
    // taken once: the marker is removed.
    static std::optional<CrashRecord> TakeLastRunCrash(const QString& folder = QString());

    // The per-user data folder.
    static QString dataFolder();
};

}  // namespace qel
