/*
 * Keeps one process-wide state object behind static accessors: the shell's hooks, the program
 * kind, the run modes and the modal counters. Main window, message posting and documents folder go
 * to the shell's hook first and have a fallback when it is empty. The remaining helpers append log
 * lines and build the version title, whose ending comes from the text table.
 */
#include "shared/uiglobal.h"

#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtCore/QTime>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#ifndef QEL_VERSION_MINOR
#define QEL_VERSION_MINOR 6
#endif
#ifndef QEL_VERSION_REVISION
#define QEL_VERSION_REVISION 1
#endif

// The day of the build, "yyyy-mm-dd" (the generated builddate.cpp).
extern const char qelBuildDate[];

namespace qel {

namespace {
struct GlobalState {
    ShellHooks hooks;
    ProgramKind kind = ProgramKind::Client;
    bool silent = false;
    QString silentLog;
    bool development = false;
    int modalDepth = 0;
    bool msgBoxOpen = false;
};

// Built on the first call, so code that runs during static initialisation of another source file
// can already use it.
GlobalState& state()
{
    static GlobalState s;
    return s;
}
}  // namespace

ShellHooks& UIGlobal::hooks()
{
    return state().hooks;
}

ProgramKind UIGlobal::programKind()
{
    return state().kind;
}

void UIGlobal::setProgramKind(ProgramKind kind)
{
    state().kind = kind;
}

bool UIGlobal::silentMode()
{
    return state().silent;
}

// Both values are replaced together, so setSilentMode(false) with its default path also clears the
// log path.
void UIGlobal::setSilentMode(bool on, const QString& logPath)
{
    state().silent = on;
    state().silentLog = logPath;
}

QString UIGlobal::silentLogPath()
{
    return state().silentLog;
}

bool UIGlobal::developmentMode()
{
    return state().development;
}

void UIGlobal::setDevelopmentMode(bool on)
{
    state().development = on;
}

int& UIGlobal::modalDepth()
{
    return state().modalDepth;
}

bool& UIGlobal::msgBoxOpen()
{
    return state().msgBoxOpen;
}

double UIGlobal::windowHandle(const QWidget* widget)
{
    // Addresses of user space fit the 53 bits a Double holds exactly.
    return double(reinterpret_cast<quintptr>(widget));
}

QWidget* UIGlobal::mainWindow()
{
    // Calling an empty std::function throws, hence the test; callers must expect nullptr.
    const auto& h = state().hooks.mainWindow;
    return h ? h() : nullptr;
}

QWidget* UIGlobal::boxOwner()
{
    // Tests the modal and the active window only; the main window at the end is returned untested
    // and may be null or minimised.
    const auto owns = [](QWidget* w) {
        if (!w || !w->isVisible() || w->isMinimized())
            return false;
        const Qt::WindowType type = w->windowType();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); owns(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); owns(active))
        return active;
    return mainWindow();
}

void UIGlobal::PostMessage(int message)
{
    if (state().hooks.postMessage) {
        state().hooks.postMessage(message);
        return;
    }
    // Qt owns the event once posted and delivers it later from the event loop. QEvent::User is
    // 1000, so msg::ShutDown (1047) arrives as type 2047. Without an application object the
    // message is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(QEvent::Type(QEvent::User + message)));
}

QString UIGlobal::GetMyDocumentsFolder()
{
    if (state().hooks.documentsFolder)
        return state().hooks.documentsFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString UIGlobal::logHeaderLine(const QString& user)
{
    const QLocale locale = QLocale::system();
    return user + QLatin1Char(' ') + locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(QTime::currentTime(), QLocale::ShortFormat);
}

bool UIGlobal::appendLines(const QString& path, const QStringList& lines)
{
    if (path.isEmpty())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The file is opened without QIODevice::Text, so CR LF reaches it unchanged on every platform.
    // The sizes compared below are UTF-8 bytes, not characters.
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return f.write(out) == out.size();
}

int UIGlobal::versionMinor()
{
    return QEL_VERSION_MINOR;
}

int UIGlobal::versionRevision()
{
    return QEL_VERSION_REVISION;
}

QDate UIGlobal::buildDate()
{
    return QDate::fromString(QLatin1String(qelBuildDate), Qt::ISODate);
}

QString UIGlobal::errorTitle()
{
    // With minor 6 and revision 1 this gives "QEL 6.6.0001", then text 1004, or " error" while the
    // table has no such text.
    return QStringLiteral("QEL 6.%1.%2").arg(versionMinor()).arg(versionRevision(), 4, 10, QLatin1Char('0'))
        + UIStrings::textOr(1004, QStringLiteral(" error"));
}

}  // namespace qel
