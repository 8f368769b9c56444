#include "client/shell/mainwin/mainwindow.h"

#include "client/data/sdobject.h"
#include "client/document/cellstyles.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/scripting/funcinfo.h"
#include "client/shell/functions/funcmgr.h"
#include "client/shell/print/printsetup.h"

#include "client/runtime/tracewindow.h"
#include "client/shell/mainwin/toolicons.h"
#include "client/shell/mainwin/traceswitch.h"
#include "shared/actionlog.h"
#include "shared/bug_fixture.h"
#include "shared/helppages.h"
#include "shared/msgbox.h"
#include "shared/qeltrace.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <tuple>

using namespace qel;

namespace {

class MainWindowTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        languageBefore = UIStrings::UILanguage();
        UIStrings::setUILanguage(lang::English);
        QELCommands::instance().Clear();
        settings = std::make_unique<QELSettings>(QStringLiteral("QEL main ") + QUuid::createUuid().toString(QUuid::Id128));
        settings->setUser(QStringLiteral("admin"));
        main = makeWindow();
        main->resize(900, 600);
        main->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        QFile::remove(settings->fileName());
        QELCommands::instance().Clear();
        UIStrings::setUILanguage(languageBefore);
        BugFixture::TearDown();
    }
    QMdiSubWindow* open(const QString& title)
    {
        auto* body = new QLabel(title);
        body->setAlignment(Qt::AlignCenter);
        QMdiSubWindow* w = main->mdiArea()->addSubWindow(body);
        w->setWindowTitle(title);
        w->resize(240, 160);
        w->show();
        return w;
    }
    bool run(const char* command) { return QELCommands::instance().Execute(QString::fromLatin1(command)); }
    std::unique_ptr<QELMDIMain> makeWindow()
    {
        QELMDIMain::Host host;
        host.settings = settings.get();
        host.msgBox = [this](const QString& prompt, int32_t style, const QString&) {
            asked.push_back({prompt, style, 0});
            return boxAnswer;
        };
        host.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
        host.designer = [this] {
            ++designerShown;
            return true;
        };
        host.ctrlShiftHeld = [this] { return ctrlShift; };
        host.languageDialog = [this] { return chosenLanguage; };
        host.fontDialog = [this](const QFont& from) -> std::optional<QFont> {
            fontAskedFrom = from;
            return chosenFont;
        };
        host.showBox = [this](QDialog& box) { boxesShown << box.objectName(); };
        host.problemReport = [this](int32_t, int32_t, const QString&, const QString&) { ++problemReports; };
        host.optionsDialog = [this](const QFont& font) {
            optionsFonts.push_back(font);
            return optionsChangeColours;
        };
        host.showHelp = [this](const QString& page, int32_t context, int32_t second) {
            helpShown.emplace_back(page, context, second);
        };
        return std::make_unique<QELMDIMain>(QStringLiteral("admin"), QStringLiteral("Main database"),
                                            MenuConditions{false, true, false, false, true}, host);
    }
    QStringList askedTexts() const
    {
        QStringList out;
        for (const Shown& s : asked)
            out << s.prompt;
        return out;
    }

    int languageBefore = 0;
    std::unique_ptr<QELSettings> settings;
    std::vector<Shown> asked;
    int32_t boxAnswer = answer::Yes;
    std::optional<QFont> chosenFont;
    QFont fontAskedFrom;
    int designerShown = 0;
    bool ctrlShift = false;
    std::optional<int> chosenLanguage;
    QStringList boxesShown;
    int problemReports = 0;
    std::vector<QFont> optionsFonts;
    bool optionsChangeColours = false;
    std::vector<std::tuple<QString, int32_t, int32_t>> helpShown;
    std::unique_ptr<QELMDIMain> main;
};

// A data window's participant as the root of the document tree sees it.
class TreeChild : public IQELDoc {
public:
    TreeChild() { doc->ISDObject = IQELDoc::ref(); }
    DocObjectPtr DocOB() override { return doc; }
    bool SetContainer(IQELDoc* container) override
    {
        doc->Container = container ? container->IQELDoc::ref() : std::weak_ptr<IQELDoc>();
        return true;
    }
    bool Execute(const QString& command, Variant& param) override
    {
        if (command == QLatin1String("setLanguage"))
            languages.push_back(param.toLongOr(0));
        return false;
    }
    DocObjectPtr doc = QELDocObject::create();
    std::vector<int32_t> languages;
};

// A grid as the layout-mode command reaches it: the parameter of each run.
class LayoutModeTarget : public IQELCommands {
public:
    bool Execute(const QString&, Args& params) override
    {
        allFields.push_back(!params[0].isMissing() && params[0].isTrue());
        return true;
    }
    // Far above the ids the registry gives the windows.
    int32_t QueryID() override { return 900077; }
    std::vector<bool> allFields;
};

class RecordingTarget : public IQELCommands {
public:
    bool Execute(const QString& command, Args&) override
    {
        ran << command;
        return true;
    }
    int32_t QueryID() override { return id; }
    int32_t id = QELCommands::instance().tID();
    QStringList ran;
};

// A data window as the help command sees it: its document object.
class HelpDataWindow : public QWidget, public IQELDoc {
public:
    HelpDataWindow() { doc->ISDObject = IQELDoc::ref(); }
    DocObjectPtr DocOB() override { return doc; }
    DocObjectPtr doc = QELDocObject::create();
};

