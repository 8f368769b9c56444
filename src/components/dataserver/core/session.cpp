/*
 * Keeps one database connection's working state in step with the database: its tables as they are
 * found, its nested transaction levels and what hangs on them. loadStructure must run before a
 * table or type lookup finds anything; it lists the names, and a table's columns are read when
 * first asked for. Statements go to the backend, and most pass a refusal through refuseInUserWords
 * on the way out. The first level is the transaction and deeper ones are savepoints; hooks, audit
 * scopes and pending rights work follow that stack, so levels must end in reverse order of their
 * start.
 */
#include "components/dataserver/core/session.h"

#include "components/dataserver/core/structure_reads.h"
#include "components/dataserver/core/closing.h"
#include "components/dataserver/core/errors.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qel::ds {

namespace {

// The name indexes here are filled and searched with this folding, so a lookup that skipped it
// would miss names that differ in case only.
QString sessionFold(const QString& s)
{
    return s.toCaseFolded();
}

// The logical type of a column that the schema does not know, from the type
// the database declares (see the SQLite dialect's declared types).
Column columnFromDeclared(const QString& name, const QString& declared, bool primaryKey)
{
    // The order of the tests decides. INTEGER as primary key becomes Id, while any other INTEGER
    // falls through to the INT test and becomes Long. VARCHAR(40) gives Text of size 40, but a
    // plain TEXT or VARCHAR without a length matches no test and ends as Memo. TIMESTAMP is caught
    // by the TIME prefix and becomes Date.
    Column c;
    c.name = name;
    const QString d = declared.trimmed().toUpper();
    static const QRegularExpression sized(QStringLiteral("^(VARCHAR|CHAR|TEXT|NVARCHAR)\\s*\\((\\d+)\\)"));
    auto m = sized.match(d);
    if (primaryKey && d.startsWith(QLatin1String("INTEGER")))
        c.type = ColumnType::Id;
    else if (m.hasMatch()) {
        c.type = ColumnType::Text;
        c.size = m.captured(2).toInt();
    } else if (d.startsWith(QLatin1String("BOOL")))
        c.type = ColumnType::Boolean;
    else if (d.startsWith(QLatin1String("TINYINT")))
        c.type = ColumnType::Byte;
    else if (d.startsWith(QLatin1String("SMALLINT")))
        c.type = ColumnType::Integer;
    else if (d.startsWith(QLatin1String("BIGINT")))
        c.type = ColumnType::BigInt;
    else if (d.startsWith(QLatin1String("INT")))
        c.type = ColumnType::Long;
    else if (d.startsWith(QLatin1String("FLOAT")) || d.startsWith(QLatin1String("SINGLE")))
        c.type = ColumnType::Single;
    else if (d.startsWith(QLatin1String("DOUBLE")) || d.startsWith(QLatin1String("REAL")))
        c.type = ColumnType::Double;
    else if (d.startsWith(QLatin1String("CURRENCY")) || d.startsWith(QLatin1String("DECIMAL"))
             || d.startsWith(QLatin1String("NUMERIC")) || d.startsWith(QLatin1String("MONEY")))
        c.type = ColumnType::Currency;
    else if (d.startsWith(QLatin1String("DATE")) || d.startsWith(QLatin1String("TIME")))
        c.type = ColumnType::Date;
    else if (d.startsWith(QLatin1String("BLOB")) || d.startsWith(QLatin1String("BINARY")))
        c.type = ColumnType::Binary;
    else
        c.type = ColumnType::Memo;
    return c;
}

}  // namespace

const LiveColumn* LiveTable::find(const QString& name) const
{
    // The answer points into the columns vector, so it holds only as long as that vector is not
    // changed or replaced.
    auto it = index.constFind(sessionFold(name));
    return it == index.constEnd() ? nullptr : &columns[std::size_t(*it)];
}

// The dialect is kept as a reference and must outlive the session.
Session::Session(SchemaPtr s, int k, const Dialect& d) : schema(std::move(s)), kind(k), m_dialect(d) {}

Session::~Session()
{
    // A transaction still open is undone here, and its hooks learn that nothing stayed.
    // rollbackAll lets no exception out, which a destructor needs.
    rollbackAll();
}

const AccessHooks& Session::access() const
{
    if (!accessHooks)
        fail(err::NotConnected, QStringLiteral("the session has no access layer"));
    return *accessHooks;
}

