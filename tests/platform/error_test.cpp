/*
 * Checks what reportIgnoredError logs when a catch-all handler swallows an exception. The fixture
 * diverts Qt's log messages into one static list. Each test throws inside failingCleanUp and then
 * reads the single captured line.
 */
#include "platform/error.h"
#include "platform/secrets.h"

#include <gtest/gtest.h>

#include <QtCore/QLoggingCategory>
#include <QtCore/QStringList>

#include <functional>
#include <stdexcept>

using qel::Error;

namespace {

// The warnings written while one test runs, as "<category>|<text>".
QStringList& captured()
{
    // Shared by the tests in this process, hence the clear in SetUp before the handler is
    // installed.
    static QStringList lines;
    return lines;
}

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    captured() << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char('|') + text;
}

}  // namespace

class ReportIgnoredErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        captured().clear();
        m_previous = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override
    {
        // The handler is global to Qt, so it goes back here; the remembered secret is dropped so
        // that it cannot mask text in a later test.
        qInstallMessageHandler(m_previous);
        qel::forgetSecrets();
    }

private:
    QtMessageHandler m_previous = nullptr;
};

namespace {

// The first test looks for this function's name in the log line, so the two must be renamed
// together.
void failingCleanUp(const std::function<void()>& failure)
{
    try {
        failure();
    } catch (...) {
        // Takes no argument: it has to run inside the catch block, while the exception is still
        // the current one.
        qel::reportIgnoredError();
    }
}

}  // namespace

TEST_F(ReportIgnoredErrorTest, NamesTheFunctionTheNumberAndTheTextWithSecretsHidden)
{
    qel::rememberSecret(QStringLiteral("Tr0ub4dor"));
    failingCleanUp([] {
        throw Error(int32_t(0x80040267), QStringLiteral("QELServer"), QStringLiteral("wrong password Tr0ub4dor"));
    });
    ASSERT_EQ(captured().size(), 1);
    const QString line = captured().first();
    EXPECT_TRUE(line.startsWith(QStringLiteral("qel.ignored|"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("failingCleanUp"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("0x80040267"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("wrong password *****"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Tr0ub4dor"))) << line.toStdString();
}

TEST_F(ReportIgnoredErrorTest, ReportsExceptionsThatAreNotErrorsAsInternalErrors)
{
    failingCleanUp([] { throw std::runtime_error("socket closed"); });
    ASSERT_EQ(captured().size(), 1);
    EXPECT_TRUE(captured().first().contains(QStringLiteral("error 51: socket closed"))) << captured().first().toStdString();
}
