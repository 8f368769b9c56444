#include "admin/archive/archive_deletion.h"

#include "admin/archive/archive_balances.h"
#include "admin/archive/archive_plan.h"
#include "admin/archive/archive_sync.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/connection.h"
#include "platform/error.h"

#include <QtCore/QRegularExpression>

#include <cmath>
#include <optional>

namespace qel::admin::archive {

namespace {

struct DeletionCancelled {};
struct MissingRows {
    QString table;
    int64_t live = 0, archived = 0;
};

// The picked records' keys: a work table of the session's own.
const QString kPickedName = QStringLiteral("qel_arc_picked");

// A rule's condition with its "{Table}" names made the live tables' names.
QString liveNames(const ds::archive::Link& l, QString condition)
{
    static const QRegularExpression name(QStringLiteral("\\{(\\w+)\\}"));
    QRegularExpressionMatch m;
    while ((m = name.match(condition)).hasMatch())
        condition.replace(m.capturedStart(), m.capturedLength(), l.live(m.captured(1)));
    return condition;
}

// How a category's rule picks its records.
enum class Pick {
    Documents,   // documents by a condition over the shared document table (D)
    Log,         // log entries by a condition over the log (L)
    Bank,        // vouchers that pay nothing that stays, then the invoices no remaining voucher pays
    Store,       // stock documents not tied to a reservation that stays open
};

// A category's rule: the records it picks and its option names.
struct Rule {
    const char* key;
    Pick pick;
    QString condition;       // Documents and Log: the cut-off's next day is bound to every "?", "{X}" is live table X
    QStringList options;     // "LastDeleted" names written
};

const std::vector<Rule>& rules()
{
    // A log entry stays while the same record has an entry after the cut-off:
    // a record's history goes only as a whole.
    static const QString wholeHistory = QStringLiteral(
        " AND NOT EXISTS (SELECT 1 FROM {QELLog} L2 WHERE L2.RecID = L.RecID AND L2.QELType = L.QELType "
        "AND L2.TS >= ?)");
    static const std::vector<Rule> all = {
        {"Acc", Pick::Documents, QStringLiteral("D.RefType = 'BDBookingO' AND D.DocState = 'F' AND D.DocDate < ?"), {QStringLiteral("BookingOrder")}},
        {"PurchaseO", Pick::Documents, QStringLiteral("D.RefType = 'PDOrder' AND D.DocState = 'F' AND D.DocDate < ?"), {QStringLiteral("PurchaseO")}},
        {"SalesO", Pick::Documents, QStringLiteral("D.RefType = 'SDOrder' AND D.DocState = 'F' AND D.DocDate < ?"), {QStringLiteral("SalesO")}},
        // Wage documents have no state: they go once paid out by the cut-off.
        {"Wages", Pick::Documents,
         QStringLiteral("D.RefType = 'WDocument' AND D.DocDate < ? AND EXISTS (SELECT 1 FROM {WDocument} W "
                        "WHERE W.ID = D.ID AND W.PayoutDate < ?)"),
         {QStringLiteral("Wages")}},
        {"Bank", Pick::Bank, QString(), {QStringLiteral("Bank"), QStringLiteral("Purchase"), QStringLiteral("Sales")}},
        {"Store", Pick::Store, QString(), {QStringLiteral("Store")}},
        {"ELog", Pick::Log, QStringLiteral("coalesce(L.QELType, '') = '' AND coalesce(L.RecID, 0) = 0 AND L.TS < ?"), {QStringLiteral("ELog")}},
        {"RLog", Pick::Log,
         QStringLiteral("coalesce(L.QELType, '') <> '' AND L.QELType NOT IN (%DOCUMENTS%) AND L.TS < ?") + wholeHistory,
         {QStringLiteral("RLog")}},
        {"Log", Pick::Log,
         QStringLiteral("L.QELType IN (%DOCUMENTS%) AND L.TS < ? AND NOT EXISTS (SELECT 1 FROM {GDocument} G "
                        "WHERE G.ID = L.RecID)")
             + wholeHistory,
         {QStringLiteral("Log")}},
    };
    return all;
}

int sliceRows = kDeletionSliceRows;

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
        : m_link(link), m_plan(plan), m_progress(progress), m_picked(link.workTable(kPickedName))
    {
    }

    // The work table of the picked records' keys.
    const QString& picked() const { return m_picked; }
    // Their keys as a sub-query: all of them, or in bySlices the slice's.
    QString pickedKeys() const { return QStringLiteral("SELECT ID FROM %1%2").arg(m_picked, m_slice); }