void Session::requireOpen() const
{
    if (!backend || !backend->isOpen())
        fail(err::NotConnected);
}

void Session::requireUser() const
{
    // The checks build on each other: requireAdmin asks requireUser, which asks requireOpen, so a
    // closed database is reported before a missing user and that before missing rights. User ID 0
    // means nobody is logged on.
    requireOpen();
    if (userId == 0)
        fail(err::NotConnected, QStringLiteral("no user is logged on"));
}

void Session::requireAdmin() const
{
    requireUser();
    if (!admin)
        fail(err::PermissionDenied, QStringLiteral("administrators only"));
}

void Session::requireWritable() const
{
    requireOpen();
    if (backend->readOnly())
        fail(err::CannotWrite, location);
}

void Session::loadStructure()
{
    requireOpen();
    // Part of the stamp for translated SQL, so translations made for the earlier structure no
    // longer match.
    ++structureGeneration;
    // What a logon before read of this structure version is not read again,
    // nor the tables it found mapped to the schema again.
    m_structureReads = std::make_unique<StructureReads>(*backend);
    // mapTables reads through m_structureReads, so that object has to be in place first.
    const std::shared_ptr<const TableMap> map =
        m_structureReads->derived<TableMap>(schema, depth() == 0, [this] { return mapTables(); });
    // The map is copied because this session fills columns into its own tables later. Replacing
    // m_tables also ends the life of every pointer that liveTable gave out before.
    m_tables = map->tables;
    m_columnsLoaded.assign(m_tables.size(), false);
    m_tableIndex = map->tableIndex;
    m_extraTypes = map->extraTypes;
    m_extraTypeIndex = map->extraTypeIndex;
}

Session::TableMap Session::mapTables() const
{
    TableMap map;
    // Tables and stored queries share one list and one index, so liveTable finds both.
    QStringList names = m_structureReads->tableNames(*backend, depth() == 0);
    names += m_structureReads->viewNames(*backend, depth() == 0);
    map.tables.reserve(std::size_t(names.size()));
    for (const QString& name : names) {
        LiveTable t;
        t.schemaTable = schema->table(name);
        // The schema's spelling where it knows the table (a database server
        // answers folded names).
        const View* view = t.schemaTable ? nullptr : schema->view(name);
        t.name = t.schemaTable ? t.schemaTable->name : view ? view->name : name;
        // The position is taken before the push: the first name gets 0, the second 1.
        map.tableIndex.insert(sessionFold(name), int(map.tables.size()));
        map.tables.push_back(std::move(t));
        // A table of the database that the schema does not know (made by an
        // administrator) is an object type of its own, under rights like any
        // other table: nobody but administrators reaches it until granted.
        if (!schema->type(name) && !schema->table(name)) {
            ObjectType ot;
            ot.name = name;
            ot.table = name;
            ot.flags = tableflag::Administer;
            map.extraTypeIndex.insert(sessionFold(name), int(map.extraTypes.size()));
            map.extraTypes.push_back(ot);
        }
    }
    return map;
}

namespace {

// A table's live columns from what the database says of them.
void fillColumns(LiveTable& t, const std::vector<Backend::ColumnInfo>& columns)
{
    for (const Backend::ColumnInfo& ci : columns) {
        LiveColumn lc;
        const Column* sc = t.schemaTable ? t.schemaTable->column(ci.name) : nullptr;
        if (sc) {
            lc.column = *sc;
            lc.inSchema = true;
        } else {
            lc.column = columnFromDeclared(ci.name, ci.declaredType, ci.primaryKey);
        }
        // As the database has it: a required column an upgrade added to rows
        // that were there may hold Null.
        lc.notNull = ci.notNull || lc.column.type == ColumnType::Id;
        // An Id column becomes the key even when another primary key column came first. Without an
        // Id column the first primary key column stays the key, also when the key has several
        // columns.
        if (lc.column.type == ColumnType::Id || (ci.primaryKey && t.key.isEmpty()))
            t.key = lc.column.name;
        t.index.insert(sessionFold(ci.name), int(t.columns.size()));
        t.columns.push_back(lc);
    }
}

}  // namespace

