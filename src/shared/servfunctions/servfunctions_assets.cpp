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

// The day the state is asked for: the date given, else the date of the row
// (0 when neither is a real date).
double stateDay(const Db& db, int32_t row, const Variant& date)
{
    double day = isNoDate(date) ? 0 : dayOf(date);
    if (day == 0 && row != 0) {
        const Variant d = db.value(QStringLiteral("SELECT DocDate FROM CADocRow WHERE ID = ") + QString::number(row),
                                   QStringLiteral("DocDate"));
        day = isNoDate(d) ? 0 : dayOf(d);
    }
    return day;
}

// Where the replay starts: the last depreciation run before the day, at the
// earliest the beginning of the accounting year two back (0: no run yet).
double replayStart(const Db& db, double day)
{
    const Variant lastRun = db.value(
        QStringLiteral("SELECT MAX(DocDate) AS D FROM CADocRow WHERE DocName = 'CDAmortizing' "
                       "AND DocDate < ")
            + sqlDate(Variant::fromDate(day)),
        QStringLiteral("D"));
    if (isNoDate(lastRun))
        return 0;
    double start = dayOf(lastRun);
    const Rows years = db.query(QStringLiteral("SELECT AccYearBegin FROM BRAccountingYear ORDER BY AccYearBegin DESC"),
                                {QStringLiteral("AccYearBegin")});
    double limit = 0;
    if (years.count() >= 3)
        limit = dayOf(years.rows[2][0]);
    else if (years.count() == 2)
        limit = dayOf(years.rows[1][0]);
    if (start < limit)
        start = limit < day ? limit : day;
    return start;
}

AssetRow assetRowOf(const std::vector<Variant>& r)
{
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
    return a;
}

// The asset's rows up to the day: those up to the start of the replay
// (summed), and those after it (replayed one by one).
struct AssetRows {
    std::vector<AssetRow> before;
    std::vector<AssetRow> replay;
};

AssetRows readAssetRows(const Db& db, int32_t asset, int32_t row, double day, double start, bool fromRun)
{
    const QStringList fields{QStringLiteral("ID"),
                             QStringLiteral("DocName"),
                             QStringLiteral("DocDate"),
                             QStringLiteral("Quantity"),
                             QStringLiteral("BasicCost"),
                             QStringLiteral("BasicCostRef"),
                             QStringLiteral("DepreciatedCost"),
                             QStringLiteral("DepreciatedCostRef"),
                             QStringLiteral("DepreciationRate"),
                             QStringLiteral("DepreciationBegin")};
    const Rows rows = db.query(
        QStringLiteral("SELECT ID, DocName, DocDate, Quantity, BasicCost, BasicCostRef, DepreciatedCost, "
                       "DepreciatedCostRef, DepreciationRate, DepreciationBegin FROM CADocRow "
                       "WHERE IDCRCapitalAssets = ")
            + QString::number(asset) + QStringLiteral(" AND DocDate < ") + sqlDate(Variant::fromDate(day + 1))
            + QStringLiteral(" ORDER BY DocDate, ID"),
        fields);
    AssetRows out;
    for (const auto& r : rows.rows) {
        if (isNoDate(r[2]))
            continue;
        const AssetRow a = assetRowOf(r);
        if (fromRun && a.day <= start) {
            out.before.push_back(a);
            continue;
        }
        // With a row: the rows before it. Without: the rows up to the
        // day, but not a depreciation run of the day itself.
        const bool counts = row != 0 ? (a.day < day && a.id != row) || (a.day == day && a.id < row)
                                     : a.day < day || a.kind != RowKind::Depreciation;
        if (counts)
            out.replay.push_back(a);
    }
    return out;
}

// The month-by-month replay of an asset's rows: the running amounts, those
// at the start of the month, the rates and the month's depreciation.
class AssetReplay {
public:
    // The state at the start of the replay: the sums of the rows up to it,
    // the rate of the last row that sets one.
    void sumBefore(const std::vector<AssetRow>& before, double start)
    {
        for (const AssetRow& a : before) {
            switch (a.kind) {
            case RowKind::Movement:
                break;
            case RowKind::Consumption:
                m_total.add(a, -1);
                break;
            case RowKind::Depreciation:
                m_total.depreciable = m_total.depreciable - a.depreciable;
                m_total.depreciableRef = m_total.depreciableRef - a.depreciableRef;
                m_total.cost = m_total.cost + a.cost;
                m_total.costRef = m_total.costRef + a.costRef;
                m_total.quantity += a.quantity;
                break;
            default:
                m_total.add(a, 1);
                break;
            }
            noteLastRow(a);
            if (a.kind == RowKind::Receipt || a.kind == RowKind::Movement || a.kind == RowKind::Rebuilding)
                m_rateNow = a.rate;
        }
        m_monthRate = m_rateNow;
        m_base = m_total;
        startMonth(addMonths(start + 1, -1));
    }

