/*
 * Builds the SELECT texts for one object type and cuts a set of keys into blocks that fit them.
 * prepare has to run first, since it fixes the columns, the key's place and the visibility
 * conditions that the other methods use. forEachKeyBlock runs no query itself: it hands SQL and
 * values to the read callback. take then moves a row that was read into the slot order of the
 * cache.
 */
#include "components/dataserver/cache/key_reader.h"

#include "components/dataserver/access/type_access.h"
#include "components/dataserver/cache/cache_parts.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"

#include <algorithm>

namespace qel::ds {

void KeyReader::prepare(Session& s, const QString& type, const std::vector<FieldDef>& fields, int keySlot,
                        int valueSlots)
{
    m_type = type;
    const TypeAccess a(s, type, right::Read);
    const WhereClause visible = a.visibleRows();
    m_visibleSqlAnd = visible.andText();
    m_visibleBinds = visible.binds;
    m_keyName = a.table().key;
    QStringList cols;
    m_readFields.clear();
    m_readTypes.clear();
    m_keyColumn = -1;
    m_readInSlots = true;
    for (int i = 0; i < int(fields.size()); ++i) {
        const FieldDef& f = fields[std::size_t(i)];
        if (f.kind != FieldKind::Column)
            continue;
        // This is the key's place among the columns read, which differs from its slot when fields
        // are skipped or ordered otherwise. It stays -1 without a key column, and forEachKeyBlock
        // then refuses to read.
        if (f.slot == keySlot)
            m_keyColumn = int(m_readFields.size());
        m_readInSlots = m_readInSlots && f.slot == int(m_readFields.size());
        m_readFields.push_back(i);
        m_readTypes.push_back(f.type);
        cols << s.q(f.name);
    }
    // Slots 0, 1, 2 in that order for a row of three allow take() to pass rows on as read; slots
    // 0, 1 of three do not, as one would be left out.
    m_readInSlots = m_readInSlots && int(m_readFields.size()) == valueSlots;
    m_readSql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + s.q(a.table().name);
    m_rangeSql = m_readSql + QStringLiteral(" WHERE ") + s.q(m_keyName) + QStringLiteral(" >= ? AND ") + s.q(m_keyName)
                 + QStringLiteral(" <= ?") + m_visibleSqlAnd;
    // The cached lists hold the former columns and conditions, so they must go whenever the
    // statements are made again.
    m_blockSql.clear();
}

void KeyReader::forEachKeyBlock(Session& s, std::vector<int32_t> keys, bool lock,
                                const std::function<void(const QString& sql, const Binds& binds)>& read)
{
    if (m_keyColumn < 0)
        fail(err::BadArgument, QStringLiteral("%1: the key is not among the fields").arg(m_type));
    // The sorted order also makes the first and last key of a block its bounds, which the range
    // test below relies on.
    std::sort(keys.begin(), keys.end());
    // Rows to be written are locked where the database locks rows: only
    // those rows (a list, never a range), in key order so that two writers
    // take their locks in the same order.
    const QString lockSql = lock ? s.backend->dialect().lockRows() : QString();
    auto listSql = [&](int places) -> QString {
        return m_readSql + QStringLiteral(" WHERE ") + s.q(m_keyName) + QStringLiteral(" IN (")
               + QStringList(places, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')') + m_visibleSqlAnd;
    };
    for (std::size_t from = 0; from < keys.size(); from += cacheparts::kMaxBlock) {
        const int n = int(std::min<std::size_t>(cacheparts::kMaxBlock, keys.size() - from));
        const int32_t lo = keys[from];
        const int32_t hi = keys[from + std::size_t(n) - 1];
        Binds binds;
        // Keys 10, 11, 13, 15 span 6 places, within twice their count of 4, so a range is read; 10
        // and 20 span 11, over 4, and become a list. The 64-bit arithmetic keeps the span of
        // distant keys from overflowing.
        if (lockSql.isEmpty() && int64_t(hi) - lo + 1 <= 2 * int64_t(n)) {
            binds = {QVariant(lo), QVariant(hi)};
            binds.insert(binds.end(), m_visibleBinds.begin(), m_visibleBinds.end());
            read(m_rangeSql, binds);
            continue;
        }
        const int bucket = cacheparts::blockBucket(n);
        binds.reserve(std::size_t(bucket) + m_visibleBinds.size());
        for (int i = 0; i < n; ++i)
            binds.emplace_back(keys[from + std::size_t(i)]);
        // The places left over match nothing.
        for (int i = n; i < bucket; ++i)
            binds.emplace_back(QVariant());
        // The values of the visibility conditions come last because their text follows the key
        // places in the statement.
        binds.insert(binds.end(), m_visibleBinds.begin(), m_visibleBinds.end());
        if (!lockSql.isEmpty()) {
            read(listSql(bucket) + QStringLiteral(" ORDER BY ") + s.q(m_keyName) + lockSql, binds);
        } else {
            // sql refers into m_blockSql, so the callback must not call prepare() or clear() while
            // it uses the text.
            QString& sql = m_blockSql[bucket];
            if (sql.isEmpty())
                sql = listSql(bucket);
            read(sql, binds);
        }
    }
}

void KeyReader::take(RowBlocks& blocks, RowValues& values, std::vector<Variant>& read,
                     const std::vector<FieldDef>& fields, int valueSlots) const
{
    if (m_readInSlots) {
        blocks.place(values, read);
        return;
    }
    // The buffer is reused from row to row on each thread; assign() empties it first, so slots
    // that no column fills do not keep values of the row before.
    static thread_local std::vector<Variant> slots;
    slots.assign(std::size_t(valueSlots), Variant());
    for (std::size_t i = 0; i < m_readFields.size(); ++i)
        slots[std::size_t(fields[std::size_t(m_readFields[i])].slot)] = std::move(read[i]);
    blocks.place(values, slots);
}

}  // namespace qel::ds