    // Runs the work over the picked records slice by slice (pickedKeys
    // those of the slice), deletionSliceRows() at a time, with a step after
    // each slice but the last, so the window paints and reads its Cancel.
    void bySlices(const std::function<void()>& work)
    {
        std::optional<qlonglong> after;
        do {
            QStringList where;
            if (after)
                where << QStringLiteral("ID > %1").arg(*after);
            const QString rest = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.first();
            const ds::ResultSet end = m_link.query(QStringLiteral("SELECT ID FROM %1%2 ORDER BY ID LIMIT 1 OFFSET %3")
                                                       .arg(m_picked, rest)
                                                       .arg(deletionSliceRows() - 1));
            const std::optional<qlonglong> upTo = end.empty() ? std::nullopt
                                                              : std::optional<qlonglong>(end.rows[0][0].toLongLong());
            if (upTo)
                where << QStringLiteral("ID <= %1").arg(*upTo);
            m_slice = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
            work();
            if (upTo)
                step();
            after = upTo;
        } while (after);
        m_slice.clear();
    }

    void step()
    {
        if (m_progress && !m_progress())
            throw DeletionCancelled{};
    }

    // The rows of a table that the picked documents take along, in the
    // database named by schema ("main" or the archive).
    QString takenCondition(const TablePlan& t, int depth = 0) const
    {
        if (t.heads.empty() || depth > 16)
            return QStringLiteral("%1 IN (%2)").arg(m_link.quote(t.key), pickedKeys());
        QStringList any;
        for (const Head& h : t.heads) {
            const TablePlan* head = m_plan.find(h.table);
            if (!head)
                continue;
            any << QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
                       .arg(m_link.quote(h.column), m_link.quote(head->key), m_link.live(head->table),
                            takenCondition(*head, depth + 1));
        }
        return any.isEmpty() ? QStringLiteral("0 = 1") : QStringLiteral("(") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }

    // Counts a table's rows live and those of them the archive holds. The
    // live keys go to the keys table beside the archive (counted as they go)
    // and the archive's rows are counted joined with it: on a server one
    // statement the route sends whole, where a foreign table joined with the
    // live keys would be read whole over the route (every key it ever
    // archived). Nothing is asked of the archive when no row is taken along.
    void verify(const QString& table, const QString& key, const QString& condition)
    {
        m_link.clearKeys();
        const int64_t live = m_link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT %2 FROM %3 WHERE %4")
                                             .arg(m_link.keys(), m_link.quote(key), m_link.live(table), condition));
        const int64_t archived = live == 0
                                     ? 0
                                     : m_link
                                           .query(QStringLiteral("SELECT count(*) FROM %1 A JOIN %2 W ON W.ID = A.%3")
                                                      .arg(m_link.archived(table), m_link.keys(), m_link.quote(key)))
                                           .rows[0][0]
                                           .toLongLong();
        if (live != archived)
            throw MissingRows{table, live, archived};
    }

