/*
 * Works out which rows a grid cell can offer, searches them by typed text and shows them in a
 * drop-down. A ValueList keeps its entries in memory, while a LinkList reads a register's rows
 * through a cache whose cursor nearly every call moves. The source functions turn a cell's
 * settings into a LinkSource, from which LinkListStore opens a cache or reuses a kept one.
 * DropDownModel holds one kind of list at a time and narrows it to the rows that match. Rows are
 * counted in two ways, in the whole list and among those shown; the drop-down's choices are always
 * rows of the whole list.
 */
#include "client/grid/gridlookup.h"

#include "client/data/sdobject.h"
#include "client/document/cellvalue.h"
#include "client/document/dochooks.h"
#include "client/grid/gridconst.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/server.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"
#include "platform/error.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QMetaMethod>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::grid {

using layout::CellInfo;

// --- value lists ----------------------------------------------------------------------------------------------------

std::optional<ValueList> ValueList::fromArray(const Variant& list)
{
    if (list.kind() != Variant::Kind::Array)
        return std::nullopt;
    const VariantArray& a = list.array();
    ValueList out;
    // In a one-dimensional array each element is both the text and the value. The array's own
    // bounds are used, so it may start at 0 or 1.
    if (a.dimensions() == 1) {
        for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
            out.m_entries.push_back({a.at(i).toText(), a.at(i)});
    } else if (a.dimensions() == 2) {
        // The first column is shown and the last one is the value: a row of "Open", "x", 1 shows
        // Open and yields 1. Columns between them are ignored, and a single column serves as both.
        const int32_t first = a.lbound(2), last = a.ubound(2);
        for (int32_t i = a.lbound(1); i <= a.ubound(1); ++i)
            out.m_entries.push_back({a.at({i, first}).toText(), a.at({i, last})});
    } else {
        return std::nullopt;
    }
    out.sortByText();
    return out;
}

ValueList ValueList::fromItems(const layout::ValueItems& items)
{
    ValueList out;
    for (const auto& item : items.items())
        out.m_entries.push_back({item.text, item.value});
    out.sortByText();
    return out;
}

ValueList ValueList::yesNo()
{
    // Not sorted, so Yes stays first whatever the texts are in the user's language.
    ValueList out;
    out.m_entries.push_back({UIStrings::GetUIString(textid::Yes), Variant(true)});
    out.m_entries.push_back({UIStrings::GetUIString(textid::No), Variant(false)});
    return out;
}

ValueList ValueList::distinctTexts(const QStringList& texts)
{
    ValueList out;
    QSet<QString> seen;
    for (const QString& t : texts) {
        // Texts that differ only in case are one entry, in the spelling met first: "Oslo", "",
        // "OSLO" leaves just Oslo.
        if (t.isEmpty() || seen.contains(t.toCaseFolded()))
            continue;
        seen.insert(t.toCaseFolded());
        out.m_entries.push_back({t, Variant(t)});
    }
    out.sortByText();
    return out;
}

void ValueList::sortByText()
{
    // The order ignores case, as the prefix searches do. Being stable, it keeps entries with equal
    // texts in the order they were given.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
}

int ValueList::find(const QString& typed, int from, bool forward) const
{
    // The row at from is itself tried first, so a caller who wants the next match passes the row
    // after the current one. A start outside the list finds nothing in either direction; an empty
    // text matches the starting row.
    const int step = forward ? 1 : -1;
    for (int i = std::clamp(from, -1, count()); i >= 0 && i < count(); i += step)
        if (m_entries[std::size_t(i)].text.startsWith(typed, Qt::CaseInsensitive))
            return i;
    return -1;
}

std::vector<int> ValueList::matching(const QString& typed) const
{
    // The rows come out in ascending order, which DropDownModel::shownRow relies on for its binary
    // search.
    std::vector<int> rows;
    for (int i = 0; i < count(); ++i)
        if (m_entries[std::size_t(i)].text.startsWith(typed, Qt::CaseInsensitive))
            rows.push_back(i);
    return rows;
}

