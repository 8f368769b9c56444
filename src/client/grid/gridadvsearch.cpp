/*
 * Answers a link cell's look-up: a request is filled from the cell, its list and its row, handed
 * to the installed dialog, and the answer is written back to the row. advancedLookup first checks
 * whether the look-up applies and only then begins the edit, so nullopt leaves the cell untouched.
 * The helpers keep the user's detailed choice and fetch the register's groups; an Error in them
 * costs only that convenience. The dialog works on the list's own rows, so their filter is saved
 * before it and put back after.
 */
#include "client/grid/gridadvsearch.h"

#include "client/data/dataglobals.h"
#include "client/grid/advsearch.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/uistrings.h"

namespace qel::grid {

namespace {

constexpr int FindText = 424;   // "Find"
const QString DetailedSetting = QStringLiteral("Detailed");
constexpr int OptionCategoryLength = 100;   // the option table's category column

// Where the user's choice of the detailed mode is kept: per type of the
// grid's rows and the cell's field path.
QString detailedCategory(const QELGrid& grid, const QString& expr)
{
    const ds::CachePtr rows = grid.SheetOB() ? grid.SheetOB()->Data() : nullptr;
    const QString type = rows ? rows->TypeName() : QString();
    // Type "Orders" and path "IDArticle.Code" give "Search_Orders_IDArticle.Code". Reading and
    // storing use the same cut, so a long path still finds its choice; paths that agree up to the
    // cut share one.
    const QString category = QStringLiteral("Search_") + type + QLatin1Char('_') + expr;
    return category.left(OptionCategoryLength);
}

std::shared_ptr<ds::QELConnect> connectionOf(const GridQuickFind::Grid& side)
{
    const DataGlobalsPtr db = side.session();
    return db ? db->QELConnect() : nullptr;
}

bool readDetailed(const GridQuickFind::Grid& side, const QString& category)
{
    try {
        if (const auto c = connectionOf(side))
            return c->ReadOption(c->UserID(), category, DetailedSetting, Variant(false)).isTrue();
    } catch (const Error&) {
        reportIgnoredError();   // no choice stored: simple
    }
    return false;
}

void storeDetailed(const GridQuickFind::Grid& side, const QString& category, bool detailed)
{
    try {
        if (const auto c = connectionOf(side))
            c->WriteOption(c->UserID(), category, DetailedSetting, Variant(detailed));
    } catch (const Error&) {
        reportIgnoredError();   // the choice is asked for again next time
    }
}

// The register's groups ("Code" and "ID"); none when the session has no such table.
ds::CachePtr groupsOf(const GridQuickFind::Grid& side, const QString& groupType)
{
    try {
        const DataGlobalsPtr db = side.session();
        const SDObjectPtr groups = db ? db->GetObject(groupType, QString(), QStringLiteral("Code")) : nullptr;
        return groups ? groups->Data() : nullptr;
    } catch (const Error&) {
        reportIgnoredError();   // the dialog offers no group
        return nullptr;
    }
}

}  // namespace

std::optional<bool> advancedLookup(QELGrid& grid, GridQuickFind::Grid& side, int col, const QString& searchText,
                                   bool& open)
{
    const AdvancedSearchDialog& dialog = advancedSearchDialog();
    const auto cell = cellAt(grid, col);
    // These tests change nothing and must stay ahead of beginLookupEdit.
    if (!dialog || !cell || !grid.SheetOB() || !grid.SheetOB()->Data())
        return std::nullopt;
    const LinkSource link = grid.linkSourceOf(col);
    if (!link.valid || link.objectType.compare(QLatin1String(AdvancedSearchType), Qt::CaseInsensitive) != 0
        || !side.userOptionOn(link.objectType, QLatin1String(AdvancedSearchOption)))
        return std::nullopt;
    // From here the look-up applies, so a failure is false and no longer nullopt.
    if (!side.beginLookupEdit(col))
        return false;
    std::unique_ptr<LinkList> list = grid.linkListOf(col);
    if (!list)
        return false;
    const ds::CachePtr rows = list->cache();

    const QString expr = cell->expr();
    AdvancedSearchRequest request;
    // "IDArticle.Code" gives "Code". Without a dot lastIndexOf is -1, and mid(0) keeps the whole
    // path.
    request.fieldName = expr.mid(expr.lastIndexOf(QLatin1Char('.')) + 1);
    const DataGlobalsPtr g = grid.DocOB()->GData();
    request.caption = pathCaption(g, expr) + QStringLiteral(": ") + UIStrings::GetUIString(FindText);
    if (request.fieldName.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0
        || request.fieldName.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        request.fieldsList = QStringLiteral("Code,Name");
    request.rows = rows;
    request.searchText = searchText.trimmed();
    const QString category = detailedCategory(grid, expr);
    request.detailed = readDetailed(side, category);

    // The group: the register's group table, and the row's group when the
    // row keeps one ("IDGRArticleCat").
    const QString groupType = link.objectType + QStringLiteral("Cat");
    const QString groupField = QStringLiteral("ID") + groupType;
    request.groups = groupsOf(side, groupType);
    const ds::CachePtr row = side.rowData();
    // With no rowCache the sheet is first put on the edited row, so that the group read below is
    // that row's.
    if (!grid.rowCache)
        side.positionSheet(side.editedRowBookmark());
    // A row without the field leaves groupId unset, and no group is written back below.
    const bool rowHasGroup = row && row->fieldIndex(groupField) >= 0;
    if (rowHasGroup) {
        try {
            request.groupId = row->Field(groupField).toLongOr(0);
        } catch (const Error&) {
            reportIgnoredError();   // a row not readable now: no group
            request.groupId = 0;
        }
    }

    // Noted before the dialog, to tell at the end whether another record was chosen.
    const Variant startId = side.linkedIdOf(col);
    const QString savedFilter = rows->Filter();
    open = true;
    const AdvancedSearchAnswer answer = dialog(request);
    open = false;
    // Comes before the test for a cancel, so a switched mode is kept even when the user chooses
    // nothing.
    if (answer.detailed != request.detailed)
        storeDetailed(side, category, answer.detailed);
    try {
        if (rows->Filter() != savedFilter)
            rows->setFilter(savedFilter);
    } catch (const Error&) {
        // The old filter could not be put back, so this list must not serve the next look-up.
        side.readListAfresh(col);  // read afresh next time
    }
    if (answer.canceled)
        return true;

    bool changed = false;
    // A group of 0 means none and is stored as null: from 5 to 0 writes null, from 5 to 5 writes
    // nothing.
    if (rowHasGroup && answer.groupId != request.groupId.value_or(0)) {
        try {
            if (!grid.rowCache)
                side.positionSheet(side.editedRowBookmark());
            row->setField(groupField, answer.groupId != 0 ? Variant(int(answer.groupId)) : Variant::null());
            changed = true;
        } catch (const Error&) {
            reportIgnoredError();   // the group stays as it was
        }
    }
    const int32_t id = answer.id.toLongOr(0);
    // With record 12 linked, choosing 12 again does nothing unless the group changed; then 12 is
    // linked anew. Without a record a changed group still stays in the row.
    if (id == 0 || (id == startId.toLongOr(0) && !changed))
        return true;   // nothing chosen, or the record already linked
    return grid.chooseLinkId(col, Variant(int(id)));
}

}  // namespace qel::grid
