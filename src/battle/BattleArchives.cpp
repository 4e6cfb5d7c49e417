#include "battle/BattleArchives.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "battle/BattleManager.h"
#include "battle/LevelManager.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"
#include "foundation/Log.h"

namespace horde::battle {

using GameFramework::Log;
using Json = nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Writing

void AppendArchiveFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "0.0";
        return;
    }
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    const size_t exponent = text.find('e');
    const std::string_view mantissa = text.substr(0, exponent);
    out += mantissa;
    if (mantissa.find('.') == std::string_view::npos) out += ".0";
    if (exponent != std::string_view::npos) out += text.substr(exponent);
}

std::string ArchiveFloatText(float value) {
    std::string out;
    AppendArchiveFloat(out, value);
    return out;
}

namespace {

void AppendInt(std::string& out, int64_t v) {
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Indices are small whole numbers: written without the general float path.
void AppendIndex(std::string& out, float v) {
    if (v >= 0 && v < 1000 && v == std::floor(v)) {
        AppendInt(out, static_cast<int64_t>(v));
        out += ".0";
    } else {
        AppendArchiveFloat(out, v);
    }
}

void Key(std::string& out, const char* name, bool first = false) {
    if (!first) out += ',';
    out += '"';
    out += name;
    out += "\":";
}

void AppendIntList(std::string& out, const std::vector<int32_t>& list) {
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        AppendInt(out, list[i]);
    }
    out += ']';
}

void AppendSparse(std::string& out, const BattleArchives::Sparse& cells) {
    out += '[';
    for (size_t n = 0; n < cells.size(); ++n) {
        const BattleArchives::Cell& c = cells[n];
        if (n) out += ',';
        out += '[';
        AppendIndex(out, c[0]);
        out += ',';
        AppendIndex(out, c[1]);
        out += ',';
        AppendIndex(out, c[2]);
        out += ',';
        AppendArchiveFloat(out, c[3]);
        out += ']';
    }
    out += ']';
}

// Whole seconds of a clock that may be anything: a NaN or a clock beyond int range reads as 0.
float TruncatedSeconds(float t) {
    if (!(t >= 0) || t > 2.0e9f) return 0;
    return std::trunc(t);
}

}  // namespace

void BattleArchives::AppendJson(std::string& out) const {
    out += '{';
    Key(out, "curGameLevel", true);
    AppendInt(out, curGameLevel);
    Key(out, "heroId");
    AppendInt(out, heroId);
    Key(out, "baseHp");
    AppendInt(out, baseHp);
    Key(out, "baseAttack");
    AppendInt(out, baseAttack);
    Key(out, "weaponName");
    if (weaponName) out += Json(*weaponName).dump(-1, ' ', false, Json::error_handler_t::replace);
    else out += "null";
    Key(out, "isHandRight");
    out += isHandRight ? "true" : "false";
    Key(out, "curTime");
    AppendArchiveFloat(out, curTime);
    Key(out, "curLevel");
    AppendInt(out, curLevel);
    Key(out, "curExp");
    AppendInt(out, curExp);
    Key(out, "curHp");
    AppendInt(out, curHp);
    Key(out, "rebirthCount");
    AppendInt(out, rebirthCount);
    Key(out, "adRebirthCount");
    AppendInt(out, adRebirthCount);
    Key(out, "killBossCount");
    AppendInt(out, killBossCount);
    Key(out, "killMonsterCount");
    AppendInt(out, killMonsterCount);
    Key(out, "curReRandomCount");
    AppendInt(out, curReRandomCount);
    Key(out, "curFreeRandomCount");
    AppendInt(out, curFreeRandomCount);
    Key(out, "skillIdList");
    AppendIntList(out, skillIdList);
    Key(out, "killBossTime");
    out += '[';
    for (size_t i = 0; i < killBossTime.size(); ++i) {
        if (i) out += ',';
        AppendArchiveFloat(out, killBossTime[i]);
    }
    out += ']';
    Key(out, "curBossList");
    AppendIntList(out, curBossList);
    Key(out, "rewardDic");
    out += '{';
    bool firstType = true;
    for (const auto& [type, ids] : rewardDic) {
        if (!firstType) out += ',';
        firstType = false;
        out += '"';
        AppendInt(out, type);
        out += "\":{";
        bool firstId = true;
        for (const auto& [id, amount] : ids) {
            if (!firstId) out += ',';
            firstId = false;
            out += '"';
            AppendInt(out, id);
            out += "\":";
            AppendInt(out, amount);
        }
        out += '}';
    }
    out += '}';
    Key(out, "skillDamageDic");
    out += '{';
    bool firstGroup = true;
    for (const auto& [group, damage] : skillDamageDic) {
        if (!firstGroup) out += ',';
        firstGroup = false;
        out += '"';
        AppendInt(out, group);
        out += "\":";
        AppendInt(out, damage);
    }
    out += '}';
    Key(out, "curLittleRefreshTime");
    AppendSparse(out, curLittleRefreshTime);
    Key(out, "curLittleRefreshCount");
    AppendSparse(out, curLittleRefreshCount);
    Key(out, "curEliteRefreshTime");
    AppendSparse(out, curEliteRefreshTime);
    Key(out, "curEliteRefreshCount");
    AppendSparse(out, curEliteRefreshCount);
    Key(out, "curBossRefreshTime");
    AppendSparse(out, curBossRefreshTime);
    Key(out, "curBossRefreshCount");
    AppendSparse(out, curBossRefreshCount);
    out += '}';
}

