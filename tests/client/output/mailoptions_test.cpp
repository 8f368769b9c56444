// The mail options dialog driven by keys and clicks: the boxes the
// parameters fill and hide, the OK checks by the one address rule, the
// receivers of a run of several, Check receivers, Cancel, the attached files
// and its look in every language.
#include "output_fixture.h"

#include "client/output/mailmessages.h"
#include "client/output/mailoptionsdialog.h"
#include "client/output/mailrecipients.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::output;

namespace {

// Stands in for the user at message boxes: a box is answered with OK and its prompt and style are
// kept for the test, so no box waits for a click that would not come.
class MailOptionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        setMsgBoxAnswerer([this](const QString& prompt, int32_t style, const QString&) {
            messages << prompt;
            styles << style;
            return answer::OK;
        });
    }
    // The answerer holds a pointer to this fixture, which is about to be destroyed, so it must not
    // stay installed for the next test.
    void TearDown() override { setMsgBoxAnswerer({}); }

    // Qt reports a focus widget for the active window alone, and a window that was just shown need
    // not be active yet; the later checks of focusWidget build on this.
    void show(QELMailOptions& d)
    {
        d.show();
        QApplication::setActiveWindow(&d);
    }
    // A name that is not found fails the test on its own, so a misspelt one cannot pass as a
    // hidden box. isVisible also needs the dialog itself to be shown first.
    static bool shown(QWidget& d, const char* name)
    {
        auto* w = d.findChild<QWidget*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w && w->isVisible();
    }

    QStringList messages;
    QList<int32_t> styles;
};

// Builds the parameters as a caller hands them to the dialog: the values first, then a Hidden
// property set to true on the keys in the second list. A key can be hidden without having a value,
// as FromName and BCC are below.
ds::ParamsPtr paramsOf(std::initializer_list<std::pair<const char*, Variant>> values,
                       std::initializer_list<const char*> hidden = {})
{
    ds::ParamsPtr p = ds::IQELParamsImpl::create();
    for (const auto& [key, value] : values)
        p->setItem(QString::fromLatin1(key), value);
    for (const char* key : hidden)
        p->setItem(QString::fromLatin1(key), QStringLiteral("Hidden"), Variant(true));
    return p;
}

TEST_F(MailOptionsTest, TheParametersFillAndHideTheBoxes)
{
    QELMailOptions d;
    d.setParams(paramsOf({{"From", Variant(QStringLiteral("sales@firma.ee"))},
                          {"To", Variant(QStringLiteral("jaan@tamm.ee"))},
                          {"CC", Variant(QStringLiteral("copy@firma.ee"))},
                          {"Subject", Variant(QStringLiteral("Arve 17"))},
                          {"Files", Variant(QStringLiteral("/tmp/a.pdf; /tmp/b.txt"))},
                          {"Message", Variant(QStringLiteral("Tere"))},
                          {"ReadReceipt", Variant(true)},
                          {"IgnoreReport", Variant(false)}},
                         {"FromName", "BCC", "CC", "ReadReceipt", "Files"}));
    show(d);
    EXPECT_EQ(d.txtFrom->text(), QStringLiteral("sales@firma.ee"));
    EXPECT_TRUE(d.txtFrom->isReadOnly()) << "the configured sender is always the sender";
    EXPECT_EQ(d.txtTo->text(), QStringLiteral("jaan@tamm.ee"));
    EXPECT_EQ(d.txtSubject->text(), QStringLiteral("Arve 17"));
    EXPECT_EQ(d.txtMessage->toPlainText(), QStringLiteral("Tere"));
    // The text is split at the semicolon and the blank after it is dropped, so the files come back
    // joined by a bare semicolon.
    EXPECT_EQ(d.GetAttachedFiles(), QStringLiteral("/tmp/a.pdf;/tmp/b.txt"));
    // ReadReceipt is in the hidden list too, and its value still has to reach the box.
    EXPECT_TRUE(d.chkReadReceipt->isChecked());
    EXPECT_FALSE(d.chkIgnoreReport->isChecked());

    // Hidden keys hide the box and its label; a box whose key is absent
    // (Attachment) stays.
    for (const char* name : {"txtFrom", "lblFrom", "txtTo", "lblTo", "txtSubject", "txtAttachment", "lblAttachment",
                             "txtMessage", "chkSendAll2One", "chkIgnoreReport"})
        EXPECT_TRUE(shown(d, name)) << name;
    // Hiding Files takes its label and the browse button along. chkQELMail is not among the hidden
    // keys and stays out of sight nevertheless.
    for (const char* name : {"txtCC", "lblCC", "lstFiles", "lblFileAttachment", "cmdBrowse", "chkReadReceipt",
                             "chkQELMail"})
        EXPECT_FALSE(shown(d, name)) << name;
    // FromName and BCC were hidden but have no value: hidden all the same.
    EXPECT_FALSE(shown(d, "txtFromName"));
    EXPECT_FALSE(shown(d, "txtBCC"));

    // Hidden rows leave no gap: the subject comes up by their height.
    QELMailOptions all;
    all.setParams(paramsOf({{"Subject", Variant(QStringLiteral("Arve 17"))}}));
    show(all);
    // The two dialogs are compared at one size, and pending events are handled so that the layout
    // is in place before positions are read. The height that the hidden rows free goes to the
    // message box, which is the taller one in d.
    all.resize(d.size());
    QApplication::processEvents();
    EXPECT_LT(d.txtSubject->y(), all.txtSubject->y());
    EXPECT_GT(d.txtMessage->height(), all.txtMessage->height());
}

