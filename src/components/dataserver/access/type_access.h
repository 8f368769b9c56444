// Rights-checked access to the rows of one object type: the one place that
// builds the statements reading and writing rows for callers (the
// connection's row calls and the record cache). Everything is built from the
// names of the structure with every value bound; conditions and orders of
// callers, the conditions of object types and the users' row filters pass
// through the SQL gate. Internal to the library.
//
// A TypeAccess is made for one right (read, add, change, delete) and checks
// it once; a batch of writes prepares one per type and right and then writes
// row after row. It does not open transaction levels: the caller wraps its
// writes in a TxLevel so that a failure leaves nothing half-written.
#pragma once

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/core/backend.h"
#include "components/dataserver/core/session.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace qel::ds {

struct Translated;

// WHERE text and binds of ANDed conditions.
struct WhereClause {
    QStringList parts;
    Binds binds;
    void add(const Translated& t);
    void addOwn(const QString& sql, const Binds& b = {});
    bool empty() const { return parts.isEmpty(); }
    QString text() const;      // " WHERE a AND b", or "" when empty
    QString andText() const;   // " AND a AND b", or ""
};

// Throws PermissionDenied when the row is a system record (a system table's
// row whose QELIndex begins with "QEL") and the user may not change system
// objects (a system administrator, or the option Database/EditSystemObjects).
void checkSystemRecordDelete(Session& s, const LiveTable& t, int32_t id);

class TypeAccess {
public:
    // Checks the right (throws PermissionDenied, UnknownObjectType).
    TypeAccess(Session& s, const QString& typeName, int32_t right);

    Session& session() const { return m_s; }
    const ObjectType& type() const { return *m_type; }
    const LiveTable& table() const { return *m_table; }
    const LiveTable* general() const { return m_general; }
    bool hasKey() const { return !m_table->key.isEmpty(); }
    QString keySql() const;   // the quoted key column

    // The conditions that decide which rows the user sees: the type's own
    // rows and the read limit of access_check.h (his row filter, the rows of the
    // documents he sees, his own and the shared settings).
    WhereClause visibleRows() const;
    // The same with a caller's condition (in the suite's SQL) ANDed.
    WhereClause visibleRows(const QString& callerCondition) const;

    // A column of the type (nullptr when there is none); secret columns are
    // none for callers.
    const LiveColumn* column(const QString& name) const;
    // A column the caller may write: not secret, not the key, not written
    // by the server only. Throws NoSuchColumn, BadArgument, PermissionDenied.
    const Column& writable(const QString& name) const;

    // The stored values of the row with the key, as the user sees it (the
    // type, his row filter): nullopt when there is no such row for him.
    std::optional<std::vector<QVariant>> current(int32_t id, const QStringList& quotedColumns) const;
    bool visible(int32_t id) const;

    // Writes; the caller holds a transaction level. insert answers the new
    // ID (documents take theirs from the shared part). Rows must stay within
    // what the user may write (his row filter, his own settings rows); update
    // and remove of a row the user does not see fail with RecordDeleted, of
    // a row he sees but may not write with PermissionDenied.
    int32_t insert(const QStringList& fields, const std::vector<Variant>& values) const;
    // The same for many rows giving the same fields: the columns are
    // checked, the defaults found and the statement made once.
    struct InsertStatement {
        QString sql;
        std::vector<const Column*> columns;   // the fields given, in order
        Binds fixed;                          // the values that follow theirs (document kind, required defaults)
    };
    InsertStatement prepareInsert(const QStringList& fields) const;
    int32_t insert(const InsertStatement& st, const std::vector<Variant>& values) const;
    void update(int32_t id, const QStringList& fields, const std::vector<Variant>& values,
                bool checkVisible = true) const;
    // The same for many rows changing the same fields: the columns are
    // checked and the statement made once. With `compared` (columns of the
    // type) and `alsoAnd` (" AND" conditions of the rows, such as those the
    // user sees, with their values), the statement writes a row only while
    // it holds the values given for those columns (updateIfUnchanged) and
    // meets the conditions.
    struct UpdateStatement {
        QString sql;
        std::vector<const Column*> columns;
        std::vector<const Column*> compared;
        Binds alsoBinds;
    };
    UpdateStatement prepareUpdate(const QStringList& fields, const QStringList& compared = {},
                                  const QString& alsoAnd = {}, const Binds& alsoBinds = {}) const;
    void update(const UpdateStatement& st, int32_t id, const std::vector<Variant>& values) const;
    // Writes the row when its compared columns still hold `was` (one value
    // per compared column, as read) and it meets the statement's conditions;
    // false, with nothing written, when it does not (another user changed or
    // deleted it, or it holds a value in another form than was bound, which
    // only comparing the values read back can tell) or a value of `was`
    // cannot be bound for its column.
    bool updateIfUnchanged(const UpdateStatement& st, int32_t id, const std::vector<Variant>& values,
                           const std::vector<Variant>& was) const;
    void remove(int32_t id, bool checkVisible = true) const;

private:
    bool meets(int32_t id, const QString& limit) const;
    // The audit scope learns of the write; a write of the rights tables
    // changes what users may do and is written to the audit log (entry:
    // what the row was about, read before a deletion).
    // keysKept: the write left whose rights the row holds, and on what, as
    // they were (only the part of the rights the row is about changed).
    struct RightsEntry {
        bool found = false;
        QString description;
        QString detail;
        RightsScope scope;
    };
    RightsEntry rightsEntry(int32_t id) const;
    // What a write's RETURNING or a read gives of a rights row or a user's.
    QString rightsEntryColumns() const;
    RightsEntry rightsEntryOf(const std::vector<QVariant>& row, int32_t id) const;
    bool rightsRowsTable() const;
    void noteWrite(int32_t id, int action, const RightsEntry* entry = nullptr, bool keysKept = true) const;
    void checkWritable(int32_t id, bool checkVisible) const;
    void checkStaysWritable(int32_t id) const;
    const WhereClause& visibleWhere() const
    {
        visibleRows();
        return *m_visible;
    }
    Session& m_s;
    const ObjectType* m_type = nullptr;
    const LiveTable* m_table = nullptr;
    const LiveTable* m_general = nullptr;   // the shared part of a document
    RowLimits m_limits;
    mutable std::optional<WhereClause> m_visible;
};

}  // namespace qel::ds
