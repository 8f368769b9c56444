// Saving an invoice with 200 new rows through the document sheet with its
// own header and rows browser (the header's write, the rows written from the
// browser's record cache in the same transaction, the after-save work and
// the refresh) against the same writes with plain statements in one
// transaction (one UPDATE of the head, 200 INSERTs): Qt SQL on SQLite, libpq
// with a prepared statement on PostgreSQL. The rows are made before the
// clock runs on both sides: what is measured is the save. Reopening a saved
// invoice of 200 rows through the sheet and its rows browser is measured
// against the plain reads of its head and rows.
// SQLite always runs; PostgreSQL runs on the cluster named by PGHOST, PGPORT
// and PGUSER (its superuser), as scripts/pg-harness run gives them:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_sheet_bench
#include "bench_support.h"
#include "measure.h"
#include "shown.h"

#include "client/data/dataglobals.h"
#include "client/data/datamap.h"
#include "client/data/sessions.h"
#include "client/document/document.h"
#include "client/header/qelheader.h"
#include "client/browser/qelbrowser.h"
#include "client/sheet/qeldocsheet.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/server/connection.h"
#include "components/layout/cellinfo.h"
#include "components/layout/sheetinfo.h"

#include "components/dataserver/core/database_kind.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlError>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <unistd.h>

using namespace qel;

namespace {

QTemporaryDir* g_dir = nullptr;
constexpr int kRows = 200;

// One database kind: its data source, the administrator's session and the
// invoice the saves write.
struct Target {
    int kind = ds::dbkind::SQLite;
    std::string name;
    QString db;               // the client's data source (a file, or a connection file)
    QString plainConninfo;    // PostgreSQL: libpq as the superuser
    QString pgDatabase;
    DataGlobalsPtr admin;
    int32_t invoice = 0;
    int32_t filled = 0;       // an invoice with 200 saved rows, reopened
};
std::vector<Target*> g_targets;

// The session the sheet saves through is the target's.
void useTarget(const Target& t)
{
    Sessions::clear();
    Sessions::publish(t.admin);
}

void logOn(Target& t, const QString& user, const QString& password, int32_t options)
{
    t.admin = QELDataGlobals::create();
    if (t.admin->Logon(t.db, user, password, t.kind, options) != 0)
        qFatal("%s: %s", t.name.c_str(), qPrintable(t.admin->ErrorDescription()));
    t.invoice = t.admin->QELConnect()->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")},
                                                 {Variant(QStringLiteral("B-1"))});
    const auto c = t.admin->QELConnect();
    t.filled = c->insertRow(QStringLiteral("SDInvoice"), {QStringLiteral("DocNo")}, {Variant(QStringLiteral("B-2"))});
    c->BeginTrans();
    for (int i = 0; i < kRows; ++i)
        c->insertRow(QStringLiteral("SDInvoiceRow"),
                     {QStringLiteral("IDSDInvoice"), QStringLiteral("SortNo"), QStringLiteral("Quantity"),
                      QStringLiteral("Price"), QStringLiteral("Amount")},
                     {Variant(t.filled), Variant(i + 1), Variant(double(i % 9 + 1)), Variant(2.5),
                      Variant(2.5 * (i % 9 + 1))});
    c->CommitTrans();
}

Target* sqliteTarget()
{
    auto* t = new Target;
    t->name = "SQLite";
    t->db = g_dir->path() + QStringLiteral("/bench.sqlite");
    logOn(*t, QStringLiteral("Admin"), QStringLiteral("secret"), logonopt::CreateStructure | logonopt::ConnectFlag);
    return t;
}

Target* postgresTarget()
{
    const std::optional<qelbench::PgCluster> cluster = qelbench::pgClusterFromEnvironment();
    if (!cluster || !qelbench::pgBenchLogin(cluster->conninfo(QStringLiteral("postgres"))))
        return nullptr;
    auto* t = new Target;
    t->kind = ds::dbkind::PostgreSQL;
    t->name = "PostgreSQL";
    t->pgDatabase = QStringLiteral("qelsheetbench_%1").arg(getpid());
    qelbench::createDatabase(cluster->dataSource(t->pgDatabase), QStringLiteral("Bench"), QStringLiteral("bench"), t->kind);
    t->plainConninfo = cluster->conninfo(t->pgDatabase);
    // The client reaches the database through a connection file.
    t->db = g_dir->path() + QStringLiteral("/bench.qeldb");
    QFile f(t->db);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("[DataBase]\r\nType=PostgreSQL\r\nServer=%1\r\nPort=%2\r\nPath=%3\r\n")
                .arg(cluster->host, cluster->port, t->pgDatabase)
                .toUtf8());
    f.close();
    logOn(*t, QStringLiteral("Bench"), QStringLiteral("bench"), 0);
    return t;
}

