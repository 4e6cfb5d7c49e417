/*
 * Runs a level's clock and turns its refresh rows into monsters, bosses and treasures. Init clears
 * the state, lays a saved battle over it, then loads the level row, the background and the
 * movement bounds; without that row Tick only advances the clock. RunSchedule keeps a timer and a
 * spawn count per slot in a RefreshTable for each monster kind. Little and elite monsters are
 * created at once, while bosses wait in curBossList until CreateBoss or
 * CheckBattleArchivesBossTime creates them, and leave it in BossDeath.
 */
#include "battle/LevelManager.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/GameLevelCall.h"
#include "battle/units/UnitManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteRenderer.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

using GameFramework::Log;
namespace GL = script::GameLevelUtils;

namespace {

constexpr int32_t kLittleDim = BattleArchives::kLittleDim;
constexpr int32_t kEliteDim = BattleArchives::kBossDim;
constexpr int32_t kBossDim = BattleArchives::kBossDim;
// A spawn count beyond this in one call is a data error; it is capped rather than allowed to stall
// the frame or overflow.
constexpr int32_t kMaxSpawnPerCall = 10000;

// Exact comparison works for the times added by Tick and RunSchedule, since both sides are
// converted from the same integer start time.
bool Contains(const std::vector<float>& list, float v) { return std::find(list.begin(), list.end(), v) != list.end(); }

}  // namespace

// The table is a cube stored flat: row position w, start time i, entity slot j. A size of 3 gives
// 27 cells, and w 1, i 2, j 0 lands at (1 * 3 + 2) * 3 + 0 = 15.
void LevelManager::RefreshTable::Reset(int32_t size) {
    dim = size;
    const size_t n = static_cast<size_t>(size) * size * size;
    time.assign(n, 0.0f);
    count.assign(n, 0.0f);
}

// Each index is checked by itself, because an oversized j could still fall inside the vector and
// hit a cell of the next start time. RunSchedule logs a null answer and skips the slot.
float* LevelManager::RefreshTable::Time(size_t w, size_t i, size_t j) {
    const size_t d = static_cast<size_t>(dim);
    if (w >= d || i >= d || j >= d) return nullptr;
    return &time[(w * d + i) * d + j];
}

float* LevelManager::RefreshTable::Count(size_t w, size_t i, size_t j) {
    const size_t d = static_cast<size_t>(dim);
    if (w >= d || i >= d || j >= d) return nullptr;
    return &count[(w * d + i) * d + j];
}

void LevelManager::Init() {
    curTime = 0;
    curTreasureTime = 0;
    killBossCount = 0;
    killBossTime.clear();
    curBossList.clear();
    bossWarning.clear();
    isBossTime = false;
    littleRefresh.Reset(kLittleDim);
    eliteRefresh.Reset(kEliteDim);
    bossRefresh.Reset(kBossDim);
    // bossWarning and curTreasureTime are not restored. A wave already launched is still not
    // announced again, because Tick also looks in the restored killBossTime.
    if (const BattleArchives* saved = battle_.GetBattleArchives()) {
        curTime = saved->curTime;
        // The save is a file the player can edit: a boss that names no monster row could never be
        // created, and the resumed fight would wait for ever for its death.
        const TableManager* rows = battle_.TableMgr();
        size_t unknown = 0;
        for (int32_t id : saved->curBossList) {
            ConfigRef<UnitConfigInfo> row = rows ? rows->GetUnitConfigInfo(id) : nullptr;
            if (row && row->type == static_cast<int32_t>(UnitType::Enemy)) curBossList.push_back(id);
            else ++unknown;
        }
        if (unknown > 0) Log::Error("LevelManager: the saved battle names {0} boss(es) of no known monster; they are left out", unknown);
        killBossTime = saved->killBossTime;
        killBossCount = saved->killBossCount;
        // The sizes must be the ones passed to Reset above; with another size the flat index would
        // place a saved cell in a different slot.
        BattleArchives::Densify(saved->curLittleRefreshTime, kLittleDim, littleRefresh.time);
        BattleArchives::Densify(saved->curLittleRefreshCount, kLittleDim, littleRefresh.count);
        BattleArchives::Densify(saved->curEliteRefreshTime, kEliteDim, eliteRefresh.time);
        BattleArchives::Densify(saved->curEliteRefreshCount, kEliteDim, eliteRefresh.count);
        BattleArchives::Densify(saved->curBossRefreshTime, kBossDim, bossRefresh.time);
        BattleArchives::Densify(saved->curBossRefreshCount, kBossDim, bossRefresh.count);
    }
    const TableManager* tables = battle_.TableMgr();
    // A non-null level row implies non-null tables, which is why the boss loop below uses tables
    // without a check.
    levelBaseConfigInfo = tables ? tables->GetLevelConfigInfo(battle_.curGameLevelId) : nullptr;
    bossTemplateIdList.clear();
    heroMoveMax = {};
    cameraTopLeft = cameraBottomRight = {};
    if (!levelBaseConfigInfo) return;
    for (int32_t refreshId : levelBaseConfigInfo->bossRefresh) {
        ConfigRef<MonsterRefreshConfigInfo> row = tables->GetMonsterRefreshConfigInfo(refreshId);
        if (!row) continue;
        // Each start time has its own list of ids; they are joined in row order and duplicates
        // stay.
        for (const IntList& slot : row->entityId) bossTemplateIdList.insert(bossTemplateIdList.end(), slot.begin(), slot.end());
    }
    if (engine::Transform* bg = battle_.BgRoot()) {
        // A levelType of 3 activates the children named "LevelType3"; the others keep the state
        // they have.
        const std::string name = "LevelType" + std::to_string(levelBaseConfigInfo->levelType);
        for (engine::Transform* child : bg->children()) {
            if (child->gameObject()->GetName() != name) continue;
            child->gameObject()->SetActive(true);
            LoadSceneBg(*child->gameObject());
        }
    }
    SetBounds();
}