    int64_t pickDocuments(const Rule& r, const QVariant& nextDay)
    {
        const TablePlan* root = m_plan.find(m_plan.documentTable);
        const QString condition = liveNames(m_link, r.condition);
        return m_link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT D.%2 FROM %3 D WHERE %4")
                               .arg(m_picked, m_link.quote(root->key), m_link.live(root->table), condition),
                           ds::Binds(std::size_t(condition.count(QLatin1Char('?'))), nextDay));
    }

    // Removes picked documents by a condition until none is left to remove:
    // a document that stays can hold back another one.
    void keepWhile(const QString& heldBack)
    {
        for (;;) {
            step();
            if (m_link.exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (%2)").arg(m_picked, heldBack)) == 0)
                return;
        }
    }

    // Final vouchers up to the cut-off that pay nothing dated later or not
    // final; a voucher that shares a paid document with a voucher that stays
    // stays too. Then the final invoices up to the cut-off that no remaining
    // voucher pays.
    int64_t pickBank(const QVariant& nextDay)
    {
        const QString G = m_link.live(QStringLiteral("GDocument")), VR = m_link.live(QStringLiteral("VDVoucherRow"));
        m_link.exec(QStringLiteral(
                        "INSERT INTO %1 (ID) SELECT D.ID FROM %2 D WHERE D.RefType = 'VDVoucher' AND D.DocState = 'F' "
                        "AND D.DocDate < ? AND NOT EXISTS (SELECT 1 FROM %3 R JOIN %2 S ON S.ID = R.IDSourceDoc "
                        "WHERE R.IDVDVoucher = D.ID AND (S.DocDate >= ? OR coalesce(S.DocState, '') <> 'F'))")
                        .arg(m_picked, G, VR),
                    {nextDay, nextDay});
        keepWhile(QStringLiteral("SELECT R.IDVDVoucher FROM %1 R WHERE R.IDVDVoucher IN (SELECT ID FROM %2) AND EXISTS "
                                 "(SELECT 1 FROM %1 R2 WHERE R2.IDSourceDoc = R.IDSourceDoc AND R2.IDVDVoucher NOT IN "
                                 "(SELECT ID FROM %2))")
                      .arg(VR, m_picked));
        step();
        m_link.exec(
            QStringLiteral("INSERT INTO %1 (ID) SELECT D.ID FROM %2 D WHERE D.RefType IN ('PDInvoice', 'SDInvoice') "
                           "AND D.DocState = 'F' AND D.DocDate < ? AND NOT EXISTS (SELECT 1 FROM %3 R WHERE "
                           "R.IDSourceDoc = D.ID AND R.IDVDVoucher NOT IN (SELECT ID FROM %1))")
                .arg(m_picked, G, VR),
            {nextDay});
        return count();
    }

    // Final stock documents up to the cut-off, less those one of whose stock
    // rows is linked to (or holds) a reservation that stays open: settled is
    // a reservation whose linked rows all belong to picked final documents
    // and whose quantity in equals its quantity out.
    int64_t pickStore(const QVariant& nextDay)
    {
        const QString G = m_link.live(QStringLiteral("GDocument")), DR = m_link.live(QStringLiteral("DDStoreDRow")),
                      RES = m_link.live(QStringLiteral("DRStockReserve")),
                      REL = m_link.live(QStringLiteral("DRStockReserveRel"));
        m_link.exec(
            QStringLiteral("INSERT INTO %1 (ID) SELECT D.ID FROM %2 D WHERE D.RefType IN ('SDConsignmD', 'PDReceiptD', "
                           "'DDMovement', 'DDCostInvD') AND D.DocState = 'F' AND D.DocDate < ?")
                .arg(m_picked, G),
            {nextDay});
        // A stock row's document: the one it is deleted with, else the one it names.
        const QString documentOf = QStringLiteral("coalesce(nullif(R.IDGDocument, 0), R.IDDoc)");
        const QString settled =
            QStringLiteral("SELECT S.ID FROM %1 S JOIN %2 X ON X.IDDRStockReserve = S.ID LEFT JOIN %3 R ON R.ID = X.IDDDStoreDRow "
                           "LEFT JOIN %4 GD ON GD.ID = %5 LEFT JOIN %6 P ON P.ID = %5 GROUP BY S.ID "
                           "HAVING min(CASE WHEN P.ID IS NULL THEN '' ELSE coalesce(GD.DocState, '') END) = 'F' "
                           "AND abs(sum(CASE WHEN coalesce(R.IDSenderStore, 0) = 0 THEN X.Quantity ELSE 0 END) "
                           "- sum(CASE WHEN coalesce(R.IDReceiverStore, 0) = 0 THEN X.Quantity ELSE 0 END)) < 0.000000001")
                .arg(RES, REL, DR, G, documentOf, m_picked);
        const QString tied = QStringLiteral("(EXISTS (SELECT 1 FROM %1 X WHERE X.IDDDStoreDRow = R.ID AND X.IDDRStockReserve NOT IN (%3)) "
                                            "OR EXISTS (SELECT 1 FROM %2 S WHERE S.IDDDStoreDRow = R.ID AND S.ID NOT IN (%3)))")
                                 .arg(REL, RES, settled);
        keepWhile(QStringLiteral("SELECT %1 FROM %2 R WHERE %1 IN (SELECT ID FROM %3) AND %4").arg(documentOf, DR, m_picked, tied));
        return count();
    }

    int64_t count()
    {
        return m_link.query(QStringLiteral("SELECT count(*) FROM %1").arg(m_picked)).rows[0][0].toLongLong();
    }

    int64_t deleteDocuments()
    {
        // Verified first, every table, before anything goes.
        std::vector<const TablePlan*> taken;
        for (const TablePlan& t : m_plan.tables)
            if (t.document && m_link.liveColumns(t.table))
                taken.push_back(&t);
        for (const TablePlan* t : taken) {
            step();
            verify(t->table, t->key, takenCondition(*t));
        }
        m_link.clearKeys();
        step();
        // Rows before their heads: the deepest tables first (the schema's
        // order lists heads first), the documents slice by slice.
        int64_t written = 0;
        bySlices([&] {
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                written += m_link.exec(
                    QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_link.live((*it)->table), takenCondition(**it)));
        });
        return written;
    }

    void writeOption(const QString& name, const QDate& cutOff)
    {
        writeLiveOption(m_link, QStringLiteral("LastDeleted"), name, QString::number(dayNumber(cutOff)));
    }

