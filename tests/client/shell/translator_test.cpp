// The translator: suggestions from the glossary and the program's texts, the
// window driven by mouse and keys (edit a cell, Apply, Export, Import of an
// edited file, refusals), and the object scripts create by name.
#include "client/shell/translator.h"

#include "shared/uistrings.h"
#include "support/look.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

using namespace qel;
using layout::CaptionTable;

namespace {

// A row has eleven cells: part, form, number and field as keys, then the language columns 4 to 9,
// and a closing number in column 10. Of the languages, 4 is Estonian, 6 English, 7 Russian, 8
// Latvian and 9 Finnish. Empty cells are texts not yet translated.
CaptionTable sampleTable()
{
    return {
        {"Loend", "GRArticle", "1", "Code", "Kood", "", "Code", "", "Kods", "Koodi", "1"},
        {"Loend", "GRArticle", "2", "Name", "Artikli nimetus", "", "Article name", "", "", "", "2"},
        {"Loend", "GRArticle", "3", "Price", "Hind", "", "Price", "", "Cena", "Hinta", "3"},
    };
}

// Each entry lists English, Estonian, Latvian and Finnish. Terms are single words looked for
// inside a caption, while texts must match the whole English caption apart from the ampersand and
// the colon. "Price list" is there to show that it is not offered for "Price".
TranslationHints sampleHints()
{
    TranslationHints h;
    h.addTerm({"article", "artikkel", "artikuls", "nimike"});
    h.addTerm({"price", "hind", "cena", "hinta"});
    h.addText({"&Price:", "&Hind:", "&Cena:", "&Hinta:"});
    h.addText({"Price list", "Hinnakiri", "Cenrādis", "Hinnasto"});
    return h;
}

TEST(TranslationHints, OfferProgramTextsOfTheSameEnglishThenGlossaryTermsInTheCellsLanguage)
{
    const TranslationHints h = sampleHints();
    const CaptionTable t = sampleTable();
    struct Case {
        int row;
        int column;
        QStringList expected;
    };
    // Row 2 has the English text "Price", so column 8 gets "Cena" from the program text first and
    // then "cena" from the term. Row 1, "Article name", matches no whole text and gets only the
    // term for "article".
    const std::vector<Case> cases{
        {2, 8, {"Cena", "cena"}},        // "Price" is the program's "&Price:", then the term
        {2, 9, {"Hinta", "hinta"}},
        {2, 5, {"Hind", "hind"}},
        {2, 6, {"Price", "price"}},
        {1, 8, {"artikuls"}},            // a term inside the caption
        {0, 8, {}},                      // nothing known
        {2, 7, {}},                      // Russian: neither has it
        {2, 3, {}},                      // not a language column
    };
    for (const Case& c : cases)
        EXPECT_EQ(h.suggestions(t[std::size_t(c.row)], c.column), c.expected) << c.row << "," << c.column;
    // A term counts as a whole word only.
    QStringList row = t[1];
    // "Articles" begins with the term "article" but is another word, so nothing may be offered any
    // more.
    row[4] = QStringLiteral("Artiklid");
    row[6] = QStringLiteral("Articles");
    EXPECT_TRUE(h.suggestions(row, 8).isEmpty());
}

TEST(TranslationHints, TheProgramsOwnComeFromTheGlossaryAndTheTextTable)
{
    UIStrings::InitUIStrings();
    const TranslationHints& h = TranslationHints::program();
    QStringList row = sampleTable()[1];
    // The caption "Article name" must find its term in the program's own glossary, not in the
    // sample above.
    EXPECT_TRUE(h.suggestions(row, 8).contains(QStringLiteral("artikuls")));
    // The English caption now equals a text of the program exactly as the table stores it. The
    // Finnish suggestion is expected without ampersand and outer blanks, so the expected text is
    // stripped the same way.
    row[6] = UIStrings::table().cell(lang::English, buttontext::Cancel);
    EXPECT_TRUE(h.suggestions(row, 9).contains(
        UIStrings::table().cell(lang::Finnish, buttontext::Cancel).remove(QLatin1Char('&')).trimmed()));
}

// Drives a real window whose host callbacks are replaced by recorders: applied tables and messages
// are collected, and the file chooser answers with the path the test has set. No dialog opens that
// could block the run.
class TranslatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        UIStrings::setUILanguage(lang::English);
        ASSERT_TRUE(dir.isValid());
        TranslatorWindow::Host host;
        // Returning true tells the window that the table was accepted. The table is copied, so
        // later edits in the window do not alter what was recorded.
        host.apply = [this](const CaptionTable& t) {
            applied.push_back(t);
            return true;
        };
        // Export and import both ask here, and the path is read at that moment, so a test must set
        // it before it clicks either button.
        host.chooseFile = [this](QWidget*, bool) { return file; };
        host.message = [this](QWidget*, const QString& text) { messages << text; };
        window = std::make_unique<TranslatorWindow>(host, hints);
        window->setForm(QStringLiteral("Articles"), sampleTable());
        window->show();
        // The mouse positions used by the tests come from the grid's layout, so the window has to
        // be on the screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QTableWidget* grid() { return window->grid(); }
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // without the click.
    void click(const char* button)
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString shown(int row, int column) { return grid()->item(row, column)->text(); }

