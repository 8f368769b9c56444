// Rights look-ups, the next free code and the form look-ups against real
// databases (SQLite and the test run's PostgreSQL cluster).
#include "client/document/cellcheck.h"
#include "client/shell/forms/formlookup.h"
#include "client/shell/mainwin/status.h"
#include "client/shell/rights.h"
#include "client/shell/shellservices.h"

#include "../data/servfunc_fixture.h"

#include "client/data/sessions.h"
#include "components/dataserver/core/rights.h"
#include "shared/uistrings.h"
#include "shared/commands.h"

#include <QtCore/QHash>
#include <QtTest/QTest>

using namespace qel;

namespace {

// Fixture for the look-ups that find their session through the process-wide Sessions list instead
// of being handed one. A test fills its tables with the fixture's insert, logs a user on with
// asProgram, then calls the look-ups with plain names and IDs.
class ShellLookupTest : public sftest::ServFuncTest {
protected:
    void TearDown() override
    {
        // Sessions is shared by the whole process, so a session left published here would answer
        // the look-ups of the next test. It goes before the base class tears down, while what the
        // session was opened on is still there.
        Sessions::clear();
        ServFuncTest::TearDown();
    }

    // The session of a user as the logon window publishes it (server ID 1).
    DataGlobalsPtr asProgram(const QString& user, const QString& password)
    {
        // Clearing first leaves the new session as the only one published, so Sessions::first() is
        // sure to be this user even when one test logs on twice.
        Sessions::clear();
        DataGlobalsPtr s = logon(m_db, user, password);
        Sessions::publish(s);
        return s;
    }

