/*
 * Works out whom a mail about a record goes to and who sends it, and collects the problems of a
 * mailing run as text. recipientOf opens the record by its ID and reads it through recipientField
 * and recipientText, which give a blank for a missing field, link or record, so a failed lookup
 * ends as a blank address and not as an error. senderSettings uses the same helpers on the owner
 * company. MailTally keeps counters and texts side by side: addProblem and addDetail fill the
 * texts, problemText and summary format them.
 */
#include "client/output/mailrecipients.h"

#include "client/scripting/explanation.h"
#include "components/dataserver/server/connection.h"
#include "components/mail/mailaddress.h"
#include "shared/uistrings.h"

namespace qel::output {

namespace {

constexpr int kRecipientReadOnly = 1;   // OpenRecords mode: read only

bool isTypeNamed(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A field of the record or of a record it links ("Partner.E_Mail"); Empty
// when the type has no such field or link.
Variant recipientField(const ds::CachePtr& row, const QString& path)
{
    try {
        // The first dot splits the path: "Partner.E_Mail" reads E_Mail of the linked Partner,
        // "Code" has no dot and reads the row itself.
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        const ds::CachePtr source = dot < 0 ? row : scripting::linkedRecord(row, path.left(dot));
        const QString field = dot < 0 ? path : path.mid(dot + 1);
        // The field is looked up before it is read, so callers can ask for fields that only some
        // record types have.
        if (!ds::isOnRow(source) || source->fieldIndex(field) < 0)
            return Variant();
        return source->Field(field);
    } catch (const Error&) {
        return Variant();
    }
}

QString recipientText(const ds::CachePtr& row, const QString& path)
{
    const Variant v = recipientField(row, path);
    return v.isNull() || v.isEmpty() ? QString() : v.toText().trimmed();
}

// The employee of a person (a WRPerson row): the employee's address and
// code, named by first name and surname (the address when both are blank).
// Nobody forbids mailing a person.
MailRecipient personRecipient(const ds::CachePtr& person)
{
    MailRecipient r;
    if (!ds::isOnRow(person))
        return r;
    r.address = recipientText(person, QStringLiteral("EREmployee.E_Mail"));
    r.code = recipientText(person, QStringLiteral("EREmployee.Code"));
    // The joining blank remains when one name is missing, hence the trim: "" and "Smith" give
    // "Smith", two blanks give "".
    r.name = QString(recipientText(person, QStringLiteral("EREmployee.FirstName")) + QLatin1Char(' ') +
                     recipientText(person, QStringLiteral("EREmployee.SurName")))
                 .trimmed();
    if (r.name.isEmpty())
        r.name = r.address;
    return r;
}

}  // namespace

// Persons, personal accounts and companies return from their own branches; any other type is read
// as a document with the links Partner, GRCompContPerson and GRCompany.
MailRecipient recipientOf(const ds::ServerPtr& server, const QString& type, int32_t id, bool toContactPerson)
{
    MailRecipient r;
    if (!server)
        return r;
    ds::CachePtr row;
    try {
        row = ds::cacheOf(Variant(server->OpenRecords(type, QString(), QStringLiteral("ID=") + QString::number(id),
                                                      QString(), kRecipientReadOnly)));
    } catch (const Error&) {
        return r;
    }
    if (!row || row->RecordCount() == 0)
        return r;
    row->MoveFirst();
    if (isTypeNamed(type, "WRPerson"))
        return personRecipient(row);
    if (isTypeNamed(type, "WPPersonalAccount")) {
        // linkedRecord is called directly here, without recipientField's catch, so an Error needs
        // its own handler; r is still empty then.
        try {
            return personRecipient(scripting::linkedRecord(row, QStringLiteral("WRPerson")));
        } catch (const Error&) {
            return r;
        }
    }
    if (isTypeNamed(type, "GRCompany")) {
        r.address = recipientText(row, QStringLiteral("E_Mail"));
        r.name = recipientText(row, QStringLiteral("Name"));
        r.code = recipientText(row, QStringLiteral("Code"));
        r.forbidden = recipientField(row, QStringLiteral("NotMailDocuments")).isTrue();
        return r;
    }
    // Name and code are the partner's even when the address comes from the company further down.
    // Only the contact person branch replaces the name, and the code stays the partner's there
    // too.
    r.name = recipientText(row, QStringLiteral("Partner.Name"));
    r.code = recipientText(row, QStringLiteral("Partner.Code"));
    const QString contact = toContactPerson ? recipientText(row, QStringLiteral("GRCompContPerson.E_Mail")) : QString();
    const QString partner = recipientText(row, QStringLiteral("Partner.E_Mail"));
    if (!contact.isEmpty()) {
        r.address = contact;
        r.name = recipientText(row, QStringLiteral("GRCompContPerson.Code"));
        r.forbidden = recipientField(row, QStringLiteral("GRCompany.NotMailDocuments")).isTrue();
    } else if (!partner.isEmpty()) {
        r.address = partner;
        r.forbidden = recipientField(row, QStringLiteral("Partner.NotMailDocuments")).isTrue();
    } else {
        // The last choice may be blank as well; the result then has a name and code but no
        // address.
        r.address = recipientText(row, QStringLiteral("GRCompany.E_Mail"));
        r.forbidden = recipientField(row, QStringLiteral("GRCompany.NotMailDocuments")).isTrue();
    }
    return r;
}

MailServerSettings senderSettings(const ds::ServerPtr& server, ds::QELConnect& connection, int32_t user)
{
    // Read outside the try, so an Error here reaches the caller; later ones only keep the
    // configured sender.
    MailServerSettings s = readMailServer(connection, user);
    try {
        if (!connection.ReadOption(user, QStringLiteral("Mailing"), QStringLiteral("UseOwnerCompanyMail"), Variant(false))
                 .isTrue())
            return s;
        bool whole = false;
        // Only a positive whole number counts as an owner: "12" gives 12 with whole true, "" and
        // "12a" give 0 with whole false and leave the sender as configured.
        const int32_t owner = connection.ReadOption(user, QStringLiteral("Owner"), QStringLiteral("GRCompany"),
                                                    Variant(QString()))
                                  .toText()
                                  .trimmed()
                                  .toInt(&whole);
        if (!whole || owner <= 0 || !server)
            return s;
        const ds::CachePtr row = ds::cacheOf(Variant(server->OpenRecords(
            QStringLiteral("GRCompany"), QString(), QStringLiteral("ID=") + QString::number(owner), QString(),
            kRecipientReadOnly)));
        if (!row || row->RecordCount() == 0)
            return s;
        row->MoveFirst();
        const QString address = recipientText(row, QStringLiteral("E_Mail"));
        if (address.isEmpty())
            return s;
        // Address and name change together and only once an address is found, so a company name is
        // not paired with the configured address.
        s.fromMail = address;
        s.fromName = recipientText(row, QStringLiteral("Name"));
    } catch (const Error&) {
        reportIgnoredError();   // the configured sender stays
    }
    return s;
}

QString cleanRecipients(const QString& list)
{
    const mail::AddressList parsed = mail::parseAddressList(list);
    if (!parsed.ok() || parsed.addresses.isEmpty())
        return QString();
    QStringList out;
    for (const mail::MailAddress& a : parsed.addresses)
        out << a.address;
    return out.join(QLatin1Char(';'));
}

void MailTally::addProblem(const QString& code, const QString& name, const QString& reason)
{
    // The key ignores case, so "ab1" and "AB1" are one recipient. problemCodes keeps the first
    // spelling and the order found, which the map, sorted by key, would lose.
    const QString key = code.toUpper();
    if (problems.contains(key))
        return;
    problemCodes << code;
    problems.insert(key, QLatin1Char('(') + name + QStringLiteral("): ") + reason);
}

void MailTally::addDetail(const QString& code, const QString& name, const QString& text)
{
    // Unlike the problems, details keep every text of a code; a blank one adds no line.
    if (!text.trimmed().isEmpty())
        details += code + QLatin1Char('(') + name + QStringLiteral("): ") + text.trimmed() + QStringLiteral("\r\n");
}

QString MailTally::problemText() const
{
    QString out;
    for (const QString& code : problemCodes)
        out += code + problems.value(code.toUpper()) + QStringLiteral("\r\n");
    return out;
}

QString MailTally::summary(bool checkRun, bool testMode) const
{
    // A check run goes before test mode. Each arg() fills the lowest numbered place marker left,
    // so the order of the calls must fit the text: selected 10, blank 1, invalid 2, sent 6 and
    // forbidden 1 fill in 10, 3, 6, 1.
    if (checkRun)
        return UIStrings::GetUIString(massmailtext::SummaryCheck)
            .arg(selected)
            .arg(blank + invalid)
            .arg(sent)
            .arg(forbidden);
    if (testMode)
        return UIStrings::GetUIString(massmailtext::SummaryTest).arg(selected).arg(sent).arg(sendErrors);
    return UIStrings::GetUIString(massmailtext::SummarySent)
        .arg(selected)
        .arg(blank + invalid)
        .arg(sent)
        .arg(sendErrors)
        .arg(forbidden);
}

}  // namespace qel::output
