/*
 * Fills the row sheets of a document started as a copy of the one on screen, then adapts the
 * copies. copyRows() reads the old rows into memory, points the cache at the rows of the new head
 * record and writes the copies there, so the reading has to come before the switch. newAmount(),
 * newCredit() and after() work on the document's row table, found through the head's type name:
 * they rescale to a total, reverse signs or clear quantities. m_active decides whether rows are
 * copied, and the caption, which after() clears, tells a credit note from other copies.
 */
#include "client/browser/newbyold.h"

#include "client/browser/browserrules.h"
#include "client/browser/masterdetail.h"
#include "client/browser/qelbrowser.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/server/params.h"
#include "shared/msgbox.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/uistrings.h"

#include <cmath>

namespace qel::browser {

namespace cp = ds::cacheprop;

namespace {

bool tableIs(const QString& table, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (table.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isRowTable(const QString& table)
{
    return table.endsWith(QLatin1String("Row"), Qt::CaseInsensitive);
}

bool hasField(const ds::CachePtr& c, const QString& name)
{
    return c->fieldIndex(name) >= 0;
}

// Null and empty values count as 0, so the sums and zero tests below need no check of their own.
double number(const ds::CachePtr& c, const char* name)
{
    const Variant v = c->Field(QString::fromLatin1(name));
    return v.isNull() || v.isEmpty() ? 0.0 : v.toDouble();
}

// Writes a value a row table may lack: a missing field is no failure.
void setIfThere(const ds::CachePtr& c, const char* name, const Variant& value)
{
    const QString n = QString::fromLatin1(name);
    if (hasField(c, n))
        c->setField(n, value);
}

// Missing, null and empty fields stay as they are. A Currency changes sign on its raw integer and
// stays a Currency, without a detour through floating point: 12.50, held as 125000, becomes
// -125000. Any other kind is written back as a double.
void negate(const ds::CachePtr& c, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QString n = QString::fromLatin1(name);
        if (!hasField(c, n))
            continue;
        const Variant v = c->Field(n);
        if (v.isNull() || v.isEmpty())
            continue;
        c->setField(n, v.kind() == Variant::Kind::Currency ? Variant(Currency{-v.toCurrency().raw}) : Variant(-v.toDouble()));
    }
}

// A table without the field gives an empty text, which the callers treat like a row that has no
// follow-up rows.
QString completionOf(const ds::CachePtr& c)
{
    return hasField(c, QStringLiteral("CompletionType")) ? c->Field(QStringLiteral("CompletionType")).toText() : QString();
}

// A row's value per unit of its quantity.
double unitOf(const ds::CachePtr& c, const char* value)
{
    // The absolute value makes the result independent of what was negated before: -30 over 3 and
    // -30 over -3 both give 10. The quantity must not be 0; the callers test it first.
    return std::fabs(number(c, value) / number(c, "Quantity"));
}

// The links whose rows go with a copied row (besides "Next").
bool linkCopied(const QString& table, const QString& link, bool reservations, bool refOnly)
{
    if (sameName(link, QStringLiteral("DRStockReserveRel")))
        return reservations && isRowTable(table);
    if (sameName(link, QStringLiteral("BQStatmCondition")))
        return sameName(table, QStringLiteral("BQStatementRow"));
    if (sameName(link, QStringLiteral("WQStatmCondition")))
        return sameName(table, QStringLiteral("WQStatementRow"));
    // refOnly is true for a link without the DocRows attribute, so this link is copied only where
    // it is not a document's own rows.
    if (sameName(link, QStringLiteral("GRPRICELQUANTITY")))
        return refOnly && sameName(table, QStringLiteral("GRPRICELISTREL"));
    return false;
}

}  // namespace

NewByOld::NewByOld(QELBrowser& browser, QELBug& bug, SheetData& data, MasterDetail& masterDetail)
    : m_b(browser), m_bug(bug), m_data(data), m_masterDetail(masterDetail)
{
}

SDObjectPtr NewByOld::headData() const
{
    return m_b.DocOB()->DataOB();
}

bool NewByOld::isCredit() const
{
    // The kind of copy is known only from the command's caption, so the answer holds until after()
    // clears it.
    return sameName(m_caption, UIStrings::GetUIString(textid::NewCreditByOld));
}

void NewByOld::copyRows(const ds::CachePtr& cache, const SDObjectPtr& data, bool top)
{
    Proc p(m_bug, QStringLiteral("QELBrowser.AddNewInBrowser"));
    p.run([&] {
        // Only an object cache with a source can be attached again below; anything else is left
        // untouched.
        if (!cache || !sameName(cache->typeName(), QStringLiteral("QELObjCache")) || !cache->Source())
            return;
        const SDObjectPtr h = headData();
        const QString headTable = h ? h->Data()->TypeName() : QString();
        const QString table = cache->TypeName();
        bool reservations = true;
        if (sameName(table, QStringLiteral("DDStoreDRow")) && data) {
            data->ClearCache(QStringLiteral("DRStockReserve"));
            // The reservation relations survive only in a credit note whose head is not
            // PDReceiptD. In the other cases their cache is dropped and reservations turns false,
            // so that readRows() does not take the link along either.
            if (!(isCredit() && !sameName(headTable, QStringLiteral("PDReceiptD")))) {
                reservations = false;
                data->ClearCache(QStringLiteral("DRStockReserveRel"));
            }
        }
        // A nested cache is always a candidate for copying, a cache of the head only when
        // copiesLink() accepts its link. Without a copy the cache is still switched to the new
        // head below.
        const bool copy = !top || copiesLink(data, headTable);
        std::vector<OldRow> old;
        if (copy && m_active) {
            // Set before the rows are read, so the flag is also true when the old document turns
            // out to have no rows.
            m_rowsCopied = true;
            old = readRows(cache, data, reservations);
        }
        // The cache shows the (no) rows of the new head record.
        cache->SetProp(cp::AttachRows, Variant(false));
        // With a data object the switch goes through SheetData, which is given the new head as
        // well; a bare cache is attached to its own source again. AttachRows is off just for this
        // step and on again before any copy is written.
        if (data)
            m_data.rebase(data, h);
        else
            cache->Attach(cache->Source());
        cache->SetProp(cp::AttachRows, Variant(true));
        // The old rows are gone from the cache by now, so old is the only place the copies can
        // come from.
        if (!copy || old.empty() || !m_active)
            return;
        writeRows(cache, data, old);
        followSplitMaster(table);
    });
}

// Whether the rows of the head's link are copied: a document's rows, and an
// account's category and type relations.
bool NewByOld::copiesLink(const SDObjectPtr& data, const QString& headTable) const
{
    // A data object that no link of the head leads to is not copied.
    const auto link = m_data.headLinkOf(headData(), data);
    return link
        && ((link->attributes & ds::fieldattr::DocRows) != 0
            || (sameName(headTable, QStringLiteral("BRAccount"))
                && (sameName(link->name, QStringLiteral("BRACCOUNTCATREL"))
                    || sameName(link->name, QStringLiteral("BRACCOUNTTYPEREL")))));
}

// The old rows (deleted ones left out) with the rows of the links that go with them.
std::vector<NewByOld::OldRow> NewByOld::readRows(const ds::CachePtr& cache, const SDObjectPtr& data, bool reservations)
{
    std::vector<OldRow> old;
    // End and beginning at once mean an empty cache, for which there is nothing to move through.
    if (!cache->isOpen() || (cache->isEOF() && cache->isBOF()))
        return old;
    const QString table = cache->TypeName();
    for (cache->MoveFirst(); !cache->isEOF(); cache->MoveNext()) {
        if (cache->GetProp(cp::Deleted).isTrue())
            continue;
        OldRow row;
        // The bookmark is kept so that writeRows() can mark the copy with the row it came from.
        row.bookmark = cache->Bookmark();
        for (const ds::FieldDef& f : cache->fieldDefs()) {
            if (f.kind == ds::FieldKind::Column) {
                // QHash tells upper from lower case, so the names are stored in lower case and
                // writeRows() lowers them the same way before it looks them up.
                row.values.insert(f.name.toLower(), cache->Field(f.name));
                continue;
            }
            if (f.kind != ds::FieldKind::Link || !data || !(f.attributes & ds::fieldattr::RowsLink))
                continue;
            // The follow-up rows go along only when the table name ends in "Row" and this row has
            // a completion type. Such a link skips the linkCopied() test and, unlike the others,
            // keeps its cache even when it is empty.
            const bool next =
                sameName(f.name, QStringLiteral("Next")) && isRowTable(table) && !completionOf(cache).isEmpty();
            const bool refOnly = (f.attributes & ds::fieldattr::DocRows) == 0;
            if (!next && !linkCopied(table, f.name, reservations, refOnly))
                continue;
            const SDObjectPtr rows = data->GetCache(f.name);
            // The entry holds the linked data object and not its values; copyLinkedRows() walks
            // through its rows later, once the copy of this row is stored. A link without rows
            // gets no entry.
            if (rows && rows->Data()->RecordCount() > 0)
                row.links.emplace_back(f.name, rows);
            else if (!next)
                data->ClearCache(f.name);
        }
        old.push_back(std::move(row));
    }
    return old;
}

// The copies: the fields a new-by-old copy takes, the references but the one
// to the old document, the tax of the new document's date; the rows of the
// old row's links go with each.
void NewByOld::writeRows(const ds::CachePtr& cache, const SDObjectPtr& data, const std::vector<OldRow>& old)
{
    // The field definitions, their NewByOld property and the link column are taken from the source
    // cache, while the values are written through the cache on screen.
    const ds::CachePtr base = cache->Source();
    const SDObjectPtr h = headData();
    const bool credit = isCredit();
    // The window's document date, for the tax of a new date; without one the old tax stays.
    const Variant docDate = h && h->Data()->fieldIndex(QStringLiteral("DocDate")) >= 0
                                ? h->Data()->Field(QStringLiteral("DocDate"))
                                : Variant();
    for (const OldRow& row : old) {
        cache->AddNew();
        cache->SetProp(cp::CopiedRow, row.bookmark);
        for (const ds::FieldDef& f : base->fieldDefs()) {
            if (f.kind == ds::FieldKind::Column) {
                // A column must pass two tests: copiedByOld() for its name and the NewByOld
                // property of the field. One that fails either is not written and keeps what
                // AddNew gave it.
                if (copiedByOld(f.name) && fieldProp(base, f.name, ds::fieldprop::NewByOld).isTrue())
                    cache->setField(f.name, row.values.value(f.name.toLower()));
            } else if (f.kind == ds::FieldKind::Link && (f.attributes & ds::fieldattr::Reference)) {
                // The column that points to the document is the new document's own.
                const QString key = f.linkColumn;
                // A reference is copied through its key column. Left out are references without
                // one, keys that keyCopiedByOld() refuses and the column that links the row to its
                // head; copying that last one would tie the new row to the old document.
                if (key.isEmpty() || !keyCopiedByOld(key) || sameName(key, base->Link().field))
                    continue;
                Variant value = row.values.value(key.toLower());
                // ChangeTax gets the old tax and the new document's date and returns the tax to
                // store; an old value that is no number goes in as 0. A credit note keeps the old
                // tax, so that it reverses the document with the same one.
                if (sameName(key, QStringLiteral("IDGRTAX")) && !credit && !docDate.isNull() && !docDate.isEmpty())
                    value = Variant(int(m_b.DocOB()->ChangeTax(int32_t(value.toLongOr(0)), docDate.toDouble())));
                cache->setField(key, value);
            }
        }
        // The row is stored before its links are opened, because GetCache below has to give the
        // links of this new row and not those of another.
        cache->Update();
        for (const auto& [link, rows] : row.links) {
            // Without a data object, or without a cache for the link, the linked rows are dropped
            // and the row itself remains.
            const SDObjectPtr target = data ? data->GetCache(link) : nullptr;
            if (target)
                copyLinkedRows(rows->Data(), target->Data());
        }
    }
}

// The detail grid of a split display follows the master grid's first copied row.
void NewByOld::followSplitMaster(const QString& table)
{
    if (!dispmode::isSplit(m_b.DispMode()))
        return;
    // Grid 1 is used only when it shows the table just copied; copying the rows of another sheet
    // does not move the detail.
    if (QELGrid* g = m_b.grid(1))
        if (const SDObjectPtr shown = g->DocOB()->DataOB(); shown && sameName(shown->Data()->TypeName(), table)) {
            shown->Data()->MoveFirst();
            // The last argument 0 says that the master is on an existing row, so follow() unlocks
            // the detail and fills it.
            if (!shown->Data()->isEOF())
                m_masterDetail.follow(1, shown->Data()->Bookmark(), 0);
            m_bug.RaiseShutdownError();
        }
}

// The rows of an old row's link into the new row's link (a nested copy).
void NewByOld::copyLinkedRows(const ds::CachePtr& from, const ds::CachePtr& to)
{
    // A cache without a source describes its own fields.
    const ds::CachePtr base = to->Source() ? to->Source() : to;
    for (from->MoveFirst(); !from->isEOF(); from->MoveNext()) {
        if (from->GetProp(cp::Deleted).isTrue())
            continue;
        to->AddNew();
        // Here only plain columns are copied, by the same two tests as in writeRows(); references
        // are not followed and no tax is changed. A column the old rows lack is skipped.
        for (const ds::FieldDef& f : base->fieldDefs())
            if (f.kind == ds::FieldKind::Column && copiedByOld(f.name)
                && fieldProp(base, f.name, ds::fieldprop::NewByOld).isTrue() && from->fieldIndex(f.name) >= 0)
                to->setField(f.name, from->Field(f.name));
        to->Update();
    }
}

// The rows' record cache of the document's row table; null when there is none.
ds::CachePtr NewByOld::rowTableCache(QString* rowTable)
{
    const SDObjectPtr head = headData();
    if (!head)
        return nullptr;
    *rowTable = QELServFunctions::RowTableName(head->Data()->TypeName());
    return m_b.GetObject(*rowTable, 0);
}

void NewByOld::onRowTable(const QString& procedure, const RowsWork& work)
{
    Proc p(m_bug, procedure);
    p.setErrorAction(action::Quiet);
    p.run([&] {
        QString rowTable;
        if (const ds::CachePtr rows = rowTableCache(&rowTable))
            work(rows, rowTable);
    });
}

// Works in two passes: the first sums the old values, the second gives each row its share of the
// new total. Old amounts of 100 and 300 with a new total of 800 become 200 and 600; by quantity,
// rows of 1 and 3 pieces share the 800 in the same way, whatever their old amounts were.
void NewByOld::newAmount(bool byQuantity)
{
    onRowTable(QStringLiteral("QELBrowser.NewAmountByOld"), [&](const ds::CachePtr& rows, const QString& rowTable) {
        const QString headTable = headData()->Data()->TypeName();
        const bool taxReturn = sameName(headTable, QStringLiteral("WPTaxRetINF1_09"));
        double amount = 0, quantity = 0, stat = 0;
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
            // Each row has its own quiet Proc, so an error in one row does not end the sum over
            // the others.
            Proc sum(m_bug, QStringLiteral("QELBrowser.NewAmountByOld.Sum"));
            sum.setErrorAction(action::Quiet);
            sum.run([&] {
                // A tax return is summed by V8 alone. Its quantity sum stays 0, so a request by
                // quantity ends at the message below.
                if (taxReturn) {
                    amount += asCurrency(number(rows, "V8")).toDouble();
                    return;
                }
                amount += asCurrency(number(rows, "Amount")).toDouble();
                quantity += number(rows, "Quantity");
                if (hasField(rows, QStringLiteral("StatAmount")))
                    stat += asCurrency(number(rows, "StatAmount")).toDouble();
            });
        }
        // The quantity sum is the divisor of every share, so the method stops before the user is
        // asked for a total.
        if (byQuantity && quantity == 0) {
            docMsgBox(UIStrings::GetUIString(textid::TotalQuantityNull), msgstyle::Exclamation);
            return;
        }
        // The box opens with the old sum as its default. A cancelled box and an entered 0 both
        // leave the rows unchanged, and only the refresh runs.
        const double total = amountAsked(amount, byQuantity);
        if (total != 0) {
            const SDObjectPtr rowData = m_data.find(rowTable + QLatin1Char('_'));
            const bool followUps = !tableIs(rowTable, {"BDBOOKINGOROW", "VDVoucherRow", "CADOCROW", "WDOCUMENTROW",
                                                       "WPTaxRetINF1Row_09"});
            for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
                if (taxReturn) {
                    rows->setField(QStringLiteral("V8"), Variant(rescaled(total, number(rows, "V8"), amount)));
                } else {
                    double newAmount = 0;
                    if (byQuantity) {
                        newAmount = rescaled(total, number(rows, "Quantity"), quantity);
                        setIfThere(rows, "StatAmount", asCurrency(newAmount));
                    } else {
                        // StatAmount is scaled by its own sum, which can be 0 although the amounts
                        // are not; the row then gets 0 and nothing is divided by zero.
                        setIfThere(rows, "StatAmount",
                                   asCurrency(stat == 0 ? 0.0 : rescaled(total, number(rows, "StatAmount"), stat)));
                        newAmount = rescaled(total, number(rows, "Amount"), amount);
                    }
                    rows->setField(QStringLiteral("Amount"), asCurrency(newAmount));
                    setIfThere(rows, "NetMass", Variant(0));
                    setIfThere(rows, "CNQuantity", Variant(0));
                }
                // The quantities are cleared in both modes. The share by quantity reads Quantity,
                // so it must be worked out above this line.
                setIfThere(rows, "Quantity", Variant(0));
                setIfThere(rows, "BaseQuantity", Variant(0));
                setIfThere(rows, "AltQuantity", Variant(0));
                rows->Update();
                if (sameName(rowTable, QStringLiteral("BDBOOKINGOROW")))
                    setIfThere(rows, "AmountBase", Variant(0));
                // Comes after the row's new Amount is set, because rescaleFollowUps() shares out
                // that new amount when it works by quantity.
                if (followUps && !taxReturn && rowData && !completionOf(rows).isEmpty())
                    rescaleFollowUps(rows, rowData, byQuantity, total, amount, stat);
            }
            // Called once after the loop, so the script finds all rows rescaled.
            adjustAllAmounts();
        }
        m_b.RefreshData(QString());
    });
}