    void startMonth(double month)
    {
        m_month = month;
        m_next = addMonths(month, 1);
    }

    // Replays the rows month by month up to the month that holds the day.
    void run(const std::vector<AssetRow>& replay, double day, double start)
    {
        std::size_t i = 0;
        while (i < replay.size() || day >= m_month) {
            if (i < replay.size() && replay[i].day < m_next)
                apply(replay[i++]);
            else
                endMonth(day, start);
        }
    }

    AssetState state() const
    {
        AssetState out;
        out.basicCost = money::toCurrency(m_total.cost);
        out.basicCostRef = money::toCurrency(m_total.costRef);
        out.remaining = money::toCurrency(m_total.depreciable);
        out.remainingRef = money::toCurrency(m_total.depreciableRef);
        out.rate = m_rateNow;
        out.monthDepreciation = money::toCurrency(m_monthDep);
        out.monthDepreciationRef = money::toCurrency(m_monthDepRef);
        out.quantity = m_total.quantity;
        out.lastRow = m_lastRow;
        return out;
    }

private:
    void noteLastRow(const AssetRow& a)
    {
        if (a.kind == RowKind::Receipt || a.kind == RowKind::Movement)
            m_lastRow = a.id;
    }

    // One row of the month being replayed.
    void apply(const AssetRow& a)
    {
        const bool own = a.beginsInItsMonth;
        switch (a.kind) {
        case RowKind::Receipt:
        case RowKind::Rebuilding:
            m_total.add(a, 1);
            if (own) {
                m_base.add(a, 1);
                m_monthRate = a.rate;
            }
            m_rateNow = a.rate;
            break;
        case RowKind::Consumption:
            m_total.add(a, -1);
            if (own)
                m_base.add(a, -1);
            break;
        case RowKind::Movement:
            if (own)
                m_monthRate = a.rate;
            m_rateNow = a.rate;
            break;
        case RowKind::Depreciation:
            // A run recorded in the replayed stretch.
            m_total.depreciable = m_total.depreciable - a.depreciable;
            m_total.depreciableRef = m_total.depreciableRef - a.depreciableRef;
            break;
        case RowKind::Other:
            break;
        }
        noteLastRow(a);
    }

    // The month ends: its depreciation, taken off when the month lies
    // wholly before the day.
    void endMonth(double day, double start)
    {
        if (m_month >= start + 1) {
            m_monthDep = monthAmount(m_base.cost, m_monthRate, m_base.depreciable, m_total.depreciable);
            m_monthDepRef = monthAmount(m_base.costRef, m_monthRate, m_base.depreciableRef, m_total.depreciableRef);
            if (day >= m_next) {
                m_total.depreciable = m_total.depreciable - m_monthDep;
                m_total.depreciableRef = m_total.depreciableRef - m_monthDepRef;
                m_monthDep = Decimal{};
                m_monthDepRef = Decimal{};
            }
        }
        startMonth(m_next);
        m_base = m_total;
        m_monthRate = m_rateNow;
    }

    Amounts m_total;
    Amounts m_base;  // at the start of the month
    double m_rateNow = 0;
    double m_monthRate = 0;
    int32_t m_lastRow = 0;
    double m_month = 0;
    double m_next = 0;
    Decimal m_monthDep;
    Decimal m_monthDepRef;
};

}  // namespace

std::optional<AssetState> CapitalAssetState(const ObjectPtr& connection, int32_t asset, int32_t row,
                                            const Variant& date)
{
    try {
        if (!connection || asset == 0)
            return std::nullopt;
        Db db(connection);
        const double day = stateDay(db, row, date);
        if (day < kFirstRealDay)
            return std::nullopt;
        const double start = replayStart(db, day);
        const bool fromRun = start >= kFirstRealDay;
        const AssetRows rows = readAssetRows(db, asset, row, day, start, fromRun);
        AssetReplay replay;
        if (fromRun)
            replay.sumBefore(rows.before, start);
        else if (!rows.replay.empty())
            replay.startMonth(firstOfMonth(rows.replay.front().day));
        else
            return AssetState{};
        replay.run(rows.replay, day, start);
        return replay.state();
    } catch (...) {
        qel::reportIgnoredError();
        return std::nullopt;
    }
}

}  // namespace qel::QELServFunctions
