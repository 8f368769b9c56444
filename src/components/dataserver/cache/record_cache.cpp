// The record cache: rows, order, bookmarks, navigation, fields, edits,
// numbered properties and the member table. Reading from the database is in
// cache_read.cpp (keyset.cpp for the keys), writing in cache_write.cpp and
// row_writer.cpp, the named methods in cache_methods.cpp, the field objects
// in cache_fields.cpp.
#include "components/dataserver/cache/record_cache.h"

#include "components/dataserver/cache/cache_members.h"
#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/cache/call_args.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/core/session.h"
#include "components/sql/sql.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace qel::ds {

// --- creation ------------------------------------------------------------------------------

QELObjCache::QELObjCache() = default;

QELObjCache::~QELObjCache() = default;

// Answers a cache with batch mode on: Delete then marks the current row and returns, and the row
// goes when a batch is written. A cache without m_batch writes the deletion at once.
CachePtr QELObjCache::createClient()
{
    auto c = std::make_shared<QELObjCache>();
    c->m_client = true;
    c->m_batch = true;
    return c;
}

void registerRecordCache()
{
    registerProgId(QStringLiteral("QELFunctions.QELObjCache"),
                   [] { return std::static_pointer_cast<Object>(QELObjCache::createClient()); });
    // The server's side gets its caches through these two functions, as plain objects, so it can
    // make them without including the record cache's header.
    setRecordsFactory({
        [](const std::shared_ptr<QELServ>& server, const QString& source, const QString& order, const QString& filter,
           const QString& fields, int mode) -> ObjectPtr {
            return QELObjCache::openServer(server, source, order, filter, fields, mode);
        },
        [](const std::shared_ptr<QELServ>& server, const QString& source) -> ObjectPtr {
            return QELObjCache::createServer(server, source);
        },
    });
}

// Declared with the server (server.h); the record cache stands above it.
void registerComponents()
{
    registerServer();
    registerRecordCache();
}

// The class name of the object itself, by the side it was made for; TypeName, which differs by one
// letter's case, answers what the source says its rows are.
QString QELObjCache::typeName() const
{
    return m_client ? QStringLiteral("QELObjCache") : QStringLiteral("IQELObject");
}

QString QELObjCache::TypeName() const
{
    return m_source->typeName(*this);
}

// The own server is held weakly, so it may be gone; then the question goes up the chain of base
// caches, and the answer is null when none of them has one.
std::shared_ptr<QELServ> QELObjCache::Server() const
{
    if (auto s = m_server.lock())
        return s;
    return m_base ? m_base->Server() : nullptr;
}

std::shared_ptr<QELConnect> QELObjCache::Connection() const
{
    auto s = Server();
    return s ? s->Connection() : nullptr;
}

// The own session comes first, then that of the base cache, and so on up the chain; null at its
// end, so callers test the result.
std::shared_ptr<Session> QELObjCache::session() const
{
    if (m_session)
        return m_session;
    return m_base ? m_base->session() : nullptr;
}

// Looks at the cache's own session alone: one that session() would borrow from the base cache does
// not satisfy it.
void QELObjCache::requireSession() const
{
    if (!m_session || !m_session->backend || !m_session->backend->isOpen())
        fail(err::NotConnected);
}

// --- store and order -------------------------------------------------------------------------

void QELObjCache::resetRows()
{
    // Store numbers name rows of the old set, so the cursor, the edit and the held-back count go
    // together with the rows; an edit left here would point at a row that is no more. The change
    // marks outlive the reset of the keys.
    m_rows.reset();
    m_cur = -1;
    m_edit = EditState();
    m_keys.reset();
    m_heldBack = -1;
}

void QELObjCache::removeFromOrder(int32_t store)
{
    // The cursor is a position, so a row taken out before it moves it down by one: with the cursor
    // at 5, removing place 3 makes it 4. Removing place 5 itself leaves it at 5, which now names
    // the row that followed, or the end. A negative p means the row was not in the order.
    const int p = m_rows.removeFromOrder(store, m_source->inMemory());
    if (p >= 0 && m_cur > p)
        --m_cur;
}

// The store under the cursor, or -1 before the first row and after the last. It compares with the
// rows known and not with count(), so asking for the current row does not read pending keys.
int32_t QELObjCache::currentStore()
{
    // While keys are pending the current row is always among those known.
    if (m_cur < 0 || m_cur >= m_rows.known())
        return -1;
    return m_rows.storeAt(m_cur);
}

void QELObjCache::requireOpen()
{
    // A cache whose members do not stand on its own rows (a proxy's) passes without being open.
    if (!m_members->ownRows())
        return;
    if (!m_open)
        fail(err::BadArgument, QStringLiteral("the record cache is not open"));
}

void QELObjCache::requireRow()
{
    requireOpen();
    if (currentStore() < 0)
        fail(err::NoRows, QStringLiteral("no current row"));
}

// Forgets the record of the edit, not the values typed: a changed row keeps them and its Changed
// flag until a save, but CancelUpdate has nothing left to undo.
void QELObjCache::leaveRow()
{
    m_edit = EditState();
}

// --- navigation ----------------------------------------------------------------------------------

int QELObjCache::RecordCount()
{
    // The total may need the pending keys to be read or counted first; KnownCount answers from the
    // rows at hand.
    requireOpen();
    return count();
}

int QELObjCache::KnownCount()
{
    requireOpen();
    return m_rows.known();
}

bool QELObjCache::isBOF()
{
    requireOpen();
    // An empty set is at its beginning and at its end at once: within(0) fails here, and isEOF
    // asks for place 0 too.
    return m_cur < 0 || !within(0);
}

bool QELObjCache::isEOF()
{
    requireOpen();
    // Before the first row the cursor is -1, and place 0 is tested instead, so a set with rows is
    // not at its end there.
    return !within(std::max(m_cur, 0));
}

void QELObjCache::MoveFirst()
{
    requireOpen();
    leaveRow();
    // An empty set puts the cursor before the first row, -1, and nothing is loaded.
    m_cur = within(0) ? 0 : -1;
    if (m_cur >= 0)
        ensureLoaded(m_cur, 1);
}

void QELObjCache::MoveLast()
{
    requireOpen();
    leaveRow();
    // This needs the size of the whole set, unlike MoveFirst; an empty set gives 0 - 1 = -1,
    // before the first row.
    m_cur = count() - 1;
    if (m_cur >= 0)
        ensureLoaded(m_cur, 1);
}

void QELObjCache::MoveNext()
{
    requireOpen();
    // Stepping off the last row is no error, it leads to the end; a further step from there
    // raises. From before the first row (-1) the check is passed over, so a loop may start with
    // MoveNext.
    if (m_cur >= 0 && !within(m_cur))
        fail(err::NoRows, QStringLiteral("after the last row"));
    leaveRow();
    m_cur = m_rows.moveTarget(m_cur, 1);
    if (within(m_cur))
        ensureLoaded(m_cur, 1);
}

void QELObjCache::MovePrevious()
{
    requireOpen();
    // The mirror of MoveNext: leaving the first row backwards is no error, a step from before it
    // raises.
    if (m_cur < 0)
        fail(err::NoRows, QStringLiteral("before the first row"));
    leaveRow();
    m_cur = m_rows.moveTarget(m_cur, -1);
    if (m_cur >= 0)
        ensureLoaded(m_cur, 1);
}

// Moves by a number of rows from a bookmark, or from the cursor when start is left out, Empty or
// Null. A target outside the set ends before the first or after the last row without raising.
void QELObjCache::Move(int rows, const Variant& start)
{
    requireOpen();
    int from = m_cur;
    if (!start.isEmpty() && !start.isNull() && !start.isMissing()) {
        const int32_t st = m_rows.storeOfBookmark(start);
        const int p = placeOf(st);
        // Checked before leaveRow, so a bad bookmark leaves the cursor and a running edit as they
        // were.
        if (p < 0)
            fail(err::BadArgument, QStringLiteral("the bookmark names no row of the cache"));
        from = p;
    }
    leaveRow();
    // The sum is made in 64 bits, as a large step from a far position could overflow an int. A
    // step that stays among the rows known does not read the remaining keys.
    if (m_keys.pending() && int64_t(from) + rows >= m_rows.known()) {
        // Positions past the rows known are positions in the whole set.
        const int32_t st = from >= 0 && from < m_rows.known() ? m_rows.storeAt(from) : -1;
        // Reading all the keys may shift the rows known, so the starting row is remembered by its
        // store and its position looked up afterwards. Where there was no such row, for example
        // with from at -1, the number is kept as it is.
        completeKeys();
        from = st >= 0 ? m_rows.positionOf(st) : from;
    }
    const int64_t target = m_rows.moveTarget(from, rows);
    // The target is held between -1 and the place after the last row: in a set of 10 rows a target
    // of 12 gives 10 and one of -3 gives -1. count() is asked only for a target past the rows
    // known, as it may have to read keys.
    m_cur = int(std::clamp<int64_t>(target, -1, target < m_rows.known() ? m_rows.known() : count()));
    if (within(m_cur))
        ensureLoaded(m_cur, 1);
}

