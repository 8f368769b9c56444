// The hidden logon window as the message hub, and the logon window's look.
#include "client/shell/logon/logon.h"
#include "client/shell/mainwin/mainwindow.h"

#include "shared/bug_fixture.h"
#include "shared/commands.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QPushButton>

using namespace qel;

namespace {

// A command target that writes each command it executes to a log owned by the test. It holds the
// log by reference, so the log must be declared before the recorder and outlive it. The destructor
// takes the recorder out of the registry, which is global and would otherwise keep a target that
// no longer exists.
class Recorder : public IQELCommands {
public:
    Recorder(QStringList& log) : m_id(QELCommands::instance().tID()), m_log(log) {}
    ~Recorder() override { QELCommands::instance().RemoveTargets(*this); }
    bool Execute(const QString& command, Args&) override
    {
        m_log << command;
        // Runs after the command is logged, so whatever the callback causes is logged behind the
        // command itself.
        if (onExecute)
            onExecute(command);
        return true;
    }
    int32_t QueryID() override { return m_id; }
    std::function<void(const QString&)> onExecute;

private:
    int32_t m_id;
    QStringList& m_log;
};

// Gives each test its own settings name and one list, seen, in which commands, host callbacks and
// hooks leave their marks in the order they ran.
class HubTest : public qeltest::BugFixture {
protected:
    HubTest() : settings(QStringLiteral("QEL hub ") + QUuid::createUuid().toString(QUuid::Id128)) {}

    // Delivers posted events without starting an event loop. The rounds are repeated so that
    // messages posted by a handler are delivered too before the test looks at the result.
    void flush()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
    }

    QELSettings settings;
    QStringList seen;
};

TEST_F(HubTest, PrivateMessagesRunLaterInTheOrderPosted)
{
    QELLogon::Host host;
    // The copy flag tells the two open messages apart: OpenObject arrives with false and is logged
    // as 1048, OpenObjectAgain with true as 1049. The suffix shows that an object was handed over.
    host.showObject = [&](const ObjectPtr& what, bool copy) {
        seen << (copy ? QStringLiteral("1049") : QStringLiteral("1048")) + (what ? QStringLiteral("+obj") : QString());
    };
    host.afterLoad = [&] { seen << QStringLiteral("1051"); };
    QELLogon logon(host, &settings);
    QObject::connect(&logon, &QELLogon::unloaded, [&] { seen << QStringLiteral("1046"); });
    QWidget main;
    // ShutDown is passed on to the shutDown hook when there is a main window, so this test
    // supplies one; the next test sets none and expects silence.
    UIGlobal::hooks().mainWindow = [&]() -> QWidget* { return &main; };
    UIGlobal::hooks().shutDown = [&] { seen << QStringLiteral("1047"); };
    Recorder target(seen);
    QELCommands::instance().AddTarget(QStringLiteral("cmdHubA"), target);

    // Set once for both open messages: the second still logs "+obj", so the first one does not use
    // the object up.
    logon.setShowWhat(std::make_shared<QELCommands>());
    UIGlobal::PostMessage(msg::OpenObject);
    UIGlobal::PostMessage(msg::AfterLoad);
    // The command is posted between private messages and must keep that place, which shows that
    // commands and messages share one order.
    EXPECT_TRUE(QELCommands::instance().Post(QStringLiteral("cmdHubA")));
    UIGlobal::PostMessage(msg::OpenObjectAgain);
    UIGlobal::PostMessage(msg::ShutDown);
    UIGlobal::PostMessage(msg::UnloadLogon);
    EXPECT_TRUE(seen.isEmpty());   // nothing runs inside the one that posts
    flush();
    EXPECT_EQ(seen, QStringList({QStringLiteral("1048+obj"), QStringLiteral("1051"), QStringLiteral("cmdHubA"),
                                 QStringLiteral("1049+obj"), QStringLiteral("1047"), QStringLiteral("1046")}));
    EXPECT_TRUE(logon.isUnloaded());
    EXPECT_TRUE(shown.empty());
}

TEST_F(HubTest, ShutDownWithoutMainWindowDoesNothing)
{
    QELLogon logon(QELLogon::Host(), &settings);
    int shutDown = 0;
    UIGlobal::hooks().shutDown = [&] { ++shutDown; };
    UIGlobal::PostMessage(msg::ShutDown);
    flush();
    EXPECT_EQ(shutDown, 0);
}

TEST_F(HubTest, QueuedCommandsRunInBatchesBetweenOtherMessages)
{
    QELLogon logon(QELLogon::Host(), &settings);
    Recorder target(seen);
    QELCommands& r = QELCommands::instance();
    for (const char* c : {"cmdHub1", "cmdHub2", "cmdHub3", "cmdHubLater"})
        r.AddTarget(QLatin1String(c), target);

    // Three posted in one handler run in their order; the queue is empty after.
    r.Post(QStringLiteral("cmdHub1"));
    r.Post(QStringLiteral("cmdHub2"));
    r.Post(QStringLiteral("cmdHub3"));
    // The posts have only filled the queue so far; the target is first called during flush.
    EXPECT_EQ(r.queued(), 3);
    flush();
    EXPECT_EQ(seen, QStringList({QStringLiteral("cmdHub1"), QStringLiteral("cmdHub2"), QStringLiteral("cmdHub3")}));
    EXPECT_EQ(r.queued(), 0);

    // A command posted while a batch runs waits until what was pending
    // (here a repaint) has been handled.
    seen.clear();
    target.onExecute = [&](const QString& c) {
        if (c == QLatin1String("cmdHub1"))
            r.Post(QStringLiteral("cmdHubLater"));
    };
    r.Post(QStringLiteral("cmdHub1"));
    // Queued behind the batch that holds cmdHub1 but ahead of cmdHubLater, which is posted once
    // that batch is running. The expected order is therefore cmdHub1, paint, cmdHubLater; running
    // cmdHubLater in the same batch would put it before paint.
    QMetaObject::invokeMethod(&logon, [&] { seen << QStringLiteral("paint"); }, Qt::QueuedConnection);
    flush();
    EXPECT_EQ(seen, QStringList({QStringLiteral("cmdHub1"), QStringLiteral("paint"), QStringLiteral("cmdHubLater")}));
    EXPECT_EQ(r.queued(), 0);
    // The busy mark must be off again once the last batch is done.
    EXPECT_FALSE(r.BusyByUser);
}

