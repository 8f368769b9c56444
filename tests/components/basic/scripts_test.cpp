// The script texts the suite generates or stores, run as they are written:
// the macro template, form-definition files (.qfm) against FormsOB and
// ImportParam, the layout-script wrapper, the explanation code and a
// default-data template.
#include "basic_test_support.h"
#include "fake_objects.h"

#include <gtest/gtest.h>

using namespace basictest;
using qel::Variant;

namespace {

// Ends the lines of the generated scripts and also separates lines inside multi-line values.
// splitCrLf steps over it by a fixed length of two characters, so the two have to change together.
const QString CRLF = QStringLiteral("\r\n");

// The text of lines, each ended by CR LF, indented by TABs.
class Text {
public:
    // Returns *this so that calls chain in output order: line("A").blank().line("B") gives A CR
    // LF, CR LF, B CR LF. The text goes in unescaped, so a value meant for a script literal has to
    // pass through quoted first. A CR LF inside t would add a script line and shift the numbers
    // that the errorLine checks rely on.
    Text& line(int tabs, const QString& t)
    {
        m_s += QString(tabs, u'\t') + t + CRLF;
        return *this;
    }
    Text& line(const QString& t) { return line(0, t); }
    Text& blank() { return line(QString()); }
    // Refers to the builder's own string and is valid as long as the Text lives. qfmText returns
    // it by value, which copies it before the local builder is destroyed.
    const QString& str() const { return m_s; }

private:
    QString m_s;
};

// Makes a script string literal: inner double quotes are doubled, then the whole is wrapped, so
// say "hi" becomes "say ""hi""". The parameter is a copy because replace changes the string in
// place. Line breaks are not translated, so multi-line text is split into lines before it gets
// here.
QString quoted(QString x)
{
    return u'"' + x.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Makes a literal for a Find criterion by doubling single quotes: O'Brien becomes 'O''Brien'. The
// result is placed inside a double-quoted script string, and double quotes pass through unchanged,
// so the value must not contain any.
QString sqlQuoted(QString x)
{
    return u'\'' + x.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// ------------------------------------------------------------------ macro template

struct MacroStep {
    // SetValue and PrintReport are the two actions macroText writes code for; any other value
    // leaves just the tStep line in the script.
    QString action;
    // SetValue: the name passed to Doc.Values, trimmed before use. PrintReport does not read it,
    // since the generated call addresses the report by reportId.
    QString param;
    QString value1;   // SetValue: the value; PrintReport: the condition
    int reportId = 0; // 0: report code not found
};

// The function text of a recorded macro, line for line as the macro loader builds it.
QString macroText(const QString& name, const std::vector<MacroStep>& steps)
{
    const QString Q = QStringLiteral("\"");
    QStringList l;
    l << QStringLiteral("Public Function ") + name + QStringLiteral(" As Boolean");
    l << QStringLiteral("  Dim tResult As Boolean, tStep As Integer, tSelection As Variant, tBKM As Variant, tSelBKM As Variant");
    l << QStringLiteral("  On Error Goto MacroErr");
    // Steps count from 1, and the number is stored in tStep before the step's own code. The error
    // label can therefore name the step that was running when control jumped there.
    int sortNo = 0;
    for (const MacroStep& s : steps) {
        l << QStringLiteral("  tStep = ") + QString::number(++sortNo);
        if (s.action == QLatin1String("SetValue")) {
            // The converted number is dropped; the call just tells whether the text parses as one.
            // 5 goes into the script bare and becomes a numeric literal, while text is trimmed and
            // quoted. A value of blanks does not parse, so it ends up as the empty literal "".
            bool numeric = false;
            s.value1.toDouble(&numeric);
            const QString value = numeric ? s.value1 : quoted(s.value1.trimmed());
            l << QStringLiteral("  Doc.Values(") + Q + s.param.trimmed() + Q + QStringLiteral(")=") + value;
        } else if (s.action == QLatin1String("PrintReport")) {
            // An unknown report turns the step into a plain jump to the error label, with no
            // runtime error involved. The continue leaves out the printing code; later steps are
            // still written, but the jump passes over them.
            if (s.reportId == 0) {
                l << QStringLiteral("  Goto MacroErr");
                continue;
            }
            const QString R = QString::number(s.reportId);
            const QString C = s.value1.trimmed();
            // The current record's ID is the default selection. It is replaced by the bookmark
            // list when DocData has no parent and more than one record is selected. The nested Ifs
            // make sure that Count is read after SelBookmarks has been found not to be Nothing.
            l << QStringLiteral("  tSelection = DocData.Field(") + Q + QStringLiteral("ID") + Q + QStringLiteral(")");
            l << QStringLiteral("  If DocData.Parent Is Nothing Then");
            l << QStringLiteral("    If Not (Doc.SelBookmarks Is Nothing) Then");
            l << QStringLiteral("      If Doc.SelBookmarks.Count>1 Then");
            l << QStringLiteral("        Set tSelection = Doc.SelBookmarks");
            l << QStringLiteral("      End If") << QStringLiteral("    End If") << QStringLiteral("  End If");
            // Without a condition the selection goes to PrintReport in one call, whether it is an
            // ID or the whole list. With a condition a list has to be split up, because the
            // condition reads fields of the current record.
            if (C.isEmpty()) {
                l << QStringLiteral("  tResult = Doc.PrintReport(") + R + QStringLiteral(", tSelection)");
            } else {
                l << QStringLiteral("  If IsObject(tSelection) Then");
                // The loop moves DocData to each selected record so that both the condition and
                // the ID field refer to it. The position is saved first and put back after the
                // loop; otherwise the document would stay on the last selected record.
                l << QStringLiteral("    tBKM = DocData.Bookmark");
                l << QStringLiteral("    For Each tSelBKM In tSelection");
                l << QStringLiteral("      DocData.Bookmark = tSelBKM");
                l << QStringLiteral("      If ") + C + QStringLiteral(" Then");
                l << QStringLiteral("        tResult = Doc.PrintReport(") + R + QStringLiteral(", CLng(DocData.Field(") + Q
                        + QStringLiteral("ID") + Q + QStringLiteral(")))");
                l << QStringLiteral("      End If");
                l << QStringLiteral("    Next tSelBKM");
                l << QStringLiteral("    DocData.Bookmark = tBKM");
                // A single record needs no move: DocData already stands on it, so the condition is
                // tested directly and tSelection still holds its ID.
                l << QStringLiteral("  Else");
                l << QStringLiteral("    If ") + C + QStringLiteral(" Then");
                l << QStringLiteral("      tResult = Doc.PrintReport(") + R + QStringLiteral(", tSelection)");
                l << QStringLiteral("    End If");
                l << QStringLiteral("  End If");
            }
        }
    }
    // The function returns True once the steps have run through, whatever PrintReport put in
    // tResult. Exit Function keeps this path from running on into the error message below.
    l << QStringLiteral("Done:") << QStringLiteral("  ") + name + QStringLiteral(" = True") << QStringLiteral("  Exit Function");
    // Reached by On Error Goto or by the jump for a missing report. The function name is not
    // assigned here, so the Boolean result keeps its initial False.
    l << QStringLiteral("MacroErr:");
    l << QStringLiteral("  Doc.MsgBox ") + Q + QStringLiteral("Macro execution error.") + Q + QStringLiteral(" & vbCrLf & ") + Q
            + QStringLiteral("Step:") + QStringLiteral(" ") + Q + QStringLiteral(" & Cstr(tStep), vbExclamation+vbOKOnly");
    // The empty last entry gives the text a blank line after End Function: join puts one CR LF
    // before it, and the return line adds another after it.
    l << QStringLiteral("End Function") << QString();
    return l.join(CRLF) + CRLF;
}

class MacroTemplate : public ::testing::Test {
protected:
    // Leaves the macro with a single current record: SelBookmarks is Nothing and row 0 is current.
    // Quantities 5, 1 and 3 are chosen so that the condition Qty > 1 accepts the records with IDs
    // 7 and 9 and rejects 8.
    void SetUp() override
    {
        doc = std::make_shared<Bag>(QStringLiteral("DocProxy"));
        doc->prop(QStringLiteral("SelBookmarks"), Variant::nothing());
        doc->method(QStringLiteral("MsgBox"), [this](Args& a) {
            calls << QStringLiteral("MsgBox:") + a.at(0).toText() + u':' + a.at(1).toText();
            return Variant(1);
        });
        doc->method(QStringLiteral("PrintReport"), [this](Args& a) {
            // Writes report and selection as text, such as Print:12:7. An object as second
            // argument is shown as <list>, which tells a call for the whole selection from a call
            // for one ID.
            calls << QStringLiteral("Print:") + a.at(0).toText() + u':' + (a.at(1).isObject() ? QStringLiteral("<list>") : a.at(1).toText());
            return Variant(true);
        });
        data = std::make_shared<Records>();
        data->add({{"ID", Variant(7)}, {"Qty", Variant(5)}});
        data->add({{"ID", Variant(8)}, {"Qty", Variant(1)}});
        data->add({{"ID", Variant(9)}, {"Qty", Variant(3)}});
        data->current = 0;
        engine->setHost(&host);
    }

    // Registers the macro as module "**1" (text pulled through ReadMacro) with
    // its module-scoped objects, and runs its function by name.
    Variant runMacro(const QString& text)
    {
        // The module text and both objects are registered before moduleInstance, the call that
        // loads the module, as the isModuleLoaded checks on either side of it show.
        host.modules.insert(QStringLiteral("**1"), text);
        engine->addExtension(QStringLiteral("**1|-Doc."), doc);
        engine->addExtension(QStringLiteral("**1|(IQELObject)DocData."), data);
        EXPECT_FALSE(engine->isModuleLoaded(QStringLiteral("**1")));
        ObjectPtr module = engine->moduleInstance(QStringLiteral("**1"));
        // EXPECT is used with a return of its own because the ASSERT macros of GoogleTest need a
        // function returning void. The empty Variant makes a caller expecting True fail as well,
        // instead of calling through a null module.
        EXPECT_TRUE(module) << engine->errorMessage().toStdString();
        if (!module)
            return Variant();
        EXPECT_TRUE(engine->isModuleLoaded(QStringLiteral("**1")));
        Args none;
        // The function name is fixed, so tests have to build their text with
        // macroText("QELMacro_5", ...).
        return module->call(QStringLiteral("QELMacro_5"), none);
    }

    // Declared before engine, which is given a plain pointer to it. Members are destroyed in
    // reverse order, so the fixture lets go of the engine while the host still exists.
    RecordingHost host;
    std::shared_ptr<Engine> engine = Engine::create();
    std::shared_ptr<Bag> doc;
    std::shared_ptr<Records> data;
    QStringList calls;
};

TEST_F(MacroTemplate, SetsValuesAndPrintsTheCurrentRecord)
{
    // Covers the value forms in turn: a number, a padded name with quotes in the value, and a
    // value of blanks that is stored as empty text. The print step follows the single-record
    // branch, where Qty 5 meets the condition and ID 7 is printed.
    const QString text = macroText(QStringLiteral("QELMacro_5"),
                                   {{QStringLiteral("SetValue"), QStringLiteral("Qty"), QStringLiteral("5")},
                                    {QStringLiteral("SetValue"), QStringLiteral(" Note "), QStringLiteral("say \"hi\"")},
                                    {QStringLiteral("SetValue"), QStringLiteral("Blank"), QStringLiteral("   ")},
                                    {QStringLiteral("PrintReport"), QStringLiteral("INV"), QStringLiteral("DocData.Field(\"Qty\") > 1"), 12}});
    const Variant r = runMacro(text);
    EXPECT_TRUE(r.isTrue());
    EXPECT_EQ(doc->log, (QStringList{QStringLiteral("values(qty)=5"), QStringLiteral("values(note)=say \"hi\""),
                                     QStringLiteral("values(blank)=")}));
    // The Integer kind shows that 5 was written as a bare literal; quoted, it would have arrived
    // as a string.
    EXPECT_EQ(doc->value(QStringLiteral("values(qty)")).kind(), Variant::Kind::Integer);
    EXPECT_EQ(calls, QStringList{QStringLiteral("Print:12:7")});
}

TEST_F(MacroTemplate, PrintsEachSelectedRecordThatMeetsTheCondition)
{
    auto selection = std::make_shared<Bag>(QStringLiteral("Bookmarks"));
    // The bookmarks are row positions here, and Count 3 satisfies the Count>1 test that switches
    // the macro to the list.
    selection->items = {Variant(0), Variant(1), Variant(2)};
    selection->prop(QStringLiteral("Count"), Variant(3));
    doc->prop(QStringLiteral("SelBookmarks"), Variant(ObjectPtr(selection)));
    // Row 1 is neither the first nor the last bookmark visited. The loop ends on row 2, so finding
    // 1 again afterwards proves that the macro put the position back.
    data->current = 1;
    const Variant r = runMacro(macroText(
        QStringLiteral("QELMacro_5"),
        {{QStringLiteral("PrintReport"), QStringLiteral("INV"), QStringLiteral("DocData.Field(\"Qty\") > 1"), 12}}));
    EXPECT_TRUE(r.isTrue());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("Print:12:7"), QStringLiteral("Print:12:9")}));
    EXPECT_EQ(data->current, 1);   // the bookmark is restored
}

