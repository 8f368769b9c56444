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
        m_rows.rows().forEachMade([](int32_t, CacheRow& row) { row.mark = 0; });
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
    m_counted = -1;
    m_stream.reset();
}

void Keyset::reset()
{
    stop();
    restartBlocks(-1);
}

void Keyset::readFirst(Session& s, const KeyReader& reads, const std::vector<FieldDef>& fields, int valueSlots,
                       const QString& sql, const Binds& binds, int limit)
{
    // The mark before the read: a change meanwhile makes the rows checked.
    const uint16_t mark = markNow(&s);
    m_rows.blocks().expect(kFirstBlock);
    m_rows.setOrder({});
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
    m_pending = limit > 0 && int(m_rows.order().size()) >= limit;
    m_counted = -1;
    m_rows.orderChanged();
    m_lastLoadEnd = m_rows.known();
}

void Keyset::readFirstKeys(Session& s, const QString& sql, const Binds& binds, int limit)
{
    m_stream.reset();
    std::vector<int32_t> order = readAll(s, sql, binds);
    m_pending = int(order.size()) >= limit;
    m_rows.setOrder(std::move(order));
    restartBlocks(-1);
}

void Keyset::readKeysAfterGap(Session& s, const QString& sql, const Binds& binds, int from, int limit,
                              std::function<void(int, int)> fill)
{
    m_stream.reset();
    const std::vector<int32_t> after = readAll(s, sql, binds);
    m_pending = int(after.size()) >= limit;
    const int known = m_rows.known();
    std::vector<int32_t> order = m_rows.order();
    order.resize(std::size_t(from), -1);
    order.insert(order.end(), after.begin(), after.end());
    m_rows.setOrderWithGap(std::move(order), known, from, std::move(fill));
    restartBlocks(-1);
}

bool Keyset::fillGap(Session& s, const QString& sql, const Binds& binds,
                     const std::function<QString(int rows, int offset)>& limit, int from, int to)
{
    const std::vector<int32_t>& placed = m_rows.placed();
    if (from > 0 && to < int(placed.size()) && placed[std::size_t(to)] < 0) {
        // The first part of a gap: checked by the key before it.
        const int32_t before = placed[std::size_t(from - 1)];
        std::vector<int32_t> stores = readAll(s, sql + limit(to - from + 1, from - 1), binds);
        if (int(stores.size()) != to - from + 1 || stores.front() != before)
            return false;
        stores.erase(stores.begin());
        m_rows.fillGapWith(from, stores);
        return true;
    }
    std::vector<int32_t> stores = readAll(s, sql + limit(to - from + 1, from), binds);
    const int32_t next = to < int(placed.size()) ? placed[std::size_t(to)] : -1;
    if (int(stores.size()) != to - from + (next >= 0 ? 1 : 0) || (next >= 0 && stores.back() != next))
        return false;
    stores.resize(std::size_t(to - from));
    m_rows.fillGapWith(from, stores);
    return true;
}

std::vector<int32_t> Keyset::lastKeys(Session& s, const QString& sql, const Binds& binds)
{
    std::vector<int32_t> keys;
    s.forEachRow(sql, binds, {ColumnType::Id}, [&](std::vector<Variant>& r) { keys.push_back(keyValue(r[0])); });
    return keys;
}

bool Keyset::placeLastKeys(const std::vector<int32_t>& backwards, int total, std::function<void(int, int)> fill)
{
    const int from = total - int(backwards.size());
    if (from < 0)
        return false;
    m_stream.reset();
    const int known = std::min(m_rows.known(), from);
    std::vector<int32_t> order = m_rows.placed();
    order.resize(std::size_t(from), -1);
    const bool fresh = m_rows.byKey().isEmpty();
    for (auto it = backwards.rbegin(); it != backwards.rend(); ++it)
        order.push_back(storeOfKey(*it, fresh));
    m_rows.setOrderWithGap(std::move(order), known, from, std::move(fill));
    m_pending = false;
    m_counted = -1;
    restartBlocks(-1);
    return true;
}

std::vector<int32_t> Keyset::readAll(Session& s, const QString& sql, const Binds& binds)
{
    std::vector<int32_t> order;
    const bool fresh = m_rows.byKey().isEmpty();
    s.forEachRow(sql, binds, {ColumnType::Id},
                 [&](std::vector<Variant>& r) { order.push_back(storeOfKey(keyValue(r[0]), fresh)); });
    return order;
}

int32_t Keyset::storeOfKey(int32_t key, bool fresh)
{
    const int32_t st = fresh ? -1 : m_rows.byKey().value(key, -1);
    if (st < 0)
        return keyOnlyStore(key);
    if (m_rows.rows()[std::size_t(st)].has(Removed))
        m_rows.rows()[std::size_t(st)].flags = 0;
    return st;
}

