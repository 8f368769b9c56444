// Adding rows from the tree and the tree's properties box. A new row (a
// child of the selected node, a row after it, or a clone of it) gets its
// level, is described in the properties box and then takes its place in the
// tree; a cancelled box removes it again. The box shows the fields of
// TreeFields as the grid's columns show them: a fixed list by its texts, a
// link combo by the linked register's texts, anything else as typed; a
// typed value that does not fit its column is refused with its reason and
// the box shown again.
#include "components/dataserver/core/registry_names.h"
#include "client/grid/qelgrid.h"

#include "client/document/cellvalue.h"
#include "client/document/docobject.h"
#include "client/grid/gridconst.h"
#include "client/grid/gridtree.h"
#include "client/grid/gridtreemode.h"
#include "client/grid/gridview.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/uistrings.h"
#include "shared/msgbox.h"

#include <QtWidgets/QTreeWidget>

namespace qel::grid {

using layout::CellInfo;

struct GridTreeMode::BoxItem {
    QString field;
    int col = -1;
    std::optional<ValueList> values;   // a fixed list: chosen by text
    std::unique_ptr<LinkList> links;   // a link combo: the register's rows by text
    QString keyField;                  // where a link's chosen ID goes
};

namespace {

using BoxItem = GridTreeMode::BoxItem;

constexpr int PropertiesTitle = 148;   // "Properties"

// A field's answer, checked, to be written.
struct Write {
    QString field;
    Variant value;
};

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first column that shows the field (-1 none).
int columnOfField(const std::vector<std::shared_ptr<CellInfo>>& cells, const QString& field)
{
    for (int c = 0; c < int(cells.size()); ++c)
        if (sameText(cells[std::size_t(c)]->expr(), field))
            return c;
    return -1;
}

// Puts the item into the box: a choice among the texts the column shows
// (a fixed list, a link's register), or the value as typed.
void offer(ds::IQELParamsImpl& bag, const BoxItem& item, const Variant& value)
{
    if (!item.values && !item.links) {
        bag.setItem(item.field, value);
        return;
    }
    std::vector<Variant> texts;
    QString chosen;
    if (item.values) {
        for (int i = 0; i < item.values->count(); ++i)
            texts.push_back(Variant(item.values->at(i).text));
        if (const int i = item.values->indexOfValue(value); i >= 0)
            chosen = item.values->at(i).text;
    } else {
        texts.push_back(Variant(QString()));
        for (int i = 0; i < item.links->count(); ++i)
            texts.push_back(Variant(item.links->textAt(i)));
        chosen = value.isNull() ? QString() : value.toText();
    }
    bag.setItem(item.field, Variant(VariantArray::fromList(std::move(texts))));
    bag.setItem(item.field, QStringLiteral("DefaultValue"), Variant(chosen));
    bag.setItem(item.field, QStringLiteral("SelectOnly"), Variant(true));
}

// The write of one answer; nullopt when it writes nothing (a text not in the
// list or register); refused gets the reason of a text that does not fit.
std::optional<Write> answerOf(const BoxItem& item, const CellInfo& cell, const QString& text, QString& refused)
{
    if (item.values) {
        for (int i = 0; i < item.values->count(); ++i)
            if (item.values->at(i).text == text)
                return Write{cell.expr(), item.values->at(i).value};
        return std::nullopt;
    }
    if (item.links) {
        // No text: no linked row; a text not in the register changes nothing.
        if (text.trimmed().isEmpty())
            return Write{item.keyField, Variant::null()};
        for (int i = 0; i < item.links->count(); ++i)
            if (item.links->textAt(i) == text)
                return Write{item.keyField, item.links->idAt(i)};
        return std::nullopt;
    }
    const cellvalue::Typed typed = cellvalue::typedForCell(cell, text);
    if (!typed.ok()) {
        refused = cell.caption() + QStringLiteral(": ") + cellvalue::misfitText(typed.misfit, &cell);
        return std::nullopt;
    }
    return Write{cell.expr(), typed.value};
}

// The answers of the box, checked before anything is written; refused gets
// the reason of the first that does not fit.
std::vector<Write> answersOf(const ds::IQELParamsImpl& bag, const std::vector<BoxItem>& items,
                             const std::vector<std::shared_ptr<CellInfo>>& cells, QString& refused)
{
    std::vector<Write> writes;
    for (const BoxItem& item : items) {
        // A list the box left as it was: the shown choice stands.
        Variant answer = bag.Item(item.field);
        if (answer.isArray())
            answer = bag.Item(item.field, QStringLiteral("DefaultValue"));
        const QString text = answer.isNull() || answer.isEmpty() ? QString() : answer.toText();
        if (auto write = answerOf(item, *cells[std::size_t(item.col)], text, refused))
            writes.push_back(std::move(*write));
        if (!refused.isEmpty())
            break;
    }
    return writes;
}

}  // namespace

bool GridTreeMode::addRow(TreeAction action, RowTree& tree, std::vector<int32_t> levels, int row)
{
    QELGrid& g = m_grid;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    const Variant source = m_grid.model()->bookmarkAt(row);
    const int32_t level = levels[std::size_t(row)] + (action == TreeAction::AddChild ? 1 : 0);
    const auto runOnAddNew = [&](const Variant& at) {
        if (g.OnAddNew.isEmpty())
            return;
        m_side->runOnAddNew(g.OnAddNew);
        m_side->positionSheet(at);
    };
    cache->AddNew();
    cache->setField(g.TreeSrc, Variant(int(level)));
    cache->Update();
    const Variant added = cache->Bookmark();
    m_grid.model()->syncRows();
    if (action == TreeAction::AddRow)
        runOnAddNew(added);
    const int addedRow = m_grid.model()->rowOf(added);
    g.setCurrentCell(addedRow, std::max(g.Col(), 0));
    const bool confirmed =
        g.Row() == addedRow && TreeProperties(action == TreeAction::CloneRow ? source : Variant());
    if (!confirmed) {
        // Not described: the new row goes again and the tree stays as it was.
        m_side->positionSheet(added);
        cache->Delete();
        m_grid.model()->syncRows();
        g.setCurrentCell(row, std::max(g.Col(), 0));
        m_side->positionSheet(source);
        return false;
    }
    if (action == TreeAction::CloneRow) {
        m_side->positionSheet(added);
        cache->setField(QLatin1String(pseudo::SourceRow), source);
        runOnAddNew(added);
    }
    if (action == TreeAction::AddChild)
        tree.addChild(row);
    else
        tree.addAfter(row);
    levels.push_back(level);
    applyTreeOrder(tree, levels, added);
    treeDataChanged();
    TreePopulate();
    return true;
}

// The fields of TreeFields the box offers, with the values of the row at from.
std::vector<GridTreeMode::BoxItem> GridTreeMode::boxItems(ds::IQELParamsImpl& bag, const Variant& from)
{
    QELGrid& g = m_grid;
    const ds::CachePtr cache = m_grid.SheetOB()->Data();
    std::vector<BoxItem> items;
    for (const QString& part : g.TreeFields.split(QLatin1Char(','))) {
        const QString field = part.trimmed();
        const int col = field.isEmpty() ? -1 : columnOfField(m_grid.cells(), field);
        if (col < 0)
            continue;
        const auto cell = m_grid.cells()[std::size_t(col)];
        const int type = cell->tempCType();
        // Script cells store nothing, and a path through a link is chosen
        // from its register, never typed (it would change the linked row).
        if (type == celltype::Expression || type == celltype::MultiLink
            || (type != celltype::LinkCombo && cell->expr().contains(QLatin1Char('.'))))
            continue;
        BoxItem item;
        item.field = field;
        item.col = col;
        m_side->positionSheet(from);
        Variant value;
        try {
            value = cache->Field(field);
        } catch (const Error&) {
            value = Variant();   // a column that is no field of the rows shows empty
        }
        bag.setItem(field, QStringLiteral("Label"), Variant(cell->caption()));
        bag.setItem(field, QStringLiteral("CI_index"), Variant(col));
        if (type == celltype::Select) {
            item.values = m_side->valueListOf(col);
        } else if (type == celltype::LinkCombo && cell->expr().indexOf(QLatin1Char('.')) > 0) {
            const LinkSource link = g.linkSourceOf(col);
            item.links = link.valid ? LinkList::open(cache, link) : nullptr;
            if (!item.links)
                continue;   // no register to choose from
            item.keyField = link.keyField;
        }
        offer(bag, item, value);
        items.push_back(std::move(item));
    }
    return items;
}

bool GridTreeMode::TreeProperties(const Variant& source)
{
    QELGrid& g = m_grid;
    static const QString procName = QStringLiteral("QELGrid.Tree_Properties");
    Proc p(m_side->bug(), procName, Proc::LocalTop);
    return p.run(false, [&] {
        const auto& box = documentHooks().inputBox;
        if (!m_grid.SheetOB() || !box || !g.commitRow())
            return false;
        const int row = g.Row();
        const Variant current = g.Bookmark();
        if (row < 0 || current.isNull() || current.isEmpty())
            return false;
        const ds::CachePtr cache = m_grid.SheetOB()->Data();
        const ds::ServerPtr server = m_grid.SheetOB()->Server();
        const ds::ParamsPtr bag = server ? server->NewParams() : ds::IQELParamsImpl::create();
        const std::vector<BoxItem> items = boxItems(*bag, source.isEmpty() || source.isNull() ? current : source);
        m_side->positionSheet(current);
        if (items.empty())
            return false;
        // A misfit shows the box again.
        std::vector<Write> writes;
        for (;;) {
            if (!box(bag, msgstyle::OKCancel, UIStrings::GetUIString(PropertiesTitle)))
                return false;
            QString refused;
            writes = answersOf(*bag, items, m_grid.cells(), refused);
            if (refused.isEmpty())
                break;
            docMsgBox(refused, msgstyle::Exclamation);
        }
        m_side->positionSheet(current);
        std::vector<QString> written;
        for (const Write& w : writes) {
            cache->setField(w.field, w.value);
            written.push_back(w.field);
        }
        recaptionCurrent(row, written);
        m_side->positionSheet(current);
        treeDataChanged();
        m_grid.model()->refreshRow(row);
        return true;
    });
}

void GridTreeMode::recaptionCurrent(int row, const std::vector<QString>& writtenFields)
{
    // The node shows a new caption at once.
    const QString captionField = m_grid.TreeName.isEmpty() ? QStringLiteral("Description") : m_grid.TreeName;
    QTreeWidgetItem* node = m_tree ? m_tree->currentItem() : nullptr;
    if (node && treeSelectedRow() == row)
        for (const QString& field : writtenFields)
            if (sameText(field, captionField))
                node->setText(0, TreeNodeCaption(row));
}

}  // namespace qel::grid
