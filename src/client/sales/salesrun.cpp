/*
 * Makes the follow-up documents of a sales or purchase document, then prints and mails them. The
 * run reads the existing chain, may ask about a second invoice, and passes one outcome through
 * creating and then printing. Creating is one transaction in which steps feed each other: the
 * consignment record can run the invoice function, and the invoice record runs the payment
 * function. The ID answered for a consignment or invoice is opened as a record cache of its own,
 * which printing uses later. Printing starts only after the commit, so a failed output adds a
 * message and leaves the documents in place.
 */
#include "client/sales/salesrun.h"

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/forminfo.h"
#include "client/sales/salesamounts.h"
#include "client/sales/salestexts.h"
#include "components/basic/classes.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <array>

namespace qel::sales {

namespace {

// Holds a numbered property of a record cache at a value while it lives and
// puts the saved value back on every way out.
class PropGuard {
public:
    PropGuard(ds::CachePtr cache, int number, const Variant& value) : m_cache(std::move(cache)), m_number(number)
    {
        // The parameter has been moved from by now, so the member is tested. Without a cache the
        // guard does nothing, here and in the destructor.
        if (!m_cache)
            return;
        // The old value must be read before the new one is set, or there would be nothing to put
        // back.
        m_saved = m_cache->GetProp(number);
        m_cache->SetProp(number, value);
    }
    ~PropGuard()
    {
        if (!m_cache)
            return;
        // A destructor must not let an exception out: during unwinding from a failed step that
        // would end the program. A failed restore is therefore only reported.
        try {
            m_cache->SetProp(m_number, m_saved);
        } catch (...) {
            reportIgnoredError();
        }
    }
    // A copy would put the saved value back a second time, at the end of its own life.
    PropGuard(const PropGuard&) = delete;
    PropGuard& operator=(const PropGuard&) = delete;

private:
    ds::CachePtr m_cache;
    int m_number;
    Variant m_saved;
};

constexpr int kPropNoRefresh = 38;
constexpr int kPropRunning = 49;

// Runs a function on the runner's current record; answers the ID made.
int32_t execute(const ds::CachePtr& runner, const QString& function, const ds::ParamsPtr& params)
{
    // The property is held only for this call and goes back even when Execute throws.
    PropGuard running(runner, kPropRunning, Variant(true));
    // The function learns which record to work on from the ID parameter, added here to whatever
    // the caller has already set.
    params->setItem(QStringLiteral("ID"), Variant::fromLong(recordIdOf(runner)));
    // An answer that is no number becomes 0, which opened() takes as "no record".
    return runner->Execute(params, function).toLongOr(0);
}

// The record of a type made by a function, opened on its own.
ds::CachePtr opened(const ds::CachePtr& like, const QString& type, int32_t id)
{
    // The given cache only lends its server; its position and rows are not touched.
    const std::shared_ptr<ds::QELServ> server = like ? like->Server() : nullptr;
    if (!server || id == 0)
        return nullptr;
    // The filter picks one record by its ID: for id 57 it reads "ID=57".
    const ds::CachePtr c = ds::cacheOf(
        Variant(server->OpenRecords(type, QString(), QStringLiteral("ID=") + QString::number(id), QString(), 4)));
    if (c)
        c->MoveFirst();
    // A cache without a current row is answered as null, so callers need to test only the pointer
    // and can read fields at once.
    return ds::isOnRow(c) ? c : nullptr;
}

// The voucher of the first payment row of an invoice, of its own kind.
ds::CachePtr voucherOf(const ds::CachePtr& invoice)
{
    // The descending order puts the payment row with the highest ID in front. Column 0 is the
    // voucher's ID and column 1 its type name, and both are read by position below.
    const ds::RowSet rows = paymentRows(invoice, QStringLiteral("V.ID, V.DocName"),
                                        QStringLiteral("ORDER BY R.ID DESC"));
    if (rows.rows.empty())
        return nullptr;
    const QString kind = rows.rows.front()[1].toText();
    // Only bank and cash vouchers are opened, because print() picks the report by telling these
    // two kinds apart.
    if (!sameType(kind, "VDBank") && !sameType(kind, "VDCash"))
        return nullptr;
    return opened(invoice, kind, rows.rows.front()[0].toLongOr(0));
}

// Sets, replaces or removes one entry of a collection. The vectors items and keys run in parallel,
// so every change must be made to both at the same index. An empty value removes the entry: when
// the paid text is no amount, QEL_Paid disappears and a value left by an earlier run does not
// reach the report.
void put(basic::Collection& c, const QString& key, const Variant& value)
{
    // Keys are stored and compared case-folded, so "QEL_Paid" is kept as "qel_paid".
    const QString folded = key.toCaseFolded();
    for (std::size_t i = 0; i < c.keys.size(); ++i)
        if (c.keys[i] == folded) {
            c.items.erase(c.items.begin() + std::ptrdiff_t(i));
            c.keys.erase(c.keys.begin() + std::ptrdiff_t(i));
            break;
        }
    // This test comes after the erasing, which is what makes an empty value delete an existing
    // key.
    if (value.isEmpty())
        return;
    c.items.push_back(value);
    c.keys.push_back(folded);
}

// A document's maker: the function that makes it from either runner type.
struct Maker {
    // A document can be made from two types of runner, such as an order or the next document in
    // the chain, by the same function.
    std::array<const char*, 2> runnerTypes;
    const char* function;
};

// The function of the first maker for the runner's type; "" for none.
QString makerOf(const QString& runnerType, std::initializer_list<Maker> makers)
{
    for (const Maker& m : makers)
        if (sameType(runnerType, m.runnerTypes[0]) || sameType(runnerType, m.runnerTypes[1]))
            return QLatin1String(m.function);
    return QString();
}

}  // namespace

// Orders and invoices can both run it: "SDInvoice" gives "CreateConsignmD" and "PDOrder" gives
// "CreateReceiptD". A type in neither pair gives an empty string, and create() then leaves the
// step out.
QString consignmentFunction(const QString& runnerType)
{
    return makerOf(runnerType,
                   {{{"SDOrder", "SDInvoice"}, "CreateConsignmD"}, {{"PDOrder", "PDInvoice"}, "CreateReceiptD"}});
}

QString invoiceFunction(const QString& runnerType)
{
    return makerOf(runnerType,
                   {{{"SDOrder", "SDConsignmD"}, "CreateSDInvoice"}, {{"PDOrder", "PDReceiptD"}, "CreatePDInvoice"}});
}

// Any type other than SDInvoice counts as a purchase and gives an outgoing payment, so this never
// answers an empty string.
QString paymentFunction(const QString& invoiceType, bool bank)
{
    const bool incoming = sameType(invoiceType, "SDInvoice");
    if (bank)
        return incoming ? QStringLiteral("CreateBankInCome") : QStringLiteral("CreateBankOutGo");
    return incoming ? QStringLiteral("CreateCashInCome") : QStringLiteral("CreateCashOutGo");
}

// The state and the print controllers are held by reference and must outlive this object. The
// controllers are filled in during printing, so a later run finds them ready.
SalesRun::SalesRun(SalesState& state, ds::CachePtr document, int16_t serverID, DocObjectPtr doc,
                   PrintControllers& printers)
    : m_s(state), m_document(std::move(document)), m_serverID(serverID), m_doc(std::move(doc)), m_printers(printers)
{
}

// Without a document or a kind the outcome comes back with its defaults: not committed, not
// cancelled and no failed step.
RunOutcome SalesRun::run(const RunAmounts& amounts)
{
    RunOutcome out;
    if (!m_document || !m_s.kind)
        return out;
    out.chain = chainOf(m_document, *m_s.kind);
    // A second invoice only when the user confirms it, knowing the first.
    if (m_s.docInvoice.value == 1 && m_s.docInvoice.enabled && out.chain.invoice) {
        // The question is asked before any transaction begins, so declining has nothing to undo.
        // An invoice without a number is shown as "?".
        const QString number = out.chain.invoice->Field(QStringLiteral("DocNo")).toText();
        const QString prompt = UIStrings::GetUIString(salestext::SecondInvoice,
                                                      {Variant(number.isEmpty() ? QStringLiteral("?") : number)});
        if (docMsgBox(prompt, msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes) {
            out.cancelled = true;
            return out;
        }
    }
    create(out, amounts);
    // On failure create() has already filled in the reason and the chain, and nothing may be
    // printed.
    if (!out.committed)
        return out;
    print(out, amounts);
    // This counts documents that were there before the run as well as new ones, since the chain
    // holds both.
    out.documentsExist = out.chain.consignment || out.chain.invoice || out.voucher;
    commandRegistry().Post(QStringLiteral("cmdViewRefresh"));
    return out;
}

void SalesRun::create(RunOutcome& out, const RunAmounts& amounts)
{
    const std::shared_ptr<ds::QELConnect> connection = m_document->Connection();
    if (!connection)
        return;
    const bool purchase = m_s.purchase();
    const QString docType = m_document->TypeName();
    Chain& chain = out.chain;
    // Declared ahead of the transaction, so the property goes back only after the commit or the
    // rollback is over.
    PropGuard quiet(m_document, kPropNoRefresh, Variant(false));
    // Each step stores the text ID of its failure here before it starts, so the one catch block
    // can tell which step threw. It stays 0 when no step was begun.
    int step = 0;
    // Begun outside the try block: if this call throws, no rollback is attempted.
    connection->BeginTrans();
    try {
        if (m_s.docConsig.value != 0 && m_s.docConsig.enabled) {
            const QString function = consignmentFunction(docType);
            if (!function.isEmpty()) {
                step = purchase ? salestext::ReceiptFailed : salestext::ConsignmentFailed;
                const int32_t id = execute(m_document, function, ds::IQELParamsImpl::create());
                chain.consignment = opened(m_document, consignmentType(purchase), id);
            }
        }
        if (m_s.docInvoice.value == 1 && m_s.docInvoice.enabled) {
            step = salestext::InvoiceFailed;
            // The order itself makes the invoice only when no consignment is asked for. Otherwise
            // the consignment in the chain does, whether just made or already there, and the
            // document steps in when there is none. For an SDOrder with the box at 0, the runner
            // is the order and the function "CreateSDInvoice".
            const bool fromOrder = m_s.docConsig.value == 0 && isOrder(docType);
            const ds::CachePtr runner = fromOrder || !chain.consignment ? m_document : chain.consignment;
            const int32_t id = execute(runner, invoiceFunction(runner->TypeName()), ds::IQELParamsImpl::create());
            chain.invoice = opened(m_document, invoiceType(purchase), id);
        }
        const bool bank = m_s.docBank.value == 1 && m_s.docBank.enabled;
        const bool cash = m_s.docCash.value == 1 && m_s.docCash.enabled;
        if (bank || cash) {
            step = salestext::PaymentFailed;
            // Thrown inside the try block on purpose: the catch rolls back, so a consignment made
            // earlier in this run goes too.
            if (!chain.invoice)
                throw Error(5, QStringLiteral("frmSalesDlg.DoActions"),
                            UIStrings::GetUIString(salestext::NoInvoiceToPay));
            // Both parameters are optional. Overwrite is sent only for a change of payment, and
            // Amount only when the paid text was an amount. With 100 paid and 15 given back,
            // Amount is 85.
            const ds::ParamsPtr params = ds::IQELParamsImpl::create();
            if (m_s.optChange)
                params->setItem(QStringLiteral("Overwrite"), Variant(true));
            if (amounts.paid)
                params->setItem(QStringLiteral("Amount"), Variant(minus(*amounts.paid, amounts.cashBack)));
            // When both boxes are set, bank wins. The answered ID is not needed, as the voucher is
            // looked up from the invoice after the commit.
            execute(chain.invoice, paymentFunction(chain.invoice->TypeName(), bank), params);
        }
        // A commit that fails also lands in the catch and is reported under the last step begun.
        connection->CommitTrans();
    } catch (...) {
        // Taken before the rollback, so that an error in the rollback cannot replace the real
        // reason.
        const Error e = Error::fromCurrentException();
        try {
            connection->RollbackTrans();
        } catch (...) {
            reportIgnoredError();
        }
        out.failedText = step;
        out.reason = e.description();
        // Read again, because the caches opened during the run may stand for records that the
        // rollback removed.
        out.chain = chainOf(m_document, *m_s.kind);
        return;
    }
    out.committed = true;
    // An existing payment that stays is printed as well.
    if (m_s.docBank.value != 0 || m_s.docCash.value != 0)
        out.voucher = voucherOf(chain.invoice);
}

ObjectPtr SalesRun::reportVariables(const RunAmounts& amounts)
{
    // The scripts' collection when they have one, so their own entries go
    // along; else one of this run.
    std::shared_ptr<basic::Collection> collection;
    if (m_doc) {
        const Variant own = docScriptValue(*m_doc, QStringLiteral("ReportParameters"));
        if (own.isObject())
            collection = std::dynamic_pointer_cast<basic::Collection>(own.toObject());
    }
    // A script value that is not a collection fails the cast and counts as none; the new
    // collection then takes its place under the same name.
    if (!collection) {
        collection = std::make_shared<basic::Collection>();
        if (m_doc)
            docSetScriptValue(*m_doc, QStringLiteral("ReportParameters"), Variant(ObjectPtr(collection)));
    }
    const auto amount = [](const std::optional<Currency>& v) { return v ? Variant(*v) : Variant(); };
    put(*collection, QStringLiteral("QEL_Paid"), amount(amounts.paid));
    put(*collection, QStringLiteral("QEL_PrePaid"), amount(amounts.prePaid));
    put(*collection, QStringLiteral("QEL_CashBack"), Variant(amounts.cashBack));
    put(*collection, QStringLiteral("QEL_Amount"), Variant(amounts.amount));
    put(*collection, QStringLiteral("QEL_DocConsignment"), Variant::fromLong(m_s.docConsig.value));
    put(*collection, QStringLiteral("QEL_DocInvoice"), Variant::fromLong(m_s.docInvoice.value));
    put(*collection, QStringLiteral("QEL_DocCash"), Variant::fromLong(m_s.docCash.value));
    put(*collection, QStringLiteral("QEL_DocBank"), Variant::fromLong(m_s.docBank.value));
    return collection;
}

// Prints or mails one record through a controller that is created on first use and kept by
// reference. The invoice's print and its mail share one controller, so the data, bookmarks and
// report are set anew on every call.
bool SalesRun::printWith(DocObjectPtr& controller, const ds::CachePtr& cache, int32_t reportId, int32_t mode,
                         const ObjectPtr& variables, bool selection)
{
    if (!controller) {
        controller = QELDocObject::create();
        controller->setServerID(m_serverID);
        FormInfoPtr info = FormInfo::create();
        info->RTCopies = 1;
        controller->setFInfo(info);
    }
    const SDObjectPtr data = SDObject::create();
    data->InitInDirect(cache, m_serverID);
    controller->setDataOB(data);
    controller->prnBookmark = cache->Bookmark();
    // The controller may still carry the marks of an earlier run, so they are cleared even when no
    // selection is wanted.
    controller->prnSelBookmarks.reset();
    // Marks every row of the cache for the print. The user's own document is left out, so its
    // current row is not moved about. The starting position is kept and set again after the walk.
    if (selection && cache != m_document) {
        const Variant here = cache->Bookmark();
        std::vector<Variant> marks;
        for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext())
            marks.push_back(cache->Bookmark());
        cache->setBookmark(here);
        controller->prnSelBookmarks = std::move(marks);
    }
    controller->DefaultReportID = reportId;
    const std::shared_ptr<DocumentReports> reports = controller->reports();
    if (!reports)
        return false;
    ReportPrintRequest request;
    request.mode = mode;
    // An immediate print passes 0 here and names its report through DefaultReportID above; a
    // mailing passes the report itself.
    request.reportId = mode == reportmode::MassMail ? reportId : 0;
    request.parameters = variables;
    request.showSelectionWindow = mode == reportmode::MassMail;
    request.defaultSelectionType = 1;
    return reports->DataPrint(request);
}

void SalesRun::print(RunOutcome& out, const RunAmounts& amounts)
{
    const ObjectPtr variables = reportVariables(amounts);
    // Runs one output on its own, so a failure does not stop those that follow. A false answer
    // gives the message with an empty detail, an exception gives it with the error's description.
    const auto attempt = [&](auto work, int failText) {
        try {
            if (!work())
                out.outputFailures << UIStrings::GetUIString(failText, {Variant(QString())});
        } catch (...) {
            out.outputFailures << UIStrings::GetUIString(failText, {Variant(Error::fromCurrentException().description())});
        }
    };
    const Chain& chain = out.chain;
    if (m_s.prnConsig.value != 0 && chain.consignment)
        attempt([&] { return printWith(m_printers.consignment, chain.consignment, m_s.forms[ConsignmentForm],
                                       reportmode::PrintNow, variables, true); },
                salestext::PrintFailed);
    if (m_s.prnInvoice.value != 0 && chain.invoice)
        attempt([&] { return printWith(m_printers.invoice, chain.invoice, m_s.forms[InvoiceForm],
                                       reportmode::PrintNow, variables, false); },
                salestext::PrintFailed);
    if (out.voucher) {
        // A voucher prints only with the report of its own kind.
        const bool bank = sameType(out.voucher->TypeName(), "VDBank");
        // The voucher's real type decides, not the box that was ticked: a bank voucher looks only
        // at the bank box and the bank form. Form 0 means no report, and nothing is printed.
        const bool wanted = bank ? m_s.prnBank.value != 0 : m_s.prnCash.value != 0;
        const int32_t form = bank ? m_s.forms[BankForm] : m_s.forms[CashForm];
        if (wanted && form != 0)
            attempt([&] { return printWith(m_printers.voucher, out.voucher, form, reportmode::PrintNow, variables,
                                           false); },
                    salestext::PrintFailed);
    }
    // Purchases are never mailed.
    if (!m_s.purchase() && m_s.sendInvoice.value != 0 && m_s.forms[SendInvoiceForm] != 0 && chain.invoice)
        attempt([&] { return printWith(m_printers.invoice, chain.invoice, m_s.forms[SendInvoiceForm],
                                       reportmode::MassMail, variables, false); },
                salestext::MailFailed);
}

}  // namespace qel::sales
