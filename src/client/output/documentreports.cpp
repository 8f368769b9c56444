#include "client/output/documentreports.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/output/reportmanager.h"

namespace qel::output {

std::shared_ptr<QELReports> newReportsOf(QELDataGlobals& session, const QString& type)
{
    auto list = std::make_shared<QELReports>();
    list->setManager(std::dynamic_pointer_cast<QELCRyManager>(session.CRPE()));
    list->QELType = type;
    list->QELTypeLocalized = type;
    return list;
}

DocumentReportList::DocumentReportList(QELDocObject& doc)
{
    const DataGlobalsPtr session = doc.GData();
    const QString type = doc.DataOB() ? doc.DataOB()->OType() : QString();
    m_list = session ? newReportsOf(*session, type) : std::make_shared<QELReports>();
    if (!session)
        m_list->QELType = type;
}

void DocumentReportList::Clear()
{
    m_list->Clear();
}

}  // namespace qel::output
