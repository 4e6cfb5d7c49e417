#pragma once
// The battle's spatial grid: enemies and bullets bucketed by position so that collision and
// neighbour queries look only at nearby cells. The grid is fixed to the camera rig: it covers the
// visible area plus the margin in which monsters appear, cell membership is computed from
// positions relative to the rig, and units outside that band live in the catch-all cell -1.
//
//   grid.Init(4.5f, 8.0f, 2.0f);                       // 11 columns x 17 rows
//   int32_t cell = grid.GetCellGridIndexByPosition(-1, x, y);
//   grid.SetEnemy(slot, guid, cell);                   // moves the unit when it was elsewhere
//   for (int32_t n : *grid.GetAroundGrid(cell, 1)) ... // the 3x3 neighbours
//
// Invariants: every registered unit is in exactly one cell, the one its last Set named; the grid
// keeps, per unit slot, the cell and the position inside the cell's member array, so moving or
// removing a unit touches that one cell. Members are flat arrays reserved up front: after the
// first frames nothing allocates. A non-finite position is never tracked: it reads as cell -1.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace horde::battle {

class BattleManager;
class UnitInstance;

class CellGridManager {
public:
    static constexpr int32_t defaultIndex = -1;
    static constexpr float unitGridSideLength = 1.25f;
    static constexpr float cellGridHalfWidth = 0.625f;

    // One registered unit: its id and its slot in the battle's unit storage.
    struct CellMember {
        int32_t guid = 0;
        uint32_t slot = 0;
    };

    struct CellGrid {
        int32_t cellIndex = defaultIndex;
        int32_t cellX = 0;  // column; horizontalCount for the catch-all cell
        int32_t cellY = 0;  // row from the top; verticalCount for the catch-all cell
        engine::Vector2 topLeft{};      // left x, top y, relative to the rig
        engine::Vector2 rightBottom{};  // right x, bottom y
        std::vector<CellMember> enemyCollisionDic;
        std::vector<CellMember> myBulletCollisionDic;     // bullets of the hero's side
        std::vector<CellMember> otherBulletCollisionDic;  // bullets of any other side
        std::vector<int32_t> aroundGrid3X3;
        std::vector<int32_t> aroundGrid5X5;
        std::vector<int32_t> aroundGrid7X7;
    };

    // Which member array of a cell a unit is registered in.
    enum class MemberKind : uint8_t { Enemy = 0, MyBullet = 1, OtherBullet = 2 };

    CellGridManager() = default;
    explicit CellGridManager(BattleManager& battle) : battle_(&battle) {}

    // Sizes the grid from the battle's view and the tables' monsterRefreshDistancePt, and places it
    // on the battle's camera rig.
    void Init();
    // Sizes and builds the grid for a view of these half extents plus `margin` on every side.
    // Non-finite or negative inputs count as 0.
    void Init(float viewHalfWidth, float viewHalfHeight, float margin);
    // Empties every cell and forgets the grid.
    void UnInit();

    // The rig's position; queries are relative to it. RefreshRigPosition reads it from the battle.
    void SetRigPosition(engine::Vector2 rig) { rig_ = rig; }
    engine::Vector2 RigPosition() const { return rig_; }
    void RefreshRigPosition();

    // False for a negative or unknown index; otherwise the half-open containment test
    // left <= x < right and bottom < y <= top: a vertical border belongs to the cell on its right,
    // a horizontal border to the cell below it (whose top it is).
    bool IsInCellGrid(int32_t cellIndex, float x, float y) const;
    // The cell for a unit that was in `preCellIndex` and now stands at (x, y): -1 outside the
    // tracked band; the previous cell if it still holds the point; else the first of its 3x3
    // neighbours that does, or -1 when the unit jumped further (it is found again next time);
    // from -1, the containing cell.
    int32_t GetCellGridIndexByPosition(int32_t preCellIndex, float x, float y) const;
    bool IsValidIndex(int32_t index) const { return index >= 0 && index < cellCount_; }

