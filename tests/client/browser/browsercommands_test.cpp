// The rows browser's sub-commands over a stand-in side: which command asks
// which need of the browser (the new-by-old copy's steps with their
// parameter, the master-detail peer after a reopen, the designer's binding),
// names compared without regard to case, an unknown name asking nothing.
#include <gtest/gtest.h>

#include "support/qstring_print.h"

#include "client/browser/browsercommands.h"
#include "client/browser/qelbrowser.h"
#include "client/browser/sheetarray.h"
#include "client/browser/sheetdata.h"
#include "shared/qelbug.h"

#include <QtCore/QStringList>

using namespace qel;

namespace {

// Records each need asked, with its parameter.
class StandIn final : public browser::Commands::Browser {
public:
    explicit StandIn(QStringList& asked) : m_asked(asked) {}

    // The map stays empty, so a command that walks the grids finds none here.
    const std::map<int, QELGrid*>& grids() const override { return m_grids; }
    void followMasterAfterReopen() override { m_asked << QStringLiteral("follow master"); }
    void afterNewByOld() override { m_asked << QStringLiteral("after"); }
    void setNewByOldCaption(const QString& caption) override { m_asked << QStringLiteral("caption ") + caption; }
    // One need serves two commands and only the flag tells them apart: cmdNewAmountByQuantity must
    // pass true, cmdNewAmountByOld false.
    void newAmountByOld(bool byQuantity) override
    {
        m_asked << (byQuantity ? QStringLiteral("amount by quantity") : QStringLiteral("amount"));
    }
    void newCreditByOld() override { m_asked << QStringLiteral("credit"); }
    void bindPropHandler() override { m_asked << QStringLiteral("bind"); }

private:
    QStringList& m_asked;
    std::map<int, QELGrid*> m_grids;
};

}  // namespace

TEST(BrowserCommands, EachCommandAsksItsOwnNeedWithItsParameter)
{
    struct Case {
        const char* command;
        Variant param;
        const char* asked;
        // What run returns. It is no sign of an unknown name by itself: cmdReOpenGrids asks its
        // need and still answers false.
        bool answer;
    };
    // A missing parameter reaches the caption as empty text, hence the expected "caption " with
    // its trailing space.
    const Case cases[] = {
        {"cmdAfterNewByOld", Variant::missing(), "after", true},
        {"cmdBeforeNewByOld", Variant(QStringLiteral("Credit note")), "caption Credit note", true},
        {"cmdBeforeNewByOld", Variant::missing(), "caption ", true},
        {"cmdNewAmountByOld", Variant::missing(), "amount", true},
        {"cmdNewAmountByQuantity", Variant::missing(), "amount by quantity", true},
        {"CMDNEWCREDITBYOLD", Variant::missing(), "credit", true},
        {"cmdReOpenGrids", Variant::missing(), "follow master", false},
        {"cmdAttachPropH", Variant::missing(), "bind", true},
        {"cmdNoSuchCommand", Variant::missing(), "", false},
    };
    QELBrowser face;
    QELBug bug;
    browser::SheetArray sheets;
    browser::SheetData data;
    QStringList asked;
    browser::Commands commands(face, bug, sheets, data, std::make_unique<StandIn>(asked));
    for (const Case& c : cases) {
        // One list serves all the cases; without the clearing the second would read "after,caption
        // Credit note".
        asked.clear();
        Variant param = c.param;
        EXPECT_EQ(commands.run(QString::fromLatin1(c.command), param), c.answer) << c.command;
        // An empty list joins to "", which is how the unknown name proves it asked nothing; a need
        // asked twice would show as "after,after".
        EXPECT_EQ(asked.join(QLatin1Char(',')), QString::fromLatin1(c.asked)) << c.command;
    }
}
