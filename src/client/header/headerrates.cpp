/*
 * Keeps the exchange rates of the head record in step with its currency and deal date. Checking
 * and editing share one dialog object, which is given the document's global data and head record
 * anew before each use. For a change, backup must run before the new value is written; the posted
 * recheck then either clears the rates or tests them and puts the kept values back on failure. The
 * rates live in the record's cache, and only the values to put back and two flags are held here.
 */
#include "client/header/headerrates.h"

#include "client/document/docobject.h"
#include "client/document/docsupport.h"
#include "client/header/currencydialog.h"
#include "client/header/headerconst.h"
#include "client/header/headerscripting.h"
#include "client/header/qelheader.h"
#include "platform/error.h"

namespace qel::header {

namespace {
const QString hdCurrencyField = QStringLiteral("IDGRCurrency");
const QString hdRateField = QStringLiteral("ExchangeRate");
const QString hdRefRateField = QStringLiteral("ExchangeRateRef");
const QString hdChangeRateHandler = QStringLiteral("Doc_ChangeCurRate");

// Needs a cache; a missing field, null and empty all read as 0.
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

// The caller must have tested onRecord. The reference rate is optional in the record, the rate
// itself is not.
void clearRates(const ds::CachePtr& cache)
{
    cache->setField(hdRateField, Variant(0.0));
    if (cache->fieldIndex(hdRefRateField) >= 0)
        cache->setField(hdRefRateField, Variant(0.0));
}
}  // namespace

ExchangeRates::ExchangeRates(QELHeader& header, HeaderScripting& scripting, std::unique_ptr<Header> side)
    : m_h(header), m_scripting(scripting), m_side(std::move(side))
{
}

ExchangeRates::~ExchangeRates() = default;

CurrencyDialog* ExchangeRates::dialog()
{
    // The header is the dialog's Qt parent and deletes it, so a plain pointer is enough.
    if (!m_dialog)
        m_dialog = new CurrencyDialog(&m_h);
    return m_dialog;
}

bool ExchangeRates::validate(bool keepRates)
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ValidateCurrency"));
    return p.run(false, [&] {
        CurrencyDialog* d = dialog();
        d->setGData(m_h.DocOB()->GData());
        d->setDataOB(m_h.headData());
        const ds::CachePtr cache = docsupport::cacheOf(m_h.headData());
        // Zeroed rates count as missing, which makes the check look them up again instead of
        // accepting the present ones.
        if (!keepRates && onRecord(cache))
            clearRates(cache);
        d->setLocked(m_h.DocOB()->Locked());
        // The dialog is reused, so a cancel from an earlier use must not carry over.
        d->setCanceled(false);
        const bool result = d->CheckCurrency();
        // The script runs whether the check passed or not, and its result does not change the
        // answer.
        m_scripting.run(hdChangeRateHandler, nullptr);
        return result;
    });
}

void ExchangeRates::takeForCopy(const std::function<Variant(const QString&)>& old)
{
    const ds::CachePtr cache = docsupport::cacheOf(m_h.headData());
    if (!onRecord(cache))
        return;
    // With a deal date the check fills the rates, and the old document's rates are not read.
    if (dealDateOf(cache).isValid()) {
        validate(true);
        return;
    }
    for (const QString& field : {hdRateField, hdRefRateField}) {
        const Variant value = old ? old(field) : Variant();
        if (cache->fieldIndex(field) < 0 || value.isNull() || value.isEmpty())
            continue;
        // Caught per field, so a refused rate does not keep the reference rate from being copied.
        try {
            cache->setField(field, value);
        } catch (const Error&) {
            reportIgnoredError();
        }
    }
}

bool ExchangeRates::show()
{
    Proc p(m_side->bug(), QStringLiteral("QELHeader.ShowCurrency"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        CurrencyDialog* d = dialog();
        d->setGData(m_h.DocOB()->GData());
        d->setDataOB(m_h.headData());
        d->setLocked(m_h.DocOB()->LockedByNoAutoEdit());
        // False means the dialog was not confirmed; a confirmed dialog without changes returns
        // true but skips the refresh, the signal and the script.
        if (!d->ShowCurrency())
            return false;
        if (d->Changed()) {
            m_h.RefreshData(hdRateField);
            Q_EMIT m_h.DataChanged();
            p.RaiseShutdownError();
            m_h.DocOB()->NotifyContainer(QStringLiteral("HeaderDataChanged"));
            m_scripting.run(hdChangeRateHandler, nullptr);
        }
        return true;
    });
}

void ExchangeRates::backup(bool currencyChanged)
{
    // Only ever set here, so a deal date change that follows a currency change does not hide it
    // from recheck.
    if (currencyChanged)
        m_currencyChanged = true;
    const ds::CachePtr cache = docsupport::cacheOf(m_h.headData());
    // Without a current record the previously kept values stay.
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
        m_side->postRecheck();
        return;
    }
    const ds::CachePtr cache = docsupport::cacheOf(m_h.headData());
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
    // validate(false) has zeroed the rates before testing, so a failure must restore the rates as
    // well as the currency. If a changed date finds no rate, a kept 1.25 is written back over the
    // 0.
    if (!validate(false) && onRecord(cache)) {
        try {
            cache->setField(hdCurrencyField, Variant(m_oldCurrencyID));
            cache->setField(hdRateField, Variant(m_oldExchangeRate));
            if (cache->fieldIndex(hdRefRateField) >= 0)
                cache->setField(hdRefRateField, Variant(m_oldExchangeRateRef));
        } catch (const Error&) {
            reportIgnoredError();
        }
        // The currency's linked fields are redrawn too, since its ID may have gone back.
        m_h.RefreshData(QStringLiteral("GRCurrency."));
    }
    m_h.RefreshData(hdRateField);
}

}  // namespace qel::header
