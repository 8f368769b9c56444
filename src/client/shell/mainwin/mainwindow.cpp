#include "client/shell/mainwin/mainwindow.h"

#include "client/document/cellstyles.h"
#include "client/document/docinterfaces.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/document/prophandler.h"
#include "client/runtime/langdialog.h"
#include "client/runtime/problemreport.h"
#include "client/shell/mainwin/formtranslation.h"
#include "client/shell/mainwin/mainlook.h"
#include "client/shell/mainwin/traceswitch.h"
#include "client/shell/print/printsetup.h"
#include "client/shell/rights.h"
#include "client/shell/shellservices.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "components/dataserver/server/user_object.h"
#include "shared/languagesetting.h"
#include "shared/actionlog.h"
#include "shared/appicons.h"
#include "shared/helppages.h"
#include "shared/keys.h"
#include "shared/languagenotice.h"
#include "shared/msgbox.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace qel {

namespace {

const QString kExit = QStringLiteral("cmdFileExit");
const QString kTileH = QStringLiteral("cmdWindowTileH");
const QString kTileV = QStringLiteral("cmdWindowTileV");
const QString kCascade = QStringLiteral("cmdWindowCascade");
const QString kArrange = QStringLiteral("cmdWindowArrange");
const QString kNext = QStringLiteral("cmdWindowNext");
const QString kClose = QStringLiteral("cmdWindowClose");
const QString kWindowGroup = QStringLiteral("WindowGroup");
const QString kNavigator = QStringLiteral("cmdViewNavigator");
const QString kChangePassword = QStringLiteral("cmdFileChangePwd");
const QString kFont = QStringLiteral("cmdToolsFont");
const QString kLanguage = QStringLiteral("cmdToolsChangeLanguage");
const QString kCut = QStringLiteral("cmdEditCut");
const QString kCopy = QStringLiteral("cmdEditCopy");
const QString kPaste = QStringLiteral("cmdEditPaste");
const QString kUndo = QStringLiteral("cmdEditUndo");
const QString kRowSummary = QStringLiteral("cmdViewRowSummary");
const QString kViewAsDoc = QStringLiteral("cmdViewAsDoc");
const QString kAbout = QStringLiteral("cmdHelpAbout");
const QString kProblem = QStringLiteral("cmdHelpProblem");
const QString kSupport = QStringLiteral("cmdHelpSupport");
const QString kSaveForm = QStringLiteral("cmdToolsSaveForm");
const QString kSaveFormAs = QStringLiteral("cmdToolsSaveFormAs");
const QString kAllFields = QStringLiteral("cmdViewAllFields");
const QString kDesign = QStringLiteral("cmdToolsDesign");
const QString kTranslate = QStringLiteral("cmdToolsTranslate");
const QString kAlternatingRows = QStringLiteral("cmdViewAlternatingRowStyle");
const QString kPrintSetup = QStringLiteral("cmdFilePrintSetup");
const QString kOptions = QStringLiteral("cmdToolsOptions");
const QString kHelp = QStringLiteral("cmdHelpHelp");
// The open grids and headers read their data again (new colours).
const QString kRefetch = QStringLiteral("icmdRefetch");
// The grids switch their alternating rows on this one.
const QString kGridAlternatingRows = QStringLiteral("icmdViewAlternatingRowStyle");
// The grids and headers rebuild their layout for the design or all-fields mode.
const QString kToggleLayoutMode = QStringLiteral("icmdToggleTetrisMode");
// The root's sub-command and the children's notices.
const QString kSetLanguage = QStringLiteral("setLanguage");
const QString kRemove = QStringLiteral("remove");
const QString kDataChanged = QStringLiteral("DataChanged");
const QString kDataRestored = QStringLiteral("DataRestored");
// The user option that keeps layouts in the language they were stored in.
const QString kFormsCategory = QStringLiteral("QELForms");
const QString kExportOldForms = QStringLiteral("ExportOldForms");
// The grids' own copy and paste, asked before the focused widget's.
const QString kGridCopy = QStringLiteral("icmdEditCopy");
const QString kGridPaste = QStringLiteral("icmdEditPaste");

// Texts and message-box styles of the commands.
namespace cmdtext {
constexpr int PasswordsDiffer = 593;
constexpr int PasswordChanged = 595;
constexpr int PasswordNotChanged = 596;   // %1 = the server's reason
constexpr int PasswordOnServer = 597;
constexpr int LoadingForm = 700;          // "Loading form..."
}  // namespace cmdtext
const QString kLanguageOption = QStringLiteral("QELLanguage");

constexpr int kMinimumSide = 200;

bool is(const QString& command, const QString& name)
{
    return command.compare(name, Qt::CaseInsensitive) == 0;
}

// An editable text editor: Edit > Undo works on it.
bool canUndo(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return false;
}

}  // namespace

