/*
 * Builds the cells for fields that administrators add to a table and places them behind the
 * designed cells of a grid or header. readUserFields turns table columns and settings into a
 * sorted list of text items, parseUserField takes each item apart, and addColumnCells and
 * addHeaderCells make cells from the result. The item text is the contract between these steps: a
 * leading "@" marks a calculated field, and "#" separates the parts. Settings come in through a
 * reader function, so the list and cell code needs no connection of its own.
 */
#include "client/sheet/userfields.h"

#include "components/dataserver/core/user_columns.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace qel::sheet {

namespace {

using layout::CellInfo;
using CellPtr = std::shared_ptr<CellInfo>;

constexpr int BooleanType = 1;
constexpr int MemoType = 12;
namespace ufcell {
constexpr int Label = 0;
constexpr int Data = 1;
constexpr int YesNo = 2;
constexpr int LinkCombo = 6;
constexpr int Memo = 10;
}  // namespace ufcell

// Keeps the list sorted by key without regard to case, which the binary search itself relies on.
// The first item under a key wins and a later one with an equal key is dropped, so the order in
// which callers add matters.
void addSorted(UserFieldList& list, const QString& key, const QString& item)
{
    auto less = [](const std::pair<QString, QString>& e, const QString& k) {
        return e.first.compare(k, Qt::CaseInsensitive) < 0;
    };
    auto at = std::lower_bound(list.begin(), list.end(), key, less);
    if (at != list.end() && at->first.compare(key, Qt::CaseInsensitive) == 0)
        return;
    list.insert(at, {key, item});
}

using ds::usercolumns::isUserColumn;
using ds::usercolumns::shortName;

// The field of a linked register a link cell shows: its name, else its code.
QString shownFieldOf(const std::shared_ptr<ds::QELServ>& server, const QString& type)
{
    if (!server || type.isEmpty())
        return QString();
    // An unopened cache of the register answers from the structure.
    const ds::CachePtr probe = ds::cacheOf(Variant(server->NewRecords(type)));
    if (!probe)
        return QString();
    // Name is tried before Code, and a nonzero type is taken to mean that the register has the
    // field. When neither answers, the empty result makes the link cell fall back to its plain
    // column.
    for (const QString& field : {QStringLiteral("Name"), QStringLiteral("Code")}) {
        const ds::ParamsPtr params = ds::IQELParamsImpl::create();
        params->setItem(QStringLiteral("Field"), field);
        if (probe->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant()).toLongOr(0) != 0)
            return field;
    }
    return QString();
}

// The list item of an own field: its name; a link field's with the field its cell shows.
QString ownItem(const TableField& f)
{
    // A link column with the shown field Name becomes the column name followed by "#Name";
    // parseUserField cuts it apart again at the "#".
    return ds::usercolumns::isLinkColumn(f.name) && !f.shownField.isEmpty() ? f.name + QLatin1Char('#') + f.shownField
                                                                            : f.name;
}

// The names of a setting list ("," separated) that belong to the path.
QStringList namesOfPath(const QString& listed, const QString& path)
{
    QStringList names;
    for (const QString& raw : listed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // An empty path takes the names without a dot. The path "Rows" takes "Rows.Total" but not
        // "RowsOld.Total", because the dot is part of the comparison. The names keep their path,
        // since the definitions are looked up under the full name.
        const bool belongs = path.isEmpty() ? !name.contains(QLatin1Char('.'))
                                            : name.startsWith(path + QLatin1Char('.'), Qt::CaseInsensitive);
        if (belongs)
            names << name;
    }
    return names;
}

// A field the cells show already (by expression, without regard to case).
bool shown(const QStringList& names, const QString& expr)
{
    return names.contains(expr, Qt::CaseInsensitive);
}

}  // namespace

SettingReader settingsOf(const std::shared_ptr<ds::QELConnect>& connection)
{
    // The reader holds its own reference to the connection and may outlive the caller's. Without a
    // connection it answers empty text, which the functions here treat as a setting that is not
    // there.
    return [connection](const QString& group, const QString& name) {
        return connection ? connection->ReadOption(0, group, name, Variant(QString())).toText() : QString();
    };
}

