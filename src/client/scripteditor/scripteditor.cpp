/*
 * Puts an editor window for script modules in front of the script engine's earlier host, so that
 * the engine's callbacks reach this window first and many are then passed on. The module texts
 * come from that earlier host and are edited in sheets, which are counted from 1, with 0 meaning
 * none. A run compiles the current sheet, sets the breakpoints again and calls the procedure; when
 * the engine stops, pause() blocks in a nested event loop until debugAction() picks the next step.
 * The user's close merely hides the window, while unload() saves the settings and ends it, waiting
 * as long as a script runs. At the end, a small view object lets the script manager drive the
 * window without owning it.
 */
#include "client/scripteditor/scripteditor.h"

#include "client/document/dochooks.h"
#include "client/scripting/scriptman.h"
#include "shared/appicons.h"
#include "shared/languagenotice.h"
#include "shared/screenplace.h"
#include "shared/uidesktop.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QEventLoop>
#include <QtCore/QRegularExpression>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace qel::scripteditor {

namespace {

// Texts of the window (client-extra-texts.tsv).
enum class EditorText {
    // The numbers are the text ids that tx() hands on as they are, so a new entry needs the id of
    // its text, and reordering the entries changes nothing as long as each keeps its number.
    Caption = 1742,
    Run = 1743,
    Pause = 1744,
    StepInto = 1745,
    StepOver = 1746,
    StepOut = 1747,
    Abort = 1748,
    ToggleBreakpoint = 1749,
    Find = 1750,
    GoToLine = 1751,
    CallStack = 1752,
    Variables = 1753,
    Output = 1754,
    Name = 1755,
    Value = 1756,
    Procedure = 1757,
    Line = 1758,
    PausedAt = 1759,      // %1 module, %2 procedure, %3 line
    RunEnded = 1760,      // %1 procedure
    ModuleLevel = 1761,
    Debug = 1762,
    Edit = 1763,
    RunAborted = 1764,    // %1 procedure
    Help = 348,           // "&Help" of the menus
};

// Looks the text up at each call, so a caller that keeps the result keeps the old language; texts
// that stay on screen go through showText() for that reason. The args fill %1, %2 and so on in
// order.
QString tx(EditorText id, const QStringList& args = QStringList())
{
    return UIStrings::GetUIString(int(id), args);
}

// Settings keys.
const char* const kTop = "SAXEditorTop";
// Positions and sizes are stored in twips, counted from the corner of the primary screen's
// available area, and are turned into pixels when the window is placed.
const char* const kLeft = "SAXEditorLeft";
const char* const kWidth = "SAXEditorWidth";
const char* const kHeight = "SAXEditorHeight";
const char* const kDebugHeight = "SAXEditorDebugHeight";
const char* const kMaximized = "SAXEditorMaximized";
const char* const kFontName = "SAXEditorFontName";
const char* const kFontSize = "SAXEditorFontSize";

constexpr int32_t kStyleOK = 0;
// Loop turns between the engine's calls of doEvents while the editor runs a
// procedure, so that Pause and Abort can be pressed.
constexpr int kPollTurns = 2000;
// A module text counts up to the first such character; openModule() and restoreCurrent() cut it
// and what follows before the text reaches a sheet.
const QChar kEndOfText(26);

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where qRound would give 3 and 4.
int roundEven(double v)
{
    return int(std::nearbyint(v));   // the default rounding mode rounds halves to even
}

// Builds the text of the variables pane. Strings get quotes, so that the text "5" can be told from
// the number 5, and kinds without a plain value get a fixed word.
QString valueText(const Variant& v)
{
    switch (v.kind()) {
    case Variant::Kind::Empty: return QStringLiteral("Empty");
    case Variant::Kind::Null: return QStringLiteral("Null");
    case Variant::Kind::String: return QLatin1Char('"') + v.toText() + QLatin1Char('"');
    // isNothing() is tested first because an empty reference has no object to ask for its type
    // name.
    case Variant::Kind::Object: return v.isNothing() ? QStringLiteral("Nothing") : v.toObject()->typeName();
    case Variant::Kind::Array:
    case Variant::Kind::ByteArray: return QStringLiteral("(array)");
    default: break;
    }
    // A failing conversion is caught for this one value, so that the other variables still get
    // their rows in the pane.
    try {
        return v.toText();
    } catch (const Error&) {
        return QStringLiteral("?");   // a value without a text form shows "?"
    }
}

}  // namespace

// Takes 80 percent of the screen each way and leaves a third of the spare room to the left and
// above. A screen of 1000 by 500 gives width 800, height 400, left 67 (200 / 3) and top 33 (100 /
// 3).
EditorPlacement defaultPlacement(int screenWidth, int screenHeight)
{
    EditorPlacement p;
    p.width = roundEven(screenWidth * 0.8);
    p.height = roundEven(screenHeight * 0.8);
    p.left = roundEven((screenWidth - screenWidth * 0.8) / 3);
    p.top = roundEven((screenHeight - screenHeight * 0.8) / 3);
    return p;
}

// Sizes are settled before positions, because the last two checks need the final size. On a screen
// 1000 wide the default width is 800, so a stored width of 50 grows to 200; a stored left of 900
// with width 300 would end at 1200 and moves back to 700. As the width is at most the screen's,
// that move can't make left negative.
EditorPlacement fitPlacement(EditorPlacement p, int screenWidth, int screenHeight)
{
    const EditorPlacement d = defaultPlacement(screenWidth, screenHeight);
    if (p.width > screenWidth)
        p.width = screenWidth;
    if (p.width < d.width / 4.0)
        p.width = roundEven(d.width / 4.0);
    if (p.height > screenHeight)
        p.height = screenHeight;
    if (p.height < d.height / 4.0)
        p.height = roundEven(d.height / 4.0);
    if (p.top < 0)
        p.top = 0;
    if (p.left < 0)
        p.left = 0;
    if (p.left + p.width > screenWidth)
        p.left = screenWidth - p.width;
    if (p.top + p.height > screenHeight)
        p.top = screenHeight - p.height;
    return p;
}

