// The document sheet's layout pass: user fields added to the layout, the
// form's run-time features (visible, locked, required cells), the user's
// layout preferences (split shares, column widths), then the parts lay
// themselves out. It writes the preferences back too.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <functional>

namespace qel {

class QELBug;
class SectionTree;
struct SheetState;

class SheetLayoutPass {
public:
    SheetLayoutPass(SheetState& state, QELBug& bug);

    // The whole pass over the document object's layout; a text parameter asks
    // for the layout as designed, without the user's preferences. onGetStyle:
    // the list's style script.
    bool initLayout(const Variant& param, const QString& onGetStyle);
    // The list's columns from the layout's ListCells; the designer's added,
    // removed and moved columns are written back there.
    void initListLayout();
    // The user's preferences into the layout, and the layout's into the preferences.
    void applyPrefs();
    void writePrefs();

private:
    void addUserFields();
    void applyRTFeatures();
    // Runs the work on the form's layout preferences under the error action
    // of the procedure; nothing without a form or a layout.
    void withLayoutPrefs(const QString& procedure, int32_t errorAction, const std::function<void(SectionTree&)>& work);

    SheetState& m_state;
    QELBug& m_bug;
};

}  // namespace qel
