/*
 * Shows and changes the fiscal year boundaries and the closing dates of the areas. loadDates reads
 * both into m_years and m_closing and fills the boxes; typing runs boxEdited, which decides
 * whether the matching button is enabled. The buttons lead to changeNextYear, newFiscalYear and
 * closeArea, which leave the writing to the fiscal functions and then call loadDates, so that the
 * boxes show what is stored. The checks on typed dates compare with m_years and m_closing, so
 * these must be those of the last load.
 */
#include "admin/tables/dates_frame.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/tables/fiscal_year.h"
#include "admin/tables/system_options.h"
#include "components/dataserver/server/params.h"
#include "shared/commands.h"
#include "shared/inputbox.h"
#include "admin/shell/admin_page.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "platform/error.h"
#include "shared/datetyping.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace qel::admin {

// Each row holds the box's name, the button's name, the text ids of label and button, and the
// option name under "DateFixed". The index links a row with the widget arrays and m_closing. The
// first row must stay first: boxEdited and closeArea treat index 0 as the accountancy, whose
// closing limits the other areas.
const std::array<ClosingArea, 8> closingAreas = {{
    {"txBooking", "cmdBooking", 245, 258, "Booking"},
    {"txAcc", "cmdAcc", 240, 254, "BookingOrder"},
    {"txBank", "cmdBank", 244, 257, "Bank"},
    {"txPurchase", "cmdPurchase", 249, 263, "Purchase"},
    {"txSales", "cmdSales", 250, 259, "Sales"},
    {"txStore", "cmdStore", 251, 260, "Store"},
    {"txCA", "cmdCA", 252, 261, "CapitalAssets"},
    {"txWages", "cmdWages", 253, 262, "Wages"},
}};

// Expects the boundaries newest first. From 31 December of 2024, 2023 and 2022 it makes a next
// year from 1 January to 31 December 2024 and an unclosed year from 1 January to 31 December 2023.
// With fewer boundaries the dates that cannot be derived stay invalid: a single one gives just
// nextEnd.
FiscalYears fiscalYearsOf(const std::vector<QDate>& b)
{
    // Each boundary is a year's last day; the next year begins the day after.
    FiscalYears y;
    if (b.size() > 0)
        y.nextEnd = b[0];
    if (b.size() > 1) {
        y.nextBegin = b[1].addDays(1);
        y.unclosedEnd = b[1];
    }
    if (b.size() > 2)
        y.unclosedBegin = b[2].addDays(1);
    return y;
}

// Plain pointers to children of the frame; Qt deletes the widgets with their parent, not this
// struct.
struct DatesFrame::Widgets {
    QLabel* fyBeginPrev = nullptr;
    QLabel* fyEndPrev = nullptr;
    QLabel* fyBegin = nullptr;
    QLabel* fyEnd = nullptr;
    QLineEdit* txFYBeginPrev = nullptr;
    QLineEdit* txFYEndPrev = nullptr;
    QLineEdit* txFYBegin = nullptr;
    QLineEdit* txFYEnd = nullptr;
    QPushButton* cmdFYear = nullptr;
    QPushButton* cmdNFYear = nullptr;
    std::array<QLabel*, 8> areaLabels{};
    std::array<QLineEdit*, 8> areaBoxes{};
    std::array<QPushButton*, 8> areaButtons{};
};

namespace {

QLineEdit* dateBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    // Room for a full date and one digit more, so that typing does not scroll the box.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
    return box;
}

QPushButton* pushButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// An invalid date becomes an empty text, so a missing boundary shows as an empty box.
QString shown(const QDate& date)
{
    return date.isValid() ? DatePattern::current().format(date) : QString();
}

}  // namespace