Variant QELObjCache::Bookmark()
{
    requireOpen();
    // The bookmark is made from the row's store and not from its position, so it does not depend
    // on where the row stands in the order. Without a current row it is Null, which Move takes as
    // no start given.
    const int32_t st = currentStore();
    if (st < 0)
        return Variant::null();
    return Variant(int(m_rows.bookmarkOf(st)));
}

void QELObjCache::setBookmark(const Variant& bookmark)
{
    requireOpen();
    const int32_t st = m_rows.storeOfBookmark(bookmark);
    const int p = placeOf(st);
    if (p < 0)
        fail(err::BadArgument, QStringLiteral("the bookmark names no row of the cache"));
    // Setting the bookmark of the row the cursor is on keeps its edit running, so CancelUpdate
    // still works after it. A bookmark that names no row has raised before this, with nothing
    // changed.
    if (p != m_cur)
        leaveRow();
    m_cur = p;
    ensureLoaded(m_cur, 1);
}

int QELObjCache::AbsolutePosition()
{
    requireOpen();
    // Counted from 0; -1 stands for both ends, so isBOF and isEOF are needed to tell them apart.
    return m_cur < 0 || !within(m_cur) ? -1 : m_cur;
}

// --- fields ------------------------------------------------------------------------------------------

int QELObjCache::fieldIndex(const QString& name) const
{
    // Names as the fields spell them are found without folding them first.
    auto it = m_fieldIndex.constFind(name);
    if (it != m_fieldIndex.constEnd())
        return *it;
    it = m_fieldIndex.constFind(foldedName(name));
    return it == m_fieldIndex.constEnd() ? -1 : *it;
}

// Each field is entered under its own spelling and under its folded name. fieldIndex relies on
// both: the first saves folding for the usual spelling, the second finds the others. Where the two
// are alike, the second insert writes the same number again.
void QELObjCache::indexField(const QString& name, int field)
{
    m_fieldIndex.insert(name, field);
    m_fieldIndex.insert(foldedName(name), field);
}

// Adds a field to the rows as they stand: a further link, or an extra field whose values live
// beside the row's columns. Whatever kind other than Link the definition names, it becomes an
// extra one, so no row needs more column slots.
void QELObjCache::addField(const FieldDef& def)
{
    if (def.name.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("a field needs a name"));
    // The lookup folds names, so a spelling that folds to the same name as an existing field is
    // refused too.
    if (fieldIndex(def.name) >= 0)
        fail(err::BadArgument, QStringLiteral("the field %1 exists").arg(def.name));
    FieldDef f = def;
    // The slot numbers a place among the row's link objects, not among its column values. Taking a
    // new one keeps this field's cache apart from that of another field over the same link.
    if (f.kind == FieldKind::Link) {
        // A second, independent cache of the same link.
        f.slot = m_linkSlots++;
        // The ID slot is where the row keeps the ID the reference follows; -1 when that column is
        // not among the fields.
        if (f.link == LinkKind::Reference) {
            const int id = fieldIndex(f.linkColumn);
            f.idSlot = id >= 0 ? m_fields[std::size_t(id)].slot : -1;
        }
    } else {
        f.kind = FieldKind::Extra;
        // No slot: valueAt and setValueAt keep an extra field's value in the row's pseudo map
        // under its folded name.
        f.slot = -1;
        f.writable = false;
    }
    // The index is taken before the field is appended, when the size is the place it will get.
    indexField(f.name, int(m_fields.size()));
    m_fields.push_back(std::move(f));
}

// The row's column values as last read from the database: the Source's for a shadow row, the kept
// originals for a changed row, else the current values. The span looks into the row's own storage,
// so a caller that goes on to change the row copies it first, as markChanged does.
std::span<const Variant> QELObjCache::baseline(int32_t store)
{
    Row& r = m_rows.row(store);
    if (r.has(Shadow)) {
        // The Source's row as read.
        static const std::vector<Variant> none;
        if (!m_base || r.x == nullptr || r.x->src < 0)
            return none;
        return m_base->baseline(r.x->src);
    }
    if (!r.has(Loaded) && !r.has(Added))
        loadStores({store});
    // Originals exist once markChanged has run on a row that was read. An added row has none and
    // answers its current values.
    if (r.x && !r.x->original.empty())
        return r.x->original;
    return r.values;
}

// One field's value by kind. A column comes from the row's slots, or from the Source's row while
// the row is a shadow; a link answers a cache object; an extra field answers what was stored,
// Empty if nothing was.
Variant QELObjCache::valueAt(int32_t store, int field)
{
    const FieldDef& f = m_fields[std::size_t(field)];
    Row& r = m_rows.row(store);
    switch (f.kind) {
    case FieldKind::Column:
        // A shadow row has no values of its own and asks the base cache for the same field number.
        // A field added here after the base's fields has a number the base lacks, and answers
        // Empty, as does a row the base has removed.
        if (r.has(Shadow)) {
            if (!m_base || !r.x || r.x->src < 0 || field >= int(m_base->m_fields.size())
                || m_base->m_rows.row(r.x->src).has(Removed))
                return Variant();
            return m_base->valueAt(r.x->src, field);
        }
        // A row known by its key alone is read now, by itself; callers that walk many rows call
        // ensureLoaded for the block first, to avoid a read per row.
        if (!r.has(Loaded) && !r.has(Added))
            loadStores({store});
        if (f.slot < 0 || f.slot >= int(r.values.size()))
            return Variant();
        return r.values[std::size_t(f.slot)];
    case FieldKind::Link: {
        // The cache of the linked rows, made on first use.
        if (r.x && f.slot < int(r.x->links.size()) && r.x->links[std::size_t(f.slot)])
            return Variant(r.x->links[std::size_t(f.slot)]);
        // A shadow row without a link object of its own uses the Source's, so both caches show the
        // same linked rows and the changes made in them.
        if (r.has(Shadow) && m_base && r.x && r.x->src >= 0 && field < int(m_base->m_fields.size()))
            return m_base->valueAt(r.x->src, field);
        CachePtr c = makeLinkCache(store, field);
        return Variant(std::static_pointer_cast<Object>(c));
    }
    case FieldKind::Extra:
        if (r.x) {
            auto it = r.x->pseudo.constFind(foldedName(f.name));
            if (it != r.x->pseudo.constEnd())
                return *it;
        }
        return Variant();
    }
    return Variant();
}

// Turns a value into the type of its column before it is stored, so later comparisons and saves
// meet one type per column. Empty becomes Null. Extra fields and the columns of a query that are
// not writable keep the value as given.
Variant QELObjCache::convertFor(const FieldDef& f, const Variant& value) const
{
    if (value.isEmpty() || value.isNull())
        return Variant::null();
    if (!f.writable && f.kind != FieldKind::Column)
        return value;
    if (!f.writable && m_source->query())
        return value;
    switch (f.type) {
    case ColumnType::Boolean: return Variant(value.toBool());
    case ColumnType::Byte: return Variant::fromByte(value.toByte());
    case ColumnType::Integer: return Variant::fromInteger(value.toInteger());
    case ColumnType::Id:
    case ColumnType::Long: return Variant::fromLong(value.toLong());
    // Whole numbers too large for a Long travel as Double: 2147483647 stays an integer, 2147483648
    // becomes a Double. A fraction is rounded first, halves away from zero, so 2.5 gives 3.
    case ColumnType::BigInt: {
        const double d = std::round(value.toDouble());
        if (d >= -2147483648.0 && d <= 2147483647.0)
            return Variant(int(d));
        return Variant(d);
    }
    case ColumnType::Single: return Variant::fromSingle(value.toSingle());
    case ColumnType::Double: return Variant(value.toDouble());
    case ColumnType::Currency: return Variant(value.toCurrency());
    case ColumnType::Date: return Variant::fromDate(value.toDate());
    case ColumnType::Text:
    case ColumnType::Memo: return Variant(wellFormedText(value.toString()));
    case ColumnType::Binary: return Variant(value.toBytes());
    }
    return value;
}

