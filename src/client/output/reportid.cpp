/*
 * Chooses the report for a document by reading the candidate rows of its type once and then
 * deciding in memory. A preferred report, asked for or taken from the user's payment option, is
 * tried first, then the fallback, then the first row read. For bank and cash statements the
 * statement kind can overrule that choice. An answer with id 0 follows a warning to the user.
 */
#include "client/output/reportid.h"

#include "client/document/dochooks.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <vector>

namespace qel::output {

namespace {

struct Row {
    int32_t id = 0;
    int32_t copies = 0;
    // The two statement columns stay Variants because Null and 0 mean different things: 0 is a
    // general report, Null matches nothing.
    Variant bq;
    Variant wq;
};

std::vector<Row> readRows(QELDataGlobals& session, const ReportIdRequest& r, bool withSubType)
{
    // The preferred ID passes even when DontShow is set, but must still be of the type. The
    // fallback has no such exception, so a hidden one will not be found.
    QString filter = QStringLiteral("(DontShow = False or DontShow is null or ID=%1) and QELType=%2")
                         .arg(r.preferred)
                         .arg(text::SQLQuote(r.type));
    if (withSubType && !r.subType.isEmpty())
        filter += QStringLiteral(" and Type=") + text::SQLQuote(r.subType);
    std::vector<Row> rows;
    const ds::CachePtr cache = session.GetIQELObject(QStringLiteral("GRReport"), QStringLiteral("ID"), filter,
                                                     QStringLiteral("ID, Copies, IDBQStatement, IDWQStatement"));
    if (!cache || cache->RecordCount() == 0)
        return rows;
    for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
        rows.push_back({cache->Field(QStringLiteral("ID")).toLongOr(0), cache->Field(QStringLiteral("Copies")).toLongOr(0),
                        cache->Field(QStringLiteral("IDBQStatement")), cache->Field(QStringLiteral("IDWQStatement"))});
    return rows;
}

// Probes for the column by naming it in a query that matches no row; an error is taken as its
// absence. The caller then leaves the sub-type out of the filter instead of failing.
bool hasTypeColumn(QELDataGlobals& session)
{
    try {
        const ds::CachePtr cache = session.GetIQELObject(QStringLiteral("GRReport"), QString(), QStringLiteral("1=0"),
                                                         QStringLiteral("ID, Type"));
        return cache != nullptr;
    } catch (const Error&) {
        return false;
    }
}

// The report the user chose for his incoming or outgoing bank or cash
// payments (option "In"/"Out" + type, "GRReport"); 0 when none. The kind
// names the direction and the payment ("InBank" or "InVDBank").
int32_t paymentOption(QELDataGlobals& session, const ReportIdRequest& r)
{
    if (r.docKind.isEmpty())
        return 0;
    for (const char* payment : {"VDBank", "VDCash"}) {
        const QString type = QLatin1String(payment);
        if (r.type.compare(type, Qt::CaseInsensitive) != 0)
            continue;
        // The first direction that matches decides, even when its option is 0. Type "VDBank" with
        // kind "OutBank" fails both "In" names, then matches "OutBank" and reads the option
        // category "OutVDBank".
        for (const char* direction : {"In", "Out"}) {
            const QString category = QLatin1String(direction) + type;   // "InVDBank"
            const QString kind = QLatin1String(direction) + type.mid(2);   // "InBank"
            if (!r.docKind.contains(category, Qt::CaseInsensitive) && !r.docKind.contains(kind, Qt::CaseInsensitive))
                continue;
            const std::shared_ptr<ds::QELConnect> c = session.QELConnect();
            return c ? c->ReadOption(session.UserID(), category, QStringLiteral("GRReport"), Variant(0)).toLongOr(0)
                     : 0;
        }
    }
    return 0;
}

}  // namespace

ReportIdAnswer reportIdFor(QELDataGlobals& session, const ReportIdRequest& request)
{
    const std::vector<Row> rows = readRows(session, request, hasTypeColumn(session));
    if (rows.empty()) {
        docMsgBox(UIStrings::GetUIString(366) + QLatin1Char(' ') + text::SQLQuote(request.type) + QLatin1Char(' ') +
                      UIStrings::GetUIString(357) + QLatin1Char('.'),
                  48);
        return {};
    }
    // The option is read after the rows, so its report gets no exception from DontShow as a
    // requested one does; a hidden one leads on to the fallback or the first row.
    const int32_t preferred = request.preferred != 0 ? request.preferred : paymentOption(session, request);
    const bool bank = request.type.compare(QStringLiteral("BPStatement"), Qt::CaseInsensitive) == 0;
    const bool cash = request.type.compare(QStringLiteral("WPStatement"), Qt::CaseInsensitive) == 0;
    const bool statement = request.statementId != 0 && (bank || cash);
    // A report's kind; a Null column is of no kind and of none of no kind.
    const auto kindOf = [&](const Row& row) {
        const Variant& v = bank ? row.bq : row.wq;
        return v.isNull() || v.isEmpty() ? -1 : v.toLongOr(-1);
    };
    const auto find = [&](int32_t id) -> const Row* {
        for (const Row& row : rows)
            if (row.id == id)
                return &row;
        return nullptr;
    };

    const Row* chosen = nullptr;
    bool suits = false;
    if (preferred != 0) {
        const Row* found = find(preferred);
        if (!found && request.fallback != 0 && request.fallback != preferred)
            found = find(request.fallback);
        if (found && statement) {
            const int32_t kind = kindOf(*found);
            // A preferred report of another kind is dropped here. With statement 5, a preferred
            // report of kind 3 gives way to the first row of kind 5, else the first of kind 0,
            // else the first row.
            suits = kind == 0 || kind == request.statementId;
            chosen = suits ? found : nullptr;
        } else {
            chosen = found;
        }
    }
    // The rows are not empty at this point, so chosen is set from here on.
    if (!chosen)
        chosen = &rows.front();
    // Also reached when no report was preferred. The loop looks at the whole list because a row of
    // the statement's own kind wins over a general one that stands before it.
    if (statement && !suits) {
        // The report of the statement's kind, else the first of no kind.
        const Row* own = nullptr;
        const Row* general = nullptr;
        for (const Row& row : rows) {
            if (!own && kindOf(row) == request.statementId)
                own = &row;
            if (!general && kindOf(row) == 0)
                general = &row;
        }
        if (own)
            chosen = own;
        else if (general)
            chosen = general;
    }
    return {chosen->id, chosen->copies};
}

}  // namespace qel::output