TEST_F(MacroTemplate, MissingReportJumpsToTheErrorMessage)
{
    const Variant r = runMacro(macroText(QStringLiteral("QELMacro_5"),
                                         {{QStringLiteral("SetValue"), QStringLiteral("Qty"), QStringLiteral("2")},
                                          {QStringLiteral("PrintReport"), QStringLiteral("NONE"), QString(), 0}}));
    EXPECT_FALSE(r.isTrue());
    // Step 2 is the one without a report, so tStep is 2 when the jump happens. The trailing 48 is
    // vbExclamation (48) plus vbOKOnly (0).
    EXPECT_EQ(calls, QStringList{QStringLiteral("MsgBox:Macro execution error.\r\nStep: 2:48")});
}

TEST_F(MacroTemplate, HostErrorGoesToTheErrorLabel)
{
    doc->method(QStringLiteral("Values"), [](Args&) -> Variant { qel::raise(5, QStringLiteral("Doc"), QStringLiteral("read only")); });
    // Empties the properties from SetUp, SelBookmarks included. The macro below has a single
    // SetValue step and does not read the selection.
    doc->props.clear();
    doc->method(QStringLiteral("MsgBox"), [this](Args& a) {
        calls << a.at(0).toText();
        return Variant(1);
    });
    // Values is now a method without a setter: the assignment fails inside the host.
    const Variant r = runMacro(macroText(QStringLiteral("QELMacro_5"), {{QStringLiteral("SetValue"), QStringLiteral("Qty"), QStringLiteral("1")}}));
    EXPECT_FALSE(r.isTrue());
    // One entry means the failed assignment led to the error label and its message once, instead
    // of ending the run.
    EXPECT_EQ(calls.size(), 1);
}

