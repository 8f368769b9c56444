// One change of a row-sheet property by the form designer (group 16 of the
// rows browser's layout properties): the active sheet's BrowInfo, its tab and
// its grid follow the new value. A handler per property; the designer's
// layout is marked changed unless the handler says otherwise.
#pragma once

#include "components/layout/sheetinfo.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class QELBrowser;
class QELBug;
class QELGrid;

namespace browser {

class SheetPropChange {
public:
    // What a change does to the browser beyond its face: the active sheet
    // set, the tab chosen again, a sheet's rows and grid loaded or dropped
    // (browsercontext.cpp answers).
    class Browser {
    public:
        virtual ~Browser() = default;
        virtual QELBug& bug() = 0;
        virtual void setActive(int number) = 0;
        // A text in the data server's other language (the text itself when none is known).
        virtual QString translated(const QString& text, int from, int to) const = 0;
        // Tab t was chosen: its grid shown, the sheet told.
        virtual void chooseTab(int t) = 0;
        // The rows of the sheet at the position read (again); false when they cannot be.
        virtual bool loadRows(int position) = 0;
        virtual bool loadGrid(int number) = 0;
        virtual void dropGrid(int number) = 0;
        // The sheet data object registered under the key goes.
        virtual void eraseRows(const QString& key) = 0;
        // The column scroll bar beside the tabs shown or hidden.
        virtual void showColumnBar(bool on) = 0;
    };

    SheetPropChange(QELBrowser& browser, Browser& side, const Variant& value);
    // Applies the value to the property held in the BrowInfo slot given;
    // false when the property is unknown or refuses the value.
    bool apply(int slot);
    // Whether the change is one the layout keeps (the designer's "changed" mark).
    bool marksLayout() const { return m_marksLayout; }

private:
    bool caption();
    bool expr();
    bool master();
    bool filter();
    bool order();
    bool multiRow();
    bool alternate();
    bool locked();
    bool script(int slot);
    // The active sheet shows its new rows: its tab chosen again, or its grid rebound.
    void reloadTab();
    QString systemText(const QString& text) const;

    QELBrowser& m_b;
    Browser& m_side;
    const Variant& m_value;
    std::shared_ptr<layout::BrowInfo> m_sheet;
    int m_position = -1;
    QELGrid* m_grid = nullptr;
    bool m_marksLayout = true;
};

}  // namespace browser
}  // namespace qel