    TranslationHints hints = sampleHints();
    QTemporaryDir dir;
    QString file;
    std::vector<CaptionTable> applied;
    QStringList messages;
    // Declared last and so destroyed first, while the recorders its callbacks write to still
    // exist.
    std::unique_ptr<TranslatorWindow> window;
};

TEST_F(TranslatorWindowTest, ACellIsEditedWithItsSuggestionsAndApplyHandsOverTheTable)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Translator - Articles"));
    EXPECT_EQ(grid()->horizontalHeaderItem(8)->text(), QStringLiteral("Latvian"));
    // The rectangle is in the viewport's coordinates, which is why the mouse events go to the
    // viewport and not to the grid.
    const QRect cell = grid()->visualRect(grid()->model()->index(2, 8));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    // The double click has opened the cell's editor, a combo box that is found by its object name.
    auto* box = grid()->findChild<QComboBox*>(QStringLiteral("suggestions"));
    ASSERT_TRUE(box);
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Cena", "cena"}));
    // The typed text replaces the old one and is not among the suggestions: the list is an offer,
    // not a limit.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("Cena ar PVN"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits the editor's text queued
    EXPECT_EQ(shown(2, 8), QStringLiteral("Cena ar PVN"));

    // The key columns are not editable.
    EXPECT_FALSE(grid()->item(2, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid()->item(2, 10)->flags() & Qt::ItemIsEditable);

    click("apply");
    ASSERT_EQ(applied.size(), 1u);
    // Apply hands over the whole table, not just the changes, and it must differ from the sample
    // in the edited cell alone.
    CaptionTable expected = sampleTable();
    expected[2][8] = QStringLiteral("Cena ar PVN");
    EXPECT_EQ(applied[0], expected);
}

// The part, the form's type and the field read as a person reads them, in
// the user's language, the stored names beside; the table keeps the stored names.
TEST_F(TranslatorWindowTest, PartFormAndFieldShowTheirCaptionsWithTheStoredNamesBeside)
{
    // The stored name follows in brackets only where it differs from the caption: in English the
    // field "Name" stands alone, in Estonian it is "Nimetus [Name]".
    struct Case {
        int language;
        const char* part;
        const char* form;
        const char* field;
    } cases[] = {
        {lang::English, "List", "Articles [GRArticle]", "Name"},
        {lang::Estonian, "Loend", "Artiklid [GRArticle]", "Nimetus [Name]"},
        {lang::Latvian, "Saraksts", "Artikuli [GRArticle]", "Nosaukums [Name]"},
        {lang::Finnish, "Luettelo", "Nimikkeet [GRArticle]", "Nimi [Name]"},
    };
    for (const Case& c : cases) {
        UIStrings::setUILanguage(c.language);
        // The form is set again after each change of language, so that its captions are built in
        // the new one.
        window->setForm(QStringLiteral("Articles"), sampleTable());
        EXPECT_EQ(shown(1, 0), QString::fromUtf8(c.part)) << c.language;
        EXPECT_EQ(shown(1, 1), QString::fromUtf8(c.form)) << c.language;
        EXPECT_EQ(shown(1, 3), QString::fromUtf8(c.field)) << c.language;
        // What is shown must not leak into the data: where the grid says "List", the table still
        // says "Loend".
        EXPECT_EQ(window->table(), sampleTable()) << c.language;
    }
    // The language is global, so it is put back for the tests that follow.
    UIStrings::setUILanguage(lang::English);
}

