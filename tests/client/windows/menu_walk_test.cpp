// The menus of every kind of window (the main window alone, with a list, a
// document and a multi-sheet window active, the navigator's pop-up menus, the
// script editor) in every language: no caption is a raw name (a command or
// function name, a form's index), and none stays English where the program
// has a translation of it (the text table, the database's field names).
#include "docflow_fixture.h"

#include "client/document/forminfo.h"
#include "client/navigator/navigator.h"
#include "client/navigator/navigatorwindow.h"
#include "client/scripteditor/scripteditor.h"
#include "client/windows/formwindows.h"
#include "shared/uistrings.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <functional>

namespace flowtest {
namespace {

using namespace qel;

// A caption as shown: without its access key mark and its shortcut.
QString shownCaption(const QString& text)
{
    QString shown = text.section(QLatin1Char('\t'), 0, 0);
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QChar(0x01), QLatin1Char('&'));
    return shown.trimmed();
}

// A name of the program rather than a text: one word that is a command name
// ("cmdFileOpen"), joins words without blanks ("CreateCashInCome"), runs
// capitals into a word ("QELSDInvoiceDoc") or holds an underscore.
bool isRawName(const QString& caption)
{
    static const QRegularExpression name(QStringLiteral("^(cmd[A-Z_].*|\\S*[a-z][A-Z]\\S*|\\S*[A-Z]{3,}[a-z]\\S*|\\S*_\\S*)$"));
    return !caption.contains(QLatin1Char(' ')) && name.match(caption).hasMatch();
}

TEST(MenuCaptions, RawNamesAreToldFromTexts)
{
    for (const char* raw : {"CreateCashInCome", "QELSDInvoiceDoc", "cmdFileOpen", "cmd_ShowSAXEditor", "Doc_Save"})
        EXPECT_TRUE(isRawName(QString::fromLatin1(raw))) << raw;
    for (const char* text : {"Create incoming cash payment", "QEL", "OK", "Close QEL", "Myyntilasku", "E-mail",
                             "'Credit register' payment defaults", "Save As...", "&Help"})
        EXPECT_FALSE(isRawName(shownCaption(QString::fromUtf8(text)))) << text;
}

// Records what the navigator asks of the program; opens nothing.
class QuietNavigatorHost : public nav::NavigatorHost {
public:
    void openForm(const FormObjectPtr&, bool) override {}
};

class MenuWalk : public DocumentFlow {
protected:
    // Every caption of a menu and its submenus (filled as they are about to
    // be shown), with the path that leads to it.
    void collect(QMenu* menu, const QString& path, QStringList& out)
    {
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString caption = shownCaption(action->text());
            if (caption.isEmpty())
                continue;
            out << path + QStringLiteral(" > ") + caption;
            if (action->menu())
                collect(action->menu(), path + QStringLiteral(" > ") + caption, out);
        }
    }
    QStringList captionsOf(QMenuBar* bar, const QString& window)
    {
        QStringList out;
        for (QAction* action : bar->actions()) {
            if (!action->isVisible() || !action->menu())
                continue;
            const QString caption = shownCaption(action->text());
            out << window + QStringLiteral(": ") + caption;
            collect(action->menu(), window + QStringLiteral(": ") + caption, out);
        }
        return out;
    }

    // The English texts the program translates into the language: the text
    // table's rows and the database's field names (QELLanguage), each with
    // the texts it has in the language.
    QHash<QString, QSet<QString>> translationsInto(int language)
    {
        QHash<QString, QSet<QString>> out;
        for (const TextTable::Row& row : UIStrings::table().rows()) {
            const QString english = shownCaption(row.texts[lang::English - 3]);
            if (!english.isEmpty())
                out[english].insert(shownCaption(row.texts[language - 3]));
        }
        const QString column = language == lang::Estonian ? QStringLiteral("EST")
                               : language == lang::Latvian ? QStringLiteral("LAT")
                                                           : QStringLiteral("FIN");
        const QStringList pairs = dbValue(QStringLiteral("SELECT group_concat(ENG || char(31) || %1, char(30)) FROM "
                                                         "QELLanguage WHERE ENG <> ''")
                                              .arg(column))
                                      .split(QChar(30), Qt::SkipEmptyParts);
        for (const QString& pair : pairs)
            out[pair.section(QChar(31), 0, 0)].insert(pair.section(QChar(31), 1));
        return out;
    }

