// The document currency and the currency view of a document object: the
// view's mode ("", "REF" or "BASE"; lock bit 16 while another currency is
// shown), the document's currency and rate, and the window caption that
// shows both.
#pragma once

#include "shared/qelbug.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel {

class QELDocObject;

// A currency rate as the window caption shows it: "Fixed" (in the user's
// language) for 0, else as every window shows a rate (regional::rateText).
QString formatCurrencyRate(double rate);

class CurrencyView {
public:
    explicit CurrencyView(QELDocObject& doc);

    // The own mode (the document object inherits one while it is empty).
    const QString& mode() const { return m_mode; }
    // Sets the mode, lock bit 16 (not on a report form) and the caption.
    void setMode(const QString& mode);
    // The form's caption with the document currency and the currency view,
    // shown on the window; "" without a caption.
    QString setCaption();
    // Stores the document's currency and rate (Doc_CurID, Doc_CurRate) and sets the caption.
    void setCurrencyData(int32_t currencyId, double rate);

private:
    // " [code rate]" of the document currency when it is not the base currency.
    QString documentCurrencyText();
    // " (view)" of the own mode, or the original currency of a report.
    QString viewText();

    QELDocObject& m_doc;
    QELBug m_bug;
    QString m_mode;
};

}  // namespace qel
