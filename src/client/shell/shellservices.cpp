/*
 * Gives the document model, the data layer and the shared parts access to the shell by filling
 * their hook objects with callbacks. installShellServices() sets those for commands, addresses and
 * the status bar, while installInputBox() is a separate call. The callbacks look up the session,
 * the commands or the status bar when they run, so they can be installed before anyone logs on.
 * The other procedures work on program-wide values, INI text and addresses; OpenURL() hands to the
 * desktop what addressToOpen() accepted.
 */
#include "client/shell/shellservices.h"

#include "client/shell/functions/funcmgr.h"

#include "client/data/datahooks.h"
#include "client/data/sessions.h"
#include "client/document/cellstyles.h"
#include "client/document/dochooks.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/shelltexts.h"
#include "client/shell/translator.h"
#include "shared/commands.h"
#include "shared/inputbox.h"
#include "shared/msgbox.h"
#include "shared/templatebuild.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

namespace qel {

namespace {

// The document model's view of the registry: the program's QELCommands.
class ShellCommandRegistry : public CommandRegistry {
public:
    void Enable(const QString& command, bool state, bool buttonOnly) override
    {
        QELCommands::instance().Enable(command, state, buttonOnly);
    }
    void Disable(const QString& command) override { QELCommands::instance().Disable(command); }
    void Check(const QString& command, bool checked, bool buttonOnly) override
    {
        QELCommands::instance().Check(command, checked, buttonOnly);
    }
    bool Execute(const QString& command, const Args& params) override
    {
        // The registry is given three parameters; with one supplied, the second and third are
        // passed as missing.
        auto at = [&](std::size_t i) { return i < params.size() ? params[i] : Variant::missing(); };
        return QELCommands::instance().Execute(command, at(0), at(1), at(2));
    }
    bool Post(const QString& command) override { return QELCommands::instance().Post(command); }
    void setBusyByScript(bool busy) override { QELCommands::instance().BusyByScript = busy; }
};

// The message box style of a refused address: exclamation.
constexpr int32_t kRefusedStyle = 48;

}  // namespace

ShellValues& shellValues()
{
    static ShellValues values;
    return values;
}

bool IsKeyDown(int which)
{
    // Asks the system for the keys held now, not the state at the last event handled. Shift and
    // Ctrl each answer true also while the other is held.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    switch (which) {
    case keydown::Shift: return held.testFlag(Qt::ShiftModifier);
    case keydown::Ctrl: return held.testFlag(Qt::ControlModifier);
    case keydown::CtrlShift: return held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier);
    default: return false;
    }
}

QString demoDatabaseSource()
{
    return demoDatabasePath();
}

ds::ParamsPtr ParseIniText(const QString& text)
{
    ds::ParamsPtr params = ds::IQELParamsImpl::create();
    ds::ParamsPtr section;
    // The two-character line end stands first in the pattern, so that it counts as one break.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    for (const QString& raw : text.split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2);
            // A null section makes the lines below it skipped until the next named header.
            section = name.isEmpty() ? nullptr : params->section(name);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is skipped, not the end of the text.
        if (!section || line.isEmpty() || eq < 0)
            continue;
        // The first "=" splits the line: "Filter=a=b" gives the key "Filter" and the value "a=b".
        section->setItem(line.left(eq).trimmed(), Variant(line.mid(eq + 1).trimmed()));
    }
    return params;
}

void LoadIniFile(const QString& path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        // Makes iniParameters non-null even when the first file cannot be read. A file that is
        // read replaces the earlier parameters as a whole.
        if (!shellValues().iniParameters)
            shellValues().iniParameters = ds::IQELParamsImpl::create();
        return;
    }
    shellValues().iniParameters = ParseIniText(QString::fromUtf8(f.readAll()));
}

std::optional<QUrl> addressToOpen(const QString& address)
{
    QString a = address.trimmed();
    if (a.isEmpty())
        return std::nullopt;
    static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (mail.match(a).hasMatch() && !a.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        a = QStringLiteral("mailto:") + a;
    else if (!scheme.match(a).hasMatch() && a.contains(QLatin1Char('.')) && !a.startsWith(QLatin1Char('/'))
             && !a.startsWith(QLatin1Char('.')) && !a.startsWith(QLatin1Char('~')) && !a.contains(QLatin1Char('\\')))
        a = QStringLiteral("http://") + a;
    // Strict parsing makes an address with forbidden characters invalid instead of repairing it.
    const QUrl url(a, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    if (!url.isValid())
        return std::nullopt;
    if ((s == QLatin1String("http") || s == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    if (s == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

// A blank address is refused silently, a rejected one with a message. True means that the address
// was accepted: when the desktop cannot open it, the user is told and the answer is still true.
bool OpenURL(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    const std::optional<QUrl> url = addressToOpen(address);
    if (!url) {
        QELMsgBox(ShellText(ShellTextId::AddressRefused, {address}), kRefusedStyle);
        return false;
    }
    if (!QDesktopServices::openUrl(*url))
        QELMsgBox(UIStrings::GetUIString(589, {url->toString()}), kRefusedStyle);
    return true;
}

void installHotkeyReader()
{
    // The session is looked up at each read, so the reader can be installed before the logon and
    // follows a later change of session.
    QELCommands::instance().setHotkeyReader([](const QString& section, const QString& key) -> QString {
        const DataGlobalsPtr session = Sessions::first();
        const std::shared_ptr<ds::QELConnect> c = session ? session->QELConnect() : nullptr;
        if (!c)
            return QString();
        try {
            return c->ReadOption(session->UserID(), section, key, Variant(QString())).toText();
        } catch (const Error&) {
            return QString();   // no key rather than no command
        }
    });
}

void installInputBox()
{
    InputBoxHooks& box = inputBoxHooks();
    // Without a logged-on session the text comes back untranslated.
    box.translate = [](const QString& text, int from, int to) {
        const DataGlobalsPtr session = Sessions::first();
        return session && session->loggedOn() ? session->Translate(text, from, to) : text;
    };
    // Asked for at each call, so that a colour changed later is taken up.
    box.errorColour = [] { return cellstyle::fromWinColor(cellstyle::CellStyles::program().errorColor()); };
    documentHooks().inputBox = [](const ObjectPtr& params, int32_t buttons, const QString& title) {
        return showInputBox(params, buttons, title);
    };
}

void installShellServices()
{
    installHotkeyReader();
    installFunctionMenus();
    // The adapter holds no state of its own; it forwards to the program's QELCommands, so both
    // sides see the same commands.
    documentHooks().commands = std::make_shared<ShellCommandRegistry>();
    documentHooks().openUrl = [](const QString& url) { return OpenURL(url); };
    documentHooks().statusMessage = [](const QString& text) { QELStatus::instance().Message(text); };
    documentHooks().recordPanel = [](const RecordPanel& r) {
        QELStatus::instance().RecInfo(r.data, r.filtered, r.delayed, r.selCount, r.rowCount, r.rowActualCount,
                                      r.rowFiltered);
    };
    dataHooks().waitMessage = [](const QString& text, int pointer) { QELStatus::instance().WaitMsg(text, pointer); };
    ShellHooks& hooks = UIGlobal::hooks();
    hooks.clearStatus = [] { QELStatus::instance().ClearStatus(); };
    hooks.endWaitMessage = [] { QELStatus::instance().WaitMsg(QString(), QELStatus::Hourglass); };
    // Scripts create the translator by name.
    registerTranslator();
}

}  // namespace qel
