/*
 * Fills in a document's default report, its list of report ids and its default-data name, and
 * swaps a tax that was replaced on a set date. The report is settled in steps: first the form
 * descriptor's choice, then the user's defaults of the shortcut, last the report option of the
 * data object's type. Each step writes straight into the document's fields, and the last one tests
 * those fields to see whether a report is already set, so the order must stay. Reading the
 * shortcut and option defaults needs a session; without one only the descriptor's values are
 * applied.
 */
#include "client/document/docdefaults.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"

#include <QtCore/QDate>

#include <cmath>

namespace qel {

namespace {

// The text of a column of the row of the table with the ID; "" when there is none.
QString columnById(QELDataGlobals& session, const char* table, int32_t id, const char* column)
{
    // Id 0 means no reference, so it gives an empty text without a look-up. Callers test the text
    // alone and need not tell "no id" from "no such row".
    if (id == 0)
        return QString();
    const ds::CachePtr row =
        session.GetIQELObject(QLatin1String(table), QString(), QStringLiteral("ID=") + QString::number(id));
    if (!row || row->RecordCount() == 0)
        return QString();
    row->MoveFirst();
    return row->Field(QLatin1String(column)).toText();
}

void appendReportId(QString& ids, int32_t id)
{
    ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(id);
}

std::shared_ptr<ds::QELConnect> sessionConnection(const DataGlobalsPtr& session)
{
    return session ? session->QELConnect() : nullptr;
}

}  // namespace

DocDefaults::DocDefaults(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

int32_t DocDefaults::changeTax(int32_t taxId, double documentDate)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ChangeTax"));
    p.setErrorAction(action::GoOn);
    return p.run(taxId, [&] {
        const auto connection = sessionConnection(m_doc.GData());
        if (!connection)
            return taxId;
        double changeDate = 0;
        p.step([&] {
            changeDate =
                connection->ReadOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeDate"), Variant())
                    .toDate();
        });
        const double today = std::floor(dateFromDateTime(QDateTime::currentDateTime()));
        // Whole days are compared, so the time of day does not count. The tax changes only when
        // the change day has come and the document is dated before it. With a change date of 1
        // July, a document of 30 June copied on 1 July goes on to the swap, while one dated 1 July
        // at 14:00 keeps its tax.
        if (changeDate == 0 || today < std::floor(changeDate) || std::floor(changeDate) <= std::floor(documentDate))
            return taxId;
        int32_t oldTax = 0, newTax = 0;
        p.step([&] {
            oldTax = connection->ReadOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeOld"), Variant(0))
                         .toLongOr(0);
        });
        p.step([&] {
            newTax = connection->ReadOption(0, QStringLiteral("GDOCUMENT"), QStringLiteral("TaxChangeNew"), Variant(0))
                         .toLongOr(0);
        });
        return oldTax != 0 && newTax != 0 && taxId == oldTax ? newTax : taxId;
    });
}

int32_t DocDefaults::readShortcutDefaults(QELDataGlobals& session, const FormInfo* info, int32_t shortcut)
{
    // The descriptor read them with the shortcut; without one they are read here.
    if (info)
        return info->stored().UTemplateID;
    const ds::CachePtr defaults =
        session.GetIQELObject(QStringLiteral("QELUDefault"), QString(),
                              QStringLiteral("IDQELShortcut=") + QString::number(shortcut)
                                  + QStringLiteral(" And IDQELUser=") + QString::number(session.UserID()));
    if (!defaults || defaults->RecordCount() == 0)
        return 0;
    defaults->MoveFirst();
    const int32_t templateId = defaults->Field(QStringLiteral("IDIndata")).toLongOr(0);
    const int32_t reportId = defaults->Field(QStringLiteral("IDGRReport")).toLongOr(0);
    const QString report = columnById(session, "GRReport", reportId, "Name");
    // The name proves that the report row exists. An id whose row is gone, or whose name is empty,
    // must not replace the report already set or enter the id list.
    if (!report.isEmpty()) {
        m_doc.DefaultReport = report;
        m_doc.DefaultReportID = reportId;
        appendReportId(m_doc.DefaultReportIDs, reportId);
    }
    return templateId;
}

int32_t DocDefaults::reportOption(const DataGlobalsPtr& session)
{
    try {
        const SDObjectPtr data = m_doc.DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        const QString type = cache ? cache->TypeName() : QString();
        const bool booking = type.compare(QLatin1String("BBooking"), Qt::CaseInsensitive) == 0;
        // A booking reads option BookingReport of category GDocument; another type reads GRReport
        // of the category with its own name. An empty type would give no category, so it counts as
        // no option.
        if (const auto connection = sessionConnection(session); connection && !type.isEmpty())
            return connection
                ->ReadOption(session->UserID(), booking ? QStringLiteral("GDocument") : type,
                             booking ? QStringLiteral("BookingReport") : QStringLiteral("GRReport"), Variant(0))
                .toLongOr(0);
    } catch (...) {
        qel::reportIgnoredError();   // a failure counts as none
    }
    return 0;
}

void DocDefaults::init(bool partial)
{
    const FormInfoPtr info = m_doc.FInfo();
    if (info) {
        const FormInfo::Stored& stored = info->stored();
        if (const int32_t report = info->reportInForce(); report != 0)
            m_doc.DefaultReportID = report;
        // Only the shortcut's own report limits the list of reports.
        if (info->RTReportID == 0 && stored.UReportID == 0 && stored.SReportID != 0)
            m_doc.DefaultReportIDs = QString::number(stored.SReportID);
    }
    const DataGlobalsPtr session = m_doc.GData();
    if (!session)
        return;
    const int32_t shortcut = m_doc.ShortCutID != 0 ? m_doc.ShortCutID : (info ? info->SCID() : 0);
    try {
        // With a descriptor only the template is left to find, and a partial call does not need
        // it. Without one the call runs even when partial, because it also sets the shortcut's
        // report.
        if (shortcut != 0 && (!info || !partial)) {
            const int32_t templateId = readShortcutDefaults(*session, info.get(), shortcut);
            if (!partial) {
                const QString name = columnById(*session, "GRFilter", templateId, "Name");
                if (!name.isEmpty())
                    m_doc.DefaultData = name;
            }
        }
    } catch (...) {
        qel::reportIgnoredError();
    }
    const int32_t optionReport = reportOption(session);
    appendReportId(m_doc.DefaultReportIDs, optionReport);
    // The option is the last resort: a report name or id set by an earlier step stays in force,
    // and the option then only joins the id list.
    if (m_doc.DefaultReport.isEmpty() && m_doc.DefaultReportID == 0)
        m_doc.DefaultReportID = optionReport;
}

}  // namespace qel
