// The save-as dialog and the name prompt: the buttons of each mode, the
// names the boxes propose, browsing through the file dialog control (a fake
// chooser answers), the buttons clicked while the dialog runs modally, and
// the look of both in every language.
#include "shared/nameprompt.h"
#include "shared/saveasdialog.h"

#include "shared/filedialogcontrol.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <functional>

using namespace qel;
using saveas::Mode;
using saveas::Pressed;

namespace {

// Runs the dialog modally and, once it shows, does what the user does.
template <class D>
int runModal(D& dialog, const std::function<void()>& user)
{
    // The zero timer is queued before exec blocks, so the lambda runs inside the dialog's own
    // event loop. The user function has to close the dialog in some way, or exec does not return
    // and the test hangs.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        user();
    });
    // The return value of exec goes unused by the tests here; they ask the dialog itself, which
    // outlives the call because the caller owns it.
    return dialog.exec();
}

// The captions of the buttons the dialog shows, in their order left to right.
QStringList shownButtons(SaveAsDialog& d)
{
    // A button counts as visible only while its window is shown, and its x is settled by the
    // layout, so the dialog is shown and its events are run before the buttons are read.
    d.show();
    QCoreApplication::processEvents();
    std::vector<QPushButton*> buttons{d.okButton(), d.okAllButton(), d.skipButton(), d.cancelButton()};
    // Hidden buttons are sorted along with the rest, wherever they lie; the loop below drops them,
    // so their place does not matter.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (QPushButton* b : buttons) {
        // A visible but disabled button is kept with "(off)" after its object name, as in
        // "CmdOKAll(off)". The names are object names, not translated captions, so the expected
        // lists hold in each language.
        if (b->isVisible())
            names << b->objectName() + (b->isEnabled() ? QString() : QStringLiteral("(off)"));
    }
    d.hide();
    return names;
}

TEST(SaveAsButtons, PerMode)
{
    // The skip flag alone does not bring the Skip button. In an export it needs several forms:
    // with skip true, a count of 3 shows CmdSkip, while counts of 1 and 0 do not. A count of 0
    // still shows OK All, but switched off.
    const struct {
        Mode mode;
        bool browse;
        bool skip;
        int count;
        QStringList shown;   // with OK filled in
    } cases[] = {
        // An export of one form never offers OK All.
        {Mode::ExportForms, true, true, 1, {"cmdOK", "CmdCancel"}},
        {Mode::ExportForms, true, true, 3, {"cmdOK", "CmdOKAll", "CmdSkip", "CmdCancel"}},
        {Mode::ExportForms, true, false, 3, {"cmdOK", "CmdOKAll", "CmdCancel"}},
        {Mode::ExportForms, true, true, 0, {"cmdOK", "CmdOKAll(off)", "CmdCancel"}},
        // Import: OK All waits for several files.
        {Mode::ImportForms, true, false, 0, {"cmdOK", "CmdOKAll(off)", "CmdCancel"}},
        // The question per file of a series: no browsing, Skip and OK All.
        {Mode::ImportForms, false, true, 0, {"cmdOK", "CmdOKAll", "CmdSkip", "CmdCancel"}},
        {Mode::SaveNewForm, false, false, 0, {"cmdOK", "CmdCancel"}},
    };
    for (const auto& c : cases) {
        SaveAsDialog d(c.mode);
        d.setCmdBrowseVisible(c.browse);
        d.setSkipButtonEnabled(c.skip);
        d.setExportDocNr(c.count);
        // OK is off while the new name is empty, so without this text each list would begin with
        // "cmdOK(off)".
        d.newName()->setText(QStringLiteral("x"));
        EXPECT_EQ(shownButtons(d), c.shown) << int(c.mode) << " browse " << c.browse << " skip " << c.skip << " count "
                                            << c.count;
        // shownButtons has hidden the dialog again, so isVisible would be false for each case.
        // isVisibleTo tells whether the button would show if the dialog did.
        EXPECT_EQ(d.browseButton()->isVisibleTo(&d), c.browse);
    }
}

