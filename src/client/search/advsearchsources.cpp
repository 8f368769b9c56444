/*
 * Writes the search condition for an external article source and keeps the chosen source,
 * translating between the names shown and the source's own field names. choose() has to succeed
 * first: until then the field lists are empty, search() returns null and copyChosen() does
 * nothing.
 */
#include "client/search/advsearchsources.h"

#include "shared/plugman.h"

namespace qel::search {

QString sourceCondition(const std::vector<AdvCriterion>& rows, int count,
                        const std::function<QString(const QString&)>& fieldOf)
{
    QString condition;
    for (int r = 0; r < count && r < int(rows.size()); ++r) {
        const AdvCriterion& row = rows[std::size_t(r)];
        const QString& text = row.text;
        const QString field = fieldOf(row.field);
        // Unlike AdvSearchQuery::condition(), a row left out does not end the list, so row 3 still
        // counts when row 2 is blank. The text is not trimmed, so a lone space counts as text.
        if (text.isEmpty() || field.isEmpty() || (r > 0 && row.join == AdvJoin::Blank))
            continue;
        QString term;
        switch (row.match) {
        case AdvMatch::Equal:
            term = field + QStringLiteral(" = ") + sqlQuoted(text);
            break;
        case AdvMatch::Contains:
            term = field + QStringLiteral(" LIKE ") + sqlQuoted(QLatin1Char('*') + text + QLatin1Char('*'));
            break;
        case AdvMatch::Like:
            term = field + QStringLiteral(" LIKE ") + sqlQuoted(text);
            break;
        // A row with no match chosen is searched as "begins with" too.
        default:
            term = field + QStringLiteral(" LIKE ") + sqlQuoted(text + QLatin1Char('*'));
            break;
        }
        // The connector is written only after an earlier term; if row 1 was left out, row 2 opens
        // the condition without one.
        if (!condition.isEmpty())
            condition += row.join == AdvJoin::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        condition += term;
    }
    return condition;
}

bool AdvSearchSources::choose(const QString& name)
{
    std::shared_ptr<clsExtArt> source;
    const auto kept = m_sources.find(name);
    if (kept != m_sources.end()) {
        source = kept->second;
    } else if (clsPlugMan* man = clsPlugMan::program()) {
        source = man->Get_ExtArticle(name);
        if (source)
            m_sources[name] = source;
    }
    // A failed choice leaves the former source active; leave() is what drops it. Failures are not
    // kept, so the next call asks the plug-in manager again.
    if (!source)
        return false;
    m_source = source;
    return true;
}

QStringList AdvSearchSources::criteriaFields() const
{
    QStringList criteria;
    if (m_source)
        for (const clsFieldMap& m : m_source->Fields())
            if (m.isCriteriaField())
                criteria << m.SrcDisp;
    return criteria;
}

std::vector<HitsColumn> AdvSearchSources::columns() const
{
    std::vector<HitsColumn> columns;
    if (m_source)
        for (const clsFieldMap& m : m_source->Fields())
            if (m.isDisplayField())
                columns.push_back({m.SrcName, m.SrcDisp.isEmpty() ? m.SrcName : m.SrcDisp});
    return columns;
}

QString AdvSearchSources::fieldOf(const QString& shown) const
{
    if (m_source)
        for (const clsFieldMap& m : m_source->Fields())
            if (m.SrcDisp.compare(shown, Qt::CaseInsensitive) == 0)
                return m.SrcName;
    return shown;
}

ds::CachePtr AdvSearchSources::search(const QString& condition, const QString& order, int most)
{
    // The order arrives as a display name and is translated here, whereas the condition must
    // already use the source's field names.
    return m_source ? m_source->search(condition, fieldOf(order), most) : nullptr;
}

void AdvSearchSources::copyChosen(const std::shared_ptr<ds::QELServ>& server, const QString& type,
                                  const Variant& bookmark)
{
    // Without a chosen source the earlier m_chosenId stays as it was.
    if (m_source)
        m_chosenId = m_source->AddItem(server, type, bookmark);
}

}  // namespace qel::search
