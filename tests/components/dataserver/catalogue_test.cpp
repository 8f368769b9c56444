// The object types as callers read them, identifier translation, the named
// functions and numbered properties of server and connection.
#include "ds_fixture.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;

// Each test starts from a database of its own and an Admin login, then asks the server for types,
// translations and properties and its Connection() for rows, options and named functions. The file
// name stays in db beside the server, so a test can change the database past the connection with
// rawExec or log in a second time. What the server keeps in its caches has to be renewed, by a new
// login or by RefreshCache, before a test expects to see a later change.
class DsCatalogue : public dstest::DataServerTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because createDatabase and connect below come from the base
        // fixture.
        DataServerTest::SetUp();
        db = createDatabase();
        server = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    }
    QString db;
    ServerPtr server;
};

TEST_F(DsCatalogue, ObjectTypesDescribeEveryType)
{
    ParamsPtr types = server->ObjectTypes();
    struct Case {
        const char* type;
        bool document, registerFlag, report, administer, system;
        const char* from;
    };
    // A type carries at most one of the document, register, report and system flags here.
    // GDocument carries none of them and can still be administered, while QELForms is a system
    // table and cannot. VDBank shows that From may name another table than the type: its rows lie
    // in VDVoucher.
    const Case cases[] = {
        {"SDInvoice", true, false, false, true, false, "SDInvoice"},
        {"VDBank", true, false, false, true, false, "VDVoucher"},
        {"GRArticle", false, true, false, true, false, "GRArticle"},
        {"BPStatement", false, false, true, true, false, "BPStatement"},
        {"QELForms", false, false, false, false, true, "QELForms"},
        {"GDocument", false, false, false, true, false, "GDocument"},
    };
    for (const Case& c : cases) {
        // ASSERT ends the test on a missing type, since the bag fetched next is used without a
        // null check.
        ASSERT_TRUE(types->Exists(QLatin1String(c.type))) << c.type;
        auto bag = objectAs<IQELParamsImpl>(types->Item(QLatin1String(c.type)));
        EXPECT_EQ(bag->Item(QStringLiteral("isDocument")).toBool(), c.document) << c.type;
        EXPECT_EQ(bag->Item(QStringLiteral("IsRegister")).toBool(), c.registerFlag) << c.type;
        EXPECT_EQ(bag->Item(QStringLiteral("isReport")).toBool(), c.report) << c.type;
        EXPECT_EQ(bag->Item(QStringLiteral("CanAdminister")).toBool(), c.administer) << c.type;
        EXPECT_EQ(bag->Item(QStringLiteral("SystemTable")).toBool(), c.system) << c.type;
        EXPECT_EQ(bag->Item(QStringLiteral("From")).toText(), QLatin1String(c.from)) << c.type;
        EXPECT_FALSE(bag->Item(QStringLiteral("IsQuery")).toBool());
        // Functions must be an object for each of these types, also where the test expects no
        // particular function in it.
        EXPECT_TRUE(bag->Item(QStringLiteral("Functions")).isObject());
    }
    auto bank = objectAs<IQELParamsImpl>(types->Item(QStringLiteral("VDBank")));
    // Because VDBank reads from VDVoucher, its condition has to name the type to pick out its own
    // rows. The test looks for the name alone and leaves the wording of the condition free.
    EXPECT_TRUE(bank->Item(QStringLiteral("Where")).toText().contains(QLatin1String("VDBank")));
    // The server's own bookkeeping is no type.
    EXPECT_FALSE(types->Exists(QStringLiteral("QELDBInfo")));
    // Functions with their menu attributes.
    auto order = objectAs<IQELParamsImpl>(types->Item(QStringLiteral("SDOrder")));
    auto functions = objectAs<IQELParamsImpl>(order->Item(QStringLiteral("Functions")));
    ASSERT_TRUE(functions->Exists(QStringLiteral("CreateSDInvoice")));
    // Item with two names reads an attribute of an entry: first the function, then the attribute.
    EXPECT_EQ(functions->Item(QStringLiteral("CreateSDInvoice"), QStringLiteral("showinmenu")).toLong(), 3);
    EXPECT_TRUE(functions->Item(QStringLiteral("CreateSDInvoice"), QStringLiteral("UseNotify")).toBool());
    // Entries walk as bags with a name.
    int n = 0;
    for (const Variant& v : types->enumerate()) {
        EXPECT_FALSE(objectAs<IQELParamsImpl>(v)->Name().isEmpty());
        ++n;
    }
    // The walk and Count must agree, so an entry left out of the enumeration or given twice fails
    // here.
    EXPECT_EQ(n, types->Count());
}