// "cmdToolsTranslate" comes with the design right (MenuConditions::translator).
QStringList QELMDIMain::ownCommands(const MenuConditions& conditions, bool navigator)
{
    QStringList commands;
    if (navigator)
        commands << kNavigator;
    commands << kDesign << kAllFields << kAlternatingRows << kChangePassword << kExit << kFont << kSaveForm << kSaveFormAs << kNext
             << kClose << kLanguage << kCut << kCopy << kPaste << kUndo << kRowSummary << kAbout << kProblem
             << kSupport << kTileH << kTileV << kCascade << kArrange << kViewAsDoc;
    commands << kPrintSetup << kOptions;
    if (conditions.helpFile)
        commands << kHelp;
    if (conditions.translator)
        commands << kTranslate;
    return commands;
}

QELMDIMain::QELMDIMain(const QString& user, const QString& serverName, const MenuConditions& conditions,
                       Host host, QWidget* parent)
    : QMainWindow(parent), m_host(std::move(host))
{
    m_bug.Register(QStringLiteral("QELMDIMain"));
    setObjectName(QStringLiteral("QELMDIMain"));
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_Load"));
    p.run([&] {
        QString caption = designCaption() + QStringLiteral(" (") + serverName + QLatin1Char(')');
        if (!user.isEmpty())
            caption += QStringLiteral(" (") + user + QLatin1Char(')');
        setWindowTitle(caption);
        setWindowIcon(appicons::program(appicons::Program::Client));

        m_area = new QMdiArea(this);
        m_area->setObjectName(QStringLiteral("mdiArea"));
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setCentralWidget(m_area);
        // A child window's own Close keeps Ctrl+F4 only: Ctrl+W is the
        // command key of save-and-continue ("cmdDataSaveEx"), which the
        // window's system menu would otherwise take first.
        connect(m_area, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
            if (!sub || !sub->systemMenu())
                return;
            for (QAction* a : sub->systemMenu()->actions())
                if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
        });
        // Never smaller than this while resized.
        setMinimumSize(kMinimumSide, kMinimumSide);
        m_status = std::make_unique<QStatusBarView>(statusBar());
        // The trace window's ways in: the Tools menu and the status bar (the bar owns it).
        new TraceSwitch(statusBar(), conditions.administrator);

        QELCommands& commands = QELCommands::instance();
        m_targetId = commands.tID();
        m_doc = QELDocObject::create();
        m_doc->ISDObject = IQELDoc::ref();
        m_menus.build(*menuBar(), MenuTable::builtIn(), conditions);
        m_toolBarWidget = makeBar(QStringLiteral("QELToolbar"));
        m_toolBar.build(*m_toolBarWidget);
        addToolBarBreak();
        m_linkBarWidget = makeBar(QStringLiteral("QELLinkbar"));
        std::function<void(int32_t)> openShortcut = m_host.openShortcut;
        if (!openShortcut)
            openShortcut = [this](int32_t shortcutId) { ShowShortcut(shortcutId); };
        m_linkBar.build(*m_linkBarWidget, linkBarStore(), openShortcut);
        for (const QString& command : ownCommands(conditions, bool(m_host.showNavigator)))
            commands.AddTarget(command, *this);
        // Without a form designer in the program the Design item has nothing to open.
        if (!m_host.designer)
            commands.Enable(kDesign, false);
        if (!m_host.optionsDialog)
            commands.Enable(kOptions, false);
        if (QMenu* windows = m_menus.menu(kWindowGroup))
            connect(windows, &QMenu::aboutToShow, this, [this] { fillWindowList(); });
        // Undo belongs to an editor that can take it back: on only while one has the focus.
        commands.Enable(kUndo, canUndo(QApplication::focusWidget()));
        connect(qApp, &QApplication::focusChanged, this,
                [](QWidget*, QWidget* now) { QELCommands::instance().Enable(kUndo, canUndo(now)); });
        // The desktop session ends: the close that follows asks nothing.
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_sessionEnding = true; });
        restoreState();
    });
    Proc language(m_bug, QStringLiteral("QELMDIMain.Form_Load"), Proc::LocalTop);
    language.run([&] { setLayoutLanguage(nullptr, UIStrings::UILanguage()); });
    Proc look(m_bug, QStringLiteral("QELMDIMain.Form_Load"), Proc::LocalTop);
    look.run([&] { applyLook(); });
    LanguageNotice::follow(this, [this] {
        Proc p(m_bug, QStringLiteral("QELMDIMain.LanguageChanged"), Proc::LocalTop);
        p.run([&] { followLanguage(); });
    });
}

