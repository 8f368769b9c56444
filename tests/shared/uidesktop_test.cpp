/*
 * Exercises the desktop helpers with tables of inputs or a small set-up: permission to close,
 * external commands, the start folder, the clipboard, posted keys, column widths, colours, styles,
 * help pages and file versions. Much of what the helpers read is process-wide: the bug state, the
 * clipboard, the application font and the XDG_DATA_HOME variable. So tests that depend on the bug
 * state reset it before use, and those that change the font or the variable save the old value and
 * put it back at the end. The widget, font and clipboard tests need a running QApplication.
 */
#include "shared/uidesktop.h"

#include "platform/error.h"
#include "shared/qelbug.h"
#include "shared/uiglobal.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <vector>

namespace {

using qel::Variant;

// Depths 0 and 1 both count as the top. At depth 3 closing is refused until QuitStarted is set,
// but a DoEventsDepth of 1 refuses even then, as the last row shows.
TEST(UIDesktop, CanCloseNowOnlyOutsideDoEventsAndAtTheTopOrAfterAPostedShutDown)
{
    struct Case {
        int doEventsDepth;
        int stackDepth;
        bool quitStarted;
        bool expected;
    } const cases[] = {
        {0, 0, false, true},
        {0, 1, false, true},
        {0, 3, false, false},
        {0, 3, true, true},
        {1, 1, false, false},
        {1, 3, true, false},
    };
    for (const Case& c : cases) {
        qel::BugState& st = qel::QELBug::state();
        // Each row starts from a fresh state, so nothing but its three values can decide the
        // answer.
        st.reset();
        st.DoEventsDepth = c.doEventsDepth;
        st.StackDepth = c.stackDepth;
        st.QuitStarted = c.quitStarted;
        EXPECT_EQ(qel::CanCloseNow(), c.expected)
            << "doEvents " << c.doEventsDepth << " depth " << c.stackDepth << " posted " << c.quitStarted;
    }
    qel::QELBug::state().reset();
}

TEST(UIDesktop, DevelopmentModeWhenATracerIsAttached)
{
    // The text has the form of Linux's /proc status file, one tab-separated field per line. A pid
    // of 0 means no tracer, and a text without the line gives the same 0.
    EXPECT_EQ(qel::tracerPidOf("Name:\tQEL66\nTracerPid:\t4711\nUid:\t0\n"), 4711);
    EXPECT_EQ(qel::tracerPidOf("Name:\tQEL66\nTracerPid:\t0\n"), 0);
    EXPECT_EQ(qel::tracerPidOf("Name:\tQEL66\n"), 0);
    EXPECT_FALSE(qel::inDevEnvironment());   // the tests run without a debugger
}

// Turns a raised qel::Error into its number, so that 0 stands for a call that raised nothing. The
// two strings are written only when an error was raised; other exception types pass through to the
// test framework.
int32_t errorNumberOfShell(const QString& commandLine, QString* description = nullptr, QString* source = nullptr)
{
    try {
        qel::SyncShell(commandLine, true);
    } catch (const qel::Error& e) {
        if (description)
            *description = e.description();
        if (source)
            *source = e.source();
        return e.number();
    }
    return 0;
}

TEST(UIDesktop, SyncShellReturnsOrRaisesTheExitCode)
{
    qel::QELBug::state().reset();
    // With false as second argument the exit code is returned; with true a code other than 0 is
    // raised as an error that has the code as its number. Hence 3 comes back here and is raised
    // below, while "true" ends with 0 and raises nothing.
    EXPECT_EQ(qel::SyncShell(QStringLiteral("sh -c \"exit 3\""), false), 3);
    EXPECT_EQ(qel::SyncShell(QStringLiteral("true"), true), 0);
    QString description;
    QString source;
    EXPECT_EQ(errorNumberOfShell(QStringLiteral("sh -c \"exit 3\""), &description, &source), 3);
    EXPECT_EQ(description, QStringLiteral("Shell (sh -c \"exit 3\")"));
    EXPECT_EQ(source, QStringLiteral("SyncShell"));
    // An argument in double quotes arrives as one argument, blanks and all.
    EXPECT_EQ(qel::SyncShell(QStringLiteral("sh -c \"test $# -eq 1\" x \"a b\""), false), 0);
}

TEST(UIDesktop, SyncShellStartsNoShellOfItsOwn)
{
    qel::QELBug::state().reset();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only a shell reading ";" or "&&" as syntax would run touch and create this file, so its
    // absence shows that none was involved.
    const QString marker = dir.filePath(QStringLiteral("made"));
    // Shell syntax is no program: nothing runs, the call says the file is missing.
    EXPECT_EQ(errorNumberOfShell(QStringLiteral("true; touch ") + marker), 53);
    EXPECT_EQ(errorNumberOfShell(QStringLiteral("true && touch ") + marker), 0);   // "&&" is an argument of true
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(errorNumberOfShell(QStringLiteral("no-such-program-of-qel")), 53);
    // An empty command line names no program and gives the same 53 as an unknown one.
    EXPECT_EQ(errorNumberOfShell(QString()), 53);
}

TEST(UIDesktop, FolderPickerStartsOnlyInAnExistingFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir::toNativeSeparators(dir.path());
    QFile file(dir.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Trailing slashes are cut, one or several, except that the root keeps its only one. A missing
    // folder, a path that is a file and an empty path each give an empty string.
    struct Case {
        QString given;
        QString expected;
    } const cases[] = {
        {folder, folder},
        {folder + QStringLiteral("/"), folder},
        {folder + QStringLiteral("//"), folder},
        {QStringLiteral("/"), QStringLiteral("/")},
        {folder + QStringLiteral("/missing"), QString()},
        {file.fileName(), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qel::folderToStartIn(c.given), c.expected) << c.given.toStdString();
}

TEST(UIDesktop, ClipboardCarriesTheOwnFormatBesidePlainText)
{
    qel::CopyToClipboard(QStringLiteral("own\trows"), QStringLiteral("plain rows"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("plain rows"));
    QString loaded;
    // The callback receives the text in the own format, not the plain one, and its return value
    // becomes the result of the paste.
    EXPECT_TRUE(qel::PasteFromClipboard([&](const QString& text) {
        loaded = text;
        return true;
    }));
    EXPECT_EQ(loaded, QStringLiteral("own\trows"));
    // The object's own answer comes back; plain text alone is not the own format.
    EXPECT_FALSE(qel::PasteFromClipboard([](const QString&) { return false; }));
    // setText replaces the whole clipboard content, so the own format put there above is gone and
    // the callback must not run.
    QGuiApplication::clipboard()->setText(QStringLiteral("from another program"));
    bool called = false;
    EXPECT_FALSE(qel::PasteFromClipboard([&](const QString&) {
        called = true;
        return true;
    }));
    EXPECT_FALSE(called);
}

// Keeps the key presses that reach it, in order of arrival, and does not hand them on to QWidget.
class KeyRecorder : public QWidget {
public:
    std::vector<std::pair<int, Qt::KeyboardModifiers>> pressed;

protected:
    void keyPressEvent(QKeyEvent* e) override { pressed.emplace_back(e->key(), e->modifiers()); }
};

TEST(UIDesktop, SendKeyPostsTheKeyOfEachAction)
{
    struct Case {
        int action;
        int key;
        Qt::KeyboardModifiers modifiers;
    } const cases[] = {
        {qel::sendkey::Right, Qt::Key_Right, Qt::NoModifier},
        {qel::sendkey::Down, Qt::Key_Down, Qt::NoModifier},
        {qel::sendkey::Enter, Qt::Key_Return, Qt::NoModifier},
        {qel::sendkey::Home, Qt::Key_Home, Qt::NoModifier},
        {qel::sendkey::F4, Qt::Key_F4, Qt::NoModifier},
        {qel::sendkey::Escape, Qt::Key_Escape, Qt::NoModifier},
        {qel::sendkey::Tab, Qt::Key_Tab, Qt::NoModifier},
        {qel::sendkey::F9, Qt::Key_F9, Qt::NoModifier},
        {qel::sendkey::CtrlC, Qt::Key_C, Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        KeyRecorder w;
        qel::SendKey(&w, c.action);
        // SendKey only posts the event; it is delivered here. The widget is new for each row, so
        // exactly one press is expected.
        QCoreApplication::processEvents();
        // Must be an ASSERT: with nothing recorded, pressed[0] below would read past the end of
        // the vector.
        ASSERT_EQ(w.pressed.size(), 1u) << "action " << c.action;
        EXPECT_EQ(w.pressed[0].first, c.key) << "action " << c.action;
        EXPECT_EQ(w.pressed[0].second, c.modifiers) << "action " << c.action;
    }
    KeyRecorder w;
    // 10 and -1 belong to no action, and a null widget has nowhere to send to. The queue is still
    // processed afterwards, because an event posted by mistake would show up only then.
    qel::SendKey(&w, 10);
    qel::SendKey(&w, -1);
    qel::SendKey(nullptr, qel::sendkey::Enter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.pressed.empty());
}

TEST(UIDesktop, ColumnWidthFollowsTheMainFont)
{
    const QFont saved = QApplication::font();
    QFont f = saved;
    f.setPointSizeF(9.6);   // counts as 10 points
    QApplication::setFont(f);
    // The width grows evenly with the count: 10 gives 70 * 15 = 1050 and 3 gives 21 * 15 = 315,
    // which is 7 * 15 for each. With true the same 10 gives 84 * 15 = 1260, a fifth more.
    EXPECT_EQ(qel::ColumnWidth(10, false), 70 * 15);
    EXPECT_EQ(qel::ColumnWidth(10, true), 84 * 15);
    EXPECT_EQ(qel::ColumnWidth(3, false), 21 * 15);
    EXPECT_EQ(qel::ColumnWidth(0, false), 0);
    // The font belongs to the whole application. A failed EXPECT does not leave the test, so this
    // line is reached even then.
    QApplication::setFont(saved);
}

TEST(UIDesktop, OleColours)
{
    const QPalette palette = QGuiApplication::palette();
    // The lowest byte is red: 0x00C08040 gives red 0x40, green 0x80, blue 0xC0, and "65280" is
    // 0xFF00, pure green. With the top bit set the low part is the index of a system colour;
    // 2147483653 is 0x80000005 written without a sign. 0x1000000 is one more than 24 bits hold, so
    // it is no colour, and neither is the index 0x63.
    struct Case {
        Variant value;
        std::optional<QColor> expected;
    } const cases[] = {
        {Variant(255), QColor(255, 0, 0)},
        {Variant(0xFF0000), QColor(0, 0, 255)},
        {Variant(0x00C08040), QColor(0x40, 0x80, 0xC0)},
        {Variant(QStringLiteral("65280")), QColor(0, 255, 0)},
        {Variant(int(0x80000005)), palette.color(QPalette::Base)},   // as scripts store it: a negative Long
        {Variant(QStringLiteral("2147483653")), palette.color(QPalette::Base)},
        {Variant(0x1000000), std::nullopt},
        {Variant(int(0x80000063)), std::nullopt},
        {Variant(QStringLiteral("red")), std::nullopt},
        {Variant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qel::colorFromOle(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(UIDesktop, ApplyStyleSetsWhatIsGivenAndSkipsWhatDoesNotConvert)
{
    QWidget w;
    // A known start, not bold, italic and 9 points, makes each later change or lack of change
    // visible.
    QFont f = w.font();
    f.setPointSize(9);
    f.setBold(false);
    f.setItalic(true);
    w.setFont(f);
    const QColor textBefore = w.palette().color(QPalette::WindowText);
    auto style = qel::ds::IQELParamsImpl::create();
    style->setItem(QStringLiteral("BackColor"), Variant(255));
    // A colour name is not a number, so this entry is skipped while the others still apply.
    // Numbers and truth values given as text do convert.
    style->setItem(QStringLiteral("ForeColor"), Variant(QStringLiteral("blue")));
    style->setItem(QStringLiteral("FontBold"), Variant(QStringLiteral("True")));
    style->setItem(QStringLiteral("FontSize"), Variant(QStringLiteral("14")));
    qel::ApplyStyle(&w, style);
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(w.palette().color(QPalette::WindowText), textBefore);
    EXPECT_TRUE(w.font().bold());
    EXPECT_TRUE(w.font().italic());   // not given: kept
    EXPECT_EQ(w.font().pointSize(), 14);
    // A null style or a null widget is accepted; these two calls pass by returning.
    qel::ApplyStyle(&w, nullptr);
    qel::ApplyStyle(nullptr, style);
}

TEST(UIDesktop, HelpPagesFromTheSharedDataFolder)
{
    // A null array means the variable was not set, an empty one that it was set to nothing. The
    // restore below needs the difference to choose between unsetting and setting.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    EXPECT_FALSE(qel::FindHelpFile());
    EXPECT_TRUE(qel::helpAddress(42).isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("qel/help")));
    QFile page(dir.filePath(QStringLiteral("qel/help/index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_TRUE(qel::FindHelpFile());
    // The number becomes the fragment of the address, and 0 opens the page without one.
    EXPECT_TRUE(qel::helpAddress(42).endsWith(QStringLiteral("/qel/help/index.html#42")));
    EXPECT_TRUE(qel::helpAddress(0).endsWith(QStringLiteral("/qel/help/index.html")));
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
    // Searches again under the restored variable, because the last search looked in the temporary
    // folder, which is deleted when the test ends.
    qel::FindHelpFile();
}

TEST(UIDesktop, OnlyTheProgramsOwnFilesHaveAVersion)
{
    // The major version 6 sits above the lower 16 bits: 6 << 16 is 393216, so a minor version of 6
    // would give "393222". Other files and an empty path give an empty string.
    EXPECT_EQ(qel::GetFileVersion(QCoreApplication::applicationFilePath()),
              QString::number((6 << 16) | qel::UIGlobal::versionMinor()));
    EXPECT_TRUE(qel::GetFileVersion(QStringLiteral("/bin/sh")).isEmpty());
    EXPECT_TRUE(qel::GetFileVersion(QString()).isEmpty());
}

}  // namespace
