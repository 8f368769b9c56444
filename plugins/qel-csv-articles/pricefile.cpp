/*
 * Keeps a semicolon-separated file in memory as typed cells and answers searches on it. load()
 * fills the fields and rows; search() filters, sorts and cuts. The result is pointers into the
 * kept rows, so it must be used up before a later load() reads the file anew. fieldIndex()
 * resolves names for both the condition and the order.
 */
#include "pricefile.h"

#include "pluginside.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <optional>

namespace csvarticles {

// "12.90" becomes the number 12.9; "1.2.3" has a point but does not convert and stays a text.
qel::Variant cellValue(const QString& text)
{
    // Amounts carry a decimal point; codes such as "0042" or "4711" stay texts.
    if (text.contains(QLatin1Char('.'))) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return qel::Variant(d);
    }
    return qel::Variant(text);
}

// Accepts "[Price]" as well as "price"; of fields with the same name the first counts, and -1
// means none.
int PriceFile::fieldIndex(const QString& name) const
{
    QString bare = name;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(bare, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void PriceFile::load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw qelplug::Failure(QStringLiteral("no price file %1").arg(info.fileName()));
    if (path == m_path && info.lastModified() == m_modified && info.size() == m_size)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qelplug::Failure(QStringLiteral("%1: %2").arg(info.fileName(), file.errorString()));
    // Cleared only once the file is open, so a failed open keeps the old rows together with their
    // path, time and size.
    m_fields.clear();
    m_rows.clear();
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList cells = line.split(QLatin1Char(';'));
        if (m_fields.isEmpty()) {
            for (const QString& c : cells)
                m_fields << c.trimmed();
            continue;
        }
        std::vector<qel::Variant> row;
        row.reserve(size_t(m_fields.size()));
        // Each row gets the header's width: missing cells are filled, extra ones dropped, so an
        // index from fieldIndex() fits every row.
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            row.push_back(cellValue(cells.value(i)));
        m_rows.push_back(std::move(row));
    }
    m_path = path;
    m_modified = info.lastModified();
    m_size = info.size();
}

std::vector<const std::vector<qel::Variant>*> PriceFile::search(const QString& condition, const QString& order,
                                                                int max) const
{
    std::vector<const std::vector<qel::Variant>*> hits;
    if (condition.trimmed().isEmpty()) {
        for (const auto& row : m_rows)
            hits.push_back(&row);
    } else {
        const qel::sql::Condition parsed = qel::sql::Condition::parse(condition, qel::sql::Dialect::Jet);
        const qel::sql::Evaluator evaluator(parsed, [this](const QString& name) { return fieldIndex(name); });
        for (const auto& row : m_rows)
            if (evaluator.matches(row))
                hits.push_back(&row);
    }
    // An unknown field gives -1 too and leaves the file order.
    const int by = order.isEmpty() ? -1 : fieldIndex(order);
    if (by >= 0)
        std::stable_sort(hits.begin(), hits.end(), [by](const auto* a, const auto* b) {
            const std::optional<int> c = qel::Variant::compare((*a)[size_t(by)], (*b)[size_t(by)]);
            return c && *c < 0;
        });
    // Cut after sorting, so the first rows of the order remain; a max of 0 or less sets no limit.
    if (max > 0 && hits.size() > size_t(max))
        hits.resize(size_t(max));
    return hits;
}

}  // namespace csvarticles
