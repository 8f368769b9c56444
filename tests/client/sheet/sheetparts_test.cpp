// The sheet's parts found by their names.
#include "client/sheet/sheetparts.h"

#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

using namespace qel;

// The two lookups are independent: widget gives the part that is set, while spelled gives the
// proper spelling of a known name even when its part is missing. So DocList has no widget but
// keeps its spelling, and an unknown name gives null and an empty text.
TEST(SheetPartSetTest, APartIsFoundByItsNameInAnyCaseAndNoOtherName)
{
    QWidget head;
    QWidget rows;
    SheetPartSet parts;
    parts.head.widget = &head;
    parts.rows.widget = &rows;
    struct Case {
        const char* name;
        QWidget* widget;
        const char* spelled;
    } cases[] = {
        {"DocHead", &head, sheetpart::Head}, {"dochead", &head, sheetpart::Head}, {"DOCBROW", &rows, sheetpart::Rows},
        {"DocList", nullptr, sheetpart::List},   // the list is not set here
        {"DocHeader", nullptr, ""},               {"", nullptr, ""},             {"Head", nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parts.widget(QString::fromLatin1(c.name)), c.widget) << c.name;
        EXPECT_EQ(SheetPartSet::spelled(QString::fromLatin1(c.name)), QString::fromLatin1(c.spelled)) << c.name;
    }
}
