/*
 * Gives the sales tests a database, a logon, rows to work on and a record of the prints they
 * cause. SetUp builds the database, logs on and then replaces the document hook with a factory
 * whose report lists append to m_printed. The helpers that read or write rows go through
 * connection(), which dereferences m_admin, so they need a SetUp that got past the logon. TearDown
 * puts the former hook back first and lets go of the logon before the base class cleans up.
 */
#include "sales_fixture.h"

#include "client/data/sdobject.h"
#include "components/basic/classes.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/params.h"
#include "components/dataserver/server/server.h"
#include "shared/uistrings.h"

using namespace qel;

namespace salestest {

namespace {

// Keeps what each print asked for.
class RecordingReports : public DocumentReports {
public:
    // Both arguments are held by reference, so the document and the list must outlive this object.
    RecordingReports(QELDocObject& doc, std::vector<Printed>& out) : m_doc(doc), m_out(out) {}
    bool DataPrint(const ReportPrintRequest& r) override
    {
        Printed p;
        p.mode = r.mode;
        p.reportId = r.reportId;
        p.defaultReportId = m_doc.DefaultReportID;
        const SDObjectPtr data = m_doc.DataOB();
        const ds::CachePtr cache = data ? data->Data() : nullptr;
        // Without a data object or a cache the entry is still recorded, with an empty type and
        // record ID 0.
        if (cache) {
            p.type = cache->TypeName();
            p.recordId = cache->Field(QStringLiteral("ID")).toLongOr(0);
        }
        // keys and items run in parallel, so one index serves both. Parameters that are not a
        // Collection leave the variables empty.
        if (const auto c = std::dynamic_pointer_cast<basic::Collection>(r.parameters))
            for (std::size_t i = 0; i < c->items.size(); ++i)
                p.variables << c->keys[i] + QLatin1Char('=') + c->items[i].toText();
        m_out.push_back(p);
        // The caller is told the print succeeded, though it was only noted down.
        return true;
    }

private:
    QELDocObject& m_doc;
    std::vector<Printed>& m_out;
};

}  // namespace

void SalesTest::SetUp()
{
    BackendTest::SetUp();
    // A skip or fatal failure inside the base SetUp returns from that function only, so it has to
    // be asked for here; the same goes for the two helpers below.
    if (IsSkipped() || HasFatalFailure())
        return;
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(3);
    m_db = newDatabase();
    if (HasFatalFailure())
        return;
    m_admin = logonAsProgram(m_db);
    if (HasFatalFailure())
        return;
    m_server = m_admin->serverID();
    // The former factory has to be read before the next statement overwrites it, since TearDown
    // restores it from here.
    m_oldReports = documentHooks().newReports;
    // The lambda captures this, so the hook must not outlast the test object.
    documentHooks().newReports = [this](QELDocObject& doc) -> std::shared_ptr<DocumentReports> {
        return std::make_shared<RecordingReports>(doc, m_printed);
    };
}

void SalesTest::TearDown()
{
    documentHooks().newReports = m_oldReports;
    m_admin.reset();
    BackendTest::TearDown();
}

ds::QELConnect& SalesTest::connection()
{
    return *m_admin->QELConnect();
}

int32_t SalesTest::addCompany(const QString& name, double creditLimit)
{
    // The name doubles as the code. Currency counts ten-thousandths, so a limit of 12.5 is stored
    // as 125000.
    return connection().insertRow(QStringLiteral("GRCompany"),
                                  {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("CreditLimit")},
                                  {Variant(name), Variant(name), Variant(Currency{std::llround(creditLimit * 10000)})});
}

int32_t SalesTest::addDocument(const QString& type, int32_t partner, double total)
{
    // One amount fills both the total and the base total. The number is built from the type alone
    // ("N-SDOrder"), so documents of one type share it and only the ID tells them apart.
    const Variant amount(Currency{std::llround(total * 10000)});
    return connection().insertRow(type,
                                  {QStringLiteral("DocNo"), QStringLiteral("IDPartner"), QStringLiteral("TotalAmount"),
                                   QStringLiteral("TotalAmountBase")},
                                  {Variant(QStringLiteral("N-") + type), Variant::fromLong(partner), amount, amount});
}

ds::CachePtr SalesTest::open(const QString& type, int32_t id)
{
    const ds::ServerPtr server = connection().Server();
    const ds::CachePtr c = ds::cacheOf(
        Variant(server->OpenRecords(type, QString(), QStringLiteral("ID=") + QString::number(id), QString(), 4)));
    if (c)
        c->MoveFirst();
    return c;
}

int32_t SalesTest::make(const QString& type, int32_t id, const QString& function, double amount)
{
    // The record is opened anew for each call, and an answer that is not a number becomes 0.
    const ds::CachePtr c = open(type, id);
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("ID"), Variant::fromLong(id));
    // An amount of 0 means none was given: the parameter is left out rather than sent as zero.
    if (amount != 0)
        params->setItem(QStringLiteral("Amount"), Variant(Currency{std::llround(amount * 10000)}));
    return c->Execute(params, function).toLongOr(0);
}

int32_t SalesTest::addReport(const QString& name, const QString& type, const QString& description)
{
    return connection().insertRow(QStringLiteral("GRReport"),
                                  {QStringLiteral("Name"), QStringLiteral("QELType"), QStringLiteral("Description")},
                                  {Variant(name), Variant(type), Variant(description)});
}

void SalesTest::setOption(const QString& category, const QString& key, const Variant& value)
{
    connection().WriteOption(connection().UserID(), category, key, value);
}

DocObjectPtr SalesTest::documentObject(const ds::CachePtr& record)
{
    const DocObjectPtr doc = QELDocObject::create();
    doc->setServerID(m_server);
    const SDObjectPtr data = SDObject::create();
    data->InitInDirect(record, m_server);
    doc->setDataOB(data);
    return doc;
}

}  // namespace salestest
