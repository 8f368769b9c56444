// The secondary caches of a data object: one client-side copy of the linked
// rows per row and link field, keyed "link.rowkey".
#include "client/data/sdobject.h"

#include "client/data/uiglobaldata.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/core/errors.h"

namespace qel {

namespace {

// The position of a cache to come back to; restored on every way out.
class KeptPosition {
public:
    explicit KeptPosition(const ds::CachePtr& c) : m_cache(c)
    {
        // Off a row the bookmark stays empty, and the destructor then leaves the cache wherever
        // the work ended.
        if (ds::isOnRow(c))
            m_bookmark = c->Bookmark();
    }
    ~KeptPosition()
    {
        // An exception leaving a destructor ends the program during unwinding, so nothing may
        // escape from here.
        try {
            if (m_cache && !m_bookmark.isEmpty())
                m_cache->setBookmark(m_bookmark);
        } catch (...) {
            // The row went away meanwhile.
            qel::reportIgnoredError();
        }
    }
    KeptPosition(const KeptPosition&) = delete;
    KeptPosition& operator=(const KeptPosition&) = delete;

private:
    ds::CachePtr m_cache;
    Variant m_bookmark;
};

// Runs a step whose failure only leaves it undone.
template <class F>
void runIgnoringErrors(F&& f)
{
    // Only Error is swallowed; any other exception still reaches the caller.
    try {
        f();
    } catch (const Error&) {
        reportIgnoredError();
    }
}

// Types whose rows carry their document's ID in IDDoc.
bool rowsCarryDocumentId(const QString& type)
{
    // Compares in upper case. Apart from the one full name, the first letter is free: a second
    // letter D followed by ORDERROW or INVOICEROW is enough, and the size test protects the look
    // at t[1].
    const QString t = type.toUpper();
    if (t == QLatin1String("DDSTOREDROW"))
        return true;
    if (t.size() < 2 || t[1] != QLatin1Char('D'))
        return false;
    const QString rest = t.mid(2);
    return rest == QLatin1String("ORDERROW") || rest == QLatin1String("INVOICEROW");
}

}  // namespace

// Turns a bookmark into the row part of a cache key. Of a byte array the first four bytes are
// written as decimal numbers one after the other: 1, 0, 2, 0 gives "1020". The cast to uint8_t
// keeps bytes above 127 from coming out negative.
QString SDObject::bookmarkKey(const Variant& bookmark)
{
    if (bookmark.kind() == Variant::Kind::ByteArray) {
        const QByteArray& b = bookmark.byteArray();
        QString out;
        for (int i = 0; i < std::min<qsizetype>(4, b.size()); ++i)
            out += QString::number(uint8_t(b[i]));
        return out;
    }
    return bookmark.toText();
}

// Off a row the key is empty, so a copy made then is filed under the link name and a bare point.
QString SDObject::currentRowKey(bool)
{
    return ds::isOnRow(m_cache) ? bookmarkKey(m_cache->Bookmark()) : QString();
}

SDObjectPtr SDObject::findCache(const QString& key) const
{
    return m_cacheIndex.value(key.toCaseFolded());
}

// The vector and the index hold the same copies and have to change together. The key must equal
// the copy's Tag, because removeCacheAt finds the index entry through the Tag.
void SDObject::addCache(const QString& key, const SDObjectPtr& cache)
{
    m_caches.push_back(cache);
    m_cacheIndex.insert(key.toCaseFolded(), cache);
}

void SDObject::removeCacheAt(std::size_t index)
{
    const SDObjectPtr c = m_caches[index];
    m_cacheIndex.remove(c->Tag.toText().toCaseFolded());
    m_caches.erase(m_caches.begin() + std::ptrdiff_t(index));
}

void SDObject::removeCachesWhere(const std::function<bool(const SDObject&)>& test)
{
    // Runs from the end, so that a removal does not shift the entries still to be tested.
    for (std::size_t i = m_caches.size(); i-- > 0;)
        if (test(*m_caches[i]))
            removeCacheAt(i);
}

// Returns the copy already kept for this link and the current row, or builds one, fills it from
// the linked rows and files it. Pending changes in a copy therefore survive repeated calls until
// the copy is cleared.
SDObjectPtr SDObject::GetCache(const QString& link)
{
    Proc p(m_bug, QStringLiteral("SDObject.GetCache"));
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        if (!m_loaded || !m_cache)
            return nullptr;
        const bool onRow = ds::isOnRow(m_cache);
        // For the link Rows on a row whose bookmark bytes are 1, 0, 0, 0 the key is "Rows.1000".
        const QString key = link + QLatin1Char('.') + currentRowKey(true);
        if (SDObjectPtr existing = findCache(key))
            return existing;
        const int fi = m_cache->fieldIndex(link);
        if (fi < 0 || m_cache->fieldDefs()[std::size_t(fi)].kind != ds::FieldKind::Link)
            raise(err::TypeMismatch, QStringLiteral("SDObject.GetCache"),
                  QStringLiteral("%1 is no link field of %2").arg(link, OType()));

        ds::CachePtr copy = ds::cacheOf(Variant(createObject(QStringLiteral("QELFunctions.QELObjCache"))));
        if (!copy)
            raise(err::CannotCreateObject, QStringLiteral("SDObject.GetCache"));
        // A row not saved yet has no linked rows to copy.
        const bool newRow = !onRow || m_cache->GetProp(ds::cacheprop::NewRow).isTrue();
        copy->SetProp(ds::cacheprop::AttachRows, newRow ? 0 : -1);
        copy->SetProp(ds::cacheprop::LinkedRows, true);
        ds::CachePtr linked;
        if (onRow) {
            // The linked rows as the database holds them now. Only a row the
            // server writes at once is read again: a copy, a row being edited
            // or the rows of a master would lose their pending changes.
            if (!newRow && !m_cache->isClient() && !m_cache->editing() && m_cache->Link().field.isEmpty())
                m_cache->Refresh(false, true);
            linked = ds::cacheOf(m_cache->Field(link));
        }
        // Off a row, linked is still null here and the copy is attached to no source. That is why
        // CacheUpdate and CloneCache test Source() before they use it.
        copy->Attach(linked);
        // The key is stored in three places: in the copy, in the wrapper's Tag and in the index.
        // SwapCacheBookmarks has to change all three.
        copy->setKey(key);
        SDObjectPtr wrapper = create();
        wrapper->InitInDirect(copy, m_serverID);
        wrapper->m_server = Server();
        wrapper->Tag = key;
        addCache(key, wrapper);
        return wrapper;
    });
}

