/*
 * Turns a MailMessage into the bytes of one MIME message and works out the recipients for the
 * envelope. composeMail checks the addresses first, then writes the header lines, then the body,
 * and wraps body and files in a multipart only when there are attachments. Text bound for a header
 * passes through encodeHeaderText or quotedName, which keep control characters and non-ASCII
 * letters out of the lines. Body and files pass through base64Lines. The functions share no
 * changing state, so a result depends on the message, the time, the files on disk and the random
 * bytes.
 */
#include "components/mail/mimemessage.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

namespace qel::mail {

namespace {

const QByteArray kCrLf("\r\n");

// Refuses "=?" as well, because a reader would take it for the start of an encoded word. An empty
// text passes.
bool plainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return !text.contains(QStringLiteral("=?"));
}

// No line breaks or other control characters in a header's text.
QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out += (c.category() == QChar::Other_Control) ? QChar(u' ') : c;
    return out;
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Counts a CR LF for each full line and one more for a shorter last line: 100 encoded
    // characters make lines of 76 and 24, and 100 + 2 + 2 = 104 bytes are reserved.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + kCrLf;
    return out;
}

QByteArray quotedName(const QString& name)
{
    // A name with one of these characters must stand in quotes. The comma in Doe, Jane would
    // otherwise end one address and start another. Encoded words go out without quotes, since
    // readers do not decode them inside a quoted string.
    static const QRegularExpression specials(QStringLiteral(R"([()<>\[\]:;@\\,."])"));
    if (!plainAscii(name))
        return encodeHeaderText(name);
    if (!name.contains(specials))
        return name.toLatin1();
    QString quoted = name;
    // Backslashes are doubled first. In the other order the backslash put before a quote would be
    // doubled too, and the quote would end the name early.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray addressText(const MailAddress& address)
{
    const QByteArray wire = wireAddress(address.address).toLatin1();
    // A name of nothing but blanks or control characters ends up empty here, and the address is
    // then written bare.
    const QString name = oneLine(address.name).trimmed();
    if (name.isEmpty())
        return wire;
    return quotedName(name) + " <" + wire + '>';
}

QByteArray addressHeader(const char* field, const QList<MailAddress>& addresses)
{
    QByteArray line = QByteArray(field) + ": ";
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        // Folds after each comma. The space at the start of the next line marks it as a
        // continuation of the same header.
        if (i > 0)
            line += "," + kCrLf + ' ';
        line += addressText(addresses.at(i));
    }
    return line + kCrLf;
}

QByteArray dateText(const QDateTime& now)
{
    const int offset = now.offsetFromUtc();
    // The sign is split off so that division works on a positive number: an offset of -12600
    // seconds gives 210 minutes and "-0330". The C locale below keeps day and month names in
    // English whatever the user's language.
    const int minutes = std::abs(offset) / 60;
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const QString zone = sign + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
    return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

QByteArray textBody(const QString& body)
{
    QString text = body;
    // The order matters: CR LF shrinks to LF before lone CRs are turned, or each CR LF would
    // become two line breaks. Only then is every LF widened to CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toUtf8();
}

// RFC 2231 form of a parameter value: UTF-8, percent-encoded.
QByteArray extendedValue(const QString& text)
{
    return "UTF-8''" + text.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

QString attachmentName(const MailAttachment& attachment)
{
    // The name ends up inside a quoted header parameter and as a file name at the receiver, so
    // path separators become underscores and a double quote, which would close the parameter,
    // becomes an apostrophe.
    QString name = attachment.name.isEmpty() ? QFileInfo(attachment.path).fileName() : attachment.name;
    name = oneLine(name);
    name.replace(u'/', u'_').replace(u'\\', u'_').replace(u'"', u'\'');
    return name.trimmed();
}

}  // namespace

bool looksLikeHtml(const QString& body)
{
    // The character after the tag's name must be white space or ">", so "<html lang=" matches and
    // "<html5>" does not.
    static const QRegularExpression tag(QStringLiteral(R"(<html[\s>])"), QRegularExpression::CaseInsensitiveOption);
    return body.contains(tag);
}

QStringList envelopeRecipients(const MailMessage& message)
{
    QStringList out;
    QSet<QString> seen;
    for (const auto* list : {&message.to, &message.cc, &message.bcc}) {
        for (const MailAddress& a : *list) {
            const QString wire = wireAddress(a.address);
            // Lower case serves the comparison only: the spelling met first, in the order to, cc,
            // bcc, is the one returned. An address whose wire form is empty is left out.
            if (!wire.isEmpty() && !seen.contains(wire.toLower())) {
                seen.insert(wire.toLower());
                out << wire;
            }
        }
    }
    return out;
}

QByteArray encodeHeaderText(const QString& text)
{
    const QString line = oneLine(text);
    if (plainAscii(line))
        return line.toLatin1();
    // Encoded words of at most 39 bytes of UTF-8 each (52 characters of
    // base64, 64 with the frame), never splitting a character, joined by
    // folding white space: a line stays under 78 with its header's name.
    QByteArray out;
    QByteArray chunk;
    // Writes the collected bytes as one encoded word. Readers drop the folding white space between
    // two neighbouring encoded words, so the pieces join without a gap.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += kCrLf + ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        qsizetype length = 1;
        // A surrogate pair is converted as one unit, giving 4 bytes of UTF-8, since neither half
        // is a character by itself. The extra step at the end of the loop skips its second half.
        if (line.at(i).isHighSurrogate() && i + 1 < line.size())
            length = 2;
        const QByteArray bytes = line.mid(i, length).toUtf8();
        // Flushes before the limit would be passed: with 38 bytes collected, a 2-byte letter would
        // make 40, so it starts the next word.
        if (chunk.size() + bytes.size() > 39)
            flush();
        chunk += bytes;
        i += length - 1;
    }
    flush();
    return out;
}

