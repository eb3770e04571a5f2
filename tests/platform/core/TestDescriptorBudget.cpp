#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/core/DescriptorBudget.h"

using platform::DescriptorBudget;

// What is left to the rest of the process, and the room of a batch begun at the start: at the
// lowest limits still one file, never none; else the room taken leaves what is left free.
TEST(DescriptorBudget, LeavesItsPartAndRoomForOneFileAtLeast) {
    struct BudgetCase {
        size_t freeAtStart;
        size_t left;
        size_t room;
    };
    const std::vector<BudgetCase> cases = {
        {0, 0, 1}, {2, 1, 1}, {5, 2, 1}, {64, 32, 16}, {1000, 500, 250}, {100000, 768, 49232},
    };
    for (const BudgetCase& c : cases) {
        DescriptorBudget budget(c.freeAtStart);
        EXPECT_EQ(budget.Left(), c.left) << c.freeAtStart;
        EXPECT_EQ(budget.RoomForBatch(), c.room) << c.freeAtStart;
        budget.Take(c.room);
        if (c.room > 1) {
            EXPECT_GE(budget.Free(), budget.Left()) << c.freeAtStart;
        }
    }
}

// A file more is taken only beside what is left; the files named give their room back.
TEST(DescriptorBudget, TakesOneMoreOnlyWhereItLeavesItsPart) {
    DescriptorBudget budget(8);  // four left
    EXPECT_TRUE(budget.NoneHeld());
    EXPECT_TRUE(budget.RoomForAnother());
    budget.Take(1);
    EXPECT_EQ(budget.Free(), 6U);
    EXPECT_TRUE(budget.RoomForAnother());
    budget.Take(1);
    EXPECT_FALSE(budget.RoomForAnother());
    EXPECT_FALSE(budget.NoneHeld());
    EXPECT_EQ(budget.RoomForBatch(), 1U) << "down to one file at a time";
    budget.GiveBack(2);
    EXPECT_TRUE(budget.NoneHeld());
    EXPECT_EQ(budget.Free(), 8U);
}
