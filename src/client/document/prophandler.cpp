/*
 * Passes property changes of the bound layout object on to the plugged-in browser. setOB and
 * setPBActive may come in either order: each runs Init once object, browser and active flag are
 * all present. Init receives the stored group type, so setPBType has to come before them.
 */
#include "client/document/prophandler.h"

namespace qel {

PropertyBrowser::~PropertyBrowser() = default;
void PropertyBrowser::Init(int16_t, int32_t&) {}
void PropertyBrowser::ChangeValue(int32_t, const QString&, const Variant&, int32_t) {}
void PropertyBrowser::ReadSheets() {}

PropHandler& PropHandler::instance()
{
    static PropHandler handler;
    return handler;
}

void PropHandler::setOB(ILayoutProps* object)
{
    // Held weakly, so a destroyed object reads as unbound and changes stop reaching the browser.
    m_ob = object ? object->ref() : std::weak_ptr<ILayoutProps>();
    if (object && m_pbActive && m_browser) {
        int32_t select = 0;
        m_browser->Init(m_pbType, select);
    }
}

void PropHandler::setPBActive(bool active)
{
    m_pbActive = active;
    if (OB() && active && m_browser) {
        int32_t select = 0;
        m_browser->Init(m_pbType, select);
    }
}

void PropHandler::ChangeInPB(int32_t pbGroup, const QString& propName, const Variant& value)
{
    if (passesChanges() && m_browser)
        m_browser->ChangeValue(pbGroup, propName, value, 0);
}

void PropHandler::Refresh()
{
    if (passesChanges() && m_browser)
        m_browser->ReadSheets();
}

void PropHandler::reset()
{
    m_ob.reset();
    m_pbType = 0;
    m_pbActive = false;
    m_enabled = false;
    m_scriptOB.reset();
    m_browser.reset();
}

}  // namespace qel
