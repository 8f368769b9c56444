/*
 * Works out which form a link or a document record opens, weighing the user's options, the ids and
 * texts already in the link, and the form and shortcut tables. FindDocumentForm and FindLinkForm
 * search by document type or table name and write what they find into the LinkInfo, while
 * ResolveFormLink turns index texts and codes into ids. The public look-ups run inside a quiet
 * Proc, and the first argument of run is the answer when the body fails. The helpers answer null,
 * 0 or nullopt when a server, session or row is absent, and an id of 0 means none throughout.
 */
#include "client/shell/forms/formlookup.h"

#include "client/data/sessions.h"
#include "components/dataserver/server/connection.h"
#include "shared/qelbug.h"
#include "shared/textutil.h"

namespace qel {

namespace {

using layout::CellInfo;
using layout::LinkInfo;

// The look-up queries open in the server's query mode.
constexpr int kQueryMode = 4;

// Reads the flag from the type's entry in the server's object type catalogue. A missing server, an
// empty type name and a type without an entry all read as a flag that is not set.
bool flTypeFlag(const ds::ServerPtr& server, const QString& type, const QString& flag)
{
    if (!server || type.isEmpty())
        return false;
    const ds::ParamsPtr types = server->ObjectTypes();
    const ds::ParamsPtr entry = types ? types->child(type) : nullptr;
    return entry && entry->flag(flag);
}

// Callers test the result for null before they look for rows, because a null server gives no cache
// at all.
ds::CachePtr flQuery(const ds::ServerPtr& server, const QString& sql)
{
    if (!server)
        return nullptr;
    return objectAs<ds::QELObjCache>(Variant(server->OpenRecords(sql, QString(), QString(), QString(), kQueryMode)));
}

// A user's choice of form (0 or empty: none).
int32_t flUserForm(const std::shared_ptr<ds::QELConnect>& c, const QString& category, const QString& key)
{
    if (!c)
        return 0;
    // The default is an empty text and the conversion falls back to 0, so an option that was never
    // stored counts as no choice.
    return c->ReadOption(c->UserID(), category, key, Variant(QString())).toLongOr(0);
}

// The first row of a form (and shortcut) look-up: form id and shortcut id
// (0 when the row has no shortcut).
struct FlFound {
    int32_t formId = 0;
    int32_t shortcutId = 0;
};

// Looks for the best form that meets the condition. The condition is pasted in front of further
// AND terms, so a caller must quote its values and put brackets round an OR of its own. The left
// join keeps forms that have no shortcut.
std::optional<FlFound> flFirstForm(const ds::ServerPtr& server, const QString& where)
{
    // Forms are preferred by the type of their shortcut (forms without one
    // last), then by their own type, then by shortcut.
    const QString sql = QStringLiteral("SELECT TOP 1 F.ID AS FID, S.ID AS SCID, IIF(S.TYPE IS NULL, 99, S.TYPE) AS STYPE"
                                       " FROM QELFORMS F LEFT JOIN QELSHORTCUT S ON F.ID=S.IDQELFORMS WHERE ")
        + where
        + QStringLiteral(" AND (S.QELINDEX IS NULL OR S.QELINDEX LIKE 'QEL*') AND F.QELINDEX LIKE 'QEL*'"
                         " ORDER BY IIF(S.TYPE IS NULL, 99, S.TYPE), F.TYPE, S.ID");
    const ds::CachePtr rows = flQuery(server, sql);
    if (!rows || rows->isEOF())
        return std::nullopt;
    // SCID is null for a form without a shortcut and becomes 0 here, which callers read as "open
    // the form itself".
    return FlFound{rows->Field(QStringLiteral("FID")).toLongOr(0), rows->Field(QStringLiteral("SCID")).toLongOr(0)};
}

// The ID of the system-table row where the column equals the text (0 when none).
int32_t flRowId(const DataGlobalsPtr& session, int table, const QString& column, const QString& value)
{
    const SDObjectPtr t = session ? session->GetTable(table, 0) : nullptr;
    const ds::CachePtr rows = t ? t->Data() : nullptr;
    // Find moves the cache to the matching row, and the ID is then read from that position, so
    // both its result and the end of the data are checked first. The column name goes in unquoted
    // and must be a fixed name; the value is quoted.
    if (!rows || !rows->Find(column + QLatin1Char('=') + text::SQLQuote(value), 0) || rows->isEOF())
        return 0;
    return rows->Field(QStringLiteral("ID")).toLongOr(0);
}

}  // namespace

// The list is built at the first call and shared afterwards. IsDocument compares it without regard
// to case.
const QStringList& UIGlobalForms::documentTypes()
{
    static const QStringList names = {
        QStringLiteral("SDOrder"),      QStringLiteral("SDConsignmD"),  QStringLiteral("SDExpenseD"),
        QStringLiteral("SDInvoice"),    QStringLiteral("PDOrder"),      QStringLiteral("PDReceiptD"),
        QStringLiteral("PDInvoice"),    QStringLiteral("VDVoucher"),    QStringLiteral("VDBank"),
        QStringLiteral("VDCash"),       QStringLiteral("VDBalanceDoc"), QStringLiteral("DDCostInvD"),
        QStringLiteral("DDOrder"),      QStringLiteral("DDMovement"),   QStringLiteral("DDProduction"),
        QStringLiteral("BDBookingO"),   QStringLiteral("WDAccount"),    QStringLiteral("WDHoldBack"),
        QStringLiteral("WDPayOut"),     QStringLiteral("CDReceipts"),   QStringLiteral("CDAmortizing"),
        QStringLiteral("CDConsumption"), QStringLiteral("CDMovement"),  QStringLiteral("CDRebuilding")};
    return names;
}

// The type name counts only when there is no data object; otherwise the object's own type and
// server decide.
bool UIGlobalForms::IsDocument(const SDObjectPtr& dataObject, const QString& typeName)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.IsDocument"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (dataObject)
            return flTypeFlag(dataObject->Server(), dataObject->OType(), QStringLiteral("isDocument"));
        return documentTypes().contains(typeName, Qt::CaseInsensitive);
    });
}

