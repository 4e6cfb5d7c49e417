#pragma once
// A title: the quads that belong to one battle object, drawn in list order and anchored where the
// object is. The quads are owned by the context that made the title; the title lists them.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "foundation/containers/BetterList.h"
#include "hud/HUDVertexInfo.h"
#include "hud/HudTypes.h"
#include "hud/JumpWorldType.h"

namespace horde::hud {

struct HUDTitle {
    Vector3 WorldPos;   // anchor in the UI camera's space, after the last update
    Vector3 ScreenPos;  // anchor on the screen
    float OffsetY = 0;  // world units, added to the followed position
    float OffsetX = 0;
    engine::Handle<engine::Transform> FollowTarget;  // reads as null once the object is destroyed
    // The followed position at the last update. A title whose target is gone (or that never had
    // one) stays there instead of reprojecting its UI-space anchor through the battle camera.
    Vector3 FollowPos;
    BetterList<HUDVertexInfo*> VertexList;
    HUDVertexInfo* BloodVertex = nullptr;  // the fill quad of a hit-point bar
    bool Show = false;
    float HpRate = 0;
    int32_t TitleId = -1;
    int32_t Width = 0;  // full size of a bar's fill
    int32_t Height = 0;
    float ShowTime = 0;  // remaining (bars) or total (floating words) display time, seconds

    void Reset() { VertexList.Clear(); }
};

struct HUDJumpWorldTitle : HUDTitle {
    float BeginTime = 0;  // game clock when shown
    int32_t JPType = 0;   // its JumpWorldType
};

}  // namespace horde::hud
