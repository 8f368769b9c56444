// The current row opened as a document ("ShowAsDocument", a double click on
// a row): the list's link form over the grid's data, whose chosen record the
// grid then follows, or else the record's own document form; and the
// grid's answer to a window waiting for its choice ("cmdSelectRecordID").
// The grid is the face; the state and the work live here.
#pragma once

#include "platform/variant.h"
#include "shared/commands.h"

#include <QtCore/QString>

#include <memory>

namespace qel {
class QELGrid;
}

namespace qel::grid {

class GridRowDocument {
public:
    // What the row's document asks of the grid beyond its face (gridsides.cpp answers).
    class Grid {
    public:
        virtual ~Grid() = default;
        // The shown data moved to the bookmark's row.
        virtual void positionSheet(const Variant& bookmark) = 0;
    };

    GridRowDocument(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridRowDocument();

    // Opens the current row in its own form through the owning window's form
    // cache. Refused (false) while the row or the document has unsaved
    // changes, on the add-new row, when the handle is not the grid's view or
    // its editor, or when no form is found.
    bool ShowAsDocument(const Variant& windowHandle);
    // Unloads the window ShowAsDocument opened; false when none.
    bool UnloadLinkForm();
    bool docSelectTargetAdded() const { return m_docSelectTargetAdded; }
    // Runs "cmdViewAsDoc" with the view focused.
    bool openRowAsDocument();
    // "cmdSelectRecordID": the current record's ID and the selected rows' IDs
    // (or the cancel) to the window waiting under the suffix.
    bool answerChoice(const Variant& param);
    // The choice of the window ShowAsDocument opened (the command and its suffix).
    bool isChoiceCommand(const QString& command) const;
    bool chosenRecord(const Args& params);
    void dropSelectTarget();

private:
    // The row or the document has changes not yet saved, or a new row is added.
    bool pendingChanges() const;
    // The handle ShowAsDocument accepts for the grid's view.
    double viewHandle() const;

    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    QString m_linkCommandSuffix;   // the suffix the form cache gave the last link form
    QString m_docLinkSuffix;       // that of the form ShowAsDocument opened
    bool m_docSelectTargetAdded = false;
};

}  // namespace qel::grid
