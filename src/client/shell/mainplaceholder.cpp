/*
 * Puts up a small main window and routes its Exit through the command registry. The menu item and
 * the key handler both ask the registry, which comes back to Execute; that closes the window, and
 * closeEvent then posts the message that starts the logoff. The constructor registers the menu
 * item and the window with the registry, and the destructor takes both out again.
 */
#include "client/shell/mainplaceholder.h"

#include "client/shell/shelltexts.h"
#include "shared/keys.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

namespace qel {

namespace {

constexpr int16_t kTextExit = 217;    // "E&xit"
constexpr int16_t kTextFile = 200;    // "&File"

}  // namespace

MainPlaceholder::MainPlaceholder(const QString& user, const QString& database, QWidget* parent) : QMainWindow(parent)
{
    m_bug.Register(QStringLiteral("QELMDIMain"));
    setObjectName(QStringLiteral("QELMDIMain"));
    setWindowTitle(QStringLiteral("QEL 6.6 - ") + user);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* who = new QLabel(ShellText(ShellTextId::LoggedOnAs, {user, database}), central);
    who->setObjectName(QStringLiteral("who"));
    who->setWordWrap(true);
    who->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* later = new QLabel(ShellText(ShellTextId::MainWindowLater), central);
    later->setWordWrap(true);
    layout->addWidget(who);
    layout->addWidget(later);
    layout->addStretch(1);
    setCentralWidget(central);
    m_status = std::make_unique<QStatusBarView>(statusBar());

    // File > Exit through the registry: the menu item shows the command's
    // state and key, the registry runs it on this window.
    QELCommands& commands = QELCommands::instance();
    // Fetched before AddTarget below, so QueryID already answers the final number when the
    // registry gets to know this window.
    m_targetId = commands.tID();
    const int16_t ctrl = keys::shift::Ctrl;
    const int16_t keyQ = keys::fromQtKey(Qt::Key_Q);
    const CommandPtr exit = commands.Add(0, exitCommand(), kTextExit, kTextExit, keyQ, ctrl);
    QMenu* file = menuBar()->addMenu(UIStrings::GetUIString(kTextFile));
    QAction* exitAction = file->addAction(exit ? exit->Caption() : QString());
    // Built from the same key and shift values that were given to Add, so the menu's shortcut and
    // the registry's hot key cannot drift apart.
    exitAction->setShortcut(QKeySequence(int(keys::modifiersOf(ctrl)) | keys::qtKeyOf(keyQ)));
    m_exitItem = std::make_unique<CommandAction>(exitAction, CommandAction::Kind::MenuItem);
    commands.AddCObject(exitCommand(), *m_exitItem);
    commands.AddTarget(exitCommand(), *this);
    commands.Enable(exitCommand(), true);
    exitAction->setEnabled(true);
    connect(exitAction, &QAction::triggered, this, [this] {
        Proc p(m_bug, QStringLiteral("QELMDIMain.mnuExit_Click"), Proc::LocalTop);
        p.run([&] { QELCommands::instance().UserExecute(exitCommand()); });
    });
    resize(640, 360);
}

MainPlaceholder::~MainPlaceholder()
{
    // Deregistering comes first, while m_exitItem and the window are still whole; the members are
    // destroyed after this body.
    QELCommands& commands = QELCommands::instance();
    commands.RemoveTargets(*this);
    if (m_exitItem)
        commands.RemoveCObject(exitCommand(), *m_exitItem);
}

bool MainPlaceholder::Execute(const QString& command, Args&)
{
    // False tells the caller that the command is not one this window carries out.
    if (command.compare(exitCommand(), Qt::CaseInsensitive) != 0)
        return false;
    close();
    return true;
}

void MainPlaceholder::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        int16_t key = keys::fromQtKey(event->key());
        // A key of 0 counts as used up even when HotkeyExecute answers false; other keys that it
        // does not take go on to QMainWindow.
        if (QELCommands::instance().HotkeyExecute(key, keys::shiftOf(event->modifiers())) || key == 0)
            event->accept();
        else
            QMainWindow::keyPressEvent(event);
    });
}

void MainPlaceholder::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A window can receive more than one close event; the flag keeps the logoff message to a
    // single post.
    if (m_closed)
        return;
    m_closed = true;
    // The window's unload has finished: the logon window logs off next.
    UIGlobal::PostMessage(msg::UnloadLogon);
}

}  // namespace qel