void LevelManager::LoadSceneBg(engine::GameObject& child) {
    const std::string address = BackgroundAddress(levelBaseConfigInfo->levelGround);
    // The answer may come after the battle ended: it reaches the child only while the child lives.
    engine::Handle<engine::GameObject> target(&child);
    // The callback captures the handle and the address by value but not this, so it does not
    // depend on the manager still being there.
    BattleModule::Instance().AssetLoader().LoadTextureAsset(
        address, [target, address](std::shared_ptr<engine::TextureAsset> asset, const std::string&) {
            engine::FrameImage image;
            std::string error;
            if (!asset || !engine::DecodePng(asset->bytes(), image, error)) {
                Log::Error("LoadSceneBg asset error :{0}", address);
                return;
            }
            engine::GameObject* go = target.Get();
            engine::SpriteRenderer* renderer = go ? go->GetComponent<engine::SpriteRenderer>() : nullptr;
            if (!renderer) return;
            auto texture = std::make_shared<engine::Texture>();
            texture->name = address;
            texture->width = image.width;
            texture->height = image.height;
            texture->pixels = std::move(image.pixels);
            texture->repeat = true;
            renderer->texture = std::move(texture);
        });
}

// heroMoveMax holds the left, right, upper and lower limits in that order. In type 3 the camera
// stops where the edge of the view meets the edge of the level: a view half width of 10 in a level
// half width of 30 lets it move from -20 to 20. Type 2 limits the hero one unit inside the view
// and leaves the camera values at the zeros set in Init.
void LevelManager::SetBounds() {
    const float W = battle_.GetWorldViewWidthHalf(), H = battle_.GetWorldViewHeightHalf();
    switch (levelBaseConfigInfo->levelType) {
        case 3:
            heroMoveMax = {-(levelType3WidthHalfMax - paddingLevelType3.x), levelType3WidthHalfMax - paddingLevelType3.y,
                           H - paddingLevelType3.z, -(H - paddingLevelType3.w)};
            cameraTopLeft = {W - levelType3WidthHalfMax, 0};
            cameraBottomRight = {levelType3WidthHalfMax - W, 0};
            break;
        case 2: heroMoveMax = {-(W - 1), W - 1, 0, 0}; break;
        default: heroMoveMax = {}; break;
    }
}