// Keeps the row as it was before the first change of an edit, for CancelUpdate. Further changes to
// the same row return early, or they would replace the copy with half-edited values. A change to
// another row drops the copy; the first row keeps its changes.
void QELObjCache::beginEdit(int32_t store)
{
    if (m_edit.store == store)
        return;
    m_edit = EditState();
    Row& r = m_rows.row(store);
    m_edit.store = store;
    // Taken before markChanged touches the flags. A shadow row is thus remembered as a shadow
    // without values, and cancelling makes it read through to its Source again.
    m_edit.flagsBefore = r.flags;
    m_edit.before = r.values;
    if (r.x)
        m_edit.originalBefore = r.x->original;
}

// Makes a row ready to take a changed value: loaded, its values as read kept as originals, flagged
// and noted for the save. It runs before the new value is written, or the original would already
// hold it.
void QELObjCache::markChanged(int32_t store)
{
    Row& r = m_rows.row(store);
    // An added row has nothing in the database to compare with, and a changed row has its
    // originals already; taking them again would lose the values as read.
    if (r.has(Added) || r.has(Changed))
        return;
    if (r.has(Shadow)) {
        // The row gets values of its own, and remembers the Source's as read.
        std::vector<Variant> values(static_cast<std::size_t>(m_valueSlots));
        // The values are copied through valueAt while the row is still a shadow, so they include
        // changes the Source holds and has not saved.
        for (int i = 0; i < int(m_fields.size()); ++i) {
            const FieldDef& f = m_fields[std::size_t(i)];
            if (f.kind == FieldKind::Column && f.slot >= 0 && f.slot < m_valueSlots)
                values[std::size_t(f.slot)] = valueAt(store, i);
        }
        // Copied while the Shadow flag still stands, since baseline chooses the Source's row by
        // it. The span points into the Source's storage, so the copy must be the row's own.
        const std::span<const Variant> read = baseline(store);
        std::vector<Variant> original(read.begin(), read.end());
        // A Source row that was itself added is not in the database, so its values are no
        // baseline; the originals stay empty for it.
        const bool srcAdded = m_base && r.x && r.x->src >= 0 && m_base->m_rows.row(r.x->src).has(Added);
        r.values = std::move(values);
        // From here the row stands on its own values: reads no longer go to the Source, and Loaded
        // keeps them from being read from the database over the change.
        r.flags = uint16_t((r.flags & ~Shadow) | Loaded);
        if (!srcAdded)
            r.extra().original = std::move(original);
        else
            r.extra().original.clear();
        r.flags |= Changed;
        m_rows.noteDirty(store);
        return;
    }
    if (!r.has(Loaded))
        loadStores({store});
    r.extra().original = r.values;
    r.flags |= Changed;
    m_rows.noteDirty(store);
}

// Stores a value by the field's kind. Links and extra fields are set directly, outside the edit,
// so CancelUpdate does not bring their old values back; columns go through beginEdit and
// markChanged, in that order.
void QELObjCache::setValueAt(int32_t store, int field, const Variant& value)
{
    const FieldDef& f = m_fields[std::size_t(field)];
    Row& r = m_rows.row(store);
    if (f.kind == FieldKind::Link) {
        // A value that is no object gives a null pointer and empties the slot; valueAt then looks
        // for the linked rows anew. An object of another class is refused.
        ObjectPtr o = value.isObject() ? value.toObject() : ObjectPtr();
        if (o && !std::dynamic_pointer_cast<QELObjCache>(o))
            fail(err::WrongValueType, QStringLiteral("%1 holds a record cache").arg(f.name));
        auto& links = r.extra().links;
        // The links of a row are sized when first needed, and again after addField has added a
        // link slot.
        if (int(links.size()) < m_linkSlots)
            links.resize(std::size_t(m_linkSlots));
        links[std::size_t(f.slot)] = o;
        m_rows.noteDirty(store);
        return;
    }
    if (f.kind == FieldKind::Extra) {
        r.extra().pseudo.insert(foldedName(f.name), value);
        return;
    }
    // Raised ahead of the edit steps, like the check after it, so a refused value leaves the row
    // unmarked.
    if (f.attributes & fieldattr::Key)
        fail(err::BadArgument, QStringLiteral("the key %1 is given by the server").arg(f.name));
    // A column only the server writes is not taken, rather than dropped at the save.
    if (!f.writable && m_source->typeFields() && !m_readOnly)
        fail(err::PermissionDenied, QStringLiteral("%1.%2 is written by the server only").arg(TypeName(), f.name));
    // Converted before the edit begins: a value that cannot be converted raises here, with the row
    // neither marked nor changed.
    const Variant v = convertFor(f, value);
    beginEdit(store);
    markChanged(store);
    // The row is looked up again, as markChanged may have read rows or replaced its values since
    // the first lookup.
    Row& w = m_rows.row(store);
    if (int(w.values.size()) < m_valueSlots)
        w.values.resize(std::size_t(m_valueSlots));
    w.values[std::size_t(f.slot)] = v;
    // A reference's cached row follows its ID column.
    dropReferenceLinks(store, f.slot);
}

// Finds a value by name in a fixed order: a field, the row's key, a value stored with the row,
// then a path through links. A value stored under a name with a dot thus wins over the path of
// that name. What is left is Empty or an error.
Variant QELObjCache::fieldValue(int32_t store, const QString& name, bool lenient)
{
    const int fi = fieldIndex(name);
    if (fi >= 0)
        return valueAt(store, fi);
    const QString key = foldedName(name);
    if (key == QLatin1String("@@id")) {
        // A shadow row asks its Source for the key, on up the chain. Key 0 stands for a row that
        // has none yet and answers Empty.
        const Row& r = m_rows.row(store);
        if (r.has(Shadow) && m_base && r.x && r.x->src >= 0)
            return m_base->fieldValue(r.x->src, name, lenient);
        return r.key != 0 ? Variant(int(r.key)) : Variant();
    }
    if (const Row& r = m_rows.row(store); r.x) {
        auto it = r.x->pseudo.constFind(key);
        if (it != r.x->pseudo.constEnd())
            return *it;
    }
    if (name.contains(QLatin1Char('.')))
        return pathValue(store, name, lenient);
    // A lenient caller (GetRows) gets Empty for an unknown name, and so does a name that begins
    // with @; other names raise, so a misspelt column is noticed.
    if (lenient || name.trimmed().startsWith(QLatin1Char('@')))
        return Variant();
    fail(err::NoSuchColumn, TypeName() + QLatin1Char('.') + name.trimmed());
}

Variant QELObjCache::Field(const QString& name)
{
    requireRow();
    return fieldValue(currentStore(), name, false);
}

// Writes to a field, else through a link, else to a new field of a free cache, else to a value
// kept beside the row. The last case does not raise, so a name that is no field is accepted here
// although Field may refuse to read an unknown one.
void QELObjCache::setField(const QString& name, const Variant& value)
{
    requireRow();
    const int32_t st = currentStore();
    const int fi = fieldIndex(name);
    if (fi >= 0) {
        setValueAt(st, fi, value);
        return;
    }
    if (name.contains(QLatin1Char('.')) && !name.trimmed().startsWith(QLatin1Char('@'))) {
        // A field of a linked row: written there.
        const int dot = name.indexOf(QLatin1Char('.'));
        // The name is split at its first dot and the rest handed on: "Partner.Name" sets Name in
        // the cache of Partner, and a longer path goes on from there one link at a time.
        const int li = fieldIndex(name.left(dot));
        if (li >= 0 && m_fields[std::size_t(li)].kind == FieldKind::Link) {
            CachePtr linked = objectAs<QELObjCache>(valueAt(st, li));
            if (linked) {
                // The linked cache may just have been made by valueAt, so it is opened and put on
                // its first row as needed; a row it already stands on is kept.
                if (!linked->m_open)
                    linked->Open();
                if (linked->currentStore() < 0)
                    linked->MoveFirst();
                linked->setField(name.mid(dot + 1), value);
                return;
            }
        }
    }
    if (m_source->free() && !name.trimmed().startsWith(QLatin1Char('@'))) {
        // A free cache takes the fields its rows are given.
        FieldDef f;
        f.name = name.trimmed();
        f.kind = FieldKind::Extra;
        addField(f);
        setValueAt(st, fieldIndex(name), value);
        return;
    }
    // A value kept with the row that is no column (pseudo-fields, values
    // scripts store); never written to the database.
    m_rows.row(st).extra().pseudo.insert(foldedName(name), value);
}

