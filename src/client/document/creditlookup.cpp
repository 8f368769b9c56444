/*
 * Turns a registration number, read from a record or typed by the user, into a web address and
 * hands it to the openUrl hook. view() drives the sequence: it fetches the host first, then tries
 * the record of the script owner or of the document itself, falls back to a prompt, and checks the
 * digits before the address is built. The helpers answer with an empty string when they have
 * nothing to give, and view() takes that as the sign to stop or to try the next source.
 */
#include "client/document/creditlookup.h"

#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "components/dataserver/server/connection.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace qel {

using namespace docsupport;

CreditLookup::CreditLookup(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

namespace {

// Text 1880: the message for a registration number that is not digits only.
constexpr int NotDigitsText = 1880;

bool digitsOnly(const QString& text)
{
    // The loop below would let an empty text pass, so it is refused first.
    if (text.isEmpty())
        return false;
    // Compares with the ASCII digits; QChar::isDigit would also accept the digits of other
    // scripts.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

QString companyLookupHost(const QELDocObject& doc)
{
    try {
        const DataGlobalsPtr session = doc.GData();
        // A session that is not logged on counts as having no connection, so UserID() is read only
        // after log-on.
        const auto connection = session && session->loggedOn() ? session->QELConnect() : nullptr;
        if (!connection)
            return QString();
        return connection
            ->ReadOption(session->UserID(), QStringLiteral("General"), QStringLiteral("CompanyLookupHost"),
                         Variant(QString()))
            .toText()
            .trimmed();
    } catch (const Error&) {
        // A failed read is reported and then counts as no host, which makes view() stop quietly.
        reportIgnoredError();
        return QString();
    }
}

QString creditLookupUrl(const QString& host, const QString& regNo)
{
    if (!digitsOnly(regNo) || host.isEmpty())
        return QString();
    // A bare host name ("lookup.example") is an https address.
    QUrl url(host);
    if (url.scheme().isEmpty())
        url = QUrl(QStringLiteral("https://") + host);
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
    // The last field tried may hold the error text as well; it must not reach the digit check,
    // where it would bring up the message instead of the prompt.
    return regNo == QLatin1String(SDObject::FieldError) ? QString() : regNo;
}

QString CreditLookup::askRegNo()
{
    const auto& input = documentHooks().inputBox;
    ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("RegNo"), Variant(QString()));
    params->setItem(QStringLiteral("RegNo"), QStringLiteral("NumericFormat"), Variant(true));
    if (!input || !input(params, 0, UIStrings::textOr(491, QStringLiteral("Please enter the registration number:"))))
        return QString();
    return params->text(QStringLiteral("RegNo")).trimmed();
}

bool CreditLookup::view()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.ViewCreditDefaults"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Without a page to open nothing is asked.
        const QString host = companyLookupHost(m_doc);
        if (host.isEmpty())
            return;
        const DocObjectPtr script = m_doc.ScriptOB();
        const DocObjectPtr owner = script ? script : std::static_pointer_cast<QELDocObject>(m_doc.shared_from_this());
        const SDObjectPtr record = owner->DataOB();
        QString regNo;
        if (record)
            p.step([&] { regNo = recordRegNo(record); });
        // Trimmed before the test, so that a field holding only blanks leads to the prompt.
        regNo = regNo.trimmed();
        if (regNo.isEmpty())
            regNo = askRegNo();
        if (regNo.isEmpty())
            return;
        // creditLookupUrl() refuses such a number too, but silently; the check here lets the user
        // know why no page opens.
        if (!digitsOnly(regNo)) {
            docMsgBox(UIStrings::textOr(NotDigitsText, QStringLiteral("The registration number may hold digits only.")),
                      msgstyle::OKOnly | msgstyle::Exclamation);
            return;
        }
        const QString url = creditLookupUrl(host, regNo);
        if (!url.isEmpty() && documentHooks().openUrl)
            documentHooks().openUrl(url);
    });
    return true;
}

}  // namespace qel
