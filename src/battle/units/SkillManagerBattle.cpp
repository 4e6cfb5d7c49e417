// The skill manager inside a live battle: its services answer from the battle manager.
#include <algorithm>

#include "battle/BattleManager.h"
#include "battle/TableManager.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/World.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

namespace {

// Answers the skills' questions by asking the battle at the moment of each call, so a table
// manager or world that is absent yields null, empty, zero or fallback answers. Rows come from the
// table manager, rolls from the world and sounds from the Lua scripts, while experience, chest
// rewards and damage statistics go back to the battle. The manager constructor below creates and
// owns one of these; the units arrive in Init, which has to run before skills that need them.
class BattleSkillServices final : public SkillServices {
public:
    explicit BattleSkillServices(BattleManager& battle) : battle_(battle) {}

    ConfigRef<SkillConfigInfo> GetSkill(int32_t id) const override {
        const TableManager* t = battle_.TableMgr();
        return t ? t->GetSkillConfigInfo(id) : nullptr;
    }
    ConfigRef<SkillConfigInfo> GetSkillByGroupLevel(int32_t groupId, int32_t level) const override {
        const TableManager* t = battle_.TableMgr();
        return t ? t->GetSkillConfigInfoByGroupIdAndLevel(groupId, level) : nullptr;
    }
    ConfigRef<DropSkillConfigInfo> LastSuperWeaponRow(int32_t groupId) const override {
        const TableManager* t = battle_.TableMgr();
        if (!t) return nullptr;
        // Every match overwrites the one before it, so with matches in second and fifth place the
        // fifth is returned.
        ConfigRef<DropSkillConfigInfo> last;
        for (const auto& [id, row] : t->GetAllDropTable())
            if (row && row->groupId == groupId && row->isSuperWeapon) last = row;
        return last;
    }
    ConfigRef<DropSkillConfigInfo> GetDropByGroup(int32_t groupId) const override {
        const TableManager* t = battle_.TableMgr();
        if (!t) return nullptr;
        for (const auto& [id, row] : t->GetAllDropTable())
            if (row && row->groupId == groupId) return row;
        return nullptr;
    }
    const IntList& SoundSkillIds() const override {
        const TableManager* t = battle_.TableMgr();
        // The list is returned by reference, so the fallback has to be a member; a local list
        // would dangle.
        return t ? t->soundSkillIdList : empty_;
    }
    float SoundSkillInterval() const override {
        const TableManager* t = battle_.TableMgr();
        return t ? t->soundSkillInterval : 0.0f;
    }
    float Random100() override {
        engine::World* world = battle_.world();
        return world ? world->random().Range(0.0f, 100.0f) : fallback_.Range(0.0f, 100.0f);
    }
    bool IsGameOver() const override { return battle_.IsGameOver(); }
    void PlaySound(int32_t soundId) override {
        // A failing script call is logged and dropped here, so a missing sound does not interrupt
        // the skill that asked for it.
        try {
            script::LuaManager::CallLuaFunc(script::GameLevelUtils::Table, script::GameLevelUtils::playSound, soundId);
        } catch (const std::exception& e) {
            GameFramework::Log::Exception("GameLevelUtils.playSound failed: {0}", e.what());
        }
    }
    void AddExp(int32_t amount) override { battle_.AddExp(amount); }
    void BoxDropSkill(int32_t type, float value) override { battle_.BoxDropSkill(type, value); }
    void SetDamageDic(int32_t groupId, int32_t damage) override { battle_.SetDamageDic(groupId, damage); }

private:
    BattleManager& battle_;
    IntList empty_;
    engine::Random fallback_{1};
};

}  // namespace

SkillManager::SkillManager(BattleManager& battle)
    : battle_(&battle), ownedServices_(std::make_unique<BattleSkillServices>(battle)), services_(ownedServices_.get()) {}

void SkillManager::Init() {
    // Without a battle, units_ keeps the value it already had.
    if (battle_) units_ = battle_->UnitMgr();
    logCasts = true;
}

}  // namespace horde::battle