void dropPostgres(Target& t)
{
    t.admin->Destroy();
    t.admin.reset();
    PGconn* c = qelbench::pgConnect(QString(t.plainConninfo).replace(t.pgDatabase, QStringLiteral("postgres")));
    PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(t.pgDatabase).toUtf8().constData()));
    PQclear(PQexec(c, "DROP OWNED BY bench"));
    PQfinish(c);
}

// The rows of the document as a rows browser holds them: new rows of a
// record cache, written by the save.
class CacheRows : public QWidget, public IQELDoc {
public:
    CacheRows(QWidget* parent, const Target& t) : QWidget(parent), m_target(t), m_doc(QELDocObject::create()) {}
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
        m_rows = std::dynamic_pointer_cast<ds::QELObjCache>(m_target.admin->Server()->OpenRecords(
            QStringLiteral("SDInvoiceRow"), QString(), QStringLiteral("1=0"), QString(), 4));
        for (int i = 0; i < kRows; ++i) {
            m_rows->AddNew();
            m_rows->setField(QStringLiteral("IDSDInvoice"), Variant(m_target.invoice));
            m_rows->setField(QStringLiteral("SortNo"), Variant(round * kRows + i));
            m_rows->setField(QStringLiteral("Quantity"), Variant(double(i % 9 + 1)));
            m_rows->setField(QStringLiteral("Price"), Variant(2.5));
            m_rows->setField(QStringLiteral("Amount"), Variant(2.5 * (i % 9 + 1)));
        }
    }

private:
    const Target& m_target;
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
    // The rows browser: one sheet of the invoice's rows in ID order.
    auto rowsSheet = layout::BrowInfo::make();
    rowsSheet->setSlot(layout::BrowInfo::Expr, Variant(QStringLiteral("SDInvoiceRow")));
    rowsSheet->setSlot(layout::BrowInfo::Order, Variant(QStringLiteral("ID")));
    std::vector<Variant> rowCells;
    for (const char* field : {"SortNo", "Quantity", "Price", "Amount"}) {
        auto c = cell(1, QString::fromLatin1(field));
        c->setWidth(1500);
        rowCells.push_back(Variant(ObjectPtr(c)));
    }
    rowsSheet->setCellArray(Variant(VariantArray::fromList(std::move(rowCells))));
    ds->setBrowArray(Variant(VariantArray::fromList({Variant(ObjectPtr(rowsSheet))})));
    ds->setSlot(layout::DSInfo::Browser, Variant(true));
    return ds;
}

// The invoice's head as a document window loads it.
SDObjectPtr headData(const Target& t, int32_t invoice)
{
    SDObjectPtr data = SDObject::create();
    data->Init(QStringLiteral("SDInvoice"), t.admin->Server(), 1);
    data->Load(QStringLiteral("ID"), QStringLiteral("ID=") + QString::number(invoice), true);
    return data;
}

// The sheet a document window shows: its own header and rows browser over
// the invoice layout, on screen (offscreen) with the document loaded.
std::unique_ptr<QELDocSheet> openSheet(const Target& t, int32_t invoice)
{
    auto sheet = std::make_unique<QELDocSheet>(nullptr);
    sheet->DocOB()->setLayoutOB(invoiceLayout());
    Variant none;
    sheet->Execute(QStringLiteral("Initialize"), none);
    sheet->InitLayout(Variant());
    sheet->resize(800, 600);
    sheet->show();
    sheet->Init(headData(t, invoice), Variant());
    QCoreApplication::processEvents();
    return sheet;
}

// The rows of the invoice in the database.
int savedRows(const Target& t, int32_t invoice)
{
    const auto rows = std::dynamic_pointer_cast<ds::QELObjCache>(t.admin->Server()->OpenRecords(
        QStringLiteral("SDInvoiceRow"), QString(), QStringLiteral("IDSDInvoice=%1").arg(invoice), QString(), 4));
    return rows ? rows->RecordCount() : -1;
}