TEST_F(TranslatorWindowTest, AnExportedFileEditedOutsideComesBackInTheLanguageColumnsOnly)
{
    file = dir.filePath(QStringLiteral("articles.txt"));
    click("export");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray data = f.readAll();
    f.close();
    EXPECT_EQ(data, layout::captionTableFile(sampleTable()));

    // A spreadsheet user fills the Latvian name and renumbers the rows.
    data.replace("Article name\t\t\t\t2", "Article name\t\t\"Artikula\tnosaukums\"\t\t99");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    click("import");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The quotes are gone and the tab inside them has stayed part of the cell.
    EXPECT_EQ(shown(1, 8), QStringLiteral("Artikula\tnosaukums"));
    // The file said 99, but column 10 is not a language column, so the form's own number is kept.
    EXPECT_EQ(shown(1, 10), QStringLiteral("2"));
}

TEST_F(TranslatorWindowTest, AFileOfAnotherFormOrABrokenFileChangesNothingAndSaysWhy)
{
    struct Case {
        const char* what;
        QByteArray from, to;
        QString message;
    };
    const std::vector<Case> cases{
        {"another field", "\tPrice\t", "\tCost\t",
         QStringLiteral("Row 3 does not match the form: the form has Loend / GRArticle / 3 / Price, the row has "
                        "Loend / GRArticle / 3 / Cost. Nothing was changed.")},
        {"a row short", "Loend\tGRArticle\t3\tPrice\tHind\t\tPrice\t\tCena\tHinta\t3\r\n", "",
         QStringLiteral("The table ends before row 3; the form has Loend / GRArticle / 3 / Price there. Nothing was "
                        "changed.")},
        {"a cell short", "\tKoodi\t1", "\tKoodi1", QStringLiteral("line 2 is not a row of the table")},
    };
    file = dir.filePath(QStringLiteral("edited.txt"));
    for (const Case& c : cases) {
        messages.clear();
        QByteArray data = layout::captionTableFile(sampleTable());
        // A valid change in the first row goes into every file. If rows were taken over one by
        // one, "KODS" would stay in the window after a later row failed; the comparison at the end
        // of the loop shows that nothing was taken.
        data.replace("\tKods\t", "\tKODS\t");
        // Without this check a text that does not occur would leave the file good, and the case
        // would test nothing.
        ASSERT_TRUE(data.contains(c.from)) << c.what;
        data.replace(c.from, c.to);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        click("import");
        ASSERT_EQ(messages.size(), 1) << c.what;
        // The message may have more text around the reason, so only the reason is looked for.
        EXPECT_TRUE(messages[0].contains(c.message)) << c.what << ": " << messages[0].toStdString();
        EXPECT_EQ(window->table(), sampleTable()) << c.what;
    }
}

