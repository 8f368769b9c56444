// The filter, order and select-all commands over a fake window: when they
// refuse (unstable data, another sheet than the first, no form descriptor)
// and where select all goes.
#include "client/document/docconst.h"
#include "client/document/forminfo.h"
#include "client/windows/wincmd_fixture.h"
#include "support/qstring_print.h"

using namespace qel;
using namespace qel::wincmd;
using namespace wincmdtest;

namespace {

class FilterCommands : public WinCmdTest {};

// A document window whose filter document has its form descriptor.
void withForm(CmdWindow& w)
{
    if (w.kind() == WindowKind::MultiSheet && w.sheets.empty()) {
        w.sheets.push_back(std::make_unique<CmdSheet>());
        w.sheets.push_back(std::make_unique<CmdSheet>());
    }
    for (const auto& sheet : w.sheets)
        if (sheet)
            sheet->doc->setFInfo(std::make_shared<FormInfo>());
    w.m_doc->setFInfo(std::make_shared<FormInfo>());
}

const char* const kFilterAndOrder[] = {"cmdFilterBySel", "cmdExFilterBySel", "cmdFilterUndo",
                                       "cmdFilterRemove", "cmdDataOrder",    "cmdDataOrderRemove"};

TEST_F(FilterCommands, RefusedWhileUnstableAndOnAnotherSheet)
{
    for (WindowKind kind : {WindowKind::Sheet, WindowKind::MultiSheet}) {
        for (const char* command : kFilterAndOrder) {
            SCOPED_TRACE(windowClassName(kind).toStdString() + " " + command);
            CmdWindow w(kind);
            withForm(w);
            w.m_doc->setLockState(doc::lock::Unstable, true);
            EXPECT_FALSE(run(w, QLatin1String(command)));
            EXPECT_TRUE(w.sheets[0]->log.isEmpty());
            EXPECT_TRUE(w.log.isEmpty());
            w.m_doc->setLockState(doc::lock::Unstable, false);
            if (kind == WindowKind::MultiSheet) {
                w.current = 2;
                EXPECT_FALSE(run(w, QLatin1String(command)));
                EXPECT_TRUE(w.sheets[0]->log.isEmpty());
                EXPECT_TRUE(w.sheets[1]->log.isEmpty());
            }
        }
    }
}

TEST_F(FilterCommands, FiltersNeedTheFormsDescriptorAndACondition)
{
    CmdWindow w(WindowKind::Sheet);
    EXPECT_FALSE(run(w, QStringLiteral("cmdFilterBySel")));   // no descriptor: nothing asked
    EXPECT_TRUE(w.sheets[0]->log.isEmpty());
    EXPECT_FALSE(run(w, QStringLiteral("cmdFilterUndo")));
    withForm(w);
    // The sheet has nothing to filter by: refused after asking it.
    w.sheets[0]->values[QStringLiteral("getFilterBySel")] = Variant(QString());
    EXPECT_FALSE(run(w, QStringLiteral("cmdFilterBySel")));
    EXPECT_TRUE(w.sheets[0]->log.contains(QStringLiteral("getFilterBySel")));
    EXPECT_EQ(w.m_doc->FInfo()->RTFilter, QString());
    // Cancelling the order dialog (none here) answers true and changes nothing.
    EXPECT_TRUE(run(w, QStringLiteral("cmdDataOrder")));
    EXPECT_EQ(w.m_doc->FInfo()->RTOrder, QString());
    EXPECT_FALSE(w.log.contains(QStringLiteral("Refresh")));
}

TEST_F(FilterCommands, SelectAllGoesToTheCurrentSheetAndAnswersFalse)
{
    CmdWindow w(WindowKind::MultiSheet);
    withForm(w);
    w.current = 2;
    EXPECT_FALSE(run(w, QStringLiteral("cmdEditSelectAll")));
    EXPECT_TRUE(w.sheets[1]->log.contains(QStringLiteral("SelectAllRecords")));
    EXPECT_FALSE(w.sheets[0]->log.contains(QStringLiteral("SelectAllRecords")));
}

}  // namespace