// The new total amount from the input box (0 when cancelled); a text that is no amount asks again.
double NewByOld::amountAsked(double total, bool byQuantity)
{
    // With no input box installed the answer is the same as a cancel.
    const auto& box = documentHooks().inputBox;
    if (!box)
        return 0;
    const QString item = UIStrings::GetUIString(textid::NewAmount);
    const QString title = UIStrings::GetUIString(byQuantity ? textid::NewAmountByQuantity
                                                            : textid::NewAmountByOld);
    const SDObjectPtr head = headData();
    const ds::ServerPtr server = head ? head->Server() : nullptr;
    // Without a head or a server the parameters are created locally, so the question can still be
    // asked.
    const ds::ParamsPtr bag = server ? server->NewParams() : ds::IQELParamsImpl::create();
    bag->setItem(item, Variant(total));
    bag->setItem(item, QStringLiteral("DefaultValue"), Variant(total));
    while (box(bag, 1, title)) {
        try {
            // The raw value counts ten-thousandths: an entry of 12.50 is 125000 and returns as
            // 12.5. A text that cannot be converted throws, and the loop opens the box again.
            return bag->Item(item).toCurrency().raw / 10000.0;
        } catch (const Error&) {
            reportIgnoredError();   // not an amount: the box is shown again
        }
    }
    return 0;
}