// ------------------------------------------------------------------ form-definition files

struct FormRow {
    // Empty for a form that has no index; the script then looks the row up by DXCode alone.
    QString qelIndex;
    QString dxCode;
    QString firstIndex;   // form index of IDFirst's row; empty: IDFirst is 0
    QString script;
    QString userScript;
    QString comments;
    QStringList layout;   // already translated: references as form indexes
};

// Unlike QString::split, a CR LF at the end adds no empty last line: "a\r\nb" and "a\r\nb\r\n"
// both give a, b. Empty lines in the middle are kept, and empty text gives an empty list.
QStringList splitCrLf(const QString& text)
{
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype p = rest.indexOf(CRLF);
        if (p < 0) {
            lines << rest;
            break;
        }
        lines << rest.left(p);
        rest = rest.mid(p + 2);
    }
    return lines;
}

// Writes a script function g that rebuilds text at run time. The two styles return different line
// ends. For "a\r\nb\r\n" the line list gives "a\r\nb", as SA.Text() puts CR LF just between
// entries, while the array gives "a\r\nb\r\n\r\n". The parameter a names the array and is unused
// in the line-list style; blankAfterDim merely shifts the following lines by one.
void textFunction(Text& t, const QString& g, const QString& a, const QString& text, bool lineList, bool blankAfterDim)
{
    t.line(QStringLiteral("Function ") + g + QStringLiteral("() As String")).blank();
    if (text.isEmpty()) {
        t.line(g + QStringLiteral(" = \"\"")).line(QStringLiteral("End Function")).blank();
        return;
    }
    const QStringList lines = splitCrLf(text);
    if (lineList) {
        t.line(QStringLiteral("Dim SA As StringArray")).line(QStringLiteral("Set SA = New StringArray")).blank();
        for (const QString& l : lines)
            t.line(QStringLiteral("SA.Add ") + quoted(l));
        t.blank().line(g + QStringLiteral(" = SA.Text()")).line(QStringLiteral("End Function")).blank();
        return;
    }
    // The number in a Dim is the highest index, not the count. Two lines give a(2) with elements 0
    // to 2, of which the last stays empty. The loop up to UBound visits it too and adds one more
    // CR LF.
    t.line(QStringLiteral("Dim %1(%2) As String, aCntr As Integer").arg(a).arg(lines.size()));
    if (blankAfterDim)
        t.blank();
    for (int i = 0; i < lines.size(); ++i)
        t.line(QStringLiteral("%1(%2) = ").arg(a).arg(i) + quoted(lines[i]));
    t.line(g + QStringLiteral(" = \"\""));
    t.line(QStringLiteral("For aCntr = 0 To UBound(") + a + QStringLiteral(")"));
    t.line(QStringLiteral("    ") + g + QStringLiteral(" = ") + g + QStringLiteral(" & ") + a + QStringLiteral("(aCntr) & chr(13) & chr(10)"));
    t.line(QStringLiteral("Next aCntr")).line(QStringLiteral("End Function")).blank();
}

