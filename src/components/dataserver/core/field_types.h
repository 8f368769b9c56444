// The field-type codes of table descriptors in one table: the code, the
// column type a column of that code is made as, the name definition files
// give it ("dbText"), the code the user-field editors show and write for it
// (its group; 0 for a type they do not offer) and the administration text of
// that group's type name. Codes not in the table are none of ours.
#pragma once

#include "components/dataserver/core/schema.h"

#include <QtCore/QString>

#include <span>

namespace qel::ds {

struct FieldTypeCode {
    int code = 0;
    ColumnType type = ColumnType::Memo;
    const char* fileName = "";
    int group = 0;    // the editors' code for it; 0: "database specific"
    int textId = 0;   // the type text of the group (on the group's own row)
    bool fileGroup = false; // its file name names its whole group in definition files
};

// Every code, by code.
std::span<const FieldTypeCode> fieldTypeCodes();
// The row of a code; nullptr when none.
const FieldTypeCode* fieldTypeOf(int code);
// The row of a definition file's name ("dbText"), without regard to case;
// nullptr when none.
const FieldTypeCode* fieldTypeNamed(const QString& fileName);
// The type text of a code in a definition file: the file name of its
// group ("dbFloat" for every floating-point code), else the code's number.
QString fieldTypeFileText(int code);
// The code a column of a definition file's type text is made with: the
// group of a group name ("dbFloat" is 7), the number itself, else Text.
int fieldTypeFromFileText(const QString& text);
// The codes the editors offer, in the order of their choice list: Text,
// Memo, Currency, Integer (4), Float (7), Boolean, Date.
std::span<const int> editorTypeCodes();
// Whether a column of the code is made with a length (Text).
inline bool fieldTypeHasSize(int code) { return code == 10 || code == 18; }
// The longest text a user field holds, and the length a size of 0 or over it stands for.
constexpr int kUserTextMax = 127;

}  // namespace qel::ds
