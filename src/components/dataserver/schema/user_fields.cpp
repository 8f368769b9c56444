#include "components/dataserver/schema/user_fields.h"

#include "components/dataserver/core/access_hooks.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/field_types.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/schema/structure.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace qel::ds::userfields {

namespace {

const QString kUserFields = QStringLiteral("UserFields");
const QString kUserLinks = QStringLiteral("UserLinks");
const QString kNewByOld = QStringLiteral("#NewByOld");

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

bool isDocumentTable(const Session& s, const QString& table)
{
    const Table* t = s.schema->table(table);
    return t && t->has(tableflag::Document);
}

// A user column's type as the descriptor asks for it: a text's length 1 to
// kUserTextMax (0 or more: the longest), a link a long integer by default.
Column wantedColumn(const FieldDescriptor& f)
{
    if (!fieldTypeOf(f.typeCode))
        fail(err::BadArgument, QStringLiteral("%1: field type code %2").arg(f.name).arg(f.typeCode));
    Column c;
    c.name = f.name;
    c.type = columnTypeFromDao(f.typeCode);
    if (c.type == ColumnType::Text)
        c.size = f.size <= 0 || f.size > kUserTextMax ? kUserTextMax : f.size;
    return c;
}

bool sameType(const Column& a, const Column& b)
{
    return a.type == b.type && (a.type != ColumnType::Text || a.size == b.size);
}

void checkName(const QString& name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!isUserColumn(name) || name.size() <= 2)
        fail(err::PermissionDenied, QStringLiteral("%1 is no user field or link field").arg(name));
    if (!valid.match(name).hasMatch())
        fail(err::BadArgument, QStringLiteral("the field name %1 holds other characters than letters, digits and _").arg(name));
}

// Whether the database's own cast gives what the server's conversion gives
// for every value of the old type; otherwise the values are converted one by one.
bool castKeepsValues(ColumnType from, ColumnType to)
{
    auto whole = [](ColumnType t) {
        return t == ColumnType::Byte || t == ColumnType::Integer || t == ColumnType::Long || t == ColumnType::BigInt;
    };
    auto real = [](ColumnType t) { return t == ColumnType::Single || t == ColumnType::Double; };
    auto text = [](ColumnType t) { return t == ColumnType::Text || t == ColumnType::Memo; };
    if (from == to)
        return true;
    if (whole(from))
        return whole(to) || real(to);
    if (real(from))
        return real(to);
    return text(from) && text(to);
}

// The values of a column whose type changes, each as the new type stores it
// (keyed by the row's key); a value that does not convert refuses the change.
struct Converted {
    bool byCast = true;
    std::vector<std::pair<QVariant, QVariant>> rows;   // key, value (when not byCast)
};

// A value the server's conversion refuses, kept apart from a failure of the
// database's cast, which only means that the cast cannot serve.
struct Refused {
    Error error;
};

// Reads the values of the column converted as the server stores them (kept
// in out.rows unless out.byCast) and, with withCast, the database's cast of
// each beside it; answers whether the cast gave every value alike.
bool readValues(Session& s, const LiveTable& t, const Column& from, const Column& to, bool withCast, Converted& out)
{
    bool castAgrees = withCast;
    QString sql = QStringLiteral("SELECT %1, %2").arg(s.q(t.key), s.q(from.name));
    std::vector<ColumnType> types{ColumnType::Long, from.type};
    if (withCast) {
        sql += QStringLiteral(", ") + s.dialect().castTo(s.q(from.name), to);
        types.push_back(to.type);
    }
    sql += QStringLiteral(" FROM %1 WHERE %2 IS NOT NULL").arg(s.q(t.name), s.q(from.name));
    s.forEachRow(sql, {}, types, [&](std::vector<Variant>& row) {
        QVariant stored;
        try {
            stored = s.bind(row[1], to);
        } catch (const Error& e) {
            throw Refused{Error(e.number(), errorSource(),
                                QStringLiteral("%1 (%2 = %3): %4").arg(from.name, t.key, row[0].toString(), e.description()))};
        }
        if (castAgrees) {
            try {
                castAgrees = !row[2].isNull() && s.bind(row[2], to) == stored;
            } catch (const Error&) {
                castAgrees = false;
            }
        }
        if (!out.byCast)
            out.rows.emplace_back(QVariant(row[0].toLong()), stored);
    });
    return castAgrees;
}

