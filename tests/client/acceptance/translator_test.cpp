// Tools > Translate as the administrator uses it: the Latvian caption of a
// column of the articles list typed in the translator, applied to the open
// list, seen after switching to Latvian, saved with the form and there again
// when the list is opened anew.
#include "client_fixture.h"

#include "client/shell/translator.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace acctest {
namespace {

const QString kLatvianName = QStringLiteral("Preces nosaukums");

class TranslatorWalk : public ClientOnBothBackends {
protected:
    static qel::TranslatorWindow* translator()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<qel::TranslatorWindow*>(w); t && t->isVisible())
                return t;
        return nullptr;
    }
    static QStringList headers(QMdiSubWindow* list)
    {
        QStringList out;
        QAbstractItemView* grid = Screen::views(list).value(0);
        if (!grid)
            return out;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            out << grid->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    void switchToLatvian()
    {
        screen.handle(QStringLiteral("Latvie\u0161u"), [this](QWidget* dialog) {
            QAbstractItemView* languages = Screen::views(dialog).value(0);
            const auto [row, column] = Screen::find(languages, QStringLiteral("Latvie\u0161u"));
            ASSERT_GE(row, 0);
            screen.doubleClickCell(languages, row, column);
        });
        ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Change Language")}));
        EXPECT_EQ(screen.takeBoxes().size(), 1u);
    }
};

TEST_P(TranslatorWalk, ALatvianCaptionIsAppliedSeenSavedAndThereAfterReopening)
{
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Articles (list)"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(headers(list).contains(QStringLiteral("Name")));

    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), QStringLiteral("Translate")}));
    ASSERT_TRUE(screen.waitFor([] { return translator() != nullptr; }));
    qel::TranslatorWindow* window = translator();
    // Named as the window it translates, in the user's language.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Translator - Articles"));
    QTableWidget* grid = window->grid();
    int nameRow = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 3)->text() == QLatin1String("Name"))
            nameRow = r;
    ASSERT_GE(nameRow, 0);
    EXPECT_EQ(grid->item(nameRow, 8)->text(), QStringLiteral("Nosaukums"));
    ASSERT_TRUE(screen.doubleClickCell(grid, nameRow, 8));
    ASSERT_TRUE(screen.waitFor([&] {
        auto* box = grid->findChild<QComboBox*>(QStringLiteral("suggestions"));
        return box && box->isVisible(); }));
    screen.key(Qt::Key_A, Qt::ControlModifier);
    screen.type(kLatvianName);
    screen.key(Qt::Key_Return);
    ASSERT_TRUE(screen.waitFor([&] { return grid->item(nameRow, 8)->text() == kLatvianName; }));
    Screen::shot(window, QStringLiteral("translator.png"));
    screen.click(window->findChild<QPushButton*>(QStringLiteral("apply")));

    // English is as it was; Latvian shows the new caption.
    EXPECT_TRUE(headers(list).contains(QStringLiteral("Name")));
    switchToLatvian();
    EXPECT_TRUE(screen.waitFor([&] { return headers(list).contains(kLatvianName); })) << headers(list).join(u'|').toStdString();

    // Saved with the form: the stored layout has it, and a new window shows it.
    screen.click(window->findChild<QPushButton*>(QStringLiteral("save")));
    EXPECT_TRUE(db(QStringLiteral("SELECT Layout FROM QELForms WHERE QELIndex = 'QELGRArticleList'")).contains(kLatvianName));
    screen.click(window->findChild<QPushButton*>(QStringLiteral("close")));
    EXPECT_TRUE(screen.waitFor([] { return translator() == nullptr; }));
    list->close();
    EXPECT_TRUE(screen.waitFor([&] { return !Screen::subWindows(area()).contains(list); }));
    QMdiSubWindow* again = openFromNavigator({QStringLiteral("Re\u0123istri")}, QStringLiteral("Artikuli (saraksts)"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(headers(again).contains(kLatvianName)) << headers(again).join(u'|').toStdString();
}

QEL_DATA_BACKENDS(TranslatorWalk);

}  // namespace
}  // namespace acctest