TEST(ClsTranslator, ScriptsCreateItByNameAndItsTableTravelsAsBasicArrays)
{
    UIStrings::InitUIStrings();
    // The class must be registered before it can be created by name.
    registerTranslator();
    const ObjectPtr o = createObject(QStringLiteral("QELTranslator.clsTranslator"));
    // The same object is used from both sides: by name as a script does, and through its C++ type
    // to set handlers and read its state.
    auto t = std::dynamic_pointer_cast<clsTranslator>(o);
    ASSERT_TRUE(t);
    o->call(QStringLiteral("Connect"), {Variant(QStringLiteral("Demo")), Variant(QStringLiteral("Admin"))});
    EXPECT_EQ(t->database(), QStringLiteral("Demo"));
    EXPECT_EQ(t->user(), QStringLiteral("Admin"));
    o->set(QStringLiteral("FormName"), Variant(QStringLiteral("Articles")));
    o->set(QStringLiteral("TextTable"), clsTranslator::tableToVariant(sampleTable()));
    const Variant back = o->get(QStringLiteral("TextTable"));
    ASSERT_EQ(back.kind(), Variant::Kind::Array);
    // The outer array counts from 1 and the rows from 0, so element 2, cell 4 is the sample's
    // second row and its Estonian text.
    EXPECT_EQ(back.array().lbound(), 1);
    EXPECT_EQ(back.array().at(2).array().at(4).toText(), QStringLiteral("Artikli nimetus"));
    EXPECT_EQ(clsTranslator::tableFromVariant(back), sampleTable());

    int updates = 0, exits = 0;
    // The handler reports its result through the reference, and true accepts the update.
    t->UpdateStrings = [&](bool& success) {
        ++updates;
        success = true;
    };
    t->OnExit = [&] { ++exits; };
    o->call(QStringLiteral("Show"), {});
    ASSERT_TRUE(t->window());
    EXPECT_EQ(t->window()->table(), sampleTable());
    // Changing the item directly stands for an edit by the user. Apply then has to carry it from
    // the grid to the object's own table and call the handler once.
    t->window()->grid()->item(0, 9)->setText(QStringLiteral("Koodi2"));
    QTest::mouseClick(t->window()->findChild<QPushButton*>(QStringLiteral("apply")), Qt::LeftButton);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(t->textTable[0][9], QStringLiteral("Koodi2"));
    // Read by a script, the table holds what the window shows.
    EXPECT_EQ(clsTranslator::tableFromVariant(o->get(QStringLiteral("TextTable")))[0][9], QStringLiteral("Koodi2"));
    // Save stays grey without a save handler.
    EXPECT_FALSE(t->window()->findChild<QPushButton*>(QStringLiteral("save"))->isEnabled());
    QTest::mouseClick(t->window()->findChild<QPushButton*>(QStringLiteral("close")), Qt::LeftButton);
    // Qt deletes such a window only when control returns to an event loop, and none runs here, so
    // the pending deletions are carried out by hand. Only then is the window pointer expected to
    // be empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(t->window());
}

}  // namespace

namespace {

// The window in every language and at both font sizes: nothing cut, never
// larger than a 1280x800 screen shows.
TEST(TranslatorLook, EveryLook)
{
    UIStrings::InitUIStrings();
    for (const qeltest::look::Look& l : qeltest::look::everyLook()) {
        // The look must be in force before the window is built. Declared first, it also outlasts
        // the window and ends with each round.
        qeltest::look::LookScope scope(l);
        // The host has no callbacks, which is enough as no button is pressed here.
        TranslatorWindow window(TranslatorWindow::Host{}, TranslationHints::program());
        window.setForm(QStringLiteral("Artiklid"), sampleTable());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The frame counts as well, so the size is read only after the window has been exposed.
        EXPECT_LE(window.frameGeometry().width(), qeltest::look::LargestWindow.width()) << l.code;
        EXPECT_LE(window.frameGeometry().height(), qeltest::look::LargestWindow.height()) << l.code;
        // The header texts follow each other in the text table, so column 8 is eight places after
        // the first.
        EXPECT_EQ(window.grid()->horizontalHeaderItem(8)->text(), UIStrings::GetUIString(translatortext::FirstColumn + 8))
            << l.code;
        qeltest::look::lookAt(l, &window, QStringLiteral("translator"));
    }
}

}  // namespace
