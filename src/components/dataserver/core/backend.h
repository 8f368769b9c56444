// The database behind the data server, kept behind two interfaces so that
// SQLite (dbkind::SQLite, sqlite_backend.cpp) and PostgreSQL
// (dbkind::PostgreSQL, pg_backend.*) differ only here:
//   - Dialect: how the schema becomes DDL and how values are stored (the
//     storage conventions of docs/architecture.md);
//   - Backend: one open database: statements with bound values, results,
//     transactions with savepoints, the structure as the database has it.
// The server builds every statement of its own from the schema's names and
// binds every value; text from callers reaches a backend only through the SQL
// translator (sql_gate.h).
#pragma once

#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/schema.h"
#include "components/sql/sql.h"
#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel::ds {

using Binds = std::vector<QVariant>;

struct ResultSet {
    QStringList columns;
    std::vector<std::vector<QVariant>> rows;
    bool empty() const { return rows.empty(); }
    int column(const QString& name) const;   // position without regard to case, -1 when missing
};

class Dialect {
public:
    virtual ~Dialect();
    virtual int kind() const = 0;               // dbkind:: (database_kind.h)
    virtual QString name() const = 0;
    // The database the SQL translator writes for.
    virtual sql::Target target() const = 0;
    // The driver named in the connection text that reports are given.
    virtual QString reportDriver() const = 0;
    // A data source of the kind as it may be shown (no password).
    virtual QString describeSource(const QString& dataSource) const { return dataSource; }

    // What the database does beyond storing rows. A database server checks
    // each user's login and password itself: the suite's users are its
    // logins, and QELUser keeps no password hash (pg_session.h).
    virtual bool checksLogins() const { return false; }
    // The database can hold its users to the suite's rights itself, with a
    // copy of them brought in step whenever they change (pg_rights.h).
    virtual bool holdsRights() const { return false; }
    // Column names of results come back folded to lower case, so a result's
    // names are the ones the translator read in the statement.
    virtual bool foldsResultNames() const { return false; }

    virtual QString quote(const QString& identifier) const;
    // The statements that create a table with its indexes.
    virtual QStringList createTable(const Table& table) const;
    virtual QString createIndex(const Table& table, const Index& index) const;
    // What follows each column of an index that may hold Null (createIndex):
    // where its Nulls go. A column that never holds one (the key, a required
    // column) is indexed plain, as the translator orders it.
    virtual QString indexColumnOrder() const { return QString(); }
    virtual QString addColumn(const Table& table, const Column& column) const;
    virtual QString columnDefinition(const Column& column) const = 0;
    // An administrator's column (schema/user_fields.h): the statements its
    // type needs first, and its definition. Read back, it gives the same
    // column type and text length (PostgreSQL keeps a text's length in a
    // domain of its own).
    virtual QStringList userColumnPreparation(const Column&) const { return {}; }
    virtual QString userColumnDefinition(const Column& column) const { return columnDefinition(column); }
    // An expression that converts a value to the column's type as the
    // database casts it.
    virtual QString castTo(const QString& expression, const Column& to) const = 0;
    // The statement that changes a column's type in place, converting its
    // values by the expression; empty where the database has none (SQLite:
    // the table is made again).
    virtual QString alterColumnType(const QString&, const Column&, const QString&) const { return QString(); }
    virtual QString limit(int rows) const;      // appended to a SELECT
    // The rows after the first `offset` of a SELECT's order (appended to it).
    QString limit(int rows, int offset) const;
    // Appended to a SELECT over one table that reads rows about to be
    // written, so that no other transaction changes them before the write
    // (PostgreSQL: FOR UPDATE; SQLite holds the database's write lock anyway).
    virtual QString lockRows() const { return QString(); }
    // The triggers that keep the shared part (general) of a document table's
    // rows in step when statements write the table: they add, change and
    // delete the general row, and refuse an ID that another kind of document
    // holds. Dropped and made again whenever the structure is brought up to date.
    virtual QStringList syncTriggers(const Table& table, const Table& general) const = 0;
    // The triggers that keep the references of the schema when rows of the
    // table are deleted, whichever way (the server's deletes, record caches,
    // caller SQL): its owned rows ("rows" links) go with it, and a row of a
    // register that other rows refer to ("ref T"; 0 or empty refers to
    // nothing) is refused with RuleRefused, naming the referring table after
    // referenceMarker(). Owned rows never hold their head back. Dropped and
    // made again whenever the structure is brought up to date (only the
    // dropping for a table without such references).
    virtual QStringList referenceTriggers(const Table& table, const Schema& schema) const = 0;
    // The triggers that hold closed periods (closing.h) on the table,
    // whichever way its rows are written: a row of a closed document (or a
    // booking), old or new, and a row of one, is refused with RuleRefused
    // carrying closing::marker() and the area, unless the suite's own work
    // writes (SystemWork). Dropped and made again whenever the structure is
    // brought up to date; none for a table without the check.
    virtual QStringList closingTriggers(const Table& table, const Schema& schema) const = 0;

