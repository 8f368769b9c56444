/*
 * Turns a document's record into a report choice, either silently as a request or through a dialog
 * the user confirms. documentReportRequest reads the record, the statement kind's row and the
 * payment kind into a request, and reportIdFor turns a request into an id. changeReport preselects
 * that id in the chooser and writes the answer back to the document, while importParameters uses
 * the same chooser by report name. Lookups give Empty on a missing record, row or column, so the
 * choice falls back to defaults instead of failing.
 */
#include "client/output/changereport.h"

#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/output/listchooser.h"
#include "client/output/reportchoice.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/qelbug.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>

namespace qel::output {

namespace {

constexpr int kImportParametersCaption = 497;   // "Import Parameters From Report"

bool isType(const QString& type, const char* name)
{
    return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A field of the current record; Empty when the record or the field is not there.
Variant fieldOf(const SDObjectPtr& data, const QString& name)
{
    // A cache can exist without a current row, so its count and both ends are checked before the
    // field is read. An Error from the read becomes Empty, which callers turn into 0 or an empty
    // text.
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    if (!cache || cache->RecordCount() == 0 || cache->isEOF() || cache->isBOF())
        return Variant();
    try {
        return cache->Field(name);
    } catch (const Error&) {
        return Variant();
    }
}

// A column of a row read by its ID under the user's rights; Empty when the
// row or the column is not there.
Variant rowValue(QELDataGlobals& session, const QString& type, int32_t id, const QString& column)
{
    // An id of 0 means nothing is linked, so no query is made. For id 12 and column DocType the
    // query asks for "ID, DocType" where "ID=12".
    if (id == 0)
        return Variant();
    try {
        const ds::CachePtr row = session.GetIQELObject(type, QString(), QStringLiteral("ID=") + QString::number(id),
                                                       QStringLiteral("ID, ") + column);
        if (!row || row->RecordCount() == 0)
            return Variant();
        row->MoveFirst();
        return row->Field(column);
    } catch (const Error&) {
        return Variant();
    }
}

// The statement documents: the kind's register and the record's field naming it.
struct StatementKind {
    const char* type;
    const char* kindTable;
    const char* kindField;
};
// BPBooking is listed for its kind's default report, although changeReport passes no statement id
// to the chooser for it.
constexpr StatementKind kStatementKinds[] = {
    {"BPStatement", "BQStatement", "IDBQStatement"},
    {"WPStatement", "WQStatement", "IDWQStatement"},
    {"BPBooking", "BQList", "IDBQList"},
};

const StatementKind* statementKindOf(const QString& type)
{
    for (const StatementKind& k : kStatementKinds)
        if (isType(type, k.type))
            return &k;
    return nullptr;
}

void tellNoReports(const QString& typeText)
{
    docMsgBox(UIStrings::GetUIString(366) + QLatin1Char(' ') + typeText + QLatin1Char(' ') +
                  UIStrings::GetUIString(357) + QLatin1Char('.'),
              48);
}

// The ids in the record are looked up through this session, so the record's own server is tried
// before the document's. The result can still be null, and callers check it.
DataGlobalsPtr sessionOf(QELDocObject& doc, const SDObjectPtr& data)
{
    DataGlobalsPtr session = data ? Sessions::item(data->serverID()) : nullptr;
    return session ? session : doc.GData();
}

}  // namespace

ReportIdRequest documentReportRequest(QELDocObject& doc, const QString& type, int32_t explicitId,
                                      const QString& subType)
{
    // An explicit report skips the record altogether, so this path works without data, and the
    // zeros leave no statement kind or fallback beside it.
    if (explicitId != 0)
        return {type, explicitId, 0, subType, 0, QString()};
    const SDObjectPtr data = doc.DataOB();
    const DataGlobalsPtr session = sessionOf(doc, data);
    ReportIdRequest r{type, doc.DefaultReportID, 0, subType, 0, QString()};
    if (const StatementKind* kind = statementKindOf(type)) {
        const int32_t kindId = fieldOf(data, QLatin1String(kind->kindField)).toLongOr(0);
        const int32_t own = session ? rowValue(*session, QLatin1String(kind->kindTable), kindId,
                                               QStringLiteral("IDDefaultReport"))
                                          .toLongOr(0)
                                    : 0;
        // With a kind default of 15 and a document default of 9 the request prefers 15 and falls
        // back to 9. Without a kind default both are 9.
        if (own != 0)
            r.preferred = own;
        r.statementId = kindId;
        r.fallback = doc.DefaultReportID;
    } else {
        r.docKind = paymentKindOf(doc, type);
    }
    return r;
}

QString paymentKindOf(QELDocObject& doc, const QString& type)
{
    if (!isType(type, "VDBank") && !isType(type, "VDCash"))
        return QString();
    const SDObjectPtr data = doc.DataOB();
    const DataGlobalsPtr session = sessionOf(doc, data);
    if (!session)
        return QString();
    // The record's IDGRDocType gives a row id, and that GRDocType row gives the kind text. A
    // record without the field gives id 0, which rowValue answers with Empty, so the result is an
    // empty string.
    const int32_t docType = fieldOf(data, QStringLiteral("IDGRDocType")).toLongOr(0);
    const Variant kind = rowValue(*session, QStringLiteral("GRDocType"), docType, QStringLiteral("DocType"));
    return kind.isNull() || kind.isEmpty() ? QString() : kind.toText();
}

void changeReport(QELDocObject& doc)
{
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ChangeReport"));
    p.run([&] {
        // A script variable that cannot be read counts as empty.
        const auto scriptText = [&](const char* name) {
            try {
                const Variant v = docScriptValue(doc, QLatin1String(name));
                return v.isNull() || v.isEmpty() ? QString() : v.toText();
            } catch (const Error&) {
                return QString();
            }
        };
        const QString reportSource = scriptText("ReportSource");
        const QString subType = scriptText("ReportSubType");
        const int32_t scriptReport = Variant(scriptText("ReportID")).toLongOr(0);
        const int32_t preselected = scriptReport != 0 ? scriptReport : doc.DefaultReportID;

        const SDObjectPtr data = doc.DataOB();
        if (!data)
            return;
        const DataGlobalsPtr session = sessionOf(doc, data);
        if (!session)
            return;
        const QString dataType = data->OType();
        // ReportSource changes the type whose reports are listed, but the statement handling and
        // the preselection below go by the record's own type, so both are kept.
        const QString type = reportSource.isEmpty() ? dataType : reportSource;

        // The reports offered: the visible ones of the type and those the
        // document names; their copies are taken from here.
        const QString condition = reportCondition({type, subType, 0, doc.DefaultReportIDs, NamedReports::UnlessBothEmpty});
        // Read before the dialog opens, both to stop early when there is nothing to offer and to
        // have Copies at hand after the choice.
        const ds::CachePtr reports =
            session->GetIQELObject(QStringLiteral("GRReport"), QStringLiteral("ID"), condition, QStringLiteral("ID, Copies"));
        if (!reports || reports->RecordCount() == 0) {
            tellNoReports(text::SQLQuote(dataType));
            return;
        }

        ListChooser chooser(QApplication::activeWindow());
        chooser.setPropertiesType(chooser::Reports);
        chooser.setQELType(type);
        chooser.setSubType(subType);
        chooser.setserverID(data->serverID());
        chooser.setDefaultReport(doc.DefaultReport);
        chooser.setDefaultReportIDs(doc.DefaultReportIDs);
        ReportIdRequest request;
        if (statementKindOf(dataType)) {
            // Passing 0 keeps documentReportRequest off its explicit-report path, so the kind's
            // default stays preferred. The script's report then enters as the fallback.
            request = documentReportRequest(doc, dataType, 0, subType);
            request.fallback = preselected;
            if (!isType(dataType, "BPBooking")) {
                if (isType(dataType, "BPStatement"))
                    chooser.setIDBQStatement(request.statementId);
                else
                    chooser.setIDWQStatement(request.statementId);
            }
        } else {
            request = {dataType, preselected, 0, subType, 0, QString()};
        }
        chooser.setDefaultReportID(reportIdFor(*session, request).id);
        if (!showChooser(chooser))
            return;

        doc.DefaultReport = chooser.DefaultReport();
        doc.DefaultReportID = chooser.DefaultReportID();
        // Looks up the chosen id in the rows read earlier. Copies of 0 gives 1 and 3 stays 3; an
        // id missing from the rows leaves the form's copies as they were.
        for (reports->MoveFirst(); !reports->isEOF(); reports->MoveNext()) {
            if (reports->Field(QStringLiteral("ID")).toLongOr(0) != doc.DefaultReportID)
                continue;
            if (const FormInfoPtr info = doc.FInfo()) {
                const int32_t copies = reports->Field(QStringLiteral("Copies")).toLongOr(0);
                info->RTCopies = copies < 1 ? 1 : copies;
            }
            break;
        }
    });
}

QString statementReportType(const QString& type)
{
    // The replacement works in place, hence the copy. A name without "QStatement", such as
    // BPStatement, comes back unchanged.
    QString out = type;
    return out.replace(QStringLiteral("QStatement"), QStringLiteral("PStatement"), Qt::CaseInsensitive);
}

QString importParameters(QELDocObject& doc)
{
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ImportParameters"));
    return p.run(QString(), [&]() -> QString {
        const SDObjectPtr data = doc.DataOB();
        const DataGlobalsPtr session = sessionOf(doc, data);
        if (!data || !session)
            return QString();
        // The converted type serves the report check, the chooser and the statement id below, so
        // the three agree.
        const QString type = statementReportType(data->OType());
        if (reportNames(*session, type).isEmpty()) {
            tellNoReports(type);
            return QString();
        }
        ListChooser chooser(QApplication::activeWindow());
        chooser.setWindowTitle(UIStrings::GetUIString(kImportParametersCaption));
        chooser.setPropertiesType(chooser::ReportNames);
        chooser.setQELType(type);
        chooser.setserverID(data->serverID());
        chooser.setDefaultReport(QString());
        if (isType(type, "BPStatement"))
            chooser.setIDBQStatement(fieldOf(data, QStringLiteral("IDBQStatement")).toLongOr(0));
        else if (isType(type, "WPStatement"))
            chooser.setIDWQStatement(fieldOf(data, QStringLiteral("IDWQStatement")).toLongOr(0));
        if (!showChooser(chooser))
            return QString();
        // Written after confirmation, so a cancelled dialog keeps the name from an earlier choice
        // while the caller gets an empty string.
        doc.ReportFromImportParameters = chooser.DefaultReport();
        return doc.ReportFromImportParameters;
    });
}

}  // namespace qel::output
