#include "client/grid/gridreport.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

namespace qel::grid {

QString amountField(int n)
{
    return n <= 1 ? QStringLiteral("Amount") : QStringLiteral("Amount") + QString::number(n);
}

std::vector<std::pair<QString, Variant>> parameterValues(const std::vector<ParameterRow>& rows)
{
    std::vector<std::pair<QString, Variant>> out;
    QSet<QString> taken;
    const auto add = [&](const QString& key, const Variant& value) {
        if (taken.contains(key.toCaseFolded()))
            return;
        taken.insert(key.toCaseFolded());
        out.emplace_back(key, value);
    };
    for (const ParameterRow& row : rows) {
        const QString data = row.reportData.isNull() || row.reportData.isEmpty() ? QString() : row.reportData.toText();
        const bool computed = data.compare(QLatin1String("Query"), Qt::CaseInsensitive) == 0
                              || data.compare(QLatin1String("Formula"), Qt::CaseInsensitive) == 0;
        if (!computed) {
            add(row.name, row.reportData);
            continue;
        }
        const auto amount = [&](int n) {
            return std::size_t(n - 1) < row.amounts.size() ? row.amounts[std::size_t(n - 1)] : Variant();
        };
        add(row.name, amount(1));
        for (int n = 1; n <= ParameterRow::AmountCount; ++n)
            add(row.name + QLatin1Char('$') + QString::number(n), amount(n));
    }
    return out;
}

std::vector<std::pair<QString, QString>> reportParameters(ReportEngine& engine, const QByteArray& report)
{
    // A folder of our own (owner only), removed with everything in it afterwards.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("report.rpt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size())
        return {};
    file.close();
    return engine.parameterFields(path);
}

}  // namespace qel::grid
