// A report definition as the engine works with it: what to read (source,
// selection, parameters), how to group it, the bands with their elements
// (positions and sizes in millimetres), the page and the printer. Stored as
// JSON (definition_json.h, docs/report-format.md).
#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace qel::report {

// The value type of a report parameter.
enum class ParameterType { Text, Number, Currency, Date, Boolean };

// A parameter's list of choices read from a table: "Field1" is the value,
// "Field2" what the user sees, "Filter" a condition ("{QELUSERID}" and
// "{QELUSERNAME}" stand for the logged-on user).
struct ParameterLookup {
    QString table;
    QString field1;
    QString field2;
    QString filter;
    bool isEmpty() const { return table.isEmpty(); }
    friend bool operator==(const ParameterLookup&, const ParameterLookup&) = default;
};

struct ReportParameter {
    QString name;
    QString prompt;
    ParameterType type = ParameterType::Text;
    QString defaultValue;   // as typed; empty: none
    ParameterLookup lookup;
    friend bool operator==(const ReportParameter&, const ReportParameter&) = default;
};

// What the report reads: the object type of its records, their order, and
// optionally a detail level through one of the type's rows links (each
// record of the report is then one row of that link with its head).
struct ReportSource {
    QString type;
    QString order;          // order text: field paths separated by ",", each optionally " DESC"
    QString detail;         // a rows link of the type ("" for none)
    QString detailOrder;    // order of the detail rows within their head
    friend bool operator==(const ReportSource&, const ReportSource&) = default;
};

// A group: records with the same value of the key formula follow each
// other (the source's order must keep them together).
struct ReportGroup {
    QString key;             // a formula, usually "{Path}"
    bool newPage = false;    // each group starts on a new page
    bool keepTogether = false;   // a group that fits on a page is not split
    int topN = 0;            // 0: every group; n: only the first n groups
    friend bool operator==(const ReportGroup&, const ReportGroup&) = default;
};

enum class ElementKind { Text, Field, Formula, PageNofM, Line, Box, Picture };
enum class Align { Left, Center, Right };

struct ReportFont {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9;   // points
    bool bold = false;
    bool italic = false;
    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

struct ReportElement {
    ElementKind kind = ElementKind::Text;
    double x = 0, y = 0, width = 0, height = 0;   // mm, relative to the band
    QString text;       // Text: the text; Field: the link path; Formula: the formula; Picture: the file
    QString format;     // number or date format of Field and Formula values ("0.00", "dd.MM.yyyy")
    ReportFont font;
    Align align = Align::Left;
    double lineWidth = 0.2;   // mm, Line and Box
    // Text, Field and Formula: taller by whole lines when the text needs them
    // (wrapped at the width); the band grows with it and what lies below moves
    // down. Page headers and footers keep their height.
    bool canGrow = false;
    // Field and Formula: not printed when the value is Null or empty text, or
    // when it is the number zero.
    bool suppressIfEmpty = false;
    bool suppressIfZero = false;
    double border = 0;   // mm, a frame around the element's box; 0: none
    QString color;       // "#rrggbb" of the text or the stroke; empty: black
    friend bool operator==(const ReportElement&, const ReportElement&) = default;
};

enum class BandKind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, ReportFooter };

struct ReportBand {
    BandKind kind = BandKind::Detail;
    int group = 0;       // GroupHeader, GroupFooter: the group's index (0 the outermost)
    double height = 0;   // mm
    std::vector<ReportElement> elements;
    friend bool operator==(const ReportBand&, const ReportBand&) = default;
};

struct ReportPage {
    QString paper = QStringLiteral("A4");   // A4, A5, A3, Letter, Legal
    bool landscape = false;
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;   // mm
    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

struct ReportPrinter {
    QString name;    // printer device name; empty: the program's printer
    int copies = 1;
    friend bool operator==(const ReportPrinter&, const ReportPrinter&) = default;
};

// One text of the report in the languages it is known in, by language code
// ("en", "et", "lv", "fi"): a run in one of them shows the report's text
// that any of them spells as this entry's text in the run's language
// (report_texts.h).
using ReportTextEntry = QMap<QString, QString>;

struct ReportDefinition {
    static constexpr int kVersion = 1;
    QString title;
    ReportSource source;
    QString selection;   // the selection formula ({T.F} comparisons, see selection.h)
    std::vector<ReportParameter> parameters;
    std::vector<ReportGroup> groups;
    std::vector<ReportBand> bands;
    ReportPage page;
    ReportPrinter printer;
    std::vector<ReportTextEntry> texts;   // its texts in other languages
    friend bool operator==(const ReportDefinition&, const ReportDefinition&) = default;
};

// The names used in the stored form (and in error texts).
QString bandKindName(BandKind kind);
QString elementKindName(ElementKind kind);
QString parameterTypeName(ParameterType type);

// Whether a text is a colour as definitions store it: "#" and six hex digits.
bool isColorText(const QString& text);

// A parameter prompt of the form "xxxxTable#Field1#Field2#Filter" (four
// leading characters skipped): the look-up it names, empty when it names
// none. Field2 defaults to Field1.
ParameterLookup lookupFromPrompt(const QString& prompt);

}  // namespace qel::report
