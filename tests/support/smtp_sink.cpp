/*
 * Runs the sink as a child process and reads back what it took. start() launches it and parses its
 * standard output until the port, and with TLS the certificate, is known; messages() then reads
 * the numbered files in the temporary folder. stop() ends the process but leaves that folder, so
 * messages can still be read until the next start() or destruction. readMail() is independent of
 * the sink and hands one message to a separate Python reader.
 */
#include "support/smtp_sink.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

namespace qeltest {

namespace {

// The sink needs Debian's python3 with aiosmtpd, not another interpreter
// first on the path.
QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

}  // namespace

SmtpSink::~SmtpSink()
{
    stop();
}

bool SmtpSink::start(Security security, const QString& user, const QString& password)
{
    stop();
    // Replacing the folder deletes the previous run's messages, so numbering starts afresh.
    m_dir = std::make_unique<QTemporaryDir>();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{QStringLiteral(QEL_SMTP_SINK), QStringLiteral("--dir"), m_dir->path(),
                     QStringLiteral("--security")};
    args << (security == Security::StartTls ? QStringLiteral("starttls")
             : security == Security::Tls    ? QStringLiteral("tls")
                                            : QStringLiteral("none"));
    if (!user.isEmpty())
        args << QStringLiteral("--user") << user << QStringLiteral("--password") << password;
    m_process->start(python(), args);
    if (!m_process->waitForStarted(30000)) {
        m_error = QStringLiteral("the sink did not start: ") + m_process->errorString();
        return false;
    }
    // The first lines tell the port and the certificate; a sink that dies
    // first leaves its error on stderr.
    const bool wantCert = security != Security::None;
    // The two lines may come in either order, and others are ignored: "PORT 2525" sets 2525. The
    // 60 seconds apply to each wait for output, not to the whole loop. On failure the process is
    // left to stop(), which the next start() or the destructor calls.
    while (m_port == 0 || (wantCert && m_cert.isEmpty())) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(60000)) {
            m_error = QStringLiteral("the sink gave no port: ") + QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = line.mid(5).toInt();
            else if (line.startsWith("CERT "))
                m_cert = QString::fromUtf8(line.mid(5));
        }
    }
    return true;
}

void SmtpSink::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // End of input on its stdin asks the sink to finish; it is killed only if it has not done
        // so after 30 seconds.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(30000)) {
            m_process->kill();
            m_process->waitForFinished(30000);
        }
    }
    m_process.reset();
    // start() takes port 0 and an empty certificate to mean "not yet told", so stale values would
    // end its loop at once.
    m_port = 0;
    m_cert.clear();
}

QList<SmtpSink::Received> SmtpSink::messages() const
{
    QList<Received> out;
    if (!m_dir)
        return out;
    // Counting stops at the first number lacking either file: with msg-1 and msg-2 complete and
    // only msg-3.json present, two messages are returned.
    for (int n = 1;; ++n) {
        const QString base = m_dir->path() + QStringLiteral("/msg-%1").arg(n);
        QFile json(base + QStringLiteral(".json"));
        QFile eml(base + QStringLiteral(".eml"));
        if (!json.open(QIODevice::ReadOnly) || !eml.open(QIODevice::ReadOnly))
            break;
        out << Received{eml.readAll(), QJsonDocument::fromJson(json.readAll()).object()};
    }
    return out;
}

QJsonObject readMail(const QByteArray& data, const QString& folder)
{
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/message.eml");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return {};
    // Closing flushes the buffered bytes to disk before the reader opens the file.
    out.close();
    QProcess reader;
    reader.start(python(), {QStringLiteral(QEL_MAIL_READ), file, folder});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

}  // namespace qeltest
