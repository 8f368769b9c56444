/*
 * Lets the user pick one day on a month calendar. A click, a month button and the today link all
 * change the calendar's selection, and its signal runs selectionChanged, which moves the bold mark
 * and rewrites the title. The chosen day reaches m_value only in accept, so after a cancel Value()
 * still returns what it held before. The window's place is kept in the user settings in twips: the
 * constructor reads it, and accept and reject both write it.
 */
#include "client/header/datepicker.h"

#include "client/header/headerconst.h"
#include "shared/datetyping.h"
#include "shared/qttexts.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <QtGui/QTextCharFormat>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace qel::header {

namespace {
constexpr int MaxMonths = 5;
const QString CalendarLeftKey = QStringLiteral("CalendarLeft");
const QString CalendarTopKey = QStringLiteral("CalendarTop");
const QString MonthsKey = QStringLiteral("NumberOfMonths");
}  // namespace

QDate stepMonth(const QDate& date, int direction)
{
    if (!date.isValid())
        return date;
    // The month is stepped from its first day and the day is put back afterwards: 31 January 2023
    // gives 1 February, then min(31, 28) = 28. The lowered day is not remembered, so a further
    // step gives 28 March, not 31.
    const QDate first(date.year(), date.month(), 1);
    const QDate target = first.addMonths(direction < 0 ? -1 : 1);
    return QDate(target.year(), target.month(), std::min(date.day(), target.daysInMonth()));
}

int monthsShown(int setting)
{
    return std::clamp(setting, 1, MaxMonths);
}

DatePicker::DatePicker(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(UIStrings::GetUIString(textid::Calendar));
    QELSettings& settings = QELSettings::instance();
    bool ok = false;
    const int months = settings.Value(MonthsKey, Variant(1)).toInt(&ok);
    m_months = monthsShown(ok ? months : 1);
    m_view = new QCalendarWidget(this);
    // Month and day names and the first day of the week of the program's language.
    m_view->setLocale(QtTexts::locale());
    m_view->setGridVisible(false);
    m_view->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_view->setNavigationBarVisible(true);
    m_prev = new QPushButton(QStringLiteral("<"), this);
    m_next = new QPushButton(QStringLiteral(">"), this);
    // Both texts go in with one arg call, so a percent sign in the translated word is not taken
    // for a placeholder. The word is escaped because the label shows it as rich text.
    m_today = new QLabel(QStringLiteral("<a href=\"today\">%1%2</a>")
                             .arg(UIStrings::GetUIString(textid::Today).toHtmlEscaped(),
                                  DatePattern::current().format(QDate::currentDate())),
                         this);
    m_ok = new QPushButton(UIStrings::GetUIString(buttontext::OK), this);
    m_cancel = new QPushButton(UIStrings::GetUIString(buttontext::Cancel), this);
    m_ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    auto* nav = new QHBoxLayout;
    nav->addWidget(m_prev);
    nav->addStretch();
    nav->addWidget(m_today);
    nav->addStretch();
    nav->addWidget(m_next);
    grid->addLayout(nav, 0, 0);
    grid->addWidget(m_view, 1, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 2, 0);
    m_view->setMinimumWidth(m_view->sizeHint().width() * m_months);

    connect(m_prev, &QPushButton::clicked, this, &DatePicker::previousMonth);
    connect(m_next, &QPushButton::clicked, this, &DatePicker::nextMonth);
    connect(m_today, &QLabel::linkActivated, this, &DatePicker::chooseToday);
    connect(m_ok, &QPushButton::clicked, this, &DatePicker::accept);
    connect(m_cancel, &QPushButton::clicked, this, &DatePicker::reject);
    connect(m_view, &QCalendarWidget::selectionChanged, this, &DatePicker::selectionChanged);
    connect(m_view, &QCalendarWidget::activated, this, &DatePicker::accept);

    // A place is used only when both coordinates are stored; they are in twips, hence the
    // division.
    const QString left = settings.Value(CalendarLeftKey), top = settings.Value(CalendarTopKey);
    if (!left.isEmpty() && !top.isEmpty()) {
        // The stored place, kept on the screen with the title bar.
        adjustSize();
        screenplace::moveTo(this, QPoint(int(left.toDouble() / TwipsPerPixel), int(top.toDouble() / TwipsPerPixel)));
    }
    // Needs the calendar built above. The invalid date selects today but leaves Value() invalid
    // until OK.
    setValue(QDate());
}

DatePicker::~DatePicker() = default;

void DatePicker::setValue(const QDate& date)
{
    m_value = date;
    m_marked = date.isValid() ? date : QDate::currentDate();
    m_view->setSelectedDate(m_marked);
    // The calendar signals only when its selection changes, so this direct call sets the mark and
    // the title even if the date was already selected.
    selectionChanged();
}

QDate DatePicker::shownDate() const
{
    return m_view->selectedDate();
}

void DatePicker::nextMonth()
{
    // Steps from the selected day, not from the page in view: turning pages in the calendar's own
    // navigation bar leaves the selection alone.
    m_view->setSelectedDate(stepMonth(m_view->selectedDate(), 1));
}

void DatePicker::previousMonth()
{
    m_view->setSelectedDate(stepMonth(m_view->selectedDate(), -1));
}

void DatePicker::chooseToday()
{
    m_view->setSelectedDate(QDate::currentDate());
}

void DatePicker::selectionChanged()
{
    const QDate shown = m_view->selectedDate();
    QTextCharFormat plain;
    // m_marked still holds the day marked before. Going from 10 to 12 May gives the 10th a plain
    // format, then makes the 12th bold and remembers it.
    if (m_marked.isValid() && m_marked != shown)
        m_view->setDateTextFormat(m_marked, plain);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    m_view->setDateTextFormat(shown, bold);
    m_marked = shown;
    setWindowTitle(UIStrings::GetUIString(textid::Calendar) + QLatin1Char(' ') + DatePattern::current().format(shown));
}

void DatePicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_initialized = true;
}

void DatePicker::savePlace()
{
    QELSettings& settings = QELSettings::instance();
    settings.setValue(CalendarLeftKey, Variant(double(x() * TwipsPerPixel)));
    settings.setValue(CalendarTopKey, Variant(double(y() * TwipsPerPixel)));
}

// Also reached by activating a day in the calendar, for example with a double click.
void DatePicker::accept()
{
    m_canceled = false;
    m_value = m_view->selectedDate();
    savePlace();
    QDialog::accept();
}

// The window's close button ends here too, through QDialog's close handling; m_value is left
// untouched.
void DatePicker::reject()
{
    m_canceled = true;
    savePlace();
    QDialog::reject();
}

}  // namespace qel::header
