// The program started from its arguments: an unattended run opens the
// database without a window and ends with its outcome (the reason in the
// silent log); a command line in error is told and the window opens with no
// database.
#include "admin_fixture.h"

#include "admin/database/database_page.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_main.h"
#include "admin/shell/admin_program.h"
#include "admin/shell/admin_texts.h"
#include "shared/msgbox.h"
#include "shared/uiglobal.h"
#include "qstring_print.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace qel;
using namespace qel::admin;

namespace admintest {

// Starts AdminProgram from argument lists. Each test makes its own program object, usually in a
// block, so that what remains after its destruction can be checked too.
class AdminStart : public AdminDbTest {
protected:
    void TearDown() override
    {
        // Silent mode and the environment variable belong to the process and not to the program
        // object; left set, they would reach the next test.
        UIGlobal::setSilentMode(false);
        qunsetenv("QEL_PASSWORD");
        AdminDbTest::TearDown();
    }
    // A log that cannot be opened reads as empty, so an empty result means either no file or
    // nothing written.
    QString readLog() const
    {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString log = path(QStringLiteral("run.log"));
};

// The open message box, or none.
frmMsgBox* openBox()
{
    // The active modal widget is tried first; the search through the top-level widgets also finds
    // a box that is visible without being the active modal one.
    if (auto* modal = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<frmMsgBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Asks through the program's message box and reads the captions of its
// buttons as shown, in row order; the last button of the row is clicked.
QStringList captionsShown(int32_t style, int32_t* answered)
{
    QStringList shown;
    // ask() does not return until the box is answered, so the reading and the click are queued
    // beforehand and run from the event loop while the box is up. The captures by reference hold
    // because the locals outlive that call.
    QTimer::singleShot(0, [&] {
        frmMsgBox* box = openBox();
        if (!box) {
            ADD_FAILURE() << "no message box is open";
            return;
        }
        QPushButton* last = nullptr;
        for (const frmMsgBox::ButtonInfo& b : box->rowButtons()) {
            last = box->button(b.name);
            shown << last->text();
        }
        // The last button decides the answer the caller must expect: Cancel for YesNoCancel,
        // Ignore for AbortRetryIgnore, OK for the single button.
        if (last)
            QTest::mouseClick(last, Qt::LeftButton, {}, last->rect().center());
    });
    // Keeps a box that nobody answers from holding up the whole run: after 60000 ms, one minute,
    // it fails the test and hides the box. As a local it is gone once this function returns, so it
    // cannot hit a later box.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (frmMsgBox* box = openBox()) {
            ADD_FAILURE() << "the box stayed open";
            box->hide();
        }
    });
    watchdog.start(60000);
    *answered = ask(QStringLiteral("Go on?"), style);
    return shown;
}

}  // namespace admintest
using namespace admintest;

// The program's message boxes name their buttons from its own table, in the
// language it runs in.
TEST_P(AdminStart, MessageBoxButtonsSpeakTheProgramsLanguage)
{
    // One row for each language code given to -d, with the captions in the order the box shows its
    // buttons, accelerator marks included.
    struct Case {
        const char* language;
        QStringList yesNoCancel;
        QStringList okOnly;
        QStringList abortRetryIgnore;
    };
    const Case cases[] = {
        {"eng", {"&Yes", "&No", "&Cancel"}, {"&OK"}, {"&Abort", "&Retry", "&Ignore"}},
        {"est", {"&Jah", "&Ei", "Ka&tkesta"}, {"&OK"}, {"K&atkesta", "P&roovi veel", "&Ignoreeri"}},
        {"lat", {"&Jā", "&Nē", "&Atcelt"}, {"&Labi"}, {"&Pārtraukt", "A&tkārtot", "&Ignorēt"}},
        {"fin", {"&Kyllä", "&Ei", "&Peruuta"}, {"&OK"}, {"&Keskeytä", "&Yritä uudelleen", "&Ohita"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A new program for each row, because the language comes in through its arguments; it is
        // destroyed before the next row starts.
        AdminProgram program({QStringLiteral("-d"), QString::fromLatin1(c.language)});
        int32_t answered = 0;
        EXPECT_EQ(captionsShown(msgstyle::YesNoCancel, &answered), c.yesNoCancel);
        // The caption alone would not show that the button is wired to the right answer, so the
        // value returned by the click is compared as well.
        EXPECT_EQ(answered, answer::Cancel);
        EXPECT_EQ(captionsShown(msgstyle::OKOnly, &answered), c.okOnly);
        EXPECT_EQ(answered, answer::OK);
        EXPECT_EQ(captionsShown(msgstyle::AbortRetryIgnore, &answered), c.abortRetryIgnore);
        EXPECT_EQ(answered, answer::Ignore);
    }
}

TEST_P(AdminStart, AnUnattendedRunOpensTheDatabaseWithoutAWindowAndEnds)
{
    // The password comes from the environment, as an unattended run refuses one given with -p.
    qputenv("QEL_PASSWORD", "secret");
    {
        AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-x"), QStringLiteral("u"),
                              QStringLiteral("-l"), QStringLiteral("s"), QStringLiteral("-o"), log});
        // A value from start() is the exit code of a finished run, 0 here; std::nullopt means the
        // program stays open for the user.
        EXPECT_EQ(program.start(), std::optional<int>(0));
        EXPECT_FALSE(program.window().isVisible());
    }
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(readLog(), QString());

    qputenv("QEL_PASSWORD", "wrong");
    {
        // The same arguments as before with only the password changed, so the 1 comes from the
        // failed logon.
        AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-x"), QStringLiteral("u"),
                              QStringLiteral("-l"), QStringLiteral("s"), QStringLiteral("-o"), log});
        EXPECT_EQ(program.start(), std::optional<int>(1));
    }
    // The reason is in the log, never the password.
    const QString written = readLog();
    EXPECT_TRUE(written.contains(QStringLiteral("MsgBox:"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("wrong")));
}

