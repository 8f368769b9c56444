// DelegatingLayoutProps: the ILayoutProps of a participant whose designer
// object does the work. Each call goes on to layoutDesigner(), while the
// participant stays the object the property browser holds and compares.
#pragma once

#include "client/document/docinterfaces.h"

namespace qel {

class DelegatingLayoutProps : public ILayoutProps {
public:
    Variant ReadProp(int32_t group, const QString& name) override { return layoutDesigner().ReadProp(group, name); }
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override
    {
        return layoutDesigner().ChangeProp(group, name, value);
    }
    bool AddPropOB(int32_t group, int32_t& loid) override { return layoutDesigner().AddPropOB(group, loid); }
    bool RemovePropOB(int32_t group) override { return layoutDesigner().RemovePropOB(group); }
    int32_t GetLayoutID(int32_t group) override { return layoutDesigner().GetLayoutID(group); }
    int16_t GetServerID() override { return layoutDesigner().GetServerID(); }
    QString GetPropOBName(int32_t group, int16_t position) override
    {
        return layoutDesigner().GetPropOBName(group, position);
    }
    bool SelectProbOB(int32_t group, int16_t position) override
    {
        return layoutDesigner().SelectProbOB(group, position);
    }
    int16_t GetSelectedPropOB(int32_t group) override { return layoutDesigner().GetSelectedPropOB(group); }
    bool ShiftPropOB(int32_t group, int32_t direction) override
    {
        return layoutDesigner().ShiftPropOB(group, direction);
    }
    SDObjectPtr GetMasterSDO(int32_t group) override { return layoutDesigner().GetMasterSDO(group); }

protected:
    virtual ILayoutProps& layoutDesigner() = 0;
};

}  // namespace qel
