#include "client/document/creditlookup.h"

#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "shared/uistrings.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace qel {

using namespace docsupport;

CreditLookup::CreditLookup(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

QString creditLookupUrl(const QString& host, const QString& regNo)
{
    if (regNo.isEmpty() || host.isEmpty())
        return QString();
    QUrl url(host);
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return QString();
    url.setPath(QStringLiteral("/jakjs.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("eregnr"), regNo);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString CreditLookup::recordRegNo(const SDObjectPtr& record)
{
    QString regNo;
    if (sameName(cacheType(record), "GRCompany")) {
        regNo = record->Field(QStringLiteral("RegNo")).toText();
    } else {
        regNo = record->Field(QStringLiteral("GRCompany.RegNo")).toText();
        if (regNo.isEmpty() || regNo == QLatin1String(SDObject::FieldError))
            regNo = record->Field(QStringLiteral("Partner.RegNo")).toText();
    }
    return regNo == QLatin1String(SDObject::FieldError) ? QString() : regNo;
}

QString CreditLookup::askRegNo()
{
    const auto& input = documentHooks().inputBox;
    ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("RegNo"), Variant(QString()));
    params->setItem(QStringLiteral("RegNo"), QStringLiteral("NumericFormat"), Variant(true));
    if (!input || !input(params, 0, UIStrings::textOr(491, QStringLiteral("Please enter regno:"))))
        return QString();
    return params->text(QStringLiteral("RegNo")).trimmed();
}

bool CreditLookup::view()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ViewCreditDefaults"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const DocObjectPtr script = m_doc.ScriptOB();
        const DocObjectPtr owner = script ? script : std::static_pointer_cast<QELDocObject>(m_doc.shared_from_this());
        const SDObjectPtr record = owner->DataOB();
        QString regNo;
        if (record)
            p.step([&] { regNo = recordRegNo(record); });
        regNo = regNo.trimmed();
        if (regNo.isEmpty())
            regNo = askRegNo();
        const QString url = creditLookupUrl(documentHooks().companyLookupHost, regNo);
        if (!url.isEmpty() && documentHooks().openUrl)
            documentHooks().openUrl(url);
    });
    return true;
}

}  // namespace qel
