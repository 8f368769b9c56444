// Where report definitions live on disk while the client works with them:
// a private folder (owner only) per report manager, file names cleaned of
// anything a path could take for a folder or a device, and the report error
// log in the user's data folder, never beside a database.
#pragma once

#include <QtCore/QString>

#include <memory>

class QTemporaryDir;

namespace qel::output {

// The extension of working and exported report definitions.
inline constexpr const char* ReportFileSuffix = ".qelreport";

// A report name made a file name: letters, digits, blanks, "-", "_" and "."
// stay, every other character (separators, "?", control characters) becomes
// "_"; leading dots go, so a name never hides the file or climbs a folder. An
// empty result is "report".
QString cleanReportFileName(const QString& name);

// The private folder of one manager: made on first use under the system's
// temporary folder with the rights of its owner only (0700), removed with
// everything in it when the object ends.
class ReportFolder {
public:
    ReportFolder();
    ~ReportFolder();
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;

    // The folder's path; empty when it cannot be made.
    QString path();
    // A new file of the folder for the name: name.qelreport, or
    // name(1).qelreport, name(2)... while a report holds the name (files
    // live as long as their reports, so one never takes another's file).
    QString freeFile(const QString& name, const QString& tail = QString());

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The report error log of a session: the user's data folder, a sub-folder
// of its own, the session's display name cleaned.
QString reportErrorLogPath(const QString& sessionName);

}  // namespace qel::output
