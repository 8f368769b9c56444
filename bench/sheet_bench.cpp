// Saving an invoice with 200 new rows through the document sheet (the header's
// write, the rows written from a record cache in the same transaction, the
// after-save work and the refresh) against the same writes with plain SQLite
// statements in one transaction (one UPDATE of the head, 200 INSERTs).
// The rows are made before the clock runs on both sides: what is measured is
// the save.
#include "bench_support.h"

#include "client/data/dataglobals.h"
#include "client/data/sessions.h"
#include "client/document/document.h"
#include "client/header/qelheader.h"
#include "client/sheet/qeldocsheet.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

using namespace qel;

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_db;
DataGlobalsPtr g_admin;
int32_t g_invoice = 0;
constexpr int kRows = 200;
const QStringList kRowFields = {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity"),
                                QStringLiteral("Price"), QStringLiteral("Amount")};

void buildDatabase()
{
    g_dir = new QTemporaryDir();
    g_db = g_dir->path() + QStringLiteral("/bench.sqlite");
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    g_admin = QELDataGlobals::create();
    g_admin->Logon(g_db, QStringLiteral("Admin"), QStringLiteral("secret"), 1,
                   logonopt::CreateStructure | logonopt::ConnectFlag);
    g_invoice = g_admin->QELConnect()->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")},
                                                 {Variant(QStringLiteral("B-1"))});
    Sessions::publish(g_admin);
    installDocumentModel();
}

// The rows of the document as a rows browser holds them: new rows of a
// record cache, written by the save.
class CacheRows : public QWidget, public IQELDoc {
public:
    explicit CacheRows(QWidget* parent) : QWidget(parent), m_doc(QELDocObject::create()) {}
    bool Init(const SDObjectPtr&, const Variant&) override { return true; }
    bool Refresh(const SDObjectPtr&, const Variant&, const Variant&) override { return true; }
    bool AddNew() override { return true; }
    bool InitLayout(const Variant&) override { return true; }
    bool SetContainer(IQELDoc*) override { return true; }
    DocObjectPtr DocOB() override { return m_doc; }
    bool Update(bool ask, bool) override
    {
        if (!ask && m_rows)
            m_rows->UpdateBatch();
        return true;
    }
    void prepare(int round)
    {
        m_rows = std::dynamic_pointer_cast<ds::QELObjCache>(
            g_admin->Server()->OpenRecords(QStringLiteral("SDInvoiceRow"), QString(), QStringLiteral("1=0"), QString(), 4));
        for (int i = 0; i < kRows; ++i) {
            m_rows->AddNew();
            m_rows->setField(QStringLiteral("IDSDInvoice"), Variant(g_invoice));
            m_rows->setField(QStringLiteral("SortNo"), Variant(round * kRows + i));
            m_rows->setField(QStringLiteral("Quantity"), Variant(double(i % 9 + 1)));
            m_rows->setField(QStringLiteral("Price"), Variant(2.5));
            m_rows->setField(QStringLiteral("Amount"), Variant(2.5 * (i % 9 + 1)));
        }
    }

private:
    DocObjectPtr m_doc;
    ds::CachePtr m_rows;
};

std::shared_ptr<layout::DSInfo> invoiceLayout()
{
    auto cell = [](int type, const QString& expr) {
        auto c = layout::CellInfo::make();
        c->setType(type);
        c->setExpr(expr);
        c->setEditable(type != 0);
        c->setVisible(true);
        return c;
    };
    header::CellGrid g(2, 2);
    g.set(0, 0, cell(0, QStringLiteral("Number")));
    g.set(0, 1, cell(1, QStringLiteral("DocNo")));
    g.set(1, 0, cell(0, QStringLiteral("Reference")));
    g.set(1, 1, cell(1, QStringLiteral("ReferenceNo")));
    auto ds = layout::DSInfo::make();
    ds->setCellArray(g.toVariant());
    return ds;
}

void BM_SheetSave200Rows(benchmark::State& state)
{
    SDObjectPtr data = SDObject::create();
    data->Init(QStringLiteral("SDInvoice"), g_admin->Server(), 1);
    data->Load(QStringLiteral("ID"), QStringLiteral("ID=") + QString::number(g_invoice), true);
    CacheRows* rows = nullptr;
    SheetParts parts;
    parts.rows = [&rows](QWidget* parent) {
        rows = new CacheRows(parent);
        return SheetPart{rows, rows, nullptr};
    };
    QELDocSheet sheet(nullptr, parts);
    sheet.DocOB()->setLayoutOB(invoiceLayout());
    Variant none;
    sheet.Execute(QStringLiteral("Initialize"), none);
    sheet.InitLayout(Variant());
    sheet.resize(800, 600);
    sheet.show();
    sheet.Init(data, Variant());
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        rows->prepare(round);
        sheet.docHead()->commitCellText(1, 1, QStringLiteral("S%1").arg(round));
        state.ResumeTiming();
        if (!sheet.Update(false, false))
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_SheetSave200Rows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same save straight through the record cache and the connection: what
// the sheet adds is the difference.
void BM_CacheSave200Rows(benchmark::State& state)
{
    CacheRows rows(nullptr);
    const auto c = g_admin->QELConnect();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        rows.prepare(1000 + round);
        state.ResumeTiming();
        c->BeginTrans();
        c->updateRow(QStringLiteral("GDocument"), g_invoice, {QStringLiteral("ReferenceNo")},
                     {Variant(QStringLiteral("C%1").arg(round))});
        rows.Update(false, false);
        c->CommitTrans();
    }
}
BENCHMARK(BM_CacheSave200Rows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainSqliteSave200Rows(benchmark::State& state)
{
    QSqlDatabase db = qelbench::plainSqlite(g_db, QStringLiteral("plain"));
    int round = 0;
    for (auto _ : state) {
        ++round;
        db.transaction();
        QSqlQuery head(db);
        head.prepare(QStringLiteral("UPDATE GDocument SET ReferenceNo = ? WHERE ID = ?"));
        head.bindValue(0, QStringLiteral("P%1").arg(round));
        head.bindValue(1, g_invoice);
        head.exec();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO SDInvoiceRow (IDSDInvoice, SortNo, Quantity, Price, Amount) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, g_invoice);
            q.bindValue(1, round * kRows + i);
            q.bindValue(2, double(i % 9 + 1));
            q.bindValue(3, 2.5);
            q.bindValue(4, 2.5 * (i % 9 + 1));
            q.exec();
        }
        db.commit();
    }
}
BENCHMARK(BM_PlainSqliteSave200Rows)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    buildDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Sessions::clear();
    g_admin.reset();
    delete g_dir;
    return 0;
}
