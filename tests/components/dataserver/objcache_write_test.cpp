// Record cache: writing rows, batches, documents with their rows, client
// caches, concurrency with other users and transactions around saves.
#include "objcache_fixture.h"

#include <functional>

using namespace qel;
using namespace qel::ds;
using namespace dstest;

namespace {

QString text(const CachePtr& c, const char* field)
{
    return c->Field(QLatin1String(field)).toText();
}

}  // namespace

// A server cache writes Update and Delete at once; CancelUpdate drops the edit.
TEST_P(ObjCacheTest, ServerCacheWritesAtOnce)
{
    addCompanies(3);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    c->AddNew();
    EXPECT_TRUE(c->GetProp(cacheprop::NewRow).isTrue());
    EXPECT_EQ(c->Field(QStringLiteral("CreditLimit")).toCurrency().raw, 0);   // the column's default
    c->setField(QStringLiteral("Code"), QStringLiteral("C004"));
    c->setField(QStringLiteral("CreditLimit"), QStringLiteral("12.5"));
    c->Update();
    const int32_t id = c->Field(QStringLiteral("ID")).toLong();
    EXPECT_GT(id, 3);
    EXPECT_FALSE(c->GetProp(cacheprop::NewRow).isTrue());
    EXPECT_EQ(raw(QStringLiteral("SELECT CreditLimit FROM GRCompany WHERE Code = 'C004'")), QStringLiteral("12.5"));

    c->MoveFirst();
    c->setField(QStringLiteral("Name"), QStringLiteral("Changed"));
    c->CancelUpdate();
    EXPECT_EQ(text(c, "Name"), QStringLiteral("Name 1"));
    c->setField(QStringLiteral("Name"), QStringLiteral("Changed"));
    c->Update();
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C001'")), QStringLiteral("Changed"));

    c->MoveNext();
    c->Delete();
    EXPECT_EQ(c->RecordCount(), 3);
    EXPECT_EQ(text(c, "Code"), QStringLiteral("C003"));   // the next row
    EXPECT_EQ(raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code")), QStringLiteral("C001,C003,C004"));
    // A new row that was never written just goes.
    c->AddNew();
    c->CancelUpdate();
    EXPECT_EQ(c->RecordCount(), 3);
    // The key is the server's.
    EXPECT_EQ(errorOf([&] { c->setField(QStringLiteral("ID"), 99); }), dserr::BadArgument);
}

// Another user changed or deleted the row since this cache read it: the
// save is refused with its number and the database keeps the other's data.
TEST_P(ObjCacheTest, ChangesOfOtherUsersAreNotOverwritten)
{
    addCompanies(2);
    struct Case {
        const char* what;
        const char* other;      // what another user does meanwhile
        bool deleteRow;         // this cache deletes instead of changing
        int32_t error;
    };
    const std::vector<Case> cases = {
        {"changed, then update", "UPDATE GRCompany SET Name = 'Theirs' WHERE Code = 'C001'", false,
         dserr::RecordChanged},
        {"changed in case only", "UPDATE GRCompany SET Name = 'NAME 1' WHERE Code = 'C001'", false,
         dserr::RecordChanged},
        {"deleted, then update", "DELETE FROM GRCompany WHERE Code = 'C001'", false, dserr::RecordDeleted},
        {"changed, then delete", "UPDATE GRCompany SET CreditLimit = 1 WHERE Code = 'C001'", true,
         dserr::RecordChanged},
        {"deleted, then delete", "DELETE FROM GRCompany WHERE Code = 'C001'", true, dserr::RecordDeleted},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM GRCompany"));
        addCompanies(2);
        CachePtr mine = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        const QString before = rowsText(QStringLiteral("SELECT Code, Name, CreditLimit FROM GRCompany ORDER BY Code"), QString());
        exec(QLatin1String(k.other));
        const QString theirs = rowsText(QStringLiteral("SELECT Code, Name, CreditLimit FROM GRCompany ORDER BY Code"), QString());
        ASSERT_NE(before, theirs);
        const int32_t e = errorOf([&] {
            if (k.deleteRow) {
                mine->Delete();
            } else {
                mine->setField(QStringLiteral("Name"), QStringLiteral("Mine"));
                mine->Update();
            }
        });
        EXPECT_EQ(e, k.error);
        EXPECT_EQ(rowsText(QStringLiteral("SELECT Code, Name, CreditLimit FROM GRCompany ORDER BY Code"), QString()), theirs);
    }
    // Two caches on the same rows: the second save finds the first one's change.
    exec(QStringLiteral("DELETE FROM GRCompany"));
    addCompanies(2);
    CachePtr a = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    CachePtr b = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    a->setField(QStringLiteral("Name"), QStringLiteral("From A"));
    a->Update();
    b->setField(QStringLiteral("CreditLimit"), 99);
    EXPECT_EQ(errorOf([&] { b->Update(); }), dserr::RecordChanged);
    // Read again, the change goes through on top of A's.
    b->Refresh(false);
    EXPECT_EQ(text(b, "Name"), QStringLiteral("From A"));
    b->setField(QStringLiteral("CreditLimit"), 99);
    b->Update();
    EXPECT_EQ(rowsText(QStringLiteral("SELECT Name, CreditLimit FROM GRCompany WHERE Code = 'C001'"), QStringLiteral("/")),
              QStringLiteral("From A/99"));
}

// The read-back of a save tells another user's change of any kind of value
// from none: texts of ASCII and of other characters (a byte of UTF-8 is not
// a character), Null and the empty text, numbers. Texts compare as the cache
// reads them: bytes that are no valid UTF-8 (a lone surrogate another
// program stored) read as U+FFFD, so other such bytes that read the same
// count as unchanged, and bytes that read otherwise as changed.
TEST_P(ObjCacheTest, ReadBackTellsEveryChangeFromNone)
{
    struct Case {
        const char* what;
        QString first;   // the row's columns before the cache reads it (SET ...)
        QString other;   // another user's change meanwhile (SET ...); empty: none
        int32_t error;
        bool sqliteOnly;   // bytes PostgreSQL does not take as text
    };
    const QString ns = QStringLiteral("Name = 'M") + QChar(0xFC) + QStringLiteral("ller ") + QChar(0x141)
                       + QStringLiteral("\u00F3d\u017A'");
    const QString nsChanged = QStringLiteral("Name = 'M") + QChar(0xFC) + QStringLiteral("ller ") + QChar(0x141)
                              + QStringLiteral("od\u017A'");
    const QString beyond = QStringLiteral("Name = 'A") + QString::fromUcs4(U"\U0001F600", 1) + QStringLiteral("'");
    const QString beyondChanged = QStringLiteral("Name = 'A") + QString::fromUcs4(U"\U0001F601", 1) + QStringLiteral("'");
    const std::vector<Case> cases = {
        {"ASCII text unchanged", QStringLiteral("Name = 'Plain'"), {}, 0, false},
        {"ASCII text, one letter", QStringLiteral("Name = 'Plain'"), QStringLiteral("Name = 'Plaim'"), dserr::RecordChanged, false},
        {"ASCII text, longer", QStringLiteral("Name = 'Plain'"), QStringLiteral("Name = 'Plain '"), dserr::RecordChanged, false},
        {"ASCII text, shorter", QStringLiteral("Name = 'Plain'"), QStringLiteral("Name = 'Plai'"), dserr::RecordChanged, false},
        {"other characters unchanged", ns, {}, 0, false},
        {"other characters, one letter", ns, nsChanged, dserr::RecordChanged, false},
        {"two characters whose codes are the bytes of one",
         QStringLiteral("Name = '") + QChar(0xC3) + QChar(0xA9) + QLatin1Char('\''),
         QStringLiteral("Name = '") + QChar(0xE9) + QLatin1Char('\''), dserr::RecordChanged, false},
        {"beyond the 16-bit characters unchanged", beyond, {}, 0, false},
        {"beyond the 16-bit characters changed", beyond, beyondChanged, dserr::RecordChanged, false},
        {"Null unchanged", QStringLiteral("E_Mail = NULL"), {}, 0, false},
        {"empty text unchanged", QStringLiteral("E_Mail = ''"), {}, 0, false},
        {"Null to the empty text", QStringLiteral("E_Mail = NULL"), QStringLiteral("E_Mail = ''"), dserr::RecordChanged, false},
        {"the empty text to Null", QStringLiteral("E_Mail = ''"), QStringLiteral("E_Mail = NULL"), dserr::RecordChanged, false},
        {"a number changed", QStringLiteral("CreditLimit = 10"), QStringLiteral("CreditLimit = 10.5"), dserr::RecordChanged, false},
        {"a reference changed", QStringLiteral("IDSettlCompany = NULL"), QStringLiteral("IDSettlCompany = 7"),
         dserr::RecordChanged, false},
        {"a lone surrogate unchanged", QStringLiteral("Name = CAST(X'41EDA080' AS TEXT)"), {}, 0, true},
        {"a lone surrogate, other bytes read alike", QStringLiteral("Name = CAST(X'41EDA080' AS TEXT)"),
         QStringLiteral("Name = CAST(X'41EFBFBD' AS TEXT)"), 0, true},
        {"a lone surrogate, the letter before it", QStringLiteral("Name = CAST(X'41EDA080' AS TEXT)"),
         QStringLiteral("Name = CAST(X'42EDA080' AS TEXT)"), dserr::RecordChanged, true},
    };
    for (const Case& k : cases) {
        if (k.sqliteOnly && onServer())
            continue;
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM GRCompany"));
        addCompanies(2);
        exec(QStringLiteral("UPDATE GRCompany SET ") + k.first + QStringLiteral(" WHERE Code = 'C001'"));
        CachePtr mine = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        if (!k.other.isEmpty())
            exec(QStringLiteral("UPDATE GRCompany SET ") + k.other + QStringLiteral(" WHERE Code = 'C001'"));
        const QString before = rowsText(QStringLiteral("SELECT Name, E_Mail, CreditLimit FROM GRCompany ORDER BY Code"));
        mine->setField(QStringLiteral("RegNo"), QStringLiteral("Mine"));
        mine->MoveNext();   // a row of the batch that nobody else changed
        mine->setField(QStringLiteral("RegNo"), QStringLiteral("Mine too"));
        EXPECT_EQ(errorOf([&] { mine->UpdateBatch(); }), k.error);
        EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE RegNo LIKE 'Mine%'")),
                  k.error == 0 ? QStringLiteral("2") : QStringLiteral("0"));
        EXPECT_EQ(rowsText(QStringLiteral("SELECT Name, E_Mail, CreditLimit FROM GRCompany ORDER BY Code")), before);
    }
}

