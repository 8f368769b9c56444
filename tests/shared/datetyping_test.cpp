// The date pattern and the date typing state machine, driven by keystroke
// sequences on an editor that behaves like a line edit.
#include "shared/datetyping.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

using namespace qel;

namespace {

// A line editor: typing replaces the selection (or inserts at the caret),
// Backspace removes the selection or the character before the caret, and
// every change of the text notifies its owner. With twoNotices a typed
// character that replaces a selection gives two notices (removal, insertion),
// as some editors do.
class LineEditor : public DateEditor {
public:
    QString t;
    int c = 0;
    int s = 0;
    bool twoNotices = false;
    std::function<void()> notify;
    int changedCalls = 0;

    QString text() const override { return t; }
    void setText(const QString& text) override
    {
        const bool differs = text != t;
        t = text;
        c = std::min(c, int(t.size()));
        s = 0;
        if (differs && notify)
            notify();
    }
    int caret() const override { return c; }
    void setCaret(int p) override
    {
        c = std::clamp(p, 0, int(t.size()));
        s = 0;
    }
    int selectionLength() const override { return s; }
    void setSelectionLength(int n) override { s = std::clamp(n, 0, int(t.size()) - c); }
    void changed() override { ++changedCalls; }

    // What the editor does with a key the typing let through.
    void apply(int key)
    {
        if (key == DateTyping::Backspace) {
            if (s > 0) {
                t.remove(c, s);
                s = 0;
            } else if (c > 0) {
                t.remove(--c, 1);
            } else {
                return;
            }
            notify();
            return;
        }
        if (s > 0) {
            t.remove(c, s);
            s = 0;
            if (twoNotices)
                notify();
        }
        t.insert(c++, QChar(key));
        notify();
    }
};

// "text|caret|selection".
QString stateOf(const LineEditor& e)
{
    return QStringLiteral("%1|%2|%3").arg(e.t).arg(e.c).arg(e.s);
}

void setState(LineEditor& e, const QString& state)
{
    const QStringList p = state.split(QLatin1Char('|'));
    e.t = p.value(0);
    e.c = p.value(1).toInt();
    e.s = p.value(2).toInt();
}

// Keys: characters as typed, "^" Ctrl+D, "<" Backspace.
struct Typist {
    LineEditor editor;
    DateTyping typing;
    Typist(const DatePattern& pattern, const QDate& today, bool twoNotices = false)
    {
        typing.setPattern(pattern);
        typing.setToday([today] { return today; });
        editor.twoNotices = twoNotices;
        editor.notify = [this] { typing.change(editor); };
    }
    void keys(const QString& keys)
    {
        for (QChar ch : keys) {
            int key = ch == QLatin1Char('^') ? DateTyping::CtrlD
                      : ch == QLatin1Char('<') ? DateTyping::Backspace
                                                : ch.unicode();
            typing.keyPress(editor, key);
            if (key != 0)
                editor.apply(key);
        }
    }
};

DatePattern pattern(const char* regional)
{
    return *DatePattern::fromRegionalText(QString::fromLatin1(regional));
}

struct TypingCase {
    const char* regional;   // 31 December 1899 as the region writes it
    const char* start;      // "text|caret|selection"
    const char* keys;
    const char* expected;
};

void PrintTo(const TypingCase& c, std::ostream* os)
{
    *os << c.regional << " [" << c.start << "] + \"" << c.keys << "\"";
}

class DateTypingTable : public ::testing::TestWithParam<TypingCase> {};

TEST_P(DateTypingTable, KeysGiveTheText)
{
    const TypingCase& c = GetParam();
    for (bool twoNotices : {false, true}) {
        Typist r(pattern(c.regional), QDate(2025, 3, 14), twoNotices);
        setState(r.editor, QString::fromLatin1(c.start));
        r.keys(QString::fromLatin1(c.keys));
        EXPECT_EQ(stateOf(r.editor), QString::fromLatin1(c.expected)) << (twoNotices ? "two notices" : "one notice");
    }
}

// Today is 14 March 2025.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTypingTable,
    ::testing::Values(
        // An empty cell: a separator gives today, the day kept, the rest selected.
        TypingCase{"31.12.1899", "||", ".", "14.03.2025|3|7"},
        // A first digit is completed from today; the rest stays selected.
        TypingCase{"31.12.1899", "||", "0", "04.03.2025|1|9"},
        // The second digit of the day adds the separator.
        TypingCase{"31.12.1899", "||", "05", "05.03.2025|3|7"},
        TypingCase{"31.12.1899", "||", "0512", "05.12.2025|6|4"},
        TypingCase{"31.12.1899", "||", "05122024", "05.12.2024|10|0"},
        // A separator after one digit pads the part.
        TypingCase{"31.12.1899", "||", "5.", "05.03.2025|3|7"},
        TypingCase{"31.12.1899", "||", "5.7.", "05.07.2025|6|4"},
        // The year is overtyped digit by digit.
        TypingCase{"31.12.1899", "||", "5.7.24", "05.07.2425|8|2"},
        // Ctrl+D in any state.
        TypingCase{"31.12.1899", "01.01.2000|4|1", "^", "14.03.2025|0|10"},
        TypingCase{"31.12.1899", "||", "^", "14.03.2025|0|10"},
        // The whole date selected: + and k step forward, - and m back.
        TypingCase{"31.12.1899", "14.03.2025|0|10", "+", "15.03.2025|0|10"},
        TypingCase{"31.12.1899", "14.03.2025|0|10", "k", "15.03.2025|0|10"},
        TypingCase{"31.12.1899", "14.03.2025|0|10", "-", "13.03.2025|0|10"},
        TypingCase{"31.12.1899", "14.03.2025|0|10", "m", "13.03.2025|0|10"},
        TypingCase{"31.12.1899", "31.12.2024|0|10", "+", "01.01.2025|0|10"},
        // A text that is no date: + leaves it, selected.
        TypingCase{"31.12.1899", "xx|0|2", "+", "xx|0|2"},
        // The whole date selected and a separator: the day stays.
        TypingCase{"31.12.1899", "14.03.2025|0|10", ".", "14.03.2025|3|7"},
        // Just after a separator: nothing changes.
        TypingCase{"31.12.1899", "14.03.2025|3|0", ".", "14.03.2025|3|0"},
        // The selection begins with a separator: over it.
        TypingCase{"31.12.1899", "14.03.2025|2|8", ".", "14.03.2025|3|7"},
        // - only partly selected is a separator, not a step back.
        TypingCase{"31.12.1899", "14.03.2025|1|9", "-", "01.03.2025|3|7"},
        // Backspace steps back one character and keeps the rest selected.
        TypingCase{"31.12.1899", "14.03.2025|5|5", "<", "14.03.2025|4|6"},
        TypingCase{"31.12.1899", "14.03.2025|1|9", "<", "14.03.2025|0|10"},
        // ... also back over a separator (no separator is put back after Backspace).
        TypingCase{"31.12.1899", "14.03.2025|3|7", "<", "14.03.2025|2|8"},
        TypingCase{"31.12.1899", "14.03.2025|3|7", "<<", "14.03.2025|1|9"},
        // Backspace over the whole date empties the cell.
        TypingCase{"31.12.1899", "14.03.2025|0|10", "<", "|0|0"},
        // Past the tenth character, and letters: refused.
        TypingCase{"31.12.1899", "14.03.2025|10|0", "5", "14.03.2025|10|0"},
        TypingCase{"31.12.1899", "14.03.2025|4|6", "a", "14.03.2025|4|6"},
        // A name typed over the whole date leaves it as it was (blanks refused like letters).
        TypingCase{"1899-12-31", "2026-12-14|0|10", "Nordic Hardware", "2026-12-14|0|10"},
        TypingCase{"31.12.1899", "14.03.2025|3|7", " ", "14.03.2025|3|7"},
        // A separator in the year part with nothing after it: refused.
        TypingCase{"31.12.1899", "14.03.2025|7|3", ".", "14.03.2025|7|3"},
        // A separator typed after the month with nothing selected, then a digit.
        TypingCase{"31.12.1899", "14.03|5|0", ".2", "14.03.2025|7|3"},
        // Month first.
        TypingCase{"12/31/1899", "||", "1205", "12/05/2025|6|4"},
        TypingCase{"12/31/1899", "||", "3/", "03/14/2025|3|7"},
        // The ISO order of Linux locales: year first, separators after 4 and 7.
        TypingCase{"1899-12-31", "||", "2024", "2024-03-14|5|5"},
        TypingCase{"1899-12-31", "||", "202412", "2024-12-14|8|2"},
        TypingCase{"1899-12-31", "||", "2024123", "2024-12-34|9|1"},
        TypingCase{"1899-12-31", "||", ".", "2025-03-14|5|5"},
        TypingCase{"1899-12-31", "||", "7.", "2007-03-14|5|5"},
        TypingCase{"1899-12-31", "||", "2024-6.", "2024-06-14|8|2"},
        TypingCase{"1899-12-31", "2025-03-14|0|10", "-", "2025-03-13|0|10"},
        TypingCase{"1899-12-31", "2025-03-14|0|10", ".", "2025-03-14|5|5"},
        TypingCase{"1899-12-31", "2025-03-14|5|5", "<", "2025-03-14|4|6"}));