Converted convertValues(Session& s, const LiveTable& t, const Column& from, const Column& to)
{
    Converted out;
    out.byCast = castKeepsValues(from.type, to.type);
    try {
        if (!out.byCast) {
            // Where the types alone do not vouch for the cast, the cast is read
            // beside each value (in a level of its own, as a cast that fails on
            // a value fails the statement): when it gives every value as the
            // server stores it, the change casts and no row is written one by one.
            try {
                TxLevel probe(s);
                const bool agrees = readValues(s, t, from, to, true, out);
                probe.commit();
                if (agrees) {
                    out.byCast = true;
                    out.rows.clear();
                }
                return out;
            } catch (const Refused&) {
                throw;
            } catch (const Error&) {
                out.rows.clear();   // the cast failed: the values alone
            }
        }
        readValues(s, t, from, to, false, out);
    } catch (const Refused& r) {
        throw r.error;
    }
    return out;
}

void removeOption(Session& s, const QString& category, const QString& name)
{
    s.exec(QStringLiteral("DELETE FROM QELOption WHERE (IDQELUser = 0 OR IDQELUser IS NULL) AND Category = ? AND Name = ?"),
           {QVariant(category), QVariant(name)});
}

// Option rows of user 0 of a category: name -> value.
QHash<QString, QString> readOptions(Session& s, const QString& category)
{
    QHash<QString, QString> out;
    ResultSet r = s.query(QStringLiteral("SELECT Name, OptValue FROM QELOption WHERE (IDQELUser = 0 OR IDQELUser IS NULL) "
                                         "AND Category = ?"),
                          {QVariant(category)});
    for (const auto& row : r.rows)
        out.insert(fold(row[0].toString()), row[1].toString());
    return out;
}

// What one apply does to one column.
struct Step {
    QString name;
    const LiveColumn* live = nullptr;
    Column wanted;
    bool drop = false;
    bool add = false;
    bool alter = false;
    int indexKind = 0;
};

// A table made again with its columns as the steps want them (SQLite, which
// changes no type in place): the new table, its rows copied, the old one
// dropped and the new one renamed; its indexes and triggers made again, the
// key counter kept.
void rebuildTable(Session& s, const LiveTable& t, const std::vector<Step>& steps,
                  const QHash<QString, Converted>& converted)
{
    const Dialect& d = s.dialect();
    const QString fresh = t.name + QStringLiteral("_qelnew");
    QHash<QString, const Step*> byName;
    for (const Step& st : steps)
        if (st.live)
            byName.insert(fold(st.name), &st);

    QStringList definitions, targets, sources;
    for (const LiveColumn& lc : t.columns) {
        const Step* st = byName.value(fold(lc.column.name));
        if (st && st->drop)
            continue;
        Column c = st && st->alter ? st->wanted : lc.column;
        if (c.type == ColumnType::Id || c.name.compare(t.key, Qt::CaseInsensitive) == 0) {
            c.type = ColumnType::Id;
            c.flags = 0;
        }
        definitions << (lc.inSchema ? d.columnDefinition(c) : d.userColumnDefinition(c));
        targets << s.q(c.name);
        if (st && st->alter) {
            const Converted& cv = converted[fold(c.name)];
            sources << (cv.byCast ? d.castTo(s.q(c.name), c) : QStringLiteral("NULL"));
        } else {
            sources << s.q(c.name);
        }
    }
    const Binds table{QVariant(t.name)};
    const ResultSet kept = s.query(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                       "AND type IN ('index', 'trigger')"),
        table);
    const ResultSet counter = s.query(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), table);

    s.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(s.q(fresh), definitions.join(QStringLiteral(", "))));
    s.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
               .arg(s.q(fresh), targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), s.q(t.name)));
    s.exec(QStringLiteral("DROP TABLE ") + s.q(t.name));
    // The triggers and stored queries naming the table are made again
    // afterwards; the rename leaves them as they are.
    s.exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    s.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(s.q(fresh), s.q(t.name)));
    s.exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    for (const auto& row : kept.rows) {
        const QString name = row[1].toString();
        // The reference and sync triggers and the user fields' indexes are made by the apply itself.
        if (name.startsWith(QLatin1String("qel_ref_")) || name.startsWith(QLatin1String("qel_sync_"))
            || name.startsWith(QLatin1String("qeluf_")))
            continue;
        s.exec(row[2].toString());
    }
    if (!counter.rows.empty()) {
        const QVariant seq = counter.rows[0][0];
        if (s.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"), {seq, QVariant(t.name)}) == 0)
            s.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {QVariant(t.name), seq});
    }
}

}  // namespace