// The root carries the all-fields and design modes to the windows below it;
// the designer opens only for a bound object and not over unsaved changes
// unless Ctrl+Shift is held; a language change relabels the open layouts.
TEST_F(MainWindowTest, TheDocumentTreeCarriesModesAndLanguage)
{
    QELCommands& commands = QELCommands::instance();
    TreeChild child;
    main->rootDoc()->AddLO(child, main.get());
    LayoutModeTarget grid;
    commands.AddTarget(QStringLiteral("icmdToggleTetrisMode"), grid);
    for (const char* name : {"cmdViewAllFields", "cmdToolsDesign", "icmdToggleTetrisMode"})
        commands.Enable(QLatin1String(name), true);
    QAction* allFields = main->menus().item(QStringLiteral("cmdViewAllFields"));
    ASSERT_TRUE(allFields);

    EXPECT_TRUE(run("cmdViewAllFields"));
    EXPECT_TRUE(child.doc->ViewAllFieldsMode());
    EXPECT_TRUE(allFields->isChecked());
    EXPECT_FALSE(commands.Item(QStringLiteral("cmdToolsDesign"))->Enabled);
    EXPECT_TRUE(run("cmdViewAllFields"));
    EXPECT_FALSE(child.doc->ViewAllFieldsMode());
    EXPECT_FALSE(allFields->isChecked());
    EXPECT_TRUE(commands.Item(QStringLiteral("cmdToolsDesign"))->Enabled);
    EXPECT_EQ(grid.allFields, (std::vector<bool>{true, true}));

    // A program without a designer greys the item.
    {
        QELMDIMain::Host bare;
        bare.settings = settings.get();
        bare.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
        commands.Enable(QStringLiteral("cmdToolsDesign"), true);
        QELMDIMain other(QStringLiteral("admin"), QStringLiteral("Main database"), MenuConditions{}, bare);
        EXPECT_FALSE(commands.Item(QStringLiteral("cmdToolsDesign"))->Enabled);
    }
    commands.Enable(QStringLiteral("cmdToolsDesign"), true);
    // Nothing bound to the property handler: no designer.
    PropHandler::instance().reset();
    EXPECT_TRUE(run("cmdToolsDesign"));
    EXPECT_EQ(designerShown, 0);
    ILayoutProps bound;
    PropHandler::instance().setOB(&bound);
    child.doc->isChanged = true;
    EXPECT_TRUE(run("cmdToolsDesign"));
    EXPECT_EQ(designerShown, 0);
    EXPECT_FALSE(main->designFlag());
    ctrlShift = true;
    EXPECT_TRUE(run("cmdToolsDesign"));
    EXPECT_EQ(designerShown, 1);
    EXPECT_TRUE(main->designFlag());
    EXPECT_FALSE(commands.Item(QStringLiteral("cmdViewAllFields"))->Enabled);
    // The browser's load and unload switch the tree's design mode.
    main->DesignMode(true);
    EXPECT_TRUE(child.doc->DesignMode());
    main->DesignMode(false);
    EXPECT_FALSE(child.doc->DesignMode());
    EXPECT_TRUE(commands.Item(QStringLiteral("cmdViewAllFields"))->Enabled);
    EXPECT_EQ(grid.allFields, (std::vector<bool>{true, true, false, false}));
    PropHandler::instance().reset();

    // Without a session layouts follow the language.
    ASSERT_TRUE(main->layoutTranslation());
    commands.Enable(QStringLiteral("cmdToolsChangeLanguage"), true);
    chosenLanguage = lang::Estonian;
    run("cmdToolsChangeLanguage");
    EXPECT_EQ(child.languages, std::vector<int32_t>{lang::Estonian});

    // The children's notices.
    EXPECT_TRUE(main->ICallBack(&child, QStringLiteral("DataChanged")));
    EXPECT_TRUE(main->rootDoc()->isChanged);
    EXPECT_TRUE(main->ICallBack(&child, QStringLiteral("dataRestored")));
    EXPECT_FALSE(main->rootDoc()->isChanged);
    EXPECT_FALSE(main->ICallBack(&child, QStringLiteral("other")));
    EXPECT_TRUE(main->ICallBack(&child, QStringLiteral("remove")));
    EXPECT_TRUE(main->rootDoc()->LChilds.items().empty());
    commands.RemoveTargets(grid);
}


TEST_F(MainWindowTest, CaptionMenusAndTargets)
{
    EXPECT_EQ(main->windowTitle(), QStringLiteral("QEL 6.6 (Main database) (admin)"));
    EXPECT_TRUE(main->menus().item(QStringLiteral("cmdFileExit")));
    const CommandPtr exit = QELCommands::instance().Item(QStringLiteral("cmdFileExit"));
    ASSERT_TRUE(exit);
    ASSERT_EQ(exit->targets().size(), 1u);
    EXPECT_EQ(exit->targets().front().key, QStringLiteral("ID%1").arg(main->QueryID()));
    // Commands of other windows answer nothing here.
    Args none{Variant::missing(), Variant::missing(), Variant::missing()};
    EXPECT_FALSE(main->Execute(QStringLiteral("cmdDataSave"), none));
}

