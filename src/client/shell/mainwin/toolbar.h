// The main window's two bars.
//
// The toolbar holds fixed command buttons given by menu number (see
// MainToolBar::layout()); each is bound to its command in the registry, so it
// enables, checks and hides with it, and its tool tip is the command's
// caption with the key text in brackets ("Print (Ctrl+P)").
//
// The link bar holds the user's favourites: form shortcuts sent from the
// navigator (menu number 1110, the command cmd_OpenShortcut, whose parameter
// is the shortcut id) and commands placed there in the options. The entries
// are kept per user in the option LinkBar/Buttons (a row of QELMOption) as a
// section text: one section per entry named "1", "2", ..., its own value the
// menu number, its keys "Caption", "ImgKey" and "CmdParam". The bar is hidden
// while it has no entries.
#pragma once

#include "shared/commandaction.h"
#include "shared/qelbug.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel {

namespace ds {
class QELConnect;
}

class clsCommand;

// "Caption (key)" without the "&" marks; the caption alone without a key.
QString buttonToolTip(const clsCommand& command);

// Buttons of one bar bound to their commands.
class BoundButtons {
public:
    BoundButtons() = default;
    ~BoundButtons();
    BoundButtons(const BoundButtons&) = delete;
    BoundButtons& operator=(const BoundButtons&) = delete;

    // Adds a button for the command to the bar; the click runs run(name).
    QAction* add(QToolBar& bar, const clsCommand& command, const QString& text, const QString& imageKey,
                 bool checkable, std::function<void()> run);
    // Tool tips in the current language.
    void recaption();
    // Unbinds and removes the buttons.
    void clear();
    QAction* button(const QString& command) const;
    int count() const { return int(m_buttons.size()); }

private:
    struct Button {
        QString command;
        QPointer<QAction> action;
        std::unique_ptr<CommandAction> binding;
    };
    std::vector<Button> m_buttons;
};

class MainToolBar {
public:
    // The buttons by menu number; 0 is a separator.
    static const std::vector<int16_t>& layout();

    // Adds the buttons of the commands that are registered.
    void build(QToolBar& bar);
    void recaption() { m_buttons.recaption(); }
    void clear() { m_buttons.clear(); }
    QAction* button(const QString& command) const { return m_buttons.button(command); }

private:
    QELBug m_bug;
    BoundButtons m_buttons;
};

// One favourite of the link bar.
struct LinkBarEntry {
    QString name;        // "1", "2", ...
    int16_t index = 0;   // the command's menu number (1110: a form shortcut)
    QString caption;     // empty: the command's caption
    QString imageKey;    // empty: the command name
    QString parameter;   // a shortcut's id
};

// Whether a caption (without "&" marks) is the command's caption in one of
// the program's languages.
bool isCommandCaption(const QString& caption, const clsCommand& command);

// The text a favourite shows: its own caption, unless it has none or it is
// the command's caption in one of the program's languages (as the command
// read when the favourite was added): then the command's caption in the
// current language, so it follows a switch. Without "&" marks; the entry's
// own caption where there is no command.
QString linkBarCaption(const LinkBarEntry& entry, const clsCommand* command);

class LinkBar {
public:
    static constexpr int16_t OpenShortcut = 1110;

    // How the bar reaches the user's stored entries and opens a shortcut.
    struct Store {
        std::shared_ptr<ds::QELConnect> connection;
        int32_t userId = 0;
    };

    // The stored entries in order; nullopt when they cannot be read.
    static std::optional<std::vector<LinkBarEntry>> read(const Store& store);
    // Stores the entries as the user's whole list; false when it cannot.
    static bool save(const Store& store, const std::vector<LinkBarEntry>& entries);
    // The entries as their stored text and back.
    static QString toText(const std::vector<LinkBarEntry>& entries);
    static std::vector<LinkBarEntry> fromText(const QString& text);
    // The name a new entry takes: one above the highest numeric name.
    static QString nextName(const std::vector<LinkBarEntry>& entries);
    // With Shift held, four commands run their alternates.
    static QString shiftAlternate(const QString& command);

    // Builds the bar from the stored entries; a shortcut button opens the
    // shortcut through openShortcut(id).
    void build(QToolBar& bar, const Store& store, std::function<void(int32_t shortcutId)> openShortcut);
    // Adds a button and stores it as a new entry (the navigator's "send to
    // the link bar"); true when the button was added.
    bool add(const Store& store, int16_t index, const QString& caption, const QString& imageKey,
             const QString& parameter);
    // Empties the bar and builds it again from the stored entries.
    void reload(const Store& store);
    // Tool tips, and the texts of the buttons that show their command's
    // caption, in the current language.
    void recaption();
    void clear();
    const BoundButtons& buttons() const { return m_buttons; }

private:
    bool addButton(const LinkBarEntry& entry);
    void click(const QString& command, const QString& parameter);

    QELBug m_bug;
    QPointer<QToolBar> m_bar;
    std::function<void(int32_t)> m_openShortcut;
    BoundButtons m_buttons;
    std::vector<std::pair<QPointer<QAction>, LinkBarEntry>> m_shown;   // each button's entry
};

}  // namespace qel
