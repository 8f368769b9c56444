#include "components/dataserver/access/type_access.h"

#include "components/dataserver/access/access_check.h"
#include "components/dataserver/access/audit_triggers.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/access/sql_gate.h"
#include "components/dataserver/access/pg_rights.h"

namespace qel::ds {

namespace {

// Whether a write of these columns of a rights table leaves whose rights,
// and on which object, the row holds as they were (then the write changes
// the rights of that part only).
bool rightsKeysKept(const QString& table, const QStringList& columns)
{
    static const QStringList rightsValues = {QStringLiteral("Granted"),    QStringLiteral("Denied"),
                                             QStringLiteral("Auditing"),   QStringLiteral("FCondition"),
                                             QStringLiteral("FActive"),    QStringLiteral("ObjectID")};
    static const QStringList userValues = {QStringLiteral("Granted")};
    const QStringList& values =
        table.compare(QLatin1String("QELUrights"), Qt::CaseInsensitive) == 0 ? rightsValues : userValues;
    for (const QString& c : columns)
        if (!values.contains(c.trimmed(), Qt::CaseInsensitive))
            return false;
    return true;
}

QStringList columnNames(const std::vector<const Column*>& columns)
{
    QStringList out;
    for (const Column* c : columns)
        out << c->name;
    return out;
}

}  // namespace

// --- WhereClause ----------------------------------------------------------------------

void WhereClause::add(const Translated& t)
{
    if (t.sql.isEmpty())
        return;
    parts << QLatin1Char('(') + t.sql + QLatin1Char(')');
    binds.insert(binds.end(), t.binds.begin(), t.binds.end());
}

void WhereClause::addOwn(const QString& sql, const Binds& b)
{
    parts << QLatin1Char('(') + sql + QLatin1Char(')');
    binds.insert(binds.end(), b.begin(), b.end());
}

QString WhereClause::text() const
{
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QString WhereClause::andText() const
{
    return parts.isEmpty() ? QString() : QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND "));
}

// --- TypeAccess ---------------------------------------------------------------------------

namespace {

// The column of a document that names its author (a user's ID).
constexpr const char* kAuthor = "IDQELUser";

QString rowInsertSql(Session& s, const QString& table, const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("INSERT INTO ") + s.q(table) + QStringLiteral(" DEFAULT VALUES");
    return QStringLiteral("INSERT INTO ") + s.q(table) + QStringLiteral(" (") + names.join(QStringLiteral(", "))
           + QStringLiteral(") VALUES (") + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))
           + QLatin1Char(')');
}

// Required columns the caller leaves out take their defaults.
void addRequiredDefaults(Session& s, const LiveTable& t, const QStringList& given, QStringList& names, Binds& binds)
{
    for (const LiveColumn& c : t.columns) {
        if (c.column.type == ColumnType::Id || !c.column.has(colflag::Required) || c.column.defaultValue.isEmpty())
            continue;
        if (given.contains(c.column.name, Qt::CaseInsensitive))
            continue;
        names << s.q(c.column.name);
        binds.push_back(s.backend->dialect().defaultValue(c.column));
    }
}

}  // namespace

// --- system records ---------------------------------------------------------------------