// UpdateBatch checks each row in the statement that writes it: a row
// another user changed or deleted fails the whole batch wherever it stands
// (here the last of twelve, after eleven were written) and nothing stays
// written; a row that holds what the cache read, only stored in another
// form, is written with the others.
TEST_P(ObjCacheTest, UpdateBatchRefusesAChangedRowAnywhereAndKeepsNothing)
{
    struct Case {
        const char* what;
        const char* other;   // another user's statement on the last row meanwhile
        int32_t error;
        bool sqliteOnly;
    };
    const std::vector<Case> cases = {
        {"a text changed", "UPDATE GRCompany SET Name = 'Theirs' WHERE Code = 'C012'", dserr::RecordChanged, false},
        {"a text changed in case only", "UPDATE GRCompany SET Name = 'NAME 12' WHERE Code = 'C012'",
         dserr::RecordChanged, false},
        {"a column the batch does not write", "UPDATE GRCompany SET CreditLimit = 1 WHERE Code = 'C012'",
         dserr::RecordChanged, false},
        {"Null to a value", "UPDATE GRCompany SET VatNo = 'EE1' WHERE Code = 'C012'", dserr::RecordChanged, false},
        {"deleted", "DELETE FROM GRCompany WHERE Code = 'C012'", dserr::RecordDeleted, false},
        {"the same text stored as bytes", "UPDATE GRCompany SET Name = CAST(Name AS BLOB) WHERE Code = 'C012'", 0, true},
    };
    for (const Case& k : cases) {
        if (k.sqliteOnly && onServer())
            continue;
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM GRCompany"));
        addCompanies(12);
        CachePtr mine = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        for (mine->MoveFirst(); !mine->isEOF(); mine->MoveNext())
            mine->setField(QStringLiteral("RegNo"), QString(QStringLiteral("Mine ") + text(mine, "Code")));
        exec(QLatin1String(k.other));
        const QString theirs = rowsText(QStringLiteral("SELECT Code, Name, RegNo, CreditLimit, VatNo FROM GRCompany ORDER BY Code"));
        EXPECT_EQ(errorOf([&] { mine->UpdateBatch(); }), k.error);
        if (k.error != 0) {
            EXPECT_EQ(rowsText(QStringLiteral("SELECT Code, Name, RegNo, CreditLimit, VatNo FROM GRCompany ORDER BY Code")),
                      theirs);
            continue;
        }
        EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE RegNo = 'Mine ' || Code")), QStringLiteral("12"));
        EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C012'")), QStringLiteral("Name 12"));
    }
}

