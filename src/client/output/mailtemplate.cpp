/*
 * Keeps the texts of a mass mailing in one option row per user, type and report, as a single
 * string divided by header lines. Both reading and storing find the row through templateRow, so
 * they look under the same category. Reading answers nothing when the row is missing or an Error
 * is thrown, which lets the caller fall back to its defaults, whereas storing lets errors through.
 */
#include "client/output/mailtemplate.h"

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "shared/textutil.h"

#include <QtCore/QRegularExpression>

namespace qel::output {

namespace {

constexpr int kTemplateReadWrite = 4;   // OpenRecords mode: read and write
const QString kTemplateName = QStringLiteral("Description");
const QString kSubjectHeader = QStringLiteral("[QELMailSubject]");
const QString kAttachmentHeader = QStringLiteral("[QELMailAttachment]");
const QString kMessageHeader = QStringLiteral("[QELMailMessage]");

// For the type "Invoice" and report 12 the category is "Mailing.Invoice.12". A missing server or
// connection gives null, which both callers check before they touch a row.
ds::CachePtr templateRow(const ds::ServerPtr& server, const QString& type, int32_t reportId)
{
    const auto connection = server ? server->Connection() : nullptr;
    if (!connection)
        return nullptr;
    const QString category = QStringLiteral("Mailing.") + type + QLatin1Char('.') + QString::number(reportId);
    return ds::cacheOf(Variant(server->OpenRecords(
        QStringLiteral("QELMOption"), QString(),
        QStringLiteral("Category=") + text::SQLQuote(category) + QStringLiteral(" AND IDQELUser=") +
            QString::number(connection->UserID()),
        QString(), kTemplateReadWrite)));
}

}  // namespace

MailTemplate parseMailTemplate(const QString& text)
{
    // For example, "[QELMailSubject]", "Hello", "[QELMailMessage]", "A", "B" on five lines give
    // the subject "Hello", an empty attachment and the message "A" and "B" joined by CR LF. A
    // section whose header appears twice collects the lines of both.
    MailTemplate t;
    QStringList lines[3];
    int current = -1;
    // CR LF stands first in the pattern so that it counts as one break; taken as two, it would add
    // a blank line after each line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString& line : text.split(lineBreak)) {
        const QString header = line.trimmed();
        if (header.compare(kSubjectHeader, Qt::CaseInsensitive) == 0)
            current = 0;
        else if (header.compare(kAttachmentHeader, Qt::CaseInsensitive) == 0)
            current = 1;
        else if (header.compare(kMessageHeader, Qt::CaseInsensitive) == 0)
            current = 2;
        else if (current >= 0)
            lines[current] << line;
    }
    t.subject = lines[0].join(QStringLiteral("\r\n"));
    t.attachment = lines[1].join(QStringLiteral("\r\n"));
    t.message = lines[2].join(QStringLiteral("\r\n"));
    return t;
}

QString mailTemplateText(const MailTemplate& t)
{
    const QString crlf = QStringLiteral("\r\n");
    return kSubjectHeader + crlf + t.subject + crlf + kAttachmentHeader + crlf + t.attachment + crlf + kMessageHeader +
           crlf + t.message;
}

std::optional<MailTemplate> readMailTemplate(const ds::ServerPtr& server, const QString& type, int32_t reportId)
{
    try {
        const ds::CachePtr rows = templateRow(server, type, reportId);
        if (!rows || rows->RecordCount() == 0)
            return std::nullopt;
        rows->MoveFirst();
        // The query does not ask for the name, so a first row under another name is treated as no
        // template.
        if (rows->Field(QStringLiteral("Name")).toText().compare(kTemplateName, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return parseMailTemplate(rows->Field(QStringLiteral("OptValue")).toText());
    } catch (const Error&) {
        return std::nullopt;
    }
}

void storeMailTemplate(const ds::ServerPtr& server, const QString& type, int32_t reportId, const MailTemplate& t)
{
    const ds::CachePtr rows = templateRow(server, type, reportId);
    if (!rows)
        return;
    // A new row needs the category and user that templateRow filters by and the name that
    // readMailTemplate checks, or the texts would not be found again. The connection exists here,
    // since templateRow gives no rows without one.
    if (rows->RecordCount() == 0) {
        rows->AddNew();
        rows->setField(QStringLiteral("Category"),
                       Variant(QStringLiteral("Mailing.") + type + QLatin1Char('.') + QString::number(reportId)));
        rows->setField(QStringLiteral("Name"), Variant(kTemplateName));
        rows->setField(QStringLiteral("IDQELUser"), Variant(int32_t(server->Connection()->UserID())));
    } else {
        rows->MoveFirst();
    }
    rows->setField(QStringLiteral("OptValue"), Variant(mailTemplateText(t)));
    rows->Update();
}

}  // namespace qel::output
