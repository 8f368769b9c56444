// The writer behind GetScript: turns layout objects into plain Basic
// assignments for the body of a With block ("With DS" / "With MD").
//
// The dialect, in short (docs/architecture.md has the whole of it):
//   - one member per line, ".Member = value", only members that differ from
//     the value a new object holds, in the order of the class's member table;
//   - texts as string literals, line breaks and other control characters as
//     vbCrLf, vbCr, vbLf, vbTab or Chr(n) joined with "&";
//   - a text in a caption language as ".Caption(3) = ..." after the base text;
//   - owned objects in a nested "With .LinkInfo" block, other objects created
//     with "Set .X = New Class" and filled in a nested With block;
//   - arrays built in local array variables declared once at the top
//     ("Dim aCells() As Variant, ..."), "ReDim aCells(0 To 20)", elements
//     created with "Set aCells(3) = New CellInfo" and filled in a With block,
//     then assigned with ".CellArray = aCells";
//   - a form reference as the line ".IDLinkForm = 17" (a number and nothing
//     else after " = "), which the form-definition export turns into a form
//     index and the import back into the local ID; no other line and no
//     string literal ever contains ".IDLinkForm" or ".lIDQELForms".
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel::layout {

class LayoutObject;

class ScriptWriter {
public:
    // indent: the level of the first line (one TAB per level); eol: the line
    // ending of the text the lines go into.
    ScriptWriter(int indent, QString eol);

    // One line at the current indent.
    void line(const QString& text);
    void indent() { ++m_indent; }
    void dedent() { --m_indent; }

    // "target = value" for a value of any kind: scalars as literals, Nothing
    // with Set, layout objects created and filled, arrays built in a local
    // array variable. target is ".Member" or an array element "aCells(0, 1)".
    // exactKind: numbers are written so that they read back as the same kind
    // (CLng(5), CDbl(2)); members of a fixed kind convert what they get and
    // take plain numbers.
    void assign(const QString& target, const Variant& value, bool exactKind = true);
    // The body of a With block on an existing object (no creation line).
    void withBlock(const QString& target, const LayoutObject& object);

    // The lines written so far, preceded by the Dim line of the array
    // variables they use; every line ends with the eol.
    QString text() const;

    // A Basic expression giving the scalar value v (Empty, Null, Boolean,
    // numbers, Currency, Date, String, Error); false when v has no literal
    // form (objects, arrays, byte arrays).
    static bool literal(const Variant& v, QString& out, bool exactKind = true);
    // A string literal expression for s (see the dialect above).
    static QString textLiteral(const QString& s);
    // A Double as the shortest text that reads back as the same number, with
    // "." as the decimal point.
    static QString doubleText(double d);

private:
    void assignArray(const QString& target, const Variant& array);
    void assignObject(const QString& target, const Variant& value);
    QString arrayName(const Variant& array);

    QString m_eol;
    int m_indent;
    QStringList m_lines;
    QStringList m_declared;   // array variables, in the order of first use
    QStringList m_open;       // array variables being filled (innermost last)
};

}  // namespace qel::layout