// Text for the boxes and the expected end. With an empty focus the dialog closes; with a focus and
// message 0 it stays open, puts the focus into that box and says nothing; with both it also shows
// the message.
struct OkCase {
    const char* name;
    const char* from;
    const char* to;
    const char* cc;
    const char* bcc;
    const char* subject;
    int message;          // 0: none
    const char* focus;    // empty: the dialog closed with Result
};

// MailOptionsTest is a plain fixture without parameters, so the cases come in through
// WithParamInterface beside it.
class MailOptionsOk : public MailOptionsTest, public testing::WithParamInterface<OkCase> {};

TEST_P(MailOptionsOk, ChecksTheBoxesInOrder)
{
    const OkCase& c = GetParam();
    QELMailOptions d;
    d.setParams(paramsOf({{"From", Variant(QString::fromUtf8(c.from))}}));
    show(d);
    outputtest::typeInto(d.txtTo, QString::fromUtf8(c.to));
    outputtest::typeInto(d.txtCC, QString::fromUtf8(c.cc));
    outputtest::typeInto(d.txtBCC, QString::fromUtf8(c.bcc));
    outputtest::typeInto(d.txtSubject, QString::fromUtf8(c.subject));
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    if (!*c.focus) {
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        EXPECT_TRUE(d.Result());
        EXPECT_FALSE(d.bTestMode);
        EXPECT_FALSE(d.isVisible());
        return;
    }
    EXPECT_FALSE(d.Result());
    EXPECT_TRUE(d.isVisible());
    if (c.message) {
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first(), UIStrings::GetUIString(c.message));
        // The mask leaves the icon part of the style. A missing receiver is told without an icon;
        // a faulty address comes with the exclamation sign.
        EXPECT_EQ(styles.first() & msgstyle::Icon,
                  c.message == mailoptions::NoReceiver ? 0 : msgstyle::Exclamation);
    } else {
        EXPECT_TRUE(messages.isEmpty());
    }
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
}

