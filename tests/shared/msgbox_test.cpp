/*
 * Checks the message box in two ways: prepared but not run, to read its buttons, icon, texts and
 * layout, and run through QELMsgBox while a timer plays the user. A style word chooses the button
 * set, icon and default button, and a context number adds or replaces buttons. The fixture
 * installs known captions for the suite and resets the program-wide hooks, flags and modal depth
 * around each test. In an interactive test the answer has to be scheduled before QELMsgBox is
 * called, because that call returns only when the box is gone.
 */
#include "shared/msgbox.h"

#include "platform/error.h"
#include "platform/secrets.h"
#include "shared/qelbug.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QScreen>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

using namespace qel;

namespace {

using Icon = frmMsgBox::IconKind;
using Prompt = frmMsgBox::PromptKind;

// "caption=answer|caption=answer" in row order.
QString rowText(const frmMsgBox& box)
{
    QStringList parts;
    for (const auto& b : box.rowButtons())
        parts << b.caption + QLatin1Char('=') + QString::number(b.answer);
    return parts.join(QLatin1Char('|'));
}

// An empty name, or one without a button, gives an empty caption, so a wrong focus shows up as a
// failed comparison and not as a null pointer.
QString captionOf(const frmMsgBox& box, const QString& name)
{
    QPushButton* b = box.button(name);
    return b && !name.isEmpty() ? b->text() : QString();
}

// Counts hidden boxes too, since allWidgets lists every widget that still exists. Zero therefore
// means that the box was deleted, not just closed.
int openBoxCount()
{
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<frmMsgBox*>(w))
            ++n;
    return n;
}

// The active modal widget comes first, so with nested boxes the innermost one is found. A box over
// a minimised main window is not modal and is found by the second search, which has to test
// isVisible because prepared boxes that were never shown are top-level widgets as well.
frmMsgBox* visibleBox()
{
    if (auto* modal = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<frmMsgBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// The widget that receives a typed key: the box's focus widget.
QWidget* keyTarget(frmMsgBox* box)
{
    // With no focus widget the box itself takes the key.
    QWidget* f = box->focusWidget();
    return f ? f : box;
}

// The caption table is shared by the whole suite and kept in a static; hooks and flags are set
// back for each test. Derived fixtures inherit both steps, so the table is saved and restored
// again for their suite.
class MsgBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A copy of the current table, taken before the test's own replaces it, so that
        // TearDownTestSuite can put it back.
        s_savedTable = new TextTable(UIStrings::table());
        TextTable t(UIStrings::ExtraLastId);
        const std::pair<int, const char*> rows[] = {
            {1061, "&Execute"}, {1062, "&Continue"}, {1063, "&Search"},  {636, "Close &QEL"},
            {637, "&Abort"},    {638, "&Cancel"},    {640, "&Ignore"},   {641, "&No"},
            {642, "&OK"},       {643, "&Retry"},     {644, "&Yes"},      {645, "Re&port..."},
            {646, "&Don't show this message again"}, {639, "&Help"},
        };
        // The four texts of a row are English, Estonian, Latvian and Finnish. Only the English one
        // is filled, as the expected captions in these tests are English.
        for (const auto& [id, text] : rows)
            t.add(id, QString::fromUtf8(text), QString(), QString(), QString());
        UIStrings::setTable(t);
    }
    static void TearDownTestSuite()
    {
        UIStrings::setTable(*s_savedTable);
        delete s_savedTable;
        s_savedTable = nullptr;
    }

    void SetUp() override
    {
        // The hooks are saved before one of them is replaced. The new lambda holds this fixture's
        // address, so TearDown must put the old hooks back before the fixture is destroyed.
        m_savedHooks = UIGlobal::hooks();
        UIGlobal::hooks().postMessage = [this](int message) { m_posted << message; };
        QELBug::state().reset();
        UIGlobal::modalDepth() = 0;
        UIGlobal::msgBoxOpen() = false;
    }

    // Silent mode and the program kind are reset here for every test, so a test may change them
    // and leave early on a failed assertion without affecting the next.
    void TearDown() override
    {
        UIGlobal::setSilentMode(false);
        UIGlobal::setProgramKind(ProgramKind::Client);
        UIGlobal::hooks() = m_savedHooks;
        QELBug::state().reset();
        UIGlobal::modalDepth() = 0;
        UIGlobal::msgBoxOpen() = false;
    }

    // Builds and lays out a box without showing it, so buttons, texts and rectangles can be read
    // with no event loop running. The tests that look at painted lines call show themselves.
    std::unique_ptr<frmMsgBox> prepared(const QString& prompt, int32_t style, int32_t context = 0,
                                        bool dontDisplay = false, const QString& title = QString())
    {
        auto box = std::make_unique<frmMsgBox>();
        box->Prepare(prompt, style, title, QString(), context, dontDisplay);
        return box;
    }

    // Opens the box through QELMsgBox and runs `answer` on it once it is
    // shown. A watchdog closes a box the test failed to close.
    int32_t ask(const std::function<void(frmMsgBox*)>& answer, const QString& prompt, int32_t style,
                int32_t context = 0)
    {
        bool ran = false;
        // The timer cannot fire before an event loop runs, and the first one to run is the one
        // QELMsgBox waits in. The lambda may use locals by reference because ask is still on the
        // stack at that time.
        QTimer::singleShot(0, [&] {
            ran = true;
            frmMsgBox* box = visibleBox();
            if (!box) {
                ADD_FAILURE() << "no message box is open";
                return;
            }
            // The box activates itself; keys then go to its focus widget.
            EXPECT_TRUE(QTest::qWaitForWindowActive(box, 30000));
            answer(box);
        });
        // A local timer, so it is gone when ask returns or throws and cannot hit a later box. Its
        // 60 seconds are longer than the 30 the answer may wait for the window to become active.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (frmMsgBox* box = visibleBox()) {
                ADD_FAILURE() << "the box stayed open";
                box->hide();
            }
        });
        watchdog.start(60000);
        const int32_t result = QELMsgBox(prompt, style, QString(), QString(), context);
        // Catches a QELMsgBox that came back without waiting for anyone, in which case none of the
        // checks inside the answer would have run.
        EXPECT_TRUE(ran);
        return result;
    }

    ShellHooks m_savedHooks;
    QList<int> m_posted;
    static TextTable* s_savedTable;
};

TextTable* MsgBoxTest::s_savedTable = nullptr;

// ---------------------------------------------------------------- button sets

