// Removing listed titles by one walk over the ids, against the general removal by predicate.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hud/TitleMap.h"

using horde::hud::TitleMap;

namespace {

struct MapTitle {
    int32_t id = 0;
    bool drop = false;
};

std::vector<int32_t> IdsInOrder(const TitleMap<MapTitle>& map) {
    std::vector<int32_t> ids;
    for (const auto& [id, t] : map) ids.push_back(id);
    return ids;
}

}  // namespace

TEST(TitleMapRemoval, ListedIdsLeaveWhatThePredicateLeavesInOrderOrNot) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<MapTitle> titles(static_cast<size_t>(rng() % 60));
        TitleMap<MapTitle> listed, byPredicate;
        for (size_t i = 0; i < titles.size(); ++i) {
            // Mostly upward ids, as handed out, with some out of order.
            titles[i].id = rng() % 8 == 0 ? static_cast<int32_t>(rng() % 1000) : static_cast<int32_t>(1000 + 3 * i);
            listed.Add(titles[i].id, &titles[i]);
            byPredicate.Add(titles[i].id, &titles[i]);
        }
        std::vector<int32_t> ids;
        for (const auto& [id, t] : listed) {
            t->drop = rng() % 3 == 0;
            if (t->drop) ids.push_back(id);
        }
        if (round % 4 == 0 && ids.size() > 2) std::swap(ids.front(), ids.back());  // out of map order
        if (round % 5 == 0) ids.push_back(-7);                                      // not in the map
        const size_t removed = listed.RemoveListed(ids);
        EXPECT_EQ(removed, byPredicate.RemoveIf([](const MapTitle* t) { return t->drop; })) << round;
        ASSERT_EQ(IdsInOrder(listed), IdsInOrder(byPredicate)) << round;
        for (const MapTitle& t : titles) EXPECT_EQ(listed.Find(t.id) != nullptr, byPredicate.Find(t.id) != nullptr) << round;
    }
}
