// ListChooser ("QELFormProperties"): the one-list chooser, a small modal
// dialog with one drop-down list, OK and Cancel. PropertiesType chooses what
// the list holds (chooser::Reports .. chooser::DefaultDataNew below); the
// caller sets the properties, shows the dialog (showListChooser) and reads
// Result and the chosen entry afterwards. The list is filled when the dialog
// is shown; OK, Cancel, Ctrl+F4 and the close box only hide it, so the
// caller can still read it.
//
// Outputs: DefaultReport, DefaultFilter, DefaultData and DataOrder all read
// the list's current text once the list is filled (before, what was set);
// DefaultReportID (reports) and DefaultTemplateID (default-data sets) the
// selected entry's id. A C++ caller may give the entries itself (setEntries):
// the list then holds those, sorted, and DefaultData reads the choice.
#pragma once

#include "client/output/reportchoice.h"
#include "shared/answerdialog.h"
#include "shared/qelbug.h"

#include <QtCore/QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace qel::output {

namespace chooser {
constexpr int32_t Reports = 0;          // the reports of the type (Change Report)
constexpr int32_t Filters = 1;          // saved filters
constexpr int32_t DefaultData = 2;      // default-data sets
constexpr int32_t Orders = 3;           // saved orders
constexpr int32_t ReportNames = 4;      // the names of the type's reports
constexpr int32_t DefaultDataNew = 5;   // default-data sets and the ways of copying the current record
}  // namespace chooser

class ListChooser : public AnswerDialog {
    Q_OBJECT
public:
    explicit ListChooser(QWidget* parent = nullptr);
    ~ListChooser() override;

    void setQELType(const QString& type) { m_request.type = type; }
    void setserverID(int16_t id) { m_request.serverID = id; }
    QString SubType() const { return m_request.subType; }
    void setSubType(const QString& subType) { m_request.subType = subType; }
    void setPropertiesType(int32_t mode) { m_mode = mode; }
    QString DefaultReport() const { return output(m_request.reportName); }
    void setDefaultReport(const QString& name) { m_request.reportName = name; }
    int32_t DefaultReportID() const { return m_request.reportId; }
    void setDefaultReportID(int32_t id) { m_request.reportId = id; }
    QString DefaultReportIDs() const { return m_request.reportIds; }
    void setDefaultReportIDs(const QString& ids) { m_request.reportIds = ids; }
    void setIDBQStatement(int32_t id) { m_request.bqStatement = id; }
    void setIDWQStatement(int32_t id) { m_request.wqStatement = id; }
    QString DefaultFilter() const { return output(m_defaultFilter); }
    void setDefaultFilter(const QString& name) { m_defaultFilter = name; }
    QString DefaultData() const { return output(m_defaultData); }
    void setDefaultData(const QString& name) { m_defaultData = name; }
    int32_t DefaultTemplateID() const { return m_defaultTemplateId; }
    void setDefaultTemplateID(int32_t id) { m_defaultTemplateId = id; }
    QString DataOrder() const { return output(m_dataOrder); }
    void setDataOrder(const QString& name) { m_dataOrder = name; }
    bool Removing() const { return m_removing; }
    void setRemoving(bool on) { m_removing = on; }

    // The entries to offer instead of the mode's (sorted like them).
    void setEntries(const QStringList& entries) { m_given = entries; }

    QComboBox* list() const { return m_list; }

    // OK and Cancel give the print commands back as the dialog closes.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString output(const QString& given) const;
    void fill();
    void fillReports();
    // Names read (nothing: no session, the list stays empty), an empty
    // entry first when asked, the one matching preselect chosen, else the
    // first name.
    void fillNames(const std::optional<QStringList>& read, const QString& preselect, bool blankFirst);
    void fillDefaultData();
    void fillGiven();
    // Puts the entries (text, id) into the list in sorted order, none selected.
    void putEntries(const std::vector<std::pair<QString, int32_t>>& entries);
    // Selects the first entry bearing the text (nothing when none does).
    void select(const QString& text);
    // Selects the first entry, then DefaultData's when listed.
    void selectDefaultData();
    void selected(int index);
    void closed();

    QELBug m_bug;
    QComboBox* m_list = nullptr;
    ReportChoiceRequest m_request;
    int32_t m_mode = chooser::Reports;
    QString m_defaultFilter;
    QString m_defaultData;
    int32_t m_defaultTemplateId = 0;
    QString m_dataOrder;
    bool m_removing = false;
    bool m_filled = false;
    bool m_commandsHeld = false;
    std::optional<QStringList> m_given;
};

// The default-data choice of the data windows (their defaultDataUi().choose):
// the entries in the chooser under the title; the chosen entry, nullopt when
// cancelled, nothing chosen or nothing to choose from.
std::optional<QString> chooseEntry(const QString& title, const QStringList& entries);

}  // namespace qel::output
