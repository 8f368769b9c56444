/*
 * Stands in for the document sheets, message boxes and form opener that data windows depend on, so
 * tests can drive real windows in an MDI area and read back what they did. A scope object puts the
 * replacements into global hooks and the sheet factory; windows created while it lives get
 * recording sheets, and their prompts are logged and answered at once. Helpers open forms, find
 * and select grid rows, and drain the event queue after steps that post work. The fixture ties
 * these together, and its teardown order matters because the hooks hold pointers into the scope.
 */
#include "windows_fixture.h"

#include "client/grid/grid_fixture.h"
#include "client/grid/gridmodel.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "components/dataserver/cache/record_cache.h"

#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/formcache.h"
#include "client/document/forminfo.h"
#include "client/shell/forms/formopen.h"
#include "client/windows/formwindows.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QTimer>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

#include <gtest/gtest.h>

namespace wintest {

using namespace qel;

FakeSheet::FakeSheet(QWidget* parent) : DocSheetApi(parent), m_doc(QELDocObject::create())
{
    m_doc->ISDObject = IQELDoc::ref();
}

FakeSheet::~FakeSheet() = default;

// Sheets are listed in creation order. The list does not own them: an entry turns null when its
// sheet is deleted.
QList<QPointer<FakeSheet>>& FakeSheet::made()
{
    static QList<QPointer<FakeSheet>> list;
    return list;
}

void FakeSheet::install()
{
    made().clear();
    setDocSheetFactory([](QWidget* parent) -> DocSheetApi* {
        auto* s = new FakeSheet(parent);
        made() << s;
        return s;
    });
}

bool FakeSheet::Init(const SDObjectPtr& d, const Variant&)
{
    calls << QStringLiteral("Init");
    data = d;
    m_doc->setDataOB(d);
    return true;
}

bool FakeSheet::Refresh(const SDObjectPtr&, const Variant&, const Variant&)
{
    calls << QStringLiteral("Refresh");
    return true;
}

// The log keeps the command as written, but lookups use lower case, so keys in `refuse` and
// `answers` must be lower case: "Save" is logged as "Save" and looked up as "save". A refusal wins
// over an answer and leaves `param` untouched; a command in neither succeeds.
bool FakeSheet::Execute(const QString& command, Variant& param)
{
    calls << command;
    const QString key = command.toLower();
    if (refuse.contains(key))
        return false;
    if (answers.contains(key))
        param = answers.value(key);
    return true;
}

bool FakeSheet::Update(bool, bool)
{
    calls << QStringLiteral("Update");
    return saveWorks;
}

bool FakeSheet::CancelUpdate(bool)
{
    calls << QStringLiteral("CancelUpdate");
    return true;
}

bool FakeSheet::InitLayout(const Variant&)
{
    calls << QStringLiteral("InitLayout");
    return true;
}

bool FakeSheet::SetContainer(IQELDoc* container)
{
    m_doc->Container = container ? container->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
    return true;
}

void FakeSheet::PostMsg(int msgId)
{
    calls << QStringLiteral("PostMsg %1").arg(msgId);
    // The event is emitted from the event loop, after the caller has returned, so tests must
    // settle before expecting it. With the sheet as context, deleting it first cancels the
    // emission.
    QTimer::singleShot(0, this, [this, msgId] { Q_EMIT PostEvent(msgId); });
}

void settleAll()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        // Outside a running event loop processEvents() leaves deleteLater() objects alive, so
        // their deletion is forced here. Further rounds handle what earlier ones queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

HookScope::HookScope()
{
    // Starts from default hooks so nothing set earlier leaks in. The lambdas capture this object
    // and read `answer` when called, so a test can change the reply between prompts.
    window::hooks() = window::WindowHooks();
    window::hooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        return int32_t(answer);
    };
    window::hooks().commandPassed = [this](DataWindow&, const QString& command) { passed << command; };
    documentHooks().msgBox = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        return int32_t(answer);
    };
    FakeSheet::install();
}

HookScope::~HookScope()
{
    window::hooks() = window::WindowHooks();
    documentHooks().msgBox = nullptr;
    setDocSheetFactory(nullptr);
}

qel::DataWindow* openListForm(QMdiArea& area, int32_t formId, const QString& type, int16_t serverId, const QString& order)
{
    using namespace qel;
    DataWindow* w = DataWindowFactory::newWindow(WindowClass::List);
    area.addSubWindow(w)->show();
    FormRequest request;
    request.how = doc::formkind::List;
    request.formId = formId;
    request.objectType = type;
    request.serverId = serverId;
    EXPECT_TRUE(DataWindowFactory::program().load(*w, request, order, QString()));
    settleAll();
    w->state().activated = true;
    return w;
}

// Searching moves the cache's bookmark from row to row and does not restore it. Returns -1 when no
// row matches.
int rowOfRecord(qel::DataWindow& w, int32_t id)
{
    qel::grid::GridModel* model = w.grid()->model();
    const qel::ds::CachePtr c = w.docOB->DataOB()->Data();
    for (int r = 0; r < model->cacheRows(); ++r) {
        c->setBookmark(model->bookmarkAt(r));
        if (c->Field(QStringLiteral("ID")).toLongOr(0) == id)
            return r;
    }
    return -1;
}

// `ids` must be non-empty and distinct: {5, 5} would select one row while the closing check
// expects two. The click sets the current cell; the loop then adds whole rows to the selection.
void selectRecords(qel::DataWindow& w, const std::vector<int32_t>& ids)
{
    qel::grid::GridModel* model = w.grid()->model();
    gridtest::clickCell(*w.grid(), rowOfRecord(w, ids.front()), 0);
    for (int32_t id : ids) {
        const int row = rowOfRecord(w, id);
        ASSERT_GE(row, 0) << id;
        w.grid()->GridCtrl()->selectionModel()->select(
            QItemSelection(model->index(row, 0), model->index(row, model->columnCount() - 1)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    settleAll();
    ASSERT_EQ(w.grid()->SelBookmarks().size(), ids.size());
}

void FormAreaTest::SetUp()
{
    GridTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_hooks = std::make_unique<HookScope>();
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(1000, 700);
    m_area->show();
    FormOpener::Host host;
    host.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
    host.msgBox = [this](const QString& prompt, int32_t) {
        m_hooks->prompts << prompt;
        return int32_t(1);
    };
    m_opener = std::make_unique<FormOpener>(*m_area, DataWindowFactory::program(), host);
}

void FormAreaTest::TearDown()
{
    if (m_area)
        m_area->closeAllSubWindows();
    settleAll();
    // The opener refers to the area, so it goes first. The hooks go last, since closing windows
    // may still prompt through them.
    m_opener.reset();
    m_area.reset();
    m_hooks.reset();
    GridTest::TearDown();
}

FormRequest FormAreaTest::shortcutRequest(int32_t id)
{
    auto info = std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(id));
    EXPECT_TRUE(info) << "shortcut " << id;
    // A missing shortcut fails the test but still yields a request built from an empty form
    // object, avoiding a null dereference.
    if (!info)
        return formRequestOf(FormObject());
    return formRequestOf(*FormObject::ofShortcut(info, 1));
}

DataWindow* FormAreaTest::openForm(const FormRequest& request)
{
    FormWindow* opened = m_opener->showObject(request, false);
    settleAll();
    return opened ? qobject_cast<DataWindow*>(opened->widget()) : nullptr;
}

}  // namespace wintest