struct SetCase {
    // The low bits choose the button set, the next hexadecimal digit the icon, and steps of 0x100
    // the default button. For example 292 is 0x124: set 4 (Yes and No), icon 0x20 (question),
    // second button as default, so "&No" has the focus.
    int32_t style;
    // 0 adds nothing. In the client -1 adds the report button, -2 and -3 replace the set, and a
    // positive number adds "&Help"; in the administration program any of them but 0 adds "&Help"
    // alone.
    int32_t context;
    ProgramKind kind;
    // The row in the form rowText gives, so one comparison covers the captions, their order and
    // their answers.
    const char* buttons;
    Icon icon;
    const char* focus;        // caption of the button focused when the box opens
    int32_t escape;           // answer of Esc, 0 when Esc does nothing
};

TEST_F(MsgBoxTest, ButtonSetsIconsDefaultsAndEscape)
{
    constexpr auto C = ProgramKind::Client;
    constexpr auto A = ProgramKind::Admin;
    // The default is counted along the finished row, added buttons included: 0x201 with context -1
    // asks for the third button, which is the report button, and 0x303 with context 9 for the
    // fourth, "&Help". Esc does not follow from a visible Cancel: style 306 with context -2 shows
    // one and still has no Esc answer, because its set number 2 has none.
    const SetCase cases[] = {
        {0, 0, C, "&OK=1", Icon::Information, "&OK", 0},
        {64, 0, C, "&OK=1", Icon::Information, "&OK", 0},
        {6, 0, C, "&OK=1", Icon::Information, "&OK", 0},
        {48, 0, C, "&OK=1", Icon::Exclamation, "&OK", 0},
        {1, 0, C, "&OK=1|&Cancel=2", Icon::None, "&OK", 2},
        {49, 0, C, "&OK=1|&Cancel=2", Icon::Exclamation, "&OK", 2},
        {0x101, 0, C, "&OK=1|&Cancel=2", Icon::None, "&Cancel", 2},
        {2, 0, C, "&Abort=3|&Retry=4|&Ignore=5", Icon::None, "&Abort", 0},
        {0x202, 0, C, "&Abort=3|&Retry=4|&Ignore=5", Icon::None, "&Ignore", 0},
        {35, 0, C, "&Yes=6|&No=7|&Cancel=2", Icon::Question, "&Yes", 2},
        {0x203, 0, C, "&Yes=6|&No=7|&Cancel=2", Icon::None, "&Cancel", 2},
        {4, 0, C, "&Yes=6|&No=7", Icon::Question, "&Yes", 0},
        {36, 0, C, "&Yes=6|&No=7", Icon::Question, "&Yes", 0},
        {292, 0, C, "&Yes=6|&No=7", Icon::Question, "&No", 0},
        {260, 0, C, "&Yes=6|&No=7", Icon::Question, "&No", 0},
        {308, 0, C, "&Yes=6|&No=7", Icon::Exclamation, "&No", 0},
        {5, 0, C, "&Retry=4|&Cancel=2", Icon::None, "&Retry", 2},
        {0x105, 0, C, "&Retry=4|&Cancel=2", Icon::None, "&Cancel", 2},
        {0x80, 0, C, "&OK=1", Icon::None, "&OK", 0},
        // report button
        {272, -1, C, "&OK=1|Re&port...=-1", Icon::Critical, "Re&port...", 0},
        {0x201, -1, C, "&OK=1|&Cancel=2|Re&port...=-1", Icon::None, "Re&port...", 2},
        {306, -1, C, "&Abort=3|&Retry=4|&Ignore=5|Re&port...=-1", Icon::Exclamation, "&Retry", 0},
        // replaced sets
        {306, -2, C, "Close &QEL=3|&Cancel=2|&Ignore=5|Re&port...=-1", Icon::Exclamation, "&Cancel", 0},
        {0x313, -3, C, "&Execute=6|&Continue=7|&Search=2|Close &QEL=3", Icon::Critical, "Close &QEL", 0},
        {0x100, -2, C, "Close &QEL=3|&Cancel=2|&Ignore=5|Re&port...=-1", Icon::Information, "&Cancel", 0},
        // help button
        {36, 5, C, "&Yes=6|&No=7|&Help=0", Icon::Question, "&Yes", 0},
        {0x303, 9, C, "&Yes=6|&No=7|&Cancel=2|&Help=0", Icon::None, "&Help", 2},
        // the administration program: any context only adds "&Help"
        {272, -1, A, "&OK=1|&Help=0", Icon::Critical, "&Help", 0},
        {306, -2, A, "&Abort=3|&Retry=4|&Ignore=5|&Help=0", Icon::Exclamation, "&Retry", 0},
        {36, -3, A, "&Yes=6|&No=7|&Help=0", Icon::Question, "&Yes", 0},
        {257, 0, A, "&OK=1|&Cancel=2", Icon::None, "&Cancel", 2},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("style %1 context %2 %3")
                         .arg(c.style)
                         .arg(c.context)
                         .arg(c.kind == A ? "admin" : "client")
                         .toStdString());
        // Has to come before the box is prepared, since the same context gives different buttons
        // in the two programs.
        UIGlobal::setProgramKind(c.kind);
        auto box = prepared(QStringLiteral("Question"), c.style, c.context);
        EXPECT_EQ(rowText(*box), QString::fromUtf8(c.buttons));
        EXPECT_EQ(box->iconKind(), c.icon);
        EXPECT_EQ(captionOf(*box, box->initialFocusName()), QString::fromUtf8(c.focus));
        EXPECT_EQ(box->escapeAnswer(), c.escape);
        // Report mode must be on exactly where the expected row holds a button with the answer -1.
        EXPECT_EQ(box->reportMode(), QString::fromUtf8(c.buttons).contains(QStringLiteral("=-1")));
        // Positions run 1..n without gaps, hidden buttons stay hidden.
        const auto row = box->rowButtons();
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i].position, int(i) + 1);
            EXPECT_FALSE(box->button(row[i].name)->isHidden());
        }
        // Every set is shown on the same four button widgets, so the hidden ones are four less the
        // length of the row: three for a single OK, none for a set of four.
        int hidden = 0;
        for (const char* name : {"cmdYes", "cmdNo", "cmdCancel", "cmdHelp"})
            hidden += box->button(QString::fromLatin1(name))->isHidden() ? 1 : 0;
        EXPECT_EQ(hidden, 4 - int(row.size()));
    }
}

