// Randomised robustness test of the parser, compiler and interpreter: the
// test programs are mutated (fixed seed) and compiled and run with tight
// limits. Any outcome is fine as long as it is a success or an error number:
// no crash, no hang, no exception other than qel::Error escaping the engine.
#include "basic_test_support.h"
#include "program_cases.h"

#include <gtest/gtest.h>

#include <random>

using namespace basictest;

namespace {

const char* const kFragments[] = {
    "(", ")", "\"", ":", " _\n", "\n", "End If\n", "Next\n", "Loop\n", "With ", ".", "#", "&", "'", "Sub X\n",
    "Function F(", "Dim ", "ReDim a(", "GoTo L\n", "L:\n", "On Error Resume Next\n", "Resume\n", "Resume Next\n",
    "For i = 1 To 3\n", "Do\n", "Select Case x\n", "Case ", "End Select\n", "1e308", "&HFFFFFFFF", "\"\"", "Chr(26)",
    "Err.Raise 5\n", "Exit Sub\n", "Exit For\n", "End\n", "Stop\n", ",", " = ", "(1, 2)", "!x", "Set x = New Collection\n",
    "x(", "x(1)", "a(-1)", "-", "^", "\\", " Mod ", " Like \"[\"", "Is", "Nothing", "Null", "Empty", "ByRef ", "Optional ",
    "ParamArray ", "Static ", "Const c = ", "Enum E\n", "End Enum\n", "Option Explicit\n", "Option Base 1\n", "#1/1/2000#",
    "Call ", "Me", "TypeOf x Is Object", "Debug.Print ", ";", "If x Then ", "Else ", "ElseIf ", "While 0\n", "Wend\n",
    "Space(100000000)", "String(-1, \"x\")", "Split(\"a b\")", "Array(", "UBound(", "Format(", "\t", "\r", "\xe2\x82\xac",
};

QString mutate(const QString& src, std::mt19937& rng)
{
    QString s = src;
    std::uniform_int_distribution<int> kind(0, 7);
    const int steps = 1 + int(rng() % 3);
    for (int k = 0; k < steps; ++k) {
        const int n = int(s.size());
        auto pos = [&](int extra = 0) { return n + extra > 0 ? int(rng() % uint32_t(n + extra)) : 0; };
        switch (kind(rng)) {
        case 0: {   // delete a range
            const int p = pos();
            s.remove(p, 1 + int(rng() % 8));
            break;
        }
        case 1: {   // duplicate a range
            const int p = pos();
            s.insert(p, s.mid(p, 1 + int(rng() % 20)));
            break;
        }
        case 2: {   // insert a fragment
            const auto& f = kFragments[rng() % (sizeof kFragments / sizeof kFragments[0])];
            s.insert(pos(1), QString::fromUtf8(f));
            break;
        }
        case 3: {   // replace a character
            if (n == 0)
                break;
            s[pos()] = QChar(char16_t(1 + rng() % 127));
            break;
        }
        case 4: {   // swap two lines
            QStringList lines = s.split(u'\n');
            if (lines.size() > 1)
                lines.swapItemsAt(qsizetype(rng() % uint32_t(lines.size())), qsizetype(rng() % uint32_t(lines.size())));
            s = lines.join(u'\n');
            break;
        }
        case 5:   // truncate
            s.truncate(pos(1));
            break;
        case 6: {   // change a number
            for (int i = pos(); i < n; ++i) {
                if (s[i].isDigit()) {
                    static const char* const numbers[] = {"0", "-1", "32768", "2147483648", "9999999", "1.5", "65535"};
                    s.replace(i, 1, QString::fromLatin1(numbers[rng() % 7]));
                    break;
                }
            }
            break;
        }
        default: {   // insert a random code unit, controls and surrogates included
            s.insert(pos(1), QChar(char16_t(rng() % 0x10000)));
            break;
        }
        }
    }
    return s;
}

class FuzzHost : public RecordingHost {
public:
    Engine* engine = nullptr;
    void doEvents() override
    {
        if (++doEventsCalls >= 50 && engine)
            engine->interrupt();
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return QStringLiteral("1"); }
};

// One run: compile, and when it compiles, Main with limits.
void exercise(const QString& text)
{
    FuzzHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    host.engine = engine.get();
    engine->setHost(&host);
    engine->setMaxDepth(200);
    engine->setPollInterval(200);
    // A mutation can copy records nested in arrays of records without end:
    // the budget ends it (error 7) long before the machine's default would.
    engine->setMemoryLimit(int64_t(256) << 20);
    engine->setCode(text);
    const bool compiled = engine->compile();
    if (!compiled) {
        ASSERT_GT(engine->errorNumber(), 0) << text.toStdString();
        ASSERT_FALSE(engine->errorText().isEmpty());
        return;
    }
    if (!engine->run()) {
        ASSERT_NE(engine->errorNumber(), 0) << text.toStdString();
    }
    if (!engine->evaluate(text.left(int(text.size() % 40)))) {
        ASSERT_NE(engine->errorNumber(), 0) << text.toStdString();
    }
}

// QEL_FUZZ_ITERATIONS and QEL_FUZZ_SEED make longer runs by hand.
int iterations(int fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QEL_FUZZ_ITERATIONS", &ok);
    return ok && n > 0 ? n : fallback;
}

uint32_t seed(uint32_t fallback)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QEL_FUZZ_SEED", &ok);
    return ok ? uint32_t(n) : fallback;
}

TEST(Fuzz, MutatedProgramsEndInSuccessOrAnError)
{
    std::mt19937 rng(seed(20240611u));
    const std::vector<const Case*> cases = allCases();
    ASSERT_FALSE(cases.empty());
    const int n = iterations(4000);
    for (int i = 0; i < n; ++i) {
        const Case& c = *cases[std::size_t(rng() % cases.size())];
        const QString text = mutate(QString::fromUtf8(c.source), rng);
        SCOPED_TRACE(c.name);
        exercise(text);
        if (HasFatalFailure())
            return;
    }
}

TEST(Fuzz, RandomTextNeverCrashesTheParser)
{
    std::mt19937 rng(seed(7u));
    const QString alphabet = QStringLiteral("abcxyzSubEndIfThenForNextDoLoop()\"':._&#!=<>+-*/\\^,;0123456789 \t\n\r[]$%@");
    const int n = iterations(2000);
    for (int i = 0; i < n; ++i) {
        QString s;
        const int len = int(rng() % 200);
        for (int k = 0; k < len; ++k)
            s += alphabet[qsizetype(rng() % uint32_t(alphabet.size()))];
        exercise(s);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
