// The form designer's property table (data/design/property-table.tsv, compiled
// in): which properties a property group has, in which order, under which
// caption and with which editor, and the conversion between a stored value
// and the text a row shows.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::design {

// Editor kinds of the table.
namespace editkind {
constexpr int Text = 0;
constexpr int DataPath = 1;
constexpr int FieldType = 2;
constexpr int Script = 3;
constexpr int YesNo = 4;
constexpr int GivenList = 5;
constexpr int LinkInfo = 7;
}  // namespace editkind

// The item field types ("Type") the browser treats apart.
namespace itemtype {
constexpr int32_t Expression = 3;
constexpr int32_t Link = 4;
constexpr int32_t CsvList = 5;
constexpr int32_t LinkCombo = 6;
constexpr int32_t MultiLink = 14;
constexpr int32_t NNLink = 20;
}  // namespace itemtype

struct PropEntry {
    QString key;
    int labelId = 0;          // 0: the label is `literal`
    bool upperFirst = false;  // the text's first letter upper-cased
    QString literal;
    int kind = editkind::Text;
    int32_t groups = 0;
    // The list of a list kind: text ids and the values they stand for.
    std::vector<int> listIds;
    std::vector<Variant> listValues;

    bool hasList() const { return !listIds.empty(); }
    // The caption in the user's language.
    QString label() const;
    // The list's texts in the user's language.
    QStringList listTexts() const;
    // PI_Text: the text a stored value shows as; with a list the text of the
    // first value equal to it as text (any case), "" when none.
    QString textOf(const Variant& value) const;
    // PI_Value: the value a text stands for; with a list the value of the
    // first text equal to it (any case), the number 0 when none.
    Variant valueOf(const QString& text) const;
};

class PropTable {
public:
    // The table of the program (read once from the resource).
    static const PropTable& builtIn();
    // Reads a table from its text; rows that do not read are skipped.
    static PropTable parse(const QString& text);

    // Init_PI: the entries of a group in the table's order.
    std::vector<PropEntry> rowsFor(int32_t group) const;
    const std::vector<PropEntry>& entries() const { return m_entries; }

private:
    std::vector<PropEntry> m_entries;
};

}  // namespace qel::design
