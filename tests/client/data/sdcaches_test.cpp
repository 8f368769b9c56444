// Secondary caches: one copy per row and link, written back, swapped with
// their rows, cloned between rows, and a stop at the first failing save.
#include "data_fixture.h"

#include "client/data/uiglobaldata.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QFile>

namespace {

using namespace qel;
using datatest::AdminSessionTest;

// Checks the child-row copies an SDObject keeps for its linked tables, by comparing what the
// copies hold with what the database holds. The fixture stores invoice I1 with three rows and I2
// with none, and loads both into one master object. The current row of that master decides which
// copy GetCache hands out, so a test moves to an invoice first, then edits the copy through its
// Data(). Edits stay in memory until UpdateCaches runs, and the results are read back with SQL
// past the copies. The later tests build their own masters for price lists and articles.
class SDCachesTest : public AdminSessionTest {
protected:
    void SetUp() override
    {
        AdminSessionTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // checked here before m_admin is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto conn = m_admin->QELConnect();
        m_inv1 = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("I1"))});
        m_inv2 = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("I2"))});
        // Only I1 gets rows: SortNo 1, 2, 3 with quantities 10, 20, 30. The tests count on I2
        // starting empty.
        for (int i = 1; i <= 3; ++i)
            conn->insertRow(QStringLiteral("SDInvoiceRow"),
                            {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity")},
                            {Variant(int(m_inv1)), Variant(i), Variant(i * 10)});
        m_docs = SDObject::create();
        m_docs->Init(QStringLiteral("SDInvoice"), m_admin->Server(), 1);
        m_docs->Load(QStringLiteral("DocNo"));
        ASSERT_TRUE(m_docs->loaded());
    }

    // "SortNo:Quantity" of an invoice's rows in the database.
    QString dbRows(int32_t invoice)
    {
        // The query gives one text per row, and the expected values join them with commas: I1
        // starts as "1:10,2:20,3:30". The cast keeps decimals out of the text, and ORDER BY makes
        // the comparison stable. An invoice without rows compares equal to an empty string.
        return rawValue(m_db, QStringLiteral("SELECT SortNo || ':' || CAST(Quantity AS INTEGER) FROM SDInvoiceRow "
                                             "WHERE IDSDInvoice = %1 ORDER BY SortNo")
                                  .arg(invoice));
    }
    // Makes an invoice the current row of m_docs, and with it selects the copy that the next
    // GetCache, CheckCache or ClearCache works on. The number is put between single quotes as it
    // is, so it must not contain one.
    void toDoc(const QString& docNo)
    {
        ASSERT_TRUE(m_docs->Data()->Find(QStringLiteral("DocNo='") + docNo + QLatin1Char('\''), 0));
    }
    // Lists the quantities held in the copy itself, saved or not, such as "10,20,30". A field
    // without a number shows as -1. The walk leaves the copy at its end, so a caller must move to
    // a row before reading or editing a field.
    static QString quantities(const SDObjectPtr& c)
    {
        QStringList out;
        const ds::CachePtr d = c->Data();
        if (d->RecordCount() > 0)
            for (d->MoveFirst(); !d->isEOF(); d->MoveNext())
                out << QString::number(d->Field(QStringLiteral("Quantity")).toLongOr(-1));
        return out.join(QLatin1Char(','));
    }

    int32_t m_inv1 = 0;
    int32_t m_inv2 = 0;
    // Shared by most tests as the master; its position is part of the state under test, since
    // copies are kept per bookmark.
    SDObjectPtr m_docs;
};