// A subject of two blanks counts as empty. The comma inside the quoted name of FineWithCopies
// belongs to the name, while the comma in its BCC text separates two addresses. BadSender and
// ReceiverWithoutPoint fail because the part after the @ has no point. BadBlindCopy and
// SecondPartNotAnAddress start with a good address, so a check that stopped at the first part
// would let them through.
const OkCase kOkCases[] = {
    {"Fine", "sales@firma.ee", "Jaan Tamm <jaan@tamm.ee>; liga@piemers.lv", "", "", "Arve", 0, ""},
    {"FineWithCopies", "sales@firma.ee", "a@b.ee", "\"Tamm, Jüri\" <j@t.ee>", "x@y.ee, z@y.ee", "Arve", 0, ""},
    {"NoSubject", "sales@firma.ee", "a@b.ee", "", "", "  ", 0, "txtSubject"},
    {"NoSender", "", "a@b.ee", "", "", "Arve", 0, "txtFrom"},
    {"BadSender", "sales@firma", "a@b.ee", "", "", "Arve", mailoptions::BadSender, "txtFrom"},
    {"BadCopy", "sales@firma.ee", "a@b.ee", "copy@", "", "Arve", mailoptions::BadCC, "txtCC"},
    {"BadBlindCopy", "sales@firma.ee", "a@b.ee", "", "b@c.ee; Jaan jaan@x.ee", "Arve", mailoptions::BadBCC,
     "txtBCC"},
    {"NoReceiver", "sales@firma.ee", " ", "", "", "Arve", mailoptions::NoReceiver, "txtTo"},
    {"ReceiverWithoutPoint", "sales@firma.ee", "a@b", "", "", "Arve", mailoptions::BadTo, "txtTo"},
    // A display name is kept with its address; a name without brackets is
    // no address, also as the second part of a list.
    {"SecondPartNotAnAddress", "sales@firma.ee", "a@b.ee; Jaan Tamm jaan@tamm.ee", "", "", "Arve",
     mailoptions::BadTo, "txtTo"},
};

INSTANTIATE_TEST_SUITE_P(Boxes, MailOptionsOk, testing::ValuesIn(kOkCases),
                         [](const testing::TestParamInfo<OkCase>& info) { return std::string(info.param.name); });

TEST_F(MailOptionsTest, ARunOfSeveralReceiversAndTheAllToOneBox)
{
    QELMailOptions d;
    d.MultipleRecipients = true;
    d.setParams(paramsOf({{"From", Variant(QStringLiteral("sales@firma.ee"))},
                          {"Subject", Variant(QStringLiteral("Arve"))},
                          {"TestMode", Variant(false)}}));
    show(d);
    // With several receivers the To box shows a fixed text in place of an address and is disabled
    // together with its label.
    EXPECT_EQ(d.txtTo->text(), UIStrings::GetUIString(mailoptions::MultipleRecipients));
    EXPECT_FALSE(d.txtTo->isEnabled());
    EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("lblTo"))->isEnabled());

    // All to one address: the box is emptied and asks for an address.
    QTest::mouseClick(d.chkSendAll2One, Qt::LeftButton, {}, QPoint(4, d.chkSendAll2One->height() / 2));
    // The click went 4 pixels in from the left edge, onto the square of the check box. A click
    // without a position goes to the middle of the widget, which can lie past the end of its text,
    // where a check box does not react.
    EXPECT_TRUE(d.chkSendAll2One->isChecked());
    EXPECT_TRUE(d.txtTo->isEnabled());
    EXPECT_TRUE(d.txtTo->text().isEmpty());
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), UIStrings::GetUIString(mailoptions::NoReceiver));

    // Unchecked again: back to several receivers, which OK does not check.
    QTest::mouseClick(d.chkSendAll2One, Qt::LeftButton, {}, QPoint(4, d.chkSendAll2One->height() / 2));
    EXPECT_FALSE(d.txtTo->isEnabled());
    QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    // The one message is from the earlier OK; this one added none although the To box holds no
    // typed address.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(d.Result());
}

