// MultiSheetProps: the multi-sheet window's layout properties for the form
// designer (group 4, "Page"): one item per tab. It renames a tab, gives a
// sheet its link expression, filter, order, form and link (the sheet is then
// built again at once), adds, removes and moves tabs. The tabs carry their
// sheet's number as data, so a moved tab keeps its sheet; the generated layout
// gives the sheets back in the order of the tabs, without removed ones.
#pragma once

#include "client/document/docinterfaces.h"

namespace qel {

class MultiSheetWindow;

class MultiSheetProps : public ILayoutProps {
public:
    explicit MultiSheetProps(MultiSheetWindow& window) : m_window(window) {}

    Variant ReadProp(int32_t group, const QString& name) override;
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override;
    // A new tab at the end (no layout id is given back).
    bool AddPropOB(int32_t group, int32_t& loid) override;
    bool RemovePropOB(int32_t group) override;
    QString GetPropOBName(int32_t group, int16_t position) override;
    bool SelectProbOB(int32_t group, int16_t position) override;
    int16_t GetSelectedPropOB(int32_t group) override;
    bool ShiftPropOB(int32_t group, int32_t direction) override;
    SDObjectPtr GetMasterSDO(int32_t group) override;

private:
    bool changeExpr(const QString& typed);
    // Cleans the current sheet up, unloads it and builds it again.
    void rebuild(bool needRefresh);
    QString translated(const QString& text, bool toIdentifiers) const;

    MultiSheetWindow& m_window;
};

}  // namespace qel
