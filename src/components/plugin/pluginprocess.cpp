/*
 * Runs a child program and holds a blocking conversation with it, one JSON object a line. A
 * request starts the child when needed, writes its line and loops over the answers, handing
 * progress, questions and rows to the caller's handlers until the expected closing reply comes.
 * Received bytes wait in a buffer with a mark for the part already searched; both are reset when
 * the child is dropped or started. A breakdown of the conversation stops the child before the
 * error is thrown, so the next request begins with a new process and a new hello, while an error
 * line from the plug-in itself leaves it running.
 */
#include "components/plugin/pluginprocess.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

#include <algorithm>

namespace qel::plugin {

namespace {

constexpr int kSliceMs = 40;        // one wait for output between polls
constexpr int kQuitGraceMs = 2000;  // how long a plug-in may take to end after "quit"

QString source()
{
    return QStringLiteral("QELPlugin");
}

// The start of a line for an error text: enough to recognise it.
QString excerpt(const QByteArray& line)
{
    QString text = QString::fromUtf8(line.left(80)).simplified();
    if (line.size() > 80)
        text += QStringLiteral("...");
    return text;
}

}  // namespace

bool isPluginError(int32_t number)
{
    // The numbers form one unbroken run, 0x800405A0 to 0x800405A6, and keep their order as
    // negative int32 values, so two comparisons do. A new number must lie between these two names,
    // or this test has to change.
    return number >= err::StartFailed && number <= err::Reported;
}

PluginProcess::PluginProcess(LaunchInfo info) : m_info(std::move(info)) {}

PluginProcess::~PluginProcess()
{
    // An exception leaving a destructor would end the whole program, so it is caught and reported
    // here.
    try {
        stop();
    } catch (...) {
        reportIgnoredError();
    }
}

bool PluginProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

int PluginProcess::protocolMajor(const QJsonValue& version)
{
    // The number 1.2 loses its fraction and gives 1; the text "1.2" is cut at the first dot and
    // gives 1 too. A missing value reads as empty text and gives -1, which start() refuses.
    if (version.isDouble())
        return int(version.toDouble());
    bool ok = false;
    const int major = version.toString().section(QLatin1Char('.'), 0, 0).trimmed().toInt(&ok);
    return ok ? major : -1;
}

void PluginProcess::stopNow()
{
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(kQuitGraceMs);
        m_process.reset();
    }
    // Bytes left from the killed process would otherwise be read as the first answer of the next
    // one.
    m_buffer.clear();
    m_scanned = 0;
}

void PluginProcess::fail(int32_t number, const QString& detail)
{
    // A plug-in out of step with the host is not used again.
    stopNow();
    // Callers build the detail before the call, so it can quote the process's exit code or error
    // string although the process is gone by now.
    throw Error(number, source(), detail);
}

void PluginProcess::start(const Handlers& handlers)
{
    if (running())
        return;
    m_process = std::make_unique<QProcess>();
    m_buffer.clear();
    m_scanned = 0;
    m_hello = {};
    m_process->setProgram(m_info.program);
    m_process->setArguments(m_info.arguments);
    m_process->setWorkingDirectory(m_info.folder);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->start(QIODevice::ReadWrite);
    if (!m_process->waitForStarted(m_timeoutMs)) {
        // The reason is copied first, because the reset destroys the object that holds it.
        const QString why = m_process->errorString();
        m_process.reset();
        throw Error(err::StartFailed, source(), m_info.program + QStringLiteral(": ") + why);
    }
    const QJsonObject hello{{QStringLiteral("op"), QStringLiteral("hello")},
                            {QStringLiteral("protocol"), QString::fromLatin1(ProtocolVersion)},
                            {QStringLiteral("language"), m_info.language}};
    // The handlers work during hello as well, so the plug-in may report progress or ask something
    // before it answers.
    QJsonObject answer = exchange(hello, handlers, QStringLiteral("hello"));
    const int major = protocolMajor(answer.value(QStringLiteral("protocol")));
    if (major != ProtocolMajor)
        fail(err::Protocol, answer.value(QStringLiteral("protocol")).toVariant().toString());
    m_hello = std::move(answer);
}

QJsonObject PluginProcess::request(const QJsonObject& message, const Handlers& handlers)
{
    if (!running())
        start(handlers);
    try {
        return exchange(message, handlers, QStringLiteral("done"));
    } catch (const Error& e) {
        // A handler's own failure leaves the plug-in out of step: stop it.
        if (!isPluginError(e.number()))
            stopNow();
        throw;
    } catch (...) {
        // A handler may throw other types too; they leave the conversation half done in the same
        // way.
        stopNow();
        throw;
    }
}