// Writes the script code that handles one layout line, held in the script expression s. A line
// with one of the two reference properties has its quoted form index replaced by the local row ID,
// or by 0 if no form has that index. Other lines are copied as they are. base is the indentation,
// and each line is appended with a CR LF.
void layoutBody(Text& t, const QString& s, int base)
{
    for (int pass = 0; pass < 2; ++pass) {
        const QString key = pass == 0 ? QStringLiteral(".IDLinkForm") : QStringLiteral(".lIDQELForms");
        t.line(base, (pass == 0 ? QStringLiteral("If InStr(1, ") : QStringLiteral("ElseIf InStr(1, ")) + s + QStringLiteral(", \"")
                         + key + QStringLiteral("\") > 0 Then"));
        t.line(base + 1, QStringLiteral("iFirstQuatMarks = InStr(1, ") + s + QStringLiteral(", Chr(34))"));
        t.line(base + 1, QStringLiteral("iSecondQuatMarks = InStr(iFirstQuatMarks + 1, ") + s + QStringLiteral(", Chr(34))"));
        // Positions count from 1. In TAB.IDLinkForm = "IDX00" the quotes are at 16 and 22, so Mid$
        // takes 22 - 16 - 1 = 5 characters from 17: IDX00. Left then keeps the first 15
        // characters, up to the space before the quote, and the ID follows without quotes.
        // Anything after the second quote is dropped.
        t.line(base + 1, QStringLiteral("sLinkFormIndex = Mid$(") + s
                             + QStringLiteral(", iFirstQuatMarks + 1, iSecondQuatMarks - iFirstQuatMarks - 1)"));
        t.line(base + 1, QStringLiteral("With FormsOB"));
        t.line(base + 2, pass == 0 ? QStringLiteral("If .Find (\"QELIndex = '\"  & sLinkFormIndex & \"'\") Then")
                                   : QStringLiteral("If .Find (\"QELIndex = '\" & sLinkFormIndex & \"'\") Then"));
        // sLinkFormIndex changes its role here: it held the index for the search and now takes the
        // finished line, which the append below the With block uses for both outcomes.
        t.line(base + 3, QStringLiteral("sLinkFormIndex = Left(") + s + QStringLiteral(", iFirstQuatMarks - 1) & CStr(.Field(\"ID\"))"));
        t.line(base + 2, QStringLiteral("Else"));
        t.line(base + 3, QStringLiteral("sLinkFormIndex = Left(") + s + QStringLiteral(", iFirstQuatMarks - 1) & \"0\""));
        t.line(base + 2, QStringLiteral("End If"));
        t.line(base + 1, QStringLiteral("End With"));
        t.line(base + 1, QStringLiteral("GetLayoutScript = GetLayoutScript & sLinkFormIndex & Chr(13) & Chr(10)"));
    }
    t.line(base, QStringLiteral("Else"));
    t.line(base + 1, QStringLiteral("GetLayoutScript = GetLayoutScript & ") + s + QStringLiteral(" & Chr(13) & Chr(10)"));
    t.line(base, QStringLiteral("End If"));
}

