// The linked list, its locked wrapper, the two-key map and the list and array helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/CFastList.h"
#include "foundation/containers/CThreadFastList.h"
#include "foundation/containers/ListHelper.h"
#include "foundation/containers/MultiKeyDictionary.h"

namespace horde {
namespace {

// Walks forwards from begin to end, so a broken forward link shows up as missing values.
std::vector<int> Values(const CFastList<int>& l) {
    std::vector<int> out;
    for (auto it = l.begin(); !(it == l.end()); ++it) out.push_back(it.value());
    return out;
}

TEST(CFastList, PushPopEraseKeepTheEndNodeConsistent) {
    CFastList<int> l;
    l.push_back(1);
    l.pop_back();
    EXPECT_EQ(l.size(), 0);
    // An empty list still has its end node, and pop_back must restore this self-link or the next
    // push_back would attach to a removed node.
    EXPECT_EQ(l.back_ptr()->m_pLast, l.back_ptr());  // the end points to itself when empty
    l.push_back(7);
    EXPECT_EQ(Values(l), std::vector<int>{7});
    EXPECT_EQ(l.front(), 7);
    EXPECT_EQ(l.back(), 7);
    for (int v : {8, 9, 10}) l.push_back(v);
    l.erase(l.begin());  // first: its successor becomes first
    EXPECT_EQ(l.front(), 8);
    // The list is 8, 9, 10 here, so one step reaches 9; erasing it has to join the neighbours on
    // both sides.
    auto mid = l.begin();
    ++mid;
    l.erase(mid);
    l.erase(l.end());  // the end iterator: nothing
    EXPECT_EQ(Values(l), (std::vector<int>{8, 10}));
    l.pop_front();
    l.pop_back();
    // One value was left after the first two removals of 8 and 10 took both ends, so this extra
    // pop meets an empty list and must not disturb the end node.
    l.pop_back();  // empty: nothing
    EXPECT_EQ(l.size(), 0);
    EXPECT_TRUE(l.begin() == l.end());
}

TEST(CFastList, SwapAndClear) {
    CFastList<int> a, b;
    a.push_back(1);
    a.push_back(2);
    b.push_back(3);
    // The lists have different lengths, so the counts must change hands along with the nodes.
    a.swap(b);
    EXPECT_EQ(Values(a), std::vector<int>{3});
    EXPECT_EQ(Values(b), (std::vector<int>{1, 2}));
    b.clear();
    EXPECT_EQ(b.size(), 0);
    // Pushing after clear proves that the end node was reset and the list is usable again.
    b.push_back(4);
    EXPECT_EQ(Values(b), std::vector<int>{4});
}

TEST(CThreadFastList, BoundedPushReportsTheDropAndPopTakesAll) {
    CThreadFastList<int> q;
    EXPECT_TRUE(q.push_back(1, 2));
    EXPECT_TRUE(q.push_back(2, 2));
    // The second argument is the largest size allowed: two elements are already queued, so the 3
    // is dropped and the caller is told.
    EXPECT_FALSE(q.push_back(3, 2));
    EXPECT_TRUE(q.push_back(3));  // no bound
    CFastList<int> out;
    // The 99 must be gone afterwards: pop_list replaces the contents of the target, and the queue
    // ends up empty instead of receiving the old value in exchange.
    out.push_back(99);
    q.pop_list(out);
    EXPECT_EQ(Values(out), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.size(), 0);
}

TEST(MultiKeyDictionary, InnerMapsAndContains) {
    MultiKeyDictionary<int, std::string, int> d;
    EXPECT_FALSE(d.ContainsKey(1, "a"));
    // Indexing by the first key creates its inner map, as the map was empty until now.
    d[1]["a"] = 5;
    EXPECT_TRUE(d.ContainsKey(1, "a"));
    // Here the first key exists and the second does not; the next line misses on the first key
    // already. Both must simply answer false.
    EXPECT_FALSE(d.ContainsKey(1, "b"));
    EXPECT_FALSE(d.ContainsKey(2, "a"));
    EXPECT_EQ(*d.TryGetValue(1, "a"), 5);
}

struct Item {
    int id;
    int Weight;
};

// The list holds a null between a and b, and the lambdas dereference without a check, so each
// helper must skip nulls before calling them. b and c tie at 9, and Max must return b, the earlier
// one.
TEST(ListHelper, FindsSkipNullsAndExtremesKeepTheEarlierTie) {
    auto a = std::make_shared<Item>(Item{1, 5});
    auto b = std::make_shared<Item>(Item{2, 9});
    auto c = std::make_shared<Item>(Item{3, 9});
    std::vector<std::shared_ptr<Item>> list{a, nullptr, b, c};
    auto w = [](const std::shared_ptr<Item>& i) { return i->Weight; };
    EXPECT_EQ(*ListHelper::Find(list, [](auto& i) { return i->Weight == 9; }), b);
    EXPECT_EQ(ListHelper::FindAll(list, [](auto& i) { return i->Weight == 9; }).size(), 2u);
    EXPECT_EQ(*ListHelper::Max(list, w), b);
    EXPECT_EQ(*ListHelper::Min(list, w), a);
    std::vector<std::shared_ptr<Item>> empty;
    // With nothing to choose from the result is empty, so callers have to test it before
    // dereferencing.
    EXPECT_FALSE(ListHelper::Max(empty, w));
    EXPECT_FALSE(ListHelper::Min(empty, w));
    EXPECT_FALSE(ArrayHelper::Max(empty, w));
}

TEST(ListHelper, OrderBySortsInPlace) {
    std::vector<int> v{5, 1, 4, 2, 3};
    ListHelper::OrderBy(v, [](int x) { return x; });
    EXPECT_EQ(v, (std::vector<int>{1, 2, 3, 4, 5}));
    // Starts from the ascending result above, so the call must really reverse the order in the
    // same vector.
    ListHelper::OrderByDescending(v, [](int x) { return x; });
    EXPECT_EQ(v, (std::vector<int>{5, 4, 3, 2, 1}));
    auto keys = ArrayHelper::Select(v, [](int x) { return x * 10; });
    EXPECT_EQ(keys, (std::vector<int>{50, 40, 30, 20, 10}));
    // Groups by key and keeps the list order inside a group: v is 5, 4, 3, 2, 1 by now, so the odd
    // group is 5, 3, 1.
    auto byParity = ListHelper::ToDictionary(v, [](int x) { return x % 2; });
    EXPECT_EQ(byParity[1], (std::vector<int>{5, 3, 1}));
}

TEST(ListHelper, WeightedPick) {
    // The two large weights alone add up to 4000000000, beyond the 32-bit signed limit of
    // 2147483647.
    std::vector<Item> list{{1, 0}, {2, 1000000}, {3, 0}, {4, 2000000000}, {5, 2000000000}};
    auto w = [](const Item& i) { return i.Weight; };
    std::vector<Item> out;
    // Count at or beyond the size, or non-positive: the list itself.
    EXPECT_EQ(&ListHelper::GetRandomList(list, 5, w, out, 1u), &list);
    // The addresses are compared: in these cases the function returns the input by reference, not
    // a filled out.
    EXPECT_EQ(&ListHelper::GetRandomList(list, 0, w, out, 1u), &list);
    // Weights near the int limit: the sum no longer fits 32 bits (UBSan guards the arithmetic).
    const auto& picked = ListHelper::GetRandomList(list, 2, w, out, 7u);
    // For a real pick the returned reference is the caller's out vector, so it lives only as long
    // as that vector does.
    ASSERT_EQ(&picked, &out);
    ASSERT_EQ(out.size(), 2u);
    // The pick is without repetition: one item must not fill both places.
    EXPECT_NE(out[0].id, out[1].id);
    // All weights -1: a zero sum adds no random term, the order is the list's.
    std::vector<Item> neg{{1, -1}, {2, -1}, {3, -1}};
    // out still holds the previous pick, so finding 1 and 2 at the front also shows that old
    // results are discarded.
    ListHelper::GetRandomList(neg, 2, w, out, 3u);
    EXPECT_EQ(out[0].id, 1);
    EXPECT_EQ(out[1].id, 2);
}

TEST(ListHelper, RandomOrdersKeepEveryItem) {
    engine::Random rng(5);
    std::vector<int> v{1, 2, 3, 4, 5, 6};
    auto shuffled = ListHelper::RandomSortList(v, rng);
    std::sort(shuffled.begin(), shuffled.end());
    // v is in ascending order, so the sorted shuffle equals it only if no item was lost or doubled
    // and v itself was left alone.
    EXPECT_EQ(shuffled, v);
    auto copy = v;
    // Shuffles its argument in place, hence the copy: v has to stay intact for the comparison.
    ArrayHelper::Disrupted(copy, 11u);
    std::sort(copy.begin(), copy.end());
    EXPECT_EQ(copy, v);
    EXPECT_TRUE(ListHelper::GetRandomItem(v, rng).has_value());
    EXPECT_FALSE(ListHelper::GetRandomItem(std::vector<int>{}, rng).has_value());
}

}  // namespace
}  // namespace horde
