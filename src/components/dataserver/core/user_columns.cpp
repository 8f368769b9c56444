/*
 * Tells user fields and link fields by the prefix of their names and converts between typed names,
 * column names and record links; nothing here looks at a database.
 */
#include "components/dataserver/core/user_columns.h"

namespace qel::ds::usercolumns {

namespace {

// A prefix and at least one character after it.
bool hasPrefix(const QString& name, QLatin1StringView prefix)
{
    return name.size() > prefix.size() && name.startsWith(prefix, Qt::CaseInsensitive);
}

}  // namespace

Kind kindOf(const QString& column)
{
    if (hasPrefix(column, FieldPrefix))
        return Kind::Field;
    if (hasPrefix(column, LinkPrefix))
        return Kind::Link;
    return Kind::None;
}

QString columnName(Kind kind, const QString& typed)
{
    // Kind::None gets a prefix here too, but the next test returns the name before it is used.
    const QLatin1StringView prefix = kind == Kind::Link ? LinkPrefix : FieldPrefix;
    if (kind == Kind::None || typed.startsWith(prefix, Qt::CaseInsensitive))
        return typed;
    return prefix + typed;
}

QString shortName(const QString& column)
{
    // Both kinds have a prefix of two characters, so one cut serves them; a prefix of another
    // length would need its own.
    return isUserColumn(column) ? column.mid(2) : column;
}

QString recordLinkOf(const QString& linkColumn)
{
    return isLinkColumn(linkColumn) ? RecordLinkPrefix + linkColumn.mid(LinkPrefix.size()) : QString();
}

QString linkColumnOf(const QString& recordLink)
{
    return hasPrefix(recordLink, RecordLinkPrefix) ? LinkPrefix + recordLink.mid(RecordLinkPrefix.size()) : QString();
}

}  // namespace qel::ds::usercolumns