// The help button of a box with a help context speaks the user's language.
TEST_F(MsgBoxTest, TheHelpButtonIsInTheLanguage)
{
    const int before = UIStrings::UILanguage();
    const TextTable englishOnly = UIStrings::table();
    // A copy of the suite's table with one row changed, so the other captions stay known. The
    // table, the language and the program kind are put back at the end, because the later tests
    // expect English captions.
    TextTable table = englishOnly;
    table.add(639, QStringLiteral("&Help"), QStringLiteral("A&bi"), QStringLiteral("&Palīdzība"), QStringLiteral("O&hje"));
    UIStrings::setTable(table);
    const struct {
        int language;
        const char* help;
    } cases[] = {{lang::English, "&Help"}, {lang::Estonian, "A&bi"}, {lang::Latvian, "&Palīdzība"}, {lang::Finnish, "O&hje"}};
    for (const auto& c : cases) {
        UIStrings::setUILanguage(c.language);
        for (ProgramKind kind : {ProgramKind::Client, ProgramKind::Admin}) {
            UIGlobal::setProgramKind(kind);
            auto box = prepared(QStringLiteral("Question"), 36, 5);
            EXPECT_EQ(captionOf(*box, QStringLiteral("cmdHelp")), QString::fromUtf8(c.help)) << c.language;
        }
    }
    UIGlobal::setProgramKind(ProgramKind::Client);
    UIStrings::setUILanguage(before);
    UIStrings::setTable(englishOnly);
}

TEST_F(MsgBoxTest, DefaultIconIsAddedToTheStyle)
{
    // Without an icon in the style, set 0 gets 0x40 and set 4 gets 0x20, so 0x104 becomes 0x124.
    // An icon that was given stays (0x34), and set 1 gets none.
    EXPECT_EQ(prepared(QStringLiteral("x"), 0)->styleWord(), 0x40);
    EXPECT_EQ(prepared(QStringLiteral("x"), 0x104)->styleWord(), 0x124);
    EXPECT_EQ(prepared(QStringLiteral("x"), 0x34)->styleWord(), 0x34);
    EXPECT_EQ(prepared(QStringLiteral("x"), 1)->styleWord(), 1);
}