// The cache behind a link field of the current row, made if need be; null when the name is no link
// field. Without a current row it raises.
CachePtr QELObjCache::linkCache(const QString& name)
{
    requireRow();
    const int fi = fieldIndex(name);
    if (fi < 0 || m_fields[std::size_t(fi)].kind != FieldKind::Link)
        return nullptr;
    return objectAs<QELObjCache>(valueAt(currentStore(), fi));
}

// --- edits ---------------------------------------------------------------------------------------------

void QELObjCache::AddNew()
{
    requireOpen();
    if (m_readOnly)
        fail(err::PermissionDenied, QStringLiteral("%1 was opened read-only").arg(TypeName()));
    leaveRow();
    // Loaded is set along with Added, so no later access tries to read the row from a database
    // that does not hold it yet.
    const int32_t st = m_rows.add(Added | Loaded);
    Row& r = m_rows.row(st);
    r.values.resize(std::size_t(m_valueSlots));
    // New rows show the defaults the database gives them.
    auto s = session();
    // Defaults are shown when there is a live session, the source wants them and the type is
    // known; otherwise the columns start as Null.
    const ObjectType* type = s && s->backend && m_source->showsDefaults() ? s->findObjectType(TypeName()) : nullptr;
    const LiveTable* table = type ? s->liveTable(type->table) : nullptr;
    for (const FieldDef& f : m_fields) {
        if (f.kind != FieldKind::Column || f.slot < 0)
            continue;
        // A default is worked out by the session from the column's definition, for writable
        // columns that have one and are not shared; the rest stay Null.
        Variant v = Variant::null();
        const LiveColumn* c = table ? table->find(f.name) : nullptr;
        if (c && f.writable && !c->column.defaultValue.isEmpty() && !c->column.has(colflag::Shared))
            v = s->value(s->backend->dialect().defaultValue(c->column), c->column.type);
        r.values[std::size_t(f.slot)] = v;
    }
    // A row added to a cache of linked rows belongs to the master row, so its link column gets the
    // master's ID over any default, or Null while the master has no ID. When restore changes the
    // master's key, it updates masterId too.
    if (!m_link.field.isEmpty()) {
        const int li = fieldIndex(m_link.field);
        if (li >= 0 && m_fields[std::size_t(li)].slot >= 0)
            r.values[std::size_t(m_fields[std::size_t(li)].slot)] =
                m_link.masterId != 0 ? Variant(int(m_link.masterId)) : Variant::null();
    }
    // The new row goes to the end of the order; an in-memory source also lists it among all its
    // rows. orderChanged follows the change, so positions are worked out from the new order.
    m_rows.order().push_back(st);
    if (m_source->inMemory())
        m_rows.all().push_back(st);
    m_rows.orderChanged();
    // count() may read the remaining keys first, which moves the rows: r is
    // not used past it.
    const uint16_t flags = r.flags;
    // The new row is the last of the whole set, not just of the rows known, hence count(). Rows
    // added and not yet written stay behind the keys read later.
    m_cur = count() - 1;
    m_rows.noteDirty(st);
    // Set last, as an edit of a new row: CancelUpdate then takes the whole row out instead of
    // bringing old values back.
    m_edit.store = st;
    m_edit.isNew = true;
    m_edit.flagsBefore = flags;
}

void QELObjCache::CancelUpdate()
{
    requireOpen();
    // An edit ended by a move, a save or an earlier cancel leaves nothing to undo, and the call
    // does nothing.
    if (m_edit.store < 0)
        return;
    const int32_t st = m_edit.store;
    Row& r = m_rows.row(st);
    if (m_edit.isNew) {
        // The flags are replaced as a whole, so the row no longer counts as added. The store
        // itself stays, as the numbers of other rows must not shift.
        r.flags = Removed;
        removeFromOrder(st);
        // The cancelled row was usually the last. With four rows before it the cursor stood at 4;
        // now count() is 4 and it moves to 3. In a set left empty it becomes -1.
        if (m_cur >= count())
            m_cur = count() - 1;
    } else {
        r.values = m_edit.before;
        r.flags = m_edit.flagsBefore;
        // The condition avoids making the extra part for a row that had none and needs none.
        if (!m_edit.originalBefore.empty() || r.x)
            r.extra().original = m_edit.originalBefore;
        // Rows that references pointed to while the edit ran are read again.
        dropReferenceLinks(st, -1);
    }
    m_edit = EditState();
}

void QELObjCache::Update()
{
    requireOpen();
    // The row being edited is saved even if it is not the current one. The edit is forgotten
    // before the save, so a save that raises leaves the changes in the row but nothing for
    // CancelUpdate.
    const int32_t st = m_edit.store >= 0 ? m_edit.store : currentStore();
    m_edit = EditState();
    m_saving->update(*this, st);
}

void QELObjCache::Delete()
{
    requireRow();
    if (m_readOnly)
        fail(err::PermissionDenied, QStringLiteral("%1 was opened read-only").arg(TypeName()));
    const int32_t st = currentStore();
    m_edit = EditState();
    Row& r = m_rows.row(st);
    // The row, its place and its linked caches go without a word to the database, in batch mode as
    // well.
    if (r.has(Added)) {
        // Never written: it just goes.
        r.flags = Removed;
        removeFromOrder(st);
        dropLinks(st);
        return;
    }
    m_rows.noteDirty(st);
    // The row stays in the order, flagged, until the batch is written, so positions do not shift
    // and GetProp can tell that it is deleted.
    if (m_batch) {
        r.flags |= Deleted;
        return;
    }
    // The flag is set before the write, so writeRows finds the row marked as one to delete; if the
    // write raises, it is taken off again and the row counts as present.
    r.flags |= Deleted;
    try {
        writeRows({st});
    } catch (...) {
        m_rows.row(st).flags &= uint16_t(~Deleted);
        throw;
    }
}

void QELObjCache::UpdateBatch()
{
    requireOpen();
    // The outcome is not recorded here, unlike in SaveAll; the UpdateBatch entry of the member
    // table does that for its callers.
    m_edit = EditState();
    m_saving->updateBatch(*this);
}

void QELObjCache::SaveAll()
{
    // The outcome is kept for LastSaveOK and properties 22 and 37 too.
    m_lastSaveOK = false;
    // The old error is cleared before the try, with the flag already false, so an exception that
    // is no Error does not leave a past success standing.
    m_lastError.clear();
    m_lastErrorNumber = 0;
    try {
        m_saving->saveAll(*this);
        m_lastSaveOK = true;
        if (const int32_t st = currentStore(); st >= 0)
            m_rows.row(st).flags &= uint16_t(~Invalid);
    } catch (const Error& e) {
        // An error without text still gets one, built from its number, so LastError is not empty
        // after a failed save. The error is thrown on once the current row is marked invalid.
        m_lastError = e.description().isEmpty() ? QStringLiteral("Error %1").arg(e.number()) : e.description();
        m_lastErrorNumber = e.number();
        if (const int32_t st = currentStore(); st >= 0)
            m_rows.row(st).flags |= Invalid;
        throw;
    }
}

// --- snapshots ----------------------------------------------------------------------------------------