// A row the cache saved and saves again: a change made to it in between,
// by another program, another cache of the same connection or a statement
// of the same connection, is found by the second save.
TEST_P(ObjCacheTest, ASecondSaveFindsAChangeMadeSinceTheFirst)
{
    struct Case {
        const char* what;
        std::function<void()> change;   // sets C001's Name to 'Theirs'
    };
    const std::vector<Case> cases = {
        {"another program", [&] { exec(QStringLiteral("UPDATE GRCompany SET Name = 'Theirs' WHERE Code = 'C001'")); }},
        {"another cache of the connection",
         [&] {
             CachePtr other = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
             other->setField(QStringLiteral("Name"), QStringLiteral("Theirs"));
             other->Update();
         }},
        {"a statement of the connection",
         [&] {
             m_admin->Connection()->Execute(QStringLiteral("UPDATE GRCompany SET Name = 'Theirs' WHERE Code = 'C001'"), 0);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        exec(QStringLiteral("DELETE FROM GRCompany"));
        addCompanies(3);
        CachePtr mine = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        mine->setField(QStringLiteral("RegNo"), QStringLiteral("First"));
        mine->UpdateBatch();
        k.change();
        mine->setField(QStringLiteral("RegNo"), QStringLiteral("Second"));
        EXPECT_EQ(errorOf([&] { mine->UpdateBatch(); }), dserr::RecordChanged);
        EXPECT_EQ(rowsText(QStringLiteral("SELECT Name, RegNo FROM GRCompany WHERE Code = 'C001'")),
                  QStringLiteral("Theirs:First"));
    }
}

// A text with a lone surrogate the cache wrote holds what the database
// reads back, so the next save of the row finds no change of another user.
TEST_P(ObjCacheTest, LoneSurrogateWrittenIsNoChangeOfAnotherUser)
{
    addCompanies(1);
    CachePtr c = open(QStringLiteral("GRCompany"));
    const QString names[] = {QStringLiteral("A") + QChar(0xD800), QStringLiteral("A") + QChar(0xDC00) + QLatin1Char('b'),
                             QStringLiteral("A") + QChar(0xD800) + QLatin1Char('b')};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toUtf8().toHex().constData());
        c->setField(QStringLiteral("Name"), name);
        c->Update();
        c->setField(QStringLiteral("RegNo"), name.right(1));
        EXPECT_EQ(errorOf([&] { c->Update(); }), 0);
        EXPECT_EQ(text(c, "Name"), raw(QStringLiteral("SELECT Name FROM GRCompany")));
    }
}

