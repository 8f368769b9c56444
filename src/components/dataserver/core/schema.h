// The one definition of the database structure: tables with their columns,
// keys, indexes and links, the object types that the catalogue offers over
// them, the stored queries and the upgrade steps. It is read from the data
// file data/schema/qel-schema.txt (compiled in as a resource); the dialects
// turn it into the DDL of SQLite and PostgreSQL. docs/architecture.md
// describes the file format.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace qel::ds {

enum class ColumnType : uint8_t {
    Id,         // the table's key: a 32-bit number that is never reused
    Boolean,
    Byte,
    Integer,    // 16-bit
    Long,       // 32-bit
    BigInt,     // 64-bit
    Single,
    Double,
    Currency,   // 4 exact decimals
    Date,       // date and time
    Text,       // up to size characters
    Memo,       // long text
    Binary,     // bytes
};

// The DAO type code a table descriptor reports for a column type (1 Boolean,
// 4 Long, 10 Text, ...), and the column type of a code.
int daoTypeCode(ColumnType type);
ColumnType columnTypeFromDao(int code);
QString columnTypeName(ColumnType type);

namespace colflag {
constexpr uint32_t Required = 1;     // NOT NULL
constexpr uint32_t Unique = 2;       // a unique index of its own
constexpr uint32_t Secret = 4;       // never read or written through the generic data paths
constexpr uint32_t ReadOnly = 8;     // written only by the server itself
constexpr uint32_t Shared = 16;      // a column of the shared part (idfrom), kept in step with it
}  // namespace colflag

struct Column {
    QString name;
    ColumnType type = ColumnType::Long;
    int size = 0;           // Text: characters
    uint32_t flags = 0;
    QString defaultValue;   // a literal in the schema's own notation: number, 'text', true/false
    QString references;     // table of a link column (a foreign key to its ID)
    bool has(uint32_t f) const { return (flags & f) != 0; }
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
    // Carried by every table that takes its IDs from this one too, as the
    // shared columns are (a document kind's list finds and orders its own
    // rows by them).
    bool shared = false;
};

// A one-to-many link: rows of another table that point to this one. Owned
// rows ("rows") go with their head when it is deleted; related rows
// ("related") stay.
struct RowsLink {
    QString name;       // the link field's name on the head record
    QString table;      // the rows table
    QString column;     // its column that holds the head's ID
    bool owned = true;
};

namespace tableflag {
constexpr uint32_t System = 1;         // a system table of the suite
constexpr uint32_t Document = 2;
constexpr uint32_t Register = 4;
constexpr uint32_t Report = 8;
constexpr uint32_t Administer = 16;    // listed for rights administration ("CanAdminister")
constexpr uint32_t AdminWrite = 32;    // only administrators write it
constexpr uint32_t Query = 64;         // a stored query (view)
constexpr uint32_t Work = 128;         // the server's own bookkeeping, never offered as a type
constexpr uint32_t DesignWrite = 256;  // written by administrators and users with the privilege Screen design
constexpr uint32_t ReportWrite = 512;  // written by administrators and users with the privilege Report design
}  // namespace tableflag

struct Table {
    QString name;
    QString key;                    // the key column (ID in every table but a few balance tables)
    uint32_t flags = 0;
    QString idFrom;                 // documents: the table whose ID space the rows share (GDocument)
    QString rightsOf;               // rows of another table: the rights of that table apply
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::vector<RowsLink> rows;
    QHash<QString, int> columnIndex;   // case-folded name -> position

    bool has(uint32_t f) const { return (flags & f) != 0; }
    const Column* column(const QString& name) const;
    int columnPosition(const QString& name) const;
};

// A server function of an object type, as the functions menu reads it.
struct FunctionInfo {
    QString name;
    int showInMenu = 0;     // 1 document windows, 2 list windows
    bool useNotify = false;
    bool useFilter = false;
    bool modifyCurrent = false;
    int functionType = 0;   // 1 a report function
};

// An object type of the catalogue: a table, or a part of one (the rows of a
// table that meet a condition, such as the bank vouchers among the vouchers).
struct ObjectType {
    QString name;
    QString table;          // the base table
    QString where;          // condition over the base table, in the suite's SQL ("" for all rows)
    uint32_t flags = 0;     // tableflag bits
    std::vector<FunctionInfo> functions;
    bool has(uint32_t f) const { return (flags & f) != 0; }
};

struct View {
    QString name;
    QString sql;            // SELECT text in the suite's SQL, run through the translator
    uint32_t flags = 0;
};

// Statements that bring a database from version - 1 to version, run before
// the structure comparison adds what is missing.
struct UpgradeStep {
    int version = 0;
    QStringList statements;
};

class Schema {
public:
    // Parses the schema text; throws Error SchemaDefinition with the line.
    static std::shared_ptr<const Schema> parse(const QString& text);
    // The schema compiled into the program (parsed once).
    static std::shared_ptr<const Schema> builtIn();

    int version() const { return m_version; }
    const std::vector<Table>& tables() const { return m_tables; }
    const std::vector<ObjectType>& types() const { return m_types; }
    const std::vector<View>& views() const { return m_views; }
    const std::vector<UpgradeStep>& upgrades() const { return m_upgrades; }

    const Table* table(const QString& name) const;
    const ObjectType* type(const QString& name) const;
    const View* view(const QString& name) const;

    // A copy with link columns added to its tables (columns of the database
    // that the schema does not name, such as an administrator's link fields):
    // each refers to its target as a schema column with "ref T" does.
    struct AddedLink {
        QString table, column, target;
    };
    std::shared_ptr<const Schema> withLinks(const std::vector<AddedLink>& links) const;

private:
    friend class SchemaReader;   // fills a schema from its text (schema.cpp)

    int m_version = 0;
    std::vector<Table> m_tables;
    std::vector<ObjectType> m_types;
    std::vector<View> m_views;
    std::vector<UpgradeStep> m_upgrades;
    QHash<QString, int> m_tableIndex;
    QHash<QString, int> m_typeIndex;
    QHash<QString, int> m_viewIndex;
};

using SchemaPtr = std::shared_ptr<const Schema>;

}  // namespace qel::ds
