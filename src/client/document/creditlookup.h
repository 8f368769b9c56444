// The company look-up of a document object (ViewCreditDefaults): the
// registration number of the partner of the script owner's record, asked of
// the user when there is none, opened on the company look-up page.
#pragma once

#include "client/data/sdobject.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

namespace qel {

class QELDocObject;

// The look-up page of the registration number on the host ("https://..." or
// "http://..."); "" for an empty number, no host or another scheme.
QString creditLookupUrl(const QString& host, const QString& regNo);

class CreditLookup {
public:
    explicit CreditLookup(QELDocObject& doc);

    // Opens the page; always True.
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