// Changes kept pending are written by UpdateBatch in one transaction: when
// one row fails nothing is written, and the changes stay to be saved again.
TEST_P(ObjCacheTest, UpdateBatchIsAllOrNothing)
{
    addCompanies(5);
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    for (int i = 0; i < 5; ++i) {
        c->setField(QStringLiteral("Name"), QStringLiteral("Batch %1").arg(i));
        c->MoveNext();   // leaves the change pending
    }
    c->MoveFirst();
    c->Move(3);
    c->setField(QStringLiteral("Code"), QString(60, QLatin1Char('x')));   // longer than the column
    c->MoveFirst();
    EXPECT_EQ(errorOf([&] { c->UpdateBatch(); }), dserr::ValueOverflow);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Name LIKE 'Batch%'")), QStringLiteral("0"));
    EXPECT_EQ(text(c, "Name"), QStringLiteral("Batch 0"));
    c->Move(3);
    c->setField(QStringLiteral("Code"), QStringLiteral("C004"));
    c->UpdateBatch();
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Name LIKE 'Batch%'")), QStringLiteral("5"));
    // Nothing is pending any more: a second batch writes nothing.
    exec(QStringLiteral("UPDATE GRCompany SET Name = 'Later' WHERE Code = 'C001'"));
    c->UpdateBatch();
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C001'")), QStringLiteral("Later"));
}

