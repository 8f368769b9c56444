/*
 * Turns a page name and a language code into a file on disk, then into a file URL, and hands that
 * to the program's help window. The help folder is taken from the start page's path at each call,
 * and nothing is kept here, so a new language or start page counts at the next call. An empty
 * string means no page along the way and ends as false.
 */
#include "shared/helppages.h"

#include "shared/helpwindow.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

namespace qel::help {

QString languageFolder(int language)
{
    switch (language) {
    case lang::Estonian: return QStringLiteral("et");
    case lang::Latvian: return QStringLiteral("lv");
    case lang::Finnish: return QStringLiteral("fi");
    default: return QStringLiteral("en");
    }
}

QString pageFile(const QString& helpFolder, const QString& page, int language)
{
    if (helpFolder.isEmpty())
        return QString();
    // Page names are the program's own words; anything that could leave the
    // folder is not a page.
    const bool plainName = !page.isEmpty() && !page.contains(QLatin1Char('/')) && !page.contains(QLatin1Char('\\'))
                           && !page.startsWith(QLatin1Char('.'));
    if (plainName) {
        for (const QString& folder : {languageFolder(language), languageFolder(lang::English)}) {
            const QFileInfo file(helpFolder + QLatin1Char('/') + folder + QLatin1Char('/') + page
                                 + QStringLiteral(".html"));
            if (file.isFile())
                return file.absoluteFilePath();
        }
    }
    // A name refused above lands here too: "../x" holds a slash, so it gives the start page, not a
    // file outside the folder.
    const QFileInfo start(helpFolder + QStringLiteral("/index.html"));
    return start.isFile() ? start.absoluteFilePath() : QString();
}

QString pageAddress(const QString& page, int32_t context)
{
    const QString start = helpFile();
    if (start.isEmpty())
        return QString();
    const QString file = pageFile(QFileInfo(start).absolutePath(), page, UIStrings::UILanguage());
    if (file.isEmpty())
        return QString();
    QUrl url = QUrl::fromLocalFile(file);
    if (context != 0)
        url.setFragment(QString::number(context));
    return url.toString();
}

QString pageOf(const QWidget* window)
{
    // The walk goes on past the window's own edge: a dialog that names no page takes the page of
    // its owner. A null window gives the main page.
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        const QString page = w->property(kPageProperty).toString();
        if (!page.isEmpty())
            return page;
    }
    return QString::fromLatin1(kMainPage);
}

bool showPage(const QString& page, int32_t context)
{
    const QString address = pageAddress(page, context);
    // The order matters: without an address the help window is not even made.
    return !address.isEmpty() && showAddress(QUrl(address));
}

bool showAddress(const QUrl& address)
{
    HelpWindow* window = HelpWindow::program();
    return window && window->showPage(address);
}

}  // namespace qel::help
