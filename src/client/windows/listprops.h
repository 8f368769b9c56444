// ListLayoutProps: the list window's layout properties for the form designer
// (group 64, "List"): each change goes to the live grid first and then to the
// layout object the generated layout script stores (DSInfo), and marks the
// layout changed. The grid answers the column group (2) itself and passes
// group 64 here; other groups read as empty. InitPropH binds the designer to
// the list's grid with the groups 64 and 2.
#pragma once

#include "client/document/docinterfaces.h"

namespace qel {

class ListWindow;

class ListLayoutProps : public ILayoutProps {
public:
    explicit ListLayoutProps(ListWindow& window) : m_window(window) {}

    Variant ReadProp(int32_t group, const QString& name) override;
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override;
    // Nothing to add, remove or move in the list group: the layout is marked changed.
    bool AddPropOB(int32_t, int32_t&) override { return markOnly(); }
    bool RemovePropOB(int32_t) override { return markOnly(); }
    bool ShiftPropOB(int32_t, int32_t) override { return markOnly(); }
    QString GetPropOBName(int32_t group, int16_t position) override;
    int32_t GetLayoutID(int32_t group) override;
    SDObjectPtr GetMasterSDO(int32_t group) override;
    // Binds the property handler to the list's grid (groups 64 and 2).
    void InitPropH();

private:
    void markChanged();
    bool markOnly();

    ListWindow& m_window;
};

}  // namespace qel