// A new language: the menus, toolbar and link bar show its texts, and the layouts of
// the open windows are told (the windows' captions, the navigator and the
// status bar follow the language on their own).
void QELMDIMain::followLanguage()
{
    m_menus.recaption([this](const QString& keyText) { return translated(keyText); });
    m_toolBar.recaption();
    m_linkBar.recaption();
    setLayoutLanguage(this, UIStrings::UILanguage());
}

// The program-wide colours and date pattern, the busy animation at the
// right end of the toolbar and the background picture (a picture that does
// not load leaves the area as it is, without a message).
void QELMDIMain::applyLook()
{
    mainlook::loadColours(settings(), cellstyle::fromWinColor(cellstyle::wincolor::Window));
    DatePattern::setCurrent(mainlook::systemDatePattern(QLocale::system()));
    m_busy = new BusyAnimation(m_toolBarWidget);
    m_status->setAnimation(m_busy);
    mainlook::setBackgroundPicture(*m_area, settings().Value(QString::fromLatin1(mainlook::kBackgroundImage)));
}

void QELMDIMain::AVIPlay()
{
    if (m_busy)
        m_busy->play();
}

void QELMDIMain::AVIStop()
{
    if (m_busy)
        m_busy->stop();
}

void QELMDIMain::AVIClose()
{
    if (m_busy)
        m_busy->close();
}

QELSettings& QELMDIMain::settings() const
{
    return m_host.settings ? *m_host.settings : QELSettings::instance();
}

int32_t QELMDIMain::message(const QString& prompt, int32_t style, const QString& title)
{
    if (m_host.msgBox)
        return m_host.msgBox(prompt, style, title);
    return QELMsgBox(prompt, style, title);
}

// The stored bounds on the screen they lie on (a first start: the primary
// screen), pulled into it; the font of the list and document windows.
void QELMDIMain::restoreState()
{
    const std::optional<QRect> stored = windowstate::storedBounds(settings());
    QRect screen;
    if (m_host.screenArea) {
        screen = m_host.screenArea(stored.value_or(QRect()));
    } else {
        QScreen* on = stored ? QGuiApplication::screenAt(stored->center()) : nullptr;
        if (!on)
            on = QGuiApplication::primaryScreen();
        if (on)
            screen = on->availableGeometry();
    }
    if (screen.isEmpty())
        screen = QRect(0, 0, 1024, 768);
    m_state = windowstate::load(settings(), screen, QApplication::font());
    // The title bar stays on the screen, whatever screen the place was saved on.
    screenplace::place(this, m_state.normal, screen);
    m_state.normal = geometry();
    if (m_state.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // A stored font setting reaches every window from the start; without one
    // the program keeps the system's font.
    if (m_state.fontStored)
        setUIFont(m_state.font);
}

QRect QELMDIMain::normalBounds() const
{
    return isMaximized() || isMinimized() ? normalGeometry() : geometry();
}

QELMDIMain::~QELMDIMain()
{
    QELCommands::instance().RemoveTargets(*this);
    m_linkBar.clear();
    m_toolBar.clear();
    m_menus.clear();
}

QToolBar* QELMDIMain::makeBar(const QString& name)
{
    QToolBar* bar = addToolBar(name);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    // A flat bar with a small indent; the pictures are drawn at the style's
    // size in device pixels, so they stay sharp on scaled screens.
    bar->setContentsMargins(5, 0, 0, 0);
    const int side = style()->pixelMetric(QStyle::PM_ToolBarIconSize, nullptr, bar);
    bar->setIconSize(QSize(side, side));
    return bar;
}

LinkBar::Store QELMDIMain::linkBarStore() const
{
    LinkBar::Store store;
    if (m_host.session) {
        store.connection = m_host.session->QELConnect();
        store.userId = m_host.session->UserID();
    }
    return store;
}

bool QELMDIMain::AddToLinkBar(int16_t index, const QString& caption, const QString& imageKey,
                              const QString& parameter)
{
    return m_linkBar.add(linkBarStore(), index, caption, imageKey, parameter);
}

FormWindow* QELMDIMain::ShowObject(const FormRequest& request, bool openCopy)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.ShowObject"));
    return p.run(static_cast<FormWindow*>(nullptr), [&]() -> FormWindow* {
        if (!m_host.formWindows)
            return nullptr;
        if (!m_opener)
            m_opener = std::make_unique<FormOpener>(*m_area, *m_host.formWindows, openerHost());
        QELStatus& status = QELStatus::instance();
        status.WaitMsg(UIStrings::GetUIString(cmdtext::LoadingForm), QELStatus::Hourglass);
        if (openCopy || !m_opener->openWindowOf(request.shortcutId))
            ActionLog::LogAction(QStringLiteral("frmOpen:") + request.name);
        FormWindow* window = nullptr;
        p.step([&] { window = m_opener->showObject(request, openCopy); });
        status.WaitMsg(QString(), QELStatus::Hourglass);
        if (window && window->widget()) {
            window->widget()->setFont(m_state.font);
            if (QWidget* frame = window->widget()->parentWidget())
                frame->setFont(m_state.font);
        }
        return window;
    });
}

