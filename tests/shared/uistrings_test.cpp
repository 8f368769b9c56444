// The user-interface text table: lookup with English fallback and
// placeholders over the built-in rows and over small tables, the data format,
// and the shipped data file itself.
#include "shared/uistrings.h"

#include "shared/languagenotice.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <climits>
#include <set>

namespace qel {
namespace {

// Ids of 2..843 that have no row: 314 and 316, and the ids the text list
// skips.
const std::set<int> kIdsWithoutRow = {314, 316, 336, 568, 569, 574, 578, 579, 580, 581, 582,
                                      584, 585, 605, 611, 612, 613, 621, 622, 625, 626, 661};

// The rows of the shipped data files, read straight from the resources.
const TextTable& builtInRows()
{
    // Built on the first call and shared by the later ones. The table reaches up to ExtraLastId
    // because the second file has ids above UIStrings::LastId, such as 1001.
    static const TextTable t = [] {
        TextTable table(UIStrings::ExtraLastId);
        for (const char* file : {":/texts/client-texts.tsv", ":/texts/client-extra-texts.tsv"}) {
            QString error;
            // A file that fails to load is reported but does not stop the test, as an ASSERT
            // cannot be used in a function that returns a value. The comparisons then run against
            // whatever rows were loaded.
            if (!table.loadFile(QString::fromLatin1(file), &error))
                ADD_FAILURE() << file << ": " << error.toStdString();
        }
        return table;
    }();
    return t;
}

// Compares ids and texts position by position, so the same rows in another order count as
// different.
bool sameRows(const TextTable& a, const TextTable& b)
{
    const std::vector<TextTable::Row> x = a.rows();
    const std::vector<TextTable::Row> y = b.rows();
    // The sizes must agree before the loop, which indexes both lists with the same i.
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].id != y[i].id)
            return false;
        // Six cells, one for each of the languages 3..8; a language is found at its number minus
        // 3.
        for (int c = 0; c < 6; ++c)
            if (x[i].texts[c] != y[i].texts[c])
                return false;
    }
    return true;
}

// The language and the table are process-wide: every test starts from the
// built-in table and leaves both as it found them. Tests of other suites in
// the same process may have replaced the table before; then InitUIStrings
// does nothing and the built-in rows are put back by hand.
class UIStringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both copies are taken before InitUIStrings can fill the table, so TearDown can bring
        // back even a table without rows.
        m_table = UIStrings::table();
        m_language = UIStrings::UILanguage();
        UIStrings::InitUIStrings();
        if (!sameRows(UIStrings::table(), builtInRows()))
            UIStrings::setTable(builtInRows());
    }
    void TearDown() override
    {
        UIStrings::setTable(m_table);
        UIStrings::setUILanguage(m_language);
    }

    // Replaces the process-wide table with one parsed from a literal; TearDown removes it again.
    // The ASSERT leaves only this helper: if the literal does not parse, the calling test goes on
    // with the built-in rows.
    static void useTable(const char* tsv)
    {
        TextTable t(UIStrings::LastId + 1);
        QString error;
        ASSERT_TRUE(t.parse(QByteArray(tsv), &error)) << error.toStdString();
        UIStrings::setTable(t);
    }

private:
    TextTable m_table;
    int m_language = lang::Estonian;
};

// InitUIStrings fills the table once, from the built-in rows. Every test
// of the program starts with the texts not loaded, as the program does (the
// test run puts the tables back between tests, support/kept_texts.h).
TEST(UIStringsInitTest, FillsTheTableFromTheBuiltInRows)
{
    // If the table already had rows, InitUIStrings would leave them alone and the comparison below
    // would prove nothing about the filling.
    ASSERT_TRUE(UIStrings::table().rows().empty());
    UIStrings::InitUIStrings();
    EXPECT_TRUE(sameRows(UIStrings::table(), builtInRows()));
    UIStrings::setUILanguage(lang::Estonian);
    EXPECT_EQ(UIStrings::GetUIString(2), QStringLiteral("Jah"));
    // The further texts answer from the same table; ids between the two ranges do not.
    EXPECT_EQ(UIStrings::GetUIString(1001), QStringLiteral("Ootamatu viga"));
    EXPECT_EQ(UIStrings::GetUIString(1000), QString());
    EXPECT_EQ(UIStrings::GetUIString(2000), QString());
}

