// FieldPathPicker: the window from which a dotted field path is chosen
// (Article.Group.Name) from the tree of a record type's fields and, through
// its link fields, the linked types' fields (FieldPathTree). Each node reads as
// its field's caption in the user's language (the tool window's default: the
// caption service; the cells' pop-ups give their own); paths are found
// without regard to case.
//
// Two faces of one picker:
// - Popup: the small pop-up under a structure cell of a grid or the header.
//   A field (or, where the cell allows it, a link) closes it; Esc keeps the
//   old text; the chosen path is told by `chosen`.
// - Tool: a sizeable tool window shown modally by a field editor's pop-up
//   chooser (UniPopup), with a path box above the tree: typing in it walks
//   the tree and completes names, Up and Down move through the nodes, OK
//   takes the path (LinkPath), Cancel, Esc, Ctrl+F4 and the close box leave
//   it cancelled. Its Flags (pathflag::), Levels and EmptyText decide what the
//   tree offers; it hides on closing and is shown again by the same chooser,
//   keeping its place on the screen ("FPLeft", "FPTop", "FPWidth",
//   "FPHeight", twips).
#pragma once

#include "client/data/dataglobals.h"
#include "client/grid/gridpathpicker.h"
#include "client/header/fieldpathtree.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/server.h"
#include "shared/qelbug.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

namespace qel::header {

class FieldPathPicker : public QDialog {
    Q_OBJECT
public:
    enum class Face { Popup, Tool };
    // The tool face's smallest size, in twips.
    static constexpr int MinWidthTwips = 3285;
    static constexpr int MinHeightTwips = 1800;

    explicit FieldPathPicker(QWidget* parent = nullptr, Face face = Face::Popup);
    ~FieldPathPicker() override;
    Face face() const { return m_face; }

    // --- the cells' pop-up ---
    // Opens a record type over the server and builds the first level; false
    // when the name is empty or the type cannot be opened.
    bool CreateTree(const ds::ServerPtr& server, const QString& objectType, int32_t linkMask);
    // Builds the first level from a record cache's fields.
    bool InitTree(const ds::CachePtr& cache, int32_t linkMask);
    // What the cell allows: choose link nodes (folderSelect; then only links
    // are offered) and "ID" (offerId).
    void setChoices(bool folderSelect, bool offerId);
    void setTranslate(std::function<QString(const QString&)> translate);
    // Shows the pop-up on the path and remembers it as the opening text.
    void popup(const QPoint& at, int width, const QString& path);
    QDateTime LastDeactivate() const { return m_lastDeactivate; }
    // Chooses a node as a click would: in the pop-up a leaf (or, with
    // folderSelect, a link) closes it; in the tool window a choosable node's
    // path goes into the path box.
    void chooseNode(QTreeWidgetItem* item);
    // Opens a link node's level (once).
    void expandNode(QTreeWidgetItem* item);

    // Selects the node of a dotted path (any case), opening the levels on
    // the way; a path that does not exist leaves the selection.
    void setText(const QString& path);
    // The path of the selected node; "" when none.
    QString Text() const;
    FieldPathTree* tree() const { return m_tree; }

    // --- the tool window ---
    int32_t Flags() const { return m_flags; }
    void setFlags(int32_t flags) { m_flags = flags; }
    int Levels() const { return m_levels; }
    void setLevels(int levels) { m_levels = levels; }
    QString EmptyText() const { return m_emptyText; }
    void setEmptyText(const QString& text) { m_emptyText = text; }
    // Serving the order dialog: after each build the flags become 0, so the
    // levels opened later offer no links.
    bool FromDOrder() const { return m_fromDOrder; }
    void setFromDOrder(bool on) { m_fromDOrder = on; }
    // The link kinds alone (pathflag::LinkKinds); setting them keeps the other bits.
    int32_t LinkKinds() const { return m_flags & pathflag::LinkKinds; }
    void setLinkKinds(int32_t kinds);
    bool ShowIDField() const { return m_flags & pathflag::ShowID; }
    void setShowIDField(bool on);
    bool FoldersSelectable() const { return m_flags & pathflag::FoldersSelectable; }
    void setFoldersSelectable(bool on);
    // The session a type is opened through and whose translation the captions use.
    DataGlobalsPtr DataGlobals() const { return m_globals; }
    void setDataGlobals(const DataGlobalsPtr& globals);
    // The data whose fields form the tree (its type remembered).
    void setDataOB(const ds::CachePtr& data);
    // The type shown when no data is given: opened through the session when
    // it differs from the type remembered.
    void setQELType(const QString& type);
    // Builds the tree by the flags, levels and empty text; false when there
    // is no data or it failed (the tree as far as it got).
    bool BuildTree();
    // The path box's text.
    QString LinkPath() const;
    void setLinkPath(const QString& path);
    // True unless the window was closed with OK.
    bool Canceled() const { return m_canceled; }
    // Shows the tool window modally over the owner; true when closed with OK.
    bool showModal(QWidget* owner);

    QLineEdit* pathBox() const { return m_path; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;

Q_SIGNALS:
    // The pop-up closed on another path than it opened with.
    void chosen(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void buildPopupFace();
    void buildToolFace();
    bool popupKey(QKeyEvent* event);
    bool pathBoxKey(QKeyEvent* event);
    // The path box walks the tree to the typed text (completing a name).
    void walkTo(const QString& typed);
    // Selects a node without its path going into the box.
    void selectQuietly(QTreeWidgetItem* item);
    // A node as the click handler takes it (the box shows its path).
    void clickNode(QTreeWidgetItem* item);
    void moveInTree(bool down);
    ds::CachePtr levelOf(const QString& type) const;
    void readPlace();
    void savePlace();

    QELBug m_bug;
    const Face m_face;
    FieldPathTree* m_tree = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    // The data.
    ds::ServerPtr m_server;
    ds::CachePtr m_data;
    QString m_type;
    DataGlobalsPtr m_globals;
    std::function<QString(const QString&)> m_translate;

    // The pop-up's choices and state.
    bool m_leafOnly = true;
    bool m_offerId = false;
    bool m_restore = false;
    QString m_opening;
    QDateTime m_lastDeactivate;

    // The tool window's options and state.
    int32_t m_flags = pathflag::Default;
    int m_levels = 5;
    QString m_emptyText;
    bool m_fromDOrder = false;
    bool m_canceled = true;
    bool m_updating = false;   // the picker itself writes the path box or selects a node
};

// The picker of the grids' structure cells (grid::pathPicker()): one pop-up
// for the program; the path chosen goes into the grid's cell and
// "cmdTreeDataChanged" tells the grid to take it.
class GridPathPicker : public grid::PathPicker {
public:
    bool open(const grid::PathPickRequest& request) override;
    QDateTime lastDeactivate() const override;
    FieldPathPicker* window() const { return m_picker; }

private:
    QPointer<FieldPathPicker> m_picker;   // made on first use, gone when the program quits
    std::function<void(const QString&)> m_write;
};
// Installs the program's picker for the grids (once).
void installGridPathPicker();

}  // namespace qel::header
