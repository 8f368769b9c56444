// A report of a document or a list and the document's list of them
// (QELReport, QELReports). The manager (reportmanager.h) fills a report from
// its GRReport row and writes its definition to the manager's private
// folder; the report then runs through the report engine on the session's
// connection, under the user's rights: the caller's selection (a formula,
// an IN text, or the selected rows as IDs) and parameters, printed on a
// printer or written to PDF by the engine's painter. A print writes the
// print log only after it succeeded.
#pragma once

#include "components/report/display_list.h"
#include "components/report/report_painter.h"
#include "components/report/selection.h"
#include "platform/object.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace qel {
class QELDataGlobals;
}

namespace qel::output {

class QELCRyManager;
class QELReports;

// One look-up choice of a parameter: the value and the text shown.
struct LookupChoice {
    Variant value;
    Variant text;
};

// A report's stored name in the user's current language, as the texts of its
// definition spell it; as stored when they do not (or the definition does
// not read: its run tells why).
QString nameInLanguage(const QByteArray& definition, const QString& name);

class QELReport : public Object {
public:
    ~QELReport() override;
    const MemberTable* memberTable() const override;

    // Set by the list.
    int32_t ID = 0;
    QString Key;      // ID + "_"
    int32_t Index = 0;
    // Filled by the manager from the report's row: its name as stored and as
    // shown (in the language of the user when it was prepared, cleaned for a
    // file's name).
    QString Name;
    QString DispName;
    QString FileName;          // the definition in the manager's folder
    bool ignoreSelection = false;   // report type "IS": every selection is ignored
    int32_t IDQELScript = 0;
    int32_t DefaultCopies = 1;
    QString DefaultPrinter;
    int32_t DefaultPaperSize = 0;
    bool ReadOnly = false;     // a system report ("QEL..." index)
    // Told by the operations.
    bool ErrorOccured = false;
    bool UnloadRequest = false;

    QELReports* list() const { return m_list; }
    void setList(QELReports* list) { m_list = list; }

    bool Selected() const { return m_selected; }
    void setSelected(bool selected);
    bool Default() const { return m_default; }
    void setDefault(bool isDefault);

    // The caller's selection: a formula ("{SDInvoice.ID}=5") or an IN text.
    // A report that ignores selections keeps its old one.
    const QString& Selection() const { return m_selection; }
    void setSelection(const QString& selection);
    // Only these records (the selected rows); nullopt: no ID list.
    void setSelectionIds(std::optional<std::vector<int32_t>> ids);
    const std::optional<std::vector<int32_t>>& SelectionIds() const { return m_ids; }
    // The scripts' added condition ("SelectionCriteria").
    const QString& SpecialSelection() const { return m_special; }

    // The parameters by name: "SelectionCriteria" becomes the special
    // selection (none when absent), a numeric "TopNGroups" the group limit;
    // the others go to the report's parameters.
    void setReportParameters(const QList<QPair<QString, Variant>>& parameters);
    const report::ParameterValues& ReportParameters() const { return m_parameters; }
    int32_t TopNGroups() const { return m_topN; }
    void setTopNGroups(int32_t n) { m_topN = std::max<int32_t>(0, n); }

    // The laid-out pages of the report for the selection and parameters;
    // throws the engine's error.
    std::shared_ptr<report::ReportDocument> document();

    // Prints on the printer as it is set up; true when printed. A failure
    // sets ErrorOccured, logs it and tells text 796; a success writes the
    // print log.
    bool PrintOut(QPrinter& printer, const report::PrintOptions& options);
    // Writes a PDF file; true when written. A failure sets ErrorOccured,
    // logs it and, when asked, tells text 798.
    bool SaveAsPDF(const QString& path, bool showErrorBox);
    // Shows the report in a preview window (through previewHook()).
    void PreView(int copies);

    // The records whose print is logged and the form that prints them; no
    // IDs: nothing is logged.
    void PrepareLog(std::vector<int32_t> ids, const QString& formName);
    void ExecuteLog();

    // Appends an entry to the session's report error log.
    void LogError(const QString& message, int32_t code);

    // The choices of a look-up parameter: table, fields and filter checked
    // (names of the session's types and columns only; the filter a condition
    // the server translates) and read under the user's rights. A prompt that
    // fails tells text 800 with its parts and answers nothing.
    std::vector<LookupChoice> lookupChoices(const QString& parameterName);

    // Takes over a definition edited in the designer: it must be readable;
    // when its selection differs from the report's, text 788 is told and the
    // report's own selection is kept. True when the report's file holds it.
    bool ReplaceEdited(const QString& editedFile);
    // After a stored edit: a preview open before it opens again.
    void AfterEdit();
    // Closes the report's previews (previewCloseHook()); false when one
    // refused to close.
    bool CloseReport();
    // A preview of the report closed: the user's close ends the reopening
    // after an edit; CloseReport's does not.
    void Preview_Unloaded();
    // The report's name in the user's current language (its definition's
    // texts), else as stored.
    QString shownName() const;

private:
    QELDataGlobals* session() const;

    QELReports* m_list = nullptr;
    bool m_selected = false;
    bool m_default = false;
    bool m_previewed = false;
    bool m_closingPreviews = false;
    QString m_selection;
    QString m_special;
    std::optional<std::vector<int32_t>> m_ids;
    report::ParameterValues m_parameters;
    int32_t m_topN = 0;
    std::vector<int32_t> m_logIds;
    QString m_logForm;
    bool m_logging = false;
};

using ReportPtr = std::shared_ptr<QELReport>;

class QELReports : public Object {
public:
    ~QELReports() override;
    const MemberTable* memberTable() const override;
    std::vector<Variant> enumerate() override;

    void setManager(std::shared_ptr<QELCRyManager> manager) { m_manager = std::move(manager); }
    const std::shared_ptr<QELCRyManager>& Manager() const { return m_manager; }
    QString QELType;
    QString QELTypeLocalized;
    // The type's name in the user's current language (QELTypeLocalized as
    // it is now).
    QString localizedType() const;

    // Adds the report (key ID + "_") and lets the manager prepare it; the
    // report when prepared, else nullptr (the item stays in the list).
    ReportPtr Add(int32_t id);
    // Adds an entry without preparing it (the reports of a shortcut).
    ReportPtr addEntry(int32_t id, const QString& name);
    // The item of the ID; throws qel::Error 5 when there is none.
    ReportPtr Item(int32_t id) const;
    bool Exists(int32_t id) const;
    int32_t Count() const { return int32_t(m_items.size()); }
    const std::vector<ReportPtr>& items() const { return m_items; }
    // Removes the item; throws qel::Error 5 when there is none.
    void Remove(int32_t id);
    // Closes the previews of the items and empties the list.
    void Clear();
    ReportPtr SelectedItem() const;
    ReportPtr DefaultItem() const;
    void setSelectedItem(const ReportPtr& report);
    void setDefaultItem(const ReportPtr& report);
    // An item's Selected or Default changed: the others lose theirs.
    void Notify(int32_t index, const QString& what);
    // Shows the report in the list's preview window (previewHook()).
    void PreView(const ReportPtr& report);

private:
    std::shared_ptr<QELCRyManager> m_manager;
    std::vector<ReportPtr> m_items;
    bool m_notifying = false;
};

// The preview window of a report (report, copies); empty: no preview. The
// preview window puts itself here.
std::function<void(const ReportPtr& report, int copies)>& previewHook();
// Closes the previews of a report; false when one refused. Empty: no
// previews to close. The preview window puts itself here.
std::function<bool(const QELReport& report)>& previewCloseHook();

}  // namespace qel::output
