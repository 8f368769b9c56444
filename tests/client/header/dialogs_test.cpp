// The date picker's month steps and result, and the levels the field-path
// picker offers.
#include "client/header/datepicker.h"
#include "client/header/fieldpathpicker.h"

#include "shared/qttexts.h"
#include "shared/settings.h"
#include "support/look.h"
#include "support/qstring_print.h"


#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

namespace {

using namespace qel;
using namespace qel::header;

// One step of a single month: direction is 1 for forward and -1 for back, and the step from the
// first date must land on the second.
struct StepCase {
    QDate from;
    int direction;
    QDate to;
};

// A day the target month lacks becomes that month's last day: 31 March 2025 steps forward to 30
// April and back to 28 February. 15 January exists in December too, so only month and year change.
TEST(DatePicker, MonthStepsKeepTheDayWhereTheMonthHasIt)
{
    const StepCase cases[] = {
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},    // leap year
        {QDate(2025, 1, 31), 1, QDate(2025, 2, 28)},
        {QDate(2025, 3, 31), -1, QDate(2025, 2, 28)},
        {QDate(2024, 3, 31), -1, QDate(2024, 2, 29)},
        {QDate(2025, 3, 31), 1, QDate(2025, 4, 30)},
        {QDate(2025, 12, 31), 1, QDate(2026, 1, 31)},   // over the year's end
        {QDate(2025, 1, 15), -1, QDate(2024, 12, 15)},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(stepMonth(c.from, c.direction), c.to) << c.from.toString(Qt::ISODate).toStdString();
}

// Counts outside the range are pulled to the nearer end, so 0 gives 1 and 9 gives 5, while 3
// passes unchanged.
TEST(DatePicker, MonthsShownStayBetweenOneAndFive)
{
    EXPECT_EQ(monthsShown(0), 1);
    EXPECT_EQ(monthsShown(3), 3);
    EXPECT_EQ(monthsShown(9), 5);
}

TEST(DatePicker, OpensAtTodayWithoutAValueAndReturnsTheChosenDay)
{
    DatePicker picker;
    EXPECT_EQ(picker.shownDate(), QDate::currentDate());
    // Accepting without any choice takes the date on show as the value.
    picker.accept();
    EXPECT_FALSE(picker.Canceled());
    EXPECT_EQ(picker.Value(), QDate::currentDate());

    DatePicker other;
    other.setValue(QDate(2025, 1, 31));
    other.nextMonth();
    EXPECT_EQ(other.shownDate(), QDate(2025, 2, 28));
    // Each step starts from the date shown, not from the one set at first. The 31st was cut to 28
    // in February, so the two steps back give 28 January and then 28 December 2024, not the 31st.
    other.previousMonth();
    other.previousMonth();
    EXPECT_EQ(other.shownDate(), QDate(2024, 12, 28));
    other.accept();
    EXPECT_EQ(other.Value(), QDate(2024, 12, 28));
}

TEST(DatePicker, CancelKeepsTheCallersDate)
{
    DatePicker picker;
    picker.setValue(QDate(2025, 5, 5));
    picker.nextMonth();
    picker.reject();
    EXPECT_TRUE(picker.Canceled());
    // The month step had moved the picker on to June; after reject the value is still the date
    // passed to setValue.
    EXPECT_EQ(picker.Value(), QDate(2025, 5, 5));
}

// The picker in every look: month and day names in the program's language
// (not the system's), weeks from Monday, nothing cut.
class DatePickerLook : public qeltest::look::LookTest {};

TEST_P(DatePickerLook, MonthAndDayNamesAreInTheLanguage)
{
    DatePicker picker;
    picker.setValue(QDate(2025, 1, 15));
    const QLocale locale = QtTexts::localeOf(GetParam().language);
    // The lookup goes by the object names Qt gives the inner widgets of its calendar, so the
    // assertion stops the test before a null pointer is used.
    auto* month = picker.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_TRUE(month);
    EXPECT_EQ(month->text(), locale.standaloneMonthName(1));
    auto* days = picker.findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(days);
    // Row 0 of the calendar's model holds the day names, so its first cell shows which day the
    // week begins with.
    const QString first = days->model()->data(days->model()->index(0, 0)).toString();
    EXPECT_EQ(first, locale.dayName(Qt::Monday, QLocale::ShortFormat));
    // Qt's C locale has English names, so in English the two would be equal. In other languages
    // this catches a locale that fell back to English, which the comparison above would miss.
    if (GetParam().language != lang::English) {
        EXPECT_NE(first, QLocale(QLocale::C).dayName(Qt::Monday, QLocale::ShortFormat))
            << "an English day name in another language";
    }
    look(&picker, "date-picker");
}

QEL_LOOK_TEST_SUITE(DatePickerLook);

// ---------------------------------------------------------------- the field-path picker's levels

ds::FieldDef column(const char* name, int32_t attributes = 0)
{
    ds::FieldDef f;
    f.name = QString::fromLatin1(name);
    f.attributes = attributes;
    return f;
}

// An empty type gives a link that leads nowhere, as "Broken" below.
ds::FieldDef link(const char* name, const char* type, int32_t attributes)
{
    ds::FieldDef f = column(name, attributes);
    f.kind = ds::FieldKind::Link;
    f.linkedType = QString::fromLatin1(type);
    return f;
}

struct LevelCase {
    const char* what;
    // True lists the plain columns along with the links; false lists links alone, and then even
    // offerId adds no ID.
    bool leafOnly;
    bool offerId;
    // A link is offered when its attribute bit is in this mask, so 0 offers none.
    int32_t mask;
    QStringList names;
};

TEST(FieldPathPicker, ALevelOffersFieldsThenLinksByCaption)
{
    // Two entries must never appear: RowKey, a key column that offerId does not bring in, and
    // Broken, which has the Reference bit but no linked type.
    const std::vector<ds::FieldDef> fields = {
        column("ID", ds::fieldattr::Key), column("name"), column("Code"), column("RowKey", ds::fieldattr::Key),
        link("Rows", "SDInvoiceRow", ds::fieldattr::RowsLink), link("partner", "Partner", ds::fieldattr::Reference),
        link("Broken", "", ds::fieldattr::Reference),
    };
    const LevelCase cases[] = {
        {"fields and references", true, false, ds::fieldattr::Reference,
         {QStringLiteral("Code"), QStringLiteral("name"), QStringLiteral("partner")}},
        {"ID offered", true, true, ds::fieldattr::Reference,
         {QStringLiteral("Code"), QStringLiteral("ID"), QStringLiteral("name"), QStringLiteral("partner")}},
        {"both link kinds", true, false, ds::fieldattr::Reference | ds::fieldattr::RowsLink,
         {QStringLiteral("Code"), QStringLiteral("name"), QStringLiteral("partner"), QStringLiteral("Rows")}},
        {"links only where links are chosen", false, true, ds::fieldattr::RowsLink, {QStringLiteral("Rows")}},
        {"no mask: no links", true, false, 0, {QStringLiteral("Code"), QStringLiteral("name")}},
    };
    for (const LevelCase& c : cases) {
        QStringList names;
        // Without a caption function the names themselves order the level, ignoring case: Code,
        // ID, name, with the links after them.
        for (const PathField& f : pathLevel(fields, c.leafOnly, c.offerId, c.mask, nullptr))
            names << f.name;
        EXPECT_EQ(names, c.names) << c.what;
    }
    // Captions are the translated names, and the order follows them.
    const auto level = pathLevel(fields, true, false, 0, [](const QString& n) {
        // Only Code gets another caption, one that sorts behind "name", so the order of the two
        // fields turns round.
        return n == QLatin1String("Code") ? QStringLiteral("zz code") : n;
    });
    ASSERT_EQ(level.size(), 2u);
    EXPECT_EQ(level[0].name, QStringLiteral("name"));
    EXPECT_EQ(level[1].caption, QStringLiteral("zz code"));
}

}  // namespace