ComposedMail composeMail(const MailMessage& message, const QDateTime& now)
{
    ComposedMail result;
    // Blind copies are checked too, although no header shows them. The sender comes last, so when
    // a recipient and the sender are both bad, the recipient is reported.
    for (const QList<MailAddress>* list : {&message.to, &message.cc, &message.bcc, &message.replyTo})
        for (const MailAddress& a : *list)
            if (!isValidAddress(a.address)) {
                result.badAddress = a.address;
                return result;
            }
    if (!isValidAddress(message.from.address)) {
        result.badAddress = message.from.address;
        return result;
    }
    const QString sender = wireAddress(message.from.address);
    const QString domain = sender.mid(sender.lastIndexOf(u'@') + 1);
    result.messageId = QStringLiteral("<%1@%2>").arg(QString::fromLatin1(randomHex(16)),
                                                     domain.isEmpty() ? QStringLiteral("localhost") : domain);

    QByteArray head;
    head += addressHeader("From", {message.from});
    // With blind copies only, an empty group stands in for To, so the header tells nothing about
    // who receives the mail. With Cc alone, no To line is written.
    if (!message.to.isEmpty())
        head += addressHeader("To", message.to);
    else if (message.cc.isEmpty())
        head += "To: undisclosed-recipients:;" + kCrLf;
    if (!message.cc.isEmpty())
        head += addressHeader("Cc", message.cc);
    if (!message.replyTo.isEmpty())
        head += addressHeader("Reply-To", message.replyTo);
    head += "Subject: " + encodeHeaderText(message.subject) + kCrLf;
    head += "Date: " + dateText(now) + kCrLf;
    head += "Message-ID: " + result.messageId.toLatin1() + kCrLf;
    if (message.readReceipt)
        head += addressHeader("Disposition-Notification-To", {MailAddress{QString(), message.from.address}});
    head += "MIME-Version: 1.0" + kCrLf;

    // The head has no blank line at its end. This part brings the content headers and the blank
    // line, so it can either complete the head of a simple message or follow the first boundary of
    // a multipart.
    const QByteArray bodyType = message.html ? "text/html" : "text/plain";
    const QByteArray bodyPart = "Content-Type: " + bodyType + "; charset=UTF-8" + kCrLf
        + "Content-Transfer-Encoding: base64" + kCrLf + kCrLf + base64Lines(textBody(message.body));
    if (message.attachments.isEmpty()) {
        result.bytes = head + bodyPart;
        return result;
    }

    // Body and files are all base64, whose alphabet has neither "-" nor "_", so no line of their
    // data can be taken for a boundary.
    const QByteArray boundary = "=_qel_" + randomHex(12);
    QByteArray out = head + "Content-Type: multipart/mixed; boundary=\"" + boundary + '"' + kCrLf + kCrLf
        + "This is a message in MIME format." + kCrLf;
    out += "--" + boundary + kCrLf + bodyPart;
    static const QMimeDatabase types;
    for (const MailAttachment& attachment : message.attachments) {
        QFile file(attachment.path);
        // Parts already gathered in out are dropped, because result.bytes is assigned only after
        // the closing boundary.
        if (!file.open(QIODevice::ReadOnly)) {
            result.failedFile = attachment.path;
            return result;
        }
        const QString name = attachmentName(attachment);
        // The type follows the extension of the name the receiver sees, not the path or the
        // contents: a file /tmp/a1 shown as report.pdf is sent as application/pdf.
        QByteArray type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
        if (type.isEmpty())
            type = "application/octet-stream";
        // Older readers take the quoted name (encoded words on one line),
        // current ones the RFC 2231 form.
        const QByteArray plainName = encodeHeaderText(name).replace("\r\n ", " ");
        out += "--" + boundary + kCrLf;
        out += "Content-Type: " + type + "; name=\"" + plainName + '"' + kCrLf;
        out += "Content-Transfer-Encoding: base64" + kCrLf;
        out += "Content-Disposition: attachment; filename=\"" + plainName + "\"; filename*=" + extendedValue(name) + kCrLf + kCrLf;
        out += base64Lines(file.readAll());
    }
    out += "--" + boundary + "--" + kCrLf;
    result.bytes = out;
    return result;
}

}  // namespace qel::mail