// The invoice rows the rows browser holds (its first sheet's record cache).
ds::CachePtr browserRows(QELDocSheet& sheet)
{
    QELBrowser* browser = sheet.docBrow();
    const SDObjectPtr rows = browser ? browser->sheetData(QStringLiteral("SDInvoiceRow_")) : nullptr;
    return rows ? rows->Data() : nullptr;
}

// The save of a document window: the header's change and 200 new rows in
// the rows browser's record cache, written by the sheet in one transaction
// with its after-save work and refresh. Between rounds (off the clock) the
// rows are deleted and the browser reads the invoice again, so every round
// saves 200 new rows into an empty document.
void sheetSave(benchmark::State& state, Target* t)
{
    useTarget(*t);
    const std::unique_ptr<QELDocSheet> sheet = openSheet(*t, t->invoice);
    if (!browserRows(*sheet)) {
        state.SkipWithError("the sheet has no rows browser");
        return;
    }
    const auto c = t->admin->QELConnect();
    const QString clear = QStringLiteral("DELETE FROM SDInvoiceRow WHERE IDSDInvoice=%1").arg(t->invoice);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        c->Execute(clear, 0);
        sheet->docBrow()->RefreshData();
        const ds::CachePtr rows = browserRows(*sheet);
        for (int i = 0; i < kRows; ++i) {
            rows->AddNew();
            rows->setField(QStringLiteral("IDSDInvoice"), Variant(t->invoice));
            rows->setField(QStringLiteral("SortNo"), Variant(round * kRows + i));
            rows->setField(QStringLiteral("Quantity"), Variant(double(i % 9 + 1)));
            rows->setField(QStringLiteral("Price"), Variant(2.5));
            rows->setField(QStringLiteral("Amount"), Variant(2.5 * (i % 9 + 1)));
        }
        sheet->DocOB()->isChanged = true;
        sheet->docHead()->commitCellText(1, 1, QStringLiteral("S%1").arg(round));
        state.ResumeTiming();
        if (!sheet->Update(false, false))
            state.SkipWithError("the save failed");
    }
    if (const int saved = savedRows(*t, t->invoice); saved != kRows)
        state.SkipWithError(qPrintable(QStringLiteral("%1 rows saved, not %2").arg(saved).arg(kRows)));
}

// The same save straight through the record cache and the connection: what
// the sheet adds is the difference.
void cacheSave(benchmark::State& state, Target* t)
{
    useTarget(*t);
    CacheRows rows(nullptr, *t);
    const auto c = t->admin->QELConnect();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        rows.prepare(1000 + round);
        state.ResumeTiming();
        c->BeginTrans();
        c->updateRow(QStringLiteral("GDocument"), t->invoice, {QStringLiteral("ReferenceNo")},
                     {Variant(QStringLiteral("C%1").arg(round))});
        rows.Update(false, false);
        c->CommitTrans();
    }
}

void plainSave(benchmark::State& state, Target* t)
{
    int round = 0;
    if (t->kind == ds::dbkind::PostgreSQL) {
        PGconn* c = qelbench::pgConnect(t->plainConninfo);
        PQclear(PQprepare(c, "row",
                          "INSERT INTO sdinvoicerow (idsdinvoice, sortno, quantity, price, amount) "
                          "VALUES ($1, $2, $3, $4, $5)",
                          5, nullptr));
        const QByteArray invoice = QByteArray::number(t->invoice);
        for (auto _ : state) {
            ++round;
            qelbench::pgRun(c, "BEGIN");
            const QByteArray reference = QStringLiteral("P%1").arg(round).toUtf8();
            const char* headValues[] = {reference.constData(), invoice.constData()};
            PQclear(PQexecParams(c, "UPDATE gdocument SET referenceno = $1 WHERE id = $2", 2, nullptr, headValues,
                                 nullptr, nullptr, 0));
            for (int i = 0; i < kRows; ++i) {
                const QByteArray sortNo = QByteArray::number(round * kRows + i);
                const QByteArray quantity = QByteArray::number(double(i % 9 + 1));
                const QByteArray amount = QByteArray::number(2.5 * (i % 9 + 1));
                const char* values[] = {invoice.constData(), sortNo.constData(), quantity.constData(), "2.5",
                                        amount.constData()};
                PGresult* r = PQexecPrepared(c, "row", 5, values, nullptr, nullptr, 0);
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    state.SkipWithError(PQerrorMessage(c));
                PQclear(r);
            }
            qelbench::pgRun(c, "COMMIT");
        }
        PQfinish(c);
        return;
    }
    QSqlDatabase db = qelbench::plainSqlite(t->db, QStringLiteral("plain"));
    for (auto _ : state) {
        ++round;
        db.transaction();
        QSqlQuery head(db);
        head.prepare(QStringLiteral("UPDATE GDocument SET ReferenceNo = ? WHERE ID = ?"));
        head.bindValue(0, QStringLiteral("P%1").arg(round));
        head.bindValue(1, t->invoice);
        head.exec();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO SDInvoiceRow (IDSDInvoice, SortNo, Quantity, Price, Amount) "
                                 "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, t->invoice);
            q.bindValue(1, round * kRows + i);
            q.bindValue(2, double(i % 9 + 1));
            q.bindValue(3, 2.5);
            q.bindValue(4, 2.5 * (i % 9 + 1));
            q.exec();
        }
        db.commit();
    }
}

