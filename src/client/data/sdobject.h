// SDObject: the client's handle on the rows of one source of one database
// (an object type, a stored query or a free SQL text). It holds the record
// cache of those rows and the server number through which it finds its data
// server (which limits the rows to what the user may see),
// finds rows by a typed value, walks link fields, and keeps one secondary
// cache per row and link field: a client-side copy of the linked rows that
// grids and scripts edit without touching the master row, written back later
// (UpdateCaches, CacheUpdate), moved with its row (SwapCacheBookmarks) and
// copied between rows (CloneCache).
//
// Made by the connection map (Create, then Load), by the session's factories,
// or around an existing record cache (InitInDirect, InitCached).
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/server.h"
#include "shared/qelbug.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

class SDObject;
using SDObjectPtr = std::shared_ptr<SDObject>;

class SDObject : public Object {
public:
    // The error Load raises when the rows cannot be opened.
    static constexpr int32_t InitFailed = 7979;
    // The text Field answers for a field that cannot be read.
    static constexpr const char* FieldError = "#ERROR#";

    SDObject();
    ~SDObject() override;
    static SDObjectPtr create();

    // --- making -------------------------------------------------------------------------------
    // Keeps the server and the type; drops the cache. Not loaded.
    void Init(const QString& objectType, const ds::ServerPtr& server, int16_t serverID);
    // Wraps the given cache; loaded.
    void InitInDirect(const ds::CachePtr& cache, int16_t serverID);
    // A new client cache showing the given one's rows; loaded and cached.
    void InitCached(const ds::CachePtr& cache, int16_t serverID);

    // Opens the rows: the order, the caller's filter, the field list ("" all)
    // and the fixed exclusions of a few document types; the server limits
    // them to what the user may see, whatever noRightsFilter says (kept for
    // the callers that once skipped a condition of their own). A second Load
    // does nothing. Failure raises InitFailed (7979) "InitObject failed:"
    // type "," order "," filter "," fields, with the server's reason.
    // raiseErrors: the error goes to the caller (else the error dialog).
    void Load(const QString& order = QString(), const QString& filter = QString(), bool raiseErrors = false,
              const QString& fields = QString(), bool noRightsFilter = false);
    // Releases the cache (the object stays marked loaded).
    void Unload();

    // The extra condition Load gives the cache: the fixed exclusions, "" for none.
    QString loadCondition(bool noRightsFilter);
    // The logged-on user's row filter on a type as the server applies it
    // ("" for none, "#." taken out), for what the client shows; nullopt
    // when the server cannot read the rights.
    static std::optional<QString> rightsCondition(const ds::ServerPtr& server, const QString& objectType);
    // Opens the rows of a type on the server in the order, filter and field
    // list ("" all) given, limited by an extra condition the filter cannot
    // widen ("" for none). Null when the server gives no record cache.
    static ds::CachePtr openRecords(const ds::ServerPtr& server, const QString& objectType, const QString& order,
                                    const QString& filter, const QString& fields, const QString& condition);

    // --- rows ---------------------------------------------------------------------------------
    // The record cache; before the first Load an unopened one of the type.
    ds::CachePtr Data();
    void AddNew();
    void Update();
    void CancelUpdate();
    Variant Bookmark();
    void setBookmark(const Variant& bookmark);
    // The value of a field of the current row; "#ERROR#" when it cannot be read.
    Variant Field(const QString& name);
    void setField(const QString& name, const Variant& value);
    QString OType() const;
    int16_t serverID() const { return m_serverID; }
    // The data server: the one given to Init, else the connection map's
    // server of the number, else the cache's.
    ds::ServerPtr Server() const;
    bool Cached() const { return m_cached; }
    bool loaded() const { return m_loaded; }

    // The cache reached through a dotted path of link fields, from `source`
    // or the own cache; with a clone name the last link's field is cloned
    // under that name and the clone's own cache answered. Nothing when the
    // path does not end in a link field or anything fails.
    ds::CachePtr LinkOB(const QString& path, const ds::CachePtr& source = nullptr,
                        const QString& cloneName = QString());
    // "Link.Field": the type of that field of the linked rows, 0 for none.
    int32_t LinkFieldType(const QString& linkAndField);

    // Finds the next row whose field matches the typed text. mode: 0 any
    // part, 1 ends with ("*" before), 2 starts with ("*" after), 3 whole
    // field, 8 as typed (wildcards of the user); direction as the cache's
    // Find. False when none or on any failure.
    bool FindEx(const QString& field, const QString& text, int direction = 0, int mode = 0, bool localFind = false);
    // The condition FindEx gives the cache's Find for a field of that type.
    static QString findCondition(const QString& field, const QString& text, int fieldType, int mode,
                                 bool localFind);

    // --- secondary caches -----------------------------------------------------------------------
    // The secondary cache of a link for the current row, made on first use.
    SDObjectPtr GetCache(const QString& link);
    bool CheckCache(const QString& link);
    void ClearCache(const QString& link);
    void ClearCaches();
    // Writes the secondary caches of every row (of one link, or all) back;
    // stops at the first failure and returns to the row it started on.
    bool UpdateCaches(const QString& link = QString(), bool recursive = false, bool fastSave = false);
    // Writes one secondary cache of the current row back to the database.
    bool CacheUpdate(const SDObjectPtr& cache, const QString& link, bool recursive = false, bool fastSave = false);
    // Exchanges the secondary caches of two rows.
    bool SwapCacheBookmarks(const Variant& oldBookmark, const Variant& newBookmark);
    // Copies the rows of a link's cache of the row at the source bookmark into
    // the current row's cache of that link (no keys, codes or sort numbers).
    SDObjectPtr CloneCache(const QString& link, const Variant& sourceBookmark);
    // The secondary caches in the order they were made.
    const std::vector<SDObjectPtr>& secondaryCaches() const { return m_caches; }

    // The key text of a bookmark: the first four bytes of a byte array as
    // decimal numbers one after another, else the value as text.
    static QString bookmarkKey(const Variant& bookmark);

    // --- members for the callers -------------------------------------------------------------------
    QString CCLastError;      // last error of a secondary-cache save
    Variant Tag;              // a secondary cache's key
    Variant FormID;
    Variant ObjectID;
    bool needUpdate = false;
    int32_t XCount = 0;       // the row count a grid last gave its view

    QString typeName() const override { return QStringLiteral("SDObject"); }

protected:
    const MemberTable* memberTable() const override;

private:
    QString currentRowKey(bool forGetCache);
    SDObjectPtr findCache(const QString& key) const;
    void addCache(const QString& key, const SDObjectPtr& cache);
    void removeCacheAt(std::size_t index);
    void removeCachesWhere(const std::function<bool(const SDObject&)>& test);

    QELBug m_bug;
    QString m_type = QStringLiteral("-1");
    ds::CachePtr m_cache;
    ds::ServerPtr m_server;
    int16_t m_serverID = 0;
    bool m_loaded = false;
    bool m_cached = false;
    std::vector<SDObjectPtr> m_caches;
    QHash<QString, SDObjectPtr> m_cacheIndex;   // case-folded key
};

}  // namespace qel