std::string BattleArchives::ToJson() const {
    std::string out;
    // About 24 characters a cell and a few hundred for the rest: one allocation for the text.
    const size_t cells = curLittleRefreshTime.size() + curLittleRefreshCount.size() + curEliteRefreshTime.size() +
                         curEliteRefreshCount.size() + curBossRefreshTime.size() + curBossRefreshCount.size();
    out.reserve(512 + cells * 24 + (skillIdList.size() + curBossList.size() + killBossTime.size()) * 12);
    AppendJson(out);
    return out;
}

void BattleArchives::Sparsify(const std::vector<float>& dense, int32_t dim, Sparse& out) {
    out.clear();
    const size_t d = static_cast<size_t>(std::max(dim, 0));
    if (dense.size() < d * d * d) return;
    for (size_t i = 0; i < d; ++i)
        for (size_t j = 0; j < d; ++j)
            for (size_t k = 0; k < d; ++k) {
                const float v = dense[(i * d + j) * d + k];
                if (v > 0 && std::isfinite(v))
                    out.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k), v});
            }
}

void BattleArchives::Densify(const Sparse& sparse, int32_t dim, std::vector<float>& dense) {
    const size_t d = static_cast<size_t>(std::max(dim, 0));
    if (dense.size() < d * d * d) return;
    for (const Cell& c : sparse) {
        const double i = std::floor(c[0]), j = std::floor(c[1]), k = std::floor(c[2]);
        if (!(i >= 0 && i < d && j >= 0 && j < d && k >= 0 && k < d)) continue;  // Parse dropped these
        dense[(static_cast<size_t>(i) * d + static_cast<size_t>(j)) * d + static_cast<size_t>(k)] = c[3];
    }
}

BattleArchives BattleArchives::FromBattle(const BattleManager& battle) {
    BattleArchives a;
    a.curGameLevel = battle.curGameLevelId;
    a.heroId = battle.HeroId;
    a.baseHp = battle.baseHp;
    a.baseAttack = battle.baseAttack;
    if (!battle.handEquip.empty()) a.weaponName = battle.handEquip;
    a.isHandRight = battle.isHandRight;
    a.curLevel = battle.curLevel;
    a.curExp = battle.curExp;
    a.rebirthCount = battle.RebirthCount;
    a.adRebirthCount = battle.AdRebirthCount;
    a.killMonsterCount = battle.killMonsterCount;
    a.rewardDic = battle.rewardDic;
    a.skillDamageDic = battle.damageDic;
    a.curHp = battle.baseHp;  // no hero record yet: the hero it would become
    if (UnitManager* units = battle.UnitMgr()) {
        if (const UnitInstance* hero = units->PlayerUnitInstance()) a.curHp = hero->curHp;
        if (const PlayerInstance* player = units->Player()) {
            a.curReRandomCount = player->curReRandomCount;
            a.curFreeRandomCount = player->curFreeRandomCount;
        }
    }
    if (const SkillManager* skills = battle.SkillMgr()) {
        for (const SkillInstance* skill : skills->GetPlayerSkillList())
            if (skill && skill->skillConfigInfo) a.skillIdList.push_back(skill->skillConfigInfo->id);
    }
    if (const LevelManager* level = battle.LevelMgr()) {
        a.curTime = TruncatedSeconds(level->curTime);
        a.killBossCount = level->killBossCount;
        a.killBossTime = level->killBossTime;
        a.curBossList = level->curBossList;
        Sparsify(level->littleRefresh.time, level->littleRefresh.dim, a.curLittleRefreshTime);
        Sparsify(level->littleRefresh.count, level->littleRefresh.dim, a.curLittleRefreshCount);
        Sparsify(level->eliteRefresh.time, level->eliteRefresh.dim, a.curEliteRefreshTime);
        Sparsify(level->eliteRefresh.count, level->eliteRefresh.dim, a.curEliteRefreshCount);
        Sparsify(level->bossRefresh.time, level->bossRefresh.dim, a.curBossRefreshTime);
        Sparsify(level->bossRefresh.count, level->bossRefresh.dim, a.curBossRefreshCount);
    }
    return a;
}

