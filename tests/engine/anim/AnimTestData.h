#pragma once
// A two-bone skeleton with a slot on the arm and three animations, small enough to work out poses
// by hand.
#include <memory>

#include <gtest/gtest.h>

#include "engine/anim/SkeletonData.h"

namespace horde::engine::test {

inline constexpr const char* kArmSkeleton = R"({
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 1, "y": 0 } ],
  "slots": [ { "name": "hand", "bone": "arm", "attachment": "fist" } ],
  "skins": [ { "name": "default", "attachments": { "hand": {
      "fist": { "width": 2, "height": 1 },
      "open": { "type": "mesh", "vertices": [0, 0, 1, 0, 1, 1] } } } } ],
  "events": { "step": { "int": 3 } },
  "animations": {
    "wave": { "bones": { "arm": { "rotate": [ { "time": 0, "value": 0 }, { "time": 1, "value": 90 } ] } },
              "slots": { "hand": { "attachment": [ { "time": 0.5, "name": "open" } ] } } },
    "walk": { "bones": { "root": { "translate": [ { "time": 0, "x": 0, "y": 0 }, { "time": 0.5, "x": 2, "y": 0 } ] } },
              "events": [ { "time": 0, "name": "step" }, { "time": 0.25, "name": "step" } ] },
    "blink": { "slots": { "hand": { "attachment": [ { "time": 0, "name": "" }, { "time": 0.2, "name": "fist" } ] } } }
  }
})";

inline std::shared_ptr<const SkeletonData> ArmData() {
    auto d = SkeletonData::Parse(kArmSkeleton);
    EXPECT_TRUE(d.ok()) << d.error();
    return d.ok() ? d.value() : nullptr;
}

}  // namespace horde::engine::test