// Each row is marked, negated and stored, then its follow-up and reservation rows are treated
// alike. The relation to the old document, the totals and the refresh follow once, after the loop.
void NewByOld::newCredit()
{
    onRowTable(QStringLiteral("QELBrowser.NewCreditByOld"), [&](const ds::CachePtr& rows, const QString& rowTable) {
        const SDObjectPtr head = headData();
        const QString headTable = head->Data()->TypeName();
        const bool payment = tableIs(headTable, {"VDBank", "VDCash", "VDBalanceDoc"});
        const bool stock = tableIs(headTable, {"SDConsignmD", "SDExpenseD", "DDMovement"});
        const SDObjectPtr rowData = m_data.find(rowTable + QLatin1Char('_'));
        for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
            rows->setField(QStringLiteral("@IsCreditByOld"), Variant(true));
            negate(rows, {"Amount", "AmountBase", "TaxAmount"});
            // Payment documents have amount fields of their own to reverse and skip the steps for
            // quantity and unit price.
            if (payment) {
                negate(rows, {"DocAmount", "ApproxDifference", "PAmount", "DocPenalty", "RateDiffProfit", "RateDiffLoss",
                              "PAmountBase", "ApproxDifferenceBase"});
            } else {
                // Amount is already negative here and Quantity is not yet, but unitOf() drops the
                // sign: -50 over 5 gives a price of 10. A row with quantity 0 gets no unit price.
                if (number(rows, "Quantity") != 0)
                    rows->setField(QStringLiteral("@CreditUnitPrice"), Variant(unitOf(rows, "Amount")));
                negate(rows, {"Quantity"});
                if (!sameName(headTable, QStringLiteral("BDBookingO")) && !sameName(rowTable, QStringLiteral("WDOCUMENTROW")))
                    negate(rows, {"CNQuantity", "StatAmount", "BaseQuantity", "AltQuantity"});
            }
            if (stock) {
                negate(rows, {"Cost"});
                // Both values are negated by now, and the cost per unit still comes out positive:
                // -40 over -4 gives 10.
                if (number(rows, "Quantity") != 0)
                    rows->setField(QStringLiteral("@CreditCost"), Variant(unitOf(rows, "Cost")));
            }
            rows->Update();
            if (!rowData)
                continue;
            if (!tableIs(rowTable, {"BDBOOKINGOROW", "VDVoucherRow", "CADOCROW", "WDOCUMENTROW"})
                && !completionOf(rows).isEmpty())
                negateFollowUps(rowData, stock);
            // The reservations have to carry the same sign as the stock row they belong to, so
            // their quantities are reversed with it.
            if (stock && rowData->CheckCache(QStringLiteral("DRStockReserveRel")))
                if (const SDObjectPtr rel = rowData->GetCache(QStringLiteral("DRStockReserveRel"))) {
                    const ds::CachePtr r = rel->Data();
                    for (r->MoveFirst(); !r->isEOF(); r->MoveNext()) {
                        r->setField(QStringLiteral("@IsCreditByOld"), Variant(true));
                        negate(r, {"Quantity"});
                        r->Update();
                    }
                }
        }
        linkCreditToOld(headTable);
        adjustAllAmounts();
        m_b.RefreshData(QString());
    });
}