FormOpener::Host QELMDIMain::openerHost()
{
    FormOpener::Host host = m_host.formHost ? *m_host.formHost : FormOpener::Host::of(m_host.session);
    if (!host.msgBox)
        host.msgBox = [this](const QString& prompt, int32_t style) { return message(prompt, style); };
    return host;
}

IQELForm* QELMDIMain::CreateLinkForm(LinkFormRequest& link, const LinkWindowMaker& make)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.CreateLinkForm"));
    AVIPlay();
    IQELForm* window = p.run(static_cast<IQELForm*>(nullptr), [&]() -> IQELForm* {
        const std::optional<FormRequest> request = resolveLinkForm(link, openerHost());
        if (!request || !make)
            return nullptr;
        IQELForm* made = make(*request, link);
        // A close request while the new window settles is refused.
        m_closeBlocked = true;
        QELDoEvents();
        return made;
    });
    m_closeBlocked = false;
    AVIStop();
    return window;
}

FormWindow* QELMDIMain::ShowShortcut(int32_t shortcutId)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.ShowShortcut"));
    return p.run(static_cast<FormWindow*>(nullptr), [&]() -> FormWindow* {
        const auto info = m_host.session && shortcutId > 0
                              ? std::dynamic_pointer_cast<FormInfo>(m_host.session->GetShortcutOB(shortcutId))
                              : nullptr;
        if (!info)
            return nullptr;
        FormRequest request;
        request.how = info->fType();
        request.name = info->CaptionEx();
        request.shortcutId = info->SCID();
        request.formId = info->FormID();
        request.objectType = info->QelID();
        request.order = info->Order();
        request.filter = info->Filter();
        return ShowObject(request, false);
    });
}

QString QELMDIMain::translated(const QString& keyText) const
{
    return m_host.session ? m_host.session->Translate(keyText, lang::Identifiers, UIStrings::UILanguage()) : QString();
}

namespace sdmenu {

namespace {
QELMDIMain* mainWindow()
{
    return qobject_cast<QELMDIMain*>(UIGlobal::mainWindow());
}
}  // namespace

int16_t Load(const QString& keyText, int16_t serverId, QString& caption, int16_t shift, int16_t keyCode, bool script,
             const QString& category, const QString& displayCategory)
{
    QELMDIMain* main = mainWindow();
    if (!main)
        return 0;
    if (serverId > 0 && keyText != QLatin1String("-")) {
        const QString text = main->translated(keyText);
        if (!text.isEmpty())
            caption = text;
    }
    return main->menus().loadDynamic(keyText, caption, shift, keyCode, script, category, displayCategory);
}

bool Show(int16_t index, bool state)
{
    QELMDIMain* main = mainWindow();
    return main && main->menus().showDynamic(index, state);
}

bool Enable(int16_t index, bool state)
{
    QELMDIMain* main = mainWindow();
    return main && main->menus().enableDynamic(index, state);
}

bool Unload(int16_t index)
{
    QELMDIMain* main = mainWindow();
    return main && main->menus().unloadDynamic(index);
}

}  // namespace sdmenu

bool QELMDIMain::ReloadLinkBar()
{
    m_linkBar.reload(linkBarStore());
    return true;
}