    // Storage conventions: a Variant as it is bound for a column of the type,
    // and a stored value as the Variant of the column type. toStorage throws
    // WrongValueType or ValueOverflow for values that do not fit.
    virtual QVariant toStorage(const Variant& value, const Column& column) const;
    virtual Variant fromStorage(const QVariant& value, ColumnType type) const;
    // The same for a value stored as an integer or a floating-point number,
    // without building the QVariant first (reads of many rows).
    Variant fromStoredInteger(int64_t value, ColumnType type) const;
    Variant fromStoredDouble(double value, ColumnType type) const;
    // A value of a column whose type is unknown (results of caller SQL).
    virtual Variant fromStorageUntyped(const QVariant& value) const;
    // The schema's default literal as a bound value.
    virtual QVariant defaultValue(const Column& column) const;
    // A condition that the column holds the value bound to its "?" exactly
    // (Null for Null, texts with case), and the value a Variant read from the
    // column is bound as there (comparedValue: as toStorage binds it, Null for
    // blank values, nullopt for one that cannot be bound). A row written in
    // another form than it was read (a Boolean stored as -1) is not found so:
    // the caller compares the values read back then.
    virtual QString holdsValue(const QString& quotedColumn, const Column& column) const;
    std::optional<QVariant> comparedValue(const Variant& value, const Column& column) const;

protected:
    // A text as an SQL string literal, quotes doubled.
    static QString textLiteral(const QString& text);
    // " DEFAULT <literal>" for a stored default value; empty when there is none.
    static QString defaultClause(const QVariant& value);
    // The statements the sync triggers run on the general row (no ";"): the
    // shared columns copied on insert and update, the row deleted with its
    // document, and the test that the ID belongs to another kind of document.
    struct SyncStatements {
        QString update;      // empty when the table shares no column
        QString insert;      // only where the general row is missing
        QString remove;
        QString otherKind;   // EXISTS (...)
    };
    SyncStatements syncStatements(const Table& table, const Table& general) const;
    // The statements of the reference triggers (no ";"): the deletes of the
    // owned rows, and per referring column the EXISTS condition that refuses
    // the delete with the table it names.
    struct ReferenceStatements {
        QStringList cascade;
        struct Refusal {
            QString condition;
            QString referringTable;
        };
        std::vector<Refusal> refusals;
        bool empty() const { return cascade.isEmpty() && refusals.empty(); }
    };
    ReferenceStatements referenceStatements(const Table& table, const Schema& schema) const;
};

// A text as the databases keep it: a lone surrogate (half of a pair, no
// character of its own, without a form in UTF-8) becomes U+FFFD, as SQLite
// reads such bytes back; PostgreSQL refuses them. Values bound for text
// columns and the texts record caches hold are made so, so that what was
// written is what is read back.
QString wellFormedText(QString text);

// The text a reference trigger's refusal starts with; the referring table
// follows it. Session::exec turns it into the user's own words.
inline QString referenceMarker() { return QStringLiteral("qel-ref:"); }

// A row of a result read by Backend::forEachStoredRow, its values built
// only when asked for (rows compared with values read before: most columns
// are the same, and a text is compared where the database holds it).
class StoredRow {
public:
    virtual ~StoredRow();
    // The value of a column as Backend::forEachRow gives it.
    virtual Variant value(int column) const = 0;
    // Whether the column holds Null (value() is Null then).
    virtual bool isNull(int column) const = 0;
    // Whether value(column) is a text equal to text, answered without
    // building the value; nullopt when the value is no text or the backend
    // cannot tell without building it.
    virtual std::optional<bool> equalsText(int column, QStringView text) const = 0;
};

// What a connection can tell of the changes to its database: equal marks
// mean that no row was written in between, by another connection or this
// one (Backend::changeMark).
struct ChangeMark {
    int64_t others = 0;   // commits of other connections
    int64_t own = 0;      // rows this connection wrote
    friend bool operator==(const ChangeMark&, const ChangeMark&) = default;
};

class RowStream;

class Backend {
public:
    virtual ~Backend();
    virtual const Dialect& dialect() const = 0;

    // Opens the database; with create, a missing file is made. Throws OpenFailed,
    // BadDatabaseUserOrPassword (not a database) or CannotWrite.
    virtual void open(const QString& location, bool create) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString location() const = 0;
    virtual bool readOnly() const = 0;
    virtual QString engineVersion() const = 0;
    // How the database keeps its journal ("wal", "delete", ...; empty where
    // the server does it) and what a user should know about it: why an SQLite
    // file is not in WAL mode (a network file system, a read-only file, a
    // database that was busy); empty when nothing is to be said.
    virtual QString journalMode() const { return QString(); }
    virtual QString storageNote() const { return QString(); }
    // Key counters that fell behind the keys in use (a copied or restored
    // table) are set to the highest key, so that new keys are never reused;
    // ownsTable says which tables are the suite's.
    virtual void fixKeyCounters(const std::function<bool(const QString& table)>& ownsTable) = 0;

