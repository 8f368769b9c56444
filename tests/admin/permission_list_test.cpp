// The permission rows: the bit arithmetic, the rows a mask gives, clicks on
// Grant and Deny, sets written by code, and the list's look.
#include "admin/rights/permission_bits.h"
#include "admin/rights/permission_list.h"
#include "admin/shell/admin_texts.h"
#include "look.h"
#include "qstring_print.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::admin;

TEST(PermissionBits, ValuesPositionsAndMerge)
{
    struct Value {
        int position;
        uint32_t value;
    } const values[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {31, 0x40000000u}, {32, 0x80000000u}, {40, 0x80000000u}};
    for (const Value& v : values)
        EXPECT_EQ(bits::bitValue(v.position), v.value) << v.position;
    struct Highest {
        uint32_t value;
        int position;
    } const highest[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {0x40000000u, 31}, {0x80000000u, 32}, {0xFFFFFFFFu, 31},
                         {0x80000001u, 1}};
    for (const Highest& h : highest)
        EXPECT_EQ(bits::highestBit(h.value), h.position) << h.value;
    EXPECT_EQ(bits::positionsOf(1822), (std::vector<int>{2, 3, 4, 5, 9, 10, 11}));
    EXPECT_EQ(bits::positionsOf(7), (std::vector<int>{1, 2, 3}));
    // Only the mask's bits come from the control.
    EXPECT_EQ(bits::merge(0b1010, 0b0101, 0b0011), 0b1001u);
    EXPECT_EQ(bits::merge(0xFFFFFFFFu, 0, 0x80000000u), 0x7FFFFFFFu);
}

class PermissionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AdminUIStrings::InitUIStrings();
        list.resize(400, 300);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    void click(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->width() / 2, box->height() / 2));
    }
    PermissionList list;
};

TEST_F(PermissionListTest, AMaskGivesARowPerBitInOrder)
{
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.row(0)->isVisible());   // the empty list's row
    list.setRightName(8, QStringLiteral("Add"));
    list.setAccessMask(1822);
    list.setRightName(2, QStringLiteral("Read"));
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_FALSE(list.row(0)->isVisible());
    EXPECT_TRUE(list.row(2)->isVisible());   // rows made while the list is shown
    EXPECT_EQ(list.row(2)->caption(), QStringLiteral("Read"));
    EXPECT_EQ(list.row(4)->caption(), QStringLiteral("Add"));
    EXPECT_EQ(list.row(3)->caption(), QString());
    EXPECT_EQ(list.row(1), nullptr);
    // Rows stand in bit order, without gaps.
    QCoreApplication::processEvents();
    EXPECT_LT(list.row(2)->y(), list.row(3)->y());
    EXPECT_LT(list.row(5)->y(), list.row(9)->y());
    // The same mask keeps the rows.
    PermissionRow* before = list.row(2);
    list.setAccessMask(1822);
    EXPECT_EQ(list.row(2), before);
}

TEST_F(PermissionListTest, ClicksClearTheTwinAndTellSetsFromCodeDoNot)
{
    list.setAccessMask(7);
    QSignalSpy changed(&list, &PermissionList::changed);
    list.setGranted(0x102);   // a bit outside the mask stays in the set
    list.setDenied(0x2 | 0x4);
    EXPECT_TRUE(list.row(2)->granted());
    EXPECT_TRUE(list.row(2)->denied());   // code may set both
    EXPECT_EQ(list.granted(), 0x102u);
    EXPECT_EQ(changed.count(), 0);

    click(list.row(3)->grantBox());   // Deny of the row goes
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(list.granted(), 0x106u);
    EXPECT_EQ(list.denied(), 0x2u);
    click(list.row(2)->denyBox());    // unticks Deny
    EXPECT_EQ(list.denied(), 0u);
    click(list.row(2)->denyBox());    // ticks it, and Grant goes
    EXPECT_EQ(list.granted(), 0x104u);
    EXPECT_EQ(list.denied(), 0x2u);
    EXPECT_EQ(changed.count(), 3);

    list.setActive(1);
    click(list.row(1)->activeBox());  // shows only
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(list.row(1)->active());
    EXPECT_EQ(list.active(), 1u);
}

class PermissionLook : public qeltest::look::LookTest {};

TEST_P(PermissionLook, TheList)
{
    PermissionList list;
    list.setColumnTitles(adminText(342), adminText(343), adminText(344));
    const int rights[] = {348, 349, 350, 351, 352, 353, 354, 355, 356};
    uint32_t mask = 0;
    for (int i = 0; i < 9; ++i) {
        list.setRightName(bits::bitValue(i + 1), adminText(rights[i]));
        mask |= bits::bitValue(i + 1);
    }
    list.setAccessMask(mask);
    list.resize(420, 220);
    look(&list, "admin-permission-list");
}

QEL_LOOK_TEST_SUITE(PermissionLook);
