// The captions of a list's or document sheet's layout as a table with a
// column per caption language, for translating them outside the designer:
// export to the table, import back into the layout, and the table as a
// tab-separated UTF-8 file any spreadsheet edits.
//
// A row has 11 texts:
//   0 section: "Loend" (list columns), "Päis" (header labels), "Read" (row-sheet columns)
//   1 the form's object type ("Loend", "Päis") or the row sheet's name ("Read")
//   2 the cell's key: its place in its array ("3" for a list or row-sheet
//     column, "2,1" for a header cell's row and column)
//   3 the cell's field (Expr); empty for a header label
//   4 base text, 5 Estonian (empty when equal to 4), 6 English (empty when
//     equal to 4), 7 Russian, 8 Latvian, 9 Finnish (each empty when equal to
//     the English text shown), 10 the running row number from 1.
//   A language the cell has no text of is empty; on import an empty column
//   leaves that language as it is.
// Comparisons ignore letter case. Cells whose caption (a header label's
// trimmed text) begins with "[" are left out. Multi-sheet layouts (MDInfo)
// are neither exported nor imported.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::layout {

class LayoutObject;

constexpr int CaptionColumns = 11;
using CaptionTable = std::vector<QStringList>;

// The table of a DSInfo's captions; empty for any other object.
CaptionTable exportLayoutStrings(const LayoutObject& layout, const QString& objectType);

// Why an import was refused.
struct CaptionMismatch {
    enum Reason {
        None,
        NotSheetLayout,  // the object is not a DSInfo
        BadRow,          // the row has not 11 texts
        Differs,         // section, form or sheet, key or field differ from the layout's cell
        MissingRow,      // the table ends before the layout's cells do
        ExtraRow,        // the table has rows the layout has no cell for
    };
    Reason reason = None;
    int row = 0;          // the first row that does not match, from 1
    QString expected;     // "Loend / GRArticle / 3 / Name": what the layout has there
    QString found;        // the same four texts of the table's row
    bool ok() const { return reason == None; }
};

// Writes the table's captions into the layout of a form of `objectType`. The whole table is checked
// first: a table that does not match the layout cell for cell (same order,
// sections, keys and fields, as many rows) changes nothing and names the
// first row that differs. Empty language columns leave that language as it is.
CaptionMismatch importLayoutStrings(LayoutObject& layout, const QString& objectType, const CaptionTable& table);

// Takes the language columns (4 to 9) of `edited` into `target` when both
// describe the same cells in the same order; otherwise changes nothing and
// names the first row that differs.
CaptionMismatch mergeLanguageColumns(CaptionTable& target, const CaptionTable& edited);

// The file: UTF-8 with a byte-order mark, a header row of English column
// names, one line per row ending in CR LF, cells separated by TAB; a cell
// holding a TAB, a line break, a quote or leading or trailing blanks is
// quoted ("a""b").
QByteArray captionTableFile(const CaptionTable& table);
// Reads such a file (with or without the mark, any line ending); false with
// the line number in *errorLine when a row has not 11 cells or a quote is
// not closed.
bool readCaptionTableFile(const QByteArray& data, CaptionTable* table, int* errorLine);

}  // namespace qel::layout