bool QELMDIMain::Execute(const QString& command, Args&)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.IQELCommands_Execute"));
    return p.run(false, [&] {
        if (is(command, kExit)) {
            QELBug::state().QuitRequested = true;
            unloadByCode();
            return false;
        } else if (is(command, kTileH)) {
            tile(false);
        } else if (is(command, kTileV)) {
            tile(true);
        } else if (is(command, kCascade)) {
            cascade();
        } else if (is(command, kArrange)) {
            arrangeIcons();
        } else if (is(command, kNext)) {
            m_area->activateNextSubWindow();
            return false;
        } else if (is(command, kClose)) {
            m_area->closeActiveSubWindow();
            return false;
        } else if (is(command, kPrintSetup)) {
            printing::ShowPSetupDlg(nullptr, 1, printing::setupflag::None);
            return false;
        } else if (is(command, kOptions)) {
            showOptions();
        } else if (is(command, kHelp)) {
            return showHelp();
        } else if (is(command, kViewAsDoc)) {
            return viewAsDocument();
        } else if (is(command, kNavigator)) {
            m_host.showNavigator();
        } else if (is(command, kAlternatingRows)) {
            // The program-wide switch; the open grids take it at once, new ones when made.
            cellstyle::CellStyles& look = cellstyle::CellStyles::program();
            look.setAlternatingRows(!look.alternatingRows());
            QELCommands::instance().Check(kAlternatingRows, look.alternatingRows());
            QELCommands::instance().Execute(kGridAlternatingRows);
        } else if (is(command, kAllFields)) {
            toggleAllFields();
        } else if (is(command, kDesign)) {
            startDesigner();
        } else if (is(command, kTranslate)) {
            return translation().start();
        } else if (is(command, kSaveForm)) {
            return formsave::saveForm(saveSource(), saveHost());
        } else if (is(command, kSaveFormAs)) {
            return formsave::saveFormAs(saveSource(), saveHost(), this);
        } else if (is(command, kFont)) {
            chooseFont();
        } else if (is(command, kLanguage)) {
            changeLanguage();
        } else if (is(command, kAbout)) {
            showAbout();
        } else if (is(command, kSupport)) {
            showSupport();
        } else if (is(command, kProblem)) {
            if (m_host.problemReport)
                m_host.problemReport(ProblemReport::UserReport, 0, QString(), QString());
            else
                ProblemReport::ShowProblemReport(ProblemReport::UserReport, 0, QString(), QString());
        } else if (is(command, kChangePassword)) {
            changePassword();
            return false;
        } else if (is(command, kCut) || is(command, kCopy) || is(command, kPaste) || is(command, kUndo)
                   || is(command, kRowSummary)) {
            editCommand(command);
            return false;
        } else {
            return false;
        }
        return true;
    });
}

bool QELMDIMain::viewAsDocument()
{
    // The active data window opens its current record as a document; it
    // gets the focused window, so that only a request from its own list counts.
    QMdiSubWindow* active = m_area->activeSubWindow();
    auto* window = active ? dynamic_cast<IQELDoc*>(active->widget()) : nullptr;
    if (!window)
        return false;
    Variant handle(UIGlobal::windowHandle(QApplication::focusWidget()));
    Proc p(m_bug, QStringLiteral("QELMDIMain.ViewAsDoc"), Proc::LocalTop);
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] { return window->Execute(QStringLiteral("ShowAsDocument"), handle); });
}

void QELMDIMain::showOptions()
{
    if (!m_host.optionsDialog)
        return;
    AVIPlay();
    AVIStop();
    if (m_host.optionsDialog(m_state.font))
        QELCommands::instance().Execute(kRefetch);
}

// The help topic of the active window: a data window's form gives its help
// context and its records a second one; any other window the start page.
bool QELMDIMain::showHelp()
{
    // The page the active window names (the main window's own without one),
    // at the data window's form HelpID, else its records' "HelpContext".
    QMdiSubWindow* active = m_area->activeSubWindow();
    const QString page = active ? help::pageOf(active->widget()) : QString::fromLatin1(help::kMainPage);
    int32_t context = 0;
    int32_t second = 0;
    if (auto* window = active ? dynamic_cast<IQELDoc*>(active->widget()) : nullptr) {
        const DocObjectPtr doc = window->DocOB();
        const FormInfoPtr info = doc ? doc->FInfo() : nullptr;
        context = info ? info->stored().HelpID : 0;
        Proc p(m_bug, QStringLiteral("QELMDIMain.HelpContext"), Proc::LocalTop);
        p.setErrorAction(action::Quiet);
        p.run([&] {
            const SDObjectPtr data = doc ? doc->DataOB() : nullptr;
            const ds::CachePtr cache = data ? data->Data() : nullptr;
            if (cache)
                second = cache->get(QStringLiteral("HelpContext")).toLongOr(0);
        });
    }
    if (m_host.showHelp)
        m_host.showHelp(page, context, second);
    else
        help::showPage(page, context != 0 ? context : second);
    return true;
}

void QELMDIMain::showBox(QDialog& box)
{
    if (m_host.showBox)
        m_host.showBox(box);
    else
        box.exec();
}

AboutFacts QELMDIMain::aboutFacts() const
{
    AboutFacts facts;
    facts.user = shellValues().currentUserName;
    if (m_host.session) {
        facts.database = m_host.session->DispName();
        facts.onServer = !ds::dbkind::isFile(m_host.session->DBType());
    }
    return facts;
}

void QELMDIMain::showAbout()
{
    const std::unique_ptr<InfoBox> box = InfoBox::about(aboutFacts(), this);
    showBox(*box);
}