// Reopening the saved invoice of 200 rows as a document window does: the
// sheet made with its header and rows browser over the layout, the head
// loaded and shown, the browser reading and showing the rows.
void sheetReopen(benchmark::State& state, Target* t)
{
    useTarget(*t);
    for (auto _ : state) {
        std::unique_ptr<QELDocSheet> sheet = openSheet(*t, t->filled);
        state.PauseTiming();
        const ds::CachePtr rows = browserRows(*sheet);
        if (!rows || rows->RecordCount() != kRows)
            state.SkipWithError("the rows browser does not hold the invoice's rows");
        sheet.reset();
        state.ResumeTiming();
    }
}

// A plain program's document window of the sheet's size: the head's two
// numbers in line edits over a table of the rows' four columns.
class PlainDocumentWindow : public QWidget {
public:
    PlainDocumentWindow(const QStringList& head, std::vector<QStringList> rows)
    {
        auto* grid = new QGridLayout(this);
        const QStringList labels{QStringLiteral("Number"), QStringLiteral("Reference")};
        for (int i = 0; i < int(labels.size()); ++i) {
            grid->addWidget(new QLabel(labels[i], this), i, 0);
            grid->addWidget(new QLineEdit(head.value(i), this), i, 1);
        }
        auto* model = new qelbench::PlainRows(
            {QStringLiteral("SortNo"), QStringLiteral("Quantity"), QStringLiteral("Price"), QStringLiteral("Amount")});
        model->setParent(this);
        model->setRows(std::move(rows));
        auto* table = new QTableView(this);
        table->setModel(model);
        grid->addWidget(table, int(labels.size()), 0, 1, 2);
        resize(800, 600);
    }
};

