#include "client/windows/commands/partner.h"

#include "client/document/docconst.h"
#include "client/document/dochooks.h"
#include "client/document/formcache.h"
#include "client/windows/commands/handlers.h"
#include "client/windows/commands/info_views.h"
#include "components/dataserver/server/connection.h"
#include "shared/optiondefaults.h"

namespace qel::wincmd {

namespace {

bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

int32_t fieldId(const SDObjectPtr& record, const char* name)
{
    try {
        const Variant v = record->Field(QLatin1String(name));
        if (v.isEmpty() || v.isNull() || !v.isNumeric())
            return 0;
        return v.toLongOr(0);
    } catch (...) {
        // A field the record does not have counts as no partner.
        reportIgnoredError();
        return 0;
    }
}

QString typeOfRecord(const SDObjectPtr& record)
{
    const ds::CachePtr cache = record ? record->Data() : nullptr;
    return cache ? cache->TypeName() : QString();
}

// An option of the logged-on user on the window's database; unset: the
// fallback, or without one the option's default (optiondefaults.h).
QString option(QELDocObject& doc, const QString& section, const char* key, const QString& fallback = QString())
{
    const QString unset = fallback.isEmpty() ? options::defaultOf(section, QLatin1String(key)) : fallback;
    const DataGlobalsPtr session = doc.GData();
    const auto connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return unset;
    return connection->ReadOption(session->UserID(), section, QLatin1String(key), Variant(unset)).toText().trimmed();
}

bool noForm(const QString& form)
{
    return form.isEmpty() || form == QLatin1String("0");
}

bool showPartner(CommandWindow& w, QString form, bool debt)
{
    const DocObjectPtr sheetDoc = sheetDocOf(w);
    const DocObjectPtr windowDoc = w.doc();
    if (!sheetDoc || !windowDoc)
        return true;
    const SDObjectPtr record = sheetDoc->DataOB();
    const QString type = typeOfRecord(windowDoc->DataOB());
    int32_t kind = doc::formkind::Information | doc::formkind::Document;
    QString key = QStringLiteral("ID");
    if (form.isEmpty()) {
        if (debt) {
            form = option(*windowDoc, QStringLiteral("GRCompany"), "CompanyDebtForm");
            kind = doc::formkind::List;
            // A document nobody finished has no state at all: it is open too
            // (a plain DocState<>'F' would leave every such document out).
            key = QStringLiteral("(DocState IS NULL OR DocState<>'F') AND IDPartner");
        } else {
            form = option(*windowDoc, type, "CompanyInfoForm", QString());
            if (form.isEmpty())
                form = option(*windowDoc, QStringLiteral("GRCompany"), "CompanyInfoForm");
        }
    }
    // No form named, or none of that name in the database: the balance
    // window, for a document or a company.
    bool numeric = false;
    form.toInt(&numeric);
    if (noForm(form) || (!debt && !numeric && !formExists(windowDoc->GData(), windowDoc->serverID(), form))) {
        const ds::CachePtr cache = record ? record->Data() : nullptr;
        const QString recordType = cache ? cache->TypeName() : QString();
        if (partnerBalanceDialog() && cache &&
            (sheetDoc->isDocFunc || same(recordType, "GRCompany") || same(recordType, "GDocument") ||
             cache->fieldIndex(QStringLiteral("Partner")) >= 0))
            partnerBalanceDialog()(w, cache);
        return true;
    }
    const int32_t partner = record ? partnerIdOf(record) : 0;
    const QString filter = partner == 0 ? QString() : key + QLatin1Char('=') + QString::number(partner);
    if (const FormCachePtr forms = w.linkForms())
        forms->ShowLinkForm(form, kind, partner, QString(), filter, QString(), nullptr, QString(), nullptr, QString(),
                            false, nullptr);
    return true;
}

// "ShowGRCompanyInfo": the information form when the type's check script agrees.
bool showPartnerChecked(CommandWindow& w)
{
    const DocObjectPtr doc = w.doc();
    if (!doc)
        return true;
    const QString type = typeOfRecord(doc->DataOB());
    const QString check = option(*doc, type, "CompanyCheck", QStringLiteral("0"));
    const QString form = option(*doc, type, "CompanyInfoForm", QString());
    if (noForm(check))
        return true;
    const SDObjectPtr record = doc->DataOB();
    const int32_t partner = record ? fieldId(record, "IDPartner") : 0;
    if (partner == 0)
        return true;
    Variant date;
    try {
        date = record->Field(QStringLiteral("DocDate"));
    } catch (...) {
        reportIgnoredError();
    }
    Args args{Variant::fromLong(partner), date};
    if (!docRunQELScript(*doc, Variant(check), args).isTrue())
        return true;
    return showPartner(w, form, false);
}

}  // namespace

int32_t partnerIdOf(const SDObjectPtr& record)
{
    if (!record)
        return 0;
    if (same(typeOfRecord(record), "GRCompany")) {
        const int32_t settlement = fieldId(record, "IDSettlCompany");
        return settlement != 0 ? settlement : fieldId(record, "ID");
    }
    const int32_t partner = fieldId(record, "IDPartner");
    return partner != 0 ? partner : fieldId(record, "IDGRCompany");
}

PartnerBalanceDialog& partnerBalanceDialog()
{
    static PartnerBalanceDialog dialog;
    return dialog;
}

bool runPartner(CommandWindow& w, Command command)
{
    Proc p(w.bug(), handlerSource(w, command));
    p.setErrorAction(action::Quiet);
    return p.run(true, [&] {
        if (command == Command::ShowGRCompanyInfo)
            return showPartnerChecked(w);
        return showPartner(w, QString(), command == Command::DocShowPDebt);
    });
}

}  // namespace qel::wincmd
