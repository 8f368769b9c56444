// The link fields of a record cache (type 1000): which links an object type
// has, the cache of a link made on first use for a row, dotted paths read
// through links, and the linked rows written with their master row.
//
// Two kinds of link: the rows of another table that belong to or refer to
// a row (the schema's rows and related links of the table and of its shared
// part), and the row a column IDx of a row points to (the link x), or an
// administrator's link column I_x (the link Link_x, core/user_columns.h).
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/access/type_access.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/core/user_columns.h"
#include "components/dataserver/schema/user_fields.h"

namespace qel::ds {

namespace {

// The column field held in a row's value slot; -1 when none is.
int columnOfSlot(const std::vector<FieldDef>& fields, int slot)
{
    for (int i = 0; i < int(fields.size()); ++i)
        if (fields[std::size_t(i)].kind == FieldKind::Column && fields[std::size_t(i)].slot == slot)
            return i;
    return -1;
}

}  // namespace

// --- the links of an object type -----------------------------------------------------------------------

void QELObjCache::addLinkFields(const TypeAccess& a, const QStringList& asked)
{
    const bool wantAll = m_fieldList.isEmpty();
    auto wanted = [&](const QString& name) { return wantAll || asked.contains(name, Qt::CaseInsensitive); };
    addRowsLinks(a, wanted);
    addReferenceLinks(a, wanted);
}

void QELObjCache::addRowsLinks(const TypeAccess& a, const std::function<bool(const QString&)>& wanted)
{
    // The rows of other tables that belong to or refer to a row: the
    // table's own links and those of its shared part.
    Session& s = *m_session;
    std::vector<const Table*> schemas;
    if (a.table().schemaTable)
        schemas.push_back(a.table().schemaTable);
    if (a.general() && a.general()->schemaTable)
        schemas.push_back(a.general()->schemaTable);
    const bool document = a.type().has(tableflag::Document);
    for (const Table* st : schemas) {
        for (const RowsLink& r : st->rows) {
            if (!wanted(r.name) || fieldIndex(r.name) >= 0 || !s.liveTable(r.table))
                continue;
            FieldDef f;
            f.name = r.name;
            f.kind = FieldKind::Link;
            f.link = LinkKind::Rows;
            f.daoType = LinkFieldType;
            f.attributes = fieldattr::RowsLink | (r.owned ? fieldattr::Owned : 0)
                           | (document && r.owned ? fieldattr::DocRows : 0);
            const ObjectType* lt = s.findObjectType(r.table);
            f.linkedType = lt ? lt->name : r.table;
            f.linkColumn = r.column;
            f.slot = m_linkSlots++;
            indexField(f.name, int(m_fields.size()));
            m_fields.push_back(std::move(f));
        }
    }
}

void QELObjCache::addReferenceLinks(const TypeAccess& a, const std::function<bool(const QString&)>& wanted)
{
    // The row each reference column points to: a column of the schema IDx
    // (IDPartner -> Partner), an administrator's link column I_x through
    // the link Link_x to the table its option row names.
    Session& s = *m_session;
    std::vector<Schema::AddedLink> userLinks;
    bool userLinksRead = false;
    const std::size_t columns = m_fields.size();
    for (std::size_t i = 0; i < columns; ++i) {
        const FieldDef& c = m_fields[i];
        if (c.kind != FieldKind::Column)
            continue;
        QString name;
        QString target;
        if (usercolumns::isLinkColumn(c.name)) {
            name = usercolumns::recordLinkOf(c.name);
            if (!wanted(name) || fieldIndex(name) >= 0)
                continue;
            if (!userLinksRead) {
                userLinks = userfields::userLinks(s);
                userLinksRead = true;
            }
            for (const Schema::AddedLink& l : userLinks)
                if (l.table.compare(a.table().name, Qt::CaseInsensitive) == 0
                    && l.column.compare(c.name, Qt::CaseInsensitive) == 0)
                    target = l.target;
        } else if (c.name.size() > 2 && c.name.startsWith(QLatin1String("ID"), Qt::CaseInsensitive)) {
            const LiveColumn* lc = a.table().find(c.name);
            if (!lc)
                continue;
            name = c.name.mid(2);
            target = lc->column.references;
        }
        if (target.isEmpty() || !wanted(name) || fieldIndex(name) >= 0 || !s.findObjectType(target))
            continue;
        FieldDef f;
        f.name = name;
        f.kind = FieldKind::Link;
        f.link = LinkKind::Reference;
        f.daoType = LinkFieldType;
        f.attributes = fieldattr::Reference;
        f.linkedType = s.findObjectType(target)->name;
        f.linkColumn = c.name;
        f.idSlot = c.slot;
        f.slot = m_linkSlots++;
        indexField(f.name, int(m_fields.size()));
        m_fields.push_back(std::move(f));
    }
}

// --- link caches of rows --------------------------------------------------------------------------------

CachePtr QELObjCache::makeLinkCache(int32_t store, int field)
{
    const FieldDef f = m_fields[std::size_t(field)];
    requireSession();
    auto child = std::make_shared<QELObjCache>();
    child->m_server = m_server;
    child->m_session = session();
    child->m_source = &typeSource();
    child->m_type = f.linkedType;
    child->m_batch = true;
    child->m_readOnly = m_readOnly;
    child->m_mode = m_mode;
    if (f.link == LinkKind::Rows) {
        // The rows that belong to this row; written with it.
        const int32_t id = m_rows.row(store).key;
        child->m_linked = true;
        child->m_master = std::static_pointer_cast<QELObjCache>(shared_from_this());
        child->m_link = CacheLink{f.linkColumn, id};
        child->m_fixedColumn = f.linkColumn;
        child->m_fixedValue = id;
    } else {
        // The row a column of this row points to.
        const int idField = columnOfSlot(m_fields, f.idSlot);
        const Variant id = idField >= 0 ? valueAt(store, idField) : Variant();
        const LiveTable* t = m_session->liveTable(m_session->objectType(f.linkedType).table);
        child->m_fixedColumn = t ? t->key : QStringLiteral("ID");
        child->m_fixedValue = id.toLongOr(0);
    }
    child->openType();
    Row& r = m_rows.row(store);
    auto& links = r.extra().links;
    if (int(links.size()) < m_linkSlots)
        links.resize(std::size_t(m_linkSlots));
    links[std::size_t(f.slot)] = child;
    m_rows.noteDirty(store);
    return child;
}

void QELObjCache::dropLinks(int32_t store)
{
    Row& r = m_rows.row(store);
    if (r.x)
        r.x->links.clear();
}

bool QELObjCache::hasPendingLinks(int32_t store)
{
    const Row& r = m_rows.row(store);
    if (!r.x)
        return false;
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Link || f.link != LinkKind::Rows || f.slot >= int(r.x->links.size()))
            continue;
        auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]);
        if (c && c.get() != this && c->hasPending())
            return true;
    }
    return false;
}

