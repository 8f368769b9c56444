// Text helpers of the global procedures: quoting for SQL and for the script
// language, LIKE patterns, case conversion, file and folder names, trace
// names and the program's version text, two tests on data values, and the
// escapes of the tab-separated data files.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

namespace qel::text {

// The text as a string literal of the script language: in double quotes,
// inner double quotes doubled.
QString QuoteString(const QString& text);

// The text as an SQL literal: apostrophes doubled, then (when `alsoDouble`
// is not empty) every occurrence of `alsoDouble`, found without regard to
// case, doubled as well; the result in apostrophes. O'Brien -> 'O''Brien'.
QString SQLQuote(const QString& text, const QString& alsoDouble = QString());

// Makes "[", "*", "?", "#", "%" and "_" literal characters of a LIKE pattern
// (the suite's SQL takes "%" and "_" as wildcards too).
QString EscapeLikePattern(const QString& text);

// `count` tabs, the text and CR LF.
QString IndentLine(const QString& text, int count);

// The first comma replaced by a point.
QString CommaToPoint(const QString& text);

// Conversion 3 (proper case): all in lower case, then the first character of
// each part between points in upper case (GRARTICLE.CODE -> Grarticle.Code).
// 1 upper case, 2 lower case; any other conversion leaves the value as it is.
// Empty, Null and values that are no text stay as they are. The locale is
// not used: case mapping follows Unicode.
Variant ConvertCase(const Variant& value, int conversion, int locale = 0);

// A text as an expression of the script language: the quoted lines joined
// with " & Chr(13) & Chr(10) & " line breaks; the expression's value is the
// text itself.
QString TextToBasicExpr(const QString& text);

// Replaces each of  " ? : * / \ < > | + blank [ ] = ; ,  by "_"; the
// argument is changed too and also returned.
QString CleanFileName(QString& fileName);

// The name of a document message number for traces ("MSG_REFRESH"), the
// number's digits when it has no name, "" for a text that is no number.
QString MessageName(const QString& messageNumber);

// UIGlobal.VersionText: "6.<minor>.<revision as 0000> (<build date dd.MM.yyyy>)",
// the numbers from the CMake project version.
QString VersionText();

// The folder of a path ("/" and "\" both separate): a trailing separator is
// dropped; a last part holding a point is a file name and is cut off
// together with its separator. A bare file name gives "".
QString FolderOfPath(const QString& path);

// Field types 3 to 7 and 19 to 21.
bool IsNumericFieldType(int fieldType);

// Whether two bookmarks name the same record: Empty, Null and "" are all
// "no bookmark"; byte arrays compare their first four bytes; anything else
// compares as text without regard to case. Failures answer false.
bool SameBookmark(const Variant& a, const Variant& b);

// The backslash escapes of the tab-separated data files (text tables, table
// data): "\t", "\n", "\r" and "\\". UnescapeTabs also reads a backslash
// before any character of literal as that character; ok turns false at any
// other escape and at a backslash that ends the field.
QString EscapeTabs(const QString& text);
QString UnescapeTabs(const QString& field, const QString& literal = QString(), bool* ok = nullptr);

}  // namespace qel::text
