// The data windows' collaborators on their own: the placer of a window in
// the MDI area, the layout script run, the unstable refresh of the
// document object.
#include "client/document/docobject.h"
#include "client/windows/layoutscript.h"
#include "client/windows/windowdata.h"
#include "client/windows/windowplace.h"
#include "components/layout/layout.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

#include <stdexcept>

namespace {

using namespace qel;
using namespace qel::window;

// ---------------------------------------------------------------- placing

TEST(WindowPlacement, StoredPlacesArePulledIntoTheArea)
{
    const QRect client(0, 0, 800, 400);
    const QSize screen(1600, 900);
    const QSize current(457, 443);
    struct Row {
        const char* what;
        window::StoredPlace stored;
        QRect expected;
    };
    const Row rows[] = {
        {"fits", {10, 20, 300, 200}, QRect(10, 20, 300, 200)},
        {"width 50 keeps the current width", {0, 0, 50, 200}, QRect(0, 0, 457, 200)},
        {"width 51 is applied", {0, 0, 51, 200}, QRect(0, 0, 51, 200)},
        {"past the bottom moves up", {0, 333, 300, 266}, QRect(0, 134, 300, 266)},
        {"past the right moves left", {700, 0, 300, 100}, QRect(500, 0, 300, 100)},
        {"negative place", {-40, -30, 300, 100}, QRect(0, 0, 300, 100)},
        {"stored maximised", {5, 5, -1, 100}, QRect(0, 0, 800, 400)},
        {"larger than the area", {0, 0, 2000, 1000}, QRect(0, 0, 800, 400)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(window::placeWindow(r.stored, current, client, screen), r.expected) << r.what;
    // A tiny area still gives the smallest window.
    const QRect tiny = window::placeWindow({0, 0, 300, 300}, current, QRect(0, 0, 30, 30), screen);
    EXPECT_GE(tiny.width(), window::kMinimumSize);
    EXPECT_GE(tiny.height(), window::kMinimumSize);
}

// A list at its design size grows to its columns inside the area, moved
// left as far as it must; it never shrinks.
TEST(WindowPlace, ListsWidenToTheirColumnsInsideTheArea)
{
    const QRect client(0, 0, 1000, 600);
    struct Row {
        const char* what;
        QRect window;
        int content;
        QRect expected;
    };
    const Row rows[] = {
        {"wide enough", {10, 20, 500, 300}, 400, {10, 20, 500, 300}},
        {"no content", {10, 20, 500, 300}, 0, {10, 20, 500, 300}},
        {"grows in place", {10, 20, 500, 300}, 700, {10, 20, 700, 300}},
        {"grows and moves left", {600, 20, 300, 300}, 700, {300, 20, 700, 300}},
        {"no wider than the area", {600, 20, 300, 300}, 1400, {0, 20, 1000, 300}},
        {"already as wide as the area", {0, 20, 1000, 300}, 1400, {0, 20, 1000, 300}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(window::widenToContent(r.window, r.content, client), r.expected) << r.what;
}

// The place waits for a frame in an area: a frame outside one keeps it, a
// window without a frame is placed and still keeps it for its frame, a
// frame in the area takes it once; a form designed at 0, 0 keeps the
// position the area chose.
TEST(WindowPlacer, ThePlaceWaitsForAFrameInTheArea)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    struct Row {
        const char* what;
        bool areaPosition;
        QPoint framePos;
        QRect expected;   // the frame's geometry in the area
    };
    const Row rows[] = {
        {"the stored place", false, {40, 30}, QRect(100, 50, 300, 200)},
        {"the area's position", true, {40, 30}, QRect(40, 30, 300, 200)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        WindowPlacer placer;
        auto* frame = new QMdiSubWindow;   // not in the area yet
        auto* content = new QWidget;
        frame->setWidget(content);
        placer.setPlace(StoredPlace{100, 50, 300, 200}, r.areaPosition, false);
        placer.apply(*content, frame, {});
        EXPECT_TRUE(placer.pending());
        // Without a frame the window itself is placed and the place kept.
        QWidget alone;
        placer.apply(alone, nullptr, {});
        EXPECT_EQ(alone.geometry(), QRect(100, 50, 300, 200));
        EXPECT_TRUE(placer.pending());
        area.addSubWindow(frame);
        frame->move(r.framePos);
        placer.apply(*content, frame, {});
        EXPECT_FALSE(placer.pending());
        EXPECT_EQ(frame->geometry(), r.expected);
        // Given once: a later move of the frame stays.
        frame->move(5, 5);
        placer.apply(*content, frame, {});
        EXPECT_EQ(frame->pos(), QPoint(5, 5));
        area.removeSubWindow(frame);
        delete frame;
    }
}

// The widening to the content happens once, only for a frame in an area,
// and asks the content's shortfall only then.
TEST(WindowPlacer, WidensToTheContentOnceInTheArea)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    WindowPlacer placer;
    placer.setPlace(std::nullopt, false, true);
    EXPECT_TRUE(placer.fitsToContent());
    int asked = 0;
    const auto shortfall = [&] {
        ++asked;
        return 150;
    };
    auto* outside = new QMdiSubWindow;
    placer.fitToContent(outside, shortfall);
    placer.fitToContent(nullptr, shortfall);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(placer.fitsToContent());
    delete outside;

    QMdiSubWindow* frame = area.addSubWindow(new QWidget);
    frame->setGeometry(600, 10, 250, 200);
    placer.fitToContent(frame, shortfall);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(placer.fitsToContent());
    EXPECT_EQ(frame->width(), 400);
    EXPECT_LE(frame->geometry().right(), area.viewport()->rect().right());
    placer.fitToContent(frame, shortfall);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(frame->width(), 400);
}

// ---------------------------------------------------------------- the layout script

TEST(LayoutScript, RunsTheWindowClassesLayoutFunction)
{
    const QString list = QStringLiteral("Public Function Browser_Layout() As Boolean\nWith DS\n"
                                        ".Alternate = True\nEnd With\nEnd Function\n");
    const QString multi = QStringLiteral("Public Function MultiDoc_Layout() As Boolean\nEnd Function\n");
    const QString oldList = QStringLiteral("Public Function MDI_Lst_Layout() As Boolean\nEnd Function\n");
    const QString failing = QStringLiteral("Public Function Browser_Layout() As Boolean\nWith DS\n"
                                           ".NoSuchMember = 1\nEnd With\nEnd Function\n");
    struct Row {
        const char* what;
        WindowClass kind;
        QString text;
        const char* layout;   // the object made: "DS", "MD" or "" for none
        bool fails;
    };
    const Row rows[] = {
        {"a list's DSInfo", WindowClass::List, list, "DS", false},
        {"a multi-sheet window's MDInfo", WindowClass::MultiSheet, multi, "MD", false},
        {"the other class's function is not run", WindowClass::MultiSheet, list, "", false},
        {"an old-style script fills the document object", WindowClass::List, oldList, "", false},
        {"no layout function", WindowClass::List, QStringLiteral("Sub X\nEnd Sub\n"), "", false},
        {"a failing script", WindowClass::List, failing, "", true},
    };
    const DocObjectPtr doc = QELDocObject::create();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LayoutScript script;
        script.load(r.text);
        EXPECT_FALSE(script.empty());
        std::shared_ptr<layout::LayoutObject> made;
        bool raised = false;
        try {
            made = script.run(windowKind(r.kind), doc, QStringLiteral("Test.RunLayoutScript"));
        } catch (const Error&) {
            raised = true;
        }
        EXPECT_EQ(raised, r.fails);
        EXPECT_EQ(script.error().isEmpty(), !r.fails) << script.error().toStdString();
        const QString kindMade = std::dynamic_pointer_cast<layout::DSInfo>(made)   ? QStringLiteral("DS")
                                 : std::dynamic_pointer_cast<layout::MDInfo>(made) ? QStringLiteral("MD")
                                                                                   : QString();
        EXPECT_EQ(kindMade, QLatin1String(r.layout));
        EXPECT_EQ(script.text(), r.text);
        // Reading the text again forgets the error; writing it back keeps it.
        script.setText(QStringLiteral("x"));
        EXPECT_EQ(script.error().isEmpty(), !r.fails);
        script.load(r.text);
        EXPECT_TRUE(script.error().isEmpty());
    }
}

// ---------------------------------------------------------------- the document steps

// A refresh runs with the unstable bit set and leaves it as it found it,
// also when the refresh fails.
TEST(WindowData, TheUnstableBitIsRestoredOnEveryWayOut)
{
    struct Row {
        const char* what;
        bool unstableBefore;
        bool throws;
    };
    const Row rows[] = {
        {"stable, returns", false, false},
        {"stable, throws", false, true},
        {"unstable, returns", true, false},
        {"unstable, throws", true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const DocObjectPtr doc = QELDocObject::create();
        doc->setLockState(doc::lock::Unstable, r.unstableBefore);
        bool unstableDuring = false;
        const auto refresh = [&]() -> bool {
            unstableDuring = doc->LockState(doc::lock::Unstable);
            if (r.throws)
                throw std::runtime_error("refresh failed");
            return true;
        };
        if (r.throws)
            EXPECT_THROW(refreshUnstable(doc, refresh), std::runtime_error);
        else
            EXPECT_TRUE(refreshUnstable(doc, refresh));
        EXPECT_TRUE(unstableDuring);
        EXPECT_EQ(doc->LockState(doc::lock::Unstable), r.unstableBefore);
    }
}

}  // namespace