// Only looks the copy up. UpdateCaches asks here before it calls GetCache, so a save does not
// create copies for rows whose links were not opened.
bool SDObject::CheckCache(const QString& link)
{
    Proc p(m_bug, QStringLiteral("SDObject.CheckCache"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (m_caches.empty())
            return false;
        return bool(findCache(link + QLatin1Char('.') + currentRowKey(false)));
    });
}

// Drops the copy of the current row only; copies of the same link under other rows stay.
void SDObject::ClearCache(const QString& link)
{
    Proc p(m_bug, QStringLiteral("SDObject.ClearCache"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        const QString key = QString(link + QLatin1Char('.') + currentRowKey(false)).toCaseFolded();
        removeCachesWhere([&](const SDObject& c) { return c.Tag.toText().toCaseFolded() == key; });
    });
}

void SDObject::ClearCaches()
{
    m_caches.clear();
    m_cacheIndex.clear();
}

// Walks all rows of this object and saves the copies filed under each, for one link or, with an
// empty link, for all. The first copy that fails ends the walk with false; having no copies counts
// as success.
bool SDObject::UpdateCaches(const QString& link, bool recursive, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("SDObject.UpdateCaches"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        bool result = true;
        if (m_caches.empty() || !m_cache || !m_cache->isOpen())
            return true;
        KeptPosition keep(m_cache);
        m_cache->MoveFirst();
        while (result && !m_cache->isEOF()) {
            // The point belongs to the suffix, so the row key "12" does not also match a tag
            // ending in ".112".
            const QString suffix = QString(QLatin1Char('.') + bookmarkKey(m_cache->Bookmark())).toCaseFolded();
            auto ofRow = [&](const SDObject& c) {
                const QString tag = c.Tag.toText().toCaseFolded();
                return link.isEmpty() ? tag.endsWith(suffix) : tag == link.toCaseFolded() + suffix;
            };
            if (m_cache->GetProp(ds::cacheprop::Deleted).isTrue()) {
                // A row marked deleted takes its copies with it.
                p.step([&] {
                    auto conn = m_cache->Connection();
                    // Copies of a deleted row are dropped only while no transaction is open on the
                    // connection; inside one they stay in the list.
                    if (!conn || conn->GetProp(ds::connprop::TransactionDepth).toLongOr(0) == 0)
                        removeCachesWhere(ofRow);
                });
            } else if (link.isEmpty()) {
                std::vector<SDObjectPtr> row;
                for (const SDObjectPtr& c : m_caches)
                    if (ofRow(*c))
                        row.push_back(c);
                for (const SDObjectPtr& c : row) {
                    const QString tag = c->Tag.toText();
                    // Gets the link name back from the tag: "Rows.1000" without the five
                    // characters of ".1000" is "Rows".
                    const QString own = tag.left(tag.size() - suffix.size());
                    if (!CacheUpdate(c, own, recursive, fastSave)) {
                        result = false;
                        break;
                    }
                }
            } else if (CheckCache(link)) {
                result = CacheUpdate(GetCache(link), link, recursive, fastSave);
            }
            m_cache->MoveNext();
        }
        return result;
    });
}

