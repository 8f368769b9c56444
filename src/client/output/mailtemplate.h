// The texts a user last gave a mass mailing of a type's report, kept per user
// in the option table (category "Mailing.<type>.<report ID>", name
// "Description") as sections: "[QELMailSubject]", "[QELMailAttachment]",
// "[QELMailMessage]", each followed by its lines (CR LF between lines).
#pragma once

#include "components/dataserver/server/server.h"

#include <QtCore/QString>

#include <optional>

namespace qel::output {

struct MailTemplate {
    QString subject;
    QString attachment;
    QString message;

    bool operator==(const MailTemplate&) const = default;
};

// Lines before the first section header belong to none and are dropped.
MailTemplate parseMailTemplate(const QString& text);
QString mailTemplateText(const MailTemplate& t);

// The user's stored texts, or nothing when there are none or they cannot be read.
std::optional<MailTemplate> readMailTemplate(const ds::ServerPtr& server, const QString& type, int32_t reportId);
// Writes them (a new row when there is none); a failure is thrown.
void storeMailTemplate(const ds::ServerPtr& server, const QString& type, int32_t reportId, const MailTemplate& t);

}  // namespace qel::output