int ValueList::indexOfValue(const Variant& value) const
{
    for (int i = 0; i < count(); ++i) {
        const Variant& v = m_entries[std::size_t(i)].value;
        // Null matches only null and is settled here, before the comparison is tried.
        if (v.isNull() || value.isNull()) {
            if (v.isNull() && value.isNull())
                return i;
            continue;
        }
        try {
            if (Variant::equals(v, value, true))
                return i;
        } catch (const Error&) {
            continue;   // values that cannot be compared are not the same
        }
    }
    return -1;
}

// --- link sources and search conditions -----------------------------------------------------------------------------

LinkSource linkSourceOf(const CellInfo& cell, const std::function<LinkedField(const QString&)>& linkOf)
{
    // The expression has three forms: "@type#field#...", "link.field", or a plain column with a
    // ListShowTable. The flag valid is set only where type, field and key have been worked out;
    // the early returns leave it untouched.
    LinkSource s;
    const QString expr = cell.expr();
    s.filter = cell.text(CellInfo::ListFilter);
    s.keyField = cell.text(CellInfo::LinkKeyField);
    if (expr.startsWith(QLatin1Char('@'))) {
        // "@Customers#Name#x" gives the type Customers and the shown field Name. There must be
        // exactly three parts, though the third is not used here.
        const QStringList parts = expr.mid(1).split(QLatin1Char('#'));
        if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
            return s;
        s.objectType = parts[0];
        s.shownField = parts[1];
    } else if (const int dot = int(expr.indexOf(QLatin1Char('.'))); dot >= 1) {
        // For "Customer.Name" the dot is at 8: the link Customer is resolved by linkOf, and Name
        // is the shown field. A dot in first place does not count as a link.
        const QString link = expr.left(dot);
        const LinkedField linked = linkOf ? linkOf(link) : LinkedField();
        s.objectType = linked.objectType;
        s.shownField = expr.mid(dot + 1);
        if (s.objectType.isEmpty())
            return s;
        if (linked.subObject) {
            // The row's own rows: their column names the row, never a field of it.
            s.ownerColumn = linked.keyColumn;
            // For a sub-object the linked key column becomes the owner column, so it cannot stand
            // in for a missing key field: the cell must name its LinkKeyField itself.
            s.valid = !s.shownField.isEmpty() && !s.keyField.isEmpty() && !s.ownerColumn.isEmpty();
            return s;
        }
        if (s.keyField.isEmpty())
            s.keyField = linked.keyColumn;
    } else if (const QString table = cell.text(CellInfo::ListShowTable); !table.isEmpty()) {
        s.objectType = table;
        s.shownField = cell.text(CellInfo::ListShowField);
    } else {
        return s;   // the grid's own rows: no separate register
    }
    // A cell with a list table stores into its own column when no key field is named. An "@"
    // expression is not a column, so without a LinkKeyField its source stays invalid.
    if (s.keyField.isEmpty())
        s.keyField = expr.startsWith(QLatin1Char('@')) ? QString() : expr;
    s.valid = !s.shownField.isEmpty() && !s.keyField.isEmpty();
    return s;
}

LinkSource linkTableSourceOf(const CellInfo& cell, const std::function<QString(const QString&)>& linkedTypeOf)
{
    LinkSource s;
    const QString expr = cell.expr();
    const int first = int(expr.indexOf(QLatin1Char('.')));
    // In "Order.Customer.Name" the dots are at 5 and 14: the type is asked for "Order.Customer"
    // and the shown field is Name.
    const int second = first >= 1 ? int(expr.indexOf(QLatin1Char('.'), first + 1)) : -1;
    // Turns away fewer than two dots, an empty middle part and an empty last part. In "A..B" the
    // dots are at 1 and 2, and 2 is below 1 + 2.
    if (second < first + 2 || second + 1 >= expr.size())
        return s;
    s.objectType = linkedTypeOf ? linkedTypeOf(expr.left(second)) : QString();
    s.shownField = expr.mid(second + 1);
    s.keyField = cell.text(CellInfo::LinkIDField);
    // The cell's ListFilter takes precedence; ValueFilter is read only when that is empty.
    s.filter = cell.text(CellInfo::ListFilter);
    if (s.filter.isEmpty())
        s.filter = cell.text(CellInfo::ValueFilter);
    // A fourth part, as in "A.B.C.D", would leave "C.D" as the shown field, and that is refused:
    // the field must belong to the linked type itself.
    s.valid = !s.objectType.isEmpty() && !s.shownField.contains(QLatin1Char('.'));
    return s;
}

