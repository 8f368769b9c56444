// The programs' own help window: the guide's pages (HTML files beside the
// program, with their pictures) in a text browser with Back, Forward and
// Contents, so that F1 works on a machine without a web browser. Links
// between the guide's pages stay in the window; web and mail addresses go to
// the desktop; anything else, and every file outside the help folder, is
// not followed. One window per program, brought forward on the page asked
// for; a switch of the language shows the same page in the new language.
#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

class QTextBrowser;
class QToolButton;

namespace qel::help {

class HelpWindow : public QWidget {
public:
    // The window of the help folder (the folder of the guide's start page).
    explicit HelpWindow(const QString& helpFolder, QWidget* parent = nullptr);

    // The program's window, made at the first call (over the start page
    // that FindHelpFile found); null without help pages.
    static HelpWindow* program();

    // Shows a page of the help folder (a file URL, with an anchor where it
    // has one) and brings the window forward; false for an address that is
    // no file of the help folder.
    bool showPage(const QUrl& page);
    // Follows a link of a page as a click does.
    void followLink(const QUrl& link);

    QTextBrowser* browser() const { return m_browser; }
    QUrl page() const;

    // The texts in the user's language (also after a switch of it).
    void applyTexts();

private:
    bool inHelpFolder(const QUrl& url) const;
    void languageChanged();
    void placeFirst();

    QString m_folder;   // the help folder, absolute and clean
    QTextBrowser* m_browser = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_contents = nullptr;
    bool m_placed = false;
};

}  // namespace qel::help
