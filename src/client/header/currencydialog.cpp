/*
 * Finds, shows and edits the exchange rates of a document's record, for its own currency and,
 * where one is set, a reference currency. setGData and setDataOB supply the currencies first;
 * CheckCurrency and ShowCurrency then pass through withRates, which starts a fresh m_s from the
 * record before the rates of the deal date are queried. takeRateRows turns the rows into the state
 * in m_s, fill puts that state into the boxes, and the edit handlers switch OK on or off. The
 * record is written after the modal run, never while the user types. In all of this a rate of 0
 * means that there is none.
 */
#include "client/header/currencydialog.h"

#include "client/header/headerconst.h"
#include "components/dataserver/server/connection.h"
#include "shared/closekey.h"
#include "shared/datetyping.h"
#include "shared/regional.h"
#include "shared/screenplace.h"
#include "shared/selectsoon.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace qel::header {

namespace {
// The two place settings hold twips rather than pixels; the constructor divides by TwipsPerPixel
// and savePlace multiplies by it, so both must change together.
const QString ciLeftKey = QStringLiteral("CILeft");
const QString ciTopKey = QStringLiteral("CITop");
const QString ciRateField = QStringLiteral("ExchangeRate");
const QString ciRefRateField = QStringLiteral("ExchangeRateRef");
const QString ciCurrencyField = QStringLiteral("IDGRCurrency");
const QString ciDealDateField = QStringLiteral("DealDate");
const QString ciOptionCategory = QStringLiteral("GRCurrency");

// Texts of the client's text table.
constexpr int ciRateAtText = 647;
constexpr int ciRatesAtText = 648;
constexpr int ciReferenceText = 650;
constexpr int ciInitialText = 651;
constexpr int ciFixedText = 653;
constexpr int ciTriangulatedText = 655;
constexpr int ciDailyText = 656;
constexpr int ciUseDailyText = 657;
constexpr int ciUseInitialText = 658;

// The text is looked up at each call, so fill gets the language in use when the dialog opens.
QString ciText(int id) { return UIStrings::GetUIString(id); }

// The month comes first and nothing is padded: the fifth of March starts #3/5/. With the day first
// the same digits would name another day.
QString ciDateLiteral(const QDate& d)
{
    return QStringLiteral("#%1/%2/%3#").arg(d.month()).arg(d.day()).arg(d.year());
}

// Null and empty become 0, so a field never filled in and a stored 0 are both treated as a missing
// rate.
double ciNumber(const Variant& v)
{
    return v.isNull() || v.isEmpty() ? 0.0 : v.toDouble();
}
}  // namespace

// The first SELECT gives the currencies that have a rate on exactly this date, the second gives
// the others with a Rate of 0. A currency without a rate that day thus still brings its code,
// fixed rate and threshold, which takeRateRows needs for its proposal. A rate of an earlier day is
// not looked for.
QString currencyRatesSql(int32_t docCurrency, int32_t baseCurrency, int32_t refCurrency, const QDate& date)
{
    // Only numbers and a date of ours go into the text.
    QString list = QStringLiteral("A.ID IN (") + QString::number(docCurrency);
    // A base or reference of 0 means none is set and stays out of the list. The same ID twice does
    // no harm inside IN.
    if (baseCurrency != 0)
        list += QLatin1Char(',') + QString::number(baseCurrency);
    if (refCurrency != 0)
        list += QLatin1Char(',') + QString::number(refCurrency);
    list += QStringLiteral(") AND");
    const QString d = ciDateLiteral(date);
    return QStringLiteral("SELECT A.*, B.ConversionRate AS Rate, B.IDGRCurrency FROM GRCurrency A, GRCurValue B WHERE ")
           + list + QStringLiteral(" A.ID=B.IDGRCurrency AND B.ChangeDate=") + d
           + QStringLiteral(" UNION SELECT A.*, 0, 0 FROM GRCurrency A WHERE ") + list
           + QStringLiteral(" NOT EXISTS (SELECT * FROM GRCurValue B WHERE A.ID=B.IDGRCurrency AND B.ChangeDate=") + d
           + QLatin1Char(')');
}