QJsonObject PluginProcess::exchange(const QJsonObject& message, const Handlers& handlers, const QString& endReply)
{
    writeLine(message);
    for (;;) {
        const QJsonObject line = readLine(handlers);
        const QString reply = line.value(QStringLiteral("reply")).toString();
        // The end is tested first, so "hello" closes a start and "done" a request. The wrong one
        // of the two matches no branch below and ends as Garbage.
        if (reply == endReply)
            return line;
        if (reply == QLatin1String("error")) {
            // The plug-in stays usable after an error it reported itself.
            m_reported = line;
            throw Error(err::Reported, source(), line.value(QStringLiteral("message")).toString());
        }
        if (reply == QLatin1String("progress")) {
            if (handlers.progress && !handlers.progress(line))
                fail(err::Cancelled, QString());
        } else if (reply == QLatin1String("question")) {
            // Without a handler a null value is still written, so the plug-in is not left waiting
            // for its answer.
            const QJsonValue value = handlers.question ? handlers.question(line) : QJsonValue();
            writeLine({{QStringLiteral("op"), QStringLiteral("answer")}, {QStringLiteral("value"), value}});
        } else if (reply == QLatin1String("rows")) {
            if (!handlers.rows)
                fail(err::Garbage, QStringLiteral("rows"));
            handlers.rows(line);
        } else {
            fail(err::Garbage, reply);
        }
    }
}

void PluginProcess::writeLine(const QJsonObject& message)
{
    // A handler that ran since the last line may have stopped the process.
    if (!m_process)
        fail(err::Exited, QString());
    // Compact form holds no raw line break (one inside a text is written as an escape), so the
    // added '\n' is the only one and marks the end.
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes += '\n';
    if (m_process->write(bytes) != bytes.size())
        fail(err::Exited, m_process->errorString());
}

QJsonObject PluginProcess::readLine(const Handlers& handlers)
{
    // Measures silence, not the length of the request: arriving bytes restart it, and time spent
    // in a question or rows handler falls between two calls and does not count.
    QElapsedTimer silent;
    silent.start();
    for (;;) {
        // Only bytes not searched before can hold the line end.
        const qsizetype end = m_buffer.indexOf('\n', m_scanned);
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            m_scanned = 0;
            if (line.isEmpty())
                continue;
            QJsonParseError parse{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
            if (parse.error != QJsonParseError::NoError || !doc.isObject() ||
                !doc.object().value(QStringLiteral("reply")).isString())
                fail(err::Garbage, excerpt(line));
            return doc.object();
        }
        // With 5000 bytes and no line end, the next search begins at byte 5000 instead of going
        // over them again.
        m_scanned = m_buffer.size();
        // A line of exactly the cap still passes: the read below then asks for one byte more,
        // which is either its line end or the byte that gets it refused here.
        if (m_buffer.size() > MaxLineBytes)
            fail(err::Garbage, excerpt(m_buffer));
        if (!m_process)
            fail(err::Exited, QString());
        // Bytes may wait in the pipe of a process that has ended already.
        // Never more than one byte past the cap: a line without end is
        // refused at the cap, not after it has filled the memory.
        const QByteArray more = m_process->read(MaxLineBytes + 1 - m_buffer.size());
        if (!more.isEmpty()) {
            m_buffer += more;
            m_peak = std::max(m_peak, m_buffer.size());
            silent.restart();
            continue;
        }
        if (m_process->state() == QProcess::NotRunning)
            fail(err::Exited, QString::number(m_process->exitCode()));
        if (handlers.poll && !handlers.poll())
            fail(err::Cancelled, QString());
        const qint64 left = m_timeoutMs - silent.elapsed();
        if (left <= 0)
            fail(err::TimedOut, QString::number(m_timeoutMs));
        // The wait is cut to the time left: with 20 ms to go it lasts 20, not 40. Short slices
        // keep poll() being called while the plug-in is silent.
        m_process->waitForReadyRead(int(std::min<qint64>(left, kSliceMs)));
    }
}

void PluginProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        const QByteArray quit = QByteArrayLiteral("{\"op\":\"quit\"}\n");
        m_process->write(quit);
        // A plug-in that reads until its input ends is told to finish this way too. If it does
        // not, the kill follows after 2 seconds.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(kQuitGraceMs)) {
            m_process->kill();
            m_process->waitForFinished(kQuitGraceMs);
        }
    }
    m_process.reset();
    m_buffer.clear();
    m_scanned = 0;
}

}  // namespace qel::plugin