// Without a data object some server still has to be asked for the flag, so with no session open
// the answer is false.
bool UIGlobalForms::IsRegister(const SDObjectPtr& dataObject, const QString& typeName)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.IsRegister"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (dataObject)
            return flTypeFlag(dataObject->Server(), dataObject->OType(), QStringLiteral("isRegister"));
        const DataGlobalsPtr first = Sessions::first();
        return first && flTypeFlag(first->Server(), typeName, QStringLiteral("isRegister"));
    });
}

// Takes the document type from the current record, then tries the user's option for that type,
// then the system forms. The link is optional, and without one a simpler query does, since no
// shortcut has to be reported.
std::optional<int32_t> UIGlobalForms::FindDocumentForm(const SDObjectPtr& dataObject, LinkInfo* link)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.FindDocumentForm"));
    p.setErrorAction(action::Quiet);
    return p.run(std::optional<int32_t>(), [&]() -> std::optional<int32_t> {
        const ds::CachePtr rows = dataObject ? dataObject->Data() : nullptr;
        // The type is read from the current record, so the cache must stand on a row.
        if (!rows || rows->isBOF() || rows->isEOF())
            return std::nullopt;
        // GDocument is let through by name, whatever its flag says; the concrete type then comes
        // from the record.
        if (!IsDocument(dataObject) && dataObject->OType().compare(QLatin1String("GDocument"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        // DocName has precedence, and RefType is read only when DocName is empty.
        QString docType = rows->Field(QStringLiteral("DocName")).toText();
        if (docType.isEmpty())
            docType = rows->Field(QStringLiteral("RefType")).toText();

        // A choice other than 0 ends the search before any query runs.
        if (const int32_t chosen = flUserForm(rows->Connection(), QStringLiteral("DocumentForms"), docType))
            return chosen;

        const ds::ServerPtr server = dataObject->Server();
        // Both queries below share this condition, so the same form types count with and without a
        // link.
        const QString ofType = QStringLiteral("F.QELID=") + text::SQLQuote(docType) + QStringLiteral(" AND F.TYPE IN (2,3,4)");
        if (!link) {
            const ds::CachePtr found =
                flQuery(server, QStringLiteral("SELECT TOP 1 F.ID AS FID FROM QELFORMS F WHERE ") + ofType
                                    + QStringLiteral(" AND F.QELINDEX LIKE 'QEL*' ORDER BY F.TYPE"));
            const int32_t id = found && !found->isEOF() ? found->Field(QStringLiteral("FID")).toLongOr(0) : 0;
            // A row whose id is 0 or unreadable counts as no form.
            return id != 0 ? std::optional<int32_t>(id) : std::nullopt;
        }
        // Forms without a shortcut count too (as shortcut type 99); shortcuts
        // of type 1 (lists) do not.
        const std::optional<FlFound> found =
            flFirstForm(server, ofType + QStringLiteral(" AND (S.TYPE IS NULL OR S.TYPE<>1)"));
        if (!found)
            return std::nullopt;
        // A shortcut found is stored together with its form; a row without a shortcut must at
        // least name a form.
        if (found->shortcutId != 0) {
            link->setSlot(LinkInfo::ShortcutID, Variant(int(found->shortcutId)));
            link->setFormId(found->formId);
        } else {
            if (found->formId == 0)
                return std::nullopt;
            link->setFormId(found->formId);
        }
        return found->formId;
    });
}

// Settles the link in steps: first the table behind the cell, then whether the designer's link or
// the user's register form decides, and last a system form or shortcut for the table. A result of
// true can also mean that the link was left as it was.
bool UIGlobalForms::FindLinkForm(CellInfo& cell, const SDObjectPtr& dataObject, bool useRegisterForms)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.FindLinkForm"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const ds::CachePtr rows = dataObject ? dataObject->Data() : nullptr;
        const std::shared_ptr<LinkInfo> link = cell.linkInfo();
        const QString key = cell.baseKey();
        QString table = cell.text(CellInfo::ListShowTable);
        // A key with a dot reaches a field through another table, so the cache is asked which
        // table that is. Without rows the name stays empty, and the final look-up is then skipped.
        if (table.isEmpty() && key.contains(QLatin1Char('.')) && rows) {
            ds::ParamsPtr params = ds::IQELParamsImpl::create();
            params->setItem(QStringLiteral("Field"), key);
            table = rows->CallMethod(ds::cachemethod::LinkedTableName, params, Variant()).toText();
        }
        const QString linkIndex = cell.linkQELIndex();
        // Any one of form id, index text or form code makes the link the designer's own.
        const bool explicitLink =
            cell.idLinkForm() != 0 || !linkIndex.isEmpty() || !link->text(LinkInfo::FormDXCode).isEmpty();

        // The user's register form for the linked table: true when there is one.
        auto userChoice = [&]() -> bool {
            const std::shared_ptr<ds::QELConnect> c = rows ? rows->Connection() : nullptr;
            const int32_t chosen = flUserForm(c, QStringLiteral("RegisterForms"), table);
            // Past this test the connection is known to exist, because flUserForm answers 0 for a
            // null one. The read below relies on that.
            if (chosen == 0)
                return false;
            // The setting is stored beside the form choice under the table's name plus a suffix:
            // for a table T the option is "T.ShowAsDocument". It is applied before the comparison
            // below, so it also holds when the link keeps its own form.
            link->setSlot(LinkInfo::ShowAsDocument,
                          c->ReadOption(c->UserID(), QStringLiteral("RegisterForms"),
                                        table + QStringLiteral(".ShowAsDocument"), Variant(false))
                              .isTrue());
            const QString index = link->text(LinkInfo::FormIndex);
            if (!index.isEmpty()) {
                const ds::CachePtr f = flQuery(dataObject->Server(), QStringLiteral("SELECT ID FROM QELFORMS WHERE QELINDEX=")
                                                                         + text::SQLQuote(index));
                if (f && !f->isEOF() && f->Field(QStringLiteral("ID")).toLongOr(0) == chosen)
                    return true;   // the link's own form is the user's choice
            }
            // ResolveFormLink accepts a link with this id at once and looks no further.
            link->setSlot(LinkInfo::RegisterFormID, Variant(int(chosen)));
            link->setFormId(chosen);
            return true;
        };

        if (useRegisterForms) {
            if (explicitLink) {
                // A link by id or code alone has no index and stays as it is, as does any link to
                // a table that is not a register.
                if (linkIndex.isEmpty() || !IsRegister(nullptr, table))
                    return true;   // the designer's link stands
                if (linkIndex.startsWith(QLatin1String("QEL"), Qt::CaseInsensitive)) {
                    // A system form: the user's register form replaces it, if he chose one.
                    userChoice();
                    // The answer is true with or without a user's choice, since the designer's
                    // link is still there to open.
                    return true;
                }
                // A designer's link to a form of the database's own: the table decides.
            } else if (IsRegister(nullptr, table) && userChoice()) {
                // When the user chose nothing, the search goes on to the system forms below.
                return true;
            }
        } else if (explicitLink) {
            return true;
        }

        if (table.isEmpty())
            return false;
        // Unlike FindDocumentForm, this sets no condition on the shortcut's type, so shortcuts of
        // type 1 count here.
        const std::optional<FlFound> found =
            flFirstForm(dataObject ? dataObject->Server() : nullptr,
                        QStringLiteral("F.QELID=") + text::SQLQuote(table) + QStringLiteral(" AND F.TYPE IN (1,3)"));
        if (!found)
            return false;
        // The shortcut id is enough by itself: ResolveFormLink takes a link with a shortcut as
        // resolved.
        if (found->shortcutId != 0) {
            link->setSlot(LinkInfo::ShortcutID, Variant(int(found->shortcutId)));
            return true;
        }
        if (found->formId == 0)
            return false;
        link->setFormId(found->formId);
        return true;
    });
}