// Sorts the rows into document, base and reference currency. With check, a missing rate is filled
// from the rows and handed back through rate or refRate; without it, the rates the record has are
// put into the state as they are. The missing flags must be set before the call, and a flag still
// set afterwards tells CheckCurrency to ask the user.
void takeRateRows(CurrencyRates& s, const std::vector<CurrencyRateRow>& rows, double& rate, double& refRate,
                  bool check)
{
    for (const CurrencyRateRow& row : rows) {
        // The three tests are separate rather than chained because one row can play several parts,
        // as when the document is in the base currency.
        if (row.id == s.baseCurrencyID)
            s.baseCode = row.code;
        if (row.id == s.docCurrencyID) {
            s.docCode = row.code;
            if (s.useRefRate)
                s.isTriangulation = row.isTriangulation;
            s.divThreshold = row.divThreshold;
            // A threshold of 0 allows no deviation, so the currency counts as fixed and its daily
            // rate is not used: with a fixed rate of 4 and a daily rate of 5 the check takes 4.
            s.noDivThreshold = row.divThreshold == 0;
            s.fixedRate = row.fixedRate;
            s.noDailyRate = row.rate == 0;
            // This is the value the daily button offers: the day's rate, or the fixed rate when
            // the day has none.
            s.initialRate = s.noDailyRate ? s.fixedRate : row.rate;
            // The reference is bound after isTriangulation is set above; bound earlier, the value
            // could land in the box that is not edited.
            double& shown = s.isTriangulation ? s.triRate : s.directRate;
            if (check && s.rateMissing) {
                const double r = s.noDivThreshold ? s.fixedRate : row.rate;
                if (r != 0) {
                    shown = r;
                    rate = r;
                    s.rateMissing = false;
                } else {
                    // The fixed rate is just a proposal here. With threshold 15, fixed rate 4 and
                    // no daily rate, the box will show 4, while rate stays 0 and rateMissing stays
                    // true, so the dialog opens.
                    shown = s.fixedRate;
                }
            } else if (rate != 0) {
                // A rate the record has is shown as it stands (and kept when only the other is missing).
                shown = rate;
            }
        }
        // The reference rate follows the same rule as the document's, with its own threshold and
        // fixed rate.
        if (s.useRefRate && row.id == s.refCurrencyID) {
            s.refCode = row.code;
            s.refDivThreshold = row.divThreshold;
            s.refNoDivThreshold = row.divThreshold == 0;
            s.refFixedRate = row.fixedRate;
            if (check && s.refRateMissing) {
                const double r = s.refNoDivThreshold ? s.refFixedRate : row.rate;
                if (r != 0) {
                    s.refBaseRate = r;
                    refRate = r;
                    s.refRateMissing = false;
                } else {
                    s.refBaseRate = s.refFixedRate;
                }
            } else if (refRate != 0) {
                s.refBaseRate = refRate;
            }
        }
    }
}

// Takes a comma or a point as the decimal sign whatever the user's locale: "1,5" and "1.5" both
// give 1.5. Text that is no number gives 0, and so does "1,234.5", which turns into "1.234.5".
double parseRate(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? v : 0.0;
}

// The deviation is a percentage of the fixed rate, limit included: with fixed rate 4 and threshold
// 25, typing 5 gives 25 and passes, while 5.5 gives 37.5 and is refused.
bool rateAllowed(double typed, double fixedRate, double threshold, bool anyPositive)
{
    // Without a fixed rate there is nothing to measure against, and the division below would be by
    // 0, so any rate above 0 passes.
    if (anyPositive || fixedRate == 0)
        return typed > 0;
    return std::fabs(typed - fixedRate) / fixedRate * 100.0 <= threshold;
}