void Keyset::startStream(Session& s, const QString& sql, const Binds& binds)
{
    auto ks = std::make_unique<cacheparts::KeyStream>();
    // The stores the set has now (its first rows, rows saved since) go into
    // the key index here, once; the streamed keys are looked up there.
    m_rows.byKey().takePending();
    ks->storesBefore = m_rows.size();
    ks->rows = s.backend->stream(sql, binds, {ColumnType::Id});
    m_stream = std::move(ks);
}

bool Keyset::handingOver() const
{
    return m_stream && m_stream->allRead;
}

std::size_t Keyset::streamedCount() const
{
    return m_stream ? m_stream->order.size() : 0;
}

int32_t Keyset::streamedStore(std::size_t place) const
{
    return m_stream->order[place];
}

std::vector<int32_t> Keyset::streamedOrder() const
{
    std::vector<int32_t> out;
    out.reserve(streamedCount());
    for (std::size_t i = 0; i < streamedCount(); ++i)
        out.push_back(m_stream->order[i]);
    return out;
}

RowStream::State Keyset::slice(int maxKeys, int& read, bool wait)
{
    read = 0;
    cacheparts::KeyStream& ks = *m_stream;
    if (!ks.allRead) {
        RowStream::State state = RowStream::State::More;
        try {
            state = ks.rows->read(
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
        if (state != RowStream::State::Done)
            return state;
        // The last key came: the order and the positions are made next.
        ks.allRead = true;
        ks.rows.reset();
        ks.storesThen = m_rows.size();
        std::size_t added = 0;
        for (int32_t st : m_rows.placed()) {
            if (st < 0)
                continue;  // a gap's place: a row read, not added here
            const CacheRow& r = m_rows.row(st);
            added += r.has(Added) && !r.has(Removed) && r.key == 0 ? 1 : 0;
        }
        // Room taken now is memory touched only as it is filled.
        ks.whole.reserve(ks.order.size() + added);
        ks.positions.reserve(ks.storesThen);
        if (read > 0)
            return RowStream::State::More;
    }
    std::size_t made = 0;
    const bool whole = handOver(std::size_t(std::max(maxKeys, 1)), made);
    read = int(made);
    return whole ? RowStream::State::Done : RowStream::State::More;
}

bool Keyset::handOver(std::size_t n, std::size_t& made)
{
    cacheparts::KeyStream& ks = *m_stream;
    made = 0;
    // First every store without a place, then the places in order.
    while (made < n && ks.positions.size() < ks.storesThen) {
        const std::size_t step = std::min(n - made, ks.storesThen - ks.positions.size());
        ks.positions.resize(ks.positions.size() + step, -1);
        made += step;
    }
    while (made < n && ks.whole.size() < ks.order.size()) {
        const std::size_t place = ks.whole.size();
        const int32_t st = ks.order[place];
        ks.whole.push_back(st);
        ks.positions[std::size_t(st)] = int32_t(place);
        ++made;
    }
    return ks.positions.size() == ks.storesThen && ks.whole.size() == ks.order.size();
}

void Keyset::takeStreamedKey(int32_t key)
{
    // No hash insert per key: a key of the rows the set had when the stream
    // began is found in the key index as it was then (a table look-up for
    // a dense run of IDs), any other makes a store of its key alone, whose
    // row is made when it is first asked for and whose key the index takes
    // when it is next asked.
    cacheparts::KeyStream& ks = *m_stream;
    int32_t st = m_rows.byKey().indexed(key);
    if (st < 0 || std::size_t(st) >= ks.storesBefore)
        st = keyOnlyStore(key);
    ks.order.push_back(std::move(st));
}

int32_t Keyset::keyOnlyStore(int32_t key)
{
    const auto st = int32_t(m_rows.rows().size());
    m_rows.rows().addKey(key);
    m_rows.byKey().add(st);
    return st;
}

void Keyset::finishStream()
{
    // Whatever is left of the order's places at once (a caller that needs
    // every row now, or a write).
    cacheparts::KeyStream& ks = *m_stream;
    std::size_t made = 0;
    handOver(std::numeric_limits<std::size_t>::max(), made);
    std::vector<int32_t> order = std::move(ks.whole);
    std::vector<int32_t> positions = std::move(ks.positions);
    // Rows added here and not written yet (all of them among the rows shown
    // so far) stay at the end.
    for (int32_t st : m_rows.placed()) {
        if (st < 0)
            continue;
        const CacheRow& r = m_rows.row(st);
        if (r.has(Added) && !r.has(Removed) && r.key == 0) {
            if (std::size_t(st) < positions.size())
                positions[std::size_t(st)] = int32_t(order.size());
            order.push_back(st);
        }
    }
    m_stream.reset();
    m_pending = false;
    m_rows.takeOrder(std::move(order), std::move(positions));
}

int Keyset::nextBlock(int position)
{
    m_nextBlock = position == m_lastLoadEnd ? std::min(m_nextBlock * 2, cacheparts::kMaxBlock) : 64;
    return m_nextBlock;
}

}  // namespace qel::ds