    // What the server lets the user do, tried: read, add, change, delete.
    int32_t enforced(const DataGlobalsPtr& s, const QString& type)
    {
        // Works on the session's own connection and asks no look-up, so the bits are an
        // independent answer to compare with. An Error of whatever cause leaves its bit clear; the
        // rows and values tried must therefore be acceptable in every respect but the user's
        // rights.
        const auto c = s->QELConnect();
        int32_t bits = 0;
        auto tried = [&](int32_t bit, const std::function<void()>& f) {
            try {
                f();
                bits |= bit;
            } catch (const Error&) {
            }
        };
        // Stays 0 when the add is refused, which is how the row choice below knows that it has to
        // make one.
        int32_t id = 0;
        tried(ds::right::Read, [&] {
            ds::ReadRequest r;
            r.source = type;
            c->readRows(r);
        });
        tried(ds::right::Add, [&] { id = c->insertRow(type, {QStringLiteral("Code")}, {Variant(QStringLiteral("RT1"))}); });
        // Change and delete need an existing row even for a user who may not add one, so the
        // fixture's insert supplies it outside the user's session. For the clerk on GRArticle the
        // add throws, id stays 0 and the RT2 row is used.
        const int32_t row = id ? id : insert(type, {{"Code", Variant(QStringLiteral("RT2"))}});
        tried(ds::right::Change, [&] { c->updateRow(type, row, {QStringLiteral("Code")}, {Variant(QStringLiteral("RT3"))}); });
        // Comes last because it may take away the row that the change was tried on.
        tried(ds::right::Delete, [&] { c->deleteRow(type, row); });
        return bits;
    }
};

// The four bits that enforced() can try. Look-ups asked with -1 may return further bits, which
// have to be masked off before the two answers are compared.
constexpr int32_t kRowRights = ds::right::Read | ds::right::Add | ds::right::Change | ds::right::Delete;

TEST_P(ShellLookupTest, RightsAreWhatTheServerEnforces)
{
    if (IsSkipped())
        return;
    // The rights rows refer to the user by ID, so the clerk is added first, and both rows are
    // written before the clerk logs on.
    auto users = std::dynamic_pointer_cast<ds::QELUserAdmin>(connect()->Functions());
    const int32_t clerk = users->AddUser(QStringLiteral("clerk"), QStringLiteral("pw"), 0, false);
    // Articles: read and change; companies: everything; the rest nothing.
    insert(QStringLiteral("QELUrights"), {{"IDQELUser", Variant(clerk)}, {"Category", Variant(QStringLiteral("REGISTER"))},
                                          {"ObjectName", Variant(QStringLiteral("GRArticle"))},
                                          {"Granted", Variant(ds::right::Read | ds::right::Change)}});
    insert(QStringLiteral("QELUrights"), {{"IDQELUser", Variant(clerk)}, {"Category", Variant(QStringLiteral("REGISTER"))},
                                          {"ObjectName", Variant(QStringLiteral("GRCompany"))}, {"Granted", Variant(30)}});

    // The clerk must stay last: the checks after the loop take the session still published and
    // expect the clerk's rights.
    for (const auto& [user, password] : {std::pair{"Admin", "secret"}, std::pair{"clerk", "pw"}}) {
        const DataGlobalsPtr s = asProgram(QLatin1String(user), QLatin1String(password));
        for (const char* type : {"GRArticle", "GRCompany", "GRUnit"}) {
            const QString t = QLatin1String(type);
            int32_t item = 0;
            const int32_t answered = UIGlobalRights::GetObjectRights(t, 0, item, -1) & kRowRights;
            // Returns the bits granted out of those asked for, not a yes or no. It names server 1
            // while the call above passes 0, and both have to reach the one published session. For
            // the clerk the result is Read and Change on GRArticle, all four on GRCompany and 0 on
            // GRUnit.
            EXPECT_EQ(UIGlobalRights::HasObjectRight(t, 1, 0, kRowRights), answered) << user << " " << type;
            EXPECT_EQ(answered, enforced(s, t)) << user << " " << type;
        }
    }
    const DataGlobalsPtr clerkSession = Sessions::first();
    int32_t item = 0;
    // The answer is cut down to the bits asked for: the clerk also holds Change here, but only
    // Read comes back.
    EXPECT_EQ(UIGlobalRights::GetObjectRights(QStringLiteral("GRArticle"), 0, item, ds::right::Read), ds::right::Read);
    // An empty name and a name the server does not know grant nothing.
    EXPECT_EQ(UIGlobalRights::GetObjectRights(QString(), 0, item, -1), 0);
    EXPECT_EQ(UIGlobalRights::HasObjectRight(QString(), 0, 0, -1), 0);
    EXPECT_EQ(UIGlobalRights::GetObjectRights(QStringLiteral("NoSuchType"), 0, item, -1), 0);
    // Without a session nothing either.
    EXPECT_EQ(UIGlobalRights::GetObjectRights(QStringLiteral("GRArticle"), 5, item, -1), 0);
    // The data object's own connection decides for HasDataRight.
    const ds::CachePtr cache = clerkSession->GetIQELObject(QStringLiteral("GRArticle"), QString(), QString());
    ASSERT_TRUE(cache);
    EXPECT_EQ(UIGlobalRights::HasDataRight(cache, 0, kRowRights), ds::right::Read | ds::right::Change);
    EXPECT_EQ(UIGlobalRights::GetDataRights(cache, 0, kRowRights), ds::right::Read | ds::right::Change);
}

TEST_P(ShellLookupTest, ItemsOfReportAndQueryObjects)
{
    if (IsSkipped())
        return;
    // The type name is matched without regard to case, and the item number is appended to a prefix
    // belonging to the type: 12 gives _Q12, and 3 below gives _WR3. A type without such items
    // yields an empty category.
    const UIGlobalRights::ItemTarget q = UIGlobalRights::itemTarget(QStringLiteral("bqlist"), 12);
    EXPECT_EQ(q.category, QStringLiteral("BQueries"));
    EXPECT_EQ(q.name, QStringLiteral("_Q12"));
    EXPECT_EQ(UIGlobalRights::itemTarget(QStringLiteral("WQStatement"), 3).name, QStringLiteral("_WR3"));
    EXPECT_TRUE(UIGlobalRights::itemTarget(QStringLiteral("GRArticle"), 3).category.isEmpty());

    asProgram(QStringLiteral("Admin"), QStringLiteral("secret"));
    // Passed by reference: the look-up sets it to 0 once the item itself has been part of the
    // question, so a caller must not count on its number afterwards.
    int32_t item = 12;
    EXPECT_EQ(UIGlobalRights::GetObjectRights(QStringLiteral("BQList"), 0, item, ds::right::Read), ds::right::Read);
    EXPECT_EQ(item, 0);   // the item was asked for
}

TEST_P(ShellLookupTest, NextFreeCode)
{
    if (IsSkipped())
        return;
    // The codes leave a gap at A0015 and surround it with near misses: B0015 and AX0015 have
    // another prefix, and A00x7 has a letter among its digits. None of them may make A0015 look
    // taken.
    for (const char* code : {"A0012", "A0013", "A0014", "A0016", "B0015", "AX0015", "A00x7", "O'B001"})
        insert(QStringLiteral("GRArticle"), {{"Code", Variant(QLatin1String(code))}});
    asProgram(QStringLiteral("Admin"), QStringLiteral("secret"));
    const QString table = QStringLiteral("GRArticle");
    const QString field = QStringLiteral("Code");
    // The trailing number is counted up until a code is free: 13 and 14 are taken, 15 is not.
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("A0012"), table, field), QStringLiteral("A0015"));
    // The search starts one past the given code even if that code is free itself, as A0015 is;
    // A0016 is taken, so A0017 follows.
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("A0015"), table, field), QStringLiteral("A0017"));
    // The width of the number comes from the code given, not from the table, so A3 becomes A4
    // without zeros. In the next case the leading zeros are kept through the carry, from 0099 to
    // 0100.
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("A3"), table, field), QStringLiteral("A4"));
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("0099"), table, field), QStringLiteral("0100"));
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("O'B001"), table, field), QStringLiteral("O'B002"));
    // There is no number at the end to count up, so the result is empty.
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("A001X"), table, field), QString());
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QString(), table, field), QString());
    // Names outside the catalogue or with SQL in them give nothing and change nothing.
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("A1"), QStringLiteral("NoTable"), field), QString());
    EXPECT_EQ(UIGlobalCells::NextFreeCode(QStringLiteral("A1"), table, QStringLiteral("Code]) OR 1=1 --")), QString());
    // Eight rows went in above, and eight must remain: the look-ups neither reserve a code by
    // adding a row nor run the text passed as a field name.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM GRArticle")), QStringLiteral("8"));
}