// The .qfm text of a form row, in the line-list or the array form.
QString qfmText(const FormRow& f, bool lineList)
{
    Text t;
    t.line(QStringLiteral("Function ExportForm() As Boolean")).blank();
    t.line(QStringLiteral("Dim sLayoutText As String, lQELIndexID As Long")).blank();
    // The layout is built before anything else because its Find calls move the current record of
    // FormsOB. Called after the row had been found or added, it would leave the field assignments
    // below on a different row.
    t.line(QStringLiteral("sLayoutText = GetLayoutScript()"));
    t.line(QStringLiteral("With FormsOB"));
    if (!f.firstIndex.isEmpty()) {
        // The first form's ID is fetched ahead of the search for the form's own row, again because
        // Find moves the current record. If that form is not found, lQELIndexID keeps its initial
        // 0.
        t.line(1, QStringLiteral("If .Find(\"QELIndex = ") + sqlQuoted(f.firstIndex) + QStringLiteral("\") Then"));
        t.line(2, QStringLiteral("lQELIndexID = .Field(\"ID\")"));
        t.line(1, QStringLiteral("End If"));
    }
    // The row is searched by form index, then by DXCode, and added if both fail. QELIndex is
    // written in the last two cases, so a row known just by its DXCode takes over the new index
    // and a later import finds it by that.
    if (!f.qelIndex.isEmpty()) {
        t.line(1, QStringLiteral("If Not .Find(\" QELIndex = ") + sqlQuoted(f.qelIndex) + QStringLiteral("\") Then"));
        t.line(2, QStringLiteral("If Not .Find(\" DXCode = ") + sqlQuoted(f.dxCode) + QStringLiteral("\") Then"));
        t.line(3, QStringLiteral(".AddNew"));
        t.line(2, QStringLiteral("End If"));
        t.line(2, QStringLiteral(".Field(\"QELIndex\") = ") + quoted(f.qelIndex));
        t.line(1, QStringLiteral("End If"));
    } else {
        // Without a form index DXCode is the whole key. A match already holds the code, so it is
        // written just for a new row.
        t.line(1, QStringLiteral("If Not .Find(\" DXCode = ") + sqlQuoted(f.dxCode) + QStringLiteral("\") Then"));
        t.line(2, QStringLiteral(".AddNew"));
        t.line(2, QStringLiteral(".Field(\"DXCode\") = ") + quoted(f.dxCode));
        t.line(1, QStringLiteral("End If"));
    }
    t.line(1, QStringLiteral(".Field(\"Sys_Flags\") = 2"));
    t.line(1, QStringLiteral(".Field(\"Name\") = ImportParam.sCaption"));
    t.line(1, QStringLiteral(".Field(\"Name_ENG\") = ") + quoted(QStringLiteral("Say \"hi\"")));
    t.line(1, QStringLiteral(".Field(\"ProgName\") = \"Prog\""));
    t.line(1, QStringLiteral(".Field(\"Expr\") = \"E\""));
    t.line(1, QStringLiteral(".Field(\"Code\") = \"C1\""));
    if (!f.qelIndex.isEmpty())
        t.line(1, QStringLiteral(".Field(\"DXCode\") = ") + quoted(f.dxCode));
    t.line(1, QStringLiteral(".Field(\"Type\") = 1"));
    t.line(1, QStringLiteral(".Field(\"QELID\") = ImportParam.sExpr"));
    t.line(1, QStringLiteral(".Field(\"ObjectID\") = 7"));
    t.line(1, QStringLiteral(".Field(\"MasterID\") = 0"));
    t.line(1, QStringLiteral(".Field(\"HelpID\") = 11"));
    t.line(1, QStringLiteral(".Field(\"Script\") = GetScriptScript()"));
    t.line(1, QStringLiteral(".Field(\"UserScript\") = GetUserScriptScript()"));
    t.line(1, QStringLiteral(".Field(\"Comments\") = GetComments()"));
    t.line(1, QStringLiteral(".Field(\"xLeft\") = 10"));
    t.line(1, QStringLiteral(".Field(\"xTop\") = 20"));
    t.line(1, QStringLiteral(".Field(\"Width\") = 9000"));
    t.line(1, QStringLiteral(".Field(\"Height\") = 6000"));
    t.line(1, QStringLiteral(".Field(\"Layout\") = sLayoutText"));
    // Without a first index the script has no IDFirst line at all, so the column is left as it
    // was.
    if (!f.firstIndex.isEmpty())
        t.line(1, QStringLiteral(".Field(\"IDFirst\") = lQELIndexID"));
    t.line(1, QStringLiteral(".Update"));
    t.line(QStringLiteral("End With")).line(QStringLiteral("ExportForm = True")).line(QStringLiteral("End Function")).blank();

    // The last argument affects the blank line after the Dim and not the returned text.
    textFunction(t, QStringLiteral("GetScriptScript"), QStringLiteral("ScriptScriptText"), f.script, lineList, true);
    textFunction(t, QStringLiteral("GetUserScriptScript"), QStringLiteral("UserScriptScriptText"), f.userScript, lineList, false);
    textFunction(t, QStringLiteral("GetComments"), QStringLiteral("CoText"), f.comments, lineList, true);

    t.line(QStringLiteral("Function GetLayoutScript() As String")).blank();
    if (f.layout.isEmpty()) {
        t.line(QStringLiteral("GetLayoutScript = \"\"")).line(QStringLiteral("End Function")).blank();
    } else if (lineList) {
        t.line(QStringLiteral("Dim sLinkFormIndex As String, iFirstQuatMarks As Integer, iSecondQuatMarks As Integer"));
        t.line(QStringLiteral("Dim SA As StringArray, aCntr As Integer, tStr as String"));
        t.line(QStringLiteral("Set SA = New StringArray")).blank();
        for (const QString& l : f.layout)
            t.line(QStringLiteral("SA.Add ") + quoted(l));
        t.line(QStringLiteral("GetLayoutScript = \"\""));
        // StringArray entries count from 1, while the array variant below runs from 0. SA.Text
        // with a number returns one entry; without one, as in textFunction, it returns the joined
        // text.
        t.line(QStringLiteral("For aCntr = 1 To SA.Count"));
        t.line(1, QStringLiteral("tStr = SA.Text(aCntr)"));
        layoutBody(t, QStringLiteral("tStr"), 1);
        t.line(QStringLiteral("Next aCntr")).line(QStringLiteral("End Function")).blank();
    } else {
        // As in textFunction, the array has one element more than there are lines. That empty
        // element takes the Else branch of layoutBody and leaves an extra CR LF at the end of the
        // layout.
        t.line(QStringLiteral("Dim LayoutScriptText(%1) As String, aCntr As Integer").arg(f.layout.size()));
        t.line(QStringLiteral("Dim sLinkFormIndex As String, iFirstQuatMarks As Integer, iSecondQuatMarks As Integer")).blank();
        for (int i = 0; i < f.layout.size(); ++i)
            t.line(QStringLiteral("LayoutScriptText(%1) = ").arg(i) + quoted(f.layout[i]));
        t.line(QStringLiteral("GetLayoutScript = \"\""));
        t.line(QStringLiteral("For aCntr = 0 To UBound(LayoutScriptText)"));
        layoutBody(t, QStringLiteral("LayoutScriptText(aCntr)"), 1);
        t.line(QStringLiteral("Next aCntr")).line(QStringLiteral("End Function")).blank();
    }
    return t.str();
}

