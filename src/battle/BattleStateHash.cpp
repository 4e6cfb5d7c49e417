/*
 * Reduces a battle to five independent 64-bit sums and folds them into one, so a mismatch can be
 * narrowed to the battle fields, the level, the units, the skills or the random source.
 * HashBattleState supplies the world's random source and calls HashBattleStateParts, which gives
 * each part its own StateHasher and feeds it in a fixed sequence. That sequence is part of the
 * result: adding, dropping or swapping a field changes the hashes, so two builds compare only when
 * both feed the same fields in the same order.
 */
#include "battle/BattleStateHash.h"

#include <bit>
#include <cstdio>

#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "battle/units/SkillInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace horde::battle {

void StateHasher::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The XOR comes before the multiply, as FNV-1a requires, and the unsigned product wraps modulo
    // 2^64. A zero byte still multiplies, so the number of zero bytes matters too.
    for (size_t i = 0; i < size; ++i) {
        h_ ^= p[i];
        h_ *= 1099511628211ull;
    }
}

void StateHasher::U32(uint32_t v) {
    // Shifts fix the byte order regardless of the host: 0x01020304 is fed as 04, 03, 02, 01.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Bytes(b, sizeof b);
}

void StateHasher::U64(uint64_t v) {
    // Low word first, which keeps all eight bytes little-endian.
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

// Bits are stricter than ==: 0.0 and -0.0 compare equal but hash differently.
void StateHasher::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

uint64_t BattleStateHashParts::Combined() const {
    StateHasher h;
    // A part added to the struct has to be listed here as well, or the combined hash stays blind
    // to it.
    for (uint64_t part : {battle, level, units, skills, random}) h.U64(part);
    return h.Value();
}

namespace {

void HashVector(StateHasher& h, engine::Vector2 v) {
    h.F32(v.x);
    h.F32(v.y);
}

void HashBattle(StateHasher& h, const BattleManager& b) {
    h.I32(static_cast<int32_t>(b.CurrentState()));
    h.Bool(b.IsInitialised());
    h.Bool(b.IsPass);
    h.Bool(b.IsJoysticks);
    h.F32(b.H);
    h.F32(b.V);
    HashVector(h, b.heroForwardNormalized);
    h.I32(b.HeroId);
    h.I32(b.killMonsterCount);
    h.I32(b.curLevel);
    h.I32(b.curExp);
    h.I32(b.RebirthCount);
    h.I32(b.AdRebirthCount);
    h.F32(b.curArchivesTime);
    h.F32(b.curMonsterHitTime);
    h.F32(b.curAddCoinSoundTime);
    h.I32s(b.ChooseDropList);
}

void HashLevel(StateHasher& h, const LevelManager* level) {
    // The presence flag keeps a missing level distinct from one whose fields are all zero.
    h.Bool(level != nullptr);
    if (!level) return;
    h.F32(level->curTime);
    h.Bool(level->isBossTime);
    h.F32(level->curTreasureTime);
    h.I32(level->killBossCount);
    h.I32s(level->curBossList);
    h.F32s(level->killBossTime);
    for (const LevelManager::RefreshTable* table : {&level->littleRefresh, &level->eliteRefresh, &level->bossRefresh}) {
        h.F32s(table->time);
        for (float c : table->count) h.F32(c);  // as long as the times
    }
}

void HashUnit(StateHasher& h, const UnitInstance& u) {
    h.I32(u.Guid);
    h.I32(static_cast<int32_t>(u.Type()));
    h.I32(u.unitInstanceParam.templateId);
    h.I32(u.Group);
    HashVector(h, u.goPosition);
    HashVector(h, u.normalized);
    h.F32(u.goEulerAngles.z);
    h.I32(u.curHp);
    h.I32(u.curAttack);
    // The count goes first so that shield pairs cannot run into the fields after them. The pairs
    // follow the container's own iteration order.
    h.U32(static_cast<uint32_t>(u.curShieldDic.size()));
    for (const auto& [group, amount] : u.curShieldDic) {
        h.I32(group);
        h.I32(amount);
    }
    h.F32(u.curLifeTime);
    h.F32(u.curMoveDistance);
    h.F32(u.curStiffness);
    h.F32(u.curRepel);
    h.F32(u.accelerationSpeed);
    h.F32(u.spurtTime);
    h.I32(u.curReboundTime);
    h.I32(u.curPenetrateTime);
    h.I32(static_cast<int32_t>(u.state));
    h.Bool(u.isDeath);
    h.Bool(u.isAfterDeath);
    h.Bool(u.isInitFinish);
    h.I32(u.cellGridIndex);
}

void HashUnits(StateHasher& h, const UnitManager* units) {
    h.Bool(units != nullptr);
    if (!units) return;
    h.I32(units->CurrentGuid());
    // The hero first, then the kinds in a fixed order, each list in its own order.
    auto list = [&](const UnitManager::HandleList* handles) {
        // A null list feeds 0, exactly as an empty one does.
        h.U32(handles ? static_cast<uint32_t>(handles->size()) : 0u);
        if (!handles) return;
        for (UnitHandle handle : *handles) {
            const UnitInstance* u = units->Get(handle);
            // A handle that no longer resolves still feeds a 0 and keeps its place: a live, a
            // stale and a live entry give 3, 1, unit, 0, 1, unit.
            h.Bool(u != nullptr);
            if (u) HashUnit(h, *u);
        }
    };
    list(units->GetUnitByType(UnitType::Player));
    list(&units->GetEnemyInstanceList());
    list(&units->GetBulletInstanceList());
    list(&units->GetItemInstanceList());
    list(&units->GetObstacleInstanceList());
    HashVector(h, units->bossObstacleCenter);
    h.F32(units->heroMoveLimitX);
    h.F32(units->heroMoveLimitY);
}

void HashSkills(StateHasher& h, const SkillManager* skills) {
    h.Bool(skills != nullptr);
    if (!skills) return;
    const int32_t last = skills->CurrentGuid();
    h.I32(last);
    // By id, from the first ever handed out: the table that owns them is unordered, ids are not.
    for (int32_t id = SkillManager::kFirstGuid + 1; id <= last; ++id) {
        const SkillInstance* s = skills->GetInstanceByGuid(id);
        // A destroyed skill that is still held feeds nothing, just like one already gone, so the
        // moment of its cleanup does not show in the hash.
        if (!s || s->isDestroy) continue;
        h.I32(s->Guid);
        h.I32(s->FromUnitGuid);
        h.I32(s->skillConfigInfo ? s->skillConfigInfo->id : 0);
        h.I32(s->fromOriginSkillGroupId);
        h.F32(s->curTime);
        h.F32(s->curLifeTime);
        h.F32(s->animTime);
        h.I32(s->useCount);
        h.I32(s->beAttackCount);
        h.I32(s->killEnemyCount);
        h.I32(s->spawnCount);
        h.Bool(s->isRemove);
        h.Bool(s->isWait);
        h.U32(static_cast<uint32_t>(s->createUnitTimer.size()));
        for (const auto& t : s->createUnitTimer) {
            h.F32(t.timeInterval);
            h.I32(t.paramIndex);
            h.I32(t.index);
        }
    }
}

}  // namespace

BattleStateHashParts HashBattleStateParts(const BattleManager& battle, const engine::Random* rng) {
    BattleStateHashParts parts;
    StateHasher b, l, u, s, r;
    HashBattle(b, battle);
    HashLevel(l, battle.LevelMgr());
    HashUnits(u, battle.UnitMgr());
    HashSkills(s, battle.SkillMgr());
    // Without a source this part is the hash of a single zero word; with one it is a 1 followed by
    // four draws.
    r.Bool(rng != nullptr);
    if (rng) {
        // The generator's next outputs stand for its state; drawn from a copy, so reading it does
        // not move the battle's.
        engine::Random copy = *rng;
        for (int i = 0; i < 4; ++i) r.U32(copy.Next());
    }
    parts.battle = b.Value();
    parts.level = l.Value();
    parts.units = u.Value();
    parts.skills = s.Value();
    parts.random = r.Value();
    return parts;
}

uint64_t HashBattleState(const BattleManager& battle) {
    engine::World* world = battle.world();
    return HashBattleStateParts(battle, world ? &world->random() : nullptr).Combined();
}

std::string FormatStateHash(uint64_t hash) {
    // Sixteen digits plus the terminator; leading zeros are kept, so 255 prints as
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace horde::battle
