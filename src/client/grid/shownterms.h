// Order and find by what a list shows of a text kept in every language
// beside it (a form's Name with Name_ENG, Name_LAT and Name_FIN): the grid
// shows the user's language by captions::captionColumns' rule, and a term
// over those columns by the same rule lets a click on the column's header,
// the order dialog and the find go by the text the user reads rather than
// by the stored one. The column names in a term are the rows' own, checked
// to be plain names. Order texts are taken apart here at the commas outside
// parentheses and quotes, since such a term holds commas of its own.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::ds {
class QELObjCache;
}
namespace qel::layout {
class CellInfo;
}

namespace qel::grid {

// Whether a column over a text kept in every language shows, orders and
// finds by the user's language: not when it shows its value translated (an
// identifier or list cell), nor when the cell is marked translated (it then
// follows the database's field-translation option alone).
bool showsUserLanguage(const layout::CellInfo& cell);

// The other languages' columns the rows keep beside a plain field, spelled
// as the rows spell them; empty for any other field (a path, an expression,
// a field kept in one language).
QStringList languageColumns(const ds::QELObjCache& rows, const QString& field);

// The value the user reads of such a field in the language, as a term of an
// order or a condition (the first of captionColumns that holds a text,
// trimmed); the field itself for any other field.
QString shownTerm(const ds::QELObjCache& rows, const QString& field, int language);

// The term an order of the rows takes for the field in the user's language:
// shownTerm, but the field itself for rows the client orders in memory
// (which order by fields only).
QString orderTerm(const ds::QELObjCache& rows, const QString& field);

// The parts of an order text between the commas outside parentheses and
// quotes, trimmed (an empty one where two commas meet); none for a blank
// text.
QStringList orderParts(const QString& order);

// A part of an order text apart: its term and whether it goes down (a
// trailing " DESC"; a trailing " ASC" is cut off too).
struct OrderPart {
    QString term;
    bool descending = false;
};
OrderPart splitOrderPart(const QString& part);

// An order text whose terms over fields kept in every language order by the
// text shown in the user's language (a field's name or its term in any
// language becomes the user language's term), and the same order with such
// terms back as the fields' names (as the order dialog shows them).
QString shownOrder(const ds::QELObjCache& rows, const QString& order);
QString storedOrder(const ds::QELObjCache& rows, const QString& order);

}  // namespace qel::grid