// Tries the sources in falling rank: register form, shortcut, form. Ids already present are kept,
// so a second call on a resolved link changes nothing.
bool UIGlobalForms::ResolveFormLink(LinkInfo& link, int16_t serverID)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.ResolveFormLink"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (link.number(LinkInfo::RegisterFormID) != 0)
            return true;
        const DataGlobalsPtr session = Sessions::item(serverID);
        const QString shortcutIndex = link.text(LinkInfo::ShortcutIndex);
        // The text is looked up only while no id is set. If no row matches, the ids stay untouched
        // and the form's index and code get their turn.
        if (!shortcutIndex.isEmpty() && link.number(LinkInfo::ShortcutID) == 0) {
            const SDObjectPtr t = session ? session->GetTable(systable::Shortcuts, 0) : nullptr;
            const ds::CachePtr rows = t ? t->Data() : nullptr;
            if (rows && rows->Find(QStringLiteral("QELINDEX=") + text::SQLQuote(shortcutIndex), 0) && !rows->isEOF()) {
                // The shortcut row also names its form, so both ids come from the same row.
                link.setSlot(LinkInfo::ShortcutID, Variant(int(rows->Field(QStringLiteral("ID")).toLongOr(0))));
                link.setFormId(rows->Field(QStringLiteral("IDQELForms")).toLongOr(0));
            }
        }
        if (link.number(LinkInfo::ShortcutID) != 0)
            return true;
        if (link.number(LinkInfo::FormID) == 0) {
            const QString index = link.text(LinkInfo::FormIndex);
            if (!index.isEmpty())
                link.setFormId(flRowId(session, systable::Forms, QStringLiteral("QELINDEX"), index));
            const QString code = link.text(LinkInfo::FormDXCode);
            // The code is a second try: an index that matches no row leaves the form id at 0, and
            // only then is the code looked up.
            if (link.number(LinkInfo::FormID) == 0 && !code.isEmpty())
                link.setFormId(flRowId(session, systable::Forms, QStringLiteral("DXCODE"), code));
        }
        return link.number(LinkInfo::FormID) != 0;
    });
}

}  // namespace qel
