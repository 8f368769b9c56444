// The information views of the data windows: the second forms that show what
// belongs to the record in front of the user (its change log, payments,
// related documents, an article's last purchases, open orders and
// information, a document's booking), the partner's company look-up and
// the tool-tip switch. Each view opens a form whose name the user's setting
// gives (section, key, default form); the conditions they open it with hold
// the record's values as quoted literals and integers only.
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/docobject.h"

#include <QtCore/QString>

namespace qel::wincmd {

// The user's setting that names a view's form, and the form without one.
struct ViewForm {
    const char* section;
    const char* key;
    const char* defaultForm;
};

namespace viewform {
inline constexpr ViewForm Log{"GlobalForms", "Log", "QELLog"};
inline constexpr ViewForm Payments{"GDOCUMENT", "PaymentsForm", "QELDokMaksed"};
inline constexpr ViewForm RelatedDocuments{"GDocument", "RelDocsForm", "QELSeotudDok"};
inline constexpr ViewForm ContractInvoices{"Services", "RelInvoiceForm", "QELMyykArve"};
inline constexpr ViewForm LastPurchases{"GRArticle", "LastPurchaseForm", "QELViimasedOstud"};
inline constexpr ViewForm OrderedArticles{"GRArticle", "OrderedArticlesForm", "QELTellitudKaup"};
inline constexpr ViewForm ArticleInfo{"GRArticle", "ArticleInfoForm", "QELKaubaInfo"};
inline constexpr ViewForm Booking{"GDocument", "BookingInfoForm", "QELLausend"};
inline constexpr ViewForm BookingErrors{"GDocument", "BookingErrorsForm", "QELLausendiVahe"};
}  // namespace viewform

// The form a view opens: the logged-on user's setting, else the default.
QString viewFormName(const DataGlobalsPtr& session, const ViewForm& form);
// Whether the session's database has a form of that index (QELForms.QELIndex).
bool formExists(const DataGlobalsPtr& session, int16_t serverId, const QString& formIndex);

// Notes on the document object which views have a form to open (the
// booking views are offered only where one of their forms exists).
void noteViewForms(QELDocObject& doc);

// A record's ID as the integer a condition takes: 0 when it is empty or no number.
int32_t recordId(const Variant& id);

// The change log's condition for a record: its ID and type, or for a
// document its DocName and RefType (each once; the type when both are empty), and
// the transactions: RECID=15 AND (QELTYPE='SDInvoice' OR QELTYPE='TRANSACTION').
QString changeLogFilter(const QString& objectType, bool document, const QString& docName, const QString& refType,
                        const Variant& id);

// The records of the types whose payments the payments view shows.
bool hasPayments(const QString& objectType);

// The article a record names: its own ID in the articles register, else its
// IDGRArticle; 0 when none.
int32_t articleOf(const SDObjectPtr& record);

}  // namespace qel::wincmd
