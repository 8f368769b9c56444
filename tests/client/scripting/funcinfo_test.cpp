// Function descriptors, menu texts and the Basic text of recorded macros.
#include "client/scripting/funcinfo.h"
#include "client/scripting/storedscripts.h"
#include "components/basic/engine.h"

#include <gtest/gtest.h>

namespace qel::scripting {
namespace {

// Pins down three pieces of pure text handling: the mode code of a function descriptor, the
// caption and shortcut of a menu text, and the Basic source made from recorded macro steps. The
// macro tests compare whole generated functions: head() and tail() give the fixed frame and each
// case supplies only the lines between them. The report test also loads the result into a Basic
// engine, so that the expected text is known to compile. A database is not needed, since report
// codes are looked up through a callback.
TEST(FunctionInfoTest, ModeCodeSetsOneFlagAndAnEmptyCodeKeepsThem)
{
    struct Case {
        const char* code;
        bool forceEdit, modify, always, editOnly;
    };
    // Codes match in either case, and mode() gives back the spelling that was set. The unknown
    // code XY clears all four flags but is still kept as the mode.
    const Case cases[] = {
        {"fe", true, false, false, false}, {"MD", false, true, false, false}, {"Ae", false, false, true, false},
        {"EO", false, false, false, true}, {"XY", false, false, false, false},
    };
    for (const Case& c : cases) {
        FunctionInfo info;
        // All flags start set, so a setMode() that only switched its own flag on, without clearing
        // the other three, would fail here.
        info.forceEdit = info.ModifyCurrent = info.AlwaysEnabled = info.EditOnly = true;
        info.setMode(QString::fromLatin1(c.code));
        EXPECT_EQ(info.forceEdit, c.forceEdit) << c.code;
        EXPECT_EQ(info.ModifyCurrent, c.modify) << c.code;
        EXPECT_EQ(info.AlwaysEnabled, c.always) << c.code;
        EXPECT_EQ(info.EditOnly, c.editOnly) << c.code;
        EXPECT_EQ(info.mode(), QString::fromLatin1(c.code));
    }
    // An empty code empties mode() but leaves the flags alone, so after "EO" and then "" EditOnly
    // is still true.
    FunctionInfo info;
    info.setMode(QStringLiteral("EO"));
    info.setMode(QString());
    EXPECT_TRUE(info.EditOnly);
    EXPECT_TRUE(info.mode().isEmpty());
}

TEST(MenuCaptionTest, CaptionShiftAndKey)
{
    struct Case {
        const char* text;
        bool ok;
        const char* caption;
        int shift, key;
    };
    // The shift value is a sum: Shift 1, Ctrl 2, Alt 4, so Ctrl+Shift gives 3. Function keys count
    // up from 112 for F1, which makes F5 116 and F24 135, the last one accepted. Letters give the
    // code of their capital.
    const Case cases[] = {
        {"Recalc,Ctrl+Shift+F5", true, "Recalc", 3, 116},
        {"Recalc", true, "Recalc", 0, 0},
        {" Month end , alt+m", true, "Month end", 4, 'M'},
        {"Go,Ctrl+7", true, "Go", 2, '7'},
        {"Go,F24", true, "Go", 0, 135},
        {"Go,", true, "Go", 0, 0},
        {"Go,Ctrl+", false, "Go", 2, 0},
        {"Go,Meta+F5", false, "Go", 0, 0},
        {"Go,F25", false, "Go", 0, 0},
        {"Go,Ctrl+Enter", false, "Go", 2, 0},
    };
    for (const Case& c : cases) {
        MenuCaption menu;
        EXPECT_EQ(parseMenuCaption(QString::fromLatin1(c.text), menu), c.ok) << c.text;
        // For a refused text only the return value is checked; the other columns of those rows are
        // not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(menu.caption, QString::fromLatin1(c.caption)) << c.text;
        EXPECT_EQ(menu.shift, c.shift) << c.text;
        EXPECT_EQ(menu.keyCode, c.key) << c.text;
    }
}

TEST(MacroTest, ShiftLettersWithoutRegardToCase)
{
    EXPECT_EQ(macroShift(QStringLiteral("sc")), 3);
    EXPECT_EQ(macroShift(QStringLiteral("Ctrl+Alt")), 6);   // "Ctrl" holds no S, "Alt" an A
    EXPECT_EQ(macroShift(QString()), 0);
}

// The step label carries no blank at its end; the generator adds one, as "Step: " in tail() shows.
const MacroTexts kTexts{QStringLiteral("Macro execution error."), QStringLiteral("Step:")};

// Opening lines of a generated macro. They are compared character for character, so a change of
// indent or declarations in the generator must be repeated here. On Error comes before the first
// step, so a failure in a step reaches MacroErr.
QString head(const QString& name)
{
    return QStringLiteral("Public Function ") + name + QStringLiteral(" As Boolean\n"
           "  Dim tResult As Boolean, tStep As Integer, tSelection As Variant, tBKM As Variant, tSelBKM As Variant\n"
           "  On Error Goto MacroErr\n");
}

// Closing lines of a generated macro. Exit Function keeps a successful run out of the error
// handler; a run that lands in MacroErr never assigns the function name, so the macro answers
// False and the message names the step held in tStep.
QString tail(const QString& name)
{
    return QStringLiteral("Done:\n  ") + name + QStringLiteral(" = True\n"
           "  Exit Function\n"
           "MacroErr:\n"
           "  Doc.MsgBox \"Macro execution error.\" & vbCrLf & \"Step: \" & Cstr(tStep), vbExclamation+vbOKOnly\n"
           "End Function\n\n");
}

TEST(MacroTest, SetValueWritesNumbersAsTheyAreAndTextsAsExactExpressions)
{
    struct Case {
        const char* param;
        const char* value;
        const char* line;
    };
    // A plain number is trimmed but keeps its digits, so " -12.50 " becomes -12.50. Everything
    // else becomes a string literal with its quotes doubled. A line break is written as Chr(13) &
    // Chr(10), since a Basic literal cannot run over a line end.
    const Case cases[] = {
        {" Qty ", "5", "Doc.Values(\"Qty\")=5"},
        {"Price", " -12.50 ", "Doc.Values(\"Price\")=-12.50"},
        {"Note", "say \"hi\"", "Doc.Values(\"Note\")=\"say \"\"hi\"\"\""},
        {"Note", "   ", "Doc.Values(\"Note\")=\"\""},
        // Not plain numbers: kept as texts, so nothing of them becomes code.
        {"Note", "1,5", "Doc.Values(\"Note\")=\"1,5\""},
        {"Note", "5: Kill", "Doc.Values(\"Note\")=\"5: Kill\""},
        {"Note", "a\nb", "Doc.Values(\"Note\")=\"a\" & Chr(13) & Chr(10) & \"b\""},
        {"Odd\"Name", "x", "Doc.Values(\"Odd\"\"Name\")=\"x\""},
    };
    for (const Case& c : cases) {
        // The action name comes with blanks and in lower case and must still be recognised. The
        // step keeps its own number 7 although it is the only one in the list.
        const std::vector<MacroStep> steps{{7, QStringLiteral(" setvalue "), QString::fromUtf8(c.param),
                                            QString::fromUtf8(c.value)}};
        const QString text = macroToScript(steps, QStringLiteral("QELMacro_3"), kTexts, nullptr);
        EXPECT_EQ(text, head(QStringLiteral("QELMacro_3")) + QStringLiteral("  tStep = 7\n  ") +
                            QString::fromUtf8(c.line) + QLatin1Char('\n') + tail(QStringLiteral("QELMacro_3")))
            << c.value;
    }
}

TEST(MacroTest, PrintReportStepsAndTheirReport)
{
    // The selection starts as the ID of the current record and becomes the bookmark collection
    // only in a document without a parent and with more than one record selected. That is why the
    // conditional form below tests IsObject(tSelection) to tell the two apart.
    const QString selection = QStringLiteral(
        "  tSelection = DocData.Field(\"ID\")\n"
        "  If DocData.Parent Is Nothing Then\n"
        "    If Not (Doc.SelBookmarks Is Nothing) Then\n"
        "      If Doc.SelBookmarks.Count>1 Then\n"
        "        Set tSelection = Doc.SelBookmarks\n"
        "      End If\n"
        "    End If\n"
        "  End If\n");
    QStringList asked;
    // Stands in for the report lookup and notes each code it is asked for. The answer 0 means that
    // there is no such report; the step then jumps to MacroErr instead of printing.
    const auto reportId = [&](const QString& code) -> int32_t {
        asked << code;
        return code == QLatin1String("INV'1") ? 42 : 0;
    };
    struct Case {
        const char* param;
        const char* condition;
        QString body;
    };
    // With a condition, several selected records are printed one by one, each tested after DocData
    // has moved to it; tBKM brings the position back afterwards. The condition is trimmed, its
    // line end included, because it has to fit between If and Then.
    const Case cases[] = {
        {" INV'1 ", "", QStringLiteral("  tStep = 1\n") + selection + QStringLiteral("  tResult = Doc.PrintReport(42, tSelection)\n")},
        // A numeric parameter is the report itself.
        {"17", "", QStringLiteral("  tStep = 1\n") + selection + QStringLiteral("  tResult = Doc.PrintReport(17, tSelection)\n")},
        {"NOPE", "", QStringLiteral("  tStep = 1\n  Goto MacroErr\n")},
        {"INV'1", " DocData.Field(\"Total\") > 0\n",
         QStringLiteral("  tStep = 1\n") + selection +
             QStringLiteral("  If IsObject(tSelection) Then\n"
                            "    tBKM = DocData.Bookmark\n"
                            "    For Each tSelBKM In tSelection\n"
                            "      DocData.Bookmark = tSelBKM\n"
                            "      If DocData.Field(\"Total\") > 0 Then\n"
                            "        tResult = Doc.PrintReport(42, CLng(DocData.Field(\"ID\")))\n"
                            "      End If\n"
                            "    Next tSelBKM\n"
                            "    DocData.Bookmark = tBKM\n"
                            "  Else\n"
                            "    If DocData.Field(\"Total\") > 0 Then\n"
                            "      tResult = Doc.PrintReport(42, tSelection)\n"
                            "    End If\n"
                            "  End If\n")},
    };
    for (const Case& c : cases) {
        const std::vector<MacroStep> steps{{1, QStringLiteral("PrintReport"), QString::fromUtf8(c.param),
                                            QString::fromUtf8(c.condition)}};
        const QString text = macroToScript(steps, QStringLiteral("QELMacro_9"), kTexts, reportId);
        EXPECT_EQ(text, head(QStringLiteral("QELMacro_9")) + c.body + tail(QStringLiteral("QELMacro_9"))) << c.param;
        // The generated text is Basic the engine compiles.
        auto engine = basic::Engine::create();
        EXPECT_TRUE(engine->loadModule(QStringLiteral("m"), text)) << engine->errorMessage().toStdString();
    }
    // Codes are looked up trimmed; a numeric parameter is never looked up.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("INV'1"), QStringLiteral("NOPE"), QStringLiteral("INV'1")}));
}

TEST(MacroTest, OtherActionsGetTheirStepLineAndNoStepsNoText)
{
    // An action without code of its own still sets tStep, so the step numbers in an error message
    // agree with the recorded list.
    const std::vector<MacroStep> steps{{1, QStringLiteral("Beep"), QStringLiteral("x"), QStringLiteral("y")},
                                       {2, QStringLiteral("SetValue"), QStringLiteral("Qty"), QStringLiteral("1")}};
    EXPECT_EQ(macroToScript(steps, QStringLiteral("M"), kTexts, nullptr),
              head(QStringLiteral("M")) + QStringLiteral("  tStep = 1\n  tStep = 2\n  Doc.Values(\"Qty\")=1\n") +
                  tail(QStringLiteral("M")));
    // No steps give no text at all, not an empty function made of head and tail.
    EXPECT_TRUE(macroToScript({}, QStringLiteral("M"), kTexts, nullptr).isEmpty());
    // Translated texts with quotes stay literals.
    const MacroTexts quoted{QStringLiteral("Viga \"makro\""), QStringLiteral("Samm:")};
    EXPECT_TRUE(macroToScript(steps, QStringLiteral("M"), quoted, nullptr)
                    .contains(QStringLiteral("Doc.MsgBox \"Viga \"\"makro\"\"\" & vbCrLf & \"Samm: \"")));
}

}  // namespace
}  // namespace qel::scripting