    // A statement with values bound to its "?" places; returns the rows changed.
    virtual int64_t exec(const QString& sql, const Binds& binds = {}) = 0;
    // A write that is worth doing only when it costs no wait (the session
    // mark of a logon, a password hash brought up to date): false, with
    // nothing written, when another client holds the database's write lock
    // just now. Other failures throw as exec does. The default runs exec.
    virtual bool execIfFree(const QString& sql, const Binds& binds = {});
    virtual ResultSet query(const QString& sql, const Binds& binds = {}) = 0;
    // The rows of a query handed to the visitor one by one as they are read,
    // without building a result set (large reads of record caches), each
    // value already as Dialect::fromStorage gives it for the type of its
    // column (types: one per result column). The visitor may take the values
    // (move them, or the whole row); the row is made whole again before the
    // next one. The default runs query().
    using RowVisitor = std::function<void(std::vector<Variant>& row)>;
    virtual void forEachRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                            const RowVisitor& visit);
    // The rows of a query read a slice at a time (RowStream), so that a long
    // read can go on between the frames of the screen while other
    // statements run. The default reads them all at once.
    virtual std::unique_ptr<RowStream> stream(const QString& sql, const Binds& binds,
                                              const std::vector<ColumnType>& types);
    using StoredRowVisitor = std::function<void(const StoredRow& row)>;
    // The rows of a query as forEachRow reads them, handed over before any
    // value is built. The default runs forEachRow.
    virtual void forEachStoredRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                                  const StoredRowVisitor& visit);
    virtual int64_t lastInsertId() = 0;
    // The mark of the changes seen so far (ChangeMark), cheap to ask;
    // nullopt where the database does not tell it.
    virtual std::optional<ChangeMark> changeMark() { return std::nullopt; }
    // An INSERT of one row that answers the key the database gave it
    // (quotedKey: the key column). The default runs exec and lastInsertId.
    virtual int64_t insertReturningId(const QString& sql, const Binds& binds, const QString& quotedKey);

    // Transactions: begin/commit/rollback of the outermost level, savepoints
    // for the levels inside it.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void savepoint(const QString& name) = 0;
    virtual void release(const QString& name) = 0;
    virtual void rollbackTo(const QString& name) = 0;
    // The suite's own work writes from here (on) or no longer (off), so the
    // closed periods' triggers let it pass (SystemWork, session.h): SQLite
    // counts it on the connection; a database server marks the transaction.
    virtual void markSystemWork(bool on) = 0;

    // The structure as the database has it.
    virtual QStringList tableNames() = 0;
    virtual QStringList viewNames() = 0;
    struct ColumnInfo {
        QString name;
        QString declaredType;
        bool notNull = false;
        bool primaryKey = false;
    };
    // The columns of each table or view named, in the order named (none for
    // a name the database lacks): one read where the backend can, so work
    // that visits every table asks once, not once a table.
    virtual std::vector<std::vector<ColumnInfo>> columnsOf(const QStringList& tables) = 0;
    std::vector<ColumnInfo> columns(const QString& table) { return columnsOf(QStringList{table}).front(); }
    // A name of the structure as it is now that changes whenever it changes
    // (tables, views, columns), cheap to ask: what was read of one such
    // version is kept (structure_reads.h). Empty where there is none.
    virtual QString structureStamp() { return QString(); }

    // The index names of each table named, in the order named; one read
    // where the backend can.
    virtual std::vector<QStringList> indexNamesOf(const QStringList& tables) = 0;
    QStringList indexNames(const QString& table) { return indexNamesOf(QStringList{table}).front(); }
    // Housekeeping for the repair: compact, statistics, integrity check (the
    // problems found, empty when sound).
    virtual void compact() = 0;
    virtual void analyze() = 0;
    virtual QStringList integrityCheck() = 0;
    // The native handle of the database (sqlite3*), for the translator's
    // extensions; nullptr where there is none.
    virtual void* nativeHandle() = 0;
};

// The rows of a query handed over a slice at a time (Backend::stream), each
// as forEachRow hands it over. While a stream is open its backend runs other
// statements; one that writes (and on a database that runs one statement
// at a time, any other) ends it first: the rows still to come are read then
// if they may be (reads), and the stream is Lost if its rows may not hold
// what the write changed.
class RowStream {
public:
    enum class State : uint8_t {
        More,   // rows are still to come (perhaps none arrived yet)
        Done,   // every row was handed over
        Lost,   // ended by a write of its backend: read the rows again
    };
    virtual ~RowStream();
    // Hands at most `rows` further rows to the visitor. With wait, rows that
    // have not arrived yet are waited for; without, More may come with none.
    virtual State read(int rows, const Backend::RowVisitor& visit, bool wait = false) = 0;
};

// A stream of rows already read: the values of each row in turn, in one block.
class ReadRows final : public RowStream {
public:
    explicit ReadRows(std::size_t columns) : m_columns(columns) {}
    std::vector<Variant>& values() { return m_values; }   // row after row, `columns` each
    State read(int rows, const Backend::RowVisitor& visit, bool wait = false) override;

private:
    std::size_t m_columns;
    std::size_t m_next = 0;
    std::vector<Variant> m_values;
    std::vector<Variant> m_row;
};

}  // namespace qel::ds
