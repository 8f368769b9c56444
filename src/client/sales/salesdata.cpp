/*
 * Fills a SalesState for a saved document. prepare drives it: options first, then presets over
 * them, then reports for slots still at 0, then the chain and its payments, which override boxes,
 * and the box rules last. The full options and the reports are read on the first preparation only,
 * judged by optionsRead; a later one rereads a few options if no payments exist. Chain lookups go
 * through linked, which turns a GDocRel relation into a condition on record IDs. s.kind must be
 * set before the option functions run, since they dereference it.
 */
#include "client/sales/salesdata.h"

#include "client/sales/salesamounts.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/optiondefaults.h"

namespace qel::sales {

namespace {

Variant option(ds::QELConnect& c, const QString& category, const char* key, const Variant& fallback)
{
    return c.ReadOption(c.UserID(), category, QLatin1String(key), fallback);
}

int flag(const Variant& v)
{
    return v.isTrue() ? 1 : 0;
}

// "CreateDoc" of the options: the box and its print box from the option.
void createDocOption(SalesState& s, ds::QELConnect& c, const QString& env)
{
    const QString kind = option(c, env, "CreateDoc", Variant(QString())).toText().trimmed();
    if (sameType(kind, "BANK") || sameType(kind, "B")) {
        s.docBank.value = 1;
        s.prnBank.value = flag(option(c, env, "PrintBankDoc", Variant(false)));
    } else if (sameType(kind, "CASH") || sameType(kind, "C")) {
        s.docCash.value = 1;
        s.prnCash.value = flag(option(c, env, "PrintCashDoc", Variant(false)));
    }
}

// Rows of a type whose IDs a GDocRel condition gives; nullptr when there are none.
ds::CachePtr openRelated(const ds::CachePtr& document, const QString& type, const QString& condition)
{
    const std::shared_ptr<ds::QELServ> server = document ? document->Server() : nullptr;
    if (!server)
        return nullptr;
    const ds::CachePtr rows = ds::cacheOf(Variant(server->OpenRecords(type, QString(), condition, QString(), 4)));
    if (!rows)
        return nullptr;
    // Moving to the first row shows whether there is one, so callers need to test only the
    // pointer: nullptr covers both no result and no rows.
    rows->MoveFirst();
    return ds::isOnRow(rows) ? rows : nullptr;
}

// The type names of a relation as lower-case literals, compared with the
// stored names lower-cased: "SDOrder", "sdorder" and "SDORDER" are one type.
QString relation(const QString& previous, const QString& next)
{
    return QStringLiteral("LCase(PrevDocName)='") + previous.toLower() + QStringLiteral("' AND LCase(NextDocName)='") +
           next.toLower() + QLatin1Char('\'');
}

// The documents of a type linked to a document in GDocRel: made from it
// (after) or those it was made from.
ds::CachePtr linked(const ds::CachePtr& document, const QString& type, bool after)
{
    const int32_t id = recordIdOf(document);
    if (id == 0)
        return nullptr;
    const QString own = document->TypeName();
    // For an SDOrder with ID 7, type SDConsignmD and after set, the condition becomes ID IN
    // (SELECT IDNextDoc FROM GDocRel WHERE LCase(PrevDocName)='sdorder' AND
    // LCase(NextDocName)='sdconsignmd' AND IDPrevDoc=7). With after false the sides swap: own is
    // then the next document.
    const QString condition = after ? QStringLiteral("ID IN (SELECT IDNextDoc FROM GDocRel WHERE ")
                                          + relation(own, type) + QStringLiteral(" AND IDPrevDoc=")
                                    : QStringLiteral("ID IN (SELECT IDPrevDoc FROM GDocRel WHERE ")
                                          + relation(type, own) + QStringLiteral(" AND IDNextDoc=");
    return openRelated(document, type, condition + QString::number(id) + QLatin1Char(')'));
}

}  // namespace

int32_t recordIdOf(const ds::CachePtr& c)
{
    return ds::isOnRow(c) ? c->Field(QStringLiteral("ID")).toLongOr(0) : 0;
}

void readOptions(SalesState& s, ds::QELConnect& c)
{
    const QString env = environmentOf(*s.kind);
    s.considerExisting = options::read(c, c.UserID(), env, QStringLiteral("ConsiderExistingPayments")).isTrue();
    createDocOption(s, c, env);
    s.prnConsig.value = flag(option(c, env, "PrintConsignmD", Variant(false)));
    s.prnInvoice.value = flag(option(c, env, "PrintInvoice", Variant(false)));
    if (!s.purchase())
        s.sendInvoice.value = flag(option(c, env, "SendInvoice", Variant(false)));
    // 0 stands for no report chosen; readReports later puts the first listed report in such a
    // slot.
    for (int slot = 0; slot < ReportSlotCount; ++slot)
        s.forms[std::size_t(slot)] =
            option(c, env, reportKey(ReportSlot(slot)).toLatin1().constData(), Variant::fromLong(0)).toLongOr(0);
}

void rereadOptions(SalesState& s, ds::QELConnect& c)
{
    const QString env = environmentOf(*s.kind);
    createDocOption(s, c, env);
    s.prnConsig.value = flag(option(c, env, "PrintConsignmD", Variant(false)));
    s.prnInvoice.value = flag(option(c, env, "PrintInvoice", Variant(false)));
}

bool applyCreateDoc(SalesState& s, const QString& value)
{
    const QString kind = value.trimmed();
    if (sameType(kind, "BANK") || sameType(kind, "B")) {
        s.docBank.value = 1;
        return true;
    }
    if (sameType(kind, "CASH") || sameType(kind, "C")) {
        s.docCash.value = 1;
        return true;
    }
    return false;
}

void applyPresets(SalesState& s, const PresetReader& preset)
{
    if (!preset)
        return;
    // An unset preset must not count as false: Empty and Null skip the assignment, so only a value
    // really given replaces an option.
    const auto given = [&](const char* name, auto apply) {
        const Variant v = preset(QLatin1String(name));
        if (!v.isEmpty() && !v.isNull())
            apply(v);
    };
    given("CreateDoc", [&](const Variant& v) { applyCreateDoc(s, v.toText()); });
    given("PrintBankDoc", [&](const Variant& v) { s.prnBank.value = flag(v); });
    given("PrintCashDoc", [&](const Variant& v) { s.prnCash.value = flag(v); });
    given("PrintConsignmD", [&](const Variant& v) { s.prnConsig.value = flag(v); });
    given("PrintInvoice", [&](const Variant& v) { s.prnInvoice.value = flag(v); });
    given("SendInvoice", [&](const Variant& v) { s.sendInvoice.value = flag(v); });
    // A value that is no number keeps the slot's present report. The toLatin1() temporary lives
    // until the call to given ends, so the pointer into it stays valid throughout.
    for (ReportSlot slot : {BankForm, CashForm, ConsignmentForm, InvoiceForm, SendInvoiceForm})
        given(reportKey(slot).toLatin1().constData(),
              [&](const Variant& v) { s.forms[slot] = v.toLongOr(s.forms[slot]); });
}

ReportLists readReports(SalesState& s, ds::QELConnect& c)
{
    ReportLists out;
    const bool purchase = s.purchase();
    const QString types = purchase ? QStringLiteral("'PDRECEIPTD', 'PDINVOICE', 'VDCASH', 'VDBANK'")
                                   : QStringLiteral("'SDCONSIGNMD', 'SDINVOICE', 'VDCASH', 'VDBANK'");
    // A database older than the description column has none to read.
    const Variant changed = c.ReadOption(0, QStringLiteral("DataBase"), QStringLiteral("lastStrucChange"), Variant());
    // A missing option counts as a current structure, and so does unreadable text, as its fallback
    // 39618 is not below the bound.
    const bool old = !changed.isEmpty() && changed.toLongOr(39618) < 39618;
    // The empty literal keeps four columns in both forms, so row[3] below exists either way.
    const QString select = old ? QStringLiteral("SELECT ID, Name, QELType, '' AS Description FROM GRReport ")
                               : QStringLiteral("SELECT ID, Name, QELType, Description FROM GRReport ");
    const ds::RowSet rows = c.readSql(select + QStringLiteral("WHERE UCase(QELType) IN (") + types +
                                      QStringLiteral(") AND (DontShow = False OR DontShow IS NULL) ORDER BY Name, ID"));
    s.reportDescriptions.clear();
    const auto add = [&](ReportSlot slot, int32_t id, const QString& name) {
        out.lists[slot].push_back({id, name});
        // Rows arrive by name and then ID, so the first one added fills an unset slot. A slot
        // already set by an option or preset keeps its report, whether or not the list holds it.
        if (s.forms[slot] == 0)
            s.forms[slot] = id;
    };
    for (const auto& row : rows.rows) {
        const int32_t id = row[0].toLongOr(0);
        const QString name = row[1].toText();
        const QString type = row[2].toText();
        if (sameType(type, "SDCONSIGNMD") || sameType(type, "PDRECEIPTD"))
            add(ConsignmentForm, id, name);
        else if (sameType(type, "SDINVOICE") || sameType(type, "PDINVOICE")) {
            add(InvoiceForm, id, name);
            add(SendInvoiceForm, id, name);
        } else if (sameType(type, "VDBANK"))
            add(BankForm, id, name);
        else if (sameType(type, "VDCASH"))
            add(CashForm, id, name);
        const QString description = row[3].toText();
        if (!description.isEmpty())
            s.reportDescriptions.insert(QString::number(id), description);
    }
    return out;
}

ds::CachePtr followUps(const ds::CachePtr& document, const QString& nextType)
{
    return linked(document, nextType, true);
}

ds::CachePtr sources(const ds::CachePtr& document, const QString& previousType)
{
    return linked(document, previousType, false);
}

ds::CachePtr nextDocument(const ds::CachePtr& document)
{
    if (!document)
        return nullptr;
    const QString type = document->TypeName();
    if (sameType(type, "SDOrder"))
        return followUps(document, QStringLiteral("SDConsignmD"));
    if (sameType(type, "PDOrder"))
        return followUps(document, QStringLiteral("PDReceiptD"));
    return nullptr;
}

Chain chainOf(const ds::CachePtr& document, const DocKind& kind)
{
    Chain chain;
    const QString consType = consignmentType(kind.purchase);
    const QString invType = invoiceType(kind.purchase);
    // startBox 1 is a consignment note or receipt and 2 an invoice, so the document fills its own
    // place and only the other is looked up.
    if (kind.startBox == 1) {
        chain.consignment = document;
        chain.invoice = followUps(document, invType);
    } else if (kind.startBox == 2) {
        chain.invoice = document;
        chain.consignment = sources(document, consType);
    } else {
        // For other documents the note is found first and the invoice looked for behind it. An
        // invoice made straight from the document, with no note between, is caught by the second
        // lookup.
        chain.consignment = nextDocument(document);
        if (chain.consignment)
            chain.invoice = followUps(chain.consignment, invType);
        if (!chain.invoice)
            chain.invoice = followUps(document, invType);
    }
    return chain;
}

ds::RowSet paymentRows(const ds::CachePtr& invoice, const QString& columns, const QString& tail)
{
    const int32_t id = recordIdOf(invoice);
    const std::shared_ptr<ds::QELConnect> c = invoice ? invoice->Connection() : nullptr;
    if (id == 0 || !c)
        return {};
    return c->readSql(QStringLiteral("SELECT ") + columns
                      + QStringLiteral(" FROM VDVoucherRow R, VDVoucher V WHERE V.ID=R.IDVDVoucher AND R.IDSourceDoc=")
                      + QString::number(id) + QLatin1Char(' ') + tail);
}

Payments paymentsOf(const ds::CachePtr& invoice)
{
    Payments p;
    const ds::RowSet rows = paymentRows(invoice, QStringLiteral("R.IDVDVoucher, V.DocName, Sum(R.DocAmount) AS S"),
                                        QStringLiteral("GROUP BY R.IDVDVoucher, V.DocName ORDER BY R.IDVDVoucher"));
    int64_t paid = 0;
    // One row stands for one voucher, lowest ID first, so firstKind is that voucher's type. Rows
    // (5, VDBank, 100) and (9, VDCash, 50) give 2 vouchers, paid 150 and firstKind VDBank. A Null
    // sum still counts as a voucher but adds nothing.
    for (const auto& row : rows.rows) {
        if (p.vouchers == 0)
            p.firstKind = row[1].toText();
        ++p.vouchers;
        if (!row[2].isNull() && !row[2].isEmpty())
            paid += row[2].toCurrency().raw;
    }
    p.paid = Currency{paid};
    return p;
}

MayCreate rightsOf(const ds::CachePtr& document)
{
    // Held weakly so that a stored callback does not keep the connection alive; once it is gone,
    // the answer is that there is no right.
    std::weak_ptr<ds::QELConnect> weak = document ? document->Connection() : nullptr;
    return [weak](const QString& type) {
        const std::shared_ptr<ds::QELConnect> c = weak.lock();
        return c && (c->AccessRights(type, ds::right::Add) & ds::right::Add) != 0;
    };
}

Preparation prepare(SalesState& s, const ds::CachePtr& document, const PresetReader& preset, const MayCreate& mayCreate)
{
    Preparation out;
    // document must not be null, as it is used unchecked from here on. A type without a kind
    // returns early, before updating is set, so that flag is not left on.
    s.docType = document->TypeName();
    s.kind = docKindOf(s.docType);
    if (!s.kind)
        return out;
    const std::shared_ptr<ds::QELConnect> c = document->Connection();
    s.amount = document->Field(QStringLiteral("TotalAmount")).toCurrency();
    s.prePaid = Currency{0};
    s.oneVoucher = false;
    if (s.kind->startBox == 1)
        s.docConsig.value = 1;
    else if (s.kind->startBox == 2)
        s.docInvoice.value = 1;
    // These describe the previous document and must be cleared, since the code below only sets
    // them to true.
    s.bankPaymentExists = s.cashPaymentExists = s.invoiceExists = false;
    restoreChecks(s);

    s.updating = true;
    // optionsRead is set near the end, so a first preparation that throws is repeated as a first
    // one.
    const bool first = !s.optionsRead;
    if (first && c) {
        readOptions(s, *c);
        saveChecks(s);
    }
    // On later preparations presets apply only if SetValues is true; otherwise they would
    // overwrite boxes changed since.
    if (preset && (first || preset(QStringLiteral("SetValues")).isTrue()))
        applyPresets(s, preset);
    if (first && c) {
        // Comes after options and presets, because readReports gives a default only to slots they
        // left at 0.
        out.lists = readReports(s, *c);
        out.listsRead = true;
    }

    out.chain = chainOf(document, *s.kind);
    if (out.chain.consignment) {
        // A note or receipt that exists is not to be made again, so its box is ticked and locked.
        s.docConsig.value = 1;
        s.docConsig.enabled = false;
    } else {
        s.docConsig.enabled = true;
    }
    bool paymentsExist = false;
    if (out.chain.invoice) {
        // The payment goes against the invoice: its total less what is paid.
        s.amount = out.chain.invoice->Field(QStringLiteral("TotalAmount")).toCurrency();
        const Payments p = paymentsOf(out.chain.invoice);
        s.prePaid = p.paid;
        s.oneVoucher = p.vouchers == 1;
        // 2 marks an invoice found in the chain, apart from the plain tick 1. The branch without
        // an invoice turns a leftover 2 back to 0 but keeps a 1.
        s.docInvoice.value = 2;
        s.docInvoice.enabled = true;
        s.invoiceExists = true;
        paymentsExist = p.vouchers > 0;
        if (paymentsExist) {
            // With one voucher, its type decides which payment is taken as existing. With two or
            // more, neither flag is set and the payment boxes stay as they are here.
            if (s.oneVoucher && sameType(p.firstKind, "VDBank")) {
                if (s.considerExisting) {
                    s.docCash.value = 0;
                    s.docBank.value = 1;
                }
                s.bankPaymentExists = true;
            } else if (s.oneVoucher && sameType(p.firstKind, "VDCash")) {
                if (s.considerExisting) {
                    s.docCash.value = 1;
                    s.docBank.value = 0;
                }
                s.cashPaymentExists = true;
            }
            s.optAdd = true;
            s.optChange = false;
            // Changing needs a single voucher to replace, so with two or more only adding is
            // offered.
            s.optChangeEnabled = s.oneVoucher;
        }
    } else {
        if (s.docInvoice.value == 2)
            s.docInvoice.value = 0;
        s.docInvoice.enabled = true;
    }
    if (!first && !paymentsExist) {
        // rereadOptions can tick a payment box but not clear one, so ticks left from the previous
        // document must go first.
        if (s.considerExisting) {
            s.docCash.value = 0;
            s.docBank.value = 0;
        }
        s.docCash.enabled = true;
        s.docBank.enabled = true;
        setPaymentOptions(s);
        if (c)
            rereadOptions(s, *c);
    } else if (!paymentsExist) {
        setPaymentOptions(s);
    }
    s.checksReady = true;
    enableChecks(s, mayCreate);
    s.optionsRead = true;
    // updating stays set through enableChecks and is cleared only once the boxes are final.
    s.updating = false;
    s.paidEdited = false;
    return out;
}

}  // namespace qel::sales