TEST(SaveAsNames, ExtractReportName)
{
    // The name is the last part of the path, split at either slash, cut at its last "~" or, when
    // it has none, at its suffix in upper or lower case. "Invoice~SD12~SDInvoice.qfm" loses
    // "~SDInvoice.qfm" and keeps the first "~". A slash at the end does not give an empty name:
    // "/home/u/forms/" gives "forms".
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"/home/u/forms/Invoice~SD12~SDInvoice.qfm", "Invoice~SD12"},
        {"a\\b\\Orders~X.QFM", "Orders"},
        {"C:\\f\\Plain.qfm", "Plain"},
        {"/home/u/forms/", "forms"},
        {"Invoice~1~T.qfm.bak", "Invoice~1"},
        {"NoSuffix~A~B", "NoSuffix~A"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveas::ExtractReportName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(SaveAsNames, BoxesFollowTheMode)
{
    // When a new form is saved, the old-name box shows only the part before the "~" and the
    // new-name box the whole name. A name without "~" is the same in both.
    SaveAsDialog save(Mode::SaveNewForm);
    save.setNameToSave(QStringLiteral("Invoice~2"));
    EXPECT_EQ(save.oldName()->text(), QStringLiteral("Invoice"));
    EXPECT_EQ(save.newName()->text(), QStringLiteral("Invoice~2"));
    save.setNameToSave(QStringLiteral("Invoice"));
    EXPECT_EQ(save.oldName()->text(), QStringLiteral("Invoice"));
    EXPECT_EQ(save.newName()->text(), QStringLiteral("Invoice"));

    // Import: typing a path into the old-name box proposes its name.
    SaveAsDialog import(Mode::ImportForms);
    import.oldName()->setEnabled(true);
    import.show();
    import.oldName()->setFocus();
    // The keys arrive one by one, so the proposal has to follow each edit. The finished path loses
    // its folders "a\b\" and then "~X.QFM", which leaves "Orders".
    QTest::keyClicks(import.oldName(), QStringLiteral("a\\b\\Orders~X.QFM"));
    EXPECT_EQ(import.newName()->text(), QStringLiteral("Orders"));
    import.setNameToSave(QStringLiteral("/f/Invoice~SD12~SDInvoice.qfm"));
    // A path set from code passes through the same cutting as a typed one: the folder and
    // "~SDInvoice.qfm" go.
    EXPECT_EQ(import.NameToSave(), QStringLiteral("Invoice~SD12"));

    // OK is off while the new name is empty; blanks turn it on and are trimmed.
    import.newName()->clear();
    EXPECT_FALSE(import.okButton()->isEnabled());
    import.newName()->setText(QStringLiteral("   "));
    EXPECT_TRUE(import.okButton()->isEnabled());
    // The button looks only at whether the box is empty, but the name is trimmed, so a caller can
    // get an empty name after OK and has to be ready for it. ExportReportPath gives the box's text
    // untrimmed.
    EXPECT_EQ(import.NameToSave(), QString());
    EXPECT_EQ(import.ExportReportPath(), QStringLiteral("   "));
}

TEST(SaveAsRun, TheButtonThatClosedIt)
{
    // Result is true for Skip as well as for the two OK buttons, so a caller must read
    // PressWhatButton before it takes a true result as leave to save.
    const struct {
        const char* button;
        Pressed pressed;
        bool result;
    } cases[] = {
        {"cmdOK", Pressed::Ok, true},
        {"CmdOKAll", Pressed::OkAll, true},
        {"CmdSkip", Pressed::Skip, true},
        {"CmdCancel", Pressed::Cancel, false},
    };
    for (const auto& c : cases) {
        SaveAsDialog d(Mode::ExportForms);
        d.setCmdBrowseVisible(true);
        d.setSkipButtonEnabled(true);
        // With fewer than two forms an export shows neither OK All together with Skip nor a Skip
        // button to click, so the count has to be 2 or more for all four cases.
        d.setExportDocNr(2);
        d.setNameToSave(QStringLiteral("Invoice"));
        d.newName()->setText(QStringLiteral("/tmp/Invoice~1~T.qfm"));
        runModal(d, [&] {
            // The button is found by its object name, which is case-sensitive: "cmdOK" begins with
            // a small letter, the other three with a capital.
            auto* b = d.findChild<QPushButton*>(QString::fromLatin1(c.button));
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(d.PressWhatButton(), c.pressed) << c.button;
        EXPECT_EQ(d.Result(), c.result) << c.button;
    }
    // The close box and Ctrl+F4: no result, no button.
    for (bool closeKey : {false, true}) {
        // A new dialog for each way of closing, so that the answer of the first round cannot pass
        // for that of the second.
        SaveAsDialog d(Mode::SaveNewForm);
        d.setNameToSave(QStringLiteral("A~1"));
        runModal(d, [&] {
            if (closeKey)
                QTest::keyClick(&d, Qt::Key_F4, Qt::ControlModifier);
            else
                d.close();
        });
        EXPECT_FALSE(d.Result());
        // Cancel and the close box both give a false Result; only the pressed button tells them
        // apart, Cancel for one and None for the other.
        EXPECT_EQ(d.PressWhatButton(), Pressed::None);
    }
    // Enter takes the typed name.
    SaveAsDialog d(Mode::SaveNewForm);
    d.setNameToSave(QStringLiteral("A~1"));
    runModal(d, [&] {
        // Selecting all first makes the typed text replace the proposed "A~1" instead of being
        // added to it. The blanks around " Copy~C2 " are typed on purpose, to show that the name
        // is trimmed.
        d.newName()->selectAll();
        QTest::keyClicks(d.newName(), QStringLiteral(" Copy~C2 "));
        QTest::keyClick(d.newName(), Qt::Key_Return);
    });
    EXPECT_TRUE(d.Result());
    EXPECT_EQ(d.NameToSave(), QStringLiteral("Copy~C2"));
}

// The texts in English.
class InEnglish : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The strings are loaded first, then the language in force is noted, and only then is it
        // changed. Noting it after the switch would make TearDown leave the later tests in
        // English.
        UIStrings::InitUIStrings();
        m_language = UIStrings::UILanguage();
        UIStrings::setUILanguage(3);
    }
    void TearDown() override { UIStrings::setUILanguage(m_language); }

private:
    int m_language = 0;
};

// Puts a fake in place of the file chooser, so that a click on Browse returns at once with the
// answer the test has set and leaves its request to be checked.
class SaveAsBrowse : public InEnglish {
protected:
    void SetUp() override
    {
        InEnglish::SetUp();
        // The chooser is shared by the whole program and the lambda holds this fixture's address,
        // so it must not stay in place after the test. It reads the answer at each call, so a test
        // can change it between clicks.
        filedialog::chooser() = [this](const filedialog::Request& r) {
            asked.push_back(r);
            return answer;
        };
    }
    void TearDown() override
    {
        // The real chooser comes back before the language does, the reverse of the order in SetUp.
        filedialog::chooser() = filedialog::showChooser;
        InEnglish::TearDown();
    }

    std::vector<filedialog::Request> asked;
    // Left as it is made, the answer has no paths, which the dialog takes as a cancelled choice.
    // The tests use this for their first click.
    filedialog::Answer answer;
};

TEST_F(SaveAsBrowse, ImportOneOrSeveralFiles)
{
    QTemporaryDir dir;
    // The files are never created; only the folder exists. The dialog works on the names alone
    // here.
    const QString a = QDir(dir.path()).filePath(QStringLiteral("Invoice~SD12~SDInvoice.qfm"));
    const QString b = QDir(dir.path()).filePath(QStringLiteral("Order~SD7~SDOrder.qfm"));
    SaveAsDialog d(Mode::ImportForms);
    d.setCmdBrowseVisible(true);
    d.setNameToSave(QDir(dir.path()).filePath(QStringLiteral("Plain~P~T.qfm")));
    d.show();

    // Cancelled: nothing changes.
    QTest::mouseClick(d.browseButton(), Qt::LeftButton);
    // An assertion that ends the test, since the next lines read asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, filedialog::Kind::OpenFile);
    EXPECT_TRUE(asked[0].multiSelect);
    // Browsing begins in the folder of the path the dialog already holds.
    EXPECT_EQ(asked[0].folder, dir.path());
    EXPECT_EQ(asked[0].nameFilters, QStringList{QStringLiteral("Screen forms (*.qfm)")});
    EXPECT_EQ(d.NameToSave(), QStringLiteral("Plain~P"));

    // One chosen file counts as a single import although the chooser allowed several: its full
    // path goes to the old-name box and its cut name to the new-name box.
    answer.paths = QStringList{a};
    QTest::mouseClick(d.browseButton(), Qt::LeftButton);
    EXPECT_FALSE(d.MultipleSelect());
    EXPECT_EQ(d.oldName()->text(), a);
    EXPECT_EQ(d.NameToSave(), QStringLiteral("Invoice~SD12"));
    EXPECT_FALSE(d.okAllButton()->isEnabled());

    // With two files the names come without their folder, which is kept apart in chosenFolder; a
    // caller joins the two. The old-name box then lists the names in quotes and is locked, as it
    // no longer holds one path that could be edited.
    answer.paths = QStringList{a, b};
    QTest::mouseClick(d.browseButton(), Qt::LeftButton);
    EXPECT_TRUE(d.MultipleSelect());
    EXPECT_EQ(d.FileNamesCollection(),
              (QStringList{QStringLiteral("Invoice~SD12~SDInvoice.qfm"), QStringLiteral("Order~SD7~SDOrder.qfm")}));
    // Compared as QDir, so that a slash at the end of one of the paths makes no difference.
    EXPECT_EQ(QDir(d.chosenFolder()), QDir(dir.path()));
    EXPECT_TRUE(d.okAllButton()->isEnabled());
    EXPECT_TRUE(d.okButton()->isEnabled());
    EXPECT_FALSE(d.oldName()->isEnabled());
    EXPECT_TRUE(d.oldName()->text().contains(QLatin1String("\"Order~SD7~SDOrder.qfm\"")));
}

TEST_F(SaveAsBrowse, ExportChoosesTheFolderAndKeepsTheName)
{
    QTemporaryDir old;
    SaveAsDialog d(Mode::ExportForms);
    d.setCmdBrowseVisible(true);
    d.setExportDocNr(1);
    // In an export the new-name box holds a whole path, and both the start folder and the file
    // name are taken from it.
    d.newName()->setText(QDir(old.path()).filePath(QStringLiteral("Invoice~SD12~SDInvoice.qfm")));
    d.show();
    // Cancelled: the path stays.
    QTest::mouseClick(d.browseButton(), Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, filedialog::Kind::Folder);
    EXPECT_EQ(asked[0].folder, old.path());
    EXPECT_EQ(d.ExportReportPath(), QDir(old.path()).filePath(QStringLiteral("Invoice~SD12~SDInvoice.qfm")));
    answer.paths = QStringList{QStringLiteral("/new/folder")};
    QTest::mouseClick(d.browseButton(), Qt::LeftButton);
    // Only the folder part is replaced: "/new/folder" is joined with the old
    // "Invoice~SD12~SDInvoice.qfm". The new folder does not exist, and the dialog accepts it.
    EXPECT_EQ(d.ExportReportPath(), QStringLiteral("/new/folder/Invoice~SD12~SDInvoice.qfm"));
}

using NamePromptRun = InEnglish;

TEST_F(NamePromptRun, TypedNameAndButtons)
{
    {
        NamePrompt p;
        EXPECT_EQ(p.label()->text(), QStringLiteral("Name:"));
        EXPECT_FALSE(p.okButton()->isEnabled());
        runModal(p, [&] {
            QTest::keyClicks(p.nameBox(), QStringLiteral("  "));
            EXPECT_TRUE(p.okButton()->isEnabled());
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(p.Result());
        // Unlike the save-as dialog, the prompt does not trim: two blanks switch OK on and come
        // back as two blanks, so a caller that wants a real name has to check it.
        EXPECT_EQ(p.NameToSave(), QStringLiteral("  "));
    }
    {
        NamePrompt p(nameprompt::Kind::Folder);
        EXPECT_EQ(p.label()->text(), QStringLiteral("Directory:"));
        p.setNameToSave(QStringLiteral("Set 1"));
        // A name is filled in before Cancel, so the false result comes from the button and not
        // from an empty box.
        runModal(p, [&] { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); });
        EXPECT_FALSE(p.Result());
    }
    {
        NamePrompt p;
        p.setNameToSave(QStringLiteral("Set 1"));
        runModal(p, [&] { p.close(); });
        EXPECT_FALSE(p.Result());
    }
}

class SaveAsLook : public qeltest::look::LookTest {};

TEST_P(SaveAsLook, EveryMode)
{
    SaveAsDialog exportDialog(Mode::ExportForms);
    exportDialog.oldLabel()->setText(UIStrings::GetUIString(442) + QLatin1Char(':'));
    exportDialog.newLabel()->setText(UIStrings::GetUIString(358) + QLatin1Char(':'));
    exportDialog.setNameToSave(QStringLiteral("Invoice"));
    // Set after setNameToSave, which fills the boxes itself and would overwrite the path.
    exportDialog.newName()->setText(QStringLiteral("/home/user/Documents/Invoice~SD12~SDInvoice.qfm"));
    exportDialog.setCmdBrowseVisible(true);
    exportDialog.setSkipButtonEnabled(true);
    // A count above 1 brings OK All and Skip, so this picture shows the fullest row of buttons.
    exportDialog.setExportDocNr(3);
    exportDialog.show();
    look(&exportDialog, "saveas_export");

    SaveAsDialog importDialog(Mode::ImportForms);
    importDialog.oldLabel()->setText(UIStrings::GetUIString(442) + QLatin1Char(':'));
    importDialog.newLabel()->setText(UIStrings::GetUIString(355) + QLatin1Char(':'));
    importDialog.oldName()->setEnabled(true);
    importDialog.setNameToSave(QStringLiteral("/home/user/Documents/Invoice~SD12~SDInvoice.qfm"));
    importDialog.setCmdBrowseVisible(true);
    importDialog.show();
    look(&importDialog, "saveas_import");

    SaveAsDialog saveDialog(Mode::SaveNewForm);
    saveDialog.oldLabel()->setText(UIStrings::GetUIString(442) + QLatin1Char(':'));
    saveDialog.newLabel()->setText(UIStrings::GetUIString(545) + QLatin1Char(':'));
    saveDialog.setNameToSave(QStringLiteral("Invoices~Invoices2"));
    saveDialog.checkBox()->setText(UIStrings::GetUIString(562));
    // The check box is shown by hand before its dialog is, so that the picture includes it.
    saveDialog.checkBox()->show();
    saveDialog.show();
    look(&saveDialog, "saveas_new_form");

    NamePrompt prompt;
    prompt.setWindowTitle(UIStrings::GetUIString(412));
    prompt.setNameToSave(QStringLiteral("Monthly invoice"));
    prompt.show();
    look(&prompt, "name_prompt");
}

QEL_LOOK_TEST_SUITE(SaveAsLook);

}  // namespace
