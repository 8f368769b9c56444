#include "components/dataserver/access/merge_rights.h"

#include "components/dataserver/access/type_access.h"
#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/backends/pg_session.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/core/session.h"

namespace qel::ds::mergeops {

namespace {

// The ID options of the register (QELOptionList rows of type "ID" over the
// table) in both option tables, the users' and the database-wide ones:
// %1 the option table, %2 the option list; the new value, the old value and
// the table bound in that order.
const char* const kOptionUpdate =
    "UPDATE %1 SET OptValue = ? WHERE OptValue = ? AND EXISTS (SELECT 1 FROM %2 l WHERE l.TableName = ? "
    "AND l.Type = 'ID' AND l.Category = %1.Category AND l.Name = %1.Name)";
const char* const kOptionTables[] = {"QELUserOption", "QELOption"};

// The body of qel_merge_references: %1 the referring columns (register,
// table, column), %2 the option updates, %3 the registers (register, key,
// QELIndex or NULL); names in %1 and %3 are quoted from the structure.
// The owner's function bypasses row-level security, so it asks the policies
// the login's own reads meet (the SELECT and ALL ones of his roles) of both
// records, as the login: the row tests read "#UID" of session_user.
const char* const kMergeFunction
    = "CREATE OR REPLACE FUNCTION qel_merge_references(reg_name text, source_id integer, target_id integer) "
      "RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$ "
      "DECLARE t regclass; r record; k text; sys text; code text; rel_name text; allowed text := ''; "
      "narrowed text := ''; seen integer; BEGIN "
      "t := to_regclass(quote_ident(lower(reg_name))); "
      "SELECT v.keycol, v.syscol INTO k, sys FROM (VALUES %3) AS v(reg, keycol, syscol) WHERE v.reg = lower(reg_name); "
      "IF t IS NULL OR k IS NULL OR NOT has_any_column_privilege(session_user, t, 'UPDATE') "
      "OR NOT has_table_privilege(session_user, t, 'DELETE') OR NOT has_any_column_privilege(session_user, t, "
      "'SELECT') THEN "
      "RAISE EXCEPTION 'permission denied to merge records of %', reg_name USING ERRCODE = '42501'; END IF; "
      "SELECT c.relname INTO rel_name FROM pg_catalog.pg_class c WHERE c.oid = t; "
      "IF EXISTS (SELECT 1 FROM pg_catalog.pg_class c WHERE c.oid = t AND c.relrowsecurity "
      "AND NOT pg_catalog.pg_has_role(session_user, c.relowner, 'USAGE')) "
      "AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles o WHERE o.rolname = session_user AND (o.rolsuper OR "
      "o.rolbypassrls)) THEN "
      "FOR r IN SELECT p.polpermissive AS permissive, COALESCE(pg_catalog.pg_get_expr(p.polqual, p.polrelid), 'false') "
      "AS qual "
      "FROM pg_catalog.pg_policy p WHERE p.polrelid = t AND p.polcmd IN ('r', '*') AND (0 = ANY (p.polroles) "
      "OR EXISTS (SELECT 1 FROM unnest(p.polroles) AS g(o) WHERE g.o <> 0 AND pg_catalog.pg_has_role(session_user, "
      "g.o, 'USAGE'))) LOOP "
      "IF r.permissive THEN allowed := allowed || CASE WHEN allowed = '' THEN '' ELSE ' OR ' END || '(' || r.qual || "
      "')'; "
      "ELSE narrowed := narrowed || ' AND (' || r.qual || ')'; END IF; END LOOP; "
      "IF allowed = '' THEN allowed := 'false'; END IF; "
      "ELSE allowed := 'true'; END IF; "
      "EXECUTE format('SELECT count(*) FROM %s AS %I WHERE %s = ANY ($1) AND (%s)%s', t, rel_name, k, allowed, "
      "narrowed) "
      "INTO seen USING ARRAY[source_id, target_id]; "
      "IF seen < (CASE WHEN source_id = target_id THEN 1 ELSE 2 END) THEN "
      "RAISE EXCEPTION 'record % or % of % is not there to be merged', source_id, target_id, reg_name "
      "USING ERRCODE = '42501'; END IF; "
      "IF sys IS NOT NULL THEN EXECUTE format('SELECT %s FROM %s WHERE %s = $1', sys, t, k) INTO code USING source_id; "
      "IF upper(left(code, 3)) = 'QEL' THEN "
      "RAISE EXCEPTION '% is a system record', code USING ERRCODE = '42501'; END IF; END IF; "
      "IF source_id = target_id THEN RETURN TRUE; END IF; "
      "FOR r IN SELECT v.tbl, v.col FROM (VALUES %1) AS v(reg, tbl, col) WHERE v.reg = lower(reg_name) LOOP "
      "EXECUTE 'UPDATE ' || r.tbl || ' SET ' || r.col || ' = $1 WHERE ' || r.col || ' = $2' "
      "USING target_id, source_id; END LOOP; "
      "%2 RETURN TRUE; END $$";

}  // namespace

std::vector<std::pair<QString, QString>> referringColumns(Session& s, const QString& table)
{
    std::vector<std::pair<QString, QString>> out;
    for (const Table& t : s.schema->tables()) {
        if (!s.hasTable(t.name))
            continue;
        for (const Column& c : t.columns)
            if (c.references.compare(table, Qt::CaseInsensitive) == 0)
                out.emplace_back(t.name, c.name);
    }
    return out;
}

std::optional<QString> systemRecord(Session& s, const LiveTable& table, int32_t id)
{
    const LiveColumn* index = table.find(QStringLiteral("QELIndex"));
    if (!index || table.key.isEmpty())
        return std::nullopt;
    const ResultSet r = s.query(QStringLiteral("SELECT ") + s.q(index->column.name) + QStringLiteral(" FROM ") + s.q(table.name)
                                    + QStringLiteral(" WHERE ") + s.q(table.key) + QStringLiteral(" = ?"),
                                {QVariant(id)});
    if (r.rows.empty())
        return std::nullopt;
    const QString value = r.rows.front().front().toString();
    if (value.left(3).compare(QLatin1String("QEL"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return value;
}

void moveReferences(Session& s, const QString& type, int32_t source, int32_t target)
{
    const TypeAccess changing(s, type, right::Change);
    [[maybe_unused]] const TypeAccess deleting(s, type, right::Delete);
    const LiveTable& table = changing.table();
    for (const int32_t id : {source, target})
        if (!changing.visible(id))
            fail(err::RecordDeleted, QStringLiteral("%1 %2").arg(table.name).arg(id));
    if (const std::optional<QString> code = systemRecord(s, table, source))
        fail(err::PermissionDenied, QStringLiteral("%1 is a system record").arg(*code));
    if (source == target)
        return;
    if (s.serverHoldsRights) {
        s.query(QStringLiteral("SELECT qel_merge_references(CAST(? AS text), CAST(? AS integer), CAST(? AS integer))"),
                {QVariant(table.name), QVariant(source), QVariant(target)});
        return;
    }
    TxLevel tx(s);
    for (const auto& [referring, column] : referringColumns(s, table.name))
        s.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(s.q(referring), s.q(column)),
               {QVariant(target), QVariant(source)});
    for (const char* options : kOptionTables)
        s.exec(QString::fromLatin1(kOptionUpdate).arg(s.q(QLatin1String(options)), s.q(QStringLiteral("QELOptionList"))),
               {QVariant(QString::number(target)), QVariant(QString::number(source)), QVariant(table.name)});
    tx.commit();
}

QStringList ownerFunctions(Session& s)
{
    // The referring columns of every table that is referred to, as quoted
    // names the function puts into its statements (the structure's names,
    // never a caller's). Every table is visited: its columns are read in one go.
    QStringList names;
    for (const Table& t : s.schema->tables())
        names << t.name;
    s.loadColumns(names);
    QStringList rows;
    for (const Table& t : s.schema->tables()) {
        if (!s.hasTable(t.name))
            continue;
        for (const auto& [referring, column] : referringColumns(s, t.name))
            rows << QStringLiteral("(%1, %2, %3)")
                        .arg(pg::backend(s).escapeLiteral(t.name.toLower()), pg::backend(s).escapeLiteral(s.q(referring)),
                             pg::backend(s).escapeLiteral(s.q(column)));
    }
    if (rows.isEmpty())
        rows << QStringLiteral("(NULL, NULL, NULL)");
    QStringList optionUpdates;
    for (const char* options : kOptionTables)
        optionUpdates << QStringLiteral("UPDATE %1 SET OptValue = target_id::text WHERE OptValue = source_id::text AND EXISTS "
                                        "(SELECT 1 FROM %2 l WHERE lower(l.TableName) = lower(reg_name) AND l.Type = 'ID' "
                                        "AND l.Category = %1.Category AND l.Name = %1.Name);")
                             .arg(s.q(QLatin1String(options)), s.q(QStringLiteral("QELOptionList")));
    // Every table with a key may be merged (its ID options at least).
    QStringList registers;
    for (const Table& t : s.schema->tables()) {
        const LiveTable* live = s.hasTable(t.name) ? s.liveTable(t.name) : nullptr;
        if (!live || live->key.isEmpty())
            continue;
        const LiveColumn* index = live->find(QStringLiteral("QELIndex"));
        registers << QStringLiteral("(%1, %2, %3)")
                         .arg(pg::backend(s).escapeLiteral(t.name.toLower()),
                              pg::backend(s).escapeLiteral(s.q(live->key)),
                              index ? pg::backend(s).escapeLiteral(s.q(index->column.name)) : QStringLiteral("NULL"));
    }
    if (registers.isEmpty())
        registers << QStringLiteral("(NULL, NULL, NULL)");
    // The login's own privileges on the register are the rights the suite
    // gives its user there (brought in step by the rights' sync).
    const QString merge = QString::fromLatin1(kMergeFunction)
                              .arg(rows.join(QStringLiteral(", ")), optionUpdates.join(QLatin1Char(' ')),
                                   registers.join(QStringLiteral(", ")));
    return {merge};
}

QStringList ownerFunctionSignatures()
{
    return {QStringLiteral("qel_merge_references(text, integer, integer)")};
}

}  // namespace qel::ds::mergeops
