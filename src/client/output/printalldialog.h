// PrintAllDialog ("QELPrintAll"): the report selection of a document's print
// operation. The user picks one report of the data type (the report rules of
// reportchoice.h) and what to print: the current record, the selected
// records or all records. The caller sets the properties, calls Load (or
// shows the dialog, which loads it once), shows it (showPrintAll) and, when
// Result is true, reads DefaultReport, DefaultReportID and SelectionType.
// OK, Cancel, Ctrl+F4 and the close box only hide the dialog.
#pragma once

#include "client/output/reportchoice.h"
#include "shared/answerdialog.h"
#include "shared/qelbug.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace qel::output {

// SelectionType: what the print covers.
namespace selection {
constexpr int16_t Current = 1;
constexpr int16_t Selected = 2;
constexpr int16_t Filter = 3;   // offered by no caller: always hidden
constexpr int16_t All = 4;
}  // namespace selection

// Availables: the bits that offer each choice.
namespace available {
constexpr int16_t All = 1;
constexpr int16_t Selected = 4;
constexpr int16_t Current = 8;
}  // namespace available

class PrintAllDialog : public AnswerDialog {
    Q_OBJECT
public:
    explicit PrintAllDialog(QWidget* parent = nullptr);
    ~PrintAllDialog() override;

    QString QELType() const { return m_request.type; }
    void setQELType(const QString& type) { m_request.type = type; }
    QString SubType() const { return m_request.subType; }
    void setSubType(const QString& subType) { m_request.subType = subType; }
    int16_t serverID() const { return m_request.serverID; }
    void setserverID(int16_t id) { m_request.serverID = id; }
    // The selected entry's report ID once loaded (0 when none is selected).
    int32_t DefaultReportID() const;
    void setDefaultReportID(int32_t id) { m_request.reportId = id; }
    // The list's text once loaded.
    QString DefaultReport() const;
    void setDefaultReport(const QString& name) { m_request.reportName = name; }
    QString DefaultReportIDs() const { return m_request.reportIds; }
    void setDefaultReportIDs(const QString& ids) { m_request.reportIds = ids; }
    int32_t IDBQStatement() const { return m_request.bqStatement; }
    void setIDBQStatement(int32_t id) { m_request.bqStatement = id; }
    int32_t IDWQStatement() const { return m_request.wqStatement; }
    void setIDWQStatement(int32_t id) { m_request.wqStatement = id; }
    int16_t Availables() const { return m_availables; }
    void setAvailables(int16_t bits) { m_availables = bits; }
    // The choice that is on (the one set when none is).
    int16_t SelectionType() const;
    void setSelectionType(int16_t type) { m_selectionType = type; }
    // Kept for the caller; the dialog does not use them.
    QString DefaultFilter() const { return m_defaultFilter; }
    void setDefaultFilter(const QString& filter) { m_defaultFilter = filter; }
    QString SelectionFormula() const { return m_selectionFormula; }
    void setSelectionFormula(const QString& formula) { m_selectionFormula = formula; }
    QString SQLSelectFormula;

    // Form_Load: captions, the report list and the choices from the properties.
    void Load();

    QComboBox* reportList() const { return m_reports; }
    QRadioButton* option(int16_t selectionType) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillReports();
    void turnOn(QRadioButton* option);
    void filterChosen();

    QELBug m_bug;
    QComboBox* m_reports = nullptr;
    QLabel* m_label = nullptr;
    QGroupBox* m_frame = nullptr;
    QRadioButton* m_current = nullptr;
    QRadioButton* m_selected = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_filter = nullptr;
    QComboBox* m_filters = nullptr;
    ReportChoiceRequest m_request;
    int16_t m_availables = 0;
    int16_t m_selectionType = 0;
    QString m_defaultFilter;
    QString m_selectionFormula;
    bool m_loaded = false;
};

}  // namespace qel::output