private:
    ds::archive::Link& m_link;
    const Plan& m_plan;
    const DeletionProgress& m_progress;
    const QString m_picked;
    QString m_slice;  // the condition on the picked keys of the slice at hand (bySlices)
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

namespace {

// The suite's literal of a day (the data server binds it).
QString dayLiteral(const QDate& d)
{
    return QStringLiteral("#%1/%2/%3#").arg(d.month()).arg(d.day()).arg(d.year());
}

int64_t countOf(ds::QELConnect& c, const QString& from, const QString& condition)
{
    const ds::RowSet rows = c.readSql(QStringLiteral("SELECT COUNT(*) AS N FROM ") + from + QStringLiteral(" WHERE ") + condition);
    return rows.rows.empty() || rows.rows[0].empty() ? 0 : int64_t(rows.rows[0][0].toDouble());
}

}  // namespace

Candidates candidates(ds::QELConnect& c, const ds::Schema& schema, const QString& key, const QDate& upTo)
{
    Candidates out;
    if (key.compare(QLatin1String("CA"), Qt::CaseInsensitive) == 0) {
        out.kept = true;
        return out;
    }
    const Rule* rule = ruleOf(key);
    if (!rule || !upTo.isValid())
        return out;
    // Up to the end of the day: before the next one begins.
    const QString next = dayLiteral(upTo.addDays(1));
    const QString G = QStringLiteral("GDocument D");
    const QString isFinal = QStringLiteral(" AND D.DocState = 'F'");
    auto documents = [&](const QString& types, const QString& taken) {
        const QString dated = QStringLiteral("D.RefType IN (%1) AND D.DocDate < %2").arg(types, next);
        out.dated = countOf(c, G, dated);
        out.qualifying = out.dated == 0 ? 0 : countOf(c, G, dated + taken);
    };
    const QString log = QStringLiteral("QELLog L");
    const QString laterEntry = QStringLiteral(" AND NOT EXISTS (SELECT * FROM QELLog L2 WHERE L2.RecID = L.RecID "
                                              "AND L2.QELType = L.QELType AND L2.TS >= %1)")
                                   .arg(next);
    const QString docTypes = documentTypeList(schema);
    const QString k = QLatin1String(rule->key);
    if (k == QLatin1String("Acc"))
        documents(QStringLiteral("'BDBookingO'"), isFinal);
    else if (k == QLatin1String("PurchaseO"))
        documents(QStringLiteral("'PDOrder'"), isFinal);
    else if (k == QLatin1String("SalesO"))
        documents(QStringLiteral("'SDOrder'"), isFinal);
    else if (k == QLatin1String("Wages"))
        documents(QStringLiteral("'WDocument'"),
                  QStringLiteral(" AND EXISTS (SELECT * FROM WDocument W WHERE W.ID = D.ID AND W.PayoutDate < %1)").arg(next));
    else if (k == QLatin1String("Bank"))
        documents(QStringLiteral("'VDVoucher'"),
                  isFinal + QStringLiteral(" AND NOT EXISTS (SELECT * FROM VDVoucherRow R, GDocument S WHERE S.ID = R.IDSourceDoc "
                                         "AND R.IDVDVoucher = D.ID AND (S.DocDate >= %1 OR S.DocState IS NULL "
                                         "OR S.DocState <> 'F'))")
                              .arg(next));
    else if (k == QLatin1String("Store")) {
        documents(QStringLiteral("'SDConsignmD', 'PDReceiptD', 'DDMovement', 'DDCostInvD'"), isFinal);
        const double fixed = c.ReadOption(0, QStringLiteral("DateFixed"), QStringLiteral("Store"), Variant(0)).toDouble();
        if (fixed >= 1)
            out.closedUpTo = QDate(1899, 12, 30).addDays(qint64(fixed));
        if (dayNumber(upTo) >= int32_t(fixed)) {
            out.unclosed = true;
            out.qualifying = 0;
        }
    } else if (k == QLatin1String("ELog")) {
        out.dated = out.qualifying = countOf(c, log, QStringLiteral("(L.QELType IS NULL OR L.QELType = '') AND "
                                                                   "(L.RecID IS NULL OR L.RecID = 0) AND L.TS < %1")
                                                          .arg(next));
    } else {
        const QString kind = k == QLatin1String("Log") ? QStringLiteral("L.QELType IN (%1)").arg(docTypes)
                                                          : QStringLiteral("L.QELType <> '' AND L.QELType NOT IN (%1)").arg(docTypes);
        const QString dated = kind + QStringLiteral(" AND L.TS < ") + next;
        out.dated = countOf(c, log, dated);
        const QString live = k == QLatin1String("Log")
                                 ? QStringLiteral(" AND NOT EXISTS (SELECT * FROM GDocument G WHERE G.ID = L.RecID)")
                                 : QString();
        out.qualifying = out.dated == 0 ? 0 : countOf(c, log, dated + live + laterEntry);
    }
    return out;
}

