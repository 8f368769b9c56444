// What the engine knows of the object types a report reads: their columns,
// the links that name one row of another type (references) and the links to
// the rows that belong to a row (rows links). The database source answers it
// from the data server; tests give fixed types.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::report {

struct TypeLink {
    QString name;     // the link's name as the type spells it ("Partner", "SDInvoiceRow")
    QString type;     // the linked object type
    QString column;   // reference: this type's column holding the linked ID;
                      // rows: the rows type's column holding this row's ID
};

struct TypeInfo {
    QString name;          // the object type as the server spells it
    QStringList columns;   // as the server spells them
    QList<TypeLink> references;
    QList<TypeLink> rows;
    QString table;         // the table the type's rows are in ("" the type's name)
    QString where;         // the condition of the type's rows in that table ("" all)

    QString tableName() const { return table.isEmpty() ? name : table; }

    // The column, reference or rows link of a name (case ignored); empty or null when none.
    QString column(const QString& name) const;
    const TypeLink* reference(const QString& name) const;
    const TypeLink* rowsLink(const QString& name) const;
};

class TypeCatalog {
public:
    virtual ~TypeCatalog();
    // The type of a name; throws err::NoSuchField naming it when there is none.
    virtual const TypeInfo& type(const QString& name) const = 0;
};

// A catalogue of types given by the caller (tests, fixed sources).
class FixedCatalog : public TypeCatalog {
public:
    void add(TypeInfo info);
    const TypeInfo& type(const QString& name) const override;

private:
    QHash<QString, TypeInfo> m_types;   // folded name -> type
};

}  // namespace qel::report
