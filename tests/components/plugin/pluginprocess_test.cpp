// The plug-in host against plug-ins that misbehave: every failure ends the
// request with its own error and leaves no process behind.
#include "components/plugin/pluginprocess.h"
#include "support/error_of.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace qel::plugin;
using qeltest::errorOf;

namespace {

LaunchInfo fake(const QString& mode)
{
    return {QStringLiteral(QEL_FAKE_PLUGIN), {mode}, QString(), QStringLiteral("et")};
}

const QJsonObject importRequest{{QStringLiteral("op"), QStringLiteral("import")},
                                {QStringLiteral("file"), QStringLiteral("/tmp/x.csv")}};

}  // namespace

TEST(PluginProcess, GoodPluginGivesProgressRowsAndItsAnswer)
{
    PluginProcess p(fake(QStringLiteral("good")));
    QStringList seen;
    Handlers h;
    h.progress = [&](const QJsonObject&) {
        seen << QStringLiteral("progress");
        return true;
    };
    h.rows = [&](const QJsonObject& line) { seen << line.value(QStringLiteral("rows")).toArray()[0].toArray()[0].toString(); };
    const QJsonObject done = p.request(importRequest, h);
    EXPECT_EQ(done.value(QStringLiteral("op")).toString(), QStringLiteral("import"));
    EXPECT_EQ(done.value(QStringLiteral("file")).toString(), QStringLiteral("/tmp/x.csv"));
    EXPECT_EQ(seen, (QStringList{"progress", "progress", "A", "B"}));
    // The hello carried the user's language; the process is kept for the next request.
    EXPECT_EQ(p.hello().value(QStringLiteral("language")).toString(), QStringLiteral("et"));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.request(importRequest, h).value(QStringLiteral("op")).toString(), QStringLiteral("import"));
    p.stop();
    EXPECT_FALSE(p.running());
}

TEST(PluginProcess, FailuresEndTheRequestWithTheirOwnError)
{
    struct Case {
        const char* mode;
        int32_t error;
        bool keepsRunning;   // a plug-in that reported its own error stays usable
    };
    const Case cases[] = {
        {"garbage", err::Garbage, false},
        {"hang", err::TimedOut, false},
        {"exit", err::Exited, false},
        {"protocol2", err::Protocol, false},
        {"error", err::Reported, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PluginProcess p(fake(QString::fromLatin1(c.mode)));
        Handlers h;
        h.rows = [](const QJsonObject&) {};
        // Started with the default time-out (a loaded machine starts slowly);
        // the request then allows a few seconds of silence.
        const int32_t started = errorOf([&] { p.start(); });
        p.setTimeout(3000);
        const int32_t error = started ? started : errorOf([&] { p.request(importRequest, h); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(p.running(), c.keepsRunning);
    }
}

TEST(PluginProcess, ALineWithoutEndIsRefusedAtTheCap)
{
    PluginProcess p(fake(QStringLiteral("endless")));
    Handlers h;
    h.rows = [](const QJsonObject&) {};
    try {
        p.request(importRequest, h);
        FAIL() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), err::Garbage);
        // The start of what it wrote, to recognise it.
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("{\"reply\":\"rows\",\"rows\":[\"xxx"))) << e.description().toStdString();
    }
    EXPECT_FALSE(p.running());
    // Read no further than one byte past the cap.
    EXPECT_GT(p.peakBuffered(), PluginProcess::MaxLineBytes);
    EXPECT_LE(p.peakBuffered(), PluginProcess::MaxLineBytes + 1);
}

TEST(PluginProcess, ALongLineBelowTheCapArrivesWhole)
{
    PluginProcess p(fake(QStringLiteral("long")));
    qsizetype length = 0;
    Handlers h;
    h.rows = [&](const QJsonObject& line) {
        length = line.value(QStringLiteral("rows")).toArray()[0].toArray()[0].toString().size();
    };
    p.request(importRequest, h);
    EXPECT_EQ(length, 6 * 1024 * 1024);
    EXPECT_TRUE(p.running());
}

TEST(PluginProcess, ReportedErrorCarriesThePluginsMessage)
{
    PluginProcess p(fake(QStringLiteral("error")));
    try {
        p.request(importRequest);
        FAIL() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("price file missing"));
    }
}

TEST(PluginProcess, CancelWhileWaitingStopsAHangingPlugin)
{
    PluginProcess p(fake(QStringLiteral("hang")));
    // A long time-out: only the Cancel can end the wait.
    p.setTimeout(600000);
    p.start();
    int polls = 0;
    Handlers h;
    h.poll = [&] { return ++polls < 3; };
    EXPECT_EQ(errorOf([&] { p.request(importRequest, h); }), err::Cancelled);
    EXPECT_FALSE(p.running());
}

TEST(PluginProcess, CancelFromTheProgressWindow)
{
    PluginProcess p(fake(QStringLiteral("good")));
    Handlers h;
    h.progress = [](const QJsonObject&) { return false; };
    h.rows = [](const QJsonObject&) {};
    EXPECT_EQ(errorOf([&] { p.request(importRequest, h); }), err::Cancelled);
    EXPECT_FALSE(p.running());
}

TEST(PluginProcess, QuestionsAreAnsweredByTheHost)
{
    PluginProcess p(fake(QStringLiteral("ask")));
    QString prompt;
    Handlers h;
    h.question = [&](const QJsonObject& q) {
        prompt = q.value(QStringLiteral("prompt")).toString();
        return QJsonValue(6);
    };
    const QJsonObject done = p.request(importRequest, h);
    EXPECT_EQ(prompt, QStringLiteral("Overwrite?"));
    EXPECT_EQ(done.value(QStringLiteral("answer")).toInt(), 6);
}

TEST(PluginProcess, ProgramThatCannotStart)
{
    PluginProcess p({QStringLiteral("/nonexistent/qel-plugin"), {}, QString(), QStringLiteral("en")});
    EXPECT_EQ(errorOf([&] { p.start(); }), err::StartFailed);
    EXPECT_FALSE(p.running());
}

TEST(PluginProcess, ProtocolMajorOfVersionTexts)
{
    const std::pair<QJsonValue, int> cases[] = {
        {QJsonValue(QStringLiteral("1.0")), 1}, {QJsonValue(QStringLiteral("1.7")), 1},
        {QJsonValue(QStringLiteral("2")), 2},   {QJsonValue(1), 1},
        {QJsonValue(QStringLiteral("x")), -1},  {QJsonValue(), -1},
    };
    for (const auto& [version, major] : cases)
        EXPECT_EQ(PluginProcess::protocolMajor(version), major) << version.toVariant().toString().toStdString();
}
