/*
 * Runs formulas, selections and whole definitions through the report engine and turns the errors
 * it throws into values the designer can show. The parsed results are dropped; what counts is
 * whether an Error came. Other kinds of exception pass through to the caller.
 */
#include "client/design/designchecks.h"

#include "components/report/definition_json.h"
#include "components/report/formula.h"
#include "components/report/path_joins.h"
#include "components/report/selection.h"
#include "platform/error.h"

#include <QtCore/QRegularExpression>

namespace qel::design {

namespace {

// The engine's words for a fault, with the place it names ("at character n: what").
FormulaCheck faultOf(const Error& e)
{
    FormulaCheck c;
    c.ok = false;
    c.message = e.description();
    // A message ending in "at character 7: unexpected sign" gives position 7 and the message
    // "unexpected sign". The dot also matches line breaks, so a reason of several lines is kept
    // whole. Without a match the full text stays and the position remains 0.
    static const QRegularExpression place(QStringLiteral("at character (\\d+): (.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = place.match(c.message);
    if (m.hasMatch()) {
        c.position = m.captured(1).toInt();
        c.message = m.captured(2);
    }
    return c;
}

}  // namespace

FormulaCheck checkFormula(const QString& text)
{
    try {
        rep::Formula::parse(text);
        return {};
    } catch (const Error& e) {
        return faultOf(e);
    }
}

FormulaCheck checkSelection(const QString& text, const rep::TypeCatalog& catalog, const QString& type,
                            const std::vector<rep::ReportParameter>& parameters)
{
    // Every parameter of the report stands for a value (Null), so only
    // names the report does not have are faults.
    rep::ParameterValues values;
    // Names go in as lower case, so two that differ only in case share one entry.
    for (const rep::ReportParameter& p : parameters)
        values.insert(p.name.toLower(), Variant());
    try {
        // Built inside the try, so that an Error about the type itself is reported like one in the
        // text. The joins serve this one check.
        rep::PathJoins joins(catalog, type, QStringLiteral("M"));
        rep::selectionCondition(text, joins, values);
        return {};
    } catch (const Error& e) {
        return faultOf(e);
    }
}

std::vector<FormulaProblem> formulaProblems(const rep::ReportDefinition& definition)
{
    std::vector<FormulaProblem> out;
    for (size_t g = 0; g < definition.groups.size(); ++g) {
        const FormulaCheck c = checkFormula(definition.groups[g].key);
        if (!c.ok)
            out.push_back({-1, int(g), definition.groups[g].key, c});
    }
    for (size_t b = 0; b < definition.bands.size(); ++b) {
        const auto& elements = definition.bands[b].elements;
        for (size_t e = 0; e < elements.size(); ++e) {
            // The text of the other kinds is not a formula and would raise false faults.
            if (elements[e].kind != rep::ElementKind::Formula)
                continue;
            const FormulaCheck c = checkFormula(elements[e].text);
            if (!c.ok)
                out.push_back({int(b), int(e), elements[e].text, c});
        }
    }
    return out;
}

// Writes the definition, reads it back and compares. An empty result means failure: `why` then
// holds the engine's words if it threw, or is empty if the copy merely differed. On success `why`
// is left untouched.
QByteArray storedForm(const rep::ReportDefinition& definition, QString* why)
{
    QByteArray bytes;
    try {
        bytes = rep::writeDefinition(definition);
        if (rep::readDefinition(bytes) == definition)
            return bytes;
        if (why)
            *why = QString();
    } catch (const Error& e) {
        if (why)
            *why = e.description();
    }
    return {};
}

}  // namespace qel::design