TEST(DateTyping, KeyStepCallsTheOwnersChangeHandlingAfterItsOwnWrites)
{
    Typist r(pattern("31.12.1899"), QDate(2025, 3, 14));
    r.keys(QStringLiteral("^"));
    EXPECT_EQ(r.editor.changedCalls, 1);
    r.keys(QStringLiteral("+."));
    EXPECT_EQ(r.editor.changedCalls, 3);
    // A digit goes on to the editor: the owner's handling runs on its notice, not here.
    r.keys(QStringLiteral("2"));
    EXPECT_EQ(r.editor.changedCalls, 3);
}

TEST(DateTyping, ChangeStepActsOnlyWhenArmed)
{
    Typist r(pattern("31.12.1899"), QDate(2025, 3, 14));
    r.editor.t = QStringLiteral("1");
    r.editor.c = 1;
    r.typing.change(r.editor);
    EXPECT_EQ(stateOf(r.editor), QStringLiteral("1|1|0"));
    EXPECT_FALSE(r.typing.pending());
}

TEST(DateTyping, FindDialogFlavourKeepsNoRestAndHasNoBackspaceRule)
{
    DateTyping::Options o;
    o.backspaceRule = false;
    o.rearmAfterSelection = false;
    o.fixedSeparatorPositions = true;
    LineEditor e;
    DateTyping t(o);
    t.setPattern(pattern("31.12.1899"));
    t.setToday([] { return QDate(2025, 3, 14); });
    e.notify = [&] { t.change(e); };
    auto type = [&](const QString& keys) {
        for (QChar ch : keys) {
            int key = ch == QLatin1Char('<') ? DateTyping::Backspace : ch.unicode();
            t.keyPress(e, key);
            if (key != 0)
                e.apply(key);
        }
    };
    type(QStringLiteral("0"));
    EXPECT_EQ(stateOf(e), QStringLiteral("04.03.2025|1|9"));
    // A digit that replaced the selection is not completed.
    type(QStringLiteral("5"));
    EXPECT_EQ(stateOf(e), QStringLiteral("05|2|0"));
    setState(e, QStringLiteral("14.03.2025|5|5"));
    type(QStringLiteral("<"));
    EXPECT_EQ(stateOf(e), QStringLiteral("14.03|5|0"));
}

