// Lays a report's records out on pages: page header and footer on every
// page, the report header and footer once, group headers and footers where
// the group keys change (a new page for groups that ask for one, a group
// kept on one page when it fits), the detail band per record, page n of m.
#pragma once

#include "components/report/data_source.h"
#include "components/report/definition.h"
#include "components/report/display_list.h"
#include "components/report/formula.h"

#include <vector>

namespace qel::report {

// The most characters of one element's text a run lays out (err::TooLarge
// beyond it, as for more pages than PrintInfo::maxPages): a definition or
// data that would need more is refused before it fills the memory.
constexpr int kMaxElementText = 100000;

// A definition with every formula parsed once and the paths it reads.
class CompiledReport {
public:
    // Throws err::BadFormula naming the band and element, or the group. The
    // report's texts are taken in the language ("en", "et", "lv", "fi"; ""
    // as written), its quoted formula texts too (report_texts.h).
    explicit CompiledReport(ReportDefinition definition, const QString& language = QString());

    // The definition in the run's language.
    const ReportDefinition& definition() const { return m_definition; }
    const QString& language() const { return m_language; }
    const ReportTexts& texts() const { return m_texts; }
    // Every field path and parameter the report reads (each once).
    const QStringList& paths() const { return m_paths; }
    const QStringList& parameters() const { return m_parameters; }

    // The formula of an element (Field and Formula elements; null for the others).
    const Formula& formula(std::size_t band, std::size_t element) const { return m_formulas[band][element]; }
    const Formula& groupKey(std::size_t group) const { return m_groupKeys[group]; }

private:
    void take(const Formula& f);

    ReportDefinition m_definition;
    QString m_language;
    ReportTexts m_texts;
    std::vector<std::vector<Formula>> m_formulas;
    std::vector<Formula> m_groupKeys;
    QStringList m_paths;
    QStringList m_parameters;
};

// The pages of the records. Throws err::BadFormula and err::NoSuchField for
// a formula that fails on a record (naming the element).
ReportDocument layoutReport(const CompiledReport& report, const ReportRecords& records,
                            const ParameterValues& parameters, const PrintInfo& print = {});

}  // namespace qel::report