void LevelManager::Tick(float deltaTime) {
    if (BattleModule::Instance().IsSkillEditor() && !isSkillEditorSwitchOpen) return;
    // A NaN added to curTime would stay there for good and make every later time comparison false;
    // a negative step would run the clock backwards.
    if (!std::isfinite(deltaTime) || deltaTime < 0) return;
    curTime += deltaTime;
    if (!levelBaseConfigInfo) return;
    const TableManager* tables = battle_.TableMgr();
    if (!tables) return;
    const LevelBaseConfigInfo& level = *levelBaseConfigInfo;

    for (int32_t id : level.bossRefresh) {
        ConfigRef<MonsterRefreshConfigInfo> row = tables->GetMonsterRefreshConfigInfo(id);
        if (!row) continue;
        for (int32_t startTime : row->startTime) {
            const float s = static_cast<float>(startTime);
            // With a start time of 300 and a bossRefreshTime of 5 the warning opens once the clock
            // passes 295. Recording the time in bossWarning keeps it to one call, and rows sharing
            // a start time share the warning.
            if (s - curTime < tables->bossRefreshTime && !Contains(bossWarning, s) && !Contains(killBossTime, s)) {
                bossWarning.push_back(s);
                Log::Info("LevelManager: boss warning for the wave at {0}s", startTime);
                CallScript(GL::openBossWarning);
            }
        }
    }
    auto runAll = [&](const IntList& ids, MonsterType kind, RefreshTable& table) {
        // w is the position in the level's id list, not the row id. A missing row still uses up
        // its position, so the cells of later rows, saved ones included, do not shift.
        for (size_t w = 0; w < ids.size(); ++w) {
            ConfigRef<MonsterRefreshConfigInfo> row = tables->GetMonsterRefreshConfigInfo(ids[w]);
            if (row) RunSchedule(w, *row, kind, table, deltaTime);
        }
    };
    runAll(level.monsterRefresh, MonsterType::Little, littleRefresh);
    // Runs before the boss schedule, so bosses queued in this tick change the state on the next
    // one. The call repeats on each tick while curBossList has entries.
    if (!curBossList.empty()) battle_.ChangeToBossState();
    runAll(level.eliteRefresh, MonsterType::Elite, eliteRefresh);
    runAll(level.bossRefresh, MonsterType::Boss, bossRefresh);
    RefreshTreasure(deltaTime);
}

// Walks the start times of one row and runs those whose window is open, each entity slot with its
// own timer and count. Malformed rows are logged and skipped on each tick they would run, so the
// rest of the level goes on.
void LevelManager::RunSchedule(size_t w, const MonsterRefreshConfigInfo& row, MonsterType kind, RefreshTable& table,
                               float deltaTime) {
    const TableManager* tables = battle_.TableMgr();
    for (size_t i = 0; i < row.startTime.size(); ++i) {
        const float s = static_cast<float>(row.startTime[i]);
        // A start time stays active until the next one has passed; -1 marks the last, which has no
        // end. With 0, 60 and 120, only the second runs at 70. At exactly 60 the first two both
        // run, because the test below is strict.
        const float next = i + 1 < row.startTime.size() ? static_cast<float>(row.startTime[i + 1]) : -1.0f;
        if (curTime < s) continue;
        // Despite its name, killBossTime is filled when a wave is launched, not when its boss
        // dies. This check therefore makes a boss wave run once, whatever its interval.
        if (kind == MonsterType::Boss && Contains(killBossTime, s)) continue;
        if (next > 0 && next < curTime) continue;
        if (row.startTime.size() != row.entityId.size()) {
            Log::Error("MonsterRefresh 表 id = {0} 的行 startTime 和 entityId的数量不匹配", row.id);
            continue;
        }
        const IntList& entities = row.entityId[i];
        if (i >= row.refreshNum.size() || entities.size() != row.refreshNum[i].size()) {
            Log::Error("MonsterRefresh 表 id = {0} 的行 entityId 和 refreshNum的数量不匹配", row.id);
            continue;
        }
        for (size_t j = 0; j < entities.size(); ++j) {
            const int32_t templateId = entities[j];
            if (!tables || !tables->GetUnitConfigInfo(templateId)) {
                Log::Error("{0} not exited", templateId);
                continue;
            }
            float* timer = table.Time(w, i, j);
            float* count = table.Count(w, i, j);
            if (!timer || !count) {
                Log::Error("MonsterRefresh 表 id = {0}: wave {1} slot {2} entity {3} is beyond the refresh table", row.id, w, i, j);
                continue;
            }
            const int32_t limit = row.refreshNum[i][j];
            // The limit counts spawn rounds, not units: a round of 5 monsters adds 1. A limit of
            // -1 means no limit.
            if (limit != -1 && *count >= static_cast<float>(limit)) continue;
            // The tick that brings the timer to 0 does not spawn yet; the next one does. With an
            // interval of 1 and steps of 0.5, a spawn is followed by two counting ticks and the
            // next spawn comes on the third.
            if (*timer > 0) {
                *timer -= deltaTime;
                continue;
            }
            // Missing interval or number cells read as 0: spawn every tick, nothing.
            const float interval = i < row.refreshInterval.size() && j < row.refreshInterval[i].size()
                                       ? row.refreshInterval[i][j] : 0.0f;
            const int32_t num = i < row.num.size() && j < row.num[i].size() ? row.num[i][j] : 0;
            *timer = std::isfinite(interval) ? interval : 0.0f;
            *count += 1;
            switch (kind) {
                case MonsterType::Boss:
                    // Several slots of one wave reach this line in the same tick, so the time is
                    // added only once. The window check above ran before the slot loop, which lets
                    // the remaining slots still queue their bosses.
                    if (!Contains(killBossTime, s)) killBossTime.push_back(s);
                    for (int32_t k = 0; k < std::clamp(num, 0, kMaxSpawnPerCall); ++k) curBossList.push_back(templateId);
                    break;
                case MonsterType::Elite: Spawn(templateId, kind, num); break;
                default: {
                    UnitManager* units = battle_.UnitMgr();
                    const size_t live =
                        units && units->GetUnitByType(UnitType::Enemy) ? units->GetUnitByType(UnitType::Enemy)->size() : 0;
                    // The target for live enemies is the current level times the full two-minute
                    // periods elapsed. At level 5 and 250 seconds it is 5 * 2 = 10; with 4 enemies
                    // alive and num 3, 7 is below 10, so 6 are spawned instead of 3. Once num
                    // reaches the target, or the level or row turns filling off, num is used as it
                    // is.
                    const double t = static_cast<double>(battle_.GetCurLevel()) * std::floor(curTime / 120.0f);
                    const bool fill = levelBaseConfigInfo->isRefreshFill && !row.notCompensate &&
                                      static_cast<double>(num) + static_cast<double>(live) < t;
                    const double n = fill ? t - static_cast<double>(live) : static_cast<double>(num);
                    // Clamped while still a double, since converting an out-of-range value to
                    // int32_t is undefined.
                    Spawn(templateId, kind, static_cast<int32_t>(std::clamp(n, 0.0, double(kMaxSpawnPerCall))));
                    break;
                }
            }
        }
    }
}

