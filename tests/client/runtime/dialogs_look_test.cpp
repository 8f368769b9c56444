// The built dialogs as users see them, in every language the suite ships
// and with a larger application font (the look helper: nothing cut, the
// picture saved), and the message box's own rules: buttons alike, every
// prompt line whole and broken between words only.
#include "client/runtime/crashhandler.h"
#include "client/runtime/langdialog.h"
#include "client/runtime/problemreport.h"
#include "client/runtime/runtime.h"
#include "client/runtime/runtimetexts.h"
#include "client/runtime/tracewindow.h"
#include "components/problem/bugreport.h"
#include "platform/error.h"
#include "shared/failuretext.h"
#include "shared/errordialog.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"
#include "shared/qeltrace.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <functional>
#include <string>

using namespace qel;

namespace {

// An error as the data server raises it: a long line of SQL, then a second line.
const QString kSqlError = QStringLiteral(
    "Syntax error in query expression: SELECT Code, Name, Price FROM Article WHERE Code = 'ART-01007' AND "
    "StoreID IN (SELECT ID FROM Store WHERE Name LIKE 'Main%') ORDER BY Code, Name\nnear \"ORDER\"");
// The value is above the int32_t maximum, so the cast makes it negative: 0x80040E14 is 2147749396,
// and less 2^32 that gives -2147217900. The problem report is expected to show both forms.
constexpr int32_t kSqlErrorNumber = int32_t(0x80040E14);

// Every line of a text box lies within its width, and it breaks only where a
// line may break (after a blank, a slash, ...): words are never cut. With `whole`, all lines fit its height too.
void checkTextBox(QPlainTextEdit* box, bool whole)
{
    const int width = box->viewport()->width();
    qreal height = 0;
    for (QTextBlock block = box->document()->firstBlock(); block.isValid(); block = block.next()) {
        box->document()->documentLayout()->blockBoundingRect(block);   // lays the block out
        const QTextLayout* layout = block.layout();
        // An ASSERT here leaves only this helper; the calling test carries on with its next check.
        ASSERT_TRUE(layout);
        const QString text = block.text();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Text widths are fractions of a pixel while the viewport's width is whole, hence the
            // half pixel of tolerance.
            EXPECT_LE(line.naturalTextWidth(), width + 0.5) << "line too wide: " << text.toStdString();
            // A line's start counts from the start of its block, so `end` is an index into `text`
            // and can go to the boundary finder as it is.
            const int end = line.textStart() + line.textLength();
            // The last line ends where the block ends, so only the lines before it have a break to
            // check.
            if (i + 1 < layout->lineCount()) {
                QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
                breaks.setPosition(end);
                EXPECT_TRUE(breaks.isAtBoundary()) << "word cut at " << end << ": " << text.toStdString();
            }
        }
        height += box->document()->documentLayout()->blockBoundingRect(block).height();
    }
    if (whole) {
        EXPECT_LE(height, box->viewport()->height() + 0.5) << "prompt cut at the bottom";
    }
}

// A scrolling text box, at its top, shows whole lines: one of them ends at
// its bottom edge.
void checkWholeLinesShown(QPlainTextEdit* box)
{
    // Adds up line heights until the sum comes within a pixel of the bottom edge or passes it.
    // With 16 pixel lines, a viewport of 160 stops at exactly 160 and passes; one of 150 goes from
    // 144 on to 160 and fails by 10. A text too short to reach the bottom fails as well, so this
    // is only for prompts that overflow their box.
    const int bottom = box->viewport()->height();
    qreal y = 0;
    for (QTextBlock block = box->document()->firstBlock(); block.isValid() && y < bottom - 1; block = block.next()) {
        box->document()->documentLayout()->blockBoundingRect(block);
        for (int i = 0; i < block.layout()->lineCount() && y < bottom - 1; ++i)
            y += block.layout()->lineAt(i).height();
    }
    EXPECT_NEAR(y, bottom, 1.0) << "a line is cut at the bottom edge";
}

// Fixture run once for each look parameter, which includes the language. It puts the process-wide
// hooks, sources and error state back after each test, and its helpers check a box while the box
// is open.
class DialogLook : public qeltest::look::LookTest {
protected:
    void SetUp() override
    {
        LookOf::SetUp();
        UIGlobal::setProgramKind(ProgramKind::Client);
        // In silent mode the problem report is not shown at all, and these tests need real windows
        // to look at.
        UIGlobal::setSilentMode(false);
        QELBug::state().reset();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // Hooks, report sources and the log target provider are process-wide, so what one test
        // installs would still answer in the next. The base fixture is torn down last, in the
        // reverse order of SetUp().
        UIGlobal::hooks() = ShellHooks();
        ProblemReport::sources() = ReportSources();
        ErrorDialog::setLogTargetProvider({});
        frmDebug::unload();
        QELTrace::SetTraceFlags(0);
        QELBug::state().reset();
        Err::clear();
        LookOf::TearDown();
    }