void QELMDIMain::showSupport()
{
    SupportContacts contacts = SupportContacts::maker();
    contacts.makerSupport = true;
    QString version;
    const std::shared_ptr<ds::QELConnect> c = m_host.session ? m_host.session->QELConnect() : nullptr;
    if (c) {
        contacts = SupportContacts::read(*c, m_host.session->UserID());
        version = c->RunFunction(QStringLiteral("DBVersion"), nullptr).toText();
    }
    const std::unique_ptr<InfoBox> box = InfoBox::support(aboutFacts(), version, contacts, this);
    showBox(*box);
}

// The server checks the current password and sets the new one; the client
// only makes sure the new one was typed the same twice.
void QELMDIMain::changePassword()
{
    const std::shared_ptr<ds::QELConnect> c = m_host.session ? m_host.session->QELConnect() : nullptr;
    if (!c)
        return;
    if (!ds::dbkind::isFile(m_host.session->DBType())
        && message(UIStrings::GetUIString(cmdtext::PasswordOnServer), msgstyle::AskYesNo) != answer::Yes)
        return;
    std::optional<PasswordEntry> entry;
    if (m_host.passwordBox) {
        entry = m_host.passwordBox();
    } else {
        PasswordBox box(this);
        if (box.exec() == QDialog::Accepted)
            entry = box.entry();
    }
    if (!entry)
        return;
    if (entry->fresh != entry->again) {
        message(UIStrings::GetUIString(cmdtext::PasswordsDiffer), msgstyle::Exclamation);
        QELCommands::instance().Post(kChangePassword);
        return;
    }
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("OldPassword"), entry->current);
    params->setItem(QStringLiteral("Password"), entry->fresh);
    const auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(c->Functions());
    if (users && users->Execute(QStringLiteral("ChangePassword"), params).isTrue())
        message(UIStrings::GetUIString(cmdtext::PasswordChanged), msgstyle::Information);
    else
        message(UIStrings::GetUIString(cmdtext::PasswordNotChanged, {params->text(QStringLiteral("Error"))}),
                msgstyle::Exclamation);
}

void QELMDIMain::setUIFont(const QFont& font)
{
    m_state.font = font;
    // The whole program takes it: the menu bar, every dialog (Find, the
    // partner balance, the report choice, Properties) and every window's
    // labels, grid rows and headers, as the data windows below.
    QApplication::setFont(font);
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        w->setFont(font);
        w->update();
    }
}

void QELMDIMain::chooseFont()
{
    std::optional<QFont> chosen;
    if (m_host.fontDialog) {
        chosen = m_host.fontDialog(m_state.font);
    } else {
        QFontDialog dialog(m_state.font, this);
        dialog.setOption(QFontDialog::ScalableFonts);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFont();
    }
    if (!chosen)
        return;
    QFont font = *chosen;
    font.setPointSizeF(std::clamp(font.pointSizeF(), windowstate::MinFontSize, windowstate::MaxFontSize));
    setUIFont(font);
}

// The chosen language goes to the data server for its messages and is kept
// for the next logon (setting and user option); then it is announced, and
// everything on the screen follows it.
void QELMDIMain::changeLanguage()
{
    std::optional<int> chosen;
    if (m_host.languageDialog) {
        chosen = m_host.languageDialog();
    } else {
        QELChangeLang dialog(this);
        dialog.exec();
        if (dialog.Result())
            chosen = dialog.NewQELLanguage();
    }
    if (!chosen || *chosen <= 0 || *chosen == UIStrings::UILanguage())
        return;
    if (m_host.session) {
        if (const ds::ServerPtr server = m_host.session->Server())
            server->SetProp(serverprop::Language, *chosen);
        if (const std::shared_ptr<ds::QELConnect> c = m_host.session->QELConnect())
            c->WriteOption(m_host.session->UserID(), kLanguageOption, kLanguageOption, *chosen);
    }
    languagesetting::store(settings(), *chosen);
    UIStrings::setUILanguage(*chosen);
}

// The focused widget cuts, copies, pastes or undoes as it can; a grid gets
// copy and paste first through its own commands. Row sums are the grid's F9.
void QELMDIMain::editCommand(const QString& command)
{
    QELCommands& commands = QELCommands::instance();
    if (is(command, kCopy) && commands.Execute(kGridCopy))
        return;
    if (is(command, kPaste) && commands.Execute(kGridPaste))
        return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    if (is(command, kRowSummary)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F9, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &press);
        QCoreApplication::sendEvent(focused, &release);
        return;
    }
    const char* slot = is(command, kCut) ? "cut" : is(command, kCopy) ? "copy" : is(command, kPaste) ? "paste" : "undo";
    if (focused->metaObject()->indexOfMethod(QByteArray(slot).append("()").constData()) >= 0)
        QMetaObject::invokeMethod(focused, slot);
}

