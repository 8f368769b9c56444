/*
 * Builds one lookup from each known spelling of a text to its spelling in the run's language, then
 * applies it to a copy of the report definition. With no language, or no entry that has it, the
 * lookup stays empty and the definition is returned unchanged.
 */
#include "components/report/report_texts.h"

namespace qel::report {

// With "et" and an entry en "Invoice", et "Arve", both "Invoice" and "Arve" map to "Arve", so the
// definition may be written in either.
ReportTexts::ReportTexts(const std::vector<ReportTextEntry>& entries, const QString& language)
{
    if (language.isEmpty())
        return;
    // The first entry that spells a text wins, whichever language it is in.
    for (const ReportTextEntry& entry : entries) {
        const QString target = entry.value(language);
        if (target.isEmpty())
            continue;
        for (auto it = entry.constBegin(); it != entry.constEnd(); ++it)
            if (!it.value().isEmpty() && !m_map.contains(it.value()))
                m_map.insert(it.value(), target);
    }
}

// Matches the whole text exactly, including case and spaces.
QString ReportTexts::operator()(const QString& text) const
{
    return m_map.value(text, text);
}

ReportDefinition localized(const ReportDefinition& definition, const ReportTexts& texts)
{
    if (texts.isEmpty())
        return definition;
    ReportDefinition d = definition;
    d.title = texts(d.title);
    for (ReportBand& band : d.bands)
        for (ReportElement& e : band.elements) {
            // Texts of other element kinds are left alone here, but a format is looked up for
            // every kind.
            if (e.kind == ElementKind::Text || e.kind == ElementKind::PageNofM)
                e.text = texts(e.text);
            if (!e.format.isEmpty())
                e.format = texts(e.format);
        }
    return d;
}

QString reportLanguage(int programLanguage)
{
    switch (programLanguage) {
    case 3:
        return QStringLiteral("en");
    case 4:
        return QStringLiteral("et");
    case 6:
        return QStringLiteral("lv");
    case 8:
        return QStringLiteral("fi");
    default:
        return QString();
    }
}

}  // namespace qel::report