// The parameter selects the style of the generated file: true for the line list, false for the
// array.
class FormFile : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        forms = std::make_shared<Records>();
        // Two existing forms: IDX00 is the target of the references in sample(), and the row with
        // DXA serves the match by DXCode. A third row after an import means that AddNew ran.
        forms->add({{"ID", Variant(3)}, {"QELIndex", Variant("IDX00")}, {"DXCode", Variant("DX0")}});
        forms->add({{"ID", Variant(4)}, {"QELIndex", Variant("IDX02")}, {"DXCode", Variant("DXA")}});
        forms->current = 0;
        params = std::make_shared<Bag>(QStringLiteral("Params"));
        params->prop(QStringLiteral("sCaption"), Variant("Invoices"));
        params->prop(QStringLiteral("sExpr"), Variant("SDInvoice"));
    }

    // Runs the file as the importer does: file text, then Sub Main calling ExportForm.
    bool import(const QString& fileText)
    {
        engine->addExtension(QStringLiteral("-FormsOB."), forms);
        engine->addExtension(QStringLiteral("-ImportParam."), params);
        engine->addExtension(QStringLiteral("*"), std::make_shared<Bag>(QStringLiteral("CellInfo")));
        // Sub Main is put after the file text, so line numbers reported by the engine are those of
        // the file itself.
        engine->setCode(fileText + CRLF + QStringLiteral("Sub Main") + CRLF + QStringLiteral("ExportForm") + CRLF
                       + QStringLiteral("End Sub") + CRLF);
        return engine->run();
    }

    // A form that is not yet in the table. Its layout has one reference that resolves (IDX00, row
    // ID 3), one that does not (IDX09, so 0) and lines to be copied unchanged. The script lacks a
    // final CR LF and the comments have one, which shows how each style treats line ends.
    FormRow sample() const
    {
        FormRow f;
        f.qelIndex = QStringLiteral("IDX01");
        f.dxCode = QStringLiteral("DX1");
        f.firstIndex = QStringLiteral("IDX00");
        f.script = QStringLiteral("Sub Doc_Show\r\n\tMsgBox \"hi\"\r\nEnd Sub");
        f.comments = QStringLiteral("a\r\nb\r\n");
        f.layout = {QStringLiteral("With DS"), QStringLiteral("\t.IDLinkForm = \"IDX00\""), QStringLiteral("\t.Caption = \"x\""),
                    QStringLiteral("\t.aSI(0).lIDQELForms = \"IDX09\""), QStringLiteral("End With")};
        return f;
    }

    std::shared_ptr<Engine> engine = Engine::create();
    std::shared_ptr<Records> forms;
    std::shared_ptr<Bag> params;
};

TEST_P(FormFile, NewFormIsAddedWithEveryColumn)
{
    const bool lineList = GetParam();
    ASSERT_TRUE(import(qfmText(sample(), lineList))) << engine->errorMessage().toStdString();
    ASSERT_EQ(forms->rows.size(), 3u);
    const int r = 2;
    EXPECT_EQ(forms->updates, 1);
    EXPECT_EQ(forms->field(r, QStringLiteral("QELIndex")).toText(), QStringLiteral("IDX01"));
    EXPECT_EQ(forms->field(r, QStringLiteral("DXCode")).toText(), QStringLiteral("DX1"));
    EXPECT_EQ(forms->field(r, QStringLiteral("Name")).toText(), QStringLiteral("Invoices"));
    EXPECT_EQ(forms->field(r, QStringLiteral("QELID")).toText(), QStringLiteral("SDInvoice"));
    EXPECT_EQ(forms->field(r, QStringLiteral("Name_ENG")).toText(), QStringLiteral("Say \"hi\""));
    EXPECT_EQ(forms->field(r, QStringLiteral("Width")).toLong(), 9000);
    EXPECT_EQ(forms->field(r, QStringLiteral("IDFirst")).toLong(), 3);
    // The kind is Long because the ID passes through lQELIndexID, which the script declares As
    // Long.
    EXPECT_EQ(forms->field(r, QStringLiteral("IDFirst")).kind(), Variant::Kind::Long);
    EXPECT_EQ(forms->field(r, QStringLiteral("UserScript")).toText(), QString());
    // The array style's extra empty element adds this CR LF to the layout.
    const QString tail = lineList ? QString() : CRLF;
    // The source has no final CR LF. The array style adds one after the last line and one for its
    // empty element; the line list adds none.
    EXPECT_EQ(forms->field(r, QStringLiteral("Script")).toText(),
              QStringLiteral("Sub Doc_Show\r\n\tMsgBox \"hi\"\r\nEnd Sub") + (lineList ? QString() : CRLF + CRLF));
    EXPECT_EQ(forms->field(r, QStringLiteral("Comments")).toText(),
              lineList ? QStringLiteral("a\r\nb") : QStringLiteral("a\r\nb\r\n\r\n"));
    // Form references come back as local row IDs, unknown ones as 0.
    EXPECT_EQ(forms->field(r, QStringLiteral("Layout")).toText(),
              QStringLiteral("With DS\r\n\t.IDLinkForm = 3\r\n\t.Caption = \"x\"\r\n\t.aSI(0).lIDQELForms = 0\r\nEnd With\r\n") + tail);
}

