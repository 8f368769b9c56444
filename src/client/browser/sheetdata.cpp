/*
 * Keeps the data objects behind the sheets in a list searched by key, and beside it a map from an
 * object's address to the link its rows come from. When the head record changes, followHead()
 * clears the object's caches and rebase() attaches its wrapper to the rows that headRows() finds
 * through that link. The list keeps the order of registration, which RowsSave::saveMarked()
 * follows when it writes rows.
 */
#include "client/browser/sheetdata.h"

#include "client/browser/browserrules.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"

#include <algorithm>

namespace qel::browser {

namespace cp = ds::cacheprop;

bool isWrapper(const ds::CachePtr& cache)
{
    // Decided by the type name the cache reports; a null cache is no wrapper.
    return cache && sameName(cache->typeName(), QStringLiteral("QELObjCache"));
}

bool isWrapper(const SDObjectPtr& data)
{
    return data && isWrapper(data->Data());
}

ds::CachePtr newWrapper(const ds::CachePtr& base)
{
    ds::CachePtr cache = ds::QELObjCache::createClient();
    if (base)
        cache->Attach(base);
    else
        cache->Open();
    return cache;
}

SDObjectPtr dataOver(const ds::CachePtr& cache, int16_t serverID)
{
    SDObjectPtr d = SDObject::create();
    d->InitInDirect(cache, serverID);
    return d;
}

void reattach(const ds::CachePtr& cache)
{
    if (const ds::CachePtr base = cache->Source())
        cache->Attach(base);
}

void publishRows(QELDocObject& doc, const QString& name, const ds::CachePtr& cache)
{
    // Without a script owner the document itself takes the rows.
    const DocObjectPtr owner = doc.ScriptOB();
    docScriptObject(owner ? *owner : doc, name, cache);
}

SDObjectPtr SheetData::find(const QString& key) const
{
    for (const auto& [k, d] : m_entries)
        if (sameName(k, key))
            return d;
    return nullptr;
}

std::vector<QString> SheetData::keys() const
{
    std::vector<QString> keys;
    for (const auto& entry : m_entries)
        keys.push_back(entry.first);
    return keys;
}

void SheetData::add(const QString& key, const SDObjectPtr& data, const std::optional<RowsLink>& link)
{
    // A taken key drops the link along with the object, and a key that differs only in case counts
    // as taken.
    if (find(key))
        return;
    m_entries.emplace_back(key, data);
    if (link)
        m_links[data.get()] = *link;
}

void SheetData::replace(const QString& key, const SDObjectPtr& data)
{
    // Exchanged in place, so the entry keeps its turn in the order. The link map is not touched
    // here; links are recorded only by add().
    for (auto& entry : m_entries)
        if (sameName(entry.first, key)) {
            entry.second = data;
            return;
        }
    m_entries.emplace_back(key, data);
}

void SheetData::erase(const QString& key)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const auto& e) { return sameName(e.first, key); }),
                    m_entries.end());
}

void SheetData::clear()
{
    m_entries.clear();
    m_links.clear();
}

const RowsLink* SheetData::linkOf(const SDObjectPtr& data) const
{
    const auto it = m_links.find(data.get());
    return it == m_links.end() ? nullptr : &it->second;
}

ds::CachePtr SheetData::headRows(const SDObjectPtr& data, const SDObjectPtr& head) const
{
    const RowsLink* l = linkOf(data);
    if (!l || !head)
        return nullptr;
    SDObjectPtr source = head;
    // With a master the rows are two links away: the head's link gives the master's rows, and
    // these need a data object of their own before the second link can be followed from them.
    if (!l->master.isEmpty()) {
        const ds::CachePtr rows = head->LinkOB(l->master);
        source = rows ? dataOver(rows, head->serverID()) : nullptr;
    }
    if (!source)
        return nullptr;
    const ds::CachePtr base = l->clone.isEmpty() ? source->LinkOB(l->link) : source->LinkOB(l->link, nullptr, l->clone);
    if (base && !l->filter.isEmpty())
        base->setFilter(l->filter);
    return base;
}

void SheetData::rebase(const SDObjectPtr& data, const SDObjectPtr& head) const
{
    const ds::CachePtr cache = data->Data();
    // When the head yields no rows, the wrapper is attached to its present base again; with no
    // base either it stays as it is.
    ds::CachePtr base = headRows(data, head);
    if (!base)
        base = cache->Source();
    if (base)
        cache->Attach(base);
}

void SheetData::followHead(const SDObjectPtr& data, const SDObjectPtr& head) const
{
    data->ClearCaches();
    data->Data()->SetProp(cp::AttachRows, Variant(true));
    rebase(data, head);
    // RowsSave::saveMarked() passes over data without this mark.
    data->needUpdate = true;
}

std::optional<ds::FieldDef> SheetData::headLinkOf(const SDObjectPtr& head, const SDObjectPtr& data) const
{
    if (!head || !data)
        return std::nullopt;
    // A link field named Rows belongs to the data registered as Rows_. The very same object must
    // be found there, not one with equal contents.
    for (const ds::FieldDef& f : head->Data()->fieldDefs())
        if (f.kind == ds::FieldKind::Link && find(f.name + QLatin1Char('_')) == data)
            return f;
    return std::nullopt;
}

}  // namespace qel::browser
