// The message on the wire: encoded header texts, line ends, what never goes
// into the headers (blind copies, line breaks from a text), HTML bodies.
#include "components/mail/mimemessage.h"
#include "support/qstring_print.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace qel::mail;

namespace {

// The encoded words of a header text decoded one by one: each must be whole
// UTF-8 on its own.
QString decodeWords(const QByteArray& encoded, bool* eachWhole)
{
    *eachWhole = true;
    QString out;
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"));
    auto it = word.globalMatch(QString::fromLatin1(encoded));
    while (it.hasNext()) {
        const QByteArray bytes = QByteArray::fromBase64(it.next().captured(1).toLatin1());
        const QString text = QString::fromUtf8(bytes);
        *eachWhole = *eachWhole && text.toUtf8() == bytes && !text.contains(QChar::ReplacementCharacter);
        out += text;
    }
    return out;
}

TEST(MimeMessage, HeaderTexts)
{
    EXPECT_EQ(encodeHeaderText(QStringLiteral("Invoice 17")), QByteArray("Invoice 17"));
    // "=?" in a plain text would be read as an encoded word.
    EXPECT_TRUE(encodeHeaderText(QStringLiteral("a =?x?= b")).startsWith("=?UTF-8?B?"));

    const QString long_ = QStringLiteral("Arve nr 17: õunad, pirnid ja šokolaad – Līga Bērziņa ķirbji ");
    const QString text = long_ + long_ + long_;
    const QByteArray encoded = encodeHeaderText(text);
    bool whole = false;
    EXPECT_EQ(decodeWords(encoded, &whole), text);
    EXPECT_TRUE(whole) << "an encoded word splits a character";
    for (const QByteArray& line : encoded.split('\n'))
        EXPECT_LE(line.size() + int(sizeof("Subject: ")), 79) << line.constData();

    // Line breaks never start a header of their own.
    const QByteArray broken = encodeHeaderText(QStringLiteral("Hi\r\nBcc: x@y.ee"));
    EXPECT_FALSE(broken.contains('\r'));
    EXPECT_FALSE(broken.contains('\n'));
}

struct HtmlCase {
    const char* body;
    bool html;
};

class HtmlBody : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlBody, IsToldByItsTag)
{
    EXPECT_EQ(looksLikeHtml(QString::fromUtf8(GetParam().body)), GetParam().html) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(Bodies, HtmlBody,
                         testing::Values(HtmlCase{"<html><body>x</body></html>", true},
                                         HtmlCase{"<HTML>x", true}, HtmlCase{"text <Html lang=\"et\">", true},
                                         HtmlCase{"plain text", false}, HtmlCase{"<htmlish>", false},
                                         HtmlCase{"about html and <b>", false}));

MailMessage sample()
{
    MailMessage m;
    m.from = MailAddress{QStringLiteral("Müük"), QStringLiteral("sales@firma.ee")};
    m.to = {MailAddress{QStringLiteral("Jaan"), QStringLiteral("jaan@tamm.ee")}};
    m.cc = {MailAddress{QString(), QStringLiteral("copy@firma.ee")}};
    m.bcc = {MailAddress{QStringLiteral("Hidden"), QStringLiteral("hidden@firma.ee")},
             MailAddress{QString(), QStringLiteral("JAAN@tamm.ee")}};
    m.subject = QStringLiteral("Arve");
    m.body = QStringLiteral("Tere\nline two\r\n.dot line");
    return m;
}

TEST(MimeMessage, HeadersAndEnvelope)
{
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 5, 7), QTimeZone(2 * 3600));
    const ComposedMail mail = composeMail(sample(), now);
    ASSERT_FALSE(mail.bytes.isEmpty());
    const qsizetype end = mail.bytes.indexOf("\r\n\r\n");
    ASSERT_GT(end, 0);
    const QByteArray head = mail.bytes.left(end + 2);
    EXPECT_TRUE(head.contains("\r\nDate: Tue, 15 Dec 2026 09:05:07 +0200\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nCc: copy@firma.ee\r\n"));
    EXPECT_TRUE(head.contains("\r\nTo: Jaan <jaan@tamm.ee>\r\n"));
    EXPECT_FALSE(head.contains("\r\nDisposition-Notification-To:"));
    EXPECT_TRUE(mail.messageId.endsWith(QStringLiteral("@firma.ee>"))) << mail.messageId.toStdString();
    // Blind copies are only in the envelope, and an address that is already
    // a recipient is not asked twice.
    // (The Message-ID is random hex, so "bcc" may be in it: the header is
    // looked for by its name at a line's start.)
    static const QRegularExpression bccHeader(QStringLiteral("^bcc\\s*:"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::MultilineOption);
    EXPECT_FALSE(bccHeader.match(QString::fromLatin1(mail.bytes)).hasMatch()) << mail.bytes.constData();
    EXPECT_FALSE(mail.bytes.contains("hidden@"));
    EXPECT_FALSE(mail.bytes.contains("Hidden"));
    EXPECT_EQ(envelopeRecipients(sample()),
              QStringList({QStringLiteral("jaan@tamm.ee"), QStringLiteral("copy@firma.ee"),
                           QStringLiteral("hidden@firma.ee")}));
    // Every line ends with CR LF.
    EXPECT_EQ(mail.bytes.count('\n'), mail.bytes.count("\r\n"));

    MailMessage receipt = sample();
    receipt.readReceipt = true;
    receipt.replyTo = {MailAddress{QString(), QStringLiteral("answers@firma.ee")}};
    const QByteArray withReceipt = composeMail(receipt, now).bytes;
    EXPECT_TRUE(withReceipt.contains("\r\nDisposition-Notification-To: sales@firma.ee\r\n"));
    EXPECT_TRUE(withReceipt.contains("\r\nReply-To: answers@firma.ee\r\n"));
    // A new Message-ID each time.
    EXPECT_NE(composeMail(sample(), now).messageId, mail.messageId);
}

