// The formulas of report elements and group keys: a small expression
// language parsed once and evaluated per record. No scripts and no I/O: a
// formula reads only fields of the record, parameters, group totals and page
// numbers through its context.
//
//   {Path}            a field of the record by link path ({DocNo}, {Partner.Name},
//                     {SDInvoiceRow.Amount}); {Type.Field} of the report's own type too
//   {?Name}           a parameter
//   12.5  "text"  'text'  True  False  Null
//   + - * / \ Mod ^   arithmetic (\ whole division); & joins texts (+ too, when both are texts)
//   = <> < > <= >=  And Or Not
//   If(c, a, b)  Sum(x [, group])  Count([group])  Avg  Min  Max (x [, group])
//   Round(x [, n])  Format(x, pattern)  Text(x)  Number(x)  Len  Left  Right  Mid  Upper  Lower  Trim
//   IsNull(x)  Nz(x, y)  Year  Month  Day  AmountInWords(x [, unit [, language]])  PageNumber  PageCount
//                     (without a language: the run's, see amountWordsLanguage)
//   PrintDate  UserName   the day the report is printed and the user who prints it
//   Translate(x)      a value (a document type's name) as the report's texts spell it in the run's language
//
// Sum, Count, Avg, Min and Max run over the records of the group given by its
// index (0 the outermost), or, without one, over the records of the band's
// own scope: its group for group headers and footers, the page for page
// bands, every record for report bands and the record itself for detail.
#pragma once

#include "components/report/report_texts.h"
#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace qel::report {

struct FormulaNode;

enum class Aggregate { Sum, Count, Avg, Min, Max };

// What a formula reads while it is evaluated.
class FormulaContext {
public:
    virtual ~FormulaContext();
    // The field of the current record at a link path; throws err::NoSuchField.
    virtual Variant field(const QString& path) const = 0;
    // A parameter's value; Null when it was not given.
    virtual Variant parameter(const QString& name) const = 0;
    // The total of the expression over the records of a group (-1: the
    // band's own scope); the records are evaluated with Formula::evaluate.
    virtual Variant aggregate(Aggregate kind, const FormulaNode* expression, int group) const;
    virtual int pageNumber() const { return 1; }
    virtual int pageCount() const { return 1; }
    // The day of the run (a date value) and the logged-on user's name.
    virtual Variant printDate() const;
    virtual QString userName() const { return {}; }
    // The language of the run ("en", "et", "lv", "fi"; "" none): AmountInWords
    // without a language writes in its words where it has them.
    virtual QString language() const { return {}; }
    // A text as the report's texts spell it in the run's language.
    virtual QString translated(const QString& text) const { return text; }
};

class Formula {
public:
    Formula() = default;
    // Parses the text; throws err::BadFormula naming the place of the fault.
    // Quoted texts are taken in the language of the report's texts.
    static Formula parse(const QString& text, const ReportTexts& texts = ReportTexts());

    bool isNull() const { return !m_root; }
    const QString& text() const { return m_text; }
    // The field paths and parameter names it reads (each once, as written).
    const QStringList& paths() const { return m_paths; }
    const QStringList& parameters() const { return m_parameters; }
    // Whether it needs the page count (known only when every page is laid out).
    bool usesPageCount() const { return m_usesPageCount; }
    bool usesAggregates() const { return m_usesAggregates; }

    // The value for the context; throws err::BadFormula (a type that does not
    // fit, division by zero) and what the context throws.
    Variant evaluate(const FormulaContext& context) const;
    static Variant evaluate(const FormulaNode& node, const FormulaContext& context);

private:
    std::shared_ptr<const FormulaNode> m_root;
    QString m_text;
    QStringList m_paths;
    QStringList m_parameters;
    bool m_usesPageCount = false;
    bool m_usesAggregates = false;
    friend class FormulaParser;
};

// A value as a report shows it: numbers by a pattern ("0", "0.00",
// "#,##0.00"; without one in their shortest form), dates by a Qt date
// pattern ("dd.MM.yyyy"; without one as yyyy-MM-dd), Booleans as True and
// False, Null and Empty as "".
QString formatValue(const Variant& value, const QString& pattern = QString());

}  // namespace qel::report