TEST_P(AdminStart, AnUnattendedRunRefusesAPasswordOnTheCommandLine)
{
    // "secret" is the administrator's right password, so the refusal comes from the -p switch and
    // not from the logon. The error is already known after construction, before start() is called.
    AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-p"), QStringLiteral("secret"),
                          QStringLiteral("-x"), QStringLiteral("u"), QStringLiteral("-l"), QStringLiteral("s"),
                          QStringLiteral("-o"), log});
    EXPECT_EQ(program.commandLineError(), adminText(admintext::PasswordOnCommandLine));
    EXPECT_EQ(program.start(), std::optional<int>(1));
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
}

TEST_P(AdminStart, AnInteractiveStartOpensTheNamedDatabaseOrTellsTheError)
{
    // The script is empty at first, so a question during the good start or while its window closes
    // fails the test.
    ScriptedAnswers answers;
    {
        qputenv("QEL_PASSWORD", "secret");
        // -x u without -l s: the database is opened at once, but the window is shown and the run
        // goes on.
        AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-x"), QStringLiteral("u"),
                              QStringLiteral("-d"), QStringLiteral("eng")});
        EXPECT_EQ(program.start(), std::nullopt);
        EXPECT_TRUE(program.window().isVisible());
        EXPECT_TRUE(AdminDatabase::instance().isOpen());
        EXPECT_TRUE(program.window().windowTitle().endsWith(db));
        program.window().close();
    }
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(answers.asked(), QStringList());
    // Scripted only now, for the one message that the faulty command line brings up.
    answers.answer({answer::OK});
    // -u is given twice, and the message names the switch "u". The database stays closed although
    // its name is valid and QEL_PASSWORD is still set.
    AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("a"), QStringLiteral("-u"), QStringLiteral("b"),
                          QStringLiteral("-d"), QStringLiteral("eng")});
    EXPECT_EQ(program.start(), std::nullopt);
    EXPECT_EQ(answers.asked(), QStringList{adminText(admintext::SwitchTwice, {QStringLiteral("u")})});
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(program.window().currentTab(), admintab::Database);
}

// Without -x u the database page shows the command line's database, user
// and password, and the user opens it.
TEST_P(AdminStart, AnInteractiveStartShowsTheNamedDatabaseOnThePage)
{
    qputenv("QEL_PASSWORD", "secret");
    AdminProgram program({db, QStringLiteral("-u"), QStringLiteral("Admin"), QStringLiteral("-d"), QStringLiteral("eng")});
    auto* page = new DatabasePage(AdminDatabase::instance());
    // The page has to be in place before start(), which hands it the values from the command line.
    program.window().setPage(admintab::Database, page);
    EXPECT_EQ(program.start(), std::nullopt);
    // Without -x u the values are only shown; nothing is opened until the button is clicked.
    EXPECT_FALSE(AdminDatabase::instance().isOpen());
    EXPECT_EQ(page->entryBox()->currentText(), db);
    EXPECT_EQ(page->userBox()->text(), QStringLiteral("Admin"));
    EXPECT_EQ(page->kindList()->currentData().toInt(), kind());
    // The test types no password, so the opening succeeds only if the one from the environment
    // reached the page.
    QTest::mouseClick(page->openButton(), Qt::LeftButton, {}, page->openButton()->rect().center());
    EXPECT_TRUE(AdminDatabase::instance().isOpen());
    EXPECT_TRUE(program.window().windowTitle().endsWith(db));
    program.window().close();
}

// TEST_P cases run only once their suite is instantiated, so a new test in this suite needs no
// further registration.
DS_ON_BOTH_BACKENDS(AdminStart);
