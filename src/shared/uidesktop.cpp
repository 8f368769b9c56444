/*
 * Connects the program to the desktop around it: child processes, the folder picker, the
 * clipboard, posted keys, colours and fonts, and the help pages. The help functions share one
 * stored path, which FindHelpFile sets or clears; until it has succeeded, helpAddress answers an
 * empty text and ShowHelp does nothing. ApplyStyle passes its colour items through colorFromOle,
 * which decodes the number and looks system colours up in the application's palette. SyncShell and
 * SendKey differ in timing: the first returns when the started program has ended, the second
 * before the control has seen the key.
 */
#include "shared/uidesktop.h"

#include "platform/error.h"
#include "shared/filedialogcontrol.h"
#include "shared/helppages.h"
#include "shared/processwait.h"
#include "shared/qelbug.h"
#include "shared/uiglobal.h"
#include "shared/screenplace.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QColor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QWidget>

#include <cmath>

namespace qel {

namespace {

constexpr int kCellButtonPixels = 14;

QString& helpFileRef()
{
    // Lives as long as the program and is handed out by reference, so FindHelpFile writes the same
    // string the other help functions read. Empty means that no pages were found or looked for.
    static QString path;
    return path;
}

void postKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    // The events must come from the heap because postEvent takes ownership of them. They are
    // delivered in this order once the event loop runs, so the caller finishes first.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// The palette colours of the system colour numbers the layouts use.
std::optional<QColor> systemColor(int index)
{
    // Read at each call, so a change of the application's palette shows in the next colour asked
    // for.
    const QPalette p = QGuiApplication::palette();
    switch (index) {
    case 5: return p.color(QPalette::Base);              // window background
    case 8: return p.color(QPalette::Text);              // window text
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);            // button face
    case 16: return p.color(QPalette::Mid);               // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);   // grey text
    case 18: return p.color(QPalette::ButtonText);
    case 20: return p.color(QPalette::Light);             // button highlight
    case 24: return p.color(QPalette::ToolTipBase);
    case 23: return p.color(QPalette::ToolTipText);
    default: return std::nullopt;
    }
}

}  // namespace

bool CanCloseNow()
{
    const BugState& st = QELBug::state();
    // A running QELDoEvents forbids closing even when the shut-down has started, since its callers
    // still have to return; QuitStarted lifts only the condition on the stack depth.
    return st.DoEventsDepth == 0 && (st.QuitStarted || st.StackDepth <= 1);
}

qint64 tracerPidOf(const QByteArray& statusText)
{
    for (const QByteArray& line : statusText.split('\n')) {
        // "TracerPid:" has ten characters, and trimmed() removes the tab after it: "TracerPid:",
        // tab, "1234" gives 1234. Text that is no number gives 0, the same as no tracer.
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong();
    }
    return 0;
}

bool inDevEnvironment()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Where this file cannot be opened, the program counts as running without a debugger.
    if (!status.open(QIODevice::ReadOnly))
        return false;
    return tracerPidOf(status.readAll()) != 0;
}

int32_t SyncShell(const QString& commandLine, bool raiseOnFailure)
{
    static const QString kSource = QStringLiteral("SyncShell");
    // Words are split with quotes respected, but nothing is expanded: a "*" or "|" reaches the
    // program as a plain argument.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        throw Error(err::FileNotFound, kSource, QStringLiteral("File not found"));
    QProcess process;
    // The program writes to and reads from this process's own channels. Nothing is collected in
    // the QProcess, so no output has to be read while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    const QString program = words.takeFirst();
    process.start(program, words);
    // -1 means no time limit; false therefore tells that the start failed, not that it was slow.
    if (!process.waitForStarted(-1))
        throw Error(err::FileNotFound, kSource, QStringLiteral("File not found: %1").arg(program));
    // Short waits with the program's events in between, so that windows paint
    // and a shut-down asked for meanwhile ends the wait (QELDoEvents raises).
    waitWhileAnswering(process, [] { QELDoEvents(); });
    // A program that crashed has no usable exit code and counts as -1, so with raiseOnFailure it
    // raises an error as well. Exit code 3 is returned as 3, or raised as error 3.
    const int32_t code = process.exitStatus() == QProcess::NormalExit ? int32_t(process.exitCode()) : -1;
    if (code != 0 && raiseOnFailure)
        throw Error(code, kSource, QStringLiteral("Shell (%1)").arg(commandLine));
    return code;
}

QString folderToStartIn(const QString& initialFolder)
{
    if (initialFolder.isEmpty())
        return QString();
    const QFileInfo info(initialFolder);
    if (!info.isDir())
        return QString();
    // Qt's "/" form lets one test find a trailing separator of either kind; the native form is
    // restored at the end. Several separators are all dropped ("/home/x//" gives "/home/x"), while
    // isRoot keeps a drive root such as "C:/" whole.
    QString folder = QDir::fromNativeSeparators(initialFolder);
    while (folder.size() > 1 && folder.endsWith(u'/') && !QDir(folder).isRoot())
        folder.chop(1);
    return QDir::toNativeSeparators(folder);
}

