// The names of a condition handed out one by one: literals, calls and the
// parts of dotted and bracketed paths.
#include "components/dataserver/cache/condition_names.h"

#include "components/dataserver/core/errors.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::ds;

TEST(ConditionNamesTest, RewritesNamesOutsideLiteralsAndCalls)
{
    // Every name is answered with its parts joined by "/" in angle brackets.
    const auto mark = [](const QStringList& parts) -> std::optional<QString> {
        return QLatin1Char('<') + parts.join(QLatin1Char('/')) + QLatin1Char('>');
    };
    struct Case {
        const char* text;
        const char* out;
    };
    // Keywords reach the callback like names, so LIKE comes back marked. The doubled quote in
    // 'x''Code' keeps the literal open, and an unclosed literal runs to the end of the text. UCase
    // counts as a call despite the space before its parenthesis. In A.1 the digit does not
    // continue the path, so only A is marked.
    const Case cases[] = {
        {"Code = 'A'", "<Code> = 'A'"},
        {"Customer.Name LIKE 'x''Code'", "<Customer/Name> <LIKE> 'x''Code'"},
        {"[Net Sum] > 5", "<Net Sum> > 5"},
        {"Customer.[Post Code] = \"Name\"", "<Customer/Post Code> = \"Name\""},
        {"D >= #2020-01-01#", "<D> >= #2020-01-01#"},
        {"UCase (Name) = 'A'", "UCase (<Name>) = 'A'"},
        {"A.1 + B._c + @x", "<A>.1 + <B/_c> + <@x>"},
        {"'unclosed Code", "'unclosed Code"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rewriteNames(QString::fromUtf8(c.text), mark), QString::fromUtf8(c.out));
    }
}

TEST(ConditionNamesTest, KeepsWhatTheRenameDeclinesAndRaisesForAnUnclosedBracket)
{
    // Only the one-part path Code is renamed; the size test keeps a longer path that starts with
    // Code from matching.
    const auto onlyCode = [](const QStringList& parts) -> std::optional<QString> {
        if (parts.size() == 1 && parts[0] == QLatin1String("Code"))
            return QStringLiteral("A1.Code");
        return std::nullopt;
    };
    // A declined name stays as written: X.[Y Z] keeps its brackets.
    EXPECT_EQ(rewriteNames(QStringLiteral("Code = X.[Y Z] AND Other=1"), onlyCode),
              QStringLiteral("A1.Code = X.[Y Z] AND Other=1"));
    try {
        rewriteNames(QStringLiteral("Code = [Open"), onlyCode);
        // Without this a call that raises nothing would pass, since the number is checked only in
        // the handler.
        FAIL() << "an unclosed bracket was taken";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), ds::err::CommandError);
    }
}
