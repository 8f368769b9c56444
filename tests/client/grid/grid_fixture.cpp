/*
 * Builds what the grid tests share: cells, a window to hold the control, simulated keys and
 * clicks, and a fixture with a demo database of its own. SetUp copies the database, logs on as its
 * administrator, publishes that session and then points the document hooks at the fixture's own
 * lists, so that prompts, scripts and status texts can be checked afterwards. A test usually goes
 * on with dataObject and makeGrid, drives the grid with the key and click helpers, and reads the
 * outcome with dbValue. TearDown takes the hooks away before the fixture goes.
 */
#include "grid_fixture.h"
#include "../../components/layout/layout_run.h"


#include "demo_on_server.h"
#include "support/made_once.h"

#include "client/data/sessions.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/document.h"
#include "shared/datetyping.h"
#include "shared/uistrings.h"
#include "shared/templatebuild.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace gridtest {

using namespace qel;
using layout::CellInfo;

CellPtr makeCell(int type, const QString& expr, bool editable, bool visible, bool skip, bool required,
                 const QString& valid, const QString& when)
{
    auto c = CellInfo::make();
    c->setType(type);
    c->setExpr(expr);
    c->setCaption(expr);
    c->setEditable(editable);
    c->setVisible(visible);
    c->setWidth(1500);
    c->setSlot(CellInfo::Skip, Variant(skip));
    c->setSlot(CellInfo::Required, Variant(required));
    c->setSlot(CellInfo::Valid, Variant(valid));
    c->setSlot(CellInfo::When, Variant(when));
    return c;
}

// The second widget gives the focus somewhere to go when it leaves the control. For a control 200
// high it lies from 210 to 234 in a window 240 high. The window becomes the control's Qt parent,
// so a control owned elsewhere must be destroyed before the window, which would otherwise delete
// it too.
void WindowBeside::hold(QWidget& control, const QSize& size)
{
    control.setParent(&window);
    control.setGeometry(QRect(QPoint(0, 0), size));
    // Changing the parent hides a widget, so it has to be shown again.
    control.show();
    next.setParent(&window);
    next.setGeometry(0, size.height() + 10, 200, 24);
    window.resize(size.width(), size.height() + 40);
    window.show();
    QApplication::setActiveWindow(&window);
}

void initTextsAndDates()
{
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(TextTable::languageOfColumn(QStringLiteral("en")));
    // Sets the date order for the whole process, so results do not follow the machine's region.
    // The sample leaves no doubt about that order, since 31 cannot be a month.
    DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
}

void addListItem(const CellPtr& cell, const Variant& value, const QString& text)
{
    // The list is made with the first item, so a cell without items has no list at all.
    if (!cell->listItems())
        cell->setSlot(CellInfo::ListItems, Variant(ObjectPtr(layout::ValueItems::make())));
    cell->listItems()->add(value, text);
}

Variant cellArray(const std::vector<CellPtr>& cells)
{
    std::vector<Variant> items;
    for (const CellPtr& c : cells)
        items.push_back(Variant(ObjectPtr(c)));
    return Variant(VariantArray::fromList(std::move(items)));
}

