/*
 * Puts the navigator control into a window and links both to the rest of the client. Init places
 * the window from the settings, starts the control and then decides whether to show it; setActive
 * opens the gate that Execute checks before it forwards import and export. A close only hides the
 * window until unloading is enabled; after that it stores the settings, cleans up and leaves the
 * command table. LogonHubHost is the control's way out to forms, the shortcut dialog and the
 * plug-in manager.
 */
#include "client/navigator/navigatorwindow.h"

#include "client/navigator/navtexts.h"
#include "client/shell/logon/logon.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/actionlog.h"
#include "shared/appicons.h"
#include "shared/keys.h"
#include "shared/languagenotice.h"
#include "shared/plugman.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

namespace qel::nav {

namespace {

const QString kSettingNavPlace = QStringLiteral("NavPlace");   // "left;top;width;height" in pixels
const QString kSettingShow = QStringLiteral("ShowNav");
const QString kSettingMax = QStringLiteral("NavMax");


bool isCommand(const QString& a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

void LogonHubHost::openForm(const FormObjectPtr& what, bool furtherInstance)
{
    // The object is set before the message is posted, so the handler of the message finds it in
    // place.
    m_logon.setShowWhat(what);
    UIGlobal::PostMessage(furtherInstance ? msg::OpenObjectAgain : msg::OpenObject);
}

ShortcutEditor& shortcutEditor()
{
    static ShortcutEditor editor;
    return editor;
}

bool LogonHubHost::editShortcut(int16_t serverId, int32_t folderId, int32_t shortcutId, bool isNew, bool locked)
{
    const ShortcutEditor& editor = shortcutEditor();
    // Calling an empty std::function throws, hence the test first; without an installed dialog the
    // answer is false, as if nothing was saved.
    return editor && editor(serverId, folderId, shortcutId, isNew, locked);
}

bool LogonHubHost::offersImportExport() const
{
    const clsPlugMan* man = clsPlugMan::program();
    return man && man->Check(QStringLiteral("QELShortcut"), plugkind::Any);
}

bool LogonHubHost::importShortcuts(const ConnectionPtr& connection, const ds::ParamsPtr& params)
{
    clsPlugMan* man = clsPlugMan::program();
    return man && man->Import(connection, QStringLiteral("QELShortcut"), params);
}

// Reads the row, and for a folder its whole subtree, before the plug-in manager gets anything.
// Without a manager, a server or a row it returns silently.
void LogonHubHost::exportRow(const ConnectionPtr& connection, const QString& objectType, int32_t id)
{
    clsPlugMan* man = clsPlugMan::program();
    const ds::ServerPtr server = connection ? connection->Server() : nullptr;
    if (!man || !server)
        return;
    // Builds a filter such as "ID IN (7,8)". The list must not be empty, since "IN ()" is no valid
    // filter; each call below passes at least one id.
    const auto rowsOf = [&](const QString& type, const QString& column, const QList<int32_t>& ids) {
        QStringList texts;
        for (int32_t i : ids)
            texts << QString::number(i);
        return ds::QELObjCache::openServer(server, type, QStringLiteral("ID"),
                                           QStringLiteral("%1 IN (%2)").arg(column, texts.join(QLatin1Char(','))),
                                           QString(), 4);
    };
    // The one row, read with the user's rights.
    const ds::CachePtr row = rowsOf(objectType, QStringLiteral("ID"), {id});
    if (!row)
        return;
    if (objectType.compare(QLatin1String("QELTree"), Qt::CaseInsensitive) != 0) {
        man->Export(row, Variant(id));
        return;
    }
    // A folder goes with the folders below it and the shortcuts of them all.
    QList<int32_t> below;
    // Goes down one level per query. If 5 holds 7 and 8, and 7 holds 9, below grows to 7, 8, then
    // 9, and the next query finds nothing and ends the loop. The start id and ids already in below
    // are skipped, so folders that point at each other in a circle cannot keep it running.
    for (QList<int32_t> level{id}; !level.isEmpty();) {
        const ds::CachePtr children = rowsOf(objectType, QStringLiteral("IDQELTree"), level);
        level.clear();
        if (children)
            for (children->MoveFirst(); !children->isEOF(); children->MoveNext())
                if (const int32_t child = children->Field(QStringLiteral("ID")).toLongOr(0);
                    child != 0 && child != id && !below.contains(child))
                    level << child;
        below << level;
    }
    std::vector<ds::CachePtr> more;
    if (!below.isEmpty())
        if (const ds::CachePtr folders = rowsOf(objectType, QStringLiteral("ID"), below))
            more.push_back(folders);
    // The start folder joins the list here so that its own shortcuts are included; its row is
    // already the first argument of Export.
    if (const ds::CachePtr shortcuts = rowsOf(QStringLiteral("QELShortcut"), QStringLiteral("IDQELTree"), QList<int32_t>{id} + below))
        more.push_back(shortcuts);
    man->Export(row, Variant(id), more);
}

void LogonHubHost::addToLinkBar(const QString& caption, const QString& imageKey, const QString& parameter)
{
    if (linkBar)
        linkBar(caption, imageKey, parameter);
}

// An area of 1000 by 800 at 0,0 gives 400 by 560, placed at 60,24: a tenth of the free 600 and
// 240.
QRect QELNavig::defaultPlace(const QRect& area)
{
    const int width = qRound(area.width() * 0.4);
    const int height = qRound(area.height() * 0.7);
    return QRect(area.left() + (area.width() - width) / 10, area.top() + (area.height() - height) / 10, width, height);
}

// The size is limited first: once the place is no larger than the area, moving its right or bottom
// edge inside cannot push the opposite edge out. In an area of 1000 by 800 at 0,0 a width of 50
// grows to 100, and a place 400 wide at left 950 moves to left 600. The std::max calls keep the
// limits valid for std::clamp even when the area is empty.
QRect QELNavig::fitPlace(QRect place, const QRect& area)
{
    const QRect initial = defaultPlace(area);
    place.setWidth(std::clamp(place.width(), std::max(initial.width() / 4, 1), std::max(area.width(), 1)));
    place.setHeight(std::clamp(place.height(), std::max(initial.height() / 4, 1), std::max(area.height(), 1)));
    if (place.left() < area.left())
        place.moveLeft(area.left());
    if (place.top() < area.top())
        place.moveTop(area.top());
    if (place.right() > area.right())
        place.moveRight(area.right());
    if (place.bottom() > area.bottom())
        place.moveBottom(area.bottom());
    return place;
}

QELNavig::QELNavig(NavigatorHost& host, QWidget* parent) : QWidget(parent)
{
    m_bug.Register(QStringLiteral("QELNavig"));
    setObjectName(QStringLiteral("QELNavig"));
    m_nav = new QELNavigator(host, this);
    m_nav->setObjectName(QStringLiteral("QELNav"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_nav);
    setWindowTitle(UIStrings::GetUIString(navtext::Navigator));
    setWindowIcon(appicons::window(appicons::Window::Navigator));

    QELCommands& commands = QELCommands::instance();
    m_targetId = commands.tID();
    for (QLatin1String command : {navcmd::ToFront, navcmd::Import, navcmd::Export})
        commands.AddTarget(command, *this);
    // The folders, the list and the title follow a switch of the language.
    LanguageNotice::follow(this, [this] { ChangeTreeLanguage(); });
}

QELNavig::~QELNavig()
{
    // An exception that leaves a destructor ends the program, so it is reported and dropped here.
    // m_unloaded means that closeEvent has already removed the targets.
    try {
        if (!m_unloaded)
            QELCommands::instance().RemoveTargets(*this);
    } catch (...) {
        reportIgnoredError();
    }
}

QWidget* QELNavig::frame()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

// The result is in the coordinates that setGeometry() of the frame expects: relative to its parent
// when there is one, otherwise those of the screen.
QRect QELNavig::area()
{
    QWidget* f = frame();
    if (f->parentWidget())
        return f->parentWidget()->rect();
    const QScreen* screen = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void QELNavig::restorePlace()
{
    const QRect bounds = area();
    QRect place = defaultPlace(bounds);
    bool storedPlace = false;
    const QStringList parts = QELSettings::instance().Value(kSettingNavPlace, Variant(QString())).split(QLatin1Char(';'));
    // All four numbers must parse; with "10;20;300;x" the default place is used whole, not mixed
    // with the readable parts.
    if (parts.size() == 4) {
        bool ok[4] = {};
        const QRect stored(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]),
                           parts[3].toInt(&ok[3]));
        if (ok[0] && ok[1] && ok[2] && ok[3]) {
            place = stored;
            storedPlace = true;
        }
    }
    frame()->setGeometry(fitPlace(place, bounds));
    // Only a frame that got the default place inside a parent follows the parent's size;
    // eventFilter compares against the geometry noted here.
    if (!storedPlace && frame()->parentWidget()) {
        m_firstPlace = frame()->geometry();
        frame()->parentWidget()->installEventFilter(this);
    }
    // Maximised after setGeometry, so the fitted place remains as the one to return to.
    if (QELSettings::instance().Value(kSettingMax, Variant(0)).toInt() > 0)
        frame()->showMaximized();
}

// While the frame still sits exactly at the place noted for it, a resize of the parent computes
// the default place anew. A different geometry, or a maximised or minimised frame, ends this: the
// null rectangle switches the test off and the filter is removed.
bool QELNavig::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && !m_firstPlace.isNull() && watched == frame()->parentWidget()) {
        QWidget* f = frame();
        if (f->geometry() == m_firstPlace && !f->isMaximized() && !f->isMinimized()) {
            m_firstPlace = defaultPlace(area());
            f->setGeometry(m_firstPlace);
        } else {
            m_firstPlace = QRect();   // the user placed it: it stays
            watched->removeEventFilter(this);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QELNavig::storePlace()
{
    QWidget* f = frame();
    // The geometry of a maximised or minimised frame belongs to that state, so its normal one is
    // stored for the next start.
    const QRect place = f->isMaximized() || f->isMinimized() ? f->normalGeometry() : f->geometry();
    if (place.isValid())
        QELSettings::instance().setValue(
            kSettingNavPlace, Variant(QStringLiteral("%1;%2;%3;%4").arg(place.left()).arg(place.top()).arg(place.width()).arg(place.height())));
    QELSettings::instance().setValue(kSettingShow, Variant(f->isVisible() ? 1 : 0));
    QELSettings::instance().setValue(kSettingMax, Variant(f->isMaximized() ? 1 : 0));
}

void QELNavig::Init()
{
    Proc p(m_bug, QStringLiteral("QELNavig.Init"));
    p.run([&] {
        restorePlace();
        m_nav->Init();
        const bool show = QELSettings::instance().Value(kSettingShow, Variant(1)).toInt() == 1;
        // Comes last because showMaximized() in restorePlace() makes the frame visible; with
        // ShowNav at 0 this hides it again. A missing setting counts as 1.
        frame()->setVisible(show);
    });
}

void QELNavig::ChangeTreeLanguage()
{
    Proc p(m_bug, QStringLiteral("QELNavig.ChangeTreeLanguage"));
    p.run([&] {
        setWindowTitle(UIStrings::GetUIString(navtext::Navigator));
        m_nav->ChangeTreeLanguage();
    });
}

void QELNavig::setActive(bool active)
{
    Proc p(m_bug, active ? QStringLiteral("QELNavig.Form_Activate") : QStringLiteral("QELNavig.Form_Deactivate"),
           Proc::LocalTop);
    p.run([&] {
        ActionLog::LogAction((active ? QStringLiteral("frmActivate:") : QStringLiteral("frmDeactivate:")) + windowTitle());
        // A minimised window that becomes active keeps its previous state: commands, focus and
        // m_active stay untouched.
        if (active && frame()->isMinimized())
            return;
        if (active)
            QELCommands::instance().Enable(QStringLiteral("cmdViewFormProps"), true);
        else
            QELCommands::instance().Disable(QStringLiteral("cmdViewFormProps"));
        m_nav->isFormActive = active;
        m_nav->EnableCommands(active, true);
        m_active = active;
        if (active)
            m_nav->setFocus();
    });
}

void QELNavig::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // isActiveWindow() answers for the whole top-level window, so it is used only when this window
    // is one itself. Inside a parent, setActive() has to be called from outside.
    if (event->type() == QEvent::ActivationChange && !parentWidget())
        setActive(isActiveWindow());
}

bool QELNavig::Handles(const QString& command)
{
    if (isCommand(command, navcmd::Import) || isCommand(command, navcmd::Export))
        return m_nav->host().offersImportExport();
    return true;
}

bool QELNavig::Execute(const QString& command, Args&)
{
    Proc p(m_bug, QStringLiteral("QELNavig.IQELCommands_Execute"), Proc::LocalTop);
    return p.run(false, [&] {
        if (!m_active)
            return false;
        if (isCommand(command, navcmd::ToFront)) {
            if (frame()->isVisible()) {
                frame()->raise();
                if (auto* sub = qobject_cast<QMdiSubWindow*>(frame()); sub && sub->mdiArea())
                    sub->mdiArea()->setActiveSubWindow(sub);
            }
            return true;
        }
        if (isCommand(command, navcmd::Export)) {
            m_nav->Export();
            return true;
        }
        if (isCommand(command, navcmd::Import)) {
            m_nav->Import();
            return true;
        }
        return false;
    });
}

void QELNavig::closeEvent(QCloseEvent* event)
{
    Proc p(m_bug, QStringLiteral("QELNavig.Form_Unload"), Proc::LocalTop);
    p.run([&] {
        if (!m_unloadEnabled) {
            // Closed by the user: the window only hides.
            ActionLog::LogAction(QStringLiteral("frmHide:") + windowTitle());
            event->ignore();
            frame()->hide();
            m_nav->EnableCommands(false, true);
            return;
        }
        ActionLog::LogAction(QStringLiteral("frmClose:") + windowTitle());
        // Stored before the handler returns, since Qt hides a window after an accepted close and
        // ShowNav would then be written as 0.
        storePlace();
        m_nav->Cleanup();
        m_nav->EnableCommands(false, true);
        QELCommands::instance().RemoveTargets(*this);
        m_unloaded = true;
        event->accept();
    });
}

void QELNavig::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("QELNavig.Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier && event->key() == Qt::Key_F4) {
            event->accept();
            frame()->hide();
            m_nav->EnableCommands(false, true);
            return;
        }
        if (mods == Qt::ControlModifier && event->key() == Qt::Key_F6) {
            event->accept();
            QELCommands::instance().Execute(QStringLiteral("cmdWindowNext"));
            return;
        }
        int16_t key = keys::fromQtKey(event->key());
        // The hot-key table is asked first, whatever the key; a key of 0 after the call counts as
        // handled too. Anything else goes to QWidget, which ignores it so that the parent gets its
        // turn.
        if (QELCommands::instance().HotkeyExecute(key, keys::shiftOf(event->modifiers())) || key == 0)
            event->accept();
        else
            QWidget::keyPressEvent(event);
    });
}

}  // namespace qel::nav
