// The preview of a report (MDI_Print): a window of the main window's area
// showing one report's laid-out pages in the report viewer. While it is the
// active window it carries out the page moves (first, previous, next, last
// page), print (the printer setup, then the pages asked for: all, a range
// or the page shown), fast print and modify (the report handed to the
// manager's edit cycle); Ctrl+F4 closes it and its other keys go to the
// hot keys first. Several previews may be open; closing a report's
// previews is the report's CloseReport. A report that failed leaves its
// list when its preview closes, so the next print prepares it anew.
#pragma once

#include "client/output/report.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QMdiArea;
class QMdiSubWindow;

namespace qel::report {
class ReportViewer;
}

namespace qel::output {

class PreviewWindow : public QWidget, public IQELCommands {
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("MDI_Print"); }

    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // QELReport.PreView: a new preview of the report in the area (the main
    // window's when none is given), placed where the last one was left,
    // shown and active. nullptr when the report could not be laid out (the
    // report is then marked failed, its error logged and told) or there is
    // no area.
    static PreviewWindow* open(const ReportPtr& report, int copies, QMdiArea* area = nullptr);
    // Closes the report's previews; false when one refused (busy).
    static bool closePreviewsOf(const QELReport& report);
    // The previews open now, oldest first.
    static std::vector<PreviewWindow*> openPreviews();

    // The report shown: caption "<type> - <name>", the status message its name.
    void setReport(const ReportPtr& report);
    const ReportPtr& report() const { return m_report; }
    // Lays the report out into the viewer; false (report marked failed,
    // logged, told) when it cannot be.
    bool loadDocument();
    // Shows the pages with that number of copies for the prints; the window
    // becomes active.
    void ShowReport(int copies);

    bool Execute(const QString& command, Args& params) override;
    bool Execute(const QString& command)
    {
        Args none;
        return Execute(command, none);
    }
    int32_t QueryID() override { return m_targetId; }
    bool Handles(const QString& command) override;

    bool active() const { return m_active; }
    // Set while a print runs: the window refuses to close.
    bool busy() const { return m_busy; }
    report::ReportViewer* viewer() const { return m_viewer; }
    QMdiSubWindow* subWindow() const;

    // The commands this window is a target of.
    static const QStringList& commands();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void attach(QMdiArea* area);
    void activate();
    void deactivate();
    void showStatus();
    void enableCommands();
    void logAction(const QString& what);
    // Ctrl+F4 closes; other keys go to the hot keys. True when consumed.
    bool handleKey(int qtKey, Qt::KeyboardModifiers modifiers);
    void print();
    void printFast();
    void modify();
    void unload();
    void closeFrame();

    QELBug m_bug;
    ReportPtr m_report;
    QString m_dispName;
    report::ReportViewer* m_viewer = nullptr;
    int32_t m_targetId = 0;
    int m_copies = 1;
    bool m_active = false;
    bool m_busy = false;
    bool m_unloaded = false;
    QString m_suffix;
    // The window that was active when the preview opened: active again
    // when the preview closes.
    QPointer<QMdiSubWindow> m_returnTo;
};

// Fills previewHook() and previewCloseHook() with the preview window.
void installPreview();

}  // namespace qel::output
