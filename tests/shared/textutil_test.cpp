/*
 * Checks the text helpers of qel::text against fixed tables of inputs and expected results:
 * quoting, LIKE escaping, letter case, line and file-name clean-up, names, paths and value
 * comparison. Tables are read in a loop that prints the failing input, so a new case is usually
 * one more row. Texts stand as UTF-8 bytes and pass through one decoding helper before they reach
 * the code under test. Expressions built for Basic get a second check: a small evaluator turns
 * them back into text, which must equal the input.
 */
#include "shared/textutil.h"

#include "shared/uiglobal.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>

namespace {

namespace tx = qel::text;
using qel::Variant;

// One row for a helper that maps a text to a text; both members are UTF-8 and go through textU8
// before use.
struct TextUtilPair {
    const char* in;
    const char* out;
};

QString textU8(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(TextQuoting, QuoteStringDoublesInnerQuotes)
{
    // The outer quotes are added even to an empty text, so a lone quote becomes four: two outer
    // ones and the inner one doubled. Apostrophes pass unchanged.
    const TextUtilPair cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"it's", "\"it's\""},
    };
    for (const TextUtilPair& c : cases)
        EXPECT_EQ(tx::QuoteString(textU8(c.in)), textU8(c.out)) << c.in;
}

TEST(TextQuoting, SQLQuoteDoublesApostrophesThenTheSecondText)
{
    struct Case {
        const char* text;
        const char* second;
        const char* expected;
    };
    // An empty second text leaves only the doubling of apostrophes: two apostrophes become four,
    // six with the outer pair.
    const Case cases[] = {
        {"O'Brien", "", "'O''Brien'"},
        {"", "", "''"},
        {"''", "", "''''''"},
        {"50% of 10%", "%", "'50%% of 10%%'"},
        {"O'Brien 5%", "%", "'O''Brien 5%%'"},
        // Apostrophes first: a second text "'" doubles the doubled ones again.
        {"a'b", "'", "'a''''b'"},
        // Found without regard to case; each occurrence keeps its spelling.
        {"aXbxc", "x", "'aXXbxxc'"},
        {"ABAB", "ab", "'ABABABAB'"},
        // Inserted text is not searched again.
        {"aa", "a", "'aaaa'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tx::SQLQuote(textU8(c.text), textU8(c.second)), textU8(c.expected)) << c.text << " / " << c.second;
    // Without a second argument the result is the same as with an empty one.
    EXPECT_EQ(tx::SQLQuote(QStringLiteral("x'y")), QStringLiteral("'x''y'"));
}

TEST(TextQuoting, EscapeLikePatternEscapesBracketFirst)
{
    // The order shows in "[*]": bracket first gives "[[]*]", then the star gives "[[][*]]". With
    // the star first, the bracket added around it would be escaped again. A closing bracket stays
    // as it is.
    const TextUtilPair cases[] = {
        {"plain", "plain"},
        {"[", "[[]"},
        {"*", "[*]"},
        {"a?b#c", "a[?]b[#]c"},
        {"[*]", "[[][*]]"},
        {"50%_x", "50[%][_]x"},
    };
    for (const TextUtilPair& c : cases)
        EXPECT_EQ(tx::EscapeLikePattern(textU8(c.in)), textU8(c.out)) << c.in;
}

TEST(TextLines, IndentLineAndCommaToPoint)
{
    // The line end is appended even to an empty text, and a negative depth counts as zero.
    EXPECT_EQ(tx::IndentLine(QStringLiteral("x"), 0), QStringLiteral("x\r\n"));
    EXPECT_EQ(tx::IndentLine(QStringLiteral("x"), 2), QStringLiteral("\t\tx\r\n"));
    EXPECT_EQ(tx::IndentLine(QString(), 1), QStringLiteral("\t\r\n"));
    EXPECT_EQ(tx::IndentLine(QStringLiteral("x"), -1), QStringLiteral("x\r\n"));

    // Only the first comma changes, so "1,234,5" keeps its second one.
    const TextUtilPair cases[] = {{"1,5", "1.5"}, {"1,234,5", "1.234,5"}, {"12", "12"}, {"", ""}, {",", "."}};
    for (const TextUtilPair& c : cases)
        EXPECT_EQ(tx::CommaToPoint(textU8(c.in)), textU8(c.out)) << c.in;
}

TEST(TextCase, ProperCaseCapitalisesEachPartBetweenPoints)
{
    // Empty parts between points are kept. In a new row, mind that a hex escape swallows every hex
    // digit after it: a letter A to F directly behind "\x95" would become part of the escape.
    const TextUtilPair cases[] = {
        {"GRARTICLE.CODE", "Grarticle.Code"},
        {"grarticle.code", "Grarticle.Code"},
        {"FIRST WORD.SECOND word", "First word.Second word"},   // words after a blank stay small
        {"a..b.", "A..B."},
        {".x", ".X"},
        {"", ""},
        {"\xC3\x95UN.\xC3\x84RI", "\xC3\x95un.\xC3\x84ri"},
    };
    for (const TextUtilPair& c : cases)
        EXPECT_EQ(tx::ConvertCase(Variant(textU8(c.in)), 3).toString(), textU8(c.out)) << c.in;
}

TEST(TextCase, OtherConversions)
{
    // 1 gives upper case and 2 lower case; 0 and 8 return the text unchanged.
    EXPECT_EQ(tx::ConvertCase(Variant(QStringLiteral("Ab.c")), 1).toString(), QStringLiteral("AB.C"));
    EXPECT_EQ(tx::ConvertCase(Variant(QStringLiteral("Ab.C")), 2).toString(), QStringLiteral("ab.c"));
    EXPECT_EQ(tx::ConvertCase(Variant(QStringLiteral("Ab.C")), 8).toString(), QStringLiteral("Ab.C"));
    EXPECT_EQ(tx::ConvertCase(Variant(QStringLiteral("Ab.C")), 0).toString(), QStringLiteral("Ab.C"));
    // Null stays null and empty stays empty; neither turns into a text.
    EXPECT_TRUE(tx::ConvertCase(Variant::null(), 3).isNull());
    EXPECT_TRUE(tx::ConvertCase(Variant(), 1).isEmpty());
}

TEST(TextLines, CleanFileNameReplacesEveryForbiddenCharacter)
{
    // Each forbidden character becomes one underscore, so the length stays the same; the point
    // before the extension is kept.
    QString name = QStringLiteral("a\"b?c:d*e/f\\g<h>i|j+k l[m]n=o;p,q.txt");
    const QString result = tx::CleanFileName(name);
    EXPECT_EQ(result, QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q.txt"));
    EXPECT_EQ(name, result);   // the argument is changed too

    QString kept = textU8("\xC3\x95un-2010_(1).pdf");
    EXPECT_EQ(tx::CleanFileName(kept), textU8("\xC3\x95un-2010_(1).pdf"));
}

// Evaluates the small expressions TextToBasicExpr builds: string literals and
// Chr(n) joined by " & ". Returns nullopt for anything else.
std::optional<QString> textEvalConcat(const QString& expr)
{
    // Each round reads one term at position i, then expects either the end or a separator.
    QString out;
    qsizetype i = 0;
    for (;;) {
        // mid() past the end gives an empty text, so an empty expression or one ending in " & "
        // falls through to the Chr branch and is refused there.
        if (expr.mid(i, 1) == QStringLiteral("\"")) {
            ++i;
            for (;;) {
                if (i >= expr.size())
                    return std::nullopt;
                if (expr[i] == u'"') {
                    // A quote closes the literal only if no second quote follows; a pair stands
                    // for one quote in the value. This must be tested before closing, or a literal
                    // would end at its first inner quote.
                    if (expr.mid(i, 2) == QStringLiteral("\"\"")) {
                        out += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += expr[i++];
            }
        } else {
            // The anchor ties the match to the current position; without it a Chr further on would
            // be accepted and the text before it skipped.
            static const QRegularExpression chr(QStringLiteral("^Chr\\((\\d+)\\)"));
            const QRegularExpressionMatch m = chr.match(QStringView(expr).mid(i));
            if (!m.hasMatch())
                return std::nullopt;
            out += QChar(m.captured(1).toInt());
            i += m.capturedLength();
        }
        if (i == expr.size())
            return out;
        if (expr.mid(i, 3) != QStringLiteral(" & "))
            return std::nullopt;
        i += 3;
    }
}

TEST(TextExpr, TextToBasicExprBuildsTheTextsExpression)
{
    // Only CR LF splits the text; a lone LF stays inside its literal. An empty literal stands for
    // a blank line between two breaks, but none is written before a leading break or after a final
    // one.
    const TextUtilPair cases[] = {
        {"", "\"\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"single\nLF only", "\"single\nLF only\""},
        {"A\r\nB\r\n", "\"A\" & Chr(13) & Chr(10) & \"B\" & Chr(13) & Chr(10)"},
        {"A\r\n\r\nB\r\n", "\"A\" & Chr(13) & Chr(10) & \"\" & Chr(13) & Chr(10) & \"B\" & Chr(13) & Chr(10)"},
        {"A\r\nB", "\"A\" & Chr(13) & Chr(10) & \"B\""},
        {"\r\nA", "Chr(13) & Chr(10) & \"A\""},
        {"\r\n", "Chr(13) & Chr(10)"},
        {"\r\n\r\n", "Chr(13) & Chr(10) & \"\" & Chr(13) & Chr(10)"},
    };
    for (const TextUtilPair& c : cases) {
        const QString expr = tx::TextToBasicExpr(textU8(c.in));
        EXPECT_EQ(expr, textU8(c.out)) << c.in;
        // Whatever its shape, the expression's value is the text itself.
        EXPECT_EQ(textEvalConcat(expr), std::optional<QString>(textU8(c.in))) << expr.toStdString();
    }
}

TEST(TextNames, MessageName)
{
    // Blanks around the number are ignored. A number without a name comes back as its digits,
    // while a text that is no number, or one too large for 32 bits, gives an empty result.
    const TextUtilPair cases[] = {
        {"0", "MSG_CLEAR"},          {"5", "MSG_REFRESH"},     {"10", "MSG_LINKFORM"},
        {"11", "11"},                {"12", "MSG_SETROW"},     {"15", "15"},
        {"21", "MSG_SETBOOKMARK"},   {"22", "MSG_UNLOADME"},   {"23", "23"},
        {"-1", "-1"},                {" 7 ", "MSG_SETCOL"},    {"x", ""},
        {"", ""},                    {"99999999999", ""},
    };
    for (const TextUtilPair& c : cases)
        EXPECT_EQ(tx::MessageName(textU8(c.in)), textU8(c.out)) << c.in;
}

TEST(TextNames, VersionTextCarriesTheBuildsVersionAndDate)
{
    // The group captures the date for the comparison below; the revision is padded to four digits,
    // so 7 reads "0007".
    static const QRegularExpression shape(QStringLiteral("^6\\.\\d+\\.\\d{4} \\((\\d\\d\\.\\d\\d\\.\\d{4})\\)$"));
    const QString v = tx::VersionText();
    const QRegularExpressionMatch m = shape.match(v);
    ASSERT_TRUE(m.hasMatch()) << v.toStdString();
    EXPECT_TRUE(v.startsWith(QStringLiteral("6.%1.%2").arg(qel::UIGlobal::versionMinor()).arg(
        qel::UIGlobal::versionRevision(), 4, 10, QLatin1Char('0'))))
        << v.toStdString();
    // The date is the day of this build, not a fixed one.
    const QDate built = qel::UIGlobal::buildDate();
    // Must stop the test here: two invalid dates compare equal, so the next check could pass
    // without a real date.
    ASSERT_TRUE(built.isValid());
    EXPECT_EQ(QDate::fromString(m.captured(1), QStringLiteral("dd.MM.yyyy")), built);
    EXPECT_GE(built, QDate(2024, 1, 1));
    // One day of slack lets a build date just ahead of this machine's local date pass.
    EXPECT_LE(built, QDate::currentDate().addDays(1));
}

TEST(TextPaths, FolderOfPath)
{
    // The last part is cut off when it contains a point and kept as a folder when it does not:
    // "file.txt" gives an empty text, "folder" gives itself. Both separators count, and the last
    // one decides. The root "/" survives, but "C:\" loses its separator.
    const TextUtilPair cases[] = {
        {"C:\\QEL60DB\\Demo.mdb", "C:\\QEL60DB"},
        {"/home/mari/db/demo.sqlite", "/home/mari/db"},
        {"C:\\QEL60DB\\", "C:\\QEL60DB"},
        {"/home/mari/", "/home/mari"},
        {"/home/mari", "/home/mari"},
        {"C:\\QEL60DB", "C:\\QEL60DB"},
        {"/home/mari/my.folder/", "/home/mari/my.folder"},   // a trailing separator means a folder
        {"mixed/sep\\file.txt", "mixed/sep"},
        {"C:\\", "C:"},
        {"C:\\file.txt", "C:"},
        {"/file.txt", "/"},
        {"/", "/"},
        {"file.txt", ""},
        {"folder", "folder"},
        {"", ""},
    };
    for (const TextUtilPair& c : cases)
        EXPECT_EQ(tx::FolderOfPath(textU8(c.in)), textU8(c.out)) << c.in;
}

TEST(TextValues, IsNumericFieldType)
{
    // The loop runs past both ranges, so their neighbours 2, 8, 18 and 22 are checked as not
    // numeric.
    for (int t = -1; t <= 25; ++t) {
        const bool numeric = (t >= 3 && t <= 7) || (t >= 19 && t <= 21);
        EXPECT_EQ(tx::IsNumericFieldType(t), numeric) << t;
    }
}

TEST(TextValues, SameBookmark)
{
    struct Case {
        const char* name;
        Variant a;
        Variant b;
        bool same;
    };
    // Null, empty and a text of no length all count as the same. Byte values are compared by their
    // first four bytes only: a fifth byte of 5 against 9 makes no difference.
    const Case cases[] = {
        {"null and empty text", Variant::null(), Variant(QString()), true},
        {"empty and null", Variant(), Variant::null(), true},
        {"null and a value", Variant::null(), Variant(5), false},
        {"a value and empty", Variant(QStringLiteral("x")), Variant(), false},
        {"texts without regard to case", Variant(QStringLiteral("AbC")), Variant(QStringLiteral("aBc")), true},
        {"different texts", Variant(QStringLiteral("abc")), Variant(QStringLiteral("abd")), false},
        {"number and its text", Variant(12), Variant(QStringLiteral("12")), true},
        {"bytes: first four equal", Variant(QByteArray("\x01\x02\x03\x04\x05", 5)),
         Variant(QByteArray("\x01\x02\x03\x04\x09", 5)), true},
        {"bytes: differ in the first four", Variant(QByteArray("\x01\x02\x03\x04", 4)),
         Variant(QByteArray("\x01\x02\x07\x04", 4)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tx::SameBookmark(c.a, c.b), c.same) << c.name;
        // The answer must not depend on the order of the arguments, so each pair is also tried the
        // other way round.
        EXPECT_EQ(tx::SameBookmark(c.b, c.a), c.same) << c.name << " (swapped)";
    }
}

}  // namespace
