/*
 * Closes a period for one area or for the whole accountancy by certifying what is still open
 * before the date, moving the stored fixed date and recomputing balances. ClosePeriod reads the
 * parameter object and starts a Closing, whose run checks the date and the order of closings
 * before closeBooking or closeArea does the work. Each of these commits a transaction as its last
 * step, and closing the accountancy first closes the areas that lag behind. Questions, messages
 * and progress go to an optional callback. GetText and FixedDate supply the texts and dates, and
 * LastDocDateBefore is a separate lookup.
 */
#include "shared/servfunctions/servfunctions_period.h"

#include "components/dataserver/core/closing.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/servfunctions/servfunctions_db.h"
#include "shared/servfunctions/servfunctions_rates.h"
#include "shared/servfunctions/servfunctions_stock.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QDate>

#include <cmath>

namespace qel::QELServFunctions {

using namespace detail;

namespace {

// The callback's conventions.
constexpr int kCallerId = 77;
constexpr int kButtonsYesNoQuestion = msgstyle::YesNo | msgstyle::Question;
constexpr int kButtonsExclamation = msgstyle::Exclamation;
constexpr int kAnswerYes = answer::Yes;
constexpr int kNotifySetSteps = 2;
constexpr int kNotifyStep = 4;

const QString& booking()
{
    static const QString s = QStringLiteral("Booking");
    return s;
}

// The areas beside the accountancy (the data server's, in its order) and
// the text of each.
struct AreaInfo {
    QString name;
    int textId;
    QString documents;   // condition on GDocument
};

// A name that is not listed gives 0, an ID for which GetText returns an empty text.
int areaTextId(const QString& area)
{
    static const std::pair<const char*, int> ids[] = {
        {"Store", sftext::AreaStore},           {"Bank", sftext::AreaBank},
        {"Purchase", sftext::AreaPurchase},     {"Sales", sftext::AreaSales},
        {"CapitalAssets", sftext::AreaCapitalAssets}, {"BookingOrder", sftext::AreaAccountancy},
        {"Wages", sftext::AreaWages},
    };
    for (const auto& [name, id] : ids)
        if (area == QLatin1String(name))
            return id;
    return 0;
}

const std::vector<AreaInfo>& areaInfos()
{
    // Built once, on the first call. An area with tables A and B gets the condition RefType In
    // ('A', 'B'), which closeArea appends to its WHERE clause.
    static const std::vector<AreaInfo> list = [] {
        std::vector<AreaInfo> out;
        for (const ds::closing::Area& a : ds::closing::areas()) {
            QStringList kinds;
            for (const QString& t : a.tables)
                kinds << QLatin1Char('\'') + t + QLatin1Char('\'');
            out.push_back({a.name, areaTextId(a.name),
                           QStringLiteral("RefType In (") + kinds.join(QStringLiteral(", ")) + QLatin1Char(')')});
        }
        return out;
    }();
    return list;
}

// The pointer leads into the static list, so it stays valid after the call.
const AreaInfo* findArea(const QString& name)
{
    for (const AreaInfo& a : areaInfos())
        if (name.trimmed().compare(a.name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

const TextTable& moduleTexts()
{
    static const TextTable table = [] {
        TextTable t(sftext::Last);
        t.loadFile(QStringLiteral(":/texts/servfunc-texts.tsv"));
        return t;
    }();
    return table;
}

QString dayText(double day)
{
    return dateTimeFromDate(day).date().toString(QStringLiteral("dd.MM.yyyy"));
}

// One closing: the connection, the caller's parameters and callback, the
// user's language.
class Closing {
public:
    Closing(const ObjectPtr& params, const ObjectPtr& connection)
        : m_params(params), m_callback(objectOf(itemOf(params, QStringLiteral("CallBack")))), m_db(connection)
    {
        m_language = m_db.language();
        // A language number below English stands for no usable choice of the user, so the
        // interface language is taken.
        if (m_language < lang::English)
            m_language = UIStrings::UILanguage();
    }

    bool run(const QString& area, double close);

private:
    QString text(int id, const QStringList& values = {}) const { return GetText(id, values, m_language); }
    // Says why the period is not closed: the parameters' ErrText and a
    // message through the callback.
    bool refuse(const QString& reason)
    {
        // ErrText is set first, so the reason is there for the caller even if the message through
        // the callback fails. The result is false so that a check can return it directly.
        setItem(m_params, QStringLiteral("ErrText"), Variant(reason));
        if (m_callback)
            ask(reason, kButtonsExclamation);
        return false;
    }
    int ask(const QString& prompt, int buttons)
    {
        // Without a callback nobody can answer; 0 is not taken as Yes, so the closing stops at the
        // question.
        if (!m_callback)
            return 0;
        return call(m_callback, QStringLiteral("MsgBox"),
                    {Variant(kCallerId), Variant(prompt), Variant(buttons), Variant(QString()), Variant(QString()),
                     Variant(0)})
            .toLongOr(0);
    }
    void notify(int code, int steps)
    {
        if (m_callback)
            call(m_callback, QStringLiteral("Notify"), {Variant(kCallerId), Variant(code), Variant(QString()), Variant(steps)});
    }
    // Refuses a closing date at or before the area's fixed date.
    bool checkOrder(double fixed, double close)
    {
        // Both dates are whole days, as FixedDate and ClosePeriod round down, so comparing doubles
        // for equality is exact here.
        if (close == fixed)
            return refuse(text(sftext::AlreadyClosed, {dayText(fixed)}));
        if (close < fixed)
            return refuse(text(sftext::EarlierDate, {dayText(fixed), dayText(close)}));
        return true;
    }
    // The documents of the area (the bookings) before the day certified by
    // the data server, as its own work that closed periods let pass.
    void certify(const QString& area, double close)
    {
        const ObjectPtr params = m_db.newParams();
        setItem(params, QStringLiteral("SystemName"), Variant(area));
        setItem(params, QStringLiteral("CloseDate"), Variant::fromDate(close));
        call(m_db.connection(), QStringLiteral("RunFunction"), {Variant(QStringLiteral("CertifyPeriod")), Variant(params)});
    }
    bool closeBooking(double close);
    bool closeArea(const AreaInfo& area, double close);

    ObjectPtr m_params;
    ObjectPtr m_callback;
    Db m_db;
    int m_language = lang::English;
};

bool Closing::run(const QString& area, double close)
{
    // ClosePeriod passes 0 when no closing date was given, so that case is refused here as well.
    if (close <= 0)
        return refuse(standardDescription(err::InvalidProcedureCall));
    const double bookingFixed = FixedDate(m_db.connection(), booking());
    if (area.trimmed().compare(booking(), Qt::CaseInsensitive) == 0)
        return checkOrder(bookingFixed, close) && closeBooking(close);
    const AreaInfo* info = findArea(area);
    if (!info)
        return refuse(text(sftext::UnknownArea, {area}));
    // The accountancy is closed beyond the date: so is every other area.
    if (close < bookingFixed)
        return refuse(text(sftext::AccountancyClosed, {dayText(bookingFixed), dayText(close)}));
    // A date equal to the accountancy's is still allowed: with the accountancy fixed at day 100
    // and the area at 90, the area can be closed to 100 but not to 95.
    return checkOrder(FixedDate(m_db.connection(), info->name), close) && closeArea(*info, close);
}

bool Closing::closeBooking(double close)
{
    // Every area that is not closed as far yet, in order, each on its own.
    for (const AreaInfo& a : areaInfos())
        if (FixedDate(m_db.connection(), a.name) < close && !closeArea(a, close))
            return false;

    // Starts after the areas have committed their own work, so areas closed above stay closed even
    // if the question about the bookings is declined.
    Transaction tx(m_db);
    // The comparison is strict: bookings dated on the closing day itself are neither counted nor
    // asked about.
    const QString before = QStringLiteral(" WHERE IsCertified = False AND DealDate < ") + sqlDate(Variant::fromDate(close));
    const int64_t open = m_db.value(QStringLiteral("SELECT COUNT(*) AS C FROM BBooking") + before, QStringLiteral("C")).toLongOr(0);
    if (open > 0) {
        if (ask(text(sftext::CertifyBookings, {QString(), dayText(close)}), kButtonsYesNoQuestion) != kAnswerYes) {
            // With no callback the unanswered question becomes the error text, which tells the
            // caller what stands in the way; a user who declined has already seen it.
            if (!m_callback)
                setItem(m_params, QStringLiteral("ErrText"), Variant(text(sftext::CertifyBookings, {QString(), dayText(close)})));
            return false;
        }
        certify(booking(), close);
        notify(kNotifyStep, 1);
    }
    m_db.writeSystemOption(QStringLiteral("DateFixed"), booking(), Variant(int32_t(close)));
    tx.commit();
    return true;
}

bool Closing::closeArea(const AreaInfo& area, double close)
{
    const QString& name = area.name;
    // Must be read before DateFixed is overwritten below, because the balances are recomputed from
    // this old date to the new one.
    const double fixed = FixedDate(m_db.connection(), name);
    const QString dateLit = sqlDate(Variant::fromDate(close));
    const QString open = QStringLiteral(" WHERE IsCertified = False AND DealDate < ") + dateLit + QStringLiteral(" AND ")
                         + area.documents;

    Transaction tx(m_db);
    const int64_t count =
        m_db.value(QStringLiteral("SELECT COUNT(*) AS C FROM GDocument") + open, QStringLiteral("C")).toLongOr(0);
    if (count > 0) {
        const int64_t reserved =
            m_db.value(QStringLiteral("SELECT COUNT(*) AS C FROM GDocument") + open + QStringLiteral(" AND DealState <> ''"),
                       QStringLiteral("C"))
                .toLongOr(0);
        // Checked before the question, since these documents block the closing whatever the user
        // would answer.
        if (reserved > 0)
            return refuse(text(sftext::ReservedDocuments));
        const QString question = text(sftext::CertifyDocuments, {text(area.textId), dayText(close)});
        if (ask(question, kButtonsYesNoQuestion) != kAnswerYes) {
            if (!m_callback)
                setItem(m_params, QStringLiteral("ErrText"), Variant(question));
            return false;
        }
        // Certifying counts as a step of its own, so four are announced here against three when no
        // document is open.
        notify(kNotifySetSteps, 4);
        certify(name, close);
        notify(kNotifyStep, 1);
    } else {
        notify(kNotifySetSteps, 3);
    }
    m_db.writeSystemOption(QStringLiteral("DateFixed"), name, Variant(int32_t(close)));
    // The stored balances up to the new fixed date.
    if (name == QLatin1String("Store")) {
        // Runs inside the transaction, so the new fixed date is not committed without the balances
        // that belong to it; an exception here skips the commit.
        ComputeStoreBalance(m_db.connection(), fixed, close);
    } else if (name == QLatin1String("Bank")) {
        ComputeAccountBalances(m_db.connection(), fixed, close);
        notify(kNotifyStep, 1);
    }
    notify(kNotifyStep, 1);
    notify(kNotifyStep, 2);
    tx.commit();
    return true;
}

}  // namespace

QString GetText(int id, const QStringList& values, int language)
{
    if (id < 1 || id > sftext::Last)
        return QString();
    const TextTable& t = moduleTexts();
    QString text;
    // A language outside the known range, or a text with no translation, falls back to English;
    // the range test keeps an unknown number from being used as a column.
    if (language >= lang::English && language <= lang::Finnish)
        text = t.cell(language, id);
    if (text.isEmpty())
        text = t.cell(lang::English, id);
    return AdminUIStrings::fill(text, values);
}

QString GetText(int id, const QStringList& values)
{
    return GetText(id, values, UIStrings::UILanguage());
}

double FixedDate(const ObjectPtr& connection, const QString& area)
{
    const Variant v = Db(connection).option(QStringLiteral("DateFixed"), area, Variant(0));
    // An area without a stored date counts as fixed at 0, which lies before every date run
    // accepts, so its first closing passes the order check.
    if (v.isEmpty() || v.isNull() || v.toText().trimmed().isEmpty())
        return 0;
    // Drops a time of day: 45000.75 becomes 45000.
    return std::floor(v.toDouble());
}

bool ClosePeriod(const ObjectPtr& params)
{
    try {
        const ObjectPtr connection = objectOf(itemOf(params, QStringLiteral("QELConnect")));
        Closing closing(params, connection);
        const Variant date = itemOf(params, QStringLiteral("CloseDate"));
        const double close = (date.isEmpty() || date.isNull()) ? 0.0 : std::floor(date.toDate());
        return closing.run(itemOf(params, QStringLiteral("SystemName")).toText(), close);
    } catch (const Error& e) {
        // Writing ErrText can raise too, for instance when params itself caused the error, and
        // that must not escape from the handler.
        try {
            setItem(params, QStringLiteral("ErrText"), Variant(e.description()));
        } catch (...) {
            qel::reportIgnoredError();
        }
        return false;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

Variant CallFunction(const QString& command, const ObjectPtr& params)
{
    try {
        // A handled command returns True or False; an unknown one falls through to an empty
        // Variant, so the caller can tell the two apart.
        if (command.trimmed().compare(QLatin1String("ClosePeriod"), Qt::CaseInsensitive) == 0)
            return Variant(ClosePeriod(params));
    } catch (...) {
        qel::reportIgnoredError();
    }
    return Variant();
}

Variant LastDocDateBefore(const ObjectPtr& connection, const Variant& date, const QString& table)
{
    try {
        Db db(connection);
        // The table name goes into the SQL text, so it must be known to the catalogue and have a
        // DocDate column; otherwise the answer is 0, as it is after an error.
        if (!db.isTable(table) || !db.hasColumn(table, QStringLiteral("DocDate")))
            return Variant(0);
        const Rows r = db.query(QStringLiteral("SELECT MAX(DocDate) AS DDate FROM ") + sqlName(table.trimmed())
                                    + QStringLiteral(" WHERE DocDate < ") + sqlDate(date),
                                {QStringLiteral("DDate")});
        // MAX over no matching documents still yields one row, with a null value, so that case is
        // answered by the return below and not here.
        if (r.empty())
            return Variant();
        return r.rows[0][0];
    } catch (...) {
        qel::reportIgnoredError();
        return Variant(0);
    }
}

}  // namespace qel::QELServFunctions