TEST_P(SDCachesTest, OneCachePerRowAndLink)
{
    const QString link = QStringLiteral("SDInvoiceRow");
    toDoc(QStringLiteral("I1"));
    // CheckCache only reports whether a copy exists. It must not make one, or this first call
    // would already change the answer.
    EXPECT_FALSE(m_docs->CheckCache(link));
    SDObjectPtr a = m_docs->GetCache(link);
    ASSERT_TRUE(a);
    EXPECT_EQ(m_docs->GetCache(link), a);
    EXPECT_TRUE(m_docs->CheckCache(link));
    EXPECT_EQ(quantities(a), QStringLiteral("10,20,30"));
    // The key is the link name, a dot and the bookmark key of the master row. The object's Tag and
    // its data's Key must both carry it.
    const QString key = link + QLatin1Char('.') + SDObject::bookmarkKey(m_docs->Bookmark());
    EXPECT_EQ(a->Tag.toText(), key);
    EXPECT_EQ(a->Data()->Key(), key);
    EXPECT_EQ(a->serverID(), 1);

    toDoc(QStringLiteral("I2"));
    EXPECT_FALSE(m_docs->CheckCache(link));
    SDObjectPtr b = m_docs->GetCache(link);
    EXPECT_NE(a, b);
    // An invoice without rows still gets a real copy with zero records, not a null pointer.
    EXPECT_EQ(b->Data()->RecordCount(), 0);
    // Drops the copy of the current row only: I2 loses its copy, while the one of I1 is found
    // again below.
    m_docs->ClearCache(link);
    EXPECT_FALSE(m_docs->CheckCache(link));
    toDoc(QStringLiteral("I1"));
    EXPECT_TRUE(m_docs->CheckCache(link));
    m_docs->ClearCaches();
    EXPECT_FALSE(m_docs->CheckCache(link));

    // A new master row and no current row give empty copies.
    m_docs->AddNew();
    EXPECT_EQ(m_docs->GetCache(link)->Data()->RecordCount(), 0);
    m_docs->CancelUpdate();
    m_docs->Data()->MoveLast();
    m_docs->Data()->MoveNext();
    SDObjectPtr none = m_docs->GetCache(link);
    ASSERT_TRUE(none);
    // With no current row the bookmark part is empty, so the key ends at the dot.
    EXPECT_EQ(none->Tag.toText(), link + QLatin1Char('.'));
    EXPECT_FALSE(m_docs->GetCache(QStringLiteral("DocNo")));   // no link field
}

TEST_P(SDCachesTest, UpdateCachesWritesTheCopiesAndRenumbers)
{
    toDoc(QStringLiteral("I1"));
    SDObjectPtr rows = m_docs->GetCache(QStringLiteral("SDInvoiceRow"));
    const ds::CachePtr d = rows->Data();
    d->MoveFirst();
    d->setField(QStringLiteral("Quantity"), 11);
    d->Update();
    d->MoveNext();
    d->Delete();
    d->AddNew();
    d->setField(QStringLiteral("Quantity"), 40);
    // The 9 leaves a gap on purpose. After the save the remaining rows are numbered from 1 in
    // their old order: quantity 11 keeps 1, 30 moves from 3 to 2 because row 2 was deleted, and 40
    // moves from 9 to 3.
    d->setField(QStringLiteral("SortNo"), 9);
    d->Update();
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:10,2:20,3:30"));   // nothing written yet

    // The save is started from the other invoice, so it has to write a copy that does not belong
    // to the current row and then leave the master where it was.
    toDoc(QStringLiteral("I2"));
    const Variant start = m_docs->Bookmark();
    EXPECT_TRUE(m_docs->UpdateCaches()) << m_docs->CCLastError.toStdString();
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:11,2:30,3:40"));
    EXPECT_TRUE(SDObject::bookmarkKey(m_docs->Bookmark()) == SDObject::bookmarkKey(start));
    // Nothing left to write: a second run changes nothing.
    EXPECT_TRUE(m_docs->UpdateCaches(QStringLiteral("SDInvoiceRow")));
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:11,2:30,3:40"));
}