// Unknown names, tables already read and repeats are left out, so asking for a known table twice
// and an unknown one reads a single table. The method is const because the columns are only a
// cache, held in mutable members.
void Session::loadColumns(const QStringList& tables) const
{
    QStringList names;
    std::vector<std::size_t> places;
    for (const QString& name : tables) {
        auto it = m_tableIndex.constFind(sessionFold(name));
        if (it == m_tableIndex.constEnd() || m_columnsLoaded[std::size_t(*it)]
            || std::find(places.begin(), places.end(), std::size_t(*it)) != places.end())
            continue;
        // places and names grow together, so the j-th answer of the backend belongs to the table
        // at places[j].
        places.push_back(std::size_t(*it));
        names << m_tables[std::size_t(*it)].name;
    }
    if (names.isEmpty())
        return;
    const std::vector<std::vector<Backend::ColumnInfo>> read = m_structureReads->columnsOf(*backend, names,
                                                                                           depth() == 0);
    for (std::size_t j = 0; j < places.size(); ++j) {
        // Set only after the read succeeded, so a failed read is tried again at the next use. The
        // mark also keeps fillColumns from running twice, which would append every column a second
        // time.
        m_columnsLoaded[places[j]] = true;
        fillColumns(m_tables[places[j]], read[j]);
    }
}

QStringList Session::tableNames() const
{
    QStringList out;
    out.reserve(qsizetype(m_tables.size()));
    for (const LiveTable& t : m_tables)
        out << t.name;
    return out;
}

const LiveTable* Session::liveTable(const QString& name) const
{
    auto it = m_tableIndex.constFind(sessionFold(name));
    if (it == m_tableIndex.constEnd())
        return nullptr;
    const std::size_t i = std::size_t(*it);
    // Filling in columns never moves the tables themselves, so pointers to other tables stay good
    // until the next loadStructure.
    if (!m_columnsLoaded[i])
        loadColumns(QStringList{m_tables[i].name});
    return &m_tables[i];
}

const ObjectType* Session::findObjectType(const QString& name) const
{
    // The schema's types come first. A type marked Work, or one whose base table the database
    // lacks, answers null at once and is not looked for among the extra types.
    if (const ObjectType* t = schema->type(name)) {
        if (t->has(tableflag::Work))
            return nullptr;
        return liveTable(t->table) ? t : nullptr;
    }
    auto it = m_extraTypeIndex.constFind(sessionFold(name));
    return it == m_extraTypeIndex.constEnd() ? nullptr : &m_extraTypes[std::size_t(*it)];
}

const ObjectType& Session::objectType(const QString& name) const
{
    const ObjectType* t = findObjectType(name);
    if (!t)
        fail(err::UnknownObjectType, name);
    return *t;
}

int64_t Session::exec(const QString& sql, const Binds& binds)
{
    requireOpen();
    try {
        return backend->exec(sql, binds);
    } catch (const Error& e) {
        // This call always throws, so no return value is needed after it.
        refuseInUserWords(e);
    }
}

int64_t Session::insertReturningId(const QString& sql, const Binds& binds, const QString& quotedKey)
{
    requireOpen();
    try {
        return backend->insertReturningId(sql, binds, quotedKey);
    } catch (const Error& e) {
        refuseInUserWords(e);
    }
}

void Session::refuseInUserWords(const Error& e)
{
    // Errors of other kinds, and rule refusals with neither marker in their text, leave here
    // unchanged.
    if (e.number() != err::RuleRefused)
        throw e;
    static const QRegularExpression name(QStringLiteral("^\\w+"));
    // A delete a reference trigger refused.
    if (const qsizetype at = e.description().indexOf(referenceMarker()); at >= 0) {
        const QString table = name.match(e.description().mid(at + referenceMarker().size())).captured();
        throw Error(err::RuleRefused, errorSource(), referencedRowText(language, table));
    }
    // A write of a closed period: the area, and the closing day where the
    // database could tell it (a file's trigger cannot: it is read here).
    const qsizetype at = e.description().indexOf(closing::marker());
    if (at < 0)
        throw e;
    // After the marker comes the area, then perhaps a colon and the day number: "Area:45292" gives
    // the area Area and the day 45292, while "Area" alone leaves the day to be read from the
    // options.
    static const QRegularExpression refusal(QStringLiteral("^(\\w+)(?::(-?\\d+))?"));
    const QRegularExpressionMatch m = refusal.match(e.description().mid(at + closing::marker().size()));
    double day = m.captured(2).toDouble();
    if (m.captured(2).isEmpty()) {
        // Only options that belong to no user count. Both the booking area's day and the named
        // area's day are read, since the later of the two is the one reported.
        const ResultSet r = query(QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = ? AND "
                                                 "coalesce(IDQELUser, 0) = 0 AND Name IN (?, ?)"),
                                  {QVariant(closing::category()), QVariant(closing::bookingArea()), QVariant(m.captured(1))});
        // The fraction is a time of day and is dropped: 45291.75 counts as 45291, which is
        // 2023-12-31 when counted from 1899-12-30.
        for (const std::vector<QVariant>& row : r.rows)
            day = std::max(day, std::floor(row[0].toDouble()));
    }
    throw Error(err::RuleRefused, errorSource(),
                closing::refusalText(language, QDate(1899, 12, 30).addDays(qint64(day))));
}