TEST_F(MsgBoxTest, WindowHasNoCloseBoxAndKeepsTheTitle)
{
    auto plain = prepared(QStringLiteral("x"), 0);
    EXPECT_EQ(plain->windowTitle(), QStringLiteral("QEL"));
    // Captions of the text tables lose their leading blank.
    EXPECT_EQ(prepared(QStringLiteral("x"), 0, 0, false, QStringLiteral(" Logon"))->windowTitle(),
              QStringLiteral("Logon"));
    // Without a close box the user has to choose a button; Esc and close requests are covered
    // further down.
    EXPECT_FALSE(plain->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(plain->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(prepared(QStringLiteral("x"), 0, 0, false, QStringLiteral("Saving"))->windowTitle(),
              QStringLiteral("Saving"));
}

// ---------------------------------------------------------------- prompt and layout

TEST_F(MsgBoxTest, PromptLosesOnlyTheLineBreaksAroundIt)
{
    // Pairs are taken off both ends for as long as there are any, and those inside the text stay:
    // "x\r\ny\r\n\r\n" loses two and keeps the one between x and y. The rows with commas guard
    // against the prompt being split or joined at them.
    struct Case {
        const char* given;
        const char* kept;
    } cases[] = {
        {"\r\n\r\nA,B, C\r\n", "A,B, C"},
        {"Total 1,5 of 2,25 kg", "Total 1,5 of 2,25 kg"},
        {"a ,b,,c , d", "a ,b,,c , d"},
        {"\r\n\r\n", ""},
        {"x\r\ny\r\n\r\n", "x\r\ny"},
        {"\nx\r", "\nx\r"},   // only whole CR LF pairs are removed
    };
    for (const Case& c : cases) {
        const QString given = QString::fromUtf8(c.given);
        const QString kept = QString::fromUtf8(c.kept);
        SCOPED_TRACE(given.toStdString());
        EXPECT_EQ(frmMsgBox::trimPrompt(given), kept);
        auto box = prepared(given, 0);
        EXPECT_EQ(box->prompt(), kept);
    }

    // What the widgets show: the commas untouched, line breaks as lines.
    auto box = prepared(QStringLiteral("\r\n\r\nA,B, C costs 1,5\r\nsecond line\r\n"), 0);
    // The text widget counts lines by "\n", so the CR LF kept inside the prompt comes back as a
    // single "\n".
    EXPECT_EQ(box->promptText()->toPlainText(), QStringLiteral("A,B, C costs 1,5\nsecond line"));
    // Both text widgets are filled, whichever of them is shown.
    EXPECT_EQ(box->promptScrollText()->toPlainText(), box->promptText()->toPlainText());
    auto question = prepared(QStringLiteral("Split 1,5 into 1, 5?"), 36);
    // A short question is shown in the label instead, so its text is checked there.
    EXPECT_EQ(question->promptLabel()->text(), QStringLiteral("Split 1,5 into 1, 5?"));
}

TEST_F(MsgBoxTest, ShortPromptBesideTheIcon)
{
    auto box = prepared(QStringLiteral("Hi"), 64);
    const auto& L = box->layout();
    // The two assertions are the conditions for the numbers below. A label lower than the 32 pixel
    // icon leaves the content 32 high with the label centred beside it. A label narrower than 29
    // with the 46 pixels of the icon area stays under the 75 of the single button, so the button
    // sets the width.
    ASSERT_LT(L.labelHeight, frmMsgBox::IconSize);
    ASSERT_LT(L.labelWidth, 29);   // narrower than the row: the row sets the width
    EXPECT_EQ(L.iconTop, 14);
    EXPECT_EQ(L.labelRect, QRect(60, 14 + (32 - L.labelHeight) / 2, L.labelWidth, L.labelHeight));
    EXPECT_EQ(L.contentHeight, 32);
    // The window's own area is 6 narrower and 30 lower than these form sizes. In width that is 75
    // plus two margins of 14, so 103; in height 32 of content, 23 of button and three gaps of 14,
    // so 97. The button's top is 14 + 32 + 14 = 60.
    EXPECT_EQ(L.formWidth, 75 + 28 + 6);
    EXPECT_EQ(L.formHeight, 32 + 23 + 42 + 30);
    EXPECT_EQ(box->size(), QSize(L.formWidth - 6, L.formHeight - 30));
    // The single OK sits on the widget named cmdYes; the name stands for the first place in the
    // row and not for the answer.
    EXPECT_EQ(box->buttonRect(QStringLiteral("cmdYes")), QRect(14, 60, 75, 23));
    EXPECT_EQ(box->promptKind(), Prompt::Text);
    EXPECT_FALSE(box->promptText()->isHidden());
    EXPECT_TRUE(box->promptLabel()->isHidden());
    EXPECT_TRUE(box->promptScrollText()->isHidden());
    EXPECT_EQ(box->promptText()->geometry(), L.labelRect);
}

// Set 3 with the report button fills all four places. With no icon the label starts at the left
// margin, and the buttons follow in steps of 81, a width of 75 and a gap of 6: 14, 95, 176, 257.
TEST_F(MsgBoxTest, FourButtonRowWithoutIcon)
{
    auto box = prepared(QStringLiteral("Hi"), 3, -1);
    const auto& L = box->layout();
    EXPECT_EQ(L.iconArea, 0);
    EXPECT_EQ(L.labelRect.topLeft(), QPoint(14, 14));
    EXPECT_EQ(L.rowWidth, 4 * 75 + 3 * 6);
    EXPECT_EQ(L.formWidth, 318 + 34);
    const int top = 28 + L.labelHeight;
    EXPECT_EQ(box->buttonRect(QStringLiteral("cmdYes")), QRect(14, top, 75, 23));
    EXPECT_EQ(box->buttonRect(QStringLiteral("cmdNo")), QRect(95, top, 75, 23));
    EXPECT_EQ(box->buttonRect(QStringLiteral("cmdCancel")), QRect(176, top, 75, 23));
    EXPECT_EQ(box->buttonRect(QStringLiteral("cmdHelp")), QRect(257, top, 75, 23));
}

// The label stops at 500 and the text wraps. With the icon area the content is 546 wide, so the
// single button of 75 is centred at 14 + 235 = 249. The text is now taller than the icon, so it is
// the icon that gets centred.
TEST_F(MsgBoxTest, WidePromptWrapsAt500AndCentresTheRow)
{
    QString wide;
    for (int i = 0; i < 150; ++i)
        wide += QStringLiteral("word%1 ").arg(i);
    auto box = prepared(wide.trimmed(), 0);
    const auto& L = box->layout();
    EXPECT_TRUE(L.wrapped);
    EXPECT_FALSE(L.scrolling);
    EXPECT_EQ(L.labelWidth, 500);
    EXPECT_GT(L.labelHeight, 3 * box->fontMetrics().height());
    EXPECT_EQ(L.contentWidth, 546);
    EXPECT_EQ(L.formWidth, 546 + 34);
    EXPECT_EQ(L.iconTop, 14 + (L.labelHeight - 32) / 2);
    EXPECT_EQ(L.labelRect.topLeft(), QPoint(60, 14));
    EXPECT_EQ(box->buttonRect(QStringLiteral("cmdYes")).left(), 14 + (546 - 75) / 2);
    EXPECT_EQ(box->promptKind(), Prompt::Text);
    EXPECT_EQ(box->promptText()->geometry(), L.labelRect);

    // The shown text box holds every wrapped line inside the label's rectangle.
    box->show();
    QPlainTextEdit* text = box->promptText();
    const QTextBlock last = text->document()->lastBlock();
    const QRectF lastRect = text->document()->documentLayout()->blockBoundingRect(last);
    // One pixel is allowed for rounding. A greater overhang would mean that the label was measured
    // for fewer lines than the widget really makes.
    EXPECT_LE(lastRect.bottom(), L.labelHeight + 1);
    box->hide();
}

TEST_F(MsgBoxTest, LongPromptsBreakOnlyBetweenWords)
{
    const QString sql = QStringLiteral(
        "Error #0x80040E14. Syntax error in query expression: SELECT Code, Name FROM Article WHERE Code = "
        "'ART-01007' AND StoreID IN (SELECT ID FROM Store WHERE Name LIKE 'Main%') ORDER BY Code in QELServer");
    // The path is one long piece without blanks. With 60 letters it is expected to fit the screen,
    // with 400 it cannot, which gives the two outcomes checked at the end of the loop.
    auto pathOf = [](int letters) -> QString {
        return QStringLiteral("/home/mari/QEL/") + QString(letters, QLatin1Char('x')) + QStringLiteral("/demo.sqlite");
    };
    struct Case {
        QString prompt;
        QString widestWord;
        bool fitsTheScreen;   // else the word itself must break to be seen whole
    } cases[] = {
        {sql, QStringLiteral("expression:"), true},
        {QStringLiteral("Cannot open ") + pathOf(60) + QStringLiteral(" now"), pathOf(60), true},
        {QStringLiteral("Cannot open ") + pathOf(400) + QStringLiteral(" now"), pathOf(400), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt.toStdString());
        auto box = prepared(c.prompt, 48);
        const auto& L = box->layout();
        EXPECT_TRUE(L.wrapped);
        box->show();
        QPlainTextEdit* text = box->promptText();
        const QTextBlock block = text->document()->firstBlock();
        // Called for its effect: the plain text layout lays a block out when its rectangle is
        // asked for, and without that the line count could still be zero.
        text->document()->documentLayout()->blockBoundingRect(block);
        const QTextLayout* layout = block.layout();
        ASSERT_GT(layout->lineCount(), 1);
        for (int i = 0; i < layout->lineCount(); ++i) {
            // Every line whole inside the box...
            const QTextLine line = layout->lineAt(i);
            EXPECT_LE(line.naturalTextWidth(), text->viewport()->width() + 0.5);
            // ...and broken where a line may break (after a blank, a slash, a
            // hyphen before letters), never inside a word like 'ART-01007',
            // unless a word is wider than the screen.
            if (c.fitsTheScreen && i + 1 < layout->lineCount()) {
                // The prompt has no line breaks, so it is one block and a position in the block is
                // the same position in the prompt. The last line is left out because it ends with
                // the text and not at a break.
                QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, c.prompt);
                breaks.setPosition(line.textStart() + line.textLength());
                EXPECT_TRUE(breaks.isAtBoundary()) << "line " << i;
            }
        }
        EXPECT_GE(L.labelWidth, frmMsgBox::MaxLabelWidth);
        const int word = QFontMetrics(text->font()).horizontalAdvance(c.widestWord);
        if (c.fitsTheScreen) {
            EXPECT_GE(L.labelWidth, word);   // the box widens to the widest word
        } else {
            // A word wider than the screen may not stretch the box beyond it, so here the label
            // stays narrower than the word and the word has to break.
            EXPECT_LT(L.labelWidth, word);
            EXPECT_LE(L.formWidth, box->screen()->availableGeometry().width());
        }
        box->hide();
    }
}

TEST_F(MsgBoxTest, ButtonsGrowAlikeToTheWidestCaption)
{
    // The standard captions fit the standard width.
    auto english = prepared(QStringLiteral("Hi"), 2, msgctx::Report);
    // Set 2 with the report button makes a row of four, all at the standard width. This is the
    // measure for the widened row below.
    EXPECT_EQ(english->layout().buttonWidth, frmMsgBox::ButtonWidth);
    EXPECT_EQ(english->layout().rowWidth, 4 * 75 + 3 * 6);

    // A long caption widens every button of the row and the box with them.
    TextTable t = UIStrings::table();
    t.add(645, QStringLiteral("Report the problem to support..."), QString(), QString(), QString());
    UIStrings::setTable(t);
    auto wide = prepared(QStringLiteral("Hi"), 2, msgctx::Report);
    // The saved table goes back first, so that SetUpTestSuite saves that one again and not the
    // table with the long caption, and then installs the test captions. The box already has its
    // texts and keeps them.
    UIStrings::setTable(*s_savedTable);
    SetUpTestSuite();
    const auto& L = wide->layout();
    QPushButton* report = wide->button(QStringLiteral("cmdHelp"));
    EXPECT_GT(L.buttonWidth, QFontMetrics(report->font()).horizontalAdvance(QStringLiteral("Report the problem to support...")));
    for (const auto& b : wide->rowButtons())
        EXPECT_EQ(wide->buttonRect(b.name).width(), L.buttonWidth) << b.caption.toStdString();
    // The row is widened by all four buttons, not just by the one with the long caption, and the
    // box follows with the same extra 34 as at the standard width.
    EXPECT_EQ(L.rowWidth, 4 * L.buttonWidth + 3 * 6);
    EXPECT_EQ(L.formWidth, L.rowWidth + 34);
    // QRect::right is the last pixel inside the rectangle, so it is compared with width - 1;
    // between them lies the margin of 14.
    EXPECT_EQ(wide->buttonRect(QStringLiteral("cmdHelp")).right() + 14, wide->width() - 1);

    // A larger font: taller buttons and a taller box.
    QFont big = english->font();
    big.setPointSize(big.pointSize() * 2);
    auto tall = std::make_unique<frmMsgBox>();
    // The font must be set before Prepare, which measures the texts and works out the button
    // height.
    tall->setFont(big);
    tall->Prepare(QStringLiteral("Hi"), 0, QString(), QString(), 0, false);
    EXPECT_GE(tall->layout().buttonHeight, tall->button(QStringLiteral("cmdYes"))->sizeHint().height());
    EXPECT_GT(tall->layout().buttonHeight, frmMsgBox::ButtonHeight);
}

TEST_F(MsgBoxTest, TallPromptScrollsInWholeLinesWithin400)
{
    QString tall;
    for (int i = 0; i < 60; ++i)
        tall += QStringLiteral("line %1\r\n").arg(i);
    // Set 0 with and without its own icon, and a question. The question would use the label if it
    // were short, as the last line of the test shows.
    for (int32_t style : {0, 48, 36}) {
        SCOPED_TRACE(style);
        auto box = prepared(tall, style);
        const auto& L = box->layout();
        EXPECT_TRUE(L.scrolling);
        // As many whole lines as 400 pixels hold: no half-cut last line.
        const int line = QFontMetrics(box->promptScrollText()->font()).lineSpacing();
        // Whole lines only: with a line of 17 pixels, 400 / 17 gives 23 lines and a label of 391,
        // not 400 with half a line at the bottom.
        const int lines = 400 / line;
        EXPECT_NEAR(L.labelHeight, lines * line, 1);
        EXPECT_LE(L.labelHeight, 400);
        EXPECT_EQ(L.formHeight, L.labelHeight + 23 + 42 + 30);
        // A question that does not fit scrolls too instead of being cut.
        EXPECT_EQ(box->promptKind(), Prompt::ScrollingText);
        EXPECT_FALSE(box->promptScrollText()->isHidden());
        EXPECT_EQ(box->promptScrollText()->geometry(), L.labelRect);
        EXPECT_TRUE(box->promptLabel()->isHidden());

        // Shown, the box holds `lines` lines of its text whole and nothing
        // of the next one.
        box->show();
        QPlainTextEdit* text = box->promptScrollText();
        QAbstractTextDocumentLayout* layout = text->document()->documentLayout();
        qreal bottom = 0;
        // Each line of the prompt is a block of its own, so the heights of the first blocks add up
        // to the visible part. The two limits below allow at most one pixel between that sum and
        // the view, too little to show any of the next line.
        for (int i = 0; i < lines; ++i)
            bottom += layout->blockBoundingRect(text->document()->findBlockByNumber(i)).height();
        EXPECT_LE(bottom, text->viewport()->height() + 0.01);
        EXPECT_GE(bottom, text->viewport()->height() - 1);
        box->hide();
    }
    EXPECT_EQ(prepared(QStringLiteral("Short question?"), 36)->promptKind(), Prompt::Label);
}

TEST_F(MsgBoxTest, DontDisplayCheckBoxPushesTheRowDown)
{
    // Three buttons: the row is wider than the check box, which stands at its left.
    auto without = prepared(QStringLiteral("Hi"), 3);
    auto with = prepared(QStringLiteral("Hi"), 3, 0, true);
    EXPECT_TRUE(without->dontDisplayBox()->isHidden());
    EXPECT_FALSE(with->dontDisplayBox()->isHidden());
    EXPECT_EQ(with->dontDisplayBox()->text(), QStringLiteral("&Don't show this message again"));
    // The check box takes the place where the row stood, and the row and the lower edge both move
    // down by the same 28, so the space under the buttons stays as it was.
    EXPECT_EQ(with->layout().formHeight, without->layout().formHeight + 28);
    const QRect yesWithout = without->buttonRect(QStringLiteral("cmdYes"));
    EXPECT_EQ(with->buttonRect(QStringLiteral("cmdYes")), yesWithout.translated(0, 28));
    EXPECT_EQ(with->layout().checkBoxRect.topLeft(), yesWithout.topLeft());
    // A single button: the check box stands at the label's left.
    auto single = prepared(QStringLiteral("Hi"), 64, 0, true);
    // With one centred button the row's left edge would be an odd place for the check box, so it
    // lines up with the text instead.
    EXPECT_EQ(single->layout().checkBoxRect.left(), single->layout().labelRect.left());
    EXPECT_FALSE(with->DontDisplay());
    // The box grows to hold a check box wider than its row, whole.
    for (int32_t style : {64, 1, 3}) {
        SCOPED_TRACE(style);
        auto box = prepared(QStringLiteral("Hi"), style, 0, true);
        const QRect check = box->layout().checkBoxRect;
        // Compared with the size the check box asks for, so its text cannot be cut. The margin of
        // 14 must remain on both sides, which makes a narrow box grow.
        EXPECT_EQ(check.size(), box->dontDisplayBox()->sizeHint());
        EXPECT_GE(check.left(), 14);
        EXPECT_LE(check.right() + 14, box->width() - 1);
    }
}

// ---------------------------------------------------------------- silent mode

TEST_F(MsgBoxTest, SilentAnswerIsTheDefaultButtonsAnswer)
{
    // rows: set 0..7; columns: no default bits, 0x100, 0x200, 0x300
    const int32_t expected[8][4] = {
        {1, 1, 1, 1}, {1, 2, 1, 2}, {3, 4, 5, 4}, {6, 7, 2, 7},
        {6, 7, 6, 7}, {4, 2, 4, 2}, {1, 1, 1, 1}, {1, 1, 1, 1},
    };
    for (int set = 0; set < 8; ++set) {
        for (int d = 0; d < 4; ++d) {
            for (int32_t icon : {0x00, 0x20, 0x40}) {
                // Set 3 with 0x100 and icon 0x20, for example, is 0x123 and answers 7. The icons
                // run in the inner loop to show that they do not change the answer.
                const int32_t style = set | (d << 8) | icon;
                SCOPED_TRACE(style);
                EXPECT_EQ(frmMsgBox::silentAnswer(style), expected[set][d]);
            }
        }
    }
}

TEST_F(MsgBoxTest, SilentModeLogsPromptAndAnswerWithoutWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("silent.log"));
    UIGlobal::setSilentMode(true, log);
    const QString savedUser = QELSettings::instance().User();
    QELSettings::instance().setUser(QStringLiteral("tester"));

    // The header is taken before and after the two calls, and each record may match either one, in
    // case its text changes in between.
    const QString before = UIGlobal::logHeaderLine(QStringLiteral("tester"));
    // 292 has "No" as its default, so the silent answer is 7, and the same number must appear in
    // the log line.
    EXPECT_EQ(QELMsgBox(QStringLiteral("Split 1,5 kg?"), 292), 7);
    rememberSecret(QStringLiteral("Tr0ub4dor&3"));   // passwords never reach the log
    EXPECT_EQ(QELMsgBox(QStringLiteral("Done Tr0ub4dor&3"), 0), 1);
    // The remembered secrets are shared by the whole program; without this they would go on
    // masking text in later tests.
    forgetSecrets();
    const QString after = UIGlobal::logHeaderLine(QStringLiteral("tester"));
    QELSettings::instance().setUser(savedUser);

    // Silent mode must not pass through the modal state at all: no depth counted, no open flag
    // left, no widget created and kept.
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    // Each record is a header and a message line ended by CR LF, so two records make four lines,
    // and splitting after the last break adds an empty fifth.
    ASSERT_EQ(lines.size(), 5);   // two records and the final line break
    EXPECT_TRUE(lines[0] == before || lines[0] == after) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("MsgBox:Split 1,5 kg? [Default action:7]"));
    EXPECT_TRUE(lines[2] == before || lines[2] == after) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("MsgBox:Done ***** [Default action:1]"));
    EXPECT_EQ(lines[4], QString());
}