// Saves one copy under the current row: opens the database rows as target, puts sort numbers and
// document IDs in order, writes, and then goes down into the copy's own copies if asked. An Error
// while saving is not passed on; its text is left in CCLastError and the answer is false.
bool SDObject::CacheUpdate(const SDObjectPtr& cache, const QString& link, bool recursive, bool fastSave)
{
    Proc p(m_bug, QStringLiteral("SDObject.CacheUpdate"));
    p.setErrorAction(action::Quiet);
    // Declared outside the guarded step, so that the answer stays false however the step ends
    // early.
    bool result = false;
    p.run([&] {
        const ds::CachePtr copy = cache ? cache->Data() : nullptr;
        if (!copy || !m_cache)
            return;
        const ds::CachePtr source = copy->Source();
        // In a normal save an empty copy is done at once, without opening a target. In a fast save
        // it goes through the whole path.
        if (!fastSave && copy->RecordCount() == 0) {
            result = true;
            return;
        }
        try {
            // The rows of the link as the database holds them are the target
            // of the save (property 42), linked to this row.
            const int fi = m_cache->fieldIndex(link);
            if (fi < 0 || m_cache->fieldDefs()[std::size_t(fi)].kind != ds::FieldKind::Link)
                raise(err::TypeMismatch, QStringLiteral("SDObject.CacheUpdate"),
                      QStringLiteral("%1 is no link field of %2").arg(link, OType()));
            const ds::FieldDef& def = m_cache->fieldDefs()[std::size_t(fi)];
            // The linked rows are found and saved through the master's ID, so a master row that
            // has none yet cannot take any.
            const int32_t masterId = m_cache->Field(QStringLiteral("@@ID")).toLongOr(0);
            if (masterId == 0)
                raise(err::InvalidProcedureCall, QStringLiteral("SDObject.CacheUpdate"),
                      QStringLiteral("the row of %1 is not saved yet").arg(OType()));
            // The column the source is already linked by goes before the one named in the field
            // definition.
            const QString linkField =
                source && !source->Link().field.isEmpty() ? source->Link().field : def.linkColumn;
            ds::ServerPtr server = m_cache->Server();
            if (!server)
                raise(err::ObjectVariableNotSet, QStringLiteral("SDObject.CacheUpdate"));
            // With the link column IDDoc and master 57 the filter reads "IDDoc=57".
            ds::CachePtr fresh = ds::cacheOf(Variant(server->OpenRecords(
                def.linkedType, QString(), linkField + QLatin1Char('=') + QString::number(masterId), QString(), 4)));
            if (!fresh)
                raise(InitFailed, QStringLiteral("SDObject.CacheUpdate"), server->lastOpenError());
            fresh->Link() = ds::CacheLink{linkField, masterId};
            copy->SetPropObject(ds::cacheprop::SaveTarget, fresh);

            // Rows numbered by their sort number are numbered 1, 2, 3 ... again.
            QString order = copy->Order().trimmed();
            if (order.isEmpty() && source)
                order = source->Order().trimmed();
            if (order.isEmpty() && source && !source->Link().field.isEmpty())
                order = QStringLiteral("SortNo");   // the rows of a master keep their numbered order
            if (copy->GetProp(ds::cacheprop::HasSortNumber).isTrue() && order.startsWith(QLatin1String("SORTNO"), Qt::CaseInsensitive)) {
                runIgnoringErrors([&] {
                    KeptPosition keep(copy);
                    int32_t n = 0;
                    copy->MoveFirst();
                    while (!copy->isEOF()) {
                        // Deleted rows use up no number: with 1, 4 (deleted) and 7 the live rows
                        // become 1 and 2. Only rows whose number differs are written, so the
                        // others are not touched.
                        if (!copy->GetProp(ds::cacheprop::Deleted).isTrue()) {
                            ++n;
                            if (copy->Field(QStringLiteral("SortNo")).toLongOr(0) != n) {
                                copy->setField(QStringLiteral("SortNo"), Variant(int(n)));
                                copy->Update();
                            }
                        }
                        copy->MoveNext();
                    }
                });
            }
            // Applies when the rows are linked to rows of their own type: they take over the
            // document ID of the row above them.
            if (fastSave && rowsCarryDocumentId(copy->TypeName())
                && copy->TypeName().compare(m_cache->TypeName(), Qt::CaseInsensitive) == 0) {
                runIgnoringErrors([&] {
                    KeptPosition keep(copy);
                    const Variant idDoc = m_cache->Field(QStringLiteral("IDDoc"));
                    copy->MoveFirst();
                    while (!copy->isEOF()) {
                        copy->setField(QStringLiteral("IDDOC"), idDoc);
                        copy->Update();
                        copy->MoveNext();
                    }
                });
            }
            // SaveAll has to run while the fresh rows are the save target. Only afterwards does
            // the target go back to the source, before UpdateBatch.
            copy->SaveAll();
            copy->SetPropObject(ds::cacheprop::SaveTarget, source);
            copy->UpdateBatch();
        } catch (const Error& e) {
            // These two errors concern a field value, so the values of the copy are dumped to show
            // which one was refused.
            if (e.number() == ds::err::WrongValueType || e.number() == ds::err::ValueOverflow)
                UIGlobalData::DumpObjectValues(copy, e.number(), false);
            // The copy's own error text goes before the general description of the exception.
            const QString text = copy->GetProp(ds::cacheprop::LastError).toText();
            CCLastError = text.isEmpty() ? e.description() : text;
            return;
        }
        // The next level comes after this one, because a row without an ID fails the @@ID test
        // above when its own copies are saved. A failure further down makes this answer false too.
        result = recursive ? cache->UpdateCaches(QString(), recursive, fastSave) : true;
    });
    return result;
}