// ---------------------------------------------------------------- construction

SbeMacroForm::SbeMacroForm(std::shared_ptr<basic::Engine> engine, QELSettings* settings, QWidget* parent)
    : QMainWindow(parent), m_engine(std::move(engine)), m_settings(settings ? *settings : QELSettings::instance())
{
    // The name registered here is the prefix used in the Proc labels of the methods below.
    m_bug.Register(QStringLiteral("SbeMacroForm"));
    setObjectName(QStringLiteral("SbeMacroForm"));
    setWindowIcon(appicons::window(appicons::Window::ScriptEditor));
    // The earlier host must be read before setHost() replaces it: module texts, captions and
    // forwarded events come from it, and the destructor puts it back. It may be null, so the
    // forwarding methods test it.
    m_previousHost = m_engine->host();
    m_engine->setHost(this);
    // Unhandled errors of every run are reported to this window.
    m_engine->setErrorAlerts(true);

    m_targetId = QELCommands::instance().tID();
    // The window answers the show command from now on through Execute(), and unload() and the
    // destructor take the registration back.
    QELCommands::instance().AddTarget(showCommand(), *this);
    QELCommands::instance().Enable(showCommand(), true);

    // The widgets have to exist before loadSettings(), which sets the font of the output pane and
    // the height of the variables dock.
    buildWindow();
    // The window's texts follow the user's language (the window lives as long as the session).
    LanguageNotice::follow(this, [this] {
        Proc p(m_bug, QStringLiteral("SbeMacroForm.LanguageChanged"), Proc::LocalTop);
        p.run([&] {
            for (const auto& show : m_texts)
                show();
        });
    });
    Proc p(m_bug, QStringLiteral("SbeMacroForm.Form_Load"));
    p.setErrorAction(action::GoOn);
    p.run([&] { p.step([&] { loadSettings(); }); });

    // Fires once per start; unload() starts it when the engine is busy, and each failed retry
    // starts it again until the unload goes through.
    m_unloadTimer.setSingleShot(true);
    connect(&m_unloadTimer, &QTimer::timeout, this, [this] {
        Proc p(m_bug, QStringLiteral("SbeMacroForm.Timer1_Timer"), Proc::LocalTop);
        p.run([&] { unload(); });
    });
}

SbeMacroForm::~SbeMacroForm()
{
    // A pause() still waiting in its nested loop is told to return; m_action then holds whatever
    // was set last, Continue if the user chose nothing.
    if (m_pauseLoop)
        m_pauseLoop->quit();
    // After a normal unload() this is a repeat. An exception must not leave a destructor, as that
    // would end the program, so it is reported here.
    try {
        QELCommands::instance().RemoveTargets(*this);
    } catch (...) {
        qel::reportIgnoredError();
    }
    // The engine goes back to the host this window stood in for.
    if (m_engine->host() == this)
        m_engine->setHost(m_previousHost);
}

bool SbeMacroForm::EngineIdle()
{
    return scripting::ScriptMan::engineIdle();
}

void SbeMacroForm::setEngineIdle(bool idle)
{
    scripting::ScriptMan::setEngineIdle(idle);
}

// Sets a text now and keeps the function, so that a change of language can run it again for every
// text. The functions hold plain pointers to widgets, so those widgets must live as long as the
// window.
void SbeMacroForm::showText(std::function<void()> show)
{
    show();
    m_texts.push_back(std::move(show));
}

void SbeMacroForm::buildWindow()
{
    showText([this] { setWindowTitle(tx(EditorText::Caption)); });
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("sheets"));
    m_tabs->setDocumentMode(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("find"));
    showText([this] { m_find->setPlaceholderText(tx(EditorText::Find).remove(QLatin1Char('&'))); });
    m_find->setClearButtonEnabled(true);
    // Return in the field searches the current sheet, as the find-next action does.
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        Proc p(m_bug, QStringLiteral("SbeMacroForm.find_Return"), Proc::LocalTop);
        p.run([&] { findText(m_find->text()); });
    });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tabs, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 4, 2);
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_find);
    layout->addLayout(bottom);
    setCentralWidget(central);

    // The headers are captured by value, because the function kept by showText() runs again long
    // after makeTree() has returned.
    auto makeTree = [this](const QString& name, std::vector<EditorText> headers) {
        auto* tree = new QTreeWidget(this);
        tree->setObjectName(name);
        tree->setRootIsDecorated(false);
        showText([tree, headers] {
            QStringList labels;
            for (const EditorText header : headers)
                labels << tx(header);
            tree->setHeaderLabels(labels);
        });
        tree->header()->setStretchLastSection(true);
        return tree;
    };
    m_stack = makeTree(QStringLiteral("callStack"), {EditorText::Procedure, EditorText::Line});
    // The third column holds a star for variables of the module level and stays empty for the
    // others; see fillDebugPanes().
    m_variables = makeTree(QStringLiteral("variables"), {EditorText::Name, EditorText::Value, EditorText::ModuleLevel});
    m_variables->setColumnWidth(0, 140);
    m_variables->setColumnWidth(1, 200);
    m_output = new QPlainTextEdit(this);
    m_output->setObjectName(QStringLiteral("output"));
    m_output->setReadOnly(true);
    // Beyond 5000 lines the oldest printed ones are dropped from the top, which bounds the memory
    // a script printing in a loop can take.
    m_output->setMaximumBlockCount(5000);

    // The closable feature is left out, so a pane can be moved or floated but has no close button;
    // there is no command here that would bring a closed one back.
    auto dock = [this](QWidget* content, EditorText title, const QString& name) {
        auto* d = new QDockWidget(this);
        showText([d, title] { d->setWindowTitle(tx(title)); });
        d->setObjectName(name);
        d->setWidget(content);
        d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        addDockWidget(Qt::BottomDockWidgetArea, d);
        return d;
    };
    m_variablesDock = dock(m_variables, EditorText::Variables, QStringLiteral("variablesDock"));
    m_stackDock = dock(m_stack, EditorText::CallStack, QStringLiteral("callStackDock"));
    m_outputDock = dock(m_output, EditorText::Output, QStringLiteral("outputDock"));
    // Gives variables on the left and the call stack on the right, with the output as a tab behind
    // the stack. The docks must already be in the window for this, and raise() comes last because
    // tabbing can leave the other tab in front.
    splitDockWidget(m_variablesDock, m_stackDock, Qt::Horizontal);
    tabifyDockWidget(m_stackDock, m_outputDock);
    m_stackDock->raise();

    // updateActions() uses the actions made here, so this comes before the tab signal is connected
    // and before the first call below.
    buildActions();
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { updateActions(); });
    updateActions();
}