TEST_P(SDCachesTest, UpdateCachesStopsAtTheFirstFailure)
{
    auto conn = m_admin->QELConnect();
    conn->insertRow(QStringLiteral("SDInvoiceRow"),
                    {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity")},
                    {Variant(int(m_inv2)), Variant(1), Variant(5)});
    // Both invoices get a pending edit, 10 to 12 on I1 and 5 to 6 on I2. The test needs I1 to be
    // saved first, so that its failure comes before I2 is written.
    toDoc(QStringLiteral("I1"));
    SDObjectPtr first = m_docs->GetCache(QStringLiteral("SDInvoiceRow"));
    first->Data()->MoveFirst();
    first->Data()->setField(QStringLiteral("Quantity"), 12);
    first->Data()->Update();
    toDoc(QStringLiteral("I2"));
    SDObjectPtr second = m_docs->GetCache(QStringLiteral("SDInvoiceRow"));
    second->Data()->MoveFirst();
    second->Data()->setField(QStringLiteral("Quantity"), 6);
    second->Data()->Update();
    // Another user changed the first invoice's row meanwhile.
    rawExec(m_db, QStringLiteral("UPDATE SDInvoiceRow SET Quantity = 99 WHERE IDSDInvoice = %1 AND SortNo = 1").arg(m_inv1));

    // The master stands on I2 here and must be back on it even though the save fails.
    const QString startKey = SDObject::bookmarkKey(m_docs->Bookmark());
    EXPECT_FALSE(m_docs->UpdateCaches());
    EXPECT_FALSE(m_docs->CCLastError.isEmpty());
    EXPECT_EQ(SDObject::bookmarkKey(m_docs->Bookmark()), startKey);
    // The other user's 99 survives; the pending 12 must not overwrite it.
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:99,2:20,3:30"));
    EXPECT_EQ(dbRows(m_inv2), QStringLiteral("1:5"));   // not reached
}

TEST_P(SDCachesTest, SwapMovesTheCopiesWithTheirRows)
{
    const QString link = QStringLiteral("SDInvoiceRow");
    toDoc(QStringLiteral("I1"));
    const Variant b1 = m_docs->Bookmark();
    SDObjectPtr c1 = m_docs->GetCache(link);
    toDoc(QStringLiteral("I2"));
    const Variant b2 = m_docs->Bookmark();
    SDObjectPtr c2 = m_docs->GetCache(link);

    // The two copies trade owners, but the master does not move and no rows are reloaded. That is
    // why I2, still current, now answers with the very object that was made for I1.
    EXPECT_TRUE(m_docs->SwapCacheBookmarks(b1, b2));
    EXPECT_EQ(m_docs->GetCache(link), c1);   // on I2 now
    toDoc(QStringLiteral("I1"));
    EXPECT_EQ(m_docs->GetCache(link), c2);
    // The key must follow the new owner in both places, or a later lookup by bookmark would find
    // the wrong copy.
    EXPECT_EQ(c1->Tag.toText(), link + QLatin1Char('.') + SDObject::bookmarkKey(b2));
    EXPECT_EQ(c1->Data()->Key(), c1->Tag.toText());
    // Still two copies: the lookups after the swap found the existing ones and made no new ones.
    EXPECT_EQ(m_docs->secondaryCaches().size(), 2u);
    // Swapping a row with itself is allowed and counts as success.
    EXPECT_TRUE(m_docs->SwapCacheBookmarks(b1, b1));
}

TEST_P(SDCachesTest, CloneCopiesRowsWithoutKeysAndSortNumbers)
{
    const QString link = QStringLiteral("SDInvoiceRow");
    toDoc(QStringLiteral("I1"));
    const Variant source = m_docs->Bookmark();
    toDoc(QStringLiteral("I2"));
    const QString here = SDObject::bookmarkKey(m_docs->Bookmark());
    // I1 has no copy yet at this point, so the clone also has to work from a source row whose
    // children were not asked for before. The master must stay on I2, the row that receives the
    // clone.
    SDObjectPtr target = m_docs->CloneCache(link, source);
    ASSERT_TRUE(target);
    EXPECT_EQ(SDObject::bookmarkKey(m_docs->Bookmark()), here);
    const ds::CachePtr d = target->Data();
    ASSERT_EQ(d->RecordCount(), 3);
    d->MoveFirst();
    EXPECT_EQ(d->Field(QStringLiteral("Quantity")).toLong(), 10);
    // An ID carried over would name a row of I1. Left empty, the clone is saved as new rows.
    EXPECT_TRUE(d->Field(QStringLiteral("ID")).isNull() || d->Field(QStringLiteral("ID")).isEmpty());
    // SortNo starts without a value and is given at the save, which yields 1, 2, 3 for I2 below.
    EXPECT_TRUE(d->Field(QStringLiteral("SortNo")).toLongOr(0) == 0);

    // Saved under this row: the copies belong to the second invoice, numbered anew.
    EXPECT_TRUE(m_docs->UpdateCaches(link)) << m_docs->CCLastError.toStdString();
    EXPECT_EQ(dbRows(m_inv2), QStringLiteral("1:10,2:20,3:30"));
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:10,2:20,3:30"));

    // Nothing without a current row.
    m_docs->Data()->MoveLast();
    m_docs->Data()->MoveNext();
    EXPECT_FALSE(m_docs->CloneCache(link, source));
}

TEST_P(SDCachesTest, FastSaveKeepsTheUnsavedEditsOfTheCopy)
{
    toDoc(QStringLiteral("I1"));
    const ds::CachePtr d = m_docs->GetCache(QStringLiteral("SDInvoiceRow"))->Data();
    d->MoveLast();
    d->setField(QStringLiteral("Quantity"), 33);
    d->Update();
    d->AddNew();
    d->setField(QStringLiteral("Quantity"), 44);
    d->setField(QStringLiteral("SortNo"), 4);
    d->Update();
    // The second argument turns off saving copies of copies, the third asks for the fast save.
    // Both the changed row (30 to 33) and the added one (44) must reach the database this way too.
    EXPECT_TRUE(m_docs->UpdateCaches(QStringLiteral("SDInvoiceRow"), false, true)) << m_docs->CCLastError.toStdString();
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:10,2:20,3:33,4:44"));
}

TEST_P(SDCachesTest, DeletingEveryRowOfACopyIsWritten)
{
    for (bool fastSave : {false, true}) {
        SCOPED_TRACE(fastSave ? "fast save" : "save");
        toDoc(QStringLiteral("I1"));
        // Without this the second pass would get the emptied copy of the first one and miss the
        // row inserted at the end of the loop.
        m_docs->ClearCaches();
        const ds::CachePtr d = m_docs->GetCache(QStringLiteral("SDInvoiceRow"))->Data();
        if (d->RecordCount() > 0)
            for (d->MoveFirst(); !d->isEOF(); d->MoveNext())
                if (!d->GetProp(ds::cacheprop::Deleted).isTrue())
                    d->Delete();
        EXPECT_TRUE(m_docs->UpdateCaches(QString(), false, fastSave)) << m_docs->CCLastError.toStdString();
        // A copy with no rows left still has something to write. Treating it as empty and skipping
        // it would leave the old rows in the database.
        EXPECT_EQ(dbRows(m_inv1), QString());
        // Gives the fast-save pass a row to delete; otherwise its check would hold without any
        // work being done.
        rawExec(m_db, QStringLiteral("INSERT INTO SDInvoiceRow (IDSDInvoice, SortNo, Quantity) VALUES (%1, 1, 10)").arg(m_inv1));
    }
}

TEST_P(SDCachesTest, CloneCopiesEveryOtherField)
{
    // Puts values into columns the fixture leaves unset, so that a field lost by the clone shows
    // up as 0.
    rawExec(m_db, QStringLiteral("UPDATE SDInvoiceRow SET Price = 2.5, IDGRArticle = 7 WHERE IDSDInvoice = %1").arg(m_inv1));
    const QString link = QStringLiteral("SDInvoiceRow");
    toDoc(QStringLiteral("I1"));
    const Variant own = m_docs->Bookmark();
    // Cloning a row's copy onto itself changes nothing (and ends).
    SDObjectPtr same = m_docs->CloneCache(link, own);
    ASSERT_TRUE(same);
    // Three rows, not six: the copy must not be appended to itself.
    EXPECT_EQ(quantities(same), QStringLiteral("10,20,30"));

    toDoc(QStringLiteral("I2"));
    const ds::CachePtr d = m_docs->CloneCache(link, own)->Data();
    ASSERT_EQ(d->RecordCount(), 3);
    for (d->MoveFirst(); !d->isEOF(); d->MoveNext()) {
        EXPECT_EQ(d->Field(QStringLiteral("Price")).toDoubleOr(0), 2.5);
        EXPECT_EQ(d->Field(QStringLiteral("IDGRArticle")).toLongOr(0), 7);
        EXPECT_NE(d->Field(QStringLiteral("IDSDInvoice")).toLongOr(0), m_inv1);   // not the source's master
    }

    // Codes are the new rows' own.
    auto conn = m_admin->QELConnect();
    const int32_t a1 = conn->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")}, {Variant(QStringLiteral("A1"))});
    conn->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")}, {Variant(QStringLiteral("A2"))});
    conn->insertRow(QStringLiteral("GRBarCode"), {QStringLiteral("IDGRArticle"), QStringLiteral("Code")},
                    {Variant(int(a1)), Variant(QStringLiteral("4740001"))});
    SDObjectPtr articles = SDObject::create();
    articles->Init(QStringLiteral("GRArticle"), m_admin->Server(), 1);
    articles->Load(QStringLiteral("Code"));
    articles->Data()->MoveFirst();
    const Variant first = articles->Bookmark();
    articles->Data()->MoveNext();
    const ds::CachePtr codes = articles->CloneCache(QStringLiteral("GRBarCode"), first)->Data();
    // The bar code row is copied but its Code comes out blank, unlike Price and IDGRArticle above,
    // which are carried over.
    ASSERT_EQ(codes->RecordCount(), 1);
    codes->MoveFirst();
    EXPECT_TRUE(codes->Field(QStringLiteral("Code")).toText().isEmpty());
}

TEST_P(SDCachesTest, RecursiveSaveWritesTheCopiesOfCopies)
{
    auto conn = m_admin->QELConnect();
    const int32_t list = conn->insertRow(QStringLiteral("GRPriceList"), {QStringLiteral("Code")}, {Variant(QStringLiteral("P"))});
    // Builds three levels: one price list, two relations with prices 1 and 2, and under them one
    // quantity each, 100 and 200.
    for (int i = 1; i <= 2; ++i) {
        const int32_t rel = conn->insertRow(QStringLiteral("GRPriceListRel"), {QStringLiteral("IDGRPriceList"), QStringLiteral("Price")},
                                            {Variant(int(list)), Variant(i)});
        conn->insertRow(QStringLiteral("GRPriceLQuantity"), {QStringLiteral("IDGRPriceListRel"), QStringLiteral("Quantity")},
                        {Variant(int(rel)), Variant(i * 100)});
    }
    auto quantitiesInDb = [&] {
        return rawValue(m_db, QStringLiteral("SELECT CAST(Quantity AS INTEGER) FROM GRPriceLQuantity ORDER BY Quantity"));
    };
    SDObjectPtr lists = SDObject::create();
    lists->Init(QStringLiteral("GRPriceList"), m_admin->Server(), 1);
    lists->Load();
    ASSERT_TRUE(lists->loaded());
    SDObjectPtr rels = lists->GetCache(QStringLiteral("GRPriceListRel"));
    ASSERT_TRUE(rels);
    ASSERT_EQ(rels->Data()->RecordCount(), 2);
    rels->Data()->MoveFirst();
    // This copy belongs to rels, not to lists, and hangs on the current row of rels. Only a save
    // that goes down through rels can reach it.
    SDObjectPtr quantities = rels->GetCache(QStringLiteral("GRPriceLQuantity"));
    ASSERT_TRUE(quantities);
    ASSERT_EQ(quantities->Data()->RecordCount(), 1);
    quantities->Data()->MoveFirst();
    quantities->Data()->setField(QStringLiteral("Quantity"), 150);
    quantities->Data()->Update();

    // With false as second argument the save stops at the relations. The 150 stays pending in the
    // lower copy, ready for the next call.
    EXPECT_TRUE(lists->UpdateCaches(QString(), false)) << lists->CCLastError.toStdString();
    EXPECT_EQ(quantitiesInDb(), QStringLiteral("100,200"));   // one level only
    // With true it goes on into the copies of the relations, even though the relation rows
    // themselves were not edited.
    EXPECT_TRUE(lists->UpdateCaches(QString(), true)) << lists->CCLastError.toStdString() << rels->CCLastError.toStdString();
    EXPECT_EQ(quantitiesInDb(), QStringLiteral("150,200"));
}

TEST_P(SDCachesTest, ADeletedRowLeavesItsCopiesOutsideATransaction)
{
    const QString link = QStringLiteral("SDInvoiceRow");
    // The invoices as a client copy, where a deleted row stays until saved.
    SDObjectPtr docs = SDObject::create();
    docs->InitCached(m_docs->Data(), 1);
    docs->Data()->MoveFirst();
    SDObjectPtr rows = docs->GetCache(link);
    rows->Data()->MoveFirst();
    rows->Data()->setField(QStringLiteral("Quantity"), 77);
    rows->Data()->Update();
    // The row is deleted in the client copy only, and the copy of its children, with the pending
    // 77, is still held afterwards.
    docs->Data()->Delete();
    ASSERT_EQ(docs->secondaryCaches().size(), 1u);

    auto conn = m_admin->QELConnect();
    conn->BeginTrans();
    EXPECT_TRUE(docs->UpdateCaches());
    EXPECT_EQ(docs->secondaryCaches().size(), 1u);   // kept while a transaction runs
    conn->RollbackTrans();
    // The same call outside the transaction drops the orphaned copy. It reports success both
    // times, though the 77 is never written.
    EXPECT_TRUE(docs->UpdateCaches());
    EXPECT_TRUE(docs->secondaryCaches().empty());
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:10,2:20,3:30"));   // and nothing of them is written
}

TEST_P(SDCachesTest, AValueTheColumnCannotHoldIsDumped)
{
    auto s = logonAsProgram(m_db);
    const QString dump = UIGlobalData::dumpFilePath();
    ASSERT_FALSE(dump.isEmpty());
    // Removes what an earlier run may have left, so that the text found below comes from this
    // save.
    QFile::remove(dump);
    s->QELConnect()->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")}, {Variant(QStringLiteral("A1"))});
    SDObjectPtr articles = SDObject::create();
    articles->Init(QStringLiteral("GRArticle"), s->Server(), 1);
    articles->Load();
    const ds::CachePtr codes = articles->GetCache(QStringLiteral("GRBarCode"))->Data();
    codes->AddNew();
    // The copy accepts 101 characters without complaint; the failure comes when UpdateCaches
    // writes the row.
    codes->setField(QStringLiteral("Code"), QString(101, QLatin1Char('9')));
    codes->Update();

    EXPECT_FALSE(articles->UpdateCaches());
    EXPECT_FALSE(articles->CCLastError.isEmpty());
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The cast makes the number signed, so the text looked for is "Error number: -2147217833".
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Error number: %1").arg(int32_t(0x80040E57))));
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM GRBarCode")), QStringLiteral("0"));
}

// Parameterized tests run only through an instantiation, so this line is what makes the tests
// above run on the data backends.
QEL_DATA_BACKENDS(SDCachesTest);

}  // namespace
