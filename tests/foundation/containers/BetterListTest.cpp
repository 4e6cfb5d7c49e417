/*
 * Checks a growable array that keeps its element count apart from its storage. Many expectations
 * look past the count into the raw buffer, because reads and writes by index are bounded by the
 * capacity, while iteration and removal go by the count. Two helpers turn a list into a vector and
 * literal values into a list, so most tests read as before and after. The sort tests compare
 * against the standard stable sort on generated data.
 */
#include "foundation/containers/BetterList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using horde::hud::BetterList;

namespace {

// Collects by range-for, so it sees the elements up to the count and no leftovers in the storage
// behind it.
std::vector<int> Contents(const BetterList<int>& list) {
    std::vector<int> out;
    for (int v : list) out.push_back(v);
    return out;
}

BetterList<int> ListOf(std::initializer_list<int> values) {
    BetterList<int> list;
    for (int v : values) list.Add(v);
    return list;
}

}  // namespace

// The first add allocates 32 slots at once; the 32nd element still fits and the 33rd doubles the
// storage to 64, keeping the old values.
TEST(BetterList, GrowsTo32ThenDoubles) {
    BetterList<int> list;
    EXPECT_FALSE(list.HasStorage());
    list.Add(1);
    EXPECT_EQ(list.capacity(), 32);
    for (int i = 2; i <= 32; ++i) list.Add(i);
    EXPECT_EQ(list.capacity(), 32);
    list.Add(33);
    EXPECT_EQ(list.capacity(), 64);
    EXPECT_EQ(list.size(), 33);
    EXPECT_EQ(list.Get(32), 33);
    EXPECT_EQ(list.Get(0), 1);
}

TEST(BetterList, PreAllocatedStorageIsReused) {
    BetterList<int> list;
    list.PreAllocate(10);
    // Keeps the raw address to prove that no reallocation happens: ten adds fit the ten reserved
    // slots exactly, so the pointer stays valid.
    const int* storage = list.buffer().data();
    for (int i = 0; i < 10; ++i) list.Add(i);
    EXPECT_EQ(list.buffer().data(), storage);
    EXPECT_EQ(list.capacity(), 10);

    list.CleanPreWrite(4);  // already room: the old values stay behind the new count
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.buffer().data(), storage);
    // The count is 0 here, so this reads a slot beyond it; CleanPreWrite resets the count without
    // wiping the values.
    EXPECT_EQ(list.buffer()[9], 9);

    list.PreAllocate(-3);  // a negative request is a request for nothing
    EXPECT_EQ(list.capacity(), 10);
}

TEST(BetterList, ToArrayTrimsToTheElementsAndBecomesTheStorage) {
    BetterList<int> list = ListOf({1, 2, 3});
    EXPECT_EQ(list.capacity(), 32);
    auto array = list.ToArray();
    EXPECT_EQ(array.size(), 3u);
    // Equal addresses show that the array is the list's own storage after trimming from 32 to 3,
    // not a separate copy.
    EXPECT_EQ(array.data(), list.buffer().data());
    EXPECT_EQ(list.capacity(), 3);

    BetterList<int> empty;
    empty.Add(1);
    empty.Clear();
    EXPECT_TRUE(empty.ToArray().empty());
    // Trimming to no elements drops the storage altogether, although the add had allocated 32
    // slots.
    EXPECT_FALSE(empty.HasStorage());
}

TEST(BetterList, IndexesOutsideTheStorageAreRefused) {
    BetterList<int> list = ListOf({5});
    EXPECT_EQ(list.Get(-1), 0);
    // The storage has 32 slots, so 32 is the first index outside it; a refused read gives the
    // default value, 0 for int.
    EXPECT_EQ(list.Get(32), 0);
    EXPECT_EQ(list.At(-1), nullptr);
    EXPECT_FALSE(list.Set(32, 7));
    EXPECT_FALSE(list.Set(-1, 7));
    EXPECT_TRUE(list.Set(31, 7));  // inside the storage, beyond the count: allowed
    EXPECT_EQ(list.Get(31), 7);
    EXPECT_FALSE(list.Insert(-1, 9));
    list.RemoveAt(-1);
    list.RemoveAt(0, -2);
    // The 7 written to slot 31 does not appear, because Set does not move the count.
    EXPECT_EQ(Contents(list), (std::vector<int>{5}));

    BetterList<int> none;
    EXPECT_EQ(none.Get(0), 0);
    EXPECT_EQ(none.Pop(), 0);
}