    // Registration by slot (the handle index of the unit). Set registers the unit in `cellIndex`
    // (an unknown index counts as -1), moving it when it was registered elsewhere; it is a no-op
    // when the unit is already there. Remove is a no-op for an unregistered slot.
    void SetEnemy(uint32_t slot, int32_t guid, int32_t cellIndex);
    void RemoveEnemy(uint32_t slot) { Remove(slot); }
    void SetBullet(uint32_t slot, int32_t guid, bool isMyGroup, int32_t cellIndex);
    void RemoveBullet(uint32_t slot) { Remove(slot); }
    // The unit-facing forms: the unit's slot, id, group and cellGridIndex.
    void SetCellGridEnemy(const UnitInstance& enemy);
    void RemoveCellGridEnemy(const UnitInstance& enemy);
    void SetCellGridBullet(const UnitInstance& bullet);
    void RemoveCellGridBullet(const UnitInstance& bullet);
    // The per-tick upkeep of one unit: when (x, y) has left `cellIndex`, the index is replaced by
    // GetCellGridIndexByPosition and the registration follows. Returns the (possibly new) index.
    int32_t UpdateEnemyCell(uint32_t slot, int32_t guid, int32_t cellIndex, float x, float y);
    int32_t UpdateBulletCell(uint32_t slot, int32_t guid, bool isMyGroup, int32_t cellIndex, float x, float y);

    // The cell a slot is registered in; kNotRegistered when it is in none.
    static constexpr int32_t kNotRegistered = -2;
    int32_t RegisteredCell(uint32_t slot) const;

    // The neighbour list of distance 1, 2 or 3; null for any other size or an unknown cell (the
    // catch-all cell has empty lists).
    const std::vector<int32_t>* GetAroundGrid(int32_t cellGridIndex, int32_t aroundSize) const;
    // How many rings a unit of that size reaches: 1 for [h, 3h), 2 for [3h, 5h), 3 from 5h, else 0.
    static int32_t GetAroundGridSize(float lengthSize);

    // The cell of that index (-1: the catch-all cell); null when unknown.
    const CellGrid* GetCell(int32_t index) const;
    // Every cell by index, the catch-all cell last.
    const std::vector<CellGrid>& Cells() const { return cells_; }

    int32_t horizontalCount() const { return horizontalCount_; }
    int32_t verticalCount() const { return verticalCount_; }
    int32_t cellCount() const { return cellCount_; }
    float runtimeHalfWidth() const { return runtimeHalfWidth_; }
    float runtimeHalfHeight() const { return runtimeHalfHeight_; }
    float halfWidthMonster() const { return halfWidthMonster_; }
    float halfHeightMonster() const { return halfHeightMonster_; }
    bool IsBuilt() const { return !cells_.empty(); }

    // Room for this many unit slots and members per cell, so a battle of that size never grows
    // the arrays mid-frame.
    void Reserve(size_t slots, size_t membersPerCell);

private:
    struct Registration {
        int32_t cell = kNotRegistered;  // the cell's index (-1: catch-all)
        uint32_t position = 0;          // index in the cell's member array
        MemberKind kind = MemberKind::Enemy;
    };

    void Set(uint32_t slot, int32_t guid, MemberKind kind, int32_t cellIndex);
    void Remove(uint32_t slot);
    CellGrid* CellAt(int32_t index);
    std::vector<CellMember>& Members(CellGrid& cell, MemberKind kind);
    int32_t FindContaining(float px, float py) const;  // relative to the rig; -1 when none

    BattleManager* battle_ = nullptr;
    std::vector<CellGrid> cells_;  // by cell index, then the catch-all cell
    std::vector<Registration> registrations_;  // by slot
    engine::Vector2 rig_{};
    int32_t horizontalCount_ = 0;
    int32_t verticalCount_ = 0;
    int32_t cellCount_ = 0;
    float runtimeHalfWidth_ = 0;
    float runtimeHalfHeight_ = 0;
    float halfWidthMonster_ = 0;
    float halfHeightMonster_ = 0;
    float cellWidth_ = 0;
    float cellHeight_ = 0;
};

}  // namespace horde::battle