std::string BattleArchives::ConvertToJson() {
    const BattleManager* battle = BattleManager::Instance();
    return battle ? FromBattle(*battle).ToJson() : std::string();
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// What one parse found wrong; reported in one line at the end.
struct Faults {
    size_t badCells = 0;
    size_t badKeys = 0;
    size_t badValues = 0;
};

std::optional<double> Number(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A whole number in int range; a real is truncated toward zero.
std::optional<int32_t> Int(const Json& v) {
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t{INT32_MAX}) return std::nullopt;
        return static_cast<int32_t>(u);
    }
    if (v.is_number_integer()) {
        const int64_t i = v.get<int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(i);
    }
    const std::optional<double> d = Number(v);
    if (!d || *d < INT32_MIN || *d > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*d);
}

std::optional<float> Float(const Json& v) {
    const std::optional<double> d = Number(v);
    if (!d || std::fabs(*d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(*d);
}

std::optional<int32_t> IntKey(const std::string& key) {
    int32_t v = 0;
    const char* end = key.data() + key.size();
    const std::from_chars_result r = std::from_chars(key.data(), end, v);
    if (key.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

class Reader {
public:
    Reader(const Json& root, Faults& faults) : root_(root), faults_(faults) {}

    const Json* Find(const char* key) const {
        auto it = root_.find(key);
        return it == root_.end() ? nullptr : &*it;
    }
    void ReadInt(const char* key, int32_t& out, bool count = false) {
        const Json* v = Find(key);
        if (!v) return;
        if (std::optional<int32_t> i = Int(*v)) out = count ? std::max(*i, 0) : *i;
        else ++faults_.badValues;
    }
    void ReadFloat(const char* key, float& out) {
        const Json* v = Find(key);
        if (!v) return;
        if (std::optional<float> f = Float(*v)) out = *f;
        else ++faults_.badValues;
    }
    void ReadBool(const char* key, bool& out) {
        const Json* v = Find(key);
        if (!v) return;
        if (v->is_boolean()) out = v->get<bool>();
        else ++faults_.badValues;
    }
    void ReadText(const char* key, std::optional<std::string>& out) {
        const Json* v = Find(key);
        if (!v) return;
        if (v->is_string()) out = v->get<std::string>();
        else if (v->is_null()) out.reset();
        else ++faults_.badValues;
    }
    template <typename T, typename F>
    void ReadList(const char* key, std::vector<T>& out, F convert) {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_array()) {
            ++faults_.badValues;
            return;
        }
        out.clear();
        out.reserve(v->size());
        for (const Json& e : *v) {
            if (std::optional<T> x = convert(e)) out.push_back(*x);
            else ++faults_.badValues;
        }
    }
    void ReadIntMap(const Json& object, std::map<int32_t, int32_t>& out) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::optional<int32_t> key = IntKey(it.key());
            if (!key) {
                ++faults_.badKeys;
                continue;
            }
            if (std::optional<int32_t> amount = Int(it.value())) out[*key] = *amount;
            else ++faults_.badValues;
        }
    }
    void ReadRewards(const char* key, std::map<int32_t, std::map<int32_t, int32_t>>& out) {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_object()) {
            ++faults_.badValues;
            return;
        }
        for (auto it = v->begin(); it != v->end(); ++it) {
            const std::optional<int32_t> type = IntKey(it.key());
            if (!type || !it.value().is_object()) {
                ++(type ? faults_.badValues : faults_.badKeys);
                continue;
            }
            ReadIntMap(it.value(), out[*type]);
        }
    }
    void ReadDamage(const char* key, std::map<int32_t, int32_t>& out) {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_object()) {
            ++faults_.badValues;
            return;
        }
        ReadIntMap(*v, out);
    }
    // Every entry must be at least four finite numbers whose first three fall inside a dim^3
    // array; a value below 0 is clamped to 0 (no timer or count runs negative).
    void ReadSparse(const char* key, int32_t dim, BattleArchives::Sparse& out) {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_array()) {
            ++faults_.badValues;
            return;
        }
        out.clear();
        out.reserve(v->size());
        for (const Json& e : *v) {
            BattleArchives::Cell cell{};
            bool ok = e.is_array() && e.size() >= 4;
            for (size_t n = 0; ok && n < 4; ++n) {
                const std::optional<float> f = Float(e[n]);
                ok = f.has_value();
                if (ok) cell[n] = *f;
            }
            for (size_t n = 0; ok && n < 3; ++n) {
                const float index = std::floor(cell[n]);
                ok = index >= 0 && index < static_cast<float>(dim);
            }
            if (!ok) {
                ++faults_.badCells;
                continue;
            }
            cell[3] = std::max(cell[3], 0.0f);
            out.push_back(cell);
        }
    }