// The same reads with plain statements: the head (the document joined to
// the invoice) and its rows in ID order, every value read; with `window`,
// the head's numbers and the rows' columns shown in a plain window as the
// sheet shows them, and painted.
void plainReopen(benchmark::State& state, Target* t, bool window)
{
    static const char* const headSql =
        "SELECT * FROM GDocument d JOIN SDInvoice i ON i.ID = d.ID WHERE d.ID = $1";
    static const char* const rowsSql = "SELECT * FROM SDInvoiceRow WHERE IDSDInvoice = $1 ORDER BY ID";
    // What the window shows of each statement's rows.
    const std::vector<QStringList> shown{
        {QStringLiteral("docno"), QStringLiteral("referenceno")},
        {QStringLiteral("sortno"), QStringLiteral("quantity"), QStringLiteral("price"), QStringLiteral("amount")}};
    int64_t read = 0;
    std::vector<QStringList> texts[2];
    // The window made, shown and painted; let go off the clock.
    auto showWindow = [&] {
        if (!window)
            return;
        auto shownWindow = std::make_unique<PlainDocumentWindow>(texts[0].empty() ? QStringList() : texts[0].front(),
                                                                 std::move(texts[1]));
        shownWindow->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        shownWindow.reset();
        texts[0].clear();
        texts[1].clear();
        state.ResumeTiming();
    };
    if (t->kind == ds::dbkind::PostgreSQL) {
        PGconn* c = qelbench::pgConnect(t->plainConninfo);
        PQclear(PQprepare(c, "head", headSql, 1, nullptr));
        PQclear(PQprepare(c, "rows", rowsSql, 1, nullptr));
        const QByteArray invoice = QByteArray::number(t->filled);
        const char* values[] = {invoice.constData()};
        for (auto _ : state) {
            for (int s = 0; s < 2; ++s) {
                PGresult* r = PQexecPrepared(c, s == 0 ? "head" : "rows", 1, values, nullptr, nullptr, 0);
                if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) == 0)
                    state.SkipWithError(PQerrorMessage(c));
                std::vector<int> columns;
                for (const QString& name : shown[size_t(s)])
                    columns.push_back(PQfnumber(r, name.toLatin1().constData()));
                for (int row = 0; row < PQntuples(r); ++row) {
                    for (int col = 0; col < PQnfields(r); ++col)
                        read += PQgetlength(r, row, col);
                    QStringList values;
                    for (int col : columns)
                        values << QString::fromUtf8(PQgetvalue(r, row, col));
                    if (window)
                        texts[s].push_back(std::move(values));
                }
                PQclear(r);
            }
            showWindow();
        }
        PQfinish(c);
    } else {
        QSqlDatabase db = qelbench::plainSqlite(t->db, QStringLiteral("plain"));
        QSqlQuery head(db);
        QSqlQuery rows(db);
        head.prepare(QString::fromLatin1(headSql).replace(QStringLiteral("$1"), QStringLiteral("?")));
        rows.prepare(QString::fromLatin1(rowsSql).replace(QStringLiteral("$1"), QStringLiteral("?")));
        for (auto _ : state) {
            for (int s = 0; s < 2; ++s) {
                QSqlQuery* q = s == 0 ? &head : &rows;
                q->bindValue(0, t->filled);
                if (!q->exec())
                    state.SkipWithError(qPrintable(q->lastError().text()));
                // The columns counted once a statement: QSqlQuery::record
                // builds the whole record anew on every call.
                const QSqlRecord record = q->record();
                const int columns = record.count();
                std::vector<int> wanted;
                for (const QString& name : shown[size_t(s)])
                    wanted.push_back(record.indexOf(name));
                int found = 0;
                QStringList all;
                for (; q->next(); ++found) {
                    all.clear();
                    for (int col = 0; col < columns; ++col) {
                        all << q->value(col).toString();
                        read += all.back().size();
                    }
                    QStringList values;
                    for (int col : wanted)
                        values << all.value(col);
                    if (window)
                        texts[s].push_back(std::move(values));
                }
                if (found == 0)
                    state.SkipWithError("the plain read found no rows");
            }
            showWindow();
        }
    }
    benchmark::DoNotOptimize(read);
}

void registerFor(Target* t)
{
    for (auto [name, fn] : {std::pair{"SheetSave200Rows/", &sheetSave}, std::pair{"CacheSave200Rows/", &cacheSave},
                            std::pair{"PlainSave200Rows/", &plainSave}})
        qelbench::timed(name + t->name, fn, t)->MinTime(1.0);
    qelbench::addMeasure({"Document of 200 rows saved, " + t->name, 2.0, "SheetSave200Rows/" + t->name,
                          "PlainSave200Rows/" + t->name});
    qelbench::timed("SheetReopen200Rows/" + t->name, sheetReopen, t)->MinTime(1.0);
    qelbench::timed("PlainReopen200Rows/" + t->name, plainReopen, t, true)->MinTime(1.0);
    qelbench::timed("PlainReads200Rows/" + t->name, plainReopen, t, false)->MinTime(1.0);
    // Like with like: both sides make a window of the document and paint it.
    qelbench::addMeasure({"Document of 200 rows reopened, " + t->name, 2.0, "SheetReopen200Rows/" + t->name,
                          "PlainReopen200Rows/" + t->name});
    // The same against the reads alone, as first measured.
    qelbench::addMeasure({"Document of 200 rows reopened, against the plain reads alone, " + t->name, 2.0,
                          "SheetReopen200Rows/" + t->name, "PlainReads200Rows/" + t->name});
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_dir = new QTemporaryDir();
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    installDocumentModel();
    g_targets.push_back(sqliteTarget());
    if (Target* pg = postgresTarget())
        g_targets.push_back(pg);
    else
        qWarning("no PostgreSQL cluster (PGHOST, PGPORT, PGUSER): SQLite only; see scripts/pg-harness run");
    for (Target* t : g_targets)
        registerFor(t);
    const int rc = qelbench::runMeasures(argc, argv);
    Sessions::clear();
    QELDataMap::instance().clear();
    for (Target* t : g_targets) {
        if (t->kind == ds::dbkind::PostgreSQL)
            dropPostgres(*t);
        delete t;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    delete g_dir;
    return rc;
}