// The follow-up rows ("Next") of a rescaled row: their amounts in proportion
// (by quantity: the row's amount shared by base quantity), their quantities cleared.
void NewByOld::rescaleFollowUps(const ds::CachePtr& rows, const SDObjectPtr& rowData, bool byQuantity, double total,
                                double amount, double stat)
{
    const SDObjectPtr next = rowData->GetCache(QStringLiteral("Next"));
    if (!next)
        return;
    const ds::CachePtr n = next->Data();
    double base = 0;
    // The sum needs a pass of its own, because the loop below clears BaseQuantity row by row.
    for (n->MoveFirst(); !n->isEOF(); n->MoveNext())
        base += number(n, "BaseQuantity");
    // This is the new amount, which newAmount() wrote before the call.
    const double rowAmount = number(rows, "Amount");
    for (n->MoveFirst(); !n->isEOF(); n->MoveNext()) {
        if (byQuantity) {
            const double share = rescaled(rowAmount, number(n, "Quantity"), base);
            n->setField(QStringLiteral("Amount"), Variant(share));
            setIfThere(n, "StatAmount", Variant(share));
        } else {
            // The divisor is the old sum of the whole document and not of these rows, so a
            // follow-up row changes by the same factor as its main row: with 400 raised to 800, an
            // amount of 30 becomes 60.
            n->setField(QStringLiteral("Amount"), Variant(rescaled(total, number(n, "Amount"), amount)));
            if (stat != 0)
                setIfThere(n, "StatAmount", Variant(rescaled(total, number(n, "StatAmount"), stat)));
        }
        for (const char* f : {"NetMass", "CNQuantity", "Quantity", "BaseQuantity", "AltQuantity"})
            setIfThere(n, f, Variant(0));
        n->Update();
    }
}