ResultSet Session::query(const QString& sql, const Binds& binds)
{
    requireOpen();
    try {
        return backend->query(sql, binds);
    } catch (const Error& e) {
        refuseInUserWords(e);
    }
}

void Session::forEachRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                         const Backend::RowVisitor& visit)
{
    requireOpen();
    // Unlike query, this passes on an error just as the backend raised it, without the user's
    // wording.
    backend->forEachRow(sql, binds, types, visit);
}

void Session::forEachStoredRow(const QString& sql, const Binds& binds, const std::vector<ColumnType>& types,
                               const Backend::StoredRowVisitor& visit)
{
    requireOpen();
    backend->forEachStoredRow(sql, binds, types, visit);
}

void Session::beginLevel()
{
    requireOpen();
    if (m_levels.empty()) {
        backend->begin();
        // The empty name marks the transaction itself; commitLevel and rollbackLevel tell it from
        // a savepoint by that. Three nested calls on a new session give "", qel_level_1 and
        // qel_level_2. A level is pushed only after the backend accepted it, so a failure leaves
        // the stack as it was.
        m_levels.push_back(QString());
    } else {
        // The counter is never set back, so a savepoint name is not used twice in a session.
        QString name = QStringLiteral("qel_level_%1").arg(++m_savepointCounter);
        backend->savepoint(name);
        m_levels.push_back(name);
    }
    m_hooks.resize(m_levels.size());
}

void Session::onLevelEnd(LevelHook hook)
{
    if (m_levels.empty()) {
        std::vector<LevelHook> now{std::move(hook)};
        runHooks(now, true);
        return;
    }
    m_hooks.resize(m_levels.size());
    m_hooks.back().push_back(std::move(hook));
}

void Session::runHooks(std::vector<LevelHook>& hooks, bool kept) noexcept
{
    std::vector<LevelHook> run;
    // The list is emptied before the first hook runs, so a hook that registers another one does
    // not change the list being walked.
    run.swap(hooks);
    for (LevelHook& h : run) {
        try {
            h(kept);
        } catch (...) {
            // A hook only brings memory in step; it must not stop the others.
            qel::reportIgnoredError();
        }
    }
}

void Session::rightsCacheChanged()
{
    rights.reset();
    // What is read from here on may hold the write: read again should the
    // write not stay.
    onLevelEnd([this](bool kept) {
        if (!kept)
            rights.reset();
    });
}

void Session::rightsChanged(const RightsScope& scope)
{
    rightsCacheChanged();
    if (m_levels.empty()) {
        if (keepRightsInStep)
            keepRightsInStep(*this, scope);
        return;
    }
    // The first change in a transaction starts from an empty scope, so nothing of an earlier
    // transaction is carried along. Rolling back a savepoint keeps the mark and the scope; only
    // the end of the transaction clears the mark.
    if (!m_rightsPending)
        m_rightsScope = RightsScope();
    m_rightsScope.add(scope);
    m_rightsPending = true;
}