QELObjCache::Snapshot QELObjCache::snapshot(const std::vector<int32_t>& stores)
{
    // Copies what restore needs of the given rows and the cursor. The list of rows created is not
    // filled here; a caller that adds rows after the snapshot puts them there.
    Snapshot snap;
    snap.current = m_cur;
    snap.rows.reserve(stores.size());
    for (int32_t st : stores) {
        const Row& r = m_rows.row(st);
        RowSnap rs;
        rs.store = st;
        rs.values = r.values;
        if (r.x) {
            rs.original = r.x->original;
            rs.hadOriginal = !r.x->original.empty();
            rs.src = r.x->src;
        }
        rs.key = r.key;
        rs.flags = r.flags;
        // A negative position marks a row that was not in the order, and restore does not put it
        // back there.
        rs.position = m_rows.positionOf(st);
        snap.rows.push_back(std::move(rs));
    }
    return snap;
}

// Puts the rows back as the snapshot has them, for a write whose transaction did not hold: rows
// created since go, keys and values return, and rows that left the order come back to their
// places.
void QELObjCache::restore(Snapshot& snap)
{
    for (int32_t st : snap.created) {
        Row& r = m_rows.row(st);
        // The key is taken from the index only while it still names this store; another row may
        // have taken it, and its entry must stay.
        if (r.key != 0 && m_rows.byKey().value(r.key, -1) == st)
            m_rows.byKey().remove(r.key);
        r.flags = Removed;
        removeFromOrder(st);
    }
    // Rows that left the order come back where they were.
    std::vector<RowSnap*> back;
    for (RowSnap& rs : snap.rows) {
        m_rows.noteDirty(rs.store);
        Row& r = m_rows.row(rs.store);
        // A key can differ when the write gave a new row its ID. The index must follow, or a
        // lookup of the old key would miss the row and the undone one would still find it.
        if (r.key != rs.key) {
            if (r.key != 0 && m_rows.byKey().value(r.key, -1) == rs.store)
                m_rows.byKey().remove(r.key);
            if (rs.key != 0)
                m_rows.byKey().insert(rs.key, rs.store);
            // The linked rows follow their master's ID.
            if (r.x)
                for (const FieldDef& f : m_fields)
                    if (f.kind == FieldKind::Link && f.link == LinkKind::Rows && f.slot < int(r.x->links.size()))
                        if (auto c = std::dynamic_pointer_cast<QELObjCache>(r.x->links[std::size_t(f.slot)]))
                            c->m_link.masterId = rs.key;
        }
        r.values = rs.values;
        r.key = rs.key;
        // Noted for rows now missing from the order; they are put back after the loop, once all
        // the others are restored.
        const bool wasOut = m_rows.positionOf(rs.store) < 0;
        r.flags = rs.flags;
        if (rs.hadOriginal || rs.src >= 0 || r.x) {
            r.extra().original = rs.original;
            r.extra().src = rs.src;
        }
        if (wasOut && rs.position >= 0)
            back.push_back(&rs);
    }
    // Lowest place first, as a place counts the rows before it. For rows that stood at 2 and 5,
    // inserting 2 first makes 5 right; the other way round the row at 5 would be pushed to 6.
    std::sort(back.begin(), back.end(), [](const RowSnap* a, const RowSnap* b) { return a->position < b->position; });
    for (RowSnap* rs : back) {
        // If the order is shorter than it was, the row goes to its end rather than past it.
        const int p = std::min(rs->position, m_rows.known());
        m_rows.order().insert(m_rows.order().begin() + p, rs->store);
        if (m_source->inMemory())
            m_rows.all().push_back(rs->store);
        m_rows.orderChanged();
    }
    m_cur = std::clamp(snap.current, -1, m_rows.known());
    m_edit = EditState();
}

// Ties a snapshot to the session's running transaction level: if that level ends without being
// kept, the rows return to what they were before the write.
void QELObjCache::registerRevert(Snapshot snap)
{
    auto s = session();
    // Outside a transaction no level will end, so there is nothing to wait for and the snapshot is
    // dropped.
    if (!s || s->depth() == 0)
        return;
    // The session's callback holds the cache weakly, so a long transaction does not keep a cache
    // alive that its users let go; one that is gone by then is skipped.
    std::weak_ptr<QELObjCache> weak = std::static_pointer_cast<QELObjCache>(shared_from_this());
    // Shared because restore takes the snapshot by a changeable reference, which a copy captured
    // in this lambda would not give; copies of the callback share it too.
    auto held = std::make_shared<Snapshot>(std::move(snap));
    s->onLevelEnd([weak, held](bool kept) {
        if (kept)
            return;
        if (auto c = weak.lock())
            c->restore(*held);
    });
}

// --- Find and GetRows ---------------------------------------------------------------------------------

bool QELObjCache::Find(const QString& criteria, int direction)
{
    // Direction 1 searches from the last row back, 2 from the current row on, 3 from the current
    // row back, and other values from the first row on. The current row is itself tested with 2
    // and 3, so a search for the next match moves off it first.
    requireOpen();
    if (criteria.trimmed().isEmpty())
        fail(err::BadArgument, QStringLiteral("Find needs a condition"));
    // A condition with a sub-query is answered by the database (through the
    // rights of every table it reads), for the rows of a type read by key, as
    // the database holds them.
    std::function<bool(int32_t)> test;
    std::optional<QSet<int32_t>> matching;
    bool byDatabase = false;
    try {
        test = makeTester(criteria);
    } catch (const Error& e) {
        // Just the error for a condition the tester cannot work out is handed to the database, and
        // only where the source allows it; a faulty condition raises as it is.
        if (e.number() != sql::err::NotSupported || !m_source->findsByDatabase(*this))
            throw;
        byDatabase = true;
    }
    if (direction == 0 && m_source->findsByDatabase(*this)) {
        // The first match of a keyset whose rows lie mostly unread: the
        // database's first row in the set's order, its place by the keys
        // up to it.
        const int found = findFirstByDatabase(criteria, test);
        // The answer has three cases: a place, -1 for no match in the set, and any other negative
        // value when the database did not settle it. The last falls through to the search below.
        if (found >= 0) {
            leaveRow();
            m_cur = found;
            ensureLoaded(m_cur, 1);
            return true;
        }
        if (found == -1) {
            leaveRow();
            m_cur = count();
            return false;
        }
    }
    if (byDatabase)
        matching = matchingKeys(criteria);
    const int n = count();
    const bool backward = direction == 1 || direction == 3;
    int p = 0;
    // The starting places are pulled into the set: after the last row, direction 3 starts at n -
    // 1, and before the first row direction 2 starts at 0. A start of -1, as in an empty set,
    // skips the search loop.
    switch (direction) {
    case 1: p = n - 1; break;
    case 2: p = std::max(m_cur, 0); break;
    case 3: p = std::min(m_cur, n - 1); break;
    default: p = 0; break;
    }
    constexpr int kScanBlock = 2048;
    // Rows not read yet hold what the database holds: when many lie ahead,
    // the database names those that match (the same condition, translated)
    // instead of every row being read; rows read already, with the cache's
    // own changes, are tested here.
    if (m_source->findsByDatabase(*this) && !byDatabase
        && cacheparts::unreadFrom(m_rows, p, backward ? -1 : 1, kScanBlock) > kScanBlock)
        matching = matchingKeys(criteria);
    auto found = [&](int position) {
        leaveRow();
        m_cur = position;
        ensureLoaded(m_cur, 1);
        return true;
    };
    while (p >= 0 && p < n) {
        // Rows are loaded and tested a block at a time, so a match near the start costs one block.
        // In 5000 rows, going forward reads 0 to 2047, 2048 to 4095, then 4096 to 4999; going back
        // begins with 2952 to 4999.
        const int from = backward ? std::max(0, p - kScanBlock + 1) : p;
        const int to = backward ? p : std::min(n - 1, p + kScanBlock - 1);
        // With the matching keys at hand the rows need not be read: their key, known without the
        // row, decides.
        if (!matching)
            ensureLoaded(from, to - from + 1);
        auto hit = [&](int q) {
            const int32_t st = m_rows.storeAt(q);
            const Row& r = m_rows.row(st);
            // Where the database alone can judge, an added row cannot match, as the database does
            // not hold it. Otherwise the keys decide for unread rows, and rows read or added are
            // tested on the cache's own values.
            if (byDatabase || (matching && !r.has(Loaded) && !r.has(Added)))
                return !r.has(Added) && matching->contains(r.key);
            return test(st);
        };
        if (!backward) {
            // When the block holds no match, p stands just after it, where the outer loop takes up
            // the next block.
            for (; p <= to; ++p)
                if (hit(p))
                    return found(p);
        } else {
            for (; p >= from; --p)
                if (hit(p))
                    return found(p);
        }
    }
    leaveRow();
    // Without a match the cursor runs off the end the search was heading for: before the first row
    // going back, after the last going on.
    m_cur = backward ? -1 : n;
    return false;
}

