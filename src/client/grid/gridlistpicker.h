// CSV-list cells and the field-path picker of the grid (grid::GridListPicker):
// type-ahead in a CSV-list cell's editor, the list picker (the cell's link
// form over its list table), and the picker of structure cells, whose answer
// "cmdTreeDataChanged" the grid waits for while it is open.
#pragma once

#include "platform/variant.h"

#include <QtCore/QChar>
#include <QtCore/QString>

#include <memory>
#include <optional>

class QLineEdit;

namespace qel {
class QELBug;
class QELGrid;
namespace layout {
class CellInfo;
}

namespace grid {

struct CellLinkRequest;

class GridListPicker {
public:
    // What the pickers read of the grid beyond its face and ask of its
    // other parts; the grid's context answers (gridsides.cpp).
    class Grid {
    public:
        virtual ~Grid() = default;
        virtual QELBug& bug() = 0;
        // A script of the document (a cell's Script before its picker opens).
        virtual Variant runScript(const QString& name) = 0;
        // The link form of a cell: the request (none when the cell names no
        // form, text 618), and the form opened on it over the rows of its type.
        virtual std::optional<CellLinkRequest> cellFormRequest(const std::shared_ptr<layout::CellInfo>& cell, int col,
                                                               bool view)
            = 0;
        virtual bool openCellForm(CellLinkRequest& request) = 0;
        // The IDs a list form chose, as the grid's LinkIDList.
        virtual void setLinkIdList(const QString& ids) = 0;
    };

    GridListPicker(QELGrid& grid, std::unique_ptr<Grid> side);
    ~GridListPicker();

    // A key typed into the editor of a CSV-list cell with a list table that
    // holds one name completes it (grid::typeAheadInEditor); false when the
    // key is the editor's.
    bool typeAhead(QLineEdit* editor, int col, QChar key);
    // The first name of the column's list table that begins with the prefix.
    std::optional<QString> csvCompletion(int col, const QString& prefix);
    // The list picker (the button or F4 of a CSV-list cell with a list
    // table): the cell's link form over the list table, on the records the
    // cell's names are; the IDs chosen there ("cmdSelectRecordID" & suffix)
    // go into the cell (as IDs, or as the list's saved field). Read-only
    // (nothing waits) with view, in a locked grid or document and on a cell
    // that cannot be edited. Text 618 when the cell names no form.
    bool OpenListPicker(int col, bool view = false);
    // The IDs of the records a CSV-list cell's names are (its list filter
    // applied); "" when none.
    QString idsOfNames(const layout::CellInfo& cell, const QString& names) const;
    // The IDs a list form chose into a CSV-list cell.
    bool takeListChoice(int col, const Variant& id, const Variant& list);

    // Opens the program's picker (grid::pathPicker()) under the cell; the
    // grid waits for "cmdTreeDataChanged", which takes the chosen path into
    // the cell. False when locked, when no tree can be built, when no picker
    // is installed, or right after the picker closed on the same column.
    bool OpenPathPicker(int col);
    // "cmdTreeDataChanged": the path the picker wrote goes into the cell.
    bool treeDataChangedCommand();
    void dropTreeTarget();
    bool treeTargetAdded() const { return m_treeTargetAdded; }

private:
    QELGrid& m_grid;
    std::unique_ptr<Grid> m_side;
    bool m_treeTargetAdded = false;          // waiting for "cmdTreeDataChanged"
    int m_treeColumn = -1;                   // the column the field-path picker was last shown for
    std::optional<QString> m_pathChosen;     // the path the picker wrote, until "cmdTreeDataChanged"
};

}  // namespace grid
}  // namespace qel
