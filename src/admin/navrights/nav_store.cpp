/*
 * Loads users, folders, shortcuts and rights rows into memory and writes changes of the rights
 * back through one record cache. load() must come first, since the changes work from the folder
 * tree and the rights read there. grant, revoke and setRight each hand their writes to change(),
 * which runs them between BeginLog and CommitLog. They bring m_rights up to date only after it
 * returns; when it throws, it has rolled back and tried to read the rows again.
 */
#include "admin/navrights/nav_store.h"

#include "admin/shell/admin_database.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"
#include "shared/uistrings.h"

namespace qel::admin::nav {

namespace {

const QString kRightsTable = QStringLiteral("QELUTrees");
// A record cache that reads and writes.
constexpr int kReadWrite = 0;
// The languages whose folder names QELTree keeps.
constexpr int kLanguages[] = {lang::English, lang::Estonian, lang::Russian, lang::Latvian, lang::Lithuanian,
                              lang::Finnish};

std::shared_ptr<ds::QELConnect> requireConnection(const AdminDatabase& db)
{
    auto c = db.connection();
    // Turns a missing connection into an error, so the callers can use the pointer without a test
    // of their own.
    if (!c)
        throw Error(ds::err::NotConnected, QStringLiteral("QELAdmin66"), QString());
    return c;
}

bool flagOf(const Variant& v)
{
    // A null or empty field counts as a right not given; isTrue is asked only for a real value.
    return !v.isNull() && !v.isEmpty() && v.isTrue();
}

}  // namespace

NavRightsStore::NavRightsStore(AdminDatabase& db) : m_db(db) {}

NavRightsStore::~NavRightsStore() = default;

void NavRightsStore::load()
{
    const auto c = requireConnection(m_db);
    ds::ReadRequest r;
    r.source = QStringLiteral("QELTree");
    r.fields = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("IDQELTree")};
    // The folder's name in each language the table keeps (NameENG, ...).
    for (int language : kLanguages)
        r.fields << QStringLiteral("Name") + UIStrings::languageCode(language);
    r.order = QStringLiteral("Name");
    std::vector<FolderRow> folders;
    for (const auto& row : c->readRows(r).rows) {
        // Columns come in the order of r.fields: ID, name and parent at 0 to 2, the languages from
        // 3 on in the order of kLanguages. A field added before the languages would shift them.
        FolderRow f{row[0].toLongOr(0), row[1].toText(), row[2].toLongOr(0), {}};
        for (std::size_t i = 0; i < std::size(kLanguages); ++i)
            f.names.insert(kLanguages[i], row[3 + i].toText());
        folders.push_back(std::move(f));
    }
    m_folders = FolderTree(std::move(folders));

    // Starts from an empty request, so that no field or setting of the folder query is carried
    // over.
    r = ds::ReadRequest();
    r.source = QStringLiteral("QELShortcut");
    r.fields = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("IDQELTree"),
                QStringLiteral("LCNames")};
    r.order = QStringLiteral("Name, Type");
    m_shortcuts.clear();
    m_shortcutsById.clear();
    for (const auto& row : c->readRows(r).rows) {
        const ShortcutRow s{row[0].toLongOr(0), row[1].toText(), row[2].toLongOr(1), row[3].toLongOr(0),
                            namesOfLines(row[4].toText())};
        m_shortcuts.push_back(s);
        m_shortcutsById.insert(s.id, s);
    }
    // Reads the rights rows too, which completes the load.
    reloadUsers();
}

void NavRightsStore::reloadUsers()
{
    const auto c = requireConnection(m_db);
    ds::ReadRequest r;
    r.source = QStringLiteral("QELUser");
    r.fields = {QStringLiteral("ID"), QStringLiteral("Name")};
    r.order = QStringLiteral("Name");
    m_users.clear();
    for (const auto& row : c->readRows(r).rows)
        m_users.push_back({row[0].toLongOr(0), row[1].toText()});
    readRights();
}

void NavRightsStore::release()
{
    // The rights in memory stay; the next change opens the cache again.
    m_cache.reset();
}

void NavRightsStore::readRights()
{
    // Opened before the list is cleared: if this throws, m_rights and the old cache remain as they
    // were.
    m_cache = ds::QELObjCache::openServer(m_db.server(), kRightsTable, QStringLiteral("ID"), QString(), QString(),
                                          kReadWrite);
    m_rights.clear();
    for (m_cache->MoveFirst(); !m_cache->isEOF(); m_cache->MoveNext()) {
        RightsRow row;
        row.id = m_cache->Field(QStringLiteral("ID")).toLongOr(0);
        row.user = m_cache->Field(QStringLiteral("IDQELUser")).toLongOr(0);
        row.folder = m_cache->Field(QStringLiteral("IDQELTree")).toLongOr(0);
        for (Right right : kRights)
            row.flags.set(right, flagOf(m_cache->Field(columnOf(right))));
        m_rights.push_back(row);
    }
}