TEST_F(MsgBoxTest, SilentModeKeepsTheAnswerWhenTheLogCannotBeWritten)
{
    QTemporaryDir dir;
    // The folder does not exist, so the log cannot be opened. The caller still needs its answer: 4
    // for Retry as the first button, and 7 for No as the second of set 3.
    UIGlobal::setSilentMode(true, dir.filePath(QStringLiteral("missing/folder/silent.log")));
    EXPECT_EQ(QELMsgBox(QStringLiteral("Retry?"), 5), 4);
    EXPECT_EQ(QELMsgBox(QStringLiteral("Go?"), 0x103), 7);
}

// ---------------------------------------------------------------- interaction

TEST_F(MsgBoxTest, EnterAnswersTheFocusedDefault)
{
    const int32_t result = ask(
        [](frmMsgBox* box) {
            // Looks at the state while the box is open: one modal level, the flag set, and the
            // focus on "No", the second button, which 292 makes the default. After the call all of
            // it must be back at its start.
            EXPECT_EQ(UIGlobal::modalDepth(), 1);
            EXPECT_TRUE(UIGlobal::msgBoxOpen());
            EXPECT_TRUE(box->isModal());
            EXPECT_EQ(QApplication::focusWidget(), box->button(QStringLiteral("cmdNo")));
            QTest::keyClick(keyTarget(box), Qt::Key_Return);
        },
        QStringLiteral("Delete?"), 292);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);
}

