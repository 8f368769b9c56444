// The references of the schema when rows are deleted: a register row that
// documents or other registers refer to stays (a clear error in the user's
// language), owned rows go with their head at every depth, whichever way the
// delete comes (the server's delete, a record cache, caller SQL).
#include "ds_fixture.h"

#include "components/dataserver/cache/record_cache.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawExec;
using dstest::rawValue;

// Fills a fresh database with four companies, an article and an invoice, then tries to delete rows
// that others refer to and checks both the error and what is left in the tables. SetUp runs before
// each test and keeps the new row IDs in fields, so the tests can delete by ID or by SQL over the
// one shared connection. Row counts are read by a raw query on the database, apart from that
// connection. Within a test the steps build on each other: a row that is refused at first can go
// once the row referring to it is gone.
class DsReferences : public dstest::DataServerTest {
protected:
    void SetUp() override
    {
        DataServerTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // checked here before a database is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        db = createDatabase();
        admin = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
        c = admin->Connection();
        c->SetProp(connprop::Language, Variant(3));   // English
        auto company = [&](const char* code) {
            return c->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QLatin1String(code))});
        };
        used = company("USED");
        banked = company("BANKED");
        free = company("FREE");
        self = company("SELF");
        // The row must exist before it can name its own ID, so the self-reference is set by a
        // second statement.
        c->Execute(QStringLiteral("UPDATE GRCompany SET IDSettlCompany = ID WHERE Code = 'SELF'"), 0);
        // FREE gets nothing but this owned row, so its delete should pass; BANKED also gets a bank
        // account below, which should hold it back.
        for (int32_t owner : {banked, free})
            c->insertRow(QStringLiteral("GRCompContPerson"), {QStringLiteral("IDGRCompany"), QStringLiteral("Name")},
                         {Variant(int(owner)), Variant(QStringLiteral("Ann"))});
        c->insertRow(QStringLiteral("GRBankAccount"), {QStringLiteral("IDGRCompany")}, {Variant(int(banked))});
        article = c->insertRow(QStringLiteral("GRArticle"), {QStringLiteral("Code")}, {Variant(QStringLiteral("A1"))});
        invoice = c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo"), QStringLiteral("IDPartner")},
                               {Variant(QStringLiteral("INV-1")), Variant(int(used))});
        // This row ties the article to the invoice: the article can go only after the invoice has
        // taken its rows along.
        c->insertRow(QStringLiteral("SDInvoiceRow"), {QStringLiteral("IDSDInvoice"), QStringLiteral("IDGRArticle")},
                     {Variant(int(invoice)), Variant(int(article))});
        // "None" is 0: it holds nothing back.
        c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo"), QStringLiteral("IDPartner")},
                     {Variant(QStringLiteral("INV-0")), Variant(0)});
    }

    // The condition is pasted into the SQL as it stands, so callers pass a finished SQL
    // expression; the default counts the whole table.
    int count(const QString& table, const QString& where = QStringLiteral("1=1")) const
    {
        return rawValue(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // The description of the error a call raises ("" when none).
    static QString descriptionOf(const std::function<void()>& f)
    {
        // Only Error is turned into text; another exception type passes through and fails the
        // test.
        try {
            f();
        } catch (const Error& e) {
            return e.description();
        }
        return QString();
    }

    QString db;
    ServerPtr admin;
    std::shared_ptr<QELConnect> c;
    int32_t used = 0, banked = 0, free = 0, self = 0, article = 0, invoice = 0;
};
DS_ON_BOTH_BACKENDS(DsReferences);

TEST_P(DsReferences, ReferredRegisterRowsStayAndOwnedRowsGoWithTheirHead)
{
    struct Case {
        const char* name;
        std::function<void()> remove;
        int32_t error;
        const char* description;   // English; "" for none
    };
    // The inner lambda copies the pointer, since the parameters are gone when it runs; the ID is
    // read from the fixture field at that moment.
    auto byServer = [&](const char* type, const int32_t* id) { return [=, this] { c->deleteRow(QLatin1String(type), *id); }; };
    auto bySql = [&](const char* sql) { return [=, this] { c->Execute(QLatin1String(sql), 0); }; };
    // The order matters, as all cases share one set of data. USED and the article are refused
    // while the invoice stands; deleting the invoice removes its row, and the same two deletes
    // then succeed.
    const Case cases[] = {
        {"a partner of a document", byServer("GRCompany", &used), dserr::RuleRefused,
         "The record cannot be deleted: records of GDocument refer to it."},
        {"the same by SQL", bySql("DELETE FROM GRCompany WHERE Code = 'USED'"), dserr::RuleRefused,
         "The record cannot be deleted: records of GDocument refer to it."},
        {"a company with a bank account", byServer("GRCompany", &banked), dserr::RuleRefused,
         "The record cannot be deleted: records of GRBankAccount refer to it."},
        {"an article on an invoice row", bySql("DELETE FROM GRArticle"), dserr::RuleRefused,
         "The record cannot be deleted: records of SDInvoiceRow refer to it."},
        {"a company whose only rows are its own", bySql("DELETE FROM GRCompany WHERE Code = 'FREE'"), 0, ""},
        {"a company that is its own settlement company", byServer("GRCompany", &self), 0, ""},
        {"the invoice, with its rows", byServer("SDInvoice", &invoice), 0, ""},
        {"then the article", bySql("DELETE FROM GRArticle"), 0, ""},
        {"and the partner", byServer("GRCompany", &used), 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // For the first four cases this is 4 companies + 1 article = 5, and a refused delete must
        // leave the sum at 5.
        const int before = count(QStringLiteral("GRCompany")) + count(QStringLiteral("GRArticle"));
        try {
            k.remove();
            // Reached only when nothing was thrown, so a case that expects a refusal fails here if
            // the delete went through.
            EXPECT_EQ(k.error, 0);
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), k.error);
            EXPECT_EQ(e.description(), QString::fromUtf8(k.description));
            EXPECT_EQ(count(QStringLiteral("GRCompany")) + count(QStringLiteral("GRArticle")), before)
                << "nothing of a refused delete is done";
        }
        // Checked after success and refusal alike: neither may leave a transaction open on the
        // shared connection, where the next case would run inside it.
        EXPECT_EQ(c->transactionDepth(), 0);
    }
    // The owned rows went with their heads, by SQL as well; the rest stayed.
    EXPECT_EQ(count(QStringLiteral("GRCompContPerson"), QStringLiteral("IDGRCompany = %1").arg(free)), 0);
    // The sum in the loop does not cover owned rows; this shows that the refused delete of BANKED
    // left its contact person in place.
    EXPECT_EQ(count(QStringLiteral("GRCompContPerson"), QStringLiteral("IDGRCompany = %1").arg(banked)), 1);
    EXPECT_EQ(count(QStringLiteral("SDInvoiceRow")), 0);
    // Of the four companies FREE, SELF and USED are gone, so 4 - 3 = 1.
    EXPECT_EQ(count(QStringLiteral("GRCompany")), 1);   // BANKED
}

