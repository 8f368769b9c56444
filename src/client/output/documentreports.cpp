/*
 * Keeps one report list for a document, or for a session and a type alone, and answers report
 * requests from it. Session and document are held weakly, so a request that needs one locks it
 * first and gives up when it is gone. Printing, changing and modifying are handed on to their own
 * functions, while the PDF export is carried out here: path check, selection formula, choice of
 * report, parameters, then the save. Reports stay in the list under their ID and serve later
 * requests until they are removed or the list is cleared.
 */
#include "client/output/documentreports.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/output/changereport.h"
#include "client/output/modifyreport.h"
#include "client/output/dataprint.h"
#include "client/output/reportid.h"
#include "client/output/reportvariables.h"
#include "client/output/reportmanager.h"
#include "components/basic/classes.h"
#include "shared/uistrings.h"
#include "client/data/madefiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

namespace qel::output {

std::shared_ptr<QELReports> newReportsOf(QELDataGlobals& session, const QString& type)
{
    auto list = std::make_shared<QELReports>();
    list->setManager(std::dynamic_pointer_cast<QELCRyManager>(session.CRPE()));
    list->QELType = type;
    // The type's name in the user's language (the preview's caption).
    list->QELTypeLocalized = list->localizedType();
    return list;
}

bool exportPathAllowed(const QString& fileName)
{
    const QFileInfo file(fileName);
    // The link test looks at the file itself: a link a.pdf inside the documents folder could lead
    // outside it, which resolving the folder alone would not show.
    if (!file.isAbsolute() || file.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0 ||
        file.isDir() || file.isSymLink())
        return false;
    // The folder as the file system resolves it (links and ".." followed).
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // canonicalFilePath() is empty for a folder that does not exist, so a missing target folder is
    // refused, not created.
    if (folder.isEmpty())
        return false;
    for (const QString& root : {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::tempPath()}) {
        const QString base = QFileInfo(root).canonicalFilePath();
        // The added slash keeps neighbours apart: with base D:/docs, D:/docs/x passes and D:/docs2
        // does not.
        if (!base.isEmpty() && (folder == base || folder.startsWith(base + QLatin1Char('/'))))
            return true;
    }
    return false;
}

DocumentReportList::DocumentReportList(QELDocObject& doc)
    : DocumentReportList(doc.GData(), doc.DataOB() ? doc.DataOB()->OType() : QString())
{
    // The document must already be owned by a shared_ptr: during its own construction
    // weak_from_this() is empty, and the list would stay without a document.
    m_doc = std::dynamic_pointer_cast<QELDocObject>(doc.weak_from_this().lock());
}

DocumentReportList::DocumentReportList(const DataGlobalsPtr& session, const QString& type)
{
    m_session = session;
    // Both branches make a list, so m_list is never null and the methods use it unchecked.
    m_list = session ? newReportsOf(*session, type) : std::make_shared<QELReports>();
    if (!session)
        m_list->QELType = type;
}

void DocumentReportList::Clear()
{
    m_list->Clear();
}

bool DocumentReportList::DataPrint(const ReportPrintRequest& request)
{
    const std::shared_ptr<QELDocObject> doc = m_doc.lock();
    return doc && dataPrint(*doc, *m_list, request);
}

Variant DocumentReportList::ExportReport(int32_t reportId, const Variant& selection, const QString& fileName,
                                         const ObjectPtr& parameters)
{
    const std::shared_ptr<QELDataGlobals> session = m_session.lock();
    if (!session || !exportPathAllowed(fileName))
        return Variant(false);
    const QString type = m_list->QELType;
    QString formula;
    // For type T the number 12 gives "{T.ID}=12"; a text is the formula itself. Null, Empty and
    // objects leave the formula empty, and no report is run.
    if (selection.isNumericKind())
        formula = QStringLiteral("{%1.ID}=%2").arg(type).arg(selection.toLongOr(0));
    else if (!selection.isNull() && !selection.isEmpty() && !selection.isObject())
        formula = selection.toText().trimmed();
    if (formula.isEmpty())
        return Variant();
    const std::shared_ptr<QELDocObject> doc = m_doc.lock();
    const QString paymentKind = doc && reportId == 0 ? paymentKindOf(*doc, type) : QString();
    const ReportIdAnswer chosen = reportIdFor(*session, {type, reportId, 0, QString(), 0, paymentKind});
    if (chosen.id == 0)
        return Variant(false);
    // Searched by the chosen ID, not by the one asked for, which may be 0.
    ReportPtr report = m_list->Exists(chosen.id) ? m_list->Item(chosen.id) : m_list->Add(chosen.id);
    if (!report)
        return Variant(false);
    // A script's keyed collection gives the parameters by their keys; the
    // report variables join them.
    ReportParameterList values = keyedValues(parameters);
    AddReportVariables(doc ? reportVariableSourceOf(*doc) : ReportVariableSource{session, 0, QString()}, values);
    report->setReportParameters(values);
    // A report reused from the list may still carry the row IDs of an earlier print; without them
    // the formula alone picks the records.
    report->setSelectionIds(std::nullopt);
    report->setSelection(formula);
    report->PrepareLog({}, QString());
    report->SaveAsPDF(fileName, false);
    // The failed report leaves the list, so that the next request for this ID adds a fresh one.
    if (report->ErrorOccured) {
        report->ErrorOccured = false;
        m_list->Remove(chosen.id);
        return Variant(false);
    }
    // The script's own export: its mail may attach it.
    MadeFiles::ofThisLogon().note(fileName);
    return Variant(true);
}

void DocumentReportList::RemoveReport(int32_t reportId)
{
    if (m_list->Exists(reportId))
        m_list->Remove(reportId);
}

void DocumentReportList::ChangeReport()
{
    if (const std::shared_ptr<QELDocObject> doc = m_doc.lock())
        changeReport(*doc);
}

void DocumentReportList::ModifyReport()
{
    if (const std::shared_ptr<QELDocObject> doc = m_doc.lock())
        modifyReport(*doc);
}

QString DocumentReportList::ImportParameters()
{
    const std::shared_ptr<QELDocObject> doc = m_doc.lock();
    return doc ? importParameters(*doc) : QString();
}

}  // namespace qel::output