int lookupDataType(int cellDataType, const QString& shownField)
{
    // The cell's own type wins. Only when it is unknown does the field's name decide, so that
    // "IDCustomer" is searched as a number and "DocDate" as a date.
    if (cellDataType != datatype::Unknown)
        return cellDataType;
    if (shownField.compare(QLatin1String("DocDate"), Qt::CaseInsensitive) == 0)
        return datatype::Date;
    if (shownField.compare(QLatin1String("DocNo"), Qt::CaseInsensitive) == 0
        || shownField.startsWith(QLatin1String("ID")))
        return datatype::Long;
    return datatype::Unknown;
}

bool listsOwnRows(const CellInfo& cell)
{
    const QString expr = cell.expr();
    if (expr.isEmpty())
        return false;
    // These are the cells whose list comes from the grid's own column: link cells with neither a
    // link path, an "@" source nor a list table, and link-table cells with fewer than the two dots
    // linkTableSourceOf asks for.
    switch (cell.tempCType()) {
    case celltype::Link:
    case celltype::LinkCombo:
    case celltype::LinkDrop:
        return !expr.contains(QLatin1Char('.')) && !expr.startsWith(QLatin1Char('@'))
               && cell.text(CellInfo::ListShowTable).isEmpty();
    case celltype::LinkTable:
        return expr.count(QLatin1Char('.')) < 2;
    default:
        return false;
    }
}

std::optional<QString> idCondition(const Variant& id)
{
    // An id that does not convert to a number gives nullopt, so the caller has no condition rather
    // than a broken one.
    const Condition c = searchCondition(QStringLiteral("ID"), datatype::Long, SearchType::Equal, id.toText());
    if (!c.ok())
        return std::nullopt;
    return c.text;
}

Condition searchCondition(const QString& field, int dataType, SearchType type, const QString& value, int fieldType)
{
    Condition c;
    // Like is a search for a beginning: "Ab" becomes the pattern Ab*. Wildcards in the typed text
    // are escaped first, so that they stand for themselves.
    const bool like = type == SearchType::Like;
    QString op;
    switch (type) {
    case SearchType::Like: op = QStringLiteral(" Like "); break;
    case SearchType::Equal: op = QStringLiteral(" = "); break;
    case SearchType::AtLeast: op = QStringLiteral(" >= "); break;
    case SearchType::Above: op = QStringLiteral(" > "); break;
    case SearchType::AtMost: op = QStringLiteral(" <= "); break;
    case SearchType::Below: op = QStringLiteral(" < "); break;
    }
    if (datatype::isNumber(dataType)) {
        // A number is compared for equality whatever the search asks: a
        // prefix of a number is no number.
        const cellvalue::Typed t = cellvalue::convertTyped(dataType, value);
        // A text that converts to null is refused as well, since the comparison needs a number on
        // its right side.
        if (!t.ok() || t.value.isNull()) {
            c.error = cellvalue::misfitText(t.ok() ? cellvalue::Misfit::Number : t.misfit);
            c.refused = true;
            return c;
        }
        // The condition needs a decimal point whatever the user typed, so "1,5" becomes 1.5. When
        // the field itself holds text, the number is quoted to compare text with text.
        const QString number = QELServFunctions::DecimalCommaToDot(t.value);
        c.text = field + QStringLiteral(" = ") + (datatype::isText(fieldType) ? text::SQLQuote(number) : number);
        return c;
    }
    // A date keeps the operator asked for, unlike a number. A Like search skips this branch and
    // treats the typed text as a pattern, so part of a date is not refused.
    if (datatype::isDate(dataType) && !like) {
        const cellvalue::Typed t = cellvalue::convertTyped(datatype::Date, value);
        if (!t.ok() || t.value.isNull()) {
            c.error = cellvalue::misfitText(cellvalue::Misfit::Date);
            c.refused = true;
            return c;
        }
        c.text = field + op + QELServFunctions::FormatDateLiteral(t.value, false);
        return c;
    }
    if (like)
        c.text = field + op + text::SQLQuote(text::EscapeLikePattern(value) + QLatin1Char('*'));
    else
        c.text = field + op + text::SQLQuote(value);
    return c;
}

