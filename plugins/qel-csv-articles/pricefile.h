// A price file in memory: a CSV file (";" between cells, a header line of
// field names) read once and read again when it changes on disk; searched
// with a condition in the suite's syntax, sorted by a field, cut to a
// number of rows.
#pragma once

#include "components/sql/sql.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

namespace csvarticles {

class PriceFile {
public:
    // Reads the file when it is not read yet or changed; throws qelplug::Failure.
    void load(const QString& path);
    const QStringList& fields() const { return m_fields; }
    std::size_t size() const { return m_rows.size(); }

    // The rows that meet the condition (Jet syntax; empty: every row),
    // sorted by the order field (empty: file order), at most max of them.
    std::vector<const std::vector<qel::Variant>*> search(const QString& condition, const QString& order,
                                                         int max) const;

    int fieldIndex(const QString& name) const;

private:
    QString m_path;
    QDateTime m_modified;
    qint64 m_size = -1;
    QStringList m_fields;
    std::vector<std::vector<qel::Variant>> m_rows;
};

// A cell as a value: a number where the text is an amount ("12.90"), else the text.
qel::Variant cellValue(const QString& text);

}  // namespace csvarticles