namespace {

// Whether the logged-on user may change system objects: a system
// administrator, or anyone while the option Database/EditSystemObjects is
// True (the server's property -3820 answers the same).
bool maySystemObjects(Session& s)
{
    if (s.sysAdmin)
        return true;
    const ResultSet r = s.query(QStringLiteral("SELECT OptValue FROM QELOption WHERE IDQELUser = 0 AND Category = ? "
                                               "AND Name = ?"),
                                {QVariant(QStringLiteral("Database")), QVariant(QStringLiteral("EditSystemObjects"))});
    if (r.rows.empty())
        return false;
    try {
        return Variant(r.rows.front().front().toString()).isTrue();
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

// A system record is a row of a system table whose QELIndex begins with
// "QEL": the forms, reports, options, filters and shortcuts the suite
// brings. It is deleted only by those who may change system objects.
void checkSystemRecordDelete(Session& s, const LiveTable& t, int32_t id)
{
    const LiveColumn* index = t.find(QStringLiteral("QELIndex"));
    if (!index || !t.schemaTable || !t.schemaTable->has(tableflag::System) || t.key.isEmpty())
        return;
    const ResultSet r = s.query(QStringLiteral("SELECT ") + s.q(index->column.name) + QStringLiteral(" FROM ")
                                    + s.q(t.name) + QStringLiteral(" WHERE ") + s.q(t.key) + QStringLiteral(" = ?"),
                                {QVariant(id)});
    if (r.rows.empty())
        return;
    const QString value = r.rows.front().front().toString();
    if (value.left(3).compare(QLatin1String("QEL"), Qt::CaseInsensitive) == 0 && !maySystemObjects(s))
        fail(err::PermissionDenied, QStringLiteral("%1 %2 is a system record").arg(t.name).arg(id));
}

TypeAccess::TypeAccess(Session& s, const QString& typeName, int32_t right) : m_s(s)
{
    m_type = &s.objectType(typeName);
    m_table = s.liveTable(m_type->table);
    if (!m_table)
        fail(err::UnknownObjectType, typeName);
    if (m_table->schemaTable && !m_table->schemaTable->idFrom.isEmpty()) {
        m_general = s.liveTable(m_table->schemaTable->idFrom);
        if (!m_general)
            fail(err::UnknownObjectType, m_table->schemaTable->idFrom);
    }
    m_limits = checkAccess(s, *m_type, *m_table, right);
}

QString TypeAccess::keySql() const
{
    if (m_table->key.isEmpty())
        fail(err::BadArgument, QStringLiteral("%1 has no key").arg(m_table->name));
    return m_s.q(m_table->key);
}

WhereClause TypeAccess::visibleRows() const
{
    // Translated once: a batch asks for it row after row.
    if (!m_visible) {
        WhereClause w;
        w.add(gate::serverCondition(m_s, m_table->name, m_type->where));
        w.add(gate::serverCondition(m_s, m_table->name, m_limits.read));
        m_visible = std::move(w);
    }
    return *m_visible;
}

WhereClause TypeAccess::visibleRows(const QString& callerCondition) const
{
    WhereClause w = visibleRows();
    w.add(gate::condition(m_s, m_table->name, callerCondition));
    return w;
}

const LiveColumn* TypeAccess::column(const QString& name) const
{
    const LiveColumn* c = m_table->find(name.trimmed());
    return c && !c->column.has(colflag::Secret) ? c : nullptr;
}

const Column& TypeAccess::writable(const QString& name) const
{
    const LiveColumn* lc = column(name);
    if (!lc)
        fail(err::NoSuchColumn, m_type->name + QLatin1Char('.') + name.trimmed());
    const Column& c = lc->column;
    if (c.type == ColumnType::Id)
        fail(err::BadArgument, QStringLiteral("the ID of a row is given by the server"));
    if (c.has(colflag::ReadOnly))
        fail(err::PermissionDenied,
             QStringLiteral("%1.%2 is written by the server only").arg(m_type->name, name.trimmed()));
    return c;
}

std::optional<std::vector<QVariant>> TypeAccess::current(int32_t id, const QStringList& quotedColumns) const
{
    const WhereClause& w = visibleWhere();
    Binds binds{QVariant(id)};
    binds.insert(binds.end(), w.binds.begin(), w.binds.end());
    const QString cols = quotedColumns.isEmpty() ? QStringLiteral("1") : quotedColumns.join(QStringLiteral(", "));
    ResultSet rs = m_s.query(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM ") + m_s.q(m_table->name)
                                 + QStringLiteral(" WHERE ") + keySql() + QStringLiteral(" = ?") + w.andText(),
                             binds);
    if (rs.empty())
        return std::nullopt;
    return std::move(rs.rows.front());
}

bool TypeAccess::visible(int32_t id) const
{
    return current(id, {}).has_value();
}

bool TypeAccess::meets(int32_t id, const QString& limit) const
{
    WhereClause w;
    w.addOwn(keySql() + QStringLiteral(" = ?"), {QVariant(id)});
    w.add(gate::serverCondition(m_s, m_table->name, limit));
    ResultSet rs = m_s.query(QStringLiteral("SELECT COUNT(*) FROM ") + m_s.q(m_table->name) + w.text(), w.binds);
    return !rs.empty() && rs.rows[0][0].toLongLong() != 0;
}

void TypeAccess::checkWritable(int32_t id, bool checkVisible) const
{
    if (checkVisible && !visible(id))
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(m_type->name).arg(id));
    // A row he sees but may not write: another user's or a shared setting.
    if (m_limits.write != m_limits.read && !meets(id, m_limits.write))
        fail(err::PermissionDenied, QStringLiteral("%1 %2 is not the user's to write").arg(m_type->name).arg(id));
}

void TypeAccess::checkStaysWritable(int32_t id) const
{
    if (!m_limits.write.isEmpty() && !meets(id, m_limits.write))
        fail(err::PermissionDenied, QStringLiteral("the row would leave what the user may write"));
}

int32_t TypeAccess::insert(const QStringList& fields, const std::vector<Variant>& values) const
{
    if (fields.size() != int(values.size()))
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    return insert(prepareInsert(fields), values);
}

TypeAccess::InsertStatement TypeAccess::prepareInsert(const QStringList& fields) const
{
    Session& s = m_s;
    InsertStatement st;
    QStringList names, given;
    for (const QString& f : fields) {
        const Column& c = writable(f);
        names << s.q(c.name);
        st.columns.push_back(&c);
        given << c.name;
    }
    if (m_general) {
        // The kind of the document, unless the caller names it: its table,
        // and the type it was added through.
        const std::pair<const char*, QString> kinds[] = {{"RefType", m_table->name}, {"DocName", m_type->name}};
        for (const auto& [col, value] : kinds) {
            if (m_table->find(QLatin1String(col)) && !given.contains(QLatin1String(col), Qt::CaseInsensitive)) {
                names << s.q(QLatin1String(col));
                st.fixed.push_back(QVariant(value));
                given << QLatin1String(col);
            }
        }
        // A new document is its author's: the logged-on user, unless the caller names one.
        if (m_table->find(QLatin1String(kAuthor)) && !given.contains(QLatin1String(kAuthor), Qt::CaseInsensitive)
            && s.userId != 0) {
            names << s.q(QLatin1String(kAuthor));
            st.fixed.push_back(QVariant(s.userId));
            given << QLatin1String(kAuthor);
        }
        // The document's ID (from the shared part) comes first.
        names.prepend(s.q(m_table->key));
    }
    // A new saved filter is its maker's unless he names its user.
    const QString owner = stampedOwnerColumn(*m_table);
    if (!owner.isEmpty() && !given.contains(owner, Qt::CaseInsensitive)) {
        names << s.q(owner);
        st.fixed.push_back(QVariant(s.userId));
        given << owner;
    }
    addRequiredDefaults(s, *m_table, given, names, st.fixed);
    st.sql = rowInsertSql(s, m_table->name, names);
    return st;
}

int32_t TypeAccess::insert(const InsertStatement& st, const std::vector<Variant>& values) const
{
    Session& s = m_s;
    if (values.size() != st.columns.size())
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    Binds binds;
    binds.reserve(values.size() + st.fixed.size() + 1);
    if (m_general)
        binds.emplace_back();   // the ID, once the shared part has it
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A document whose author is left empty is the logged-on user's.
        const bool noAuthor = m_general && s.userId != 0 && (values[i].isNull() || values[i].isEmpty())
                              && st.columns[i]->name.compare(QLatin1String(kAuthor), Qt::CaseInsensitive) == 0;
        binds.push_back(noAuthor ? QVariant(s.userId) : s.bind(values[i], *st.columns[i]));
    }
    binds.insert(binds.end(), st.fixed.begin(), st.fixed.end());

    int32_t id = 0;
    if (m_general) {
        // The shared part first: its ID is the document's; the insert
        // trigger of the document's table fills in the rest.
        id = s.serverHoldsRights
                 ? pg::newSharedId(s, m_general->name, m_table->name)
                 : int32_t(s.insertReturningId(
                       QStringLiteral("INSERT INTO ") + s.q(m_general->name) + QStringLiteral(" (RefType) VALUES (?)"),
                       {QVariant(m_table->name)}, s.q(m_general->key)));
        binds.front() = QVariant(id);
        s.exec(st.sql, binds);
    } else if (m_table->key.isEmpty()) {
        s.exec(st.sql, binds);
        id = int32_t(s.backend->lastInsertId());
    } else {
        id = int32_t(s.insertReturningId(st.sql, binds, keySql()));
    }
    checkStaysWritable(id);
    noteWrite(id, 8);
    return id;
}

void TypeAccess::update(int32_t id, const QStringList& fields, const std::vector<Variant>& values,
                        bool checkVisible) const
{
    Session& s = m_s;
    if (fields.size() != int(values.size()))
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    QStringList sets;
    Binds binds;
    for (int i = 0; i < fields.size(); ++i) {
        const Column& c = writable(fields[i]);
        sets << s.q(c.name) + QStringLiteral(" = ?");
        binds.push_back(s.bind(values[std::size_t(i)], c));
    }
    if (sets.isEmpty()) {
        checkWritable(id, checkVisible);
        checkStaysWritable(id);
        noteWrite(id, 4, nullptr, rightsKeysKept(m_table->name, fields));
        return;
    }
    QString sql = QStringLiteral("UPDATE ") + s.q(m_table->name) + QStringLiteral(" SET ")
                  + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + keySql() + QStringLiteral(" = ?");
    binds.push_back(QVariant(id));
    // Where he may write every row he sees, whether he sees this one is the
    // statement's own condition: no row written, no row of his.
    const bool seenByTheWrite = checkVisible && m_limits.write == m_limits.read;
    if (seenByTheWrite) {
        const WhereClause& w = visibleWhere();
        sql += w.andText();
        binds.insert(binds.end(), w.binds.begin(), w.binds.end());
    } else {
        checkWritable(id, checkVisible);
    }
    // A rights row's write answers what the row is about for the audit entry.
    std::optional<RightsEntry> entry;
    int64_t written = 0;
    if (holdsRights(m_table->name)) {
        const ResultSet rs = s.query(sql + QStringLiteral(" RETURNING ") + rightsEntryColumns(), binds);
        written = int64_t(rs.rows.size());
        entry = rs.empty() ? RightsEntry() : rightsEntryOf(rs.rows.front(), id);
    } else {
        written = s.exec(sql, binds);
    }
    if (seenByTheWrite && written == 0)
        fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(m_type->name).arg(id));
    checkStaysWritable(id);
    noteWrite(id, 4, entry ? &*entry : nullptr, rightsKeysKept(m_table->name, fields));
}

