// Pasting rows into the rows grid of a sales invoice as the user does it: the
// invoice opened from its list in the main window (the real document sheet,
// rows browser and form scripts on the demo database), 250 rows the grid
// copied from another invoice pasted into an invoice with no rows and into
// one with 500. A paste of n rows should cost the same per row whatever the
// document already holds: the measure (and the counter ms_per_pasted_row)
// compares the two.
#include "measure.h"

#include "client/browser/qelbrowser.h"
#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/document/document.h"
#include "client/document/forminfo.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/scripting/scriptman.h"
#include "client/sheet/qeldocsheet.h"
#include "client/shell/mainwin/mainwindow.h"
#include "client/shell/shellservices.h"
#include "client/windows/formwindows.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"
#include "components/dataserver/access/users.h"
#include "components/dataserver/server/connection.h"
#include "shared/commands.h"
#include "shared/datetyping.h"
#include "shared/templatebuild.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

using namespace qel;

namespace {

QTemporaryDir* g_dir = nullptr;
DataGlobalsPtr g_admin;
QELMDIMain* g_main = nullptr;
ListWindow* g_list = nullptr;
constexpr int kPasted = 250;

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The first ID of a type's rows meeting the condition (0 when none).
int32_t firstId(const QString& type, const QString& filter)
{
    const ds::CachePtr rows = SDObject::openRecords(g_admin->Server(), type, QStringLiteral("ID"), filter,
                                                    QStringLiteral("ID"), QString());
    if (!rows || rows->RecordCount() == 0)
        return 0;
    rows->MoveFirst();
    return rows->Field(QStringLiteral("ID")).toLongOr(0);
}

void start()
{
    g_dir = new QTemporaryDir();
    const QString db = g_dir->path() + QStringLiteral("/bench.sqlite");
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    ds::registerComponents();
    createDemoDatabase(db, 1);
    g_admin = QELDataGlobals::create();
    g_admin->LoadDB(db);
    if (g_admin->Logon(g_admin->DataBase(), QStringLiteral("Admin"), QStringLiteral("demo"), g_admin->DBType(), 0) != 0)
        qFatal("logon: %s", qPrintable(g_admin->ErrorDescription()));
    Sessions::publish(g_admin);
    installDocumentModel();
    installShellServices();
    installDataWindows();
    scripting::ScriptMan::install();
    installDocSheet();
    UIStrings::InitUIStrings();
    DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
    // Every question is answered Yes, every message taken as read.
    const auto yes = [](const QString&, int32_t, const QString&) { return int32_t(6); };
    documentHooks().msgBox = yes;
    window::hooks().msgBox = yes;
    MainWindowHost host;
    host.session = g_admin;
    host.formWindows = &DataWindowFactory::program();
    FormOpener::Host formHost;
    formHost.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
    formHost.msgBox = [](const QString&, int32_t) { return int32_t(1); };
    host.formHost = formHost;
    g_main = new QELMDIMain(QStringLiteral("Admin"), QStringLiteral("Demo"), MenuConditions::afterLogon(), host);
    g_main->resize(1400, 900);
    g_main->show();
    UIGlobal::hooks().mainWindow = [] { return static_cast<QWidget*>(g_main); };
    QApplication::setActiveWindow(g_main);
    // The sales invoice list form, with every invoice.
    FormRequest list;
    list.how = doc::formkind::List;
    list.name = QStringLiteral("QELSDInvoiceList");
    list.objectType = QStringLiteral("SDInvoice");
    list.formId = firstId(QStringLiteral("QELForms"), QStringLiteral("QELIndex='QELSDInvoiceList'"));
    FormWindow* opened = g_main->ShowObject(list, false);
    settle();
    g_list = opened ? qobject_cast<ListWindow*>(opened->widget()) : nullptr;
    if (!g_list)
        qFatal("the invoice list did not open");
}

// A new invoice of the first partner with the rows given (articles in turn).
int32_t newInvoice(int rows)
{
    auto c = g_admin->QELConnect();
    const int32_t partner = firstId(QStringLiteral("GRCompany"), QString());
    // Dated as the newest invoice.
    const ds::CachePtr newest = SDObject::openRecords(g_admin->Server(), QStringLiteral("SDInvoice"),
                                                      QStringLiteral("DocDate DESC"), QString(),
                                                      QStringLiteral("ID,DocDate"), QString());
    newest->MoveFirst();
    const int32_t invoice = c->insertRow(
        QStringLiteral("SDInvoice"),
        {QStringLiteral("DocNo"), QStringLiteral("IDPartner"), QStringLiteral("DocDate"), QStringLiteral("TotalAmount")},
        {Variant(90000 + rows), Variant(int(partner)), newest->Field(QStringLiteral("DocDate")), Variant(0)});
    c->BeginTrans();
    for (int i = 0; i < rows; ++i)
        c->insertRow(QStringLiteral("SDInvoiceRow"),
                     {QStringLiteral("IDSDInvoice"), QStringLiteral("IDGRArticle"), QStringLiteral("SortNo"),
                      QStringLiteral("Quantity"), QStringLiteral("Price")},
                     {Variant(int(invoice)), Variant(1 + i % 200), Variant(i + 1), Variant(1 + i % 7), Variant(2.5)});
    c->CommitTrans();
    return invoice;
}

// The document window of the invoice, opened from the list; its rows grid.
QELGrid* openInvoice(int32_t invoice, SheetWindow** window)
{
    QELGrid* list = g_list->grid();
    g_main->mdiArea()->setActiveSubWindow(g_list->subWindow());
    settle();
    Variant none;
    list->Execute(QStringLiteral("cmdViewRefresh"), none);
    settle();
    Variant id = Variant(int(invoice));
    if (!list->Execute(QStringLiteral("listSetID"), id))
        qFatal("invoice %d is not in the list (%d rows, filter %s)", invoice, list->SheetOB()->Data()->RecordCount(),
               qPrintable(list->SheetOB()->Data()->Filter()));
    settle();
    if (!list->openRowAsDocument())
        qFatal("invoice %d did not open", invoice);
    settle();
    for (DataWindow* w : DataWindow::openWindows())
        if (auto* s = qobject_cast<SheetWindow*>(w); s && s->subWindow() && s->subWindow()->isVisible()) {
            *window = s;
            g_main->mdiArea()->setActiveSubWindow(s->subWindow());
            settle();
            auto* sheet = qobject_cast<QELDocSheet*>(s->sheet());
            return sheet && sheet->docBrow() ? sheet->docBrow()->grid(1) : nullptr;
        }
    qFatal("no document window");
}

void closeInvoice(SheetWindow* window)
{
    QELCommands::instance().Execute(QStringLiteral("cmdDataRevert"));
    settle();
    window->subWindow()->close();
    settle();
}

// Copies the rows of an invoice of kPasted rows to the clipboard once.
void copySourceRows()
{
    static bool copied = false;
    if (copied)
        return;
    copied = true;
    SheetWindow* window = nullptr;
    QELGrid* rows = openInvoice(newInvoice(kPasted), &window);
    rows->GridCtrl()->selectAll();
    if (!rows || !rows->CopyRows())
        qFatal("the rows were not copied");
    closeInvoice(window);
}

// The copied rows pasted into an invoice of state.range(0) rows.
void BM_PasteRows(benchmark::State& state)
{
    copySourceRows();
    const int existing = int(state.range(0));
    int64_t pasted = 0;
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SheetWindow* window = nullptr;
        QELGrid* rows = openInvoice(newInvoice(existing), &window);
        const int before = rows->model()->cacheRows();
        rows->GridCtrl()->setFocus();
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        rows->EditPaste();
        settle();
        ms += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        pasted += rows->model()->cacheRows() - before;
        closeInvoice(window);
        state.ResumeTiming();
    }
    if (pasted != int64_t(kPasted) * int64_t(state.iterations()))
        state.SkipWithError("not every copied row was pasted");
    state.counters["ms_per_pasted_row"] = pasted > 0 ? ms / double(pasted) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    start();
    qelbench::timed("PasteRows", BM_PasteRows)->Arg(0)->Arg(500)->Iterations(2);
    qelbench::addMeasure({"Paste of 250 rows into an invoice of 500 rows against into an empty one", 1.25,
                          "PasteRows/500", "PasteRows/0"});
    const int rc = qelbench::runMeasures(argc, argv);
    g_main->mdiArea()->closeAllSubWindows();
    settle();
    delete g_main;
    UIGlobal::hooks().mainWindow = nullptr;
    Sessions::clear();
    g_admin.reset();
    delete g_dir;
    return rc;
}