QString NavRightsStore::userName(int32_t user) const
{
    for (const User& u : m_users)
        if (u.id == user)
            return u.name;
    // A user missing from the list is named by his ID.
    return QString::number(user);
}

void NavRightsStore::moveTo(ds::QELObjCache& cache, int32_t rowId)
{
    // The row may have been deleted since it was read. The error is raised inside change(), which
    // then rolls back the whole transaction.
    if (!cache.Find(QStringLiteral("ID = ") + QString::number(rowId)))
        throw Error(ds::err::RecordDeleted, QStringLiteral("QELAdmin66"), QString());
}

void NavRightsStore::change(int32_t user, const std::function<void(ds::QELObjCache&)>& writes)
{
    const auto c = requireConnection(m_db);
    // After release() the cache is gone. Reading it here also replaces m_rights, so pointers into
    // that list must not be held across a call of change().
    if (!m_cache)
        readRights();
    ds::ParamsPtr begin = m_db.server()->NewParams();
    begin->setItem(QStringLiteral("QELType"), kRightsTable);
    // Outside the try block: if the transaction does not begin, there is nothing to roll back and
    // the error goes straight to the caller.
    c->RunFunction(QStringLiteral("BeginLog"), begin);
    try {
        writes(*m_cache);
        ds::ParamsPtr end = m_db.server()->NewParams();
        end->setItem(QStringLiteral("Description"), userName(user));
        // Still inside the try block, so a commit that fails is rolled back like a failed write.
        c->RunFunction(QStringLiteral("CommitLog"), end);
    } catch (...) {
        try {
            // An Error from the rollback is only reported, so that the caller gets the first
            // error, the real cause.
            c->RunFunction(QStringLiteral("RollbackLog"), m_db.server()->NewParams());
        } catch (const Error&) {
            qel::reportIgnoredError();
            // The connection went; nothing was kept.
        }
        // The cache holds what was not written: read what the database holds.
        try {
            readRights();
        } catch (const Error&) {
            // Without a fresh read the cache cannot be relied on; dropping it makes the next
            // change open a new one.
            m_cache.reset();
        }
        throw;
    }
}

void NavRightsStore::grant(int32_t user, int32_t folder)
{
    // With 3 under 2 and 2 under 1, granting 2 goes through 2, 3 and then 1. The ancestors are
    // needed because a folder without its parents would hang under the root in the user's tree.
    std::vector<int32_t> folders = m_folders.subtree(folder);
    const std::vector<int32_t> up = m_folders.ancestors(folder);
    folders.insert(folders.end(), up.begin(), up.end());
    const UserRows had = rowsOf(user);
    std::vector<RightsRow> added;
    change(user, [&](ds::QELObjCache& cache) {
        for (int32_t f : folders) {
            if (f == 0 || had.has(f))
                continue;
            cache.AddNew();
            cache.setField(QStringLiteral("IDQELUser"), Variant(user));
            cache.setField(QStringLiteral("IDQELTree"), Variant(f));
            cache.Update();
            RightsRow row;
            // Read back after Update: the ID and the five rights are not set here, so their values
            // must come from the stored row.
            row.id = cache.Field(QStringLiteral("ID")).toLongOr(0);
            row.user = user;
            row.folder = f;
            for (Right right : kRights)
                row.flags.set(right, flagOf(cache.Field(columnOf(right))));
            added.push_back(row);
        }
    });
    // Reached only after the commit; a failed grant leaves none of its new rows in memory.
    m_rights.insert(m_rights.end(), added.begin(), added.end());
}

void NavRightsStore::revoke(int32_t user, int32_t folder)
{
    // Ancestors are left alone, so the user keeps the parent folders even when nothing below them
    // remains.
    const std::vector<int32_t> folders = m_folders.subtree(folder);
    const UserRows had = rowsOf(user);
    std::vector<int32_t> gone;
    change(user, [&](ds::QELObjCache& cache) {
        for (int32_t f : folders)
            if (const RightsRow* row = had.of(f)) {
                // Each row is looked up by its ID before the delete, so nothing depends on where
                // the cache stood before.
                moveTo(cache, row->id);
                cache.Delete();
                gone.push_back(row->id);
            }
    });
    std::erase_if(m_rights, [&](const RightsRow& r) { return std::find(gone.begin(), gone.end(), r.id) != gone.end(); });
}

bool NavRightsStore::setRight(int32_t user, int32_t folder, Right right, bool on)
{
    const UserRows rows = rowsOf(user);
    const RightsRow* row = rows.of(folder);
    if (!row)
        return false;
    const int32_t rowId = row->id;
    change(user, [&](ds::QELObjCache& cache) {
        moveTo(cache, rowId);
        cache.setField(columnOf(right), Variant(on));
        cache.Update();
    });
    // Searched by ID after the write, because change() may have read the list anew.
    for (RightsRow& r : m_rights)
        if (r.id == rowId)
            r.flags.set(right, on);
    return true;
}

}  // namespace qel::admin::nav
