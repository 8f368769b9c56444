// The conditions of a find: the text the user typed made fit for the
// field searched (a number read in the user's locale), the condition that
// a field equals or matches a value (FilterBySel, which the find runner
// also finds with, so that the filter made from a find holds the record
// found), and the run-time filter with a new condition added.
//
// Every value in a condition is a quoted literal (apostrophes doubled) with
// its LIKE wildcards taken literally; numbers and dates are read first and
// written as numbers and date literals. A text that does not fit the field
// (no number in a number field, no date in a date field) makes no
// condition but says why, in the user's language.
#pragma once

#include "client/document/cellvalue.h"
#include "client/search/findfields.h"

#include <QtCore/QLocale>
#include <QtCore/QString>

#include <functional>
#include <vector>

namespace qel::search {

// Field types whose values are numbers (whole numbers, currency, floating
// point and decimals).
bool isNumberType(int fieldType);

// The find text as the runner takes it (the find dialog's FindTxt): for a
// number field the number read in the user's locale ("1.234,5" in a
// locale with a decimal comma) and written plainly ("1234.5"); any other
// text as typed. misfit says that a number field got no number.
struct FindText {
    QString text;
    cellvalue::Misfit misfit = cellvalue::Misfit::None;
};
FindText findTextFor(int fieldType, const QString& typed, const QLocale& locale = QLocale());

struct FilterBySelInput {
    QString field;        // a field, a dotted path through links, or an aggregate ("SUM(...)")
    int fieldType = 0;    // the type of a field without "."
    QString value;        // the value; numbers in the plain form of findTextFor
    QString prefix;       // a table alias written before the field ("" none)
    int match = 3;        // findmatch::
    // The type of the field at the end of a dotted path (0: unknown).
    std::function<int(const QString& path)> linkedType;
    // The links of a dotted path (findfields.h). Given, a path becomes
    // sub-queries over the linked tables, which a filter of the rows takes;
    // not given, the path is written as it is, which a find takes.
    std::function<std::vector<LinkHop>(const QString& path)> linkHops;
};

struct FilterBySelResult {
    QString condition;    // "" when none
    QString value;        // the value as the condition holds it (a number's plain text)
    QString error;        // why the value does not fit the field
    bool refused = false;
};

// The condition, in parentheses, that the field equals the value (whole
// field) or holds it (start, any part); an empty value asks for an empty
// field. A field name beginning with "@" or "{" gives none.
FilterBySelResult filterBySel(const FilterBySelInput& in);

// The run-time filter with a condition added: the condition alone when
// there is no filter, else both joined with AND, each in parentheses unless
// it is one EXCL term of the data server (found by the SQL parser: "EXCL
// X", where parentheses change nothing; a filter that does not parse is
// parenthesised).
QString addToRunTimeFilter(const QString& runTimeFilter, const QString& condition);

}  // namespace qel::search