// Leaves appearPos at its default, unlike the boss paths, which fill it in. A count of zero or
// less creates nothing and logs nothing.
void LevelManager::Spawn(int32_t templateId, MonsterType kind, int32_t count) {
    UnitManager* units = battle_.UnitMgr();
    if (!units || count <= 0) return;
    count = std::min(count, kMaxSpawnPerCall);
    Log::Info("LevelManager: wave at {0}: {1} x {2} (kind {3})", GetTimeStringFormat(), count, templateId,
              static_cast<int32_t>(kind));
    UnitInstanceParam param;
    param.templateId = templateId;
    param.skillGuid = -1;
    param.group = static_cast<int32_t>(UnitGroup::Other);
    param.monsterType = static_cast<int32_t>(kind);
    for (int32_t k = 0; k < count; ++k) units->CreateInstance(param);
}

// Lays the positive weights end to end and returns the id whose stretch contains r. With weights
// 20 and 30, r from 1 to 20 picks the first, 21 to 50 the second, and 0 or anything above 50 gives
// 0 for no treasure. The weights thus act as percentages for the caller's draw, and the map's
// order decides which stretch belongs to which id.
int32_t LevelManager::PickTreasure(const IntPairMap& probability, int32_t r) {
    int64_t sum = 0;
    for (const auto& [templateId, weight] : probability) {
        if (weight > 0 && sum < r && r <= sum + weight) return templateId;
        if (weight > 0) sum += weight;
    }
    return 0;
}

void LevelManager::RefreshTreasure(float deltaTime) {
    if (!levelBaseConfigInfo) return;
    const LevelBaseConfigInfo& level = *levelBaseConfigInfo;
    curTreasureTime += deltaTime;
    if (curTreasureTime < level.treasureRefreshInterval) return;
    // Reset before the remaining checks, so a full field or a missing manager also waits a whole
    // interval before the next attempt.
    curTreasureTime = 0;
    UnitManager* units = battle_.UnitMgr();
    if (!units || level.treasureProbability.size() == 0) return;
    int64_t present = 0;
    for (const auto& [templateId, weight] : level.treasureProbability) {
        (void)weight;
        if (const UnitManager::HandleList* list = units->GetUnitByTemplateId(templateId)) present += static_cast<int64_t>(list->size());
    }
    const int64_t freeRoom = static_cast<int64_t>(level.treasureMaxCount) - present;
    if (freeRoom <= 0) return;
    // With a maximum of 5, 3 present and a refresh count of 4, there are 2 draws. A draw that
    // picks nothing is used up, not repeated, so fewer treasures may appear.
    const int64_t draws = std::min<int64_t>(freeRoom, level.treasureRefreshCount);
    for (int64_t k = 0; k < draws; ++k) {
        const int32_t chosen = PickTreasure(level.treasureProbability, units->Rng().Range(0, 100));
        if (chosen == 0) continue;
        UnitInstanceParam param;
        param.templateId = chosen;
        param.skillGuid = -1;
        param.group = static_cast<int32_t>(UnitGroup::Other);
        units->CreateInstance(param);
    }
}

