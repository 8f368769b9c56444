// A SELECT read row by row (forEachSelectRow, as long reports read) gives
// what readSql gives, under the same rights, and runs nothing but a SELECT.
#include "ds_fixture.h"

#include "components/dataserver/core/rights.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawValue;

class DsSelectRows : public dstest::ClerkTest {};
DS_ON_BOTH_BACKENDS(DsSelectRows);

namespace {
// Flattens each row to its values' text joined by colons, inside the callback, so nothing is kept
// of the row after the callback returns.
QStringList streamed(QELConnect& c, const QString& sql)
{
    QStringList out;
    c.forEachSelectRow(sql, [&](std::vector<Variant>& row) {
        QStringList values;
        for (const Variant& v : row)
            values << v.toText();
        out << values.join(QLatin1Char(':'));
    });
    return out;
}
// Must format rows exactly as streamed() does, since the tests compare the two lists for equality.
QStringList whole(QELConnect& c, const QString& sql)
{
    QStringList out;
    for (const auto& row : c.readSql(sql).rows) {
        QStringList values;
        for (const Variant& v : row)
            values << v.toText();
        out << values.join(QLatin1Char(':'));
    }
    return out;
}
}  // namespace

TEST_P(DsSelectRows, RowsOneByOneAsTheWholeReadUnderTheUsersRights)
{
    auto a = admin->Connection();
    // The number is padded to three digits, so ordering by Code as text gives C000 to C299 in the
    // order inserted; the credit limits run 0, 10, up to 2990.
    for (int i = 0; i < 300; ++i)
        a->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("CreditLimit")},
                     {Variant(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))), Variant(QStringLiteral("Õun %1").arg(i)),
                      Variant(i * 10)});
    const QString sql = QStringLiteral("SELECT C.Code, C.Name, C.CreditLimit, C.ID FROM GRCompany C WHERE C.Code LIKE 'C*' ORDER BY C.Code");
    const QStringList all = streamed(*a, sql);
    ASSERT_EQ(all.size(), 300);
    EXPECT_EQ(all, whole(*a, sql));
    // Only the start is compared, because the last column is the ID the database gave the row.
    EXPECT_TRUE(all.first().startsWith(QStringLiteral("C000:Õun 0:0:")));

    // Without a grant on GRCompany the clerk gets an error, not an empty list.
    EXPECT_EQ(errorOf([&] { streamed(*clerk->Connection(), sql); }), dserr::PermissionDenied);
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), right::Read, QStringLiteral("#.CreditLimit < 100"));
    const QStringList seen = streamed(*clerk->Connection(), sql);
    // Limits under 100 are 0, 10, up to 90, which are the rows for i from 0 to 9.
    EXPECT_EQ(seen.size(), 10);
    EXPECT_EQ(seen, whole(*clerk->Connection(), sql));

    // Only a SELECT: a write is refused before it runs.
    EXPECT_EQ(errorOf([&] { streamed(*a, QStringLiteral("UPDATE GRCompany SET Name = 'x'")); }), dserr::BadArgument);
    // The error alone would not show that nothing was written, so the stored rows are counted too.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Name = 'x'")).toInt(), 0);
}