// --- link lists ------------------------------------------------------------------------------------------------------

QString LinkList::detailFieldOf(const ds::CachePtr& like, const QString& objectType, const QString& shownField)
{
    // The second column of a link list: Name, or else Code, whichever the register has first and
    // the list does not already show. A list that shows Name is therefore only asked for Code.
    if (!like || objectType.isEmpty())
        return QString();
    try {
        // An unopened cache of the register answers from the structure.
        const ds::CachePtr probe = ds::cacheOf(Variant(like->Server()->NewRecords(objectType)));
        if (!probe)
            return QString();
        for (const QString& field : {QStringLiteral("Name"), QStringLiteral("Code")}) {
            if (field.compare(shownField, Qt::CaseInsensitive) == 0)
                continue;
            const ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("Field"), field);
            if (probe->CallMethod(ds::cachemethod::LinkedFieldType, params, Variant()).toLongOr(0) != 0)
                return field;
        }
    } catch (const Error&) {
        reportIgnoredError();   // the list shows its shown field alone
    }
    return QString();
}

std::unique_ptr<LinkList> LinkList::open(const ds::CachePtr& like, const LinkSource& source)
{
    if (!like || !source.valid || source.objectType.isEmpty())
        return nullptr;
    try {
        const QString detail = detailFieldOf(like, source.objectType, source.shownField);
        // ID is read in every case, because idAt, idAtOrAfter and rowOfId need it. With Name shown
        // and Code as the detail the fields are "ID,Name,Code".
        QString fields = QStringLiteral("ID,") + source.shownField;
        if (!detail.isEmpty())
            fields += QLatin1Char(',') + detail;
        const ds::CachePtr cache =
            SDObject::openRecords(like->Server(), source.objectType, source.shownField, source.filter, fields, QString());
        if (!cache)
            return nullptr;
        return std::make_unique<LinkList>(cache, source.shownField, detail);
    } catch (const Error& e) {
        // A register that cannot be opened is logged and yields null, like an invalid source, so
        // callers have one case to handle.
        qWarning("grid: the rows of %s could not be opened: %s", qPrintable(source.objectType),
                 qPrintable(e.description()));
        return nullptr;
    }
}

int LinkList::count() const
{
    try {
        // A closed or failing cache counts as an empty list.
        return m_cache->isOpen() ? m_cache->RecordCount() : 0;
    } catch (const Error&) {
        reportIgnoredError();
        return 0;
    }
}

Variant LinkList::fieldAt(int row, const QString& field) const
{
    try {
        // Positioned from the first row each time, since searches and other reads leave the cursor
        // anywhere. Reading a field therefore moves the cursor too, and a loop over the cache must
        // not call this in between.
        m_cache->MoveFirst();
        if (row > 0)
            m_cache->Move(row);
        // A row past the end gives an empty value instead of an error.
        if (m_cache->isEOF() || m_cache->isBOF())
            return Variant();
        return m_cache->Field(field);
    } catch (const Error&) {
        reportIgnoredError();
        return Variant();
    }
}

Variant LinkList::idAt(int row) const
{
    return fieldAt(row, QStringLiteral("ID"));
}

QString LinkList::textAt(int row) const
{
    return fieldAt(row, m_shown).toText();
}

QString LinkList::detailAt(int row) const
{
    return m_detail.isEmpty() ? QString() : fieldAt(row, m_detail).toText();
}