DatesFrame::DatesFrame(AdminDatabase& db, QWidget* parent) : QGroupBox(parent), m_db(db), m_w(std::make_unique<Widgets>())
{
    setObjectName(QStringLiteral("frDates"));
    auto* grid = new QGridLayout(this);
    Widgets& w = *m_w;
    w.fyBeginPrev = new QLabel(this);
    w.fyEndPrev = new QLabel(this);
    w.fyBegin = new QLabel(this);
    w.fyEnd = new QLabel(this);
    // This name begins with "txt", unlike those of its neighbours; box() finds the field only by
    // the exact name.
    w.txFYBeginPrev = dateBox(this, "txtFYBeginPrev");
    w.txFYEndPrev = dateBox(this, "txFYEndPrev");
    w.txFYBegin = dateBox(this, "txFYBegin");
    w.txFYEnd = dateBox(this, "txFYEnd");
    // The unclosed year is shown, never typed.
    w.txFYBeginPrev->setReadOnly(true);
    w.txFYEndPrev->setReadOnly(true);
    w.cmdFYear = pushButton(this, "cmdFYear");
    w.cmdNFYear = pushButton(this, "cmdNFYear");
    grid->addWidget(w.fyBeginPrev, 0, 0);
    grid->addWidget(w.txFYBeginPrev, 0, 1);
    grid->addWidget(w.fyEndPrev, 0, 2);
    grid->addWidget(w.txFYEndPrev, 0, 3);
    grid->addWidget(w.fyBegin, 1, 0);
    grid->addWidget(w.txFYBegin, 1, 1);
    grid->addWidget(w.fyEnd, 1, 2);
    grid->addWidget(w.txFYEnd, 1, 3);
    grid->addWidget(w.cmdFYear, 1, 4);
    grid->addWidget(w.cmdNFYear, 1, 5);
    // The areas in two columns of four.
    for (std::size_t i = 0; i < closingAreas.size(); ++i) {
        // Area 5, for example, goes to row 3 with its label in column 3, its box in 4 and its
        // button in 5; rows 0 and 1 belong to the years.
        const int row = 2 + int(i % 4);
        const int col = i < 4 ? 0 : 3;
        w.areaLabels[i] = new QLabel(this);
        w.areaBoxes[i] = dateBox(this, closingAreas[i].box);
        w.areaButtons[i] = pushButton(this, closingAreas[i].button);
        grid->addWidget(w.areaLabels[i], row, col);
        grid->addWidget(w.areaBoxes[i], row, col + 1);
        grid->addWidget(w.areaButtons[i], row, col + 2);
    }
    // Column 6 is empty and takes the spare width, which keeps the boxes together on the left.
    grid->setColumnStretch(6, 1);
    // textEdited comes from the user's typing and not from setText, so filling the boxes in
    // loadDates never enables a button.
    for (QLineEdit* box : {w.txFYBegin, w.txFYEnd})
        connect(box, &QLineEdit::textEdited, this, [this, box] { boxEdited(box); });
    connect(w.cmdFYear, &QPushButton::clicked, this, [this] { changeNextYear(); });
    connect(w.cmdNFYear, &QPushButton::clicked, this, [this] { newFiscalYear(); });
    for (std::size_t i = 0; i < closingAreas.size(); ++i) {
        QLineEdit* box = w.areaBoxes[i];
        connect(box, &QLineEdit::textEdited, this, [this, box] { boxEdited(box); });
        // The index is captured by value, as the loop variable is gone when the button is clicked.
        connect(w.areaButtons[i], &QPushButton::clicked, this, [this, i] { closeArea(i); });
    }
    // Sets the buttons to disabled; the frame stays empty until someone calls loadDates.
    clearDates();
    setLanguage();
}

DatesFrame::~DatesFrame() = default;

void DatesFrame::setLanguage()
{
    Widgets& w = *m_w;
    setTitle(adminText(admintext::BaseDates));
    w.fyBeginPrev->setText(adminText(admintext::LastFiscalYearBegin));
    w.fyEndPrev->setText(adminText(admintext::FiscalYearEnd));
    w.fyBegin->setText(adminText(admintext::NextFiscalYearBegin));
    w.fyEnd->setText(adminText(admintext::FiscalYearEnd));
    w.cmdFYear->setText(adminText(admintext::FiscalYearChange));
    w.cmdNFYear->setText(adminText(admintext::FiscalYearNew));
    for (std::size_t i = 0; i < closingAreas.size(); ++i) {
        w.areaLabels[i]->setText(adminText(closingAreas[i].label));
        w.areaButtons[i]->setText(adminText(closingAreas[i].buttonText));
    }
}

// Answers null when no line edit below the frame has this name.
QLineEdit* DatesFrame::box(const char* name) const
{
    return findChild<QLineEdit*>(QLatin1String(name));
}

QPushButton* DatesFrame::button(const char* name) const
{
    return findChild<QPushButton*>(QLatin1String(name));
}