    // The faults of the captions in the language.
    QStringList faults(const QStringList& captions, int language)
    {
        const QHash<QString, QSet<QString>> translations =
            language == lang::English ? QHash<QString, QSet<QString>>() : translationsInto(language);
        QStringList found;
        for (const QString& line : captions) {
            const QString caption = line.section(QStringLiteral(" > "), -1).section(QStringLiteral(": "), -1);
            if (isRawName(caption))
                found << QStringLiteral("a raw name: ") + line;
            const auto english = translations.constFind(caption);
            if (english != translations.constEnd() && !english->contains(caption))
                found << QStringLiteral("left in English: ") + line;
        }
        return found;
    }

    void walk(const QString& window, const std::function<QStringList()>& captions)
    {
        for (int language : {lang::English, lang::Estonian, lang::Latvian, lang::Finnish}) {
            UIStrings::setUILanguage(language);
            settle();
            const QStringList all = captions();
            EXPECT_GT(all.size(), 1) << window.toStdString() << " in " << language;
            for (const QString& f : faults(all, language))
                ADD_FAILURE() << UIStrings::languageCode(language).toStdString() << ' ' << f.toStdString();
        }
        UIStrings::setUILanguage(lang::English);
    }

    QStringList mainMenus(const QString& window) { return captionsOf(m_main->menuBar(), window); }
};

TEST_F(MenuWalk, EveryWindowKindsMenusInEveryLanguage)
{
    walk(QStringLiteral("main window"), [this] { return mainMenus(QStringLiteral("main window")); });

    ListWindow* list = openShortcut(QStringLiteral("QELSCSDInvoice"));
    ASSERT_TRUE(list);
    walk(QStringLiteral("list"), [this] { return mainMenus(QStringLiteral("list")); });

    SheetWindow* document = openInvoice();
    ASSERT_TRUE(document);
    walk(QStringLiteral("document"), [this] { return mainMenus(QStringLiteral("document")); });
    // The invoice's functions are among them, under their captions.
    UIStrings::setUILanguage(lang::Finnish);
    settle();
    EXPECT_TRUE(mainMenus(QStringLiteral("document")).join(QLatin1Char('\n')).contains(QStringLiteral("Luo saapuva käteismaksu")));
    UIStrings::setUILanguage(lang::English);
    m_main->mdiArea()->closeAllSubWindows();
    settle();

    // The invoice form in a window of several sheets.
    FormRequest request = formRequestOf(*FormObject::ofShortcut(
        std::dynamic_pointer_cast<FormInfo>(m_admin->GetShortcutOB(
            dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex='QELSCSDInvoiceDoc'")).toInt())),
        1));
    request.how = doc::formkind::MultiSheet;
    FormWindow* multi = m_main->ShowObject(request, false);
    settle();
    ASSERT_TRUE(multi);
    walk(QStringLiteral("multi-sheet"), [this] { return mainMenus(QStringLiteral("multi-sheet")); });
    m_main->mdiArea()->closeAllSubWindows();
    settle();

    QuietNavigatorHost host;
    nav::QELNavig navigator(host);
    navigator.Init();
    nav::QELNavigator* tree = navigator.navigator();
    ASSERT_GT(tree->tree()->topLevelItemCount(), 0);
    QTreeWidgetItem* root = tree->tree()->topLevelItem(0);
    ASSERT_GT(root->childCount(), 0);
    tree->tree()->setCurrentItem(root->child(0));
    ASSERT_GT(tree->list()->count(), 0);
    walk(QStringLiteral("navigator"), [&] {
        QStringList out;
        tree->prepareTreeMenu(tree->tree()->currentItem());
        collect(tree->treeMenu(), QStringLiteral("navigator folder"), out);
        tree->prepareListMenu(tree->list()->item(0));
        collect(tree->listMenu(), QStringLiteral("navigator shortcut"), out);
        return out;
    });
    navigator.setUnloadEnabled(true);
    navigator.close();

    scripteditor::SbeMacroForm editor(basic::Engine::create());
    walk(QStringLiteral("script editor"), [&] { return captionsOf(editor.menuBar(), QStringLiteral("script editor")); });
    editor.unload();
}

}  // namespace
}  // namespace flowtest
