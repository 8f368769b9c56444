// Row and cell styles: the look of a row from its flags (invalid, deleted,
// added), from where it stands against the tree's selected node and from its
// edit condition, and the look of a cell from its marks (invalid, required
// and empty) and from style scripts that name one of the grid's styles.
#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QPalette>

#include <optional>

namespace qel::grid {

// The grid's named styles.
namespace stylename {
inline const QString Normal = QStringLiteral("Normal");
inline const QString Hidden = QStringLiteral("Hidden");
inline const QString Linked = QStringLiteral("Linked");
inline const QString Locked = QStringLiteral("Locked");
inline const QString Error = QStringLiteral("Error");
inline const QString Error2 = QStringLiteral("Error2");
inline const QString ErrAdded = QStringLiteral("ErrAdded");
inline const QString ErrDeleted = QStringLiteral("ErrDeleted");
inline const QString ErrDelAdded = QStringLiteral("ErrDelAdded");
inline const QString Deleted = QStringLiteral("Deleted");
inline const QString DelAdded = QStringLiteral("DelAdded");
inline const QString Added = QStringLiteral("Added");
inline const QString NormalDim = QStringLiteral("NormalDim");
inline const QString NormalDark = QStringLiteral("NormalDark");
inline const QString NormalDimDel = QStringLiteral("NormalDimDel");
inline const QString NormalDarkDel = QStringLiteral("NormalDarkDel");
inline const QString EvenRow = QStringLiteral("EvenRow");
inline const QString Updated = QStringLiteral("Updated");
}  // namespace stylename

// Where a row stands against the tree's selected node.
namespace treepos {
constexpr int NoNode = -2;     // the row has no node
constexpr int Elsewhere = -1;  // outside the selected node's branch
constexpr int Same = 0;        // the selected node itself (or no tree)
constexpr int Below = 1;       // a node below the selected one
}  // namespace treepos

// The flags of a row that decide its style.
struct RowState {
    bool valid = true;
    bool deleted = false;
    bool added = false;
    bool whenFalse = false;   // the row's "@@when" is a Boolean False
    bool treeMode = false;
    int treePos = treepos::Same;
};

// The style of a row ("" none): E(rror), D(eleted), A(dded) combined; in
// tree mode a row outside the selected node's branch is dark, one below it
// dim (struck through when deleted); an unflagged row whose When is False
// is locked.
QString rowStyleName(const RowState& row);

// Where a row's tree path stands against the selected node's path (paths
// of "#"-separated keys): the same node, below it or elsewhere.
int compareTreePath(const QString& selectedPath, const QString& rowPath);

// The program's colour settings the styles use.
struct StyleColours {
    QColor error = QColor(255, 255, 0);        // invalid rows and cells
    QColor required = QColor(247, 232, 238);   // a required cell left empty
    QColor alternate = QColor(0, 255, 255);    // every other row
    // The program's colours (what the main window read and the options set).
    static StyleColours program();
};

// What a style paints: colours left invalid keep the grid's own.
struct CellLook {
    QColor back;
    QColor fore;
    bool strike = false;
    bool bold = false;
    bool italic = false;
    bool locked = false;   // the cell takes no edit (a group's repeated value)
};

// The look of a named style (names compared without regard to case);
// nullopt for a name the grid does not define.
std::optional<CellLook> lookOfStyle(const QString& name, const StyleColours& colours, const QPalette& palette);

}  // namespace qel::grid
