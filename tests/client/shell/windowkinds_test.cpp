// The registry of window kinds: which class each form kind opens in, the
// sets of classes the command tables name, and the factories installed
// from above.
#include "client/document/docconst.h"
#include "client/document/formkinds.h"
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

// The table of form kinds has one row per kind a form is stored as, each
// opening in a class of the registry; a script's open mode names a row by its
// word, in any case, and any other word allows every kind a mode names.
TEST(WindowKinds, FormKindRows)
{
    int32_t seen = 0;
    QSet<QString> modes;
    for (const doc::FormKindInfo& row : doc::formKinds()) {
        SCOPED_TRACE(row.kind);
        EXPECT_TRUE(formkind::isKnown(row.kind));
        EXPECT_EQ(seen & row.kind, 0);
        seen |= row.kind;
        EXPECT_NE(windowKindOfForm(row.kind), nullptr);
        EXPECT_EQ(doc::formKindInfo(row.kind), &row);
        EXPECT_GT(row.captionSuffixText, 0);
        const QString mode = QString::fromLatin1(row.openMode);
        if (!mode.isEmpty()) {
            EXPECT_FALSE(modes.contains(mode));
            modes.insert(mode);
            EXPECT_EQ(doc::kindsOfOpenMode(mode.toUpper()), row.kind);
        }
    }
    EXPECT_EQ(seen,
              formkind::List | formkind::Document | formkind::MultiSheet | formkind::Report | formkind::Information);
    EXPECT_EQ(doc::formKindInfo(0), nullptr);
    EXPECT_EQ(doc::formKindInfo(3), nullptr);
    const struct {
        const char* mode;
        int32_t kinds;
    } cases[] = {
        {"List", formkind::List},
        {"sheet", formkind::Document},
        {"DOC", formkind::MultiSheet},
        {"Report", formkind::Report},
        {"", formkind::List | formkind::Document | formkind::MultiSheet | formkind::Report},
        {"Information", formkind::List | formkind::Document | formkind::MultiSheet | formkind::Report},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc::kindsOfOpenMode(QString::fromLatin1(c.mode)), c.kinds) << c.mode;
    // A link window takes the first row among the kinds it is offered.
    EXPECT_EQ(doc::firstKindOf(formkind::List | formkind::Report), formkind::Report);
    EXPECT_EQ(doc::firstKindOf(formkind::Document | formkind::Information), formkind::Information);
    EXPECT_EQ(doc::firstKindOf(0), formkind::List);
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