TEST_P(FormFile, ExistingRowIsUpdatedByFormIndexOrDxCode)
{
    FormRow f = sample();
    // IDX03 is in no row, so the search by index fails and the one by DXA succeeds. The row count
    // stays at 2, and the matched row changes from IDX02 to IDX03.
    f.qelIndex = QStringLiteral("IDX03");
    f.dxCode = QStringLiteral("DXA");   // row 4 holds this code under another index
    ASSERT_TRUE(import(qfmText(f, GetParam()))) << engine->errorMessage().toStdString();
    ASSERT_EQ(forms->rows.size(), 2u);
    EXPECT_EQ(forms->field(1, QStringLiteral("QELIndex")).toText(), QStringLiteral("IDX03"));
    EXPECT_EQ(forms->field(1, QStringLiteral("Name")).toText(), QStringLiteral("Invoices"));

    // Running the same file again finds the row by its form index.
    std::shared_ptr<Engine> again = Engine::create();
    again->addExtension(QStringLiteral("-FormsOB."), forms);
    again->addExtension(QStringLiteral("-ImportParam."), params);
    again->setCode(qfmText(f, GetParam()) + QStringLiteral("\r\nSub Main\r\nExportForm\r\nEnd Sub\r\n"));
    ASSERT_TRUE(again->run());
    EXPECT_EQ(forms->rows.size(), 2u);
    EXPECT_EQ(forms->updates, 2);
}

TEST_P(FormFile, FormWithoutIndexIsMatchedByDxCode)
{
    FormRow f = sample();
    f.qelIndex.clear();
    // The apostrophe has to be doubled in the Find criterion but stored single in the column,
    // which is what the DXCode check below compares.
    f.dxCode = QStringLiteral("O'Brien");
    f.firstIndex.clear();
    f.script.clear();
    ASSERT_TRUE(import(qfmText(f, GetParam()))) << engine->errorMessage().toStdString();
    ASSERT_EQ(forms->rows.size(), 3u);
    EXPECT_EQ(forms->field(2, QStringLiteral("DXCode")).toText(), QStringLiteral("O'Brien"));
    EXPECT_EQ(forms->field(2, QStringLiteral("Script")).toText(), QString());
    EXPECT_TRUE(forms->field(2, QStringLiteral("IDFirst")).isEmpty());
}

TEST_P(FormFile, SyntaxErrorReportsItsLine)
{
    QStringList lines = qfmText(sample(), GetParam()).split(CRLF);
    lines[11] = QStringLiteral("\t.Field(\"QELIndex\") = = \"x\"");
    EXPECT_FALSE(import(lines.join(CRLF)));
    EXPECT_EQ(engine->errorLine(), 12);
    EXPECT_GT(engine->errorNumber(), 0);
    EXPECT_EQ(forms->rows.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Styles, FormFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "LineList" : "Array"; });

// ------------------------------------------------------------------ layout script

TEST(LayoutScript, WrapperFillsTheLayoutObjectThroughDsAndStarObjects)
{
    auto ds = std::make_shared<Bag>(QStringLiteral("DSInfo"));
    std::vector<std::shared_ptr<Bag>> cells;
    // Each call creates a new cell and keeps it in cells, so the test can read the log of what the
    // script assigned to it. Name is set through prop and does not show up in that log.
    ds->method(QStringLiteral("AddCell"), [&cells](Args& a) {
        auto c = std::make_shared<Bag>(QStringLiteral("CellInfo"));
        c->prop(QStringLiteral("Name"), a.at(0));
        cells.push_back(c);
        return Variant(ObjectPtr(c));
    });
    auto cellFactory = std::make_shared<Bag>(QStringLiteral("CellInfo"));
    // The script calls NewCellInfo without an object in front. Such names are found through the
    // objects registered as "*", and RowsVisible reaches browFactory in the same way.
    cellFactory->method(QStringLiteral("NewCellInfo"), [&cells](Args&) {
        auto c = std::make_shared<Bag>(QStringLiteral("CellInfo"));
        cells.push_back(c);
        return Variant(ObjectPtr(c));
    });
    auto browFactory = std::make_shared<Bag>(QStringLiteral("BrowInfo"));
    browFactory->prop(QStringLiteral("RowsVisible"), Variant(10));

    Text t;
    t.line(QStringLiteral("'******** Browser layout ************")).blank();
    t.line(QStringLiteral("Public Function Browser_Layout() As Boolean"));
    t.line(QStringLiteral("With DS"));
    t.line(1, QStringLiteral(".Caption = \"Articles\""));
    t.line(1, QStringLiteral(".IDLinkForm = 17"));
    t.line(1, QStringLiteral(".Locked = False"));
    // Inside the inner With a leading dot means the new cell; after its End With it means DS
    // again. That is why Width and Valid are expected in the cell's log and not in the one of ds.
    t.line(1, QStringLiteral("With .AddCell(\"Code\")"));
    t.line(2, QStringLiteral(".Width = 1200"));
    t.line(2, QStringLiteral(".Valid = \"Len(Value) > 0\""));
    t.line(1, QStringLiteral("End With"));
    // c is not declared anywhere; the text has no Option Explicit, so the assignment creates it.
    t.line(1, QStringLiteral("Set c = NewCellInfo()"));
    t.line(1, QStringLiteral("c.Caption = \"Name\" & RowsVisible"));
    t.line(QStringLiteral("End With"));
    t.line(QStringLiteral("Browser_Layout = True"));
    t.line(QStringLiteral("End Function"));
    const QString code = t.str() + CRLF + QStringLiteral("Sub Main\r\nBrowser_Layout\r\nEnd Sub\r\n");

    std::shared_ptr<Engine> engine = Engine::create();
    engine->addExtension(QStringLiteral("-DS."), ds);
    engine->addExtension(QStringLiteral("*"), cellFactory);
    engine->addExtension(QStringLiteral("*"), browFactory);
    engine->setCode(code);
    ASSERT_TRUE(engine->run()) << engine->errorMessage().toStdString();
    EXPECT_EQ(ds->log, (QStringList{QStringLiteral("caption=Articles"), QStringLiteral("idlinkform=17"), QStringLiteral("locked=False")}));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->log, (QStringList{QStringLiteral("width=1200"), QStringLiteral("valid=Len(Value) > 0")}));
    // RowsVisible is 10, and & joins it to the text as Name10.
    EXPECT_EQ(cells[1]->log, QStringList{QStringLiteral("caption=Name10")});
}

