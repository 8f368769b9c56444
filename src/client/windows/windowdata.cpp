/*
 * Works on a window's document object and its record cache through free functions that keep no
 * state of their own; what has to last goes into the cache, the document or its form descriptor.
 * The steps that set a filter, an order or an archive condition first compare with what the cache
 * holds and report whether they wrote anything. An order makes a round trip: orderChanged stores
 * it by its fields in the descriptor, and applyFilterAndOrder turns a stored order into the one
 * shown.
 */
#include "client/windows/windowdata.h"

#include "shared/textutil.h"

#include "client/document/forminfo.h"
#include "client/grid/shownterms.h"
#include "client/scripting/docscripts.h"
#include "client/shell/forms/formopen.h"
#include "client/windows/commands/command_window.h"
#include "components/dataserver/core/registry_names.h"
#include "shared/commands.h"

namespace qel::window {

Variant reportParameterRow(QELDocObject& document, const WindowState& state, const SDObjectPtr& data,
                           const Variant& bookmark)
{
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    // Only a report opened on no row, with a cache to write to, gets past this; otherwise the
    // given bookmark goes back unchanged.
    if (!document.isReport() || !(bookmark.isNull() || bookmark.isEmpty()) || !cache)
        return bookmark;
    cache->AddNew();
    // Owner columns the table lacks are skipped, so the row is added even when none of them
    // exists.
    for (const ReportRowColumn& c : reportRowOwner(state.reportUserId, state.reportFormId, state.shortcutId))
        if (cache->fieldIndex(c.name) >= 0)
            cache->setField(c.name, c.value);
    cache->Update();
    return cache->Bookmark();
}

bool applyFilterAndOrder(const ds::CachePtr& cache, const ShowRequest& request)
{
    bool changed = false;
    // Case is ignored: a request for "id=5" leaves a cache filtered by "ID=5" alone and does not
    // count as a change.
    if (request.filter.compare(cache->Filter(), Qt::CaseInsensitive) != 0) {
        cache->setFilter(request.filter);
        changed = true;
    }
    // A saved order names a text kept in every language by its field (or
    // by another language's term): the rows order by the user's.
    const QString order = grid::shownOrder(*cache, request.order);
    // The translated order is compared, not request.order, because the translated text is what the
    // cache was given last time.
    if (order.compare(cache->Order(), Qt::CaseInsensitive) != 0) {
        cache->setOrder(order);
        changed = true;
    }
    return changed;
}

std::optional<QString> openerArchiveFilter(QELDocObject& document, const ObjectPtr& scriptParent, bool exceptOwnType)
{
    const auto opener = std::dynamic_pointer_cast<scripting::DocProxy>(scriptParent);
    const std::shared_ptr<QELDocObject> openerDoc = opener ? opener->doc() : nullptr;
    const SDObjectPtr data = document.DataOB();
    if (!openerDoc || !data)
        return std::nullopt;
    const SDObjectPtr openerData = openerDoc->DataOB();
    // An opener without data still counts as an opener; its type is then the empty text.
    const QString openerType = openerData ? openerData->OType() : QString();
    // A parent on the opener's proxy means scripts opened it too, and then the same type does not
    // rule the filter out.
    if (exceptOwnType && !opener->parent() && openerType.compare(data->OType(), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return document.GetArchiveFilter(data->OType(), openerType);
}

bool applyArchiveFilter(const ds::CachePtr& cache, const QString& filter)
{
    // A missing cache answers false, the same as a condition that already matches.
    if (!cache || filter.compare(cache->GetProp(ds::cacheprop::ArchiveCondition).toText(), Qt::CaseInsensitive) == 0)
        return false;
    cache->SetProp(ds::cacheprop::ArchiveCondition, Variant(filter));
    return true;
}

bool runFilterSet(const DocObjectPtr& document)
{
    const FormInfoPtr fi = document ? document->FInfo() : nullptr;
    return fi && !fi->RTFilter.isEmpty();
}

void documentCurrency(const DocObjectPtr& document)
{
    if (!document || !document->isDocFunc)
        return;
    const SDObjectPtr data = document->DataOB();
    if (!data)
        return;
    // Currency and rate both fall back to 0 when the record's value does not convert.
    document->SetCurrencyData(data->Field(QStringLiteral("IDGRCurrency")).toLongOr(0),
                           data->Field(QStringLiteral("ExchangeRate")).toDoubleOr(0));
}

void orderChanged(QELDocObject& document)
{
    const FormInfoPtr fi = document.FInfo();
    const SDObjectPtr data = document.DataOB();
    if (fi && data && data->Data()) {
        fi->RTOrderID = 0;
        // Kept by the fields, so that it orders by the language the user
        // reads when it is applied again (grid::shownOrder).
        fi->RTOrder = grid::storedOrder(*data->Data(), data->Data()->Order());
    }
}

void takeListBookmark(QELDocObject& document, IQELDoc* host)
{
    const SDObjectPtr data = document.DataOB();
    // Without data the bookmark becomes an empty Variant, and the host is still told, so it does
    // not keep showing the old row.
    document.DataBKM = data ? data->Bookmark() : Variant();
    if (host)
        host->showBookmark(document.DataBKM);
}

void tellLinkHidden(const WindowState& state, IQELDoc* host)
{
    // The suffix is part of the command's name: with suffix "7" the opener is sent
    // "cmdMLinkChanged7". The parameter is true when the edit was kept, and no parameter at all
    // means the link did not change.
    if (state.isCachedList) {
        const QString command = QStringLiteral("cmdMLinkChanged") + state.cmdSuffix;
        if (state.linkChanged)
            QELCommands::instance().Execute(command, Variant(!state.editCancelled));
        else
            QELCommands::instance().Execute(command);
        return;
    }
    Variant report(VariantArray::fromList({Variant(state.cmdSuffix), Variant(state.editCancelled)}));
    if (host)
        host->Execute(QStringLiteral("cmdSelectRecordID"), report);
}

bool refreshUnstable(const DocObjectPtr& document, const std::function<bool()>& refresh)
{
    // The earlier value is kept rather than assumed false, so a refresh inside another one leaves
    // the bit set for the outer one. The document must not be null on entry.
    const bool wasUnstable = document->LockState(doc::lock::Unstable);
    document->setLockState(doc::lock::Unstable, true);
    try {
        const bool result = refresh();
        if (document)
            document->setLockState(doc::lock::Unstable, wasUnstable);
        return result;
    } catch (...) {
        // A failed refresh never leaves the document marked unstable.
        if (document)
            document->setLockState(doc::lock::Unstable, wasUnstable);
        throw;
    }
}

void initFunctionMenu(QELDocObject& document, bool cachedList, int menuType)
{
    initDocumentFunctions(document, cachedList ? doc::funcmenu::None : menuType);
}

void setUpdateOnExit(const DocObjectPtr& document, bool on, bool onlyWhenUnset)
{
    // A named value of the scripts' "Doc": their closing handlers read it.
    const QString updateOnExit = QLatin1String(wincmd::UpdateOnExit);
    if (!document)
        return;
    // A False stored by a script is kept as well as a True; a value of another kind is
    // overwritten.
    if (onlyWhenUnset && docScriptValue(*document, updateOnExit).kind() == Variant::Kind::Boolean)
        return;
    docSetScriptValue(*document, updateOnExit, Variant(on));
}

QString formNameOfIndex(const SDObjectPtr& data, const QString& index)
{
    if (index.isEmpty() || !data)
        return QString();
    const ds::CachePtr forms = SDObject::openRecords(data->Server(), QStringLiteral("QELForms"), QString(),
                                                     QStringLiteral("QELIndex=") + text::SQLQuote(index), QString(),
                                                     QString());
    // A failed opening and an empty result are treated alike; with several matches the first
    // record gives the name.
    if (!forms || forms->RecordCount() == 0)
        return QString();
    forms->MoveFirst();
    return forms->Field(QStringLiteral("Name")).toText();
}

}  // namespace qel::window