// A document and its rows are written together; a row that fails takes the
// whole document back, and the cache keeps everything to try again.
TEST_P(ObjCacheTest, DocumentSavedWithItsRows)
{
    CachePtr docs = open(QStringLiteral("SDInvoice"), {}, QStringLiteral("1=0"), {}, 2);
    docs->AddNew();
    docs->setField(QStringLiteral("DocNo"), QStringLiteral("INV-1"));
    CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 0);
    for (int i = 1; i <= 3; ++i) {
        rows->AddNew();
        rows->setField(QStringLiteral("SortNo"), i);
        rows->setField(QStringLiteral("Quantity"), i * 2.0);
        rows->Update();   // kept with the document
    }
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), QStringLiteral("0"));
    docs->Update();
    const int32_t id = docs->Field(QStringLiteral("ID")).toLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(rowsText(QStringLiteral("SELECT IDSDInvoice, Quantity FROM SDInvoiceRow ORDER BY SortNo")),
              QStringLiteral("%1:2,%1:4,%1:6").arg(id));
    EXPECT_EQ(raw(QStringLiteral("SELECT RefType FROM GDocument WHERE ID = %1").arg(id)), QStringLiteral("SDInvoice"));
    EXPECT_EQ(rows->Link().masterId, id);
    EXPECT_GT(rows->Field(QStringLiteral("ID")).toLong(), 0);

    // Another user changes the second row: head and rows stay as they were.
    docs->setField(QStringLiteral("Comments"), QStringLiteral("edited"));
    rows->MoveFirst();
    for (int i = 0; i < 3; ++i) {
        rows->setField(QStringLiteral("Quantity"), 10.0 + i);
        rows->MoveNext();
    }
    exec(QStringLiteral("UPDATE SDInvoiceRow SET Price = 5 WHERE SortNo = 2"));
    const QString stored = raw(QStringLiteral("SELECT Quantity FROM SDInvoiceRow ORDER BY SortNo"));
    EXPECT_EQ(errorOf([&] { docs->Update(); }), dserr::RecordChanged);
    EXPECT_EQ(raw(QStringLiteral("SELECT Quantity FROM SDInvoiceRow ORDER BY SortNo")), stored);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE Comments = 'edited'")), QStringLiteral("0"));

    // A new register row whose contact person cannot be stored: neither is written.
    CachePtr companies = open(QStringLiteral("GRCompany"));
    companies->AddNew();
    companies->setField(QStringLiteral("Code"), QStringLiteral("NEW"));
    CachePtr persons = companies->linkCache(QStringLiteral("GRCompContPerson"));
    persons->AddNew();
    persons->setField(QStringLiteral("Name"), QStringLiteral("Ann"));
    persons->Update();
    persons->AddNew();
    persons->setField(QStringLiteral("Code"), QString(80, QLatin1Char('x')));
    persons->Update();
    EXPECT_EQ(errorOf([&] { companies->Update(); }), dserr::ValueOverflow);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany")), QStringLiteral("0"));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompContPerson")), QStringLiteral("0"));
    EXPECT_TRUE(companies->GetProp(cacheprop::NewRow).isTrue());
    persons->setField(QStringLiteral("Code"), QStringLiteral("P2"));
    persons->Update();
    companies->Update();
    const int32_t company = companies->Field(QStringLiteral("ID")).toLong();
    EXPECT_EQ(rowsText(QStringLiteral("SELECT IDGRCompany, Name FROM GRCompContPerson ORDER BY ID")),
              QStringLiteral("%1:Ann,%1:").arg(company));
    // The rows alone wait for their master.
    CachePtr orphan = open(QStringLiteral("GRCompany"), {}, QStringLiteral("1=0"), {}, 2);
    orphan->AddNew();
    CachePtr orphanRows = orphan->linkCache(QStringLiteral("GRCompContPerson"));
    orphanRows->AddNew();
    orphanRows->Update();
    EXPECT_EQ(errorOf([&] { orphanRows->UpdateBatch(); }), dserr::BadArgument);
}

// A client cache shows its Source's rows and keeps its edits until it is
// saved; the save goes through the Source into the database.
TEST_P(ObjCacheTest, ClientCacheSavesThroughItsSource)
{
    auto conn = m_admin->Connection();
    const int32_t inv = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant("I1")});
    for (int i = 1; i <= 3; ++i)
        conn->insertRow(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo")},
                        {Variant(int(inv)), Variant(i)});
    CachePtr docs = open(QStringLiteral("SDInvoice"));
    CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
    auto wrapper = std::dynamic_pointer_cast<QELObjCache>(createObject(QStringLiteral("QELFunctions.QELObjCache")));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->typeName(), QStringLiteral("QELObjCache"));
    EXPECT_EQ(docs->typeName(), QStringLiteral("IQELObject"));
    wrapper->Attach(rows);
    EXPECT_EQ(wrapper->Source(), rows);
    EXPECT_EQ(wrapper->TypeName(), QStringLiteral("SDInvoiceRow"));
    EXPECT_EQ(wrapper->RecordCount(), 3);

    wrapper->setField(QStringLiteral("Quantity"), 7);      // row 1 changed
    wrapper->MoveNext();
    wrapper->Delete();                                     // row 2 marked deleted, still shown
    EXPECT_TRUE(wrapper->GetProp(cacheprop::Deleted).isTrue());
    EXPECT_EQ(wrapper->RecordCount(), 3);
    wrapper->AddNew();
    wrapper->setField(QStringLiteral("SortNo"), 4);
    wrapper->Update();
    // Nothing has reached the Source or the database yet.
    EXPECT_EQ(rows->RecordCount(), 3);
    rows->MoveFirst();
    EXPECT_EQ(rows->Field(QStringLiteral("Quantity")).toDouble(), 0.0);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE Quantity = 7")), QStringLiteral("0"));

    // The database changed under the copy: the save is refused and nothing moves.
    exec(QStringLiteral("UPDATE SDInvoiceRow SET Price = 9 WHERE SortNo = 1"));
    EXPECT_EQ(errorOf([&] { wrapper->SetProp(cacheprop::Save, true); }), dserr::RecordChanged);
    EXPECT_FALSE(wrapper->LastSaveOK());
    EXPECT_FALSE(wrapper->GetProp(cacheprop::LastError).toText().isEmpty());
    EXPECT_EQ(rowsText(QStringLiteral("SELECT SortNo, Quantity FROM SDInvoiceRow ORDER BY SortNo")),
              QStringLiteral("1:0,2:0,3:0"));
    EXPECT_EQ(rows->RecordCount(), 3);
    rows->MoveFirst();
    EXPECT_EQ(rows->Field(QStringLiteral("Quantity")).toDouble(), 0.0);

    // Read again, the save goes through.
    rows->Refresh(true);
    wrapper->Refresh(true);
    wrapper->MoveFirst();
    wrapper->setField(QStringLiteral("Quantity"), 7);
    wrapper->MoveNext();
    wrapper->Delete();
    wrapper->AddNew();
    wrapper->setField(QStringLiteral("SortNo"), 4);
    wrapper->Update();
    wrapper->SetProp(cacheprop::Save, true);
    EXPECT_TRUE(wrapper->LastSaveOK());
    EXPECT_EQ(rowsText(QStringLiteral("SELECT SortNo, Quantity, Price FROM SDInvoiceRow ORDER BY SortNo")),
              QStringLiteral("1:7:9,3:0:0,4:0:0"));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(inv)), QStringLiteral("3"));
    EXPECT_EQ(column(rows, QStringLiteral("SortNo")).join(QLatin1Char(',')), QStringLiteral("1,3,4"));
    EXPECT_EQ(wrapper->RecordCount(), 3);
    wrapper->MoveLast();
    EXPECT_GT(wrapper->Field(QStringLiteral("ID")).toLong(), 0);
}

