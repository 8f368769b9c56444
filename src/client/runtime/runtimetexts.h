// Ids of the run-time services' own texts (the problem-report window and its
// labels, the notice after a crash, the language dialog): rows of the
// client's further texts, looked up in the current language with English
// fallback and "%1" substitution.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {

enum class RuntimeTextId {
    ReportCaption = 1028,
    ReportIntro = 1029,
    ReportDescriptionLabel = 1030,
    ReportSave = 1031,
    ReportClose = 1032,
    ReportSaved = 1033,        // %1 = file
    ReportSaveFailed = 1034,   // %1 = file
    LastRunCrashed = 1035,     // %1 = the crash's name
    // Labels of the report text (ReportCaption is its first line).
    ReportCreated = 1036,
    ReportKind = 1037,
    ReportKindError = 1038,
    ReportKindUser = 1039,
    ReportKindCritical = 1040,
    ReportUser = 1041,
    ReportVersion = 1042,
    ReportProcessId = 1043,
    ReportDatabase = 1044,
    ReportError = 1045,
    ReportSource = 1046,
    ReportErrorText = 1047,
    ReportDescription = 1048,
    ReportActions = 1049,
    ReportCallStack = 1050,
    ReportHistory = 1051,      // the history part of the call stack
    ReportOpenWindows = 1052,
    ReportSystem = 1053,
    ReportCrashRecord = 1054,
    ReportErrorLog = 1055,     // %1 = the log file
    // Lines of the system part of the report.
    SystemOperatingSystem = 1056,
    SystemKernel = 1057,
    SystemArchitecture = 1058,
    SystemDisplay = 1059,
    // The language dialog's line above the list.
    LanguageInstruction = 1060,
};

QString RuntimeText(RuntimeTextId id, const QStringList& args = QStringList());

}  // namespace qel
