// HeaderDesigner: the header's layout properties for the form designer
// (what the header's ILayoutProps answers): the cell at the current position
// (group 8: its properties, adding, removing, moving, naming and selecting
// cells) and the grid's size (group 4: Rows, Cols, ColWidth); every other
// group-4 call goes to the hosting sheet. In design mode the packing is off,
// so a position is the cell array's own. Every change marks the script
// document's layout changed.
#pragma once

#include "client/data/sdobject.h"
#include "client/document/docinterfaces.h"
#include "client/header/fieldpacking.h"
#include "client/header/headerrecord.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace qel {

class QELHeader;

namespace layout {
class DisplayArray;
class DSInfo;
}  // namespace layout

namespace header {

class HeaderDesigner : public ILayoutProps {
public:
    // What the designer reads and changes of the header beyond its face:
    // the layout object and its cells, their packing and display, and the
    // layout's work (headercontext.cpp answers).
    class Header : public HeaderRecord {
    public:
        // The layout object the cells are stored in, its cell array and their packing.
        virtual layout::DSInfo& sheetInfo() = 0;
        virtual CellGrid& cells() = 0;
        virtual FieldPacking& packing() = 0;
        virtual layout::DisplayArray& display() = 0;
        // The header's form (its layout's ID when no cell is selected).
        virtual int32_t formId() const = 0;
        virtual bool designOrViewAll() const = 0;
        // Runs a cell's script.
        virtual Variant runScript(const QString& name, const CellPtr& cell) = 0;
        // The layout's work: a label's shown text, the column widths, the
        // cells packed again with the layout's texts.
        virtual QString labelOf(const CellPtr& cell) const = 0;
        virtual void applyColumnWidths() = 0;
        virtual void repack() = 0;
    };

    HeaderDesigner(QELHeader& header, std::unique_ptr<Header> side);
    ~HeaderDesigner() override;

    Variant ReadProp(int32_t group, const QString& name) override;
    bool ChangeProp(int32_t group, const QString& name, const Variant& value) override;
    bool AddPropOB(int32_t group, int32_t& loid) override;
    bool RemovePropOB(int32_t group) override;
    int32_t GetLayoutID(int32_t group) override;
    int16_t GetServerID() override;
    QString GetPropOBName(int32_t group, int16_t position) override;
    bool SelectProbOB(int32_t group, int16_t position) override;
    int16_t GetSelectedPropOB(int32_t group) override;
    bool ShiftPropOB(int32_t group, int32_t direction) override;
    SDObjectPtr GetMasterSDO(int32_t group) override;
    // The LOID of the cell the last move changed places with (0: an empty place or no move).
    int32_t lastShiftedLoid() const { return m_lastShiftedLoid; }
    // Binds the designer's property browser to the header (InitPropH).
    void bindPropHandler();
    // The sheet's properties, which take the group-4 calls the header does not.
    void setSheet(ILayoutProps* props);
    ILayoutProps* sheetProps() const;
    // A text translated between the identifier language and a user's language.
    QString translated(const QString& text, int from, int to) const;

private:
    void markLayoutChanged();
    std::optional<Variant> designValue(const QString& expr) const;
    void designCheckEditable(const CellPtr& cell);
    void designShow(int row, int col, const CellPtr& cell);
    bool designChangeType(int row, int col, const CellPtr& cell, int type);
    bool designChangeExpr(int row, int col, const CellPtr& cell, const QString& text);
    bool designChangeLocked(const CellPtr& cell, bool locked);
    bool changeRowsOrCols(bool rows, int count);

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
    std::weak_ptr<ILayoutProps> m_sheet;
    int32_t m_lastShiftedLoid = 0;
};

}  // namespace header
}  // namespace qel
