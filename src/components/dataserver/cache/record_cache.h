// The record cache "QELFunctions.QELObjCache": the rows of one source (an
// object type, a stored query or an SQL text) with one current row, through
// which every data object, grid, header, row sheet and script reads and
// writes data. Script-visible through its member table; C++ callers use the
// typed members.
//
// Two kinds share the class:
//   - a server cache, opened by the server (OpenRecords, NewRecords + Open)
//     over a source. Over an object type with a key it is a keyset: Open
//     reads the first rows, the keys in order when a caller needs them, the
//     other rows in blocks when first needed, so a large table opens without
//     reading its rows and no statement stays open between calls (other
//     users are never locked out).
//     Update and Delete write at once; UpdateBatch writes what is pending.
//     Link fields (type 1000) hold a server cache of the linked rows, loaded
//     on first use and written with their master row;
//   - a client cache (made by its ProgID, Basic TypeName "QELObjCache"),
//     filled from another cache with Attach: it shows the rows of its Source
//     and keeps its own edits until it is saved (property 9, UpdateBatch),
//     which hands the changes to its Source (or the cache of property 42) and
//     makes that one write them. With property 23 it is a row-edit cache that
//     holds one row of its Source (property 10: 1 the current row, 0 a new
//     one).
// Writes check the user's rights in the server, go into one transaction per
// call (nested as a savepoint inside a caller's transaction), and check that
// no other user changed (0x80040E38) or deleted (0x800402CC) a row since it
// was read. A failing write leaves the database and the caches as they were;
// when a caller's transaction around a successful write is rolled back
// later, the caches take their pending changes back.
//
// The kind is held as two objects asked per operation (cache_kind.h: where
// the rows come from, how a save goes), the rows in a RowStore (row_store.h).
//
// Bookmarks are Long values that stay valid across re-ordering, filtering and
// refreshing (a row of a keyed source keeps its bookmark as long as it
// exists). docs/architecture.md lists the numbered properties and named
// methods; registry.cpp says what each means.
#pragma once

#include "components/dataserver/cache/cache_kind.h"
#include "components/dataserver/cache/cache_members.h"
#include "components/dataserver/cache/key_reader.h"
#include "components/dataserver/cache/keyset.h"
#include "components/dataserver/cache/row_store.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/core/schema.h"
#include "platform/object.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qel::ds {

struct WhereClause;
struct LiveColumn;
class TypeAccess;
class QELServ;
class QELConnect;
class Session;
class StoredRow;
class QELObjCache;
class IQELParamsImpl;
using CachePtr = std::shared_ptr<QELObjCache>;

// Registers "QELFunctions.QELObjCache" (a client cache) and gives the server
// its factory of record caches (setRecordsFactory); registerComponents calls it.
void registerRecordCache();

enum class FieldKind : uint8_t {
    Column,   // a column of the source: read, and written when writable
    Link,     // type 1000: its value is a record cache of the linked rows
    Extra,    // added by a caller; kept in the cache only
};

enum class LinkKind : uint8_t {
    None,
    Rows,        // the rows of another table that point to this row (attribute 0x2000)
    Reference,   // the row of another table that a column of this row points to (attribute 0x4000)
};

namespace fieldattr {
constexpr int32_t Owned = 0x0001;      // rows that belong to the row and are saved with it
constexpr int32_t DocRows = 0x0002;    // the rows of a document
constexpr int32_t Reference = 0x4000;  // the linked row of a column that refers to another table
constexpr int32_t RowsLink = 0x2000;   // linked rows (a sub-object)
constexpr int32_t Key = 0x0010;        // the key of the source
constexpr int32_t Updatable = 0x0020;  // written to the database
}  // namespace fieldattr

// The type code of a link field (FieldDef::daoType, a field's Type).
constexpr int LinkFieldType = 1000;

// The description of one field of a cache.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Column;
    ColumnType type = ColumnType::Memo;
    int daoType = 12;          // the type code callers see (LinkFieldType for a link)
    int size = 0;
    int32_t attributes = 0;
    bool writable = false;     // a column the server writes
    int slot = -1;             // Column: position in a row's values; Link: position in a row's links
    LinkKind link = LinkKind::None;
    QString linkedType;        // the object type of the linked rows ("QELType")
    QString linkColumn;        // Rows: the linked table's column that holds this row's key;
                               // Reference: this row's column that holds the linked row's ID
    int idSlot = -1;           // Reference: the slot of that column here
    QHash<int, Variant> props; // numbered properties set by callers
};

// A cache's link to its master row: the column of its rows that holds the
// master's ID, and that ID (0 while the master row is not saved).
struct CacheLink {
    QString field;
    int32_t masterId = 0;
};