Condition LinkList::condition(SearchType type, const QString& typed) const
{
    // Two types are needed: how to read the typed text (m_searchType if it is set, else the
    // field's type) and how the field stores it. A number searched in a text field has to be
    // quoted. A field the cache does not know counts as text.
    int fieldType = datatype::Text;
    if (const int f = m_cache->fieldIndex(m_shown); f >= 0)
        fieldType = m_cache->fieldDefs()[std::size_t(f)].daoType;
    return searchCondition(m_shown, m_searchType != datatype::Unknown ? m_searchType : fieldType, type, typed,
                           fieldType);
}

Condition LinkList::typedCondition(const QString& typed) const
{
    Condition shown = condition(SearchType::Like, typed);
    if (m_detail.isEmpty() || typed.isEmpty())
        return shown;
    // With Name shown and Code as detail, typing "Ab" finds rows where either begins with Ab. The
    // detail is searched as text whatever the shown field's type is.
    const Condition detail = searchCondition(m_detail, datatype::Text, SearchType::Like, typed, datatype::Text);
    if (!detail.ok())
        return shown;
    if (!shown.ok())
        return detail;   // a name typed into a cell that shows a number
    shown.text = QStringLiteral("(") + shown.text + QStringLiteral(") OR (") + detail.text + QLatin1Char(')');
    return shown;
}

int32_t LinkList::idAtOrAfter(const QString& typed) const
{
    // Returns 0 when there is no such row. On a numeric field searchCondition turns AtLeast into
    // equality, so there only the exact number is found.
    const Condition c = condition(SearchType::AtLeast, typed);
    if (!c.ok() || typed.isEmpty())
        return 0;
    try {
        // The rows are in the shown field's order: the first one found is the smallest.
        if (!m_cache->isOpen() || !m_cache->Find(c.text, 0))
            return 0;
        return m_cache->Field(QStringLiteral("ID")).toLongOr(0);
    } catch (const Error&) {
        return 0;   // a text the list cannot search for finds nothing
    }
}

int LinkList::find(const QString& typed, int from, QString* error) const
{
    // Both a refused text and a search without a hit return -1; they differ in error, which is
    // left untouched when nothing was found.
    const Condition c = typedCondition(typed);
    if (!c.ok()) {
        if (error)
            *error = c.error;
        return -1;
    }
    try {
        // An empty text is not searched for: it stays on the given row, or on the first when from
        // is negative.
        if (typed.isEmpty())
            return count() > 0 ? std::max(from, 0) : -1;
        // The search in mode 2 goes on from the current row, so the cursor is put on from first;
        // that row itself can be the hit.
        m_cache->MoveFirst();
        if (from > 0)
            m_cache->Move(from);
        if (m_cache->isEOF() || !m_cache->Find(c.text, 2))
            return -1;
        return m_cache->AbsolutePosition();
    } catch (const Error& e) {
        if (error)
            *error = e.description();
        return -1;
    }
}

int LinkList::rowOfId(const Variant& id) const
{
    // An empty or null id names no record, so the cache is not searched.
    if (id.isEmpty() || id.isNull())
        return -1;
    const Condition c = searchCondition(QStringLiteral("ID"), datatype::Long, SearchType::Equal, id.toText());
    if (!c.ok())
        return -1;
    try {
        return m_cache->Find(c.text, 0) ? m_cache->AbsolutePosition() : -1;
    } catch (const Error&) {
        reportIgnoredError();
        return -1;
    }
}

std::optional<std::vector<int>> LinkList::matching(const QString& typed, QString* error) const
{
    const Condition c = typedCondition(typed);
    // Nullopt means that the text was refused or the search failed; an empty vector means that
    // nothing matches. DropDownModel::narrow treats the two differently.
    if (!c.ok()) {
        if (error)
            *error = c.error;
        return std::nullopt;
    }
    std::vector<int> rows;
    try {
        if (!m_cache->isOpen() || count() == 0)
            return rows;
        // One pass: each search goes on from the row after the last found.
        m_cache->MoveFirst();
        while (!m_cache->isEOF() && m_cache->Find(c.text, 2)) {
            rows.push_back(m_cache->AbsolutePosition());
            // Without this step the next search would start on the row just found and return it
            // again without end.
            m_cache->MoveNext();
        }
    } catch (const Error& e) {
        if (error)
            *error = e.description();
        return std::nullopt;
    }
    return rows;
}

