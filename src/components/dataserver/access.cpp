/*
 * Decides whether the session's user may read or write a table's rows, and which rows he gets. The
 * rights check first resolves an object type to a category and object name, then tests the user's
 * rights under that pair, and last applies the role flags of the schema table. Refusals are raised
 * as PermissionDenied; a normal return carries a row condition as text, which limits nothing until
 * the caller puts it into its query. The condition for per-user system tables is separate and is
 * not part of that result.
 */
#include "components/dataserver/access.h"

#include "components/dataserver/dserrors.h"
#include "components/dataserver/rights.h"
#include "components/dataserver/session.h"

namespace qel::ds {

RightsTarget rightsTargetOf(const Session& s, const QString& typeName)
{
    QString name = typeName;
    static const QStringList personParts = {
        QStringLiteral("WDocumentRow"),     QStringLiteral("WRPersonAccount"), QStringLiteral("WRPersonAuto"),
        QStringLiteral("WRPersonHoldback"), QStringLiteral("WRPersonVBalance"), QStringLiteral("WRPersonVacation"),
        QStringLiteral("WRPersonWork"),     QStringLiteral("WRPersonDependent")};
    if (personParts.contains(name, Qt::CaseInsensitive))
        name = QStringLiteral("WRPerson");
    // Each pass may move on to the table whose rights apply; the bound ends the walk even if the
    // links form a circle.
    for (int guard = 0; guard < 8; ++guard) {
        const ObjectType* t = s.findObjectType(name);
        if (!t)
            return {};
        const Table* table = s.schema->table(t->table);
        // Only a type named like its table follows the link; a type with another name over the
        // same table keeps its own category.
        if (table && !table->rightsOf.isEmpty() && t->name.compare(t->table, Qt::CaseInsensitive) == 0) {
            name = table->rightsOf;
            continue;
        }
        // The order decides for a type with several flags: one that is both Document and Register
        // is answered as DOCUMENT.
        if (t->has(tableflag::Document))
            return {QStringLiteral("DOCUMENT"), t->name};
        if (t->has(tableflag::Register) || name.compare(QLatin1String("GRArtCompletion"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("WRPerson"), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("REGISTER"), t->name};
        if (t->has(tableflag::Report))
            return {QStringLiteral("REPORT"), t->name};
        if (t->has(tableflag::Administer))
            return {QStringLiteral("XTABLES"), t->name};
        return {};
    }
    return {};
}

QString checkRight(Session& s, const ObjectType& type, const LiveTable& table, int32_t needed)
{
    // Comes before any use of the administrator flag, so a failed load stops administrators too.
    if (s.rights.loadFailed())
        fail(err::PermissionDenied, QStringLiteral("the rights cannot be read"));
    QString filter;
    const RightsTarget target = rightsTargetOf(s, type.name);
    if (!target.category.isEmpty()) {
        // Comparing with needed, not with zero, demands every bit when several rights are asked
        // for at once.
        if (s.rights.rightsInForce(s.userId, s.admin, target.category, target.object, needed) != needed)
            fail(err::PermissionDenied, QStringLiteral("%1 of %2").arg(needed).arg(type.name));
        if (!s.admin) {
            filter = s.rights.rowFilter(s.userId, target.category, target.object);
            // For user 7, "Owner = #uid" becomes "Owner = 7".
            filter.replace(QStringLiteral("#UID"), QString::number(s.userId), Qt::CaseInsensitive);
        }
    }
    const Table* st = table.schemaTable;
    // Applies on top of the rights rows, and also to types without a category.
    if (needed != right::Read && st && !s.admin) {
        if (st->has(tableflag::AdminWrite))
            fail(err::PermissionDenied, QStringLiteral("%1 is written by administrators only").arg(type.name));
        if (st->has(tableflag::DesignWrite) && !s.rights.privilegesInForce(s.userId, false, right::ScreenDesign))
            fail(err::PermissionDenied, QStringLiteral("%1 needs the privilege Screen design").arg(type.name));
        if (st->has(tableflag::ReportWrite) && !s.rights.privilegesInForce(s.userId, false, right::ReportDesign))
            fail(err::PermissionDenied, QStringLiteral("%1 needs the privilege Report design").arg(type.name));
    }
    return filter;
}

// The condition holds ORs without outer parentheses, so a caller joining it to others with AND
// must add them.
QString systemRestriction(const Session& s, const QString& table)
{
    if (s.admin)
        return QString();
    static const QStringList ownRowsOnly = {QStringLiteral("QELUrights"), QStringLiteral("QELUserOption"),
                                            QStringLiteral("QELUTrees"), QStringLiteral("QELUDefault")};
    if (!ownRowsOnly.contains(table, Qt::CaseInsensitive))
        return QString();
    // The user's ID is a number of the server's own, not caller text.
    return QStringLiteral("IDQELUser = %1 OR IDQELUser = 0 OR IDQELUser IS NULL").arg(s.userId);
}

}  // namespace qel::ds