Variant BrowseForFolder(QWidget* owner, const QString& title, QString& initialFolder, bool allowNewFolder)
{
    const QString start = folderToStartIn(initialFolder);
    // A folder that does not exist leaves the caller's text unchanged, and the picker gets an
    // empty start folder. The user's choice is only returned, never written to initialFolder.
    if (!start.isEmpty())
        initialFolder = start;
    filedialog::Request request;
    request.kind = filedialog::Kind::Folder;
    request.owner = owner;
    request.title = title;
    request.folder = start;
    request.allowNewFolder = allowNewFolder;
    const filedialog::Answer answer = filedialog::chooser()(request);
    if (answer.paths.isEmpty())
        return Variant();
    return Variant(QDir::toNativeSeparators(answer.paths.constFirst()));
}

void CopyToClipboard(const QString& ownFormatText, const QString& plainText)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // Both formats go into one object because setMimeData replaces the whole clipboard content.
    // The clipboard then owns the object, so it must not be deleted here.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kClipboardMimeType), ownFormatText.toUtf8());
    data->setText(plainText);
    clipboard->setMimeData(data);
}

bool PasteFromClipboard(const std::function<bool(const QString& text)>& load)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    const QString format = QString::fromLatin1(kClipboardMimeType);
    // An empty `load` is refused here, since calling an empty std::function throws. The text is
    // read as UTF-8, as CopyToClipboard wrote it.
    if (!data || !data->hasFormat(format) || !load)
        return false;
    return load(QString::fromUtf8(data->data(format)));
}

