// HeaderDesigner: the header's layout properties for the form designer
// (what the header's ILayoutProps answers): the cell at the current position
// (group 8: its properties, adding, removing, moving, naming and selecting
// cells) and the grid's size (group 4: Rows, Cols, ColWidth); every other
// group-4 call goes to the hosting sheet. In design mode the packing is off,
// so a position is the cell array's own. Every change marks the script
// document's layout changed.
#pragma once

#include "client/document/docinterfaces.h"
#include "client/header/fieldpacking.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace qel {

class QELHeader;

namespace header {

struct HeaderContext;

class HeaderDesigner {
public:
    explicit HeaderDesigner(HeaderContext& context);

    Variant readProp(int32_t group, const QString& name);
    bool changeProp(int32_t group, const QString& name, const Variant& value);
    bool addPropOB(int32_t group, int32_t& loid);
    bool removePropOB(int32_t group);
    int32_t layoutID(int32_t group);
    int16_t serverID();
    QString propOBName(int32_t group, int16_t position);
    bool selectPropOB(int32_t group, int16_t position);
    int16_t selectedPropOB(int32_t group);
    bool shiftPropOB(int32_t group, int32_t direction);
    SDObjectPtr masterSDO(int32_t group);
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

    HeaderContext& m_c;
    QELHeader& m_h;
    std::weak_ptr<ILayoutProps> m_sheet;
    int32_t m_lastShiftedLoid = 0;
};

}  // namespace header
}  // namespace qel