std::vector<TableField> tableFieldsOf(const ds::CachePtr& source)
{
    std::vector<TableField> fields;
    if (!source)
        return fields;
    ds::CachePtr described = source;
    if (source->fieldDefs().empty() && !source->isOpen()) {
        // A cache not opened yet knows no fields: those of its type, read without rows.
        const std::shared_ptr<ds::QELServ> server = source->Server();
        // The condition 1=0 matches no row, so the query brings the field definitions alone. If
        // the result is not an object cache, the cast gives null and the function answers an empty
        // list.
        if (server)
            described = std::dynamic_pointer_cast<ds::QELObjCache>(
                server->OpenRecords(source->TypeName(), QString(), QStringLiteral("1=0"), QString(), 2));
    }
    if (!described)
        return fields;
    // The columns are collected first because the link pass below writes into the entries made
    // here. A link column without a matching link keeps an empty shownField.
    for (const ds::FieldDef& f : described->fieldDefs())
        if (f.kind == ds::FieldKind::Column)
            fields.push_back({f.name, f.daoType, QString()});
    // An administrator's link field shows the row its record link reaches.
    for (const ds::FieldDef& l : described->fieldDefs()) {
        if (l.kind != ds::FieldKind::Link || !ds::usercolumns::isLinkColumn(l.linkColumn))
            continue;
        for (TableField& f : fields)
            if (f.name.compare(l.linkColumn, Qt::CaseInsensitive) == 0)
                f.shownField = shownFieldOf(described->Server(), l.linkedType);
    }
    return fields;
}

bool isDocumentSource(const ds::CachePtr& source)
{
    if (!source)
        return false;
    const std::shared_ptr<ds::QELServ> server = source->Server();
    if (!server)
        return false;
    // The type's entry in the server's object types decides. A missing list, a missing entry or an
    // entry of another kind counts as not being a document.
    const ds::ParamsPtr types = server->ObjectTypes();
    const Variant entry = types ? types->Item(source->TypeName()) : Variant();
    if (entry.kind() != Variant::Kind::Object)
        return false;
    auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(entry.toObject());
    return bag && bag->Item(QStringLiteral("isDocument")).isTrue();
}