void SendKey(QWidget* target, int action)
{
    if (!target)
        return;
    switch (action) {
    case sendkey::Right: postKey(target, Qt::Key_Right, Qt::NoModifier); break;
    case sendkey::Down: postKey(target, Qt::Key_Down, Qt::NoModifier); break;
    // Return and Tab carry their character too, for controls that look at the event's text and not
    // only at its key.
    case sendkey::Enter: postKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")); break;
    case sendkey::AltDown: {
        // Without a focused widget the key goes to the target. A null target has already ended the
        // call, even if some widget has the focus.
        QWidget* focused = QApplication::focusWidget();
        postKey(focused ? focused : target, Qt::Key_Down, Qt::AltModifier);
        break;
    }
    case sendkey::Home: postKey(target, Qt::Key_Home, Qt::NoModifier); break;
    case sendkey::F4: postKey(target, Qt::Key_F4, Qt::NoModifier); break;
    case sendkey::Escape: postKey(target, Qt::Key_Escape, Qt::NoModifier); break;
    case sendkey::Tab: postKey(target, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")); break;
    case sendkey::F9: postKey(target, Qt::Key_F9, Qt::NoModifier); break;
    case sendkey::CtrlC: postKey(target, Qt::Key_C, Qt::ControlModifier); break;
    default: break;
    }
}

int32_t ColumnWidth(int count, bool withButton)
{
    if (count <= 0 && !withButton)
        return 0;
    const QFont font = QApplication::font();
    // A font set in pixels reports a point size of -1; its pixel size is then used in place of
    // points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    // Counts 0.7 pixels per point and character: 10 points and 5 characters give 35 pixels, 49
    // with a button. A negative count is taken as 0, which leaves the button's width alone.
    const double pixels = 0.7 * std::round(points) * std::max(count, 0) + (withButton ? kCellButtonPixels : 0);
    // Rounded to whole pixels before the conversion, so the result is a whole multiple of
    // TwipsPerPixel.
    return int32_t(std::lround(pixels)) * TwipsPerPixel;
}

std::optional<QColor> colorFromOle(const Variant& value)
{
    if (value.isEmpty() || value.isNull())
        return std::nullopt;
    bool ok = false;
    // Read as 64 bits so that both the signed and the unsigned spelling of a 32-bit number fit.
    // Only decimal digits are accepted; other text gives no colour.
    const qint64 n = value.toString().toLongLong(&ok);
    // System colours come as negative Longs (0x80000005 is -2147483643).
    if (!ok || n < qint64(INT32_MIN) || n > 0xFFFFFFFFLL)
        return std::nullopt;
    // The cast keeps the bit pattern: -2147483643 becomes 0x80000005, which the other overload
    // resolves as system colour 5, the palette's Base.
    return colorFromOle(n < 0 ? uint32_t(int32_t(n)) : uint32_t(n));
}

std::optional<QColor> colorFromOle(uint32_t u)
{
    // Only a top byte of exactly 0x80 marks a system colour, and its number is the lowest byte.
    // Another non-zero top byte is refused below.
    if ((u & 0xFF000000u) == 0x80000000u)
        return systemColor(int(u & 0xFFu));
    if (u > 0xFFFFFFu)
        return std::nullopt;
    // Red is in the lowest byte: 255 is pure red, and 16711680 (0xFF0000) pure blue.
    return QColor(int(u & 0xFFu), int((u >> 8) & 0xFFu), int((u >> 16) & 0xFFu));
}

void ApplyStyle(QWidget* control, const ds::ParamsPtr& style)
{
    if (!control || !style)
        return;
    // Starts from the control's own palette, as the font below does from its own font, so whatever
    // the style does not name keeps its value.
    QPalette palette = control->palette();
    bool paletteChanged = false;
    auto color = [&](const char* key, QPalette::ColorRole role, QPalette::ColorRole second) {
        const QString k = QString::fromLatin1(key);
        if (!style->Exists(k))
            return;
        // Sets two roles for each colour, because some controls paint with Window and WindowText
        // and others, such as text fields, with Base and Text.
        if (const auto c = colorFromOle(style->Item(k))) {
            palette.setColor(role, *c);
            palette.setColor(second, *c);
            paletteChanged = true;
        }
    };
    color("BackColor", QPalette::Window, QPalette::Base);
    color("ForeColor", QPalette::WindowText, QPalette::Text);
    if (paletteChanged) {
        control->setPalette(palette);
        // A plain child widget does not fill its own background, so without this a new Window
        // colour might not show.
        control->setAutoFillBackground(true);
    }
    QFont font = control->font();
    bool fontChanged = false;
    auto truth = [&](const char* key, void (QFont::*set)(bool)) {
        const QString k = QString::fromLatin1(key);
        if (!style->Exists(k))
            return;
        // Accepts any number, with non-zero as true (so -1 and 1 both are), or the words True and
        // False in any case. Other text returns before fontChanged is set.
        const Variant v = style->Item(k);
        bool ok = false;
        const QString text = v.toString().trimmed();
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            (font.*set)(n != 0);
        else if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            (font.*set)(true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            (font.*set)(false);
        else
            return;
        fontChanged = true;
    };
    truth("FontBold", &QFont::setBold);
    truth("FontItalic", &QFont::setItalic);
    if (style->Exists(QStringLiteral("FontSize"))) {
        bool ok = false;
        // A decimal comma is read as a point: "8,5" gives 8.5. The limits below keep zero and
        // negative sizes from setPointSizeF, which needs a positive value.
        const double size = style->Item(QStringLiteral("FontSize")).toString().trimmed().replace(u',', u'.').toDouble(&ok);
        if (ok && size > 0 && size < 500) {
            font.setPointSizeF(size);
            fontChanged = true;
        }
    }
    if (fontChanged)
        control->setFont(font);
}

bool FindHelpFile()
{
    QStringList candidates;
    candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html")
               // An install under a prefix: <prefix>/bin beside <prefix>/share.
               << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qel/help/index.html");
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << dir + QStringLiteral("/qel/help/index.html");
    for (const QString& path : candidates) {
        // The first existing file wins, so pages beside the program go before installed and shared
        // ones. The path is stored as absolute, so a later change of the working directory does
        // not matter.
        if (QFileInfo(path).isFile()) {
            helpFileRef() = QFileInfo(path).absoluteFilePath();
            return true;
        }
    }
    // Forgets a path from an earlier successful call, so the help functions agree with the answer
    // false.
    helpFileRef().clear();
    return false;
}

QString helpFile()
{
    return helpFileRef();
}

QString helpAddress(int32_t context)
{
    if (helpFileRef().isEmpty())
        return QString();
    QUrl url = QUrl::fromLocalFile(helpFileRef());
    // Context 12 gives an address ending in "index.html#12"; 0 adds no anchor.
    if (context != 0)
        url.setFragment(QString::number(context));
    return url.toString();
}

void ShowHelp(QWidget*, int32_t context, int32_t secondContext)
{
    // Only the pages found beside the program, and only while they are there.
    if (helpFileRef().isEmpty() || !QFileInfo(helpFileRef()).isFile())
        return;
    // The second context counts only when the first is 0; when both are 0, helpAddress gives the
    // start page.
    const int32_t topic = context != 0 ? context : secondContext;
    help::showAddress(QUrl(helpAddress(topic)));
}

QString GetFileVersion(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo file(path);
    const QDir ownFolder(QCoreApplication::applicationDirPath());
    // Canonical paths resolve symbolic links, so a link to the program is recognised as the
    // program. exists() comes first because a missing file has an empty canonical path. Files
    // beside the program count only when their name starts with "QEL" in capitals.
    const bool ours = file.exists()
        && (file.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
            || (file.absoluteDir() == ownFolder && file.fileName().startsWith(QLatin1String("QEL"))));
    if (!ours)
        return QString();
    constexpr qint64 kMajor = 6;
    // Major 6 in the high half is 393216; with a minor version of 5 the text is "393221".
    return QString::number((kMajor << 16) | qint64(UIGlobal::versionMinor()));
}

int titleBarWidth(const QWidget* window, const QString& title)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // `window` must not be null: its style supplies the bar height. Three such heights are added
    // to the title's width, so a title of 120.2 pixels with a bar of 24 needs 121 + 72 = 193.
    const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(title.trimmed()))) + 3 * bar;
}

}  // namespace qel
