// The reads of an object type's rows by key (private to the cache folder):
// the statements, made once per set of fields and rights (the columns, a
// range of keys, lists of keys padded to a few fixed sizes so prepared
// statements are reused, the conditions of the rows the user sees), and the
// keys of a read cut into blocks for them.
#pragma once

#include "components/dataserver/cache/row_values.h"
#include "components/dataserver/core/backend.h"
#include "components/dataserver/core/schema.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <vector>

namespace qel::ds {

struct FieldDef;
class Session;

class KeyReader {
public:
    // The statements for the column fields of the object type (keySlot: the
    // slot of the key; valueSlots: the slots of a row), under the rights of
    // the session's user.
    void prepare(Session& s, const QString& type, const std::vector<FieldDef>& fields, int keySlot, int valueSlots);
    bool prepared() const { return !m_readSql.isEmpty(); }
    // The fields or the rights changed: the statements are made again.
    void clear()
    {
        m_readSql.clear();
        m_blockSql.clear();
    }

    // SELECT of the columns, without WHERE.
    const QString& readSql() const { return m_readSql; }
    // The field of each column a read gives, in order; their types; the key's place among them (-1: none).
    const std::vector<int>& readFields() const { return m_readFields; }
    const std::vector<ColumnType>& readTypes() const { return m_readTypes; }
    int keyColumn() const { return m_keyColumn; }
    // " AND" the conditions of the rows the user sees, and their values.
    const QString& visibleSqlAnd() const { return m_visibleSqlAnd; }
    const Binds& visibleBinds() const { return m_visibleBinds; }

    // Runs the reads of the rows with the keys, block by block (SQL and
    // values): a range when the keys lie close together (rows of the range
    // outside the set are the caller's to skip), else a list. lock: the rows
    // are about to be written (the dialect's row lock, a list in key order).
    void forEachKeyBlock(Session& s, std::vector<int32_t> keys, bool lock,
                         const std::function<void(const QString& sql, const Binds& binds)>& read);
    // A read row into a row's slots (valueSlots of them), placed in the block being filled.
    void take(RowBlocks& blocks, RowValues& values, std::vector<Variant>& read, const std::vector<FieldDef>& fields,
              int valueSlots) const;

private:
    QString m_type;
    QHash<int, QString> m_blockSql;     // lists of keys by padded size
    QString m_readSql;
    QString m_rangeSql;                 // ... of a range of keys
    QString m_visibleSqlAnd;
    Binds m_visibleBinds;
    QString m_keyName;
    std::vector<int> m_readFields;
    std::vector<ColumnType> m_readTypes;
    bool m_readInSlots = false;         // the reads give every slot, in slot order
    int m_keyColumn = -1;
};

}  // namespace qel::ds
