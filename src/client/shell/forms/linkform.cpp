#include "client/shell/forms/linkform.h"

#include "client/data/dataglobals.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/shell/forms/formlookup.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/linkinfo.h"
#include "shared/msgbox.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

namespace qel {

namespace {

using layout::LinkInfo;

constexpr int kMissingLinkForm = 615;   // "The link form is missing."
const QString kForms = QStringLiteral("QELForms");
const QString kAllDocuments = QStringLiteral("GDocument");

ds::CachePtr firstRow(QELDataGlobals& session, const QString& type, const QString& filter)
{
    const ds::CachePtr rows = session.GetIQELObject(type, QString(), filter);
    if (!rows || rows->RecordCount() < 1)
        return nullptr;
    rows->MoveFirst();
    return rows;
}

ds::CachePtr rowById(QELDataGlobals& session, const QString& type, int32_t id)
{
    return id > 0 ? firstRow(session, type, QStringLiteral("ID=") + QString::number(id)) : nullptr;
}

int32_t number(const ds::CachePtr& row, const char* field)
{
    return row->Field(QLatin1String(field)).toLongOr(0);
}

// The forms row (and the shortcut) a resolved link names.
struct Chosen {
    ds::CachePtr form;
    int32_t shortcutId = 0;
    int32_t shortcutKind = 0;
};

Chosen fromLink(QELDataGlobals& session, LinkInfo& link, bool documentForm)
{
    Chosen c;
    const int32_t shortcutId = link.number(LinkInfo::ShortcutID);
    if (!documentForm && shortcutId != 0) {
        if (const ds::CachePtr shortcut = rowById(session, QStringLiteral("QELShortcut"), shortcutId)) {
            c.shortcutId = shortcutId;
            c.shortcutKind = number(shortcut, "Type");
            c.form = rowById(session, kForms, number(shortcut, "IDQELForms"));
        }
    }
    if (!c.shortcutId && link.formId() != 0)
        c.form = rowById(session, kForms, link.formId());
    return c;
}

QString joined(const QString& filter, const QString& linkFilter)
{
    if (filter.isEmpty())
        return linkFilter;
    if (linkFilter.isEmpty())
        return filter;
    return QLatin1Char('(') + filter + QStringLiteral(") and (") + linkFilter + QLatin1Char(')');
}

int32_t message(const FormOpener::Host& host, const QString& prompt, int32_t style)
{
    return host.msgBox ? host.msgBox(prompt, style) : QELMsgBox(prompt, style);
}

}  // namespace

std::optional<FormRequest> resolveLinkForm(LinkFormRequest& link, const FormOpener::Host& host)
{
    const int16_t serverId = link.serverID > 0 ? link.serverID : int16_t(1);
    const DataGlobalsPtr session = Sessions::item(serverId);
    if (!session)
        return std::nullopt;
    // The caller's link stays as it is but for its pending form, taken here once.
    const auto callers = std::dynamic_pointer_cast<LinkInfo>(link.linkInfo);
    const auto clone = callers ? std::dynamic_pointer_cast<LinkInfo>(callers->clone()) : nullptr;
    if (callers && clone && callers->number(LinkInfo::PendingFormID) != 0) {
        clone->setFormId(callers->number(LinkInfo::PendingFormID));
        callers->setSlot(LinkInfo::PendingFormID, Variant(0));
        link.formIdChanged = true;
    }
    int32_t kind = link.kind;
    QString formId = link.formId.trimmed();
    Chosen chosen;
    bool redirected = false;
    for (;;) {
        if (clone && UIGlobalForms::ResolveFormLink(*clone, serverId)) {
            chosen = fromLink(*session, *clone, link.asDocument);
            if (redirected && chosen.form)
                kind = number(chosen.form, "Type");
            if (kind == 0)
                kind = clone->number(LinkInfo::LinkType);
        }
        if (!chosen.form) {
            bool numeric = false;
            const int32_t id = formId.toInt(&numeric);
            chosen.form = numeric ? rowById(*session, kForms, id)
                                  : firstRow(*session, kForms, QStringLiteral("QELIndex=") + text::SQLQuote(formId));
        }
        if (!chosen.form) {
            message(host, UIStrings::GetUIString(kMissingLinkForm), msgstyle::Exclamation);
            return std::nullopt;
        }
        // A list of all documents opened for one record: its own document form.
        const bool allDocuments =
            chosen.form->Field(QStringLiteral("QelID")).toText().compare(kAllDocuments, Qt::CaseInsensitive) == 0;
        if (redirected || link.dataId == 0 || !link.asDocument || number(chosen.form, "Type") != doc::formkind::List
            || !allDocuments)
            break;
        redirected = true;
        const SDObjectPtr record =
            session->GetObject(kAllDocuments, QStringLiteral("ID=") + QString::number(link.dataId), QString());
        const std::optional<int32_t> documentForm = UIGlobalForms::FindDocumentForm(record, clone.get());
        if (!documentForm)
            break;
        link.formIdChanged = true;
        formId = QString::number(*documentForm);
        if (clone)
            clone->setFormId(*documentForm);
        chosen = Chosen();
        kind = 0;
    }

    FormRequest request;
    request.formId = number(chosen.form, "ID");
    request.objectType = chosen.form->Field(QStringLiteral("QelID")).toText();
    request.name = chosen.form->Field(QStringLiteral("Name")).toText();
    request.serverId = serverId;
    request.shortcutId = chosen.shortcutId;
    request.locked = link.locked;
    request.order = link.order;
    request.filter = joined(link.filter, clone ? clone->text(LinkInfo::LinkFilter) : QString());
    const int32_t formType = number(chosen.form, "Type");
    if (chosen.shortcutId != 0 && chosen.shortcutKind != 0)
        request.how = chosen.shortcutKind;
    else
        request.how = kind > 0 ? linkWindowKind(formType, kind) : formType;
    if (!mayReadForm(request, host))
        return std::nullopt;
    return request;
}

}  // namespace qel
