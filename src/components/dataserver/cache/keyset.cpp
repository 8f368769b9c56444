// The keys of a keyed record cache (keyset.h).
#include "components/dataserver/cache/keyset.h"

#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/cache/key_reader.h"
#include "components/dataserver/core/session.h"

#include <algorithm>
#include <limits>

namespace qel::ds {

using cacheparts::keyValue;
using enum RowStore::RowFlag;

Keyset::Keyset(RowStore& rows) : m_rows(rows) {}

Keyset::~Keyset() = default;

uint16_t Keyset::markNow(const Session* s)
{
    // Rows read inside a transaction may hold writes it takes back.
    if (!s || !s->backend || s->depth() > 0)
        return 0;
    const std::optional<ChangeMark> mark = s->backend->changeMark();
    return mark ? markOf(*mark) : 0;
}

uint16_t Keyset::markOf(const ChangeMark& mark)
{
    if (m_marks.empty())
        m_marks.emplace_back();
    if (m_marks.size() > 1 && m_marks.back() == mark)
        return uint16_t(m_marks.size() - 1);
    if (m_marks.size() > std::numeric_limits<uint16_t>::max()) {
        // Out of marks: the rows read so far are checked when they are saved.
        for (std::size_t st = 0; st < m_rows.rows().size(); ++st)
            m_rows.rows()[st].mark = 0;
        m_marks.resize(1);
    }
    m_marks.push_back(mark);
    return uint16_t(m_marks.size() - 1);
}

bool Keyset::readUnder(uint16_t mark, const ChangeMark& now) const
{
    return mark != 0 && mark < m_marks.size() && m_marks[mark] == now;
}

void Keyset::stop()
{
    m_pending = false;
    m_stream.reset();
}

void Keyset::reset()
{
    stop();
    restartBlocks(-1);
}

void Keyset::readFirst(Session& s, const KeyReader& reads, const std::vector<FieldDef>& fields, int valueSlots,
                       const QString& sql, const Binds& binds)
{
    // The mark before the read: a change meanwhile makes the rows checked.
    const uint16_t mark = markNow(&s);
    m_rows.blocks().expect(kFirstBlock);
    m_rows.order().clear();
    const bool fresh = m_rows.byKey().isEmpty();
    s.forEachRow(sql, binds, reads.readTypes(), [&](std::vector<Variant>& r) {
        const int32_t key = keyValue(r[std::size_t(reads.keyColumn())]);
        if (!fresh) {
            // A row of the set before a new order or filter: read rows keep
            // their values (and edits), a removed one comes back unread.
            const int32_t had = m_rows.byKey().value(key, -1);
            if (had >= 0) {
                CacheRow& row = m_rows.rows()[std::size_t(had)];
                if (row.has(Removed))
                    row.flags = 0;
                if (!row.has(Loaded) && !row.has(Added)) {
                    row.mark = mark;
                    reads.take(m_rows.blocks(), row.values, r, fields, valueSlots);
                    row.flags |= Loaded;
                }
                m_rows.order().push_back(had);
                return;
            }
        }
        const int32_t st = m_rows.add(Loaded);
        CacheRow& row = m_rows.rows()[std::size_t(st)];
        row.key = key;
        row.mark = mark;
        reads.take(m_rows.blocks(), row.values, r, fields, valueSlots);
        m_rows.byKey().insert(key, st);
        m_rows.order().push_back(st);
    });
    m_pending = int(m_rows.order().size()) >= kFirstBlock;
    m_rows.orderChanged();
    m_lastLoadEnd = m_rows.known();
}

void Keyset::readFirstKeys(Session& s, const QString& sql, const Binds& binds, int limit)
{
    m_stream.reset();
    std::vector<int32_t> order = readAll(s, sql, binds);
    m_pending = int(order.size()) >= limit;
    m_rows.order() = std::move(order);
    m_rows.orderChanged();
    restartBlocks(-1);
}

std::vector<int32_t> Keyset::readAll(Session& s, const QString& sql, const Binds& binds)
{
    std::vector<int32_t> order;
    const bool fresh = m_rows.byKey().isEmpty();
    s.forEachRow(sql, binds, {ColumnType::Id}, [&](std::vector<Variant>& r) {
        const int32_t key = keyValue(r[0]);
        int32_t st = fresh ? -1 : m_rows.byKey().value(key, -1);
        if (st < 0) {
            st = int32_t(m_rows.rows().size());
            m_rows.rows().emplace_back();
            m_rows.rows().back().key = key;
            m_rows.byKey().add(key, st);
        } else if (m_rows.rows()[std::size_t(st)].has(Removed)) {
            m_rows.rows()[std::size_t(st)].flags = 0;
        }
        order.push_back(st);
    });
    return order;
}

void Keyset::startStream(Session& s, const QString& sql, const Binds& binds)
{
    auto ks = std::make_unique<cacheparts::KeyStream>();
    // The stores the set has by key now: its first rows (and rows saved since).
    const QHash<int32_t, int32_t>& had = m_rows.byKey().all();
    for (auto it = had.constBegin(); it != had.constEnd(); ++it) {
        ks->had.add(it.key(), it.value());
        ks->lowest = ks->had.size() == 1 ? it.key() : std::min(ks->lowest, it.key());
        ks->highest = ks->had.size() == 1 ? it.key() : std::max(ks->highest, it.key());
    }
    ks->had.sort();
    ks->rows = s.backend->stream(sql, binds, {ColumnType::Id});
    m_stream = std::move(ks);
}

const std::vector<int32_t>& Keyset::streamed() const
{
    static const std::vector<int32_t> none;
    return m_stream ? m_stream->order : none;
}

RowStream::State Keyset::slice(int maxKeys, int& read, bool wait)
{
    read = 0;
    try {
        return m_stream->rows->read(
            maxKeys,
            [&](std::vector<Variant>& r) {
                ++read;
                takeStreamedKey(keyValue(r[0]));
            },
            wait || maxKeys == std::numeric_limits<int>::max());
    } catch (...) {
        m_stream.reset();
        throw;
    }
}

void Keyset::takeStreamedKey(int32_t key)
{
    // No hash per key: a key of the rows the set had is found among them
    // (few, and most sets are read in their keys' order), any other makes a
    // store whose key the index takes when it is first asked.
    cacheparts::KeyStream& ks = *m_stream;
    int32_t st = -1;
    if (key >= ks.lowest && key <= ks.highest) {
        const int place = ks.had.placeOf(key);
        if (place >= 0)
            st = ks.had.storeAt(std::size_t(place));
    }
    if (st < 0) {
        st = int32_t(m_rows.rows().size());
        m_rows.rows().emplace_back();
        m_rows.rows().back().key = key;
        m_rows.byKey().add(key, st);
    }
    ks.order.push_back(st);
}

std::vector<int32_t> Keyset::finishStream()
{
    // Rows added here and not written yet (all of them among the rows shown
    // so far) stay at the end.
    std::vector<int32_t> order = std::move(m_stream->order);
    m_stream.reset();
    for (int32_t st : m_rows.order()) {
        const CacheRow& r = m_rows.row(st);
        if (r.has(Added) && !r.has(Removed) && r.key == 0)
            order.push_back(st);
    }
    m_pending = false;
    return order;
}

int Keyset::nextBlock(int position)
{
    m_nextBlock = position == m_lastLoadEnd ? std::min(m_nextBlock * 2, cacheparts::kMaxBlock) : 64;
    return m_nextBlock;
}

}  // namespace qel::ds
