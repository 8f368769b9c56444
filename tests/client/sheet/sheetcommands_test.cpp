// The sheet's sub-commands that hand a command on to its header and rows:
// which part gets which command, in which order, with the caller's
// parameter, and what the sheet answers.
#include "sheet_fixture.h"

namespace sheettest {
namespace {

using namespace qel;

class SheetCommandsTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sheet = fakeSheet(dataObject(QStringLiteral("SDInvoice"), QStringLiteral("ID=") + QString::number(anInvoice())));
        for (FakePart* part : {head, rows})
            part->onExecute = [this](const QString&, Variant& param) {
                seen << (param.kind() == Variant::Kind::String ? param.toText() : QStringLiteral("(none)"));
            };
    }
    std::unique_ptr<TracingSheet> sheet;
    QStringList seen;   // the parameter every part call carried
};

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
        Variant p(param);
        EXPECT_EQ(sheet->Execute(QString::fromLatin1(c.command), p), c.answer) << c.command;
        EXPECT_EQ(trace, c.calls) << c.command;
        for (const QString& carried : seen)
            EXPECT_EQ(carried == param, c.withParam) << c.command;
    }
}

TEST_F(SheetCommandsTest, ANameNoEntryHoldsReachesNoPartAndAnswersFalse)
{
    for (const char* command : {"setBrowRequiredFields", "cmdViewRefreshAllX", "", "rows.setRowFilter"}) {
        trace.clear();
        Variant p(QStringLiteral("p"));
        EXPECT_FALSE(sheet->Execute(QString::fromLatin1(command), p)) << command;
        EXPECT_TRUE(trace.isEmpty()) << command << ": " << trace.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(p.toText(), QStringLiteral("p"));
    }
}

}  // namespace
}  // namespace sheettest
