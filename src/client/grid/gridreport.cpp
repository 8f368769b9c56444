/*
 * Parameter rows go two ways here: out to the report engine as keyed values, and in as new rows
 * named after a stored report's parameter fields. ImportParameters drives the second path: it
 * fetches the report's bytes from the database, lets the engine read them from a temporary file,
 * adds the names the sheet does not hold yet, and tells the document and the binding when rows
 * came in. Without an installed engine, an open sheet or a stored report it stops with false
 * before anything is changed.
 */
#include "client/grid/gridreport.h"

#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/grid/gridbinding.h"
#include "client/grid/gridcolumns.h"
#include "client/grid/gridcontext.h"
#include "client/grid/qelgrid.h"
#include "platform/error.h"
#include "shared/textutil.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

namespace qel::grid {

std::shared_ptr<ReportEngine>& reportEngine()
{
    // Returned by reference, so assigning to the result installs the engine for later callers.
    static std::shared_ptr<ReportEngine> engine;
    return engine;
}

std::optional<QByteArray> storedReport(const ds::ServerPtr& server, const QString& reportName, const QString& table)
{
    // Both names are database or user text: quoted literals, never more.
    const ds::CachePtr reports =
        SDObject::openRecords(server, QStringLiteral("GRReport"), QStringLiteral("ID"),
                              QStringLiteral("QELType = ") + text::SQLQuote(table)
                                  + QStringLiteral(" AND Name = ") + text::SQLQuote(reportName),
                              QStringLiteral("ID,Name,QELType,RepDescription"), QString());
    if (!reports || reports->RecordCount() == 0)
        return std::nullopt;
    reports->MoveFirst();
    const Variant bytes = reports->Field(QStringLiteral("RepDescription"));
    // A report row with no content gives an empty array; nullopt is kept for no row at all, the
    // one case ImportParameters refuses.
    if (bytes.isNull() || bytes.isEmpty())
        return QByteArray();
    return bytes.toBytes();
}

int importParameterRows(const ds::CachePtr& rows, const std::vector<std::pair<QString, QString>>& fields)
{
    if (!rows)
        return 0;
    QSet<QString> held;
    // The walk and the additions move the cache, so a caller that needs its row again must take
    // the bookmark first.
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
        held.insert(rows->Field(QStringLiteral("ReportVar")).toText());
    int added = 0;
    for (const auto& [name, description] : fields) {
        if (name.isEmpty() || held.contains(name))
            continue;
        rows->AddNew();
        rows->setField(QStringLiteral("ReportVar"), Variant(name));
        rows->setField(QStringLiteral("Description"), Variant(description));
        rows->Update();
        // A name listed twice in the fields is added once. With "Total" held and the fields Total,
        // Date, Date, one row is added and 1 returned.
        held.insert(name);
        ++added;
    }
    return added;
}

QString amountField(int n)
{
    return n <= 1 ? QStringLiteral("Amount") : QStringLiteral("Amount") + QString::number(n);
}

std::vector<std::pair<QString, Variant>> parameterValues(const std::vector<ParameterRow>& rows)
{
    std::vector<std::pair<QString, Variant>> out;
    QSet<QString> taken;
    const auto add = [&](const QString& key, const Variant& value) {
        // The first value of a key wins; the key keeps its own spelling in the result, only the
        // comparison folds case.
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
            // Amounts count from 1. With three amounts, n = 4 looks at index 3, which is past the
            // end, and gives an empty Variant.
            return std::size_t(n - 1) < row.amounts.size() ? row.amounts[std::size_t(n - 1)] : Variant();
        };
        add(row.name, amount(1));
        // A Formula row "Sales" with amounts 10 and 20 gives Sales = 10, Sales$1 = 10, Sales$2 =
        // 20 and empty values for Sales$3 to Sales$12.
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
    // Closing writes out the buffered bytes before the engine opens the file by its path.
    file.close();
    return engine.parameterFields(path);
}

}  // namespace qel::grid

namespace qel {

bool QELGrid::ImportParameters(const QString& reportName, const QString& tableName)
{
    Proc p(m_ctx->bug, QStringLiteral("QELGrid.ImportParameters"), Proc::LocalTop);
    return p.run(false, [&] {
        const std::shared_ptr<grid::ReportEngine> engine = grid::reportEngine();
        if (!engine || !m_ctx->sheet || !m_ctx->sheet->Data())
            return false;
        const ds::CachePtr rows = m_ctx->sheet->Data();
        const std::optional<QByteArray> report = grid::storedReport(rows->Server(), reportName, tableName);
        if (!report)
            return false;
        const auto fields = grid::reportParameters(*engine, *report);
        const Variant current = Bookmark();
        const int added = grid::importParameterRows(rows, fields);
        // Nothing was added, but the search for held names moved the cache, so only the position
        // is put back and nobody is notified.
        if (added == 0) {
            m_ctx->positionSheet(current);
            return true;
        }
        Q_EMIT DataChanged();
        m_ctx->doc->NotifyContainer(QStringLiteral("BrowserDataChanged"));
        m_ctx->binding->reBind();
        return true;
    });
}

}  // namespace qel
