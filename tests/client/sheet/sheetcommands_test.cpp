// The sheet's sub-commands that hand a command on to its header and rows:
// which part gets which command, in which order, with the caller's
// parameter, and what the sheet answers.
#include "sheet_fixture.h"

#include <functional>

namespace sheettest {
namespace {

using namespace qel;

// Each test runs on a sheet over a stored invoice whose header and rows are fakes. The tests
// compare two logs: trace, which names the part and command of every call in order, and seen,
// which holds the parameter that came with it. Both keep growing, so a test clears them before
// each command it measures.
class SheetCommandsTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here. Otherwise the sheet would be built on a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        sheet = fakeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice())));
        for (FakePart* part : {head, rows})
            part->onExecute = [this](const QString&, Variant& param) {
                // Only a string is logged as its text; a parameter of another kind becomes
                // "(none)". That tells a call carrying the caller's "p" from one the sheet made
                // with a parameter of its own.
                seen << (param.kind() == Variant::Kind::String ? param.toText() : QStringLiteral("(none)"));
            };
    }
    std::unique_ptr<TracingSheet> sheet;
    QStringList seen;   // the parameter every part call carried
};

// The calls are the names the parts receive, which may differ from the command given:
// CLEARROWFILTER arrives as clearRowFilter, and onDataEdit asks the header for ReloadCell before
// the rows get onDataEdit. The answer is the sheet's own result: setRowBookmark reaches the rows
// and still answers false.
TEST_F(SheetCommandsTest, ACommandForThePartsReachesTheRightPartsInOrderWithTheParameter)
{
    const QString param = QStringLiteral("p");
    struct Case {
        const char* command;
        QStringList calls;
        bool answer;
        bool withParam;   // the parts get the caller's parameter
    } cases[] = {
        {"setBrowRequiredFieldsExist", {"rows.setRequiredFieldsExist"}, true, true},
        {"clearBrowRequiredFieldsExist", {"rows.clearRequiredFieldsExist"}, true, true},
        {"cmdEditCopyHeaderToHTML", {"head.cmdEditCopyHeaderToHTML"}, true, true},
        {"getSelRowCount", {"rows.getSelRowCount"}, true, true},
        {"setExRowFilter", {"rows.setExRowFilter"}, true, true},
        {"CLEARROWFILTER", {"rows.clearRowFilter"}, true, true},
        {"setRowBookmark", {"rows.setRowBookmark"}, false, true},
        {"ForceEdit", {"head.ForceEdit"}, true, true},
        {"cmdBeforeNewByOld", {"head.cmdBeforeNewByOld", "rows.cmdBeforeNewByOld"}, true, true},
        {"cmdDocCurrency", {"head.cmdDocCurrency"}, false, false},   // the header's answer
        {"ClearHeaderData", {"head.ClearHeaderData"}, true, false},
        {"ClearData", {"head.ClearHeaderData", "rows.ClearData"}, true, false},
        {"onDataEdit", {"head.ReloadCell", "rows.onDataEdit"}, true, false},
        {"cmdNewCreditByOld", {"head.cmdNewCreditByOld", "rows.cmdNewCreditByOld"}, true, false},
        {"setCurrencyMode", {"head.setCurrencyMode", "rows.setCurrencyMode"}, true, false},
        {"cmdRefreshLayout", {"head.cmdRefreshLayout", "rows.cmdRefreshLayout"}, true, false},
        {"clearFilterBySel", {"head.clearFilterBySel", "rows.clearFilterBySel"}, true, false},
    };
    for (const Case& c : cases) {
        trace.clear();
        seen.clear();
        // Execute takes the parameter by reference and a part may write into it, so each case
        // starts with a fresh one.
        Variant p(param);
        EXPECT_EQ(sheet->Execute(QString::fromLatin1(c.command), p), c.answer) << c.command;
        EXPECT_EQ(trace, c.calls) << c.command;
        // The equality checks both directions: with withParam false, no part may see "p". With no
        // calls the loop checks nothing, but the trace comparison has already failed then.
        for (const QString& carried : seen)
            EXPECT_EQ(carried == param, c.withParam) << c.command;
    }
}

