// Secondary caches: one copy per row and link, written back, swapped with
// their rows, cloned between rows, and a stop at the first failing save.
#include "data_fixture.h"

#include "components/dataserver/connection.h"

namespace {

using namespace qel;
using datatest::BackendTest;

class SDCachesTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = newDatabase();
        m_admin = logon(m_db);
        auto conn = m_admin->QELConnect();
        m_inv1 = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("I1"))});
        m_inv2 = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("I2"))});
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
        return rawValue(m_db, QStringLiteral("SELECT SortNo || ':' || CAST(Quantity AS INTEGER) FROM SDInvoiceRow "
                                             "WHERE IDSDInvoice = %1 ORDER BY SortNo")
                                  .arg(invoice));
    }
    void toDoc(const QString& docNo)
    {
        ASSERT_TRUE(m_docs->Data()->Find(QStringLiteral("DocNo='") + docNo + QLatin1Char('\''), 0));
    }
    static QString quantities(const SDObjectPtr& c)
    {
        QStringList out;
        const ds::CachePtr d = c->Data();
        if (d->RecordCount() > 0)
            for (d->MoveFirst(); !d->isEOF(); d->MoveNext())
                out << QString::number(d->Field(QStringLiteral("Quantity")).toLongOr(-1));
        return out.join(QLatin1Char(','));
    }

    QString m_db;
    DataGlobalsPtr m_admin;
    int32_t m_inv1 = 0;
    int32_t m_inv2 = 0;
    SDObjectPtr m_docs;
};

TEST_P(SDCachesTest, OneCachePerRowAndLink)
{
    const QString link = QStringLiteral("SDInvoiceRow");
    toDoc(QStringLiteral("I1"));
    EXPECT_FALSE(m_docs->CheckCache(link));
    SDObjectPtr a = m_docs->GetCache(link);
    ASSERT_TRUE(a);
    EXPECT_EQ(m_docs->GetCache(link), a);
    EXPECT_TRUE(m_docs->CheckCache(link));
    EXPECT_EQ(quantities(a), QStringLiteral("10,20,30"));
    const QString key = link + QLatin1Char('.') + SDObject::bookmarkKey(m_docs->Bookmark());
    EXPECT_EQ(a->Tag.toText(), key);
    EXPECT_EQ(a->Data()->Key(), key);
    EXPECT_EQ(a->serverID(), 1);

    toDoc(QStringLiteral("I2"));
    EXPECT_FALSE(m_docs->CheckCache(link));
    SDObjectPtr b = m_docs->GetCache(link);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->Data()->RecordCount(), 0);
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
    d->setField(QStringLiteral("SortNo"), 9);
    d->Update();
    EXPECT_EQ(dbRows(m_inv1), QStringLiteral("1:10,2:20,3:30"));   // nothing written yet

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

    const QString startKey = SDObject::bookmarkKey(m_docs->Bookmark());
    EXPECT_FALSE(m_docs->UpdateCaches());
    EXPECT_FALSE(m_docs->CCLastError.isEmpty());
    EXPECT_EQ(SDObject::bookmarkKey(m_docs->Bookmark()), startKey);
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

    EXPECT_TRUE(m_docs->SwapCacheBookmarks(b1, b2));
    EXPECT_EQ(m_docs->GetCache(link), c1);   // on I2 now
    toDoc(QStringLiteral("I1"));
    EXPECT_EQ(m_docs->GetCache(link), c2);
    EXPECT_EQ(c1->Tag.toText(), link + QLatin1Char('.') + SDObject::bookmarkKey(b2));
    EXPECT_EQ(c1->Data()->Key(), c1->Tag.toText());
    EXPECT_EQ(m_docs->secondaryCaches().size(), 2u);
    EXPECT_TRUE(m_docs->SwapCacheBookmarks(b1, b1));
}

TEST_P(SDCachesTest, CloneCopiesRowsWithoutKeysAndSortNumbers)
{
    const QString link = QStringLiteral("SDInvoiceRow");
    toDoc(QStringLiteral("I1"));
    const Variant source = m_docs->Bookmark();
    toDoc(QStringLiteral("I2"));
    const QString here = SDObject::bookmarkKey(m_docs->Bookmark());
    SDObjectPtr target = m_docs->CloneCache(link, source);
    ASSERT_TRUE(target);
    EXPECT_EQ(SDObject::bookmarkKey(m_docs->Bookmark()), here);
    const ds::CachePtr d = target->Data();
    ASSERT_EQ(d->RecordCount(), 3);
    d->MoveFirst();
    EXPECT_EQ(d->Field(QStringLiteral("Quantity")).toLong(), 10);
    EXPECT_TRUE(d->Field(QStringLiteral("ID")).isNull() || d->Field(QStringLiteral("ID")).isEmpty());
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

QEL_DATA_BACKENDS(SDCachesTest);

}  // namespace
