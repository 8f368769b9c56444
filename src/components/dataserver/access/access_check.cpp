#include "components/dataserver/access/access_check.h"

#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"
#include "components/sql/sql.h"

namespace qel::ds {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
constexpr int kMaxChain = 8;   // rights and rows links are followed this far at most

// The table whose rights the rows of a table take: its "rightsof"; the parts
// of a person take those of the person. "" for a table with rights of its own.
QString rightsHead(const Session& s, const QString& table)
{
    static const QStringList personParts = {
        QStringLiteral("WDocumentRow"),     QStringLiteral("WRPersonAccount"), QStringLiteral("WRPersonAuto"),
        QStringLiteral("WRPersonHoldback"), QStringLiteral("WRPersonVBalance"), QStringLiteral("WRPersonVacation"),
        QStringLiteral("WRPersonWork"),     QStringLiteral("WRPersonDependent")};
    if (personParts.contains(table, CI))
        return QStringLiteral("WRPerson");
    const Table* t = s.schema->table(table);
    return t ? t->rightsOf : QString();
}

// Whether the rows of a table take the rights of head, directly or through
// the tables between.
bool underHead(const Session& s, const QString& table, const QString& head)
{
    QString t = table;
    for (int guard = 0; guard < kMaxChain && !t.isEmpty(); ++guard) {
        t = rightsHead(s, t);
        if (t.compare(head, CI) == 0)
            return true;
    }
    return false;
}

// The "#UID"s and "#."s of a row filter made ready for the translator.
QString plainFilter(const QString& filter, const Actor& who)
{
    return fillUid(filter, who).replace(QStringLiteral("#."), QString());
}

// Conditions ANDed, each in parentheses; empty ones are left out.
QString allOf(const QStringList& conditions)
{
    QStringList parts;
    for (const QString& c : conditions)
        if (!c.trimmed().isEmpty())
            parts << QLatin1Char('(') + c + QLatin1Char(')');
    return parts.join(QStringLiteral(" AND "));
}

// The link from the rows of a table to the next table towards the head whose
// rights they take: the head's own "rows" link to them, the "rows" link of a
// table between that is under the head too, or a column of theirs that
// refers to the head.
struct HeadLink {
    QString parent;   // empty: no link found
    QString column;   // the column of the rows that holds the parent's ID
};

HeadLink headLink(const Session& s, const Table& rows, const QString& head)
{
    auto linkIn = [&](const Table& parent) -> QString {
        for (const RowsLink& r : parent.rows)
            if (r.table.compare(rows.name, CI) == 0)
                return r.column;
        return QString();
    };
    const Table* h = s.schema->table(head);
    if (h && !linkIn(*h).isEmpty())
        return {h->name, linkIn(*h)};
    for (const Table& p : s.schema->tables())
        if (&p != &rows && underHead(s, p.name, head) && !linkIn(p).isEmpty())
            return {p.name, linkIn(p)};
    if (h)
        for (const Column& c : rows.columns)
            if (c.references.compare(head, CI) == 0)
                return {h->name, c.name};
    return {};
}

// The rows of a table whose head meets the head's row filter: a row is seen
// when its head is. Names come from the structure; the filter is the
// administrator's text.
QString throughHead(const Session& s, const QString& table, const QString& head, const QString& filter, int depth)
{
    const Table* t = s.schema->table(table);
    const HeadLink link = t && depth < kMaxChain ? headLink(s, *t, head) : HeadLink{};
    const LiveTable* rows = s.liveTable(table);
    const LiveTable* parent = link.parent.isEmpty() ? nullptr : s.liveTable(link.parent);
    if (!rows || !parent || parent->key.isEmpty() || !rows->find(link.column))
        fail(err::PermissionDenied, QStringLiteral("the rows of %1 cannot be limited to those of the %2 the user sees")
                                        .arg(table, head));
    const QString inner =
        parent->name.compare(head, CI) == 0 ? filter : throughHead(s, parent->name, head, filter, depth + 1);
    return QStringLiteral("[%1] IN (SELECT [%2] FROM [%3] WHERE (%4))").arg(link.column, parent->key, parent->name, inner);
}

// How users who are no administrators reach the rows of the system tables
// that hold the settings of users and the settings all users share. A system
// table that is not listed here (and is no designer or report table) is
// written by administrators only.
enum class Folder : uint8_t { None, Folders, Shortcuts };
struct SystemRule {
    QLatin1String table;
    QLatin1String owner;   // the column that names the row's user; "" when rows have none
    bool othersHidden;     // he sees his own rows and the shared ones (user 0 or none) only
    int32_t privileges;    // any of these privileges reads and writes every row; 0 none
    Folder folder;         // navigator rows: written by the folder rights (QELUTrees) of their folder
    bool everyone;         // every user writes every row
    int32_t readOthers;    // reads are his own rows unless he has this privilege (0: no such limit)
    bool stampsOwner;      // a new row without its user is the writer's
};
constexpr SystemRule kSystemRules[] = {
    {QLatin1String("QELUrights"), QLatin1String("IDQELUser"), true, 0, Folder::None, false, 0, false},
    {QLatin1String("QELUTrees"), QLatin1String("IDQELUser"), true, 0, Folder::None, false, 0, false},
    {QLatin1String("QELOption"), QLatin1String("IDQELUser"), true, right::ChangeOptions, Folder::None, false, 0, false},
    {QLatin1String("QELUserOption"), QLatin1String("IDQELUser"), true, right::ChangeOptions, Folder::None, false, 0, false},
    // Shared rows: the link bar, the scripts offered to users, the features of forms.
    {QLatin1String("QELMOption"), QLatin1String("IDQELUser"), true, right::ChangeOptions | right::ScreenDesign,
     Folder::None, false, 0, false},
    // Rows without a user: the defaults of a form for all users.
    {QLatin1String("QELUDefault"), QLatin1String("IDQELUser"), true, right::ScreenDesign, Folder::None, false, 0, false},
    {QLatin1String("QELTree"), QLatin1String(""), false, right::ScreenDesign, Folder::Folders, false, 0, false},
    {QLatin1String("QELShortcut"), QLatin1String(""), false, right::ScreenDesign, Folder::Shortcuts, false, 0, false},
    // Macros run in every user's client.
    {QLatin1String("QELMacro"), QLatin1String(""), false, right::ScreenDesign, Folder::None, false, 0, false},
    {QLatin1String("QELMacroRow"), QLatin1String(""), false, right::ScreenDesign, Folder::None, false, 0, false},
    // Saved filters, orders and default data: every user uses all of them,
    // writes his own and, with the privilege Change filters, every one (the
    // shared ones have no user).
    {QLatin1String("GRFilter"), QLatin1String("IDQELUser"), false, right::ChangeFilters, Folder::None, false, 0, true},
    // The audit log: who changed what across the company. A user reads his
    // own entries unless the privilege Read the audit log opens them all;
    // it is written by the server (adminwrite).
    {QLatin1String("QELLog"), QLatin1String("IDQELUser"), false, 0, Folder::None, false, right::ReadLog, false},
};

const SystemRule* systemRule(const LiveTable& table)
{
    if (!table.schemaTable || !table.schemaTable->has(tableflag::System))
        return nullptr;
    for (const SystemRule& r : kSystemRules)
        if (table.name.compare(r.table, CI) == 0)
            return &r;
    return nullptr;
}

bool privileged(Session& s, const Actor& who, int32_t mask)
{
    return mask != 0 && s.rights.privilegesInForce(who.id, false, mask) != 0;
}

// The navigator rows a user may write: those of the folders where his rows
// of QELUTrees give him the right (a folder's row is under its parent,
// IDQELTree; an empty parent is the top level).
QString folderCondition(Folder folder, int32_t needed, const Actor& who)
{
    QString rightColumns;
    if (folder == Folder::Folders)
        rightColumns = needed == right::Delete ? QStringLiteral("DelFolder <> 0") : QStringLiteral("MakeFolder <> 0");
    else if (needed == right::Add)
        rightColumns = QStringLiteral("MakeShortC <> 0");
    else if (needed == right::Change)
        rightColumns = QStringLiteral("SetPrperty <> 0 OR MakeShortC <> 0");
    else
        rightColumns = QStringLiteral("DelShortC <> 0");
    return QStringLiteral("COALESCE(IDQELTree, 0) IN (SELECT COALESCE(IDQELTree, 0) FROM QELUTrees "
                          "WHERE IDQELUser = %1 AND (%2))")
        .arg(who.uid(), rightColumns);
}

// The parameter rows of a report belong to their user: he sees and writes his
// own only (rows without a user, kept from before the column, are the
// administrators'); the rows owned by a parameter row follow it. "" for the
// tables of no report.
QString reportOwnerLimit(const Session& s, const Actor& who, const LiveTable& table)
{
    const QString own = QStringLiteral("IDQELUser = %1").arg(who.uid());
    QString name = table.name;
    for (int guard = 0; guard < kMaxChain && !name.isEmpty(); ++guard) {
        const Table* t = s.schema->table(name);
        if (!t)
            return QString();
        if (t->has(tableflag::Report)) {
            const LiveTable* head = s.liveTable(t->name);
            if (!head || !head->find(QStringLiteral("IDQELUser")))
                fail(err::PermissionDenied, QStringLiteral("the rows of %1 have no user yet").arg(t->name));
            return guard == 0 ? own : throughHead(s, table.name, t->name, own, 0);
        }
        name = rightsHead(s, name);
    }
    return QString();
}

QString readLimit(Session& s, const Actor& who, const ObjectType& type, const LiveTable& table,
                  const RightsTarget& target)
{
    if (who.admin)
        return QString();
    QStringList parts;
    if (!target.category.isEmpty()) {
        const QString filter = plainFilter(s.rights.rowFilter(who.id, target.category, target.object), who).trimmed();
        // The rows of a document take the document's filter through it.
        const bool ownType = type.name.compare(type.table, CI) == 0;
        const ObjectType* head = ownType && !rightsHead(s, table.name).isEmpty() ? s.findObjectType(target.object) : nullptr;
        if (!filter.isEmpty())
            parts << (head ? throughHead(s, table.name, head->table, filter, 0) : filter);
    }
    const SystemRule* rule = systemRule(table);
    if (rule && rule->othersHidden && !privileged(s, who, rule->privileges))
        parts << QStringLiteral("%1 = %2 OR %1 = 0 OR %1 IS NULL").arg(rule->owner, who.uid());
    if (rule && rule->readOthers != 0 && !privileged(s, who, rule->readOthers))
        parts << QStringLiteral("%1 = %2").arg(rule->owner, who.uid());
    parts << reportOwnerLimit(s, who, table);
    return allOf(parts);
}

// What a check answers: the limits of the user's rows, or why he may not
// (the text of the refusal). Those who refuse raise PermissionDenied with
// it; the database server's copy of the rights only asks, many times over,
// and is answered without an exception.
struct Decision {
    RowLimits limits;
    QString refusal;
    bool refused() const { return !refusal.isEmpty(); }
};

Decision refused(const QString& why)
{
    return Decision{RowLimits{}, why};
}

// The rows he may write: those he sees (read), and of the settings tables
// those that are his; refused when the table is written by others only.
Decision writeLimit(Session& s, const Actor& who, const LiveTable& table, int32_t needed, const QString& read)
{
    const Decision same{RowLimits{read, read}, QString()};
    if (who.admin)
        return Decision{RowLimits{read, QString()}, QString()};
    const Table* st = table.schemaTable;
    if (!st)
        return same;
    if (st->has(tableflag::AdminWrite))
        return refused(QStringLiteral("%1 is written by administrators only").arg(table.name));
    if (st->has(tableflag::DesignWrite) || st->has(tableflag::ReportWrite)) {
        const bool design = st->has(tableflag::DesignWrite);
        if (!privileged(s, who, design ? right::ScreenDesign : right::ReportDesign))
            return refused(
                QStringLiteral("%1 needs the privilege %2")
                    .arg(table.name, design ? QStringLiteral("Screen design") : QStringLiteral("Report design")));
        return same;
    }
    if (!st->has(tableflag::System))
        return same;
    const SystemRule* rule = systemRule(table);
    if (!rule)
        return refused(QStringLiteral("%1 is written by administrators only").arg(table.name));
    if (rule->everyone || privileged(s, who, rule->privileges))
        return same;
    // His own rows only: never the shared ones (user 0 or none) or another's.
    QString own;
    if (!rule->owner.isEmpty())
        own = QStringLiteral("%1 = %2").arg(rule->owner, who.uid());
    else if (rule->folder != Folder::None)
        own = folderCondition(rule->folder, needed, who);
    else
        return refused(QStringLiteral("%1 needs the privilege Screen design").arg(table.name));
    return Decision{RowLimits{read, allOf({read, own})}, QString()};
}

RowLimits tableAccess(Session& s, const Actor& who, const LiveTable& table, int32_t needed);

// Administrators only: the logged-on user as the session knows him, any
// other user by his flag.
QString adminRefusal(Session& s, const Actor& who)
{
    if (who.id == s.userId)
        s.requireUser();
    const bool admin = who.id == s.userId ? s.admin : who.admin;
    return admin ? QString() : QStringLiteral("administrators only");
}

// A stored query of the structure shows rows of the tables it reads: it needs
// the read right on each of them, and none may limit the user's rows (the
// query would show what the limit hides).
RowLimits storedQueryAccess(Session& s, const Actor& who, const View& view, int32_t needed, int depth)
{
    if (needed != right::Read) {
        const QString refusal = adminRefusal(s, who);
        if (!refusal.isEmpty())
            fail(err::PermissionDenied, refusal);
    }
    if (who.admin)
        return {};
    if (depth >= kMaxChain)
        fail(err::PermissionDenied, view.name);
    const QStringList tables = sql::Statement::parse(view.sql, sql::Dialect::Jet).tablesRead();
    for (const QString& name : tables) {
        const LiveTable* t = s.liveTable(name);
        if (!t)
            continue;
        const View* inner = t->schemaTable ? nullptr : s.schema->view(t->name);
        const RowLimits l =
            inner ? storedQueryAccess(s, who, *inner, right::Read, depth + 1) : tableAccess(s, who, *t, right::Read);
        if (!l.read.isEmpty())
            fail(err::PermissionDenied,
                 QStringLiteral("%1 shows rows of %2 that are hidden from the user").arg(view.name, t->name));
    }
    return {};
}

// Whether the rights rows give the user the right on an object (one under
// no rights control: yes).
bool rowsGive(Session& s, const Actor& who, const RightsTarget& target, int32_t needed)
{
    return target.category.isEmpty()
           || s.rights.rightsInForce(who.id, who.admin, target.category, target.object, needed) == needed;
}

// The limits of a user's rows in a table of a type; withRight: as if the
// rights rows gave him the right (the table's own rules still apply).
Decision typeDecision(Session& s, const Actor& who, const ObjectType& type, const LiveTable& table, int32_t needed,
                      bool withRight)
{
    if (s.rights.loadFailed())
        return refused(QStringLiteral("the rights cannot be read"));
    const RightsTarget target = rightsTargetOf(s, type.name);
    if (!withRight && !rowsGive(s, who, target, needed))
        return refused(QStringLiteral("%1 of %2").arg(needed).arg(type.name));
    if (const View* view = type.has(tableflag::Query) ? s.schema->view(table.name) : nullptr)
        return Decision{storedQueryAccess(s, who, *view, needed, 0), QString()};
    const QString read = readLimit(s, who, type, table, target);
    if (needed == right::Read)
        return Decision{RowLimits{read, read}, QString()};
    return writeLimit(s, who, table, needed, read);
}

Decision tableDecision(Session& s, const Actor& who, const LiveTable& table, int32_t needed, bool withRight)
{
    if (const ObjectType* type = s.findObjectType(table.name))
        return typeDecision(s, who, *type, table, needed, withRight);
    // The server's bookkeeping.
    const QString refusal = needed != right::Read ? adminRefusal(s, who) : QString();
    return refusal.isEmpty() ? Decision{} : refused(refusal);
}

RowLimits raised(Decision d)
{
    if (d.refused())
        fail(err::PermissionDenied, d.refusal);
    return std::move(d.limits);
}

RowLimits tableAccess(Session& s, const Actor& who, const LiveTable& table, int32_t needed)
{
    return raised(tableDecision(s, who, table, needed, false));
}

// The limits answered instead of raised; a refusal deeper down (a stored
// query, a head the rows cannot be tied to) is the rare case and raised.
std::optional<RowLimits> decided(Session& s, const Actor& who, const LiveTable& table, int32_t needed, bool withRight)
{
    try {
        Decision d = tableDecision(s, who, table, needed, withRight);
        if (d.refused())
            return std::nullopt;
        return std::move(d.limits);
    } catch (const Error& e) {
        if (e.number() == err::PermissionDenied)
            return std::nullopt;
        throw;
    }
}

}  // namespace

