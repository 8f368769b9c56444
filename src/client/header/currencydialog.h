// The exchange rates of a document in a foreign currency.
//
// A document's head record carries its currency (IDGRCurrency), the rate of
// that currency in the base currency (ExchangeRate) and, where the database
// has a reference currency, the reference currency's rate in the base
// currency (ExchangeRateRef). The check fills missing rates from the
// currency register (the daily rate of the deal date, or the fixed rate of a
// currency without deviation threshold) and asks the user only when a rate is
// still missing; the dialog shows and edits the rates: a direct rate, or for
// a currency quoted through the reference currency (triangulation) the rate
// against the reference currency, from which the direct rate follows.
//
// The rules (what the register gives, the proposals, the information line,
// when OK is allowed) are pure functions over CurrencyRates, so they are
// tested without the dialog.
#pragma once

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "shared/qelbug.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QSpacerItem;
class QLineEdit;
class QPushButton;

namespace qel::header {

// One row of the rate query: a currency of the register with its daily rate
// on the deal date (0 when the day has none).
struct CurrencyRateRow {
    int32_t id = 0;
    QString code;
    bool isTriangulation = false;
    double divThreshold = 0;   // allowed deviation from the fixed rate, percent; 0: fixed rate
    double fixedRate = 0;
    double rate = 0;
};

// What the check and the dialog know of a document's rates.
struct CurrencyRates {
    int32_t docCurrencyID = 0;
    int32_t baseCurrencyID = 0;
    int32_t refCurrencyID = 0;
    bool useRefRate = false;   // a base and a reference currency are both set
    QDate dealDate;
    bool rateMissing = false;
    bool refRateMissing = false;
    QString docCode, baseCode, refCode;
    bool isTriangulation = false;
    double divThreshold = 0, refDivThreshold = 0;
    bool noDivThreshold = false, refNoDivThreshold = false;
    double fixedRate = 0, refFixedRate = 0;
    bool noDailyRate = false;
    double initialRate = 0;   // the daily rate, the fixed rate when the day has none
    double directRate = 0;    // rate of the document currency in base currency
    double triRate = 0;       // rate of the document currency against the reference currency
    double refBaseRate = 0;   // rate of the reference currency in base currency
};

// The day a document's rates belong to: its deal date; an invalid date when
// the record has none (the check then leaves the document alone).
QDate dealDateOf(const ds::CachePtr& record);

// The query of the listed currencies with their daily rates on the date: every
// currency once, its rate 0 when the day has none.
QString currencyRatesSql(int32_t docCurrency, int32_t baseCurrency, int32_t refCurrency, const QDate& date);

// Takes the register's rows into the state. check: fill missing rates (the
// record's rate and refRate, in-out) from the register and propose the fixed
// rates where none is found; otherwise the record's rates are shown as they
// stand.
void takeRateRows(CurrencyRates& s, const std::vector<CurrencyRateRow>& rows, double& rate, double& refRate,
                  bool check);

// A typed rate with "." or "," as decimal separator; 0 when it is no number.
double parseRate(const QString& text);
// May a typed rate be taken: within the deviation threshold of the fixed
// rate, or any positive rate when there is no fixed rate to compare with.
bool rateAllowed(double typed, double fixedRate, double threshold, bool anyPositive);

// The information line under the rate, and the text of the button that puts
// the initial or daily rate in (empty: no button).
struct RateInfo {
    QString line;
    QString other;          // "Triangulated" in that layout
    QString dailyButton;
};
RateInfo rateInfo(const CurrencyRates& s, bool locked);

class CurrencyDialog : public QDialog {
    Q_OBJECT
public:
    explicit CurrencyDialog(QWidget* parent = nullptr);
    ~CurrencyDialog() override;

    bool Locked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }
    bool Changed() const { return m_changed; }
    bool Canceled() const { return m_canceled; }
    void setCanceled(bool on) { m_canceled = on; }
    // The session: reads the base and reference currencies (database options).
    void setGData(const DataGlobalsPtr& session);
    // The head record's data object: reads the document currency.
    void setDataOB(const SDObjectPtr& data);
    void ReLoad() {}

    // Fills missing rates of the record; asks only when the register gives
    // none. False when the document has no base currency or deal date, or the
    // rates cannot be read.
    bool CheckCurrency();
    // Shows the rates and writes edited ones (Changed says whether any did).
    bool ShowCurrency();

    const CurrencyRates& rates() const { return m_s; }
    QLineEdit* rateBox() const { return m_txtRate; }
    QLineEdit* refRateBox() const { return m_txtRateRef; }
    QLineEdit* refBaseBox() const { return m_txtRateRefBase; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* dailyButton() const { return m_daily; }
    QLabel* infoLabel() const { return m_info; }

    // Runs the dialog modally; true after OK. Tests answer it instead.
    std::function<bool(CurrencyDialog&)> runModal;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Room at the dialog's font: the rate boxes for a rate of ten digits, the
    // dialog for its whole title.
    void fitToTexts();
    // Starts a check: the document's currency and deal date, and the rates the record has.
    bool prepare(double& rate, double& refRate);
    // Runs work on the record with the rates prepare() found: true at once for
    // a document in the base currency, false when a step fails.
    bool withRates(const std::function<bool(const ds::CachePtr& cache, double& rate, double& refRate)>& work);
    // The rate as the dialog shows it (the reference one's under triangulation).
    double shownRate() const;
    bool loadRates(std::vector<CurrencyRateRow>& rows);
    void fill();
    bool showModal();
    void rateEdited();
    void refRateEdited();
    void refBaseEdited();
    void useDaily();
    void savePlace();

    QELBug m_bug;
    DataGlobalsPtr m_session;
    SDObjectPtr m_data;
    CurrencyRates m_s;
    bool m_locked = false;
    bool m_canceled = true;
    bool m_changed = false;
    bool m_inChange = false;

    QGroupBox* m_frRate = nullptr;
    QGroupBox* m_frRateRef = nullptr;
    QLineEdit* m_txtRate = nullptr;
    QLineEdit* m_txtRateRef = nullptr;
    QLineEdit* m_txtRateRefBase = nullptr;
    QLabel* m_lblBase = nullptr;
    QLabel* m_lblCurr = nullptr;
    QLabel* m_info = nullptr;
    QLabel* m_infoInFrame = nullptr;
    QLabel* m_other = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_daily = nullptr;
    QSpacerItem* m_titleRoom = nullptr;
};

}  // namespace qel::header