// Exchanges the copies of two rows: with the keys 1000 and 2000, "Rows.1000" becomes "Rows.2000"
// and the other way round. Copies of other rows are left alone.
bool SDObject::SwapCacheBookmarks(const Variant& oldBookmark, const Variant& newBookmark)
{
    Proc p(m_bug, QStringLiteral("SDObject.SwapCacheBookmarks"));
    return p.run(false, [&] {
        const QString a = bookmarkKey(oldBookmark);
        const QString b = bookmarkKey(newBookmark);
        if (m_caches.empty() || a == b)
            return true;
        const QString sa = QString(QLatin1Char('.') + a).toCaseFolded();
        const QString sb = QString(QLatin1Char('.') + b).toCaseFolded();
        std::vector<SDObjectPtr> moved;
        for (const SDObjectPtr& c : m_caches) {
            const QString tag = c->Tag.toText();
            const QString folded = tag.toCaseFolded();
            QString other;
            if (folded.endsWith(sa))
                other = b;
            else if (folded.endsWith(sb))
                other = a;
            else
                continue;
            // The link name is everything up to the row key's point.
            const QString newTag = tag.left(tag.lastIndexOf(QLatin1Char('.')) + 1) + other;
            // The new keys are entered only in the second loop. Entered here, "rows.2000" would
            // replace the other copy's entry and then be removed when that copy has its turn.
            m_cacheIndex.remove(folded);
            c->Tag = newTag;
            if (ds::CachePtr d = c->Data())
                d->setKey(newTag);
            moved.push_back(c);
        }
        for (const SDObjectPtr& c : moved)
            m_cacheIndex.insert(c->Tag.toText().toCaseFolded(), c);
        return true;
    });
}

