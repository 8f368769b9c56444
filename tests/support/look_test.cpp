// The look helper sees each kind of cut text in a small window made to cut
// it, says nothing about the same window laid out whole, and fails the test
// of a window that cuts a text.
#include "support/look.h"
#include "support/qstring_print.h"

#include "shared/uistrings.h"

#include <gtest/gtest-spi.h>

#include <QtCore/QFileInfo>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cctype>
#include <functional>
#include <memory>

namespace {

using namespace qeltest::look;

// Wider than the 40 to 80 pixels most cases leave it. The letters ē and ī lie outside Latin-1, so
// it has to stay a QString and cannot pass through QLatin1String.
const QString kLong = QStringLiteral("Mērvienība un cena ar atlaidi");

// A window of 400x300 with one widget at a fixed place (no layout).
template <class W>
W* placed(QWidget& window, const QRect& at)
{
    // The window owns the widget through the parent link, so callers keep a bare pointer and never
    // delete it. With no layout in the window, the geometry set here stays as given, and a cut
    // made by hand is still there when the window is shown.
    auto* w = new W(&window);
    w->setGeometry(at);
    return w;
}

// One fault, described as a window the test builds twice. With `cut` true the window must give at
// least one fault line and every line must contain `fault`; with `cut` false it must give none. A
// new case must therefore cause no fault of a second kind, in either form.
struct Case {
    const char* what;
    // Makes the window's content; `cut` says whether to cut it.
    std::function<void(QWidget& window, bool cut)> make;
    // Compared through QLatin1String, so it must be plain ASCII.
    const char* fault;   // a part of the fault's line when cut
};

// The model is a child of the view passed in, because setModel does not take ownership; it goes
// when the view goes.
QStandardItemModel* columns(QWidget& parent, const QStringList& captions)
{
    // The two rows hold no items, so the cells are empty and the column captions are what can be
    // cut.
    auto* model = new QStandardItemModel(2, int(captions.size()), &parent);
    model->setHorizontalHeaderLabels(captions);
    return model;
}

// Each `what` also becomes a test name through nameOf, so two entries must differ in their letters
// and digits, not just in punctuation or case after a blank.
const Case kCases[] = {
    {"a label narrower than its text",
     [](QWidget& w, bool cut) {
         auto* l = placed<QLabel>(w, QRect(10, 10, 40, 20));
         l->setText(kLong);
         // Resizing after the text is set matters, since the size hint is worked out from the
         // current text and font.
         if (!cut)
             l->resize(l->sizeHint());
     },
     "label of 40x"},
    {"a label that shows its text elided",
     [](QWidget& w, bool cut) {
         auto* l = placed<QLabel>(w, QRect(10, 10, 300, 30));
         // The shortened text takes at most 60 pixels in a label 300 wide, so it fits and only the
         // elision can be at fault. The whole form leaves the text shortened and adds the tool
         // tip, which is what makes it acceptable.
         l->setText(l->fontMetrics().elidedText(kLong, Qt::ElideRight, 60));
         if (!cut)
             l->setToolTip(kLong);
     },
     "label elided without a tool tip"},
    {"a word-wrapped label lower than its lines",
     [](QWidget& w, bool cut) {
         // The width stays 120 in both forms, so only the height differs: 20 pixels against the
         // height the wrapped lines need at that width.
         auto* l = placed<QLabel>(w, QRect(10, 10, 120, 20));
         l->setWordWrap(true);
         l->setText(kLong + QLatin1Char(' ') + kLong);
         if (!cut)
             l->resize(120, l->heightForWidth(120));
     },
     "label cut at the bottom"},
    {"a button narrower than its caption",
     [](QWidget& w, bool cut) {
         auto* b = placed<QPushButton>(w, QRect(10, 10, 60, 30));
         b->setText(QStringLiteral("&Saglabāt kā veidni"));
         if (!cut)
             b->resize(b->sizeHint());
     },
     "button caption"},
    {"a check box narrower than its caption",
     [](QWidget& w, bool cut) {
         auto* c = placed<QCheckBox>(w, QRect(10, 10, 50, 30));
         c->setText(kLong);
         if (!cut)
             c->resize(c->sizeHint());
     },
     "QCheckBox"},
    {"a radio button narrower than its caption",
     [](QWidget& w, bool cut) {
         auto* r = placed<QRadioButton>(w, QRect(10, 10, 50, 30));
         r->setText(kLong);
         if (!cut)
             r->resize(r->sizeHint());
     },
     "QRadioButton"},
    {"a group box narrower than its title",
     [](QWidget& w, bool cut) {
         auto* g = placed<QGroupBox>(w, QRect(10, 10, 60, 60));
         g->setTitle(kLong);
         // The minimum size hint makes room for the title; the height stays 60, so the two forms
         // differ in width alone.
         if (!cut)
             g->resize(g->minimumSizeHint().width(), 60);
     },
     "group box of width 60"},
    {"a tab narrower than its caption",
     [](QWidget& w, bool cut) {
         auto* t = placed<QTabBar>(w, QRect(10, 10, 80, 30));
         // Eliding lets the bar lay out a tab narrower than its caption. Without it the tab would
         // keep its full width and the bar would scroll instead, which is another situation than
         // the one tested.
         t->setElideMode(Qt::ElideRight);
         t->addTab(kLong);
         if (!cut)
             t->resize(t->sizeHint());
     },
     "tab caption cut"},
    {"a column header narrower than its caption",
     [](QWidget& w, bool cut) {
         auto* table = placed<QTableView>(w, QRect(10, 10, 380, 200));
         table->setModel(columns(*table, {QStringLiteral("Nr"), QStringLiteral("Mērvienība")}));
         // The header has sections only once the model is set, so this follows setModel. Section 0
         // with its short "Nr" keeps its default width and fits, so each fault line can name
         // section 1.
         table->horizontalHeader()->resizeSection(1, 30);
         if (!cut)
             table->resizeColumnsToContents();
     },
     "section 1 of"},
    {"a sorted column's header narrower than its caption and arrow",
     [](QWidget& w, bool cut) {
         auto* table = placed<QTableView>(w, QRect(10, 10, 380, 200));
         table->setModel(columns(*table, {QStringLiteral("Mērvienība"), QStringLiteral("Nr")}));
         table->setSortingEnabled(true);
         table->sortByColumn(0, Qt::AscendingOrder);
         // Comes after sorting is switched on, so that the header's size hint already counts the
         // sort arrow; measured earlier, the whole form could be too narrow for it.
         table->resizeColumnsToContents();
         const int caption = table->fontMetrics().horizontalAdvance(QStringLiteral("Mērvienība"));
         // Room for the caption alone leaves none for the sort arrow.
         if (cut)
             table->horizontalHeader()->resizeSection(0, caption + 8);
     },
     "section 0 of"},
    {"a list entry cut at the pane's edge",
     [](QWidget& w, bool cut) {
         auto* list = placed<QListWidget>(w, QRect(10, 10, 80, 200));
         auto* item = new QListWidgetItem(kLong, list);
         // The entry is wider than the 80 pixel pane in both forms. The tool tip alone turns the
         // cut entry into an accepted one.
         if (!cut)
             item->setToolTip(kLong);
     },
     "without a tool tip"},
    {"a tree entry behind the pane's edge",
     [](QWidget& w, bool cut) {
         auto* tree = placed<QTreeWidget>(w, QRect(10, 10, 90, 200));
         tree->setHeaderHidden(true);
         // Sizing the column to its contents, with no stretching of the last section, lets it grow
         // past the 90 pixel pane. The long entry is then not elided but runs on behind the edge,
         // which a check for "..." alone would miss.
         tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
         tree->header()->setStretchLastSection(false);
         auto* root = new QTreeWidgetItem(tree, {QStringLiteral("QEL (/home/mari/Dokumendid/Demo.sqlite)")});
         auto* child = new QTreeWidgetItem(root, {QStringLiteral("Müük")});
         // An entry under a collapsed root is not shown; expanding it brings the child into view
         // too.
         root->setExpanded(true);
         if (!cut) {
             root->setToolTip(0, root->text(0));
             child->setToolTip(0, child->text(0));
         }
     },
     "without a tool tip"},
    {"a menu bar too narrow for its menus",
     [](QWidget& w, bool cut) {
         auto* bar = placed<QMenuBar>(w, QRect(0, 0, cut ? 120 : 390, 30));
         // The titles are UTF-8 in plain char literals, and "&Näytä" is not ASCII, so they go
         // through fromUtf8.
         for (const char* menu : {"&Tiedosto", "&Muokkaa", "&Näytä", "Tie&dot"})
             bar->addMenu(QString::fromUtf8(menu));
     },
     "menu out of the bar's view"},
    {"a widget outside its parent",
     [](QWidget& w, bool cut) {
         auto* inner = placed<QWidget>(w, QRect(10, 10, 200, 100));
         // The button ends at 150 + 80 = 230 in a parent 200 wide when cut, and at 10 + 80 = 90
         // when whole. The parent itself lies inside the window, so the fault names the inner
         // QWidget.
         auto* b = placed<QPushButton>(*inner, QRect(cut ? 150 : 10, 10, 80, 30));
         b->setText(QStringLiteral("OK"));
     },
     "lies outside its parent QWidget"},
    {"a dock widget outside its main window",
     [](QWidget& w, bool cut) {
         // Whole: the second dock is tabbed behind the first, which its main window parks out of view.
         auto* main = placed<QMainWindow>(w, QRect(0, 0, 400, 300));
         // QMainWindow makes itself a top-level window even when given a parent; resetting the
         // flags keeps it inside the dialog under test.
         main->setWindowFlags(Qt::Widget);   // a part of the window, as a main window's content is
         main->setCentralWidget(new QLabel(QStringLiteral("OK")));
         auto* first = new QDockWidget(QStringLiteral("A"), main);
         auto* second = new QDockWidget(QStringLiteral("B"), main);
         main->addDockWidget(Qt::BottomDockWidgetArea, first);
         main->addDockWidget(Qt::BottomDockWidgetArea, second);
         main->tabifyDockWidget(first, second);
         // Tabbing puts the second dock on top of the first, so raising the first is what sends
         // the second behind it.
         first->raise();
         if (cut) {
             // This dock is a child of the main window but is never added to a dock area, so no
             // layout moves it. It spans -300 to -200 across and -200 to -120 down, wholly outside
             // its parent.
             auto* loose = new QDockWidget(QStringLiteral("C"), main);
             loose->setGeometry(-300, -200, 100, 80);
         }
     },
     "lies outside its parent QMainWindow"},
    {"a window larger than 1280x800",
     [](QWidget& w, bool cut) { w.resize(cut ? QSize(1300, 700) : QSize(1200, 760)); },
     "larger than 1280x800"},
    {"a window narrower than its title",
     [](QWidget& w, bool cut) {
         w.setWindowTitle(QStringLiteral("Dokumenta numurs jau ir izmantots citā dokumentā"));
         w.resize(cut ? 120 : 600, 300);
     },
     "narrower (120) than its title"},
};

// Not a LookTest: the cases run once, in whatever language and font the application has, and not
// once for each look.
class LookHelper : public ::testing::TestWithParam<Case> {};

TEST_P(LookHelper, SeesTheCutTextAndNothingWhenWhole)
{
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        // A new window for each pass, so nothing made for the cut form is left to spoil the whole
        // one.
        QDialog window;
        window.resize(400, 300);
        GetParam().make(window, cut);
        const QStringList faults = cutTexts(&window);
        if (cut) {
            // Stops the test here, because the loop below would pass without checking anything on
            // an empty list.
            ASSERT_FALSE(faults.isEmpty());
            for (const QString& f : faults)
                EXPECT_TRUE(f.contains(QLatin1String(GetParam().fault))) << f.toStdString();
        } else {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// Lets GoogleTest print a case by its description instead of dumping its bytes. It must stay in
// the namespace of Case to be found.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

// "a label narrower than its text": "ALabelNarrowerThanItsText".
std::string nameOf(const char* what)
{
    // GoogleTest accepts only letters, digits and underscores in the name of a parameterised case.
    // Anything else is dropped and makes the next character upper case: "a word-wrapped label"
    // gives "AWordWrappedLabel", and "than 1280x800" gives "Than1280x800", as the digit 1 uses up
    // the capital.
    std::string name;
    bool upper = true;
    for (const char* c = what; *c; ++c) {
        // The cast keeps a negative char away from isalnum, for which such a value is undefined.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// Works for any parameter type with a `what` member, and so serves both Case and ReadCase.
template <class C>
std::string caseName(const ::testing::TestParamInfo<C>& info)
{
    return nameOf(info.param.what);
}

INSTANTIATE_TEST_SUITE_P(Faults, LookHelper, ::testing::ValuesIn(kCases), caseName<Case>);

// A window that shows a text wrongly in a language, and the same window
// shown rightly.
struct ReadCase {
    const char* what;
    // Passed to readFaults as an argument. The program's own language is not switched, which is
    // why the cases fetch their texts through text() with a language named.
    int language;
    std::function<void(QWidget& window, bool wrong)> make;
    const char* fault;   // a part of the fault's line when wrong
};

QString text(int id, int language)
{
    // Called before each lookup, so that a case run alone does not depend on another test having
    // prepared the tables.
    qel::UIStrings::InitUIStrings();
    return qel::UIStrings::table().cell(language, id);
}

// A window with a menu bar of one menu of the items.
void menuOf(QWidget& w, const QStringList& items)
{
    // At 390 pixels the bar fits the 400 pixel window. Item texts are taken as written, with "&"
    // before the access key and a tab before the shortcut.
    auto* bar = placed<QMenuBar>(w, QRect(0, 0, 390, 30));
    QMenu* menu = bar->addMenu(QStringLiteral("&Fail"));
    for (const QString& item : items)
        menu->addAction(item);
}

const ReadCase kReadCases[] = {
    {"an English label in an Estonian window", qel::lang::Estonian,
     [](QWidget& w, bool wrong) {
         // "Cancel" reads "Katkesta" in Estonian.
         placed<QLabel>(w, QRect(10, 10, 200, 30))->setText(text(13, wrong ? qel::lang::English : qel::lang::Estonian));
     },
     "English text \"Cancel\""},
    {"an English button caption in a Latvian window", qel::lang::Latvian,
     [](QWidget& w, bool wrong) {
         placed<QPushButton>(w, QRect(10, 10, 200, 30))->setText(text(5, wrong ? qel::lang::English : qel::lang::Latvian));
     },
     "English text \"Cancel\""},
    {"an English menu item in a Finnish window", qel::lang::Finnish,
     [](QWidget& w, bool wrong) {
         // The access key of "&Lopeta" must differ from that of text 6 in both languages; a clash
         // would add a fault line without the expected words and fail the case.
         menuOf(w, {text(6, wrong ? qel::lang::English : qel::lang::Finnish), QStringLiteral("&Lopeta")});
     },
     "English text \"Save\""},
    {"a table name in a tree", qel::lang::Estonian,
     [](QWidget& w, bool wrong) {
         auto* tree = placed<QTreeWidget>(w, QRect(10, 10, 300, 200));
         new QTreeWidgetItem(tree, {wrong ? QStringLiteral("VDBalanceDoc") : QStringLiteral("Dokumentide saldod")});
     },
     "internal name \"VDBalanceDoc\""},
    {"a field path in a label", qel::lang::Latvian,
     [](QWidget& w, bool wrong) {
         // The expected fault closes its quote after "IDGRCountry", so the line must name the part
         // before the dot and not the whole path.
         placed<QLabel>(w, QRect(10, 10, 300, 30))
             ->setText(wrong ? QStringLiteral("IDGRCountry.Code (filtrs)") : QStringLiteral("Valsts kods (filtrs)"));
     },
     "internal name \"IDGRCountry\""},
    {"a command name in a list", qel::lang::Finnish,
     [](QWidget& w, bool wrong) {
         // The text holds two names that begin with "cmd", and the expected fault leaves its quote
         // open so that either of them matches.
         auto* list = placed<QListWidget>(w, QRect(10, 10, 300, 200));
         list->addItem(wrong ? QStringLiteral("cmdExec:cmdFilePrintSetup") : QStringLiteral("Tulostimen asetukset"));
     },
     "internal name \"cmd"},
    {"an options key in a combo box", qel::lang::Estonian,
     [](QWidget& w, bool wrong) {
         auto* combo = placed<QComboBox>(w, QRect(10, 10, 300, 30));
         // The combo box shows its first entry, so the wrong one is found only if the entries of
         // the closed list are read as well.
         combo->addItems({QStringLiteral("Andmebaas"),
                          wrong ? QStringLiteral("Repair_Database") : QStringLiteral("Andmebaasi parandus")});
     },
     "internal name \"Repair_Database\""},
    {"a window title beginning with a blank", qel::lang::English,
     [](QWidget& w, bool wrong) { w.setWindowTitle(wrong ? QStringLiteral(" Options") : QStringLiteral("Options")); },
     "window title with a stray blank"},
    {"a window title with a doubled blank", qel::lang::Estonian,
     [](QWidget& w, bool wrong) {
         w.setWindowTitle(wrong ? QStringLiteral("QEL Administraator  - Demo.sqlite")
                                : QStringLiteral("QEL Administraator - Demo.sqlite"));
     },
     "window title with a stray blank"},
    {"a check box caption ending with a blank", qel::lang::English,
     [](QWidget& w, bool wrong) {
         placed<QCheckBox>(w, QRect(10, 10, 200, 30))->setText(wrong ? QStringLiteral("&Active ") : QStringLiteral("&Active"));
     },
     "caption with a stray blank"},
    {"a menu item without an access key", qel::lang::English,
     [](QWidget& w, bool wrong) {
         // What follows the tab is the shortcut and no part of the caption, so the fault quotes
         // "Select all" without it.
         menuOf(w, {QStringLiteral("&Copy"), wrong ? QStringLiteral("Select all\tCtrl+A") : QStringLiteral("Select &all\tCtrl+A")});
     },
     "menu item without an access key \"Select all\""},
    {"two items of a menu with one access key", qel::lang::English,
     [](QWidget& w, bool wrong) {
         menuOf(w, {QStringLiteral("&New"), wrong ? QStringLiteral("&New By Old") : QStringLiteral("New &By Old")});
     },
     "access key n also of \"New\""},
    {"a check box and a labelled box of a dialog with one access key", qel::lang::Finnish,
     [](QWidget& w, bool wrong) {
         placed<QCheckBox>(w, QRect(10, 10, 150, 30))->setText(QStringLiteral("&Aktiivinen"));
         auto* label = placed<QLabel>(w, QRect(10, 50, 150, 30));
         label->setText(wrong ? QStringLiteral("&Asiakas") : QStringLiteral("A&siakas"));
         // Being the buddy of a control is what gives a label an access key. The combo box is left
         // empty and adds no text of its own.
         label->setBuddy(placed<QComboBox>(w, QRect(170, 50, 150, 30)));
     },
     "access key a also of \"Aktiivinen\""},
};

// The plain TEST below uses the same suite name. The two do not clash, because the parameterised
// tests are registered under the prefix "Faults/".
class LookReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LookReader, SeesTheFaultAndNothingWhenRight)
{
    for (const bool wrong : {true, false}) {
        SCOPED_TRACE(wrong ? "wrong" : "right");
        QDialog window;
        // Set before `make`, so that the title cases can replace it and the others have a title
        // without a fault.
        window.setWindowTitle(QStringLiteral("QEL"));
        window.resize(400, 300);
        GetParam().make(window, wrong);
        const QStringList faults = readFaults(&window, GetParam().language, QStringLiteral("look-reader"));
        if (wrong) {
            ASSERT_FALSE(faults.isEmpty());
            for (const QString& f : faults)
                EXPECT_TRUE(f.contains(QString::fromUtf8(GetParam().fault))) << f.toStdString();
        } else {
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// English texts and internal names are faults in a translated window only.
TEST(LookReader, EnglishWindowsMayShowEnglishAndNames)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("QEL"));
    placed<QLabel>(window, QRect(10, 10, 200, 30))->setText(text(13, qel::lang::English));
    placed<QLabel>(window, QRect(10, 50, 200, 30))->setText(QStringLiteral("GRCompany"));
    EXPECT_TRUE(readFaults(&window, qel::lang::English).isEmpty());
    // The same window is read in a second language, so the language argument alone decides. It
    // asks for some fault, not for one from each label.
    EXPECT_FALSE(readFaults(&window, qel::lang::Estonian).isEmpty());
}

// At the larger font a text that keeps a smaller font of its own is a
// fault; one that takes the application's font is not.
TEST(LookSmallTexts, SeesATextThatKeepsItsOwnSmallerFont)
{
    // Opened before any window is made and held to the end, so the font is put back even when an
    // ASSERT leaves the test early.
    LookScope scope({qel::lang::English, "en", true});
    const struct {
        const char* what;
        std::function<QWidget*(QWidget&)> make;
    } kinds[] = {
        {"a label", [](QWidget& w) -> QWidget* {
             auto* label = placed<QLabel>(w, QRect(10, 10, 200, 30));
             label->setText(QStringLiteral("Date"));
             return label;
         }},
        {"a list's header", [](QWidget& w) -> QWidget* {
             auto* tree = placed<QTreeWidget>(w, QRect(10, 10, 300, 200));
             tree->setHeaderLabels({QStringLiteral("Name")});
             // The header is returned and not the tree, so the smaller font is set on that part
             // alone.
             return tree->header();
         }},
        {"a menu bar", [](QWidget& w) -> QWidget* {
             menuOf(w, {QStringLiteral("&Save")});
             return w.findChild<QMenuBar*>();
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        for (const bool own : {true, false}) {
            QDialog window;
            window.resize(400, 300);
            QWidget* shown = k.make(window);
            if (own) {
                QFont small = shown->font();
                // A point size set on the widget itself no longer follows the application's font,
                // which is the fault wanted here; without this step the widget takes 12 points and
                // passes.
                small.setPointSize(9);
                shown->setFont(small);
            }
            window.show();
            const QStringList faults = smallTexts(&window);
            if (own) {
                // Exactly one line is expected for the one widget with its own font, and the check
                // guards the access to faults[0] below.
                ASSERT_EQ(faults.size(), 1) << faults.join(QLatin1Char('\n')).toStdString();
                // The 12 is LargePointSize written out; a change of that constant must be made
                // here too.
                EXPECT_TRUE(faults[0].contains(QStringLiteral("(9 pt, not 12 pt)"))) << faults[0].toStdString();
            } else {
                EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            }
        }
    }
}

// A window made before the larger look (as a fixture makes it) is at the
// larger font inside the look and at the font of before after it.
TEST(LookSmallTexts, AWindowMadeBeforeTheLookFollowsItsFont)
{
    QDialog window;
    auto* label = new QLabel(QStringLiteral("Name"), &window);
    const qreal before = label->font().pointSizeF();
    {
        // The label has no font of its own, so it follows the application's font when the scope
        // changes it. The inner block ends the scope before the last check, which reads the size
        // after the font is put back.
        LookScope scope({qel::lang::English, "en", true});
        EXPECT_EQ(label->font().pointSizeF(), LargePointSize);
        EXPECT_TRUE(smallTexts(&window).isEmpty()) << smallTexts(&window).join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(label->font().pointSizeF(), before);
}

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

// The fixture in every look: the language and font of the case while it
// runs, a failure for a cut caption, the picture in the case's folder.
class LookFixture : public LookTest {};

TEST_P(LookFixture, FailsACutCaptionAndSavesThePicture)
{
    EXPECT_EQ(qel::UIStrings::UILanguage(), GetParam().language);
    // Compares two truths: a large look must be at 12 points and a normal one must not be, so the
    // test needs an application font of another size than 12.
    EXPECT_EQ(QApplication::font().pointSize() == LargePointSize, GetParam().large);
    QDialog window;
    window.resize(300, 100);
    auto* b = placed<QPushButton>(window, QRect(10, 10, 20, 30));
    b->setText(qel::UIStrings::GetUIString(5));   // "Cancel" in the case's language
    // The caption changes with the language, so the expected failure is recognised by this name,
    // which is the same in every look.
    b->setObjectName(QStringLiteral("cmdCancel"));
    // The macro wants exactly one non-fatal failure, holding the given text. The window may
    // therefore have a single fault, and look() must report it without ending the test.
    EXPECT_NONFATAL_FAILURE(look(&window, QStringLiteral("look-helper-cut")), "cmdCancel");
    EXPECT_TRUE(QFileInfo::exists(picturePath(folder(), QStringLiteral("look-helper-cut"))));
    b->resize(b->sizeHint());
    // Called outside the macro, so any fault found now fails the test itself.
    look(&window, QStringLiteral("look-helper-whole"));
}

INSTANTIATE_TEST_SUITE_P(Faults, LookReader, ::testing::ValuesIn(kReadCases), caseName<ReadCase>);

// Gives eight cases, four languages at two sizes, with names such as
// "Looks/LookFixture.FailsACutCaptionAndSavesThePicture/lv_large".
QEL_LOOK_TEST_SUITE(LookFixture);

}  // namespace
