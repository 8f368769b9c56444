// The advanced search dialog (frmAdvSearch): finds one record of a register
// by up to three criteria (a field, how it matches, a text), optionally in
// one group of the register and up to a number of rows, shows the hits and
// lets the user choose one; the caller then reads the chosen record's ID.
//
// Simple mode shows one criterion row; detailed mode three, joined by "and"
// or "or", and the group row. The program keeps one dialog
// (advSearchDialog()): closing only hides it, so texts, choices, the mode
// and the field list stay for the next use; each showing starts cancelled.
// The condition and the statement are AdvSearchQuery's; without a caller's
// filter the statement goes to the data server whole, with one the filter
// narrows the register's own rows. The controls are AdvSearchControls', the
// external article sources AdvSearchSources'. The place and the simple-mode size are
// kept in the user settings "ASLeft", "ASTop", "ASWidth", "ASHeight" (twips).
#pragma once

#include "client/search/advsearchcontrols.h"
#include "client/search/advsearchquery.h"
#include "client/search/advsearchsources.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

namespace qel::grid {
struct AdvancedSearchRequest;
struct AdvancedSearchAnswer;
}  // namespace qel::grid

namespace qel::search {

class AdvSearchDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int CriterionRows = AdvSearchControls::CriterionRows;
    static constexpr const char* DefaultRecordsMax = "50";

    explicit AdvSearchDialog(QWidget* parent = nullptr);
    ~AdvSearchDialog() override;

    // What the caller reads afterwards.
    bool Canceled() const { return m_canceled; }
    // The chosen record's ID (0 without a result); puts the result on the
    // hits' current row.
    int32_t ID();
    // The group chosen in the group row (0: none, the blank entry, or the row not shown).
    int32_t IDGroup() const;
    // The group selected in the group list, whether the row is shown or not (0: none).
    int32_t chosenGroup() const;

    // What the caller sets.
    void setFilter(const QString& filter);
    QString Filter() const { return m_filter; }
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString& name);
    QString FieldsList() const { return m_fieldsList; }
    void setFieldsList(const QString& list);
    ds::CachePtr DataOB() const { return m_data; }
    void setDataOB(const ds::CachePtr& data);
    // Fills the group list from the groups' rows ("Code", "ID") and selects
    // the group of the ID (none: the blank entry).
    void SetGroupOB(const ds::CachePtr& groups, int32_t groupId);
    bool ShowSimple() const { return m_showSimple; }
    void setShowSimple(bool on);
    bool ShowDetailed() const { return m_showDetailed; }
    void setShowDetailed(bool on);
    bool ShowGroup() const { return m_showGroup; }
    void setShowGroup(bool on);
    // The register chooser: "<QEL>" (the searched type itself) and the
    // external article sources the plug-in manager offers for the type; it
    // shows when sources are offered (and the group row shows).
    bool ShowRegs() const { return m_showRegs; }
    void setShowRegs(bool on);
    // Choosing in the register chooser: 0 (or none) the own register, else
    // that source; a source that cannot be read falls back to the own.
    void chooseRegister(int index);
    // A source is chosen: fields, search and Select are the source's.
    bool ExternalMode() const { return m_sources.active(); }
    // Typed text the caller hands on: the first row's text.
    void setSearchString(const QString& text);
    // Lets go of the rows searched, the groups and the result (texts, choices
    // and the mode stay).
    void release();

    // The search button: builds the condition and shows the hits.
    void search();
    // The condition of the last search, and whether it was the joined form.
    QString searchCondition() const { return m_searchCondition; }
    bool groupJoin() const { return m_groupJoin; }
    // The statement of the last search without a caller's filter.
    QString lastStatement() const { return m_lastStatement; }
    // How many pixels detailed mode (and the group row) adds to the height.
    int detailedExtra() const;

    QLineEdit* searchText(int row) const { return m_ui.rows[row].text; }
    QComboBox* fieldList(int row) const { return m_ui.rows[row].field; }
    QComboBox* conditionList(int row) const { return m_ui.rows[row].condition; }
    QComboBox* connectorList(int row) const { return m_ui.rows[row].connector; }
    QComboBox* groupList() const { return m_ui.group; }
    QComboBox* registerList() const { return m_ui.registers; }
    QLineEdit* recordsText() const { return m_ui.records; }
    QPushButton* searchButton() const { return m_ui.search; }
    QPushButton* selectButton() const { return m_ui.select; }
    QPushButton* cancelButton() const { return m_ui.cancel; }
    QPushButton* modeButton() const { return m_ui.mode; }
    HitsView* hits() const { return m_ui.hits; }

    void accept() override;   // Select
    void reject() override;   // Cancel, Ctrl+F4, Esc, the close box
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // A title or font the window is too narrow for widens it.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the controls start: the rows' checks, the buttons, the register chooser, the hits' choice.
    void connectControls();
    void loadFieldLists();
    void rebuildColumns();
    void applyVisibility();
    void applyMinimumSize();
    void fieldsEnable();
    void loadOwnFields();
    bool loadSourceFields(const QString& name);
    void searchSource();
    void showResult(const ds::CachePtr& result);
    void emptyHits();
    AdvSearch collectSearch(int top) const;
    QString displayName(const QString& field) const;

    QELBug m_bug;
    AdvSearchControls m_ui;
    bool m_canceled = true;
    QString m_filter;
    QString m_fieldName;
    QString m_fieldsList;
    ds::CachePtr m_data;
    ds::CachePtr m_groups;
    ds::CachePtr m_result;        // the hits (a statement's rows, or the filtered register)
    ds::CachePtr m_filterBase;    // the register's own rows a caller's filter narrows
    QString m_resultType;         // the type the result was searched in
    QString m_searchCondition;
    QString m_lastStatement;
    bool m_groupJoin = false;
    bool m_showSimple = false;
    bool m_showDetailed = false;
    bool m_showGroup = false;
    bool m_showRegs = false;
    // The external mode: the sources of the type and the chosen one; the
    // caller's fields to go back to.
    AdvSearchSources m_sources;
    QString m_callerFieldName;
    QString m_callerFieldsList;
};

// The program's one advanced search dialog (UIGlobal.GetAdvSearchForm):
// made on first use (over the main window) and kept.
AdvSearchDialog& advSearchDialog();
// Unloads the kept dialog (the main window's unload, tests).
void releaseAdvSearchDialog();

// The grid's look-up through the kept dialog: the request's settings in the
// order the dialog expects them, shown modally, the answer read back.
grid::AdvancedSearchAnswer runAdvancedSearch(const grid::AdvancedSearchRequest& request);

}  // namespace qel::search
