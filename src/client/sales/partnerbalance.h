// The balance of one business partner (a company of GRCompany): what was
// invoiced and paid in both directions in the base currency, the debts, the
// balance between them, the credit limit and what is left of it. The
// figures come from one query run with the logged-on user's rights.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <optional>

namespace qel::sales {

struct Partner {
    int32_t id = 0;
    QString name;
    Currency creditLimit{0};
};

// The partner of a record: a company record itself, else the company its
// link field "Partner" names; nullopt when there is none (no row, no such
// field, an empty link).
std::optional<Partner> partnerOf(const ds::CachePtr& record);

struct BalanceFigures {
    Currency invoicesIn{0}, paidIn{0}, debtIn{0};
    Currency invoicesOut{0}, paidOut{0}, debtOut{0};
    Currency balance{0};
    Currency creditLimit{0};
    Currency unused{0};
};

// The query of the partner's sums: invoices by type, payments by their
// incoming ("0") or outgoing flag.
QString balanceQuery(int32_t partnerId);
// The figures of the query's rows (type or flag, amount) and the limit.
struct BalanceRow {
    QString kind;
    Variant amount;
};
BalanceFigures figuresOf(const std::vector<BalanceRow>& rows, Currency creditLimit);
// Runs the query on the connection with the user's rights.
BalanceFigures partnerBalance(ds::QELConnect& connection, const Partner& partner);

}  // namespace qel::sales
