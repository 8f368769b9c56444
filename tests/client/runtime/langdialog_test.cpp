/*
 * Drives the language dialog through real mouse and key events and checks what it hands back. The
 * dialog takes the current interface language when it is constructed, for its texts and for the
 * preselected entry, so each test sets the language first and then creates the dialog. Result()
 * tells whether the choice was confirmed, NewQELLanguage() which entry is selected; the dialog
 * itself does not switch the language, that is left to its caller. The language is process-wide
 * state, which the fixture saves and restores around each test.
 */
#include "client/runtime/langdialog.h"

#include "client/runtime/runtimetexts.h"
#include "shared/uistrings.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QPushButton>

using namespace qel;

namespace {

// Keeps the language that was set before the test and puts it back afterwards, since the tests
// change it freely.
class LanguageDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        saved = UIStrings::UILanguage();
    }
    void TearDown() override { UIStrings::setUILanguage(saved); }

    // Finds an entry by the language code kept in its user data, not by its text or row. Returns
    // null when the list has no such language; the list keeps ownership of the item.
    static QListWidgetItem* itemOf(QELChangeLang& d, int code)
    {
        for (int i = 0; i < d.LanguageList->count(); ++i)
            if (d.LanguageList->item(i)->data(Qt::UserRole).toInt() == code)
                return d.LanguageList->item(i);
        return nullptr;
    }

    // The initial value is only a placeholder until SetUp() reads the real language.
    int saved = lang::Estonian;
};

TEST_F(LanguageDialog, OpensInTheCurrentLanguageWithItPreselected)
{
    UIStrings::setUILanguage(lang::Estonian);
    QELChangeLang d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Vaheta töökeelt"));
    EXPECT_EQ(d.CmdCancel->text(), QStringLiteral("Ka&tkesta"));
    EXPECT_EQ(d.CmdOK->text(), QStringLiteral("&OK"));
    QStringList items;
    // Text and code are joined, as in "Eesti=4", so one comparison covers the order, the names and
    // the codes of the entries.
    for (int i = 0; i < d.LanguageList->count(); ++i)
        items << d.LanguageList->item(i)->text() + QLatin1Char('=')
                + d.LanguageList->item(i)->data(Qt::UserRole).toString();
    EXPECT_EQ(items, QStringList({QStringLiteral("English=3"), QStringLiteral("Eesti=4"),
                                  QStringLiteral("Latviešu=6"), QStringLiteral("Suomi=8")}));
    EXPECT_EQ(d.Instruction->text(), QStringLiteral("Valige programmi keel:"));
    // Before any button is pressed the preselected language can already be read, but it does not
    // count as confirmed.
    EXPECT_FALSE(d.Result());
    EXPECT_EQ(d.NewQELLanguage(), 4);

    d.show();
    QTest::mouseClick(d.CmdOK, Qt::LeftButton);
    EXPECT_TRUE(d.Result());
    EXPECT_EQ(d.NewQELLanguage(), 4);   // unchanged: the caller does nothing further
    EXPECT_FALSE(d.isVisible());
}

TEST_F(LanguageDialog, TheChosenLanguageIsTheOneTheTextTableAnswersIn)
{
    UIStrings::setUILanguage(lang::English);
    QELChangeLang d;
    // Queued before exec(), which blocks until the dialog closes. The double click alone has to
    // confirm the choice, for nothing here presses OK; if it did not, exec() would never return.
    QTimer::singleShot(0, [&] {
        QListWidgetItem* latvian = itemOf(d, lang::Latvian);
        ASSERT_TRUE(latvian);
        const QRect r = d.LanguageList->visualItemRect(latvian);
        // Item rectangles are in the viewport's coordinates, so the events go to the viewport and
        // not to the list widget.
        QTest::mouseClick(d.LanguageList->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d.LanguageList->viewport(), Qt::LeftButton, {}, r.center());
    });
    d.exec();
    ASSERT_TRUE(d.Result());
    ASSERT_EQ(d.NewQELLanguage(), lang::Latvian);

    // What the main window's command does with the choice.
    UIStrings::setUILanguage(d.NewQELLanguage());
    EXPECT_EQ(UIStrings::GetUIString(483), QStringLiteral("Mainīt valodu"));
    EXPECT_EQ(UIStrings::GetUIString(0), QStringLiteral("LAT"));
    EXPECT_EQ(RuntimeText(RuntimeTextId::ReportCaption), QStringLiteral("QEL problēmu ziņojums"));
    // A second dialog is needed to see the new language, as the first one was built while English
    // was set.
    QELChangeLang again;
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Mainīt valodu"));
    EXPECT_EQ(again.NewQELLanguage(), lang::Latvian);
}