int deletionSliceRows()
{
    return sliceRows;
}

void setDeletionSliceRows(int rows)
{
    sliceRows = rows < 1 ? kDeletionSliceRows : rows;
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
    if (rule->pick == Pick::Store) {
        // The day stock documents are counted from (0: never closed).
        const ds::ResultSet fixed = link.query(QStringLiteral("SELECT OptValue FROM %1 WHERE Category = 'DateFixed' "
                                                              "AND Name = 'Store' AND coalesce(IDQELUser, 0) = 0")
                                                   .arg(link.live(QStringLiteral("QELOption"))));
        const int32_t fixedDay = fixed.empty() ? 0 : int32_t(std::floor(fixed.rows[0][0].toDouble()));
        if (dayNumber(cutOff) >= fixedDay) {
            out.result = DeletionOutcome::Unclosed;
            if (fixedDay > 0)
                out.closedUpTo = QDate(1899, 12, 30).addDays(fixedDay);
            return out;
        }
    }
    const Plan plan = planFor(schema);
    Deletion run(link, plan, progress);
    // Records up to the end of the cut-off day: before the next day begins.
    const QVariant nextDay = link.session().bindDate(double(dayNumber(cutOff.addDays(1))));
    link.begin();
    try {
        run.step();
        const QString& pickedTable = run.picked();
        link.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY)").arg(link.quote(kPickedName)));
        link.exec(QStringLiteral("DELETE FROM %1").arg(pickedTable));
        switch (rule->pick) {
        case Pick::Log: {
            const QString condition = liveNames(link, QString(rule->condition).replace(QStringLiteral("%DOCUMENTS%"), documentTypeList(schema)));
            const QString log = link.live(QStringLiteral("QELLog"));
            out.records = link.exec(QStringLiteral("INSERT INTO %1 (ID) SELECT L.ID FROM %2 L WHERE %3").arg(pickedTable, log, condition),
                                    ds::Binds(std::size_t(condition.count(QLatin1Char('?'))), nextDay));
            run.step();
            const QString picked = QStringLiteral("ID IN (SELECT ID FROM %1)").arg(pickedTable);
            run.verify(QStringLiteral("QELLog"), QStringLiteral("ID"), picked);
            link.clearKeys();
            run.bySlices(
                [&] { link.exec(QStringLiteral("DELETE FROM %1 WHERE ID IN (%2)").arg(log, run.pickedKeys())); });
            break;
        }
        case Pick::Documents:
            out.records = run.pickDocuments(*rule, nextDay);
            run.deleteDocuments();
            break;
        case Pick::Bank:
            out.records = run.pickBank(nextDay);
            run.deleteDocuments();
            break;
        case Pick::Store:
            out.records = run.pickStore(nextDay);
            run.deleteDocuments();
            rebuildStoreBalances(link, Side::Live);
            break;
        }
        for (const QString& name : rule->options)
            run.writeOption(name, cutOff);
        run.step();
        link.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(pickedTable));
        link.commit();
        out.result = DeletionOutcome::Done;
    } catch (const DeletionCancelled&) {
        link.rollback();
        out = DeletionOutcome{DeletionOutcome::Cancelled, 0, {}, 0, 0, {}, {}};
    } catch (const MissingRows& r) {
        link.rollback();
        out = DeletionOutcome{DeletionOutcome::Refused, out.records, r.table, r.live, r.archived, {}, {}};
    } catch (const Error& e) {
        link.rollback();
        out.result = DeletionOutcome::Failed;
        out.error = e.description();
    }
    return out;
}

}  // namespace qel::admin::archive