// --- the kept lists ------------------------------------------------------------------------------------------------

bool applyArchiveCondition(const ds::CachePtr& rows, const QString& condition)
{
    // True only when the condition really changed and the rows were read again; setting the same
    // one costs no refresh.
    if (!rows || rows->GetProp(ds::cacheprop::ArchiveCondition).toText() == condition)
        return false;
    // Set before the refresh, which reads the rows under the new condition.
    rows->SetProp(ds::cacheprop::ArchiveCondition, Variant(condition));
    rows->Refresh(true);
    return true;
}

std::unique_ptr<LinkList> LinkListStore::rows(int key, const LinkSource& source, const ds::CachePtr& like,
                                              bool reread, const ArchiveFilter& archive)
{
    if (!source.valid || source.objectType.isEmpty())
        return nullptr;
    // A kept list is reused only if type, field and filter are the same and the register has not
    // been saved since. Read at 100, it still serves after a save at 90, but not after one at 120.
    const auto stored = m_lists.constFind(key);
    // The clock is taken before the rows are read: a save stamped later
    // than that reads them again.
    if (!reread && stored != m_lists.cend() && stored->rows
        && stored->objectType.compare(source.objectType, Qt::CaseInsensitive) == 0
        && stored->shownField == source.shownField && stored->filter == source.filter
        && QELRefreshHandler::Last(source.objectType) <= stored->readAt) {
        // Asked for on every reuse, because the archive filter may have changed since the rows
        // were read, and it is not part of the comparison above.
        if (archive)
            applyArchiveCondition(stored->rows, archive(source.objectType));
        // The new LinkList works on the kept cache itself, so lists handed out for one key share
        // its cursor and its archive condition.
        return std::make_unique<LinkList>(stored->rows, stored->shownField, stored->detailField);
    }
    // Removed before opening, so that a failure leaves no outdated rows under the key.
    m_lists.remove(key);
    const int64_t readAt = QELRefreshHandler::Timestamp();
    std::unique_ptr<LinkList> list = LinkList::open(like, source);
    // Counts attempts, including those that give no list.
    ++m_reads;
    if (!list)
        return nullptr;
    if (archive)
        applyArchiveCondition(list->cache(), archive(source.objectType));
    m_lists.insert(key, Stored{list->cache(), source.objectType, source.shownField, list->detailField(),
                               source.filter, readAt});
    return list;
}

// --- the drop-down's rows --------------------------------------------------------------------------------------------

void DropDownModel::setValueList(ValueList list)
{
    beginResetModel();
    // One kind of list replaces the other, and m_shown goes as well: its numbers are rows of the
    // former list.
    m_link.reset();
    m_values = std::move(list);
    m_shown.reset();
    endResetModel();
}

void DropDownModel::setLinkList(std::unique_ptr<LinkList> list)
{
    beginResetModel();
    m_values = ValueList();
    m_link = std::move(list);
    m_shown.reset();
    endResetModel();
}

int DropDownModel::find(const QString& typed, int from, QString* error) const
{
    // Searches the whole list, not just the narrowed rows, and returns a row of the whole list.
    return m_link ? m_link->find(typed, from, error) : m_values.find(typed, from);
}

QString DropDownModel::textAt(int row) const
{
    if (m_link)
        return m_link->textAt(row);
    return row >= 0 && row < m_values.count() ? m_values.at(row).text : QString();
}

QString DropDownModel::detailAt(int row) const
{
    return m_link ? m_link->detailAt(row) : QString();
}

int DropDownModel::listCount() const
{
    return m_link ? m_link->count() : m_values.count();
}

