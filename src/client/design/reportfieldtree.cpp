/*
 * Shows what can be dragged into a report as a tree of fields, parameters and special fields, and
 * turns a dragged item into bytes that the drop side can read back. Fields are loaded a level at a
 * time: opening a link folder asks the level source for the linked type and adds its fields below.
 * What an item stands for is kept in its data roles, which loading, dragging and the search by
 * path all read. The level source and the translation have to be set before the tree is built.
 */
#include "client/design/reportfieldtree.h"

#include "client/design/designtexts.h"
#include "client/design/fieldcaptions.h"
#include "client/header/fieldpathtree.h"
#include "shared/uistrings.h"

#include <QtCore/QDataStream>
#include <QtCore/QIODevice>
#include <QtCore/QMimeData>
#include <QtGui/QMouseEvent>

namespace qel::design {

namespace {

// A DropKindRole of 0 or more is a FieldDrop::Kind and can be dragged; the negative values below
// mark items that only group others.
enum Role { DropKindRole = Qt::UserRole + 1, PathRole, LinkedTypeRole, OpenedRole };
constexpr int kFolder = -1;   // DropKindRole of a link folder
constexpr int kTop = -2;      // DropKindRole of a top node

}  // namespace

QString fieldDropMimeType()
{
    return QStringLiteral("application/x-qel-report-field");
}

// The formula for a special field that has a plain one. Other kinds give an empty string, PageNofM
// among them, so the caller has to treat that one separately.
QString specialFormula(FieldDrop::Kind kind)
{
    switch (kind) {
    case FieldDrop::Kind::PageNumber:
        return QStringLiteral("PageNumber");
    case FieldDrop::Kind::PrintDate:
        return QStringLiteral("PrintDate");
    case FieldDrop::Kind::UserName:
        return QStringLiteral("UserName");
    default:
        return {};
    }
}

// The reading side of mimeData(): the same three values in the same order, so the two have to
// change together. Foreign or damaged data gives no drop.
std::optional<FieldDrop> fieldDropOf(const QMimeData* data)
{
    if (!data || !data->hasFormat(fieldDropMimeType()))
        return std::nullopt;
    QByteArray bytes = data->data(fieldDropMimeType());
    QDataStream in(&bytes, QIODevice::ReadOnly);
    int kind = 0;
    FieldDrop drop;
    in >> kind >> drop.path >> drop.caption;
    // The number is checked before the cast. The upper bound takes UserName as the last kind, so a
    // kind added after it would be turned away here.
    if (in.status() != QDataStream::Ok || kind < 0 || kind > int(FieldDrop::Kind::UserName))
        return std::nullopt;
    drop.kind = FieldDrop::Kind(kind);
    return drop;
}

ReportFieldTree::ReportFieldTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Opening a folder, by the mouse, the keyboard or code, is what loads its fields.
    connect(this, &QTreeWidget::itemExpanded, this, &ReportFieldTree::openFolder);
}