Variant QELObjCache::GetRows(int rowCount, const Variant& start, const Variant& fields, bool withBookmarks)
{
    requireOpen();
    // A start moves the cursor itself, so the block is read from there and the cursor ends behind
    // it.
    if (!start.isEmpty() && !start.isNull() && !start.isMissing())
        setBookmark(start);
    if (m_cur < 0 && within(0))
        m_cur = 0;
    // The fields asked for: one name, an array of names, or all of them.
    std::vector<int> fieldIdx;
    QStringList names;
    if (fields.isArray() && fields.kind() == Variant::Kind::Array) {
        for (const Variant& v : fields.array().items())
            names << v.toText();
    } else if (!fields.isEmpty() && !fields.isMissing() && !fields.isNull() && !fields.toText().isEmpty()) {
        names << fields.toText();
    } else {
        // When no fields are named, links are left out, as reading one would make a cache for each
        // row.
        for (const FieldDef& f : m_fields)
            if (f.kind != FieldKind::Link)
                names << f.name;
    }
    // A name that is no field gets -1 and is later looked up leniently for each row, so "@@id", a
    // path or a stored value works as a column of the result, and an unknown name gives Empty.
    for (const QString& n : names)
        fieldIdx.push_back(fieldIndex(n));

    // The rows asked for are known, or the whole set is counted.
    const int from = std::max(m_cur, 0);
    // If the last row asked for exists, the total is not needed. Asked for 50 rows from place 0,
    // place 49 settles it; in a set of 30 it does not exist, and count() gives 30.
    const int available = rowCount > 0 && within(from + rowCount - 1) ? rowCount : std::max(0, count() - from);
    if (rowCount < 0)
        rowCount = available;
    if (available == 0 || !within(m_cur))
        return Variant();
    const int take = std::min(rowCount, available);
    ensureLoaded(m_cur, take);
    const int offset = withBookmarks ? 1 : 0;
    // The array is sized for the rows asked for, not for those left: with 50 asked and 30 left,
    // the items of the last 20 rows are not filled. A negative rowCount was replaced by the rows
    // available before this.
    VariantArray out({{0, std::max(rowCount, 1)}, {0, int32_t(names.size()) + offset}});
    auto& items = out.items();
    const std::size_t rowsDim = std::size_t(std::max(rowCount, 1));
    for (int i = 0; i < take; ++i) {
        const int32_t st = m_rows.storeAt(m_cur + i);
        if (withBookmarks)
            items[std::size_t(i)] = Variant(int(m_rows.bookmarkOf(st)));
        for (int k = 0; k < int(names.size()); ++k) {
            Variant v = fieldIdx[std::size_t(k)] >= 0 ? valueAt(st, fieldIdx[std::size_t(k)])
                                                       : fieldValue(st, names[k], true);
            // The row index runs fastest. With 10 rows and bookmarks in column 0, the third field
            // (k = 2) of row 3 goes to 10 * (2 + 1) + 3 = 33.
            items[rowsDim * std::size_t(k + offset) + std::size_t(i)] = std::move(v);
        }
    }
    leaveRow();
    // The cursor ends behind the rows taken, so repeated calls walk through the set block by block
    // until one answers Empty.
    m_cur += take;
    // The row after them is read ahead, unless it lies in a gap of the
    // order: a reader that moves on reads it then (the grid puts the cursor
    // back, and would have read every key of the gap for nothing).
    if (within(m_cur) && !m_rows.inGap(m_cur))
        ensureLoaded(m_cur, 1);
    return Variant(out);
}

// --- numbered properties -----------------------------------------------------------------------------------

Variant QELObjCache::GetProp(int number)
{
    // A closed cache has no current row here, so the properties that do not need one can be asked
    // before Open without raising.
    const int32_t st = m_open ? currentStore() : -1;
    switch (number) {
    case cacheprop::ReadOnly: return m_readOnly || m_source->query();
    case cacheprop::QueryWritable: return m_props.value(cacheprop::QueryWritable, Variant(true));
    case cacheprop::AttachRows: return m_rowEditMode;
    case cacheprop::TypeName: return TypeName();
    case cacheprop::PercentPosition:
        if (!m_open || count() == 0 || st < 0)
            return 0.0;
        // Position over count, from 0: in four rows the first gives 0, the third 50 and the last
        // 75, so 100 is not reached.
        return double(m_cur) * 100.0 / double(count());
    case cacheprop::Deleted: return st >= 0 && m_rows.row(st).has(Deleted);
    case cacheprop::NewRow: return st >= 0 && m_rows.row(st).has(Added);
    case cacheprop::Proxy: return Variant(m_members->target());
    // Without a current row the outcome of the last save stands in for the row's own mark.
    case cacheprop::RowValid: return st >= 0 ? !m_rows.row(st).has(Invalid) : m_lastSaveOK;
    case cacheprop::RowEdit: return m_saving->rowEdit();
    case cacheprop::HasSortNumber: return hasSortNumber();
    case cacheprop::LastError: return m_lastError;
    case cacheprop::SaveTarget: return Variant(std::static_pointer_cast<Object>(m_saveTarget.lock()));
    case cacheprop::Position: return m_open ? AbsolutePosition() : -1;
    case cacheprop::ExtraCondition: return m_props.value(cacheprop::ExtraCondition, Variant(QString()));
    // A count held back takes the place of the rows in the cache; resetRows sets it to -1, and the
    // set is counted again.
    case cacheprop::RowCount: return m_heldBack >= 0 ? m_heldBack : (m_open ? count() : 0);
    case cacheprop::RowLimit: return m_rowLimit;
    case cacheprop::ArchiveCondition: return m_props.value(cacheprop::ArchiveCondition, Variant(QString()));
    // Numbers without a case answer what SetProp stored under them, so callers can keep values of
    // their own with the cache.
    default: return m_props.value(number);
    }
}

void QELObjCache::SetProp(int number, const Variant& value)
{
    const int32_t st = m_open ? currentStore() : -1;
    switch (number) {
    case cacheprop::QueryWritable: m_props.insert(cacheprop::QueryWritable, value.isTrue()); return;
    case cacheprop::Save:
    case cacheprop::FastSave:
        // A failed save raises from here; a value other than True does nothing.
        if (value.isTrue())
            SaveAll();
        return;
    case cacheprop::AttachRows: m_rowEditMode = value.isTrue() ? 1 : 0; return;
    // Sets or takes off the mark alone; the database is not touched until a save, even in a cache
    // where Delete would write at once.
    case cacheprop::Deleted:
        if (st < 0)
            fail(err::NoRows, QStringLiteral("no current row"));
        if (value.isTrue())
            m_rows.row(st).flags |= Deleted;
        else
            m_rows.row(st).flags &= uint16_t(~Deleted);
        m_rows.noteDirty(st);
        return;
    // A row can be turned into a new one only while it has no key; for a row with a key, True is
    // passed over without an error.
    case cacheprop::NewRow:
        if (st < 0)
            fail(err::NoRows, QStringLiteral("no current row"));
        // Cleared by callers once the row is saved through another cache.
        if (!value.isTrue())
            m_rows.row(st).flags &= uint16_t(~Added);
        else if (m_rows.row(st).key == 0)
            m_rows.row(st).flags |= Added;
        m_rows.noteDirty(st);
        return;
    // Without a current row this is ignored, where Deleted and NewRow raise.
    case cacheprop::RowValid:
        if (st >= 0) {
            if (value.isTrue())
                m_rows.row(st).flags &= uint16_t(~Invalid);
            else
                m_rows.row(st).flags |= Invalid;
        }
        return;
    // Exchanges the object that Update, UpdateBatch and SaveAll hand their work to; the rows and
    // their marks stay as they are.
    case cacheprop::RowEdit: m_saving = value.isTrue() ? &rowEditSaving() : &setSaving(); return;
    case cacheprop::MoveUp:
    // The number gives the direction and the value is not looked at, so setting False moves the
    // row as well.
    case cacheprop::MoveDown: moveBySortNumber(number == cacheprop::MoveUp ? -1 : 1); return;
    case cacheprop::TypeName:
    case cacheprop::PercentPosition:
    case cacheprop::HasSortNumber:
    case cacheprop::LastError:
    case cacheprop::Position:
    case cacheprop::RowCount: fail(err::BadArgument, QStringLiteral("property %1 cannot be set").arg(number));
    case cacheprop::Proxy:
    case cacheprop::SaveTarget: SetPropObject(number, value.isObject() ? value.toObject() : ObjectPtr()); return;
    case cacheprop::RowLimit:
        // A negative limit or a value that is no number becomes 0, the value Requery sets to lift
        // the limit.
        m_rowLimit = std::max(0, value.toLongOr(0));
        return;
    case cacheprop::ExtraCondition:
    case cacheprop::ArchiveCondition:
        // An extra condition of an open set applies at its next read.
        m_props.insert(number, value.toText());
        return;
    default: m_props.insert(number, value); return;
    }
}

