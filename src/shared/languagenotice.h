// The one announcement of a change of the user-interface language.
// UIStrings::setUILanguage announces every change here (the language dialog,
// the logon's stored choice), and whatever shows texts of the text table
// follows it on its own: the menus and toolbar, the navigator, the captions
// of the open windows, the status bar. So a switch reaches everything on the
// screen without one function that has to know them all.
#pragma once

#include <QtCore/QObject>

#include <functional>

namespace qel {

class LanguageNotice : public QObject {
    Q_OBJECT
public:
    static LanguageNotice& instance();

    // Calls `show` after every change of the language for as long as
    // `owner` lives (no owner: for the rest of the program).
    static QMetaObject::Connection follow(QObject* owner, std::function<void()> show);
    // Calls `show` now and after every change, as a window that puts up its
    // texts does: one piece of code for the first texts and the switch.
    static QMetaObject::Connection showAndFollow(QObject* owner, std::function<void()> show);

    // Tells every follower that the language is now `language`.
    void announce(int language);

Q_SIGNALS:
    void changed(int language);
};

}  // namespace qel
