// The grid's row filter: a condition that narrows the rows its data was
// loaded with. While one is set, the data's own filter (the base) is kept,
// so that the next condition replaces the narrowing rather than adding to
// it, and the rows come back as loaded when it goes. The data is told the
// combination; the grid is the one owner of the narrowing, and the rows
// browser and the document sheet ask it (QELGrid::RowFilter).
#pragma once

#include <QtCore/QString>

#include <optional>

namespace qel::grid {

class RowFilter {
public:
    // The narrowing condition ("" none).
    const QString& text() const { return m_narrowing; }
    bool isEmpty() const { return m_narrowing.isEmpty(); }

    // The base the next narrowing starts from: the data's filter given, or
    // the one kept since the first narrowing.
    const QString& base(const QString& dataFilter)
    {
        if (!m_base)
            m_base = dataFilter;
        return *m_base;
    }
    // The data's filter with the narrowing: "(base) AND (narrowing)", the one
    // alone when the other is empty.
    static QString combined(const QString& base, const QString& narrowing)
    {
        if (narrowing.isEmpty())
            return base;
        if (base.trimmed().isEmpty())
            return narrowing;
        return QLatin1Char('(') + base + QStringLiteral(") AND (") + narrowing + QLatin1Char(')');
    }
    // The narrowing the data took (kept with its base).
    void narrow(const QString& narrowing) { m_narrowing = narrowing; }
    // No narrowing; the base is kept until forget (a narrowing is replaced).
    void drop() { m_narrowing.clear(); }
    // Neither: the next narrowing starts from the data's filter as it is then.
    void forget()
    {
        m_narrowing.clear();
        m_base.reset();
    }

private:
    QString m_narrowing;
    std::optional<QString> m_base;
};

}  // namespace qel::grid
