// A report's own texts in the language of a run: the definition's entries
// ("texts") map a text spelt in any of their languages to the run's one, so
// one definition prints in every language the entries name; a text no entry
// holds, or an entry without the run's language, prints as written.
#pragma once

#include "components/report/definition.h"

#include <QtCore/QHash>
#include <QtCore/QString>

namespace qel::report {

class ReportTexts {
public:
    ReportTexts() = default;
    // language: "en", "et", "lv", "fi" ("" leaves every text as written).
    ReportTexts(const std::vector<ReportTextEntry>& entries, const QString& language);

    // The text in the run's language, else the text as given.
    QString operator()(const QString& text) const;
    bool isEmpty() const { return m_map.isEmpty(); }

private:
    QHash<QString, QString> m_map;
};

// The definition with its title, texts, page-count patterns and value
// formats in the language (formulas keep their text: their quoted texts are
// translated as they are parsed, CompiledReport).
ReportDefinition localized(const ReportDefinition& definition, const ReportTexts& texts);

// The language code of a run for the program's language numbers (3 English,
// 4 Estonian, 6 Latvian, 8 Finnish); "" for another.
QString reportLanguage(int programLanguage);

}  // namespace qel::report