// Each case runs on a fresh 1 to 5. Its operation must leave the given contents and a zero in
// every slot from the count to the capacity, so no removed value lingers in the storage.
TEST(BetterList, RemovalShiftsDownAndEmptiesTheVacatedSlots) {
    struct Case {
        const char* name;
        void (*op)(BetterList<int>&);
        std::vector<int> contents;
    };
    const std::vector<Case> cases = {
        {"Remove", [](BetterList<int>& l) { EXPECT_TRUE(l.Remove(3)); }, {1, 2, 4, 5}},
        {"Remove missing", [](BetterList<int>& l) { EXPECT_FALSE(l.Remove(9)); }, {1, 2, 3, 4, 5}},
        {"RemoveAt", [](BetterList<int>& l) { l.RemoveAt(0); }, {2, 3, 4, 5}},
        {"RemoveAt past end", [](BetterList<int>& l) { l.RemoveAt(5); }, {1, 2, 3, 4, 5}},
        {"RemoveAt range", [](BetterList<int>& l) { l.RemoveAt(1, 2); }, {1, 4, 5}},
        {"RemoveAt range clipped", [](BetterList<int>& l) { l.RemoveAt(3, 100); }, {1, 2, 3}},
        {"Insert", [](BetterList<int>& l) { l.Insert(1, 9); }, {1, 9, 2, 3, 4, 5}},
        {"Insert past end", [](BetterList<int>& l) { l.Insert(40, 9); }, {1, 2, 3, 4, 5, 9}},
        {"Pop", [](BetterList<int>& l) { EXPECT_EQ(l.Pop(), 5); }, {1, 2, 3, 4}},
        {"Reverse", [](BetterList<int>& l) { l.Reverse(); }, {5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        BetterList<int> list = ListOf({1, 2, 3, 4, 5});
        c.op(list);
        EXPECT_EQ(Contents(list), c.contents) << c.name;
        for (int i = list.size(); i < list.capacity(); ++i) {
            ASSERT_EQ(list.buffer()[i], 0) << c.name << " slot " << i;
        }
    }
}

TEST(BetterList, NullEntriesOfAReferenceListAreCompacted) {
    int a = 1, b = 2, c = 3;
    BetterList<int*> list;
    for (int* p : {&a, static_cast<int*>(nullptr), &b, static_cast<int*>(nullptr), &c}) list.Add(p);
    // Replaces the entry with null in place: the count stays 5 until the compaction, which then
    // drops three nulls and keeps a before c.
    EXPECT_TRUE(list.SetItemNull(&b));
    EXPECT_EQ(list.size(), 5);
    list.ClearNullItem();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.Get(0), &a);
    EXPECT_EQ(list.Get(1), &c);
    EXPECT_EQ(list.Get(2), nullptr);

    list.ClearAnSetNull();
    EXPECT_EQ(list.size(), 0);
    // Get still reads slot 0 after the count drops to 0, so null here means that the slots
    // themselves were emptied.
    EXPECT_EQ(list.Get(0), nullptr);

    BetterList<int> values = ListOf({0, 1, 0});  // zeros in a value list are values, not holes
    values.ClearNullItem();
    EXPECT_EQ(Contents(values), (std::vector<int>{0, 1, 0}));
}

TEST(BetterList, EnumerationStopsAtTheCurrentCount) {
    BetterList<int> list = ListOf({1, 2, 3, 4});
    std::vector<int> seen;
    for (int v : list) {
        seen.push_back(v);
        // Runs while 2 is the current element and removes the 4, so the count falls to 3. The loop
        // must compare with the live count: it still visits 3 and then stops.
        if (v == 2) list.RemoveAt(list.size() - 1);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// The tag records the original position and takes part in equality but not in the ordering, so
// swapping two equal keys shows up as a difference.
struct Keyed {
    int key = 0;
    int tag = 0;
    bool operator==(const Keyed&) const = default;
};

TEST(BetterList, BothSortsAreStableAndReportMovement) {
    // A fixed seed makes every run use the same sequence, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<Keyed> values;
        const int n = static_cast<int>(rng() % 40);
        // Only five distinct keys for up to 39 elements, so ties are frequent and stability is
        // really put to the test.
        for (int i = 0; i < n; ++i) values.push_back({static_cast<int>(rng() % 5), i});
        std::vector<Keyed> expected = values;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        // A stable sort leaves ordered input untouched, so the lists differ exactly when the sort
        // had to move something.
        const bool shouldMove = expected != values;

        BetterList<Keyed> byComparison;
        BetterList<Keyed> byParam;
        for (const Keyed& k : values) {
            byComparison.Add(k);
            byParam.Add(k);
        }
        EXPECT_EQ(byComparison.Sort([](const Keyed& a, const Keyed& b) { return a.key - b.key; }), shouldMove);
        const int sign = 1;
        EXPECT_EQ(byParam.Sort([](const Keyed& a, const Keyed& b, const int& s) { return s * (a.key - b.key); },
                               sign),
                  shouldMove);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(byComparison.Get(i), expected[i]) << "round " << round;
            ASSERT_EQ(byParam.Get(i), expected[i]) << "round " << round;
        }
        // The list is sorted by now, so a second pass must report no movement, also for the rounds
        // with no elements.
        EXPECT_FALSE(byComparison.Sort([](const Keyed& a, const Keyed& b) { return a.key - b.key; }));
    }
}