TEST(LayoutScript, ModuleVariableNamedLikeTheObjectHidesIt)
{
    // The windows blank out "Dim DS As Object" for this reason: the module's
    // own DS (Nothing) takes precedence over the published one.
    std::shared_ptr<Engine> engine = Engine::create();
    engine->addExtension(QStringLiteral("-DS."), std::make_shared<Bag>(QStringLiteral("DSInfo")));
    engine->setCode(QStringLiteral("Dim DS As Object\r\nSub Main\r\nWith DS\r\n.Caption = 1\r\nEnd With\r\nEnd Sub\r\n"));
    EXPECT_FALSE(engine->run());
    EXPECT_EQ(engine->errorNumber(), 91);
    EXPECT_EQ(engine->errorLine(), 4);
}

// ------------------------------------------------------------------ explanation and default data

TEST(ExplanationCode, EvaluatesScriptValAgainstDocOb)
{
    auto rec = std::make_shared<Records>();
    rec->add({{"DOCNO", Variant(1234)}, {"DocDate", Variant::fromDate(qel::dateSerial(2009, 3, 5))}});
    auto code = [](const QString& expr) -> QString {
        return QStringLiteral("Option Explicit\r\nPublic Function ScriptVal\r\n\tScriptVal=") + expr
            + QStringLiteral("\r\nEnd Function\r\nSub Main\r\nEnd Sub\r\n");
    };
    std::shared_ptr<Engine> engine = Engine::create();
    engine->addExtension(QStringLiteral("-DocOB."), rec);
    engine->setCode(code(QStringLiteral("\"No \" & DocOB.Field(\"DOCNO\") & \" of \" & Year(DocOB!DocDate)")));
    ASSERT_TRUE(engine->compile());
    ASSERT_TRUE(engine->run());
    // ScriptVal is evaluated after the run, by its name alone. If there is no value, value_or
    // supplies an empty Variant and the comparison fails instead of reading a missing result.
    EXPECT_EQ(engine->evaluate(QStringLiteral("ScriptVal")).value_or(Variant()).toText(), QStringLiteral("No 1234 of 2009"));

    // A name the code does not know: the code is not accepted.
    std::shared_ptr<Engine> other = Engine::create();
    other->addExtension(QStringLiteral("-DocOB."), rec);
    other->setCode(code(QStringLiteral("NoSuchField + 1")));
    // Option Explicit makes the unknown name an error at compile time, number 500 for an undefined
    // variable, so no run is needed to reject the code.
    EXPECT_FALSE(other->compile());
    EXPECT_EQ(other->errorNumber(), 500);
    EXPECT_EQ(other->errorLine(), 3);
}

TEST(DefaultDataTemplate, FillsTheRecordThroughWithDocData)
{
    Text t;
    t.line(QStringLiteral("Function FillCellsWithDefaultData"));
    t.line(1, QStringLiteral("With DocData"));
    t.line(2, QStringLiteral(".Field(\"Qty\") = 5.5"));
    // The doubled quotes stand for single ones, and the empty literal between two line breaks is
    // an empty line, which gives a "b", a blank line and c.
    t.line(2, QStringLiteral(".Field(\"Note\") = \"a \"\"b\"\"\" & Chr(13) & Chr(10) & \"\" & Chr(13) & Chr(10) & \"c\""));
    // Date literals are read month first: 3/5/2009 is 5 March, which toText below writes day first
    // as 05.03.2009.
    t.line(2, QStringLiteral(".Field(\"Due\") = #3/5/2009 10:30:00#"));
    t.line(2, QStringLiteral(".Field(\"Paid\") = True"));
    t.line(1, QStringLiteral("End With"));
    t.line(1, QStringLiteral("Doc.RefreshHeader"));
    t.line(1, QStringLiteral("FillCellsWithDefaultData = True"));
    // Lower case on purpose of the check: keywords are accepted in any case.
    t.line(QStringLiteral("end function"));

    auto rec = std::make_shared<Records>();
    rec->add({{"ID", Variant(1)}});
    auto doc = std::make_shared<Bag>(QStringLiteral("Doc"));
    int refreshed = 0;
    doc->method(QStringLiteral("RefreshHeader"), [&refreshed](Args&) {
        ++refreshed;
        return Variant();
    });
    // Declared before the engine that receives its address, so it is destroyed after the local
    // engine pointer.
    RecordingHost host;
    host.modules.insert(QStringLiteral("**7"), t.str());
    std::shared_ptr<Engine> engine = Engine::create();
    engine->setHost(&host);
    engine->addExtension(QStringLiteral("**7|-Doc."), doc);
    engine->addExtension(QStringLiteral("**7|-DocData."), rec);
    ObjectPtr module = engine->moduleInstance(QStringLiteral("**7"));
    ASSERT_TRUE(module) << engine->errorMessage().toStdString();
    Args none;
    EXPECT_TRUE(module->call(QStringLiteral("FillCellsWithDefaultData"), none).isTrue());
    EXPECT_EQ(refreshed, 1);
    // 5.5 has an exact binary value, so comparing with EXPECT_EQ is reliable here.
    EXPECT_EQ(rec->field(0, QStringLiteral("Qty")).toDouble(), 5.5);
    EXPECT_EQ(rec->field(0, QStringLiteral("Note")).toText(), QStringLiteral("a \"b\"\r\n\r\nc"));
    EXPECT_EQ(rec->field(0, QStringLiteral("Due")).kind(), Variant::Kind::Date);
    EXPECT_EQ(rec->field(0, QStringLiteral("Due")).toText(), QStringLiteral("05.03.2009 10:30:00"));
    EXPECT_TRUE(rec->field(0, QStringLiteral("Paid")).toBool());
}

}  // namespace
