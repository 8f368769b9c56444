// The company look-up of a document object (ViewCreditDefaults): the
// registration number of the partner of the script owner's record, asked of
// the user when there is none, opened on the company look-up page of the
// host the option General/CompanyLookupHost names (without one the look-up
// is not offered and nothing is asked).
#pragma once

#include "client/data/sdobject.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

namespace qel {

class QELDocObject;

// The look-up page of the registration number on the host ("https://...",
// "http://..." or a bare host name, taken as https), the number
// percent-encoded; "" for a number that is not digits only, no host or
// another scheme.
QString creditLookupUrl(const QString& host, const QString& regNo);
// The host of the look-up page: the option General/CompanyLookupHost of the
// document's session (the user's own, else the database's); "" without one.
QString companyLookupHost(const QELDocObject& doc);

class CreditLookup {
public:
    explicit CreditLookup(QELDocObject& doc);

    // Opens the page; always True. A number that is not digits only is
    // refused with a message.
    bool view();

private:
    // The company's own number, else the linked company's or partner's; "" when none can be read.
    static QString recordRegNo(const SDObjectPtr& record);
    // The number the user types; "" when cancelled.
    static QString askRegNo();

    QELDocObject& m_doc;
    QELBug m_bug;
};

}  // namespace qel