// Chooses the explaining line, the note on triangulation and the caption of the daily button from
// the state alone, without touching a widget. An empty dailyButton keeps the button hidden, as
// fill reads it.
RateInfo rateInfo(const CurrencyRates& s, bool locked)
{
    RateInfo info;
    const auto initial = [](double fixed, double threshold) -> QString {
        // The threshold is a percentage, shown as short as it is.
        QLocale locale;
        // Without this a threshold of 1000 or more could be shown with a group separator.
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return ciText(ciInitialText) + QLatin1Char(' ') + regional::rateText(fixed) + QChar(0x00B1)
               + locale.toString(threshold, 'g', 6) + QLatin1Char('%');
    };
    // Under triangulation the line follows the reference currency's threshold, and the return
    // comes before any daily button is offered.
    if (s.isTriangulation) {
        if (s.refNoDivThreshold)
            info.line = ciText(ciFixedText) + QLatin1Char(' ') + regional::rateText(s.triRate);
        else if (s.triRate != 0)
            info.line = ciText(ciDailyText) + QLatin1Char(' ') + regional::rateText(s.triRate);
        else
            info.line = initial(s.refFixedRate, s.refDivThreshold);
        info.other = ciText(ciTriangulatedText);
        return info;
    }
    if (s.noDivThreshold) {
        info.line = ciText(ciFixedText) + QLatin1Char(' ') + regional::rateText(s.directRate);
    } else if (s.noDailyRate || s.directRate == 0) {
        // With no rate for the day, initialRate equals the fixed rate, so the button offers a way
        // back to it once the record's rate differs: fixed 4 and recorded 4.2 show the button,
        // recorded 4 does not.
        info.line = initial(s.fixedRate, s.divThreshold);
        if (s.initialRate != 0 && s.initialRate != s.directRate && !locked)
            info.dailyButton = ciText(ciUseInitialText);
    } else if (s.initialRate != 0) {
        info.line = ciText(ciDailyText) + QLatin1Char(' ') + regional::rateText(s.initialRate);
        // The button appears when it would change something: a daily rate of 5 against a recorded
        // 4.8 offers it, equal rates or a locked dialog do not.
        if (s.initialRate != s.directRate && !locked)
            info.dailyButton = ciText(ciUseDailyText);
    } else {
        info.line = ciText(ciDailyText) + QLatin1Char(' ') + regional::rateText(s.directRate);
    }
    return info;
}

// ---------------------------------------------------------------- the dialog

