// The information views of the data windows (see info_views.h), the company
// look-up and the tool-tip switch.
#include "client/windows/commands/info_views.h"

#include "client/data/datamap.h"
#include "client/document/formcache.h"
#include "client/shell/forms/formlookup.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/handlers.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "shared/textutil.h"

namespace qel::wincmd {

// ---------------------------------------------------------------- the helpers

QString viewFormName(const DataGlobalsPtr& session, const ViewForm& form)
{
    const QString fallback = QLatin1String(form.defaultForm);
    const auto connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return fallback;
    const QString name = connection
                             ->ReadOption(session->UserID(), QLatin1String(form.section), QLatin1String(form.key),
                                          Variant(fallback))
                             .toText()
                             .trimmed();
    return name.isEmpty() ? fallback : name;
}

bool formExists(const DataGlobalsPtr& session, int16_t serverId, const QString& formIndex)
{
    if (!session || formIndex.isEmpty())
        return false;
    const SDObjectPtr forms = QELDataMap::instance().Create(QStringLiteral("QELForms"), serverId);
    if (!forms)
        return false;
    forms->Load(QString(), QStringLiteral("QELIndex=") + qel::text::SQLQuote(formIndex), true, QStringLiteral("ID"));
    const ds::CachePtr rows = forms->Data();
    return rows && rows->RecordCount() > 0;
}

void noteViewForms(QELDocObject& doc)
{
    const DataGlobalsPtr session = doc.GData();
    const int16_t server = doc.serverID();
    doc.canViewBooking = formExists(session, server, viewFormName(session, viewform::Booking))
                         || formExists(session, server, viewFormName(session, viewform::BookingErrors));
}

int32_t recordId(const Variant& id)
{
    if (id.isEmpty() || id.isNull() || !id.isNumeric())
        return 0;
    return id.toLongOr(0);
}

QString changeLogFilter(const QString& objectType, bool document, const QString& docName, const QString& refType,
                        const Variant& id)
{
    const auto typeIs = [](const QString& type) -> QString { return QStringLiteral("QELTYPE=") + qel::text::SQLQuote(type); };
    // A document is logged under its DocName and its RefType (each once),
    // under its type when it has neither.
    QStringList names;
    if (document)
        for (const QString& name : {docName, refType})
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
                names << name;
    if (names.isEmpty())
        names << objectType;
    QString types;
    for (const QString& name : std::as_const(names))
        types += (types.isEmpty() ? QString() : QStringLiteral(" OR ")) + typeIs(name);
    return QStringLiteral("RECID=") + QString::number(recordId(id)) + QStringLiteral(" AND (") + types
           + QStringLiteral(" OR ") + typeIs(QStringLiteral("TRANSACTION")) + QLatin1Char(')');
}

bool hasPayments(const QString& objectType)
{
    static const char* const types[] = {"SDInvoice", "PDInvoice", "SDOrder", "PDOrder", "SDConsignmD", "PDReceiptD"};
    for (const char* t : types)
        if (objectType.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

// The open mode of a record the view only reads.
constexpr int kReadOnly = 1;

// A field of the current record as text; "" when it cannot be read.
QString fieldText(const SDObjectPtr& record, const char* name)
{
    if (!record)
        return QString();
    const QString value = record->Field(QLatin1String(name)).toText();
    return value == QLatin1String(SDObject::FieldError) ? QString() : value;
}

Variant fieldValue(const SDObjectPtr& record, const char* name)
{
    if (!record)
        return Variant();
    const Variant value = record->Field(QLatin1String(name));
    return value.toText() == QLatin1String(SDObject::FieldError) ? Variant() : value;
}

QString typeOf(const SDObjectPtr& record)
{
    const ds::CachePtr cache = record ? record->Data() : nullptr;
    return cache ? cache->TypeName() : QString();
}

bool sameType(const QString& type, const char* name)
{
    return type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool isDocumentRecord(const SDObjectPtr& record, bool askServer)
{
    const QString type = typeOf(record);
    if (sameType(type, "GDocument"))
        return true;
    return askServer ? UIGlobalForms::IsDocument(record) : UIGlobalForms::IsDocument(nullptr, type);
}

// The window's link form cache; null without one.
QELFormCache* linkForms(CommandWindow& w)
{
    return w.linkForms().get();
}

// Opens a form over a one-row record through the scripts' "Doc" of the
// window (its ShowForm: any kind of window, the record as its data).
void showOverRecord(QELDocObject& doc, const QString& formName, const ds::CachePtr& record)
{
    const ObjectPtr proxy = docScriptProxy(doc);
    if (!proxy)
        qel::raise(err::ObjectVariableNotSet, QStringLiteral("ShowForm"));
    Args args{Variant(formName), Variant(QString()), Variant(QString()), Variant(0), Variant(ObjectPtr(record)),
              Variant(0)};
    proxy->call(QStringLiteral("ShowForm"), args);
}

// The one-row record of a view: the record's own row read again by its ID
// under the user's rights, held by a client cache of its own (the form the
// view opens shows it with its linked rows and can change nothing of the
// window's records).
ds::CachePtr oneRowRecord(const SDObjectPtr& record, const QString& type, int32_t id)
{
    const ds::CachePtr cache = record ? record->Data() : nullptr;
    const ds::ServerPtr server = cache ? cache->Server() : nullptr;
    if (!server)
        qel::raise(err::ObjectVariableNotSet, QStringLiteral("OpenRecords"));
    const ds::CachePtr row = ds::cacheOf(Variant(server->OpenRecords(
        type, QString(), QStringLiteral("ID=") + QString::number(id), QString(), kReadOnly)));
    if (!row)
        qel::raise(err::ObjectVariableNotSet, QStringLiteral("OpenRecords"));
    ds::CachePtr client = ds::QELObjCache::createClient();
    client->Attach(row);
    client->MoveFirst();
    return client;
}

// ---------------------------------------------------------------- the views

// The change log of the record: the log form as a list of its entries.
bool viewLog(CommandWindow& w, QELDocObject& doc)
{
    if (!doc.canViewLog)
        return true;
    const QString form = viewFormName(doc.GData(), viewform::Log);
    const SDObjectPtr record = doc.DataOB();
    const QString type = typeOf(record);
    const bool document = isDocumentRecord(record, true);
    const QString filter = changeLogFilter(type, document, fieldText(record, "DocName"), fieldText(record, "RefType"),
                                           fieldValue(record, "ID"));
    if (QELFormCache* forms = linkForms(w))
        forms->ShowLinkForm(form, doc::formkind::List, 0, QString(), filter, QStringLiteral("TS"), nullptr, QString(),
                            nullptr, QString(), false, nullptr);
    return true;
}

// The payments of a document: a form over the document's row.
bool viewPayments(QELDocObject& doc)
{
    const SDObjectPtr record = doc.DataOB();
    const QString type = typeOf(record);
    if (!hasPayments(type))
        return true;
    const int32_t id = recordId(fieldValue(record, "ID"));
    const ds::CachePtr row = oneRowRecord(record, type, id);
    showOverRecord(doc, viewFormName(doc.GData(), viewform::Payments), row);
    return true;
}

// The documents related to a document (a form over its row), or the
// invoices of a contract.
bool viewRelatedDocuments(CommandWindow& w, QELDocObject& doc)
{
    const SDObjectPtr record = doc.DataOB();
    const QString type = typeOf(record);
    // The single-sheet window asks the server whether the type is a
    // document; the others know the document types by name.
    if (isDocumentRecord(record, w.kindInfo().oneSheet)) {
        const int32_t id = recordId(fieldValue(record, "ID"));
        showOverRecord(doc, viewFormName(doc.GData(), viewform::RelatedDocuments),
                       oneRowRecord(record, QStringLiteral("GDocument"), id));
        return true;
    }
    if (!sameType(type, "GDContract"))
        return true;
    const Variant id = fieldValue(record, "ID");
    if (recordId(id) == 0 && !id.isNumeric())
        return true;
    if (QELFormCache* forms = linkForms(w))
        forms->ShowLinkForm(viewFormName(doc.GData(), viewform::ContractInvoices), doc::formkind::List, 0, QString(),
                            QStringLiteral("IDGDContract=") + QString::number(recordId(id)), QString(), nullptr,
                            QString(), nullptr, QString(), false, nullptr);
    return true;
}

// The record an article view works on: the list's row, else the data
// object of the sheet's active part (none when no part is active).
SDObjectPtr articleRecord(CommandWindow& w, QELDocObject& doc)
{
    if (w.kindInfo().gridRows)
        return doc.DataOB();
    IQELDoc* sheet = w.sheet();
    Variant active;
    if (!sheet || !sheet->Execute(QStringLiteral("getActiveObject"), active) || !active.isObject())
        return nullptr;
    return std::dynamic_pointer_cast<SDObject>(active.toObject());
}

enum class ArticleView { LastPurchases, Ordered, Info };

// The article views: last purchases and open orders as lists of the
// article's rows, its information as the article's own form.
bool viewArticle(CommandWindow& w, QELDocObject& doc, ArticleView view, Proc& p)
{
    const ViewForm& setting = view == ArticleView::LastPurchases ? viewform::LastPurchases
                              : view == ArticleView::Ordered     ? viewform::OrderedArticles
                                                                 : viewform::ArticleInfo;
    const QString form = viewFormName(doc.GData(), setting);
    // From here a failing step is skipped.
    p.setErrorAction(action::GoOn);
    int32_t article = 0;
    p.step([&] { article = articleOf(articleRecord(w, doc)); });
    QELFormCache* forms = linkForms(w);
    if (!forms)
        return true;
    switch (view) {
    case ArticleView::LastPurchases:
        if (article != 0)
            p.step([&] {
                forms->ShowLinkForm(form, doc::formkind::List, 0, QString(),
                                    QStringLiteral("IDGRArticle=") + QString::number(article), QStringLiteral("ID DESC"),
                                    nullptr, QString(), nullptr, QString(), false, nullptr);
            });
        break;
    case ArticleView::Ordered:
        p.step([&] {
            forms->ShowLinkForm(form, doc::formkind::List, 0, QString(),
                                QStringLiteral("IDGRArticle=") + QString::number(article), QStringLiteral("ID DESC"),
                                nullptr, QString(), docScriptProxy(doc), QString(), false, nullptr);
        });
        break;
    case ArticleView::Info: {
        // The multi-sheet window gives the current sheet's scripts.
        const DocObjectPtr scripts = w.kindInfo().sheetTabs ? sheetDocOf(w) : nullptr;
        p.step([&] {
            forms->ShowLinkForm(form, doc::formkind::Document | doc::formkind::Information, article, QString(), QString(),
                                QString(), nullptr, QString(), docScriptProxy(scripts ? *scripts : doc), QString(),
                                false, nullptr);
        });
        break;
    }
    }
    return true;
}

// The booking of a document: its entries when it is booked, its errors when
// booking failed.
bool viewBooking(CommandWindow& w, QELDocObject& doc, Proc& p)
{
    const QString booked = viewFormName(doc.GData(), viewform::Booking);
    const QString errors = viewFormName(doc.GData(), viewform::BookingErrors);
    p.setErrorAction(action::GoOn);
    const SDObjectPtr record = doc.DataOB();
    int32_t id = 0;
    QString state;
    p.step([&] { id = recordId(fieldValue(record, "ID")); });
    p.step([&] { state = fieldText(record, "Bookstate").trimmed(); });
    QString form;
    if (state.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
        form = booked;
    else if (state.compare(QLatin1String("SE"), Qt::CaseInsensitive) == 0
             || state.compare(QLatin1String("DE"), Qt::CaseInsensitive) == 0)
        form = errors;
    QELFormCache* forms = linkForms(w);
    if (form.isEmpty() || !forms)
        return true;
    // A document window shown again with this refreshes its data.
    const ds::ServerPtr server = record ? record->Server() : nullptr;
    const ds::ParamsPtr params = server ? server->NewParams() : ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("NeedRefresh"), Variant(true));
    p.step([&] {
        forms->ShowLinkForm(form, doc::formkind::MultiSheet | doc::formkind::Document | doc::formkind::Information, 0,
                            QString(), QStringLiteral("IDDoc=") + QString::number(id), QString(), nullptr, QString(),
                            docScriptProxy(doc), QString(), false, params);
    });
    return true;
}

// The document object whose tool-tip setting the window switches: the
// current sheet's in the multi-sheet window (none while no sheet is loaded).
DocObjectPtr toolTipsDoc(CommandWindow& w)
{
    if (w.kindInfo().sheetTabs)
        return w.curSheet() == 0 ? nullptr : sheetDocOf(w);
    return w.doc();
}

}  // namespace

int32_t articleOf(const SDObjectPtr& record)
{
    if (!record)
        return 0;
    const char* field = sameType(typeOf(record), "GRArticle") ? "ID" : "IDGRArticle";
    return recordId(fieldValue(record, field));
}

bool runInfoViews(CommandWindow& w, Command command)
{
    const DocObjectPtr doc = w.doc();
    if (!doc)
        return false;
    Proc p(w.bug(), handlerSource(w, command));
    switch (command) {
    case Command::ViewLog:
        return p.run(false, [&] { return viewLog(w, *doc); });
    case Command::ViewPayments:
        p.setErrorAction(action::Quiet);
        return p.run(false, [&] { return viewPayments(*doc); });
    case Command::ViewRelDocs:
        p.setErrorAction(action::Quiet);
        return p.run(false, [&] { return viewRelatedDocuments(w, *doc); });
    case Command::ViewLastPurchase:
        return p.run(false, [&] { return viewArticle(w, *doc, ArticleView::LastPurchases, p); });
    case Command::ViewOrderedArticles:
        return p.run(false, [&] { return viewArticle(w, *doc, ArticleView::Ordered, p); });
    case Command::ViewArticleInfo:
        return p.run(false, [&] { return viewArticle(w, *doc, ArticleView::Info, p); });
    case Command::ViewBookingInfo:
        return p.run(false, [&] { return viewBooking(w, *doc, p); });
    case Command::ViewCreditDefaults: {
        // The multi-sheet window's partner is the first sheet's document's.
        DocSheetApi* first = w.kindInfo().sheetTabs ? w.sheetAt(1) : nullptr;
        const DocObjectPtr owner = w.kindInfo().sheetTabs ? (first ? first->DocOB() : nullptr) : doc;
        return owner && p.run(false, [&] { return owner->ViewCreditDefaults(); });
    }
    case Command::ViewToolTips: {
        const DocObjectPtr target = toolTipsDoc(w);
        if (!target)
            return false;
        return p.run(false, [&] {
            const bool on = !target->bShowToolTips();
            target->setShowToolTips(on);
            commandRegistry().Check(QStringLiteral("cmdViewToolTips"), on, false);
            return true;
        });
    }
    default:
        return false;
    }
}

}  // namespace qel::wincmd