// The names are near misses: one cut short, one with a letter too many, an empty one, and one
// written the way the trace writes it.
TEST_F(SheetCommandsTest, ANameNoEntryHoldsReachesNoPartAndAnswersFalse)
{
    for (const char* command : {"setBrowRequiredFields", "cmdViewRefreshAllX", "", "rows.setRowFilter"}) {
        trace.clear();
        Variant p(QStringLiteral("p"));
        EXPECT_FALSE(sheet->Execute(QString::fromLatin1(command), p)) << command;
        EXPECT_TRUE(trace.isEmpty()) << command << ": " << trace.join(QLatin1Char(' ')).toStdString();
        // An unknown command must also leave the caller's parameter as it was.
        EXPECT_EQ(p.toText(), QStringLiteral("p"));
    }
}

// A request the windows make by type does what the sub-command of the same
// meaning does: the same parts asked in the same order with the same
// parameter, and the same answer (a fake part answers only by name).
TEST_F(SheetCommandsTest, ATypedRequestDoesWhatItsSubCommandDoes)
{
    rows->show();   // hidden rows are not asked for their filter
    // This replaces the rows' hook from SetUp, so it has to log the parameter itself; the header
    // keeps the old hook. Logging comes before the answer is written, or the filter text would
    // show up as a carried parameter.
    rows->onExecute = [this](const QString& command, Variant& param) {
        seen << (param.kind() == Variant::Kind::String ? param.toText() : QStringLiteral("(none)"));
        if (command == QLatin1String("getSelRowCount"))
            param = Variant::fromLong(3);
        else if (command == QLatin1String("getRowFilter"))
            param = Variant(QStringLiteral("(NOT ID=1)"));
    };
    // Tells where a sub-command leaves its answer: written back into the parameter, returned by
    // Execute, or nowhere, in which case only the calls and their parameters are compared.
    enum class Answer { InParam, Result, None };
    struct Case {
        const char* command;
        Variant param;
        // Wraps the typed method so that every result fits one Variant; a method without a result
        // gives an empty one.
        std::function<Variant(QELDocSheet&)> typed;
        QStringList calls;
        QStringList carried;
        Answer answer;
        QString expected;
    } cases[] = {
        {"getSelRowCount", Variant::fromLong(0), [](QELDocSheet& s) { return Variant(s.selectedRowCount()); },
         {"rows.getSelRowCount"}, {"(none)"}, Answer::InParam, "3"},
        {"getRowFilterStatus", Variant(QString()), [](QELDocSheet& s) { return Variant(s.rowFilterStatus()); },
         {"rows.getRowFilter"}, {"(none)"}, Answer::InParam, "X"},
        {"setRowBookmark", Variant(QStringLiteral("b")),
         [](QELDocSheet& s) {
             s.setRowBookmark(Variant(QStringLiteral("b")));
             return Variant();
         },
         {"rows.setRowBookmark"}, {"b"}, Answer::None, QString()},
        {"setLanguage", Variant(QStringLiteral("2")),
         [](QELDocSheet& s) {
             s.applyLanguage(Variant(QStringLiteral("2")));
             return Variant();
         },
         {"head.setLanguage", "rows.setLanguage"}, {"2", "2"}, Answer::None, QString()},
        {"CheckOpenCombos", Variant(), [](QELDocSheet& s) { return Variant(s.hasOpenDropDown()); }, {}, {},
         Answer::Result, "false"},
    };
    // For getSelRowCount the parameter starts as 0, the rows log "(none)" and write 3, and both p
    // and the typed result read "3". For getRowFilterStatus the rows answer with a filter text,
    // which the sheet turns into "X".
    for (const Case& c : cases) {
        trace.clear();
        seen.clear();
        Variant p = c.param;
        const bool result = sheet->Execute(QString::fromLatin1(c.command), p);
        EXPECT_EQ(trace, c.calls) << c.command;
        EXPECT_EQ(seen, c.carried) << c.command;
        // Without clearing here, the typed call's log would follow the sub-command's and every
        // case with calls would fail.
        trace.clear();
        seen.clear();
        const Variant typed = c.typed(*sheet);
        EXPECT_EQ(trace, c.calls) << c.command << " typed";
        EXPECT_EQ(seen, c.carried) << c.command << " typed";
        if (c.answer == Answer::InParam) {
            EXPECT_EQ(p.toText(), c.expected) << c.command;
            EXPECT_EQ(typed.toText(), c.expected) << c.command << " typed";
        } else if (c.answer == Answer::Result) {
            EXPECT_EQ(result, c.expected == QLatin1String("true")) << c.command;
            // The typed answer is compared with what Execute returned, which the line before has
            // checked against the expected text.
            EXPECT_EQ(typed.toBool(), result) << c.command << " typed";
        }
    }
}

}  // namespace
}  // namespace sheettest