CurrencyDialog::CurrencyDialog(QWidget* parent) : QDialog(parent)
{
    m_bug.Register(QStringLiteral("CurrencyDialog"));
    installCloseKey(this, [this] {
        Proc p(m_bug, QStringLiteral("CurrencyDialog.Form_KeyDown"), Proc::LocalTop);
        p.run([&] { reject(); });
    });
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_frRateRef = new QGroupBox(this);
    m_lblBase = new QLabel(m_frRateRef);
    m_lblCurr = new QLabel(m_frRateRef);
    m_txtRateRefBase = new QLineEdit(m_frRateRef);
    m_txtRateRef = new QLineEdit(m_frRateRef);
    auto* refGrid = new QGridLayout(m_frRateRef);
    refGrid->addWidget(m_lblBase, 0, 0);
    refGrid->addWidget(m_txtRateRefBase, 0, 1);
    refGrid->addWidget(m_lblCurr, 1, 0);
    refGrid->addWidget(m_txtRateRef, 1, 1);

    m_frRate = new QGroupBox(this);
    m_infoInFrame = new QLabel(m_frRate);
    m_txtRate = new QLineEdit(m_frRate);
    auto* rateRow = new QHBoxLayout(m_frRate);
    rateRow->addWidget(m_infoInFrame, 1);
    rateRow->addWidget(m_txtRate);

    for (QLineEdit* box : {m_txtRate, m_txtRateRef, m_txtRateRefBase}) {
        box->setAlignment(Qt::AlignRight);
        box->installEventFilter(this);
    }

    m_info = new QLabel(this);
    m_other = new QLabel(this);
    m_ok = new QPushButton(ciText(buttontext::OK), this);
    m_cancel = new QPushButton(ciText(buttontext::Cancel), this);
    m_daily = new QPushButton(ciText(ciUseDailyText), this);
    m_daily->hide();
    // An auto-default button becomes the default when it gets the focus; with that off, Enter in a
    // box stays with OK.
    for (QPushButton* b : {m_ok, m_cancel, m_daily})
        b->setAutoDefault(false);
    m_ok->setDefault(true);

    auto* frames = new QHBoxLayout;
    frames->addWidget(m_frRateRef);
    frames->addWidget(m_frRate, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_daily);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* box = new QVBoxLayout(this);
    box->addLayout(frames);
    box->addWidget(m_info);
    box->addWidget(m_other);
    box->addLayout(buttons);
    // This spacer has no content; fitToTexts gives it the width that the window title needs.
    m_titleRoom = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    box->addSpacerItem(m_titleRoom);
    // The dialog follows its layout's size, so it shrinks and grows as fill hides and shows the
    // frames, and the user cannot resize it.
    box->setSizeConstraint(QLayout::SetFixedSize);
    fitToTexts();

    connect(m_ok, &QPushButton::clicked, this, &CurrencyDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CurrencyDialog::reject);
    connect(m_daily, &QPushButton::clicked, this, [this] {
        Proc p(m_bug, QStringLiteral("CurrencyDialog.cmdDaily_Click"), Proc::LocalTop);
        p.run([&] { useDaily(); });
    });
    connect(m_txtRate, &QLineEdit::textChanged, this, [this] {
        Proc p(m_bug, QStringLiteral("CurrencyDialog.txtRate_Change"), Proc::LocalTop);
        p.run([&] { rateEdited(); });
    });
    connect(m_txtRateRef, &QLineEdit::textChanged, this, [this] {
        Proc p(m_bug, QStringLiteral("CurrencyDialog.txtRateRef_Change"), Proc::LocalTop);
        p.run([&] { refRateEdited(); });
    });
    connect(m_txtRateRefBase, &QLineEdit::textChanged, this, [this] {
        Proc p(m_bug, QStringLiteral("CurrencyDialog.txtRateRefBase_Change"), Proc::LocalTop);
        p.run([&] { refBaseEdited(); });
    });

    bool ok = false;
    const double left = QELSettings::instance().Value(ciLeftKey).toDouble(&ok);
    bool ok2 = false;
    const double top = QELSettings::instance().Value(ciTopKey).toDouble(&ok2);
    // Both values must read as numbers; with one of them missing the dialog is left to its default
    // place. The size is settled before the move, since keeping the window on the screen depends
    // on it.
    if (ok && ok2) {
        // The stored place, kept on the screen with the title bar.
        adjustSize();
        screenplace::moveTo(this, QPoint(int(left / TwipsPerPixel), int(top / TwipsPerPixel)));
    }
}

CurrencyDialog::~CurrencyDialog() = default;

// A new title or font changes the width needed, and fill sets a title at each opening. The test of
// m_titleRoom skips changes that come before the constructor has made the spacer.
void CurrencyDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (m_titleRoom && (event->type() == QEvent::FontChange || event->type() == QEvent::WindowTitleChange)) {
        Proc p(m_bug, QStringLiteral("CurrencyDialog.Form_Change"), Proc::LocalTop);
        p.run([&] { fitToTexts(); });
    }
}