bool DropDownModel::narrow(const QString& typed, QString* error)
{
    // Left unset for an empty text, which stands for the whole list; an empty vector would mean
    // that nothing matches.
    std::optional<std::vector<int>> rows;
    if (!typed.isEmpty()) {
        if (m_link) {
            rows = m_link->matching(typed, error);
            // Left before the model is reset, so a refused text keeps the rows that were shown.
            if (!rows)
                return false;
        } else {
            rows = m_values.matching(typed);
        }
    }
    // The views are told of a reset, which clears their current row; DropDown::search sets it
    // again.
    beginResetModel();
    m_shown = std::move(rows);
    endResetModel();
    return true;
}

int DropDownModel::listRow(int shownRow) const
{
    if (shownRow < 0)
        return -1;
    // With rows 2, 5 and 9 shown, shown row 1 is list row 5. Without narrowing both counts are the
    // same. A row outside the range gives -1.
    if (!m_shown)
        return shownRow < listCount() ? shownRow : -1;
    return shownRow < int(m_shown->size()) ? (*m_shown)[std::size_t(shownRow)] : -1;
}

int DropDownModel::shownRow(int listRow) const
{
    if (listRow < 0)
        return -1;
    if (!m_shown)
        return listRow < listCount() ? listRow : -1;
    // The reverse of listRow: among 2, 5 and 9, list row 5 is shown row 1, while 4 is not shown
    // and gives -1. The search needs m_shown in ascending order.
    const auto at = std::lower_bound(m_shown->begin(), m_shown->end(), listRow);
    return at != m_shown->end() && *at == listRow ? int(at - m_shown->begin()) : -1;
}

int DropDownModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table, so a row has no children.
    if (parent.isValid())
        return 0;
    return m_shown ? int(m_shown->size()) : listCount();
}

int DropDownModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_link && !m_link->detailField().isEmpty() ? 2 : 1;
}

QVariant DropDownModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    // The view asks by shown row, while textAt and detailAt take rows of the whole list.
    const int row = listRow(index.row());
    return index.column() == 0 ? textAt(row) : detailAt(row);
}

// --- the drop-down ------------------------------------------------------------------------------------------------

DropDown::DropDown(QWidget* parent)
    : QFrame(parent, Qt::Popup), m_model(new DropDownModel(this)), m_list(new QTableView(this)),
      m_searchLine(new QLineEdit(this))
{
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // The line only displays m_search. Keys are gathered by keyPressEvent, so the line must take
    // neither input nor focus.
    m_searchLine->setReadOnly(true);
    m_searchLine->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_searchLine);
    layout->addWidget(m_list);
    m_list->setModel(m_model);
    m_list->horizontalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    // The list has the focus while the drop-down is open, so typed keys reach it first; the filter
    // passes them on to keyPressEvent.
    m_list->installEventFilter(this);
    connect(m_list, &QTableView::clicked, this,
            [this](const QModelIndex& i) { Q_EMIT chosen(m_model->listRow(i.row())); });
}

int DropDown::fitColumns()
{
    // The texts of the first rows decide (a long register is not read whole for it).
    constexpr int MeasuredRows = 500;
    const QFontMetrics metrics(m_list->font());
    const int padding = 2 * metrics.averageCharWidth() + 2 * m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    // Measured over the whole list rather than the narrowed rows, since textAt and detailAt count
    // that way.
    const int rows = std::min(m_model->listCount(), MeasuredRows);
    int text = 0, detail = 0;
    for (int i = 0; i < rows; ++i) {
        text = std::max(text, metrics.horizontalAdvance(m_model->textAt(i)));
        if (m_model->columnCount() > 1)
            detail = std::max(detail, metrics.horizontalAdvance(m_model->detailAt(i)));
    }
    int width = text + padding;
    m_list->setColumnWidth(0, width);
    if (m_model->columnCount() > 1)
        width += detail + padding;
    // The scroll bar's width is included whether or not it is needed, so the texts still fit when
    // it appears.
    return width + m_list->verticalScrollBar()->sizeHint().width() + 2 * m_list->frameWidth() + 2 * frameWidth() + 2;
}

