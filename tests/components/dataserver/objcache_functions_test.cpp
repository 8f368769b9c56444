// Record cache: the server functions of a type (Execute): follow-up
// documents, copies, the records they work on, rights.
#include "objcache_fixture.h"

#include "components/dataserver/server/params.h"

using namespace qel;
using namespace qel::ds;
using namespace dstest;

namespace dstest {

class DsFunctions : public ObjCacheTest {
protected:
    void SetUp() override
    {
        ObjCacheTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addCompanies(1);
        m_partner = raw(QStringLiteral("SELECT ID FROM GRCompany WHERE Code = 'C001'")).toInt();
    }

    // A document of the type with a number, the partner, a total and rows
    // of the quantities given (in its own rows table), the total shared
    // among the rows by their quantities.
    int32_t addDocument(const QString& type, const QString& no, double total, const std::vector<double>& quantities,
                        const QString& rowsTable = {}, const QString& linkColumn = {})
    {
        auto conn = m_admin->Connection();
        const int32_t id = conn->insertRow(
            type, {QStringLiteral("DocNo"), QStringLiteral("IDPartner"), QStringLiteral("TotalAmount")},
            {Variant(no), Variant(int(m_partner)), Variant(total)});
        double all = 0;
        for (double q : quantities)
            all += q;
        int sortNo = 0;
        for (double q : quantities)
            conn->insertRow(rowsTable,
                            {linkColumn, QStringLiteral("SortNo"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
                            {Variant(int(id)), Variant(++sortNo), Variant(q), Variant(total * q / all)});
        return id;
    }

    static ParamsPtr idsOf(const std::vector<int32_t>& ids)
    {
        ParamsPtr p = IQELParamsImpl::create();
        p->setItem(QStringLiteral("ShowDlg"), Variant(true));
        for (std::size_t i = 0; i < ids.size(); ++i)
            p->setItem(QStringLiteral("ID"), QString::number(i + 1), Variant(int(ids[i])));
        return p;
    }

    // The rows of GDocRel, "previous>next:previous name:next name".
    QString links() const
    {
        return rowsText(QStringLiteral("SELECT IDPrevDoc, IDNextDoc, PrevDocName, NextDocName FROM GDocRel ORDER BY ID"));
    }

    int32_t m_partner = 0;
};

}  // namespace dstest

// A follow-up document takes the source's partner and total, its rows, no
// number, today's date, and a link back; the answer and "ReturnID" name it.
TEST_P(DsFunctions, FollowUpDocumentsCopyTheHeadAndTheRows)
{
    const int32_t order = addDocument(QStringLiteral("SDOrder"), QStringLiteral("O-1"), 30,
                                      {1.5, 2}, QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder"));
    CachePtr orders = open(QStringLiteral("SDOrder"));
    const ParamsPtr p = idsOf({order});
    const int32_t invoice = orders->Execute(p, QStringLiteral("CreateSDInvoice")).toLong();
    ASSERT_NE(invoice, 0);
    EXPECT_EQ(p->Item(QStringLiteral("ReturnID")).toLong(), invoice);
    EXPECT_EQ(rowsText(QStringLiteral("SELECT RefType, DocName, IDPartner, TotalAmount FROM SDInvoice WHERE ID = %1")
                           .arg(invoice)),
              QStringLiteral("SDInvoice:SDInvoice:%1:30").arg(m_partner));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoice WHERE ID = %1 AND DocNo IS NULL").arg(invoice)),
              QStringLiteral("1"));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocument WHERE ID = %1 AND DocDate IS NOT NULL").arg(invoice)),
              QStringLiteral("1"));
    EXPECT_EQ(rowsText(QStringLiteral("SELECT SortNo, Quantity FROM SDInvoiceRow WHERE IDSDInvoice = %1 ORDER BY SortNo")
                           .arg(invoice)),
              QStringLiteral("1:1.5,2:2"));
    EXPECT_EQ(links(), QStringLiteral("%1:%2:SDOrder:SDInvoice").arg(order).arg(invoice));

    // Through the consignment note: the note has the order's rows in the
    // store rows, and the invoice made from it has them again.
    const int32_t note = orders->Execute(idsOf({order}), QStringLiteral("CreateConsignmD")).toLong();
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM DDStoreDRow WHERE IDGDocument = %1").arg(note)),
              QStringLiteral("2"));
    CachePtr notes = open(QStringLiteral("SDConsignmD"));
    const int32_t second = notes->Execute(idsOf({note}), QStringLiteral("CreateSDInvoice")).toLong();
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(second)),
              QStringLiteral("2"));
}