TEST_P(ShellLookupTest, FormLookUpsUseBoundValues)
{
    if (IsSkipped())
        return;
    // A second form of the same QelID, there to be the wrong answer: a look-up that matched too
    // widely could return this row instead of doc.
    const int32_t list = insert(QStringLiteral("QELForms"), {{"QelID", Variant(QStringLiteral("SDInvoice"))},
                                                             {"Type", Variant(1)}, {"QELIndex", Variant(QStringLiteral("QELINV1"))}});
    const int32_t doc = insert(QStringLiteral("QELForms"), {{"QelID", Variant(QStringLiteral("SDInvoice"))},
                                                            {"Type", Variant(3)}, {"QELIndex", Variant(QStringLiteral("QEL'INV"))},
                                                            {"DXCode", Variant(QStringLiteral("O'Form"))}});
    asProgram(QStringLiteral("Admin"), QStringLiteral("secret"));
    // The name is stored as SDInvoice, so this also checks that case is ignored.
    EXPECT_TRUE(UIGlobalForms::IsDocument(nullptr, QStringLiteral("sdinvoice")));
    EXPECT_FALSE(UIGlobalForms::IsDocument(nullptr, QStringLiteral("GRArticle")));
    EXPECT_TRUE(UIGlobalForms::IsRegister(nullptr, QStringLiteral("GRArticle")));
    EXPECT_FALSE(UIGlobalForms::IsRegister(nullptr, QStringLiteral("SDInvoice")));

    // By the form index (with a quote in it), then by the form code.
    layout::LinkInfo byIndex;
    byIndex.setSlot(layout::LinkInfo::FormIndex, Variant(QStringLiteral("QEL'INV")));
    EXPECT_TRUE(UIGlobalForms::ResolveFormLink(byIndex, 0));
    EXPECT_EQ(byIndex.number(layout::LinkInfo::FormID), doc);
    layout::LinkInfo byCode;
    // As a bound value this is merely an index that no form has, so the look-up moves on to the
    // form code. Pasted into the SQL it would match every row.
    byCode.setSlot(layout::LinkInfo::FormIndex, Variant(QStringLiteral("nothing' OR '1'='1")));
    byCode.setSlot(layout::LinkInfo::FormDXCode, Variant(QStringLiteral("O'Form")));
    EXPECT_TRUE(UIGlobalForms::ResolveFormLink(byCode, 0));
    EXPECT_EQ(byCode.number(layout::LinkInfo::FormID), doc);
    layout::LinkInfo none;
    // No form code is set here, so once the index fails nothing is left to fall back on.
    none.setSlot(layout::LinkInfo::FormIndex, Variant(QStringLiteral("x' OR QELIndex LIKE '%")));
    EXPECT_FALSE(UIGlobalForms::ResolveFormLink(none, 0));
    EXPECT_NE(list, 0);
}

