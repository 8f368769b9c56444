// The window the logon hands over to until the main window with the
// navigator and the data windows is built: it says who is logged on where,
// carries the status bar QELStatus writes into, and its File menu's Exit
// runs the command "cmdExit" through the command registry (Ctrl+Q, also as
// a hot key). Closing it ends the program the deferred way: the window goes,
// then message 1046 lets the logon window log off.
#pragma once

#include "client/shell/status.h"
#include "shared/commandaction.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtWidgets/QMainWindow>

#include <memory>

class QLabel;

namespace qel {

class MainPlaceholder : public QMainWindow, public IQELCommands {
    Q_OBJECT
public:
    // The command that ends the program.
    static QString exitCommand() { return QStringLiteral("cmdExit"); }

    MainPlaceholder(const QString& user, const QString& database, QWidget* parent = nullptr);
    ~MainPlaceholder() override;

    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    StatusBarView* statusView() const { return m_status.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QELBug m_bug;
    int32_t m_targetId = 0;
    std::unique_ptr<QStatusBarView> m_status;
    std::unique_ptr<CommandAction> m_exitItem;
    bool m_closed = false;
};

}  // namespace qel