// Letters work without Alt and in either case, and a letter that no caption marks is ignored. The
// captions come from the suite's table, so Q chooses "Close &QEL" by the letter after the
// ampersand and not by the first letter.
TEST_F(MsgBoxTest, TypedLettersChooseMarkedButtons)
{
    struct Case {
        int32_t style;
        int32_t context;
        const char* keys;   // typed one after the other; the last one answers
        int32_t answer;
    } cases[] = {
        {306, -2, "zQ", 3},   // Q: "Close &QEL"; z marks nothing
        {306, -2, "c", 2},
        {306, -2, "I", 5},
        {36, 0, "xn", 7},
        {35, 0, "Y", 6},
        {1, 0, "o", 1},
        {0x313, -3, "q", 3},
        {0x313, -3, "e", 6},
        {0x313, -3, "c", 7},
        {0x313, -3, "s", 2},
        {0x313, -3, "xz", 0x7FFF},   // letters no caption marks: nothing happens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("style %1 context %2 keys %3").arg(c.style).arg(c.context).arg(c.keys).toStdString());
        // 0x7FFF is no answer of any button here and marks the case in which no typed letter may
        // close the box.
        const bool none = c.answer == 0x7FFF;
        const int32_t result = ask(
            [&](frmMsgBox* box) {
                const QString keys = QString::fromUtf8(c.keys);
                for (qsizetype i = 0; i < keys.size(); ++i) {
                    const bool last = i == keys.size() - 1;
                    QTest::keyClicks(keyTarget(box), keys.mid(i, 1));
                    // The box is looked at only after keys that must not answer. After an
                    // answering key it may already be deleted, so it is not touched again.
                    if (!last || none) {
                        EXPECT_TRUE(box->isVisible()) << "key " << keys.at(i).toLatin1();
                        EXPECT_EQ(box->Clicked(), 0);
                    }
                }
                if (none)
                    box->button(QStringLiteral("cmdHelp"))->click();
            },
            QStringLiteral("Choose"), c.style, c.context);
        // In the case without an answer the box is closed by its fourth button, which with context
        // -3 is "Close &QEL" and answers 3.
        EXPECT_EQ(result, none ? 3 : c.answer);
    }
}