std::function<int(const QString&)> typeIn(const std::vector<TableField>& fields)
{
    // The field list is copied into the function, so it stays usable after the caller's list is
    // gone. An unknown name answers 0, which userValueCell turns into a plain data cell.
    return [fields](const QString& name) {
        for (const TableField& f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return f.type;
        return 0;
    };
}

UserFieldList readUserFields(bool calcAndLinks, const QString& headTable, const QString& table, const QString& path,
                             const std::vector<TableField>& fields, const SettingReader& settings)
{
    UserFieldList list;
    auto fieldNamed = [&](const QString& name) -> const TableField* {
        const auto at = std::find_if(fields.begin(), fields.end(),
                                     [&](const TableField& f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; });
        return at == fields.end() ? nullptr : &*at;
    };
    // Own columns named in UF_Order get keys starting with "a" and their position, the remaining
    // ones "b" and their short name, so the ordered ones come first. Calculated and link fields
    // are sorted in by their bare names.
    QStringList ordered;
    const QString order = settings(QStringLiteral("UF_Order"), table).trimmed();
    if (!order.isEmpty()) {
        int position = 0;
        for (const QString& raw : order.split(QLatin1Char(';'))) {
            const QString name = raw.trimmed();
            // The position moves on for skipped entries too: if the second of three names is not a
            // column of the table, the others get a000 and a002. Three digits keep the text order
            // equal to the number order, as "a10" would sort before "a2".
            const int at = position++;
            const TableField* f = isUserColumn(name) ? fieldNamed(name) : nullptr;
            if (!f)
                continue;
            ordered << name;
            addSorted(list, QStringLiteral("a%1").arg(at, 3, 10, QLatin1Char('0')) + shortName(name), ownItem(*f));
        }
    }
    for (const TableField& f : fields)
        if (isUserColumn(f.name) && !ordered.contains(f.name, Qt::CaseInsensitive))
            addSorted(list, QStringLiteral("b") + shortName(f.name), ownItem(f));
    if (!calcAndLinks)
        return list;
    // CalcFields goes first, so a name listed in both groups stays a calculated field: addSorted
    // refuses the second item under the same key.
    for (const QString& group : {QStringLiteral("CalcFields"), QStringLiteral("LinkFields")}) {
        const bool calculated = group == QLatin1String("CalcFields");
        for (const QString& name : namesOfPath(settings(group, headTable), path)) {
            const QString definition = settings(group, headTable + QLatin1Char('#') + name).trimmed();
            // parseUserField needs three parts for these items, so a shorter or missing definition
            // is left out here already.
            if (definition.split(QLatin1Char('#')).size() < 3)
                continue;
            addSorted(list, name, calculated ? QLatin1Char('@') + definition : definition);
        }
    }
    return list;
}

std::optional<ParsedUserField> parseUserField(const QString& item, const QString& table, const QString& tableOverride,
                                              bool isDocument, const SettingReader& settings)
{
    ParsedUserField f;
    if (item.startsWith(QLatin1Char('@'))) {
        const QStringList parts = item.mid(1).split(QLatin1Char('#'));
        if (parts.size() < 3)
            return std::nullopt;
        // The item "@A#B#Total" gives the display path "A.B", the expression "@A@B" and the
        // caption "Total".
        f.calculated = true;
        f.displayPath = parts[0] + QLatin1Char('.') + parts[1];
        f.caption = parts[2];
        f.expr = QLatin1Char('@') + parts[0] + QLatin1Char('@') + parts[1];
        return f;
    }
    const QString column = item.section(QLatin1Char('#'), 0, 0);
    if (ds::usercolumns::isLinkColumn(column)) {
        const QString shown = item.section(QLatin1Char('#'), 1, 1);
        f.ownLink = true;
        f.caption = shortName(column);
        // With a shown field the expression goes through the column's record link, and its dot
        // later makes userValueCell choose a link combo. The feature keeps the column's own name,
        // which the expression no longer holds.
        f.expr = shown.isEmpty() ? column : ds::usercolumns::recordLinkOf(column) + QLatin1Char('.') + shown;
        f.feature = column;
        return f;
    }
    if (!isUserColumn(item)) {
        const QStringList parts = item.split(QLatin1Char('#'));
        if (parts.size() < 3)
            return std::nullopt;
        // The item "A#B#C" gives the expression "A.B" and the caption "C"; parts after the third
        // are ignored.
        f.link = true;
        f.caption = parts[2];
        f.expr = parts[0] + QLatin1Char('.') + parts[1];
        return f;
    }
    const QString owner = tableOverride.isEmpty() ? table : tableOverride;
    QString value = settings(QStringLiteral("UserFields"), owner + QLatin1Char('#') + item).trimmed();
    // The shared GDocument entry is a fallback for documents, and a table override switches it
    // off, so the caption then comes from the override's own entry or the column name.
    if (value.isEmpty() && tableOverride.isEmpty() && isDocument)
        value = settings(QStringLiteral("UserFields"), QStringLiteral("GDocument#") + item).trimmed();
    if (value.isEmpty()) {
        f.caption = item;
    } else {
        // The caption is the text after the first "#", or the whole value without one. A value
        // ending in its first "#" gives an empty caption, and nextField then passes over the
        // field.
        const int hash = value.indexOf(QLatin1Char('#'));
        f.caption = hash < 0 ? value : value.mid(hash + 1);
    }
    f.expr = item;
    return f;
}

CellPtr userValueCell(const ParsedUserField& f, int fieldType, bool isDocument, UserCells use)
{
    auto c = CellInfo::make();
    int type = ufcell::Data;
    bool editable = true;
    if (f.calculated) {
        editable = false;
        c->setSlot(CellInfo::OnDisplay, Variant(f.displayPath));
    } else if (f.link) {
        // A linked field can be edited when its expression starts with the record link prefix, and
        // it then gets the drop-down. Other links are shown as plain data. Unlike own fields, this
        // does not depend on the use.
        editable = f.expr.startsWith(ds::usercolumns::RecordLinkPrefix, Qt::CaseInsensitive);
        type = editable ? ufcell::LinkCombo : ufcell::Data;
    } else if (f.ownLink) {
        // Through its record link a link cell with the linked rows' drop-down; a plain ID without a target.
        editable = use == UserCells::Sheet;
        type = f.expr.contains(QLatin1Char('.')) ? ufcell::LinkCombo : ufcell::Data;
    } else {
        editable = use == UserCells::Sheet;
        // Types other than boolean and memo, including the 0 of an unknown field, stay plain data
        // cells.
        if (fieldType == BooleanType)
            type = ufcell::YesNo;
        else if (fieldType == MemoType)
            type = ufcell::Memo;
    }
    c->setType(type);
    c->setExpr(f.expr);
    c->setEditable(editable);
    c->setSlot(CellInfo::Feature, Variant(f.featureName()));
    c->setCaption(f.caption);
    c->setSlot(CellInfo::Untouched, Variant(true));
    c->setVisible(!isDocument);
    return c;
}

CellPtr userLabelCell(const ParsedUserField& f, bool isDocument)
{
    auto c = CellInfo::make();
    c->setType(ufcell::Label);
    c->setExpr(f.caption);
    c->setSlot(CellInfo::Feature, Variant(f.featureName()));
    c->setSlot(CellInfo::Untouched, Variant(true));
    c->setVisible(!(isDocument && !f.calculated && !f.link));
    return c;
}

namespace {

// The next item of the list that gives a cell: parsed, not shown yet, with a caption.
std::optional<ParsedUserField> nextField(const UserFieldList& list, std::size_t& at, const QString& table,
                                         const QString& tableOverride, bool isDocument, const QStringList& names,
                                         const SettingReader& settings)
{
    // The index moves past skipped items as well, so callers must keep it between calls. They must
    // also add each returned expression to names, or a column listed twice in UF_Order would get
    // two cells.
    while (at < list.size()) {
        const QString item = list[at++].second;
        std::optional<ParsedUserField> f = parseUserField(item, table, tableOverride, isDocument, settings);
        if (!f || shown(names, f->expr) || f->caption.trimmed().isEmpty())
            continue;
        return f;
    }
    return std::nullopt;
}

}  // namespace

Variant addColumnCells(const Variant& cellArray, const UserFieldList& list, const QString& table,
                       const QString& tableOverride, bool isDocument, const std::function<int(const QString&)>& typeOf,
                       const SettingReader& settings, UserCells use)
{
    std::vector<Variant> cells;
    QStringList names;
    // The designed expressions are gathered before the first user field is looked up, so a field
    // the designer has already placed is not added again. A value that is not an array counts as
    // having no designed cells.
    if (cellArray.kind() == Variant::Kind::Array) {
        for (const Variant& v : cellArray.array().items()) {
            auto c = v.kind() == Variant::Kind::Object ? std::dynamic_pointer_cast<CellInfo>(v.toObject()) : nullptr;
            if (!c)
                break;   // the first empty element ends the designed cells
            names << c->expr();
            cells.push_back(v);
        }
    }
    std::size_t at = 0;
    while (std::optional<ParsedUserField> f = nextField(list, at, table, tableOverride, isDocument, names, settings)) {
        names << f->expr;
        cells.push_back(Variant(ObjectPtr(userValueCell(*f, typeOf ? typeOf(f->expr) : 0, isDocument, use))));
    }
    // The array is built anew from the designed cells up to the first empty element and the user
    // cells right behind them, so elements after that gap are not carried over.
    return Variant(VariantArray::fromList(std::move(cells)));
}

header::CellGrid addHeaderCells(const header::CellGrid& cells, const UserFieldList& list, const QString& table,
                                bool isDocument, const std::function<int(const QString&)>& typeOf,
                                const SettingReader& settings, int& rowSplit)
{
    int lastRow = -1;
    QStringList names;
    // Finds the last row holding a cell, which is where the user fields attach; empty rows at the
    // end of the design do not count. It stays -1 for a grid without cells.
    for (int r = 0; r < cells.rows(); ++r)
        for (int c = 0; c < cells.cols(); ++c)
            if (const CellPtr cell = cells.at(r, c)) {
                lastRow = r;
                names << cell->expr();
            }
    // Each field takes a label column and a value column, so an odd last column gets no user
    // field. Returning here leaves rowSplit as the caller set it.
    const int pairs = cells.cols() / 2;
    if (pairs == 0 || list.empty())
        return cells;
    // Rounds up: 5 items in 2 pairs need (5 + 1) / 2 = 3 rows. This is an upper limit, because
    // nextField may skip items.
    const int newRows = int((list.size() + std::size_t(pairs) - 1) / std::size_t(pairs));
    // With 3 as the last designed row and 3 new rows the grid has 8 rows: 0 to 3 designed, 4 empty
    // as a gap, and 5 to 7 for the fields.
    header::CellGrid grown(lastRow + newRows + 2, cells.cols());
    for (int r = 0; r <= lastRow; ++r)
        for (int c = 0; c < cells.cols(); ++c)
            grown.set(r, c, cells.at(r, c));
    std::size_t at = 0;
    int lastFilled = lastRow;
    bool placed = false;
    for (int r = lastRow + 2; r < grown.rows(); ++r) {
        for (int pair = 0; pair < pairs; ++pair) {
            std::optional<ParsedUserField> f = nextField(list, at, table, QString(), isDocument, names, settings);
            // This leaves the current row only. The later rows stop at once too, because the index
            // already stands at the end of the list.
            if (!f)
                break;
            names << f->expr;
            grown.set(r, pair * 2, userLabelCell(*f, isDocument));
            grown.set(r, pair * 2 + 1, userValueCell(*f, typeOf ? typeOf(f->expr) : 0, isDocument));
            lastFilled = r;
            placed = true;
        }
    }
    // When each item was skipped, the caller gets the designed grid back unchanged, and a split of
    // 0.
    if (!placed) {
        rowSplit = 0;
        return cells;
    }
    // The split is the empty gap row, 4 in the example above. The copy below then cuts the rows
    // that skipped items left unused: 3 fields placed out of 5 end in row 6, so the result has 7
    // rows.
    rowSplit = lastRow + 1;
    header::CellGrid result(lastFilled + 1, cells.cols());
    for (int r = 0; r <= lastFilled; ++r)
        for (int c = 0; c < cells.cols(); ++c)
            result.set(r, c, grown.at(r, c));
    return result;
}

}  // namespace qel::sheet
