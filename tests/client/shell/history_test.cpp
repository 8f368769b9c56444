/*
 * Checks how the data source history is kept as numbered keys in the settings, read back, capped
 * and rewritten. The tests write raw keys with put, call DataSourceHistory on the same settings
 * object, and compare the returned list or the keys fetched with get. That object's current
 * section is shared state, which the helpers switch and put back.
 */
#include "client/shell/logon/history.h"

#include "shared/settings.h"

#include <gtest/gtest.h>

#include <QtCore/QUuid>

using namespace qel;

namespace {

// A settings store of its own per test (the test program's HOME is private).
class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() : m_settings(QStringLiteral("QEL history ") + QUuid::createUuid().toString(QUuid::Id128)) {}

    // setValue and Value work on the current section, so put and get switch to the wanted one and
    // restore the previous one before returning.
    void put(const QString& section, const QString& key, const QString& value)
    {
        const QString before = m_settings.User();
        m_settings.setUser(section);
        m_settings.setValue(key, value);
        m_settings.setUser(before);
    }
    QString get(const QString& section, const QString& key)
    {
        const QString before = m_settings.User();
        m_settings.setUser(section);
        const QString v = m_settings.Value(key);
        m_settings.setUser(before);
        return v;
    }

    QELSettings m_settings;
};

TEST_F(HistoryTest, ReadsUpToTheFirstGapAndKeepsTheSection)
{
    m_settings.setUser(QStringLiteral("Clerk"));
    put(QStringLiteral("Default"), QStringLiteral("1"), QStringLiteral("a.sqlite"));
    put(QStringLiteral("Default"), QStringLiteral("2"), QStringLiteral("b.sqlite"));
    // Key 3 is missing, so reading stops after key 2 and key 4 is not reached.
    put(QStringLiteral("Default"), QStringLiteral("4"), QStringLiteral("after a gap"));
    EXPECT_EQ(DataSourceHistory::read(m_settings), QStringList({QStringLiteral("a.sqlite"), QStringLiteral("b.sqlite")}));
    EXPECT_EQ(m_settings.User(), QStringLiteral("Clerk"));
}

TEST_F(HistoryTest, LengthDefaultsAndCap)
{
    EXPECT_EQ(DataSourceHistory::length(m_settings), 10);
    // Zero and text that is no number fall back to 10, 3 is taken as it is, and 500 is cut to 100.
    for (const auto& [stored, expected] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("0"), 10}, {QStringLiteral("x"), 10}, {QStringLiteral("3"), 3}, {QStringLiteral("500"), 100}}) {
        put(QStringLiteral("Default"), QStringLiteral("HistoryLen"), stored);
        EXPECT_EQ(DataSourceHistory::length(m_settings), expected) << stored.toStdString();
    }
    // 500 entries stored: at most 100 are read.
    for (int i = 1; i <= 120; ++i)
        put(QStringLiteral("Default"), QString::number(i), QStringLiteral("db%1").arg(i));
    // HistoryLen still holds 500 from the last round of the loop above, which counts as 100, so 20
    // of the 120 entries are left out.
    EXPECT_EQ(DataSourceHistory::read(m_settings).size(), 100);
}

TEST_F(HistoryTest, OlderPerUserHistoryMovesToTheSharedSection)
{
    m_settings.setUser(QStringLiteral("Clerk"));
    put(QStringLiteral("Clerk"), QStringLiteral("1"), QStringLiteral("old1"));
    put(QStringLiteral("Clerk"), QStringLiteral("2"), QStringLiteral("old2"));
    // Default has no entries yet, so read takes those of the current user's section and copies
    // them to Default.
    EXPECT_EQ(DataSourceHistory::read(m_settings), QStringList({QStringLiteral("old1"), QStringLiteral("old2")}));
    EXPECT_EQ(get(QStringLiteral("Default"), QStringLiteral("1")), QStringLiteral("old1"));
    EXPECT_EQ(get(QStringLiteral("Default"), QStringLiteral("2")), QStringLiteral("old2"));
    EXPECT_EQ(m_settings.User(), QStringLiteral("Clerk"));
}

TEST_F(HistoryTest, RememberPutsTheSourceFirstAndDropsItsOtherSpelling)
{
    const QStringList listed = {QStringLiteral("A.sqlite"), QStringLiteral("/data/Demo.SQLITE"), QStringLiteral("C.sqlite")};
    // The second listed path differs from the new one in case only, so it counts as the same
    // source and is dropped.
    DataSourceHistory::remember(m_settings, QStringLiteral("/data/demo.sqlite"), listed);
    EXPECT_EQ(DataSourceHistory::read(m_settings),
              QStringList({QStringLiteral("/data/demo.sqlite"), QStringLiteral("A.sqlite"), QStringLiteral("C.sqlite")}));
}

TEST_F(HistoryTest, RememberStopsAtTheLengthButAlwaysWritesTheSecondKey)
{
    put(QStringLiteral("Default"), QStringLiteral("HistoryLen"), QStringLiteral("1"));
    put(QStringLiteral("Default"), QStringLiteral("3"), QStringLiteral("kept"));
    // With a length of 1 the new source fills key 1, x still goes to key 2, and y is not written.
    DataSourceHistory::remember(m_settings, QStringLiteral("new"), {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(get(QStringLiteral("Default"), QStringLiteral("1")), QStringLiteral("new"));
    EXPECT_EQ(get(QStringLiteral("Default"), QStringLiteral("2")), QStringLiteral("x"));
    // Keys beyond those written keep their values.
    EXPECT_EQ(get(QStringLiteral("Default"), QStringLiteral("3")), QStringLiteral("kept"));
}

}  // namespace