TEST_F(MsgBoxTest, EscapeOnlyWhereTheSetHasCancel)
{
    // Set 1: Esc answers Cancel.
    EXPECT_EQ(ask([](frmMsgBox* box) { QTest::keyClick(keyTarget(box), Qt::Key_Escape); },
                  QStringLiteral("Go on?"), 1),
              2);
    // Sets without Cancel, and the error set: Esc, reject and closing the
    // window do nothing; the box waits for a button.
    for (auto [style, context, key, answer] : {std::tuple{2, 0, 'a', 3}, std::tuple{306, -2, 'i', 5},
                                               std::tuple{4, 0, 'y', 6}, std::tuple{0, 0, 'o', 1}}) {
        SCOPED_TRACE(style);
        // Each way of leaving without a button is tried in turn on the same box, and it must still
        // be visible with nothing clicked. A marked letter then ends it with the expected answer.
        // Style 306 with context -2 has a visible Cancel and still ignores Esc.
        const int32_t result = ask(
            [key = key](frmMsgBox* box) {
                QTest::keyClick(keyTarget(box), Qt::Key_Escape);
                EXPECT_TRUE(box->isVisible());
                box->reject();
                EXPECT_TRUE(box->isVisible());
                EXPECT_FALSE(box->close());
                EXPECT_TRUE(box->isVisible());
                EXPECT_EQ(box->Clicked(), 0);
                QTest::keyClick(keyTarget(box), key);
            },
            QStringLiteral("Problem"), style, context);
        EXPECT_EQ(result, answer);
    }
    // Closing the window where Esc applies answers Cancel.
    EXPECT_EQ(ask([](frmMsgBox* box) { box->close(); }, QStringLiteral("Save?"), 35), 2);
}

TEST_F(MsgBoxTest, ReportButtonKeepsTheBoxOpen)
{
    int reports = 0;
    // Put in place of the real reporting for this test; TearDown restores the hooks.
    UIGlobal::hooks().reportLastError = [&] { ++reports; };
    const int32_t result = ask(
        [&](frmMsgBox* box) {
            EXPECT_EQ(QApplication::focusWidget(), box->button(QStringLiteral("cmdHelp")));
            box->button(QStringLiteral("cmdHelp"))->click();
            QTest::keyClick(keyTarget(box), 'p');
            // One report from the click and one from the letter P. The answer -1 of the report
            // button is never returned: the box stays open until OK is chosen.
            EXPECT_EQ(reports, 2);
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->Clicked(), 0);
            QTest::keyClick(keyTarget(box), 'o');
        },
        QStringLiteral("Error #5"), 272, -1);
    EXPECT_EQ(result, 1);
}

// The help button takes part in the row and in the marked letters, but neither a click nor its
// letter closes the box or sets an answer; only "No" ends it.
TEST_F(MsgBoxTest, HelpButtonDoesNothing)
{
    const int32_t result = ask(
        [](frmMsgBox* box) {
            box->button(QStringLiteral("cmdHelp"))->click();
            QTest::keyClick(keyTarget(box), 'h');
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->Clicked(), 0);
            QTest::keyClick(keyTarget(box), 'n');
        },
        QStringLiteral("Continue?"), 4, 77);
    EXPECT_EQ(result, 7);
}

TEST_F(MsgBoxTest, EnterInThePromptMovesToTheDefaultButton)
{
    // OK/Cancel with the second button as default: Enter in the text goes
    // to "&Cancel" without answering.
    EXPECT_EQ(ask(
                  [](frmMsgBox* box) {
                      QPlainTextEdit* text = box->promptText();
                      ASSERT_FALSE(text->isHidden());
                      // The box opens with the focus on a button, so it is moved to the text by
                      // hand. The first Enter then only brings it back to the default button, and
                      // the second one answers.
                      text->setFocus();
                      QTest::keyClick(text, Qt::Key_Return);
                      EXPECT_TRUE(box->isVisible());
                      EXPECT_EQ(box->defaultButtonName(), QStringLiteral("cmdCancel"));
                      EXPECT_EQ(QApplication::focusWidget(), box->button(QStringLiteral("cmdCancel")));
                      QTest::keyClick(keyTarget(box), Qt::Key_Return);
                  },
                  QStringLiteral("Proceed?"), 0x101),
              2);
    // Yes/No/Cancel without default: Enter in the text does nothing.
    EXPECT_EQ(ask(
                  [](frmMsgBox* box) {
                      // A style without default bits still focuses the first button when the box
                      // opens, but it names no default button for Enter in the text to go to, so
                      // the focus stays. Marked letters work from the text all the same: C answers
                      // Cancel.
                      QPlainTextEdit* text = box->promptText();
                      text->setFocus();
                      QTest::keyClick(text, Qt::Key_Return);
                      EXPECT_TRUE(box->isVisible());
                      EXPECT_EQ(QApplication::focusWidget(), text);
                      QTest::keyClick(text, 'c');
                  },
                  QStringLiteral("Proceed?"), 3),
              2);
}

TEST_F(MsgBoxTest, NothingChosenAnswersZeroAndReleasesTheBox)
{
    // The box is destroyed while QELMsgBox is waiting for it. The wait has to notice this, return
    // 0 instead of reading the deleted box, and set the depth and the flag back.
    const int32_t result = ask([](frmMsgBox* box) { box->deleteLater(); }, QStringLiteral("Gone"), 4);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);
}

TEST_F(MsgBoxTest, NestedBoxRestoresTheOuterState)
{
    int32_t inner = -1;
    // The inner box is opened from the answer to the outer one, so both calls are waiting at once.
    // When the inner one ends, the depth goes back to 1 and the open flag must stay set, because
    // the outer box is still there.
    const int32_t outer = ask(
        [&](frmMsgBox* box) {
            inner = ask(
                [](frmMsgBox* second) {
                    EXPECT_EQ(UIGlobal::modalDepth(), 2);
                    QTest::keyClick(keyTarget(second), 'y');
                },
                QStringLiteral("Inner"), 4);
            EXPECT_EQ(UIGlobal::modalDepth(), 1);
            EXPECT_TRUE(UIGlobal::msgBoxOpen());
            QTest::keyClick(keyTarget(box), 'o');
        },
        QStringLiteral("Outer"), 0);
    EXPECT_EQ(inner, 6);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
}

