// The find tests' data: articles and price lists whose texts hold what
// users type and conditions must take literally (apostrophes, "%", "_",
// "*", "[", "#"), numbers, dates, Yes/No values and a link to a currency,
// in a copy of the demo database; every code begins with "FX" so a filter
// "Code Like 'FX*'" holds exactly them. A document object over them with a
// form descriptor is what a data window hands the find runner.
#pragma once

#include "../grid/grid_fixture.h"

#include "client/document/forminfo.h"

#include <QtCore/QStringList>

namespace findtest {

using namespace qel;

// The articles, by code: name, cost and article type.
//   FX01 O'Brien   12.5    G      FX05 [x] box  3     S
//   FX02 50% off   1234.5  G      FX06 #1 item  12    S
//   FX03 a_b       0       S      FX07 aXb      1.25  S
//   FX04 a*b       125     S      FX08 (none)   0     S
// FX01 and FX02 have the bar codes 4740001 and 4740002.
// The price lists: FXP1 from 14.03.2025, gross prices, in currency FXC;
// FXP2 from 15.03.2025, net, no currency. The companies: FXK1 with price
// list FXP1, FXK2 with none.
class FindTest : public gridtest::GridTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void addArticles();
    void addPriceLists();
    // The codes of the type's "FX" rows that meet the condition, in code
    // order: the rows read with the condition as their filter, and the rows
    // found with it one after the other.
    QStringList codesWhere(const QString& type, const QString& condition);
    QStringList codesFound(const QString& type, const QString& condition);
    // A document object over the type's "FX" rows in code order, with a form
    // descriptor whose system filter keeps them.
    DocObjectPtr documentOver(const QString& type);
    // The code of the current row of the document's data.
    static QString currentCode(const DocObjectPtr& doc);
    // Puts the document's data on the row of the code.
    static void moveTo(const DocObjectPtr& doc, const QString& code);

    // The wait messages in order: the text raised, "-" for one lowered.
    QStringList waits;
    // The depth of the wait messages when each message box was shown.
    std::vector<int> waitDepthAtPrompt;
    int waitDepth = 0;
};

// The same on both databases.
using FindDbTest = gridtest::OnBothBackends<FindTest>;

}  // namespace findtest