TEST_F(LanguageDialog, EachLanguageNamedInItsOwnAllFourInView)
{
    for (int language : {lang::English, lang::Estonian, lang::Latvian, lang::Finnish}) {
        SCOPED_TRACE(language);
        UIStrings::setUILanguage(language);
        QELChangeLang d;
        d.show();
        QStringList names;
        for (int i = 0; i < d.LanguageList->count(); ++i) {
            QListWidgetItem* item = d.LanguageList->item(i);
            names << item->text();
            // Every entry whole inside the list, without scrolling.
            const QRect r = d.LanguageList->visualItemRect(item);
            EXPECT_TRUE(d.LanguageList->viewport()->rect().contains(r)) << item->text().toStdString();
        }
        EXPECT_EQ(names, QStringList({QStringLiteral("English"), QStringLiteral("Eesti"), QStringLiteral("Latviešu"),
                                      QStringLiteral("Suomi")}));
        // A maximum of 0 means that there is nothing to scroll.
        EXPECT_EQ(d.LanguageList->verticalScrollBar()->maximum(), 0);
        EXPECT_FALSE(d.Instruction->text().isEmpty());
        EXPECT_EQ(d.Instruction->text(), RuntimeText(RuntimeTextId::LanguageInstruction));
        // The application's font, not a font the system may lack.
        EXPECT_EQ(d.font(), QApplication::font());
        EXPECT_FALSE(d.windowTitle().startsWith(QLatin1Char(' ')));
    }
}

TEST_F(LanguageDialog, CancelAndCtrlF4ReportNoChoice)
{
    UIStrings::setUILanguage(lang::English);
    // The three ways are the Cancel button, Ctrl+F4 sent to the list and Ctrl+F4 sent to the
    // dialog itself. The shortcut has to work through the list too, since the list could otherwise
    // swallow the key.
    for (int way = 0; way < 3; ++way) {
        QELChangeLang d;
        d.show();
        d.LanguageList->setCurrentItem(itemOf(d, lang::Finnish));
        if (way == 0)
            QTest::mouseClick(d.CmdCancel, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(d.LanguageList, Qt::Key_F4, Qt::ControlModifier);
        else
            QTest::keyClick(&d, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_FALSE(d.Result()) << way;
        EXPECT_FALSE(d.isVisible()) << way;
        // The selected language survives a cancel, so a caller has to ask Result() before it uses
        // the code.
        EXPECT_EQ(d.NewQELLanguage(), lang::Finnish) << way;   // still readable after closing
    }
}

TEST_F(LanguageDialog, LanguageWithoutItemSelectsNothing)
{
    // The interface can be set to these two languages, but the list offers neither, so nothing is
    // preselected.
    for (int code : {lang::Russian, lang::Lithuanian}) {
        UIStrings::setUILanguage(code);
        QELChangeLang d;
        d.show();
        EXPECT_TRUE(d.LanguageList->selectedItems().isEmpty());
        QTest::mouseClick(d.CmdOK, Qt::LeftButton);
        EXPECT_TRUE(d.Result());
        // OK is accepted without a selection and gives 0, which is no entry's code; the entries
        // use 3, 4, 6 and 8.
        EXPECT_EQ(d.NewQELLanguage(), 0);
    }
}

}  // namespace
