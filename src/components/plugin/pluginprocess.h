// One plug-in program and the line protocol spoken with it.
//
// A plug-in runs as a process of its own, started with an argument list from
// its descriptor's folder; it never gets the connection or a password. Both
// sides write UTF-8 JSON, one object a line. The host writes requests
// ({"op": "hello" | "import" | "accept" | "export" | "search" | "answer" |
// "quit", ...}); the plug-in answers with lines whose "reply" names them:
//   hello     {"protocol": "1.x", "name": ...}, the answer to hello
//   progress  {"max", "value", "add", "message"}: moves the progress window
//   question  {"kind": "msgbox" | "input", "prompt", "buttons", "title",
//              "value"}: the host asks the user and writes {"op": "answer",
//              "value": ...}
//   rows      {"table", "key", "columns", "rows"}: rows for the host; an
//             import from a file may add "columnsLine" (the file's line
//             naming the columns) and "lines" (each row's line), which the
//             host's messages name
//   error     {"message"}: ends the request as failed
//   done      ends the request; what else it holds is the request's answer
// A line that is not such an object, a process that ends or stays silent
// longer than the time-out before the request's end, and a Cancel end the
// request with an error; the process is stopped then (a plug-in that is out
// of step is not used again).
#pragma once

#include "platform/error.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QProcess;

namespace qel::plugin {

// The protocol major this host speaks; a plug-in answering another is refused.
constexpr int ProtocolMajor = 1;
constexpr const char* ProtocolVersion = "1.0";

// Error numbers of a plug-in run (the description holds the detail).
namespace err {
constexpr int32_t StartFailed = int32_t(0x800405A0);   // the program could not be started
constexpr int32_t Garbage = int32_t(0x800405A1);       // a line that is not a protocol object
constexpr int32_t Exited = int32_t(0x800405A2);        // the program ended before its answer
constexpr int32_t TimedOut = int32_t(0x800405A3);      // silent longer than the time-out
constexpr int32_t Cancelled = int32_t(0x800405A4);     // the user cancelled
constexpr int32_t Protocol = int32_t(0x800405A5);      // another protocol major
constexpr int32_t Reported = int32_t(0x800405A6);      // the plug-in's own error line
}  // namespace err

// Whether an error number is one of the plug-in host's.
bool isPluginError(int32_t number);

struct LaunchInfo {
    QString program;        // absolute path of the program
    QStringList arguments;  // handed as they are, never through a shell
    QString folder;         // working folder: the descriptor's
    QString language;       // "en", "et", "lv", "fi"
};

// What a request does with the lines that come before its end.
struct Handlers {
    // A progress line; false cancels the request.
    std::function<bool(const QJsonObject&)> progress;
    // A question line; the value written back as the answer.
    std::function<QJsonValue(const QJsonObject&)> question;
    // Rows for the host.
    std::function<void(const QJsonObject&)> rows;
    // Called while waiting for a line (the message loop runs there); false
    // cancels the request.
    std::function<bool()> poll;
};

class PluginProcess {
public:
    // The silence allowed by default before a request fails.
    static constexpr int DefaultTimeoutMs = 60000;
    // The longest line accepted: a plug-in splits its rows into lines well
    // below it. Output is read at most up to this size past what waits in
    // the buffer, so a line without end is refused before it costs more.
    static constexpr qsizetype MaxLineBytes = qsizetype(8) * 1024 * 1024;

    explicit PluginProcess(LaunchInfo info);
    ~PluginProcess();
    PluginProcess(const PluginProcess&) = delete;
    PluginProcess& operator=(const PluginProcess&) = delete;

    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }

    // Starts the program and exchanges hello; throws qel::Error (err::*).
    // Running already: nothing.
    void start(const Handlers& handlers = {});
    bool running() const;
    // The plug-in's hello answer.
    const QJsonObject& hello() const { return m_hello; }
    // The plug-in's last own error line (its "message", and "text" and
    // "args" where it names one of the host's texts).
    const QJsonObject& lastReported() const { return m_reported; }
    // The most bytes the line buffer held since the start (tests).
    qsizetype peakBuffered() const { return m_peak; }

    // Writes the request and reads lines until "done" (its object is the
    // answer) or a failure (qel::Error, err::*; the process is stopped).
    // Starts the process first when it is not running.
    QJsonObject request(const QJsonObject& message, const Handlers& handlers = {});

    // Asks the plug-in to end ("quit"), then ends it.
    void stop();

    // The major of a protocol text ("1.2" -> 1; -1 when it is none).
    static int protocolMajor(const QJsonValue& version);

private:
    QJsonObject exchange(const QJsonObject& message, const Handlers& handlers, const QString& endReply);
    QJsonObject readLine(const Handlers& handlers);
    void writeLine(const QJsonObject& message);
    void stopNow();
    [[noreturn]] void fail(int32_t number, const QString& detail);

    LaunchInfo m_info;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;   // bytes at the buffer's start known to hold no line end
    qsizetype m_peak = 0;
    QJsonObject m_hello;
    QJsonObject m_reported;
    int m_timeoutMs = DefaultTimeoutMs;
};

}  // namespace qel::plugin