TEST_F(MailOptionsTest, CheckReceiversAndCancel)
{
    QELMailOptions test;
    // Neither the sender nor the receiver is an address, and OK would stop at them. Check
    // receivers closes with Result true all the same, and bTestMode tells the caller which of the
    // two buttons it was.
    test.setParams(paramsOf({{"From", Variant(QStringLiteral("bad"))}, {"To", Variant(QStringLiteral("bad"))}}));
    show(test);
    QTest::mouseClick(test.cmdTest, Qt::LeftButton);
    EXPECT_TRUE(test.Result());
    EXPECT_TRUE(test.bTestMode);
    EXPECT_FALSE(test.isVisible());
    EXPECT_TRUE(messages.isEmpty());

    QELMailOptions cancel;
    show(cancel);
    QTest::mouseClick(cancel.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(cancel.Result());
    EXPECT_FALSE(cancel.bTestMode);
    EXPECT_FALSE(cancel.isVisible());

    QELMailOptions closed;
    show(closed);
    // Closing the window without a button counts as Cancel.
    closed.close();
    EXPECT_FALSE(closed.Result());
    EXPECT_FALSE(closed.isVisible());
}

TEST_F(MailOptionsTest, ComesBackAtTheSizeAndPlaceItWasLeftAt)
{
    QSize size;
    QPoint place;
    {
        QELMailOptions d;
        show(d);
        // Larger than the smallest size the layout asks for, so the layout has no reason to push
        // the dialog to another size. Size and place are read back after the move, as the values
        // the second dialog must match.
        d.resize(d.minimumSizeHint() + QSize(40, 30));
        screenplace::moveTo(&d, QPoint(30, 40));
        size = d.size();
        place = d.pos();
        // Cancel gives up the mail but still keeps the window's place. The inner block ends the
        // first dialog before the second is made, which therefore has the settings to go by.
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    }
    // Kept in twips, as the settings hold window places.
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("MailWidth")).toInt(), size.width() * TwipsPerPixel);
    // The stored number is the pixels multiplied by TwipsPerPixel; a dialog that reads it must
    // divide by the same number to come back to equal pixels.
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("MailHeight")).toInt(), size.height() * TwipsPerPixel);
    EXPECT_EQ(QELSettings::instance().Value(QStringLiteral("MailLeft")).toInt(), place.x() * TwipsPerPixel);
    QELMailOptions again;
    show(again);
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.pos(), place);
    QTest::mouseClick(again.cmdCancel, Qt::LeftButton);
}

TEST_F(MailOptionsTest, AttachedFilesAreChosenAndRemoved)
{
    filedialog::Request asked;
    // chooser() gives access to the one file chooser in use, so the present one is kept here and
    // put back right after the click. The replacement refers to the local asked and must not
    // outlive this test.
    const filedialog::Chooser program = filedialog::chooser();
    filedialog::chooser() = [&](const filedialog::Request& r) {
        asked = r;
        return filedialog::Answer{{QStringLiteral("/data/arve.pdf"), QStringLiteral("/data/leping.odt")}, 0};
    };
    QELMailOptions d;
    d.setParams(paramsOf({{"Files", Variant(QStringLiteral("/tmp/first.txt"))}}));
    show(d);
    QTest::mouseClick(d.cmdBrowse, Qt::LeftButton);
    filedialog::chooser() = program;
    EXPECT_TRUE(asked.multiSelect);
    EXPECT_EQ(d.GetAttachedFiles(), QStringLiteral("/tmp/first.txt;/data/arve.pdf;/data/leping.odt"));
    EXPECT_EQ(QApplication::focusWidget(), d.lstFiles);

    // Delete removes the selected files; an empty list gives nothing.
    d.lstFiles->setCurrentRow(1);
    // Row 1 is the second file, arve.pdf, since rows count from 0; the files around it keep their
    // order.
    QTest::keyClick(d.lstFiles, Qt::Key_Delete);
    EXPECT_EQ(d.GetAttachedFiles(), QStringLiteral("/tmp/first.txt;/data/leping.odt"));
    d.lstFiles->selectAll();
    QTest::keyClick(d.lstFiles, Qt::Key_Delete);
    EXPECT_TRUE(d.GetAttachedFiles().isEmpty());
}

class MailOptionsLook : public qeltest::look::LookTest {};

TEST_P(MailOptionsLook, TheDialog)
{
    QELMailOptions d;
    d.MultipleRecipients = true;
    d.setParams(paramsOf({{"From", Variant(QStringLiteral("sales@firma.ee"))},
                          {"FromName", Variant(QStringLiteral("Müügiosakond"))},
                          {"Subject", Variant(QStringLiteral("'Arve'"))},
                          {"Attachment", Variant(QStringLiteral("Arve"))},
                          {"Files", Variant(QStringLiteral("/home/user/Documents/leping.pdf"))},
                          {"ReadReceipt", Variant(false)},
                          {"TestMode", Variant(false)},
                          {"IgnoreReport", Variant(false)}}));
    look(&d, "mail-options");
}

QEL_LOOK_TEST_SUITE(MailOptionsLook);

