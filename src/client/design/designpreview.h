// The designer's preview: the unsaved definition run by the engine over one
// record of the report's type (the last one the user may read, or one the
// user picks from a list of them), shown in the engine's viewer, so a layout
// is seen with real data before it is saved.
#pragma once

#include "components/report/definition.h"
#include "components/report/display_list.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class QListWidget;

namespace qel::ds {
class QELConnect;
}

namespace qel::report {
class ReportViewer;
}

namespace qel::design {

namespace rep = qel::report;

// The pages of a definition over one record (0: the last one); throws what
// the engine throws.
using PreviewRun = std::function<std::shared_ptr<rep::ReportDocument>(const rep::ReportDefinition&, int32_t record)>;

// The run on a connection, over the record or else the last record of the
// definition's type (its highest ID among the rows the user may read; none:
// every record).
PreviewRun connectionPreview(std::shared_ptr<ds::QELConnect> connection);

// A record the preview may show: its ID and what names it to a user.
struct PreviewRecord {
    int32_t id = 0;
    QString text;
};
// The records of a type the user may read, the newest first (at most
// kMaxPreviewRecords); throws what the connection throws.
using RecordList = std::function<std::vector<PreviewRecord>(const QString& type)>;
constexpr int kMaxPreviewRecords = 500;
// The list on a connection: the ID and the type's number, code or name.
RecordList connectionRecords(std::shared_ptr<ds::QELConnect> connection);

// The choice of the record to preview: a list, the first one current; a
// double click or OK takes it.
class RecordPickerDialog : public QDialog {
    Q_OBJECT
public:
    RecordPickerDialog(const std::vector<PreviewRecord>& records, const QString& title, QWidget* parent);
    QListWidget* list() const { return m_list; }
    // The chosen record's ID (0: none).
    int32_t chosen() const;

private:
    QListWidget* m_list = nullptr;
};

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