void CurrencyDialog::fitToTexts()
{
    for (QLineEdit* box : {m_txtRate, m_txtRateRef, m_txtRateRefBase})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000.000000")) + 12);
    const QMargins margins = layout()->contentsMargins();
    // The layout adds its margins around the spacer, so they are taken off: a title of 300 with
    // margins of 9 on both sides needs 282. A title narrower than the margins gives 0.
    m_titleRoom->changeSize(std::max(0, titleBarWidth(this, windowTitle()) - margins.left() - margins.right()), 0,
                            QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A spacer changed after it was added does not tell its layout, so the old size would stay in
    // use without this.
    layout()->invalidate();
}

// The IDs are cleared first, so a session without a connection does not keep those of the last
// one. A base of 0 makes prepare fail; a reference of 0 turns the reference rate off.
void CurrencyDialog::setGData(const DataGlobalsPtr& session)
{
    m_session = session;
    m_s.baseCurrencyID = 0;
    m_s.refCurrencyID = 0;
    const auto connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return;
    m_s.baseCurrencyID = connection->ReadOption(0, ciOptionCategory, QStringLiteral("BaseCurrency"), Variant(0)).toLongOr(0);
    m_s.refCurrencyID = connection->ReadOption(0, ciOptionCategory, QStringLiteral("RefCurrency"), Variant(0)).toLongOr(0);
}

// Without a current record the currency stays 0, and withRates then has nothing to do.
void CurrencyDialog::setDataOB(const SDObjectPtr& data)
{
    m_data = data;
    m_s.docCurrencyID = 0;
    if (data && data->Data() && !data->Data()->isBOF() && !data->Data()->isEOF())
        m_s.docCurrencyID = data->Data()->Field(ciCurrencyField).toLongOr(0);
}

// Refills m_s from the current record and hands out the rates stored there. Answers false without
// a record, a document currency, a base currency or a valid deal date; rate and refRate are then
// not to be relied on.
bool CurrencyDialog::prepare(double& rate, double& refRate)
{
    // A new check: only the three currencies are kept from the last one.
    const CurrencyRates kept = m_s;
    m_s = CurrencyRates{};
    m_s.docCurrencyID = kept.docCurrencyID;
    m_s.baseCurrencyID = kept.baseCurrencyID;
    m_s.refCurrencyID = kept.refCurrencyID;
    try {
        const ds::CachePtr cache = m_data ? m_data->Data() : nullptr;
        if (!cache || cache->isBOF() || cache->isEOF())
            return false;
        // The currency is read again because the user may have changed it since setDataOB.
        m_s.docCurrencyID = cache->Field(ciCurrencyField).toLongOr(0);
        const QDate date = dealDateOf(cache);
        if (m_s.docCurrencyID == 0 || m_s.baseCurrencyID == 0 || !date.isValid())
            return false;
        m_s.useRefRate = m_s.refCurrencyID != 0;
        m_s.dealDate = date;
        rate = ciNumber(cache->Field(ciRateField));
        refRate = m_s.useRefRate ? ciNumber(cache->Field(ciRefRateField)) : 0.0;
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

// Gives an invalid date when the record lacks the field, or when the field is null, empty or zero;
// prepare takes that as a reason to stop.
QDate dealDateOf(const ds::CachePtr& record)
{
    if (!record || record->fieldIndex(ciDealDateField) < 0)
        return QDate();
    const Variant deal = record->Field(ciDealDateField);
    if (deal.isNull() || deal.isEmpty() || deal.toDate() == 0)
        return QDate();
    return dateTimeFromDate(deal.toDate()).date();
}

// Appends to rows without clearing them, so callers pass an empty list. After an error some rows
// may already be in it, and the false answer tells the caller to leave them alone.
bool CurrencyDialog::loadRates(std::vector<CurrencyRateRow>& rows)
{
    try {
        if (!m_session)
            return false;
        // The reference currency is asked for only when prepare has turned it on; 0 keeps it out
        // of the query.
        const SDObjectPtr result = m_session->QueryData(
            currencyRatesSql(m_s.docCurrencyID, m_s.baseCurrencyID, m_s.useRefRate ? m_s.refCurrencyID : 0, m_s.dealDate));
        const ds::CachePtr c = result ? result->Data() : nullptr;
        if (!c)
            return false;
        if (c->RecordCount() > 0)
            c->MoveFirst();
        while (!c->isEOF()) {
            CurrencyRateRow row;
            row.id = c->Field(QStringLiteral("ID")).toLongOr(0);
            row.code = c->Field(QStringLiteral("Code")).toText();
            row.isTriangulation = c->Field(QStringLiteral("IsTriangulation")).isTrue();
            row.divThreshold = ciNumber(c->Field(QStringLiteral("DivThresHold")));
            row.fixedRate = ciNumber(c->Field(QStringLiteral("FixedRate")));
            row.rate = ciNumber(c->Field(QStringLiteral("Rate")));
            rows.push_back(row);
            c->MoveNext();
        }
        return true;
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

// The frame shared by CheckCurrency and ShowCurrency. rate and refRate are working copies, so work
// has to write to the record itself. An Error ends in the answer false and does not reach the
// caller.
bool CurrencyDialog::withRates(
    const std::function<bool(const ds::CachePtr& cache, double& rate, double& refRate)>& work)
{
    // No currency counts as success, since there is no rate to find. The ID tested is the one
    // setDataOB or the last prepare read.
    if (m_s.docCurrencyID == 0)
        return true;
    double rate = 0, refRate = 0;
    if (!prepare(rate, refRate))
        return false;
    try {
        return work(m_data->Data(), rate, refRate);
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

// Under triangulation the typed rate, which is also the one the record keeps, is in the reference
// frame; m_txtRate then merely shows a computed result.
double CurrencyDialog::shownRate() const
{
    return parseRate(m_s.isTriangulation ? m_txtRateRef->text() : m_txtRate->text());
}

// Makes sure the record has its rates, asking the user only when the rows cannot supply them.
// Cancelling still answers true and writes the proposals; false means that the rates could not be
// prepared, loaded or written.
bool CurrencyDialog::CheckCurrency()
{
    return withRates([this](const ds::CachePtr& cache, double& rate, double& refRate) {
        m_s.rateMissing = rate == 0;
        m_s.refRateMissing = m_s.useRefRate && refRate == 0;
        // A record that has its rates is left as it is, with no query and no dialog.
        if (!m_s.rateMissing && !m_s.refRateMissing)
            return true;
        std::vector<CurrencyRateRow> rows;
        if (!loadRates(rows))
            return false;
        takeRateRows(m_s, rows, rate, refRate, true);
        if (m_s.rateMissing || m_s.refRateMissing) {
            fill();
            // The proposals are taken before the dialog runs because the user may type over the
            // boxes and then cancel. With a fixed rate of 4 proposed, typing 4.3 and cancelling
            // writes 4.
            const double proposedRate = shownRate();
            const double proposedRef = parseRate(m_txtRateRefBase->text());
            if (showModal() && !m_canceled) {
                rate = shownRate();
                if (m_s.useRefRate)
                    refRate = parseRate(m_txtRateRefBase->text());
            } else {
                rate = proposedRate;
                if (m_s.useRefRate)
                    refRate = proposedRef;
            }
        }
        m_canceled = false;
        cache->setField(ciRateField, Variant(rate));
        // A record that has the reference field gets 0 there when no reference currency is set, so
        // an old rate does not remain.
        if (m_s.useRefRate || cache->fieldIndex(ciRefRateField) >= 0)
            cache->setField(ciRefRateField, Variant(refRate));
        return true;
    });
}

// Opens the dialog on the rates the record has, even when none is missing. Cancelling or a locked
// dialog writes nothing, and m_changed tells the caller whether a field was really altered.
bool CurrencyDialog::ShowCurrency()
{
    m_changed = false;
    return withRates([this](const ds::CachePtr& cache, double& rate, double& refRate) {
        std::vector<CurrencyRateRow> rows;
        if (!loadRates(rows))
            return false;
        takeRateRows(m_s, rows, rate, refRate, false);
        fill();
        const bool ok = showModal();
        if (!ok || m_canceled || m_locked)
            return true;
        const double newRate = shownRate();
        // Comparing first keeps an unchanged OK from marking the record as edited.
        if (newRate != ciNumber(cache->Field(ciRateField))) {
            cache->setField(ciRateField, Variant(newRate));
            m_changed = true;
        }
        if (!m_s.isTriangulation && m_s.useRefRate) {
            const double newRef = parseRate(m_txtRateRefBase->text());
            if (newRef != ciNumber(cache->Field(ciRefRateField))) {
                cache->setField(ciRefRateField, Variant(newRef));
                m_changed = true;
            }
        }
        return true;
    });
}

// Brings the widgets in line with m_s. m_inChange holds back the edit handlers meanwhile, as they
// would work on half-filled boxes and put rounded text back into m_s.refBaseRate; one handler is
// called at the end to set the OK button.
void CurrencyDialog::fill()
{
    m_inChange = true;
    // The dialog is kept for the document's life: every text in the
    // language of the moment it is shown in.
    m_ok->setText(ciText(buttontext::OK));
    m_cancel->setText(ciText(buttontext::Cancel));
    m_frRate->setTitle(m_s.baseCode + QLatin1Char('/') + m_s.docCode);
    m_info->clear();
    m_infoInFrame->clear();
    m_other->clear();
    m_daily->hide();
    const QString date = DatePattern::current().format(m_s.dealDate);
    const QString caption = QLatin1Char(' ') + date + QStringLiteral(" (") + m_s.docCode + QLatin1Char(')');
    // The explaining line has two possible places: inside the rate frame when that stands alone,
    // below both frames when the reference frame is shown.
    QLabel* info = m_infoInFrame;
    if (m_s.useRefRate) {
        setWindowTitle(ciText(ciRatesAtText) + caption);
        m_frRateRef->setVisible(true);
        m_frRateRef->setTitle(ciText(ciReferenceText));
        m_lblBase->setText(m_s.baseCode + QLatin1Char('/') + m_s.refCode);
        m_lblCurr->setText(m_s.docCode + QLatin1Char('/') + m_s.refCode);
        m_other->setVisible(true);
        m_info->setVisible(true);
        m_infoInFrame->setVisible(false);
        info = m_info;
    } else {
        setWindowTitle(ciText(ciRateAtText) + caption);
        m_frRateRef->setVisible(false);
        m_other->setVisible(false);
        m_info->setVisible(false);
        m_infoInFrame->setVisible(true);
    }
    const RateInfo line = rateInfo(m_s, m_locked);
    info->setText(line.line);
    m_other->setText(line.other);
    if (!line.dailyButton.isEmpty()) {
        m_daily->setText(line.dailyButton);
        m_daily->show();
    }
    if (m_s.isTriangulation) {
        m_txtRate->setEnabled(false);
        m_txtRate->setReadOnly(true);
        // A fixed rate is not open to typing, so its box is disabled; a locked dialog leaves the
        // box enabled but read-only.
        m_txtRateRef->setEnabled(!m_s.noDivThreshold);
        m_txtRateRef->setReadOnly(m_locked);
    } else {
        m_txtRate->setEnabled(!m_s.noDivThreshold);
        m_txtRate->setReadOnly(m_locked);
        m_txtRateRef->setEnabled(false);
        m_txtRateRef->setReadOnly(true);
    }
    m_txtRateRefBase->setReadOnly(m_locked);
    m_txtRateRefBase->setEnabled(!m_s.refNoDivThreshold);
    m_txtRateRefBase->setText(regional::rateText(m_s.refBaseRate));
    if (m_s.isTriangulation) {
        m_txtRateRef->setText(regional::rateText(m_s.triRate));
        // Base/reference divided by document/reference gives base/document, the pair in the
        // frame's title: 6 / 3 shows 2. The box stays empty when either rate is 0, which also
        // avoids dividing by 0.
        m_txtRate->setText(m_s.refBaseRate != 0 && m_s.triRate != 0 ? regional::rateText(m_s.refBaseRate / m_s.triRate)
                                                                    : QString());
    } else {
        m_txtRateRef->clear();
        m_txtRate->setText(regional::rateText(m_s.directRate));
    }
    // This must come before the calls below, since the handlers return at once while the flag is
    // set.
    m_inChange = false;
    if (m_s.isTriangulation)
        refRateEdited();
    else
        rateEdited();
}

// Starts out as cancelled, so closing by any way other than accept counts as a cancel. A runModal
// function, when set, takes the place of exec and its answer is used as it is.
bool CurrencyDialog::showModal()
{
    m_canceled = true;
    if (runModal)
        return runModal(*this);
    return exec() == QDialog::Accepted;
}

void CurrencyDialog::rateEdited()
{
    if (m_inChange)
        return;
    m_inChange = true;
    const double r = parseRate(m_txtRate->text());
    const bool anyPositive = m_s.fixedRate == 0 || (m_s.directRate == 0 && m_s.noDivThreshold);
    m_ok->setEnabled(rateAllowed(r, m_s.fixedRate, m_s.divThreshold, anyPositive));
    m_inChange = false;
}

// Under triangulation the typed rate is held against the document currency's fixed rate and
// threshold. The computed rate is then refreshed with m_inChange set; otherwise that change would
// run rateEdited, which would judge OK by the computed number.
void CurrencyDialog::refRateEdited()
{
    if (m_inChange)
        return;
    m_inChange = true;
    const double r = parseRate(m_txtRateRef->text());
    if (m_s.isTriangulation) {
        const bool anyPositive = m_s.fixedRate == 0 || (m_s.triRate == 0 && m_s.noDivThreshold);
        m_ok->setEnabled(rateAllowed(r, m_s.fixedRate, m_s.divThreshold, anyPositive));
    } else {
        m_ok->setEnabled(rateAllowed(r, m_s.refFixedRate, m_s.refDivThreshold, m_s.refFixedRate == 0));
    }
    m_txtRate->setText(m_s.refBaseRate != 0 && r != 0 ? regional::rateText(m_s.refBaseRate / r) : QString());
    m_inChange = false;
}

void CurrencyDialog::refBaseEdited()
{
    if (m_inChange)
        return;
    // Stored before refRateEdited is called, because that divides by the typed rate using this
    // value.
    m_s.refBaseRate = parseRate(m_txtRateRefBase->text());
    if (m_s.isTriangulation)
        refRateEdited();
    m_ok->setEnabled(rateAllowed(m_s.refBaseRate, m_s.refFixedRate, m_s.refDivThreshold, m_s.refFixedRate == 0));
}

// Does nothing while the rate box is closed to typing. Setting the text runs rateEdited, so the
// offered rate is checked like a typed one.
void CurrencyDialog::useDaily()
{
    if (!m_txtRate->isEnabled() || m_txtRate->isReadOnly())
        return;
    m_txtRate->setText(regional::rateText(m_s.initialRate));
    m_txtRate->setFocus();
}

void CurrencyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Proc p(m_bug, QStringLiteral("CurrencyDialog.Form_Activate"), Proc::LocalTop);
    p.run([&] {
        // Set again at each showing, so the answer of an earlier OK cannot carry over.
        m_canceled = true;
        if (m_txtRate->isEnabled() && !m_txtRate->isReadOnly())
            m_txtRate->setFocus();
    });
}

// The filter sees the focus event before the box does, and a mouse press that follows would clear
// a selection made at once, so selecting is left to selectAllSoon. The event itself is passed on.
bool CurrencyDialog::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(object)) {
            Proc p(m_bug, QStringLiteral("CurrencyDialog.txtRate_GotFocus"), Proc::LocalTop);
            p.run([&] { selectAllSoon(box); });
        }
    return QDialog::eventFilter(object, event);
}

void CurrencyDialog::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("CurrencyDialog.Form_KeyDown"), Proc::LocalTop);
    p.run([&] { QDialog::keyPressEvent(event); });
}

// Called on both OK and Cancel, so the place is kept whichever way the dialog closes.
void CurrencyDialog::savePlace()
{
    QELSettings& s = QELSettings::instance();
    s.setValue(ciLeftKey, Variant(double(x() * TwipsPerPixel)));
    s.setValue(ciTopKey, Variant(double(y() * TwipsPerPixel)));
}

// m_canceled is cleared before the modal run ends, because CheckCurrency and ShowCurrency read it
// right after showModal returns.
void CurrencyDialog::accept()
{
    Proc p(m_bug, QStringLiteral("CurrencyDialog.cmdOK_Click"), Proc::LocalTop);
    p.run([&] {
        m_canceled = false;
        savePlace();
        QDialog::accept();
    });
}

// Also reached by the close key. Clearing the rates does not harm CheckCurrency, which took its
// proposals from the boxes before the dialog opened.
void CurrencyDialog::reject()
{
    Proc p(m_bug, QStringLiteral("CurrencyDialog.cmdCancel_Click"), Proc::LocalTop);
    p.run([&] {
        m_canceled = true;
        savePlace();
        // The proposals are made again at the next opening.
        m_s.directRate = m_s.triRate = m_s.refBaseRate = 0;
        QDialog::reject();
    });
}

}  // namespace qel::header
