#include "admin/archive/archive_deletion.h"

#include "admin/archive/archive_plan.h"
#include "admin/archive/archive_sync.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"
#include "platform/error.h"

namespace qel::admin::archive {

namespace {

struct DeletionCancelled {};
struct MissingRows {
    QString table;
    int64_t live = 0, archived = 0;
};

const QString kPicked = QStringLiteral("temp.qel_arc_picked");

// A category's rule: the records it picks, as a condition over the shared
// document table (D) or over the log (L), and its option names.
struct Rule {
    const char* key;
    bool log;
    QString condition;       // the cut-off date is bound to every "?"
    QStringList options;     // "LastDeleted" names written
};

const std::vector<Rule>& rules()
{
    // A log entry stays while the same record has an entry after the cut-off:
    // a record's history goes only as a whole.
    static const QString wholeHistory = QStringLiteral(
        " AND NOT EXISTS (SELECT 1 FROM main.\"QELLog\" L2 WHERE L2.RecID = L.RecID AND L2.QELType = L.QELType "
        "AND L2.TS >= ?)");
    static const std::vector<Rule> all = {
        {"Acc", false, QStringLiteral("D.RefType = 'BDBookingO' AND D.DocState = 'F' AND D.DocDate < ?"), {QStringLiteral("BookingOrder")}},
        {"PurchaseO", false, QStringLiteral("D.RefType = 'PDOrder' AND D.DocState = 'F' AND D.DocDate < ?"), {QStringLiteral("PurchaseO")}},
        {"SalesO", false, QStringLiteral("D.RefType = 'SDOrder' AND D.DocState = 'F' AND D.DocDate < ?"), {QStringLiteral("SalesO")}},
        {"ELog", true, QStringLiteral("coalesce(L.QELType, '') = '' AND coalesce(L.RecID, 0) = 0 AND L.TS < ?"), {QStringLiteral("ELog")}},
        {"RLog", true,
         QStringLiteral("coalesce(L.QELType, '') <> '' AND L.QELType NOT IN (%DOCUMENTS%) AND L.TS < ?") + wholeHistory,
         {QStringLiteral("RLog")}},
        {"Log", true,
         QStringLiteral("L.QELType IN (%DOCUMENTS%) AND L.TS < ? AND NOT EXISTS (SELECT 1 FROM main.\"GDocument\" G "
                        "WHERE G.ID = L.RecID)")
             + wholeHistory,
         {QStringLiteral("Log")}},
    };
    return all;
}

const Rule* ruleOf(const QString& key)
{
    for (const Rule& r : rules())
        if (key.compare(QLatin1String(r.key), Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

class Deletion {
public:
    Deletion(ds::archive::Link& link, const Plan& plan, const DeletionProgress& progress)
        : l(link), plan(plan), progress(progress)
    {
    }

    void step()
    {
        if (progress && !progress())
            throw DeletionCancelled{};
    }

    // The rows of a table that the picked documents take along, in the
    // database named by schema ("main" or the archive).
    QString takenCondition(const TablePlan& t, int depth = 0) const
    {
        if (t.heads.empty() || depth > 16)
            return QStringLiteral("%1 IN (SELECT ID FROM %2)").arg(l.quote(t.key), kPicked);
        QStringList any;
        for (const Head& h : t.heads) {
            const TablePlan* head = plan.find(h.table);
            if (!head)
                continue;
            any << QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
                       .arg(l.quote(h.column), l.quote(head->key), l.live(head->table), takenCondition(*head, depth + 1));
        }
        return any.isEmpty() ? QStringLiteral("0 = 1") : QStringLiteral("(") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }

    // Counts a table's rows live and those of them the archive holds.
    void verify(const QString& table, const QString& key, const QString& condition)
    {
        const QString liveRows = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(l.quote(key), l.live(table), condition);
        const ds::ResultSet rs = l.query(QStringLiteral("SELECT (SELECT count(*) FROM (%1)), (SELECT count(*) FROM %2 WHERE %3 IN (%1))")
                                             .arg(liveRows, l.archived(table), l.quote(key)));
        const int64_t live = rs.rows[0][0].toLongLong(), archived = rs.rows[0][1].toLongLong();
        if (live != archived)
            throw MissingRows{table, live, archived};
    }

    int64_t pickDocuments(const Rule& r, const QVariant& cutOff)
    {
        const TablePlan* root = plan.find(plan.documentTable);
        return l.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT D.%2 FROM %3 D WHERE %4")
                          .arg(kPicked, l.quote(root->key), l.live(root->table), r.condition),
                      ds::Binds(std::size_t(r.condition.count(QLatin1Char('?'))), cutOff));
    }

    int64_t deleteDocuments()
    {
        // Verified first, every table, before anything goes.
        std::vector<const TablePlan*> taken;
        for (const TablePlan& t : plan.tables)
            if (t.document && l.liveColumns(t.table))
                taken.push_back(&t);
        for (const TablePlan* t : taken) {
            step();
            verify(t->table, t->key, takenCondition(*t));
        }
        // Rows before their heads: the deepest tables first (the schema's order lists heads first).
        int64_t written = 0;
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            written += l.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(l.live((*it)->table), takenCondition(**it)));
        return written;
    }

    void writeOption(const QString& name, const QDate& cutOff)
    {
        writeLiveOption(l, QStringLiteral("LastDeleted"), name, QString::number(dayNumber(cutOff)));
    }

private:
    ds::archive::Link& l;
    const Plan& plan;
    const DeletionProgress& progress;
};

QString documentTypeList(const ds::Schema& schema)
{
    QStringList names;
    for (const ds::ObjectType& t : schema.types())
        if (t.has(ds::tableflag::Document))
            names << QLatin1Char('\'') + QString(t.name).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    for (const ds::Table& t : schema.tables())
        if (t.has(ds::tableflag::Document) && !names.contains(QLatin1Char('\'') + t.name + QLatin1Char('\'')))
            names << QLatin1Char('\'') + t.name + QLatin1Char('\'');
    return names.isEmpty() ? QStringLiteral("''") : names.join(QLatin1Char(','));
}

}  // namespace

QStringList deletionCategories()
{
    QStringList out;
    for (const Rule& r : rules())
        out << QLatin1String(r.key);
    return out;
}

DeletionOutcome deleteCategory(ds::archive::Link& link, const ds::Schema& schema, const QString& key,
                               const QDate& cutOff, const DeletionProgress& progress)
{
    DeletionOutcome out;
    if (key.compare(QLatin1String("CA"), Qt::CaseInsensitive) == 0) {
        out.result = DeletionOutcome::Kept;
        return out;
    }
    const Rule* rule = ruleOf(key);
    if (!rule || !cutOff.isValid()) {
        out.result = DeletionOutcome::Unknown;
        return out;
    }
    const Plan plan = planFor(schema);
    Deletion run(link, plan, progress);
    // Records up to the end of the cut-off day: before the next day begins.
    const QVariant nextDay = link.session().bindDate(double(dayNumber(cutOff.addDays(1))));
    link.begin();
    try {
        run.step();
        link.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS qel_arc_picked (ID INTEGER PRIMARY KEY)"));
        link.exec(QStringLiteral("DELETE FROM %1").arg(kPicked));
        if (rule->log) {
            const QString condition = QString(rule->condition).replace(QStringLiteral("%DOCUMENTS%"), documentTypeList(schema));
            out.records = link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT L.ID FROM main.\"QELLog\" L WHERE %2").arg(kPicked, condition),
                                    ds::Binds(std::size_t(condition.count(QLatin1Char('?'))), nextDay));
            run.step();
            const QString picked = QStringLiteral("ID IN (SELECT ID FROM %1)").arg(kPicked);
            run.verify(QStringLiteral("QELLog"), QStringLiteral("ID"), picked);
            link.exec(QStringLiteral("DELETE FROM main.\"QELLog\" WHERE %1").arg(picked));
        } else {
            out.records = run.pickDocuments(*rule, nextDay);
            run.deleteDocuments();
        }
        for (const QString& name : rule->options)
            run.writeOption(name, cutOff);
        link.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kPicked));
        run.step();
        link.commit();
        out.result = DeletionOutcome::Done;
    } catch (const DeletionCancelled&) {
        link.rollback();
        out = DeletionOutcome{DeletionOutcome::Cancelled, 0, {}, 0, 0, {}};
    } catch (const MissingRows& r) {
        link.rollback();
        out = DeletionOutcome{DeletionOutcome::Refused, out.records, r.table, r.live, r.archived, {}};
    } catch (const Error& e) {
        link.rollback();
        out.result = DeletionOutcome::Failed;
        out.error = e.description();
    }
    return out;
}

}  // namespace qel::admin::archive