void SbeMacroForm::buildActions()
{
    // Makes one action whose body runs inside a Proc. The name serves as object name and as part
    // of the label, so "run" is reported as "SbeMacroForm.run_Click".
    auto make = [this](EditorText text, const QKeySequence& key, const QString& name, auto body) {
        auto* a = new QAction(this);
        showText([a, text] { a->setText(tx(text)); });
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, name, body] {
            Proc p(m_bug, QStringLiteral("SbeMacroForm.") + name + QStringLiteral("_Click"), Proc::LocalTop);
            p.run([&] { body(); });
        });
        addAction(a);
        return a;
    };
    // One key has two uses: in a pause it lets the stopped run go on, otherwise it starts a new
    // one. runCurrent() itself refuses while the engine is running.
    m_run = make(EditorText::Run, QKeySequence(Qt::Key_F5), QStringLiteral("run"), [this] {
        if (paused())
            debugAction(basic::DebugAction::Continue);
        else
            runCurrent();
    });
    m_pause = make(EditorText::Pause, QKeySequence(Qt::CTRL | Qt::Key_Pause), QStringLiteral("pause"),
                   [this] { requestPause(); });
    // The three steps and Abort differ in the value they pass alone; debugAction() stores it and
    // ends the pause, and the engine does the stepping.
    m_stepInto = make(EditorText::StepInto, QKeySequence(Qt::Key_F8), QStringLiteral("stepInto"),
                      [this] { debugAction(basic::DebugAction::StepInto); });
    m_stepOver = make(EditorText::StepOver, QKeySequence(Qt::SHIFT | Qt::Key_F8), QStringLiteral("stepOver"),
                      [this] { debugAction(basic::DebugAction::StepOver); });
    m_stepOut = make(EditorText::StepOut, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8), QStringLiteral("stepOut"),
                     [this] { debugAction(basic::DebugAction::StepOut); });
    m_abort = make(EditorText::Abort, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5), QStringLiteral("abort"),
                   [this] { debugAction(basic::DebugAction::Abort); });
    QAction* breakpoint = make(EditorText::ToggleBreakpoint, QKeySequence(Qt::Key_F9), QStringLiteral("breakpoint"),
                               [this] { toggleBreakpoint(); });
    // Puts the cursor into the search field with its old text selected, so typing replaces it; the
    // search itself starts with Return.
    QAction* find = make(EditorText::Find, QKeySequence::Find, QStringLiteral("findText"), [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    QAction* findNext = make(EditorText::Find, QKeySequence::FindNext, QStringLiteral("findNext"),
                             [this] { findText(m_find->text()); });
    findNext->setVisible(false);
    // F1: help on the word at the cursor from the engine's host (the
    // members of the objects the scripts get).
    QAction* help = make(EditorText::Help, QKeySequence(Qt::Key_F1), QStringLiteral("help"), [this] {
        CodeEditor* s = currentSheet();
        if (!s)
            return;
        QTextCursor cursor = s->textCursor();
        cursor.select(QTextCursor::WordUnderCursor);
        m_engine->help(cursor.selectedText());
    });
    help->setVisible(false);
    QAction* goTo = make(EditorText::GoToLine, QKeySequence(Qt::CTRL | Qt::Key_G), QStringLiteral("goToLine"), [this] {
        CodeEditor* s = currentSheet();
        if (!s)
            return;
        // As wide as its title at least: the box alone is narrower.
        QInputDialog ask(this);
        const QString title = tx(EditorText::GoToLine).remove(QLatin1Char('&'));
        ask.setWindowTitle(title);
        ask.setLabelText(tx(EditorText::Line));
        ask.setInputMode(QInputDialog::IntInput);
        // The range ends at the last line of the sheet, so an accepted number names an existing
        // line.
        ask.setIntRange(1, s->blockCount());
        ask.setIntValue(s->cursorLine());
        // Its layout, made when it is first measured, sets its smallest
        // size: room for the title goes in there.
        ask.sizeHint();
        // The layout adds its own margins around the spacer, so they are taken off first: a needed
        // width of 200 with margins of 11 on both sides gives a spacer of 178.
        if (auto* box = qobject_cast<QBoxLayout*>(ask.layout())) {
            const QMargins margins = box->contentsMargins();
            box->addSpacerItem(new QSpacerItem(qel::titleBarWidth(&ask, title) - margins.left() - margins.right(), 0,
                                               QSizePolicy::Fixed, QSizePolicy::Minimum));
        }
        if (ask.exec() == QDialog::Accepted)
            goToLine(ask.intValue());
    });

    // Menus and the tool bar start with an empty title, and showText() fills it, so the first text
    // and later languages take the same path.
    QMenu* edit = menuBar()->addMenu(QString());
    showText([edit] { edit->setTitle(tx(EditorText::Edit)); });
    edit->addAction(find);
    edit->addAction(goTo);
    edit->addAction(breakpoint);
    QMenu* debug = menuBar()->addMenu(QString());
    showText([debug] { debug->setTitle(tx(EditorText::Debug)); });
    for (QAction* a : {m_run, m_pause, m_stepInto, m_stepOver, m_stepOut, m_abort})
        debug->addAction(a);
    QToolBar* bar = addToolBar(QString());
    showText([bar] { bar->setWindowTitle(tx(EditorText::Debug).remove(QLatin1Char('&'))); });
    bar->setObjectName(QStringLiteral("debugBar"));
    bar->setMovable(false);
    for (QAction* a : {m_run, m_pause, m_stepInto, m_stepOver, m_stepOut, m_abort, breakpoint})
        bar->addAction(a);
}

// Derives the state of the actions from the engine and the pause. Paused: run, steps and abort are
// on, pause is off. Running without a pause: just pause is on. Idle: run is on if a sheet is open.
void SbeMacroForm::updateActions()
{
    const bool isPaused = paused();
    const bool running = m_engine->isRunning();
    m_run->setEnabled(isPaused || (!running && currentSheet()));
    m_pause->setEnabled(running && !isPaused);
    for (QAction* a : {m_stepInto, m_stepOver, m_stepOut, m_abort})
        a->setEnabled(isPaused);
}

// ---------------------------------------------------------------- settings

void SbeMacroForm::loadSettings()
{
    // Without a primary screen a plain 1024 by 768 area stands in, so the sums below still have
    // sizes to work with.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // From here the placement is worked out in twips, the unit of the stored values; it becomes
    // pixels again in the call that places the window.
    const int w = screen.width() * TwipsPerPixel;
    const int h = screen.height() * TwipsPerPixel;
    const EditorPlacement d = defaultPlacement(w, h);
    // A stored value that can't be read as a number gives the fallback, and a fraction is rounded
    // to a whole number.
    auto number = [this](const char* key, int fallback) {
        bool ok = false;
        const int v = qRound(m_settings.Value(QString::fromLatin1(key), Variant(fallback)).toDouble(&ok));
        return ok ? v : fallback;
    };
    EditorPlacement stored;
    stored.top = number(kTop, d.top);
    stored.left = number(kLeft, d.left);
    stored.width = number(kWidth, d.width);
    stored.height = number(kHeight, d.height);
    // Kept beyond this method: saveSettings() writes it back when the window has no normal
    // geometry to measure.
    m_normal = fitPlacement(stored, w, h);
    // The frame, title bar first, stays on the screen too.
    screenplace::place(this,
                       QRect(screen.left() + m_normal.left / TwipsPerPixel, screen.top() + m_normal.top / TwipsPerPixel,
                             m_normal.width / TwipsPerPixel, m_normal.height / TwipsPerPixel),
                       screen);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    // A blank stored name leaves the system's fixed-width family in place, and a size of zero or
    // less leaves the 9 points set above.
    const QString name = m_settings.Value(QString::fromLatin1(kFontName), Variant(font.family()));
    if (!name.trimmed().isEmpty())
        font.setFamily(name);
    const int size = number(kFontSize, font.pointSize());
    if (size > 0)
        font.setPointSize(size);
    // The code and its printed lines are in the fixed-width letters; menus,
    // tabs and panes keep the program's font.
    m_codeFont = font;
    // Sheets already open get the font here, while later ones take it from m_codeFont in
    // addSheet().
    m_output->setFont(font);
    for (int i = 1; i <= sheetCount(); ++i)
        sheet(i)->setFont(font);

    // Comes after the placement, so that leaving the maximized state has a normal size to go back
    // to.
    if (number(kMaximized, 0) > 0)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Zero stands for no stored height, and the docks then keep the height the layout gives them.
    const int debugHeight = number(kDebugHeight, 0);
    if (debugHeight > 0)
        resizeDocks({m_variablesDock}, {debugHeight / TwipsPerPixel}, Qt::Vertical);
}

void SbeMacroForm::saveSettings()
{
    Proc p(m_bug, QStringLiteral("SbeMacroForm.SaveSettings"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // A maximized or minimized window has a geometry that isn't the user's normal one. Storing
        // it would lose the normal size, so m_normal from loadSettings() is written in that case,
        // as for a hidden window.
        const bool normal = !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
        EditorPlacement place = m_normal;
        if (normal && isVisible()) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QRect g = geometry();
            // The braces fill EditorPlacement in the order its fields are declared, so top comes
            // before left. The screen corner is taken off here and added again in loadSettings().
            place = {(g.top() - screen.top()) * TwipsPerPixel, (g.left() - screen.left()) * TwipsPerPixel,
                     g.width() * TwipsPerPixel, g.height() * TwipsPerPixel};
        }
        const std::pair<const char*, Variant> values[] = {
            {kTop, Variant(place.top)},
            {kLeft, Variant(place.left)},
            {kWidth, Variant(place.width)},
            {kHeight, Variant(place.height)},
            {kDebugHeight, Variant(m_variablesDock->height() * TwipsPerPixel)},
            {kMaximized, Variant((windowState() & Qt::WindowMaximized) ? 1 : 0)},
            {kFontName, Variant(m_codeFont.family())},
            {kFontSize, Variant(int(std::lround(m_codeFont.pointSizeF())))},
        };
        for (const auto& [key, value] : values)
            p.step([&] { m_settings.setValue(QString::fromLatin1(key), value); });
    });
}