void QELMDIMain::tile(bool sideBySide)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_area->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = m_area->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (sideBySide) {
            const int x0 = area.width() * i / n;
            const int x1 = area.width() * (i + 1) / n;
            windows[i]->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n;
            const int y1 = area.height() * (i + 1) / n;
            windows[i]->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

// Each window two thirds of the area, one title bar lower and to the right
// than the one before; the row starts again at the top when it runs out.
void QELMDIMain::cascade()
{
    const QRect area = m_area->viewport()->rect();
    const QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
    int step = 0;
    int n = 0;
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        w->showNormal();
        if (step == 0)
            step = std::max(w->height() - w->widget()->height(), 20);
        int offset = n * step;
        if (offset + size.height() > area.height() || offset + size.width() > area.width()) {
            n = 0;
            offset = 0;
        }
        w->setGeometry(offset, offset, size.width(), size.height());
        w->raise();
        ++n;
    }
}

void QELMDIMain::arrangeIcons()
{
    const QRect area = m_area->viewport()->rect();
    int x = 0;
    int y = area.height();
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height());
        x += size.width();
    }
}

// The Window menu ends with the open windows; a click brings one forward.
void QELMDIMain::fillWindowList()
{
    QMenu* menu = m_menus.menu(kWindowGroup);
    for (QAction* a : m_windowItems) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowItems.clear();
    // A window kept hidden (a closed link window its list may show again) is closed to the user.
    QList<QMdiSubWindow*> windows = m_area->subWindowList();
    windows.removeIf([](const QMdiSubWindow* w) { return w->isHidden(); });
    if (windows.isEmpty())
        return;
    m_windowItems << menu->addSeparator();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_area->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(w)] {
            if (window)
                m_area->setActiveSubWindow(window);
        });
        m_windowItems << a;
    }
}

void QELMDIMain::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        int16_t key = keys::fromQtKey(event->key());
        if (QELCommands::instance().HotkeyExecute(key, keys::shiftOf(event->modifiers())) || key == 0)
            event->accept();
        else
            QMainWindow::keyPressEvent(event);
    });
}

bool QELMDIMain::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        ActionLog::LogAction((event->type() == QEvent::WindowActivate ? QStringLiteral("frmActivate:")
                                                                      : QStringLiteral("frmDeactivate:"))
                             + objectName());
    return QMainWindow::event(event);
}

void QELMDIMain::unloadByCode()
{
    m_byCode = true;
    close();
    m_byCode = false;
}

void QELMDIMain::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        QMainWindow::closeEvent(event);
        return;
    }
    const CloseMode mode = m_sessionEnding ? CloseMode::Session : m_byCode ? CloseMode::Code : CloseMode::User;
    if (!queryUnload(mode)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    unload();
}

bool QELMDIMain::queryUnload(CloseMode mode)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_QueryUnload"), Proc::LocalTop);
    BugState& st = QELBug::state();
    st.Closing = true;
    CloseOutcome outcome = CloseOutcome::Cancel;
    p.run([&] {
        CloseRequest request;
        request.mode = mode;
        request.closeBlocked = m_closeBlocked;
        request.canCloseNow = canCloseNow();
        request.shuttingDown = st.ShuttingDown || st.CancelPending;
        outcome = decideClose(request, [&](int textId, int32_t style) {
            return message(UIStrings::GetUIString(textId), style) == answer::Yes;
        });
    });
    if (outcome == CloseOutcome::Close)
        return true;
    st.Closing = false;
    // The running work gives up at its next look at the message loop; once it
    // is back at the top, the deferred shut-down closes the window by code.
    if (outcome == CloseOutcome::StopWork)
        st.ShuttingDown = true;
    return false;
}

void QELMDIMain::unload()
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.Form_Unload"), Proc::Resumed);
    p.run([&] {
        m_closed = true;
        if (m_doc)
            p.step([&] { m_doc->Cleanup(); });
        if (m_host.unloading)
            m_host.unloading();
        // The quit asked for has happened; the frame need not start it again.
        QELBug::state().QuitRequested = false;
        m_state.normal = normalBounds();
        m_state.maximized = isMaximized();
        windowstate::save(settings(), m_state);
        AVIClose();
    });
    // The window's unload has finished: the logon window logs off next.
    UIGlobal::PostMessage(msg::UnloadLogon);
}

// ---------------------------------------------------------------- the document tree

bool QELMDIMain::Execute(const QString& command, Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.IQELDoc_Execute"));
    p.run([&] {
        if (!is(command, kSetLanguage) || !m_layoutTranslation || !m_doc)
            return;
        for (IQELDoc* child : m_doc->LChilds.items()) {
            Variant language = param;
            p.step([&] { child->Execute(kSetLanguage, language); });
        }
    });
    return false;
}