TEST(MimeMessage, AnAttachmentThatCannotBeReadStopsTheMessage)
{
    QTemporaryDir dir;
    MailMessage m = sample();
    m.attachments = {MailAttachment{dir.filePath(QStringLiteral("missing.pdf")), QStringLiteral("Arve.pdf")}};
    const ComposedMail mail = composeMail(m, QDateTime::currentDateTime());
    EXPECT_TRUE(mail.bytes.isEmpty());
    EXPECT_EQ(mail.failedFile, dir.filePath(QStringLiteral("missing.pdf")));
}

TEST(MimeMessage, AnAddressWithALineBreakIsRefused)
{
    // An address given past the address rule (a caller's own list) never
    // reaches the headers: its line break would start a header of its own.
    const QString bad = QStringLiteral("jaan@tamm.ee\r\nBcc: all@else.ee");
    struct Case {
        const char* where;
        std::function<void(MailMessage&)> set;
    };
    const Case cases[] = {
        {"to", [&](MailMessage& m) { m.to = {MailAddress{QString(), bad}}; }},
        {"cc", [&](MailMessage& m) { m.cc << MailAddress{QString(), bad}; }},
        {"bcc", [&](MailMessage& m) { m.bcc << MailAddress{QString(), QStringLiteral("x@y.ee\n")}; }},
        {"reply-to", [&](MailMessage& m) { m.replyTo = {MailAddress{QString(), bad}}; }},
        {"from", [&](MailMessage& m) { m.from.address = QStringLiteral("sales@firma.ee\rX: y"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MailMessage m = sample();
        c.set(m);
        const ComposedMail mail = composeMail(m, QDateTime::currentDateTime());
        EXPECT_TRUE(mail.bytes.isEmpty());
        EXPECT_FALSE(mail.badAddress.isEmpty());
    }
}

}  // namespace