// Owned rows of owned rows go too: a price list, its articles and their
// quantity prices, by one SQL statement.
TEST_P(DsReferences, OwnedRowsGoAtEveryDepth)
{
    const int32_t list = c->insertRow(QStringLiteral("GRPriceList"), {QStringLiteral("Code")}, {Variant(QStringLiteral("P"))});
    const int32_t rel = c->insertRow(QStringLiteral("GRPriceListRel"), {QStringLiteral("IDGRPriceList"), QStringLiteral("IDGRArticle")},
                                     {Variant(int(list)), Variant(int(article))});
    c->insertRow(QStringLiteral("GRPriceLQuantity"), {QStringLiteral("IDGRPriceListRel")}, {Variant(int(rel))});
    // A company whose price list it is holds it back.
    c->Execute(QStringLiteral("UPDATE GRCompany SET IDGRPriceList = %1 WHERE Code = 'FREE'").arg(list), 0);
    // The refusal comes from the head row, yet the quantity row two levels below must survive too:
    // the statement is undone as a whole.
    EXPECT_EQ(errorOf([&] { c->Execute(QStringLiteral("DELETE FROM GRPriceList"), 0); }), dserr::RuleRefused);
    EXPECT_EQ(count(QStringLiteral("GRPriceLQuantity")), 1);
    // 0 refers to nothing, so the same DELETE now passes.
    c->Execute(QStringLiteral("UPDATE GRCompany SET IDGRPriceList = 0 WHERE Code = 'FREE'"), 0);
    c->Execute(QStringLiteral("DELETE FROM GRPriceList"), 0);
    EXPECT_EQ(count(QStringLiteral("GRPriceListRel")), 0);
    EXPECT_EQ(count(QStringLiteral("GRPriceLQuantity")), 0);
}

