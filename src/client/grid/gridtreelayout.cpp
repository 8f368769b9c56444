// What the tree pane remembers. The expanded nodes, by their full caption
// paths, per user, form and document: a row of QELMOption (category
// "TreeLayout." and the form ID, name the type of the window's data, a dot
// and the document's ID), read after every rebuild and written before the
// next one, when the pane is hidden and when the grid is cleaned up, once
// the user expanded or collapsed a node. Whether the pane is shown: the
// user's setting "TreeVisible" named by the form's shortcut, written at
// every switch and read when the grid is first shown.
#include "components/dataserver/core/registry_names.h"
#include "client/grid/gridtreemode.h"
#include "client/grid/qelgrid.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/textutil.h"

#include <QtCore/QTimer>
#include <QtWidgets/QTreeWidget>

namespace qel::grid {

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString PathSeparator = QStringLiteral("#");
const QString TreeVisibleSetting = QStringLiteral("TreeVisible");
const QString LayoutCategoryPrefix = QStringLiteral("TreeLayout.");
const QString OptionTable = QStringLiteral("QELMOption");
constexpr int ReadWrite = 4;   // the option rows are opened for writing

QString fullPath(const QTreeWidgetItem* item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(PathSeparator);
}

// Every node of the tree, parents before their children.
template <class Fn>
void forEachNode(QTreeWidget* tree, Fn fn)
{
    std::vector<QTreeWidgetItem*> stack;
    for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back(tree->topLevelItem(i));
    while (!stack.empty()) {
        QTreeWidgetItem* item = stack.back();
        stack.pop_back();
        fn(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
}

std::shared_ptr<ds::QELConnect> connectionOf(const SDObjectPtr& data)
{
    const ds::ServerPtr server = data ? data->Server() : nullptr;
    return server ? server->Connection() : nullptr;
}

}  // namespace

QString GridTreeMode::GetExpandedNodes() const
{
    QStringList paths;
    if (m_tree)
        forEachNode(m_tree, [&](QTreeWidgetItem* item) {
            if (item->childCount() > 0 && item->isExpanded())
                paths << fullPath(item);
        });
    return paths.join(LineBreak);
}

void GridTreeMode::RestoreExpandedNodes(const QString& paths)
{
    if (!m_tree)
        return;
    const QStringList wanted = paths.split(LineBreak, Qt::SkipEmptyParts);
    const bool filling = m_filling;
    m_filling = true;
    forEachNode(m_tree, [&](QTreeWidgetItem* item) { item->setExpanded(wanted.contains(fullPath(item))); });
    m_filling = filling;
}

bool GridTreeMode::LoadTreeLayout()
{
    m_layoutDocId = 0;
    m_layoutChanged = false;
    try {
        // The window's data: its type and the current document.
        const DocObjectPtr owner = m_grid.DocOB()->ScriptOB();
        const SDObjectPtr main = (owner ? owner : m_grid.DocOB())->DataOB();
        const FormInfoPtr form = m_grid.DocOB()->FInfo();
        const auto connection = connectionOf(m_grid.SheetOB());
        if (!main || !form || !connection || main->Data()->isBOF() || main->Data()->isEOF())
            return false;
        const int32_t docId = main->Data()->Field(QStringLiteral("ID")).toLongOr(0);
        if (docId == 0)
            return false;
        m_layoutDocId = docId;
        m_layoutCategory = LayoutCategoryPrefix + QString::number(form->FormID());
        m_layoutName = main->Data()->TypeName() + QLatin1Char('.') + QString::number(docId);
        const ds::CachePtr rows = treeLayoutRows();
        if (!rows || rows->RecordCount() == 0)
            return false;
        rows->MoveFirst();
        RestoreExpandedNodes(rows->Field(QStringLiteral("OptValue")).toText());
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

ds::CachePtr GridTreeMode::treeLayoutRows() const
{
    const auto connection = connectionOf(m_grid.SheetOB());
    if (!connection)
        return nullptr;
    const QString condition = QStringLiteral("Category=") + text::SQLQuote(m_layoutCategory)
                              + QStringLiteral(" AND Name=") + text::SQLQuote(m_layoutName)
                              + QStringLiteral(" AND IDQELUser=") + QString::number(connection->UserID());
    return ds::cacheOf(
        Variant(m_grid.SheetOB()->Server()->OpenRecords(OptionTable, QString(), condition, QString(), ReadWrite)));
}

bool GridTreeMode::SaveTreeLayout()
{
    if (!m_layoutChanged || m_layoutDocId == 0 || !m_tree)
        return false;
    try {
        const auto connection = connectionOf(m_grid.SheetOB());
        const ds::CachePtr rows = treeLayoutRows();
        if (!connection || !rows)
            return false;
        // Nothing expanded is a layout too: the nodes stay closed next time.
        if (rows->RecordCount() == 0) {
            rows->AddNew();
            rows->setField(QStringLiteral("Category"), Variant(m_layoutCategory));
            rows->setField(QStringLiteral("Name"), Variant(m_layoutName));
            rows->setField(QStringLiteral("IDQELUser"), Variant(int(connection->UserID())));
        } else {
            rows->MoveFirst();
        }
        rows->setField(QStringLiteral("OptValue"), Variant(GetExpandedNodes()));
        rows->Update();
        m_layoutChanged = false;
        return true;
    } catch (const Error&) {
        return false;   // kept as changed: the next save tries again
    }
}

void GridTreeMode::storeTreeVisible(bool shown)
{
    try {
        const FormInfoPtr form = m_grid.DocOB()->FInfo();
        const auto connection = connectionOf(m_grid.SheetOB());
        if (form && connection && form->SCID() != 0)
            connection->WriteOption(connection->UserID(), TreeVisibleSetting, QString::number(form->SCID()),
                                    Variant(shown));
    } catch (const Error&) {
        reportIgnoredError();
    }
}

void GridTreeMode::restoreTreeVisible()
{
    if (m_visibleRead || m_grid.TreeSrc.isEmpty() || !m_grid.SheetOB())
        return;
    m_visibleRead = true;
    try {
        const FormInfoPtr form = m_grid.DocOB()->FInfo();
        const auto connection = connectionOf(m_grid.SheetOB());
        if (!form || !connection || form->SCID() == 0)
            return;
        const Variant shown = connection->ReadOption(connection->UserID(), TreeVisibleSetting,
                                                     QString::number(form->SCID()), Variant(false));
        if (shown.toBool())
            QTimer::singleShot(0, &m_grid, [this] {
                if (!TreeShown())
                    ToggleTree();
            });
    } catch (const Error&) {
        reportIgnoredError();
    }
}

}  // namespace qel::grid