// Follows whether this window is the active one; eventFilter() handles its save and restore keys
// just while the flag is set, and typing in a sheet sets it too.
void SbeMacroForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        m_editorActive = isActiveWindow();
    }
}

// ---------------------------------------------------------------- sheets

CodeEditor* SbeMacroForm::addSheet(const QString& module, const QString& text)
{
    auto* sheet = new CodeEditor(m_tabs);
    sheet->setObjectName(QStringLiteral("sheet_") + module);
    sheet->setModuleName(module);
    sheet->setFont(m_codeFont);
    sheet->setPlainText(text);
    sheet->document()->setModified(false);
    sheet->installEventFilter(this);
    // Marks set by the user in the sheet go straight to the engine, so a breakpoint can be changed
    // during a pause as well.
    connect(sheet, &CodeEditor::breakpointToggled, this,
            [this, module](int line, bool on) { m_engine->setBreakpoint(module, line, on); });
    // The tab shows the script's caption (its module's name in the tool tip)
    // and a star while the sheet holds unsaved changes.
    const QString caption = macroCaption(module);
    connect(sheet->document(), &QTextDocument::modificationChanged, this, [this, sheet, caption](bool changed) {
        // The tab is looked up at each change, as its position shifts when a tab before it closes,
        // and the result is -1 once the sheet itself has left the tabs.
        const int i = m_tabs->indexOf(sheet);
        if (i >= 0)
            m_tabs->setTabText(i, caption + (changed ? QStringLiteral(" *") : QString()));
    });
    connect(sheet, &QPlainTextEdit::textChanged, this, [this] { m_editorActive = true; });
    const int index = m_tabs->addTab(sheet, caption);
    m_tabs->setTabToolTip(index, module);
    m_tabs->setCurrentIndex(index);
    updateActions();
    return sheet;
}

