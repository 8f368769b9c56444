// The record cache's named methods (CallMethod), its in-memory order and
// filter, conditions tested over its rows (Find, Filter), and the moving of
// rows by their sort numbers.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/call_args.h"
#include "components/dataserver/cache/condition_names.h"
#include "components/dataserver/cache/link_order.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/session.h"
#include "components/sql/sql.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace qel::ds {

namespace {

// The joins a condition over link paths needs (ParseFields): the own table
// under the first alias, each reference path joined once under the next one.
class PathJoins {
public:
    using FieldsOf = std::function<CachePtr(const QString& type)>;
    PathJoins(Session& session, const QString& ownTable, int alias, bool left, FieldsOf fieldsOf)
        : m_session(session), m_first(QStringLiteral("A%1").arg(alias)), m_nextAlias(alias + 1), m_left(left),
          m_fieldsOf(std::move(fieldsOf))
    {
        m_from = ownTable + QLatin1Char(' ') + m_first;
    }

    // The alias that holds the last part of the path (from the cache own),
    // joining as needed; column receives that part's name as the type spells it.
    QString aliasOf(QELObjCache& own, const QStringList& parts, QString* column)
    {
        QELObjCache* at = &own;
        QString current = m_first;
        QString prefix;
        std::vector<CachePtr> hold;
        for (int i = 0; i < parts.size() - 1; ++i) {
            const int fi = at->fieldIndex(parts[i]);
            const FieldDef* f = fi >= 0 ? &at->fieldDefs()[std::size_t(fi)] : nullptr;
            if (!f || f->kind != FieldKind::Link || f->link != LinkKind::Reference)
                fail(err::NoSuchColumn, parts.join(QLatin1Char('.')));
            prefix += foldedName(parts[i]) + QLatin1Char('.');
            CachePtr next = m_fieldsOf(f->linkedType);
            if (!m_joined.contains(prefix))
                join(prefix, current, *f);
            current = m_joined.value(prefix);
            hold.push_back(next);
            at = next.get();
        }
        const int fi = at->fieldIndex(parts.last());
        if (fi < 0 || at->fieldDefs()[std::size_t(fi)].kind != FieldKind::Column)
            fail(err::NoSuchColumn, parts.join(QLatin1Char('.')));
        *column = at->fieldDefs()[std::size_t(fi)].name;
        return current;
    }

    const QString& from() const { return m_from; }

private:
    void join(const QString& prefix, const QString& current, const FieldDef& f)
    {
        const QString an = QStringLiteral("A%1").arg(m_nextAlias++);
        const QString table = m_session.objectType(f.linkedType).table;
        const LiveTable* lt = m_session.liveTable(table);
        m_from = QLatin1Char('(') + m_from + QLatin1Char(')')
                 + (m_left ? QStringLiteral(" LEFT JOIN ") : QStringLiteral(" INNER JOIN ")) + table + QLatin1Char(' ') + an
                 + QStringLiteral(" ON ") + current + QLatin1Char('.') + f.linkColumn + QStringLiteral(" = ") + an
                 + QLatin1Char('.') + (lt ? lt->key : QStringLiteral("ID"));
        m_joined.insert(prefix, an);
    }

    Session& m_session;
    QString m_first;
    int m_nextAlias;
    bool m_left;
    FieldsOf m_fieldsOf;
    QString m_from;
    QHash<QString, QString> m_joined;   // folded path prefix -> alias
};

// One item of an order text: a field name (brackets removed) and its direction.
struct SortOrderItem {
    QString name;
    bool descending = false;
};

std::vector<SortOrderItem> parseSortOrder(const QString& text)
{
    std::vector<SortOrderItem> out;
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (item.isEmpty())
            continue;
        SortOrderItem o;
        const QString upper = item.toUpper();
        if (upper.endsWith(QLatin1String(" DESC"))) {
            o.descending = true;
            item.chop(5);
        } else if (upper.endsWith(QLatin1String(" ASC"))) {
            item.chop(4);
        }
        item = item.trimmed();
        item.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (item.isEmpty() || item.contains(QLatin1Char('(')) || item.contains(QLatin1Char(' ')))
            fail(err::NotSupported, QStringLiteral("a cache orders its rows by fields only: %1").arg(text));
        o.name = item;
        out.push_back(o);
    }
    return out;
}

