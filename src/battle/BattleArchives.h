#pragma once
// The saved battle: one JSON text that lets a battle in progress be resumed after the app was
// closed or crashed. The battle writes it to the scripts' storage under "BattleArchives" and hands
// it to the scripts, which may keep their own copy and pass it back when they resume.
//
//   std::string text = BattleArchives::ConvertToJson();            // from the live battle
//   engine::Outcome<BattleArchives> saved = BattleArchives::Parse(text);
//
// The text is a file the player can edit: Parse accepts members in any order and integers where
// reals are expected, takes defaults for absent or mistyped members, clamps counts at 0, skips
// reward and damage keys that are no integers, and drops every sparse entry that is not four finite
// numbers inside its array (one error line per parse names how many). Only a text that is no JSON
// object fails.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Outcome.h"

namespace horde::battle {

class BattleManager;

// The shortest text that reads back as the same 32-bit float, with at least one digit after the
// point ("12.0", "0.35", "1.0e-07"). A non-finite value has no JSON form and is written as "0.0".
std::string ArchiveFloatText(float value);
// Appends the same text to `out` (the encoder's form: no allocation beyond `out` growing).
void AppendArchiveFloat(std::string& out, float value);

struct BattleArchives {
    // One non-zero cell of a level manager refresh array: [i, j, k, value].
    using Cell = std::array<float, 4>;
    using Sparse = std::vector<Cell>;
    static constexpr int32_t kLittleDim = 50;  // ordinary waves: 50 x 50 x 50
    static constexpr int32_t kBossDim = 20;    // elites and bosses: 20 x 20 x 20

    int32_t curGameLevel = 0;
    int32_t heroId = 0;
    int32_t baseHp = 0;
    int32_t baseAttack = 0;
    std::optional<std::string> weaponName;  // null: no weapon
    bool isHandRight = false;
    float curTime = 0;  // whole seconds
    int32_t curLevel = 0;
    int32_t curExp = 0;
    int32_t curHp = 0;
    int32_t rebirthCount = 0;
    int32_t adRebirthCount = 0;
    int32_t killBossCount = 0;
    int32_t killMonsterCount = 0;
    int32_t curReRandomCount = 0;
    int32_t curFreeRandomCount = 0;
    std::vector<int32_t> skillIdList;
    std::vector<float> killBossTime;
    std::vector<int32_t> curBossList;
    std::map<int32_t, std::map<int32_t, int32_t>> rewardDic;
    std::map<int32_t, int32_t> skillDamageDic;
    Sparse curLittleRefreshTime;
    Sparse curLittleRefreshCount;
    Sparse curEliteRefreshTime;
    Sparse curEliteRefreshCount;
    Sparse curBossRefreshTime;
    Sparse curBossRefreshCount;

    // A dense dim^3 refresh array as the level manager holds it.
    struct DenseCells {
        std::span<const float> cells;
        int32_t dim = 0;
    };
    // The six refresh arrays in member order (little time, little count, elite ..., boss ...).
    using DenseArrays = std::array<DenseCells, 6>;

    // The archive of a battle as it stands (its level, unit and skill managers included; the
    // refresh arrays only `withCells`).
    static BattleArchives FromBattle(const BattleManager& battle, bool withCells = true);
    // The JSON text of the live battle (BattleManager::Instance()); "" without one.
    static std::string ConvertToJson();
    // The same text of `battle`: its refresh arrays are walked once, straight into the text.
    static std::string BattleJson(const BattleManager& battle);
    static void AppendBattleJson(const BattleManager& battle, std::string& out);

    // One object without indentation, members in the order above.
    std::string ToJson() const;
    void AppendJson(std::string& out) const;
    // The same text with the six refresh arrays written from `dense` (cells above 0, i outermost,
    // k innermost, as Sparsify gives them) in place of the record's own lists.
    void AppendJson(std::string& out, const DenseArrays& dense) const;
    static engine::Outcome<BattleArchives> Parse(std::string_view text);

    // The cells of a dense dim^3 array whose value is above 0, i outermost, k innermost.
    static void Sparsify(const std::vector<float>& dense, int32_t dim, Sparse& out);
    // Sets every cell of `sparse` in a dense dim^3 array (the entries were checked by Parse).
    static void Densify(const Sparse& sparse, int32_t dim, std::vector<float>& dense);

    bool operator==(const BattleArchives&) const = default;
};

}  // namespace horde::battle