// A row-edit cache (property 23) holds one row of its Source: the edit goes
// into the Source's row with Update and into the database with property 9.
TEST_P(ObjCacheTest, RowEditCacheEditsAndAddsRowsOfItsSource)
{
    addCompanies(2);
    CachePtr list = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    CachePtr edit = QELObjCache::createClient();
    edit->SetProp(cacheprop::RowEdit, true);
    edit->SetProp(cacheprop::AttachRows, 1);
    edit->Attach(list);
    EXPECT_EQ(edit->RecordCount(), 1);
    EXPECT_EQ(text(edit, "Code"), QStringLiteral("C001"));
    edit->setField(QStringLiteral("Name"), QStringLiteral("Edited"));
    edit->Update();
    EXPECT_EQ(text(list, "Name"), QStringLiteral("Edited"));   // in the Source's row
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C001'")), QStringLiteral("Name 1"));
    edit->SetProp(cacheprop::Save, true);
    EXPECT_TRUE(edit->GetProp(cacheprop::RowValid).isTrue());
    EXPECT_EQ(raw(QStringLiteral("SELECT Name FROM GRCompany WHERE Code = 'C001'")), QStringLiteral("Edited"));

    // A new row (property 10 = 0).
    edit->SetProp(cacheprop::AttachRows, 0);
    edit->Attach(list);
    EXPECT_EQ(edit->RecordCount(), 0);
    edit->AddNew();
    edit->setField(QStringLiteral("Code"), QStringLiteral("C003"));
    edit->Update();
    EXPECT_EQ(list->RecordCount(), 3);
    EXPECT_EQ(text(list, "Code"), QStringLiteral("C003"));   // the Source stands on it
    edit->SetProp(cacheprop::Save, true);
    EXPECT_GT(list->Field(QStringLiteral("ID")).toLong(), 2);
    EXPECT_EQ(edit->Field(QStringLiteral("ID")).toLong(), list->Field(QStringLiteral("ID")).toLong());
    EXPECT_EQ(raw(QStringLiteral("SELECT Code FROM GRCompany ORDER BY Code")), QStringLiteral("C001,C002,C003"));
}

