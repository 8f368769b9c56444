// Filter values between codes and IDs, and report-parameter records: lists
// cleaned of records that are gone, codes filled in for printing; names
// only from the catalogue, values bound.
#include "shared/servfunctions/servfunctions_params.h"

#include "client/data/servfunc_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace qel;
namespace sf = qel::QELServFunctions;

class ServFuncParams : public sftest::ServFuncTest {
protected:
    int32_t company(const char* code, const char* name = "")
    {
        return insert(QStringLiteral("GRCompany"), {{"Code", Variant(QString::fromUtf8(code))}, {"Name", Variant(QString::fromUtf8(name))}});
    }
    QString n(int32_t id) const { return QString::number(id); }
};

TEST_P(ServFuncParams, CodesAndIDsBothWays)
{
    const int32_t a = company("A,1");
    const int32_t b = company("B");
    const int32_t kg = insert(QStringLiteral("GRUnit"), {{"Code", Variant(QStringLiteral("kg"))}});
    const ObjectPtr rows = m_admin->Server()->NewRecords(QStringLiteral("GRCompContPerson"));
    const QString path = QStringLiteral("GRCompany.Code");

    QStringList ids = sf::CodesToIDs(path, QStringLiteral("IN"), QStringLiteral("A,,1,B"), rows, {}).split(QLatin1Char(','));
    ids.sort();
    QStringList expected{n(a), n(b)};
    expected.sort();
    EXPECT_EQ(ids, expected);
    // Back in the argument's order, commas inside codes doubled, what is no
    // record or no number left out.
    EXPECT_EQ(sf::IDsToCodes(path, QStringLiteral("NOT IN"), n(b) + QStringLiteral(",") + n(a) + QStringLiteral(",999999, x"), rows, {}),
              QStringLiteral("B,A,,1"));
    EXPECT_EQ(sf::IDsToCodes(QStringLiteral("Any"), QStringLiteral("IN QUERY"), n(kg), rows, QStringLiteral("GRUnit")), QStringLiteral("kg"));
    // Other conditions and fields keep the argument.
    EXPECT_EQ(sf::IDsToCodes(path, QStringLiteral("LIKE"), QStringLiteral("1,2"), rows, {}), QStringLiteral("1,2"));
    EXPECT_EQ(sf::IDsToCodes(QStringLiteral("GRCompany.Name"), QStringLiteral("="), QStringLiteral("1"), rows, {}), QStringLiteral("1"));
    // Names the catalogue does not know reach no statement.
    EXPECT_EQ(sf::CodesToIDs(QStringLiteral("Any"), QStringLiteral("IN QUERY"), QStringLiteral("kg"), rows,
                             QStringLiteral("GRUnit WHERE 1=1 OR Code")),
              QString());
    EXPECT_EQ(sf::IDsToCodes(QStringLiteral("Any"), QStringLiteral("IN QUERY"), n(kg), rows, QStringLiteral("GRUnit;DELETE FROM GRUnit")),
              QString());
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRUnit")), QStringLiteral("1"));
    EXPECT_EQ(sf::CodesToIDs(QStringLiteral("Any"), QStringLiteral("IN QUERY"), QStringLiteral("kg"), rows, QStringLiteral("QELUser")),
              QString());   // a table without the column Code
}

TEST_P(ServFuncParams, CleaningDropsWhatIsGone)
{
    const int32_t c1 = company("C1");
    const int32_t c2 = company("C2");
    const int32_t c3 = company("C3");
    // A partner that no longer exists: references keep a linked row from being deleted, so the record names an ID
    // that was never there (as rows restored from elsewhere may).
    const int32_t gone = c3 + 1000;
    const int32_t list = insert(QStringLiteral("BQList"), {});
    const int32_t record = insert(QStringLiteral("BPBooking"), {{"IDPartner", Variant(gone)}, {"IDBQList", Variant(list)},
                                                                {"PartnerIDs", Variant(QStringLiteral("%1, %2,\r\n %3").arg(c3).arg(c2).arg(c1))},
                                                                {"AccountIDs", Variant(QStringLiteral("x"))}});
    raw(QStringLiteral("DELETE FROM GRCompany WHERE ID = %1").arg(c2));
    const ObjectPtr cache = openCache(QStringLiteral("BPBooking"), QStringLiteral("ID = %1").arg(record));
    sf::CleanParameterRecord(cache);
    auto field = [&](const char* name) { return cache->call(QStringLiteral("Field"), {Variant(QLatin1String(name))}).toText(); };
    EXPECT_EQ(field("IDPartner"), QStringLiteral("0"));
    EXPECT_EQ(field("IDBQList"), n(list));
    EXPECT_EQ(field("PartnerIDs"), n(c3) + QLatin1Char(',') + n(c1));   // in the list's order
    EXPECT_EQ(field("AccountIDs"), QStringLiteral("x"));                   // no IDs in it: left alone
    EXPECT_EQ(connect()->GetProp(ds::connprop::CleanedReportType).toText(), QStringLiteral("BPBooking"));
    // Nothing is saved until the caller saves.
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDPartner FROM BPBooking WHERE ID = %1").arg(record)), n(gone));
    cache->call(QStringLiteral("Update"), {});
    EXPECT_EQ(rawText(QStringLiteral("SELECT IDPartner FROM BPBooking WHERE ID = %1").arg(record)), QStringLiteral("0"));
}

TEST_P(ServFuncParams, CodesAreFilledForPrinting)
{
    const int32_t c1 = company("O'Brien", "Brien & Co");
    const int32_t c2 = company("C2", "Second");
    const int32_t record = insert(QStringLiteral("BPBooking"), {{"PartnerIDs", Variant(QStringLiteral("%1,%2").arg(c2).arg(c1))},
                                                                {"AccountIDs", Variant(QString())},
                                                                {"AccountCUse", Variant(true)},
                                                                {"AccountCodes", Variant(QStringLiteral("old"))}});
    auto row = [&]() -> QString {
        return rawText(QStringLiteral("SELECT PartnerCodes FROM BPBooking WHERE ID = %1").arg(record)) + QLatin1Char('|')
               + rawText(QStringLiteral("SELECT PartnerCUse FROM BPBooking WHERE ID = %1").arg(record)) + QLatin1Char('|')
               + rawText(QStringLiteral("SELECT AccountCodes FROM BPBooking WHERE ID = %1").arg(record)) + QLatin1Char('|')
               + rawText(QStringLiteral("SELECT AccountCUse FROM BPBooking WHERE ID = %1").arg(record));
    };
    const ObjectPtr cache = openCache(QStringLiteral("BPBooking"), QStringLiteral("ID = %1").arg(record));
    EXPECT_TRUE(sf::FillParameterCodes(cache));
    EXPECT_EQ(row(), QStringLiteral("C2, O'Brien|1||0"));
    // The user's choice of what to print.
    connect()->WriteOption(connect()->UserID(), QStringLiteral("Reports"), QStringLiteral("FillParameters"), Variant(QStringLiteral("Name")));
    EXPECT_TRUE(sf::FillParameterCodes(cache));
    EXPECT_EQ(row(), QStringLiteral("Second, Brien & Co|1||0"));
}

QEL_SERVFUNC_BACKENDS(ServFuncParams);

}  // namespace
