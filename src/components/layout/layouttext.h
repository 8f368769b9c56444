// The text side of layout scripts: finding and regenerating a window's
// layout section, preparing the code that runs a layout function, cutting
// text into lines, and the form references of form-definition files.
//
// Line breaks: CR LF, LF and a lone CR all end a line wherever a layout text
// is cut into sections or lines, and what is cut out takes exactly the break
// characters that are there, so a text with LF line endings loses nothing.
// New lines are written with the text's own convention (LF when the text has
// line feeds but no CR LF, otherwise CR LF).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace qel::layout {

class LayoutObject;

// The three data windows and their layout sections.
enum class LayoutWindow { List, Sheet, MultiDoc };

struct LayoutSectionNames {
    QString marker;        // "'******** Browser layout ************"
    QString function;      // "Public Function Browser_Layout() As Boolean"
    QString name;          // "Browser_Layout"
    QString object;        // "With DS"
    QString oldFunction;   // "Public Function MDI_Lst_Layout() As Boolean"; empty for MultiDoc
    QString oldName;       // "MDI_Lst_Layout"
};
const LayoutSectionNames& sectionNames(LayoutWindow window);

// The line ending of a text: "\n" when it has line feeds but no CR LF pair,
// otherwise "\r\n".
QString lineEndingOf(const QString& text);

// The lines of a text; CR LF, LF and a lone CR end a line; a break at the
// very end gives no empty last line.
QStringList splitLines(const QString& text);

// The text part of the window sub-command "GenLayoutScript": the window's
// section (marker line, layout function) is replaced by one generated from
// the layout object, or appended when the text has none. Text before and
// after the section stays as it was. A text without the marker line whose
// layout function stands on its own loses that function, so the new section
// does not define it a second time. List and single-sheet windows first
// blank the first "Dim DS As Object".
QString regenerateLayoutSection(const QString& text, LayoutWindow window, const LayoutObject& layout);

// How a window runs its form's layout script.
struct LayoutRun {
    enum Style { None, NewStyle, OldStyle };
    Style style = None;
    QString function;   // the layout function Main calls
    QString code;       // the program text given to the engine
};
// New style: the new layout function is present; the program text has the
// first "Dim DS As Object" blanked (list and sheet) and the other window
// kind's old function cut out. Old style (list and sheet only): only the old
// function is present; the other kind's new function is cut out and "Dim DS
// As Object" added when missing. Both end with "Sub Main", the function,
// "End Sub".
LayoutRun layoutRunCode(const QString& text, LayoutWindow window);

// Removes a function whose first line begins with start (searched without
// regard to case after a line break): from that line break to the end of
// "End Function" and the break after it. A function without "End Function"
// after it stays. Text after the function keeps a line break in front.
QString removeFunction(const QString& text, const QString& start);

// Form references in layout lines. A line holding ".IDLinkForm" or
// ".lIDQELForms" followed by "=" (without regard to case, any spacing around
// the "=") names a form by its local id after the "=". Export writes the form
// index there as a string literal (indexOfForm answers nullopt for an unknown
// id, which is written as "Unknown form"); import puts back the local id of
// the index in that string literal (idOfForm answers 0 for an unknown index);
// a value that is no string literal stays. Both write the member in its own
// spelling with " = " (".IDLinkForm = ..."). Lines keep their line breaks;
// export raises error 13 for a reference whose number is not a whole number.
struct FormReference {
    QString before;   // the text before the member's point
    QString member;   // ".IDLinkForm" or ".lIDQELForms"
    QString value;    // the text after "=" and its blanks
};
std::optional<FormReference> formReference(const QString& line);
// One line (without its line break).
QString exportFormReference(const QString& line, const std::function<std::optional<QString>(int32_t id)>& indexOfForm);
QString exportFormReferences(const QString& text, const std::function<std::optional<QString>(int32_t id)>& indexOfForm);
QString importFormReferences(const QString& text, const std::function<int32_t(const QString& index)>& idOfForm);

}  // namespace qel::layout
