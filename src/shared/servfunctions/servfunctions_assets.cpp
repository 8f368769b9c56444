#include "shared/servfunctions/servfunctions_assets.h"

#include "shared/servfunctions/servfunctions_db.h"
#include "shared/servfunctions/servfunctions_money.h"

#include <QtCore/QDate>

#include <algorithm>
#include <vector>

namespace qel::QELServFunctions {

using namespace detail;
using money::Decimal;

namespace {

// A day number after 1899-12-31: a real date.
constexpr double kFirstRealDay = 2;

enum class RowKind { Receipt, Rebuilding, Consumption, Movement, Depreciation, Other };

RowKind kindOf(const QString& docName)
{
    const QString n = docName.trimmed();
    auto is = [&](const char* s) { return n.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (is("CDReceipts"))
        return RowKind::Receipt;
    if (is("CDRebuilding"))
        return RowKind::Rebuilding;
    if (is("CDConsumption"))
        return RowKind::Consumption;
    if (is("CDMovement"))
        return RowKind::Movement;
    if (is("CDAmortizing"))
        return RowKind::Depreciation;
    return RowKind::Other;
}

struct AssetRow {
    int32_t id = 0;
    RowKind kind = RowKind::Other;
    double day = 0;
    double quantity = 0;
    Decimal cost, costRef, depreciable, depreciableRef;
    double rate = 0;
    bool beginsInItsMonth = false;   // DepreciationBegin "C"
};

// The four amounts and the quantity.
struct Amounts {
    Decimal cost, costRef, depreciable, depreciableRef;
    double quantity = 0;

    void add(const AssetRow& r, int sign)
    {
        const Decimal s = Decimal::fromWhole(sign);
        cost = cost + s * r.cost;
        costRef = costRef + s * r.costRef;
        depreciable = depreciable + s * r.depreciable;
        depreciableRef = depreciableRef + s * r.depreciableRef;
        quantity += sign * r.quantity;
    }
};

double addMonths(double day, int months)
{
    const QDate d = dateTimeFromDate(day).date().addMonths(months);
    return dateSerial(d.year(), d.month(), d.day());
}

double firstOfMonth(double day)
{
    const QDate d = dateTimeFromDate(day).date();
    return dateSerial(d.year(), d.month(), 1);
}

// One month's straight-line depreciation, never more than the month's base
// nor what remains.
Decimal monthAmount(const Decimal& baseCost, double rate, const Decimal& baseDepreciable, const Decimal& remaining)
{
    if (baseDepreciable.sign() <= 0 || remaining.sign() <= 0)
        return Decimal{};
    Decimal d = money::divide(baseCost * Decimal::fromDouble(rate), Decimal::fromWhole(1200), money::CentDecimals);
    if (money::compare(d, baseDepreciable) > 0)
        d = baseDepreciable;
    if (money::compare(d, remaining) > 0)
        d = remaining;
    return d;
}

}  // namespace

std::optional<AssetState> CapitalAssetState(const ObjectPtr& connection, int32_t asset, int32_t row, const Variant& date)
{
    try {
        if (!connection || asset == 0)
            return std::nullopt;
        Db db(connection);
        double day = isNoDate(date) ? 0 : dayOf(date);
        if (day == 0 && row != 0) {
            const Variant d = db.value(QStringLiteral("SELECT DocDate FROM CADocRow WHERE ID = ") + QString::number(row),
                                       QStringLiteral("DocDate"));
            day = isNoDate(d) ? 0 : dayOf(d);
        }
        if (day < kFirstRealDay)
            return std::nullopt;

        // Where the replay starts: the last depreciation run before the day,
        // at the earliest the beginning of the accounting year two back.
        const Variant lastRun = db.value(QStringLiteral("SELECT MAX(DocDate) AS D FROM CADocRow WHERE DocName = 'CDAmortizing' "
                                                        "AND DocDate < ")
                                             + sqlDate(Variant::fromDate(day)),
                                         QStringLiteral("D"));
        double start = 0;
        if (!isNoDate(lastRun)) {
            start = dayOf(lastRun);
            const Rows years = db.query(QStringLiteral("SELECT AccYearBegin FROM BRAccountingYear ORDER BY AccYearBegin DESC"),
                                        {QStringLiteral("AccYearBegin")});
            double limit = 0;
            if (years.count() >= 3)
                limit = dayOf(years.rows[2][0]);
            else if (years.count() == 2)
                limit = dayOf(years.rows[1][0]);
            if (start < limit)
                start = limit < day ? limit : day;
        }
        const bool fromRun = start >= kFirstRealDay;

        const QStringList fields{QStringLiteral("ID"),          QStringLiteral("DocName"),         QStringLiteral("DocDate"),
                                 QStringLiteral("Quantity"),    QStringLiteral("BasicCost"),       QStringLiteral("BasicCostRef"),
                                 QStringLiteral("DepreciatedCost"), QStringLiteral("DepreciatedCostRef"),
                                 QStringLiteral("DepreciationRate"), QStringLiteral("DepreciationBegin")};
        const Rows rows = db.query(QStringLiteral("SELECT ID, DocName, DocDate, Quantity, BasicCost, BasicCostRef, DepreciatedCost, "
                                                  "DepreciatedCostRef, DepreciationRate, DepreciationBegin FROM CADocRow "
                                                  "WHERE IDCRCapitalAssets = ")
                                       + QString::number(asset) + QStringLiteral(" AND DocDate < ")
                                       + sqlDate(Variant::fromDate(day + 1)) + QStringLiteral(" ORDER BY DocDate, ID"),
                                   fields);
        std::vector<AssetRow> before;   // up to the start: summed
        std::vector<AssetRow> replay;   // after it: one by one
        for (const auto& r : rows.rows) {
            if (isNoDate(r[2]))
                continue;
            AssetRow a;
            a.id = r[0].toLongOr(0);
            a.kind = kindOf(r[1].toText());
            a.day = dayOf(r[2]);
            a.quantity = r[3].isNull() ? 0.0 : r[3].toDouble();
            a.cost = Decimal::fromVariant(r[4]);
            a.costRef = Decimal::fromVariant(r[5]);
            a.depreciable = Decimal::fromVariant(r[6]);
            a.depreciableRef = Decimal::fromVariant(r[7]);
            a.rate = r[8].isNull() ? 0.0 : r[8].toDouble();
            a.beginsInItsMonth = r[9].toText().trimmed().compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
            if (fromRun && a.day <= start) {
                before.push_back(a);
                continue;
            }
            // With a row: the rows before it. Without: the rows up to the
            // day, but not a depreciation run of the day itself.
            const bool counts = row != 0 ? (a.day < day && a.id != row) || (a.day == day && a.id < row)
                                         : a.day < day || a.kind != RowKind::Depreciation;
            if (counts)
                replay.push_back(a);
        }

        Amounts total;
        Amounts base;   // at the start of the month
        double rateNow = 0;
        double monthRate = 0;
        int32_t lastRow = 0;
        double month = 0;
        if (fromRun) {
            // The state at the start: the sums of the rows up to it, the rate
            // of the last row that sets one.
            for (const AssetRow& a : before) {
                switch (a.kind) {
                case RowKind::Movement: break;
                case RowKind::Consumption: total.add(a, -1); break;
                case RowKind::Depreciation:
                    total.depreciable = total.depreciable - a.depreciable;
                    total.depreciableRef = total.depreciableRef - a.depreciableRef;
                    total.cost = total.cost + a.cost;
                    total.costRef = total.costRef + a.costRef;
                    total.quantity += a.quantity;
                    break;
                default: total.add(a, 1); break;
                }
                if (a.kind == RowKind::Receipt || a.kind == RowKind::Movement)
                    lastRow = a.id;
                if (a.kind == RowKind::Receipt || a.kind == RowKind::Movement || a.kind == RowKind::Rebuilding)
                    rateNow = a.rate;
            }
            monthRate = rateNow;
            base = total;
            month = addMonths(start + 1, -1);
        } else if (!replay.empty()) {
            month = firstOfMonth(replay.front().day);
        } else {
            return AssetState{};
        }
        double next = addMonths(month, 1);
        Decimal monthDep;
        Decimal monthDepRef;

        std::size_t i = 0;
        while (i < replay.size() || day >= month) {
            if (i < replay.size() && replay[i].day < next) {
                const AssetRow& a = replay[i++];
                const bool own = a.beginsInItsMonth;
                switch (a.kind) {
                case RowKind::Receipt:
                case RowKind::Rebuilding:
                    total.add(a, 1);
                    if (own) {
                        base.add(a, 1);
                        monthRate = a.rate;
                    }
                    rateNow = a.rate;
                    break;
                case RowKind::Consumption:
                    total.add(a, -1);
                    if (own)
                        base.add(a, -1);
                    break;
                case RowKind::Movement:
                    if (own)
                        monthRate = a.rate;
                    rateNow = a.rate;
                    break;
                case RowKind::Depreciation:
                    // A run recorded in the replayed stretch.
                    total.depreciable = total.depreciable - a.depreciable;
                    total.depreciableRef = total.depreciableRef - a.depreciableRef;
                    break;
                case RowKind::Other: break;
                }
                if (a.kind == RowKind::Receipt || a.kind == RowKind::Movement)
                    lastRow = a.id;
                continue;
            }
            // The month ends: its depreciation, taken off when the month lies
            // wholly before the day.
            if (month >= start + 1) {
                monthDep = monthAmount(base.cost, monthRate, base.depreciable, total.depreciable);
                monthDepRef = monthAmount(base.costRef, monthRate, base.depreciableRef, total.depreciableRef);
                if (day >= next) {
                    total.depreciable = total.depreciable - monthDep;
                    total.depreciableRef = total.depreciableRef - monthDepRef;
                    monthDep = Decimal{};
                    monthDepRef = Decimal{};
                }
            }
            month = next;
            next = addMonths(month, 1);
            base = total;
            monthRate = rateNow;
        }

        AssetState out;
        out.basicCost = money::toCurrency(total.cost);
        out.basicCostRef = money::toCurrency(total.costRef);
        out.remaining = money::toCurrency(total.depreciable);
        out.remainingRef = money::toCurrency(total.depreciableRef);
        out.rate = rateNow;
        out.monthDepreciation = money::toCurrency(monthDep);
        out.monthDepreciationRef = money::toCurrency(monthDepRef);
        out.quantity = total.quantity;
        out.lastRow = lastRow;
        return out;
    } catch (...) {
        qel::reportIgnoredError();
        return std::nullopt;
    }
}

}  // namespace qel::QELServFunctions
