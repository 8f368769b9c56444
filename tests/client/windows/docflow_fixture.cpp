#include "docflow_fixture.h"
#include "shortcut_request.h"

#include "client/data/dataglobals.h"
#include "client/document/document.h"
#include "client/document/forminfo.h"
#include "client/scripting/scriptman.h"
#include "client/sheet/qeldocsheet.h"
#include "client/shell/formlookup.h"
#include "client/shell/shellservices.h"
#include "client/windows/formwindows.h"
#include "shared/commands.h"
#include "shared/uiglobal.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace flowtest {

using namespace qel;

void FlowFixture::SetUp()
{
    GridTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The program's own hooks, as the client installs them; only the
    // message boxes are answered by the test.
    documentHooks() = DocumentHooks();
    installDocumentModel();
    installShellServices();
    installDataWindows();
    scripting::ScriptMan::install();
    installDocSheet();
    gridtest::initTextsAndDates();
    const auto box = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        return int32_t(answer);
    };
    documentHooks().msgBox = box;
    documentHooks().statusMessage = [this](const QString& text) {
        if (!text.isEmpty())
            status << text;
    };
    window::hooks().msgBox = box;

    MainWindowHost host;
    host.session = m_admin;
    host.formWindows = &DataWindowFactory::program();
    FormOpener::Host formHost;
    formHost.rights = [](const QString&, int16_t) { return int32_t(0xFF); };
    formHost.msgBox = [this](const QString& prompt, int32_t) {
        prompts << prompt;
        return int32_t(1);
    };
    host.formHost = formHost;
    m_main = new QELMDIMain(QStringLiteral("Admin"), QStringLiteral("Demo"), MenuConditions::afterLogon(), host);
    m_main->resize(1400, 900);
    m_main->show();
    UIGlobal::hooks().mainWindow = [this]() -> QWidget* { return m_main.data(); };
    DataWindowFactory::program().setLinkArea(nullptr);
    QApplication::setActiveWindow(m_main);
    settle();
}

void FlowFixture::TearDown()
{
    if (m_main) {
        m_main->mdiArea()->closeAllSubWindows();
        settle();
        delete m_main.data();
    }
    settle();
    UIGlobal::hooks().mainWindow = nullptr;
    window::hooks() = window::WindowHooks();
    GridTest::TearDown();
}

ListWindow* FlowFixture::openShortcut(const QString& index)
{
    DataWindow* opened = openShortcutWindow(index);
    auto* list = qobject_cast<ListWindow*>(opened);
    if (list)
        activate(list);
    return list;
}

DataWindow* FlowFixture::openShortcutWindow(const QString& index)
{
    const int32_t id = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex='%1'").arg(index)).toInt();
    bool found = false;
    const FormRequest request = wintest::shortcutRequest(*m_admin, id, &found);
    EXPECT_TRUE(found) << index.toStdString();
    if (!found)
        return nullptr;
    FormWindow* opened = m_main->ShowObject(request, false);
    settle();
    return opened ? qobject_cast<DataWindow*>(opened->widget()) : nullptr;
}

void FlowFixture::activate(DataWindow* w)
{
    QApplication::setActiveWindow(m_main);
    m_main->mdiArea()->setActiveSubWindow(w->subWindow());
    settle();
}

std::vector<SheetWindow*> FlowFixture::documentWindows()
{
    std::vector<SheetWindow*> found;
    for (DataWindow* w : DataWindow::openWindows())
        if (auto* s = qobject_cast<SheetWindow*>(w); s && s->subWindow() && s->subWindow()->isVisible())
            found.push_back(s);
    return found;
}

int FlowFixture::column(QELGrid& grid, const QString& expr)
{
    for (int c = 0; c < grid.cellCount(); ++c)
        if (grid.cells()[std::size_t(c)]->expr().compare(expr, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

std::pair<int, int> FlowFixture::position(QELHeader& head, const QString& expr)
{
    for (int r = 0; r < head.displayRows(); ++r)
        for (int c = 0; c < head.ColumnsNr(); ++c)
            if (const auto cell = head.aCells(r, c); cell && cell->expr().compare(expr, Qt::CaseInsensitive) == 0)
                return {r, c};
    return {-1, -1};
}

bool FlowFixture::run(const QString& command)
{
    const bool done = QELCommands::instance().Execute(command);
    settle();
    return done;
}

void FlowFixture::shot(const QString& name)
{
    QDir().mkpath(QStringLiteral(QEL_WINDOWS_SCREENSHOTS));
    m_main->grab().save(QStringLiteral(QEL_WINDOWS_SCREENSHOTS "/") + name);
}

}  // namespace flowtest