// Order of two values as the database sorts them: Null first, numbers by
// value, texts without regard to case.
int compareValues(const Variant& a, const Variant& b)
{
    const bool an = a.isNull() || a.isEmpty();
    const bool bn = b.isNull() || b.isEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    try {
        const std::optional<int> c = Variant::compare(a, b, true);
        return c ? *c : 0;
    } catch (const Error&) {
        return QString::compare(a.toText(), b.toText(), Qt::CaseInsensitive);
    }
}

}  // namespace

// --- conditions over rows ------------------------------------------------------------------------

std::function<bool(int32_t)> QELObjCache::makeTester(const QString& criteria)
{
    struct State {
        struct Slot {
            int field = -1;   // a column field
            QString name;     // otherwise: looked up per row
        };
        std::vector<Slot> slots;
        std::vector<Variant> scratch;
        std::optional<sql::Evaluator> eval;
    };
    auto st = std::make_shared<State>();
    const sql::Condition cond = sql::Condition::parse(criteria, sql::Dialect::Jet);
    const QString own = TypeName();
    st->eval.emplace(cond, [&](const QString& written) -> int {
        QString name = written;
        const int dot = name.indexOf(QLatin1Char('.'));
        if (fieldIndex(name) < 0 && dot > 0 && name.left(dot).compare(own, Qt::CaseInsensitive) == 0)
            name = name.mid(dot + 1);
        const int fi = fieldIndex(name);
        State::Slot s;
        if (fi >= 0 && m_fields[std::size_t(fi)].kind == FieldKind::Column)
            s.field = fi;
        else if (fi >= 0 && m_fields[std::size_t(fi)].kind == FieldKind::Link)
            fail(err::BadArgument, QStringLiteral("%1 holds linked rows").arg(name));
        else if (fi < 0 && !name.contains(QLatin1Char('.')) && !name.startsWith(QLatin1Char('@')))
            return -1;
        s.name = name;
        st->slots.push_back(s);
        return int(st->slots.size()) - 1;
    });
    st->scratch.resize(st->slots.size());
    std::vector<int> slotOf;
    for (const auto& s : st->slots)
        slotOf.push_back(s.field >= 0 ? m_fields[std::size_t(s.field)].slot : -1);
    QELObjCache* self = this;
    return [st, slotOf, self](int32_t store) {
        Row& r = self->m_rows.row(store);
        const bool own = r.has(Loaded) && !r.has(Shadow);
        for (std::size_t i = 0; i < st->slots.size(); ++i) {
            const auto& s = st->slots[i];
            if (own && s.field >= 0)
                st->scratch[i] = slotOf[i] < int(r.values.size()) ? r.values[std::size_t(slotOf[i])] : Variant();
            else
                st->scratch[i] = s.field >= 0 ? self->valueAt(store, s.field) : self->fieldValue(store, s.name, true);
        }
        return st->eval->matches(st->scratch);
    };
}

void QELObjCache::loadAll()
{
    m_source->loadStores(*this, m_rows.all());
}