void Session::commitLevel()
{
    if (m_levels.empty())
        fail(err::TransactionState);
    const QString name = m_levels.back();
    if (name.isEmpty()) {
        // What fails up to and with the COMMIT undoes the transaction: it is
        // rolled back here (the database server has already done so when the
        // COMMIT failed) and its writes' hooks learn they did not stay.
        try {
            if (m_rightsPending && keepRightsInStep)
                keepRightsInStep(*this, m_rightsScope);
            backend->commit();
        } catch (...) {
            try {
                // This takes the level off the stack, so a TxLevel around the commit sees a
                // smaller depth and does not roll back again. An error of the rollback is only
                // reported, and the caller gets the first one.
                rollbackLevel();
            } catch (...) {
                qel::reportIgnoredError();
            }
            throw;
        }
        m_rightsPending = false;
    } else {
        backend->release(name);
    }
    // The level is gone before its hooks run, so after the outermost commit a hook already finds
    // depth 0.
    m_levels.pop_back();
    std::vector<LevelHook> hooks;
    if (m_hooks.size() > m_levels.size()) {
        hooks.swap(m_hooks.back());
        m_hooks.pop_back();
    }
    if (m_levels.empty()) {
        runHooks(hooks, true);
    } else {
        // Released into the level around it: that one decides now.
        m_hooks.resize(m_levels.size());
        // The inner hooks go behind those of the outer level, which keeps the order in which they
        // were registered.
        auto& outer = m_hooks.back();
        for (LevelHook& h : hooks)
            outer.push_back(std::move(h));
    }
    // Audit scopes begun inside a level that ended are over.
    while (!logs.empty() && logs.back().level > depth())
        logs.pop_back();
}

void Session::rollbackLevel()
{
    if (m_levels.empty())
        fail(err::TransactionState);
    const QString name = m_levels.back();
    // The stack shrinks before the database is told, so the level counts as ended here even if the
    // backend's rollback throws.
    m_levels.pop_back();
    while (!logs.empty() && logs.back().level > depth())
        logs.pop_back();
    std::vector<LevelHook> hooks;
    if (m_hooks.size() > m_levels.size()) {
        hooks.swap(m_hooks.back());
        m_hooks.pop_back();
    }
    // The hooks run while the database still holds the writes, so a hook should drop what it
    // remembers and not read it anew here.
    runHooks(hooks, false);
    if (name.isEmpty()) {
        m_rightsPending = false;
        backend->rollback();
    } else {
        backend->rollbackTo(name);
    }
}

void Session::rollbackAll() noexcept
{
    try {
        logs.clear();
        while (!m_hooks.empty()) {
            // Innermost level first, as if the levels were rolled back one by one.
            runHooks(m_hooks.back(), false);
            m_hooks.pop_back();
        }
        if (!m_levels.empty() && backend && backend->isOpen()) {
            // One rollback of the transaction undoes its savepoints too. With the backend closed
            // or absent only the memory is cleared.
            m_levels.clear();
            backend->rollback();
        }
    } catch (...) {
        qel::reportIgnoredError();
    }
    m_rightsPending = false;
    m_levels.clear();
    m_hooks.clear();
}

void Session::noteWrite(const QString& type, int32_t id, int action)
{
    // Every open scope gets the row, so an outer scope also holds what was written inside the
    // scopes nested in it.
    for (LogScope& scope : logs)
        scope.rows.push_back(WrittenRow{type, id, action});
}

QString Session::info(const QString& name) const
{
    // A database without the table, as a new one may be, answers an empty text, and so does a name
    // that has no row. Callers cannot tell these from a stored empty value.
    if (!liveTable(QStringLiteral("QELDBInfo")))
        return QString();
    ResultSet rs = const_cast<Session*>(this)->query(
        QStringLiteral("SELECT Value FROM QELDBInfo WHERE Name = ?"), {QVariant(name)});
    return rs.empty() ? QString() : rs.rows[0][0].toString();
}

void Session::setInfo(const QString& name, const QString& value)
{
    // The count of changed rows decides: 0 means the name has no row yet, so it is inserted.
    if (exec(QStringLiteral("UPDATE QELDBInfo SET Value = ? WHERE Name = ?"), {QVariant(value), QVariant(name)}) == 0)
        exec(QStringLiteral("INSERT INTO QELDBInfo (Name, Value) VALUES (?, ?)"), {QVariant(name), QVariant(value)});
}

SystemWork::SystemWork(Session& s) : m_s(s)
{
    s.requireOpen();
    if (!s.admin)
        fail(err::PermissionDenied, QStringLiteral("the suite's own work is an administrator's"));
    if (s.dialect().holdsRights() && s.depth() == 0)
        fail(err::TransactionState, QStringLiteral("the suite's own work on a database server needs a transaction"));
    // The mark comes last: when a check above throws, the destructor does not run, and there must
    // be no mark left for it to take away.
    s.backend->markSystemWork(true);
}

SystemWork::~SystemWork()
{
    try {
        m_s.backend->markSystemWork(false);
    } catch (...) {
        // A transaction that failed takes its mark away when it ends.
        qel::reportIgnoredError();
    }
}

}  // namespace qel::ds