class QELObjCache : public Object {
public:
    QELObjCache();
    ~QELObjCache() override;

    // A client cache (the ProgID's object).
    static CachePtr createClient();
    // A server cache of a source (object type, "IQELObject" for an SQL text,
    // "IQELObjectProxy"), not opened yet. Throws for an unknown source.
    static CachePtr createServer(const std::shared_ptr<QELServ>& server, const QString& source);
    // OpenRecords: source = type name or SQL text. Raises what the open
    // raises (the server turns that into Nothing).
    static CachePtr openServer(const std::shared_ptr<QELServ>& server, const QString& source, const QString& order,
                               const QString& filter, const QString& fields, int mode);

    QString typeName() const override;   // "QELObjCache" for a client cache, "IQELObject" for a server cache
    // A proxy (property 19) hands every member to the cache it stands for
    // (cache_members.h).
    using Object::call;
    using Object::get;
    using Object::set;
    Variant get(const QString& name, Args& args) override;
    void set(const QString& name, Args& args, const Variant& value) override;
    Variant call(const QString& name, Args& args) override;
    bool hasMember(const QString& name) const override;
    std::vector<Variant> enumerate() override;

    // --- source and opening ---------------------------------------------------
    void Open();
    bool isOpen() const { return m_open; }
    bool isClient() const { return m_client; }
    QString TypeName() const;            // the object type of the source
    QString SQL() const { return m_sql; }
    void setSQL(const QString& text);
    QString Order() const { return m_orderText; }
    void setOrder(const QString& text);
    QString Filter() const { return m_filterText; }
    void setFilter(const QString& text);
    void PrepareFields(const QStringList& fields);
    std::shared_ptr<QELConnect> Connection() const;
    std::shared_ptr<QELServ> Server() const;

    // --- client caches ------------------------------------------------------------
    void Attach(const CachePtr& source);     // Source = source, rows shown from it
    CachePtr Source() const { return m_base; }
    const QString& Key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    CacheLink& Link() { return m_link; }

    // --- rows and navigation -----------------------------------------------------
    int RecordCount();
    // The rows whose place is known without reading more keys, and whether
    // keys are still to be read (RecordCount reads them all first).
    int KnownCount();
    // The rows of the set without reading its keys: while they are pending,
    // one COUNT under the set's conditions and the user's rights (read once
    // per set, at least the rows known); the keys' own count once read.
    int TotalCount();
    bool CountPending() const { return m_keys.pending(); }
    // Reads at most maxKeys further keys of a pending count, so that a caller
    // completes it in slices (between the frames of the screen): the keys
    // read now (0 while the database has not answered yet), or -1 when the
    // count is complete.
    int CountSlice(int maxKeys);
    // How many rows the cache holds as rows: a row whose key alone a count
    // read is held as its key until it is first asked for.
    std::size_t rowsMade() const { return m_rows.rows().madeRows(); }
    bool isBOF();
    bool isEOF();
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int rows, const Variant& start = Variant());
    Variant Bookmark();
    void setBookmark(const Variant& bookmark);
    int AbsolutePosition();              // 0-based, -1 before the first and after the last row
    // Finds the next row meeting the condition (the suite's SQL): direction 0
    // from the first row forward, 1 from the last backward, 2 from the current
    // row forward, 3 from it backward; the match becomes the current row.
    bool Find(const QString& criteria, int direction = 0);
    // count rows from start (Empty: the current row) as an array (row, position):
    // with bookmarks position 0 is the row's bookmark (Empty past the end).
    Variant GetRows(int count, const Variant& start, const Variant& fields, bool withBookmarks);
    // Re-reads: the whole set (wholeSet), or the current row (with its linked
    // rows when withLinks).
    void Refresh(bool wholeSet, bool withLinks = true);

    // --- fields --------------------------------------------------------------------
    Variant Field(const QString& name);
    void setField(const QString& name, const Variant& value);
    const std::vector<FieldDef>& fieldDefs() const { return m_fields; }
    int fieldIndex(const QString& name) const;   // -1 when there is none
    ObjectPtr Fields();
    void addField(const FieldDef& def);           // Fields.Add
    // The cache of a link field for the current row (made on first use).
    CachePtr linkCache(const QString& name);

    // --- edits -----------------------------------------------------------------------
    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    void UpdateBatch();
    // Saves what is pending (a row-edit cache its row, through its Source);
    // LastSaveOK and lastError keep the outcome, and a failure is raised too.
    // Scripts reach it as properties 9 and -59.
    void SaveAll();
    bool editing() const { return m_edit.store >= 0; }
    bool LastSaveOK() const { return m_lastSaveOK; }
    const QString& lastError() const { return m_lastError; }
    // The error number of the last failed save (0 when the last one went through).
    int32_t lastErrorNumber() const { return m_lastErrorNumber; }

    // --- numbered properties and named methods ----------------------------------------
    Variant GetProp(int number);
    void SetProp(int number, const Variant& value);
    void SetPropObject(int number, const ObjectPtr& object);
    Variant CallMethod(const QString& name, const std::shared_ptr<IQELParamsImpl>& params, const Variant& id);
    static QStringList methodNames();
    // A server function of the type (cache_functions.cpp) on the records the
    // parameters name ("ID" 1..n, or "Filter"), under the user's rights, in
    // one transaction level; answers the ID of the last document it made
    // (also the parameters' "ReturnID"). UnknownOperation for a function the
    // type does not have.
    Variant Execute(const std::shared_ptr<IQELParamsImpl>& params, const QString& name);
    static QStringList functionNames();

