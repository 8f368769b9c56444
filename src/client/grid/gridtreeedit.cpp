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
#include "client/grid/gridview.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/uistrings.h"

#include <QtWidgets/QTreeWidget>

namespace qel {

using layout::CellInfo;

namespace {

constexpr int PropertiesTitle = 148;   // "Properties"
constexpr int32_t OkCancelButtons = 1;

// One field of the properties box and the column that shows it.
struct BoxItem {
    QString field;
    int col = -1;
    std::optional<grid::ValueList> values;   // a fixed list: chosen by text
    std::unique_ptr<grid::LinkList> links;   // a link combo: the register's rows by text
    QString keyField;                        // where a link's chosen ID goes
};

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool QELGrid::treeAddRow(TreeAction action, grid::RowTree& tree, std::vector<int32_t> levels, int row)
{
    const ds::CachePtr cache = m_sheet->Data();
    const Variant source = m_model->bookmarkAt(row);
    const int32_t level = levels[std::size_t(row)] + (action == TreeAction::AddChild ? 1 : 0);
    const auto runOnAddNew = [&](const Variant& at) {
        if (OnAddNew.isEmpty())
            return;
        m_onAddNewRan = true;
        runScript(OnAddNew);
        positionSheet(at);
    };
    cache->AddNew();
    cache->setField(TreeSrc, Variant(int(level)));
    cache->Update();
    const Variant added = cache->Bookmark();
    m_model->syncRows();
    if (action == TreeAction::AddRow)
        runOnAddNew(added);
    const int addedRow = m_model->rowOf(added);
    setCurrentCell(addedRow, std::max(Col(), 0));
    const bool confirmed =
        Row() == addedRow && TreeProperties(action == TreeAction::CloneRow ? source : Variant());
    if (!confirmed) {
        // Not described: the new row goes again and the tree stays as it was.
        positionSheet(added);
        cache->Delete();
        m_model->syncRows();
        setCurrentCell(row, std::max(Col(), 0));
        positionSheet(source);
        return false;
    }
    if (action == TreeAction::CloneRow) {
        positionSheet(added);
        cache->setField(QLatin1String(grid::pseudo::SourceRow), source);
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

bool QELGrid::TreeProperties(const Variant& source)
{
    static const QString procName = QStringLiteral("QELGrid.Tree_Properties");
    Proc p(m_bug, procName, Proc::LocalTop);
    return p.run(false, [&] {
        const auto& box = documentHooks().inputBox;
        if (!m_sheet || !box || !commitRow())
            return false;
        const int row = Row();
        const Variant current = Bookmark();
        if (row < 0 || current.isNull() || current.isEmpty())
            return false;
        const ds::CachePtr cache = m_sheet->Data();
        const Variant from = source.isEmpty() || source.isNull() ? current : source;
        const ds::ServerPtr server = m_sheet->Server();
        const ds::ParamsPtr bag = server ? server->NewParams() : ds::IQELParamsImpl::create();
        std::vector<BoxItem> items;
        for (const QString& part : TreeFields.split(QLatin1Char(','))) {
            const QString field = part.trimmed();
            if (field.isEmpty())
                continue;
            // The first column that shows the field describes it.
            int col = -1;
            for (int c = 0; c < cellCount() && col < 0; ++c)
                if (sameText(m_cells[std::size_t(c)]->expr(), field))
                    col = c;
            if (col < 0)
                continue;
            const auto cell = m_cells[std::size_t(col)];
            const int type = cell->tempCType();
            // Script cells store nothing, and a path through a link is chosen
            // from its register, never typed (it would change the linked row).
            if (type == celltype::Expression || type == celltype::MultiLink
                || (type != celltype::LinkCombo && cell->expr().contains(QLatin1Char('.'))))
                continue;
            BoxItem item;
            item.field = field;
            item.col = col;
            positionSheet(from);
            Variant value;
            try {
                value = cache->Field(field);
            } catch (const Error&) {
                // A column that is no field of the rows shows empty.
            }
            bag->setItem(field, QStringLiteral("Label"), Variant(cell->caption()));
            bag->setItem(field, QStringLiteral("CI_index"), Variant(col));
            if (type == celltype::Select) {
                item.values = valueListOf(col);
            } else if (type == celltype::LinkCombo && cell->expr().indexOf(QLatin1Char('.')) > 0) {
                const grid::LinkSource link = linkSourceOf(col);
                item.links = link.valid ? grid::LinkList::open(cache, link) : nullptr;
                if (!item.links)
                    continue;   // no register to choose from
                item.keyField = link.keyField;
            }
            if (item.values || item.links) {
                // A choice among the texts the column shows.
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
                bag->setItem(field, Variant(VariantArray::fromList(std::move(texts))));
                bag->setItem(field, QStringLiteral("DefaultValue"), Variant(chosen));
                bag->setItem(field, QStringLiteral("SelectOnly"), Variant(true));
            } else {
                bag->setItem(field, value);
            }
            items.push_back(std::move(item));
        }
        positionSheet(current);
        if (items.empty())
            return false;

        // The answers, checked before anything is written: a misfit shows the box again.
        struct Write {
            QString field;
            Variant value;
        };
        std::vector<Write> writes;
        for (;;) {
            if (!box(bag, OkCancelButtons, UIStrings::GetUIString(PropertiesTitle)))
                return false;
            writes.clear();
            QString refused;
            for (const BoxItem& item : items) {
                // A list the box left as it was: the shown choice stands.
                Variant answer = bag->Item(item.field);
                if (answer.isArray())
                    answer = bag->Item(item.field, QStringLiteral("DefaultValue"));
                const QString text = answer.isNull() || answer.isEmpty() ? QString() : answer.toText();
                const auto& cell = *m_cells[std::size_t(item.col)];
                if (item.values) {
                    for (int i = 0; i < item.values->count(); ++i)
                        if (item.values->at(i).text == text) {
                            writes.push_back({cell.expr(), item.values->at(i).value});
                            break;
                        }
                } else if (item.links) {
                    // No text: no linked row; a text not in the register changes nothing.
                    if (text.trimmed().isEmpty()) {
                        writes.push_back({item.keyField, Variant::null()});
                    } else {
                        for (int i = 0; i < item.links->count(); ++i)
                            if (item.links->textAt(i) == text) {
                                writes.push_back({item.keyField, item.links->idAt(i)});
                                break;
                            }
                    }
                } else {
                    const cellvalue::Typed typed = cellvalue::typedForCell(cell, text);
                    if (!typed.ok()) {
                        refused = cell.caption() + QStringLiteral(": ") + cellvalue::misfitText(typed.misfit, &cell);
                        break;
                    }
                    writes.push_back({cell.expr(), typed.value});
                }
            }
            if (refused.isEmpty())
                break;
            docMsgBox(refused, msgstyle::Exclamation);
        }
        positionSheet(current);
        for (const Write& w : writes)
            cache->setField(w.field, w.value);
        // The node shows a new caption at once.
        const QString captionField = TreeName.isEmpty() ? QStringLiteral("Description") : TreeName;
        QTreeWidgetItem* node = m_tree ? m_tree->currentItem() : nullptr;
        if (node && treeSelectedRow() == row)
            for (const Write& w : writes)
                if (sameText(w.field, captionField))
                    node->setText(0, TreeNodeCaption(row));
        positionSheet(current);
        treeDataChanged();
        m_model->refreshRow(row);
        return true;
    });
}

}  // namespace qel