// ---------------------------------------------------------------- owner, shut-down, error frame

class MsgBoxMainWindowTest : public MsgBoxTest {
protected:
    void SetUp() override
    {
        // Must run first: it saves the hooks before mainWindow is replaced, so the base TearDown
        // puts the old one back. The window is made but not shown, as some tests need it
        // minimised.
        MsgBoxTest::SetUp();
        m_main = std::make_unique<QWidget>();
        m_main->resize(400, 300);
        UIGlobal::hooks().mainWindow = [this] { return m_main.get(); };
    }
    void TearDown() override
    {
        // The hooks go back before the window is destroyed, so that none of them refers to it
        // afterwards.
        MsgBoxTest::TearDown();
        m_main.reset();
    }
    std::unique_ptr<QWidget> m_main;
};

TEST_F(MsgBoxMainWindowTest, ModalOverTheMainWindowClearsTheNestedCancel)
{
    m_main->show();
    // Stands for a procedure that called the box. The tests that expect an error to reach the
    // caller need it; without one the box counts as called from the top level, and the answer is
    // kept even during a shut-down.
    Proc caller(Proc::Module, QStringLiteral("MsgBoxTest.caller"));
    int32_t result = -1;
    EXPECT_NO_THROW(result = ask(
                        [&](frmMsgBox* box) {
                            EXPECT_EQ(box->parentWidget(), m_main.get());
                            BugState& st = QELBug::state();
                            // The flags are set while the box is open, as an error handled
                            // underneath it would leave them. With a main window there is
                            // something to go on with, so they are cleared after the answer and
                            // nothing is thrown.
                            st.NestedErrorCancel = true;
                            st.CancelPending = true;
                            st.LocalTopRequest = true;
                            QTest::keyClick(keyTarget(box), 'y');
                        },
                        QStringLiteral("Keep?"), 4));
    EXPECT_EQ(result, 6);
    const BugState& st = QELBug::state();
    EXPECT_FALSE(st.NestedErrorCancel);
    EXPECT_FALSE(st.CancelPending);
    EXPECT_FALSE(st.LocalTopRequest);
}

TEST_F(MsgBoxMainWindowTest, WithoutMainWindowACancelReachesTheCaller)
{
    UIGlobal::hooks().mainWindow = nullptr;
    Proc caller(Proc::Module, QStringLiteral("MsgBoxTest.caller"));
    try {
        // The same flags without a main window: the answer "Yes" is given up and the shut-down
        // error comes out of ask instead. The checks after the catch show that the depth, the flag
        // and the box are cleaned up on this way out too.
        ask(
            [](frmMsgBox* box) {
                EXPECT_EQ(box->parentWidget(), nullptr);
                QELBug::state().NestedErrorCancel = true;
                QELBug::state().CancelPending = true;
                QTest::keyClick(keyTarget(box), 'y');
            },
            QStringLiteral("Keep?"), 4);
        ADD_FAILURE() << "the cancel did not reach the caller";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::ShuttingDown);
    }
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);
}

TEST_F(MsgBoxMainWindowTest, ShutDownDuringTheBoxReachesTheCallerAndReleasesTheBox)
{
    m_main->show();
    Proc caller(Proc::Module, QStringLiteral("MsgBoxTest.caller"));
    try {
        ask(
            [](frmMsgBox* box) {
                // The shut-down begins before the key is sent, so the box is answered properly and
                // QELMsgBox still throws to its caller. The main window does not prevent this,
                // unlike the cancel flags above.
                QELBug::state().ShuttingDown = true;
                QTest::keyClick(keyTarget(box), 'y');
            },
            QStringLiteral("Keep?"), 4);
        ADD_FAILURE() << "the shut-down did not reach the caller";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::ShuttingDown);
    }
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);
}

TEST_F(MsgBoxMainWindowTest, ShutDownAtTheTopLevelKeepsTheAnswer)
{
    m_main->show();
    // No Proc is alive here, so there is no caller for the error to reach, and the answer 7 is
    // returned in the ordinary way.
    const int32_t result = ask(
        [](frmMsgBox* box) {
            QELBug::state().ShuttingDown = true;
            QTest::keyClick(keyTarget(box), 'n');
        },
        QStringLiteral("Keep?"), 4);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_EQ(openBoxCount(), 0);
}

TEST_F(MsgBoxMainWindowTest, ProgramClosingMayCloseTheBoxWithoutAnswer)
{
    m_main->show();
    const int32_t result = ask(
        [](frmMsgBox* box) {
            QELBug::state().Closing = true;
            // Set 4 refuses close otherwise, as the Escape test shows. While the program is
            // closing it must give way, or the box would hold the program open; the answer is then
            // 0, nothing chosen.
            EXPECT_TRUE(box->close());
        },
        QStringLiteral("Keep?"), 4);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(openBoxCount(), 0);
}

TEST_F(MsgBoxMainWindowTest, MinimisedMainWindowShowsTheBoxOnItsOwn)
{
    m_main->showMinimized();
    ASSERT_TRUE(m_main->isMinimized());
    const int32_t result = ask(
        [](frmMsgBox* box) {
            // Over a minimised window a modal child could be hidden with its parent, so the box
            // stands alone without one. The call still waits, inside a DoEvents loop, as the depth
            // shows, and counts as a modal level like any other box.
            EXPECT_FALSE(box->isModal());
            EXPECT_EQ(box->parentWidget(), nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(UIGlobal::modalDepth(), 1);
            EXPECT_TRUE(UIGlobal::msgBoxOpen());
            EXPECT_GT(QELBug::state().DoEventsDepth, 0);
            QTest::keyClick(keyTarget(box), 'n');
        },
        QStringLiteral("Keep?"), 4);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);
}

TEST_F(MsgBoxMainWindowTest, ShutDownWhileMinimisedClosesTheBox)
{
    m_main->showMinimized();
    Proc caller(Proc::Module, QStringLiteral("MsgBoxTest.caller"));
    // Nobody answers this box: the timer sets the flag alone, so the waiting loop itself must
    // notice the shut-down, close the box and throw to the caller. QELMsgBox is called directly
    // because ask would look for a box to answer.
    QTimer::singleShot(0, [] { QELBug::state().ShuttingDown = true; });
    EXPECT_THROW(QELMsgBox(QStringLiteral("Keep?"), 4), Error);
    EXPECT_EQ(UIGlobal::modalDepth(), 0);
    EXPECT_FALSE(UIGlobal::msgBoxOpen());
    EXPECT_EQ(openBoxCount(), 0);
}

}  // namespace
