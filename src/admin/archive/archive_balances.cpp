#include "admin/archive/archive_balances.h"

#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"

#include <cmath>

namespace qel::admin::archive {

void rebuildStoreBalances(ds::archive::Link& l, Side side)
{
    auto table = [&](const char* name) {
        return side == Side::Live ? l.live(QLatin1String(name)) : l.archived(QLatin1String(name));
    };
    const bool has = side == Side::Live ? bool(l.liveColumns(QStringLiteral("DCurBalanceStore"))) && bool(l.liveColumns(QStringLiteral("DDStoreDRow")))
                                        : bool(l.archiveColumns(QStringLiteral("DCurBalanceStore"))) && bool(l.archiveColumns(QStringLiteral("DDStoreDRow")));
    if (!has)
        return;
    const QString B = table("DCurBalanceStore"), R = table("DDStoreDRow"), D = table("DBalanceStore"), O = table("QELOption");
    // The store's closing date: the stock rows before it are in the daily balances.
    const ds::ResultSet fixed = l.query(QStringLiteral("SELECT OptValue FROM %1 WHERE Category = 'DateFixed' AND Name = 'Store' "
                                                       "AND coalesce(IDQELUser, 0) = 0").arg(O));
    const double fixedDay = fixed.empty() ? 0 : std::floor(fixed.rows[0][0].toDouble());
    ds::Binds binds;
    QString from;
    if (fixedDay > 0) {
        from = QStringLiteral(" AND R.DocDate >= ?");
        binds = ds::Binds(3, l.session().bindDate(fixedDay));   // both directions and the daily balances
    }
    // Quantities and amounts (in ten-thousandths, summed exactly) of one direction.
    auto movements = [&](const char* store, const char* sign) {
        return QStringLiteral("SELECT R.IDGRArticle AS A, R.%1 AS S, CASE WHEN R.DealState = 'P' THEN 0 ELSE %2R.BaseQuantity END AS Q, "
                              "CASE WHEN R.DealState = 'P' THEN %2R.BaseQuantity ELSE 0 END AS PQ, "
                              "CASE WHEN R.DealState = 'P' THEN 0 ELSE %2round(R.Cost * 10000) END AS C "
                              "FROM %3 R WHERE R.%1 <> 0 AND coalesce(R.ArticleType, '') <> 'S'%4")
            .arg(QLatin1String(store), QLatin1String(sign), R, from);
    };
    QString parts = movements("IDReceiverStore", "") + QStringLiteral(" UNION ALL ") + movements("IDSenderStore", "-");
    if (fixedDay > 0)
        parts += QStringLiteral(" UNION ALL SELECT B.IDGRArticle, B.IDDRStore, B.DebitQFlow - B.CreditQFlow, 0, "
                                "round(B.DebitFlowBase * 10000) - round(B.CreditFlowBase * 10000) FROM %1 B WHERE B.DocDate < ?")
                     .arg(D);
    l.exec(QStringLiteral("DELETE FROM %1").arg(B));
    // A foreign table has no default for its key: the rows are numbered
    // here (the archive's counters go past them when its triggers are on).
    const bool numbered = side == Side::Archive && l.separateArchive();
    // NUMERIC: the server rounds to places only exact numbers.
    l.exec(QStringLiteral("INSERT INTO %1 (%3IDGRArticle, IDDRStore, Quantity, RQuantity, PQuantity, AmountBase, Cost) "
                          "SELECT %4M.A, M.S, sum(M.Q), 0, sum(M.PQ), sum(M.C) / 10000.0, "
                          "CASE WHEN sum(M.Q) = 0 THEN 0 ELSE round(CAST(sum(M.C) / 10000.0 / sum(M.Q) AS NUMERIC), 4) END "
                          "FROM (%2) M GROUP BY M.A, M.S")
               .arg(B, parts, numbered ? QStringLiteral("ID, ") : QString(),
                    numbered ? QStringLiteral("row_number() OVER (ORDER BY M.A, M.S), ") : QString()),
           binds);
}

}  // namespace qel::admin::archive