TEST_F(HubTest, TheRegistryExecutesAtOnceWhenTheHubIsGone)
{
    QStringList log;
    Recorder target(log);
    QELCommands::instance().AddTarget(QStringLiteral("cmdHubAfter"), target);
    {
        // The inner scope sets the lifetime of the hub. While the logon window lives, Post leaves
        // the log empty until flush; after the scope ends, the same call has executed the command
        // by the time it returns.
        QELLogon logon(QELLogon::Host(), &settings);
        QELCommands::instance().Post(QStringLiteral("cmdHubAfter"));
        EXPECT_TRUE(log.isEmpty());
        flush();
    }
    log.clear();
    QELCommands::instance().Post(QStringLiteral("cmdHubAfter"));
    EXPECT_EQ(log, QStringList({QStringLiteral("cmdHubAfter")}));
}

// The main window the logon hands over to: its Exit runs through the
// registry, and its close ends the program the deferred way.
TEST_F(HubTest, MainWindowEndsTheProgramThroughTheHub)
{
    // The hub has to exist here, since without it Post would run the exit command at once and the
    // checks before flush would fail.
    QELLogon logon(QELLogon::Host(), &settings);
    bool ended = false;
    QObject::connect(&logon, &QELLogon::unloaded, [&] { ended = true; });
    auto* main = new QELMDIMain(QStringLiteral("Admin"), QStringLiteral("Demo.sqlite"), MenuConditions());
    // The window deletes itself on closing, so the test never deletes it and watches it through a
    // QPointer, which turns null on destruction.
    main->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QELMDIMain> alive(main);
    main->show();
    QCoreApplication::processEvents();
    const CommandPtr exit = QELCommands::instance().Item(QStringLiteral("cmdFileExit"));
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->Enabled);
    // The menu item has to agree with the enabled state of the command in the registry.
    EXPECT_TRUE(main->menus().item(QStringLiteral("cmdFileExit"))->isEnabled());

    // Posted, it runs from the message loop, closes the window, and the hub
    // then unloads the logon window.
    QELCommands::instance().Post(QStringLiteral("cmdFileExit"));
    EXPECT_TRUE(alive);
    EXPECT_FALSE(ended);
    flush();
    // Deferred deletions have their own delivery rules in Qt, so that event type is asked for by
    // name to be sure the closed window is gone before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
    EXPECT_TRUE(ended);
    // The window took its bindings with it.
    EXPECT_FALSE(QELCommands::instance().Execute(QStringLiteral("cmdFileExit")));
}

// Every label and button shows its whole text, in every language and with a
// large font; the window is saved under build/screenshots for a look.
class LogonLook : public qeltest::look::LookOf<HubTest> {};

TEST_P(LogonLook, TheLogonWindowShowsEverythingWhole)
{
    settings.setUser(QStringLiteral("Default"));
    // Stored before the logon window is made and loaded, because the window is expected to take
    // its language from the Default section.
    settings.setValue(QStringLiteral("Language"), GetParam().language);
    QELLogon logon(QELLogon::Host(), &settings);
    CommandLine line;
    // The quotes keep the path together as one argument, and the name after -u has to end up in
    // the user box.
    line.parse(QStringLiteral("\"/home/user/.local/share/QEL60DB/Demo.sqlite\" -u Admin"));
    logon.load(line, StartContext());
    logon.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(UIStrings::UILanguage(), GetParam().language);
    look(&logon, QStringLiteral("logon"));
    EXPECT_FALSE(logon.windowTitle().isEmpty());
    for (QLabel* label : logon.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().isEmpty());
    for (QPushButton* b : logon.findChildren<QPushButton*>())
        EXPECT_FALSE(b->text().isEmpty());
    // The file's name shows, the whole path is the tool tip and the source.
    EXPECT_EQ(logon.dataSourceBox()->currentText(), QStringLiteral("Demo.sqlite"));
    EXPECT_EQ(logon.dataSourceBox()->toolTip(), QStringLiteral("/home/user/.local/share/QEL60DB/Demo.sqlite"));
    EXPECT_EQ(logon.dataSourceBox()->source(), QStringLiteral("/home/user/.local/share/QEL60DB/Demo.sqlite"));
    EXPECT_EQ(logon.userBox()->text(), QStringLiteral("Admin"));
    // The box may cut a long name but must have room for at least half of it: a name 120 pixels
    // wide needs a box of 60 or more.
    EXPECT_GE(logon.dataSourceBox()->width(),
              logon.dataSourceBox()->fontMetrics().horizontalAdvance(logon.dataSourceBox()->currentText()) / 2);
}

QEL_LOOK_TEST_SUITE(LogonLook);

}  // namespace
