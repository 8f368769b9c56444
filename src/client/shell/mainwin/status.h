// QELStatus: the one object through which the client writes to the main
// window's status bar (messages, the record position of a data object, the
// page of a preview, nested wait messages with the hourglass and the busy
// animation), and the sink of the data server's callbacks (IQELCallback:
// message boxes asked for by server work that runs without a progress
// window). Without a main window nothing is shown; the object works during
// start-up and shut-down as well.
#pragma once

#include "client/data/sdobject.h"
#include "client/shell/mainwin/mainlook.h"
#include "platform/object.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QLabel;
class QStatusBar;
class QTimer;
class QWidget;

namespace qel {

// The status bar of the main window as QELStatus writes into it.
class StatusBarView {
public:
    virtual ~StatusBarView();
    // Panels by key: "msg" messages, "rec" record and page information.
    virtual void setPanelText(const QString& key, const QString& text) = 0;
    virtual QString panelText(const QString& key) const = 0;
    // Repaints the bar at once.
    virtual void repaint() {}
    // The main window's mouse pointer: 0 default, 11 hourglass.
    virtual void setMousePointer(int) {}
    // The main window's busy animation.
    virtual void startBusyAnimation() {}
    virtual void stopBusyAnimation() {}
};

// The two panels over a QStatusBar, the pointer over its window.
class QStatusBarView : public StatusBarView {
public:
    explicit QStatusBarView(QStatusBar* bar);
    void setPanelText(const QString& key, const QString& text) override;
    QString panelText(const QString& key) const override;
    void repaint() override;
    void setMousePointer(int pointer) override;
    // The main window's busy animation, played while wait messages show.
    void setAnimation(BusyAnimation* animation) { m_animation = animation; }
    void startBusyAnimation() override;
    void stopBusyAnimation() override;

private:
    QPointer<BusyAnimation> m_animation;
    QPointer<QStatusBar> m_bar;
    QPointer<QLabel> m_msg;
    QPointer<QLabel> m_rec;
};

class QELStatus : public Object {
public:
    static constexpr int DelayMs = 500;
    static constexpr int RepaintNow = 0x1000;   // Message option: repaint at once
    static constexpr int Hourglass = 11;

    QELStatus();
    ~QELStatus() override;
    // The program's instance, made on first use.
    static QELStatus& instance();
    static std::shared_ptr<QELStatus> instancePtr();

    // Where the status bar is: the main window gives its view while it
    // exists; nullptr (or no provider) means there is none.
    void setViewProvider(std::function<StatusBarView*()> provider) { m_viewProvider = std::move(provider); }

    void Message(const QString& message, int options = 0);
    // The record position of a data object in the "rec" panel: "Invoices
    // (5[12]/120+)". An empty data object clears it; delayed texts appear
    // DelayMs after the last delayed call.
    void RecInfo(const SDObjectPtr& data, bool filtered, bool delayed, int32_t selCount, int32_t rowCount,
                 int32_t rowActualCount, bool rowFiltered);
    void PageInfo(int16_t currentPage, int16_t pages, bool additional);
    void RecReadInfo(int32_t recordsRead);
    // A text opens a wait message with the pointer; "" closes the innermost.
    void WaitMsg(const QString& message, int pointer = Hourglass);
    // Closes every wait message and restores the idle state.
    void ClearStatus();

    const QString& MsgText() const { return m_msgText; }
    int16_t waitCount() const { return m_waitCount; }
    // The record text the delay timer will show ("" when none is pending).
    QString pendingRecordText() const;

    // IQELCallback as the data server calls it.
    Variant CallBack(int32_t callerId, const QString& command, const QString& message, const Variant& param);
    bool InputBox(int32_t callerId, const ObjectPtr& params, int32_t buttons, const QString& title);
    int32_t MsgBox(int32_t callerId, const QString& prompt, int32_t buttons, const QString& title,
                   const QString& helpfile, int32_t context);
    bool Notify(int32_t callerId, int32_t notify, const QString& message, const Variant& param);

    // The text RecInfo shows (without the display-name look-up): "Invoices
    // (5[12]/120)", with the window's filter on "Invoices (5[12]/120,
    // filtered)" in the user's language.
    static QString recordText(const QString& name, int32_t position, int32_t count, bool filtered, int32_t selCount,
                              int32_t rowCount, int32_t rowActualCount, bool rowFiltered);

    QString typeName() const override { return QStringLiteral("QELStatus"); }

protected:
    const MemberTable* memberTable() const override;

private:
    StatusBarView* view() const;
    void stopDelay();
    void showRecord(const QString& text);
    // A new language: the record panel is written again in it.
    void followLanguage();

    QELBug m_bug;
    std::function<StatusBarView*()> m_viewProvider;
    QString m_msgText;
    int16_t m_waitCount = 0;
    QString m_pendingRecord;
    std::unique_ptr<QTimer> m_delay;
    // The data object last shown: its cache, type name and display name.
    std::weak_ptr<ds::QELObjCache> m_lastCache;
    QString m_lastType;
    QString m_lastName;
    // Writes the record panel's last text again (in the current language).
    std::function<void()> m_reshow;
    QMetaObject::Connection m_languageFollower;
};

}  // namespace qel
