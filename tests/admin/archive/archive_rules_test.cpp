// The deletion rules that hold documents back: vouchers that pay what stays
// ("Bank"), stock documents tied to open reservations ("Store", only before
// the store's closing date), wage documents not yet paid out ("Wages"); and
// the current stock balances each database makes from its own rows.
#include "archive_fixture.h"

#include "admin/archive/archive_deletion.h"
#include "admin/archive/archive_sync.h"
#include "components/dataserver/core/schema.h"
#include "components/dataserver/server/connection.h"
#include "shared/servfunctions/servfunctions_stock.h"

#include <map>

using namespace qel;
using admin::archive::DeletionOutcome;

namespace archivetest {
namespace {

// The cut-off day itself still belongs to what may go: a wage paid out on 31 January is deleted
// below.
const QDate kRulesCutOff(2026, 1, 31);

// Dates are stored as day numbers, so the calendar date is converted before it becomes a date
// value.
Variant datedIn2026(int month, int dayOfMonth)
{
    return Variant::fromDate(double(admin::archive::dayNumber(QDate(2026, month, dayOfMonth))));
}

// The helpers write rows either through insert or as plain SQL on the live database, and return
// IDs the tests use to tie documents together. The order in a test is: rows first, then the
// closing date, then makeArchive, then run.
class ArchiveRules : public ArchiveTest {
protected:
    // The ID returned is also the document's ID in GDocument, where the tests look for it whatever
    // its table. "F" makes it final; an empty state makes it a draft, which the deletion has to
    // keep.
    int32_t document(const char* table, int month, int dayOfMonth, const char* state = "F")
    {
        return insert(QLatin1String(table), {{"DocDate", datedIn2026(month, dayOfMonth)}, {"DocState", Variant(QLatin1String(state))}});
    }
    // A row written as it stands; its ID.
    int32_t raw(const QString& table, const QString& columns, const QString& values)
    {
        dstest::rawExec(live, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, values));
        // The highest ID is the new row's only because nothing else writes to the table in
        // between. Text among the values has to arrive already quoted.
        return dstest::rawValue(live, QStringLiteral("SELECT max(ID) FROM %1").arg(table)).toInt();
    }
    // The amount is the same 10 for every payment, as these tests turn on which documents are tied
    // and not on sums.
    int32_t pays(int32_t voucher, int32_t document)
    {
        return raw(QStringLiteral("VDVoucherRow"), QStringLiteral("IDVDVoucher, IDSourceDoc, Amount"),
                   QStringLiteral("%1, %2, 10").arg(voucher).arg(document));
    }
    // A stock row of a document: into the store (receipt) or out of it.
    int32_t stock(int32_t doc, bool in, double quantity, int32_t article = 7, const char* dealState = "", int month = 1)
    {
        // The document's ID fills both document columns, and the store is 1 on whichever side is
        // chosen. The cost is 2.5 per unit, so 10 units cost 25. The row is dated the 20th of the
        // month whatever the document's own day, so month has to be given for a document of
        // February.
        return raw(QStringLiteral("DDStoreDRow"),
                   QStringLiteral("IDGDocument, IDDoc, DocDate, IDGRArticle, %1, BaseQuantity, Quantity, Cost, DealState")
                       .arg(in ? QStringLiteral("IDReceiverStore") : QStringLiteral("IDSenderStore")),
                   QStringLiteral("%1, %1, %2, %3, 1, %4, %4, %5, '%6'")
                       .arg(doc)
                       .arg(dayLiteral(QDate(2026, month, 20)))
                       .arg(article)
                       .arg(quantity)
                       .arg(quantity * 2.5)
                       .arg(QLatin1String(dealState)));
    }
    // The reservation belongs to the row given, but that alone does not count as a link; the tests
    // also call link for the owner's row.
    int32_t reservation(int32_t ownerRow, double quantity)
    {
        return raw(QStringLiteral("DRStockReserve"), QStringLiteral("IDDDStoreDRow, Quantity"),
                   QStringLiteral("%1, %2").arg(ownerRow).arg(quantity));
    }
    // Ties a stock row to a reservation. The quantity may be 0, which ties the documents without
    // changing whether the reservation balances.
    void link(int32_t reservationId, int32_t row, double quantity)
    {
        raw(QStringLiteral("DRStockReserveRel"), QStringLiteral("IDDRStockReserve, IDDDStoreDRow, Quantity"),
            QStringLiteral("%1, %2, %3").arg(reservationId).arg(row).arg(quantity));
    }
    // The day itself stays open: a cut-off of 31 January needs at least 1 February here. Call it
    // after the documents are written, because a closed period does not take new ones.
    void closeStoreBefore(const QDate& day)
    {
        conn().WriteOption(0, QStringLiteral("DateFixed"), QStringLiteral("Store"), Variant(QString::number(admin::archive::dayNumber(day))));
    }
    // Returns nothing because ASSERT needs a void function. A failure here ends only this helper,
    // so the caller goes on to its own checks.
    void synchronise()
    {
        auto l = openArchive();
        ASSERT_TRUE(l);
        const auto out = admin::archive::synchronise(*l, *ds::Schema::builtIn(), QDate(2026, 3, 1));
        ASSERT_EQ(out.result, admin::archive::SyncOutcome::Done) << out.table.toStdString() << ": " << out.error.toStdString();
    }
    // Each call opens its own link to the archive and drops it on return, so the next check reads
    // both databases without it.
    DeletionOutcome run(const QString& key, const QDate& cutOff = kRulesCutOff)
    {
        auto l = openArchive();
        if (!l)
            return {};
        return admin::archive::deleteCategory(*l, *ds::Schema::builtIn(), key, cutOff);
    }
    // Which of the IDs a table of a database holds.
    QStringList present(const QString& file, const QString& table, const std::vector<int32_t>& ids) const
    {
        // The list goes into the IN clause, so callers pass at least one ID. The result comes back
        // in the order of the numbers.
        QStringList list;
        for (int32_t id : ids)
            list << QString::number(id);
        return dstest::rawColumn(file, QStringLiteral("SELECT ID FROM %1 WHERE ID IN (%2) ORDER BY ID").arg(table, list.join(QLatin1Char(','))));
    }
    static QStringList ids(std::vector<int32_t> v)
    {
        // Sorted as numbers before they become text, to match the order of the query in present.
        // As text, "10" would come before "9".
        std::sort(v.begin(), v.end());
        QStringList out;
        for (int32_t id : v)
            out << QString::number(id);
        return out;
    }
    // Empty as long as no deletion has been recorded under that name; otherwise the day number of
    // the cut-off.
    QString lastDeleted(const char* name) const
    {
        return dstest::rawValue(live, QStringLiteral("SELECT OptValue FROM QELOption WHERE Category = 'LastDeleted' AND Name = '%1'")
                                          .arg(QLatin1String(name)))
            .toString();
    }
};

TEST_P(ArchiveRules, BankKeepsVouchersThatShareAPaidDocumentWithOneThatStays)
{
    const int32_t late = document("SDInvoice", 2, 10);        // after the cut-off
    const int32_t shared = document("PDInvoice", 1, 6);
    const int32_t paid = document("SDInvoice", 1, 5);
    const int32_t unpaid = document("SDInvoice", 1, 7);
    const int32_t draft = document("SDInvoice", 1, 8, "");
    const int32_t openlyPaid = document("PDInvoice", 1, 9);
    // Only g pays q, and q itself is old and final. It stays just because g does, so an invoice is
    // never removed from under a voucher that is kept.
    const int32_t q = document("SDInvoice", 1, 3), r = document("SDInvoice", 1, 3), s = document("SDInvoice", 1, 3);

    const int32_t a = document("VDVoucher", 1, 20);           // pays a later invoice: stays
    pays(a, late);
    pays(a, shared);
    const int32_t b = document("VDVoucher", 1, 21);           // shares an invoice with a: stays
    pays(b, shared);
    const int32_t c = document("VDVoucher", 1, 22);           // goes, with the invoice it pays
    const int32_t cRow = pays(c, paid);
    const int32_t d = document("VDVoucher", 1, 23);           // pays a draft: stays
    pays(d, draft);
    const int32_t e = document("VDVoucher", 1, 24);           // a draft voucher pays the same invoice
    pays(e, openlyPaid);
    // The draft stays and so holds openlyPaid, and the shared invoice in turn holds the final
    // voucher e.
    const int32_t eDraft = document("VDVoucher", 1, 24, "");
    pays(eDraft, openlyPaid);
    // A chain held back one step at a time: i pays a later invoice, h shares s with i, g shares r with h.
    const int32_t g = document("VDVoucher", 1, 25);
    // The rule has to be repeated until nothing changes: i is held first by the late invoice, then
    // h through s, then g through r. Stopping after one or two rounds would wrongly delete g.
    pays(g, q);
    pays(g, r);
    const int32_t h = document("VDVoucher", 1, 26);
    pays(h, r);
    pays(h, s);
    const int32_t i = document("VDVoucher", 1, 27);
    pays(i, s);
    pays(i, late);
    // Pays nothing and is final; its date alone keeps it.
    const int32_t later = document("VDVoucher", 2, 2);
    makeArchive();

    // A row the archive lacks refuses the whole category.
    const int32_t extra = pays(c, unpaid);
    // The whole content is taken, so the check after the refusal would also notice a deletion that
    // was only partly undone.
    const QString before = contentOf(live);
    const DeletionOutcome refused = run(QStringLiteral("Bank"));
    EXPECT_EQ(refused.result, DeletionOutcome::Refused);
    EXPECT_EQ(refused.table, QStringLiteral("VDVoucherRow"));
    // Only the rows of c are counted, the one voucher that may go: its first payment and the extra
    // one. The table holds 14 rows in all at this point.
    EXPECT_EQ(refused.live, 2);
    EXPECT_EQ(refused.archived, 1);
    EXPECT_EQ(contentOf(live), before);
    EXPECT_TRUE(lastDeleted("Bank").isEmpty());
    // Live and archive agree again, and unpaid is back to being an invoice nobody paid, as the
    // next run expects.
    dstest::rawExec(live, QStringLiteral("DELETE FROM VDVoucherRow WHERE ID = %1").arg(extra));

    const DeletionOutcome out = run(QStringLiteral("Bank"));
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString();
    // Documents are counted, not their rows: cRow goes too and adds nothing to the number.
    EXPECT_EQ(out.records, 3);   // the voucher c, the invoices it paid and nobody paid
    const std::vector<int32_t> all = {late, shared, paid, unpaid, draft, openlyPaid, q, r, s, a, b, c, d, e, eDraft, g, h, i, later};
    EXPECT_EQ(present(live, QStringLiteral("GDocument"), all),
              ids({late, shared, draft, openlyPaid, q, r, s, a, b, d, e, eDraft, g, h, i, later}));
    EXPECT_EQ(present(live, QStringLiteral("VDVoucherRow"), {cRow}), QStringList());
    // What left the live database is still in the archive, under the same IDs.
    EXPECT_EQ(present(archivePath, QStringLiteral("VDVoucherRow"), {cRow}), ids({cRow}));
    EXPECT_EQ(present(archivePath, QStringLiteral("GDocument"), {c, paid, unpaid}), ids({c, paid, unpaid}));
    // The Bank deletion also takes invoices of both kinds, so it records its date for purchases
    // and sales as well.
    for (const char* name : {"Bank", "Purchase", "Sales"})
        EXPECT_EQ(lastDeleted(name), QString::number(admin::archive::dayNumber(kRulesCutOff))) << name;
}

TEST_P(ArchiveRules, StoreKeepsDocumentsTiedToReservationsThatStayOpen)
{
    // Settled: received and delivered in full by two old documents.
    const int32_t receipt = document("PDReceiptD", 1, 5), delivery = document("SDConsignmD", 1, 10);
    // Ten in and ten out, both rows before the cut-off: the reservation linked to them below is
    // balanced and nothing holds it.
    const int32_t receiptRow = stock(receipt, true, 10), deliveryRow = stock(delivery, false, 10);
    const int32_t settled = reservation(receiptRow, 10);
    link(settled, receiptRow, 10);
    link(settled, deliveryRow, 10);
    // Open: its delivery lies after the cut-off; a movement linked to it stays too.
    const int32_t openReceipt = document("PDReceiptD", 1, 6), lateDelivery = document("SDConsignmD", 2, 5);
    const int32_t movement = document("DDMovement", 1, 7);
    // This reservation balances too, five in and five out. What keeps it is the delivery's date,
    // and it then holds the receipt and the movement.
    const int32_t openRow = stock(openReceipt, true, 5);
    const int32_t open = reservation(openRow, 5);
    link(open, openRow, 5);
    link(open, stock(lateDelivery, false, 5, 7, "", 2), 5);
    link(open, stock(movement, false, 0), 0);
    // Unbalanced: 4 in, 3 out.
    const int32_t partReceipt = document("PDReceiptD", 1, 8), partDelivery = document("SDConsignmD", 1, 9);
    // One unit is still reserved, so both documents stay although they are old and final.
    const int32_t partRow = stock(partReceipt, true, 4);
    const int32_t part = reservation(partRow, 4);
    link(part, partRow, 4);
    link(part, stock(partDelivery, false, 3), 3);
    // Held back in two steps: this delivery also serves the unbalanced reservation.
    const int32_t chainReceipt = document("PDReceiptD", 1, 11), chainDelivery = document("SDConsignmD", 1, 12);
    // The reservation is balanced at 6 and 6. Its delivery is also linked to the unbalanced one,
    // with quantity 0, so the delivery stays, then this reservation, and then the receipt.
    const int32_t chainRow = stock(chainReceipt, true, 6);
    const int32_t chain = reservation(chainRow, 6);
    link(chain, chainRow, 6);
    link(chain, stock(chainDelivery, false, 6), 6);
    link(part, stock(chainDelivery, false, 0), 0);
    // No reservation touches the plain movement, so it goes. The draft receipt stays because of
    // its state.
    const int32_t plainMove = document("DDMovement", 1, 13), draftReceipt = document("PDReceiptD", 1, 14, "");
    // The cost document goes with the stock documents; the order is old and final but does not
    // belong to this category.
    const int32_t costs = document("DDCostInvD", 1, 15), order = document("SDOrder", 1, 2);
    stock(plainMove, false, 1);
    // Closed when its documents are written: the deletion is the suite's own
    // work, which the closed period lets pass.
    closeStoreBefore(QDate(2026, 3, 1));
    makeArchive();

    const DeletionOutcome out = run(QStringLiteral("Store"));
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString();
    // The receipt, the delivery, the plain movement and the cost document. The settled reservation
    // and its links are not counted.
    EXPECT_EQ(out.records, 4);
    const std::vector<int32_t> all = {receipt, delivery, openReceipt, lateDelivery, movement, partReceipt, partDelivery,
                                      chainReceipt, chainDelivery, plainMove, draftReceipt, costs, order};
    EXPECT_EQ(present(live, QStringLiteral("GDocument"), all),
              ids({openReceipt, lateDelivery, movement, partReceipt, partDelivery, chainReceipt, chainDelivery, draftReceipt, order}));
    // The settled reservation went with its rows, and the archive keeps all of it.
    EXPECT_EQ(present(live, QStringLiteral("DRStockReserve"), {settled, open, part, chain}), ids({open, part, chain}));
    EXPECT_EQ(present(live, QStringLiteral("DDStoreDRow"), {receiptRow, deliveryRow}), QStringList());
    EXPECT_EQ(present(archivePath, QStringLiteral("DDStoreDRow"), {receiptRow, deliveryRow}), ids({receiptRow, deliveryRow}));
    // Both links are there, the receipt's and the delivery's, so the archived reservation can
    // still be followed to its rows.
    EXPECT_EQ(dstest::rawValue(archivePath, QStringLiteral("SELECT count(*) FROM DRStockReserveRel WHERE IDDRStockReserve = %1").arg(settled)).toInt(), 2);
    EXPECT_EQ(lastDeleted("Store"), QString::number(admin::archive::dayNumber(kRulesCutOff)));
}

TEST_P(ArchiveRules, StoreDeletesOnlyBeforeTheStoreClosingDate)
{
    const int32_t receipt = document("PDReceiptD", 1, 5);
    stock(receipt, true, 10);
    makeArchive();
    // Only the two document tables are compared, since closeStoreBefore writes an option between
    // the cases and would change the content as a whole.
    auto documents = [&]() -> QString { return rowsOf(live, QStringLiteral("GDocument")) + rowsOf(live, QStringLiteral("DDStoreDRow")); };
    const QString before = documents();
    struct Case {
        const char* name;
        QDate closed;   // invalid: never closed
        QDate cutOff;
    };
    // The case without a closing date has to come first: the option, once written, is not removed
    // again.
    const Case cases[] = {
        {"never closed", QDate(), kRulesCutOff},
        {"closed on the cut-off day", kRulesCutOff, kRulesCutOff},
        {"closed before the cut-off", QDate(2026, 1, 15), kRulesCutOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closed.isValid())
            closeStoreBefore(c.closed);
        const DeletionOutcome out = run(QStringLiteral("Store"), c.cutOff);
        EXPECT_EQ(out.result, DeletionOutcome::Unclosed);
        // The outcome reports the closing date it found, and an invalid date where the store was
        // never closed.
        EXPECT_EQ(out.closedUpTo, c.closed);
        EXPECT_EQ(documents(), before);
    }
    // One day later than the refused second case, with the same receipt and cut-off, and the
    // deletion goes through.
    closeStoreBefore(kRulesCutOff.addDays(1));
    EXPECT_EQ(run(QStringLiteral("Store")).result, DeletionOutcome::Done);
    EXPECT_EQ(present(live, QStringLiteral("GDocument"), {receipt}), QStringList());
}

TEST_P(ArchiveRules, WagesGoOncePaidOutByTheCutOff)
{
    // No DocState is set: for wages the payout date decides, together with the document's own
    // date.
    auto wage = [&](int month, int dayOfMonth, const Variant& payout) {
        return insert(QStringLiteral("WDocument"), {{"DocDate", datedIn2026(month, dayOfMonth)}, {"PayoutDate", payout}});
    };
    const int32_t paid = wage(1, 5, datedIn2026(1, 25));
    // Paid out on the cut-off day itself, which still counts as paid by then.
    const int32_t paidOnTheDay = wage(1, 6, datedIn2026(1, 31));
    const int32_t paidLater = wage(1, 7, datedIn2026(2, 5));
    // An empty payout date means not paid, so the document stays however old it is.
    const int32_t unpaid = wage(1, 8, Variant());
    // Paid out in time, but dated after the cut-off: both dates have to lie within it.
    const int32_t newer = wage(2, 1, datedIn2026(1, 30));
    const int32_t paidRow = raw(QStringLiteral("WDocumentRow"), QStringLiteral("IDWDocument, Amount"), QStringLiteral("%1, 100").arg(paid));
    makeArchive();

    const DeletionOutcome out = run(QStringLiteral("Wages"));
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString();
    EXPECT_EQ(out.records, 2);
    EXPECT_EQ(present(live, QStringLiteral("GDocument"), {paid, paidOnTheDay, paidLater, unpaid, newer}), ids({paidLater, unpaid, newer}));
    EXPECT_EQ(present(live, QStringLiteral("WDocumentRow"), {paidRow}), QStringList());
    EXPECT_EQ(present(archivePath, QStringLiteral("WDocumentRow"), {paidRow}), ids({paidRow}));
    EXPECT_EQ(lastDeleted("Wages"), QString::number(admin::archive::dayNumber(kRulesCutOff)));
}

// The balances as the server functions make them on the live database, and
// as the archive makes them from its copies: the same, row for row.
TEST_P(ArchiveRules, EachDatabaseMakesItsStockBalancesFromItsOwnRows)
{
    // These two leave 6 of article 7 in store, the same as the daily balance row below: 10 in, 4
    // out. Counting both the rows and that balance would double it.
    const int32_t oldReceipt = document("PDReceiptD", 1, 5), oldDelivery = document("SDConsignmD", 1, 10);
    stock(oldReceipt, true, 10, 7);
    stock(oldDelivery, false, 4, 7);
    // Before the closing date the daily balances count, not the rows.
    raw(QStringLiteral("DBalanceStore"), QStringLiteral("IDGRArticle, IDDRStore, DocDate, DebitQFlow, CreditQFlow, DebitFlowBase, CreditFlowBase"),
        QStringLiteral("7, 1, %1, 10, 4, 25, 10").arg(dayLiteral(QDate(2026, 1, 20))));
    // The documents after the closing date. Their rows are dated 20 February, so they count as
    // rows on top of the daily balance.
    const int32_t receipt = document("PDReceiptD", 2, 3), delivery = document("SDConsignmD", 2, 4);
    stock(receipt, true, 8, 7, "", 2);
    stock(receipt, true, 3, 9, "", 2);
    stock(delivery, false, 2, 7, "", 2);
    stock(delivery, false, 1, 9, "P", 2);   // pending
    const int32_t service = stock(delivery, false, 5, 11, "", 2);
    // stock has no parameter for the article type, so the row is marked afterwards.
    dstest::rawExec(live, QStringLiteral("UPDATE DDStoreDRow SET ArticleType = 'S' WHERE ID = %1").arg(service));
    closeStoreBefore(QDate(2026, 2, 1));   // once its documents are written
    // The expected values come from the server function itself on the live database, not from
    // numbers written down here.
    QELServFunctions::UpdateCurrentBalance(std::static_pointer_cast<Object>(admin->Connection()), QString(), 0);
    const QString balances = QStringLiteral("SELECT IDGRArticle, IDDRStore, Quantity, RQuantity, PQuantity, AmountBase, Cost "
                                            "FROM DCurBalanceStore ORDER BY IDGRArticle, IDDRStore");
    const QString expected = dstest::rawRows(live, balances, QStringLiteral("|"));
    // Guards the comparisons below, which two empty results would also pass.
    ASSERT_FALSE(expected.isEmpty());

    makeArchive();
    // Emptied first, so that the balances compared next can only come from the synchronisation and
    // not from the making of the archive.
    dstest::rawExec(archivePath, QStringLiteral("DELETE FROM DCurBalanceStore"));
    synchronise();
    EXPECT_EQ(dstest::rawRows(archivePath, balances, QStringLiteral("|")), expected);

    // The old stock documents go from the live database; its balances stay.
    const DeletionOutcome out = run(QStringLiteral("Store"));
    ASSERT_EQ(out.result, DeletionOutcome::Done) << out.error.toStdString();
    // The two January documents. Those of February lie after the cut-off.
    EXPECT_EQ(out.records, 2);
    // The deleted rows were before the closing date, where the daily balance counts, so their
    // going changes no current balance.
    EXPECT_EQ(dstest::rawRows(live, balances, QStringLiteral("|")), expected);
}

// Runs every test above on each of the two database backends.
DS_ON_BOTH_BACKENDS(ArchiveRules);

}  // namespace
}  // namespace archivetest
