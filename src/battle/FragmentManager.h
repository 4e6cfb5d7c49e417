#pragma once
// The death fragments that burst from dying monsters: a pool of frame animations made from one
// template, handed out last recycled first. Created at battle start and dropped at its end.
//
//   FramesAnimation* burst = battle->FragmentMgr()->GetFragmentFromPool();  // null without the asset
//   if (burst) { burst->transform()->SetPosition(where); burst->AnimPlay(false, 0, 0); }
//   // the animation's one-shot completion recycles it
//
// Idle animations wait parked at kParkPosition. The animations are scene objects under the
// battle's MainRoot and are destroyed with the battle scene; one destroyed meanwhile is skipped.
// At UnInit the animations still playing lose their completion callback, so none reaches a
// manager that is gone. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace horde::battle {

class BattleManager;
class FramesAnimation;

class FragmentManager {
public:
    static constexpr const char* kFragmentAddress = "Assets/GameAsset/Prefabs/Scene/Bullet/Monster_deathfragments.prefab";
    static constexpr engine::Vector3 kParkPosition{99999.0f, 99999.0f, 0.0f};
    static constexpr size_t kInitialRoom = 10;
    // Makes a new animation (null when it cannot).
    using Factory = std::function<FramesAnimation*()>;

    // New animations from the battle's cached asset, under its MainRoot.
    explicit FragmentManager(BattleManager& battle);
    // New animations from `factory` (tools and tests).
    explicit FragmentManager(Factory factory);
    ~FragmentManager();
    FragmentManager(const FragmentManager&) = delete;
    FragmentManager& operator=(const FragmentManager&) = delete;

    void Init();
    // Empties both lists.
    void UnInit();
    void Tick(float deltaTime) { (void)deltaTime; }

    // An idle animation (the last recycled) or a new one, parked, set to recycle itself when it
    // completes and counted as in use. Null (logged) when no animation can be made.
    FramesAnimation* GetFragmentFromPool();
    // Parks `framesAnim` and makes it idle. One that is not in use here is left alone.
    void RecycleFragmentPool(FramesAnimation* framesAnim);

    std::vector<engine::Handle<FramesAnimation>> fragmentList;      // in use
    std::vector<engine::Handle<FramesAnimation>> fragmentPoolList;  // idle

private:
    FramesAnimation* Make();
    static void Park(FramesAnimation& anim);

    BattleManager* battle_ = nullptr;
    Factory factory_;
};

}  // namespace horde::battle
