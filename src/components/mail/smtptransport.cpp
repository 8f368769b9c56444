/*
 * Hands a finished message to an SMTP server through libcurl and turns the outcome into a
 * SendResult. sendOverSmtp checks host, port, encryption and recipients before it creates a
 * handle, then sets the options and blocks in one transfer. During the transfer libcurl calls back
 * into readChunk for data, progress for a cancel and debugLine for the server's answers.
 * Afterwards failureOf sorts the error into a kind the caller can act on. The remaining functions
 * validate hosts and convert the security setting to and from text and to a port.
 */
#include "components/mail/smtptransport.h"

#include <QtNetwork/QHostAddress>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace qel::mail {

namespace {

void initCurlOnce()
{
    // The global setup must come before the first handle, and call_once makes several sending
    // threads wait for a single run of it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where the upload stands. It borrows the message, which must outlive the transfer, and offset
// runs from 0 to the message's size.
struct Upload {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
};

size_t readChunk(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->data->size() - upload->offset;
    // Copies no more than is left: a message of 100000 bytes read through a 65536-byte buffer goes
    // out as 65536 and 34464. With nothing left it returns 0, which libcurl takes as the end.
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    std::memcpy(buffer, upload->data->constData() + upload->offset, size_t(n));
    upload->offset += n;
    return size_t(n);
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // A value other than 0 makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which failureOf
    // reports as Cancelled. A null flag means the send cannot be cancelled.
    return (cancel && cancel->load()) ? 1 : 0;
}

// Keeps the server's last answer line. Only what the server sends is read:
// the client's own lines (AUTH with the credentials) never reach it.
int debugLine(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // The server's last refusal (4xx, 5xx): the answers after it (the
    // QUIT's "221 Bye") say nothing about why the mail did not go.
    if (type == CURLINFO_HEADER_IN) {
        QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        // Keeps a line such as "550 No such user" and passes over "250 OK". Each refusal replaces
        // the one before it.
        if (line.size() >= 3 && (line.at(0) == u'4' || line.at(0) == u'5') && line.at(1).isDigit() && line.at(2).isDigit())
            *static_cast<QString*>(user) = line;
    }
    return 0;
}

}  // namespace

bool isValidHost(const QString& host)
{
    if (QHostAddress address; address.setAddress(host))
        return true;
    // Labels are letters and digits of any script with hyphens only inside, and one dot may end
    // the name. Characters that would change the meaning of the URL built from it, such as "/",
    // "@" or ":", do not match.
    static const QRegularExpression name(QStringLiteral(R"(^[\p{L}\p{N}]([\p{L}\p{N}-]*[\p{L}\p{N}])?(\.[\p{L}\p{N}]([\p{L}\p{N}-]*[\p{L}\p{N}])?)*\.?$)"));
    return host.size() <= 253 && name.match(host).hasMatch() && !QUrl::toAce(host).isEmpty();
}

namespace {

QByteArray serverUrl(const MailServer& server, int port)
{
    QString host = server.host;
    QHostAddress address;
    if (address.setAddress(host)) {
        if (address.protocol() == QAbstractSocket::IPv6Protocol)
            host = u'[' + address.toString() + u']';
    } else {
        host = QString::fromLatin1(QUrl::toAce(host));
    }
    // With smtps the connection is encrypted from its first byte. With smtp it starts in plain
    // text, and the SSL option set in sendOverSmtp decides whether it must be upgraded.
    const char* scheme = server.security == Security::Tls ? "smtps://" : "smtp://";
    // The path is the name given in EHLO.
    return scheme + host.toLatin1() + ':' + QByteArray::number(port) + "/localhost";
}

// libcurl's own code decides first, and the SMTP reply counts only when that code says nothing
// more exact.
SendFailure failureOf(CURLcode code, long response)
{
    switch (code) {
    case CURLE_OK:
        return SendFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return SendFailure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return SendFailure::Timeout;
    case CURLE_LOGIN_DENIED:
        return SendFailure::Auth;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return SendFailure::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
        return SendFailure::Cancelled;
    default:
        break;
    }
    // Must stand before the ranges, or a rejected login with 535 would be reported as Refused. Of
    // the others, 451 becomes Temporary and 550 Refused.
    if (response == 535 || response == 534)
        return SendFailure::Auth;
    if (response >= 400 && response < 500)
        return SendFailure::Temporary;
    if (response >= 500 && response < 600)
        return SendFailure::Refused;
    return SendFailure::Other;
}

}  // namespace

Security securityFromText(const QString& text)
{
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("TLS") || word == QLatin1String("SSL") || word == QLatin1String("SMTPS"))
        return Security::Tls;
    if (word == QLatin1String("NONE"))
        return Security::None;
    // Blank or unknown words end here too, so a misspelt setting asks for encryption and does not
    // turn it off.
    return Security::StartTls;
}