void QELObjCache::rebuildInMemory()
{
    if (!m_source->inMemory())
        return;
    std::vector<int32_t> rows;
    rows.reserve(m_rows.all().size());
    for (int32_t st : m_rows.all())
        if (!m_rows.row(st).has(Removed))
            rows.push_back(st);
    if (!m_filterText.isEmpty() || !m_orderText.isEmpty())
        loadAll();
    if (!m_filterText.isEmpty()) {
        auto test = makeTester(m_filterText);
        std::vector<int32_t> kept;
        for (int32_t st : rows)
            if (test(st))
                kept.push_back(st);
        rows.swap(kept);
    }
    if (!m_orderText.isEmpty()) {
        const std::vector<SortOrderItem> items = parseSortOrder(m_orderText);
        // A field of the rows, or a path through reference links
        // ("Partner.Name"), read through the link's rows as the user sees them.
        std::vector<int> fields;
        QStringList paths;
        for (const SortOrderItem& o : items) {
            QString name = o.name;
            const int dot = name.indexOf(QLatin1Char('.'));
            if (fieldIndex(name) < 0 && dot > 0 && name.left(dot).compare(TypeName(), Qt::CaseInsensitive) == 0)
                name = name.mid(dot + 1);
            const int fi = fieldIndex(name);
            if (fi < 0 && isReferencePath(*this, name.split(QLatin1Char('.')))) {
                fields.push_back(-1);
                paths << name;
                continue;
            }
            if (fi < 0 || m_fields[std::size_t(fi)].kind == FieldKind::Link)
                fail(err::NoSuchColumn, TypeName() + QLatin1Char('.') + o.name);
            fields.push_back(fi);
            paths << QString();
        }
        // The sort keys are read once per row.
        std::vector<std::vector<Variant>> keys(m_rows.rows().size());
        for (int32_t st : rows) {
            auto& k = keys[std::size_t(st)];
            k.reserve(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i)
                k.push_back(fields[i] >= 0 ? valueAt(st, fields[i]) : fieldValue(st, paths[int(i)], true));
        }
        std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
            const auto& ka = keys[std::size_t(a)];
            const auto& kb = keys[std::size_t(b)];
            for (std::size_t i = 0; i < items.size(); ++i) {
                const int c = compareValues(ka[i], kb[i]);
                if (c != 0)
                    return items[i].descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    m_rows.order().swap(rows);
    m_rows.orderChanged();
    if (m_cur >= count())
        m_cur = count();
}

// --- sort numbers ------------------------------------------------------------------------------------

bool QELObjCache::hasSortNumber() const
{
    const int fi = fieldIndex(QStringLiteral("SortNo"));
    return fi >= 0 && m_fields[std::size_t(fi)].kind != FieldKind::Link;
}

void QELObjCache::moveBySortNumber(int direction)
{
    // The current row changes places with its neighbour: their sort numbers
    // are exchanged and the rows swap positions.
    requireRow();
    if (!hasSortNumber())
        fail(err::BadArgument, QStringLiteral("%1 has no sort number").arg(TypeName()));
    const int other = m_cur + direction;
    if (other < 0 || other >= count())
        return;
    const int fi = fieldIndex(QStringLiteral("SortNo"));
    const int32_t a = m_rows.storeAt(m_cur);
    const int32_t b = m_rows.storeAt(other);
    Variant na = valueAt(a, fi);
    Variant nb = valueAt(b, fi);
    if (compareValues(na, nb) == 0) {
        // Rows not numbered yet take their positions.
        na = Variant(m_cur + 1);
        nb = Variant(other + 1);
    }
    leaveRow();
    setValueAt(a, fi, nb);
    leaveRow();
    setValueAt(b, fi, na);
    leaveRow();
    std::swap(m_rows.order()[std::size_t(m_cur)], m_rows.order()[std::size_t(other)]);
    if (m_source->inMemory()) {
        auto ia = std::find(m_rows.all().begin(), m_rows.all().end(), a);
        auto ib = std::find(m_rows.all().begin(), m_rows.all().end(), b);
        if (ia != m_rows.all().end() && ib != m_rows.all().end())
            std::iter_swap(ia, ib);
    }
    m_rows.orderChanged();
    m_cur = other;
}

// --- field paths -------------------------------------------------------------------------------------

const FieldDef* QELObjCache::resolvePath(const QString& path, QString* table)
{
    // Walks a dotted path of link fields through the structure (no rows are
    // read): the answer is the description of the last part, and table the
    // object type that holds it.
    const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    if (m_source->typeFields() && m_fields.empty())
        buildTypeFields();
    QELObjCache* at = this;
    CachePtr hold;
    QString type = TypeName();
    for (int i = 0; i < parts.size(); ++i) {
        const int fi = at->fieldIndex(parts[i]);
        if (fi < 0) {
            if (i == 0 && parts.size() > 1 && parts[0].compare(type, Qt::CaseInsensitive) == 0)
                continue;
            return nullptr;
        }
        const FieldDef& f = at->m_fields[std::size_t(fi)];
        if (i == parts.size() - 1) {
            if (table)
                *table = type;
            return &f;
        }
        if (f.kind != FieldKind::Link)
            return nullptr;
        // The fields of the linked type, from an unopened cache of it.
        requireSession();
        CachePtr next = typeFields(f.linkedType);
        type = f.linkedType;
        hold = next;
        at = next.get();
        m_pathHold.push_back(next);
    }
    return nullptr;
}

Variant QELObjCache::methodLinkedTableName(IQELParamsImpl* p)
{
    const QString path = p ? p->text(QStringLiteral("Field")) : QString();
    QString table;
    const FieldDef* f = resolvePath(path, &table);
    QString answer;
    if (f)
        answer = f->kind == FieldKind::Link ? f->linkedType : table;
    m_pathHold.clear();
    if (p)
        p->setItem(QStringLiteral("TableName"), answer);
    return answer;
}

Variant QELObjCache::methodLinkedFieldType(IQELParamsImpl* p)
{
    const QString path = p ? p->text(QStringLiteral("Field")) : QString();
    const FieldDef* f = resolvePath(path, nullptr);
    const int type = f ? f->daoType : 0;
    m_pathHold.clear();
    if (p)
        p->setItem(QStringLiteral("FieldType"), type);
    return type;
}

Variant QELObjCache::methodParseFields(IQELParamsImpl* p)
{
    // "<<<n>>>condition": the condition over link paths becomes one over the
    // table and its referenced tables joined under the aliases An, An+1, ...;
    // "From" receives the joined tables. Names are checked against the
    // structure; the text is parsed again by the SQL gate wherever it runs.
    if (!p)
        fail(err::BadArgument, QStringLiteral("ParseFields needs its parameters"));
    QString text = p->text(QStringLiteral("SelectQuery"));
    int alias = 1;
    static const QRegularExpression head(QStringLiteral("^\\s*<<<(\\d+)>>>"));
    if (const auto m = head.match(text); m.hasMatch()) {
        alias = m.captured(1).toInt();
        text = text.mid(m.capturedEnd());
    }
    requireSession();
    if (m_source->typeFields() && m_fields.empty())
        buildTypeFields();
    PathJoins joins(*m_session, m_session->objectType(TypeName()).table, alias, p->flag(QStringLiteral("LeftJoin")),
                    [this](const QString& type) { return typeFields(type); });
    const QString type = TypeName();
    const QString out = rewriteNames(text, [&](const QStringList& name) -> std::optional<QString> {
        QStringList parts = name;
        if (parts.size() > 1 && parts[0].compare(type, Qt::CaseInsensitive) == 0)
            parts.removeFirst();
        if (fieldIndex(parts[0]) < 0)
            return std::nullopt;
        QString column;
        const QString an = joins.aliasOf(*this, parts, &column);
        return an + QLatin1Char('.') + column;
    });
    p->setItem(QStringLiteral("From"), joins.from());
    p->setItem(QStringLiteral("Result"), out);
    return out;
}

bool isReferencePath(const QELObjCache& rows, const QStringList& parts)
{
    const int fi = parts.size() > 1 ? rows.fieldIndex(parts[0]) : -1;
    if (fi < 0)
        return false;
    const FieldDef& f = rows.fieldDefs()[std::size_t(fi)];
    return f.kind == FieldKind::Link && f.link == LinkKind::Reference;
}

QString orderOverLinks(Session& session, const QELObjCache& rows,
                       const std::function<CachePtr(const QString&)>& typeFields, const QString& order,
                       const QString& table, const QString& key)
{
    if (!order.contains(QLatin1Char('.')) || key.isEmpty() || rows.fieldDefs().empty())
        return order;
    // Each path becomes the value its linked row gives the own row: a
    // sub-query over the row the own row's link column names, with the
    // tables of the further links joined. The SQL gate limits every table it
    // reads to the rows the user sees, so a linked row hidden from him orders
    // as one without the link (Null).
    constexpr int kAlias = 901;
    const QString first = QStringLiteral("A%1").arg(kAlias);
    return rewriteOwnNames(order, [&](const QStringList& parts) -> std::optional<QString> {
        if (!isReferencePath(rows, parts))
            return std::nullopt;
        const FieldDef& link = rows.fieldDefs()[std::size_t(rows.fieldIndex(parts[0]))];
        const QString linked = session.objectType(link.linkedType).table;
        const LiveTable* lt = session.liveTable(linked);
        const CachePtr linkedFields = typeFields(link.linkedType);
        PathJoins joins(session, linked, kAlias, true, typeFields);
        QString column;
        const QString an = joins.aliasOf(*linkedFields, parts.mid(1), &column);
        return QStringLiteral("(SELECT ") + an + QLatin1Char('.') + column + QStringLiteral(" FROM ") + joins.from()
               + QStringLiteral(" WHERE ") + first + QLatin1Char('.') + (lt ? lt->key : QStringLiteral("ID"))
               + QStringLiteral(" = ") + table + QLatin1Char('.') + link.linkColumn + QLatin1Char(')');
    });
}

QString QELObjCache::filterOverLinks(const QString& filter, const QString& key)
{
    if (!filter.contains(QLatin1Char('.')) || key.isEmpty() || m_fields.empty())
        return filter;
    const auto isPath = [&](const QStringList& parts) { return isReferencePath(*this, parts); };
    bool paths = false;
    rewriteOwnNames(filter, [&](const QStringList& parts) -> std::optional<QString> {
        paths = paths || isPath(parts);
        return std::nullopt;
    });
    if (!paths)
        return filter;
    // The own rows under an alias clear of those a filter may use, the
    // linked tables joined to them; the names of the filter's own
    // sub-queries stay theirs.
    constexpr int kAlias = 901;
    const QString own = QStringLiteral("A%1").arg(kAlias);
    PathJoins joins(*m_session, m_session->objectType(TypeName()).table, kAlias, true,
                    [this](const QString& type) { return typeFields(type); });
    const QString over = rewriteOwnNames(filter, [&](const QStringList& parts) -> std::optional<QString> {
        if (isPath(parts)) {
            QString column;
            const QString an = joins.aliasOf(*this, parts, &column);
            return an + QLatin1Char('.') + column;
        }
        const int fi = parts.size() == 1 ? fieldIndex(parts[0]) : -1;
        if (fi < 0 || m_fields[std::size_t(fi)].kind != FieldKind::Column)
            return std::nullopt;
        return own + QLatin1Char('.') + m_fields[std::size_t(fi)].name;
    });
    return key + QStringLiteral(" IN (SELECT ") + own + QLatin1Char('.') + key + QStringLiteral(" FROM ") + joins.from()
           + QStringLiteral(" WHERE ") + over + QLatin1Char(')');
}

CachePtr QELObjCache::typeFields(const QString& type)
{
    auto next = std::make_shared<QELObjCache>();
    next->m_server = m_server;
    next->m_session = session();
    next->m_source = &typeSource();
    next->m_type = type;
    next->buildTypeFields();
    return next;
}

Variant QELObjCache::methodCloneRow()
{
    // A copy of the current row below it: every written column but the
    // key; the cache stands on the copy, whose bookmark is the answer.
    requireRow();
    const int32_t src = currentStore();
    const int at = m_cur;
    std::vector<Variant> values(static_cast<std::size_t>(m_valueSlots));
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const FieldDef& f = m_fields[std::size_t(i)];
        if (f.kind == FieldKind::Column && f.slot >= 0 && f.writable)
            values[std::size_t(f.slot)] = valueAt(src, i);
    }
    AddNew();
    const int32_t st = currentStore();
    for (int i = 0; i < int(m_fields.size()); ++i) {
        const FieldDef& f = m_fields[std::size_t(i)];
        if (f.kind == FieldKind::Column && f.slot >= 0 && f.writable)
            m_rows.row(st).values[std::size_t(f.slot)] = values[std::size_t(f.slot)];
    }
    // Placed right after the row it copies.
    m_rows.order().pop_back();
    m_rows.order().insert(m_rows.order().begin() + at + 1, st);
    if (m_source->inMemory()) {
        m_rows.all().pop_back();
        auto it = std::find(m_rows.all().begin(), m_rows.all().end(), src);
        m_rows.all().insert(it == m_rows.all().end() ? m_rows.all().end() : it + 1, st);
    }
    m_rows.orderChanged();
    m_cur = at + 1;
    return Variant(int(m_rows.bookmarkOf(st)));
}

Variant QELObjCache::methodGetLinkedTable(IQELParamsImpl* p)
{
    // At most MaxLinkedRecords rows of a link of the current row (item
    // "LinkedTable").
    if (!p)
        fail(err::BadArgument, QStringLiteral("GetLinkedTable needs its parameters"));
    const QString name = p->text(QStringLiteral("fieldName"));
    const int max = p->Item(QStringLiteral("MaxLinkedRecords")).toLongOr(0);
    CachePtr link = linkCache(name);
    if (!link)
        fail(err::NoSuchColumn, TypeName() + QLatin1Char('.') + name);
    CachePtr limited = std::make_shared<QELObjCache>();
    limited->m_server = link->m_server;
    limited->m_session = link->m_session;
    limited->m_source = &typeSource();
    limited->m_type = link->m_type;
    limited->m_linked = link->m_linked;
    limited->m_readOnly = true;
    limited->m_fixedColumn = link->m_fixedColumn;
    limited->m_fixedValue = link->m_fixedValue;
    limited->m_link = link->m_link;
    limited->openType();
    if (max > 0 && limited->count() > max) {
        limited->m_heldBack = limited->count();
        limited->m_rows.order().resize(std::size_t(max));
        limited->m_rows.orderChanged();
    }
    p->setItem(QStringLiteral("LinkedTable"), Variant(std::static_pointer_cast<Object>(limited)));
    return true;
}

// --- CallMethod --------------------------------------------------------------------------------------

namespace {
const char* const kCacheMethods[] = {"PrepareFields", "LinkedTableName", "LinkedFieldType", "ParseFields",
                                     "AfterUpdate",   "CloneRow",        "GetLinkedTable",  "AggregateRecords",
                                     "UpdateLanguageMapping"};
}

QStringList QELObjCache::methodNames()
{
    QStringList out;
    for (const char* m : kCacheMethods)
        out << QLatin1String(m);
    return out;
}

Variant QELObjCache::CallMethod(const QString& name, const ParamsPtr& params, const Variant&)
{
    const QString m = name.trimmed();
    auto is = [&](const char* n) { return m.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("PrepareFields")) {
        QStringList names;
        const Variant list = params ? params->Item(QStringLiteral("FieldList")) : Variant();
        if (list.kind() == Variant::Kind::Array)
            for (const Variant& v : list.array().items())
                names << v.toText();
        else
            names = list.toText().split(QLatin1Char(','), Qt::SkipEmptyParts);
        PrepareFields(names);
        return true;
    }
    if (is("LinkedTableName"))
        return methodLinkedTableName(params.get());
    if (is("LinkedFieldType"))
        return methodLinkedFieldType(params.get());
    if (is("ParseFields"))
        return methodParseFields(params.get());
    if (is("CloneRow"))
        return methodCloneRow();
    if (is("GetLinkedTable"))
        return methodGetLinkedTable(params.get());
    if (is("AggregateRecords"))
        return methodAggregateRecords(params.get());
    if (is("UpdateLanguageMapping")) {
        // The translations (QELLanguage) are read again at their next use.
        m_session->translations.clear();
        m_session->translationsLoaded = false;
        return true;
    }
    if (is("AfterUpdate")) {
        // The follow-up work after a save (balances, costs, booking) belongs
        // to the business functions; a saved row needs nothing more here.
        return true;
    }
    fail(err::UnknownOperation, QStringLiteral("record cache method %1").arg(m));
}

}  // namespace qel::ds
