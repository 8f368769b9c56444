// The registry of window kinds: which class each form kind opens in, the
// sets of classes the command tables name, and the factories installed
// from above.
#include "client/document/docconst.h"
#include "client/shell/forms/windowkinds.h"

#include <QtCore/QSet>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace qel;

namespace {

namespace formkind = doc::formkind;

}  // namespace

// Every form kind opens in exactly one class; the class's own kind is one
// of those it opens; names and command sets are the class's alone.
TEST(WindowKinds, EachFormKindHasOneClass)
{
    for (const int32_t how : {formkind::List, formkind::Document, formkind::MultiSheet, formkind::Report,
                              formkind::Information}) {
        int owners = 0;
        for (const WindowKindInfo& kind : windowKinds())
            owners += (kind.formKinds & how) != 0 ? 1 : 0;
        EXPECT_EQ(owners, 1) << how;
        const WindowKindInfo* kind = windowKindOfForm(how);
        ASSERT_NE(kind, nullptr) << how;
        EXPECT_NE(kind->formKinds & how, 0) << how;
    }
    for (const int32_t how : {0, 3, 6, 16, 64, -1, -32})
        EXPECT_EQ(windowKindOfForm(how), nullptr) << how;

    QSet<QString> names, sets;
    for (const WindowKindInfo& kind : windowKinds()) {
        SCOPED_TRACE(kind.className);
        EXPECT_NE(kind.formKinds & kind.formKind, 0);
        EXPECT_EQ(windowKindOfForm(kind.formKind), &kind);
        EXPECT_EQ(&windowKind(kind.windowClass), &kind);
        EXPECT_FALSE(QString::fromLatin1(kind.className).isEmpty());
        EXPECT_FALSE(names.contains(QString::fromLatin1(kind.className)));
        EXPECT_FALSE(sets.contains(QString::fromLatin1(kind.commandSet)));
        names.insert(QString::fromLatin1(kind.className));
        sets.insert(QString::fromLatin1(kind.commandSet));
        EXPECT_GT(kind.widthTwips, 0);
        EXPECT_GT(kind.heightTwips, 0);
        // A window shows its records one way: grid rows, one sheet or a tab of sheets.
        EXPECT_EQ(int(kind.gridRows) + int(kind.oneSheet) + int(kind.sheetTabs), 1);
    }
    EXPECT_STREQ(windowKind(WindowClass::None).className, "");
    EXPECT_FALSE(windowKind(WindowClass::None).in(KindSet::Sheets));
}

// The sets the command tables name, per class.
TEST(WindowKinds, SetsOfClasses)
{
    const struct {
        KindSet set;
        bool list, sheet, multi;
    } cases[] = {
        {KindSet::All, true, true, true},       {KindSet::Grid, true, false, false},
        {KindSet::Sheets, false, true, true},   {KindSet::OneSheet, false, true, false},
        {KindSet::NoTabs, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.set));
        EXPECT_EQ(windowKind(WindowClass::List).in(c.set), c.list);
        EXPECT_EQ(windowKind(WindowClass::Sheet).in(c.set), c.sheet);
        EXPECT_EQ(windowKind(WindowClass::MultiSheet).in(c.set), c.multi);
    }
}

// A factory installed from above is the one the class's row makes windows with.
TEST(WindowKinds, AnInstalledFactoryMakesTheWindows)
{
    const std::function<QWidget*()> before = windowKind(WindowClass::MultiSheet).create;
    int made = 0;
    installWindowFactory(WindowClass::MultiSheet, [&made] {
        ++made;
        return new QLabel(QStringLiteral("multi"));
    });
    const std::function<QWidget*()>& create = windowKindOfForm(formkind::MultiSheet)->create;
    ASSERT_TRUE(create);
    std::unique_ptr<QWidget> window(create());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(qobject_cast<QLabel*>(window.get())->text(), QStringLiteral("multi"));
    // Only the class's own row changed (nothing in this program installs the list's).
    EXPECT_FALSE(windowKind(WindowClass::List).create);
    installWindowFactory(WindowClass::MultiSheet, before);
}
