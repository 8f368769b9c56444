// The administration program's main window: nine pages on a tab strip. No
// page but the database page (tab 1) may be chosen while no database is
// open, nor the archive page (tab 7) while the database is open with
// limited access; a refused choice returns to the tab shown before. A page
// reads its data when its tab is chosen (AdminPage::LoadContents). Closing
// closes the database as database_close.h says (refused while one is being
// opened or while the administrator keeps changes not saved). Position and language are kept under
// the settings application "QELAdmin".
#pragma once

#include "shared/commands.h"

#include <QtWidgets/QWidget>

#include <array>
#include <functional>

class QTabWidget;

namespace qel::admin {

class AdminPage;
class AdminDatabase;

// The tabs, counted from 1 as the pages are known.
namespace admintab {
constexpr int Database = 1;
constexpr int Users = 2;
constexpr int Navigator = 3;
constexpr int UserRights = 4;
constexpr int Tables = 5;
constexpr int Options = 6;
constexpr int Archive = 7;
constexpr int Connected = 8;
constexpr int Extras = 9;
constexpr int Count = 9;
}  // namespace admintab

// The page of the user guide that F1 opens over a tab (helppages.h): the
// database page's, the users and rights pages', the archive's, else the
// program's overview.
QString adminHelpPage(int tab);

class AdminMainWindow : public QWidget, public IQELCommands {
    Q_OBJECT
public:
    explicit AdminMainWindow(AdminDatabase& db, QWidget* parent = nullptr);
    ~AdminMainWindow() override;

    // Puts a page on its tab (1..9) in place of the empty one; the window owns it.
    void setPage(int tab, AdminPage* page);
    AdminPage* page(int tab) const;
    QTabWidget* tabs() const { return m_tabs; }
    // The tab shown (1..9).
    int currentTab() const;
    // Chooses a tab as a click on it does (refused choices return).
    void chooseTab(int tab);

    // The caption and the tab texts in the program's language.
    void setLanguage();
    // The language chosen in the client, else the one stored at this
    // program's last end, else the system's (0: UIStrings::systemLanguage).
    static int storedLanguage(int systemLanguage = 0);
    // Moves the window to the stored position.
    void restorePosition();

    // The main window's answer to commands: handled only for "cmd".
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // What F1 does with the page of the tab shown; by default the help pages
    // beside the program open it in the desktop's browser.
    void setHelpOpener(std::function<void(const QString& page)> opener) { m_helpOpener = std::move(opener); }

    // After the database closed: the database page shown, the caption without it.
    void databaseClosed();

    // The tab strip while a page keeps the user on it (an entry in progress).
    static void setTabStripEnabled(QWidget* inside, bool on);

protected:
    void closeEvent(QCloseEvent* event) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    // The window made as wide as its row of tabs (at most the screen), so every tab is in view.
    void fitTabs();
    void tabChosen(int index);
    bool allowed(int tab) const;
    void storeSettings();

    AdminDatabase& m_db;
    QTabWidget* m_tabs = nullptr;
    std::array<AdminPage*, admintab::Count> m_pages{};
    int m_remembered = admintab::Database;
    bool m_switching = false;
    int32_t m_targetId = 0;
    std::function<void(const QString& page)> m_helpOpener;
};

}  // namespace qel::admin