void QELObjCache::SetPropObject(int number, const ObjectPtr& object)
{
    switch (number) {
    case cacheprop::Proxy:
        // A cache as its own proxy would pass each member call back to itself without end.
        if (object.get() == this)
            fail(err::BadArgument, QStringLiteral("a proxy cannot stand for itself"));
        // Swapping this object changes how late-bound calls are answered from the next one on; a
        // null object brings the cache's own members back.
        m_members = object ? proxyMembers(object) : ownMembers();
        return;
    case cacheprop::SaveTarget: {
        auto c = std::dynamic_pointer_cast<QELObjCache>(object);
        if (object && !c)
            fail(err::WrongValueType, QStringLiteral("property 42 takes a record cache"));
        // The first pointer is weak, as GetProp has to lock it; the second keeps the target alive
        // while it is set here. A null object clears both.
        m_saveTarget = c;
        m_saveTargetStrong = c;
        return;
    }
    default: m_props.insert(number, Variant(object)); return;
    }
}

// --- late binding -----------------------------------------------------------------------------------------

// The cache's own members, or a proxy's (cache_members.h).
Variant QELObjCache::get(const QString& name, Args& args)
{
    return m_members->get(*this, name, args);
}

void QELObjCache::set(const QString& name, Args& args, const Variant& value)
{
    m_members->set(*this, name, args, value);
}

Variant QELObjCache::call(const QString& name, Args& args)
{
    return m_members->call(*this, name, args);
}

bool QELObjCache::hasMember(const QString& name) const
{
    return m_members->hasMember(*this, name);
}

std::vector<Variant> QELObjCache::enumerate()
{
    return m_members->enumerate(*this);
}

ObjectPtr QELObjCache::Fields()
{
    // A cache of a type can list its fields before it is opened; they are built on first request.
    if (m_source->typeFields() && m_fields.empty())
        buildTypeFields();
    if (!m_fieldsObject)
        m_fieldsObject = std::make_shared<QELFields>(std::static_pointer_cast<QELObjCache>(shared_from_this()));
    return m_fieldsObject;
}

