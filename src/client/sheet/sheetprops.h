// The document sheet's designer properties (group 4: Locked, List, LHeight,
// BHeight, the script names, Header, Browser, QELIndex, ...), kept in its
// layout; other groups, and every group while the sheet has no layout, go
// to the window's properties, and so do the names of group 4 the sheet does
// not keep (a multi-sheet window's tab: Caption, Expr, Filter, Order, ...).
#pragma once

#include "client/document/docinterfaces.h"

#include <memory>

namespace qel {

class QELDocSheet;
class SheetFocus;
class SheetSplit;
struct SheetState;

class SheetDesignProps {
public:
    SheetDesignProps(QELDocSheet& sheet, SheetState& state, SheetSplit& split, SheetFocus& focus);

    Variant read(int32_t group, const QString& name);
    bool change(int32_t group, const QString& name, const Variant& value);
    // The window's properties (the multi-sheet window's).
    void setWindowProps(ILayoutProps* props);
    void forgetWindowProps() { m_docILP.reset(); }
    // The window's properties, when it has them (the page items are its tabs).
    ILayoutProps* windowProps() const { return m_docILP.lock().get(); }

private:
    QELDocSheet& m_sheet;
    SheetState& m_state;
    SheetSplit& m_split;
    SheetFocus& m_focus;
    std::weak_ptr<ILayoutProps> m_docILP;
};

}  // namespace qel
