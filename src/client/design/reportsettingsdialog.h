// The report's own settings in the designer: the page (paper, orientation,
// margins), the groups' key formulas and options (groups come and go by the
// Insert menu, which also makes and removes their bands), the parameters
// (name, prompt, type, default and a look-up of a table's values) and the
// record selection. Group keys and the selection are checked by the engine's
// parsers as they are typed, each fault shown with its place below its page;
// OK refuses while one is left, and a parameter without a proper name.
#pragma once

#include "client/design/designchecks.h"

#include <QtWidgets/QDialog>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

namespace qel::design {

class ReportSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The selection's check (empty: the selection is not checked, as when
    // no database tells the fields).
    using SelectionCheck = std::function<FormulaCheck(const QString& selection,
                                                      const std::vector<rep::ReportParameter>& parameters)>;

    ReportSettingsDialog(const rep::ReportDefinition& definition, SelectionCheck check, const QString& reportName,
                         QWidget* parent = nullptr);

    // The definition with the dialog's page, groups, parameters and selection.
    rep::ReportDefinition edited() const;

    QTabWidget* pages() const { return m_tabs; }
    QComboBox* paperBox() const { return m_paper; }
    QComboBox* orientationBox() const { return m_orientation; }
    QDoubleSpinBox* marginBox(int side) const { return m_margins[side]; }   // left, top, right, bottom
    QTableWidget* groupTable() const { return m_groups; }
    QTableWidget* parameterTable() const { return m_parameters; }
    QPlainTextEdit* selectionBox() const { return m_selection; }
    QLabel* groupError() const { return m_groupError; }
    QLabel* parameterError() const { return m_parameterError; }
    QLabel* selectionError() const { return m_selectionError; }

    void accept() override;

    // The columns of the parameters' table.
    enum ParameterColumn { Name, Prompt, Type, Default, LookupTable, LookupValue, LookupShown, LookupFilter, Columns };

private:
    QWidget* pageTab();
    QWidget* groupsTab();
    QWidget* parametersTab();
    QWidget* selectionTab();
    void addParameterRow(const rep::ReportParameter& p);
    std::vector<rep::ReportParameter> parametersShown() const;
    // Each check shows its fault (empty when none) and answers it.
    QString checkGroups();
    QString checkParameters();
    QString checkSelectionText();

    rep::ReportDefinition m_definition;
    SelectionCheck m_check;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    QDoubleSpinBox* m_margins[4] = {};
    QTableWidget* m_groups = nullptr;
    QTableWidget* m_parameters = nullptr;
    QPlainTextEdit* m_selection = nullptr;
    QLabel* m_groupError = nullptr;
    QLabel* m_parameterError = nullptr;
    QLabel* m_selectionError = nullptr;
};

}  // namespace qel::design