TEST_F(DsCatalogue, TablesAnAdministratorAddsAreTypesToo)
{
    auto c = server->Connection();
    // The table is made past the open connection, so the test logs in again before it looks for
    // the new type.
    dstest::rawExec(db, QStringLiteral("CREATE TABLE XCustom (ID INTEGER PRIMARY KEY AUTOINCREMENT, Note VARCHAR(20))"));
    server->Disconnect();
    server = connect(db, QStringLiteral("Admin"), QStringLiteral("secret"));
    EXPECT_TRUE(server->ObjectTypes()->Exists(QStringLiteral("XCustom")));
    const int32_t id = server->Connection()->insertRow(QStringLiteral("XCustom"), {QStringLiteral("Note")},
                                                        {Variant(QStringLiteral("hello"))});
    // With no columns named, the row comes back with the table's columns in their order: index 0
    // is ID, compared with the key insertRow returned, and index 1 is Note, whose VARCHAR must be
    // read as Text.
    RowSet rows = server->Connection()->readRows({QStringLiteral("XCustom"), {}, {}, {}, -1});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0].toLong(), id);
    EXPECT_EQ(rows.types[1], ColumnType::Text);
}

TEST_F(DsCatalogue, TranslateTextBetweenLanguages)
{
    auto c = server->Connection();
    c->insertRow(QStringLiteral("QELLanguage"),
                 {QStringLiteral("Name"), QStringLiteral("ENG"), QStringLiteral("EST"), QStringLiteral("FIN")},
                 {Variant(QStringLiteral("SDInvoice")), Variant(QStringLiteral("Sales invoice")),
                  Variant(QStringLiteral("Müügiarve")), Variant(QStringLiteral("Myyntilasku"))});
    struct Case {
        const char* text;
        int from, to;
        const char* expect;
    };
    // Set before the cases run, because language 1 stands for this setting: the third case, 2 to
    // 1, must give the FIN text Myyntilasku.
    server->SetProp(5, Variant(8));   // the interface language: Finnish
    // The from language picks the column searched and the to language the column answered:
    // MÜÜGIARVE from 4 to 3 matches the EST text Müügiarve and returns Sales invoice from the same
    // row. An unknown text and a missing translation both give an empty string, not the input and
    // not an error.
    const Case cases[] = {
        {"SDInvoice", 2, 3, "Sales invoice"},
        {"sdinvoice", 2, 4, "Müügiarve"},
        {"SDInvoice", 2, 1, "Myyntilasku"},        // 1: the server's interface language
        {"Müügiarve", 4, 2, "SDInvoice"},
        {"MÜÜGIARVE", 4, 3, "Sales invoice"},     // without regard to case, also beyond ASCII
        {"SDInvoice", 2, 5, ""},                  // no Russian text
        {"Unknown", 2, 3, ""},
        {"SDInvoice", 2, 2, "SDInvoice"},
    };
    // The literals hold letters beyond ASCII, so both sides go through fromUtf8; read as Latin-1,
    // the two bytes of ü would become two characters.
    for (const Case& t : cases)
        EXPECT_EQ(server->TranslateText(QString::fromUtf8(t.text), t.from, t.to), QString::fromUtf8(t.expect))
            << t.text << " " << t.from << "->" << t.to;
    // A new row is seen after the caches are renewed.
    c->insertRow(QStringLiteral("QELLanguage"), {QStringLiteral("Name"), QStringLiteral("ENG")},
                 {Variant(QStringLiteral("GRArticle")), Variant(QStringLiteral("Articles"))});
    c->RunFunction(QStringLiteral("RefreshCache"), server->NewParams());
    EXPECT_EQ(server->TranslateText(QStringLiteral("GRArticle"), 2, 3), QStringLiteral("Articles"));
}