TypeAccess::UpdateStatement TypeAccess::prepareUpdate(const QStringList& fields, const QStringList& compared,
                                                      const QString& alsoAnd, const Binds& alsoBinds) const
{
    UpdateStatement st;
    QStringList sets;
    for (const QString& f : fields) {
        const Column& c = writable(f);
        sets << m_s.q(c.name) + QStringLiteral(" = ?");
        st.columns.push_back(&c);
    }
    st.sql = QStringLiteral("UPDATE ") + m_s.q(m_table->name) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
             + QStringLiteral(" WHERE ") + keySql() + QStringLiteral(" = ?");
    const Dialect& d = m_s.backend->dialect();
    for (const QString& name : compared) {
        const LiveColumn* c = column(name);
        if (!c)
            fail(err::NoSuchColumn, m_type->name + QLatin1Char('.') + name);
        st.sql += QStringLiteral(" AND ") + d.holdsValue(m_s.q(c->column.name), c->column);
        st.compared.push_back(&c->column);
    }
    st.sql += alsoAnd;
    st.alsoBinds = alsoBinds;
    return st;
}

bool TypeAccess::updateIfUnchanged(const UpdateStatement& st, int32_t id, const std::vector<Variant>& values,
                                   const std::vector<Variant>& was) const
{
    if (values.size() != st.columns.size() || was.size() != st.compared.size())
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    Binds binds;
    binds.reserve(values.size() + 1 + was.size() + st.alsoBinds.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        binds.push_back(m_s.bind(values[i], *st.columns[i]));
    binds.emplace_back(id);
    const Dialect& d = m_s.backend->dialect();
    for (std::size_t i = 0; i < was.size(); ++i) {
        const std::optional<QVariant> v = d.comparedValue(was[i], *st.compared[i]);
        if (!v)
            return false;
        binds.push_back(*v);
    }
    binds.insert(binds.end(), st.alsoBinds.begin(), st.alsoBinds.end());
    checkWritable(id, false);
    if (m_s.exec(st.sql, binds) == 0)
        return false;
    checkStaysWritable(id);
    noteWrite(id, 4, nullptr, rightsKeysKept(m_table->name, columnNames(st.columns)));
    return true;
}

void TypeAccess::update(const UpdateStatement& st, int32_t id, const std::vector<Variant>& values) const
{
    if (values.size() != st.columns.size())
        fail(err::BadArgument, QStringLiteral("as many values as fields"));
    Binds binds;
    binds.reserve(values.size() + 1);
    for (std::size_t i = 0; i < values.size(); ++i)
        binds.push_back(m_s.bind(values[i], *st.columns[i]));
    binds.emplace_back(id);
    checkWritable(id, false);
    m_s.exec(st.sql, binds);
    checkStaysWritable(id);
    noteWrite(id, 4, nullptr, rightsKeysKept(m_table->name, columnNames(st.columns)));
}

void TypeAccess::remove(int32_t id, bool checkVisible) const
{
    Session& s = m_s;
    const LiveTable& t = *m_table;
    checkWritable(id, checkVisible);
    checkSystemRecordDelete(s, t, id);
    // What a deleted rights row was about is read while it is there.
    const RightsEntry entry = holdsRights(t.name) ? rightsEntry(id) : RightsEntry();
    s.exec(QStringLiteral("DELETE FROM ") + s.q(t.name) + QStringLiteral(" WHERE ") + keySql() + QStringLiteral(" = ?"),
           {QVariant(id)});
    noteWrite(id, 16, &entry);
}

bool TypeAccess::rightsRowsTable() const
{
    return m_table->name.compare(QLatin1String("QELUrights"), Qt::CaseInsensitive) == 0;
}

QString TypeAccess::rightsEntryColumns() const
{
    // A rights row: its category, object, the name of its user and the user;
    // a user's row: his name.
    return rightsRowsTable() ? QStringLiteral("Category, ObjectName, (SELECT u.Name FROM QELUser u WHERE u.ID = "
                                              "IDQELUser), IDQELUser")
                             : QStringLiteral("Name");
}

TypeAccess::RightsEntry TypeAccess::rightsEntry(int32_t id) const
{
    const ResultSet rs = m_s.query(QStringLiteral("SELECT ") + rightsEntryColumns() + QStringLiteral(" FROM ")
                                       + m_s.q(m_table->name) + QStringLiteral(" WHERE ") + keySql()
                                       + QStringLiteral(" = ?"),
                                   {QVariant(id)});
    return rs.empty() ? RightsEntry() : rightsEntryOf(rs.rows.front(), id);
}

TypeAccess::RightsEntry TypeAccess::rightsEntryOf(const std::vector<QVariant>& row, int32_t id) const
{
    RightsEntry out;
    out.found = true;
    if (rightsRowsTable()) {
        const QString category = row[0].toString(), object = row[1].toString();
        out.description = QString(category + QLatin1Char(' ') + object).trimmed();
        out.detail = row[2].toString();
        // A row of all users is every user's; the privileges are on every table.
        if (row[3].isNull())
            out.scope.allUsers = true;
        else
            out.scope.users.insert(row[3].toInt());
        if (category.compare(QLatin1String("PRIVILEGES"), Qt::CaseInsensitive) == 0)
            out.scope.allObjects = true;
        else
            out.scope.objects.insert({category.toUpper(), object.toCaseFolded()});
    } else {
        out.description = row[0].toString();
        out.scope.users.insert(id);
        out.scope.allObjects = true;
    }
    return out;
}

void TypeAccess::noteWrite(int32_t id, int action, const RightsEntry* entry, bool keysKept) const
{
    m_s.noteWrite(m_type->name, id, action);
    if (!holdsRights(m_table->name))
        return;
    // Who changed whose rights is kept in the audit log, in the write's
    // transaction (the user's row names him; a rights row its category,
    // object and user).
    const RightsEntry e = entry ? *entry : rightsEntry(id);
    if (m_s.liveTable(QStringLiteral("QELLog")))
        audit::writeEntry(m_s, action, m_table->name, id, e.description, e.detail);
    m_s.rightsChanged(keysKept && e.found ? e.scope : RightsScope::everything());
}

}  // namespace qel::ds
