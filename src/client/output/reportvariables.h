// The report variables: the named values every report of a document gets
// with its parameters before it is printed, previewed, mailed or exported,
// so that a report can show the database, the user, the currency mode and
// the owner company without reading them itself.
//
//   "DataBaseID"        text  option DataBase/BaseID (user 0) of the data's
//                             server, else the session's display name
//   "QEL_UserID"        Long  the logged-on user (left out without a session)
//   "QEL_UserName"      text  the logged-on user's name
//   "QEL_Currency"      text  the document's currency mode, "DOC" when it has
//                             none; always replaced
//   "QEL_OwnerID"       Long  option Owner/GRCompany (user 0, default 0)
//   "QEL_OwnerName", "QEL_OwnerRegNo", "QEL_OwnerTaxCode" (the VAT number),
//   "QEL_OwnerAddress"  text  of the owner company (the owner ID already in
//                             the list, else the option's), read under the
//                             user's rights
//   "QEL_RefCurrency"   text  the code of the currency of option
//                             GRCurrency/RefCurrency; "" for none
//
// A key already in the list keeps its value (a script or a caller put it
// there), except "QEL_Currency". Keys are compared without regard to case.
// A value that cannot be read is left out and the next one is tried.
#pragma once

#include "client/data/dataglobals.h"
#include "platform/object.h"
#include "platform/variant.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <memory>

namespace qel {
class QELDocObject;
namespace basic {
class Collection;
}
}  // namespace qel

namespace qel::output {

// The report's parameters by name, in the order they were added (the form
// QELReport::setReportParameters takes).
using ReportParameterList = QList<QPair<QString, Variant>>;

// Where the variables come from.
struct ReportVariableSource {
    std::shared_ptr<QELDataGlobals> session;   // none: the session's values are left out
    int16_t serverID = 0;                      // the data object's server (DataBaseID)
    QString currencyMode;                      // the document's currency mode
};

// The source of a document: its session, its server and currency mode.
ReportVariableSource reportVariableSourceOf(QELDocObject& doc);

// Adds the variables to the list (see above).
void AddReportVariables(const ReportVariableSource& source, ReportParameterList& parameters);
// The same on a script's keyed collection (keys case-folded); nothing for null.
void AddReportVariables(const ReportVariableSource& source, basic::Collection* parameters);

// The keyed items of a script's collection or a sorted collection (items
// without a key left out); nothing for anything else.
ReportParameterList keyedValues(const ObjectPtr& collection);

}  // namespace qel::output