QString fillUid(const QString& filter, const Actor& who)
{
    const QString uid = QStringLiteral("#UID");
    QString out;
    out.reserve(filter.size());
    QChar quote;
    for (qsizetype i = 0; i < filter.size(); ++i) {
        const QChar c = filter[i];
        if (quote.isNull() && (c == QLatin1Char('\'') || c == QLatin1Char('"'))) {
            quote = c;
        } else if (!quote.isNull() && c == quote) {
            // A doubled quote stays inside the text.
            if (i + 1 < filter.size() && filter[i + 1] == quote) {
                out += c;
                ++i;
            } else {
                quote = QChar();
            }
        } else if (QStringView(filter).mid(i, uid.size()).compare(uid, CI) == 0) {
            out += quote.isNull() ? who.uid() : QString::number(who.id);
            i += uid.size() - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QString Actor::uid() const
{
    return uidText.isEmpty() ? QString::number(id) : uidText;
}

Actor Actor::of(const Session& s)
{
    return Actor{s.userId, s.admin, QString()};
}

RightsTarget rightsTargetOf(const Session& s, const QString& typeName)
{
    QString name = typeName;
    for (int guard = 0; guard < kMaxChain; ++guard) {
        const ObjectType* t = s.findObjectType(name);
        if (!t)
            return {};
        if (t->name.compare(t->table, CI) == 0) {
            const QString head = rightsHead(s, t->table);
            if (!head.isEmpty()) {
                name = head;
                continue;
            }
        }
        if (t->has(tableflag::Document))
            return {QStringLiteral("DOCUMENT"), t->name};
        if (t->has(tableflag::Register) || name.compare(QLatin1String("GRArtCompletion"), CI) == 0
            || name.compare(QLatin1String("WRPerson"), CI) == 0)
            return {QStringLiteral("REGISTER"), t->name};
        if (t->has(tableflag::Report))
            return {QStringLiteral("REPORT"), t->name};
        if (t->has(tableflag::Administer) || !(t->has(tableflag::System) || t->has(tableflag::Query)))
            return {QStringLiteral("XTABLES"), t->name};
        return {};
    }
    return {};
}

RowLimits checkAccess(Session& s, const ObjectType& type, const LiveTable& table, int32_t needed)
{
    return raised(typeDecision(s, Actor::of(s), type, table, needed, false));
}

RowLimits checkTableAccess(Session& s, const LiveTable& table, int32_t needed)
{
    return tableAccess(s, Actor::of(s), table, needed);
}

QString stampedOwnerColumn(const LiveTable& table)
{
    const SystemRule* rule = systemRule(table);
    return rule && rule->stampsOwner && table.find(rule->owner) ? QString(rule->owner) : QString();
}

bool alwaysAudited(const QString& table)
{
    return table.compare(QLatin1String("GRFilter"), CI) == 0;
}

bool holdsRights(const QString& table)
{
    return table.compare(QLatin1String("QELUrights"), CI) == 0 || table.compare(QLatin1String("QELUser"), CI) == 0;
}

QStringList rowFilterReads(Session& s, const Actor& who, const LiveTable& table)
{
    const RightsTarget target = rightsTargetOf(s, table.name);
    if (target.category.isEmpty())
        return {};
    const QString filter = plainFilter(s.rights.rowFilter(who.id, target.category, target.object), who).trimmed();
    if (filter.isEmpty())
        return {};
    QStringList tables;
    sql::Condition c = sql::Condition::parse(filter, sql::Dialect::Jet);
    c.restrictTables([&](const QString& name) {
        tables << name;
        return sql::Condition();
    });
    return tables;
}

std::optional<RowLimits> accessOf(Session& s, const Actor& who, const LiveTable& table, int32_t needed)
{
    return decided(s, who, table, needed, false);
}

bool rightsRowsAllow(Session& s, const Actor& who, const LiveTable& table, int32_t needed)
{
    const ObjectType* type = s.findObjectType(table.name);
    return !type || rowsGive(s, who, rightsTargetOf(s, type->name), needed);
}

std::optional<RowLimits> limitsWithRight(Session& s, const Actor& who, const LiveTable& table, int32_t needed)
{
    return decided(s, who, table, needed, true);
}

}  // namespace qel::ds