// Resets the remembered dates together with the boxes, so that no typed date is checked against
// those of another database.
void DatesFrame::clearDates()
{
    Widgets& w = *m_w;
    m_years = FiscalYears();
    m_closing.fill(QDate());
    for (QLineEdit* box : {w.txFYBeginPrev, w.txFYEndPrev, w.txFYBegin, w.txFYEnd})
        box->clear();
    for (QLineEdit* box : w.areaBoxes)
        box->clear();
    // A button is enabled only while its work exists.
    w.cmdFYear->setEnabled(false);
    w.cmdNFYear->setEnabled(false);
    for (QPushButton* b : w.areaButtons)
        b->setEnabled(false);
}

// Clears first, so after a failed read, answered with false, the boxes are empty and the buttons
// disabled. The boxes are filled only once all reads have succeeded.
bool DatesFrame::loadDates(ds::QELServ& server)
{
    clearDates();
    Widgets& w = *m_w;
    try {
        const auto c = server.Connection();
        ds::ReadRequest request;
        request.source = QStringLiteral("BRAccountingYear");
        request.fields = QStringList{QStringLiteral("AccYearBegin")};
        // Newest first, the order fiscalYearsOf relies on.
        request.order = QStringLiteral("AccYearBegin DESC");
        // Three boundaries are enough for two years: each year begins the day after the boundary
        // before it.
        request.limit = 3;
        std::vector<QDate> boundaries;
        for (const std::vector<Variant>& row : c->readRows(request).rows)
            if (!row.empty() && !row[0].isNull())
                boundaries.push_back(dateTimeFromDate(row[0].toDate()).date());
        m_years = fiscalYearsOf(boundaries);
        // Each area's closing date is an option of its own in the group "DateFixed"; 0 is the
        // default handed in for one that is not there.
        for (std::size_t i = 0; i < closingAreas.size(); ++i)
            m_closing[i] = sysoptions::storedDate(
                c->ReadOption(0, QStringLiteral("DateFixed"), QLatin1String(closingAreas[i].name), Variant(int32_t(0)))
                    .toText());
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
    w.txFYBeginPrev->setText(shown(m_years.unclosedBegin));
    w.txFYEndPrev->setText(shown(m_years.unclosedEnd));
    w.txFYBegin->setText(shown(m_years.nextBegin));
    w.txFYEnd->setText(shown(m_years.nextEnd));
    // Needs two boundaries at least. With a single one nextBegin is invalid, so the new-year
    // button and the area boxes stay disabled.
    const bool yearOpen = m_years.nextBegin.isValid() && m_years.nextEnd.isValid();
    w.cmdNFYear->setEnabled(yearOpen);
    for (std::size_t i = 0; i < closingAreas.size(); ++i) {
        w.areaBoxes[i]->setText(shown(m_closing[i]));
        w.areaBoxes[i]->setEnabled(yearOpen);
    }
    return true;
}

// Runs on each keystroke, so a half-typed date that cannot be read simply keeps the button
// disabled.
void DatesFrame::boxEdited(QLineEdit* box)
{
    Widgets& w = *m_w;
    const QDate typed = fiscal::parseDate(box->text());
    if (box == w.txFYBegin || box == w.txFYEnd) {
        // Both boxes are read whichever was edited, since the one button saves the pair.
        const QDate b = fiscal::parseDate(w.txFYBegin->text());
        const QDate e = fiscal::parseDate(w.txFYEnd->text());
        // The begin must come after the unclosed year's begin; the end after the begin.
        const bool afterPrevious = !m_years.unclosedBegin.isValid() || b > m_years.unclosedBegin;
        // With an unclosed year from 1 January 2023, a begin on that same day is refused and 2
        // January 2023 passes, provided the end is later than the begin.
        w.cmdFYear->setEnabled(b.isValid() && e.isValid() && afterPrevious && b < e);
        return;
    }
    for (std::size_t i = 0; i < closingAreas.size(); ++i) {
        if (w.areaBoxes[i] != box)
            continue;
        // Never before the unclosed year, other areas never before the
        // accountancy's closing, and a date other than the stored one.
        bool ok = typed.isValid() && typed != m_closing[i];
        if (ok && m_years.unclosedBegin.isValid())
            ok = typed >= m_years.unclosedBegin;
        // With the accountancy closed up to 31 March 2023, 28 February 2023 is refused for the
        // bank. The accountancy itself skips this check and may go back as far as the begin of the
        // unclosed year.
        if (ok && i != 0 && m_closing[0].isValid())
            ok = typed >= m_closing[0];
        w.areaButtons[i]->setEnabled(ok);
    }
}

// Answers a reference, so a caller can put another function in place of the input box. No value
// means the box was cancelled; otherwise the text comes back as typed and the caller has to parse
// it.
DatesFrame::EndAsker& DatesFrame::endAsker()
{
    static EndAsker asker = [](const QString& proposed) -> std::optional<QString> {
        ds::ParamsPtr form = ds::IQELParamsImpl::create();
        // The caption is also the field's key, so the same string must be used to read the answer.
        const QString key = adminText(admintext::EndDate);
        form->setItem(key, Variant(proposed));
        form->setItem(key, QStringLiteral("DateFormat"), Variant(true));
        if (!showInputBox(form, 1, adminText(admintext::NewFiscalYear)))
            return std::nullopt;
        return form->Item(key).toText();
    };
    return asker;
}

// Like endAsker but with two fields; the pair is the begin, then the end, both still unparsed.
DatesFrame::YearAsker& DatesFrame::yearAsker()
{
    static YearAsker asker = [](const QString& begin, const QString& end) -> std::optional<std::pair<QString, QString>> {
        ds::ParamsPtr form = ds::IQELParamsImpl::create();
        const QString from = adminText(admintext::BeginDate);
        const QString to = adminText(admintext::EndDate);
        form->setItem(from, Variant(begin));
        form->setItem(from, QStringLiteral("DateFormat"), Variant(true));
        form->setItem(to, Variant(end));
        form->setItem(to, QStringLiteral("DateFormat"), Variant(true));
        if (!showInputBox(form, 1, adminText(admintext::FiscalYearDates)))
            return std::nullopt;
        return std::make_pair(form->Item(from).toText(), form->Item(to).toText());
    };
    return asker;
}

// Asks for the first fiscal year of a database that has none. False means nothing was asked, for
// want of a server or because a year's end is stored; true means it was asked, even if the saving
// ended in an error. An asker put in place must give dates in the end, since an answer without a
// value repeats the question.
bool DatesFrame::askFirstYear()
{
    const ds::ServerPtr server = m_db.server();
    if (!server)
        return false;
    loadDates(*server);
    if (m_years.nextEnd.isValid())
        return false;
    // Proposes the current calendar year: at any time in 2025 that is 1 January to 31 December
    // 2025.
    const int year = QDate::currentDate().year();
    QString begin = shown(QDate(year, 1, 1));
    QString end = shown(QDate(year, 12, 31));
    for (;;) {
        const auto typed = yearAsker()(begin, end);
        if (!typed)
            continue;   // the year is needed: cancel asks again
        // Kept for the next round, so that dates not accepted are offered again for correction.
        begin = typed->first;
        end = typed->second;
        try {
            // An answer of false asks again, while an error is told and ends the loop.
            if (fiscal::changeNextYear(*server->Connection(), fiscal::parseDate(begin), fiscal::parseDate(end)))
                break;
        } catch (const Error& e) {
            tell(admintext::FiscalYearError, msgstyle::Exclamation, e.description());
            break;
        }
    }
    loadDates(*server);
    return true;
}

void DatesFrame::changeNextYear()
{
    Widgets& w = *m_w;
    const ds::ServerPtr server = m_db.server();
    // Disabled before the question; the reload at the end leaves it so until a date is edited
    // again.
    w.cmdFYear->setEnabled(false);
    if (!server)
        return;
    if (ask(adminText(admintext::ChangeFiscalYearAsk), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2)
        == answer::Yes) {
        try {
            fiscal::changeNextYear(*server->Connection(), fiscal::parseDate(w.txFYBegin->text()),
                                   fiscal::parseDate(w.txFYEnd->text()));
        } catch (const Error& e) {
            tell(admintext::FiscalYearError, msgstyle::Exclamation, e.description());
        }
    }
    // Also runs after a No or an error, and then puts the stored dates back in place of the typed
    // ones.
    loadDates(*server);
}

// Each question or check can end the step, and openNewYear, the one call that creates the year,
// comes after all of them. Exits that changed nothing go through done, which gives the button
// back; the others reload the dates, which sets the button as well.
void DatesFrame::newFiscalYear()
{
    Widgets& w = *m_w;
    const ds::ServerPtr server = m_db.server();
    if (!server || !m_years.nextEnd.isValid())
        return;
    w.cmdNFYear->setEnabled(false);
    const auto done = [&] { w.cmdNFYear->setEnabled(m_years.nextBegin.isValid() && m_years.nextEnd.isValid()); };
    // Default2 makes the second button, No, the default, so pressing Enter by habit does not start
    // the year.
    const int32_t yesNo = msgstyle::YesNo | msgstyle::Question | msgstyle::Default2;
    try {
        if (ask(adminText(admintext::NewFiscalYearAsk), yesNo) != answer::Yes)
            return done();
        // Found before the date is asked for, but only ArchiveNotUpdated ends the step here;
        // another refusal is told once a usable end date was typed.
        const int refusal = fiscal::newYearRefusal(*server, m_years.nextBegin, QDate::currentDate());
        if (refusal == admintext::ArchiveNotUpdated) {
            tell(refusal, msgstyle::Critical);
            return done();
        }
        // Proposes the same day a year later: 31 December 2024 gives 31 December 2025. An end on
        // 29 February gives 28 February when the next year has no such day.
        const std::optional<QString> typed = endAsker()(shown(m_years.nextEnd.addYears(1)));
        if (!typed)
            return done();
        const QDate newEnd = fiscal::parseDate(*typed);
        // A date that cannot be read, or one not after the present end, ends the step without a
        // message.
        if (!newEnd.isValid() || newEnd <= m_years.nextEnd) {
            loadDates(*server);
            return;
        }
        if (refusal != 0) {
            tell(refusal, msgstyle::Exclamation);
            return done();
        }
        // The question comes up only if documents lie beyond the new end; with none the step goes
        // straight on to the confirmation.
        if (fiscal::documentsAfter(*server->Connection(), newEnd) > 0
            && ask(adminText(admintext::DocumentNumbersOverwritten), yesNo) != answer::Yes)
            return done();
        // Names the whole new year. With the present end at 31 December 2024 and a new end of 31
        // December 2025 it shows 1 January 2025 and 31 December 2025.
        const QString confirm = adminText(admintext::CreateNewFiscalYear) + QLatin1Char(' ')
                                + shown(m_years.nextEnd.addDays(1)) + QStringLiteral(" ... ") + shown(newEnd)
                                + QStringLiteral(" ?");
        if (ask(confirm, yesNo) != answer::Yes)
            return done();
        QString reason;
        if (!fiscal::openNewYear(*server, m_years, newEnd, reason)) {
            // A No to the closing's question, or a refusal it told already,
            // ends the step with nothing written and nothing more to say.
            if (!reason.isEmpty())
                tell(admintext::FiscalYearError, msgstyle::Exclamation, reason);
            loadDates(*server);
            return;
        }
        // Every page reads the database again (the document series changed).
        QELCommands::instance().Execute(adminevent::OpenDatabase);
        // The event just marks the pages stale until their tab is chosen, so the frame, already on
        // show, has to reload itself.
        loadDates(*server);
    } catch (const Error& e) {
        tell(admintext::FiscalYearError, msgstyle::Exclamation, e.description());
        loadDates(*server);
    }
}

// Closes one area up to the day in its box; area is an index into closingAreas, and one outside it
// is ignored.
void DatesFrame::closeArea(std::size_t area)
{
    Widgets& w = *m_w;
    const ds::ServerPtr server = m_db.server();
    if (!server || area >= closingAreas.size())
        return;
    w.areaButtons[area]->setEnabled(false);
    const QDate day = fiscal::parseDate(w.areaBoxes[area]->text());
    try {
        // Unbooked documents stop the closing of the accountancy alone; for the other areas the
        // check is skipped and closePeriod decides.
        if (area == 0 && fiscal::unbookedUpTo(*server->Connection(), day) > 0) {
            tell(admintext::UnbookedDocuments, msgstyle::Exclamation);
        } else {
            QString reason;
            // A refusal of the closing says why in the user's words.
            if (!fiscal::closePeriod(*server, day, QLatin1String(closingAreas[area].name), reason) && !reason.isEmpty())
                ask(reason, msgstyle::OKOnly | msgstyle::Exclamation);
        }
    } catch (const Error& e) {
        tell(admintext::FiscalYearError, msgstyle::Exclamation, e.description());
    }
    // Runs after success, refusal and error alike: the box shows the stored closing again and the
    // button stays disabled until the next edit.
    loadDates(*server);
}

}  // namespace qel::admin
