/*
 * Keeps unit ids in per-cell hash maps and finds the cell of a position by testing cells one by
 * one against the shared geometry. The rig position is read afresh on each lookup. Update ties the
 * parts together by removing, looking up and registering again, with -1 standing for the catch-all
 * cell.
 */
#include "battle/CellGridReference.h"

#include <cmath>

namespace horde::battle {

CellGridReference::CellGridReference(const CellGridManager& geometry)
    : geometry_(geometry), cells_(static_cast<size_t>(geometry.cellCount()) + 1) {}

CellGridReference::Members& CellGridReference::Map(int32_t cellIndex, Kind kind) {
    // A negative index lands in the extra last slot: with 4 cells there are 5 slots, and -1 maps
    // to slot 4. Other indexes must be below the slot count.
    size_t i = cellIndex < 0 ? cells_.size() - 1 : static_cast<size_t>(cellIndex);
    return cells_[i][static_cast<size_t>(kind)];
}
const CellGridReference::Members& CellGridReference::Map(int32_t cellIndex, Kind kind) const {
    return const_cast<CellGridReference*>(this)->Map(cellIndex, kind);
}

int32_t CellGridReference::GetCellGridIndexByPosition(int32_t preCellIndex, float x, float y) const {
    engine::Vector2 rig = geometry_.RigPosition();
    float dx = x - rig.x, dy = y - rig.y;
    // The negated form also sends NaN coordinates to -1, because NaN fails the comparison.
    if (!(std::fabs(dx) <= geometry_.halfWidthMonster()) || !(std::fabs(dy) <= geometry_.halfHeightMonster())) return -1;
    if (geometry_.IsInCellGrid(preCellIndex, x, y)) return preCellIndex;
    if (geometry_.IsValidIndex(preCellIndex)) {
        for (int32_t n : *geometry_.GetAroundGrid(preCellIndex, 1))
            if (geometry_.IsInCellGrid(n, x, y)) return n;
        // A unit that left both its cell and the listed neighbours gets -1, not a full scan;
        // passing that -1 back next time leads to the scan below.
        return -1;
    }
    for (int32_t i = 0; i < geometry_.cellCount(); ++i)
        if (geometry_.IsInCellGrid(i, x, y)) return i;
    return -1;
}

void CellGridReference::Set(Kind kind, int32_t guid, int32_t cellIndex) {
    if (!geometry_.IsValidIndex(cellIndex)) cellIndex = -1;
    Map(cellIndex, kind).try_emplace(guid, guid);
}

void CellGridReference::Remove(Kind kind, int32_t guid) {
    for (auto& cell : cells_) cell[static_cast<size_t>(kind)].erase(guid);
}

int32_t CellGridReference::Update(Kind kind, int32_t guid, int32_t cellIndex, float x, float y) {
    // The early return leaves the maps alone, so it relies on the unit being registered in this
    // cell already.
    if (geometry_.IsInCellGrid(cellIndex, x, y)) return cellIndex;
    Remove(kind, guid);
    int32_t next = GetCellGridIndexByPosition(cellIndex, x, y);
    Set(kind, guid, next);
    return next;
}

std::vector<int32_t> CellGridReference::CellsOf(Kind kind, int32_t guid) const {
    std::vector<int32_t> out;
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i][static_cast<size_t>(kind)].contains(guid))
            out.push_back(i + 1 == cells_.size() ? -1 : static_cast<int32_t>(i));
    return out;
}

size_t CellGridReference::MemberCount(int32_t cellIndex, Kind kind) const { return Map(cellIndex, kind).size(); }

}  // namespace horde::battle