bool QELMDIMain::ICallBack(IQELDoc* caller, const QString& type)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.IQELDoc_ICallBack"));
    return p.run(false, [&] {
        if (!m_doc)
            return false;
        if (is(type, kRemove)) {
            if (caller)
                m_doc->Remove(caller->GetUID());
        } else if (is(type, kDataChanged)) {
            m_doc->isChanged = true;
        } else if (is(type, kDataRestored)) {
            m_doc->isChanged = false;
        } else {
            return false;
        }
        return true;
    });
}

bool QELMDIMain::ScanRelations()
{
    return m_doc && m_doc->ScanRelations();
}

// Layouts follow the language unless the user keeps them as stored; the
// switch is read once, at load (no document), and kept for the session.
void QELMDIMain::setLayoutLanguage(IQELDoc* document, int language)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.SetLayoutLanguage"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!document) {
            const std::shared_ptr<ds::QELConnect> c = m_host.session ? m_host.session->QELConnect() : nullptr;
            m_layoutTranslation =
                !c || !c->ReadOption(m_host.session->UserID(), kFormsCategory, kExportOldForms, Variant(false)).isTrue();
            return;
        }
        if (!m_layoutTranslation)
            return;
        Variant param = Variant::fromLong(language);
        document->Execute(kSetLanguage, param);
    });
}

void QELMDIMain::DesignMode(bool mode)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.DesignMode"));
    p.run([&] {
        if (m_doc)
            m_doc->setDesignMode(mode);
        QELCommands::instance().Execute(kToggleLayoutMode, Variant(false));
        QELCommands::instance().Enable(kAllFields, !mode);
    });
}

void QELMDIMain::ViewAllFieldsMode(bool mode)
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.ViewAllFieldsMode"));
    p.run([&] {
        if (m_doc)
            m_doc->setViewAllFieldsMode(mode);
        QELCommands::instance().Execute(kToggleLayoutMode, Variant(true));
    });
}

void QELMDIMain::toggleAllFields()
{
    Proc p(m_bug, QStringLiteral("QELMDIMain.cmdViewAllFields"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        QELCommands& commands = QELCommands::instance();
        m_allFieldsFlag = !m_allFieldsFlag;
        commands.Check(kAllFields, m_allFieldsFlag);
        ViewAllFieldsMode(m_allFieldsFlag);
        commands.Enable(kDesign, !m_allFieldsFlag);
        if (QMdiSubWindow* active = m_area->activeSubWindow())
            active->setFocus();
    });
}

// The designer opens for the control bound to the property handler, and not
// over unsaved changes unless Ctrl and Shift are held.
void QELMDIMain::startDesigner()
{
    QELCommands& commands = QELCommands::instance();
    const auto notOpened = [&] {
        m_designFlag = false;
        commands.Enable(kAllFields, true);
    };
    if (!PropHandler::instance().OB() || !m_host.designer) {
        notOpened();
        return;
    }
    const bool forced = m_host.ctrlShiftHeld
                            ? m_host.ctrlShiftHeld()
                            : (QGuiApplication::queryKeyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
                                  == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!forced && m_doc && m_doc->ScanChanged()) {
        QApplication::beep();
        notOpened();
        return;
    }
    m_designFlag = true;
    if (!m_host.designer()) {
        notOpened();
        return;
    }
    commands.Enable(kAllFields, false);
}

IQELDoc* QELMDIMain::activeDataWindow() const
{
    // The current window stays the active form while a dialog or another
    // program has the focus.
    QMdiSubWindow* active = m_area ? m_area->currentSubWindow() : nullptr;
    return active ? dynamic_cast<IQELDoc*>(active->widget()) : nullptr;
}

FormTranslation& QELMDIMain::translation()
{
    if (!m_translation) {
        FormTranslation::Host host;
        host.message = [this](const QString& text) { message(text, msgstyle::Information); };
        host.saveForm = [] { return QELCommands::instance().Execute(kSaveForm); };
        m_translation = std::make_unique<FormTranslation>(*m_area, std::move(host));
    }
    return *m_translation;
}

formsave::SaveSource QELMDIMain::saveSource() const
{
    formsave::SaveSource source;
    source.window = activeDataWindow();
    if (!source.window)
        return source;
    QMdiSubWindow* frame = m_area->currentSubWindow();
    source.geometry = frame->geometry();
    source.maximized = frame->isMaximized();
    if (m_host.windowKind)
        source.windowKind = m_host.windowKind(frame->widget());
    return source;
}

formsave::Host QELMDIMain::saveHost()
{
    formsave::Host host = m_host.formSave;
    if (!host.msgBox)
        host.msgBox = [this](const QString& prompt, int32_t style, const QString& title) {
            return message(prompt, style, title);
        };
    return host;
}

}  // namespace qel
