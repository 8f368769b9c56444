/*
 * Turns a form's row into the text of a Basic script that recreates the form in another database,
 * and builds and takes apart the names of such files. formFileText writes ExportForm, which finds
 * or adds the form through FormsOB, followed by the functions it calls for the script, user
 * script, comments and layout. Because form IDs differ between databases, references travel as the
 * form's index and the generated code looks up the local ID again. The Style chooses between a
 * StringArray and a plain array for long texts.
 */
#include "client/document/formfile.h"

#include "components/layout/layouttext.h"
#include "shared/textutil.h"

#include <QtCore/QStringList>

namespace qel::formfile {

namespace {

const QLatin1String kCrLf("\r\n");
const QLatin1String kSuffix(".qfm");

// The file's lines: TABs of indentation, the text, CR LF.
class Lines {
public:
    void add(int tabs, const QString& text) { m_text += QString(tabs, u'\t') + text + kCrLf; }
    void empty() { m_text += kCrLf; }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// A column's value or nullopt when the table has no such column.
std::optional<Variant> columnOf(const FormRow& row, const QString& column)
{
    // The row's look-up function may be unset; the row then behaves as if it had no columns at
    // all.
    return row.field ? row.field(column) : std::nullopt;
}

QString textOf(const FormRow& row, const QString& column)
{
    // Here a missing column and a Null both become the empty text; code that has to tell them
    // apart uses textValue or numberValue.
    const std::optional<Variant> v = columnOf(row, column);
    return v ? v->toText() : QString();
}

// A text column as a Basic value: Null stays Null; a column the table
// lacks is the empty text.
QString textValue(const FormRow& row, const QString& column)
{
    const std::optional<Variant> v = columnOf(row, column);
    if (!v)
        return QStringLiteral("\"\"");
    if (v->isNull())
        return QStringLiteral("Null");
    return basicText(v->toText());
}

// A numeric column as its decimal text: Null stays Null; a column the table
// lacks, and Empty, are 0.
QString numberValue(const FormRow& row, const QString& column)
{
    const std::optional<Variant> v = columnOf(row, column);
    if (!v || v->isEmpty())
        return QStringLiteral("0");
    if (v->isNull())
        return QStringLiteral("Null");
    return QString::number(v->toLong());
}

QString fieldLine(const QString& column, const QString& value)
{
    return QStringLiteral(".Field(\"") + column + QStringLiteral("\") = ") + value;
}

// A look-up criterion as the Basic string literal .Find takes: the value as
// an SQL literal (apostrophes doubled), the whole as a Basic literal (double
// quotes doubled).
QString criterion(const QString& head, const QString& value)
{
    // The SQL quoting must come first and the Basic quoting around it. With the head "QELIndex = "
    // and the value A'1 the result is "QELIndex = 'A''1'", outer double quotes included.
    return text::QuoteString(head + text::SQLQuote(value));
}

// Describes one generated function: the column it restores, its name and the array variable used
// outside the LineList style. The last member likewise has no effect in that style.
struct TextFunction {
    QString column;
    QString function;
    QString array;
    bool emptyLineAfterDim;
};

// Used when there is no text to carry. A Null column also comes through here and is restored as
// the empty text.
void shortForm(Lines& out, const QString& function)
{
    out.add(0, QStringLiteral("Function ") + function + QStringLiteral("() As String"));
    out.empty();
    out.add(0, function + QStringLiteral(" = \"\""));
    out.add(0, QStringLiteral("End Function"));
    out.empty();
}

void writeTextFunction(Lines& out, const FormRow& row, const TextFunction& f, Style style)
{
    const QString value = textOf(row, f.column);
    if (value.isEmpty()) {
        shortForm(out, f.function);
        return;
    }
    out.add(0, QStringLiteral("Function ") + f.function + QStringLiteral("() As String"));
    out.empty();
    if (style == Style::LineList) {
        out.add(0, QStringLiteral("Dim SA As StringArray"));
        out.add(0, QStringLiteral("Set SA = New StringArray"));
        out.empty();
        // textLines keeps an empty last line, so the generated SA gets one entry for each piece
        // between line breaks, including the one after a final break.
        for (const QString& line : textLines(value))
            out.add(0, QStringLiteral("SA.Add ") + basicText(line));
        out.empty();
        out.add(0, f.function + QStringLiteral(" = SA.Text()"));
    } else {
        const QStringList lines = arrayLines(value);
        out.add(0, QStringLiteral("Dim ") + f.array + u'(' + QString::number(lines.size()) +
                       QStringLiteral(") As String, aCntr As Integer"));
        if (f.emptyLineAfterDim)
            out.empty();
        for (qsizetype i = 0; i < lines.size(); ++i)
            out.add(0, f.array + u'(' + QString::number(i) + QStringLiteral(") = ") + basicText(lines[i]));
        out.add(0, f.function + QStringLiteral(" = \"\""));
        out.add(0, QStringLiteral("For aCntr = 0 To UBound(") + f.array + u')');
        out.add(0, QStringLiteral("    ") + f.function + QStringLiteral(" = ") + f.function + QStringLiteral(" & ") +
                       f.array + QStringLiteral("(aCntr) & chr(13) & chr(10)"));
        out.add(0, QStringLiteral("Next aCntr"));
    }
    out.add(0, QStringLiteral("End Function"));
    out.empty();
}

// The loop body that turns a layout line (held in `line`, a variable or an
// array element) back into text: a reference written by the export (the
// member, " = " and a string literal) gets the local ID of the form index in
// the literal, 0 when the database has no such form.
void layoutLoopBody(Lines& out, const QString& line)
{
    const auto reference = [&](bool first, const QString& member, const QString& concat) {
        // The reference is recognised by the member name, " = " and an opening double quote
        // together, so a line where a plain number follows the member falls to the Else branch and
        // is copied unchanged.
        out.add(1, (first ? QStringLiteral("If InStr(1, ") : QStringLiteral("ElseIf InStr(1, ")) + line +
                       QStringLiteral(", \"") + member + QStringLiteral(" = \" & Chr(34)) > 0 Then"));
        out.add(2, QStringLiteral("iFirstQuatMarks = InStr(1, ") + line + QStringLiteral(", Chr(34))"));
        // The literal runs to the line's last double quote; a double quote
        // inside it is doubled.
        out.add(2, QStringLiteral("iSecondQuatMarks = InStrRev(") + line + QStringLiteral(", Chr(34))"));
        // Takes the index out from between the quotes. In X.IDLinkForm = "AB1" the quotes stand at
        // 16 and 20, so Mid$ starts at 17 and takes 3 characters, AB1.
        out.add(2, QStringLiteral("sLinkFormIndex = Replace(Mid$(") + line +
                       QStringLiteral(", iFirstQuatMarks + 1, iSecondQuatMarks - iFirstQuatMarks - 1), "
                                      "Chr(34) & Chr(34), Chr(34))"));
        out.add(2, QStringLiteral("With FormsOB"));
        // The index is only known when the generated code runs, so doubling its apostrophes must
        // be part of that code and cannot be left to criterion().
        out.add(3, QStringLiteral("If .Find (\"QELIndex = '\"") + concat +
                       QStringLiteral("& Replace(sLinkFormIndex, \"'\", \"''\") & \"'\") Then"));
        // sLinkFormIndex is reused for the rebuilt line: the part before the first quote plus the
        // ID. With local ID 57 the example becomes X.IDLinkForm = 57.
        out.add(4, QStringLiteral("sLinkFormIndex = Left(") + line +
                       QStringLiteral(", iFirstQuatMarks - 1) & CStr(.Field(\"ID\"))"));
        out.add(3, QStringLiteral("Else"));
        out.add(4, QStringLiteral("sLinkFormIndex = Left(") + line + QStringLiteral(", iFirstQuatMarks - 1) & \"0\""));
        out.add(3, QStringLiteral("End If"));
        out.add(2, QStringLiteral("End With"));
        out.add(2, QStringLiteral("GetLayoutScript = GetLayoutScript & sLinkFormIndex & Chr(13) & Chr(10)"));
    };
    // The order of the two calls matters, since the first opens the If block and the second
    // continues it with ElseIf.
    reference(true, QStringLiteral(".IDLinkForm"), QStringLiteral("  "));
    reference(false, QStringLiteral(".lIDQELForms"), QStringLiteral(" "));
    out.add(1, QStringLiteral("Else"));
    out.add(2, QStringLiteral("GetLayoutScript = GetLayoutScript & ") + line + QStringLiteral(" & Chr(13) & Chr(10)"));
    out.add(1, QStringLiteral("End If"));
}

// Does the same for the layout as writeTextFunction for the other texts, except that form
// references are translated on the way out and the generated loop translates them back.
void writeLayoutFunction(Lines& out, const FormRow& row, Style style)
{
    const QString value = textOf(row, QStringLiteral("Layout"));
    if (value.isEmpty()) {
        shortForm(out, QStringLiteral("GetLayoutScript"));
        return;
    }
    // The ID is replaced by the index before basicText runs, so that the quotes around the index
    // are doubled with the rest of the line. Without a look-up function each ID counts as unknown.
    const auto translated = [&](const QString& line) {
        return layout::exportFormReference(line, [&](int32_t id) -> std::optional<QString> {
            return row.indexOfForm ? row.indexOfForm(id) : std::nullopt;
        });
    };
    out.add(0, QStringLiteral("Function GetLayoutScript() As String"));
    out.empty();
    const QString dimMarks =
        QStringLiteral("Dim sLinkFormIndex As String, iFirstQuatMarks As Integer, iSecondQuatMarks As Integer");
    if (style == Style::LineList) {
        out.add(0, dimMarks);
        out.add(0, QStringLiteral("Dim SA As StringArray, aCntr As Integer, tStr as String"));
        out.add(0, QStringLiteral("Set SA = New StringArray"));
        out.empty();
        for (const QString& line : textLines(value))
            out.add(0, QStringLiteral("SA.Add ") + basicText(translated(line)));
        out.add(0, QStringLiteral("GetLayoutScript = \"\""));
        // This loop runs from 1 to SA.Count, while the plain array below is filled and read from
        // 0.
        out.add(0, QStringLiteral("For aCntr = 1 To SA.Count"));
        out.add(1, QStringLiteral("tStr = SA.Text(aCntr)"));
        layoutLoopBody(out, QStringLiteral("tStr"));
        out.add(0, QStringLiteral("Next aCntr"));
        // The loop ends every line with a line break; the text's own last
        // line has none (a text ending with a line break has an empty last
        // line), so the text comes back exactly.
        out.add(0, QStringLiteral("GetLayoutScript = Left(GetLayoutScript, Len(GetLayoutScript) - 2)"));
    } else {
        const QStringList lines = arrayLines(value);
        out.add(0, QStringLiteral("Dim LayoutScriptText(") + QString::number(lines.size()) +
                       QStringLiteral(") As String, aCntr As Integer"));
        out.add(0, dimMarks);
        out.empty();
        for (qsizetype i = 0; i < lines.size(); ++i)
            out.add(0, QStringLiteral("LayoutScriptText(") + QString::number(i) + QStringLiteral(") = ") +
                           basicText(translated(lines[i])));
        out.add(0, QStringLiteral("GetLayoutScript = \"\""));
        out.add(0, QStringLiteral("For aCntr = 0 To UBound(LayoutScriptText)"));
        layoutLoopBody(out, QStringLiteral("LayoutScriptText(aCntr)"));
        out.add(0, QStringLiteral("Next aCntr"));
    }
    out.add(0, QStringLiteral("End Function"));
    out.empty();
}

// Includes TAB. basicText makes an exception for it and keeps it inside the literal, while
// cleanNamePart replaces it.
bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

}  // namespace

// Writes a text as one Basic expression, since a literal cannot run over a line end. The text a"b,
// CR, LF, c becomes "a""b" & Chr(13) & Chr(10) & "c".
QString basicText(const QString& text)
{
    QStringList parts;
    QString literal;
    bool inLiteral = false;
    for (const QChar c : text) {
        if (isControl(c) && c != u'\t') {
            // The literal is closed only when it holds something, so neighbouring control
            // characters do not get an empty "" between them.
            if (inLiteral)
                parts << text::QuoteString(literal);
            literal.clear();
            inLiteral = false;
            parts << QStringLiteral("Chr(") + QString::number(c.unicode()) + u')';
            continue;
        }
        literal += c;
        inLiteral = true;
    }
    // An empty text has produced no part so far and must still give "", or the generated
    // assignment would have no right side. A text ending in a control character gets no extra
    // literal.
    if (inLiteral || parts.isEmpty())
        parts << text::QuoteString(literal);
    return parts.join(QStringLiteral(" & "));
}

// Splits at CR LF alone; a single CR or LF stays inside its line and is written as Chr() by
// basicText. The result has at least one line: "a" with a line break gives "a" and an empty line,
// and the empty text gives one empty line.
QStringList textLines(const QString& text)
{
    return text.split(kCrLf);
}

QStringList arrayLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(kCrLf);
    // Drops just one empty line, the one after a final line break. A text "a" followed by two line
    // breaks keeps "a" and one empty line.
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// The order of the generated statements matters, because FormsOB has one current row: the look-ups
// of other forms have to be over before the form's own row is found or added and its fields are
// set.
QString formFileText(const FormRow& row, Style style)
{
    Lines out;
    const QString formIndex = textOf(row, QStringLiteral("QELIndex"));
    const bool hasIndex = !formIndex.trimmed().isEmpty();
    const std::optional<Variant> firstValue = columnOf(row, QStringLiteral("IDFirst"));
    const int32_t idFirst = firstValue ? firstValue->toLongOr(0) : 0;
    const QString dxCode = textOf(row, QStringLiteral("DXCode"));

    out.add(0, QStringLiteral("Function ExportForm() As Boolean"));
    out.empty();
    out.add(0, QStringLiteral("Dim sLayoutText As String, lQELIndexID As Long"));
    out.empty();
    // GetLayoutScript moves FormsOB with its own look-ups. Called later, between finding the row
    // and .Update, it would lead the field assignments to another form.
    out.add(0, QStringLiteral("sLayoutText = GetLayoutScript()"));
    out.add(0, QStringLiteral("With FormsOB"));
    // The first form is looked up by index in the target database. If it is not known there, or
    // has no index here, lQELIndexID keeps its initial 0, and that is what IDFirst receives.
    if (idFirst != 0 && row.indexOfForm) {
        if (const std::optional<QString> first = row.indexOfForm(idFirst)) {
            out.add(1, QStringLiteral("If .Find(") + criterion(QStringLiteral("QELIndex = "), *first) +
                           QStringLiteral(") Then"));
            out.add(2, QStringLiteral("lQELIndexID = .Field(\"ID\")"));
            out.add(1, QStringLiteral("End If"));
        }
    }
    // A form with an index is looked up by it first, then by its DXCode if it has one, and added
    // only when both fail. Without an index the DXCode alone identifies it.
    if (hasIndex) {
        out.add(1, QStringLiteral("If Not .Find(") + criterion(QStringLiteral(" QELIndex = "), formIndex) +
                       QStringLiteral(") Then"));
        if (dxCode.trimmed().isEmpty()) {
            // No DXCode to fall back on: looking up an empty one would take
            // over any form without a DXCode.
            out.add(2, QStringLiteral(".AddNew"));
        } else {
            out.add(2, QStringLiteral("If Not .Find(") + criterion(QStringLiteral(" DXCode = "), dxCode) +
                           QStringLiteral(") Then"));
            out.add(3, QStringLiteral(".AddNew"));
            out.add(2, QStringLiteral("End If"));
        }
        // Stands in the outer block, so a form matched through its DXCode also receives the index
        // and is found by it the next time.
        out.add(2, fieldLine(QStringLiteral("QELIndex"), textValue(row, QStringLiteral("QELIndex"))));
        out.add(1, QStringLiteral("End If"));
    } else {
        out.add(1, QStringLiteral("If Not .Find(") + criterion(QStringLiteral(" DXCode = "), dxCode) +
                       QStringLiteral(") Then"));
        out.add(2, QStringLiteral(".AddNew"));
        out.add(2, fieldLine(QStringLiteral("DXCode"), textValue(row, QStringLiteral("DXCode"))));
        out.add(1, QStringLiteral("End If"));
    }
    out.add(1, fieldLine(QStringLiteral("Sys_Flags"), numberValue(row, QStringLiteral("sys_flags"))));
    // The name, like the QELID below, is supplied by ImportParam when the script runs; the
    // exported row's own values are not written.
    out.add(1, fieldLine(QStringLiteral("Name"), QStringLiteral("ImportParam.sCaption")));
    out.add(1, fieldLine(QStringLiteral("Name_ENG"), textValue(row, QStringLiteral("Name_ENG"))));
    for (const char* language : {"Name_RUS", "Name_LAT", "Name_LIT", "Name_FIN"}) {
        const QString column = QString::fromLatin1(language);
        out.add(1, fieldLine(column, textValue(row, column)));
    }
    for (const char* column : {"ProgName", "Expr", "Code"})
        out.add(1, fieldLine(QString::fromLatin1(column), textValue(row, QString::fromLatin1(column))));
    // Without an index the form was found or added by this very DXCode, so the column already
    // holds it and needs no second assignment.
    if (hasIndex)
        out.add(1, fieldLine(QStringLiteral("DXCode"), textValue(row, QStringLiteral("DXCode"))));
    out.add(1, fieldLine(QStringLiteral("Type"), numberValue(row, QStringLiteral("Type"))));
    out.add(1, fieldLine(QStringLiteral("QELID"), QStringLiteral("ImportParam.sExpr")));
    for (const char* column : {"ObjectID", "MasterID", "HelpID"})
        out.add(1, fieldLine(QString::fromLatin1(column), numberValue(row, QString::fromLatin1(column))));
    // The three functions called here are generated further down, so their names must agree with
    // those passed to writeTextFunction.
    out.add(1, fieldLine(QStringLiteral("Script"), QStringLiteral("GetScriptScript()")));
    out.add(1, fieldLine(QStringLiteral("UserScript"), QStringLiteral("GetUserScriptScript()")));
    out.add(1, fieldLine(QStringLiteral("Comments"), QStringLiteral("GetComments()")));
    for (const char* column : {"xLeft", "xTop", "Width", "Height"})
        out.add(1, fieldLine(QString::fromLatin1(column), numberValue(row, QString::fromLatin1(column))));
    out.add(1, fieldLine(QStringLiteral("Layout"), QStringLiteral("sLayoutText")));
    if (idFirst != 0)
        out.add(1, fieldLine(QStringLiteral("IDFirst"), QStringLiteral("lQELIndexID")));
    out.add(1, QStringLiteral(".Update"));
    out.add(0, QStringLiteral("End With"));
    out.add(0, QStringLiteral("ExportForm = True"));
    out.add(0, QStringLiteral("End Function"));
    out.empty();

    writeTextFunction(out, row, {QStringLiteral("Script"), QStringLiteral("GetScriptScript"),
                                 QStringLiteral("ScriptScriptText"), true}, style);
    writeTextFunction(out, row, {QStringLiteral("UserScript"), QStringLiteral("GetUserScriptScript"),
                                 QStringLiteral("UserScriptScriptText"), false}, style);
    writeTextFunction(out, row, {QStringLiteral("Comments"), QStringLiteral("GetComments"),
                                 QStringLiteral("CoText"), true}, style);
    writeLayoutFunction(out, row, style);
    return out.text();
}

// Replaces the separator ~, path characters and control characters one for one, so A/B~1 becomes
// A_B_1. Without this a ~ in the caption would shift the parts that analyseFileName reads.
QString cleanNamePart(const QString& part)
{
    QString out = part;
    for (QChar& c : out) {
        if (c == u'~' || c == u'/' || c == u'\\' || c == u':' || isControl(c))
            c = u'_';
    }
    return out;
}

QString fileNameFor(const QString& caption, const QString& index, const QString& objectType)
{
    return cleanNamePart(caption) + u'~' + cleanNamePart(index) + u'~' + cleanNamePart(objectType) + kSuffix;
}

// Takes the index and object type out of a file name; the caption is not returned. In
// Invoice~INV1~DOC.qfm the marks are at 7 and 12 and the suffix at 16, which gives INV1 and DOC.
// Invoice(INV1)DOC.qfm is read the same way.
NameParts analyseFileName(const QString& fileName)
{
    qsizetype p1 = fileName.indexOf(u'~');
    qsizetype p2 = -1;
    if (p1 >= 0) {
        p2 = fileName.indexOf(u'~', p1 + 1);
    } else {
        p1 = fileName.indexOf(u'(');
        if (p1 >= 0)
            p2 = fileName.indexOf(u')', p1 + 1);
    }
    // A single ~ without a second one gives empty parts; the brackets are tried only when the name
    // has no ~ at all.
    if (p1 < 0 || p2 < 0)
        return {};
    const qsizetype p3 = fileName.indexOf(kSuffix, 0, Qt::CaseInsensitive);
    NameParts parts;
    parts.formIndex = fileName.mid(p1 + 1, p2 - p1 - 1);
    // If the suffix is missing, or first appears before the second mark, the rest of the name is
    // taken as the object type.
    parts.objectType = p3 > p2 ? fileName.mid(p2 + 1, p3 - p2 - 1) : fileName.mid(p2 + 1);
    return parts;
}

QString lastPathPart(const QString& path)
{
    QString p = path;
    if (p.endsWith(u'/') || p.endsWith(u'\\'))
        p.chop(1);
    // Both kinds of separator are accepted. With none, the position is -1 and the whole text is
    // returned; a single one at the end is removed first, so forms/new/ gives new.
    const qsizetype cut = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    return p.mid(cut + 1);
}

}  // namespace qel::formfile
