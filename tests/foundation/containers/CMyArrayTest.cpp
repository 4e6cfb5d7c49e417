/*
 * Checks a growable array that starts without storage and keeps its count apart from its capacity.
 * Pointer arrays are used to follow the empty slots that a write beyond the count opens, and int
 * arrays for growth, removal and sorting. Out-of-range calls are expected to return a default,
 * false or nothing, and not to throw.
 */
#include "foundation/containers/CMyArray.h"

#include <gtest/gtest.h>

#include <vector>

using horde::hud::CMyArray;

TEST(CMyArray, PushBackStartsAt16AndDoubles) {
    CMyArray<int> array;
    EXPECT_EQ(array.capacity(), 0);
    array.push_back(1);
    EXPECT_EQ(array.capacity(), 16);
    // Sixteen values fill the first allocation and the 17th doubles it to 32; push_front then
    // shifts everything up by one.
    for (int i = 2; i <= 17; ++i) array.push_back(i);
    EXPECT_EQ(array.capacity(), 32);
    array.push_front(0);
    EXPECT_EQ(array.size(), 18);
    EXPECT_EQ(array.front(), 0);
    EXPECT_EQ(array.back(), 17);
    EXPECT_EQ(array.Get(1), 1);
}

TEST(CMyArray, GrowSetOpensEmptySlotsThatFindNextNullFinds) {
    int x = 1, y = 2;
    CMyArray<int*> array;
    // Writing index 5 of an empty array makes the count 6 and leaves slots 0 to 4 null.
    EXPECT_TRUE(array.GrowSet(5, &x));
    EXPECT_EQ(array.size(), 6);
    EXPECT_EQ(array.FindNextNull(0), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(array.Get(i), nullptr);
    EXPECT_EQ(array.Get(5), &x);
    EXPECT_EQ(array.FindNextNull(5), 6);  // none at or after 5: the count
    EXPECT_EQ(array.FindNextNull(9), 6);
    EXPECT_EQ(array.FindNextNull(-4), 0);
    EXPECT_FALSE(array.GrowSet(-1, &y));

    // A fast clear leaves old pointers in the storage; growing again must not expose them.
    array.FastClear();
    // Slot 0 could still hold old contents, so GrowSet has to empty the slots it skips before they
    // count as elements again.
    EXPECT_TRUE(array.GrowSet(3, &y));
    EXPECT_EQ(array.Get(0), nullptr);
    EXPECT_EQ(array.FindNextNull(0), 0);
    EXPECT_EQ(array.Get(3), &y);
}

TEST(CMyArray, InvalidIndexesAreRefused) {
    CMyArray<int> array;
    EXPECT_EQ(array.Get(0), 0);
    EXPECT_EQ(array.back(), 0);
    EXPECT_FALSE(array.Set(0, 1));
    array.Remove(0);
    array.pop_back();
    array.push_back(4);
    EXPECT_FALSE(array.Set(-1, 1));
    EXPECT_FALSE(array.Set(16, 1));
    EXPECT_EQ(array.Get(-1), 0);
    // Slot 3 exists, since one push allocated 16, but it holds no element, so the count must stay
    // 1.
    array.Remove(3);  // inside the storage, beyond the count
    EXPECT_EQ(array.size(), 1);
    EXPECT_FALSE(array.IsValid(1));
    EXPECT_TRUE(array.IsValid(0));
}

TEST(CMyArray, RemoveShiftsDownAndClearKinds) {
    CMyArray<int> array;
    for (int i = 1; i <= 4; ++i) array.push_back(i);
    array.Remove(1);
    EXPECT_EQ(array.ToArray(), (std::vector<int>{1, 3, 4}));
    // Reads beyond the count of 3 but inside the 16 slots, so it sees the raw slot.
    EXPECT_EQ(array.Get(3), 0);  // the vacated last slot is emptied
    array.pop_front();
    EXPECT_EQ(array.ToArray(), (std::vector<int>{3, 4}));

    array.FastClear();
    EXPECT_EQ(array.size(), 0);
    // FastClear only resets the count and keeps the storage for reuse, while Clear below gives it
    // up.
    EXPECT_EQ(array.capacity(), 16);
    EXPECT_TRUE(array.ToArray().empty());
    array.Clear();
    EXPECT_EQ(array.capacity(), 0);
}

TEST(CMyArray, SortReportsWhetherAnythingMoved) {
    CMyArray<int> array;
    for (int v : {3, 1, 2}) array.push_back(v);
    auto ascending = [](int a, int b) { return a - b; };
    EXPECT_TRUE(array.Sort(ascending));
    EXPECT_EQ(array.ToArray(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(array.Sort(ascending));
    // The extra argument reaches the comparison as s: 1 keeps the ascending order, so nothing
    // moves, and -1 reverses it.
    EXPECT_FALSE(array.Sort([](int a, int b, const int& s) { return s * (a - b); }, 1));
    EXPECT_TRUE(array.Sort([](int a, int b, const int& s) { return s * (a - b); }, -1));
    EXPECT_EQ(array.ToArray(), (std::vector<int>{3, 2, 1}));
}
