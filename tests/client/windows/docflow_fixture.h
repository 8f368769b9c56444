// The client's windows as a user meets them, on a copy of the demo database:
// the main window with the program's own hooks (only the message boxes and
// the status line are answered and noted by the test), the navigator's
// shortcuts opened as the navigator opens them, and the helpers that find a
// document window's header cells and grid columns.
#pragma once

#include "client/grid/grid_fixture.h"
#include "client/header/qelheader.h"
#include "client/shell/mainwindow.h"
#include "client/windows/listwindow.h"
#include "client/windows/sheetwindow.h"

#include <QtCore/QPointer>

#include <utility>
#include <vector>

namespace flowtest {

class FlowFixture : public gridtest::GridTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The navigator's choice of a list shortcut, opened in the main window and active.
    qel::ListWindow* openShortcut(const QString& index);
    // The window of any shortcut the navigator offers.
    qel::DataWindow* openShortcutWindow(const QString& index);
    void activate(qel::DataWindow* w);
    // The document windows open now, the hidden ones left out.
    static std::vector<qel::SheetWindow*> documentWindows();
    // The column of a grid whose cell shows the expression; -1 when none.
    static int column(qel::QELGrid& grid, const QString& expr);
    // The display position of the header cell that shows the expression.
    static std::pair<int, int> position(qel::QELHeader& head, const QString& expr);
    // Runs a command of the program's registry and lets its work run.
    static bool run(const QString& command);
    // The main window as a PNG under the screenshots folder.
    void shot(const QString& name);

    QPointer<qel::QELMDIMain> m_main;
};

}  // namespace flowtest
