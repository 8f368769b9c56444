// The rows browser as the form designer sees it (its layout properties,
// ILayoutProps, of the face): group 16 the active row sheet's properties,
// adding, removing, moving and selecting sheets; group 4 goes to the hosting
// document sheet and group 2 to the active sheet's grid.
#pragma once

#include "client/data/sdobject.h"
#include "platform/variant.h"

#include <QtCore/QString>

namespace qel {

class ILayoutProps;

namespace browser {

struct BrowserContext;

class SheetDesign {
public:
    explicit SheetDesign(BrowserContext& context) : m_c(context) {}

    Variant readProp(int32_t group, const QString& name);
    bool changeProp(int32_t group, const QString& name, const Variant& value);
    // A new sheet after the active one (tabs only), its layout id given.
    bool addPropOB(int32_t group, int32_t& loid);
    // The active sheet removed (never the last tab); the sheet told when none is left.
    bool removePropOB(int32_t group);
    int32_t layoutID(int32_t group);
    int16_t serverID();
    QString propOBName(int32_t group, int16_t position);
    bool select(int32_t group, int16_t position);
    int16_t selected(int32_t group);
    // The active sheet moved one place (browser::shift); past either end nothing moves.
    bool shiftPropOB(int32_t group, int32_t direction);
    SDObjectPtr masterSDO(int32_t group);

private:
    // The layout properties a group other than the sheet's goes to.
    ILayoutProps* forwardOf(int32_t group) const;

    BrowserContext& m_c;
};

}  // namespace browser
}  // namespace qel
