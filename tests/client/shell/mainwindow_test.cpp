#include "client/shell/mainwindow.h"

#include "shared/bug_fixture.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>

#include <algorithm>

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
        main = std::make_unique<QELMDIMain>(QStringLiteral("admin"), QStringLiteral("Main database"),
                                            MenuConditions{false, true, false, false, true});
        main->resize(900, 600);
        main->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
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

    int languageBefore = 0;
    std::unique_ptr<QELMDIMain> main;
};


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

    main->mdiArea()->setActiveSubWindow(a);
    ASSERT_TRUE(run("cmdWindowNext"));
    EXPECT_NE(main->mdiArea()->activeSubWindow(), a);
    QPointer<QMdiSubWindow> active = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(run("cmdWindowClose"));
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

// Exit closes the window, which then asks the logon window to log off; the
// window's bindings go with it.
TEST_F(MainWindowTest, ExitEndsTheProgramTheDeferredWay)
{
    main->menus().item(QStringLiteral("cmdFileExit"))->trigger();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(posted, std::vector<int>({msg::UnloadLogon}));
    main.reset();
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdFileExit")));
    EXPECT_EQ(QELCommands::instance().Item(QStringLiteral("cmdFileExit"))->objects().size(), 0u);
}

TEST_F(MainWindowTest, Screenshot)
{
    open(QStringLiteral("Articles"));
    open(QStringLiteral("Partners"));
    open(QStringLiteral("Invoice 1001"));
    run("cmdWindowCascade");
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(QEL_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QEL_SCREENSHOT_DIR "/main_window.png")));
}

}  // namespace
