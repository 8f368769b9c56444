// CellButtons: the buttons of the header's cells: the date picker, the memo
// editor, the file and folder choosers, addresses through the program's
// browser hook, link forms and a link combo's drop-down; Shift+F4 opening
// what a file or folder cell names (never a program). Keys wait while a
// button's dialog or form opens (busy).
#pragma once

#include "client/header/fieldpacking.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class QELBug;
class QELHeader;
class Variant;

namespace grid {
class CellDialogs;
}

namespace header {

class CellButtons {
public:
    // What the buttons ask of the header beyond its face: its look-ups,
    // link forms, scripts and the edit's steps (headersides.cpp answers).
    class Header {
    public:
        virtual ~Header() = default;
        virtual QELBug& bug() = 0;
        virtual void setStatus(const QString& text) = 0;
        // Runs a cell's script (its When) in the cell's context.
        virtual Variant runScript(const QString& name, const CellPtr& cell) = 0;
        // The cell has a look-up (a drop-down list).
        virtual bool hasLookup(const CellPtr& cell) const = 0;
        virtual void openLink(const CellPtr& cell, bool locked) = 0;
        // A link form's row was chosen for the cell being edited.
        virtual bool linkChosen() const = 0;
        virtual void openPathPicker(int row, int col, const CellPtr& cell, const QString& current) = 0;
        // The label before a value cell, else the field's name.
        virtual QString fieldCaption(int row, int col) const = 0;
        // A value was written into the record: the document hears of it, then the cell's Valid runs.
        virtual void announce() = 0;
        virtual void validate(const CellPtr& cell) = 0;
    };

    CellButtons(QELHeader& header, std::unique_ptr<Header> side);
    ~CellButtons();

    bool hasButton(int row, int col) const;
    // keyOpen: opened by Shift+F4, which opens a link combo's link form instead of its list.
    void click(int row, int col, bool keyOpen);
    bool openCellFile(int row, int col);
    bool busy() const { return m_busy; }
    // The dialogs of opening a file (the grid's; tests give their own).
    void setDialogs(grid::CellDialogs* dialogs) { m_dialogs = dialogs; }

private:
    void pickDate(int row, int col, const CellPtr& cell, const QString& current, bool usable);
    void editMemo(int row, int col, const CellPtr& cell, const QString& current, bool usable);
    void chooseFile(int row, int col, const CellPtr& cell, const QString& current, bool usable);
    void openLookup(int row, int col, const CellPtr& cell, bool keyOpen, bool usable);

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
    bool m_busy = false;
    grid::CellDialogs* m_dialogs = nullptr;
};

}  // namespace header
}  // namespace qel