// The follow-up rows ("Next") of a credited row, negated.
void NewByOld::negateFollowUps(const SDObjectPtr& rowData, bool stock)
{
    const SDObjectPtr next = rowData->GetCache(QStringLiteral("Next"));
    if (!next)
        return;
    const ds::CachePtr n = next->Data();
    for (n->MoveFirst(); !n->isEOF(); n->MoveNext()) {
        n->setField(QStringLiteral("@IsCreditByOld"), Variant(true));
        // The unit price is stored only for a quantity other than 0, which unitOf() needs as its
        // divisor. Its sign does not depend on the negation in the next step.
        if (number(n, "Quantity") != 0)
            n->setField(QStringLiteral("@CreditUnitPrice"), Variant(unitOf(n, "Amount")));
        negate(n, {"Amount", "Quantity", "BaseQuantity", "CNQuantity", "StatAmount", "AltQuantity"});
        // The cost is reversed only for the stock documents that newCredit() recognises by the
        // head's table.
        if (stock) {
            negate(n, {"Cost"});
            if (number(n, "Quantity") != 0)
                n->setField(QStringLiteral("@CreditCost"), Variant(unitOf(n, "Cost")));
        }
        n->Update();
    }
}

// The document's script adjusts its totals to the changed rows.
void NewByOld::adjustAllAmounts()
{
    const DocObjectPtr doc = m_b.DocOB();
    // The script runs on the document that owns it when there is one, otherwise on this document
    // itself.
    const DocObjectPtr owner = doc->ScriptOB();
    ScriptCall call;
    call.name = QStringLiteral("@AdjustAllAmounts");
    docEvaluateScript(owner ? *owner : *doc, call);
}

