/*
 * Converts field definitions between table descriptors, the tables of a definition file and the
 * entries of a selection list. fileTable takes the listed columns out of a descriptor, and
 * appendFileFields adds a file's fields to one and collects the option rows that go with them.
 * selectionEntries and chosenTables are a pair: the first makes the entries, the second picks from
 * the tables what is still selected in them. Results go back to the caller; nothing is stored
 * here.
 */
#include "admin/tables/field_transfer.h"

#include "components/dataserver/core/user_columns.h"
#include "components/dataserver/core/field_types.h"

#include <algorithm>

namespace qel::admin::tables {

namespace {

bool plainName(const QString& name)
{
    // The ranges are spelled out because QChar's own letter and digit tests would let in
    // characters outside ASCII.
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
               || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

}  // namespace

FileTable fileTable(const ufd::TableDescriptor& d, bool documentTable, const OptionReader& read)
{
    FileTable t{d.table, {}};
    for (const ufd::FieldDescriptor& f : d.fields) {
        if (!listable(f))
            continue;
        FileField out;
        out.name = f.name;
        out.typeCode = f.typeCode;
        out.size = f.size;
        // Only kind 1 is carried over; a column with another kind of index goes out as not
        // indexed.
        out.index = f.indexKind == 1;
        out.newByOld = f.newByOld;
        if (ufd::isLinkColumn(f.name))
            out.link = linkTarget(d.table, f.name, documentTable, read);
        else
            out.caption = fieldCaption(d.table, f.name, read);
        t.fields.push_back(std::move(out));
    }
    return t;
}

bool appendFileFields(const FileTable& t, ufd::TableDescriptor& d, bool documentTable,
                      std::vector<ufd::OptionChange>& options)
{
    bool appended = false;
    for (const FileField& f : t.fields) {
        // Fields the table already has are left as they are, so the file never changes an existing
        // column.
        if (!plainName(f.name) || d.exists(f.name))
            continue;
        ufd::FieldDescriptor& added = d.append(f.name);
        added.typeCode = f.typeCode;
        // A type with a size gets the longest length for 0, a negative or a too large value; a
        // type without one gets 0 whatever the file says.
        added.size = ds::fieldTypeHasSize(f.typeCode)
                         ? (f.size <= 0 || f.size > ds::kUserTextMax ? ds::kUserTextMax : f.size)
                         : 0;
        added.indexKind = f.index ? 1 : 0;
        added.newByOld = f.newByOld;
        appended = true;
        const bool user = ds::usercolumns::isFieldColumn(f.name);
        // Such a column is added all the same, but has no caption or link to store.
        if (!user && !ufd::isLinkColumn(f.name))
            continue;
        ufd::OptionChange o;
        o.category = user ? QStringLiteral("UserFields") : QStringLiteral("UserLinks");
        o.name = ufd::optionName(d.table, f.name, !user, documentTable);
        // A user field without a caption shows its name after the prefix.
        o.value = user ? (f.caption.isEmpty() ? ds::usercolumns::shortName(f.name) : f.caption) : f.link.trimmed();
        o.newByOld = f.newByOld;
        options.push_back(std::move(o));
    }
    return appended;
}

std::vector<SelectionEntry> selectionEntries(const FileTable& t, const DisplayName& display)
{
    const QString shown = display(t.name);
    std::vector<SelectionEntry> out;
    // With the table Persons shown as People, the line reads "PEOPLE (Persons)" and that of its
    // field U_Color, captioned Color, "Color (People.U_Color)", indented. The index stays -1 until
    // a list gives the entry a row.
    out.push_back({true, t.name, t.name, shown.toUpper() + QStringLiteral(" (") + t.name + QLatin1Char(')'), true, -1});
    for (const FileField& f : t.fields) {
        QString description = f.link.trimmed().isEmpty() ? f.caption : QStringLiteral("->") + display(f.link.trimmed());
        if (description.isEmpty())
            description = f.name;
        out.push_back({false, t.name, f.name,
                       QStringLiteral("    ") + description + QStringLiteral(" (") + shown + QLatin1Char('.') + f.name
                           + QLatin1Char(')'),
                       true, -1});
    }
    return out;
}

// Relies on the order of the entries: a table's entry sets the source and the choice that apply to
// the field entries after it. With tableSelected a marked field counts only if its table is marked
// too; with keepEmpty a marked table stays even without fields.
std::vector<FileTable> chosenTables(const std::vector<SelectionEntry>& entries, const std::vector<FileTable>& tables,
                                    bool tableSelected, bool keepEmpty)
{
    std::vector<FileTable> out;
    const FileTable* source = nullptr;
    bool tableChosen = false;
    for (const SelectionEntry& e : entries) {
        if (e.table) {
            source = nullptr;
            for (const FileTable& t : tables)
                if (t.name.compare(e.group, Qt::CaseInsensitive) == 0)
                    source = &t;
            tableChosen = e.selected;
            // Without keepEmpty a table is opened whether marked or not, since a marked field may
            // still follow; those left empty are removed at the end.
            if (source && (keepEmpty ? tableChosen : true))
                out.push_back({source->name, {}});
            continue;
        }
        // With keepEmpty an unmarked table is not opened, and the last one in out is then an
        // earlier table. Comparing the names keeps the fields from landing there.
        if (!source || !e.selected || (tableSelected && !tableChosen)
            || e.group.compare(source->name, Qt::CaseInsensitive) != 0 || out.empty()
            || out.back().name != source->name)
            continue;
        for (const FileField& f : source->fields)
            if (f.name.compare(e.field, Qt::CaseInsensitive) == 0)
                out.back().fields.push_back(f);
    }
    if (!keepEmpty)
        out.erase(std::remove_if(out.begin(), out.end(), [](const FileTable& t) { return t.fields.empty(); }), out.end());
    return out;
}

}  // namespace qel::admin::tables