void ReportFieldTree::build(const rep::ReportDefinition& definition)
{
    // Deletes the old items, so pointers to them from before a rebuild must not be kept.
    clear();
    const auto top = [this](int textId) {
        auto* item = new QTreeWidgetItem(this, {UIStrings::GetUIString(textId)});
        item->setData(0, DropKindRole, kTop);
        // Enabled only: a heading can be opened and closed, but not selected or dragged.
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    // Has to stay the first heading, because findPath() starts from top item 0.
    QTreeWidgetItem* fields = top(text::Fields);
    fillLevel(fields, definition.source.type, QString());
    fields->setExpanded(true);

    QTreeWidgetItem* parameters = top(text::Parameters);
    for (const rep::ReportParameter& p : definition.parameters) {
        // A parameter without a prompt shows its name. Its flags are left at Qt's defaults, which
        // allow selecting and dragging.
        auto* item = new QTreeWidgetItem(parameters, {p.prompt.isEmpty() ? p.name : p.prompt});
        item->setToolTip(0, p.name);
        item->setData(0, DropKindRole, int(FieldDrop::Kind::Parameter));
        item->setData(0, PathRole, p.name);
    }
    parameters->setExpanded(true);

    QTreeWidgetItem* special = top(text::SpecialFields);
    for (const auto& [kind, textId] : {std::pair{FieldDrop::Kind::PageNofM, text::PageNofM},
                                       std::pair{FieldDrop::Kind::PageNumber, text::PageNumber},
                                       std::pair{FieldDrop::Kind::PrintDate, text::PrintDate},
                                       std::pair{FieldDrop::Kind::UserName, text::UserName}}) {
        auto* item = new QTreeWidgetItem(special, {UIStrings::GetUIString(textId)});
        item->setData(0, DropKindRole, int(kind));
    }
    special->setExpanded(true);
}

// Adds one level and does not descend into links, so links that lead back to an earlier type cause
// no endless loading. Without a level source or a type it adds nothing.
void ReportFieldTree::fillLevel(QTreeWidgetItem* parent, const QString& type, const QString& prefix)
{
    if (!m_levelSource || type.isEmpty())
        return;
    const std::vector<ds::FieldDef> defs = m_levelSource(type);
    for (const header::PathField& f :
         header::pathLevel(defs, true, false, header::pathflag::LinkKinds, levelCaptions(defs, m_translate))) {
        auto* item = new QTreeWidgetItem(parent, {f.caption});
        item->setToolTip(0, f.caption);   // the whole caption where the pane is narrow
        // The full path from the report's own type: Name below Customer becomes "Customer.Name".
        const QString path = prefix.isEmpty() ? f.name : prefix + QLatin1Char('.') + f.name;
        item->setData(0, PathRole, path);
        if (f.isLink()) {
            item->setData(0, DropKindRole, kFolder);
            item->setData(0, LinkedTypeRole, f.linkedType);
            // The folder has no children yet, so without this it would show no arrow to open it
            // by.
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            item->setFlags(Qt::ItemIsEnabled);
        } else {
            item->setData(0, DropKindRole, int(FieldDrop::Kind::Field));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
}

void ReportFieldTree::openFolder(QTreeWidgetItem* item)
{
    // Headings, fields and folders already loaded are passed over, so findPath() can call this on
    // any node.
    if (!item || item->data(0, DropKindRole).toInt() != kFolder || item->data(0, OpenedRole).toBool())
        return;
    // Remembers the loading itself, not the children, so a folder that turns out empty is not read
    // again.
    item->setData(0, OpenedRole, true);
    fillLevel(item, item->data(0, LinkedTypeRole).toString(), item->data(0, PathRole).toString());
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

std::optional<FieldDrop> ReportFieldTree::dropOf(const QTreeWidgetItem* item)
{
    if (!item)
        return std::nullopt;
    const int kind = item->data(0, DropKindRole).toInt();
    if (kind < 0)
        return std::nullopt;
    // A linked field's caption names its links too ("Customer Name").
    QString caption = item->text(0);
    // Climbs through the link folders and stops at the heading: Name in Customer in Order gives
    // "Order Customer Name".
    for (const QTreeWidgetItem* up = item->parent(); up && up->data(0, DropKindRole).toInt() == kFolder;
         up = up->parent())
        caption = up->text(0) + QLatin1Char(' ') + caption;
    return FieldDrop{FieldDrop::Kind(kind), item->data(0, PathRole).toString(), caption};
}

// Walks down one name at a time and loads the folders on its way, so it also finds fields the user
// has not opened yet. For "Customer.Name" it looks for "Customer", then for "Customer.Name" below
// it, ignoring case; a missing step gives null.
QTreeWidgetItem* ReportFieldTree::findPath(const QString& path)
{
    QTreeWidgetItem* node = topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
    QString sofar;
    for (const QString& name : path.split(QLatin1Char('.'))) {
        if (!node)
            return nullptr;
        openFolder(node);
        sofar = sofar.isEmpty() ? name : sofar + QLatin1Char('.') + name;
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (node->child(i)->data(0, PathRole).toString().compare(sofar, Qt::CaseInsensitive) == 0)
                next = node->child(i);
        node = next;
    }
    return node;
}

void ReportFieldTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    // The first opening ends here, since expanding already loads the folder and the base class,
    // given the same double click, could toggle it shut again.
    if (item && item->data(0, DropKindRole).toInt() == kFolder && !item->data(0, OpenedRole).toBool()) {
        item->setExpanded(true);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

QStringList ReportFieldTree::mimeTypes() const
{
    return {fieldDropMimeType()};
}

QMimeData* ReportFieldTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // The tree allows a single selection, so the first item is the whole drag.
    const std::optional<FieldDrop> drop = items.isEmpty() ? std::nullopt : dropOf(items.first());
    // Without data the view starts no drag, which covers headings and folders.
    if (!drop)
        return nullptr;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << int(drop->kind) << drop->path << drop->caption;
    auto* data = new QMimeData;
    data->setData(fieldDropMimeType(), bytes);
    return data;
}

}  // namespace qel::design
