// The rows browser as the form designer sees it (its layout properties,
// ILayoutProps, of the face): group 16 the active row sheet's properties,
// adding, removing, moving and selecting sheets; group 4 goes to the hosting
// document sheet and group 2 to the active sheet's grid.
#pragma once

#include "client/data/sdobject.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class ILayoutProps;
class QELBrowser;
class QELBug;

namespace browser {

class SheetArray;
class TabsFocus;

class SheetDesign {
public:
    // What the designer's properties change of the browser beyond its face,
    // the sheets and the tabs they are given (browsercontext.cpp answers).
    class Browser {
    public:
        virtual ~Browser() = default;
        virtual void setActive(int number) = 0;
        // The head data object given by Init(masterOB, FormID), else the own document object's.
        virtual SDObjectPtr headRecord() const = 0;
        // A text in the data server's other language (the text itself when none is known).
        virtual QString translated(const QString& text, int from, int to) const = 0;
        virtual void markLayoutChanged() = 0;
        // The rows of a new sheet: a wrapper over the head record's linked table.
        virtual void prepareSheetData(const QString& expr) = 0;
        virtual bool loadGrid(int number) = 0;
        virtual void dropGrid(int number) = 0;
        virtual void setLastShiftedLoid(int32_t loid) = 0;
        // One change of a property of the active sheet (a BrowInfo slot, -1
        // unknown); marksLayout says whether the layout keeps it.
        virtual bool changeSheetProp(int slot, const Variant& value, bool& marksLayout) = 0;
    };

    SheetDesign(QELBrowser& browser, QELBug& bug, SheetArray& sheets, TabsFocus& tabs, std::unique_ptr<Browser> side);
    ~SheetDesign();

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

    QELBrowser& m_b;
    QELBug& m_bug;
    SheetArray& m_sheets;
    TabsFocus& m_tabs;
    std::unique_ptr<Browser> m_side;
};

}  // namespace browser
}  // namespace qel
