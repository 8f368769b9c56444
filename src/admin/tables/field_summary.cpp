/*
 * Works out how the user and link columns of a table read on screen. fieldSummary drops the
 * columns listable() refuses and joins the rest, each as a caption or as an arrow with its
 * target's display name. Stored texts and display names come in through the functions the caller
 * passes; only shownName uses a server directly.
 */
#include "admin/tables/field_summary.h"

#include "shared/namecaptions.h"

#include "components/dataserver/core/user_columns.h"
#include "components/dataserver/server/server.h"

namespace qel::admin::tables {

QString shownName(ds::QELServ& server, const QString& table)
{
    // The caption is made at once: the server is only borrowed, never kept.
    const std::shared_ptr<ds::QELServ> borrowed(std::shared_ptr<ds::QELServ>(), &server);
    // The pointer is built on an empty owner, so it neither counts references nor deletes the
    // server when it goes.
    return captions::tableCaption(table, captions::dictionaryOf(borrowed));
}

bool listable(const ufd::FieldDescriptor& f)
{
    return ufd::isUserColumn(f.name) && !f.dropped && !f.unlisted;
}

QString fieldCaption(const QString& table, const QString& field, const OptionReader& read)
{
    return read(QStringLiteral("UserFields"), ufd::optionName(table, field, false, false), ds::usercolumns::shortName(field));
}

QString linkTarget(const QString& table, const QString& field, bool documentTable, const OptionReader& read)
{
    // The fallback is empty and the value is trimmed, so a missing row and a blank one both mean
    // no target.
    return read(QStringLiteral("UserLinks"), ufd::optionName(table, field, true, documentTable), QString()).trimmed();
}

QString summaryElement(const QString& table, const ufd::FieldDescriptor& f, bool documentTable,
                       const OptionReader& read, const DisplayName& display)
{
    if (!ufd::isLinkColumn(f.name))
        return fieldCaption(table, f.name, read);
    const QString target = linkTarget(table, f.name, documentTable, read);
    // Without a target the element is empty, so an arrow never stands alone.
    return target.isEmpty() ? QString() : QStringLiteral("->") + display(target);
}

QString fieldSummary(const ufd::TableDescriptor& d, bool documentTable, const OptionReader& read,
                     const DisplayName& display)
{
    QString summary;
    for (const ufd::FieldDescriptor& f : d.fields) {
        if (!listable(f))
            continue;
        if (!summary.isEmpty())
            summary += QStringLiteral(", ");
        summary += summaryElement(d.table, f, documentTable, read, display);
    }
    return summary;
}

}  // namespace qel::admin::tables
