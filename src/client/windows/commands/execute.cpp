/*
 * Runs a command on a data window by wrapping the window in a short-lived adapter and handing it
 * to the command runner. The handlers see only the CommandWindow interface; the adapter forwards
 * their calls to the window, its document object, its grid or its sheet. Members about tabs and
 * sheet numbers work through a pointer that is null unless the window is a multi-sheet one, and
 * then give neutral answers or do nothing. Changes made through the adapter land in the window
 * itself, so they outlast the command.
 */
#include "client/windows/commands/execute.h"

#include "client/document/dochooks.h"
#include "client/sheet/docsheetapi.h"
#include "client/windows/commands/command_window.h"
#include "client/windows/datawindow.h"
#include "client/grid/qelgrid.h"
#include "client/windows/listwindow.h"
#include "client/windows/multisheetwindow.h"
#include "client/windows/sheetwindow.h"

#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

namespace qel {

namespace {

// Stored window places are in twips.
constexpr int kTwipsPerPixel = window::kTwipsPerPixel;

// A data window as its command handlers see it.
class WindowAdapter : public wincmd::CommandWindow {
public:
    explicit WindowAdapter(DataWindow& w) : m_w(w), m_multi(qobject_cast<MultiSheetWindow*>(&w))
    {
        m_bug.Register(w.className());
    }

    wincmd::WindowKind kind() const override { return m_w.kind(); }
    QELBug& bug() override { return m_bug; }
    DocObjectPtr doc() const override { return m_w.docOB; }
    QELGrid* grid() override { return m_w.grid(); }
    DocSheetApi* sheet() override { return m_w.sheet(); }
    // Sheet numbers count from 1, so 0 means the window has no sheet tabs.
    int32_t curSheet() const override { return m_multi ? m_multi->curSheet : 0; }
    int32_t sheetCount() const override { return m_multi ? m_multi->tabCount() : 0; }
    DocSheetApi* sheetAt(int32_t index) override { return m_multi ? m_multi->sheetAt(index) : nullptr; }
    void markSheetForReload(int32_t index) override
    {
        if (!m_multi || !m_multi->aSI.isArray())
            return;
        const VariantArray& infos = m_multi->aSI.array();
        // Turns the sheet number into an array position whatever the lower bound is: with bounds 0
        // to 2, sheet 3 gives 0 + 3 - 1 = 2, while sheet 4 gives 3 and is ignored.
        const int32_t at = infos.lbound() + index - 1;
        if (at <= infos.ubound() && infos.at(at).isObject())
            infos.at(at).toObject()->set(QStringLiteral("needRefresh"), Variant(true));
    }
    // The window's refresh without a new data object re-reads the current
    // sheet and marks the sheets that depend on it.
    void syncTabs() override
    {
        if (m_multi)
            m_multi->Refresh(nullptr, Variant::null(), Variant());
    }
    // A window without tabs answers true, so callers need not ask for its kind first.
    bool tabsEnabled() const override { return !m_multi || !m_multi->tabs() || m_multi->tabs()->isEnabled(); }
    void setTabsEnabled(bool on) override
    {
        if (m_multi && m_multi->tabs())
            m_multi->tabs()->setEnabled(on);
    }
    void selectSheet(int32_t index) override
    {
        if (m_multi)
            m_multi->selectSheet(index);
    }

    FormCachePtr linkForms() override { return m_w.linkFormCache; }

    bool activated() const override { return m_w.state().activated; }
    bool isLinkForm() const override { return m_w.state().isLinkForm; }
    bool isCachedList() const override { return m_w.state().isCachedList; }
    bool keepFocusOnSave() const override { return m_w.state().keepFocusOnSave; }
    void setLinkChanged(bool on) override { m_w.state().linkChanged = on; }
    void setNeedCacheClearing(bool on) override { m_w.setNeedCacheClearingFlag(on); }
    void setSelRowCount(int32_t count) override { m_w.state().selRowCount = count; }

    bool refresh(const SDObjectPtr& data, const Variant& bookmark) override
    {
        return m_w.Refresh(data, bookmark, Variant());
    }
    void unloadWindow() override { m_w.closeByCode(); }
    void setScriptValue(const QString& name, const Variant& value) override
    {
        // Without a document object the value is dropped silently.
        if (m_w.docOB)
            docSetScriptValue(*m_w.docOB, name, value);
    }
    void postToHosted(int message) override { m_w.postMessage(message); }
    wincmd::ShowState showState() const override
    {
        const QMdiSubWindow* frame = m_w.subWindow();
        // Minimized is tested first and so wins if both states are set; a window with no MDI frame
        // counts as Normal.
        if (frame && frame->isMinimized())
            return wincmd::ShowState::Minimized;
        if (frame && frame->isMaximized())
            return wincmd::ShowState::Maximized;
        return wincmd::ShowState::Normal;
    }
    QRect placeTwips() const override
    {
        // The frame is measured when there is one, because a widget inside a frame has its
        // geometry relative to that frame. The cast gives both branches one pointer type.
        const QWidget* frame = m_w.subWindow() ? static_cast<const QWidget*>(m_w.subWindow()) : &m_w;
        const QRect g = frame->geometry();
        return QRect(g.left() * kTwipsPerPixel, g.top() * kTwipsPerPixel, g.width() * kTwipsPerPixel,
                     g.height() * kTwipsPerPixel);
    }
    void updateLayoutPrefs() override { m_w.updateLayoutPrefs(); }
    void applyFeatures() override
    {
        Variant none;
        if (auto* list = dynamic_cast<ListWindow*>(&m_w)) {
            list->SetRTFeatures();
            // The features are set before the layout refresh, so the refresh already works with
            // them; the sheet branch below keeps the same order.
            if (m_w.grid())
                m_w.grid()->Execute(QStringLiteral("cmdRefreshLayout"), none);
            return;
        }
        if (auto* single = dynamic_cast<SheetWindow*>(&m_w))
            single->SetRTFeatures();
        else if (m_multi)
            m_multi->SetRTFeatures(m_multi->curSheet);
        if (DocSheetApi* sheet = m_w.sheet())
            sheet->Execute(QStringLiteral("cmdRefreshLayout"), none);
    }
    window::WindowState* findState() override { return &m_w.state(); }

private:
    DataWindow& m_w;
    // Not owned; null for every other kind of window, so each use tests it.
    MultiSheetWindow* m_multi;
    QELBug m_bug;
};

}  // namespace

bool executeWindowCommand(DataWindow& window, const QString& command, Args& params)
{
    // The adapter lives on the stack for this one call, so a handler must not keep a reference to
    // it. A command run on another window from within a handler gets an adapter of its own.
    WindowAdapter adapter(window);
    return wincmd::runWindowCommand(adapter, command, params);
}

}  // namespace qel
