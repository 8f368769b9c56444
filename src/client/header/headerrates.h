// ExchangeRates: the header's exchange rates of a document in a foreign
// currency. It fills missing rates from the currency register, shows the
// rates dialog, gives a new document by old its rates, and after a change of
// the currency or the deal date keeps the old currency and rates to put back
// when the new ones fail the check.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace qel {

class QELBug;
class QELHeader;

namespace header {

class CurrencyDialog;
class HeaderScripting;

class ExchangeRates {
public:
    // What the rates ask of the header beyond its face and its scripting
    // (headersides.cpp answers).
    class Header {
    public:
        virtual ~Header() = default;
        virtual QELBug& bug() = 0;
        // Posts the header's deferred rate check (recheck runs it).
        virtual void postRecheck() = 0;
    };

    ExchangeRates(QELHeader& header, HeaderScripting& scripting, std::unique_ptr<Header> side);
    ~ExchangeRates();

    // Fills missing rates (asks when none is found); keepRates false takes
    // the rates for the current deal date afresh. Runs "Doc_ChangeCurRate".
    bool validate(bool keepRates);
    // A new document by old has just been copied (its rates are not): the
    // rates of its deal date are taken from the register at once, as a
    // save's check takes them; a copy without a deal date keeps the old
    // document's rates (`old` reads a field of the old document).
    void takeForCopy(const std::function<Variant(const QString&)>& old);
    // Shows and edits the document's rates.
    bool show();
    // The rates dialog, made on first use and kept (a child of the header).
    CurrencyDialog* dialog();
    // A value is about to change the currency (currencyChanged) or the deal
    // date: the current currency and rates are kept to put back.
    void backup(bool currencyChanged);
    // The posted check after such a change (the first arrival posts it again
    // so that the cell's pending events finish first).
    void recheck();

private:
    QELHeader& m_h;
    HeaderScripting& m_scripting;
    std::unique_ptr<Header> m_side;
    CurrencyDialog* m_dialog = nullptr;
    int32_t m_oldCurrencyID = 0;
    double m_oldExchangeRate = 0;
    double m_oldExchangeRateRef = 0;
    bool m_currencyChanged = false;
    bool m_rateCheckRepost = false;
};

}  // namespace header
}  // namespace qel
