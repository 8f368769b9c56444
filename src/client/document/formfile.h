// Form-definition files (".qfm"): one row of the forms table as a module of
// Basic text. Importing a file runs it: its function ExportForm finds or adds
// the row through the object FormsOB (by form index, else by DXCode), writes
// every column and saves the row; four text functions give the long text
// columns back line by line. Row IDs never travel: a reference to another
// form (IDFirst, the links inside the layout) is written as that form's form
// index and turned back into the local ID when the text runs.
//
// The file's caption (Name) and object type (QelID) travel in the file name:
// "caption~index~type.qfm" (`fileNameFor`, `analyseFileName`).
//
// The writer here is plain: it reads the row through `FormRow` and gives the
// whole text (every line ended by CR LF; the caller stores it as UTF-8).
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace qel::formfile {

// How the four text functions carry their lines: the line list (a
// StringArray filled line by line; the default) or the older array form
// (one array element per line).
enum class Style { LineList, Array };

// The row being written.
struct FormRow {
    // A column of the row; nullopt when the forms table has no such column
    // (its line is still written, with an empty value).
    std::function<std::optional<Variant>(const QString& column)> field;
    // The form index (QELIndex) of the form with this ID; nullopt when no
    // such form is known (a reference to it is written as "Unknown form").
    std::function<std::optional<QString>(int32_t id)> indexOfForm;
};

// The file's text. A layout reference whose value is not a whole number
// raises error 13 (type mismatch); so does a numeric column holding text.
QString formFileText(const FormRow& row, Style style);

// A text as a Basic string expression: a string literal with its double
// quotes doubled; CR, LF and other control characters but TAB are joined in
// as Chr(n), so the expression fits on one line and gives the text back.
QString basicText(const QString& text);

// The lines a text is written as: cut at every CR LF; a text ending with
// CR LF has an empty last line, so joining the lines with CR LF gives the
// text back exactly.
QStringList textLines(const QString& text);
// The lines of the array form: the same cut, but a text ending with CR LF
// has no empty last line (the array form's reader ends every line with
// CR LF).
QStringList arrayLines(const QString& text);

// A part of an exported file name made safe: "~" (the separator of the
// name's parts), "/", "\", ":" and control characters become "_".
QString cleanNamePart(const QString& part);
// The file name a form is exported under: caption~index~type.qfm, each part
// cleaned; the index is the form index, else DXCode.
QString fileNameFor(const QString& caption, const QString& index, const QString& objectType);

// The parts of a file name as the importer reads them (without regard to
// case): the form index is the text between the first two "~" (or, without
// "~", between "(" and the next ")"); the object type what follows up to
// ".qfm". Empty parts when the name has no such separators.
struct NameParts {
    QString formIndex;
    QString objectType;
};
NameParts analyseFileName(const QString& fileName);
// The last part of a path ("/" and "\" both separate; one trailing separator
// is dropped first).
QString lastPathPart(const QString& path);

}  // namespace qel::formfile