// The alternating rows are switched program-wide: the check mark follows
// and every grid is told.
// Edit > Undo is on only while an editor that can take its text back has
// the focus, and Ctrl+Z there undoes the typing.
TEST_F(MainWindowTest, UndoFollowsTheFocusedEditor)
{
    QAction* undo = main->menus().item(QStringLiteral("cmdEditUndo"));
    ASSERT_TRUE(undo);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    EXPECT_FALSE(undo->isEnabled());
    auto* body = new QWidget;
    auto* edit = new QLineEdit(body);
    auto* locked = new QLineEdit(body);
    locked->setReadOnly(true);
    locked->move(0, 40);
    auto* button = new QPushButton(QStringLiteral("OK"), body);
    button->move(0, 80);
    QMdiSubWindow* w = main->mdiArea()->addSubWindow(body);
    w->resize(300, 200);
    w->show();
    QCoreApplication::processEvents();
    const struct {
        QWidget* focus;
        bool on;
    } cases[] = {{edit, true}, {button, false}, {locked, false}, {edit, true}};
    for (const auto& c : cases) {
        c.focus->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(undo->isEnabled(), c.on) << c.focus->metaObject()->className();
    }
    QTest::keyClicks(edit, QStringLiteral("abc"));
    undo->trigger();
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(MainWindowTest, AlternatingRowsSwitchForEveryGrid)
{
    QELCommands& commands = QELCommands::instance();
    LayoutModeTarget grids;
    commands.AddTarget(QStringLiteral("icmdViewAlternatingRowStyle"), grids);
    for (const char* name : {"cmdViewAlternatingRowStyle", "icmdViewAlternatingRowStyle"})
        commands.Enable(QLatin1String(name), true);
    QAction* item = main->menus().item(QStringLiteral("cmdViewAlternatingRowStyle"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(run("cmdViewAlternatingRowStyle"));
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(cellstyle::CellStyles::program().alternatingRows());   // what grids made now read
    EXPECT_TRUE(run("cmdViewAlternatingRowStyle"));
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(cellstyle::CellStyles::program().alternatingRows());
    EXPECT_EQ(grids.allFields.size(), 2u);
    commands.RemoveTargets(grids);
}

// Tiling fills the area without overlap, side by side or one above the
// other; next window and close window work on the active one.
TEST_F(MainWindowTest, WindowCommands)
{
    QMdiSubWindow* a = open(QStringLiteral("Articles"));
    QMdiSubWindow* b = open(QStringLiteral("Partners"));
    QMdiSubWindow* c = open(QStringLiteral("Invoice 1001"));
    const QRect area = main->mdiArea()->viewport()->rect();
    const QList<QMdiSubWindow*> all{a, b, c};

    ASSERT_TRUE(run("cmdWindowTileV"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i]->height(), area.height());
        EXPECT_NEAR(all[i]->width(), area.width() / 3, 1);
        EXPECT_EQ(all[i]->x(), i == 0 ? 0 : all[i - 1]->geometry().right() + 1);
    }
    ASSERT_TRUE(run("cmdWindowTileH"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i]->width(), area.width());
        EXPECT_EQ(all[i]->y(), i == 0 ? 0 : all[i - 1]->geometry().bottom() + 1);
    }
    ASSERT_TRUE(run("cmdWindowCascade"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i]->size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
        if (i > 0) {
            EXPECT_GT(all[i]->y(), all[i - 1]->y());
            EXPECT_GT(all[i]->x(), all[i - 1]->x());
        }
    }

    // Next and Close do their work and answer False, as every target after
    // this window may still want them.
    main->mdiArea()->setActiveSubWindow(a);
    EXPECT_FALSE(run("cmdWindowNext"));
    EXPECT_NE(main->mdiArea()->activeSubWindow(), a);
    QPointer<QMdiSubWindow> active = main->mdiArea()->activeSubWindow();
    EXPECT_FALSE(run("cmdWindowClose"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(active && active->isVisible());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);

    // Minimised windows line up along the bottom edge.
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        w->showMinimized();
    ASSERT_TRUE(run("cmdWindowArrange"));
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
        EXPECT_EQ(w->geometry().bottom(), area.bottom());
}

// The Window menu lists the open windows after its commands.
TEST_F(MainWindowTest, WindowMenuListsOpenWindows)
{
    open(QStringLiteral("Articles"));
    QMdiSubWindow* b = open(QStringLiteral("Partners"));
    main->mdiArea()->setActiveSubWindow(b);
    QMenu* menu = main->menus().menu(QStringLiteral("WindowGroup"));
    ASSERT_TRUE(menu);
    for (int round = 0; round < 2; ++round) {
        Q_EMIT menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        EXPECT_EQ(texts, QStringList({"Tile &Horizontally", "Tile &Vertically", "&Cascade", "&Arrange Icons", "-",
                                      "&1 Articles", "&2 Partners"}));
        EXPECT_TRUE(menu->actions().last()->isChecked());
    }
    main->mdiArea()->setActiveSubWindow(nullptr);
    menu->actions()[5]->trigger();
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("Articles"));
}

// Every command of the main window answers as the command table says: the
// clipboard, the password and printer setup answer False (they have done
// their work; later targets may still act), the rest True; those that need
// an active (data) window answer False without one. (Next and Close window:
// WindowCommands; Exit last.)
TEST_F(MainWindowTest, EveryOwnCommandAnswersAsTheTableSays)
{
    printing::setSetupDialog([](QPrinter&, int, QWidget*) { return false; });
    IQELCommands& target = *main;
    const auto answer = [&](const char* command) {
        Args none;
        return target.Execute(QString::fromLatin1(command), none);
    };
    struct Case {
        const char* command;
        bool withoutWindow;   // no window open
        bool withWindow;      // a plain (not data) window active
    };
    const std::vector<Case> cases{
        {"cmdViewAsDoc", false, false},         {"cmdViewAllFields", true, true},
        {"cmdViewAlternatingRowStyle", true, true}, {"cmdToolsDesign", true, true},
        {"cmdToolsFont", true, true},           {"cmdToolsOptions", true, true},
        {"cmdToolsSaveForm", false, false},     {"cmdToolsSaveFormAs", false, false},
        {"cmdFilePrintSetup", false, false},    {"cmdToolsChangeLanguage", true, true},
        {"cmdToolsTranslate", false, false},    {"cmdHelpHelp", true, true},
        {"cmdHelpAbout", true, true},           {"cmdHelpProblem", true, true},
        {"cmdHelpSupport", true, true},         {"cmdEditCut", false, false},
        {"cmdEditCopy", false, false},          {"cmdEditPaste", false, false},
        {"cmdEditUndo", false, false},          {"cmdViewRowSummary", false, false},
        {"cmdFileChangePwd", false, false},     {"cmdWindowTileH", true, true},
        {"cmdWindowTileV", true, true},         {"cmdWindowArrange", true, true},
        {"cmdWindowCascade", true, true},       {"cmdNoSuchCommand", false, false},
    };
    for (const bool withWindow : {false, true}) {
        if (withWindow)
            main->mdiArea()->setActiveSubWindow(open(QStringLiteral("Articles")));
        for (const Case& c : cases)
            EXPECT_EQ(answer(c.command), withWindow ? c.withWindow : c.withoutWindow)
                << c.command << (withWindow ? " with a window" : " without a window");
    }
    EXPECT_EQ(boxesShown, QStringList({"frmAbout", "frmSupport", "frmAbout", "frmSupport"}));
    EXPECT_EQ(problemReports, 2);
    EXPECT_EQ(optionsFonts.size(), 2u);
    EXPECT_EQ(helpShown.size(), 2u);
    // Exit answers False too, after closing the window by code.
    EXPECT_FALSE(answer("cmdFileExit"));
    EXPECT_FALSE(main->isVisible());
    printing::setSetupDialog(nullptr);
}

// The window is the target of its commands as the start-up state allows:
// help only with help pages, the translator only with the design right.
TEST_F(MainWindowTest, HelpAndTranslatorTargetsFollowTheStartUpState)
{
    QELCommands& commands = QELCommands::instance();
    ASSERT_TRUE(commands.Item(QStringLiteral("cmdHelpHelp")));
    EXPECT_TRUE(commands.Item(QStringLiteral("cmdHelpHelp"))->HasTargets());
    EXPECT_TRUE(commands.Item(QStringLiteral("cmdFilePrintSetup"))->HasTargets());
    EXPECT_TRUE(commands.Item(QStringLiteral("cmdToolsOptions"))->Enabled);
    const CommandPtr translate = commands.Item(QStringLiteral("cmdToolsTranslate"));
    EXPECT_TRUE(!translate || !translate->HasTargets());
    EXPECT_FALSE(main->menus().item(QStringLiteral("cmdToolsTranslate")));

    for (const bool help : {false, true})
        for (const bool translator : {false, true}) {
            MenuConditions c;
            c.helpFile = help;
            c.translator = translator;
            const QStringList own = QELMDIMain::ownCommands(c, false);
            EXPECT_EQ(own.contains(QStringLiteral("cmdHelpHelp")), help);
            EXPECT_EQ(own.contains(QStringLiteral("cmdToolsTranslate")), translator);
        }

    // Without help pages the item stays, greyed and without its key; without
    // an options dialog the Options item is greyed.
    main.reset();
    QELCommands::instance().Clear();
    QELMDIMain::Host host;
    host.settings = settings.get();
    host.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
    QELMDIMain plain(QStringLiteral("admin"), QStringLiteral("Main database"), MenuConditions{}, host);
    EXPECT_FALSE(commands.Item(QStringLiteral("cmdHelpHelp"))->HasTargets());
    EXPECT_FALSE(plain.menus().item(QStringLiteral("cmdHelpHelp"))->isEnabled());
    EXPECT_FALSE(commands.Item(QStringLiteral("cmdToolsOptions"))->Enabled);
    EXPECT_FALSE(plain.menus().item(QStringLiteral("cmdToolsOptions"))->isEnabled());
    EXPECT_TRUE(plain.menus().item(QStringLiteral("cmdFilePrintSetup"))->isEnabled());
    plain.show();
    for (const char* group : {"FileGroup", "ToolsGroup", "HelpGroup"}) {
        QMenu* menu = plain.menus().menu(QString::fromLatin1(group));
        ASSERT_TRUE(menu);
        menu->popup(plain.mapToGlobal(QPoint(10, 40)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(qeltest::look::savePicture(menu, QStringLiteral("shell"), QStringLiteral("main_menu_%1").arg(QString::fromLatin1(group))));
        menu->hide();
    }
}

// The trace window: an administrator opens it from the Tools menu and shows
// or hides it by Ctrl+Shift+click on the status bar; another user has no
// menu item, and the status bar only shows or hides a window "-l d" opened.
TEST_F(MainWindowTest, TheTraceWindowOpensFromToolsForAdministratorsAndFromTheStatusBar)
{
    frmDebug::unload();
    const auto gesture = [](QELMDIMain& w) {
        QTest::mouseClick(w.statusBar(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(20, 5));
    };
    const auto shown = [] { return frmDebug::isLoaded() && frmDebug::instance()->isVisible(); };

    // Not an administrator (the fixture's window).
    EXPECT_FALSE(main->menus().item(TraceSwitch::command()));
    EXPECT_FALSE(run("cmdToolsTrace"));
    gesture(*main);
    EXPECT_FALSE(frmDebug::isLoaded());
    QTest::mouseClick(main->statusBar(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    frmDebug::enableTracing(frmDebug::FullTrace);   // as "-l d" opens it
    gesture(*main);
    EXPECT_FALSE(shown());
    gesture(*main);
    EXPECT_TRUE(shown());
    frmDebug::unload();
    QELTrace::SetTraceFlags(0);

    // An administrator.
    main.reset();
    QELCommands::instance().Clear();
    QELMDIMain::Host host;
    host.settings = settings.get();
    host.screenArea = [](const QRect&) { return QRect(0, 0, 1280, 1024); };
    MenuConditions admin;
    admin.administrator = true;
    QELMDIMain w(QStringLiteral("admin"), QStringLiteral("Main database"), admin, host);
    w.show();
    QMenu* tools = w.menus().menu(QStringLiteral("ToolsGroup"));
    ASSERT_TRUE(tools);
    QAction* item = w.menus().item(TraceSwitch::command());
    ASSERT_TRUE(item);
    EXPECT_TRUE(tools->actions().contains(item));
    EXPECT_EQ(item->text(), UIStrings::GetUIString(1950));
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown());
    EXPECT_EQ(QELTrace::TraceFlags(), frmDebug::FullTrace);   // it traces what it is opened for
    gesture(w);
    EXPECT_FALSE(shown());
    gesture(w);
    EXPECT_TRUE(shown());
    frmDebug::unload();
    gesture(w);   // opened anew
    EXPECT_TRUE(shown());
    frmDebug::unload();
    QELTrace::SetTraceFlags(0);
}

// Help opens the page the active window names (the main window's page for a
// window naming none, and without a window), at the data window's help
// context, with its records' context as the second.
TEST_F(MainWindowTest, HelpForTheActiveWindow)
{
    EXPECT_TRUE(run("cmdHelpHelp"));

    auto* data = new HelpDataWindow;
    data->setProperty(help::kPageProperty, QStringLiteral("documents"));
    auto info = FormInfo::create();
    info->stored().HelpID = 4101;
    data->doc->setFInfo(info);
    const SDObjectPtr rows = SDObject::create();
    const ds::CachePtr cache = ds::QELObjCache::createClient();
    Variant context = Variant::fromLong(77);
    cache->set(QStringLiteral("HelpContext"), context);
    rows->InitInDirect(cache, 1);
    data->doc->setDataOB(rows);
    QMdiSubWindow* w = main->mdiArea()->addSubWindow(data);
    w->show();
    main->mdiArea()->setActiveSubWindow(w);
    EXPECT_TRUE(run("cmdHelpHelp"));
    info->stored().HelpID = 0;
    EXPECT_TRUE(run("cmdHelpHelp"));

    main->mdiArea()->setActiveSubWindow(open(QStringLiteral("Navigator")));
    EXPECT_TRUE(run("cmdHelpHelp"));
    using Shown = std::tuple<QString, int32_t, int32_t>;
    EXPECT_EQ(helpShown, (std::vector<Shown>{{"main-window", 0, 0},
                                             {"documents", 4101, 77},
                                             {"documents", 0, 77},
                                             {"main-window", 0, 0}}));
}

// Activation and deactivation of the main window are in the action log.
TEST_F(MainWindowTest, ActivationIsLogged)
{
    for (const QEvent::Type type : {QEvent::WindowActivate, QEvent::WindowDeactivate}) {
        QEvent e(type);
        QCoreApplication::sendEvent(main.get(), &e);
    }
    const QStringList lines = ActionLog::lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QLatin1String(" frmActivate:QELMDIMain"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.last().endsWith(QLatin1String(" frmDeactivate:QELMDIMain")));
}

// Options: the dialog gets the window font; changed colours make the grids
// read their data again.
TEST_F(MainWindowTest, OptionsDialogRefetchesOnNewColours)
{
    RecordingTarget grids;
    QELCommands& commands = QELCommands::instance();
    commands.Add(0, QStringLiteral("icmdRefetch"), 0, 0, 0, 0);
    commands.AddTarget(QStringLiteral("icmdRefetch"), grids);
    commands.Enable(QStringLiteral("icmdRefetch"), true);
    EXPECT_TRUE(run("cmdToolsOptions"));
    EXPECT_TRUE(grids.ran.isEmpty());
    optionsChangeColours = true;
    EXPECT_TRUE(run("cmdToolsOptions"));
    EXPECT_EQ(grids.ran, QStringList{"icmdRefetch"});
    ASSERT_EQ(optionsFonts.size(), 2u);
    EXPECT_EQ(optionsFonts.front(), main->uiFont());
    commands.RemoveTargets(grids);
}

// Printer setup: the dialog works on a copy of the current printer with one
// copy; a confirmed choice becomes the current printer for the session, a
// cancelled one changes nothing. The command answers False either way.
TEST_F(MainWindowTest, PrinterSetupKeepsTheConfirmedChoice)
{
    QPrinter& current = printing::currentPrinter();
    current.setPageOrientation(QPageLayout::Portrait);
    current.setCopyCount(3);
    std::vector<int> copiesOffered;
    bool confirm = false;
    printing::setSetupDialog([&](QPrinter& printer, int flags, QWidget* parent) {
        EXPECT_EQ(flags, printing::setupflag::None);
        EXPECT_EQ(parent, nullptr);
        EXPECT_NE(&printer, &current);
        copiesOffered.push_back(printer.copyCount());
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(QStringLiteral("/tmp/chosen.pdf"));
        return confirm;
    });
    EXPECT_FALSE(run("cmdFilePrintSetup"));
    EXPECT_EQ(current.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(current.outputFileName(), QString());
    confirm = true;
    EXPECT_FALSE(run("cmdFilePrintSetup"));
    EXPECT_EQ(current.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(current.outputFileName(), QStringLiteral("/tmp/chosen.pdf"));
    EXPECT_EQ(copiesOffered, std::vector<int>({1, 1}));
    printing::setSetupDialog(nullptr);
    current.setPageOrientation(QPageLayout::Portrait);
    current.setOutputFileName(QString());

    // The system's dialog as the command shows it (looked at, not run).
    QPrinter printer;
    const std::unique_ptr<QPrintDialog> dialog = printing::makeSetupDialog(printer, printing::setupflag::None, nullptr);
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    dialog->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qeltest::look::savePicture(dialog.get(), QStringLiteral("shell"), QStringLiteral("print_setup")));
    dialog->reject();
}

// Exit closes the window without a question, which then asks the logon
// window to log off; the window's bindings go with it.
TEST_F(MainWindowTest, ExitEndsTheProgramTheDeferredWay)
{
    main->menus().item(QStringLiteral("cmdFileExit"))->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(st().QuitRequested);
    EXPECT_EQ(posted, std::vector<int>({msg::UnloadLogon}));
    main.reset();
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdFileExit")));
    EXPECT_EQ(QELCommands::instance().Item(QStringLiteral("cmdFileExit"))->objects().size(), 0u);
}

// The close box asks whether to end the session; No keeps the window and
// clears the closing flag, Yes closes it once and posts the unload.
TEST_F(MainWindowTest, CloseBoxAsksToEndTheSession)
{
    boxAnswer = answer::No;
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(st().Closing);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(askedTexts(), QStringList{UIStrings::GetUIString(closetext::EndSession)});

    boxAnswer = answer::Yes;
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(posted, std::vector<int>({msg::UnloadLogon}));
    EXPECT_EQ(asked.size(), 2u);
}

// A close request while a procedure waits in the message loop asks to stop
// the work; Yes leaves the window open and makes the work give up.
TEST_F(MainWindowTest, CloseWhileWorkRunsStopsTheWork)
{
    QELBug bug;
    bug.Register(QStringLiteral("Search"));
    Proc search(bug, QStringLiteral("Search.Run"));
    st().DoEventsDepth = 1;
    boxAnswer = answer::Yes;
    EXPECT_FALSE(main->close());
    st().DoEventsDepth = 0;
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(st().ShuttingDown);
    EXPECT_FALSE(st().Closing);
    EXPECT_EQ(askedTexts(), QStringList{UIStrings::GetUIString(closetext::StopWork)});
    EXPECT_TRUE(posted.empty());
    st().ShuttingDown = false;
}

// The window keeps its place, maximised state with the normal bounds, and
// the font of the list and document windows for the next start.
TEST_F(MainWindowTest, StateIsKeptForTheNextStart)
{
    main->setGeometry(QRect(50, 60, 700, 500));
    QCoreApplication::processEvents();
    const QRect normal = main->geometry();
    main->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_EQ(main->normalBounds(), normal);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(settings->Value(QStringLiteral("Maximized")), QStringLiteral("1"));
    EXPECT_EQ(settings->Value(QStringLiteral("Width")), QString::number(normal.width()));
    main.reset();

    QELCommands::instance().Clear();
    main = makeWindow();
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main->normalBounds(), normal);
    EXPECT_DOUBLE_EQ(main->uiFont().pointSizeF(), windowstate::WideFontSize);
}

// A first start opens maximised; a place saved on a larger screen opens on
// a 1280x800 one with the whole frame, the title bar first, on the screen.
TEST_F(MainWindowTest, ARestoredPlaceKeepsTheTitleBarOnTheScreen)
{
    main.reset();
    QELCommands::instance().Clear();
    const QRect small(0, 0, 1280, 800);
    const auto open = [&] {
        QELMDIMain::Host host;
        host.settings = settings.get();
        host.screenArea = [small](const QRect&) { return small; };
        return std::make_unique<QELMDIMain>(QStringLiteral("admin"), QStringLiteral("Main database"), MenuConditions{},
                                            host);
    };
    EXPECT_TRUE(open()->windowState() & Qt::WindowMaximized);   // nothing saved yet

    const struct {
        const char* what;
        QRect saved;
    } cases[] = {
        {"the whole of a 1600x1000 screen", QRect(0, 0, 1600, 1000)},
        {"the corner of the screen", QRect(0, 0, 900, 600)},
        {"right of a 1280 wide screen", QRect(1400, 100, 900, 600)},
        {"above the screen", QRect(100, -200, 900, 600)},
    };
    for (const auto& c : cases) {
        settings->setValue(QStringLiteral("Left"), Variant(c.saved.left()));
        settings->setValue(QStringLiteral("Top"), Variant(c.saved.top()));
        settings->setValue(QStringLiteral("Width"), Variant(c.saved.width()));
        settings->setValue(QStringLiteral("Height"), Variant(c.saved.height()));
        settings->setValue(QStringLiteral("Maximized"), Variant(QStringLiteral("0")));
        QELCommands::instance().Clear();
        auto w = open();
        EXPECT_FALSE(w->windowState() & Qt::WindowMaximized) << c.what;
        const QRect frame = w->geometry().marginsAdded(screenplace::frameMargins(w.get()));
        EXPECT_TRUE(small.contains(frame)) << c.what << ": " << frame.x() << "," << frame.y() << " " << frame.width()
                                           << "x" << frame.height();
        EXPECT_GE(w->geometry().top() - small.top(), screenplace::frameMargins(w.get()).top()) << c.what;
    }
}

// The font command starts from the font in use, gives the chosen one to
// every open window within the sizes the program allows, and keeps it.
TEST_F(MainWindowTest, FontCommandAppliesToOpenWindowsAndIsKept)
{
    const QFont programFont = QApplication::font();
    QMdiSubWindow* a = open(QStringLiteral("Articles"));
    const QFont before = main->uiFont();
    ASSERT_TRUE(run("cmdToolsFont"));   // cancelled
    EXPECT_EQ(fontAskedFrom, before);
    EXPECT_EQ(main->uiFont(), before);

    QFont big(QStringLiteral("Serif"));
    big.setPointSizeF(40);
    big.setItalic(true);
    chosenFont = big;
    ASSERT_TRUE(run("cmdToolsFont"));
    EXPECT_DOUBLE_EQ(main->uiFont().pointSizeF(), windowstate::MaxFontSize);
    EXPECT_TRUE(a->font().italic());
    EXPECT_DOUBLE_EQ(a->widget()->font().pointSizeF(), windowstate::MaxFontSize);
    ASSERT_TRUE(main->close());
    EXPECT_EQ(settings->Value(QStringLiteral("FontSize")), QStringLiteral("24"));
    EXPECT_EQ(settings->Value(QStringLiteral("FontItalic")), QStringLiteral("1"));
    QApplication::setFont(programFont);
}

// The font setting reaches every window of the program, not only the data
// windows: the menu bar, a dialog opened after it, a label of a window,
// and it is given again at the next start.
TEST_F(MainWindowTest, TheFontSettingReachesEveryWindowAndTheNextStart)
{
    const QFont programFont = QApplication::font();
    QFont twelve = programFont;
    twelve.setPointSizeF(12);
    chosenFont = twelve;
    ASSERT_TRUE(run("cmdToolsFont"));
    QCoreApplication::processEvents();   // the windows shown take the change as it is posted
    EXPECT_DOUBLE_EQ(main->menuBar()->font().pointSizeF(), 12);
    QDialog dialog;
    QLabel label(QStringLiteral("Partner balance"), &dialog);
    EXPECT_DOUBLE_EQ(dialog.font().pointSizeF(), 12);
    EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 12);
    ASSERT_TRUE(main->close());
    main.reset();
    QApplication::setFont(programFont);

    // The next start gives the stored setting to the program again.
    QELCommands::instance().Clear();
    main = makeWindow();
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 12);
    QApplication::setFont(programFont);
}

// Cut, paste and undo reach the text box with the focus.
TEST_F(MainWindowTest, EditCommandsWorkOnTheFocusedBox)
{
    auto* edit = new QLineEdit(QStringLiteral("Invoice 1001"));
    QMdiSubWindow* w = main->mdiArea()->addSubWindow(edit);
    w->show();
    QApplication::setActiveWindow(main.get());
    edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    edit->selectAll();
    EXPECT_FALSE(run("cmdEditCut"));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_FALSE(run("cmdEditPaste"));
    EXPECT_FALSE(run("cmdEditPaste"));
    EXPECT_EQ(edit->text(), QStringLiteral("Invoice 1001Invoice 1001"));
    EXPECT_FALSE(run("cmdEditUndo"));
    EXPECT_EQ(edit->text(), QStringLiteral("Invoice 1001"));
}

// The toolbar holds the registered commands of its layout in order, follows
// the registry's enabling and checking, shows "caption (key)" tips
// in the current language, and a click runs the command.
TEST_F(MainWindowTest, ToolbarFollowsItsCommands)
{
    QStringList names;
    for (QAction* a : main->toolBar()->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    // Without NoAutoEdit there is no Modify command and so no button.
    EXPECT_EQ(names, QStringList({"cmdFilePrintFast", "cmdFilePreview", "-", "cmdViewNavigator",
                                  "cmdViewFormProps", "-", "cmdFilterBySel", "cmdFilterRemove", "cmdRowFilterBySel",
                                  "-", "cmdDataTop", "cmdDataPrev", "cmdDataNext", "cmdDataBottom", "-",
                                  "cmdDataSave", "cmdDataRevert", "cmdDataNew", "cmdDataDelete"}));
    QELCommands& commands = QELCommands::instance();
    QAction* save = main->tools().button(QStringLiteral("cmdDataSave"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save (Ctrl+S)"));
    // Grey while nothing handles the command; on with its handler.
    RecordingTarget target;
    commands.Enable(QStringLiteral("cmdDataSave"), true);
    EXPECT_FALSE(save->isEnabled());
    commands.AddTarget(QStringLiteral("cmdDataSave"), target);
    EXPECT_TRUE(save->isEnabled());
    commands.Enable(QStringLiteral("cmdDataSave"), false);
    EXPECT_FALSE(save->isEnabled());
    QAction* rowFilter = main->tools().button(QStringLiteral("cmdRowFilterBySel"));
    ASSERT_TRUE(rowFilter);
    EXPECT_TRUE(rowFilter->isCheckable());
    commands.Check(QStringLiteral("cmdRowFilterBySel"), true);
    EXPECT_TRUE(rowFilter->isChecked());

    commands.Enable(QStringLiteral("cmdDataSave"), true);
    save->trigger();
    EXPECT_EQ(target.ran, QStringList{QStringLiteral("cmdDataSave")});

    UIStrings::setUILanguage(lang::Estonian);
    main->tools().recaption();
    EXPECT_EQ(save->toolTip(), UIStrings::GetUIString(264).remove(QLatin1Char('&')) + QStringLiteral(" (Ctrl+S)"));
    EXPECT_NE(save->toolTip(), QStringLiteral("Save (Ctrl+S)"));
    commands.RemoveTargets(target);
}

// Every button has its own drawing, sharp at twice the size on a scaled
// screen, and a grey disabled look; an unknown key gets the problem picture.
TEST(ToolIcons, DrawnForEveryButtonAtAnyScale)
{
    const auto content = [](const QImage& image) {
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        return painted;
    };
    for (const char* key : {"cmdFilePrintFast", "cmdFilePreview", "cmdViewNavigator", "cmdViewFormProps",
                            "cmdFilterBySel", "cmdFilterRemove", "cmdRowFilterBySel", "cmdDataTop", "cmdDataPrev",
                            "cmdDataNext", "cmdDataBottom", "cmdDataEdit", "cmdDataSave", "cmdDataRevert",
                            "cmdDataNew", "cmdDataDelete", "form_list", "form_doc", "form_docs", "form_rpt"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(toolicons::has(QString::fromLatin1(key)));
        const QIcon icon = toolicons::icon(QString::fromLatin1(key));
        const QImage normal = icon.pixmap(QSize(24, 24), 2.0).toImage();
        EXPECT_EQ(normal.size(), QSize(48, 48));
        EXPECT_GT(content(normal), 48 * 48 / 10);
        const QImage disabled = icon.pixmap(QSize(24, 24), 2.0, QIcon::Disabled).toImage();
        EXPECT_NE(normal, disabled);
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QRgb p = disabled.pixel(x, y);
                if (qAlpha(p) == 255) {
                    ASSERT_EQ(qRed(p), qBlue(p));
                }
            }
    }
    EXPECT_FALSE(toolicons::has(QStringLiteral("cmdNoSuchPicture")));
    EXPECT_EQ(toolicons::icon(QStringLiteral("cmdNoSuchPicture")).pixmap(QSize(16, 16)).toImage(),
              toolicons::icon(QStringLiteral("cmdHelpProblem")).pixmap(QSize(16, 16)).toImage());
}

// Dynamic items: numbered after the fixed items of their menu, loaded hidden
// and disabled, with their key in the caption; "--" items never show but
// their key works; separators only show and hide; freed numbers come back.
TEST_F(MainWindowTest, DynamicMenuItems)
{
    QString caption = QStringLiteral("Recalculate");
    EXPECT_EQ(sdmenu::Load(QStringLiteral("Recalc"), 0, caption, 3, 82, true), 0);   // no main window known
    EXPECT_FALSE(QELCommands::instance().Item(QStringLiteral("Recalc_5001")));
    UIGlobal::hooks().mainWindow = [this]() -> QWidget* { return main.get(); };

    QMenu* programs = main->menus().menu(QStringLiteral("ScriptGroup"));
    ASSERT_TRUE(programs);
    EXPECT_FALSE(programs->menuAction()->isVisible());
    EXPECT_EQ(sdmenu::Load(QStringLiteral("Recalc"), 0, caption, 3, 82, true), 5001);
    EXPECT_TRUE(programs->menuAction()->isVisible());
    EXPECT_EQ(caption, QStringLiteral("Recalculate") + QChar(8) + QStringLiteral("Ctrl+Shift+R"));
    const CommandPtr recalc = QELCommands::instance().Item(QStringLiteral("Recalc_5001"));
    ASSERT_TRUE(recalc);
    EXPECT_EQ(recalc->idCmd, 5001);
    EXPECT_EQ(recalc->OrigCmd, QStringLiteral("Recalc"));
    QAction* item = main->menus().dynamicItem(5001);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(item->isEnabled());
    QString second = QStringLiteral("Export");
    EXPECT_EQ(sdmenu::Load(QStringLiteral("Export"), 0, second, 0, 0, true), 5002);
    EXPECT_EQ(second, QStringLiteral("Export"));

    QString enter = QStringLiteral("Enter one document");
    QString separator = QStringLiteral("ignored");
    QString hidden = QStringLiteral("--Renumber");
    EXPECT_EQ(sdmenu::Load(QStringLiteral("EnterOneDoc"), 0, enter, 0, 0, false), 403);
    EXPECT_EQ(sdmenu::Load(QStringLiteral("-"), 0, separator, 0, 0, false), 404);
    EXPECT_EQ(separator, QStringLiteral("-"));
    EXPECT_EQ(sdmenu::Load(QStringLiteral("Renumber"), 0, hidden, 0, 116, false), 405);
    const QList<QAction*> docItems = main->menus().menu(QStringLiteral("DocGroup"))->actions();
    ASSERT_GE(docItems.size(), 3);
    EXPECT_EQ(docItems.mid(docItems.size() - 3),
              QList<QAction*>({main->menus().dynamicItem(403), main->menus().dynamicItem(404),
                               main->menus().dynamicItem(405)}));

    for (int16_t i : {403, 404, 405}) {
        EXPECT_TRUE(sdmenu::Show(i, true));
        EXPECT_TRUE(sdmenu::Enable(i, true));
    }
    EXPECT_TRUE(main->menus().dynamicItem(403)->isVisible());
    EXPECT_TRUE(main->menus().dynamicItem(403)->isEnabled());
    EXPECT_TRUE(main->menus().dynamicItem(404)->isVisible());
    EXPECT_FALSE(main->menus().dynamicItem(404)->isEnabled());
    EXPECT_FALSE(main->menus().dynamicItem(405)->isVisible());
    RecordingTarget target;
    QELCommands::instance().AddTarget(QStringLiteral("Renumber_405"), target);
    int16_t key = 116;
    EXPECT_TRUE(QELCommands::instance().HotkeyExecute(key, 0));
    EXPECT_EQ(target.ran, QStringList{QStringLiteral("Renumber_405")});
    main->menus().dynamicItem(403)->trigger();

    for (int16_t i : {405, 404, 403})
        EXPECT_TRUE(sdmenu::Unload(i));
    EXPECT_FALSE(QELCommands::instance().Item(QStringLiteral("Renumber_405")));
    EXPECT_FALSE(sdmenu::Unload(403));
    QString again = QStringLiteral("Again");
    EXPECT_EQ(sdmenu::Load(QStringLiteral("Again"), 0, again, 0, 0, false), 403);
    QELCommands::instance().RemoveTargets(target);
}

// The stored scripts' Programs-menu items and a window's functions menu
// reach the main window's menus once it exists; before (a batch run) they
// are commands of the registry only.
TEST_F(MainWindowTest, ProgramsAndFunctionsMenusShowInTheMainWindow)
{
    installFunctionMenus();
    QString early = QStringLiteral("Early");
    const int16_t registryOnly = scripting::programsmenu::load(QStringLiteral("Early"), early, 0, 0);
    EXPECT_EQ(registryOnly, 5001);
    EXPECT_TRUE(QELCommands::instance().Item(QStringLiteral("Early_5001")));
    EXPECT_FALSE(main->menus().dynamicItem(5001));
    QELCommands::instance().Remove(QStringLiteral("Early_5001"));

    UIGlobal::hooks().mainWindow = [this]() -> QWidget* { return main.get(); };
    QString caption = QStringLiteral("Month end");
    const int16_t item = scripting::programsmenu::load(QStringLiteral("MonthEnd"), caption, 2, 77);
    EXPECT_EQ(item, 5001);
    QAction* action = main->menus().dynamicItem(item);
    ASSERT_TRUE(action);
    EXPECT_TRUE(main->menus().menu(QStringLiteral("ScriptGroup"))->actions().contains(action));
    scripting::programsmenu::show(item, true);
    scripting::programsmenu::enable(item, true);
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(scripting::programsmenu::commandOf(item), QStringLiteral("MonthEnd_5001"));

    // A window's functions: items of the Document menu that show while it is active.
    class Source : public FunctionSource {
    public:
        QString typeName(const SDObjectPtr&) override { return QStringLiteral("SDInvoice"); }
        std::vector<ServerFunction> functions(const SDObjectPtr&, const QString& type) override
        {
            if (type != QLatin1String("SDInvoice"))
                return {};
            return {ServerFunction{QStringLiteral("Recalc"), 1}, ServerFunction{QStringLiteral("Renumber"), 1}};
        }
        QString displayTypeName(const SDObjectPtr&, const QString& type) override { return type; }
    };
    {
        QELFuncMgr functions(nullptr, std::make_shared<Source>());
        functions.Create(SDObject::create(), false, 1);
        functions.AddScriptFunc(QStringLiteral("Totals"), QStringLiteral("Totals"), false, 2, 84, QString(), QString());
        functions.setEnabled(true);
        functions.setVisible(true);
        QMenu* doc = main->menus().menu(QStringLiteral("DocGroup"));
        const FunctionInfoPtr recalc = functions.item(QStringLiteral("Recalc"));
        ASSERT_TRUE(recalc);
        QAction* recalcItem = main->menus().dynamicItem(recalc->CmdID);
        ASSERT_TRUE(recalcItem);
        EXPECT_TRUE(doc->actions().contains(recalcItem));
        EXPECT_TRUE(recalcItem->isVisible());
        EXPECT_TRUE(recalcItem->isEnabled());
        functions.setVisible(false);
        EXPECT_FALSE(recalcItem->isVisible());
        // The screenshot of the Document menu with the window's functions.
        functions.setVisible(true);
        main->show();
        doc->popup(main->mapToGlobal(QPoint(40, 40)));
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
        doc->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/menus_functions.png"));
        doc->hide();
    }
    EXPECT_EQ(main->menus().dynamicItem(403), nullptr) << "the window's items go with its menu";
    EXPECT_TRUE(main->menus().dynamicItem(item)) << "the stored script's item stays";
    scripting::setDynamicMenu(nullptr);
    documentHooks() = DocumentHooks();
}

TEST_F(MainWindowTest, WaitMessagesPlayTheBusyAnimationAndTheBackgroundPictureShows)
{
    BusyAnimation* busy = main->busyAnimation();
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->parentWidget(), main->toolBar());
    EXPECT_GT(busy->geometry().left(), main->toolBar()->width() / 2);   // at the right end
    QELStatus& status = QELStatus::instance();
    status.setViewProvider([this]() -> StatusBarView* { return main->statusView(); });
    status.WaitMsg(QStringLiteral("Loading form..."));
    EXPECT_TRUE(busy->playing());
    status.WaitMsg(QString());
    EXPECT_TRUE(busy->playing());   // it ends after the delay
    EXPECT_GT(busy->stopsIn(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busy->playing(); }, 60000));
    status.setViewProvider(nullptr);

    // The user's background picture; a file that is not there leaves the
    // area plain and says nothing.
    QTemporaryDir dir;
    QImage picture(30, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("back.png"));
    ASSERT_TRUE(picture.save(path));
    EXPECT_TRUE(main->mdiArea()->background().texture().isNull());
    settings->setValue(QStringLiteral("BackgroundImage"), Variant(path));
    main = makeWindow();
    EXPECT_FALSE(main->mdiArea()->background().texture().isNull());
    settings->setValue(QStringLiteral("BackgroundImage"), Variant(QStringLiteral("/no/such/picture.png")));
    main = makeWindow();
    EXPECT_TRUE(main->mdiArea()->background().texture().isNull());
    EXPECT_TRUE(asked.empty());
}

// The main window and its boxes in every look, the main window made in the
// case's language.
class MainWindowLook : public qeltest::look::LookOf<MainWindowTest> {
protected:
    void SetUp() override
    {
        LookOf::SetUp();
        main = makeWindow();
        main->resize(1024, 700);
        main->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        LookOf::TearDown();
    }
};

TEST_P(MainWindowLook, TheMainWindowAndItsBoxes)
{
    const QString invoices = UIStrings::GetUIString(747), invoice = UIStrings::GetUIString(736);
    open(invoices);
    open(invoice + QStringLiteral(" 1001"));
    run("cmdWindowCascade");
    // Without a session the buttons show, though they cannot be stored.
    main->AddToLinkBar(1110, invoices, QStringLiteral("form_doc"), QStringLiteral("17"));
    main->AddToLinkBar(24, QString(), QStringLiteral("form_rpt"), QString());
    QELCommands::instance().Enable(QStringLiteral("cmdDataSave"), true);
    QELCommands::instance().Enable(QStringLiteral("cmdDataNext"), true);
    main->AVIPlay();   // the busy animation shows at the right end of the toolbar
    QCoreApplication::processEvents();
    look(main.get(), "main_window");

    const std::unique_ptr<InfoBox> about = InfoBox::about({QStringLiteral("admin"), QStringLiteral("Main database"), true});
    look(about.get(), "about_box");
    SupportContacts contacts = SupportContacts::maker();
    contacts.makerSupport = true;
    const std::unique_ptr<InfoBox> support =
        InfoBox::support({QStringLiteral("admin"), QStringLiteral("Main database"), false}, QStringLiteral("6.6.12"),
                         contacts);
    look(support.get(), "support_box");
    SaveFormDialog saveAs(invoices, invoices + QLatin1Char('2'), true);
    look(&saveAs, "save_form_as");
    PasswordBox password;
    look(&password, "password_box");
}

QEL_LOOK_TEST_SUITE(MainWindowLook);

}  // namespace
