// The guide's page for a window: the user's language, else English, else the
// start page; names that would leave the help folder are no pages; a window
// names its page or takes the one of the window it lies in.
#include "shared/helppages.h"

#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QWidget>

namespace {

using namespace qel;

void touch(const QString& file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(HelpPages, TheLanguagesPageElseTheEnglishElseTheStartPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString help = dir.path();
    for (const char* file : {"index.html", "en/documents.html", "et/documents.html", "en/registers.html",
                             "fi/registers.html.bak", "secret.html"})
        touch(help + QLatin1Char('/') + QLatin1String(file));
    const struct {
        const char* page;
        int language;
        const char* file;   // under the help folder
    } cases[] = {
        {"documents", lang::Estonian, "et/documents.html"},
        {"documents", lang::English, "en/documents.html"},
        {"documents", lang::Latvian, "en/documents.html"},     // no Latvian page
        {"registers", lang::Finnish, "en/registers.html"},
        {"documents", lang::Russian, "en/documents.html"},     // no guide in the language
        {"archive", lang::Estonian, "index.html"},             // no such page
        {"", lang::English, "index.html"},
        {"../secret", lang::English, "index.html"},
        {"../../en/documents", lang::Estonian, "index.html"},
        {"et/documents", lang::English, "index.html"},
        {".hidden", lang::English, "index.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(help::pageFile(help, QString::fromUtf8(c.page), c.language),
                  QDir(help).absoluteFilePath(QString::fromLatin1(c.file)))
            << c.page << " in " << c.language;
    EXPECT_EQ(help::pageFile(QString(), QStringLiteral("documents"), lang::English), QString());
    QFile::remove(help + QStringLiteral("/index.html"));
    EXPECT_EQ(help::pageFile(help, QStringLiteral("archive"), lang::English), QString());
}

TEST(HelpPages, AWindowNamesItsPageOrTakesItsContainers)
{
    QWidget main;
    auto* area = new QWidget(&main);
    auto* window = new QWidget(area);
    auto* cell = new QWidget(window);
    EXPECT_EQ(help::pageOf(cell), QLatin1String(help::kMainPage));
    EXPECT_EQ(help::pageOf(nullptr), QLatin1String(help::kMainPage));
    main.setProperty(help::kPageProperty, QStringLiteral("main-window"));
    window->setProperty(help::kPageProperty, QStringLiteral("documents"));
    EXPECT_EQ(help::pageOf(cell), QStringLiteral("documents"));
    EXPECT_EQ(help::pageOf(window), QStringLiteral("documents"));
    EXPECT_EQ(help::pageOf(area), QStringLiteral("main-window"));
}

}  // namespace