// A table with rows set stays; one without rows is as none, which the next
// InitUIStrings fills, in both programs' tables.
TEST(UIStringsInitTest, ATableWithoutRowsIsFilledByTheNextStart)
{
    // One row with a text that differs from the built-in "Yes" is enough to tell a kept table from
    // a refilled one.
    TextTable own(UIStrings::ExtraLastId);
    own.add(2, QStringLiteral("Yes, indeed"), QString(), QString(), QString());
    UIStrings::setTable(own);
    UIStrings::InitUIStrings();
    EXPECT_TRUE(sameRows(UIStrings::table(), own));
    UIStrings::setTable(TextTable(UIStrings::ExtraLastId));
    UIStrings::InitUIStrings();
    EXPECT_TRUE(sameRows(UIStrings::table(), builtInRows()));

    // AdminUIStrings has a table of its own, so filling the other one above does nothing for it.
    // Here it is enough that rows appear.
    AdminUIStrings::setTable(TextTable(AdminUIStrings::ExtraLastId));
    AdminUIStrings::InitUIStrings();
    EXPECT_FALSE(AdminUIStrings::table().rows().empty());
}

// For expected texts with letters outside ASCII. The parenthesis after the name makes it a call;
// u8 directly before a quote would be the prefix of a literal.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// ---- the built-in rows ----------------------------------------------------

