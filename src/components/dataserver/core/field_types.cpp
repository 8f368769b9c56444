/*
 * Translates field-type codes to and from definition-file texts and supplies the editors' choice
 * list, all from one constant table. Searches go through the table in order and hand back pointers
 * or views into it, which stay valid for the program's life. A code written to a file and read
 * back comes out as its group's code, so its exact type may change: 6 is written as "dbFloat" and
 * read as 7.
 */
#include "components/dataserver/core/field_types.h"

#include <algorithm>
#include <array>

namespace qel::ds {

namespace {

// Group 7 stands for every floating-point code, 4 for every whole number
// wider than a byte, 10 for texts, 8 for dates and times; a byte is shown as
// a Boolean, as the editors always did. The text ids are the administration
// program's type names (Boolean 447 ... Text 452, Integer 453).
constexpr std::array<FieldTypeCode, 21> kCodes{{
    {1, ColumnType::Boolean, "dbBoolean", 1, 447, true},
    {2, ColumnType::Byte, "dbByte", 1, 0},
    {3, ColumnType::Integer, "dbInteger", 4, 0, true},
    {4, ColumnType::Long, "dbLong", 4, 453},
    {5, ColumnType::Currency, "dbCurrency", 5, 448, true},
    {6, ColumnType::Single, "dbSingle", 7, 0},
    {7, ColumnType::Double, "dbDouble", 7, 450},
    {8, ColumnType::Date, "dbDate", 8, 449, true},
    {9, ColumnType::Binary, "dbBinary", 0, 0},
    {10, ColumnType::Text, "dbText", 10, 452, true},
    {11, ColumnType::Binary, "dbLongBinary", 0, 0},
    {12, ColumnType::Memo, "dbMemo", 12, 451, true},
    {15, ColumnType::Text, "dbGUID", 0, 0},
    {16, ColumnType::BigInt, "dbBigInt", 4, 0},
    {17, ColumnType::Binary, "dbVarBinary", 0, 0},
    {18, ColumnType::Text, "dbChar", 10, 0},
    {19, ColumnType::Double, "dbNumeric", 7, 0},
    {20, ColumnType::Double, "dbDecimal", 7, 0},
    {21, ColumnType::Double, "dbFloat", 7, 0, true},
    {22, ColumnType::Date, "dbTime", 8, 0},
    {23, ColumnType::Date, "dbTimeStamp", 0, 0},
}};

// These are group codes; each has a row in the table marked fileGroup, so each can be written by
// name.
constexpr std::array<int, 7> kEditorOrder{10, 12, 5, 4, 7, 1, 8};

}  // namespace

std::span<const FieldTypeCode> fieldTypeCodes()
{
    return kCodes;
}

const FieldTypeCode* fieldTypeOf(int code)
{
    auto it = std::find_if(kCodes.begin(), kCodes.end(), [code](const FieldTypeCode& c) { return c.code == code; });
    return it == kCodes.end() ? nullptr : &*it;
}

// Finds the exact row of any name: "dbInteger" gives the row of code 3, where
// fieldTypeFromFileText gives its group, 4.
const FieldTypeCode* fieldTypeNamed(const QString& fileName)
{
    auto it = std::find_if(kCodes.begin(), kCodes.end(), [&](const FieldTypeCode& c) {
        return fileName.compare(QLatin1String(c.fileName), Qt::CaseInsensitive) == 0;
    });
    return it == kCodes.end() ? nullptr : &*it;
}

QString fieldTypeFileText(int code)
{
    // A code without a row, or with group 0, has no group name and is written as its number: 15
    // becomes "15".
    if (const FieldTypeCode* row = fieldTypeOf(code); row && row->group != 0) {
        for (const FieldTypeCode& c : kCodes)
            if (c.group == row->group && c.fileGroup)
                return QLatin1String(c.fileName);
    }
    return QString::number(code);
}

int fieldTypeFromFileText(const QString& text)
{
    // Only group names count here; "dbDouble" is no group name and no number either, so it ends as
    // 10, as does an empty text.
    for (const FieldTypeCode& c : kCodes)
        if (c.fileGroup && text.compare(QLatin1String(c.fileName), Qt::CaseInsensitive) == 0)
            return c.group;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 10;
}

std::span<const int> editorTypeCodes()
{
    return kEditorOrder;
}

}  // namespace qel::ds
