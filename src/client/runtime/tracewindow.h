// The trace and debug window (frmDebug): shows the trace lines of the
// program, newest on top, each with its time, in fixed-width letters; long
// lines wrap within the window. Loading the window makes it the sink of the
// trace lines (QELTrace); lines whose flags meet the trace mask then appear
// in it. The switch "-l d" opens it at start; the Tools menu (for
// administrators) and Ctrl+Shift+click on the main window's status bar open
// it later (see client/shell/mainwin/traceswitch.h).
#pragma once

#include <QtWidgets/QWidget>

#include <cstdint>

class QPlainTextEdit;

namespace qel {

class frmDebug : public QWidget {
    Q_OBJECT
public:
    // The window keeps the newest lines; older ones drop off its end.
    static constexpr int MaxLines = 5000;
    // The window's title (text table) and the time before each trace line.
    static constexpr int TitleText = 1005;
    static constexpr const char* TimeFormat = "HH:mm:ss.zzz";

    // The loaded window, nullptr when none.
    static frmDebug* instance();
    static bool isLoaded() { return instance() != nullptr; }
    // Loads the window (not shown) and makes it the trace sink.
    static frmDebug* load();
    static void unload();
    // Shows or hides the loaded window; nothing when it is not loaded.
    static void toggle();
    // Sets the trace mask; a mask other than 0 also loads and shows the
    // window, since nothing else would show the lines.
    static void enableTracing(int32_t mask);
    // The mask of "-l d" and of a window opened by the user: every kind of line.
    static constexpr int32_t FullTrace = 0xFFFF;
    // Opens the window for the user: loaded, shown and in front, tracing
    // with the mask set before, else FullTrace; it stands over the main
    // window when there is one.
    static frmDebug* open();
    // The loaded window becomes a tool window of the owner's, which the
    // window manager keeps above it (also one opened before the main window
    // existed).
    static void standOver(QWidget* owner);

    // QELTrace.TraceOutput: to the loaded window with the time in front,
    // except under a developer's debugger.
    static void TraceOutput(const QString& text);
    // "object.procedure", and ": comment" when there is one.
    static QString traceLineText(const QString& objectName, const QString& procName, const QString& comment);

    // The text becomes the trimmed line, a line break and the old text.
    void AddLog(const QString& text);
    QPlainTextEdit* dbgLog() const { return m_log; }

    ~frmDebug() override;

    // Where the window first shows: at the bottom right of the main window
    // (of the screen before there is one), clear of the menus and toolbar.
    static QRect firstPlace(const QRect& over, const QSize& size);

private:
    frmDebug();
    // Puts the window at its first place before it is first shown.
    void placeFirst();
    QPlainTextEdit* m_log = nullptr;
    bool m_placed = false;
};

}  // namespace qel