TEST_P(ShellLookupTest, UserHotKeysComeFromTheFirstSessionsOptions)
{
    if (IsSkipped())
        return;
    // Stored before the logon, as the reader takes the keys from the options of the first session.
    option(QStringLiteral("Hotkey.Data"), QStringLiteral("cmdShellHotkey"), QStringLiteral("117,2"));
    asProgram(QStringLiteral("Admin"), QStringLiteral("secret"));
    installHotkeyReader();
    // A registry of its own with the reader removed: the option is stored all the same, so a
    // KeyCode of 0 shows that the key comes through the reader alone.
    QELCommands r;
    r.setHotkeyReader(nullptr);
    const CommandPtr none = r.Add(0, QStringLiteral("cmdShellHotkey"), 0, 0, 0, 0, false, QStringLiteral("Data"));
    EXPECT_EQ(none->KeyCode, 0);   // this registry reads nothing
    const CommandPtr c = QELCommands::instance().Add(0, QStringLiteral("cmdShellHotkey"), 0, 0, 0, 0, false,
                                                     QStringLiteral("Data"));
    // The option text "117,2" is split at the comma into key code and shift state.
    EXPECT_EQ(c->KeyCode, 117);
    EXPECT_EQ(c->Shift, 2);
    EXPECT_TRUE(c->UserHotKey);
    // The shared registry outlives the test, so both the command and the reader are taken out
    // again for the tests that follow.
    QELCommands::instance().Remove(QStringLiteral("cmdShellHotkey"));
    QELCommands::instance().setHotkeyReader(nullptr);
}

// A status bar that keeps the texts of its panels.
class PanelBar : public StatusBarView {
public:
    void setPanelText(const QString& key, const QString& text) override { panels[key] = text; }
    QString panelText(const QString& key) const override { return panels.value(key); }
    // A key that was never set reads as an empty string, the same as a cleared panel.
    QHash<QString, QString> panels;
};