// A row edit that changes a reference's ID: the Source's row shows the newly
// linked row's fields at once, before and after the save.
TEST_P(ObjCacheTest, RowEditOfAReferenceShowsTheNewLinkedRowInItsSource)
{
    exec(QStringLiteral("INSERT INTO GRCurrency (Code, Name) VALUES ('EUR', 'Euro'), ('USD', 'Dollar')"));
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, IDGRCurrency) VALUES ('P1', 'Pat', 1), ('P2', 'Paul', 1)"));
    CachePtr list = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    EXPECT_EQ(column(list, QStringLiteral("GRCurrency.Code")).join(QLatin1Char(',')), QStringLiteral("EUR,EUR"));
    CachePtr edit = QELObjCache::createClient();
    edit->SetProp(cacheprop::RowEdit, true);
    edit->SetProp(cacheprop::AttachRows, 1);
    list->MoveFirst();
    edit->Attach(list);
    edit->setField(QStringLiteral("IDGRCurrency"), 2);
    EXPECT_EQ(text(edit, "GRCurrency.Code"), QStringLiteral("USD"));
    edit->Update();
    EXPECT_EQ(column(list, QStringLiteral("GRCurrency.Code")).join(QLatin1Char(',')), QStringLiteral("USD,EUR"));
    edit->SetProp(cacheprop::Save, true);
    EXPECT_EQ(raw(QStringLiteral("SELECT IDGRCurrency FROM GRCompany ORDER BY Code")), QStringLiteral("2,1"));
    EXPECT_EQ(column(list, QStringLiteral("GRCurrency.Code")).join(QLatin1Char(',')), QStringLiteral("USD,EUR"));
}

// Inside a caller's transaction a save that is rolled back afterwards leaves
// the rows pending again, so that they can be saved once more.
TEST_P(ObjCacheTest, RolledBackTransactionLeavesChangesPending)
{
    addCompanies(1);
    auto conn = m_admin->Connection();
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
    conn->BeginTrans();
    c->setField(QStringLiteral("Name"), QStringLiteral("In transaction"));
    c->Update();
    c->AddNew();
    c->setField(QStringLiteral("Code"), QStringLiteral("C002"));
    c->Update();
    EXPECT_GT(c->Field(QStringLiteral("ID")).toLong(), 0);
    conn->RollbackTrans();
    EXPECT_EQ(raw(QStringLiteral("SELECT Code || Name FROM GRCompany")), QStringLiteral("C001Name 1"));
    // The new row is new again, the changed row changed again.
    EXPECT_TRUE(c->GetProp(cacheprop::NewRow).isTrue());
    EXPECT_TRUE(c->Field(QStringLiteral("ID")).isNull());
    c->MoveFirst();
    EXPECT_EQ(text(c, "Name"), QStringLiteral("In transaction"));
    c->UpdateBatch();
    EXPECT_EQ(rowsText(QStringLiteral("SELECT Code, Name FROM GRCompany ORDER BY Code"), QString()),
              QStringLiteral("C001In transaction,C002"));
    // A committed transaction keeps what was written.
    conn->BeginTrans();
    c->MoveFirst();
    c->Delete();
    conn->CommitTrans();
    EXPECT_EQ(raw(QStringLiteral("SELECT Code FROM GRCompany")), QStringLiteral("C002"));
    EXPECT_EQ(c->RecordCount(), 1);
}

// A client cache's new rows saved through its Source inside a transaction that
// is rolled back are new again in the client cache and gone from the Source:
// the next save writes them once, not twice.
TEST_P(ObjCacheTest, ClientRowsOfARolledBackSaveAreWrittenOnceByTheNextSave)
{
    auto conn = m_admin->Connection();
    const int32_t inv = conn->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant("I1")});
    conn->insertRow(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo")},
                    {Variant(int(inv)), Variant(1)});
    CachePtr docs = open(QStringLiteral("SDInvoice"));
    CachePtr rows = docs->linkCache(QStringLiteral("SDInvoiceRow"));
    auto wrapper = std::dynamic_pointer_cast<QELObjCache>(createObject(QStringLiteral("QELFunctions.QELObjCache")));
    ASSERT_TRUE(wrapper);
    wrapper->Attach(rows);
    for (int i = 2; i <= 3; ++i) {
        wrapper->AddNew();
        wrapper->setField(QStringLiteral("SortNo"), i);
        wrapper->Update();
    }
    const QString count = QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = ") + QString::number(inv);
    conn->BeginTrans();
    wrapper->SetProp(cacheprop::Save, true);
    EXPECT_TRUE(wrapper->LastSaveOK());
    conn->RollbackTrans();
    EXPECT_EQ(raw(count), QStringLiteral("1"));
    EXPECT_EQ(rows->RecordCount(), 1) << "the Source no longer holds the rows of the rolled-back save";
    EXPECT_EQ(wrapper->RecordCount(), 3) << "the client cache keeps them as new rows";

    conn->BeginTrans();
    wrapper->SetProp(cacheprop::Save, true);
    conn->CommitTrans();
    EXPECT_TRUE(wrapper->LastSaveOK());
    EXPECT_EQ(rowsText(QStringLiteral("SELECT SortNo FROM SDInvoiceRow WHERE IDSDInvoice = ") + QString::number(inv)
                           + QStringLiteral(" ORDER BY SortNo"),
                       QString()),
              QStringLiteral("1,2,3"));
    EXPECT_EQ(rows->RecordCount(), 3);
}

