#pragma once
// Where monsters enter the battle and where far ones are brought back: segment intersection, the
// random band around the view, the appear rules of the unit table and the repositioning of
// monsters left far behind the hero. Pure functions over a view description and a random source,
// so every rule is tested with worked values and no battle.
//
//   SpawnView v{.center = camera, .halfWidth = 8, .halfHeight = 4.5f, .band = 2, .levelType = 1};
//   Vector2 p = BattleUtils::GetEnemyAppearPosition(row, v, rng, std::nullopt);
//
// Bad geometry never leaks into a position: a zero or non-finite view, band or parameter gives
// the view centre (or the unmoved monster) rather than a NaN.
#include <cstdint>
#include <optional>

#include "battle/ConfigRecords.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace horde::battle::BattleUtils {

// The visible world as the spawn rules see it. halfWidth/halfHeight already carry the screen rate.
struct SpawnView {
    engine::Vector2 center{};  // the camera root's position
    float halfWidth = 0;
    float halfHeight = 0;
    float band = 0;            // monsterRefreshDistancePt: depth of the spawn band outside the view
    int32_t levelType = 0;
};

// Segment AB against segment CD in 3-D: coplanar (|mixed product| <= 1e-6), not parallel (squared
// cross > 1e-6), overlapping boxes, and each segment's ends strictly on opposite sides of the
// other. The point on success.
bool TryGetIntersectPoint(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c, engine::Vector3 d,
                          engine::Vector3& out);

// A point in the band around the view, relative to its centre: above, below, left, or (twice as
// likely) right.
engine::Vector2 RandomAppearPos(const SpawnView& view, engine::Random& rng);

// The appear rule of a non-boss unit row (appearType, appearParam1/2), in world coordinates.
// `casterPos` is the caster of the parent skill for appear type 4 (nullopt: none).
engine::Vector2 GetEnemyAppearPosition(const UnitConfigInfo& row, const SpawnView& view, engine::Random& rng,
                                       std::optional<engine::Vector2> casterPos);

// Level type 1: a monster farther than halfHeight + refreshDistance from the hero and behind its
// facing is moved into the band ahead. `monsterDir` is the monster's own heading. False (and
// `pos` untouched) when it stays.
bool RepositionFarType1(engine::Vector2& pos, engine::Vector2 hero, engine::Vector2 heroForward,
                        engine::Vector2 monsterDir, const SpawnView& view, float refreshDistance,
                        engine::Random& rng);
// Level type 2 (vertical scrolling): a monster beyond the view's height + refreshDistance above or
// below the camera y wraps to the other side. False when it stays.
bool RepositionFarType2(engine::Vector2& pos, float cameraY, float halfHeight, float refreshDistance);

}  // namespace horde::battle::BattleUtils
