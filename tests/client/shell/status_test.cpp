/*
 * Checks the status line's logic against a fake bar that records what it is told. The fixture
 * hands the status object a provider for the bar, which can also answer null as if there were no
 * main window. Messages, waits and page or record information go through that provider and are
 * then read back from the bar's panels: "msg" for messages and "rec" for records. Message boxes
 * take another path, through the global document hooks, which a test sets and must clear again.
 */
#include "client/shell/mainwin/status.h"

#include "client/document/dochooks.h"

#include "shared/actionlog.h"
#include "shared/bug_fixture.h"
#include "shared/uistrings.h"

#include <QtCore/QHash>

using namespace qel;

namespace {

// Keeps the last value given for each panel, the pointer and the animation, and counts repaints,
// so a test can read the outcome without a real widget.
class FakeBar : public StatusBarView {
public:
    void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
    QString panelText(const QString& key) const override { return panels.value(key); }
    void repaint() override { ++repaints; }
    void setMousePointer(int p) override { pointer = p; }
    void startBusyAnimation() override { animating = true; }
    void stopBusyAnimation() override { animating = false; }

    QHash<QString, QString> panels;
    int repaints = 0;
    int pointer = 0;
    bool animating = false;
};

class StatusTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        // The flag is read when the provider is called, not here, so a test can take the window
        // away halfway through.
        status.setViewProvider([this]() -> StatusBarView* { return withWindow ? &bar : nullptr; });
    }
    QELStatus status;
    FakeBar bar;
    bool withWindow = true;
};

TEST_F(StatusTest, MessagesWithAndWithoutMainWindow)
{
    status.Message(QStringLiteral("Saved"), QELStatus::RepaintNow);
    EXPECT_EQ(bar.panels.value(QStringLiteral("msg")), QStringLiteral("Saved"));
    EXPECT_EQ(status.MsgText(), QStringLiteral("Saved"));
    // RepaintNow asks for a repaint at once, and exactly one is expected.
    EXPECT_EQ(bar.repaints, 1);
    EXPECT_TRUE(ActionLog::lines().last().endsWith(QLatin1String(" statusMsg:Saved"))) << ActionLog::lines().last().toStdString();
    // Blanks are shown but not logged.
    const QStringList logBefore = ActionLog::lines();
    status.Message(QStringLiteral("   "));
    EXPECT_EQ(bar.panels.value(QStringLiteral("msg")), QStringLiteral("   "));
    EXPECT_EQ(ActionLog::lines(), logBefore);
    // Without a main window nothing is shown and MsgText stays.
    withWindow = false;
    status.Message(QStringLiteral("Later"));
    EXPECT_EQ(status.MsgText(), QStringLiteral("   "));
}

TEST_F(StatusTest, WaitMessagesNest)
{
    // This text is what must come back when the outermost wait ends.
    status.Message(QStringLiteral("Ready"));
    status.WaitMsg(QStringLiteral("Reading"));
    status.WaitMsg(QStringLiteral("Reading rows"));
    EXPECT_EQ(status.waitCount(), 2);
    EXPECT_EQ(bar.pointer, QELStatus::Hourglass);
    EXPECT_TRUE(bar.animating);
    // An empty text closes one level: the count goes from 2 to 1 and the wait goes on.
    status.WaitMsg(QString());
    // The inner close changes nothing on the screen.
    EXPECT_EQ(bar.panels.value(QStringLiteral("msg")), QStringLiteral("Reading rows"));
    EXPECT_TRUE(bar.animating);
    status.WaitMsg(QString());
    // The count reaches 0 here, and the text from before the first wait returns, not "Reading"
    // from the outer one.
    EXPECT_EQ(bar.panels.value(QStringLiteral("msg")), QStringLiteral("Ready"));
    EXPECT_FALSE(bar.animating);
    EXPECT_EQ(bar.pointer, 0);
    // An extra close stays at 0; ClearStatus closes everything.
    status.WaitMsg(QString());
    EXPECT_EQ(status.waitCount(), 0);
    status.WaitMsg(QStringLiteral("a"));
    status.WaitMsg(QStringLiteral("b"));
    status.WaitMsg(QStringLiteral("c"));
    status.ClearStatus();
    EXPECT_EQ(status.waitCount(), 0);
    EXPECT_FALSE(bar.animating);
    EXPECT_EQ(bar.panels.value(QStringLiteral("msg")), QStringLiteral("Ready"));
}

