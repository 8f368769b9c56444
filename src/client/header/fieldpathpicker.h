// FieldPathPicker: the pop-up tree from which a structure cell's dotted field
// path is chosen (Article.Group.Name): the fields of a record type and,
// through its link fields, the fields of the linked types level by level,
// each level read when its node is first opened. Captions are the field
// names in the user's language; a node's path is the captions from the top
// down, joined by ".", and paths are found without regard to case.
//
// pathLevel() decides which fields a level offers and in which order; the
// window only shows them. The picker tells its owner the chosen path when it
// closes (chosen), nothing when Esc closed it or the path stayed the same.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "client/grid/gridpathpicker.h"
#include "components/dataserver/server/server.h"
#include "shared/qelbug.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace qel::header {

// One field a level of the picker offers.
struct PathField {
    QString caption;      // the name in the user's language
    QString name;         // the field's own name
    QString linkedType;   // a link field: the type its level shows; "" for a plain field
    int32_t attributes = 0;
    bool isLink() const { return !linkedType.isEmpty(); }
};

// What a level offers: plain fields only when links may not be chosen
// (leafOnly: "ID" only with offerId, the key and link columns never), link
// fields whose attributes share a bit with the mask; the plain fields first,
// then the links, each by caption without regard to case.
std::vector<PathField> pathLevel(const std::vector<ds::FieldDef>& fields, bool leafOnly, bool offerId, int32_t linkMask,
                                 const std::function<QString(const QString&)>& translate);

class FieldPathPicker : public QFrame {
    Q_OBJECT
public:
    explicit FieldPathPicker(QWidget* parent = nullptr);

    // Opens a record type over the server and builds the first level; false
    // when the name is empty or the type cannot be opened.
    bool CreateTree(const ds::ServerPtr& server, const QString& objectType, int32_t linkMask);
    // Builds the first level from a record cache's fields.
    bool InitTree(const ds::CachePtr& cache, int32_t linkMask);
    // What the cell allows: choose link nodes (folderSelect) and "ID" (offerId).
    void setChoices(bool folderSelect, bool offerId);
    void setTranslate(std::function<QString(const QString&)> translate) { m_translate = std::move(translate); }

    // Selects the node of a dotted path (any case), opening the levels on
    // the way; a path that does not exist leaves the selection.
    void setText(const QString& path);
    // The path of the selected node; "" when none.
    QString Text() const;
    // Shows the picker on the path and remembers it as the opening text.
    void popup(const QPoint& at, int width, const QString& path);
    QDateTime LastDeactivate() const { return m_lastDeactivate; }
    QTreeWidget* tree() const { return m_tree; }
    // Opens a link node's level (once).
    void expandNode(QTreeWidgetItem* item);
    // Chooses a node as a click would: a leaf (or, with folderSelect, a link) closes the picker.
    void chooseNode(QTreeWidgetItem* item);

Q_SIGNALS:
    // The picker closed on another path than it opened with.
    void chosen(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void addLevel(QTreeWidgetItem* parent, const std::vector<ds::FieldDef>& fields);
    QTreeWidgetItem* findPath(const QString& lowerPath) const;
    static QString pathOf(const QTreeWidgetItem* item);

    QELBug m_bug;
    QTreeWidget* m_tree;
    ds::ServerPtr m_server;
    int32_t m_mask = 0;
    bool m_leafOnly = true;
    bool m_offerId = false;
    bool m_restore = false;
    QString m_opening;
    QDateTime m_lastDeactivate;
    std::function<QString(const QString&)> m_translate;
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
