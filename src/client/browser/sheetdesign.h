// The rows browser as the form designer sees it (the layout properties,
// ILayoutProps, the face hands on here): group 16 the active row sheet's
// properties, adding, removing, moving and selecting sheets; group 4 goes to
// the hosting document sheet and group 2 to the active sheet's grid.
#pragma once

#include "client/data/sdobject.h"
#include "client/document/docinterfaces.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>

namespace qel {

class QELBrowser;
class QELBug;

namespace browser {

class SheetArray;
class TabsFocus;

class SheetDesign : public ILayoutProps {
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
    ~SheetDesign() override;

    Variant ReadProp(int32_t group, const QString& name) override;
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override;
    // A new sheet after the active one (tabs only), its layout id given.
    bool AddPropOB(int32_t group, int32_t& loid) override;
    // The active sheet removed (never the last tab); the sheet told when none is left.
    bool RemovePropOB(int32_t group) override;
    int32_t GetLayoutID(int32_t group) override;
    int16_t GetServerID() override;
    QString GetPropOBName(int32_t group, int16_t position) override;
    bool SelectProbOB(int32_t group, int16_t position) override;
    int16_t GetSelectedPropOB(int32_t group) override;
    // The active sheet moved one place (browser::shift); past either end nothing moves.
    bool ShiftPropOB(int32_t group, int32_t direction) override;
    SDObjectPtr GetMasterSDO(int32_t group) override;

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