// Each text given here is read back by securityFromText as the same value, which lets a setting be
// stored and loaded.
QString securityText(Security security)
{
    switch (security) {
    case Security::Tls:
        return QStringLiteral("TLS");
    case Security::None:
        return QStringLiteral("None");
    case Security::StartTls:
        break;
    }
    return QStringLiteral("STARTTLS");
}

int defaultPort(Security security)
{
    switch (security) {
    case Security::Tls:
        return 465;
    case Security::None:
        return 25;
    case Security::StartTls:
        break;
    }
    return 587;
}

bool isLoopbackHost(const QString& host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("localhost."))
        return true;
    QHostAddress address;
    return address.setAddress(h) && address.isLoopback();
}

SendResult sendOverSmtp(const MailServer& server, const QString& envelopeFrom, const QStringList& recipients,
                        const QByteArray& message, const std::atomic<bool>* cancel)
{
    SendResult result;
    const QString host = server.host.trimmed();
    if (host.isEmpty())
        return {SendFailure::NoServer, 0, QString(), QString()};
    // Port 0 stands for the default, so Tls without a port goes to 465. The range check comes
    // after this and therefore sees the port really used.
    const int port = server.port == 0 ? defaultPort(server.security) : server.port;
    if (!isValidHost(host) || port < 1 || port > 65535)
        return {SendFailure::BadServer, 0, host, QString()};
    // Without encryption the login and the mail would cross the network readable, so this is
    // accepted only within the same machine.
    if (server.security == Security::None && !isLoopbackHost(host))
        return {SendFailure::Insecure, 0, host, QString()};
    if (recipients.isEmpty())
        return {SendFailure::NoRecipients, 0, QString(), QString()};

    initCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        return {SendFailure::Other, 0, QStringLiteral("libcurl could not start"), QString()};

    const QByteArray url = serverUrl(server, port);
    const QByteArray from = '<' + envelopeFrom.toUtf8() + '>';
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray caFile = server.caFile.toLocal8Bit();
    // libcurl copies each string into the list but keeps only a pointer to the list itself, so it
    // may be freed only after the transfer.
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients) {
        const QByteArray to = '<' + r.toUtf8() + '>';
        rcpt = curl_slist_append(rcpt, to.constData());
    }

    char errorText[CURL_ERROR_SIZE] = {0};
    QString lastAnswer;
    Upload upload{&message, 0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, where a weaker level
    // would go on in plain text.
    if (server.security != Security::None)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    // Without a user name no credentials are set, which suits a server that takes mail without a
    // login.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(server.connectTimeoutSeconds));
    // This limits the wait for a single answer, while the low-speed pair ends an upload that stays
    // under 1 byte per second for the same time. A large message that keeps moving is not cut off
    // by either.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(server.sendTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(server.sendTimeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The progress callback is off by default, and without this line a cancel would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancel);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // The debug callback is called only in verbose mode, so the server's answer text depends on
    // this.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debugLine);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &lastAnswer);

    const CURLcode code = curl_easy_perform(curl);
    long response = 0;
    // The reply code belongs to the handle and must be read before the cleanup.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK)
        return result;
    result.failure = failureOf(code, response);
    result.smtpCode = int(response);
    // The error buffer has the more exact text but can stay empty, and the general text for the
    // code then fills in.
    QString text = QString::fromUtf8(errorText).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    // The kept line is used only when the last reply code is a refusal too, so a refusal that the
    // session got past is not given as the reason.
    if (!lastAnswer.isEmpty() && response >= 400) {
        text += QStringLiteral(" (") + lastAnswer + u')';
        result.serverAnswer = lastAnswer;
    }
    result.detail = text;
    return result;
}

}  // namespace qel::mail
