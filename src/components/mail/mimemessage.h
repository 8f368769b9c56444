// The message as it goes on the wire: headers in UTF-8 (encoded words where a
// text is not plain ASCII), a text or HTML body and named attachments, lines
// ended by CR LF. Blind copies never appear in the headers: they are only
// envelope recipients.
#pragma once

#include "components/mail/mailaddress.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

namespace qel::mail {

struct MailAttachment {
    QString path;  // the file to attach
    QString name;  // the name the receiver sees; the file's own name when empty
};

struct MailMessage {
    MailAddress from;
    QList<MailAddress> to;
    QList<MailAddress> cc;
    QList<MailAddress> bcc;
    QList<MailAddress> replyTo;
    QString subject;
    QString body;
    bool html = false;          // the body is HTML (see looksLikeHtml)
    bool readReceipt = false;   // Disposition-Notification-To: the sender
    QList<MailAttachment> attachments;
};

// Whether a body is HTML: it holds an "<html>" tag (any case, attributes
// allowed).
bool looksLikeHtml(const QString& body);

// The envelope recipients: to, copies and blind copies, each address once
// (compared without regard to case), in wire form.
QStringList envelopeRecipients(const MailMessage& message);

struct ComposedMail {
    QByteArray bytes;    // the whole message; empty when it could not be made
    QString messageId;   // "<...@domain>"
    QString failedFile;  // an attachment that could not be read
    QString badAddress;  // an address that is none (a line break in it, say), as given
};

// Builds the message with the given time for Date. A Message-ID of random
// bytes at the sender's domain. An attachment that cannot be read leaves the
// bytes empty and names the file; so does an address of the sender, the
// receivers or the reply list that is not one address by the address rule
// (a line break in it would start a header of its own).
ComposedMail composeMail(const MailMessage& message, const QDateTime& now);

// A header text as it is written: plain when it is printable ASCII without
// "=?", else UTF-8 encoded words (base64), folded so that no line passes 78.
QByteArray encodeHeaderText(const QString& text);

}  // namespace qel::mail
