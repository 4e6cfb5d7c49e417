/*
 * Buckets enemies and bullets into a grid that travels with the camera rig, and keeps for each
 * unit slot a back reference to its place in a bucket. Init has to run first, since without cells
 * lookups answer defaultIndex and Set does nothing. The per-tick path is UpdateEnemyCell or
 * UpdateBulletCell, which tests the old cell, searches for a new one if needed and hands the
 * result to Set, which calls Remove before filing the unit elsewhere. cells_ and registrations_
 * mirror each other, so a change to one without the other corrupts later removals. Positions
 * arrive in world coordinates and are compared relative to rig_, so a unit can change cell merely
 * because the rig moved.
 */
#include "battle/CellGridManager.h"

#include <algorithm>
#include <cmath>

#include "battle/units/UnitInstance.h"

namespace horde::battle {

namespace {

// A battle's view is a few world units; a count past this is a broken input, not a bigger grid.
constexpr int32_t kMaxCountPerAxis = 1023;

float FiniteNonNegative(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

// Rounds up to an odd count, so that one cell is centred on the rig. A half extent of 6.5 gives 13
// / 1.25 = 10.4, so 11; 10 gives 16, raised to 17; 0 gives 1. The cap is tested while the value is
// still a float, because converting one too large for int32_t is undefined, and the cap is itself
// odd.
int32_t OddCount(float halfExtent) {
    float raw = std::ceil(2.0f * halfExtent / CellGridManager::unitGridSideLength);
    int32_t count = raw >= static_cast<float>(kMaxCountPerAxis) ? kMaxCountPerAxis : static_cast<int32_t>(raw);
    if (count % 2 == 0) count += 1;
    return count;
}

// Lists the cells within k rings, row by row, without the centre. With 11 columns and k = 1, cell
// 60 gets 48, 49, 50, 59, 61, 70, 71, 72.
void AroundList(std::vector<int32_t>& out, int32_t cellIndex, int32_t k, int32_t columns, int32_t cellCount) {
    out.clear();
    out.reserve(static_cast<size_t>((2 * k + 1) * (2 * k + 1) - 1));
    for (int32_t r = -k; r <= k; ++r)
        for (int32_t c = -k; c <= k; ++c) {
            if (r == 0 && c == 0) continue;
            // With 11 columns, cell 11 opens row 1, and r = 0, c = -1 yields 10, the last cell of
            // row 0.
            int32_t index = cellIndex + r * columns + c;
            // Only the index is range-checked, so an edge column reaches into the far end of the
            // neighbouring rows; the collision pass has always looked at those cells too.
            if (index >= 0 && index < cellCount) out.push_back(index);
        }
}

}  // namespace

void CellGridManager::Init(float viewHalfWidth, float viewHalfHeight, float margin) {
    // Rebuilding drops every registration and all reserved room, so units must be set again and
    // Reserve repeated afterwards.
    UnInit();
    margin = FiniteNonNegative(margin);
    halfWidthMonster_ = FiniteNonNegative(viewHalfWidth) + margin;
    halfHeightMonster_ = FiniteNonNegative(viewHalfHeight) + margin;
    horizontalCount_ = OddCount(halfWidthMonster_);
    verticalCount_ = OddCount(halfHeightMonster_);
    cellCount_ = horizontalCount_ * verticalCount_;
    // Half a nominal cell is added on each side, so the grid reaches past the tracked band. With
    // 11 columns the half width is 0.625 + 6.875 = 7.5 against a band of 6.5, and a cell becomes
    // 15 / 11, about 1.36 wide, rather than 1.25.
    runtimeHalfWidth_ = cellGridHalfWidth + static_cast<float>(horizontalCount_) * cellGridHalfWidth;
    runtimeHalfHeight_ = cellGridHalfWidth + static_cast<float>(verticalCount_) * cellGridHalfWidth;
    cellWidth_ = 2 * runtimeHalfWidth_ / static_cast<float>(horizontalCount_);
    cellHeight_ = 2 * runtimeHalfHeight_ / static_cast<float>(verticalCount_);

    // The extra element at the end is the catch-all cell.
    cells_.resize(static_cast<size_t>(cellCount_) + 1);
    auto left = [&](int32_t i) { return 2 * runtimeHalfWidth_ / static_cast<float>(horizontalCount_) * static_cast<float>(i) - runtimeHalfWidth_; };
    // Rows count downward while y grows upward, so row 0 has the highest top.
    auto top = [&](int32_t j) { return runtimeHalfHeight_ - 2 * runtimeHalfHeight_ / static_cast<float>(verticalCount_) * static_cast<float>(j); };
    for (int32_t i = 0; i < horizontalCount_; ++i)
        for (int32_t j = 0; j < verticalCount_; ++j) {
            int32_t index = i + horizontalCount_ * j;
            CellGrid& cell = cells_[static_cast<size_t>(index)];
            cell.cellIndex = index;
            cell.cellX = i;
            cell.cellY = j;
            // Neighbours share one expression for their common border, so the half-open tests give
            // every covered point exactly one cell.
            cell.topLeft = {left(i), top(j)};
            cell.rightBottom = {left(i + 1), top(j + 1)};
            AroundList(cell.aroundGrid3X3, index, 1, horizontalCount_, cellCount_);
            AroundList(cell.aroundGrid5X5, index, 2, horizontalCount_, cellCount_);
            AroundList(cell.aroundGrid7X7, index, 3, horizontalCount_, cellCount_);
        }
    CellGrid& catchAll = cells_.back();
    // It sits at position cellCount_ but carries index -1; CellAt translates between the two. Its
    // neighbour lists stay empty.
    catchAll.cellIndex = defaultIndex;
    catchAll.cellX = horizontalCount_;
    catchAll.cellY = verticalCount_;
}

// The rig position survives, and so does the cellGridIndex stored in the units themselves.
void CellGridManager::UnInit() {
    cells_.clear();
    registrations_.clear();
    horizontalCount_ = verticalCount_ = cellCount_ = 0;
    runtimeHalfWidth_ = runtimeHalfHeight_ = halfWidthMonster_ = halfHeightMonster_ = 0;
    cellWidth_ = cellHeight_ = 0;
}

// Call it after Init: before that there are no cells to reserve in. Registrations only ever grow
// here.
void CellGridManager::Reserve(size_t slots, size_t membersPerCell) {
    if (registrations_.size() < slots) registrations_.resize(slots);
    for (CellGrid& cell : cells_) {
        cell.enemyCollisionDic.reserve(membersPerCell);
        cell.myBulletCollisionDic.reserve(membersPerCell);
        cell.otherBulletCollisionDic.reserve(membersPerCell);
    }
    // Units outside the band all share the catch-all cell.
    if (!cells_.empty()) {
        cells_.back().enemyCollisionDic.reserve(slots);
        cells_.back().myBulletCollisionDic.reserve(slots);
        cells_.back().otherBulletCollisionDic.reserve(slots);
    }
}

const CellGridManager::CellGrid* CellGridManager::GetCell(int32_t index) const {
    return const_cast<CellGridManager*>(this)->CellAt(index);
}

CellGridManager::CellGrid* CellGridManager::CellAt(int32_t index) {
    if (cells_.empty()) return nullptr;
    // Tested before IsValidIndex, which rejects -1.
    if (index == defaultIndex) return &cells_.back();
    if (!IsValidIndex(index)) return nullptr;
    return &cells_[static_cast<size_t>(index)];
}

bool CellGridManager::IsInCellGrid(int32_t cellIndex, float x, float y) const {
    // The catch-all index fails here too, so a unit filed there is searched for afresh on each
    // update.
    if (!IsValidIndex(cellIndex)) return false;
    const CellGrid& cell = cells_[static_cast<size_t>(cellIndex)];
    float px = x - rig_.x;
    float py = y - rig_.y;
    return cell.topLeft.x <= px && px < cell.rightBottom.x && cell.rightBottom.y < py && py <= cell.topLeft.y;
}

// Expects a built grid, as the divisions need non-zero cell sizes. In an 11-column grid, px = 0
// gives 7.5 / 1.36 = 5.5, so column 5, the middle one.
int32_t CellGridManager::FindContaining(float px, float py) const {
    // The arithmetic guess is right except at a border rounding may put on either side; the
    // containment tests decide, over the guess and its neighbours, and a full scan backs them up.
    float fc = std::floor((px + runtimeHalfWidth_) / cellWidth_);
    float fr = std::floor((runtimeHalfHeight_ - py) / cellHeight_);
    // Must precede the conversions below, since clamp does not turn a NaN into a usable index.
    if (!std::isfinite(fc) || !std::isfinite(fr)) return defaultIndex;
    int32_t col = static_cast<int32_t>(std::clamp(fc, 0.0f, static_cast<float>(horizontalCount_ - 1)));
    int32_t row = static_cast<int32_t>(std::clamp(fr, 0.0f, static_cast<float>(verticalCount_ - 1)));
    // IsInCellGrid subtracts the rig again, so it is added back here.
    float x = px + rig_.x, y = py + rig_.y;
    for (int32_t dr = 0; dr <= 2; ++dr) {
        // Maps 0, 1, 2 to offsets 0, +1, -1, so the guess itself is tried first.
        int32_t r = row + (dr == 2 ? -1 : dr);
        if (r < 0 || r >= verticalCount_) continue;
        for (int32_t dc = 0; dc <= 2; ++dc) {
            int32_t c = col + (dc == 2 ? -1 : dc);
            if (c < 0 || c >= horizontalCount_) continue;
            int32_t index = c + horizontalCount_ * r;
            if (IsInCellGrid(index, x, y)) return index;
        }
    }
    for (int32_t index = 0; index < cellCount_; ++index)
        if (IsInCellGrid(index, x, y)) return index;
    return defaultIndex;
}

int32_t CellGridManager::GetCellGridIndexByPosition(int32_t preCellIndex, float x, float y) const {
    if (cells_.empty()) return defaultIndex;
    float px = x - rig_.x;
    float py = y - rig_.y;
    // Written so that a NaN fails the test and reads as outside.
    if (!(std::fabs(px) <= halfWidthMonster_) || !(std::fabs(py) <= halfHeightMonster_)) return defaultIndex;
    if (IsValidIndex(preCellIndex)) {
        if (IsInCellGrid(preCellIndex, x, y)) return preCellIndex;
        // Entries that wrapped round an edge do no harm, because containment decides. A tracked
        // unit costs at most nine tests here.
        for (int32_t n : cells_[static_cast<size_t>(preCellIndex)].aroundGrid3X3)
            if (IsInCellGrid(n, x, y)) return n;
        return defaultIndex;
    }
    return FindContaining(px, py);
}

std::vector<CellGridManager::CellMember>& CellGridManager::Members(CellGrid& cell, MemberKind kind) {
    switch (kind) {
        case MemberKind::Enemy: return cell.enemyCollisionDic;
        case MemberKind::MyBullet: return cell.myBulletCollisionDic;
        case MemberKind::OtherBullet: break;
    }
    return cell.otherBulletCollisionDic;
}

int32_t CellGridManager::RegisteredCell(uint32_t slot) const {
    return slot < registrations_.size() ? registrations_[slot].cell : kNotRegistered;
}

// Files the slot under a cell and kind. The registry is resized before reg is taken, and Remove
// never resizes it, so the reference stays valid throughout.
void CellGridManager::Set(uint32_t slot, int32_t guid, MemberKind kind, int32_t cellIndex) {
    if (cells_.empty()) return;
    if (!IsValidIndex(cellIndex)) cellIndex = defaultIndex;
    if (slot >= registrations_.size()) registrations_.resize(static_cast<size_t>(slot) + 1);
    Registration& reg = registrations_[slot];
    if (reg.cell == cellIndex && reg.kind == kind) {
        // The place is already right, but the slot may now carry another id, so the id is
        // refreshed.
        Members(*CellAt(cellIndex), kind)[reg.position].guid = guid;
        return;
    }
    // Has to run before reg is overwritten, because it finds the old entry through the old cell,
    // kind and position.
    Remove(slot);
    std::vector<CellMember>& members = Members(*CellAt(cellIndex), kind);
    reg.cell = cellIndex;
    reg.kind = kind;
    reg.position = static_cast<uint32_t>(members.size());
    members.push_back({guid, slot});
}

void CellGridManager::Remove(uint32_t slot) {
    if (slot >= registrations_.size()) return;
    Registration& reg = registrations_[slot];
    if (reg.cell == kNotRegistered) return;
    CellGrid* cell = CellAt(reg.cell);
    if (cell) {
        // Order inside a cell carries no meaning, so the last member fills the hole.
        std::vector<CellMember>& members = Members(*cell, reg.kind);
        // Removing slot 7 from slots 7, 4, 9 moves 9 to the front, sets its position to 0 and
        // leaves 9, 4. A loop over the same array that removes members must allow for the entry
        // that moved.
        uint32_t last = static_cast<uint32_t>(members.size() - 1);
        if (reg.position != last) {
            members[reg.position] = members[last];
            registrations_[members[reg.position].slot].position = reg.position;
        }
        members.pop_back();
    }
    reg.cell = kNotRegistered;
    reg.position = 0;
}

void CellGridManager::SetEnemy(uint32_t slot, int32_t guid, int32_t cellIndex) { Set(slot, guid, MemberKind::Enemy, cellIndex); }

void CellGridManager::SetBullet(uint32_t slot, int32_t guid, bool isMyGroup, int32_t cellIndex) {
    Set(slot, guid, isMyGroup ? MemberKind::MyBullet : MemberKind::OtherBullet, cellIndex);
}

void CellGridManager::SetCellGridEnemy(const UnitInstance& enemy) {
    SetEnemy(enemy.Handle().index, enemy.Guid, enemy.cellGridIndex);
}
// Goes by slot alone, without comparing id or kind, so it must run before the slot passes to
// another unit.
void CellGridManager::RemoveCellGridEnemy(const UnitInstance& enemy) { Remove(enemy.Handle().index); }
void CellGridManager::SetCellGridBullet(const UnitInstance& bullet) {
    SetBullet(bullet.Handle().index, bullet.Guid, bullet.Group == static_cast<int32_t>(UnitGroup::My), bullet.cellGridIndex);
}
void CellGridManager::RemoveCellGridBullet(const UnitInstance& bullet) { Remove(bullet.Handle().index); }

// The unit itself is not written, so the caller has to store the returned index. A unit jumping
// from column 2 to column 5 gets -1 now and its real cell on the next call. Set runs even when the
// cell is unchanged, which also registers a unit seen for the first time.
int32_t CellGridManager::UpdateEnemyCell(uint32_t slot, int32_t guid, int32_t cellIndex, float x, float y) {
    if (!IsInCellGrid(cellIndex, x, y)) cellIndex = GetCellGridIndexByPosition(cellIndex, x, y);
    SetEnemy(slot, guid, cellIndex);
    return cellIndex;
}

// The side is passed on every call, so a bullet that changes sides moves to the other array even
// within one cell.
int32_t CellGridManager::UpdateBulletCell(uint32_t slot, int32_t guid, bool isMyGroup, int32_t cellIndex, float x, float y) {
    if (!IsInCellGrid(cellIndex, x, y)) cellIndex = GetCellGridIndexByPosition(cellIndex, x, y);
    SetBullet(slot, guid, isMyGroup, cellIndex);
    return cellIndex;
}

const std::vector<int32_t>* CellGridManager::GetAroundGrid(int32_t cellGridIndex, int32_t aroundSize) const {
    const CellGrid* cell = GetCell(cellGridIndex);
    if (!cell) return nullptr;
    switch (aroundSize) {
        case 1: return &cell->aroundGrid3X3;
        case 2: return &cell->aroundGrid5X5;
        case 3: return &cell->aroundGrid7X7;
        default: return nullptr;
    }
}

// With h = 0.625, a size of 1 gives 1, 1.875 gives 2 and 3.125 gives 3. Anything smaller than h,
// or NaN, gives 0, for which GetAroundGrid returns null.
int32_t CellGridManager::GetAroundGridSize(float lengthSize) {
    constexpr float h = cellGridHalfWidth;
    if (lengthSize >= h && lengthSize < 3 * h) return 1;
    if (lengthSize >= 3 * h && lengthSize < 5 * h) return 2;
    if (lengthSize >= 5 * h) return 3;
    return 0;
}

}  // namespace horde::battle