namespace {

void letEventsRun()
{
    // Handling one event may post others, so the queue is run several times; the fixed number
    // keeps a widget that goes on posting from holding the test up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

QWidget* keyTarget()
{
    // An open popup takes the keyboard ahead of the focused widget, and the popup itself is the
    // target when none of its children has the focus. With no popup and no focus the result is
    // null, which the callers check.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void typeKeys(const QString& text)
{
    for (const QChar c : text) {
        // Looked up again for each character, since a key may open an editor or a popup that must
        // receive the next one. Only Latin-1 characters can be typed this way. Unlike pressKey,
        // the event queue is not run afterwards.
        QWidget* to = keyTarget();
        ASSERT_TRUE(to) << "no widget takes the key " << c.toLatin1();
        QTest::keyClick(to, c.toLatin1());
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* to = keyTarget();
    ASSERT_TRUE(to) << "no widget takes the key";
    QTest::keyClick(to, key, modifiers);
    letEventsRun();
}

void clickCell(QELGrid& grid, int row, int col)
{
    grid::GridView* view = grid.GridCtrl();
    const QModelIndex index = grid.model()->index(row, col);
    // Scrolling comes first because the rectangle used for the click is measured in the viewport
    // as it stands; a cell out of view has no point there to click on.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    letEventsRun();
}

namespace {

// Names the made-once demo database after the test program's build.
QString madeOnceKey()
{
    return qeltest::buildKey();
}

}  // namespace

void GridTest::SetUp()
{
    DataTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    m_db = demoCopy(QStringLiteral("demo"));
    ASSERT_FALSE(HasFatalFailure());
    m_admin = logon(m_db, QStringLiteral("Admin"), QStringLiteral("demo"));
    ASSERT_FALSE(HasFatalFailure());
    Sessions::publish(m_admin);
    installDocumentModel();
    initTextsAndDates();
    DocumentHooks& h = documentHooks();
    // Starts from empty hooks so that nothing set by an earlier test stays in force. The hooks set
    // below capture this fixture.
    h = DocumentHooks();
    h.msgBox = [this](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        return int32_t(answer);
    };
    // A call without a name answers True. A named one is noted in scriptsRun even when the test
    // has supplied no script for it, in which case the result is an empty value. Names are matched
    // without regard to case.
    h.evaluateScript = [this](QELDocObject&, const ScriptCall& call) -> Variant {
        if (call.name.isEmpty())
            return Variant(true);
        scriptsRun << call.name;
        for (auto it = scripts.cbegin(); it != scripts.cend(); ++it)
            if (it.key().compare(call.name, Qt::CaseInsensitive) == 0)
                return it.value()();
        return Variant();
    };
    h.statusMessage = [this](const QString& text) { status << text; };
    h.recordPanel = [this](const RecordPanel& panel) { panels.push_back(panel); };
    h.beep = [this] { ++beeps; };
}

int GridTest::demoLanguage() const
{
    return lang::English;
}

// Building the demo database is slow, so it is made once for each build and language, and every
// test gets a copy it may change. With a build key "abc" and language 2 the file is
// demo-abc_2.sqlite, and the prefix demo-abc spares the other languages of the same build when old
// files are cleared. On a server the result is the path of a small file naming the database copy.
QString GridTest::demoCopy(const QString& name)
{
    const int language = demoLanguage();
    const QString key = madeOnceKey() + QStringLiteral("_%1").arg(language);
    if (onServer()) {
        const QString copy = pgtest::demoCopyOnServer(QStringLiteral("qeltmpl_griddemo_") + key, name, language);
        return writeServerFile(name + QStringLiteral(".qeldb"), QStringLiteral("PostgreSQL"), copy);
    }
    // Those of an earlier build of the program go; those of other languages stay.
    QString why;
    const QString made = qeltest::madeOnce(
        QStringLiteral(QEL_GRID_MADE_ONCE_DIR), QStringLiteral("demo-") + key + QStringLiteral(".sqlite"),
        QStringLiteral("demo-*"), QStringLiteral("demo-") + madeOnceKey(),
        [this, language] {
            const QString fresh = path(QStringLiteral("made-once.sqlite"));
            createDemoDatabase(fresh, 1, language);
            return fresh;
        },
        &why);
    const QString db = path(name + QStringLiteral(".sqlite"));
    if (!made.isEmpty())
        why = qeltest::copyMadeOnce(made, db);
    // ASSERT_TRUE returns without a value, which a function returning a string does not allow, so
    // it sits in a lambda. The failure is recorded but the path is still returned; SetUp therefore
    // checks for a fatal failure before it logs on.
    [&why] { ASSERT_TRUE(why.isEmpty()) << why.toStdString(); }();
    return db;
}

void GridTest::TearDown()
{
    // The hooks hold a pointer to this fixture, so a call after its end would reach a destroyed
    // object.
    documentHooks() = DocumentHooks();
    DataTest::TearDown();
}

SDObjectPtr GridTest::dataObject(const QString& type, const QString& filter, const QString& order)
{
    SDObjectPtr o = SDObject::create();
    o->Init(type, m_admin->Server(), 1);
    o->Load(order, filter, true);
    return o;
}

// The rows are loaded by one data object, and a second one is then set up over that loaded cache
// instead of loading for itself.
SDObjectPtr GridTest::fullCacheOf(const QString& type, const QString& filter)
{
    SDObjectPtr rows = dataObject(type, filter);
    SDObjectPtr o = SDObject::create();
    o->InitCached(rows->Data(), 1);
    return o;
}

// The order matters: the layout is set first, the grid is shown, beforeInit may adjust it, and
// only then is the data bound. Without cells, InitLayout is left out. The checks are EXPECT ones
// because a grid must be returned, so a failed step is reported and the caller still gets the
// grid.
std::unique_ptr<QELGrid> GridTest::makeGrid(const SDObjectPtr& data, const std::vector<CellPtr>& cells, Mode mode,
                                            const std::function<void(QELGrid&)>& beforeInit)
{
    auto g = std::make_unique<QELGrid>();
    g->rowCache = mode == Mode::RowCache;
    g->listCache = mode == Mode::ListCache;
    g->resize(900, 420);
    g->setAllowAddNew(true);
    g->setAllowDelete(true);
    if (!cells.empty()) {
        EXPECT_TRUE(g->InitLayout(cellArray(cells)));
    }
    g->show();
    if (beforeInit)
        beforeInit(*g);
    EXPECT_TRUE(g->Init(data, Variant()));
    settle();
    return g;
}

void GridTest::settle()
{
    letEventsRun();
}

QList<int> GridTest::addPriceLists(const QStringList& codes, const QStringList& names)
{
    QList<int> ids;
    for (int i = 0; i < codes.size(); ++i) {
        QStringList fields{QStringLiteral("Code")};
        std::vector<Variant> values{Variant(codes[i])};
        // There may be fewer names than codes. Codes A and B with the single name X insert A with
        // its name and B with no Name field at all. The IDs come back in the order of the codes.
        if (i < names.size()) {
            fields << QStringLiteral("Name");
            values.push_back(Variant(names[i]));
        }
        ids << m_admin->QELConnect()->insertRow(QStringLiteral("GRPriceList"), fields, values);
    }
    return ids;
}

QString GridTest::dbValue(const QString& sql)
{
    return rawValue(m_db, sql);
}

std::shared_ptr<layout::DSInfo> GridTest::sheetFormLayout(const QString& formIndex)
{
    // The classes are registered before the script runs, since the script creates its objects from
    // them. The result is null when the layout it builds is not a DSInfo, so callers should check
    // it.
    layout::registerLayoutClasses();
    const QString script = dbValue(QStringLiteral("SELECT Layout FROM QELForms WHERE QELIndex='%1'").arg(formIndex));
    EXPECT_FALSE(script.isEmpty()) << formIndex.toStdString();
    const layouttest::RunResult run = layouttest::runLayout(script, layout::LayoutWindow::Sheet);
    EXPECT_TRUE(layouttest::ranWell(run)) << formIndex.toStdString();
    return std::dynamic_pointer_cast<layout::DSInfo>(run.layout);
}

}  // namespace gridtest