// The record position of a data object; delayed texts show only the last.
TEST_P(ShellLookupTest, RecordPositionInTheStatusBar)
{
    if (IsSkipped())
        return;
    for (const char* code : {"R1", "R2", "R3"})
        insert(QStringLiteral("GRArticle"), {{"Code", Variant(QLatin1String(code))}});
    const DataGlobalsPtr s = asProgram(QStringLiteral("Admin"), QStringLiteral("secret"));
    const SDObjectPtr data = s->GetObject(QStringLiteral("GRArticle"), QString(), QStringLiteral("Code"));
    ASSERT_TRUE(data && data->Data());

    PanelBar bar;
    QELStatus status;
    // The provider hands out a pointer to bar, which is declared before status and so outlives it.
    status.setViewProvider([&]() -> StatusBarView* { return &bar; });
    // The first flag marks the set as filtered, the second delays the text. With both off, the
    // panel is written before the call returns.
    status.RecInfo(data, false, false, 0, -1, -1, false);
    const QString first = bar.panels.value(QStringLiteral("rec"));
    EXPECT_TRUE(first.endsWith(QLatin1String(" (1/3)"))) << first.toStdString();
    // The position is added behind a text with a blank between; a leading blank would mean that
    // the text in front was empty.
    EXPECT_FALSE(first.startsWith(QLatin1Char(' ')));

    // Moves from record 1 to 3 with a delayed text at each step. No events are processed in
    // between, so the timer cannot fire and the panel still holds (1/3) afterwards.
    for (int i = 0; i < 2; ++i) {
        data->Data()->MoveNext();
        status.RecInfo(data, true, true, 0, -1, -1, false);
    }
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), first);   // not yet
    // The filter said in words, in the user's language.
    const QString filtered = QStringLiteral(" (3/3, ") + UIStrings::GetUIString(1216) + QLatin1Char(')');
    EXPECT_TRUE(status.pendingRecordText().endsWith(filtered)) << status.pendingRecordText().toStdString();
    // qWait runs the event loop, which the delayed text needs in order to arrive; the 300 ms are a
    // margin over the delay.
    QTest::qWait(QELStatus::DelayMs + 300);
    EXPECT_TRUE(bar.panels.value(QStringLiteral("rec")).endsWith(filtered));

    // A pending text is dropped when the panel is cleared.
    status.RecInfo(data, false, true, 0, -1, -1, false);
    status.RecInfo(nullptr, false, false, 0, 0, -1, false);
    // Waits past the delay again, since a text that was still pending would refill the cleared
    // panel only then.
    QTest::qWait(QELStatus::DelayMs + 300);
    EXPECT_EQ(bar.panels.value(QStringLiteral("rec")), QString());
}

// A set larger than the cache's first block shows its total before its keys
// are read; a row added meanwhile counts once they are.
TEST_P(ShellLookupTest, ALargeSetsTotalIsShownBeforeItsKeysAreRead)
{
    if (IsSkipped())
        return;
    for (int i = 0; i < 150; ++i)
        insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0')))}});
    const DataGlobalsPtr s = asProgram(QStringLiteral("Admin"), QStringLiteral("secret"));
    // Counted on a separate object, because RecordCount reads the keys and would end the pending
    // state of the object under test.
    const int total
        = s->GetObject(QStringLiteral("GRArticle"), QString(), QStringLiteral("Code"))->Data()->RecordCount();
    const SDObjectPtr data = s->GetObject(QStringLiteral("GRArticle"), QString(), QStringLiteral("Code"));
    ASSERT_TRUE(data && data->Data());
    ASSERT_TRUE(data->Data()->CountPending());
    PanelBar bar;
    QELStatus status;
    status.setViewProvider([&]() -> StatusBarView* { return &bar; });
    const auto shown = [&] {
        status.RecInfo(data, false, false, 0, -1, -1, false);
        return bar.panels.value(QStringLiteral("rec"));
    };
    EXPECT_TRUE(shown().endsWith(QStringLiteral(" (1/%1)").arg(total))) << shown().toStdString();
    // Showing the position must not itself cause the keys to be read.
    EXPECT_TRUE(data->Data()->CountPending());

    // T999 sorts behind T149, so the current record stays number 1 and only the total can change.
    insert(QStringLiteral("GRArticle"), {{"Code", Variant(QStringLiteral("T999"))}});
    EXPECT_TRUE(shown().endsWith(QStringLiteral(" (1/%1)").arg(total))) << shown().toStdString();
    // This call reads the keys and picks up the added row: a total of 150 becomes 151, and the
    // panel follows at its next update.
    EXPECT_EQ(data->Data()->RecordCount(), total + 1);
    EXPECT_TRUE(shown().endsWith(QStringLiteral(" (1/%1)").arg(total + 1))) << shown().toStdString();
}

// Supplies the backends as parameters; without it gtest would have nothing to run the TEST_P cases
// with.
QEL_DATA_BACKENDS(ShellLookupTest);

}  // namespace
