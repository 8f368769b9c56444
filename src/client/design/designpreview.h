// The designer's preview: the unsaved definition run by the engine over one
// record of the report's type (the last one the user may read), shown in the
// engine's viewer, so a layout is seen with real data before it is saved.
#pragma once

#include "components/report/definition.h"
#include "components/report/display_list.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace qel::ds {
class QELConnect;
}

namespace qel::report {
class ReportViewer;
}

namespace qel::design {

namespace rep = qel::report;

// The pages of a definition; throws what the engine throws.
using PreviewRun = std::function<std::shared_ptr<rep::ReportDocument>(const rep::ReportDefinition&)>;

// The run on a connection, over the last record of the definition's type
// (its highest ID among the rows the user may read; none: every record).
PreviewRun connectionPreview(std::shared_ptr<ds::QELConnect> connection);

// A window of the viewer over pages.
class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(std::shared_ptr<const rep::ReportDocument> document, const QString& title, QWidget* parent);
    rep::ReportViewer* viewer() const { return m_viewer; }

private:
    rep::ReportViewer* m_viewer = nullptr;
};

}  // namespace qel::design
