/*
 * Lends out frame animations and takes them back when they finish playing. A request searches the
 * idle list from its back and, when nothing live is left there, makes a new animation through the
 * factory or from the battle's asset. The completion callback set at hand-out moves the animation
 * from the in-use list to the idle list. Both lists hold handles, so an animation destroyed with
 * the scene reads as null instead of dangling.
 */
#include "battle/FragmentManager.h"

#include <algorithm>

#include "battle/BattleManager.h"
#include "battle/units/FramesAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::battle {

using GameFramework::Log;

FragmentManager::FragmentManager(BattleManager& battle) : battle_(&battle) {}
FragmentManager::FragmentManager(Factory factory) : factory_(std::move(factory)) {}
FragmentManager::~FragmentManager() { UnInit(); }

void FragmentManager::Init() {
    fragmentList.reserve(kInitialRoom);
    fragmentPoolList.reserve(kInitialRoom);
}

void FragmentManager::UnInit() {
    // The callbacks capture this manager, and the in-use list is the way to reach them, so they
    // are cut before the lists are cleared.
    for (const auto& h : fragmentList)
        if (FramesAnimation* a = h.Get()) a->onComplete = nullptr;
    fragmentList.clear();
    fragmentPoolList.clear();
}

void FragmentManager::Park(FramesAnimation& anim) {
    if (engine::Transform* t = anim.transform()) t->SetPosition(kParkPosition);
}

FramesAnimation* FragmentManager::Make() {
    if (factory_) return factory_();
    if (!battle_) return nullptr;
    auto asset = battle_->GetAsset(kFragmentAddress);
    if (!asset) return nullptr;
    engine::GameObject* object = asset->Instantiate(battle_->MainRoot());
    if (!object) return nullptr;
    FramesAnimation* anim = object->GetComponent<FramesAnimation>();
    if (!anim) {
        Log::Error("FragmentManager: the fragment template has no FramesAnimation");
        // Instantiate has already put the object under MainRoot; returning null alone would leave
        // it in the scene.
        if (engine::World* world = object->world()) world->Destroy(object);
        return nullptr;
    }
    return anim;
}

FramesAnimation* FragmentManager::GetFragmentFromPool() {
    FramesAnimation* anim = nullptr;
    while (!anim && !fragmentPoolList.empty()) {
        anim = fragmentPoolList.back().Get();  // null when destroyed meanwhile
        fragmentPoolList.pop_back();
    }
    if (!anim) {
        anim = Make();
        if (!anim) {
            Log::Error("FragmentManager: no fragment animation from {0}", kFragmentAddress);
            return nullptr;
        }
        Park(*anim);
    }
    // The callback keeps a handle, not the raw pointer: if the animation is gone by then,
    // RecycleFragmentPool gets null and returns at once.
    anim->OnComplete([this, handle = engine::Handle<FramesAnimation>(anim)] { RecycleFragmentPool(handle.Get()); });
    fragmentList.push_back(anim);
    return anim;
}

void FragmentManager::RecycleFragmentPool(FramesAnimation* framesAnim) {
    if (!framesAnim) return;
    auto it = std::find(fragmentList.begin(), fragmentList.end(), engine::Handle<FramesAnimation>(framesAnim));
    // Recycling twice would put one animation in the idle list twice and hand it out twice.
    if (it == fragmentList.end()) return;
    Park(*framesAnim);
    fragmentList.erase(it);
    fragmentPoolList.push_back(framesAnim);
}

}  // namespace horde::battle