void QELObjCache::dropReferenceLinks(int32_t store, int idSlot)
{
    // The cached rows that references of the row point to are read again
    // (those of one ID column, or all of them for idSlot -1).
    Row& r = m_rows.row(store);
    if (!r.x || r.x->links.empty())
        return;
    for (const FieldDef& f : m_fields)
        if (f.kind == FieldKind::Link && f.link == LinkKind::Reference && (idSlot < 0 || f.idSlot == idSlot)
            && f.slot < int(r.x->links.size()))
            r.x->links[std::size_t(f.slot)].reset();
}

void QELObjCache::writeLinksOf(int32_t store, int32_t id, std::vector<std::pair<CachePtr, int32_t>>& moved)
{
    // The pending linked rows of a row being written, inside its save's
    // transaction; link caches of a new master row take its ID (moved keeps
    // the ID they had, to be put back when the save fails).
    Row& r = m_rows.row(store);
    if (!r.x)
        return;
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Link || f.link != LinkKind::Rows || f.slot >= int(r.x->links.size()))
            continue;
        auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]);
        if (!c || c.get() == this || !c->hasPending())
            continue;
        if (c->m_link.masterId != id) {
            moved.emplace_back(c, c->m_link.masterId);
            c->m_link.masterId = id;
            c->m_fixedValue = id;
        }
        c->writeRows(c->pendingRows());
    }
}

// --- dotted paths ---------------------------------------------------------------------------------------

Variant QELObjCache::pathValue(int32_t store, const QString& path, bool lenient)
{
    // A dotted path of link fields: each part but the last names a link whose
    // cache's current row gives the rest. A first part that names the cache's
    // own table is a qualifier.
    const int dot = path.indexOf(QLatin1Char('.'));
    const QString head = path.left(dot).trimmed();
    const QString rest = path.mid(dot + 1).trimmed();
    const int fi = fieldIndex(head);
    if (fi < 0) {
        if (head.compare(TypeName(), Qt::CaseInsensitive) == 0)
            return fieldValue(store, rest, lenient);
        if (lenient)
            return Variant();
        fail(err::NoSuchColumn, path);
    }
    const FieldDef& f = m_fields[std::size_t(fi)];
    if (f.kind != FieldKind::Link) {
        if (lenient)
            return Variant();
        fail(err::NoSuchColumn, path);
    }
    CachePtr linked = objectAs<QELObjCache>(valueAt(store, fi));
    if (!linked)
        return Variant();
    if (!linked->m_open)
        linked->Open();
    if (linked->currentStore() < 0) {
        if (!linked->within(0))
            return lenient ? Variant() : Variant::null();
        linked->MoveFirst();
    }
    const int32_t ls = linked->currentStore();
    if (ls < 0)
        return Variant::null();
    return linked->fieldValue(ls, rest, lenient);
}

}  // namespace qel::ds
