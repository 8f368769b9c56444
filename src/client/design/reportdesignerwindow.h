// The report designer's window: a top-level window per report, titled with
// its name, over the working file the edit cycle gave it. The field tree on
// the left, the canvas in the middle, the properties on the right; menus
// for saving, undo and redo, the clipboard, arranging, zoom and inserting
// elements, bands and groups. Save writes only that file, and refuses a
// definition whose formulas do not parse or that would not read back; Close
// with unsaved changes asks Yes (save), No (drop them) or Cancel. Print
// Preview shows the unsaved layout over a record of the database.
#pragma once

#include "client/design/designcanvas.h"
#include "client/design/designdocument.h"
#include "client/design/designpreview.h"
#include "client/design/propertiespanel.h"
#include "client/design/reportfieldtree.h"
#include "client/design/reportsettingsdialog.h"

#include <QtWidgets/QMainWindow>

#include <map>

class QAction;

namespace qel::design {

class ReportDesignerWindow : public QMainWindow {
    Q_OBJECT
public:
    // The actions of the menus, for callers and tests.
    enum class Command {
        Save, Preview, Close, Undo, Redo, Copy, Paste, Delete, AlignLeft, AlignRight, AlignTop, AlignBottom, SameSize, Snap,
        ZoomIn, ZoomOut, InsertText, InsertFormula, InsertLine, InsertBox, InsertPicture, RemoveBand, AddGroup,
        RemoveGroup, Settings, PreviewRecord
    };

    // A designer over the definition, saving to file; reportName titles it.
    ReportDesignerWindow(const rep::ReportDefinition& definition, QString file, QString reportName,
                         ReportFieldTree::LevelSource levels, std::function<QString(const QString&)> translate,
                         QWidget* parent = nullptr);
    ~ReportDesignerWindow() override;

    DesignDocument& document() { return m_doc; }
    DesignCanvas* canvas() const { return m_canvas; }
    ReportFieldTree* fieldTree() const { return m_tree; }
    PropertiesPanel* properties() const { return m_properties; }
    QAction* action(Command command) const { return m_actions.at(command); }
    const QString& file() const { return m_file; }

    // Writes the working file; false (with the reason shown) when refused.
    bool save();
    // How the preview reads its record (none: no preview).
    void setPreview(PreviewRun run);
    // The unsaved definition's pages in a viewer over the record (0: the
    // last one); false (with the reason shown) when the formulas do not
    // parse or the run fails.
    bool preview(int32_t record = 0);
    // The records the user picks the preview's one from (none: only the last one).
    void setRecordList(RecordList records);
    // The picker of the record, then the preview over the chosen one; false
    // when nothing was shown.
    bool previewPickedRecord();
    // How the settings dialog checks the record selection (none: unchecked).
    void setSelectionCheck(ReportSettingsDialog::SelectionCheck check) { m_selectionCheck = std::move(check); }
    // The report's settings dialog; its changes are one undo step.
    void editSettings();

Q_SIGNALS:
    // The window closed (after its question, when there was one).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* add(Command command, const QString& caption, const QKeySequence& keys = {});
    void buildMenus();
    void buildEditMenu();
    void buildInsertMenu();
    void insertElement(rep::ElementKind kind);
    int groupOfCurrentBand() const;
    void updateEnabled();
    // The formulas that do not parse are told (as the reason the report is
    // not saved when saving); true when there are none.
    bool formulasParse(bool saving);

    DesignDocument m_doc;
    QString m_file;
    QString m_name;
    DesignCanvas* m_canvas = nullptr;
    ReportFieldTree* m_tree = nullptr;
    PropertiesPanel* m_properties = nullptr;
    std::map<Command, QAction*> m_actions;
    PreviewRun m_preview;
    RecordList m_records;
    ReportSettingsDialog::SelectionCheck m_selectionCheck;
};

}  // namespace qel::design