// A module that is already open is just brought to the front and not read again, so its unsaved
// changes stay. False means its text could not be read, and then no sheet is added.
bool SbeMacroForm::openModule(const QString& module, const QString& procedure)
{
    int index = sheetIndex(module);
    if (index == 0) {
        QString text;
        int flags = 0;
        if (!readMacro(module, text, flags))
            return false;
        // With the character at position 40, the first 40 characters are kept; a text without it
        // stays whole.
        const int end = text.indexOf(kEndOfText);
        if (end >= 0)
            text.truncate(end);
        addSheet(module, text);
        index = sheetCount();
    }
    setCurrentSheet(index);
    if (!procedure.isEmpty()) {
        // Finds the heading whatever its case and modifiers: "foo" matches "Private Sub Foo(x)",
        // but not "Sub Foobar", because the name must end at a word boundary. Escaping keeps
        // special characters in the name literal. If no line matches, the cursor stays where it
        // was.
        const QRegularExpression head(QStringLiteral("^\\s*((Public|Private|Static)\\s+)*(Sub|Function)\\s+%1\\b")
                                          .arg(QRegularExpression::escape(procedure)),
                                      QRegularExpression::CaseInsensitiveOption);
        const QStringList lines = sheet(index)->toPlainText().split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (head.match(lines[i]).hasMatch()) {
                sheet(index)->goToLine(i + 1);
                break;
            }
        }
    }
    return true;
}

