/*
 * Shared helpers that turn caller values into SQL text, table names, rounded text, sorted arrays
 * and file contents. The database functions share one path: they ask the connection for its server
 * by member name, open a record cache through sfOpen, then test sfEof before reading a field of
 * the current row. Functions that must not raise catch everything, report the error and answer a
 * fallback; the others let errors reach the caller. The document-type functions share the name
 * lists at the top, and all rounding goes through sfFixed, which works on decimal digits. No state
 * is kept between calls beyond those constant lists.
 */
#include "shared/servfunctions/servfunctions.h"

#include "shared/servfunctions/servfunctions_db.h"
#include "shared/textutil.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QTime>

#include <array>
#include <cmath>

namespace qel::QELServFunctions {

namespace {

// --- late-bound calls on the data server's objects ---

using detail::call;
using detail::objectOf;

// OpenRecords (source, "", "", "", mode) on the connection's server.
ObjectPtr sfOpen(const ObjectPtr& connection, const QString& source, const QString& filter, const QString& fields,
                 int mode)
{
    // The server is fetched anew for each open. A connection that yields no server object raises
    // here, so a caller sees an error and not merely a null cache.
    ObjectPtr server = objectOf(call(connection, QStringLiteral("Server"), {}));
    if (!server)
        raise(err::ObjectVariableNotSet);
    // The order of the arguments matters because the call is late-bound and the compiler cannot
    // check it: the second text is always empty, the filter is third and the field list fourth.
    return objectOf(call(server, QStringLiteral("OpenRecords"),
                           {Variant(source), Variant(QString()), Variant(filter), Variant(fields), Variant(mode)}));
}

bool sfEof(const ObjectPtr& cache)
{
    return call(cache, QStringLiteral("EOF"), {}).isTrue();
}

Variant sfField(const ObjectPtr& cache, const QString& name)
{
    // Reads from the row the cache stands on, so callers check sfEof first and step with MoveNext.
    return call(cache, QStringLiteral("Field"), {Variant(name)});
}

// Replaces every occurrence of `what`, found without regard to case.
QString sfReplaceNoCase(QString text, const QString& what, const QString& with)
{
    text.replace(what, with, Qt::CaseInsensitive);
    return text;
}

// Types of the document tables that share one row table.
const QStringList& sfStoreDocs()
{
    // These names are shared by RowTableName, RowLinkField and DocumentArea, so adding one here
    // changes the row table, the link field and the area of that type together.
    static const QStringList l = {QStringLiteral("SDCONSIGNMD"), QStringLiteral("PDRECEIPTD"),
                                  QStringLiteral("DDMOVEMENT"),  QStringLiteral("DDCOSTINVD"),
                                  QStringLiteral("SDEXPENSED"),  QStringLiteral("DDPRODUCTION")};
    return l;
}
// Types whose rows are kept in VDVoucherRow; only RowTableName consults this list.
const QStringList& sfVoucherDocs()
{
    static const QStringList l = {QStringLiteral("VDBANK"), QStringLiteral("VDCASH"), QStringLiteral("VDBALANCEDOC")};
    return l;
}
// Types whose rows are kept in CADocRow and point to their document through IDCADocument.
const QStringList& sfAssetDocs()
{
    static const QStringList l = {QStringLiteral("CADOCUMENT"),    QStringLiteral("CDAMORTIZING"),
                                  QStringLiteral("CDCONSUMPTION"), QStringLiteral("CDMOVEMENT"),
                                  QStringLiteral("CDREBUILDING"),  QStringLiteral("CDRECEIPTS")};
    return l;
}
// Types whose rows are kept in WDocumentRow and point to their document through IDWDocument.
const QStringList& sfWageDocs()
{
    static const QStringList l = {QStringLiteral("WDOCUMENT"), QStringLiteral("WDACCOUNT"), QStringLiteral("WDHOLDBACK"),
                                  QStringLiteral("WDPAYOUT")};
    return l;
}

bool sfIn(const QString& upper, const QStringList& list)
{
    return list.contains(upper, Qt::CaseInsensitive);
}

// The value rounded half away from zero to `decimals` places (0 or more),
// from its decimal form of 15 significant digits, so that 2.675 rounds to
// 2.68 as it is written rather than as binary arithmetic holds it.
QString sfFixed(double value, int decimals)
{
    // Infinity and NaN have no decimal digits to work on, and the logarithm below needs a finite
    // number.
    if (!std::isfinite(value))
        raise(err::Overflow);
    const double mag = std::fabs(value);
    int prec = 14;
    // Zero has no logarithm and keeps 14 places. Otherwise the places follow the size of the
    // number to give 15 significant digits: 2.675 gets 14 places, 1234.5 gets 11, and 0.001 gets
    // 17.
    if (mag > 0.0)
        prec = std::max(0, 14 - int(std::floor(std::log10(mag))));
    prec = std::min(prec, 340);
    QString t = QString::number(mag, 'f', prec);
    qsizetype dot = t.indexOf(QLatin1Char('.'));
    // From 1e14 upwards no places are left and the text has no point. One is added so that the
    // position arithmetic below holds for every size.
    if (dot < 0) {
        dot = t.size();
        t += QLatin1Char('.');
    }
    // Pad or cut to decimals + 1 places, the last one deciding.
    qsizetype want = dot + 1 + decimals + 1;
    while (t.size() < want)
        t += QLatin1Char('0');
    // Only this one digit decides. For 2.675 to 2 places the text is 2.67500000000000, the digit
    // after 2.67 is 5, and the last kept digit goes up to give 2.68.
    const bool up = t[dot + 1 + decimals] >= QLatin1Char('5');
    t.truncate(dot + 1 + decimals);
    if (decimals == 0)
        t.chop(1);   // the point
    if (up) {
        // Adds one to the last kept digit and carries leftwards, stepping over the point. 9.995 to
        // 2 places is cut to 9.99, every 9 becomes 0, and the loop runs off the front; the 1 put
        // before 0.00 then makes 10.00.
        qsizetype i = t.size() - 1;
        for (; i >= 0; --i) {
            if (t[i] == QLatin1Char('.'))
                continue;
            if (t[i] == QLatin1Char('9')) {
                t[i] = QLatin1Char('0');
                continue;
            }
            t[i] = QChar(t[i].unicode() + 1);
            break;
        }
        if (i < 0)
            t.prepend(QLatin1Char('1'));
    }
    // A negative value that rounds to nothing loses its sign: -0.004 to 2 places gives 0.00, not
    // -0.00.
    bool zero = true;
    for (QChar c : t)
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            zero = false;
    return (value < 0 && !zero) ? QLatin1Char('-') + t : t;
}

}  // namespace

// --- user rights ------------------------------------------------------------------------------

QString RightsCategory(const QString& objectName, bool isDocument, bool isRegister, bool isReport, bool canAdminister)
{
    // The order of the tests decides when several flags are set: document comes before register,
    // register before report, and administration last.
    if (isDocument)
        return QStringLiteral("DOCUMENT");
    // These two objects count as registers even when their type information does not say so, but a
    // document flag still wins.
    if (isRegister || objectName.compare(QLatin1String("GRArtCompletion"), Qt::CaseInsensitive) == 0
        || objectName.compare(QLatin1String("WRPerson"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("REGISTER");
    if (isReport)
        return QStringLiteral("REPORT");
    if (canAdminister)
        return QStringLiteral("XTABLES");
    return QString();
}

std::optional<QString> RightsFilterConditionChecked(const ObjectPtr& connection, const QString& objectName,
                                                    bool asIdList, const QString& alias, bool asSubQuery)
{
    try {
        if (!connection)
            return std::nullopt;
        // The server's rule decides; the client only puts the answer into
        // the form the caller wants.
        QString condition = call(connection, QStringLiteral("RowFilter"), {Variant(objectName)}).toText().trimmed();
        if (condition.isEmpty())
            return QString();

        // The ID list is tested first, so it wins when both forms are asked for. The alias plays
        // no part in either form; the "#." marks are simply removed, since the condition is
        // applied to the object's own table.
        if (asIdList) {
            condition = sfReplaceNoCase(condition, QStringLiteral("#."), QString());
            ObjectPtr own = sfOpen(connection, objectName, condition, QStringLiteral("ID"), 3);
            if (!own)
                return std::nullopt;
            QStringList ids;
            while (!sfEof(own)) {
                ids << sfField(own, QStringLiteral("ID")).toText();
                call(own, QStringLiteral("MoveNext"), {});
            }
            return ids.join(QLatin1Char(','));
        }
        if (asSubQuery) {
            ObjectPtr server = objectOf(call(connection, QStringLiteral("Server"), {}));
            if (!server)
                return std::nullopt;
            condition = sfReplaceNoCase(condition, QStringLiteral("#."), QString());
            ObjectPtr cache = objectOf(call(server, QStringLiteral("NewRecords"), {Variant(objectName)}));
            ObjectPtr params = objectOf(call(server, QStringLiteral("NewParams"), {}));
            if (!cache || !params)
                return std::nullopt;
            // The parameter object carries data both ways. The condition and the join setting go
            // in before ParseFields is called; the call's answer becomes the WHERE text, and the
            // tables for FROM are read back from the same object. Reading From before the call
            // would miss what the call puts there.
            Args set{Variant(QStringLiteral("SelectQuery"))};
            params->set(QStringLiteral("Item"), set, Variant(QStringLiteral("<<<23>>>") + condition));
            Args setLeft{Variant(QStringLiteral("LeftJoin"))};
            params->set(QStringLiteral("Item"), setLeft, Variant(true));
            const QString parsed = call(cache, QStringLiteral("CallMethod"),
                                        {Variant(QString(ds::cachemethod::ParseFields)), Variant(params), Variant(0)})
                                       .toText();
            const QString from = call(params, QStringLiteral("Item"), {Variant(QStringLiteral("From"))}).toText();
            return QStringLiteral("SELECT A23.ID FROM ") + from + QStringLiteral(" WHERE ") + parsed;
        }
        // With the alias T, "#.ID = 5" becomes "T.ID = 5"; without one it becomes "ID = 5".
        return sfReplaceNoCase(condition, QStringLiteral("#."), alias.isEmpty() ? QString() : alias + QLatin1Char('.'));
    } catch (...) {
        qel::reportIgnoredError();
        return std::nullopt;
    }
}

QString RightsFilterCondition(const ObjectPtr& connection, const QString& objectName, bool asIdList,
                              const QString& alias, bool asSubQuery)
{
    return RightsFilterConditionChecked(connection, objectName, asIdList, alias, asSubQuery).value_or(QString());
}

// --- document types -------------------------------------------------------------------------------

QString RowTableName(const QString& documentType)
{
    const QString t = documentType.trimmed().toUpper();
    // Tested before the lists, so a name that is already a row table does not get a second "Row"
    // at its end.
    if (t.endsWith(QLatin1String("ROW")))
        return t;
    if (sfIn(t, sfStoreDocs()))
        return QStringLiteral("DDStoreDRow");
    if (sfIn(t, sfVoucherDocs()))
        return QStringLiteral("VDVoucherRow");
    if (sfIn(t, sfAssetDocs()))
        return QStringLiteral("CADocRow");
    // This type keeps its rows in the order table of another type; RowLinkField has the matching
    // exception and the two must change together.
    if (t == QLatin1String("DDORDER"))
        return QStringLiteral("PDOrderRow");
    if (sfIn(t, sfWageDocs()))
        return QStringLiteral("WDocumentRow");
    // Here "Row" stands before the suffix "_09", so the general rule below would build a wrong
    // name.
    if (t == QLatin1String("WPTAXRETINF1_09"))
        return QStringLiteral("WPTaxRetINF1Row_09");
    return t + QStringLiteral("Row");
}

QString RowLinkField(const QString& documentType)
{
    const QString t = documentType.trimmed().toUpper();
    if (sfIn(t, sfStoreDocs()))
        return QStringLiteral("IDGDocument");
    if (sfIn(t, sfAssetDocs()))
        return QStringLiteral("IDCADocument");
    if (t == QLatin1String("DDORDER"))
        return QStringLiteral("IDPDOrder");
    if (sfIn(t, sfWageDocs()))
        return QStringLiteral("IDWDocument");
    // The general rule uses the upper-cased type name: "SDInvoice" gives "IDSDINVOICE".
    return QStringLiteral("ID") + t;
}

QString DocumentArea(const QString& documentType)
{
    const QString t = documentType.trimmed().toUpper();
    if (t == QLatin1String("SDORDER") || t == QLatin1String("SDINVOICE"))
        return QStringLiteral("SALES");
    if (t == QLatin1String("PDORDER") || t == QLatin1String("PDINVOICE"))
        return QStringLiteral("PURCHASE");
    if (t == QLatin1String("VDVOUCHER"))
        return QStringLiteral("BANK");
    if (t == QLatin1String("BDBOOKINGORDER"))
        return QStringLiteral("BOOKINGORDER");
    if (sfIn(t, sfStoreDocs()) || t == QLatin1String("DDORDER"))
        return QStringLiteral("STORE");
    if (sfIn(t, sfAssetDocs()))
        return QStringLiteral("CAPITAL_ASSETS");
    if (sfIn(t, sfWageDocs()))
        return QStringLiteral("WAGES");
    return QString();
}

int32_t UserEmployeeID(const ObjectPtr& connection)
{
    const int32_t user = call(connection, QStringLiteral("UserID"), {}).toLong();
    ObjectPtr rows = sfOpen(connection, QStringLiteral("SELECT IDEREmployee FROM QELUser WHERE ID=") + QString::number(user),
                            QString(), QString(), 1);
    // A user without a row and a row without an employee both answer 0.
    if (!rows || sfEof(rows))
        return 0;
    return sfField(rows, QStringLiteral("IDEREmployee")).toLongOr(0);
}

bool QueryOpens(const ObjectPtr& connection, const QString& sql)
{
    try {
        ObjectPtr rows = sfOpen(connection, sql, QString(), QString(), 4);
        if (!rows)
            return false;
        // The answer is not needed; the call is made so that an error raised on touching the
        // opened cache also gives false.
        sfEof(rows);
        return true;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

bool TableExists(const ObjectPtr& connection, const QString& table)
{
    // Only a name reaches the statement: a text that could add a clause or a
    // second statement names no table.
    const QString name = table.trimmed();
    if (name.isEmpty())
        return false;
    // Blanks, quotes, semicolons, commas and parentheses are all refused, so the text stays one
    // word after FROM. Dots and square brackets pass, which allows names such as dbo.[Orders], but
    // a bracketed name with a blank in it gives false.
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'.' && c != u'$' && c != u'#' && c != u'[' && c != u']')
            return false;
    return QueryOpens(connection, QStringLiteral("SELECT TOP 1 * FROM ") + name);
}

// --- SQL literals and values ---------------------------------------------------------------------------

QString FormatDateLiteral(const Variant& value, bool withTime)
{
    const double d = value.toDate();
    QDateTime dt = dateTimeFromDate(d);
    if (!dt.isValid())
        raise(err::Overflow);
    // Whole seconds: the fraction of a second is rounded.
    const int ms = dt.time().msecsSinceStartOfDay();
    // Rounding can reach the end of the day: 23:59:59.600 is 86399600 ms and gives 86400 seconds,
    // which becomes 0:0:0 of the next day. The date moves on even when the time is not written.
    int secs = (ms + 500) / 1000;
    QDate date = dt.date();
    if (secs >= 86400) {
        secs -= 86400;
        date = date.addDays(1);
    }
    QString out = QLatin1Char('#') + QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day())
                  + QLatin1Char('/') + QString::number(date.year());
    if (withTime)
        out += QLatin1Char(' ') + QString::number(secs / 3600) + QLatin1Char(':') + QString::number((secs / 60) % 60)
               + QLatin1Char(':') + QString::number(secs % 60);
    return out + QLatin1Char('#');
}

QString DecimalCommaToDot(const Variant& value)
{
    QString t = value.toText();
    const qsizetype at = t.indexOf(QLatin1Char(','));
    if (at >= 0)
        t[at] = QLatin1Char('.');
    return t;
}

namespace {
Variant sfPick(const Variant& a, const Variant& b, bool smaller)
{
    // Two numbers are tested for first, so a pair that could pass as both is compared as numbers.
    const bool numbers = a.isNumeric() && b.isNumeric();
    const bool dates = !numbers && a.isDate() && b.isDate();
    if (!numbers && !dates)
        return Variant();
    std::optional<int> c;
    // A date held as text is converted before comparing, because as texts "10/1/2009" would come
    // before "9/1/2009". The value returned is still the caller's own, not the converted one.
    if (dates && (a.isString() || b.isString()))
        c = Variant::compare(Variant::fromDate(a.toDate()), Variant::fromDate(b.toDate()), true);
    else
        c = Variant::compare(a, b, true);
    // No order between the two, as with Null, answers Empty.
    if (!c)
        return Variant();
    if (smaller)
        return *c < 0 ? a : b;
    return *c > 0 ? a : b;
}
}  // namespace

Variant MinValue(const Variant& a, const Variant& b)
{
    return sfPick(a, b, true);
}

Variant MaxValue(const Variant& a, const Variant& b)
{
    return sfPick(a, b, false);
}

void SortArray(Variant& array)
{
    if (array.kind() != Variant::Kind::Array)
        return;
    // The bounds are read through the constant view, and the array is asked for in changeable form
    // only once there is something to sort.
    const VariantArray& view = array.array();
    if (view.dimensions() == 0 || view.size() == 0)
        return;
    if (view.dimensions() > 2)
        raise(err::SubscriptOutOfRange);
    const bool table = view.dimensions() == 2;
    const int32_t lo1 = view.lbound(1);
    const int32_t hi1 = view.ubound(1);
    const int32_t l2 = table ? view.lbound(2) : 0;
    const int32_t u2 = table ? view.ubound(2) : 0;
    VariantArray& a = array.mutableArray();

    // The key of a row: the element itself, or the first column of a table.
    auto key = [&](int32_t i) -> const Variant& { return table ? a.at({i, l2}) : a.at(i); };
    // "x > y" as an If tests it: a comparison with Null is not true.
    auto greater = [](const Variant& x, const Variant& y) {
        const std::optional<int> c = Variant::compare(x, y, true);
        return c && *c > 0;
    };
    auto swapRows = [&](int32_t i, int32_t j) {
        if (i == j)
            return;
        if (!table) {
            std::swap(a.at(i), a.at(j));
            return;
        }
        // Every column moves, so a row stays together while only its first column is compared.
        // Rows with equal keys may change their order.
        for (int32_t c = l2; c <= u2; ++c)
            std::swap(a.at({i, c}), a.at({j, c}));
    };

    // Each stack entry is a range still to be sorted. The slot at sp is free once its range has
    // been read into lo and hi, so a waiting part is stored there before sp goes up; the step down
    // after the inner loop then lands on the newest waiting part, or on -1 when none is left.
    constexpr int kStack = 65;
    std::array<int32_t, kStack> loStack{};
    std::array<int32_t, kStack> hiStack{};
    int sp = 0;
    loStack[0] = lo1;
    hiStack[0] = hi1;
    while (sp >= 0) {
        int32_t lo = loStack[std::size_t(sp)];
        int32_t hi = hiStack[std::size_t(sp)];
        while (lo < hi) {
            // Taking the middle element as pivot splits an already sorted array evenly instead of
            // one element at a time. It is parked at lo, out of the way of both scans.
            const int32_t mid = lo + (hi - lo) / 2;
            swapRows(lo, mid);
            const Variant pivot = key(lo);
            int32_t i = lo + 1;
            int32_t j = hi;
            for (;;) {
                // Both scans stop at keys equal to the pivot, so a long run of equal values is
                // shared out between the two sides and the ranges still halve.
                while (i < j && greater(pivot, key(i)))
                    ++i;
                while (j >= i && greater(key(j), pivot))
                    --j;
                if (i >= j)
                    break;
                swapRows(i, j);
                --j;
                ++i;
            }
            // After the loop j is the last place whose key is not above the pivot, and it is lo
            // itself when every key is above. Swapping the pivot there puts it in its final place,
            // and neither part includes it again.
            swapRows(lo, j);
            const int32_t p = j;
            // Going on with the shorter part at least halves the range for each waiting entry, so
            // the 32-bit indexes need far fewer entries than the stack holds. Parts of fewer than
            // two rows are not stored.
            if (hi - p < p - lo) {
                if (lo < p - 1) {
                    loStack[std::size_t(sp)] = lo;
                    hiStack[std::size_t(sp)] = p - 1;
                    ++sp;
                }
                lo = p + 1;
            } else {
                if (p + 1 < hi) {
                    loStack[std::size_t(sp)] = p + 1;
                    hiStack[std::size_t(sp)] = hi;
                    ++sp;
                }
                hi = p - 1;
            }
            if (sp >= kStack)
                raise(err::OutOfMemory);
        }
        --sp;
    }
}

bool WriteBlobFile(const QString& path, const Variant& data)
{
    try {
        // The value is converted before the file is opened, since opening empties the file: a
        // value that cannot be converted leaves the old contents in place.
        const QByteArray bytes = data.toBytes();
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const bool ok = f.write(bytes) == bytes.size();
        // QFile buffers what is written, so a full disk may show only on closing; the error is
        // therefore read after it.
        f.close();
        return ok && f.error() == QFileDevice::NoError;
    } catch (...) {
        qel::reportIgnoredError();
        return false;
    }
}

Variant ReadBlobFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Variant();
    const QByteArray bytes = f.readAll();
    // A read that breaks off can still return the bytes read so far, so the error state is checked
    // as well as the length.
    if (bytes.isEmpty() || f.error() != QFileDevice::NoError)
        return Variant();
    return Variant(bytes);
}

// --- text, numbers and dates --------------------------------------------------------------------------------

Variant RoundToText(const Variant& value, int decimals)
{
    const double v = value.toDouble();
    if (decimals >= 1)
        return Variant(sfFixed(v, decimals));
    // f = 10 ^ |decimals|, built up by repeated multiplication so that stored
    // results stay the same to the last digit.
    double f = 0.1;
    // Starting from 0.1, the first pass gives 1, so 0 decimals divides by 1 and -2 runs three
    // times to reach 100. Then 1250 becomes 12.5, rounds to 13 and comes back as 1300.
    for (int k = 0; k < std::abs(decimals) + 1; ++k)
        f *= 10.0;
    const double q = sfFixed(v / f, 0).toDouble();
    return Variant(Variant(f * q).toText().trimmed());
}

int InStrOutsideQuotes(const QString& text, const QString& search, int start)
{
    if (text.isEmpty())
        return 0;
    // The start is handed back as given here, even below 1; the search itself begins at 1 at the
    // earliest.
    if (search.isEmpty())
        return start;
    const int from0 = std::max(start, 1) - 1;
    auto find = [&](int fromZero) -> int {
        const qsizetype at = text.indexOf(search, fromZero, Qt::CaseInsensitive);
        return at < 0 ? 0 : int(at) + 1;
    };
    int pos = find(from0);
    if (pos == 0)
        return 0;
    QChar quote;
    // Only one kind of quote counts per text. With two or more double quotes, single quotes are
    // ordinary characters, so an apostrophe inside does not upset the count.
    if (text.count(QLatin1Char('"')) >= 2)
        quote = QLatin1Char('"');
    else if (text.count(QLatin1Char('\'')) >= 2)
        quote = QLatin1Char('\'');
    else
        return pos;

    // Splitting at the quote makes the odd-numbered parts, counted from 0, the quoted ones. In a
    // "b" b the search for b first hits position 4 in part 1, whose closing quote is at 5; the
    // search resumes at 6 and finds 7, which lies in part 2 and is returned.
    const QStringList parts = text.split(quote);
    int partStart = 1;   // 1-based position of the current part's first character
    for (int k = 0; k < parts.size(); ++k) {
        const int len = int(parts[k].size());
        // A part reaches up to its closing quote.
        const int partEnd = partStart + len;
        // A last part with an odd number has no closing quote and so counts as outside. Only where
        // a match begins is judged, not how far it reaches.
        const bool inside = (k % 2 == 1) && k != parts.size() - 1;
        if (pos >= partStart && pos <= partEnd) {
            if (!inside)
                return pos;
            pos = find(partEnd);   // from the first character after the closing quote
            if (pos == 0)
                return 0;
        }
        partStart = partEnd + 1;
    }
    return 0;
}

int32_t WorkingDays(const Variant& from, const Variant& to)
{
    try {
        // The day of a date is its whole part: before 1899-12-30 the time
        // is the fraction beyond it (-5.5 is 1899-12-25 noon).
        const int64_t a = int64_t(std::trunc(from.toDate()));
        const int64_t b = int64_t(std::trunc(to.toDate()));
        // Any seven days in a row hold five working days, so only the rest is counted day by day.
        // Monday to the next Monday is 7 days apart: one week gives 5, and the last Monday makes
        // 6.
        const int64_t weeks = (b - a) / 7;
        int64_t count = 5 * weeks;
        for (int64_t d = a + 7 * weeks; d <= b; ++d) {
            const int64_t w = ((d % 7) + 7) % 7;   // 0 Saturday (day 0 was a Saturday), 1 Sunday, 2 Monday...
            if (w >= 2)
                ++count;
        }
        return int32_t(count);
    } catch (...) {
        qel::reportIgnoredError();
        return 0;
    }
}

QString ReferenceCheckDigit(const QString& numberText)
{
    const QString body = numberText.left(std::max<qsizetype>(0, numberText.size() - 1));
    static const int weights[3] = {7, 3, 1};
    int sum = 0;
    int k = 0;
    // The weights run from the right, so the body's last digit takes 7 whatever its length. For
    // "12340" the body is 1234: 28 + 9 + 2 + 7 = 46, the check digit is 4, and the result is
    // "12344".
    for (qsizetype i = body.size() - 1; i >= 0; --i, ++k) {
        const QChar c = body[i];
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give no
        // value from 0 to 9.
        if (!c.isDigit() || c.unicode() > 127)
            raise(err::TypeMismatch);
        sum += (c.unicode() - u'0') * weights[k % 3];
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten; an empty or
    // one-character text therefore gives "0".
    const int check = (10 - sum % 10) % 10;
    return body + QString::number(check);
}

Variant BalticLetters(const QString& text, const QString& language)
{
    const QString lang = language.trimmed();
    if (lang.compare(QLatin1String("LAT"), Qt::CaseInsensitive) != 0
        && lang.compare(QLatin1String("LIT"), Qt::CaseInsensitive) != 0)
        return Variant(text);
    QString out = text;
    static const char16_t letters[] = {353, 299, 269, 326};
    for (char16_t small : letters) {
        const QChar s(small);
        // Only the capital form has to be looked for, since the small one already stands as
        // wanted; other letters keep their case.
        out.replace(s.toUpper(), s);
    }
    return Variant(out);
}

}  // namespace qel::QELServFunctions
