/*
 * Finds the company behind a record and works out its invoices, payments, debts and free credit.
 * partnerBalance sends the text of balanceQuery over the connection, keeps two columns of each row
 * and passes them to figuresOf, which does the sums without the database. Debts are subtracted on
 * the raw integers of Currency, so no floating-point rounding enters.
 */
#include "client/sales/partnerbalance.h"

#include "client/sales/salesmodel.h"
#include "components/dataserver/server/connection.h"

namespace qel::sales {

namespace {

Currency currencyOf(const Variant& v)
{
    // Sum yields Null when a group holds no amounts; that counts as zero here.
    return v.isEmpty() || v.isNull() ? Currency{0} : v.toCurrency();
}

Partner readPartner(const ds::CachePtr& c)
{
    Partner p;
    p.id = c->Field(QStringLiteral("ID")).toLongOr(0);
    p.name = c->Field(QStringLiteral("Name")).toText();
    p.creditLimit = currencyOf(c->Field(QStringLiteral("CreditLimit")));
    return p;
}

}  // namespace

std::optional<Partner> partnerOf(const ds::CachePtr& record)
{
    if (!ds::isOnRow(record))
        return std::nullopt;
    if (sameType(record->TypeName(), "GRCompany"))
        return readPartner(record);
    if (record->fieldIndex(QStringLiteral("Partner")) < 0)
        return std::nullopt;
    const ds::CachePtr partner = record->linkCache(QStringLiteral("Partner"));
    if (!ds::isOnRow(partner))
        return std::nullopt;
    const Partner p = readPartner(partner);
    if (p.id == 0)
        return std::nullopt;
    return p;
}

QString balanceQuery(int32_t partnerId)
{
    const QString id = QString::number(partnerId);
    // CStr turns the flag into text, so both halves of the union have a text first column and a
    // sum as second.
    return QStringLiteral("SELECT D.RefType, Sum(D.TotalAmountBase) AS Amount FROM GDocument D WHERE D.IDPartner=") + id +
           QStringLiteral(" AND D.RefType In ('SDInvoice', 'PDInvoice') GROUP BY D.RefType UNION ALL "
                          "SELECT CStr(R.IsOutGo), Sum(R.AmountBase) FROM VDVoucher V, VDVoucherRow R, GDocument G "
                          "WHERE V.ID=R.IDVDVoucher AND R.IDSourceDoc=G.ID AND V.IDPartner=") +
           id + QStringLiteral(" GROUP BY R.IsOutGo");
}

BalanceFigures figuresOf(const std::vector<BalanceRow>& rows, Currency creditLimit)
{
    BalanceFigures f;
    for (const BalanceRow& row : rows) {
        const Currency amount = currencyOf(row.amount);
        // The query groups by kind, so figures are assigned, not added. Flag texts "0" and "False"
        // mean incoming; another text, such as "-1" or "True", falls through to paidOut.
        if (sameType(row.kind, "SDInvoice"))
            f.invoicesIn = amount;
        else if (sameType(row.kind, "PDInvoice"))
            f.invoicesOut = amount;
        else if (row.kind == QLatin1String("0") || sameType(row.kind, "False"))
            f.paidIn = amount;
        else
            f.paidOut = amount;
    }
    // Invoices of 1000 with 400 paid leave debtIn 600; 300 and 100 the other way leave debtOut
    // 200; the balance is 400. With a limit of 500, unused is 0, not -100.
    f.debtIn = Currency{f.invoicesIn.raw - f.paidIn.raw};
    f.debtOut = Currency{f.invoicesOut.raw - f.paidOut.raw};
    f.balance = Currency{f.debtIn.raw - f.debtOut.raw};
    f.creditLimit = creditLimit;
    const int64_t unused = creditLimit.raw - f.debtIn.raw;
    f.unused = Currency{unused < 0 ? 0 : unused};
    return f;
}

BalanceFigures partnerBalance(ds::QELConnect& connection, const Partner& partner)
{
    std::vector<BalanceRow> rows;
    connection.forEachSelectRow(balanceQuery(partner.id), [&](std::vector<Variant>& row) {
        if (row.size() >= 2)
            rows.push_back({row[0].toText(), std::move(row[1])});
    });
    return figuresOf(rows, partner.creditLimit);
}

}  // namespace qel::sales
