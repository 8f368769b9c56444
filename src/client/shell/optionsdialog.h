// The options dialog (Tools > Options): the options of a user (User page:
// options of levels U, G and empty, the chosen user's own values over the
// database-wide ones), the database-wide options (General page: levels G and
// empty, administrators only) and the options of this computer (Environment
// page: level L, kept in the program's settings), and the hot keys of the
// commands (hotkeypage.h) and the user's favourites (favouritespage.h).
// Which options exist, their
// pages, editors and order come from the option definitions (optiondefs.h).
// Nothing is written before OK; the database writes of one OK are one
// transaction, so a write the server refuses changes nothing and is shown.
#pragma once

#include "client/data/dataglobals.h"
#include "client/shell/favouritespage.h"
#include "client/shell/hotkeypage.h"
#include "client/shell/optiondefs.h"
#include "shared/propsheet.h"
#include "shared/qelbug.h"

#include <QtWidgets/QDialog>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace qel {

class QELSettings;

class QELOptions : public QDialog {
    Q_OBJECT
public:
    struct Host {
        DataGlobalsPtr session;
        // The settings of this computer; null: the program's.
        QELSettings* settings = nullptr;
        // The message box (prompt, style, title); empty: QELMsgBox.
        std::function<int32_t(const QString&, int32_t, const QString&)> msgBox;
        // The installed printers; empty: the system's.
        std::function<QStringList()> printers;
        // The command registry of the Hotkeys page; null: the program's.
        QELCommands* commands = nullptr;
        // The command a new favourite runs; empty: the program's input box.
        FavouritesPage::Choose chooseCommand;
        // The favourites were stored: the link bar is built again.
        std::function<void()> linkBarChanged;
    };

    explicit QELOptions(Host host, QWidget* parent = nullptr);
    ~QELOptions() override;

    // A colour was changed and saved (the open grids fetch their rows again).
    bool bColorsChanged() const { return m_coloursSaved; }

    // SaveSettings: every changed option written; false (and the database
    // as it was) when the server refused a write, which was shown.
    bool save();

    PropSheet* sheet(options::Page page) const { return m_sheets[std::size_t(page)]; }
    // The Hotkeys page's sheet (the fourth tab), filled when first shown.
    PropSheet* hotKeySheet() const { return m_hotKeySheet; }
    // The Favourites page's sheet and buttons (the fifth tab).
    PropSheet* favouritesSheet() const { return m_favouritesSheet; }
    QPushButton* favouritesButton(int which) const { return m_favouriteButtons[std::size_t(which)]; }
    enum FavouriteButton { MoveUp = 0, MoveDown = 1, Add = 2, Delete = 3 };
    QTabWidget* tabs() const { return m_tabs; }
    QComboBox* users() const { return m_users; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* info() const { return m_info; }
    bool administrator() const { return m_admin; }
    bool mayEditOptions() const { return m_mayEdit; }
    int32_t chosenUser() const { return m_chosenUser; }

    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QELSettings& settings() const;
    int32_t message(const QString& prompt, int32_t style);
    void buildUi();
    void loadUsers();
    void fill(options::Page page);
    void loadLists(options::Page page, PropItem& item);
    bool accepts(options::Page page, const PropItem& item, const QString& value);
    const options::OptionDef* definition(const PropItem& item) const;
    QString caption(const QString& text) const;
    bool userEdits() const;
    void userChosen(int index);
    bool saveDatabase(options::Page only, bool both);
    void saveLocal();
    void restorePlace();
    void keepPlace();

    Host m_host;
    QELBug m_bug;
    std::shared_ptr<ds::QELConnect> m_connection;
    std::vector<options::OptionDef> m_defs;
    std::array<PropSheet*, 3> m_sheets{};
    PropSheet* m_hotKeySheet = nullptr;
    std::unique_ptr<HotKeyPage> m_hotKeys;
    PropSheet* m_favouritesSheet = nullptr;
    std::array<QPushButton*, 4> m_favouriteButtons{};
    std::unique_ptr<FavouritesPage> m_favourites;
    QTabWidget* m_tabs = nullptr;
    QComboBox* m_users = nullptr;
    QLabel* m_info = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    int32_t m_me = 0;
    int32_t m_chosenUser = 0;
    int m_chosenIndex = -1;
    bool m_admin = false;
    bool m_mayEdit = false;
    bool m_coloursChanged = false;
    bool m_coloursSaved = false;
    bool m_printersLoaded = false;
    bool m_placed = false;
};

}  // namespace qel