private:
    const Json& root_;
    Faults& faults_;
};

}  // namespace

engine::Outcome<BattleArchives> BattleArchives::Parse(std::string_view text) {
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) return engine::Failure{"the battle archive is no JSON"};
    if (!root.is_object()) return engine::Failure{"the battle archive is no JSON object"};

    BattleArchives a;
    Faults faults;
    Reader r(root, faults);
    r.ReadInt("curGameLevel", a.curGameLevel);
    r.ReadInt("heroId", a.heroId);
    r.ReadInt("baseHp", a.baseHp);
    r.ReadInt("baseAttack", a.baseAttack);
    r.ReadText("weaponName", a.weaponName);
    r.ReadBool("isHandRight", a.isHandRight);
    r.ReadFloat("curTime", a.curTime);
    if (!(a.curTime >= 0)) a.curTime = 0;  // a clock never runs backwards from the start
    r.ReadInt("curLevel", a.curLevel, true);
    r.ReadInt("curExp", a.curExp, true);
    r.ReadInt("curHp", a.curHp);
    r.ReadInt("rebirthCount", a.rebirthCount, true);
    r.ReadInt("adRebirthCount", a.adRebirthCount, true);
    r.ReadInt("killBossCount", a.killBossCount, true);
    r.ReadInt("killMonsterCount", a.killMonsterCount, true);
    r.ReadInt("curReRandomCount", a.curReRandomCount, true);
    r.ReadInt("curFreeRandomCount", a.curFreeRandomCount, true);
    r.ReadList("skillIdList", a.skillIdList, Int);
    r.ReadList("killBossTime", a.killBossTime, Float);
    r.ReadList("curBossList", a.curBossList, Int);
    r.ReadRewards("rewardDic", a.rewardDic);
    r.ReadDamage("skillDamageDic", a.skillDamageDic);
    r.ReadSparse("curLittleRefreshTime", kLittleDim, a.curLittleRefreshTime);
    r.ReadSparse("curLittleRefreshCount", kLittleDim, a.curLittleRefreshCount);
    r.ReadSparse("curEliteRefreshTime", kBossDim, a.curEliteRefreshTime);
    r.ReadSparse("curEliteRefreshCount", kBossDim, a.curEliteRefreshCount);
    r.ReadSparse("curBossRefreshTime", kBossDim, a.curBossRefreshTime);
    r.ReadSparse("curBossRefreshCount", kBossDim, a.curBossRefreshCount);
    if (faults.badCells || faults.badKeys || faults.badValues) {
        Log::Error("BattleArchives: dropped {0} bad refresh entries, {1} non-numeric keys and {2} bad values",
                   faults.badCells, faults.badKeys, faults.badValues);
    }
    return a;
}

}  // namespace horde::battle