// --- the pattern ----------------------------------------------------------------------------------------

TEST(DatePattern, FromRegionalText)
{
    struct Case {
        const char* text;
        const char* pattern;
        int pos1, pos2;
    } cases[] = {
        {"31.12.1899", "dd.mm.yyyy", 2, 5},
        {"12/31/1899", "mm/dd/yyyy", 2, 5},
        {"1899-12-31", "yyyy-mm-dd", 4, 7},
        {"31/12/1899", "dd/mm/yyyy", 2, 5},
    };
    for (const Case& c : cases) {
        const auto p = DatePattern::fromRegionalText(QString::fromLatin1(c.text));
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(p->text(), QString::fromLatin1(c.pattern)) << c.text;
        EXPECT_EQ(p->sepPos1(), c.pos1) << c.text;
        EXPECT_EQ(p->sepPos2(), c.pos2) << c.text;
    }
    EXPECT_FALSE(DatePattern::fromRegionalText(QStringLiteral("12/31/99")));
    EXPECT_FALSE(DatePattern::fromRegionalText(QStringLiteral("31 Dec 1899")));
}

TEST(DatePattern, FromLocaleKeepsOrderAndSeparatorWithFullYears)
{
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("de_DE"))).text(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("et_EE"))).text(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("en_US"))).text(), QStringLiteral("mm/dd/yyyy"));
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("sv_SE"))).text(), QStringLiteral("yyyy-mm-dd"));
    // The program's four languages as their countries write dates.
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("fi_FI"))).text(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("lv_LV"))).text(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(DatePattern::fromLocale(QLocale(QStringLiteral("en_GB"))).text(), QStringLiteral("dd/mm/yyyy"));
    // No usable short date (month names): the ISO order.
    EXPECT_EQ(DatePattern::fromLocale(QLocale::c()).text().size(), 10);
}

