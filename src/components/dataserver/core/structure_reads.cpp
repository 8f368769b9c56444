/*
 * Answers reads of a database's structure from a process-wide store keyed by the backend's
 * structure stamp. The constructor finds or creates the shared entry for the stamp; a read then
 * locks that entry, returns what it holds, or asks the backend and stores the answer when told to
 * keep it. Sessions with the same stamp share one entry. An empty stamp leaves m_kept null, and
 * reads then go straight to the backend.
 */
#include "components/dataserver/core/structure_reads.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <algorithm>
#include <deque>
#include <optional>

namespace qel::ds {

struct StructureReads::Kept {
    QMutex mutex;
    std::optional<QStringList> tables;
    std::optional<QStringList> views;
    QHash<QString, std::vector<Backend::ColumnInfo>> columns;   // by the table's name as asked
    // Values derived from the reads, each with the owner it was made for.
    std::vector<std::pair<std::weak_ptr<const void>, std::shared_ptr<const void>>> derived;
};

namespace {

// The structure versions seen last, newest at the back: a handful of
// databases at a time, each one version (older ones drop out).
constexpr std::size_t kVersionsKept = 16;

// Guards the list of versions only; each entry has its own mutex, so a slow read for one version
// does not hold up the lookup of another.
QMutex g_keptMutex;
std::deque<std::pair<QString, std::shared_ptr<StructureReads::Kept>>> g_kept;

std::shared_ptr<StructureReads::Kept> keptFor(const QString& stamp)
{
    QMutexLocker lock(&g_keptMutex);
    for (auto& [s, kept] : g_kept)
        if (s == stamp)
            return kept;
    // A seventeenth version pushes out the one added first, however recently it was used. Sessions
    // that hold the dropped entry keep it alive through their shared_ptr.
    if (g_kept.size() >= kVersionsKept)
        g_kept.pop_front();
    g_kept.emplace_back(stamp, std::make_shared<StructureReads::Kept>());
    return g_kept.back().second;
}

}  // namespace

StructureReads::StructureReads(Backend& backend)
{
    const QString stamp = backend.structureStamp();
    if (!stamp.isEmpty())
        m_kept = keptFor(stamp);
}

StructureReads::~StructureReads() = default;

QStringList StructureReads::tableNames(Backend& backend, bool keep)
{
    if (!m_kept)
        return backend.tableNames();
    // Held across the backend's read, so a second session with the same stamp waits and then finds
    // the kept answer instead of reading too.
    QMutexLocker lock(&m_kept->mutex);
    if (m_kept->tables)
        return *m_kept->tables;
    QStringList names = backend.tableNames();
    if (keep)
        m_kept->tables = names;
    return names;
}

QStringList StructureReads::viewNames(Backend& backend, bool keep)
{
    if (!m_kept)
        return backend.viewNames();
    QMutexLocker lock(&m_kept->mutex);
    if (m_kept->views)
        return *m_kept->views;
    QStringList names = backend.viewNames();
    if (keep)
        m_kept->views = names;
    return names;
}

std::vector<std::vector<Backend::ColumnInfo>> StructureReads::columnsOf(Backend& backend, const QStringList& tables,
                                                                        bool keep)
{
    if (!m_kept)
        return backend.columnsOf(tables);
    QMutexLocker lock(&m_kept->mutex);
    std::vector<std::vector<Backend::ColumnInfo>> out(std::size_t(tables.size()));
    QStringList asked;
    // The place in the result of each name in asked: for tables A, B, C with only B kept, asked is
    // A, C and askedAt is 0, 2.
    std::vector<std::size_t> askedAt;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        auto it = m_kept->columns.constFind(tables.at(i));
        if (it != m_kept->columns.constEnd()) {
            out[std::size_t(i)] = *it;
        } else {
            asked << tables.at(i);
            askedAt.push_back(std::size_t(i));
        }
    }
    if (asked.isEmpty())
        return out;
    std::vector<std::vector<Backend::ColumnInfo>> read = backend.columnsOf(asked);
    for (std::size_t j = 0; j < askedAt.size(); ++j) {
        // The copy for the store has to be taken before the move below empties read[j].
        if (keep)
            m_kept->columns.insert(asked.at(qsizetype(j)), read[j]);
        out[askedAt[j]] = std::move(read[j]);
    }
    return out;
}

std::shared_ptr<const void> StructureReads::keptDerived(const std::shared_ptr<const void>& owner) const
{
    if (!m_kept)
        return nullptr;
    QMutexLocker lock(&m_kept->mutex);
    // Same owner means that neither pointer sorts before the other. This compares control blocks,
    // not addresses, so a new object at a freed address is not taken for the old owner.
    for (const auto& [who, value] : m_kept->derived)
        if (!who.expired() && !who.owner_before(owner) && !owner.owner_before(who))
            return value;
    return nullptr;
}

void StructureReads::keepDerived(const std::shared_ptr<const void>& owner, std::shared_ptr<const void> value)
{
    if (!m_kept)
        return;
    QMutexLocker lock(&m_kept->mutex);
    auto& all = m_kept->derived;
    // Values of owners that are gone make room.
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& d) { return d.first.expired(); }), all.end());
    all.emplace_back(owner, std::move(value));
}

}  // namespace qel::ds
