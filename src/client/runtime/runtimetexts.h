// Texts of the run-time services that the program's text table does not
// hold (the problem-report window and the notice after a crash), in the four
// languages of the user interface. Looked up in the current language of the
// text table with English fallback and "%1" substitution.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {

enum class RuntimeTextId {
    ReportCaption,
    ReportIntro,
    ReportDescriptionLabel,
    ReportSave,
    ReportClose,
    ReportSaved,        // %1 = file
    ReportSaveFailed,   // %1 = file
    LastRunCrashed,     // %1 = the crash's name
};

QString RuntimeText(RuntimeTextId id, const QStringList& args = QStringList());

}  // namespace qel
