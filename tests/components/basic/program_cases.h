// The tables of small programs: each runs Main and is checked by its
// Debug.Print output or the error it ends with (number, line, offset). The
// language tests run them; the fuzz test mutates them.
#pragma once

#include <ostream>
#include <vector>

namespace basictest {

struct Case {
    // This must not be null, because PrintTo streams it directly. The names in the tables use
    // letters and digits alone, which also suits GoogleTest's rule that a parameterised test name
    // holds nothing but letters, digits and underscores and is unique within its suite; a new row
    // with a space or a hyphen would break a suite that takes its test names from here. Since
    // allCases merges all the tables, a name used in two of them would also leave a report that
    // does not tell which of the two programs failed.
    const char* name;
    // The text of one module, with its lines ended by a bare newline. Statements inside a
    // procedure start with one space, or more when nested, and that indentation counts in the
    // expected offset, so reformatting a program changes the numbers it is checked against. A line
    // continued with an underscore still takes up a line of its own. The pointer may be null: the
    // NestingTooDeep row has no literal text, so code that walks kCompileErrors directly has to
    // handle that row before it reads the source, whereas code that uses allCases never meets it.
    const char* source;
    // Spaces count here. A number prints with a place for its sign in front and a space behind, so
    // 14 is expected as " 14 " and -2 as "-2 ", while texts and Booleans are printed bare. A
    // program may print a bar itself, as StringFunctions and WideRecords do, so a bar in this
    // string is not always a line break and splitting on it would give wrong lines. An empty
    // Debug.Print adds an empty line, hence the bar at the end of DebugPrintSeparators. What was
    // printed before an error stays: EraseArrays expects " 0  2 " and then error 9.
    const char* output;   // expected Debug.Print lines joined by "|"
    // Only an error that leaves Main counts. One that the script handles leaves 0 here and shows
    // up in the output instead, as in OnErrorResumeNext, where 11 is printed and the run succeeds.
    // The number alone does not tell a compile error from a run-time one: kCompileErrors holds 10
    // and 16 beside its numbers above 1000, tables of running programs hold 1050 and 1054, and a
    // script can raise 1234 itself. A row that sets this has to give line and offset too, or they
    // stay 0.
    int error = 0;        // expected error number (0: the run succeeds)
    int line = 0;
    // Counted from 0 in characters, so the usual 1 means the first character after the single
    // leading space. The run-time errors in these tables point at the start of their statement:
    // Debug.Print 1 / x fails at 1, not at the division. Compile errors can point inside the
    // statement: in " S 1, 2" the surplus argument 2 stands at 6, and in " x = 1 +" the missing
    // operand is reported at 8, just past the end of the text. In UnterminatedString, 13 is the
    // place of the opening quote.
    int offset = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case
// and keep this signature; elsewhere it would be passed over silently, and a failing parameterised
// test would describe its parameter as raw bytes, mostly pointer values that differ between runs.
// Only the name is written, because the sources run over many lines and would bury the failure
// message. It applies to a Case, not to a pointer to one: the elements that allCases returns would
// print as addresses unless they are dereferenced first.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// ------------------------------------------------------------------ declarations and values
inline const Case kValues[] = {
    {"TypedDefaults",
     "Sub Main\n Dim i As Integer, l&, s As String, b As Boolean, d As Double, v\n"
     " Debug.Print TypeName(i); TypeName(l); TypeName(s); TypeName(b); TypeName(d); TypeName(v)\n"
     " Debug.Print i; \"[\"; s; \"]\"; b\nEnd Sub",
     "IntegerLongStringBooleanDoubleEmpty| 0 []False"},
    {"TypedAssignmentConverts",
     "Sub Main\n Dim i As Integer, s As String, c As Currency\n i = \"12\"\n i = i + 2.5\n s = 3.5\n c = 1 / 3\n"
     " Debug.Print i; \" \"; TypeName(i); \" \"; s; \" \"; c\nEnd Sub",
     " 14  Integer 3.5  0.3333 "},
    {"TypeCharacters",
     "Sub Main\n Dim a%, b&, c!, d#, e@, f$\n Debug.Print TypeName(a); TypeName(b); TypeName(c); TypeName(d); "
     "TypeName(e); TypeName(f)\nEnd Sub",
     "IntegerLongSingleDoubleCurrencyString"},
    {"LiteralTypes",
     "Sub Main\n Debug.Print TypeName(1); TypeName(40000); TypeName(3000000000); TypeName(1.5); TypeName(&HFF); "
     "TypeName(&HFFFF&); TypeName(#1/31/2009#); TypeName(\"x\")\nEnd Sub",
     "IntegerLongDoubleDoubleIntegerLongDateString"},
    {"HexAndOctal", "Sub Main\n Debug.Print &HFFFF; \" \"; &HFFFF&; \" \"; &O17; \" \"; &H7FFFFFFF\nEnd Sub",
     "-1   65535   15   2147483647 "},
    {"DateLiteral", "Sub Main\n Debug.Print #1/31/2009#; \" \"; Year(#2009-12-24 10:30:00#)\nEnd Sub", "31.01.2009  2009 "},
    {"ConstAndEnum",
     "Const A = 2, B As String = \"b\"\nEnum Colors\n Red\n Green = 5\n Blue\nEnd Enum\n"
     "Sub Main\n Const C = A * 10 & B\n Debug.Print C; Red; Green; Blue\nEnd Sub",
     "20b 0  5  6 "},
    {"CaseInsensitiveKeywordsAndNames",
     "sUB mAIN\n DIM Xy AS LONG\n xY = 3\n IF xy = 3 THEN DEBUG.PRINT \"yes\"\nend SUB", "yes"},
    {"LineContinuationAndColons",
     "Sub Main\n Dim a: a = 1: a = a + _\n   2\n Debug.Print a _\n ; \"!\"\nEnd Sub", " 3 !"},
    {"CommentsAndRem",
     "' leading comment\nSub Main ' trailing\n Rem a remark\n Dim x: x = 1: Rem another\n Debug.Print x ' done\nEnd Sub",
     " 1 "},
    {"ImplicitVariables", "Sub Main\n x = 5\n y = x * 2\n Debug.Print y\nEnd Sub", " 10 "},
    {"OptionExplicitRejectsUndeclared", "Option Explicit\nSub Main\n Dim a\n a = 1\n b = 2\nEnd Sub", "", 500, 5, 1},
    {"ModuleVariablesKeepValues",
     "Private counter As Long\nSub Bump()\n counter = counter + 1\nEnd Sub\n"
     "Sub Main\n Bump\n Bump\n Debug.Print counter\nEnd Sub",
     " 2 "},
    {"StaticLocal",
     "Function Next1()\n Static n\n n = n + 1\n Next1 = n\nEnd Function\n"
     "Sub Main\n Debug.Print Next1(); Next1(); Next1()\nEnd Sub",
     " 1  2  3 "},
    {"NullPropagatesAndConcatenates",
     "Sub Main\n Dim n: n = Null\n Debug.Print IsNull(n + 1); IsNull(n & n); \"a\" & n & \"b\"; IsNull(n = 1)\nEnd Sub",
     "TrueTrueabTrue"},
    {"EmptyAsZeroAndText",
     "Sub Main\n Dim e\n Debug.Print e + 1; \"[\" & e & \"]\"; e = 0; e = \"\"; TypeName(e + e)\nEnd Sub",
     " 1 []TrueTrueInteger"},
    {"FailingAssignmentKeepsTheOldValue",
     "Sub Main\n Dim x, i As Integer\n x = 5: i = 7\n On Error Resume Next\n x = Nothing\n Debug.Print Err.Number; x\n"
     " i = 40000\n Debug.Print i\nEnd Sub",
     " 91  5 | 7 "},
};

// ------------------------------------------------------------------ operators
inline const Case kOperators[] = {
    {"ArithmeticAndPrecedence",
     "Sub Main\n Debug.Print 2 + 3 * 4; \" \"; -2 ^ 2; \" \"; 2 ^ -1; \" \"; 7 \\ 2; \" \"; -7 Mod 3; \" \"; 7 / 2; "
     "\" \"; 2 ^ 3 ^ 2\nEnd Sub",
     " 14  -4   0.5   3  -1   3.5   64 "},
    {"IntegerOverflowPromotes",
     "Sub Main\n Dim a, b\n a = 32767: b = a + 1\n Debug.Print TypeName(a); TypeName(b); b\n"
     " a = 2147483647: b = a + 1\n Debug.Print TypeName(b); b; TypeName(1000 * 1000)\nEnd Sub",
     "IntegerLong 32768 |Double 2147483648 Long"},
    {"TypedVariableOverflows", "Sub Main\n Dim i As Integer\n i = 32767\n i = i + 1\nEnd Sub", "", 6, 4, 1},
    {"DivisionErrors", "Sub Main\n Dim x\n x = 0\n Debug.Print 1 / x\nEnd Sub", "", 11, 4, 1},
    {"ZeroByZeroOverflows", "Sub Main\n Debug.Print 0 / 0\nEnd Sub", "", 6, 2, 1},
    {"IntDivRoundsOperands", "Sub Main\n Debug.Print 7.5 \\ 2; \" \"; 6.5 \\ 2; \" \"; 10 Mod 3.5\nEnd Sub", " 4   3   2 "},
    {"StringPlus", "Sub Main\n Debug.Print \"1\" + \"2\"; \" \"; \"1\" + 2; \" \"; TypeName(\"1\" + 2)\nEnd Sub",
     "12  3  Double"},
    {"StringPlusNonNumeric", "Sub Main\n Debug.Print \"a\" + 1\nEnd Sub", "", 13, 2, 1},
    {"Comparisons",
     "Sub Main\n Debug.Print 1 < 2; \"a\" < \"b\"; \"B\" < \"a\"; 2 = 2.0; \"10\" = 10; 1 <> 1\nEnd Sub",
     "TrueTrueTrueTrueTrueFalse"},
    {"OptionCompareText", "Option Compare Text\nSub Main\n Debug.Print \"ABC\" = \"abc\"; \"b\" > \"A\"; InStr(\"xAy\", \"a\")\nEnd Sub",
     "TrueTrue 2 "},
    {"LogicalAndBitwise",
     "Sub Main\n Debug.Print True And False; True Or False; True Xor True; Not True; 5 And 3; 5 Or 3; Not 0; "
     "True Eqv True; False Imp False\nEnd Sub",
     "FalseTrueFalseFalse 1  7 -1 TrueTrue"},
    {"NullInLogic",
     "Sub Main\n Dim n: n = Null\n Debug.Print False And n; True Or n; IsNull(True And n); IsNull(n Or False)\nEnd Sub",
     "FalseTrueTrueTrue"},
    {"LikeOperator",
     "Sub Main\n Debug.Print \"abc\" Like \"a*\"; \"abc\" Like \"a?c\"; \"a1c\" Like \"a#c\"; \"abc\" Like \"[a-c]bc\"; "
     "\"xbc\" Like \"[!a-c]bc\"; \"ABC\" Like \"abc\"; \"a*\" Like \"a[*]\"\nEnd Sub",
     "TrueTrueTrueTrueTrueFalseTrue"},
    {"ConcatNumbers", "Sub Main\n Debug.Print 1 & 2 & 3.5 & True\nEnd Sub", "123.5True"},
    {"DateArithmetic",
     "Sub Main\n Dim d: d = #1/30/2009#\n Debug.Print d + 2; \" \"; TypeName(d + 2); \" \"; #2/1/2009# - d; \" \"; "
     "TypeName(#2/1/2009# - d)\nEnd Sub",
     "01.02.2009 Date  2  Double"},
    {"CurrencyArithmetic", "Sub Main\n Dim c As Currency\n c = 0.1\n Debug.Print c * 3; \" \"; TypeName(c * 3); \" \"; c + 0.2\nEnd Sub",
     " 0.3  Currency  0.3 "},
    {"IsOperator",
     "Sub Main\n Dim a, b\n Set a = New Collection\n Set b = a\n Debug.Print a Is b; a Is Nothing; Nothing Is Nothing\nEnd Sub",
     "TrueFalseTrue"},
    // A text against a number: typed operands (declared, literals, typed results) convert the text; a text
    // declared String against a Variant number compares texts; two Variants put numbers before texts.
    {"TextAgainstNumberFollowsDeclaredTypes",
     "Sub Main\n Dim s As String, v, w, n As Long\n s = \"10\": n = 9: v = 9: w = \"10\"\n"
     " Debug.Print s > n; s > v; w > v; \"10\" > 9; w > 9; CStr(10) > 9; w = CLng(10)\nEnd Sub",
     "TrueFalseTrueTrueTrueTrueTrue"},
    {"EmptyAndNullAgainstTypedOperands",
     "Sub Main\n Dim s As String, e, n\n n = Null\n Debug.Print e = 0; e = \"\"; s = e; IsNull(s = n); IsNull(1 < n)\nEnd Sub",
     "TrueTrueTrueTrueTrue"},
    {"NonNumericTextAgainstTypedNumber", "Sub Main\n Dim v\n v = \"abc\"\n If v = 1 Then Debug.Print \"no\"\nEnd Sub",
     "", 13, 4, 1},
    {"TypedTextAgainstTypedNumberMismatch", "Sub Main\n Dim s As String, d As Double\n s = \"x\"\n Debug.Print s < d\nEnd Sub",
     "", 13, 4, 1},
    {"BooleanAndDateAgainstTexts",
     "Sub Main\n Dim b As Boolean, d As Date\n b = True: d = #1/2/2009#\n Debug.Print b = \"True\"; d = \"2009-01-02\"; d < \"2009-01-03\"\nEnd Sub",
     "TrueTrueTrue"},
    // Typed Integer and Long arithmetic: a result that does not fit its type is error 6, also where it is not
    // stored; Variant operands and literals alone move on to the next type.
    {"TypedIntegerOverflowInAnExpression", "Sub Main\n Dim i As Integer\n i = 200\n Debug.Print i * 200\nEnd Sub", "",
     6, 4, 1},
    {"TypedOverflowSeenUnderResumeNext",
     "Sub Main\n Dim i As Integer, l As Long, v\n On Error Resume Next\n i = 32767: l = 2147483647: v = 32767\n"
     " Debug.Print i + 1\n Debug.Print Err.Number: Err.Clear\n Debug.Print l * 2\n Debug.Print Err.Number: Err.Clear\n"
     " Debug.Print v + 1; TypeName(v + 1); TypeName(i - l); -i; TypeName(i * 1.5); TypeName(1000 * 1000)\nEnd Sub",
     " 6 | 6 | 32768 LongLong-32767 DoubleLong"},
    {"TypedByteOverflows", "Sub Main\n Dim b As Byte\n b = 200\n Debug.Print TypeName(b + 1); TypeName(b + b)\nEnd Sub",
     "Integer", 6, 4, 1},
    {"TypedNegationOverflows", "Sub Main\n Dim i As Integer\n i = -32768\n Debug.Print -i\nEnd Sub", "", 6, 4, 1},
    {"TypedIntegerDivisionOverflows", "Sub Main\n Dim i As Integer\n i = -32768\n Debug.Print i \\ -1\nEnd Sub", "", 6, 4, 1},
    {"TypedFunctionResultsAreTyped",
     "Function Half(x) As Integer\n Half = x / 2\nEnd Function\nSub Main\n Debug.Print Half(200) * 500\nEnd Sub", "",
     6, 5, 1},
    {"LogicOnNumericTexts", "Sub Main\n Debug.Print \"5\" And 3; \"True\" And True; Not \"0\"; \"6\" Or \"1\"\nEnd Sub",
     " 1 True-1  7 "},
    // The plain-number paths of the interpreter keep the language's rules.
    {"PlainNumberPathsKeepTheRules",
     "Sub Main\n Dim a(2), i, x, l As Long, n As Integer\n a(0) = 5: a(1) = \"7\": a(2) = 2.5\n i = 1\n"
     " Debug.Print a(0) + 1; a(i) + 1; a(2) * 2; TypeName(a(0) * 10000); TypeName(a(0) * 10000 * 100000); a(i) > 6\n"
     " On Error Resume Next\n x = a(3) + 1\n Debug.Print Err.Number: Err.Clear\n x = a(0) Mod (i - 1)\n"
     " Debug.Print Err.Number: Err.Clear\n l = 70000: n = l\n Debug.Print Err.Number; n\nEnd Sub",
     " 6  8  5 LongDoubleTrue| 9 | 11 | 6  0 "},
};

// ------------------------------------------------------------------ control flow
inline const Case kControl[] = {
    {"IfElseIfElse",
     "Sub Main\n Dim i\n For i = 1 To 4\n  If i = 1 Then\n   Debug.Print \"one\"\n  ElseIf i = 2 Then\n"
     "   Debug.Print \"two\"\n  Else\n   Debug.Print \"many\"\n  End If\n Next\nEnd Sub",
     "one|two|many|many"},
    {"SingleLineIf",
     "Sub Main\n Dim x: x = 3\n If x > 2 Then Debug.Print \"big\": Debug.Print \"!\" Else Debug.Print \"small\"\n"
     " If x < 2 Then Debug.Print \"no\" Else Debug.Print \"else\"\n If x = 3 Then If x > 1 Then Debug.Print \"nested\"\nEnd Sub",
     "big|!|else|nested"},
    {"SelectCase",
     "Sub Main\n Dim v\n For Each v In Array(1, 5, 12, \"x\", 40)\n  Select Case v\n   Case \"x\": Debug.Print \"text\"\n"
     "   Case 1, 2: Debug.Print \"small\"\n   Case 3 To 10\n    Debug.Print \"mid\"\n   Case Is > 30: Debug.Print \"huge\"\n"
     "   Case Else\n    Debug.Print \"other\"\n  End Select\n Next\nEnd Sub",
     "small|mid|other|text|huge"},
    {"ForStepAndNextName",
     "Sub Main\n Dim i, s\n For i = 10 To 1 Step -3\n  s = s & i & \",\"\n Next i\n Debug.Print s; i\n"
     " For i = 1 To 0\n  Debug.Print \"never\"\n Next\n Debug.Print i\nEnd Sub",
     "10,7,4,1,-2 | 1 "},
    {"ForWithFractionalStep",
     "Sub Main\n Dim x, n\n For x = 0 To 1 Step 0.25\n  n = n + 1\n Next\n Debug.Print n; x\nEnd Sub", " 5  1.25 "},
    {"NextClosesTwoLoops",
     "Sub Main\n Dim i, j, c\n For i = 1 To 3\n For j = 1 To 2\n  c = c + 1\n Next j, i\n Debug.Print c\nEnd Sub", " 6 "},
    {"ForEachOverArrayAndCollection",
     "Sub Main\n Dim c, x, s\n Set c = New Collection\n c.Add \"a\": c.Add \"b\"\n For Each x In c\n  s = s & x\n Next\n"
     " For Each x In Array(1, 2)\n  s = s & x\n Next\n Debug.Print s\nEnd Sub",
     "ab12"},
    {"DoLoopForms",
     "Sub Main\n Dim i\n Do While i < 3\n  i = i + 1\n Loop\n Do\n  i = i + 1\n Loop Until i >= 5\n"
     " Do Until i = 7\n  i = i + 1\n Loop\n Do\n  i = i + 1\n  If i = 9 Then Exit Do\n Loop\n"
     " Do\n  i = i + 1\n Loop While i < 3\n Debug.Print i\nEnd Sub",
     " 10 "},
    {"WhileWend", "Sub Main\n Dim n: n = 1\n While n < 100\n  n = n * 3\n Wend\n Debug.Print n\nEnd Sub", " 243 "},
    {"ExitForAndExitSub",
     "Sub Find()\n Dim i\n For i = 1 To 10\n  If i = 4 Then Exit For\n Next\n Debug.Print i\n Exit Sub\n Debug.Print \"no\"\nEnd Sub\n"
     "Sub Main\n Find\n Debug.Print \"after\"\nEnd Sub",
     " 4 |after"},
    {"GoToAndLabels",
     "Sub Main\n Dim n\nTop:\n n = n + 1\n If n < 3 Then GoTo Top\n GoTo 100\n Debug.Print \"skipped\"\n100 Debug.Print n\nEnd Sub",
     " 3 "},
    {"LabelNotDefined", "Sub Main\n GoTo Nowhere\nEnd Sub", "", 1050, 2, 6},
    {"NestedWithLeadingDots",
     "Sub Main\n Dim c, d\n Set c = New Collection\n Set d = New Collection\n c.Add d\n With c\n  .Add 1\n"
     "  With .Item(1)\n   .Add \"inner\"\n   Debug.Print .Count; .Item(1)\n  End With\n  Debug.Print .Count\n End With\nEnd Sub",
     " 1 inner| 2 "},
    {"EndStopsTheRun", "Sub Inner()\n Debug.Print \"in\"\n End\nEnd Sub\nSub Main\n Inner\n Debug.Print \"never\"\nEnd Sub", "in"},
    {"SelectCaseFollowsDeclaredTypes",
     "Sub Main\n Dim s As String\n s = \"5\"\n Select Case s\n  Case 1 To 9: Debug.Print \"digit\"\n End Select\n"
     " Select Case 5\n  Case \"5\": Debug.Print \"five\"\n End Select\n Select Case CStr(12)\n  Case Is > 9: Debug.Print \"big\"\n"
     " End Select\nEnd Sub",
     "digit|five|big"},
    {"SelectCaseTextAgainstNumberMismatch",
     "Sub Main\n Dim v: v = \"x\"\n Select Case v\n  Case 1\n   Debug.Print 1\n End Select\nEnd Sub", "", 13, 4, 2},
    // For Each over a collection that ends normally leaves the variable Empty (Nothing when declared As
    // Object); over an array it keeps the last element; Exit For keeps the current one.
    {"ForEachVariableAfterTheLoop",
     "Sub Main\n Dim c, x, o As Object, e As New Collection, objs As New Collection\n Set c = New Collection\n c.Add 1: c.Add 2\n"
     " For Each x In c: Next\n Debug.Print IsEmpty(x)\n objs.Add New Collection: objs.Add New Collection\n"
     " For Each o In objs: Next\n Debug.Print o Is Nothing\n Set o = objs(1)\n For Each o In e: Next\n Debug.Print o Is Nothing\n"
     " For Each o In objs\n  Exit For\n Next\n Debug.Print o Is objs(1)\n For Each x In Array(1, 2): Next\n Debug.Print x\n"
     " For Each x In c\n  Exit For\n Next\n Debug.Print x\nEnd Sub",
     "True|True|True|True| 2 | 1 "},
};

// ------------------------------------------------------------------ procedures
inline const Case kProcedures[] = {
    {"FunctionsWithAndWithoutParentheses",
     "Function Twice(x)\n Twice = x * 2\nEnd Function\nFunction Seven\n Seven = 7\nEnd Function\n"
     "Sub Main\n Debug.Print Twice(4); Seven; Seven()\nEnd Sub",
     " 8  7  7 "},
    {"ByRefAndByVal",
     "Sub Change(a, ByVal b)\n a = a + 1\n b = b + 1\nEnd Sub\nSub Main\n Dim x, y\n x = 1: y = 1\n Change x, y\n"
     " Debug.Print x; y\n Change (x), y\n Debug.Print x\n Call Change(x, y)\n Debug.Print x\nEnd Sub",
     " 2  1 | 2 | 3 "},
    // A ByRef parameter or a Static stands for another variable only while
    // its procedure runs (an error leaving it too): a later frame in the
    // same place gets slots of its own.
    {"ByRefAndStaticSlotsAreTheFramesOwnAfterward",
     "Sub Bump(ByRef x)\n x = x + 1\nEnd Sub\nSub Keep()\n Static s\n s = s + 1\n Debug.Print s\nEnd Sub\n"
     "Sub Fresh()\n Dim y\n Debug.Print IsEmpty(y)\n y = 100\nEnd Sub\n"
     "Sub Fail(ByRef x)\n x = x * 2\n Err.Raise 5\nEnd Sub\n"
     "Sub Main\n Dim a\n a = 1\n Bump a\n Fresh\n Keep\n Fresh\n Keep\n On Error Resume Next\n Fail a\n"
     " On Error GoTo 0\n Fresh\n Debug.Print a\nEnd Sub",
     "True| 1 |True| 2 |True| 4 "},
    {"ByRefArrayElement",
     "Sub Swap(a, b)\n Dim t: t = a: a = b: b = t\nEnd Sub\n"
     "Sub Main\n Dim v(2) As Long\n v(0) = 1: v(2) = 3\n Swap v(0), v(2)\n Debug.Print v(0); v(2)\nEnd Sub",
     " 3  1 "},
    {"OptionalAndIsMissing",
     "Function F(a, Optional b, Optional c As Long = 9)\n F = a & \"/\" & IsMissing(b) & \"/\" & c\nEnd Function\n"
     "Sub Main\n Debug.Print F(1)\n Debug.Print F(1, 2, 3)\n Debug.Print F(1, , 4)\nEnd Sub",
     "1/True/9|1/False/3|1/True/4"},
    {"NamedArguments",
     "Function F(a, Optional b = \"B\", Optional c = \"C\")\n F = a & b & c\nEnd Function\n"
     "Sub Main\n Debug.Print F(\"A\", c:=\"z\"); F(c:=1, a:=2)\n Debug.Print MsgBox(Prompt:=\"hi\")\nEnd Sub",
     "ABz2B1| 1 "},
    {"ParamArray",
     "Function Sum(ParamArray xs())\n Dim x, t\n For Each x In xs\n  t = t + x\n Next\n Sum = t & \":\" & UBound(xs)\nEnd Function\n"
     "Sub Main\n Debug.Print Sum(1, 2, 3); \" \"; Sum()\nEnd Sub",
     "6:2 :-1"},
    {"Recursion",
     "Function Fib(n)\n If n < 2 Then Fib = n Else Fib = Fib(n - 1) + Fib(n - 2)\nEnd Function\n"
     "Sub Main\n Debug.Print Fib(15)\nEnd Sub",
     " 610 "},
    {"FunctionNameReadsReturnValue",
     "Function Acc() As String\n Dim i\n For i = 1 To 3\n  Acc = Acc & i\n Next\nEnd Function\nSub Main\n Debug.Print Acc()\nEnd Sub",
     "123"},
    {"WrongArgumentCountIsCompileError", "Sub S(a)\nEnd Sub\nSub Main\n S 1, 2\nEnd Sub", "", 1054, 4, 6},
    {"UnknownProcedure", "Sub Main\n Foo 1\nEnd Sub", "", 35, 2, 1},
    {"DeepRecursionIsError28",
     "Function R(n)\n R = R(n + 1)\nEnd Function\nSub Main\n Debug.Print R(1)\nEnd Sub", "", 28, 2, 1},
    {"SubNamedLikeArgument", "Sub Main\n Dim Main2\n Main2 = 1\n Debug.Print Main2\nEnd Sub", " 1 "},
    {"ByRefElementOfAnArrayInAVariant",
     "Sub Bump(n)\n n = n + 1\nEnd Sub\nSub Main\n Dim v, c\n v = Array(1, 2)\n Bump v(0)\n Bump v(1)\n"
     " Debug.Print v(0); v(1)\n Set c = New Collection: c.Add 5, \"k\"\n Bump c(\"k\")\n Debug.Print c(\"k\")\nEnd Sub",
     " 2  3 | 5 "},
};

// ------------------------------------------------------------------ arrays
inline const Case kArrays[] = {
    {"FixedArrayBounds",
     "Sub Main\n Dim a(1 To 3) As String, m(2, 1 To 2)\n a(2) = \"x\"\n m(2, 2) = 5\n"
     " Debug.Print LBound(a); UBound(a); \"[\"; a(1); a(2); \"]\"; UBound(m, 1); LBound(m, 2); m(2, 2)\nEnd Sub",
     " 1  3 [x] 2  1  5 "},
    {"ReDimPreserve",
     "Sub Main\n Dim a() As Long, i\n ReDim a(2)\n For i = 0 To 2: a(i) = i * 10: Next\n ReDim Preserve a(4)\n"
     " Debug.Print UBound(a); a(1); a(4); TypeName(a(4))\n ReDim a(1)\n Debug.Print a(1)\nEnd Sub",
     " 4  10  0 Long| 0 "},
    {"OptionBase", "Option Base 1\nSub Main\n Dim a(3)\n Debug.Print LBound(a); UBound(a)\nEnd Sub", " 1  3 "},
    {"SubscriptOutOfRange", "Sub Main\n Dim a(2)\n a(3) = 1\nEnd Sub", "", 9, 3, 1},
    {"ArrayFunctionsAndSplitJoin",
     "Sub Main\n Dim v\n v = Split(\"a,b,,c\", \",\")\n Debug.Print UBound(v); Join(v, \"-\"); Join(Filter(v, \"b\", False), \"\")\n"
     " v = Array(3, 1, 2)\n Debug.Print v(0) + v(2); IsArray(v); TypeName(v)\nEnd Sub",
     " 3 a-b--cac| 5 TrueVariant()"},
    {"EraseArrays",
     "Sub Main\n Dim f(2) As Integer, d()\n f(1) = 5\n ReDim d(3)\n Erase f, d\n Debug.Print f(1); UBound(f)\n"
     " Debug.Print UBound(d)\nEnd Sub",
     " 0  2 ", 9, 7, 1},
    {"ArraysAreValues",
     "Sub Main\n Dim a, b\n a = Array(1, 2)\n b = a\n b(0) = 9\n Debug.Print a(0); b(0)\nEnd Sub", " 1  9 "},
    {"DimWithRuntimeBounds", "Sub Main\n Dim n: n = 4\n Dim a(n)\n Debug.Print UBound(a)\nEnd Sub", " 4 "},
    {"SortInPlace",
     "Sub Main\n Dim a(5), i, j, t\n a(0) = 5: a(1) = 3: a(2) = 9: a(3) = 1: a(4) = 7: a(5) = 2\n"
     " For i = 0 To 4\n  For j = i + 1 To 5\n   If a(j) < a(i) Then t = a(i): a(i) = a(j): a(j) = t\n  Next\n Next\n"
     " Debug.Print Join(a, \",\")\nEnd Sub",
     "1,2,3,5,7,9"},
    // Arrays declared with a type, and the String() of Split, report their element type.
    {"TypedArraysReportTheirType",
     "Sub Main\n Dim a(2) As Long, s() As String, v(1), d() As Double\n"
     " Debug.Print TypeName(a); TypeName(s); TypeName(v); TypeName(Split(\"a b\")); TypeName(Array(1))\n"
     " Debug.Print VarType(a) = vbArray + vbLong; VarType(s); VarType(Split(\"x\")) - vbArray\n"
     " ReDim d(3)\n Debug.Print TypeName(d); TypeName(d(1))\n Dim x: x = Split(\"a,b\", \",\")\n x(0) = 5\n"
     " Debug.Print TypeName(x(0))\n ReDim Preserve x(3)\n Debug.Print TypeName(x); \"[\" & x(3) & \"]\"; TypeName(x(3))\n"
     " Erase d\n Debug.Print TypeName(d)\nEnd Sub",
     "Long()String()Variant()String()Variant()|True 8200  8 |Double()Double|String|String()[]String|Double()"},
    {"TypedArrayElementsConvert",
     "Sub Main\n Dim a(1) As Integer\n a(0) = \"12\": a(1) = 2.5\n Debug.Print a(0) + a(1); TypeName(a(0))\n a(1) = 40000\nEnd Sub",
     " 14 Integer", 6, 5, 1},
    {"TypedArrayTakesArraysOfItsType",
     "Sub Main\n Dim s() As String, a() As Long\n s = Split(\"a b\")\n Debug.Print UBound(s)\n a = Split(\"1 2\")\nEnd Sub",
     " 1 ", 13, 5, 1},
    {"ArrayVariableTakesOnlyArrays", "Sub Main\n Dim a()\n a = 5\nEnd Sub", "", 13, 3, 1},
};

// ------------------------------------------------------------------ errors
inline const Case kErrors[] = {
    {"OnErrorResumeNext",
     "Sub Main\n On Error Resume Next\n Dim x\n x = 1 / 0\n Debug.Print Err.Number; Err.Description\n Err.Clear\n"
     " Debug.Print Err.Number\nEnd Sub",
     " 11 Division by zero| 0 "},
    {"OnErrorGoToAndResumeNext",
     "Sub Main\n On Error GoTo Handler\n Debug.Print \"a\"\n Err.Raise 1000, \"src\", \"custom\"\n Debug.Print \"b\"\n"
     " Exit Sub\nHandler:\n Debug.Print Err.Number; Err.Source; Err.Description; Erl\n Resume Next\nEnd Sub",
     "a| 1000 srccustom 4 |b"},
    {"ResumeRetriesTheStatement",
     "Sub Main\n Dim d: d = 0\n On Error GoTo Fix\n Debug.Print 10 / d\n Exit Sub\nFix:\n d = 5\n Resume\nEnd Sub", " 2 "},
    {"ErrorInHandlerPropagates",
     "Sub Main\n On Error GoTo H\n Err.Raise 5\n Exit Sub\nH:\n Err.Raise 7\nEnd Sub", "", 7, 6, 1},
    {"ErrorPropagatesToCallerHandler",
     "Sub Inner()\n Dim a(1)\n a(5) = 1\nEnd Sub\nSub Main\n On Error GoTo H\n Inner\n Exit Sub\nH:\n Debug.Print \"caught\"; Err.Number\nEnd Sub",
     "caught 9 "},
    {"UnhandledErrorInCalleeReportsItsLine",
     "Sub Inner()\n Debug.Print 1\n Err.Raise 1234, , \"boom\"\nEnd Sub\nSub Main\n Inner\nEnd Sub", " 1 ", 1234, 3, 1},
    {"OnErrorGoTo0Disables",
     "Sub Main\n On Error Resume Next\n Err.Raise 5\n On Error GoTo 0\n Debug.Print \"x\"\n Err.Raise 6\nEnd Sub", "x", 6, 6, 1},
    {"ErrorStatement", "Sub Main\n Error 11\nEnd Sub", "", 11, 2, 1},
    {"ResumeWithoutError", "Sub Main\n Resume Next\nEnd Sub", "", 20, 2, 1},
    {"ResumeNextAfterFailingIfTakesThenBranch",
     "Sub Main\n On Error Resume Next\n If 1 / 0 Then\n  Debug.Print \"then\"\n End If\nEnd Sub", "then"},
    {"TypeMismatchAssigningTextToLong", "Sub Main\n Dim l As Long\n l = \"abc\"\nEnd Sub", "", 13, 3, 1},
    {"ObjectVariableNotSet", "Sub Main\n Dim o As Object\n o.Foo\nEnd Sub", "", 91, 3, 1},
    {"ObjectRequired", "Sub Main\n Dim s: s = \"x\"\n s.Foo\nEnd Sub", "", 424, 3, 1},
    {"SetNeedsAnObject", "Sub Main\n Dim o\n Set o = 5\nEnd Sub", "", 424, 3, 1},
    // Err.Raise keeps HelpFile and HelpContext; what it leaves out comes from Err while not cleared.
    {"ErrRaiseKeepsAndReusesItsValues",
     "Sub Main\n On Error Resume Next\n Err.Raise 1001, \"MySrc\", \"my text\", \"help.chm\", 42\n"
     " Debug.Print Err.Number; Err.Source; Err.Description; Err.HelpFile; Err.HelpContext\n Err.Raise 1001\n"
     " Debug.Print Err.Number; Err.Source; Err.Description; Err.HelpFile; Err.HelpContext\n Err.Clear\n Err.Raise 5\n"
     " Debug.Print Err.Number; Err.Source; Err.Description; \"[\" & Err.HelpFile & \"]\"; Err.HelpContext\n"
     " x = 1 / 0\n Debug.Print Err.Number; \"[\" & Err.HelpFile & \"]\"\nEnd Sub",
     " 1001 MySrcmy texthelp.chm 42 | 1001 MySrcmy texthelp.chm 42 | 5 (Main)Invalid procedure call or argument[] 0 | 11 []"},
};

// ------------------------------------------------------------------ compile errors (line and offset)
inline const Case kCompileErrors[] = {
    {"MissingEndSub", "Sub Main\n Debug.Print 1\n", "", 1016, 3, 0},
    {"MissingEndIf", "Sub Main\n If 1 Then\n  Debug.Print 1\nEnd Sub", "", 1014, 4, 0},
    {"UnterminatedString", "Sub Main\n Debug.Print \"abc\nEnd Sub", "", 1033, 2, 13},
    {"ExpectedExpression", "Sub Main\n x = 1 +\nEnd Sub", "", 1023, 2, 8},
    {"InvalidCharacter", "Sub Main\n x = 1 ` 2\nEnd Sub", "", 1032, 2, 7},
    {"DuplicateDeclaration", "Sub Main\n Dim a\n Dim a\nEnd Sub", "", 1041, 3, 5},
    {"StatementOutsideProcedure", "x = 1\nSub Main\nEnd Sub", "", 1048, 1, 0},
    {"ExitForOutsideLoop", "Sub Main\n Exit For\nEnd Sub", "", 1039, 2, 1},
    {"DeclareIsNotSupported", "Declare Function GetTickCount Lib \"kernel32\" () As Long\nSub Main\nEnd Sub", "", 1049, 1, 0},
    {"NestingTooDeep", nullptr, "", 16, 1, 0},
    {"ReDimOfAFixedArray", "Sub Main\n Dim a(3)\n ReDim a(5)\nEnd Sub", "", 10, 3, 7},
    {"ReDimOfAFixedModuleArray", "Dim m(2) As Long\nSub Main\n ReDim Preserve m(5)\nEnd Sub", "", 10, 3, 16},
    {"TypeThatHoldsItself", "Type T\n A As Long\n Inner As T\nEnd Type\nSub Main\nEnd Sub", "", 1057, 1, 0},
    {"TypeInsideAProcedure", "Sub Main\n Type T\n  A As Long\n End Type\nEnd Sub", "", 1049, 2, 1},
    {"PropertyProceduresAreNotSupported", "Property Get P()\nEnd Property\nSub Main\nEnd Sub", "", 1049, 1, 0},
};

// ------------------------------------------------------------------ built-in library
inline const Case kBuiltins[] = {
    {"StringFunctions",
     "Sub Main\n Debug.Print Len(\"abc\"); Left(\"abcdef\", 2); Right$(\"abcdef\", 2); Mid(\"abcdef\", 2, 3); Mid(\"abc\", 2)\n"
     " Debug.Print InStr(\"abcabc\", \"c\"); InStr(4, \"abcabc\", \"c\"); InStrRev(\"abcabc\", \"b\"); InStr(\"a\", \"z\")\n"
     " Debug.Print Replace(\"a-b-c\", \"-\", \"+\"); \"[\" & Trim(\"  x  \") & \"]\"; UCase(\"aBc\"); LCase(\"AbC\")\n"
     " Debug.Print Space(2) & \"|\"; String(3, \"z\"); StrReverse(\"abc\"); StrComp(\"a\", \"B\", 1); StrComp(\"a\", \"B\")\nEnd Sub",
     " 3 abefbcdbc| 3  6  5  0 |a+b+c[x]ABCabc|  |zzzcba-1  1 "},
    {"CharacterCodes", "Sub Main\n Debug.Print Asc(\"A\"); Chr(66); AscW(\"õ\"); Chr(34) = \"\"\"\"\nEnd Sub", " 65 B 245 True"},
    {"Conversions",
     "Sub Main\n Debug.Print CInt(2.5); CInt(3.5); CLng(\"42\"); CDbl(\"1.5\"); CStr(1.25); CBool(\"True\"); CBool(0)\n"
     " Debug.Print Int(-2.5); Fix(-2.5); Round(2.5); Round(3.14159, 2); Val(\"12.5abc\"); Val(\"  1 2\"); Hex(255); Oct(8)\nEnd Sub",
     " 2  4  42  1.5 1.25TrueFalse|-3 -2  2  3.14  12.5  12 FF10"},
    {"WriteFormsOfTruth",
     "Sub Main\n Debug.Print CBool(\"#TRUE#\"); CBool(\"#false#\")\n If \"#FALSE#\" Then Debug.Print \"no\" Else Debug.Print \"else\"\n"
     " Debug.Print CBool(\"#NULL#\")\nEnd Sub",
     "TrueFalse|else", 13, 4, 1},
    {"MathFunctions",
     "Sub Main\n Debug.Print Abs(-3); Sgn(-2); Sqr(16); Exp(0); Log(1); Int(Sin(0)); Atn(0)\nEnd Sub", " 3 -1  4  1  0  0  0 "},
    {"SqrOfNegative", "Sub Main\n Debug.Print Sqr(-1)\nEnd Sub", "", 5, 2, 1},
    {"DateFunctions",
     "Sub Main\n Dim d: d = DateSerial(2009, 3, 5) + TimeSerial(14, 30, 15)\n"
     " Debug.Print Year(d); Month(d); Day(d); Hour(d); Minute(d); Second(d); Weekday(d)\n"
     " Debug.Print DateAdd(\"m\", 1, #1/31/2009#); \" \"; DateAdd(\"d\", -1, #3/1/2009#); \" \"; DateDiff(\"d\", #1/1/2009#, #3/1/2009#)\n"
     " Debug.Print DatePart(\"q\", d); DateDiff(\"m\", #12/31/2008#, #1/1/2009#); MonthName(2); WeekdayName(1)\n"
     " Debug.Print DateSerial(2009, 14, 1); \" \"; DateValue(d); \" \"; TimeValue(d)\nEnd Sub",
     " 2009  3  5  14  30  15  5 |28.02.2009 28.02.2009  59 | 1  1 FebruarySunday|01.02.2010 05.03.2009 14:30:15"},
    {"Format",
     "Sub Main\n Debug.Print Format(1234.567, \"#,##0.00\"); \" \"; Format(0.5, \"0%\"); \" \"; Format(5, \"000\"); \" \"; "
     "Format(-3.14159, \"0.0\"); \" \"; Format(0, \"0.00;(0.00);zero\")\n"
     " Debug.Print Format(-2, \"0;(0)\"); \" \"; Format(12345, \"0.00E+00\"); \" \"; Format(3.5, \"#.##\"); \" \"; Format(0.25, \"#.00\")\n"
     " Debug.Print Format(#3/5/2009 14:05:09#, \"yyyy-mm-dd hh:nn:ss\"); \" \"; Format(#3/5/2009#, \"d mmm yyyy, dddd\"); "
     "\" \"; Format(#3/5/2009 14:05:00#, \"h:mm AM/PM\")\n"
     " Debug.Print Format(\"abc\", \">\"); \" \"; Format(\"ab\", \"@@@@\"); \"|\"; Format(1.5, \"Fixed\"); \" \"; "
     "Format(1234.5, \"Standard\"); \" \"; Format(True, \"Yes/No\")\nEnd Sub",
     "1,234.57 50% 005 -3.1 zero|(2) 1.23E+04 3.5 .25|2009-03-05 14:05:09 5 Mar 2009, Thursday 2:05 PM|ABC   ab|1.50 1,234.50 Yes"},
    {"InformationFunctions",
     "Sub Main\n Dim o: Set o = New Collection\n Debug.Print IsNumeric(\"1.5\"); IsNumeric(\"x\"); IsDate(\"2009-01-01\"); "
     "IsEmpty(Empty); IsObject(o); TypeName(o); VarType(\"s\"); VarType(1&); TypeName(Nothing)\nEnd Sub",
     "TrueFalseTrueTrueTrueCollection 8  3 Nothing"},
    {"IIfChooseSwitch",
     "Sub Main\n Debug.Print IIf(1 > 2, \"a\", \"b\"); Choose(2, \"x\", \"y\", \"z\"); Switch(False, 1, True, 2)\nEnd Sub", "by 2 "},
    {"VbConstants", "Sub Main\n Debug.Print Len(vbCrLf); vbYes; vbTextCompare; vbExclamation + vbOKOnly; (vbTab = Chr(9))\nEnd Sub",
     " 2  6  1  48 True"},
    {"MsgBoxAnswersThroughHost", "Sub Main\n Debug.Print MsgBox(\"Go on?\", vbYesNo)\nEnd Sub", " 1 "},
    {"ErrFunctionAndErrDefault", "Sub Main\n On Error Resume Next\n Error 13\n Debug.Print Err; Error(Err)\nEnd Sub",
     " 13 Type mismatch"},
    {"CollectionByKey",
     "Sub Main\n Dim c: Set c = New Collection\n c.Add 10, \"ten\"\n c.Add 20, \"TWENTY\"\n c.Add 5, , 1\n"
     " Debug.Print c.Count; c(1); c(\"twenty\"); c.Item(\"Ten\")\n c.Remove \"ten\"\n Debug.Print c.Count\nEnd Sub",
     " 3  5  20  10 | 2 "},
    {"CollectionDuplicateKey", "Sub Main\n Dim c: Set c = New Collection\n c.Add 1, \"k\"\n c.Add 2, \"K\"\nEnd Sub", "", 457, 4, 1},
    {"StringArrayClass",
     "Sub Main\n Dim SA As StringArray\n Set SA = New StringArray\n SA.Add \"a\": SA.Add \"b\"\n"
     " Debug.Print SA.Count; SA.Text(2); Replace(SA.Text(), vbCrLf, \"/\")\nEnd Sub",
     " 2 ba/b"},
    {"CreateObjectUnknown", "Sub Main\n Dim o\n Set o = CreateObject(\"No.Such\")\nEnd Sub", "", 429, 3, 1},
    {"NewUnknownClass", "Sub Main\n Dim o\n Set o = New Nowhere\nEnd Sub", "", 429, 3, 1},
    {"DebugPrintZonesSpcTabAndOpenLines",
     "Sub Main\n Debug.Print \"a\";\n Debug.Print \"b\",\n Debug.Print 1; -2; 3.5\n"
     " Debug.Print Spc(2); \"x\"; Tab(6); \"y\"; Tab(2); \"z\"\n Debug.Print \"end\";\nEnd Sub",
     "ab             1 -2  3.5 |  x  y| z|end"},
    {"DebugPrintValueForms",
     "Sub Main\n Dim c As Currency: c = 2.5\n Debug.Print Null; Empty; True; CByte(7); CSng(-1.5); c; #1/2/2009#; CVErr(5)\nEnd Sub",
     "NullTrue 7 -1.5  2.5 02.01.2009Error 5"},
    {"DebugPrintSeparators", "Sub Main\n Debug.Print \"a\", \"b\"; \"c\"\n Debug.Print\nEnd Sub", "a             bc|"},
    // Null where a String is required is 94; a compare argument other than -1, 0, 1 is 5.
    {"InStrRevStartPastTheEnd",
     "Sub Main\n Debug.Print InStrRev(\"abcabc\", \"c\", 10); InStrRev(\"abcabc\", \"c\", 6); InStrRev(\"abc\", \"\");"
     " InStrRev(\"abc\", \"\", 4); InStrRev(\"\", \"a\"); InStrRev(\"aXa\", \"x\", -1, 1)\nEnd Sub",
     " 0  6  3  0  0  2 "},
    {"InStrInvalidCompare", "Sub Main\n Debug.Print InStr(1, \"a\", \"b\", 3)\nEnd Sub", "", 5, 2, 1},
    {"StrCompInvalidCompare", "Sub Main\n Debug.Print StrComp(\"a\", \"b\", 2)\nEnd Sub", "", 5, 2, 1},
    {"ReplaceInvalidCompare", "Sub Main\n Debug.Print Replace(\"a\", \"a\", \"b\", 1, -1, 7)\nEnd Sub", "", 5, 2, 1},
    {"InStrRevInvalidCompare", "Sub Main\n Debug.Print InStrRev(\"a\", \"b\", , -2)\nEnd Sub", "", 5, 2, 1},
    {"ReplaceOfNull", "Sub Main\n Debug.Print Replace(Null, \"a\", \"b\")\nEnd Sub", "", 94, 2, 1},
    {"InStrRevOfNull", "Sub Main\n Dim n: n = Null\n Debug.Print InStrRev(\"abc\", n)\nEnd Sub", "", 94, 3, 1},
    {"SplitOfNull", "Sub Main\n Dim n: n = Null\n x = Split(n)\nEnd Sub", "", 94, 3, 1},
    {"DollarFunctionOfNull",
     "Sub Main\n Dim n: n = Null\n Debug.Print IsNull(Left(n, 1)); TypeName(Left$(\"ab\", 1))\n Debug.Print Left$(n, 1)\nEnd Sub",
     "TrueString", 94, 4, 1},
    {"ResultTypesOfAscAndAbs",
     "Sub Main\n Debug.Print TypeName(Asc(\"A\")); TypeName(AscW(\"A\")); TypeName(Abs(True)); Abs(True); TypeName(Abs(CByte(3)));"
     " TypeName(Abs(-2&)); TypeName(Abs(\"-1.5\")); Abs(\"-1.5\"); TypeName(Abs(CSng(-1))); TypeName(Abs(CCur(-1)))\nEnd Sub",
     "IntegerIntegerInteger 1 ByteLongDouble 1.5 SingleCurrency"},
    {"AbsOfTheSmallestInteger", "Sub Main\n Dim i As Integer\n i = -32768\n Debug.Print Abs(i)\nEnd Sub", "", 6, 4, 1},
    {"ChrOutsideItsRange", "Sub Main\n Debug.Print Len(ChrW(256)); AscW(ChrW(&HFFFF))\n Debug.Print Chr(256)\nEnd Sub",
     " 1 -1 ", 5, 3, 1},
    {"RndOfZeroBeforeAnyRnd",
     "Sub Main\n Debug.Print Rnd(0) = CSng(327680 / 16777216); Rnd(0) = Rnd(0)\n x = Rnd\n Debug.Print Rnd(0) = x\nEnd Sub",
     "TrueTrue|True"},
    {"StringsHaveACap",
     "Sub Main\n Dim s\n On Error Resume Next\n s = Space(34000000)\n s = s & s\n Debug.Print Err.Number; Len(s)\n Err.Clear\n"
     " x = Join(Array(s, s), \"\")\n Debug.Print Err.Number\n Err.Clear\n x = String(70000000, \"x\")\n Debug.Print Err.Number\n"
     " Err.Clear\n x = Replace(Space(3000), \" \", Space(30000))\n Debug.Print Err.Number\n Err.Clear\n x = Space(-1)\n"
     " Debug.Print Err.Number\nEnd Sub",
     " 14  34000000 | 14 | 14 | 14 | 5 "},
    // The Mid statement replaces characters in place (never more than the variable has); LSet and RSet align
    // a text in the variable's length.
    {"MidStatement",
     "Sub Main\n Dim s As String, v, a(1)\n s = \"abcdef\": v = \"12345\": a(1) = \"xyz\"\n Mid(s, 2, 3) = \"XYZW\"\n"
     " Mid$(v, 4) = \"ABCD\"\n Mid(a(1), 1) = \"Q\"\n Mid(s, 6, 9) = \"!!\"\n Debug.Print s; \" \"; v; \" \"; a(1); \" \"; Mid$(s, 2, 2)\n"
     " Mid(s, 7) = \"x\"\nEnd Sub",
     "aXYZe! 123AB Qyz XY", 5, 9, 1},
    {"MidStatementOfNull", "Sub Main\n Dim v: v = Null\n Mid(v, 1) = \"x\"\nEnd Sub", "", 94, 3, 1},
    {"LSetAndRSet",
     "Sub Main\n Dim s As String, t As String\n s = \"12345\": t = \"abc\"\n LSet s = \"ab\"\n RSet t = \"x\"\n"
     " Debug.Print \"[\" & s & \"][\" & t & \"]\"\n RSet s = \"longer text\"\n Debug.Print s\n Dim LSet: LSet = 1\n Debug.Print LSet\nEnd Sub",
     "[ab   ][  x]|longe| 1 "},
    // Named arguments on objects: the engine's Collection and script modules know their parameters.
    {"NamedArgumentsOnObjects",
     "Sub Main\n Dim c: Set c = New Collection\n c.Add \"b\", Key:=\"kb\"\n c.Add \"a\", Before:=1\n c.Add Item:=\"z\", After:=2\n"
     " Debug.Print c(1); c(2); c(3); c.Item(Index:=\"kb\")\n c.Add \"q\", Nonsense:=1\nEnd Sub",
     "abzb", 448, 7, 1},
};


// ------------------------------------------------------------------ user-defined types
inline const Case kRecords[] = {
    {"RecordsAreValues",
     "Type Point\n X As Long\n Y As Long\nEnd Type\nPrivate Type Segment\n A As Point\n B As Point\n Name As String\n"
     " Tags(1 To 2) As String\n Extra() As Integer\nEnd Type\nDim Origin As Point\n"
     "Function Middle(s As Segment) As Point\n Middle.X = (s.A.X + s.B.X) \\ 2\n Middle.Y = (s.A.Y + s.B.Y) \\ 2\nEnd Function\n"
     "Sub Shift(p As Point, d As Long)\n p.X = p.X + d\nEnd Sub\n"
     "Sub Main\n Dim p As Point, q As Point, s As Segment, pts(2) As Point, v\n p.X = 3: p.Y = \"4\"\n q = p\n q.X = 10\n"
     " Debug.Print p.X; p.Y; q.X; TypeName(p); VarType(p); TypeName(p.Y); IsObject(p)\n"
     " With s\n  .A = p\n  .B.X = 7: .B.Y = 8\n  .Name = \"diag\"\n  .Tags(2) = \"t2\"\n End With\n"
     " Debug.Print s.A.X; s.B.Y; s.Name; s.Tags(2); TypeName(s.Tags); TypeName(s.Extra)\n"
     " q = Middle(s)\n Debug.Print q.X; q.Y\n Shift p, 5\n Debug.Print p.X\n"
     " pts(1) = p\n pts(1).Y = 99\n Debug.Print pts(1).X; pts(1).Y; p.Y; TypeName(pts); Origin.X\n"
     " v = p\n p.X = -1\n Debug.Print v.X; TypeName(v)\n Shift pts(1), 1\n With pts(2)\n  .X = 42\n End With\n"
     " Debug.Print pts(1).X; pts(2).X\nEnd Sub",
     " 3  4  10 Point 36 LongFalse| 3  8 diagt2String()Integer()| 5  6 | 8 | 8  99  4 Point() 0 | 8 Point| 9  42 "},
    {"RecordArraysAreCopied",
     "Type Item\n N As Integer\nEnd Type\nSub Main\n Dim a() As Item, b() As Item, i As Item\n ReDim a(1)\n a(0).N = 1\n"
     " b = a\n b(0).N = 2\n ReDim Preserve a(3)\n a(3).N = 4\n Debug.Print a(0).N; b(0).N; a(3).N; UBound(a); TypeName(a(2))\n"
     " i = b(0)\n i.N = 7\n Debug.Print b(0).N\n Debug.Print TypeName(a)\n Erase a\n Debug.Print VarType(a) = vbArray + vbUserDefinedType\nEnd Sub",
     " 1  2  4  3 Item| 2 |Item()|True"},
    {"RecordsInCollectionsAreCopies",
     "Type Item\n N As Integer\nEnd Type\nSub Main\n Dim i As Item, c As New Collection\n i.N = 1\n c.Add i\n i.N = 2\n"
     " Debug.Print c(1).N; i.N\nEnd Sub",
     " 1  2 "},
    // The widest records that hold their fields inline and the narrowest that keep them in a block of
    // their own: copies, nested records, ReDim Preserve, Erase and the last field's conversion.
    {"WideRecords",
     "Type W16\n F1 As Long\n F2 As Long\n F3 As Long\n F4 As Long\n F5 As Long\n F6 As Long\n F7 As Long\n F8 As Long\n F9 As Long\n F10 As Long\n F11 As Long\n F12 As Long\n F13 As Long\n F14 As Long\n F15 As Long\n F16 As String\nEnd Type\nType W17\n F1 As Long\n F2 As Long\n F3 As Long\n F4 As Long\n F5 As Long\n F6 As Long\n F7 As Long\n F8 As Long\n F9 As Long\n F10 As Long\n F11 As Long\n F12 As Long\n F13 As Long\n F14 As Long\n F15 As Long\n F16 As Long\n F17 As String\nEnd Type\nType Both\n A As W16\n B As W17\nEnd Type\n"
     "Sub Main\n Dim x As Both, y As Both, a() As W17, f(1 To 2) As W16\n x.A.F16 = 16: x.B.F17 = 17: x.B.F1 = 1\n y = x\n"
     " y.B.F17 = \"y\"\n Debug.Print x.A.F16; x.B.F17; x.B.F1; y.B.F17; TypeName(y.A.F16)\n"
     " ReDim a(1)\n a(1) = y.B\n ReDim Preserve a(3)\n a(3).F17 = \"new\"\n Debug.Print a(1).F17; a(1).F1; a(3).F17; \"|\"; a(2).F17; \"|\"\n"
     " f(2) = x.A\n f(2).F1 = 5\n Erase f\n Debug.Print f(2).F1; \"|\"; f(2).F16; \"|\"; x.A.F16\n x.A.F2 = \"x\"\nEnd Sub",
     "1617 1 yString|y 1 new||| 0 ||16", 13, 57, 1},
    {"RecordHasNoValue", "Type T\n A As Long\nEnd Type\nSub Main\n Dim x As T, y As T\n If x = y Then Debug.Print 1\nEnd Sub",
     "", 13, 6, 1},
    {"RecordOfAnotherType",
     "Type T\n A As Long\nEnd Type\nType U\n A As Long\nEnd Type\nSub Main\n Dim x As T, y As U\n x = y\nEnd Sub", "", 13, 9, 1},
    {"RecordFieldsConvert",
     "Type T\n A As Integer\n D As Date\nEnd Type\nSub Main\n Dim x As T\n x.D = \"2009-03-05\"\n Debug.Print x.D\n x.A = 40000\nEnd Sub",
     "05.03.2009", 6, 9, 1},
    {"RecordUnknownField", "Type T\n A As Long\nEnd Type\nSub Main\n Dim x As T\n x.B = 1\nEnd Sub", "", 438, 6, 1},
    {"RecordParameterOfAnotherType",
     "Type T\n A As Long\nEnd Type\nType U\n B As Long\nEnd Type\nSub S(x As T)\nEnd Sub\nSub Main\n Dim y As U\n S y\nEnd Sub",
     "", 13, 11, 1},
    {"DeeplyNestedRecordsStopWithError28",
     "Type Node\n V As Long\n Kids() As Node\nEnd Type\nSub Main\n Dim n As Node, m As Node, i As Long\n For i = 1 To 2000\n"
     "  ReDim m.Kids(0)\n  m.Kids(0) = n\n  m.V = i\n  n = m\n Next\nEnd Sub",
     "", 28, 11, 2},
    {"ReDimOfARecordsArrayField",
     "Type T\n Extra() As Integer\nEnd Type\nSub Main\n Dim x As T\n ReDim x.Extra(2)\n x.Extra(1) = \"7\"\n With x\n"
     "  ReDim Preserve .Extra(4)\n End With\n Debug.Print UBound(x.Extra); x.Extra(1); TypeName(x.Extra)\nEnd Sub",
     " 4  7 Integer()"},
    // A record has no plain value: into typed variables, elements, parameters and conversions it is 13.
    {"RecordIntoPlainTypes",
     "Type T\n A As Long\nEnd Type\nFunction F(ByVal n As Long)\n F = n\nEnd Function\nSub Main\n"
     " Dim x As T, l As Long, s As String, a(1) As Integer\n On Error Resume Next\n l = x\n Debug.Print Err.Number: Err.Clear\n"
     " s = x\n Debug.Print Err.Number: Err.Clear\n a(0) = x\n Debug.Print Err.Number: Err.Clear\n Debug.Print F(x)\n"
     " Debug.Print Err.Number: Err.Clear\n Debug.Print CLng(x)\n Debug.Print Err.Number; l; \"[\" & s & \"]\"; a(0)\nEnd Sub",
     " 13 | 13 | 13 | 13 | 13  0 [] 0 "},
};

// Gives one flat list for callers that treat the programs alike and do not care which table a
// program came from. The pointers lead into the inline tables, which last as long as the program
// and are one object across all translation units, so they can be kept after the vector is gone
// and must not be deleted. The tables are built from literals and integers alone, so they are
// constant-initialised and can be read even while other static objects are still being set up.
// Each call builds a new vector; a table added to this header joins only when it is listed here.
inline std::vector<const Case*> allCases()
{
    // Pointers rather than copies, so that an entry keeps its identity: two calls give the same
    // addresses, and comparing pointers tells whether two entries are the same row. Growth of the
    // vector moves just these pointers, never the rows they lead to, so no space has to be
    // reserved for correctness. The rows are const, and a caller that wants to change a program
    // has to copy the source text into a string of its own first; writing through the pointer
    // would mean altering a string literal, which is undefined behaviour.
    std::vector<const Case*> out;
    // The parameter is generic because each table is an array whose length is part of its type, so
    // no single array type would fit them all. It has to be a reference: taken by value, the array
    // would decay to a pointer, its length would be lost and the range loop below would not
    // compile. The vector is captured by reference for a similar reason, since a captured copy
    // would be const inside the lambda and, even if made mutable, would leave the returned list
    // empty.
    auto add = [&out](const auto& t) {
        for (const Case& c : t)
            if (c.source)
                out.push_back(&c);
    };
    // These rows fix how values are converted when stored. In TypedAssignmentConverts the text
    // "12" becomes 12, adding 2.5 gives 14.5, and storing that in an Integer rounds the half to
    // the even 14; one third stored as Currency keeps four decimals, 0.3333. The width of a
    // literal matters too: &HFFFF is an Integer and so -1, while &HFFFF& is a Long and 65535. A
    // conversion that fails must leave the variable untouched, so i is still 7 after the attempt
    // to store 40000.
    add(kValues);
    add(kOperators);
    // Several rows check what a loop leaves behind as well as what it does. Counting from 10 down
    // by 3 visits 10, 7, 4 and 1 and leaves -2, the first value past the end; steps of 0.25 from 0
    // to 1 make 5 passes and leave 1.25. DoLoopForms carries one counter through five loops: 3, 5,
    // 7, then 9 by Exit Do, and finally 10, because a loop tested at its foot runs once even when
    // its condition is false. A change to one form therefore shows in the final number without
    // telling which form it was.
    add(kControl);
    // ByRefAndByVal traces the calling rules: the first call raises x from 1 to 2 and leaves y at
    // 1, the call with (x) works on a temporary so x stays 2, and the last call makes it 3. An
    // element of an array inside a Variant can be changed through a parameter, but an item read
    // from a Collection cannot, so 5 stays 5. DeepRecursionIsError28 has no end condition at all:
    // it finishes only because the interpreter limits the depth, and a runner without such a limit
    // would exhaust its own stack.
    add(kProcedures);
    // The rows separate fixed arrays from dynamic ones. Erase sets the elements of a fixed array
    // back to 0 and keeps its bounds, so UBound(f) is still 2, but it takes the dimensions of a
    // dynamic array away, so UBound(d) ends with error 9. ReDim without Preserve also clears: a(1)
    // was 10 and reads 0 afterwards. The element type travels with the array even inside a
    // Variant, so 5 stored into the result of Split turns into a String, and VarType of a String
    // array is 8192 + 8 = 8200.
    add(kArrays);
    add(kErrors);
    add(kCompileErrors);
    // Two rows ask something of whoever runs them. The MsgBox rows expect 1 whatever buttons are
    // asked for, so the host has to give that answer. StringsHaveACap needs real memory: 34000000
    // characters are allowed, but doubling them to 68000000 ends with error 14 and leaves the
    // variable as it was, and Replace is refused for a result of 3000 times 30000, or 90000000,
    // characters. The Mid statement never lengthens its variable: writing "!!" at place 6 of
    // "aXYZef" gives "aXYZe!", and starting at place 7 is error 5.
    add(kBuiltins);
    add(kRecords);
    // The order is fixed: tables in the order of the calls above, rows in the order they are
    // written, with no sorting and no removal of duplicates. A caller that picks a program by its
    // index thus gets the same one on every run of the same build, but a row added to an early
    // table shifts the index of everything after it, so a case noted for later is better noted by
    // name. No entry is null and none has a null source, while error, line and offset may all be
    // 0.
    return out;
}

}  // namespace basictest