// Half of the base hp is added per minute, plus the current level times the chapter. With hp 100,
// 120 seconds, level 4 and chapter 3 that is 100 + 100 + 12 = 212.
float LevelManager::GetGameLevelHp() const {
    if (!levelBaseConfigInfo) return 0;
    const float hp = static_cast<float>(levelBaseConfigInfo->hp);
    return hp + curTime * hp / 60.0f * 0.5f +
           static_cast<float>(battle_.GetCurLevel()) * static_cast<float>(levelBaseConfigInfo->chapter);
}

// Minutes are not carried into hours: 3725 seconds reads "62:05". Fractions of a second are
// dropped.
std::string LevelManager::FormatTime(float seconds) {
    if (!(seconds >= 0) || seconds > 2.0e9f) seconds = 0;  // NaN and absurd clocks read as 0
    const auto whole = static_cast<int64_t>(seconds);
    const int64_t minutes = whole / 60;
    const int64_t secs = whole % 60;
    auto two = [](int64_t v) { return (v <= 9 ? "0" : "") + std::to_string(v); };
    return two(minutes) + ":" + two(secs);
}

std::string LevelManager::GetTimeStringFormat() const { return FormatTime(curTime); }

// Creates all queued bosses at one point. The queue is left as it is, because BossDeath needs the
// entries to tell when the last boss has fallen.
void LevelManager::CreateBoss(float x, float y, float z) {
    (void)z;  // units stand in the plane
    Log::Info("LevelManager: {0} boss(es) appear", curBossList.size());
    UnitManager* units = battle_.UnitMgr();
    if (!units) return;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        // A position that is not a place: the bosses enter at the origin rather than nowhere.
        Log::Error("LevelManager: boss position ({0}, {1}) is not finite; the bosses appear at the origin", x, y);
        x = y = 0;
    }
    // curBossList may change while the units are created (a boss that dies at once): walk a copy.
    const std::vector<int32_t> bosses = curBossList;
    for (int32_t templateId : bosses) {
        UnitInstanceParam param;
        param.templateId = templateId;
        param.skillGuid = -1;
        param.group = static_cast<int32_t>(UnitGroup::Other);
        param.monsterType = static_cast<int32_t>(MonsterType::Boss);
        param.appearPos = {x, y, 0};
        units->CreateInstance(param);
    }
}

void LevelManager::BossTiming() {
    if (isBossTime) battle_.OpenBossFight();
}

// Creates the bosses that Init restored from the save, so it has to come after Init. No position
// is passed in, so each boss gets one from EnemyInstance::AppearPosition. The list is not
// consumed: a second call would create the same bosses again.
void LevelManager::CheckBattleArchivesBossTime() {
    UnitManager* units = battle_.UnitMgr();
    const TableManager* tables = battle_.TableMgr();
    if (!units || !tables) return;
    const std::vector<int32_t> bosses = curBossList;
    for (int32_t templateId : bosses) {
        ConfigRef<UnitConfigInfo> row = tables->GetUnitConfigInfo(templateId);
        UnitInstanceParam param;
        param.templateId = templateId;
        param.skillGuid = -1;
        param.group = static_cast<int32_t>(UnitGroup::Other);
        param.monsterType = static_cast<int32_t>(MonsterType::Boss);
        if (row) {
            engine::Vector2 p = EnemyInstance::AppearPosition(*units, param, *row);
            param.appearPos = {p.x, p.y, 0};
        }
        units->CreateInstance(param);
    }
}

void LevelManager::BossDeath(int32_t unitTemplateId) {
    auto it = std::find(curBossList.begin(), curBossList.end(), unitTemplateId);
    if (it != curBossList.end()) {
        // Removes one entry per death, so with two bosses of the same template the first death
        // leaves the fight open. An id not in the list does not raise killBossCount.
        curBossList.erase(it);
        ++killBossCount;
    }
    // The steps below end the fight and wait for the last boss. CallScript logs a failing script
    // and returns, so the later calls still run.
    if (!curBossList.empty()) return;
    battle_.CheckTransition();
    if (UnitManager* units = battle_.UnitMgr()) units->DestroyAllObstacle();
    if (levelBaseConfigInfo) CallScript(GL::playSound, levelBaseConfigInfo->soundBgm);
    CallScript(GL::refreshNextBossInfo);
    CallScript(GL::setTargetInfoVisible, false);
}

}  // namespace horde::battle
