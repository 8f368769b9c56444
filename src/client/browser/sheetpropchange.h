// One change of a row-sheet property by the form designer (group 16 of the
// rows browser's layout properties): the active sheet's BrowInfo, its tab and
// its grid follow the new value. A handler per property; the designer's
// layout is marked changed unless the handler says otherwise.
#pragma once

#include "components/layout/sheetinfo.h"
#include "platform/variant.h"

#include <memory>

namespace qel {

class QELGrid;

namespace browser {

struct BrowserContext;

class SheetPropChange {
public:
    SheetPropChange(BrowserContext& context, const Variant& value);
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

    BrowserContext& m_c;
    const Variant& m_value;
    std::shared_ptr<layout::BrowInfo> m_sheet;
    int m_position = -1;
    QELGrid* m_grid = nullptr;
    bool m_marksLayout = true;
};

}  // namespace browser
}  // namespace qel
