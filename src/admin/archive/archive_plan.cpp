#include "admin/archive/archive_plan.h"

#include <QtCore/QSet>

namespace qel::admin::archive {

namespace {

QString folded(const QString& name)
{
    return name.toCaseFolded();
}

// System tables whose rows the archive keeps as its own or only adds to.
SyncMode systemMode(const QString& table)
{
    static const QHash<QString, SyncMode> modes = {
        // Users: an archive user keeps his own password and flags; new ones come over.
        {QStringLiteral("qeluser"), SyncMode::AddMissing},
        // The audit log only grows; its entries never change.
        {QStringLiteral("qellog"), SyncMode::AddMissing},
        // The archive's own backups.
        {QStringLiteral("qelbackuplog"), SyncMode::Skip},
        // The current stock balances are the sums of each database's own stock
        // rows: the live ones would be wrong for the archive's older documents.
        {QStringLiteral("dcurbalancestore"), SyncMode::Skip},
    };
    return modes.value(folded(table), SyncMode::Mirror);
}

}  // namespace

const TablePlan* Plan::find(const QString& table) const
{
    for (const TablePlan& t : tables)
        if (t.table.compare(table, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString sharedOptionsCondition(const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("NOT ((%1Category = 'Database' AND (%1Name LIKE 'last%' OR %1Name LIKE 'archive%')) "
                          "OR ((%1Category = 'Backup' OR %1Category = 'Archive') AND %1Name LIKE 'last%'))")
        .arg(a);
}

Plan planFor(const ds::Schema& schema)
{
    Plan plan;
    // Documents: the tables taking their IDs from a shared table, and that table.
    QSet<QString> documentTables;   // folded
    for (const ds::Table& t : schema.tables())
        if (!t.idFrom.isEmpty()) {
            documentTables.insert(folded(t.name));
            documentTables.insert(folded(t.idFrom));
            if (plan.documentTable.isEmpty())
                plan.documentTable = schema.table(t.idFrom) ? schema.table(t.idFrom)->name : t.idFrom;
        }
    // Their owned rows at every depth, with each rows table's heads.
    QHash<QString, std::vector<Head>> heads;   // folded rows table -> heads
    QSet<QString> family = documentTables;
    QStringList todo(documentTables.begin(), documentTables.end());
    while (!todo.isEmpty()) {
        const ds::Table* head = schema.table(todo.takeFirst());
        if (!head)
            continue;
        const bool headIsDocument = documentTables.contains(folded(head->name));
        for (const ds::RowsLink& link : head->rows) {
            if (!link.owned)
                continue;
            // A document's rows hang from the shared ID space whichever document owns them.
            const Head h{headIsDocument ? plan.documentTable : head->name, link.column};
            std::vector<Head>& list = heads[folded(link.table)];
            bool known = false;
            for (const Head& e : list)
                known = known || (e.column.compare(h.column, Qt::CaseInsensitive) == 0
                                  && e.table.compare(h.table, Qt::CaseInsensitive) == 0);
            if (!known)
                list.push_back(h);
            if (!family.contains(folded(link.table))) {
                family.insert(folded(link.table));
                todo << link.table;
            }
        }
    }

    for (const ds::Table& t : schema.tables()) {
        TablePlan p;
        p.table = t.name;
        p.key = t.key.isEmpty() ? QStringLiteral("ID") : t.key;
        p.mode = t.has(ds::tableflag::Work) || t.has(ds::tableflag::Query) ? SyncMode::Skip : systemMode(t.name);
        p.document = family.contains(folded(t.name));
        if (p.document && !documentTables.contains(folded(t.name)))
            p.heads = heads.value(folded(t.name));
        for (const ds::Column& c : t.columns) {
            if (p.document && !c.references.isEmpty() && documentTables.contains(folded(c.references)))
                p.documentRefs << c.name;
            if (t.has(ds::tableflag::Register) && c.type == ds::ColumnType::Text
                && (c.name.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0
                    || c.name.compare(QLatin1String("DXCode"), Qt::CaseInsensitive) == 0))
                p.codeColumns << c.name;
        }
        if (t.name.compare(QLatin1String("QELOption"), Qt::CaseInsensitive) == 0)
            p.ownOptions = true;
        if (t.name.compare(plan.documentTable, Qt::CaseInsensitive) == 0)
            plan.tables.insert(plan.tables.begin(), std::move(p));
        else
            plan.tables.push_back(std::move(p));
    }
    return plan;
}

}  // namespace qel::admin::archive