void DropDown::popup(const QRect& cell, int currentRow)
{
    // Each opening starts without the text of the last one, and with the whole list. This comes
    // before the row count, which depends on the narrowing.
    m_search.clear();
    m_searchLine->clear();
    m_model->narrow(QString());
    // Three rows give a height of three, 200 are cut to eight, and an empty list still gets one.
    const int rows = std::clamp(m_model->rowCount(), 1, 8);
    const int height = rows * m_list->verticalHeader()->defaultSectionSize() + m_searchLine->sizeHint().height() + 6;
    const QScreen* screen = QGuiApplication::screenAt(cell.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(cell.left(), cell.top(), 4096, 4096);
    // As wide as the texts need, the cell's width at least, never past the screen.
    const int width = std::min(std::max(fitColumns(), cell.width()), room.width());
    // QRect::right() is the last column inside, hence the + 1. On a screen from 0 to 1919, a list
    // 300 wide for a cell at 1800 is moved to 1620. The width was limited to the screen above, so
    // the clamp's bounds stay in order.
    const int left = std::clamp(cell.left(), room.left(), room.right() + 1 - width);
    // It opens above the cell only when it does not fit below and does fit above; when neither
    // fits it stays below.
    const bool below = cell.bottom() + 1 + height <= room.bottom() + 1 || cell.top() - height < room.top();
    setGeometry(left, below ? cell.bottom() + 1 : cell.top() - height, width, height);
    show();
    // A negative row means that the cell's value is not in the list; the first row is then
    // current.
    setCurrentRow(currentRow >= 0 ? currentRow : 0);
    m_list->setFocus();
}

int DropDown::currentRow() const
{
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? m_model->listRow(i.row()) : -1;
}

void DropDown::setCurrentRow(int row)
{
    const int shown = m_model->shownRow(row);
    // A row that the narrowing hides leaves the current row as it is.
    if (shown < 0)
        return;
    const QModelIndex i = m_model->index(shown, 0);
    m_list->setCurrentIndex(i);
    m_list->scrollTo(i);
}

void DropDown::typeText(const QString& text)
{
    m_search += text;
    search();
}

void DropDown::search()
{
    m_searchLine->setText(m_search);
    QString error;
    if (!m_model->narrow(m_search, &error)) {
        // The text does not fit the list's field: the last character goes.
        m_search.chop(1);
        m_searchLine->setText(m_search);
        // narrow left the rows alone when it refused, so after a single typed character they still
        // match the shortened text.
        Q_EMIT searchRefused(error);
        return;
    }
    // The first row found is current; none when nothing begins with the text.
    if (m_model->rowCount() > 0)
        setCurrentRow(m_model->listRow(0));
}

void DropDown::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // The typed text is offered as unmatched only if someone listens. Otherwise the key goes
        // on to the usual ending: with nothing current the drop-down just closes.
        if (!m_search.isEmpty() && m_model->find(m_search, 0) < 0
            && isSignalConnected(QMetaMethod::fromSignal(&DropDown::unmatched))) {
            Q_EMIT unmatched(m_search);
            return;
        }
        // Emitting chosen does not hide the drop-down; closing it is left to the receiver.
        if (currentRow() >= 0)
            Q_EMIT chosen(currentRow());
        else
            hide();
        return;
    case Qt::Key_Backspace:
        // With nothing typed the key is swallowed and does not reach the frame.
        if (!m_search.isEmpty()) {
            m_search.chop(1);
            search();
        }
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Only printable text extends the search; other keys go to the frame.
    if (!text.isEmpty() && text.at(0).isPrint()) {
        typeText(text);
        return;
    }
    QFrame::keyPressEvent(event);
}

void DropDown::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Sent on every hiding, by Escape as well as by a click outside the popup, so it does not tell
    // whether a row was chosen.
    Q_EMIT closed();
}

bool DropDown::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                           || key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Home
                           || key->key() == Qt::Key_End;
        // Keys that move the selection stay with the table. The others are consumed here, which
        // also keeps the table's own keyboard search from answering the same letters.
        if (!moves) {
            keyPressEvent(key);
            return true;
        }
    }
    return QFrame::eventFilter(object, event);
}

}  // namespace qel::grid