Variant FieldDescriptor::prop(int number) const
{
    switch (number) {
    case descprop::New: return Variant(isNew);
    case descprop::Unlisted: return Variant(unlisted);
    case descprop::Dropped: return Variant(dropped);
    case descprop::NewByOld: return Variant(newByOld);
    default: return Variant();
    }
}

void FieldDescriptor::setProp(int number, const Variant& value)
{
    switch (number) {
    case descprop::New: isNew = value.isTrue(); break;
    case descprop::Dropped: dropped = value.isTrue(); break;
    case descprop::NewByOld: newByOld = value.isTrue(); break;
    default: fail(err::BadArgument, QStringLiteral("field descriptor property %1 cannot be set").arg(number));
    }
}

FieldDescriptor* TableDescriptor::field(const QString& name)
{
    for (FieldDescriptor& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const FieldDescriptor* TableDescriptor::field(const QString& name) const
{
    return const_cast<TableDescriptor*>(this)->field(name);
}

FieldDescriptor& TableDescriptor::append(const QString& name)
{
    FieldDescriptor f;
    f.name = name;
    f.isNew = true;
    fields.push_back(f);
    return fields.back();
}

QString optionName(const QString& table, const QString& field, bool link, bool documentTable)
{
    return (link && documentTable ? QStringLiteral("L_") : QString()) + table + QLatin1Char('#') + field;
}

QString indexName(const QString& table, const QString& column)
{
    QString name = QStringLiteral("qeluf_") + table + QLatin1Char('_') + column;
    // Database servers cut names at 63 bytes: a long one keeps a hash of the whole.
    if (name.toUtf8().size() > 63)
        name = name.left(40) + QLatin1Char('_')
               + QString::fromLatin1(QCryptographicHash::hash(fold(name).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    return name.toLower();
}

TableDescriptor describe(Session& s, const QString& table)
{
    s.requireUser();
    // Another connection may have changed the table since this one read it.
    if (s.depth() == 0)
        s.loadStructure();
    const LiveTable* t = s.liveTable(table);
    if (!t)
        fail(err::UnknownObjectType, table);
    TableDescriptor d;
    d.table = t->name;
    const bool document = isDocumentTable(s, t->name);
    const QHash<QString, QString> fields = readOptions(s, kUserFields);
    const QHash<QString, QString> links = readOptions(s, kUserLinks);
    for (const LiveColumn& lc : t->columns) {
        FieldDescriptor f;
        f.name = lc.column.name;
        f.typeCode = lc.column.type == ColumnType::Id ? 4 : daoTypeCode(lc.column.type);
        f.size = lc.column.type == ColumnType::Text ? lc.column.size : 0;
        f.unlisted = lc.inSchema || lc.column.name.compare(t->key, Qt::CaseInsensitive) == 0;
        if (isUserColumn(f.name)) {
            const bool link = isLinkColumn(f.name);
            const QString key = fold(optionName(t->name, f.name, link, document) + kNewByOld);
            const QHash<QString, QString>& rows = link ? links : fields;
            if (rows.contains(key))
                f.newByOld = Variant(rows.value(key)).isTrue();
        }
        d.fields.push_back(f);
    }
    return d;
}

void fillIndexInfo(Session& s, TableDescriptor& d)
{
    s.requireUser();
    QSet<QString> have;
    for (const QString& n : s.backend->indexNames(d.table))
        have.insert(fold(n));
    for (FieldDescriptor& f : d.fields)
        f.indexKind = isUserColumn(f.name) && have.contains(fold(indexName(d.table, f.name))) ? 1 : 0;
}

int64_t rowsHolding(Session& s, const QString& table, const QString& column)
{
    s.requireAdmin();
    const LiveTable* t = s.liveTable(table);
    const LiveColumn* c = t ? t->find(column) : nullptr;
    if (!c)
        fail(err::NoSuchColumn, table + QLatin1Char('.') + column);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL").arg(s.q(t->name), s.q(c->column.name));
    if (c->column.type == ColumnType::Text || c->column.type == ColumnType::Memo)
        sql += QStringLiteral(" AND %1 <> ''").arg(s.q(c->column.name));
    return s.query(sql).rows[0][0].toLongLong();
}

std::vector<Schema::AddedLink> userLinks(Session& s)
{
    std::vector<Schema::AddedLink> links;
    if (!s.hasTable(QStringLiteral("QELOption")))
        return links;
    ResultSet r = s.query(QStringLiteral("SELECT Name, OptValue FROM QELOption WHERE (IDQELUser = 0 OR IDQELUser IS NULL) "
                                         "AND Category = ?"),
                          {QVariant(kUserLinks)});
    for (const auto& row : r.rows) {
        const QString name = row[0].toString();
        const QString target = row[1].toString().trimmed();
        const qsizetype hash = name.indexOf(QLatin1Char('#'));
        if (hash <= 0 || target.isEmpty() || name.endsWith(kNewByOld, Qt::CaseInsensitive))
            continue;
        QString table = name.left(hash);
        const QString column = name.mid(hash + 1);
        if (table.startsWith(QLatin1String("L_"), Qt::CaseInsensitive) && !s.hasTable(table)
            && isDocumentTable(s, table.mid(2)))
            table = table.mid(2);
        const LiveTable* t = s.liveTable(table);
        if (!isLinkColumn(column) || !t || !t->find(column) || !s.schema->table(target))
            continue;
        links.push_back({t->name, t->find(column)->column.name, s.schema->table(target)->name});
    }
    return links;
}

std::shared_ptr<const Schema> linkedSchema(Session& s)
{
    const std::vector<Schema::AddedLink> links = userLinks(s);
    if (links.empty())
        return s.schema;
    return s.schema->withLinks(links);
}

namespace {

// What a change of the table's user fields does, worked out before anything
// is written: one step per column name, the converted values of columns
// whose type changes, and whether the table is made again.
struct Plan {
    std::vector<Step> steps;
    QHash<QString, Converted> converted;
    bool rebuild = false;  // the database cannot change a column's type in place
    bool reshapes = false;  // a column goes or changes: what names the table goes first
    QSet<QString> indexes;  // the table's index names, folded
    bool document = false;  // a document table (its option names differ)
};

// One step per column name: a field added again under a name dropped in the
// same dialog changes the column the name has.
std::vector<Step> planSteps(const TableDescriptor& d, const LiveTable& table)
{
    std::vector<Step> steps;
    QHash<QString, std::size_t> stepOf;
    for (const FieldDescriptor& f : d.fields) {
        const QString key = fold(f.name);
        const LiveColumn* lc = table.find(f.name);
        auto at = stepOf.constFind(key);
        if (at != stepOf.constEnd()) {
            // A later entry of the same name that is not dropped decides.
            if (!f.dropped) {
                checkName(f.name);
                Step& st = steps[*at];
                st.drop = false;
                st.wanted = wantedColumn(f);
                st.indexKind = f.indexKind;
            }
            continue;
        }
        Step st;
        st.name = lc ? lc->column.name : f.name;
        st.live = lc;
        st.indexKind = f.indexKind;
        if (lc && (lc->inSchema || !isUserColumn(f.name))) {
            if (f.dropped || f.isNew)
                fail(err::PermissionDenied, QStringLiteral("%1 is a column of the schema").arg(f.name));
            continue;   // schema columns are never changed here
        }
        st.drop = f.dropped;
        if (!lc && st.drop)
            continue;   // appended and dropped again: nothing to do
        if (!st.drop) {
            checkName(f.name);
            const bool unchanged = lc && !f.isNew && f.typeCode == daoTypeCode(lc->column.type)
                                   && (lc->column.type != ColumnType::Text || f.size == lc->column.size);
            st.wanted = unchanged ? lc->column : wantedColumn(f);
        }
        stepOf.insert(key, steps.size());
        steps.push_back(st);
    }
    for (Step& st : steps) {
        st.add = !st.live && !st.drop;
        st.alter = st.live && !st.drop && !sameType(st.live->column, st.wanted);
        if ((st.add || st.alter) && st.wanted.type == ColumnType::Id)
            fail(err::BadArgument, QStringLiteral("%1: a key column is not a user field").arg(st.name));
    }
    return steps;
}

Plan plan(Session& s, const TableDescriptor& d, const LiveTable& table)
{
    Plan p;
    p.steps = planSteps(d, table);
    // The values of columns whose type changes, before anything is written.
    for (const Step& st : p.steps)
        if (st.alter) {
            p.converted.insert(fold(st.name), convertValues(s, table, st.live->column, st.wanted));
            p.rebuild = p.rebuild || s.dialect().alterColumnType(table.name, st.wanted, QString()).isEmpty();
        }
    p.reshapes = p.rebuild
                 || std::any_of(p.steps.begin(), p.steps.end(), [](const Step& st) { return st.drop || st.alter; });
    for (const QString& n : s.backend->indexNames(table.name))
        p.indexes.insert(fold(n));
    p.document = isDocumentTable(s, table.name);
    return p;
}

// The option rows first: the link targets are what the reference triggers
// read; a dropped field's rows go.
void writeOptions(Session& s, const std::vector<OptionChange>& options, const LiveTable& table, const Plan& p)
{
    for (const OptionChange& o : options) {
        if (o.category.compare(kUserFields, Qt::CaseInsensitive) != 0
            && o.category.compare(kUserLinks, Qt::CaseInsensitive) != 0)
            fail(err::BadArgument, QStringLiteral("option category %1").arg(o.category));
        if (o.remove) {
            removeOption(s, o.category, o.name);
            removeOption(s, o.category, o.name + kNewByOld);
        } else {
            structure::setSystemOption(s, o.category, o.name, o.value);
            structure::setSystemOption(s, o.category, o.name + kNewByOld,
                                       o.newByOld ? QStringLiteral("True") : QStringLiteral("False"));
        }
    }
    for (const Step& st : p.steps) {
        if (!st.drop)
            continue;
        const bool link = isLinkColumn(st.name);
        const QString name = optionName(table.name, st.name, link, p.document);
        removeOption(s, link ? kUserLinks : kUserFields, name);
        removeOption(s, link ? kUserLinks : kUserFields, name + kNewByOld);
    }
}

// What names the columns that change (views, SQLite's reference triggers)
// goes first and is made again after; so do the indexes of changed columns.
void dropDependents(Session& s, const LiveTable& table, const Plan& p)
{
    if (p.reshapes) {
        const std::vector<View>& views = s.schema->views();
        const QStringList have = s.backend->viewNames();
        for (auto v = views.rbegin(); v != views.rend(); ++v)
            if (have.contains(v->name, Qt::CaseInsensitive))
                s.exec(QStringLiteral("DROP VIEW ") + s.q(v->name));
        if (s.dialect().kind() == dbkind::SQLite) {
            ResultSet triggers = s.query(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'qel\\_ref\\_%' ESCAPE '\\'"));
            for (const auto& row : triggers.rows)
                s.exec(QStringLiteral("DROP TRIGGER ") + s.q(row[0].toString()));
        }
    }
    for (const Step& st : p.steps) {
        const QString ix = indexName(table.name, st.name);
        if (p.indexes.contains(fold(ix)) && (st.drop || st.alter || st.indexKind != 1))
            s.exec(QStringLiteral("DROP INDEX ") + s.q(ix));
    }
}

// The columns dropped, changed and added, and their indexes made again.
void changeColumns(Session& s, const LiveTable& table, Plan& p)
{
    const Dialect& dialect = s.dialect();
    if (p.rebuild) {
        rebuildTable(s, table, p.steps, p.converted);
    } else {
        for (const Step& st : p.steps) {
            if (st.drop)
                s.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(s.q(table.name), s.q(st.name)));
            if (!st.alter)
                continue;
            for (const QString& prep : dialect.userColumnPreparation(st.wanted))
                s.exec(prep);
            const Converted& cv = p.converted[fold(st.name)];
            s.exec(dialect.alterColumnType(
                table.name, st.wanted, cv.byCast ? dialect.castTo(s.q(st.name), st.wanted) : QStringLiteral("NULL")));
        }
    }
    // Values the database's cast would not give as the server converts them, row by row.
    for (const Step& st : p.steps) {
        if (!st.alter)
            continue;
        const Converted& cv = p.converted[fold(st.name)];
        const QString update
            = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(s.q(table.name), s.q(st.name), s.q(table.key));
        for (const auto& [key, value] : cv.rows)
            s.exec(update, {value, key});
    }
    for (const Step& st : p.steps) {
        if (!st.add)
            continue;
        for (const QString& prep : dialect.userColumnPreparation(st.wanted))
            s.exec(prep);
        s.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                   .arg(s.q(table.name), dialect.userColumnDefinition(st.wanted)));
    }
    for (const Step& st : p.steps) {
        const QString ix = indexName(table.name, st.name);
        if (st.drop || st.indexKind != 1 || (p.indexes.contains(fold(ix)) && !st.alter && !p.rebuild))
            continue;
        Table named;
        named.name = table.name;
        s.exec(dialect.createIndex(named, Index{ix, {st.name}, false}));
    }
}

// The field order keeps no dropped column.
void pruneFieldOrder(Session& s, const LiveTable& table, const std::vector<Step>& steps)
{
    QSet<QString> dropped;
    for (const Step& st : steps)
        if (st.drop)
            dropped.insert(fold(st.name));
    if (dropped.isEmpty() || !s.hasTable(QStringLiteral("QELMOption")))
        return;
    const Binds key{QVariant(QStringLiteral("UF_Order")), QVariant(table.name)};
    ResultSet order = s.query(QStringLiteral("SELECT ID, OptValue FROM QELMOption WHERE Category = ? AND Name = ?"),
                              key);
    for (const auto& row : order.rows) {
        QStringList names = row[1].toString().trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        names.removeIf([&](const QString& n) { return dropped.contains(fold(n.trimmed())); });
        s.exec(QStringLiteral("UPDATE QELMOption SET OptValue = ? WHERE ID = ?"),
               {QVariant(names.join(QLatin1Char(';'))), row[0]});
    }
}

// With the structure read again: the triggers of the table's documents and
// of every reference, links included, the views, the change's date and the
// rights.
void remakeDependents(Session& s, const LiveTable& table, bool rebuilt)
{
    const Dialect& dialect = s.dialect();
    s.loadStructure();
    const Table* schemaTable = s.schema->table(table.name);
    if (rebuilt && schemaTable && !schemaTable->idFrom.isEmpty())
        for (const QString& st : dialect.syncTriggers(*schemaTable, *s.schema->table(schemaTable->idFrom)))
            s.exec(st);
    if (rebuilt && schemaTable)
        for (const QString& st : dialect.closingTriggers(*schemaTable, *s.schema))
            s.exec(st);
    const std::shared_ptr<const Schema> linked = linkedSchema(s);
    for (const Table& t : linked->tables())
        if (s.hasTable(t.name))
            for (const QString& st : dialect.referenceTriggers(t, *linked))
                s.exec(st);
    structure::setSystemOption(s, QStringLiteral("Database"), QStringLiteral("LastStrucChange"),
                               QString::number(qint64(dateFromDateTime(QDateTime::currentDateTime()))));
    structure::createQueries(s);
    s.rightsChanged();
}

}  // namespace

void apply(Session& s, const TableDescriptor& d, const std::vector<OptionChange>& options)
{
    s.requireAdmin();
    s.requireWritable();
    s.loadStructure();
    const LiveTable* live = s.liveTable(d.table);
    if (!live)
        fail(err::UnknownObjectType, d.table);
    const LiveTable table = *live;  // the structure is read again while the work goes on
    Plan p = plan(s, d, table);
    try {
        TxLevel tx(s);
        writeOptions(s, options, table, p);
        dropDependents(s, table, p);
        changeColumns(s, table, p);
        pruneFieldOrder(s, table, p.steps);
        remakeDependents(s, table, p.rebuild);
        tx.commit();
    } catch (...) {
        // Rolled back: the session knows the structure as it is again.
        try {
            s.loadStructure();
        } catch (...) {
            qel::reportIgnoredError();
        }
        throw;
    }
    s.loadStructure();
}

}  // namespace qel::ds::userfields
