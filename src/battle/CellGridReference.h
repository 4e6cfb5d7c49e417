#pragma once
// The brute-force cell grid: the same geometry as CellGridManager, with membership kept the plain
// way - per-cell maps by unit id, removal by walking every cell, a fresh lookup by scanning every
// cell in ascending order. Never used by the game: it is the oracle of the grid's tests and the
// baseline of its benchmark.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "battle/CellGridManager.h"

namespace horde::battle {

class CellGridReference {
public:
    using Kind = CellGridManager::MemberKind;

    // Uses `geometry`'s cells (sizes, borders, neighbour lists) and rig; it must stay built.
    explicit CellGridReference(const CellGridManager& geometry);

    int32_t GetCellGridIndexByPosition(int32_t preCellIndex, float x, float y) const;
    // Registers `guid` in the cell unless it is already there.
    void Set(Kind kind, int32_t guid, int32_t cellIndex);
    // Removes `guid` from the map of its kind in every cell.
    void Remove(Kind kind, int32_t guid);
    // The spec'd per-tick upkeep: leave the cell, look up the new one, register again.
    int32_t Update(Kind kind, int32_t guid, int32_t cellIndex, float x, float y);
    // Every cell holding `guid` (in index order, the catch-all cell as -1 last).
    std::vector<int32_t> CellsOf(Kind kind, int32_t guid) const;
    size_t MemberCount(int32_t cellIndex, Kind kind) const;

private:
    using Members = std::unordered_map<int32_t, int32_t>;
    Members& Map(int32_t cellIndex, Kind kind);
    const Members& Map(int32_t cellIndex, Kind kind) const;

    const CellGridManager& geometry_;
    std::vector<std::array<Members, 3>> cells_;  // by cell index, the catch-all cell last
};

}  // namespace horde::battle