TEST_F(UIStringsTest, BuiltInRowsByLanguage)
{
    struct Case {
        int language;
        int id;
        const char* text;
    };
    // Id 470 shows the fallback at its limit: the English cell is empty, so Finnish, which has no
    // text either, gives an empty string, while Estonian and Latvian show their own with the
    // leading blank.
    const Case cases[] = {
        {lang::English, 2, "Yes"},
        {lang::Estonian, 2, "Jah"},
        {lang::Latvian, 2, "Jā"},
        {lang::Finnish, 2, "Kyll\u00e4"},
        {lang::Estonian, 5, "Ka&tkesta"},
        {lang::Latvian, 5, "&Atcelt"},
        {lang::Estonian, 470, " sisu"},   // English is empty, blanks kept
        {lang::Latvian, 470, " Dzēst iekš laukuma"},
        {lang::English, 470, ""},
        {lang::Finnish, 470, ""},   // empty in every language
        {lang::Estonian, 572, "Import lõpetatud\r\nImporditud: %1\r\nVigased: %2"},
        {lang::English, 381,
         "Deleting the form deletes its shortcuts in the navigator and the users' options for this form "
         "(location, field visibility, etc.). Delete anyway?"},
        {lang::English, 167, "The filter \"%1\" already exists. Overwrite it?"},
        {lang::English, 826, " (deleted)"},
        {lang::English, 253, "'Credit register' pay&ment defaults"},
        {lang::Estonian, 843, "(pikk tekst...)"},
        {0, 2, "Yes"},   // a language outside 3..8 shows English
        {9, 2, "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << ", id " << c.id);
        UIStrings::setUILanguage(c.language);
        EXPECT_EQ(UIStrings::GetUIString(c.id).toStdString(), c.text);
    }
}

TEST_F(UIStringsTest, RussianAndLithuanianShowEnglish)
{
    for (int language : {lang::Russian, lang::Lithuanian}) {
        UIStrings::setUILanguage(language);
        // Runs over the ids without a row too, where both sides are empty. The ASSERT stops at the
        // first difference instead of reporting hundreds of them.
        for (int id = UIStrings::FirstId; id <= UIStrings::LastId; ++id)
            ASSERT_EQ(UIStrings::GetUIString(id), UIStrings::table().cell(lang::English, id))
                << "language " << language << ", id " << id;
    }
    UIStrings::setUILanguage(lang::Russian);
    EXPECT_EQ(UIStrings::GetUIString(2), QStringLiteral("Yes"));
}

TEST_F(UIStringsTest, IdZeroGivesLanguageCode)
{
    // Id 0 is no row but the code of the current language. For a language outside 3..8 it is
    // empty, although the ordinary ids then show English.
    const std::pair<int, const char*> cases[] = {
        {3, "ENG"}, {4, "EST"}, {5, "RUS"}, {6, "LAT"}, {7, "LIT"}, {8, "FIN"}, {2, ""}, {9, ""}, {-1, ""},
    };
    for (const auto& [language, code] : cases) {
        UIStrings::setUILanguage(language);
        EXPECT_EQ(UIStrings::GetUIString(0).toStdString(), code) << language;
    }
}

TEST_F(UIStringsTest, IdsOutsideTheTableGiveNothing)
{
    for (int language : {lang::English, lang::Estonian}) {
        UIStrings::setUILanguage(language);
        // 1 and 844 lie just outside the two ends, and 314 and 316 inside them but without a row.
        // INT_MIN and INT_MAX would expose index arithmetic that overflows.
        for (int id : {1, 844, -1, INT_MIN, INT_MAX, 314, 316}) {
            EXPECT_TRUE(UIStrings::GetUIString(id).isEmpty()) << id;
            // Arguments do not change the answer: without a text there is nothing to fill, and the
            // values must not appear on their own.
            EXPECT_TRUE(UIStrings::GetUIString(id, {3, 1}).isEmpty()) << id;
        }
    }
}

TEST_F(UIStringsTest, ArgumentsFillPlaceholders)
{
    UIStrings::setUILanguage(lang::English);
    // The numbers are turned into text and counted from 1, so 3 goes to %1 and 1 to %2.
    EXPECT_EQ(UIStrings::GetUIString(572, {3, 1}), QStringLiteral("Import finished\r\nImported: 3\r\nNot imported: 1"));
    UIStrings::setUILanguage(lang::Estonian);
    EXPECT_EQ(UIStrings::GetUIString(572, {3, 1}), u8("Import lõpetatud\r\nImporditud: 3\r\nVigased: 1"));
    // A text without placeholders is unchanged whatever the arguments.
    EXPECT_EQ(UIStrings::GetUIString(2, {"x", 5}), QStringLiteral("Jah"));
    EXPECT_EQ(UIStrings::GetUIString(2, QStringList{QStringLiteral("%1")}), QStringLiteral("Jah"));
}

// ---- small tables -------------------------------------------------------

TEST_F(UIStringsTest, FallsBackToEnglishPerCell)
{
    useTable(
        "id\ten\tet\tlv\tfi\n"
        "10\tEnglish\tEesti\t\t\n"
        "11\tOnly English\t\t\t\n"
        "12\t\tPeidetud\t\t\n");
    // Each cell falls back by itself. In row 10 Estonian has a text and Latvian takes the English
    // one; in row 12 English is empty, so Estonian shows "Peidetud" and Latvian gets nothing.
    // Languages 5 and 7 have no column here and show English, and id 13 has no row.
    const struct {
        int language;
        int id;
        const char* text;
    } cases[] = {
        {3, 10, "English"}, {4, 10, "Eesti"},        {5, 10, "English"},  {6, 10, "English"}, {7, 10, "English"},
        {8, 10, "English"}, {4, 11, "Only English"}, {4, 12, "Peidetud"}, {6, 12, ""},        {4, 13, ""},
    };
    for (const auto& c : cases) {
        UIStrings::setUILanguage(c.language);
        EXPECT_EQ(UIStrings::GetUIString(c.id).toStdString(), c.text) << c.language << "/" << c.id;
    }
}

TEST_F(UIStringsTest, ReplacesFromTheHighestPlaceholderDown)
{
    useTable(
        "id\ten\n"
        "10\t%12-%1\n"
        "11\t%2 and %1\n"
        "12\t%1 of %3\n"
        "13\t100%1 %%1\n");
    UIStrings::setUILanguage(lang::English);
    // Twelve values, so that %1 is "A" and %12 is "L". Filled from the lowest up, "%12-%1" would
    // become "A2-A".
    const QStringList twelve = QStringLiteral("A B C D E F G H I J K L").split(QLatin1Char(' '));
    // %12 goes first, so %1 never eats the start of it.
    EXPECT_EQ(UIStrings::GetUIString(10, twelve), QStringLiteral("L-A"));
    // A value put in for %2 that holds "%1" is replaced again by the first argument.
    EXPECT_EQ(UIStrings::GetUIString(11, {"one", "[%1]"}), QStringLiteral("[one] and one"));
    // Placeholders without an argument stay.
    EXPECT_EQ(UIStrings::GetUIString(12, {"x"}), QStringLiteral("x of %3"));
    // A doubled percent sign is no escape: in "%%1" the first sign stays and the "%1" after it is
    // replaced, which gives "%7".
    EXPECT_EQ(UIStrings::GetUIString(13, {7}), QStringLiteral("1007 %7"));
}

TEST_F(UIStringsTest, KeepsLineBreaksAndBlanks)
{
    // The doubled backslashes are for the compiler; the parser sees a backslash and a letter and
    // makes the real character of them. A break or a tab inside a text has to be written so, since
    // the raw characters end the row or the cell. Blanks at either end of a cell are kept.
    useTable(
        "id\ten\tet\n"
        "20\tLine one\\r\\nLine two\t  two blanks  \n"
        "21\tTab\\there, back\\\\slash\t\n");
    UIStrings::setUILanguage(lang::English);
    EXPECT_EQ(UIStrings::GetUIString(20), QStringLiteral("Line one\r\nLine two"));
    EXPECT_EQ(UIStrings::GetUIString(21), QStringLiteral("Tab\there, back\\slash"));
    UIStrings::setUILanguage(lang::Estonian);
    EXPECT_EQ(UIStrings::GetUIString(20), QStringLiteral("  two blanks  "));
}

// ---- the data format ------------------------------------------------------

// ---- the language: the first one, and its switch ---------------------------

TEST(UILanguageTest, TheFirstOfTheSystemsLanguagesTheProgramHasElseEnglish)
{
    const struct {
        // In order of preference. Only the part before "_" or "-" decides, so "et_EE" is Estonian
        // and "lv-LV" Latvian.
        QStringList locales;
        int expected;
    } cases[] = {
        {{QStringLiteral("et_EE")}, lang::Estonian},
        {{QStringLiteral("lv-LV"), QStringLiteral("en")}, lang::Latvian},
        {{QStringLiteral("fi")}, lang::Finnish},
        {{QStringLiteral("en_GB")}, lang::English},
        {{QStringLiteral("de_DE"), QStringLiteral("fi_FI")}, lang::Finnish},   // the first the program has
        {{QStringLiteral("de_DE"), QStringLiteral("ru_RU")}, lang::English},   // none of the four
        {{QStringLiteral("C")}, lang::English},
        {{}, lang::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIStrings::languageOfLocales(c.locales), c.expected) << c.locales.join(QLatin1Char(',')).toStdString();
}

TEST(UILanguageTest, BothProgramsStartInTheStoredLanguageElseTheSystems)
{
    // The system's language is Latvian in each row and no stored value stands for Latvian, so that
    // result can come only from the fallback.
    const struct {
        const char* stored;
        int expected;
    } cases[] = {
        {"", lang::Latvian},        // a first start: the system's
        {"3", lang::English},       // the language of the last end, whatever the system's
        {"4", lang::Estonian},
        {"8", lang::Finnish},
        {"0", lang::Latvian},       // no language
        {"-4", lang::Latvian},
        {"est", lang::Latvian},     // not a number
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIStrings::startLanguage(QLatin1String(c.stored), lang::Latvian), c.expected) << c.stored;
}

TEST(UILanguageTest, EveryChangeIsAnnouncedOnceAndFollowersGoWithTheirOwner)
{
    const int before = UIStrings::UILanguage();
    // A known start makes the switch to Finnish below a real change, whatever language was set
    // before.
    UIStrings::setUILanguage(lang::English);
    QList<int> announced;
    // Declared after the list its follower writes to, and so destroyed before it: no notice can
    // reach a list that is gone.
    QObject ownerOfNotices;
    LanguageNotice::follow(&ownerOfNotices, [&] { announced << UIStrings::UILanguage(); });
    {
        // The follower lasts as long as this owner. After the block shortLived no longer exists,
        // so the later switch to Latvian must not call it.
        QObject owner;
        int shortLived = 0;
        LanguageNotice::follow(&owner, [&] { ++shortLived; });
        UIStrings::setUILanguage(lang::Finnish);
        EXPECT_EQ(shortLived, 1);
    }
    UIStrings::setUILanguage(lang::Finnish);   // no change, no notice
    UIStrings::setUILanguage(lang::Latvian);
    EXPECT_EQ(announced, (QList<int>{lang::Finnish, lang::Latvian}));
    // There is no fixture here to restore the language. This change may be announced too, but the
    // list has been checked by then and still exists.
    UIStrings::setUILanguage(before);
}

TEST(TextTableTest, ReadsHeaderOrderLineEndingsAndByteOrderMark)
{
    // The argument is the highest id the table accepts.
    TextTable t(843);
    QString error;
    // The columns follow the header, here Finnish before English, and comment and blank lines are
    // skipped. In row 3 the written \r is part of the text, while the real CR LF after it ends the
    // line; only the latter is removed.
    ASSERT_TRUE(
        t.parse("\xEF\xBB\xBF# comment\r\nid\tfi\ten\r\n\r\n2\tSuomi\tEnglish\r\n3\t\tCR at end\\r\r\n", &error))
        << error.toStdString();
    EXPECT_EQ(t.cell(lang::Finnish, 2), QStringLiteral("Suomi"));
    EXPECT_EQ(t.cell(lang::English, 2), QStringLiteral("English"));
    EXPECT_EQ(t.cell(lang::Estonian, 2), QStringLiteral("English"));   // filled from English
    EXPECT_EQ(t.cell(lang::Russian, 2), QString());                    // never filled
    EXPECT_EQ(t.cell(lang::English, 3), QStringLiteral("CR at end\r"));
    EXPECT_FALSE(t.hasRow(4));
}

TEST(TextTableTest, ReportsErrorsWithLineNumbers)
{
    struct Case {
        const char* data;
        const char* error;
    };
    const Case cases[] = {
        {"# c\nid\ten\tet\n2\tA\\qB\tX\n", "line 3: bad escape in column 2"},
        {"id\ten\tet\n2\tA\tB\\\n", "line 2: bad escape in column 3"},
        {"id\ten\n2\tA\tB\n", "line 2: 3 fields instead of 2"},
        {"id\ten\tet\n\n2\tA\n", "line 3: 2 fields instead of 3"},
        {"\n# x\nid\ten\txx\n", "line 3: unknown language column \"xx\""},
        {"en\tid\n", "line 1: header must begin with \"id\""},
        {"id\ten\nabc\tA\n", "line 2: bad id \"abc\""},
        {"id\ten\n844\tA\n", "line 2: bad id \"844\""},
        {"id\ten\n0\tA\n", "line 2: bad id \"0\""},
        {"# only a comment\n", "line 2: no header"},
    };
    for (const Case& c : cases) {
        // A new table for each row, so that no header or text from an earlier one can play a part.
        TextTable t(843);
        QString error;
        EXPECT_FALSE(t.parse(QByteArray(c.data), &error)) << c.data;
        EXPECT_EQ(error.toStdString(), c.error) << c.data;
    }
}

// ---- the shipped data file ------------------------------------------------

TEST(ClientTextsTest, DataFileIsComplete)
{
    QFile f(QStringLiteral(":/texts/client-texts.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are kept because the header is checked as written, which the parsed table no
    // longer shows.
    const QByteArray data = f.readAll();

    TextTable t(UIStrings::LastId);
    QString error;
    ASSERT_TRUE(t.parse(data, &error)) << error.toStdString();

    // The columns translators work in.
    for (const QByteArray& line : data.split('\n'))
        if (!line.startsWith('#')) {
            // Only the first line that is not a comment is compared, and in full. A blank line
            // before the header, another order of columns or a CR at the end of the line would
            // fail here.
            EXPECT_EQ(line, QByteArray("id\ten\tet\tlv\tfi"));
            break;
        }

    // Works in both directions: a missing row fails, and so does a row for an id in
    // kIdsWithoutRow. Whoever adds a text for one of those ids must take the id out of the set.
    for (int id = UIStrings::FirstId; id <= UIStrings::LastId; ++id)
        EXPECT_EQ(t.hasRow(id), !kIdsWithoutRow.count(id)) << id;
    EXPECT_FALSE(t.hasRow(314));
    EXPECT_FALSE(t.hasRow(316));

    int estonian = 0;
    for (const TextTable::Row& row : t.rows()) {
        // A raw tab separates cells, so one inside a text can come only from a written \t.
        for (const QString& text : row.texts)
            EXPECT_FALSE(text.contains(QLatin1Char('\t'))) << row.id;
        // Cells are indexed by language number minus 3, which puts English at 0 and Estonian at 1.
        // A row whose Estonian text equals the English one is not counted.
        if (row.texts[lang::Estonian - 3] != row.texts[lang::English - 3])
            ++estonian;
    }
    EXPECT_GE(estonian, 18);   // at least the rows given in all languages
}

}  // namespace
}  // namespace qel

namespace {

// The administration program's lookup: ids 1..469 and "%s" placeholders.
class AdminUIStringsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Table and language are process-wide, as in the other program, and are copied before the
        // small table takes their place.
        saved = qel::AdminUIStrings::table();
        savedLanguage = qel::AdminUIStrings::UILanguage();
        qel::TextTable t(qel::AdminUIStrings::LastId);
        // The English text comes first, then the Estonian one. The empty texts make the other
        // languages fall back to English.
        t.add(34, QStringLiteral("QEL 6.6 Administrator %s%s"), QStringLiteral("QEL 6.6 Administraator %s%s"),
              QString(), QString());
        t.add(85, QStringLiteral("Delete user %s?"), QString(), QString(), QString());
        // The capital %S is a placeholder too and is filled in the same way as %s.
        t.add(219, QStringLiteral("User '%S' is not in the Administrators group"), QString(), QString(), QString());
        t.add(469, QStringLiteral("No fields to import"), QString(), QString(), QString());
        qel::AdminUIStrings::setTable(t);
        qel::AdminUIStrings::setUILanguage(qel::lang::English);
    }
    void TearDown() override
    {
        qel::AdminUIStrings::setTable(saved);
        qel::AdminUIStrings::setUILanguage(savedLanguage);
    }
    qel::TextTable saved;
    int savedLanguage = 0;
};

TEST_F(AdminUIStringsTest, IdsOutsideTheTableGiveNothing)
{
    // 0 and 470 lie just outside the range, and 30 lies inside it but has no row in this small
    // table. Unlike in UIStrings, id 0 gives no language code here.
    for (int id : {0, 470, -1, 30})
        EXPECT_EQ(qel::AdminUIStrings::GetUIString(id), QString()) << id;
    EXPECT_EQ(qel::AdminUIStrings::GetUIString(469), QStringLiteral("No fields to import"));
}

TEST_F(AdminUIStringsTest, LanguageWithEnglishFallback)
{
    // Two values for the "%s%s" at the end of text 34, which join without a blank to "AB".
    const QStringList args{QStringLiteral("A"), QStringLiteral("B")};
    qel::AdminUIStrings::setUILanguage(qel::lang::Estonian);
    EXPECT_EQ(qel::AdminUIStrings::GetUIString(34, args), QStringLiteral("QEL 6.6 Administraator AB"));
    // Three ways to the English text: 3 is English itself, 6 has an empty cell in this row, and 0
    // is no language of the table.
    for (int language : {3, 6, 0}) {
        qel::AdminUIStrings::setUILanguage(language);
        EXPECT_EQ(qel::AdminUIStrings::GetUIString(34, args), QStringLiteral("QEL 6.6 Administrator AB")) << language;
    }
}

TEST_F(AdminUIStringsTest, PlaceholdersAreFilledInOrder)
{
    // Values go to the placeholders from left to right. With at least one value, a placeholder
    // left over is removed, so "%s%s" with "x" ends in "x"; with no values at all the text keeps
    // its "%s". Surplus values are appended: "Delete user %s?" with a, b, c gives "Delete user
    // a?bc", and a text without placeholders gets the value at its end. UIStrings, in contrast,
    // leaves such a text unchanged.
    struct Case {
        int id;
        QStringList args;
        QString expected;
    } cases[] = {
        {34, {QStringLiteral("x")}, QStringLiteral("QEL 6.6 Administrator x")},
        {34, {QString()}, QStringLiteral("QEL 6.6 Administrator ")},
        {85, {QStringLiteral("mari")}, QStringLiteral("Delete user mari?")},
        {85, {}, QStringLiteral("Delete user %s?")},
        {85, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, QStringLiteral("Delete user a?bc")},
        {219, {QStringLiteral("jaan")}, QStringLiteral("User 'jaan' is not in the Administrators group")},
        {469, {QStringLiteral("x")}, QStringLiteral("No fields to importx")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qel::AdminUIStrings::GetUIString(c.id, c.args), c.expected) << c.id;
}

}  // namespace
