// Report parameter rows: keyed values from the rows (computed rows give
// thirteen), and a stored report read by the engine from a private
// temporary folder under a fixed name, gone afterwards.
#include "client/grid/gridreport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

using namespace qel;
using grid::ParameterRow;

TEST(GridReportParameters, KeyedValuesFromTheRows)
{
    ParameterRow year{QStringLiteral("Year"), Variant(2025), {}};
    ParameterRow sales{QStringLiteral("Sales"), Variant(QStringLiteral("formula")), {}};
    for (int n = 1; n <= ParameterRow::AmountCount; ++n)
        sales.amounts.push_back(Variant(n * 10));
    ParameterRow again{QStringLiteral("YEAR"), Variant(1999), {}};   // a key taken: nothing
    ParameterRow empty{QStringLiteral("Note"), Variant::null(), {}};
    const auto values = grid::parameterValues({year, sales, again, empty});
    ASSERT_EQ(values.size(), 1u + 13u + 1u);
    EXPECT_EQ(values[0].first, QStringLiteral("Year"));
    EXPECT_EQ(values[0].second.toLongOr(0), 2025);
    EXPECT_EQ(values[1].first, QStringLiteral("Sales"));
    EXPECT_EQ(values[1].second.toLongOr(0), 10);
    EXPECT_EQ(values[2].first, QStringLiteral("Sales$1"));
    EXPECT_EQ(values[2].second.toLongOr(0), 10);
    EXPECT_EQ(values[13].first, QStringLiteral("Sales$12"));
    EXPECT_EQ(values[13].second.toLongOr(0), 120);
    EXPECT_EQ(values[14].first, QStringLiteral("Note"));
    EXPECT_TRUE(values[14].second.isNull());
    EXPECT_EQ(grid::amountField(1), QStringLiteral("Amount"));
    EXPECT_EQ(grid::amountField(12), QStringLiteral("Amount12"));
}

class FakeEngine : public grid::ReportEngine {
public:
    QString path;
    QByteArray seen;
    QFileDevice::Permissions folderPermissions;
    std::vector<std::pair<QString, QString>> parameterFields(const QString& reportFile) override
    {
        path = reportFile;
        QFile f(reportFile);
        if (f.open(QIODevice::ReadOnly))
            seen = f.readAll();
        folderPermissions = QFileInfo(QFileInfo(reportFile).absolutePath()).permissions();
        return {{QStringLiteral("pYear"), QStringLiteral("The year")}};
    }
};

TEST(GridReportParameters, StoredReportReadFromAPrivateFolder)
{
    FakeEngine engine;
    const QByteArray bytes("report bytes\0with a zero", 24);
    const auto fields = grid::reportParameters(engine, bytes);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].first, QStringLiteral("pYear"));
    EXPECT_EQ(engine.seen, bytes);
    EXPECT_EQ(QFileInfo(engine.path).fileName(), QStringLiteral("report.rpt"));   // a fixed name
    EXPECT_NE(QFileInfo(engine.path).absolutePath(), QDir::tempPath());          // a folder of its own
    EXPECT_FALSE(engine.folderPermissions & (QFileDevice::ReadOther | QFileDevice::WriteOther));
    EXPECT_FALSE(QFileInfo::exists(engine.path));                                // gone afterwards
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(engine.path).absolutePath()));
}

}  // namespace