// Payments: a voucher of the invoice's kind and direction with one row for
// the invoice, of the amount given or else the invoice's total, in the
// invoice's currency and the base currency.
TEST_P(DsFunctions, PaymentsMakeAVoucherForTheInvoice)
{
    struct Case {
        const char* invoiceType;
        const char* function;
        Variant amount;
        const char* voucherType;
        const char* expected;   // IsOutGo:Amount:DocAmount:AmountBase (the amount paid, not the invoice's total)
    };
    const Case cases[] = {
        {"SDInvoice", "CreateCashInCome", Variant(12.5), "VDCash", "0:12.5:12.5:12.5"},
        {"SDInvoice", "CreateBankInCome", Variant(), "VDBank", "0:40:40:40"},
        {"PDInvoice", "CreateCashOutGo", Variant(), "VDCash", "1:40:40:40"},
        {"PDInvoice", "CreateBankOutGo", Variant(7), "VDBank", "1:7:7:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        const int32_t invoice = addDocument(QLatin1String(c.invoiceType), QStringLiteral("I"), 40, {});
        ParamsPtr p = idsOf({invoice});
        if (!c.amount.isEmpty())
            p->setItem(QStringLiteral("Amount"), c.amount);
        const int32_t voucher = open(QLatin1String(c.invoiceType))->Execute(p, QLatin1String(c.function)).toLong();
        ASSERT_NE(voucher, 0);
        EXPECT_EQ(raw(QStringLiteral("SELECT DocName FROM VDVoucher WHERE ID = %1").arg(voucher)),
                  QLatin1String(c.voucherType));
        EXPECT_EQ(rowsText(QStringLiteral("SELECT r.IsOutGo, r.Amount, r.DocAmount, r.AmountBase FROM VDVoucherRow r "
                                          "WHERE r.IDVDVoucher = %1 AND r.IDSourceDoc = %2")
                               .arg(voucher)
                               .arg(invoice)),
                  QLatin1String(c.expected));
    }
}

// The records come from "ID" (entries or one value) or from "Filter" among
// the rows the user sees; the generic document copies each document as its
// own kind; a script calls the member by name.
TEST_P(DsFunctions, RecordsByIdOrFilterAndCopiesOfTheGenericDocument)
{
    const int32_t a = addDocument(QStringLiteral("SDInvoice"), QStringLiteral("A"), 1, {3}, QStringLiteral("SDInvoiceRow"),
                                  QStringLiteral("IDSDInvoice"));
    addDocument(QStringLiteral("PDInvoice"), QStringLiteral("B"), 2, {});
    CachePtr documents = open(QStringLiteral("GDocument"));
    ParamsPtr byFilter = IQELParamsImpl::create();
    byFilter->setItem(QStringLiteral("Filter"), Variant(QStringLiteral("DocNo IN ('A', 'B')")));
    const int32_t last = documents->Execute(byFilter, QStringLiteral("CloneDocument")).toLong();
    EXPECT_EQ(rowsText(QStringLiteral("SELECT RefType, TotalAmount FROM GDocument WHERE DocNo IS NULL ORDER BY ID")),
              QStringLiteral("SDInvoice:1,PDInvoice:2"));
    EXPECT_EQ(raw(QStringLiteral("SELECT RefType FROM GDocument WHERE ID = %1").arg(last)), QStringLiteral("PDInvoice"));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow")), QStringLiteral("2"));

    // One value under "ID", through the member table as a script calls it.
    ParamsPtr one = IQELParamsImpl::create();
    one->setItem(QStringLiteral("ID"), Variant(int(a)));
    CachePtr invoices = open(QStringLiteral("SDInvoice"));
    Args args{Variant(std::static_pointer_cast<Object>(one)), Variant(QStringLiteral("CloneDocument"))};
    const int32_t copy = invoices->call(QStringLiteral("Execute"), args).toLong();
    EXPECT_EQ(raw(QStringLiteral("SELECT RefType FROM GDocument WHERE ID = %1").arg(copy)), QStringLiteral("SDInvoice"));
    // No records: nothing is made.
    EXPECT_EQ(invoices->Execute(IQELParamsImpl::create(), QStringLiteral("CloneDocument")).toLong(), 0);
}

// A function the type does not have, a record that is not there, a user
// without the rights: refused, and nothing is written.
TEST_P(DsFunctions, RefusalsLeaveNothingBehind)
{
    const int32_t order = addDocument(QStringLiteral("SDOrder"), QStringLiteral("O-1"), 30, {1},
                                      QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder"));
    const QString before = raw(QStringLiteral("SELECT COUNT(*) FROM GDocument"));
    EXPECT_EQ(errorOf([&] { open(QStringLiteral("SDOrder"))->Execute(idsOf({order}), QStringLiteral("CreateCashInCome")); }),
              dserr::UnknownOperation);
    EXPECT_EQ(errorOf([&] { open(QStringLiteral("GRCompany"))->Execute(idsOf({m_partner}), QStringLiteral("CloneDocument")); }),
              dserr::UnknownOperation);
    EXPECT_EQ(errorOf([&] { open(QStringLiteral("SDOrder"))->Execute(idsOf({order, 999999}), QStringLiteral("CreateSDInvoice")); }),
              dserr::RecordDeleted);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocument")), before);

    // The clerk sees and changes orders but may not add invoices.
    const int32_t clerk = addUser(m_admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    m_admin->Connection()->insertRow(QStringLiteral("QELUrights"),
                                     {QStringLiteral("IDQELUser"), QStringLiteral("Category"),
                                      QStringLiteral("ObjectName"), QStringLiteral("Granted")},
                                     {Variant(int(clerk)), Variant("DOCUMENT"), Variant("SDOrder"), Variant(2 + 4 + 8)});
    ServerPtr user = connect(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
    CachePtr orders = open(QStringLiteral("SDOrder"), {}, {}, {}, 4, user);
    ASSERT_EQ(orders->RecordCount(), 1);
    EXPECT_EQ(errorOf([&] { orders->Execute(idsOf({order}), QStringLiteral("CreateSDInvoice")); }),
              dserr::PermissionDenied);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocument")), before);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocRel")), QStringLiteral("0"));
}

// Functions the program knows but does not carry out, and functions the
// type does not have, are refused in the user's language before anything is
// read or written; so is a follow-up whose new type the database lacks.
TEST_P(DsFunctions, FunctionsThatCannotRunAreRefusedInTheUsersWords)
{
    const int32_t order = addDocument(QStringLiteral("SDOrder"), QStringLiteral("O-1"), 30, {1},
                                      QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder"));
    const int32_t invoice = addDocument(QStringLiteral("SDInvoice"), QStringLiteral("I-1"), 30, {});
    const int32_t wages = addDocument(QStringLiteral("WDAccount"), QStringLiteral("W-1"), 5, {});
    struct Case {
        const char* type;
        int32_t id;
        const char* function;
        int language;
        int32_t number;
        const char* text;
    };
    const Case cases[] = {
        {"SDOrder", order, "CreateAPInvoice", 3, dserr::UnknownOperation,
         "The function CreateAPInvoice of SDOrder is not available in this version of the program."},
        {"WDAccount", wages, "CreateWDAccount", 4, dserr::UnknownOperation,
         "Objektitüübi WDAccount funktsioon CreateWDAccount ei ole programmi selles versioonis saadaval."},
        {"WDAccount", wages, "createwdholdback", 3, dserr::UnknownOperation,
         "The function createwdholdback of WDAccount is not available in this version of the program."},
        {"SDInvoice", invoice, "CreateCDAmortizing", 8, dserr::UnknownOperation,
         "Objektityypin SDInvoice funktio CreateCDAmortizing ei ole käytettävissä tässä ohjelman versiossa."},
        {"SDOrder", order, "CreateCashInCome", 3, dserr::UnknownOperation,
         "The object type SDOrder has no function CreateCashInCome."},
        {"SDOrder", order, "CreateCashInCome", 5, dserr::UnknownOperation,
         "У типа объектов SDOrder нет функции CreateCashInCome."},
    };
    const QString before = raw(QStringLiteral("SELECT COUNT(*) FROM GDocument"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        m_admin->Connection()->SetProp(connprop::Language, Variant(c.language));
        CachePtr cache = open(QLatin1String(c.type));
        try {
            cache->Execute(idsOf({c.id}), QLatin1String(c.function));
            ADD_FAILURE() << "no refusal";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number);
            EXPECT_EQ(e.description(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocument")), before);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocRel")), QStringLiteral("0"));

    // A database without the vouchers' table: the payment is refused before
    // anything of it is written.
    m_admin->Disconnect();
    exec(onServer() ? QStringLiteral("DROP TABLE VDVoucherRow CASCADE") : QStringLiteral("DROP TABLE VDVoucherRow"));
    exec(onServer() ? QStringLiteral("DROP TABLE VDVoucher CASCADE") : QStringLiteral("DROP TABLE VDVoucher"));
    m_admin = connect(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
    m_admin->Connection()->SetProp(connprop::Language, Variant(3));
    CachePtr invoices = open(QStringLiteral("SDInvoice"));
    try {
        invoices->Execute(idsOf({invoice}), QStringLiteral("CreateCashInCome"));
        ADD_FAILURE() << "no refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), dserr::UnknownObjectType);
        EXPECT_EQ(e.description(),
                  QStringLiteral("The function CreateCashInCome cannot run: this database has no document type VDCash."));
    }
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocument")), before);
}

// The link row of a follow-up document is the server's part of the checked
// function: a user who may read orders and add invoices, with no right on
// the generic document, makes an invoice with its link; without the add
// right he is refused. On a database that holds the rights itself the
// login reaches the link table only through the owner's view, and only for
// a source it sees and a type it may add.
TEST_P(DsFunctions, FollowUpLinksNeedTheRightsOnBothDocumentsOnly)
{
    const int32_t order = addDocument(QStringLiteral("SDOrder"), QStringLiteral("O-1"), 30, {2},
                                      QStringLiteral("SDOrderRow"), QStringLiteral("IDSDOrder"));
    const int32_t purchase = addDocument(QStringLiteral("PDOrder"), QStringLiteral("P-1"), 9, {});
    const int32_t clerk = addUser(m_admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    const auto grant = [&](const char* type, int32_t granted) {
        m_admin->Connection()->insertRow(QStringLiteral("QELUrights"),
                                         {QStringLiteral("IDQELUser"), QStringLiteral("Category"),
                                          QStringLiteral("ObjectName"), QStringLiteral("Granted")},
                                         {Variant(int(clerk)), Variant("DOCUMENT"), Variant(type), Variant(granted)});
    };
    grant("SDOrder", 2);
    grant("SDInvoice", 2 + 8);
    grant("GDocument", 0);
    ServerPtr user = connect(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
    CachePtr orders = open(QStringLiteral("SDOrder"), {}, {}, {}, 4, user);
    ASSERT_EQ(orders->RecordCount(), 1);
    const ParamsPtr p = idsOf({order});
    const int32_t invoice = orders->Execute(p, QStringLiteral("CreateSDInvoice")).toLong();
    ASSERT_NE(invoice, 0);
    EXPECT_EQ(p->Item(QStringLiteral("ReturnID")).toLong(), invoice);
    EXPECT_EQ(links(), QStringLiteral("%1:%2:SDOrder:SDInvoice").arg(order).arg(invoice));
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDSDInvoice = %1").arg(invoice)),
              QStringLiteral("1"));
    // Links are still refused to him as rows of his own.
    EXPECT_EQ(errorOf([&] {
                  user->Connection()->insertRow(QStringLiteral("GDocRel"),
                                                {QStringLiteral("IDPrevDoc"), QStringLiteral("IDNextDoc")},
                                                {Variant(int(order)), Variant(int(invoice))});
              }),
              dserr::PermissionDenied);

    if (onServer()) {
        // Past the server, as his login: the table itself is closed, the
        // view takes a link only from a document he sees to a type he may add.
        std::unique_ptr<Backend> login = rawConnection(m_db);
        login->exec(QStringLiteral("SET ROLE clerk"), {});
        const auto link = [&](int32_t from, const char* fromType, const char* toType) {
            return errorOf([&] {
                login->exec(QStringLiteral("INSERT INTO qel_document_links (idprevdoc, idnextdoc, prevdocname, "
                                           "nextdocname) VALUES (?, ?, ?, ?)"),
                            {QVariant(from), QVariant(invoice), QVariant(QLatin1String(fromType)),
                             QVariant(QLatin1String(toType))});
            });
        };
        EXPECT_NE(link(purchase, "PDOrder", "SDInvoice"), 0) << "a source he may not read";
        EXPECT_NE(link(order, "SDOrder", "PDInvoice"), 0) << "a type he may not add";
        EXPECT_NE(link(order, "SDOrder", "Nonsense"), 0);
        EXPECT_NE(errorOf([&] {
                      login->exec(QStringLiteral("INSERT INTO gdocrel (idprevdoc, idnextdoc) VALUES (?, ?)"),
                                  {QVariant(order), QVariant(invoice)});
                  }),
                  0);
        EXPECT_EQ(link(order, "SDOrder", "SDInvoice"), 0);
        EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocRel")), QStringLiteral("2"));
    }

    // Without the add right on invoices: refused, nothing written.
    const int32_t viewer = addUser(m_admin, QStringLiteral("viewer"), QStringLiteral("pw"));
    for (const char* type : {"SDOrder", "SDInvoice"})
        m_admin->Connection()->insertRow(QStringLiteral("QELUrights"),
                                         {QStringLiteral("IDQELUser"), QStringLiteral("Category"),
                                          QStringLiteral("ObjectName"), QStringLiteral("Granted")},
                                         {Variant(int(viewer)), Variant("DOCUMENT"), Variant(type), Variant(2)});
    ServerPtr refused = connect(m_db, QStringLiteral("viewer"), QStringLiteral("pw"));
    orders = open(QStringLiteral("SDOrder"), {}, {}, {}, 4, refused);
    const QString before = raw(QStringLiteral("SELECT COUNT(*) FROM GDocument")) + links();
    EXPECT_EQ(errorOf([&] { orders->Execute(idsOf({order}), QStringLiteral("CreateSDInvoice")); }),
              dserr::PermissionDenied);
    EXPECT_EQ(raw(QStringLiteral("SELECT COUNT(*) FROM GDocument")) + links(), before);
}

DS_ON_BOTH_BACKENDS(DsFunctions);
