// The language switch with windows open: Tools > Change Language, the
// language chosen in its dialog, and everything on the screen follows.
#include "client_fixture.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTreeWidget>

namespace acctest {
namespace {

// What the screen shows in a language.
struct Language {
    const char* entry;           // in the language dialog
    const char* tools;           // menu titles
    const char* window;
    const char* changeLanguage;  // the item of the Tools menu
    const char* quantity;        // the rows grid's column
    const char* date;            // the header's label
    const char* sales;           // the navigator's folder
    const char* listItem;        // its list entry of the invoice list
    const char* listTitle;       // window captions
    const char* documentTitle;
    const char* navigatorTitle;
};

const Language kInEnglish = {"English",  "Tools", "Window", "Change Language", "Quantity", "Date",
                           "Sales",    "Sales invoices (list)", "Sales invoices", "Sales invoice", "Navigator"};
// Switched to in turn, from English.
const Language kSwitches[] = {
    {"Eesti", "Tööriistad", "Aken", "Vaheta keelt", "Kogus", "Kuupäev", "Müük", "Müügiarved (loend)", "Müügiarved",
     "Müügiarve", "Navigaator"},
    {"Suomi", "Työkalut", "Ikkuna", "Vaihda kieli", "Määrä", "Päivämäärä", "Myynti", "Myyntilaskut (luettelo)",
     "Myyntilaskut", "Myyntilasku", "Navigaattori"},
    kInEnglish,
};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class LanguageSwitch : public ClientTest {
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_document = openInvoice(invoiceWithThreeRows());
        ASSERT_TRUE(m_document);
        for (QMdiSubWindow* s : Screen::subWindows(area()))
            if (s != m_document && s != navigatorWindow())
                m_list = s;
        ASSERT_TRUE(m_list);
    }

    // Tools > Change Language in the language shown now, then the entry
    // of the new one chosen by a double click.
    void switchTo(const Language& from, const Language& to)
    {
        screen.handle(text(to.entry), [this, to](QWidget* dialog) {
            QAbstractItemView* languages = Screen::views(dialog).value(0);
            const auto [row, column] = Screen::find(languages, text(to.entry));
            ASSERT_GE(row, 0) << to.entry;
            screen.doubleClickCell(languages, row, column);
        });
        ASSERT_TRUE(screen.chooseMenu(mainWindow(), {text(from.tools), text(from.changeLanguage)}))
            << "no " << from.changeLanguage << " in " << from.tools;
        const std::vector<Box> boxes = screen.takeBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "no language dialog";
        Screen::shot(mainWindow(), QStringLiteral("language_%1.png").arg(text(to.entry)));
    }

    // Switches through the languages in turn and checks each.
    void forEachSwitch(const std::function<void(const Language&)>& check)
    {
        Language from = kInEnglish;
        for (const Language& to : kSwitches) {
            SCOPED_TRACE(to.entry);
            switchTo(from, to);
            ASSERT_FALSE(HasFatalFailure());
            check(to);
            from = to;
        }
    }

    QPointer<QMdiSubWindow> m_document;
    QPointer<QMdiSubWindow> m_list;
};

TEST_F(LanguageSwitch, TheMenusAndTheOpenFormsFollowTheSwitch)
{
    forEachSwitch([this](const Language& to) {
        const QStringList menus = Screen::menuTitles(mainWindow());
        EXPECT_TRUE(menus.contains(text(to.tools))) << menus.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(menus.contains(text(to.window))) << menus.join(QLatin1Char('|')).toStdString();
        QAbstractItemView* rows = rowsOf(m_document);
        EXPECT_GE(Screen::column(rows, text(to.quantity)), 0)
            << Screen::columnCaptions(rows).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(fieldCell(headerOf(m_document), text(to.date)).isValid());
    });
}

TEST_F(LanguageSwitch, TheNavigatorCaptionsStatusBarAndWindowMenuFollowTheSwitch)
{
    forEachSwitch([this](const Language& to) {
        QMdiSubWindow* navigator = navigatorWindow();
        ASSERT_TRUE(navigator);
        EXPECT_EQ(navigator->windowTitle(), text(to.navigatorTitle));
        EXPECT_EQ(navigatorTree()->currentItem() ? navigatorTree()->currentItem()->text(0) : QString(), text(to.sales));
        EXPECT_FALSE(navigatorList()->findItems(text(to.listItem), Qt::MatchFixedString).isEmpty());
        EXPECT_TRUE(m_list->windowTitle().startsWith(text(to.listTitle))) << m_list->windowTitle().toStdString();
        EXPECT_TRUE(m_document->windowTitle().startsWith(text(to.documentTitle)))
            << m_document->windowTitle().toStdString();
        EXPECT_TRUE(statusText().contains(text(to.listTitle))) << statusText().toStdString();
        // The Window menu lists each window by its caption.
        for (QMdiSubWindow* w : {navigator, m_list.data(), m_document.data()}) {
            QMenu* menu = nullptr;
            EXPECT_TRUE(windowMenuEntry(w->windowTitle(), &menu)) << "the Window menu lists no "
                                                                  << w->windowTitle().toStdString();
            if (menu)
                screen.key(Qt::Key_Escape);
        }
    });
}

}  // namespace
}  // namespace acctest