TEST_F(MailOptionsTest, TheSendingErrorsWindowShowsTheLogAndTheLines)
{
    const QString entries = QStringLiteral("P001(Õunapuu OÜ): no e-mail address.\r\nP002(SIA Bērziņš): Failed to send.\r\n");
    const QString text = sendingErrorsText(QStringLiteral("/home/u/.local/share/QEL60DB/DemoMailErrors_15.12.2026_101500.txt"),
                                           entries);
    EXPECT_EQ(text, UIStrings::GetUIString(mailmessages::LogIntro)
                        + QStringLiteral("/home/u/.local/share/QEL60DB/DemoMailErrors_15.12.2026_101500.txt\r\n\r\n")
                        + entries);
    outputtest::whileShown([&] { showSendingErrors(QStringLiteral("/log.txt"), entries); },
                           [&](QWidget& w) {
                               auto* window = qobject_cast<ImpMessages*>(&w);
                               ASSERT_TRUE(window);
                               EXPECT_EQ(window->windowTitle(), UIStrings::GetUIString(mailmessages::Caption));
                               auto* lines = window->findChild<QPlainTextEdit*>(QStringLiteral("txtMessages"));
                               ASSERT_TRUE(lines);
                               EXPECT_TRUE(lines->isReadOnly());
                               // Five blocks: the introduction with the path, a blank one, the two
                               // entries, and an empty one after the last line break. The first
                               // entry is therefore block 2.
                               EXPECT_EQ(lines->document()->blockCount(), 5);
                               EXPECT_EQ(lines->document()->findBlockByNumber(2).text(),
                                         QStringLiteral("P001(Õunapuu OÜ): no e-mail address."));
                               QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                                                 Qt::LeftButton);
                               EXPECT_FALSE(window->isVisible());
                           });
}

// A line longer than the window (a server's refusal) wraps at its edge:
// nothing is cut off and there is nothing to scroll sideways. Without
// details there is no Details button.
TEST_F(MailOptionsTest, ALongRefusalWrapsAtTheWindowsEdge)
{
    // The run of 160 letters has no blank to break at, so wrapping between words alone would leave
    // it sticking out of the window.
    const QString refusal = QStringLiteral("P001(Õunapuu OÜ): ") + UIStrings::GetUIString(massmailtext::SendFailed)
                            + QStringLiteral(" 554 5.7.1 <arved@ounapuu.ee>: Recipient address rejected: ")
                            + QString(160, QLatin1Char('x')) + QStringLiteral(" policy-end");
    outputtest::whileShown([&] { showSendingErrors(QStringLiteral("/log.txt"), refusal + QStringLiteral("\r\n")); },
                           [&](QWidget& w) {
                               auto* window = qobject_cast<ImpMessages*>(&w);
                               ASSERT_TRUE(window);
                               auto* lines = window->findChild<QPlainTextEdit*>(QStringLiteral("txtMessages"));
                               ASSERT_TRUE(lines);
                               const QTextBlock block = lines->document()->findBlockByNumber(2);
                               EXPECT_EQ(block.text(), refusal);
                               ASSERT_TRUE(block.layout());
                               // One paragraph laid out on more than one line: the window wraps
                               // the refusal and does not split it into several blocks.
                               EXPECT_GT(block.layout()->lineCount(), 1);
                               EXPECT_EQ(lines->horizontalScrollBar()->maximum(), 0);
                               EXPECT_FALSE(window->detailsButton()->isVisible());
                               QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                                                 Qt::LeftButton);
                           });
}

class SendingErrorsLook : public qeltest::look::LookTest {};

TEST_P(SendingErrorsLook, TheWindow)
{
    ImpMessages window;
    window.setWindowTitle(UIStrings::GetUIString(mailmessages::Caption));
    window.setMessages(sendingErrorsText(QStringLiteral("/home/u/.local/share/QEL60DB/DemoMailErrors.txt"),
                                         QStringLiteral("P001(Õunapuu OÜ): no e-mail address.\r\n")));
    window.setDetails(QStringLiteral("P001(Õunapuu OÜ): 550 5.1.1 <arved@ounapuu.ee>: Recipient address rejected"));
    // The details are set first and then opened through the button, so the picture has them in
    // view.
    window.detailsButton()->setChecked(true);
    look(&window, "sending-errors");
}

QEL_LOOK_TEST_SUITE(SendingErrorsLook);

}  // namespace