    // Opens a message box the way the program does and looks at it.
    int32_t lookAtBox(const QString& name, const QString& prompt, int32_t style, int32_t context,
                      const std::function<void(frmMsgBox*)>& more = {}, const QString& title = QString())
    {
        // Set only inside the timer's callback, so a QELMsgBox() that returns without having
        // opened a box is reported as a failure.
        bool seen = false;
        // The callback has to be queued before QELMsgBox(), which returns only when the box is
        // closed. The modal loop of the box then runs it, with the box as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box: " << name.toStdString();
                return;
            }
            seen = true;
            checkBox(box, name);
            if (more)
                more(box);
            // `more` may already have closed the box. If it has not, the first button is clicked,
            // because otherwise the modal loop would never end and the test would hang.
            if (box->isVisible())
                box->button(box->rowButtons().front().name)->click();
        });
        const int32_t result = QELMsgBox(prompt, style, title, QString(), context);
        EXPECT_TRUE(seen) << name.toStdString();
        return result;
    }

    // Works on any visible box, whether lookAtBox() opened it modally or a test showed it itself.
    void checkBox(frmMsgBox* box, const QString& name)
    {
        look(box, name);
        EXPECT_FALSE(box->windowTitle().startsWith(QLatin1Char(' '))) << name.toStdString();
        // Buttons alike and never below the standard size.
        for (const auto& b : box->rowButtons()) {
            const QRect r = box->buttonRect(b.name);
            // Each button is compared with the one width of the layout, which makes them equal to
            // each other too. A long caption may widen them all, but none may go under the
            // constants.
            EXPECT_EQ(r.width(), box->layout().buttonWidth) << b.caption.toStdString();
            EXPECT_GE(r.width(), frmMsgBox::ButtonWidth);
            EXPECT_GE(r.height(), frmMsgBox::ButtonHeight);
        }
        if (box->promptKind() == frmMsgBox::PromptKind::Text)
            checkTextBox(box->promptText(), true);
        else if (box->promptKind() == frmMsgBox::PromptKind::ScrollingText) {
            // A scrolling prompt may be taller than its box, so the full height is not checked;
            // instead no line may be half visible at the bottom edge.
            checkTextBox(box->promptScrollText(), false);
            checkWholeLinesShown(box->promptScrollText());
        }
    }

    // Holds the path used as the demo database and the error log written next to it; the directory
    // is deleted with the fixture.
    QTemporaryDir m_dir;
};

TEST_P(DialogLook, MessageBoxes)
{
    // Forty numbered paragraphs give a prompt far taller than the others, for the scrolling case
    // below. checkBox() picks its checks by the prompt kind it finds.
    QString tall;
    for (int i = 1; i <= 40; ++i)
        tall += QStringLiteral("%1. %2\r\n").arg(i).arg(UIStrings::GetUIString(631));
    lookAtBox(QStringLiteral("msgbox-ok"), UIStrings::GetUIString(631), 0, 0);
    lookAtBox(QStringLiteral("msgbox-question"), UIStrings::GetUIString(1035, {QStringLiteral("SIGSEGV")}), 4 + 32, 0,
              [](frmMsgBox* box) {
                  // The question can be selected and copied.
                  QLabel* label = box->promptLabel();
                  // A failed ASSERT leaves only this lambda. lookAtBox() still clicks the first
                  // button afterwards, so the box closes all the same.
                  ASSERT_FALSE(label->isHidden());
                  EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
                  EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
                  label->setSelection(0, 3);
                  EXPECT_EQ(label->selectedText(), label->text().left(3));
              });
    lookAtBox(QStringLiteral("msgbox-yesnocancel-help"), UIStrings::GetUIString(631), 3 + 48, 7);
    lookAtBox(QStringLiteral("msgbox-abort-retry-ignore-report"), UIStrings::GetUIString(631), 2 + 16,
              msgctx::Report);
    lookAtBox(QStringLiteral("msgbox-choice"), UIStrings::GetUIString(631), 0x313, msgctx::ChoiceSet,
              [](frmMsgBox* box) {
                  // Every caption of the choice set has its own access key.
                  QStringList keys;
                  for (const auto& b : box->rowButtons()) {
                      // For a caption such as "&Retry" the index is 0 and the key taken is "r".
                      // Without the check below, a caption with no ampersand would give -1, and
                      // its first letter would pass for a key.
                      const qsizetype at = b.caption.indexOf(QLatin1Char('&'));
                      ASSERT_GE(at, 0) << b.caption.toStdString();
                      keys << b.caption.mid(at + 1, 1).toLower();
                  }
                  // Keys are compared in lower case because access keys ignore case. Two buttons
                  // sharing a key would leave fewer than four entries.
                  keys.removeDuplicates();
                  EXPECT_EQ(keys.size(), 4);
              });
    lookAtBox(QStringLiteral("msgbox-scrolling"), tall, 5 + 48, 0);
    // A short prompt under a long title: the box is as wide as its title.
    lookAtBox(QStringLiteral("msgbox-long-title"), UIStrings::GetUIString(2), 0, 0, {}, UIStrings::GetUIString(666));

    // The check box that stops the box from showing again.
    frmMsgBox box;
    // This box is prepared and shown without a modal loop, so the checks can follow show()
    // directly and no timer is needed.
    box.Prepare(UIStrings::GetUIString(631), 1 + 64, QString(), QString(), 0, true);
    box.show();
    checkBox(&box, QStringLiteral("msgbox-dontdisplay"));
}