TEST_F(StatusTest, RecordTexts)
{
    UIStrings::setUILanguage(lang::English);   // "filtered" is a text of the table
    // The position counts from 0 and is shown from 1. A count of -1 in actual means that there are
    // no rows to show.
    struct Case {
        int32_t position, count;
        bool filtered;
        int32_t sel, rows, actual;
        bool rowFiltered;
        const char* expected;
    };
    // In the first case position 4 becomes 5, followed by 12 rows in brackets and the total of
    // 120. With more than one record selected, the selected number in brackets replaces both, as
    // in "[3]/250"; one selected changes nothing. The bracketed number is rows, not actual: 0 and
    // 5 give "[0]". A row filter adds a plus sign, and a position outside the records is held
    // between the first and the last.
    const Case cases[] = {
        {4, 120, false, 0, 12, 12, false, "Invoices (5[12]/120)"},
        {4, 120, true, 0, 12, 12, false, "Invoices (5[12]/120, filtered)"},
        {16, 250, false, 1, -1, -1, false, "Invoices (17/250)"},
        {16, 250, false, 3, 5, 5, false, "Invoices ([3]/250)"},
        {0, 3, false, 0, 0, -1, false, "Invoices (1/3)"},       // no rows count: no brackets
        {0, 3, false, 0, 0, 5, false, "Invoices (1[0]/3)"},
        {0, 3, false, 0, 4, 4, true, "Invoices (1[4+]/3)"},
        {-5, 0, false, 0, -1, -1, false, "Invoices (0/0)"},     // before the first of none
        {-5, 7, false, 0, -1, -1, false, "Invoices (1/7)"},
        {40, 7, false, 0, -1, -1, false, "Invoices (7/7)"},     // beyond the last
    };
    for (const Case& c : cases)
        EXPECT_EQ(QELStatus::recordText(QStringLiteral("Invoices"), c.position, c.count, c.filtered, c.sel, c.rows,
                                        c.actual, c.rowFiltered)
                      .toStdString(),
                  c.expected);
}

TEST_F(StatusTest, PagesRecordsReadAndClearing)
{
    UIStrings::setUILanguage(3);
    status.PageInfo(3, 12, true);
    // The labels are fetched from the text table too, so the expectations do not depend on the
    // wording. The plus sign comes from the last argument being true.
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), UIStrings::GetUIString(450) + QStringLiteral(" 3 (12+)"));
    status.PageInfo(-1, 7, false);
    // With page -1 the page count 7 stands in for the page number.
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), UIStrings::GetUIString(450) + QStringLiteral(" 7 (7)"));
    status.PageInfo(0, 0, false);
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), QString());
    status.RecReadInfo(250);
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), UIStrings::GetUIString(447) + QStringLiteral(" 250"));
    // Without a document the record panel is emptied, which removes the text left by RecReadInfo.
    status.RecInfo(nullptr, false, false, 0, 0, -1, false);
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), QString());
}

TEST_F(StatusTest, ServerCallbacks)
{
    int asked = 0;
    // Only prompt, style and title reach the hook; the remaining arguments of MsgBox are not
    // passed to it. The handler refers to a local counter, so it must be removed before the test
    // ends.
    documentHooks().msgBox = [&](const QString& prompt, int32_t style, const QString& title) {
        ++asked;
        EXPECT_EQ(prompt, QStringLiteral("Close the period?"));
        EXPECT_EQ(style, 4 + 32);
        EXPECT_EQ(title, QStringLiteral("QEL"));
        return int32_t(7);
    };
    EXPECT_EQ(status.MsgBox(1, QStringLiteral("Close the period?"), 4 + 32, QStringLiteral("QEL"), QString(), 0), 7);
    documentHooks().msgBox = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(status.InputBox(1, nullptr, 0, QString()));
    EXPECT_TRUE(status.Notify(1, 3, QString(), Variant()));
    EXPECT_TRUE(status.CallBack(1, QStringLiteral("x"), QString(), Variant()).isEmpty());
    // Scripts reach the same members by name.
    Args args{Variant(1), Variant(QStringLiteral("p")), Variant(0), Variant(QString()), Variant(QString()), Variant(0)};
    documentHooks().msgBox = [](const QString&, int32_t, const QString&) { return int32_t(1); };
    // A call by name takes its six arguments in the same order as the direct call above, and the
    // hook's answer comes back as a variant.
    EXPECT_EQ(status.call(QStringLiteral("MsgBox"), args).toLong(), 1);
    documentHooks().msgBox = nullptr;
}

}  // namespace