const MemberTable* QELObjCache::memberTable() const
{
    // With a proxy that brings its own members there is no table to offer, and the caller gets
    // null.
    if (!m_members->ownTable())
        return nullptr;
    // The handlers and the table are built once and shared by all caches. So a handler must find
    // its cache through the object passed in and must not capture the one that happened to build
    // the table.
    static const auto self = [](Object& o) -> QELObjCache& { return static_cast<QELObjCache&>(o); };
    static const auto fieldGet = [](Object& o, Args& a) -> Variant {
        // Without a name the default member answers the type of the rows rather than raising;
        // writing without a name raises.
        if (a.empty() || a[0].isMissing())
            return self(o).TypeName();
        return self(o).Field(a[0].toText());
    };
    static const auto fieldSet = [](Object& o, Args& a, const Variant& v) {
        if (a.empty())
            fail(err::BadArgument, QStringLiteral("Field needs a name"));
        self(o).setField(a[0].toText(), v);
    };
    // Calls with a status argument report the outcome there instead of raising.
    static const auto withStatus = [](Args& a, std::size_t i, const std::function<void()>& f) -> Variant {
        // Without the status argument an error goes on to the caller. With it, the result and the
        // argument both say True or False; exceptions that are no Error still pass through.
        if (!argGiven(a, i)) {
            f();
            return true;
        }
        try {
            f();
            writeOutArg(a, i, true);
            return true;
        } catch (const Error&) {
            writeOutArg(a, i, false);
            return false;
        }
    };
    static const auto openM = [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).Open(); }); };
    static const auto updateM = [](Object& o, Args& a) -> Variant {
        return withStatus(a, 0, [&] { self(o).Update(); });
    };
    static const auto updateBatchM = [](Object& o, Args& a) -> Variant {
        // The outcome is recorded inside withStatus: the error is kept for LastError first and
        // thrown on, and withStatus then turns it into False if the caller gave a status argument.
        return withStatus(a, 0, [&] {
            QELObjCache& c = self(o);
            c.m_lastSaveOK = false;
            c.m_lastError.clear();
            c.m_lastErrorNumber = 0;
            try {
                c.UpdateBatch();
                c.m_lastSaveOK = true;
            } catch (const Error& e) {
                c.m_lastError = e.description();
                c.m_lastErrorNumber = e.number();
                throw;
            }
        });
    };
    static const auto refreshM = [](Object& o, Args& a) -> Variant {
        // (0, 0, -1): the whole set; (a, b, 0): the current row, its linked
        // rows read again too unless b is True. No arguments: the whole set.
        const bool whole = a.empty() || (argGiven(a, 2) && a[2].isTrue());
        const bool links = !(argGiven(a, 1) && a[1].isTrue());
        return withStatus(a, 3, [&] { self(o).Refresh(whole, links); });
    };
    static const auto requeryM = [](Object& o, Args& a) -> Variant {
        // Reads the rows again; a third argument lifts a hold-back.
        QELObjCache& c = self(o);
        if (argGiven(a, 2) && a[2].isTrue())
            c.m_rowLimit = 0;
        c.Refresh(true, true);
        return Variant();
    };
    static const auto findM = [](Object& o, Args& a) -> Variant {
        const bool found = self(o).Find(argText(a, 0), argIntOr(a, 1, 0));
        writeOutArg(a, 2, found);
        return found;
    };
    static const auto getRowsM = [](Object& o, Args& a) -> Variant {
        // Left out, the bookmarks are included; a missing row count becomes -1, which GetRows
        // takes as all rows from the cursor on.
        const bool marks = !argGiven(a, 3) || a[3].isTrue();
        return self(o).GetRows(argIntOr(a, 0, -1), argGiven(a, 1) ? a[1] : Variant(),
                               argGiven(a, 2) ? a[2] : Variant(), marks);
    };
    static const auto attachM = [](Object& o, Args& a) -> Variant {
        self(o).Attach(a.empty() ? CachePtr() : objectAs<QELObjCache>(a[0]));
        return Variant();
    };
    static const auto sourceGet = [](Object& o, Args&) -> Variant {
        return Variant(std::static_pointer_cast<Object>(self(o).Source()));
    };
    static const auto sourceSet = [](Object& o, Args&, const Variant& v) {
        self(o).Attach(objectAs<QELObjCache>(v));
    };
    static const auto callMethodM = [](Object& o, Args& a) -> Variant {
        ParamsPtr p = argGiven(a, 1) && a[1].isObject() ? std::dynamic_pointer_cast<IQELParamsImpl>(a[1].toObject())
                                                           : ParamsPtr();
        // The result goes back both as the return value and in the fourth argument, for callers
        // that read it there.
        Variant r = self(o).CallMethod(argText(a, 0), p, argGiven(a, 2) ? a[2] : Variant());
        writeOutArg(a, 3, r);
        return r;
    };
    static const auto propGet = [](Object& o, Args& a) -> Variant { return self(o).GetProp(argIntOr(a, 0)); };
    static const auto propSet = [](Object& o, Args& a, const Variant& v) {
        // Objects go to SetPropObject, but Nothing goes to SetProp, which for the proxy and the
        // save target passes a null object on and so clears them.
        if (v.isObject() && !v.isNothing())
            self(o).SetPropObject(argIntOr(a, 0), v.toObject());
        else
            self(o).SetProp(argIntOr(a, 0), v);
    };
    static const auto linkGet = [](Object& o, Args& a) -> Variant {
        // Reading with arguments also writes: those given are stored in the link first, and the
        // answer then shows the link as it stands. An argument left out keeps its part.
        QELObjCache& c = self(o);
        // Link(field, masterID) sets both; Link alone answers the link.
        if (argGiven(a, 0))
            c.m_link.field = a[0].toText().trimmed();
        if (argGiven(a, 1))
            c.m_link.masterId = a[1].toLongOr(0);
        ParamsPtr p = IQELParamsImpl::create(QStringLiteral("Link"));
        p->setValue(c.m_link.field);
        p->setItem(QStringLiteral("FieldName"), c.m_link.field);
        p->setItem(QStringLiteral("MasterID"), int(c.m_link.masterId));
        return Variant(std::static_pointer_cast<Object>(p));
    };
    // An entry holds a name, a getter, a setter and a method, with null for what it lacks. The
    // entry with the empty name is the default member. Several names share handlers, such as Field
    // and Item or Source and Parent, so a change to one handler reaches both.
    static const MemberTable table(QStringLiteral("QELObjCache"), {
        {QString(), fieldGet, fieldSet},
        {QStringLiteral("Field"), fieldGet, fieldSet},
        {QStringLiteral("Item"), fieldGet, fieldSet},
        {QStringLiteral("Fields"), [](Object& o, Args&) -> Variant { return Variant(self(o).Fields()); }},
        {QStringLiteral("Open"), nullptr, nullptr, openM},
        {QStringLiteral("GetRows"), nullptr, nullptr, getRowsM},
        {QStringLiteral("FetchBlock"), nullptr, nullptr, getRowsM},
        {QStringLiteral("AddNew"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).AddNew(); }); }},
        {QStringLiteral("Update"), nullptr, nullptr, updateM},
        {QStringLiteral("CancelUpdate"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).CancelUpdate(); }); }},
        {QStringLiteral("Delete"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).Delete(); }); }},
        {QStringLiteral("UpdateBatch"), nullptr, nullptr, updateBatchM},
        {QStringLiteral("LastSaveOK"), [](Object& o, Args&) -> Variant { return self(o).LastSaveOK(); }},
        {QStringLiteral("Bookmark"), [](Object& o, Args&) -> Variant { return self(o).Bookmark(); },
         [](Object& o, Args&, const Variant& v) { self(o).setBookmark(v); }},
        {QStringLiteral("Move"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // The status is the third argument here, as the first two are the number of rows and
             // the start; the other moves take it first.
             return withStatus(a, 2, [&] { self(o).Move(argIntOr(a, 0), argGiven(a, 1) ? a[1] : Variant()); });
         }},
        {QStringLiteral("MoveFirst"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).MoveFirst(); }); }},
        {QStringLiteral("MoveLast"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).MoveLast(); }); }},
        {QStringLiteral("MoveNext"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).MoveNext(); }); }},
        {QStringLiteral("MovePrevious"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant { return withStatus(a, 0, [&] { self(o).MovePrevious(); }); }},
        {QStringLiteral("Find"), nullptr, nullptr, findM},
        {QStringLiteral("BOF"), [](Object& o, Args&) -> Variant { return self(o).isBOF(); }},
        {QStringLiteral("EOF"), [](Object& o, Args&) -> Variant { return self(o).isEOF(); }},
        {QStringLiteral("Refresh"), nullptr, nullptr, refreshM},
        {QStringLiteral("Requery"), nullptr, nullptr, requeryM},
        {QStringLiteral("Order"), [](Object& o, Args&) -> Variant { return self(o).Order(); },
         [](Object& o, Args&, const Variant& v) { self(o).setOrder(v.toText()); }},
        {QStringLiteral("Filter"), [](Object& o, Args&) -> Variant { return self(o).Filter(); },
         [](Object& o, Args&, const Variant& v) { self(o).setFilter(v.toText()); }},
        {QStringLiteral("SQL"), [](Object& o, Args&) -> Variant { return self(o).SQL(); },
         [](Object& o, Args&, const Variant& v) { self(o).setSQL(v.toText()); }},
        {QStringLiteral("RecordCount"), [](Object& o, Args&) -> Variant { return self(o).RecordCount(); }},
        {QStringLiteral("AbsolutePosition"), [](Object& o, Args&) -> Variant { return self(o).AbsolutePosition(); }},
        {QStringLiteral("CallMethod"), nullptr, nullptr, callMethodM},
        {QStringLiteral("Execute"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             // An argument that is no parameter object gives null parameters instead of an error.
             const ParamsPtr p = argGiven(a, 0) && a[0].isObject()
                                     ? std::dynamic_pointer_cast<IQELParamsImpl>(a[0].toObject())
                                     : ParamsPtr();
             return self(o).Execute(p, argText(a, 1));
         }},
        {QStringLiteral("GetProp"), propGet},
        {QStringLiteral("SetProp"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetProp(argIntOr(a, 0), argGiven(a, 1) ? a[1] : Variant());
             return Variant();
         }},
        {QStringLiteral("SetPropObject"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             self(o).SetPropObject(argIntOr(a, 0), argGiven(a, 1) && a[1].isObject() ? a[1].toObject() : ObjectPtr());
             return Variant();
         }},
        {QStringLiteral("Prop"), propGet, propSet},
        {QStringLiteral("Connection"),
         [](Object& o, Args&) -> Variant { return Variant(std::static_pointer_cast<Object>(self(o).Connection())); }},
        {QStringLiteral("Server"),
         [](Object& o, Args&) -> Variant { return Variant(std::static_pointer_cast<Object>(self(o).Server())); }},
        {QStringLiteral("Source"), sourceGet, sourceSet},
        {QStringLiteral("Parent"), sourceGet, sourceSet},
        {QStringLiteral("Attach"), nullptr, nullptr, attachM},
        {QStringLiteral("SetSource"), nullptr, nullptr, attachM},
        {QStringLiteral("Link"), linkGet,
         [](Object& o, Args&, const Variant& v) { self(o).m_link.field = v.toText().trimmed(); }},
        {QStringLiteral("LinkField"), [](Object& o, Args&) -> Variant { return self(o).m_link.field; },
         [](Object& o, Args&, const Variant& v) { self(o).m_link.field = v.toText().trimmed(); }},
        {QStringLiteral("LinkID"), [](Object& o, Args&) -> Variant { return int(self(o).m_link.masterId); },
         [](Object& o, Args&, const Variant& v) { self(o).m_link.masterId = v.toLongOr(0); }},
        {QStringLiteral("TypeName"), [](Object& o, Args&) -> Variant { return self(o).TypeName(); }},
        {QStringLiteral("TableName"), [](Object& o, Args&) -> Variant { return self(o).TypeName(); }},
        {QStringLiteral("Key"), [](Object& o, Args&) -> Variant { return self(o).Key(); },
         [](Object& o, Args&, const Variant& v) { self(o).setKey(v.toText()); }},
        {QStringLiteral("HelpContext"), [](Object& o, Args&) -> Variant { return self(o).m_props.value(-1000, Variant(0)); },
         [](Object& o, Args&, const Variant& v) { self(o).m_props.insert(-1000, v); }},
        {QStringLiteral("PrepareFields"), nullptr, nullptr,
         [](Object& o, Args& a) -> Variant {
             QStringList names;
             // The names come as an array or as one text with commas, whose empty parts are
             // dropped; without an argument the list stays empty.
             if (argGiven(a, 0) && a[0].kind() == Variant::Kind::Array)
                 for (const Variant& v : a[0].array().items())
                     names << v.toText();
             else if (argGiven(a, 0))
                 names = a[0].toText().split(QLatin1Char(','), Qt::SkipEmptyParts);
             self(o).PrepareFields(names);
             return Variant();
         }},
    });
    return &table;
}

}  // namespace qel::ds