// A row-edit cache's row saved inside a transaction that is rolled back (a
// document's check refused the save), or whose write failed, goes back to the
// row-edit cache alone: the Source holds what the database holds (a new row
// gone from it, a changed one with the stored values), the typing stays in
// the row-edit cache, and the next save writes it once.
TEST_P(ObjCacheTest, RowEditOfARefusedSaveStaysInTheRowEditCacheOnly)
{
    addCompanies(2);
    auto conn = m_admin->Connection();
    const QString stored = QStringLiteral("SELECT Code || ':' || Name FROM GRCompany ORDER BY Code");
    const struct {
        const char* name;
        bool isNew;
        bool writeFails;   // a code longer than its column: the write is refused
    } cases[] = {{"new row, rolled back", true, false},
                 {"changed row, rolled back", false, false},
                 {"new row, write refused", true, true},
                 {"changed row, write refused", false, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString before = raw(stored);
        CachePtr list = open(QStringLiteral("GRCompany"), QStringLiteral("Code"));
        CachePtr edit = QELObjCache::createClient();
        edit->SetProp(cacheprop::RowEdit, true);
        edit->SetProp(cacheprop::AttachRows, k.isNew ? 0 : 1);
        list->MoveFirst();
        edit->Attach(list);
        if (k.isNew) {
            edit->AddNew();
            edit->setField(QStringLiteral("Code"), QStringLiteral("C009"));
        }
        edit->setField(QStringLiteral("Name"), QStringLiteral("Typed"));
        if (k.writeFails)
            edit->setField(QStringLiteral("Code"), QString(60, QLatin1Char('x')));

        conn->BeginTrans();
        if (k.writeFails)
            EXPECT_EQ(errorOf([&] { edit->SetProp(cacheprop::Save, true); }), dserr::ValueOverflow);
        else
            edit->SetProp(cacheprop::Save, true);
        conn->RollbackTrans();
        EXPECT_EQ(raw(stored), before);
        EXPECT_EQ(list->RecordCount(), 2) << "the Source keeps a row the database does not hold";
        EXPECT_EQ(text(list, "Code"), QStringLiteral("C001")) << "the Source left its row";
        EXPECT_EQ(text(list, "Name"), QStringLiteral("Name 1"));
        EXPECT_EQ(text(edit, "Name"), QStringLiteral("Typed")) << "the typing was lost";
        // Nothing pending in the Source for its own save to write.
        list->UpdateBatch();
        EXPECT_EQ(raw(stored), before) << "the Source kept a change the database does not hold";
        if (k.writeFails)
            continue;

        // Saved again, it is written once.
        edit->SetProp(cacheprop::Save, true);
        EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GRCompany WHERE Name = 'Typed'")), QStringLiteral("1"));
        EXPECT_EQ(list->RecordCount(), k.isNew ? 3 : 2);
        exec(k.isNew ? QStringLiteral("DELETE FROM GRCompany WHERE Code = 'C009'")
                     : QStringLiteral("UPDATE GRCompany SET Name = 'Name 1' WHERE Code = 'C001'"));
    }
}

// Every write checks the user's rights in the server.
TEST_P(ObjCacheTest, WritesNeedTheRights)
{
    addCompanies(4);
    ServerPtr user = connectClerk(2 + 4, QStringLiteral("CreditLimit <= 30"));
    CachePtr c = open(QStringLiteral("GRCompany"), QStringLiteral("Code"), {}, {}, 4, user);
    EXPECT_EQ(c->RecordCount(), 3);
    c->AddNew();
    c->setField(QStringLiteral("Code"), QStringLiteral("X"));
    EXPECT_EQ(errorOf([&] { c->Update(); }), dserr::PermissionDenied);
    c->CancelUpdate();
    c->MoveFirst();
    EXPECT_EQ(errorOf([&] { c->Delete(); }), dserr::PermissionDenied);
    // A change that would take the row out of the user's rows is refused.
    c->setField(QStringLiteral("CreditLimit"), 1000);
    EXPECT_EQ(errorOf([&] { c->Update(); }), dserr::PermissionDenied);
    EXPECT_EQ(raw(QStringLiteral("SELECT CreditLimit FROM GRCompany WHERE Code = 'C001'")), QStringLiteral("10"));
    c->setField(QStringLiteral("CreditLimit"), 25);
    c->Update();
    EXPECT_EQ(raw(QStringLiteral("SELECT CreditLimit FROM GRCompany WHERE Code = 'C001'")), QStringLiteral("25"));
}