// Returns an index counted from 1, and 0 if the module has no sheet. Case is ignored, so "main"
// finds the sheet of "Main".
int SbeMacroForm::sheetIndex(const QString& module) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (sheet(i + 1)->moduleName().compare(module, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

int SbeMacroForm::sheetCount() const
{
    return m_tabs->count();
}

// Returns null for 0 or an index past the end, because the tab widget has no widget there; callers
// such as closeSheet() and isModified() rely on that.
CodeEditor* SbeMacroForm::sheet(int index) const
{
    return qobject_cast<CodeEditor*>(m_tabs->widget(index - 1));
}

CodeEditor* SbeMacroForm::currentSheet() const
{
    return qobject_cast<CodeEditor*>(m_tabs->currentWidget());
}

void SbeMacroForm::setCurrentSheet(int index)
{
    if (index >= 1 && index <= sheetCount())
        m_tabs->setCurrentIndex(index - 1);
}

// Closes without asking, so a caller that wants to keep unsaved text checks isModified() first.
bool SbeMacroForm::closeSheet(int index)
{
    CodeEditor* s = sheet(index);
    if (!s)
        return false;
    // The engine keeps its own breakpoints, which would go on stopping runs in a module whose
    // sheet is gone.
    for (int line : s->breakpoints())
        m_engine->setBreakpoint(s->moduleName(), line, false);
    // removeTab() takes the page out but doesn't delete it. The deletion is put off to the event
    // loop, as the call may come from within an event of the sheet itself.
    m_tabs->removeTab(index - 1);
    s->deleteLater();
    updateActions();
    return true;
}

QString SbeMacroForm::currentModule() const
{
    const CodeEditor* s = currentSheet();
    return s ? s->moduleName() : QString();
}

bool SbeMacroForm::isModified(int index) const
{
    const CodeEditor* s = sheet(index);
    return s && s->document()->isModified();
}

// ---------------------------------------------------------------- editing commands

void SbeMacroForm::showStatus(const QString& text)
{
    m_status->setText(text);
}

QString SbeMacroForm::statusText() const
{
    return m_status->text();
}

void SbeMacroForm::showError(const basic::ScriptError& error)
{
    int index = sheetIndex(error.module);
    // Without any tab currentIndex() is -1, so the index becomes 0, no sheet is found below, and
    // the error appears in the status line alone.
    if (index == 0)
        index = m_tabs->currentIndex() + 1;
    setCurrentSheet(index);
    if (CodeEditor* s = sheet(index); s && error.line > 0) {
        // The token at the offset is selected.
        const QString line = s->document()->findBlockByNumber(error.line - 1).text();
        // Measures the word from the offset, which counts from 0. In "x = Foo_1(2)" with offset 4
        // it stops at the bracket with length 5. On a sign such as "(" the length stays 0, and one
        // character is selected instead.
        int length = 0;
        while (error.offset + length < line.size()
               && (line[error.offset + length].isLetterOrNumber() || line[error.offset + length] == QLatin1Char('_')))
            ++length;
        s->goToLine(error.line, error.offset, qMax(length, 1));
        s->setFocus();
    }
    QString text = QStringLiteral("(%1:%2) %3").arg(error.line).arg(error.offset).arg(error.text);
    if (!error.member.isEmpty())
        text += QStringLiteral(": ") + error.member;
    showStatus(text);
}

// Compiles the text in the sheet, saved or not, so a run tests what is on screen. On failure the
// error is shown and marked, and the caller must not go on to a run.
bool SbeMacroForm::compileCurrent()
{
    CodeEditor* s = currentSheet();
    if (!s)
        return false;
    if (!m_engine->loadModule(s->moduleName(), s->toPlainText())) {
        showError(m_engine->lastError());
        return false;
    }
    // Breakpoints of the sheets hold for the text just compiled.
    for (int i = 1; i <= sheetCount(); ++i)
        for (int line : sheet(i)->breakpoints())
            m_engine->setBreakpoint(sheet(i)->moduleName(), line, true);
    // Clears the error of an earlier attempt, which no longer holds.
    showStatus(QString());
    return true;
}

QString SbeMacroForm::procedureAtCursor() const
{
    const CodeEditor* s = currentSheet();
    if (!s)
        return QString();
    static const QRegularExpression head(QStringLiteral("^\\s*((Public|Private|Static)\\s+)*(Sub|Function)\\s+(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tail(QStringLiteral("^\\s*End\\s+(Sub|Function)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList lines = s->toPlainText().split(QLatin1Char('\n'));
    // Cursor lines count from 1 and the list from 0, hence the minus one; qMin keeps the start
    // within the list.
    for (int i = qMin(s->cursorLine(), int(lines.size())) - 1; i >= 0; --i) {
        const QRegularExpressionMatch m = head.match(lines[i]);
        if (m.hasMatch())
            return m.captured(4);
        if (tail.match(lines[i]).hasMatch() && i != s->cursorLine() - 1)
            break;
    }
    return QString();
}

// Compiles and runs in one blocking call; true means that the procedure ended without error and
// without an abort. An empty name takes the procedure at the cursor, and "Main" if there is none.
bool SbeMacroForm::runCurrent(const QString& procedure)
{
    // The order matters: a module must not be loaded again while the engine is executing.
    if (m_engine->isRunning() || !compileCurrent())
        return false;
    QString name = procedure.isEmpty() ? procedureAtCursor() : procedure;
    if (name.isEmpty())
        name = QStringLiteral("Main");
    // Set before the call, because callProcedure() returns only after the run, and the callbacks
    // in between read it: doEvents() then runs the message loop, and errorAlert() leaves the error
    // to this method.
    m_runningFromEditor = true;
    m_aborted = false;
    m_engine->setPollInterval(kPollTurns);
    updateActions();
    Args none;
    const std::optional<Variant> result = m_engine->callProcedure(currentModule(), name, none);
    // The polling and the flag are for the editor's own runs, so both are taken back before
    // anything is reported.
    m_engine->setPollInterval(0);
    m_runningFromEditor = false;
    clearExecutionLine();
    updateActions();
    if (!result) {
        showError(m_engine->lastError());
        return false;
    }
    // debugAction() set the flag during a pause. Without this test an aborted run that still
    // returned a value would be reported as ended.
    if (m_aborted) {
        showStatus(tx(EditorText::RunAborted, {name}));
        return false;
    }
    showStatus(tx(EditorText::RunEnded, {name}));
    return true;
}

void SbeMacroForm::toggleBreakpoint()
{
    CodeEditor* s = currentSheet();
    if (!s)
        return;
    const int line = s->cursorLine();
    const bool on = !s->hasBreakpoint(line);
    // Sheet and engine each hold the breakpoint and have to agree, since compileCurrent() sets the
    // engine's from the sheets.
    s->setBreakpoint(line, on);
    m_engine->setBreakpoint(s->moduleName(), line, on);
}

// The text also goes into the search field, so a following find-next looks for the same words. A
// beep tells that nothing was found.
void SbeMacroForm::findText(const QString& text)
{
    if (CodeEditor* s = currentSheet()) {
        m_find->setText(text);
        if (!s->find(text))
            QApplication::beep();
    }
}

void SbeMacroForm::goToLine(int line)
{
    if (CodeEditor* s = currentSheet()) {
        s->goToLine(line);
        s->setFocus();
    }
}

// Sends the module name and the sheet's text with the command. False means that nothing was
// changed, so nothing was sent, or that the command failed; saveCurrent() and restoreCurrent()
// then leave the sheet as it is.
bool SbeMacroForm::sendSheet(const QString& command)
{
    CodeEditor* s = currentSheet();
    if (!s || !s->document()->isModified())
        return false;
    return QELCommands::instance().Execute(command, Variant(s->moduleName()), Variant(s->toPlainText()));
}

bool SbeMacroForm::saveCurrent()
{
    if (!sendSheet(saveCommand()))
        return false;
    // Cleared only after the command succeeded, so after a failed save the star stays on the tab.
    currentSheet()->document()->setModified(false);
    return true;
}

bool SbeMacroForm::restoreCurrent()
{
    if (!sendSheet(restoreCommand()))
        return false;
    // The script manager gave its script the stored text back.
    CodeEditor* s = currentSheet();
    QString text;
    int flags = 0;
    if (readMacro(s->moduleName(), text, flags)) {
        // The same cut as in openModule(), so a restored sheet holds what a newly opened one
        // would.
        const int end = text.indexOf(kEndOfText);
        if (end >= 0)
            text.truncate(end);
        s->setPlainText(text);
    }
    s->document()->setModified(false);
    return true;
}

// Sees the keys of every sheet before the sheet does, as addSheet() installs this window as the
// filter.
bool SbeMacroForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<CodeEditor*>(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl alone: Ctrl+Shift+S stays with the sheet.
        const bool ctrlOnly = (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
        CodeEditor* s = static_cast<CodeEditor*>(watched);
        // For an unmodified sheet the key goes on to the editor, as there is nothing to save or
        // restore.
        if (ctrlOnly && m_editorActive && s->document()->isModified()
            && (key->key() == Qt::Key_S || key->key() == Qt::Key_R)) {
            Proc p(m_bug, QStringLiteral("SbeMacroForm.Form_KeyDown"), Proc::LocalTop);
            p.run([&] {
                if (key->key() == Qt::Key_S)
                    saveCurrent();
                else
                    restoreCurrent();
            });
            // Marks the key as handled even if the command failed, so the sheet doesn't act on it
            // too.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the debugger

void SbeMacroForm::requestPause()
{
    m_engine->requestPause();
}

// Ends a pause with the chosen action: pause() wakes from its loop and returns the stored value to
// the engine. Outside a pause there is no loop, and the call does nothing.
void SbeMacroForm::debugAction(basic::DebugAction action)
{
    if (!m_pauseLoop)
        return;
    m_action = action;
    if (action == basic::DebugAction::Abort)
        m_aborted = true;
    m_pauseLoop->quit();
}

// Reads the engine's state as it is at the stop, so it must run while the engine is paused. A
// stack row reads like "Module1.Main" with its line beside it.
void SbeMacroForm::fillDebugPanes()
{
    m_stack->clear();
    for (const basic::StackEntry& e : m_engine->callStack()) {
        auto* item = new QTreeWidgetItem(m_stack);
        item->setText(0, e.module + QLatin1Char('.') + e.procedure);
        item->setText(1, QString::number(e.line));
    }
    m_variables->clear();
    for (const basic::VariableEntry& v : m_engine->variables(0)) {
        auto* item = new QTreeWidgetItem(m_variables);
        item->setText(0, v.name);
        item->setText(1, valueText(v.value));
        item->setText(2, v.moduleLevel ? QStringLiteral("*") : QString());
    }
}

// Lines count from 1, so 0 takes the mark away. All sheets are cleared, because a step can lead
// from one module into another.
void SbeMacroForm::clearExecutionLine()
{
    for (int i = 1; i <= sheetCount(); ++i)
        sheet(i)->setExecutionLine(0);
}

// Called by the engine in the middle of a run. The script stands still until this returns, while
// the nested loop keeps the window and its actions alive.
basic::DebugAction SbeMacroForm::pause(basic::Engine& engine, basic::PauseReason)
{
    // No script code executes during the stop, so the idle flag is up; resume() takes it down
    // again.
    setEngineIdle(true);
    // show() alone would leave a minimized window minimized, and the user would not see the stop.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    const QString module = engine.currentModule();
    const int line = engine.currentLine();
    clearExecutionLine();
    // If the module has no readable text, no line is marked, but the pause, its panes and its
    // status text still appear.
    if (openModule(module))
        currentSheet()->setExecutionLine(line);
    fillDebugPanes();
    showStatus(tx(EditorText::PausedAt, {module, engine.currentProcedure(), QString::number(line)}));

    QEventLoop loop;
    m_pauseLoop = &loop;
    // The default if the loop ends without a debug action, as when the window is destroyed: the
    // run goes on.
    m_action = basic::DebugAction::Continue;
    updateActions();
    // The loop isn't running yet, so a quit() from a slot called directly would have no effect; a
    // receiver that wants to choose a debug action has to queue it.
    Q_EMIT pausedAt(module, line);
    loop.exec();
    // The loop is a local object, so the pointer is cleared before this method returns, and
    // debugAction() does nothing from here on.
    m_pauseLoop = nullptr;
    clearExecutionLine();
    m_stack->clear();
    m_variables->clear();
    updateActions();
    return m_action;
}

void SbeMacroForm::resume()
{
    setEngineIdle(false);
    if (m_previousHost)
        m_previousHost->resume();
}

// ---------------------------------------------------------------- engine events

bool SbeMacroForm::readMacro(const QString& module, QString& text, int& flags)
{
    // The module texts are the script manager's; it is trusted while the
    // engine still has this window as its host.
    if (!m_previousHost || m_engine->host() != this)
        return false;
    if (!m_previousHost->readMacro(module, text, flags))
        return false;
    // The bit tells the caller that the sheet has changes the earlier host doesn't know of; the
    // other flags stay, so 1 becomes 3. The text itself is still the earlier host's, not the
    // sheet's.
    if (const int index = sheetIndex(module); index > 0 && isModified(index))
        flags |= 2;
    return true;
}

QString SbeMacroForm::macroCaption(const QString& module) const
{
    return m_previousHost ? m_previousHost->macroCaption(module) : module;
}

bool SbeMacroForm::help(const QString& word)
{
    return m_previousHost && m_previousHost->help(word);
}

// Without an earlier host nothing objects and the answer is yes, whereas help() answers no, as
// nobody can show it.
bool SbeMacroForm::allowNewInstance(const QString& module)
{
    return !m_previousHost || m_previousHost->allowNewInstance(module);
}

// Falls back to the boxes inherited from ScriptBoxes if there is no earlier host to show them, and
// inputBox() does the same.
int SbeMacroForm::msgBox(const QString& prompt, int buttons, const QString& title, const QString& helpFile, int context)
{
    return m_previousHost ? m_previousHost->msgBox(prompt, buttons, title, helpFile, context)
                          : ScriptBoxes::msgBox(prompt, buttons, title, helpFile, context);
}

std::optional<QString> SbeMacroForm::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return m_previousHost ? m_previousHost->inputBox(prompt, title, defaultText)
                          : ScriptBoxes::inputBox(prompt, title, defaultText);
}

// Exactly one side pumps messages: this window or the earlier host. The second flag is needed
// because begin() has taken the idle flag down during a run.
void SbeMacroForm::doEvents()
{
    // The message loop runs while the window shows and no script code is
    // executing, or while the editor's own run lets Pause and Abort through.
    if (isVisible() && (EngineIdle() || m_runningFromEditor))
        QELDoEvents();
    else if (m_previousHost)
        m_previousHost->doEvents();
}

void SbeMacroForm::debugPrint(const QString& text)
{
    m_output->appendPlainText(text);
    if (m_previousHost)
        m_previousHost->debugPrint(text);
}

void SbeMacroForm::beep()
{
    if (isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        QApplication::beep();
    if (m_previousHost)
        m_previousHost->beep();
}

// The flag changes before the call is passed on, so the earlier host already sees the new state.
// begin(), macroBegin() and resume() take it down, end() and pause() put it up.
void SbeMacroForm::begin()
{
    setEngineIdle(false);
    if (m_previousHost)
        m_previousHost->begin();
}

void SbeMacroForm::end()
{
    setEngineIdle(true);
    if (m_previousHost)
        m_previousHost->end();
}

void SbeMacroForm::macroBegin(const QString& name)
{
    setEngineIdle(false);
    if (m_previousHost)
        m_previousHost->macroBegin(name);
}

// The idle flag is up just while the message shows. Unlike the events around it, this one isn't
// passed on to the earlier host.
void SbeMacroForm::errorAlert()
{
    setEngineIdle(true);
    if (isVisible() && !m_runningFromEditor) {
        // The editor's own runs show their error under the sheet instead.
        QELDoEvents();
        setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        docMsgBox(m_engine->errorMessage(), kStyleOK, UIGlobal::errorTitle());
    }
    setEngineIdle(false);
}

void SbeMacroForm::designModeChanged(bool on)
{
    if (m_previousHost)
        m_previousHost->designModeChanged(on);
}

// ---------------------------------------------------------------- commands and life

bool SbeMacroForm::Execute(const QString& command, Args&)
{
    if (command.compare(showCommand(), Qt::CaseInsensitive) != 0)
        return false;
    show();
    raise();
    activateWindow();
    return true;
}

void SbeMacroForm::closeEvent(QCloseEvent* event)
{
    // unload() sets the flag before it calls close(), which makes this the one way for a close to
    // be accepted.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The user's close only hides the window: the engine and its modules
    // stay. A paused run ends, as nobody could go on with it.
    Proc p(m_bug, QStringLiteral("SbeMacroForm.Form_QueryUnload"), Proc::LocalTop);
    p.run([&] {
        if (paused())
            debugAction(basic::DebugAction::Abort);
        hide();
    });
    event->ignore();
}

// Returns true once the window is unloaded, also on a repeated call, and false if a running script
// put it off; the timer then tries again without the caller.
bool SbeMacroForm::unload()
{
    if (m_unloaded)
        return true;
    Proc p(m_bug, QStringLiteral("SbeMacroForm.Form_Unload"));
    return p.run(false, [&] {
        if (m_engine->isRunning()) {
            // Not now: tried again once the engine may be free.
            m_unloadTimer.start(UnloadRetryMs);
            return false;
        }
        // Has to come before close(), because the geometry is measured from a visible window.
        saveSettings();
        QELCommands::instance().RemoveTargets(*this);
        // Must be set before close(), or closeEvent() would only hide the window and ignore the
        // event.
        m_unloaded = true;
        close();
        // Comes last, as the receiver set in installScriptEditor() schedules the window's
        // deletion. That waits for the event loop, so this method can still return.
        Q_EMIT unloadedWindow();
        return true;
    });
}

// ---------------------------------------------------------------- the script manager's editor

namespace {

// The window as the script manager drives it. The window deletes itself once
// it has unloaded, also when that waited for a running script.
class EditorView final : public scripting::ScriptEditorView {
public:
    explicit EditorView(SbeMacroForm* form) : m_form(form) {}
    // Dropping the view unloads the window. With a script running, the window outlives the view
    // and goes when its timer succeeds.
    ~EditorView() override { unload(); }

    // After unload() the pointer is null, and the methods answer as if nothing were open: false, 0
    // or an empty text.
    bool openModule(const QString& module, const QString& procedure) override
    {
        return m_form && m_form->openModule(module, procedure);
    }
    int sheetIndex(const QString& module) const override { return m_form ? m_form->sheetIndex(module) : 0; }
    void closeSheet(int index) override
    {
        if (m_form)
            m_form->closeSheet(index);
    }
    QString currentModule() const override { return m_form ? m_form->currentModule() : QString(); }
    QString currentText() const override
    {
        const CodeEditor* sheet = m_form ? m_form->currentSheet() : nullptr;
        return sheet ? sheet->toPlainText() : QString();
    }
    bool isShown() const override { return m_form && m_form->isVisible(); }
    void unload() override
    {
        if (SbeMacroForm* form = m_form.data()) {
            // Cleared before the call, so that a call arriving during the unload, or a second
            // unload() from the destructor, finds no window.
            m_form = nullptr;
            form->unload();
        }
    }

private:
    // Turns null by itself when the window is deleted, so the view holds no dangling pointer.
    QPointer<SbeMacroForm> m_form;
};

}  // namespace

// Registers how the script manager gets an editor: each call of the factory makes a window for the
// given engine and returns a view on it.
void installScriptEditor()
{
    scripting::ScriptMan::setEditorFactory(
        [](const std::shared_ptr<basic::Engine>& engine) -> std::unique_ptr<scripting::ScriptEditorView> {
            auto* form = new SbeMacroForm(engine);
            // The window has no parent and the view doesn't own it, so this connection is what
            // frees it, however late the unload happens.
            QObject::connect(form, &SbeMacroForm::unloadedWindow, form, &QObject::deleteLater);
            return std::make_unique<EditorView>(form);
        });
}

}  // namespace qel::scripteditor
