// The client's main window (QELMDIMain): the menu bar built from the command
// table, the area holding the list and document windows, and the status bar
// QELStatus writes into. It carries out the program-wide window commands
// (exit, tiling, cascading, next and close window). Closing it ends the
// program the deferred way: the window goes, then message 1046 lets the logon
// window log off.
#pragma once

#include "client/shell/menutable.h"
#include "client/shell/status.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtWidgets/QMainWindow>

#include <memory>

class QMdiArea;

namespace qel {

class QELMDIMain : public QMainWindow, public IQELCommands {
    Q_OBJECT
public:
    // The design caption the server and user names follow.
    static QString designCaption() { return QStringLiteral("QEL 6.6"); }
    // The commands this window carries out, as the start-up state allows.
    static QStringList ownCommands(const MenuConditions& conditions);

    QELMDIMain(const QString& user, const QString& serverName, const MenuConditions& conditions,
               QWidget* parent = nullptr);
    ~QELMDIMain() override;

    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    QMdiArea* mdiArea() const { return m_area; }
    MainMenus& menus() { return m_menus; }
    StatusBarView* statusView() const { return m_status.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Side by side (columns) or one above the other (rows).
    void tile(bool sideBySide);
    void cascade();
    // Minimised windows in a row along the bottom edge.
    void arrangeIcons();
    void fillWindowList();

    QELBug m_bug;
    int32_t m_targetId = 0;
    QMdiArea* m_area = nullptr;
    MainMenus m_menus;
    std::unique_ptr<QStatusBarView> m_status;
    QList<QAction*> m_windowItems;
    bool m_closed = false;
};

}  // namespace qel
