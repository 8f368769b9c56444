// The user guide as the programs' help: one page per subject in a folder per
// language beside the start page the program found (FindHelpFile:
// "<help>/index.html", pages "<help>/<language>/<page>.html" with language
// "en", "et", "lv" or "fi"). A window names its page by the property
// "helpPage"; F1 and Help open that page in the user's language, the English
// page where the language has none, the start page where neither exists.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <cstdint>

class QWidget;

namespace qel::help {

// The name of the widget property a window sets to its page ("registers").
inline constexpr const char* kPageProperty = "helpPage";
// The page of the main window, and of any window that names none.
inline constexpr const char* kMainPage = "main-window";

// The folder of a language code (lang::English ... ): "en", "et", "lv", "fi";
// English for a language the guide is not written in.
QString languageFolder(int language);

// The page's file under the help folder (the folder of the start page): the
// language's, else the English one, else the start page; "" without one.
QString pageFile(const QString& helpFolder, const QString& page, int language);

// The address of the page in the current language (a file URL, with the
// anchor "#<context>" when the context is not 0); "" without help pages.
QString pageAddress(const QString& page, int32_t context = 0);

// The page a window names (its own property or that of the nearest window
// holding it), else the main window's page.
QString pageOf(const QWidget* window);

// Shows the page in the program's help window (helpwindow.h); false
// without help pages.
bool showPage(const QString& page, int32_t context = 0);
// Shows a page of the help pages by its address (a file URL, with an
// anchor) in the help window; false for an address outside them.
bool showAddress(const QUrl& address);

}  // namespace qel::help