// Two modal loops are nested here. The first timer runs inside the error dialog; its click on the
// report button opens the problem report, in whose loop the second timer runs. The report is
// closed first, then the error dialog, and only then does ShowErrorDialog() return and the
// collected text get compared.
TEST_P(DialogLook, ErrorDialogAndItsProblemReport)
{
    installRuntimeServices();
    // Comes straight after the services are installed, so the client's crash handler is not in
    // place while the test runs.
    QELErrorHandler::RemoveCrashHandler();
    const QString db = m_dir.filePath(QStringLiteral("demo.sqlite"));
    // The dialog's log and the report get the same target, so both speak of one database. Kind 1
    // is the one the report names SQLite.
    ErrorDialog::setLogTargetProvider([db]() -> std::optional<ErrorLogTarget> {
        return ErrorLogTarget{1, QString(), QStringLiteral("demo"), db};
    });
    ProblemReport::sources().firstDatabase = [db]() -> std::optional<ReportDatabase> {
        ReportDatabase d;
        d.target = ErrorLogTarget{1, QString(), QStringLiteral("demo"), db};
        return d;
    };
    ProblemReport::sources().userName = [] { return QStringLiteral("mari"); };

    QString reportText;
    bool reportSeen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<frmMsgBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box) << "no error dialog";
        checkBox(box, QStringLiteral("errordialog"));
        // Object errors in the 0x form.
        const QString shown = box->promptText()->toPlainText();
        EXPECT_TRUE(shown.startsWith(UIStrings::textOr(1002, QStringLiteral("Error #")) + QStringLiteral("0x80040E14. ")))
            << shown.toStdString();
        // The database's own words are told in the user's language; the report keeps them.
        EXPECT_TRUE(shown.contains(failure::sentence(failure::Kind::SyntaxError))) << shown.toStdString();
        // This piece of the raw SQL must be missing from the box, while the error log checked at
        // the end must contain it.
        EXPECT_FALSE(shown.contains(QStringLiteral("'ART-01007' AND StoreID IN")));

        // The report button opens the report of this error.
        QTimer::singleShot(0, [&] {
            // This callback was queued before the click on the report button, since that click
            // does not return until the report has been closed.
            auto* dialog = qobject_cast<BugReportDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog) << "no problem report";
            reportSeen = true;
            dialog->resize(dialog->sizeHint());
            QTest::keyClicks(dialog->descriptionEdit(), QStringLiteral("Saving an invoice"));
            look(dialog, QStringLiteral("problemreport"));
            // Copied while the dialog is open, after the description was typed, so that the
            // comparison can wait until both dialogs are gone.
            reportText = dialog->reportView()->toPlainText();
            dialog->closeButton()->click();
        });
        // Runs the whole life of the problem report. The error dialog must still be open
        // afterwards, because reporting an error does not answer it.
        box->button(QStringLiteral("cmdHelp"))->click();
        EXPECT_TRUE(box->isVisible());
        box->button(QStringLiteral("cmdCancel"))->click();   // Ignore
    });
    // ShowErrorDialog() is not given the error as an argument; it takes the one set here, so this
    // has to come first.
    Err::set(Error(kSqlErrorNumber, QStringLiteral("QELServer"), kSqlError));
    EXPECT_EQ(ErrorDialog::ShowErrorDialog(QStringLiteral("Invoice.Save:12"), 0, false, ErrorDialog::TrackerMode), 5);
    // Without a report the text would be empty and every check below would fail for the wrong
    // reason.
    ASSERT_TRUE(reportSeen);

    // The report: labels in the user's language, the error text whole as
    // raised, the database's kind named.
    auto label = [](RuntimeTextId id) { return RuntimeText(id); };
    // Labels are joined with their values and line ends, so a right label before a wrong value
    // does not pass.
    const QStringList expected = {
        label(RuntimeTextId::ReportCaption) + QLatin1Char('\n'),
        label(RuntimeTextId::ReportKind) + QStringLiteral(": ") + label(RuntimeTextId::ReportKindError) + QLatin1Char('\n'),
        label(RuntimeTextId::ReportError) + QStringLiteral(": 0x80040E14 (-2147217900)\n"),
        label(RuntimeTextId::ReportErrorText) + QStringLiteral(":\n") + kSqlError + QLatin1Char('\n'),
        label(RuntimeTextId::ReportDatabase) + QStringLiteral(": demo (SQLite)\n"),
        label(RuntimeTextId::ReportDescription) + QStringLiteral(":\nSaving an invoice\n"),
        label(RuntimeTextId::ReportVersion) + QStringLiteral(": ") + ProblemReport::VersionText() + QLatin1Char('\n'),
        label(RuntimeTextId::SystemOperatingSystem) + QStringLiteral(": ") + QELErrorHandler::OSVersionText(),
        QStringLiteral("\n") + label(RuntimeTextId::ReportHistory) + QStringLiteral(":\n"),
    };
    for (const QString& e : expected)
        EXPECT_TRUE(reportText.contains(e)) << e.toStdString() << "\n---\n" << reportText.toStdString();
    EXPECT_FALSE(reportText.contains(QStringLiteral("Access")));
    // In the other languages no English label may slip through. The leading line break ties each
    // match to the start of a line, so the same word inside a value does no harm.
    if (GetParam().language != lang::English) {
        for (const char* english : {"\nKind: ", "\nLast actions:", "\nCall stack:", "\nSystem:", "\nOperating system: "})
            EXPECT_FALSE(reportText.contains(QLatin1String(english))) << english;
    }
    // The error log holds the message whole too.
    QFile log(db + QStringLiteral(".errors.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("'ART-01007' AND StoreID IN (SELECT")));
}

TEST_P(DialogLook, TraceWindow)
{
    // The window is loaded before the lines are traced so that it can take them in; TearDown()
    // unloads it and clears the flags.
    frmDebug* w = frmDebug::load();
    QELTrace::SetTraceFlags(0xFFFF);
    QELTrace::TraceLine(QStringLiteral("MDI_Doc [7] "), QStringLiteral("Form_Load"), QString(), 2);
    // The long SQL text in a window 480 pixels wide has to wrap, which gives checkTextBox() line
    // breaks to examine.
    QELTrace::TraceLine(QStringLiteral("QELDocObject [9] "), QStringLiteral("Execute"), kSqlError, 2);
    QELTrace::TraceLine(QStringLiteral("MDI_Doc [7] "), QStringLiteral("Form_Activate"), QString(), 2);
    w->resize(480, 320);
    w->show();
    EXPECT_EQ(w->windowTitle(), UIStrings::GetUIString(frmDebug::TitleText));
    EXPECT_FALSE(w->windowTitle().startsWith(QLatin1Char(' ')));
    look(w, QStringLiteral("tracewindow"));
    // The log may be longer than the window, so only widths and breaks are checked, not the
    // height.
    checkTextBox(w->dbgLog(), false);
}

TEST_P(DialogLook, LanguageDialog)
{
    // Shown without exec(), so the test keeps control and the dialog closes when it goes out of
    // scope.
    QELChangeLang d;
    d.show();
    look(&d, QStringLiteral("langdialog"));
    // Every language is in view at once.
    for (QListWidget* list : d.findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i)
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(i))))
                << "list entry out of view: " << list->item(i)->text().toStdString();
}

QEL_LOOK_TEST_SUITE(DialogLook);

}  // namespace
