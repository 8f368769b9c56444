// The condition and the statement of the advanced search (AdvSearchQuery):
// up to three criterion rows (field, how it matches, the typed text) joined
// by "and"/"or", an optional group of the register, an optional caller's
// filter and a maximum number of rows. Built without the window, so each
// form is tested on its own.
//
// What the statement is made of is never the typed text itself: names are
// fields or link paths the structure of the searched type knows (the
// resolver answers them), spelt as the structure spells them; typed text
// goes in as quoted literals with its LIKE wildcards taken literally;
// numbers and dates must be numbers and dates (a message otherwise); the
// group and the row limit are whole numbers written by the program.
#pragma once

#include "components/dataserver/cache/record_cache.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qel::search {

// A field of the searched type as a statement reaches it: a column of the
// type, or a path through reference links ending at a column of the last
// linked type ("GRUnit.Code": the row's IDGRUnit names a GRUnit row).
struct AdvField {
    struct Link {
        QString keyColumn;   // the column of the table before that holds the linked row's ID
        QString table;       // the linked table
    };
    QString name;            // as listed
    QString column;          // the column reached, as the structure spells it
    int dataType = 0;        // its data type (datatype::)
    std::vector<Link> links; // empty for a column of the type itself
    bool isPath() const { return !links.empty(); }
};

// The field a name means in the searched type; nullopt when it is neither a
// column nor a path through reference links to a column.
using AdvFieldResolver = std::function<std::optional<AdvField>(const QString& name)>;

// The resolver over the structure of an object type: unopened record caches
// of the type and of the types its links lead to answer it (no rows read).
AdvFieldResolver structureResolver(const ds::CachePtr& anyOfServer, const QString& objectType);

// How a criterion row's text is compared.
enum class AdvMatch { None, Begins, Contains, Equal, Like };
// How a criterion row joins the rows before it; a blank connector drops the row.
enum class AdvJoin { Blank, And, Or };

struct AdvCriterion {
    AdvJoin join = AdvJoin::Blank;   // not read for the first row
    QString field;
    AdvMatch match = AdvMatch::None;
    QString text;
};

struct AdvSearch {
    QString objectType;              // the searched type (its table)
    QStringList fields;              // the fields offered and shown (FieldsList)
    QString orderField;              // the first field: the order of the hits
    std::vector<AdvCriterion> rows;  // the first row, then rows 2 and 3
    bool detailed = false;           // rows 2 and 3 and the group count only in detailed mode
    int32_t group = 0;               // the group's ID; 0: no group
    QString callerFilter;            // the caller's base condition; "": none
    int top = 0;                     // the most rows; 0: no limit
};

// The condition of the rows (empty when the first row has no text or field).
struct AdvCondition {
    QString text;
    bool groupJoin = false;          // written for the statement that joins the group's relation table
    QString error;                   // why the search cannot be made (a message for the user)
    int errorRow = -1;               // the criterion row at fault, -1: none or the field list
    bool ok() const { return error.isEmpty(); }
};

// The statement of a search without a caller's filter.
struct AdvStatement {
    QString sql;
    QString error;
    int errorRow = -1;
    bool ok() const { return error.isEmpty(); }
};

class AdvSearchQuery {
public:
    static constexpr int MaxRows = 100000;

    AdvSearchQuery(AdvSearch search, AdvFieldResolver resolve);

    // The condition of the criterion rows, the group part included; the
    // joined form (aliases A and R) when there is a group and no caller's filter.
    AdvCondition condition() const;
    // The whole statement: the listed fields and ID of the rows that meet the
    // condition, ordered by the first field, at most `top` rows.
    AdvStatement statement() const;
    // The filter of the whole table under a caller's filter: both conditions.
    QString filter(const AdvCondition& condition) const;

    // The field of the rows a listed field is read from: a column by its
    // name, a path by the name the statement gives it; the path itself where
    // the rows are the type's own (under a caller's filter).
    QString resultField(const QString& listed, bool fromStatement) const;

    // The records-max text: 0 for an empty text (no limit), the number for
    // a whole number from 1 to MaxRows, nullopt for anything else.
    static std::optional<int> parseTop(const QString& text);

private:
    bool joined() const;
    // A term of the condition: the field's piece for the row's match, or the error.
    bool term(const AdvCriterion& row, const QString& qualifier, QString* out, QString* error) const;
    QString valueOf(const AdvField& field, const QString& qualifier) const;

    AdvSearch m_search;
    AdvFieldResolver m_resolve;
};

}  // namespace qel::search