// The credit note names the document it credits (a relation row of the head's
// relations link); a head without such a link gets none.
void NewByOld::linkCreditToOld(const QString& headTable)
{
    const SDObjectPtr head = headData();
    if (!head || head->Data()->fieldIndex(QStringLiteral("NextDocRel")) < 0)
        return;
    const ds::CachePtr rel = m_b.GetObject(QStringLiteral("NextDocRel"), 0);
    if (!rel)
        return;
    rel->SetProp(cp::AttachRows, Variant(false));
    if (rel->Source())
        rel->Attach(rel->Source());
    rel->AddNew();
    setIfThere(rel, "SessionID", Variant(0));
    // A credit note has the same type as the document it credits, so one table name serves for
    // both ends of the relation.
    rel->setField(QStringLiteral("PrevDocName"), Variant(headTable));
    rel->setField(QStringLiteral("NextDocName"), Variant(headTable));
    rel->setField(QStringLiteral("IDPrevDoc"), head->Field(QStringLiteral("ID")));
    rel->Update();
}

void NewByOld::after()
{
    Proc p(m_bug, QStringLiteral("QELBrowser.AfterNewByOld"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        QString rowTable;
        const ds::CachePtr rows = rowTableCache(&rowTable);
        // Only the rows of a plain copy are cleared; a credit note keeps the negated quantities
        // that newCredit() gave it.
        if (rows && !isCredit() && sameName(rowTable, QStringLiteral("DDStoreDRow"))) {
            for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
                // A row that fails, for instance while its article is read, does not keep the
                // remaining rows from being cleared.
                Proc ignore(m_bug, QStringLiteral("QELBrowser.AfterNewByOld.Row"));
                ignore.setErrorAction(action::Quiet);
                ignore.run([&] {
                    // Rows whose article has quantity type "B" keep their quantities; the ordered
                    // quantity is cleared for both kinds.
                    if (rows->Field(QStringLiteral("GRARTICLE.QUANTITYTYPE")).toText() != QLatin1String("B")) {
                        setIfThere(rows, "Quantity", Variant(0));
                        setIfThere(rows, "BaseQuantity", Variant(0));
                        setIfThere(rows, "AltQuantity", Variant(0));
                    }
                    setIfThere(rows, "OrderedQuantity", Variant(0));
                    rows->Update();
                });
            }
        }
        m_b.RefreshData(QString());
        // The caption goes last because isCredit() reads it above. Clearing it also keeps a later
        // copy from being taken for a credit note.
        m_caption.clear();
    });
}

}  // namespace qel::browser