TEST_F(DsCatalogue, NamedFunctionsAndProperties)
{
    auto c = server->Connection();
    EXPECT_FALSE(c->RunFunction(QStringLiteral("Version"), server->NewParams()).toText().isEmpty());
    EXPECT_FALSE(c->RunFunction(QStringLiteral("IsMSDE"), server->NewParams()).toBool());
    // The test compares the start of the version and leaves its last part free.
    EXPECT_TRUE(c->RunFunction(QStringLiteral("DBVersion"), server->NewParams()).toText().startsWith(QLatin1String("6.6.")));
    EXPECT_TRUE(c->RunFunction(QStringLiteral("dbflush"), server->NewParams()).toBool());
    // An unknown name raises an error, so a caller can tell it from a function that answers
    // nothing.
    EXPECT_EQ(errorOf([&] { c->RunFunction(QStringLiteral("NoSuchFunction"), server->NewParams()); }),
              dserr::UnknownOperation);
    // Execute with a parameters object is the named function, as the function processor calls it.
    Args args{Variant(QStringLiteral("DBVersion")), Variant(std::static_pointer_cast<Object>(server->NewParams()))};
    // DBVersion is no SQL text; with the parameters object as second argument, Execute must give
    // the same answer as RunFunction above.
    EXPECT_TRUE(c->call(QStringLiteral("Execute"), args).toText().startsWith(QLatin1String("6.6.")));

    EXPECT_TRUE(server->GetProp(8).toBool());       // the creator is a system administrator
    EXPECT_TRUE(server->GetProp(-3820).toBool());
    EXPECT_EQ(server->GetProp(30).toLong(), 0);     // no documents yet
    EXPECT_FALSE(server->GetProp(9).toBool());
    server->SetProp(-1479, Variant(true));
    EXPECT_TRUE(server->GetProp(-1479).toBool());   // kept as set
    // Property 30 can be read, as above, but an attempt to set it raises BadArgument.
    EXPECT_EQ(errorOf([&] { server->SetProp(30, Variant(1)); }), dserr::BadArgument);
    EXPECT_EQ(errorOf([&] { c->SetProp(12, Variant(QStringLiteral("x"))); }), dserr::BadArgument);
    // Server and connection number their properties separately: 8 answered true on the server
    // above, and here on the connection it takes and returns 6.
    c->SetProp(8, Variant(6));
    EXPECT_EQ(c->GetProp(8).toLong(), 6);
    // OpenRecords answers a record cache, and Nothing for a source it cannot open.
    EXPECT_TRUE(server->OpenRecords(QStringLiteral("GRArticle"), {}, {}, {}, 4));
    // The failure shows as an empty pointer and not as an error, so callers must test the result
    // before using it.
    EXPECT_FALSE(server->OpenRecords(QStringLiteral("NoSuchType"), {}, {}, {}, 4));
}

TEST_F(DsCatalogue, RepairAnswersOkOnASoundDatabase)
{
    auto c = server->Connection();
    // The three options are written before the run, since RepairDatabase is called below with an
    // empty parameters object that carries no choices.
    c->WriteOption(0, QStringLiteral("Repair_Database"), QStringLiteral("FixID"), Variant(true));
    c->WriteOption(0, QStringLiteral("Repair_Database"), QStringLiteral("Compact"), Variant(true));
    c->WriteOption(0, QStringLiteral("Repair_Database"), QStringLiteral("UpdateStatistics"), Variant(true));
    // A key counter that fell behind (a table copied in) is set forward.
    const int32_t id = c->insertRow(QStringLiteral("GRUnit"), {QStringLiteral("Code")}, {Variant(QStringLiteral("pc"))});
    // SQLite keeps the highest key it has given out for an AUTOINCREMENT table in sqlite_sequence.
    // Setting it to 0 puts it below the id of the row just added.
    dstest::rawExec(db, QStringLiteral("UPDATE sqlite_sequence SET seq = 0 WHERE name = 'GRUnit'"));
    EXPECT_EQ(c->RunFunction(QStringLiteral("RepairDatabase"), server->NewParams()).toText(), QStringLiteral("OK"));
    // The new key must lie above the existing one. A gap is accepted, while a repeated or lower
    // key fails.
    EXPECT_GT(c->insertRow(QStringLiteral("GRUnit"), {QStringLiteral("Code")}, {Variant(QStringLiteral("kg"))}), id);
}