protected:
    const MemberTable* memberTable() const override;

private:
    friend class QELFields;
    friend class QELField;
    // The kinds of cache (cache_kind.cpp) work on its rows and state.
    friend class CacheSource;
    friend class TypeSource;
    friend class SqlSource;
    friend class AttachedSource;
    friend class FreeSource;
    friend class SetSaving;
    friend class RowEditSaving;
    using Row = CacheRow;
    using RowExtra = CacheRowExtra;
    using enum RowStore::RowFlag;
    struct EditState {
        int32_t store = -1;
        std::vector<Variant> before;
        uint16_t flagsBefore = 0;
        std::vector<Variant> originalBefore;
        bool isNew = false;
    };
    // A row's state before a write, to take back.
    struct RowSnap {
        int32_t store = -1;
        std::vector<Variant> values;
        std::vector<Variant> original;
        bool hadOriginal = false;
        int32_t key = 0;
        uint16_t flags = 0;
        int32_t src = -1;
        int position = -1;   // its place in the order when it was there
    };
    struct Snapshot {
        std::vector<RowSnap> rows;
        std::vector<int32_t> created;   // rows made during the operation
        int current = -1;
    };

    // --- store and order (record_cache.cpp) ---
    // Every row of the set: the keys after the first block are read first
    // when they are not read yet.
    int count()
    {
        if (m_keys.pending())
            completeKeys();
        return m_rows.known();
    }
    // Whether the set has a row at position p (keys read as needed).
    bool within(int p)
    {
        if (p < m_rows.known())
            return p >= 0;
        return m_keys.pending() && (completeKeys(), p >= 0 && p < m_rows.known());
    }
    int32_t currentStore();   // -1 when not on a row
    void requireRow();        // raises when not on a row
    void requireOpen();
    void resetRows();
    void removeFromOrder(int32_t store);
    void leaveRow();          // ends an edit when the current row changes
    void beginEdit(int32_t store);
    void markChanged(int32_t store);
    std::span<const Variant> baseline(int32_t store);   // the values as read
    Variant valueAt(int32_t store, int field);
    void setValueAt(int32_t store, int field, const Variant& value);
    Variant fieldValue(int32_t store, const QString& name, bool lenient);
    Variant convertFor(const FieldDef& f, const Variant& value) const;
    void indexField(const QString& name, int field);
    Snapshot snapshot(const std::vector<int32_t>& stores);
    void restore(Snapshot& snap);
    void registerRevert(Snapshot snap);

    // --- reading (cache_read.cpp) ---
    std::shared_ptr<Session> session() const;
    void requireSession() const;
    void openType();
    void openSql();
    void clearFields();
    void buildTypeFields();
    QStringList addTypeColumns(const TypeAccess& a);   // answers the links a field list asks for
    void addColumnField(const TypeAccess& a, const LiveColumn& column);
    WhereClause setWhere(const TypeAccess& a);
    // reversed: the order read backwards (a keyed set's alone).
    QString orderSql(const TypeAccess& a, std::vector<QVariant>& binds, bool reversed = false);
    // The statement of the set's keys in its order, or that order read
    // backwards (its conditions; the values into binds).
    QString keysSql(const TypeAccess& a, Binds& binds, bool reversed = false);
    void readKeys();
    // A pending count in slices (Keyset): begun, ended.
    void startKeyStream();
    void finishKeyStream();
    // The first block of the set (limit rows, 0: every row); false: the set
    // is read by its keys instead.
    bool readFirstBlock(int limit = Keyset::kFirstBlock);
    // A keyset under a new order or filter: its first block, the keys after
    // it pending (rows read before keep their stores); false when the whole
    // set is to be read instead (a row limit, rows not saved yet).
    bool reselectFirstBlock();
    // The position of a row; while keys are pending they are read (in
    // slices, at once when a write ended the stream) until the row's key
    // has its place. -1 when the set does not hold it.
    int placeOf(int32_t store);
    int placeOfKey(int32_t key);
    // The first keys of the set without their rows (Keyset::readFirstKeys).
    void readFirstKeys(int limit);
    // Find from the first row by the database: the first key of the set in
    // its order that meets the condition. The position found; -1 when no
    // row meets it; -2 when the cache must look itself (rows changed here,
    // a key the set does not hold).
    int findFirstByDatabase(const QString& criteria, const std::function<bool(int32_t)>& test);
    void completeKeys();
    void readKeysAtOnce();   // completeKeys by one read
    // The current row is the store's again (beforeFirst: it was before the first row).
    void stayOn(int32_t store, bool beforeFirst);
    void readAllRows(const TypeAccess& a, std::vector<int32_t>& order);
    void ensureLoaded(int position, int count);
    void loadStores(const std::vector<int32_t>& stores);
    // A keyset's rows not read yet from position on, in a block that grows
    // while the reads go on where the last one ended (end: the caller's range).
    void readBlockAt(int position, int end, int n);
    void readStores(const std::vector<int32_t>& stores);   // a keyset's rows by their keys
    void prepareReads();
    // lock: the rows are about to be written (the dialect's row lock, in key order).
    // take may move the values out of the row it is given (Backend::RowVisitor).
    void readByKeys(std::vector<int32_t> keys, const std::function<void(std::vector<Variant>&)>& take,
                    bool lock = false);
    // The rows about to be written, locked, each handed over as the database
    // holds it (compared with what the cache read).
    void compareByKeys(std::vector<int32_t> keys, const std::function<void(const StoredRow&)>& compare);
    QHash<int32_t, std::vector<Variant>> currentRows(const std::vector<int32_t>& keys);
    // A read row into the row's slots, placed in the block of the read
    // (the store's blocks, expecting as many rows as the read brings).
    void takeValues(RowValues& values, std::vector<Variant>& read)
    {
        m_reads.take(m_rows.blocks(), values, read, m_fields, m_valueSlots);
    }
    int32_t storeForKey(int32_t key);
    QSet<int32_t> matchingKeys(const QString& criteria);   // -1 when the set has no such row (any more)
    void unloadRow(int32_t store);
    void refreshSet();
    void refreshRow(bool withLinks);
    void reselect();   // the rows again under a new order or filter

    // --- link fields (cache_links.cpp) ---
    void addLinkFields(const TypeAccess& a, const QStringList& asked);
    void addRowsLinks(const TypeAccess& a, const std::function<bool(const QString&)>& wanted);
    void addReferenceLinks(const TypeAccess& a, const std::function<bool(const QString&)>& wanted);
    CachePtr makeLinkCache(int32_t store, int field);
    void dropLinks(int32_t store);
    void dropReferenceLinks(int32_t store, int idSlot);   // idSlot -1: every reference
    bool hasPendingLinks(int32_t store);
    void writeLinksOf(int32_t store, int32_t id, std::vector<std::pair<CachePtr, int32_t>>& moved);
    Variant pathValue(int32_t store, const QString& path, bool lenient);

    // --- writing (cache_write.cpp) ---
    class WriteHooks;  // what a save into the database (RowWriter) asks of the cache
    bool writable() const;
    bool hasPending();
    std::vector<int32_t> pendingRows();
    void saveRows(const std::vector<int32_t>& stores);   // either of the two below
    void writeRows(std::vector<int32_t> stores);         // server caches: into the database now
    void saveClient(std::vector<int32_t> stores);        // client caches: through the Source (cache_client.cpp)

    // --- a client cache's own work (cache_client.cpp) ---
    // What a save through the target (ClientSave) and a row-edit cache's
    // Update ask of the cache and of the target (cache_client.cpp).
    class ClientHooks;
    void refreshAttached(bool wholeSet, bool withLinks);
    void pushRowEdit();
    // Property 9 of a row-edit cache: its row into the Source's row and the
    // Source's row into the database, as one hand-over that a failed write
    // or a caller's rolled-back transaction takes back from the Source.
    void saveRowEdit();

    // --- in memory and named methods (cache_methods.cpp) ---
    std::function<bool(int32_t)> makeTester(const QString& criteria);
    void loadAll();
    void rebuildInMemory();
    bool hasSortNumber() const;
    void moveBySortNumber(int direction);
    // An unopened server cache of the object type, with its fields (the structure a path walks).
    CachePtr typeFields(const QString& type);
    const FieldDef* resolvePath(const QString& path, QString* table);
    Variant methodLinkedTableName(IQELParamsImpl* p);
    Variant methodLinkedFieldType(IQELParamsImpl* p);
    Variant methodParseFields(IQELParamsImpl* p);
    // The filter as the database reads it: one that names fields through
    // reference links ("Partner.Name = 'x'") keeps the rows whose linked
    // rows meet it, through a sub-query over the keys with the linked tables
    // joined (a row without the link reads their fields as Null); any other
    // filter as it is.
    QString filterOverLinks(const QString& filter, const QString& key);
    Variant methodCloneRow();
    Variant methodGetLinkedTable(IQELParamsImpl* p);
    Variant methodAggregateRecords(IQELParamsImpl* p);   // cache_aggregate.cpp

    // --- state ---
    bool m_client = false;
    bool m_open = false;
    bool m_batch = false;       // Update keeps changes pending (client and link caches)
    bool m_readOnly = false;
    int m_rowEditMode = 1;      // property 10
    int m_mode = 4;
    const CacheSource* m_source = &freeSource();    // where the rows come from
    const CacheSaving* m_saving = &setSaving();     // the set, or one row of the Source (property 23)
    std::weak_ptr<QELServ> m_server;
    std::shared_ptr<Session> m_session;
    QString m_type;             // the object type
    QString m_sql;
    QString m_orderText;
    QString m_filterText;
    QStringList m_fieldList;    // PrepareFields; empty: every column
    CacheLink m_link;
    std::weak_ptr<QELObjCache> m_master;
    bool m_linked = false;      // the rows of a master row
    QString m_fixedColumn;      // link caches: the column that selects their rows
    int32_t m_fixedValue = 0;

    std::vector<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;   // name as spelled and case-folded -> field
    int m_valueSlots = 0;
    int m_linkSlots = 0;
    int m_keySlot = -1;
    ObjectPtr m_fieldsObject;
    KeyReader m_reads;                  // the statements that read rows by key
    std::vector<CachePtr> m_pathHold;

    RowStore m_rows;                    // the rows, their order, keys and bookmarks
    Keyset m_keys{m_rows};              // the keys read apart from the rows, block sizes, change marks
    int m_cur = -1;                     // position; -1 before the first row, count() after the last
    bool m_keyset = false;              // rows come in blocks by key
    int m_heldBack = -1;                // rows held back (-1: none)
    int m_rowLimit = 0;                 // property 53

    EditState m_edit;
    CachePtr m_base;                    // Source
    std::weak_ptr<QELObjCache> m_saveTarget;   // property 42
    CachePtr m_saveTargetStrong;
    // Its own members, or those of the cache it stands for (property 19).
    std::shared_ptr<const CacheMembers> m_members = ownMembers();
    QHash<int, Variant> m_props;
    QString m_key;
    QString m_lastError;
    int32_t m_lastErrorNumber = 0;
    bool m_lastSaveOK = true;
};