// Appends the rows linked to the source row to the current row's copy of the same link. They are
// only added to that copy here; UpdateCaches saves them later.
SDObjectPtr SDObject::CloneCache(const QString& link, const Variant& sourceBookmark)
{
    Proc p(m_bug, QStringLiteral("SDObject.CloneCache"));
    return p.run(SDObjectPtr(), [&]() -> SDObjectPtr {
        if (!m_loaded || !ds::isOnRow(m_cache))
            return nullptr;
        KeptPosition keep(m_cache);
        // The target has to be fetched before the bookmark moves, because GetCache works on the
        // current row. KeptPosition goes back to that row on leaving.
        SDObjectPtr target = GetCache(link);
        m_cache->setBookmark(sourceBookmark);
        SDObjectPtr source = GetCache(link);
        // If both bookmarks mean the same row there is only one copy, and the loop below would
        // append to the rows it is reading.
        if (!target || !source || target == source)
            return target;
        const ds::CachePtr from = source->Data();
        const ds::CachePtr to = target->Data();
        // Keys, codes and sort numbers are the new rows' own; the column that
        // points to the master row is filled when the rows are saved under it.
        QStringList skip = {QStringLiteral("ID"),   QStringLiteral("DXCODE"), QStringLiteral("QELINDEX"),
                            QStringLiteral("SORT"), QStringLiteral("SORTNO"), QStringLiteral("CODE")};
        if (from->Source() && !from->Source()->Link().field.isEmpty())
            skip << from->Source()->Link().field;
        QStringList names;
        // Takes writable plain columns only. Link fields are left out, so rows linked further down
        // are not cloned.
        for (const ds::FieldDef& f : from->fieldDefs())
            if (f.kind == ds::FieldKind::Column && f.daoType != ds::LinkFieldType && f.writable
                && !skip.contains(f.name, Qt::CaseInsensitive))
                names << f.name;
        KeptPosition keepFrom(from);
        if (from->RecordCount() > 0) {
            from->MoveFirst();
            while (!from->isEOF()) {
                // Rows marked deleted in the source copy are not carried over.
                if (!from->GetProp(ds::cacheprop::Deleted).isTrue()) {
                    std::vector<Variant> values;
                    values.reserve(std::size_t(names.size()));
                    for (const QString& n : names)
                        values.push_back(from->Field(n));
                    to->AddNew();
                    for (int i = 0; i < names.size(); ++i)
                        to->setField(names[i], values[std::size_t(i)]);
                    to->Update();
                }
                from->MoveNext();
            }
        }
        return target;
    });
}

}  // namespace qel
