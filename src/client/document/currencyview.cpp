/*
 * Composes the window caption from the form's own caption, the document currency with its rate and
 * the currency view, and ties a lock bit to the view's mode. setMode() and setCurrencyData() store
 * their values first and then call setCaption(), which reads them back from m_doc and m_mode. The
 * text starts from the form's caption each time, so a part that no longer applies drops out
 * without being cut away.
 */
#include "client/document/currencyview.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/dataserver/server/server.h"
#include "shared/regional.h"
#include "shared/uistrings.h"

#include <cmath>

namespace qel {

namespace {
constexpr int kFixedRateText = 653;   // "Fixed", as the currency rate dialog says
}

QString formatCurrencyRate(double rate)
{
    // No rate of its own: the document follows the fixed rate.
    if (rate == 0)
        return UIStrings::textOr(kFixedRateText, QStringLiteral("Fixed"));
    return regional::rateText(rate);
}

CurrencyView::CurrencyView(QELDocObject& doc) : m_doc(doc)
{
    m_bug.Register(doc);
}

QString CurrencyView::documentCurrencyText()
{
    const DataGlobalsPtr session = m_doc.GData();
    const auto connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return QString();
    const int32_t base =
        connection->ReadOption(0, QStringLiteral("GRCurrency"), QStringLiteral("BaseCurrency"), Variant(0)).toLongOr(0);
    // Without a base currency there is nothing to compare with, so the text is left out just as
    // for a document in the base currency.
    if (base == 0 || base == m_doc.Doc_CurID)
        return QString();
    const ds::CachePtr row = ds::cacheOf(Variant(session->Server()->OpenRecords(
        QStringLiteral("GRCurrency"), QString(), QStringLiteral("ID=") + QString::number(m_doc.Doc_CurID),
        QStringLiteral("Code"), 1)));
    if (!row || row->RecordCount() == 0)
        return QString();
    row->MoveFirst();
    // The leading blank separates it from the form's caption: code EUR with rate 0 gives " [EUR
    // Fixed]" when the English text is used.
    return QStringLiteral(" [") + row->Field(QStringLiteral("Code")).toText() + QLatin1Char(' ')
           + formatCurrencyRate(m_doc.Doc_CurRate) + QLatin1Char(']');
}

// A mode of BASE or REF, in upper or lower case, goes before the report's text; another mode on a
// document that is no report adds nothing. The "&" is taken out because it marks an access key in
// menu texts and would be out of place in a caption.
QString CurrencyView::viewText()
{
    // The own mode, not the inherited one.
    if (m_mode.compare(QLatin1String("BASE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" (") + UIStrings::textOr(258, QStringLiteral("Base Currency")).remove(QLatin1Char('&')) + QLatin1Char(')');
    if (m_mode.compare(QLatin1String("REF"), Qt::CaseInsensitive) == 0)
        return QStringLiteral(" (") + UIStrings::textOr(259, QStringLiteral("Reference Currency")).remove(QLatin1Char('&')) + QLatin1Char(')');
    if (m_doc.isReport())
        return QStringLiteral(" (") + UIStrings::textOr(257, QStringLiteral("Original Currency")).remove(QLatin1Char('&')) + QLatin1Char(')');
    return QString();
}

QString CurrencyView::setCaption()
{
    Proc p(m_bug, QStringLiteral("QELDocObject.SetCaption"));
    p.setErrorAction(action::GoOn);
    return p.run(QString(), [&]() -> QString {
        QString caption;
        p.step([&] {
            if (FormInfoPtr f = m_doc.FInfo())
                caption = f->Caption();
        });
        // Without a form caption the window keeps the title it has.
        if (caption.isEmpty())
            return caption;
        if (m_doc.isDocFunc && m_doc.Doc_CurID != 0)
            p.step([&] { caption += documentCurrencyText(); });
        // The view comes last, as in "Invoice [EUR Fixed] (Reference Currency)".
        caption += viewText();
        if (DocWindow* w = m_doc.OBForm())
            p.step([&] { w->setCaption(caption); });
        return caption;
    });
}

void CurrencyView::setCurrencyData(int32_t currencyId, double rate)
{
    m_doc.Doc_CurID = currencyId;
    m_doc.Doc_CurRate = rate;
    setCaption();
}

void CurrencyView::setMode(const QString& mode)
{
    Proc p(m_bug, QStringLiteral("QELDocObject.CurrencyMode"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // Stored before setCaption() runs, since viewText() reads m_mode.
        m_mode = mode;
        m_doc.setLockState(doc::lock::OtherCurrency, !mode.isEmpty() && !m_doc.isReport());
        p.step([&] { setCaption(); });
    });
}

}  // namespace qel
