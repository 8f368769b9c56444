// Ids of the run-time services' own texts (the problem-report window and the
// notice after a crash): rows of the client's further texts, looked up in
// the current language with English fallback and "%1" substitution.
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
};

QString RuntimeText(RuntimeTextId id, const QStringList& args = QStringList());

}  // namespace qel
