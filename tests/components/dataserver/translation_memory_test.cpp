// The translations a session keeps: a text read again is not translated again,
// but no kept translation serves another user or outlives a change of the
// user's rights or of the structure.
#include "ds_fixture.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;

class DsTranslationMemory : public dstest::ClerkTest {
protected:
    void SetUp() override
    {
        ClerkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* code : {"AA", "BB"})
            admin->Connection()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")},
                                           {Variant(QLatin1String(code))});
    }

    // The clerk's rights on the companies: read, with a row filter.
    int32_t grantCompanies(const QString& filter)
    {
        return admin->Connection()->insertRow(
            QStringLiteral("QELUrights"),
            {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
             QStringLiteral("Granted"), QStringLiteral("FCondition"), QStringLiteral("FActive")},
            {Variant(clerkId), Variant("REGISTER"), Variant("GRCompany"), Variant(2), Variant(filter), Variant(true)});
    }

    // The clerk's session reads the rights again, as after ResetAuditInfo.
    void clerkReadsRightsAgain() { clerk->Connection()->RunFunction(ds::connfunc::ResetAuditInfo, ParamsPtr()); }

    QString codes(const ServerPtr& server, const QString& sql)
    {
        QStringList out;
        for (const auto& row : server->Connection()->readSql(sql).rows)
            out << row[0].toText();
        return out.join(u',');
    }
};
DS_ON_BOTH_BACKENDS(DsTranslationMemory);

TEST_P(DsTranslationMemory, TheSameTextGivesEachUserHisRows)
{
    grantCompanies(QStringLiteral("#.Code = 'AA'"));
    clerkReadsRightsAgain();
    const QString sql = QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code");
    for (int round = 0; round < 2; ++round) {   // the second time from memory
        EXPECT_EQ(codes(admin, sql), QStringLiteral("AA,BB"));
        EXPECT_EQ(codes(clerk, sql), QStringLiteral("AA"));
    }
    // A record cache reads with its filter again and again.
    ObjectPtr o = clerk->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Code"), QStringLiteral("Code <> 'x'"),
                                     {}, 4);
    ASSERT_TRUE(o);
}

TEST_P(DsTranslationMemory, ARightsChangeTakesEffectOnTheNextText)
{
    const int32_t row = grantCompanies(QStringLiteral("#.Code = 'AA'"));
    clerkReadsRightsAgain();
    const QString sql = QStringLiteral("SELECT Code FROM GRCompany");
    EXPECT_EQ(codes(clerk, sql), QStringLiteral("AA"));
    admin->Connection()->updateRow(QStringLiteral("QELUrights"), row, {QStringLiteral("FCondition")},
                                   {Variant(QStringLiteral("#.Code = 'BB'"))});
    clerkReadsRightsAgain();
    EXPECT_EQ(codes(clerk, sql), QStringLiteral("BB"));
    // Taken away: the kept translation does not let the text through.
    admin->Connection()->deleteRow(QStringLiteral("QELUrights"), row);
    clerkReadsRightsAgain();
    EXPECT_EQ(errorOf([&] { codes(clerk, sql); }), dserr::PermissionDenied);
    EXPECT_EQ(errorOf([&] { clerk->Connection()->readRows({QStringLiteral("GRCompany"), {}, QStringLiteral("Code = 'AA'"),
                                                           {}, -1}); }),
              dserr::PermissionDenied);
}

TEST_P(DsTranslationMemory, AStructureChangeTakesEffectOnTheNextText)
{
    const QString sql = QStringLiteral("SELECT * FROM GRCompany WHERE Code = 'AA'");
    RowSet before = admin->Connection()->readSql(sql);
    EXPECT_FALSE(before.fields.contains(QStringLiteral("Extra"), Qt::CaseInsensitive));
    admin->Connection()->Execute(QStringLiteral("ALTER TABLE GRCompany ADD COLUMN Extra TEXT(10)"), 0);
    RowSet after = admin->Connection()->readSql(sql);
    EXPECT_TRUE(after.fields.contains(QStringLiteral("Extra"), Qt::CaseInsensitive));
    EXPECT_EQ(after.fields.size(), before.fields.size() + 1);
}