// The fields of a cache: Count, Item (name or position), Exists, Add, For
// Each; option 1 (GetProp/SetProp) makes a missing name answer Nothing.
class QELFields : public Object {
public:
    explicit QELFields(const CachePtr& cache);
    int Count() const;
    ObjectPtr Item(const Variant& key);
    bool Exists(const QString& name) const;
    void Add(const ObjectPtr& field);
    std::vector<Variant> enumerate() override;
    bool quiet = false;

protected:
    const MemberTable* memberTable() const override;

private:
    std::weak_ptr<QELObjCache> m_cache;
};

// One field description: Name, Type, Size, Attributes, QELType (the linked
// object type), LinkField (the column that holds the link's ID), Value (of
// the current row), Clone (a copy under a new name), numbered properties.
class QELField : public Object {
public:
    QELField(const CachePtr& cache, FieldDef def);
    FieldDef def;
    std::weak_ptr<QELObjCache> cache;
    ObjectPtr Clone(const QString& name) const;
    Variant GetProp(int number) const;
    void SetProp(int number, const Variant& value);

protected:
    const MemberTable* memberTable() const override;
};

// True when the cache is open and stands on a row.
inline bool isOnRow(const CachePtr& cache)
{
    return cache && cache->isOpen() && !cache->isBOF() && !cache->isEOF();
}

// The record cache a value holds; null for Nothing, other objects and other values.
inline CachePtr cacheOf(const Variant& value)
{
    return value.isObject() ? std::dynamic_pointer_cast<QELObjCache>(value.toObject()) : nullptr;
}

}  // namespace qel::ds
