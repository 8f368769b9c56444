// PropHandler: the one link between the layout object being designed and
// the form designer's property browser. A control entering design binds
// itself (ScriptOB, PBType, OB, Enabled = True, Refresh); its later changes
// reach the browser only while the browser is active and the binding is
// enabled. The browser itself comes with the form design subsystem and
// plugs in through PropertyBrowser.
#pragma once

#include "client/document/docinterfaces.h"

#include <memory>

namespace qel {

// The property browser (QELPrBrowser) as the handler calls it.
class PropertyBrowser {
public:
    virtual ~PropertyBrowser();
    // Rebuilds the tabs of the groups in pbType and selects the tab of pbSelect.
    virtual void Init(int16_t pbType, int32_t& pbSelect);
    // Shows the new value of one property of the current group.
    virtual void ChangeValue(int32_t pbGroup, const QString& propName, const Variant& value, int32_t loid);
    // Reads the items and values of the current group again.
    virtual void ReadSheets();
};

class PropHandler {
public:
    // The one instance, made on first use.
    static PropHandler& instance();

    ILayoutProps* OB() const { return m_ob.lock().get(); }
    // Binds the object; an active browser is initialised with its groups.
    void setOB(ILayoutProps* object);
    int16_t PBType() const { return m_pbType; }
    void setPBType(int16_t groups) { m_pbType = groups; }
    bool PBActive() const { return m_pbActive; }
    // An activated browser with a bound object is initialised with its groups.
    void setPBActive(bool active);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Shows a changed value (bound, active and enabled only).
    void ChangeInPB(int32_t pbGroup, const QString& propName, const Variant& value);
    // Makes the browser read its sheets again (bound, active and enabled only).
    void Refresh();
    DocObjectPtr ScriptOB() const { return m_scriptOB.lock(); }
    void setScriptOB(const DocObjectPtr& owner) { m_scriptOB = owner; }

    // The browser; without one the calls do nothing.
    void setBrowser(const std::shared_ptr<PropertyBrowser>& browser) { m_browser = browser; }
    // Back to the start state (tests).
    void reset();

private:
    bool passesChanges() const { return OB() && m_pbActive && m_enabled; }

    std::weak_ptr<ILayoutProps> m_ob;
    int16_t m_pbType = 0;
    bool m_pbActive = false;
    bool m_enabled = false;
    std::weak_ptr<QELDocObject> m_scriptOB;
    std::shared_ptr<PropertyBrowser> m_browser;
};

}  // namespace qel
