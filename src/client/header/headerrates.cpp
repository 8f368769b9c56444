#include "client/header/headerrates.h"

#include "client/header/headercontext.h"
#include "client/header/headerediting.h"
#include "client/header/headerlayout.h"
#include "client/header/headernavigation.h"
#include "client/header/headerscripting.h"

#include "client/document/docobject.h"
#include "client/header/currencydialog.h"
#include "client/header/headerconst.h"
#include "client/header/qelheader.h"
#include "platform/error.h"

namespace qel::header {

namespace {
const QString hdCurrencyField = QStringLiteral("IDGRCurrency");
const QString hdRateField = QStringLiteral("ExchangeRate");
const QString hdRefRateField = QStringLiteral("ExchangeRateRef");
const QString hdChangeRateHandler = QStringLiteral("Doc_ChangeCurRate");

double hdRateOf(const ds::CachePtr& cache, const QString& field)
{
    if (cache->fieldIndex(field) < 0)
        return 0;
    const Variant v = cache->Field(field);
    return v.isNull() || v.isEmpty() ? 0.0 : v.toDouble();
}

bool onRecord(const ds::CachePtr& cache)
{
    return cache && !cache->isBOF() && !cache->isEOF();
}

void clearRates(const ds::CachePtr& cache)
{
    cache->setField(hdRateField, Variant(0.0));
    if (cache->fieldIndex(hdRefRateField) >= 0)
        cache->setField(hdRefRateField, Variant(0.0));
}
}  // namespace


ExchangeRates::ExchangeRates(HeaderContext& context) : m_c(context), m_h(context.face) {}

CurrencyDialog* ExchangeRates::dialog()
{
    if (!m_dialog)
        m_dialog = new CurrencyDialog(&m_h);
    return m_dialog;
}

bool ExchangeRates::validate(bool keepRates)
{
    Proc p(m_c.bug, QStringLiteral("QELHeader.ValidateCurrency"));
    return p.run(false, [&] {
        CurrencyDialog* d = dialog();
        d->setGData(m_c.doc->GData());
        d->setDataOB(m_c.head);
        const ds::CachePtr cache = m_c.headCache();
        if (!keepRates && onRecord(cache))
            clearRates(cache);
        d->setLocked(m_c.doc->Locked());
        d->setCanceled(false);
        const bool result = d->CheckCurrency();
        m_c.scripting->run(hdChangeRateHandler, nullptr);
        return result;
    });
}

void ExchangeRates::takeForCopy(const std::function<Variant(const QString&)>& old)
{
    const ds::CachePtr cache = m_c.headCache();
    if (!onRecord(cache))
        return;
    if (dealDateOf(cache).isValid()) {
        validate(true);
        return;
    }
    for (const QString& field : {hdRateField, hdRefRateField}) {
        const Variant value = old ? old(field) : Variant();
        if (cache->fieldIndex(field) < 0 || value.isNull() || value.isEmpty())
            continue;
        try {
            cache->setField(field, value);
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
}

bool ExchangeRates::show()
{
    Proc p(m_c.bug, QStringLiteral("QELHeader.ShowCurrency"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        CurrencyDialog* d = dialog();
        d->setGData(m_c.doc->GData());
        d->setDataOB(m_c.head);
        d->setLocked(m_c.doc->LockedByNoAutoEdit());
        if (!d->ShowCurrency())
            return false;
        if (d->Changed()) {
            m_h.RefreshData(hdRateField);
            Q_EMIT m_h.DataChanged();
            p.RaiseShutdownError();
            m_c.doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
            m_c.scripting->run(hdChangeRateHandler, nullptr);
        }
        return true;
    });
}

void ExchangeRates::backup(bool currencyChanged)
{
    if (currencyChanged)
        m_currencyChanged = true;
    const ds::CachePtr cache = m_c.headCache();
    if (!onRecord(cache))
        return;
    m_oldCurrencyID = cache->Field(hdCurrencyField).toLongOr(0);
    m_oldExchangeRate = hdRateOf(cache, hdRateField);
    m_oldExchangeRateRef = hdRateOf(cache, hdRefRateField);
}

void ExchangeRates::recheck()
{
    // The first arrival lets pending events (the cell's after-update) finish.
    if (!m_rateCheckRepost) {
        m_rateCheckRepost = true;
        m_c.post(msg::CurrencyCheck);
        return;
    }
    const ds::CachePtr cache = m_c.headCache();
    if (m_currencyChanged) {
        // A newly chosen currency is tested when the document is saved; the
        // old currency's rates do not apply to it meanwhile.
        m_currencyChanged = false;
        if (onRecord(cache))
            clearRates(cache);
        m_h.RefreshData(hdRateField);
        return;
    }
    m_rateCheckRepost = false;
    if (!validate(false) && onRecord(cache)) {
        try {
            cache->setField(hdCurrencyField, Variant(m_oldCurrencyID));
            cache->setField(hdRateField, Variant(m_oldExchangeRate));
            if (cache->fieldIndex(hdRefRateField) >= 0)
                cache->setField(hdRefRateField, Variant(m_oldExchangeRateRef));
        } catch (const Error&) {
            reportIgnoredError();
        }
        m_h.RefreshData(QStringLiteral("GRCurrency."));
    }
    m_h.RefreshData(hdRateField);
}

}  // namespace qel::header