// The placeholder of a date field: the pattern the program writes dates in,
// spelled in the user's language.
TEST(DatePattern, PlaceholderSpellsThePatternInTheLanguage)
{
    // The program's own texts, whatever table another test left in place.
    const qel::TextTable table = qel::UIStrings::table();
    qel::TextTable texts(qel::UIStrings::ExtraLastId);
    ASSERT_TRUE(texts.loadFile(QStringLiteral(":/texts/client-extra-texts.tsv")));
    qel::UIStrings::setTable(texts);
    const int before = qel::UIStrings::UILanguage();
    struct Case {
        const char* regional;   // the pattern's regional text of 31 December 1899
        int language;
        const char* placeholder;
    } cases[] = {
        {"31.12.1899", qel::lang::Estonian, "pp.kk.aaaa"},
        {"1899-12-31", qel::lang::Finnish, "vvvv-kk-pp"},
        {"31.12.1899", qel::lang::Latvian, "dd.mm.gggg"},
        {"12/31/1899", qel::lang::English, "mm/dd/yyyy"},
        {"1899-12-31", qel::lang::Estonian, "aaaa-kk-pp"},
    };
    for (const Case& c : cases) {
        qel::UIStrings::setUILanguage(c.language);
        const auto pattern = DatePattern::fromRegionalText(QString::fromLatin1(c.regional));
        ASSERT_TRUE(pattern);
        EXPECT_EQ(pattern->placeholder(), QString::fromLatin1(c.placeholder)) << c.regional << " " << c.language;
    }
    qel::UIStrings::setUILanguage(before);
    qel::UIStrings::setTable(table);
}

TEST(DatePattern, ParseAndFormat)
{
    const QDate today(2025, 3, 14);
    const DatePattern dmy = pattern("31.12.1899");
    const DatePattern ymd = pattern("1899-12-31");
    const DatePattern mdy = pattern("12/31/1899");
    struct Case {
        const DatePattern* p;
        const char* text;
        QDateTime expected;   // invalid: no date
    } cases[] = {
        {&dmy, "14.03.2025", QDateTime(QDate(2025, 3, 14), QTime(0, 0))},
        {&dmy, "1.3.25", QDateTime(QDate(2025, 3, 1), QTime(0, 0))},
        {&dmy, "1/3/75", QDateTime(QDate(1975, 3, 1), QTime(0, 0))},
        {&dmy, " 14.03 ", QDateTime(QDate(2025, 3, 14), QTime(0, 0))},
        {&dmy, "14.03.2025 10:30", QDateTime(QDate(2025, 3, 14), QTime(10, 30))},
        {&dmy, "14.03.2025 10:30:15", QDateTime(QDate(2025, 3, 14), QTime(10, 30, 15))},
        {&dmy, "31.02.2025", QDateTime()},
        {&dmy, "14.03.2025 25:00", QDateTime()},
        {&dmy, "abc", QDateTime()},
        {&dmy, "14", QDateTime()},
        {&dmy, "", QDateTime()},
        {&dmy, ".  .", QDateTime()},
        {&ymd, "2025-03-14", QDateTime(QDate(2025, 3, 14), QTime(0, 0))},
        {&ymd, "25-3-1", QDateTime(QDate(2025, 3, 1), QTime(0, 0))},
        // A year of fewer than three digits is the two-digit window, never year 26.
        {&ymd, "26-12-14", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        {&ymd, " 026-12-14", QDateTime()},
        {&ymd, "0026-12-14", QDateTime()},
        {&dmy, "14.12.026", QDateTime()},
        {&dmy, "14.12.20255", QDateTime()},
        {&dmy, "014.12.2025", QDateTime()},
        // Words are no date unless they name a month, in English or a language of the program.
        {&ymd, "Nordic 26", QDateTime()},
        {&dmy, "Meadow Supply 12", QDateTime()},
        {&dmy, "14 Foo 2025", QDateTime()},
        {&dmy, "14 Dec 2025", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&dmy, "14. detsember 2025", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&dmy, "14 joulukuuta 25", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&dmy, "14. decembris", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&mdy, "DEC. 14, 2025", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&ymd, "2025 Dec 14", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&dmy, "14 Dec Jan 2025", QDateTime()},
        {&dmy, "Dec 2025", QDateTime()},
        {&dmy, "14.03.", QDateTime()},
        {&mdy, "12/14/2025", QDateTime(QDate(2025, 12, 14), QTime(0, 0))},
        {&mdy, "14/12/2025", QDateTime()},
    };
    for (const Case& c : cases) {
        const auto d = c.p->parse(QString::fromLatin1(c.text), today);
        if (c.expected.isValid()) {
            ASSERT_TRUE(d) << c.text;
            EXPECT_EQ(*d, c.expected) << c.text;
        } else {
            EXPECT_FALSE(d) << c.text;
        }
    }
    EXPECT_EQ(dmy.format(QDate(2024, 1, 2)), QStringLiteral("02.01.2024"));
    EXPECT_EQ(ymd.format(QDate(2024, 1, 2)), QStringLiteral("2024-01-02"));
}

}  // namespace