// The refusal speaks the user's language; a record cache keeps the row.
TEST_P(DsReferences, RefusalInTheUsersLanguageAndTheCacheKeepsTheRow)
{
    struct Case {
        int language;
        const char* text;
    };
    const Case cases[] = {
        {3, "The record cannot be deleted: records of GDocument refer to it."},
        {4, "Kirjet ei saa kustutada: sellele viitavad tabeli GDocument kirjed."},
        {6, "Ierakstu nevar dzēst: uz to atsaucas tabulas GDocument ieraksti."},
        {8, "Tietuetta ei voi poistaa: taulun GDocument tietueet viittaavat siihen."},
        {2, "The record cannot be deleted: records of GDocument refer to it."},
    };
    // Each delete is refused, so the row is still there for the next language. Language 2 is
    // expected to give the English text.
    for (const Case& k : cases) {
        c->SetProp(connprop::Language, Variant(k.language));
        EXPECT_EQ(descriptionOf([&] { c->deleteRow(QStringLiteral("GRCompany"), used); }), QString::fromUtf8(k.text))
            << k.language;
    }
    c->SetProp(connprop::Language, Variant(3));
    auto companies = std::dynamic_pointer_cast<QELObjCache>(
        admin->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Code"), QStringLiteral("Code = 'USED'"), {}, 4));
    // The cast gives null if OpenRecords returns another kind of object; the test stops here
    // before using it.
    ASSERT_TRUE(companies);
    ASSERT_EQ(companies->RecordCount(), 1);
    EXPECT_EQ(errorOf([&] { companies->Delete(); }), dserr::RuleRefused);
    EXPECT_EQ(count(QStringLiteral("GRCompany"), QStringLiteral("Code = 'USED'")), 1);
    // The cache must still hold the row with its values, not just the table: a refused Delete may
    // not drop it from memory.
    EXPECT_EQ(companies->RecordCount(), 1);
    EXPECT_EQ(companies->Field(QStringLiteral("Code")).toText(), QStringLiteral("USED"));
}

// A database made before the references were kept gets them with the upgrade.
TEST_P(DsReferences, AnOlderDatabaseGetsTheReferencesWithTheUpgrade)
{
    admin->Disconnect();
    if (onServer())
        rawExec(db, QStringLiteral("DROP TRIGGER qel_ref_grcompany ON grcompany"));
    else
        rawExec(db, QStringLiteral("DROP TRIGGER qel_ref_GRCompany"));
    // The lowered version makes the next Connect fail with StructureOutOfDate, while the dropped
    // trigger is what the upgrade has to bring back.
    rawExec(db, QStringLiteral("UPDATE QELDBInfo SET Value = '1' WHERE Name = 'StructureVersion'"));
    auto server = QELServ::create();
    EXPECT_EQ(errorOf([&] { server->Connect(db, QStringLiteral("Admin"), QStringLiteral("secret"), false, kind()); }),
              dserr::StructureOutOfDate);
    // Run on the same server object whose Connect was just refused, so that failure must leave it
    // able to do the upgrade.
    EXPECT_EQ(server->RunProcedure(ds::serverproc::CreateQELDatabase, server->NewParams()).toText(),
              QStringLiteral("OK"));
    server->Disconnect();
    auto again = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    // The refusal shows that the check is back and that the company and its invoice came through
    // the upgrade.
    EXPECT_EQ(errorOf([&] { again->Connection()->deleteRow(QStringLiteral("GRCompany"), used); }), dserr::RuleRefused);
}
