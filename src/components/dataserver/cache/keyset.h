// The keys of a keyed record cache read apart from its rows (private to the
// cache folder): the first rows read whole at Open, the keys after them read
// when a caller needs them, at once or a slice at a time from a stream (the
// count after a list's first paint), the size of the next block of rows, and
// the change marks the rows were read under. The cache gives the statements
// (its conditions and order) and keeps its current row; the keyset places the
// keys among the cache's rows (RowStore).
#pragma once

#include "components/dataserver/cache/row_store.h"
#include "components/dataserver/core/backend.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qel::ds {

struct FieldDef;
class KeyReader;
class Session;
namespace cacheparts {
struct KeyStream;
}

class Keyset {
public:
    // The rows a keyset reads at Open, before its keys.
    static constexpr int kFirstBlock = 100;
    // The keys read first (without rows) to place a row under a new order.
    static constexpr int kFirstKeys = 1024;

    explicit Keyset(RowStore& rows);
    ~Keyset();
    Keyset(const Keyset&) = delete;
    Keyset& operator=(const Keyset&) = delete;

    // --- change marks ---
    // The change mark of the database now, as an index of the marks (0 when
    // the database gives none, inside a transaction, or the marks ran out).
    uint16_t markNow(const Session* s);
    uint16_t markOf(const ChangeMark& mark);   // its index, added when new
    // Whether a row read under the mark (an index) needs no check now.
    bool readUnder(uint16_t mark, const ChangeMark& now) const;

    // --- the keys ---
    // The keys after the first block are not read yet.
    bool pending() const { return m_pending; }
    bool streaming() const { return m_stream != nullptr; }
    // Every key of the stream came; its order is being made (finishStream
    // makes the rest at once).
    bool handingOver() const;
    // Forgets the keys to come and a stream under way.
    void stop();
    // Forgets everything but the marks (the rows were reset).
    void reset();
    // The first rows of the set in its order, read whole by sql (with the
    // dialect's limit of `limit`, 0 for a statement without one that reads
    // the whole set): the keys after them are pending when the block came
    // full. A key the set has keeps its store (and the values read before);
    // the order is the block's alone.
    // fields and valueSlots: the cache's, for the rows' slots.
    void readFirst(Session& s, const KeyReader& reads, const std::vector<FieldDef>& fields, int valueSlots,
                   const QString& sql, const Binds& binds, int limit);
    // The first keys of the set in its order, without their rows (sql with
    // the dialect's limit): they are the rows known, a key the set has
    // keeping its store; the keys after them are pending when the read came
    // full.
    void readFirstKeys(Session& s, const QString& sql, const Binds& binds, int limit);
    // The keys of the set from place `from` on after the rows known, by sql
    // (the keys in order with the dialect's limit of `limit` from `from`):
    // the places between are a gap that fill reads (fillGap) when one of
    // them is first asked for; the keys after them are pending when the
    // read came full.
    void readKeysAfterGap(Session& s, const QString& sql, const Binds& binds, int from, int limit,
                          std::function<void(int from, int to)> fill);
    // The stores of the gap's places [from, to) by sql (the keys in order)
    // with the dialect's limit (limit(rows, offset)): the keys from place
    // `from` up to the one at `to`, which must be the place's key still; or,
    // where a gap goes on after `to`, from the one before `from`, which must
    // be that place's key still (false: rows came or went before it since,
    // the gap stays as it is).
    bool fillGap(Session& s, const QString& sql, const Binds& binds,
                 const std::function<QString(int rows, int offset)>& limit, int from, int to);
    // The keys sql reads (the last of the set: its order read backwards with
    // the dialect's limit), as they came, without stores.
    std::vector<int32_t> lastKeys(Session& s, const QString& sql, const Binds& binds);
    // The keys read backwards (lastKeys) end an order of `total` rows: the
    // rows known before them stay, the places between are a gap that fill
    // reads (fillGap) when one of them is first asked for, and no key is
    // pending. False when they are more than the total (rows came
    // meanwhile): nothing changed.
    bool placeLastKeys(const std::vector<int32_t>& backwards, int total, std::function<void(int from, int to)> fill);
    // The keys of the whole set by sql, in order: a key the set has keeps its
    // store (a row removed comes back), others get a new one.
    std::vector<int32_t> readAll(Session& s, const QString& sql, const Binds& binds);
    // A read of the keys a slice at a time begins (sql: the keys in order).
    void startStream(Session& s, const QString& sql, const Binds& binds);
    // At most maxKeys further keys of the stream; read: how many came
    // (with wait, the keys not arrived yet are waited for). After the last
    // key, at most maxKeys places of the order and the stores' positions
    // are made a slice at a time (read: how many). Done: the order is
    // complete (finishStream); Lost: read them again at once. A failing
    // read ends the stream.
    RowStream::State slice(int maxKeys, int& read, bool wait = false);
    // The database's count of the set while its keys are pending (-1: not
    // counted yet); forgotten with the keys to come and when the cache writes.
    int counted() const { return m_counted; }
    void setCounted(int rows) { m_counted = rows; }
    // The stores of the keys the stream read so far, in order: the first
    // places of the whole order.
    std::size_t streamedCount() const;
    int32_t streamedStore(std::size_t place) const;
    std::vector<int32_t> streamedOrder() const;
    // The order the stream read becomes the rows' (with their positions),
    // the rows added and not written yet at its end; the keys are no longer
    // pending.
    void finishStream();

    // --- blocks of rows ---
    // The size of the next block read from position on: larger while the
    // reads go on where the last one ended.
    int nextBlock(int position);
    // Where the last block read ended (-1: none yet).
    int lastLoadEnd() const { return m_lastLoadEnd; }
    void setLastLoadEnd(int position) { m_lastLoadEnd = position; }
    // The block sizes start again small.
    void restartBlocks(int lastLoadEnd)
    {
        m_nextBlock = 64;
        m_lastLoadEnd = lastLoadEnd;
    }

private:
    void takeStreamedKey(int32_t key);
    // The store of a key read without its row: the one the set has (a row
    // removed comes back), else a new one; fresh: the set has none.
    int32_t storeOfKey(int32_t key, bool fresh);
    // A new store for a key read without its row.
    int32_t keyOnlyStore(int32_t key);
    // The order's places and the stores' positions after the last key:
    // at most n further ones made; whether all are made.
    bool handOver(std::size_t n, std::size_t& made);

    RowStore& m_rows;
    std::vector<ChangeMark> m_marks;   // the change marks rows were read under; [0] stands for none
    std::unique_ptr<cacheparts::KeyStream> m_stream;   // a count in slices under way
    bool m_pending = false;
    int m_counted = -1;
    int m_nextBlock = 64;
    int m_lastLoadEnd = -1;
};

}  // namespace qel::ds
