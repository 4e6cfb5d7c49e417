/*
 * Checks the grid that sorts units into cells for collision: how it is sized around the view,
 * which cell a position falls in, which cells count as neighbours, and how units are moved between
 * the cells' member lists. A lookup takes the unit's previous cell and a position in world space,
 * which is taken relative to the rig. Index -1 stands for a catch-all cell that holds whatever is
 * outside the tracked band. The last test runs the fast upkeep side by side with a brute-force
 * reference for 200 ticks of random movement, each side being fed its own last answer.
 */
#include "battle/CellGridManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "battle/CellGridReference.h"

namespace horde::battle {
namespace {

using Kind = CellGridManager::MemberKind;

// The default grid of most tests below: 11 columns by 17 rows, indices 0 to 186, with cell 93 (row
// 8, column 5) in the middle.
CellGridManager Grid(float w = 4.5f, float h = 8.0f, float margin = 2.0f) {
    CellGridManager grid;
    grid.Init(w, h, margin);
    return grid;
}

TEST(CellGrid, SizesToAnOddCountOfCellsCoveringTheViewAndTheMargin) {
    struct Case { float w, h, margin; int cols, rows; float halfW, halfH, runW, runH; };
    // The numbers follow from a nominal cell of 1.25. With a half width of 4.5 and a margin of 2
    // the band reaches 6.5, and 13 / 1.25 = 10.4 gives 11 columns. The covered half width is (11 +
    // 1) * 0.625 = 7.5, so real cells are a little wider than nominal: 15 / 11, about 1.36.
    for (auto c : std::initializer_list<Case>{
             {4.5f, 8, 2, 11, 17, 6.5f, 10, 7.5f, 11.25f},   // ceil(10.4) = 11; 16 is even, made 17
             {5, 5, 0, 9, 9, 5, 5, 6.25f, 6.25f},             // exactly 8, made 9
             {6.25f, 0.625f, 0, 11, 1, 6.25f, 0.625f, 7.5f, 1.25f},
             {0, 0, 0, 1, 1, 0, 0, 1.25f, 1.25f},
             {-3, std::numeric_limits<float>::quiet_NaN(), 1, 3, 3, 1, 1, 2.5f, 2.5f}}) {  // bad input counts as 0
        CellGridManager grid = Grid(c.w, c.h, c.margin);
        EXPECT_EQ(grid.horizontalCount(), c.cols) << c.w;
        EXPECT_EQ(grid.verticalCount(), c.rows) << c.h;
        EXPECT_EQ(grid.cellCount(), c.cols * c.rows);
        EXPECT_FLOAT_EQ(grid.halfWidthMonster(), c.halfW);
        EXPECT_FLOAT_EQ(grid.halfHeightMonster(), c.halfH);
        EXPECT_FLOAT_EQ(grid.runtimeHalfWidth(), c.runW);
        EXPECT_FLOAT_EQ(grid.runtimeHalfHeight(), c.runH);
        // The member list of cells is one longer than the cell count, so the count must not be
        // used as the size of the list.
        EXPECT_EQ(grid.Cells().size(), static_cast<size_t>(c.cols * c.rows) + 1);  // and the catch-all cell
    }
}

TEST(CellGrid, CellsTileTheCoveredAreaColumnByColumnFromTheTopLeft) {
    CellGridManager grid = Grid();
    // Indices run along a row first: index = row * 11 + column, so 186 is row 16, column 10. Y
    // falls as the row number grows.
    const auto* first = grid.GetCell(0);
    EXPECT_FLOAT_EQ(first->topLeft.x, -7.5f);
    EXPECT_FLOAT_EQ(first->topLeft.y, 11.25f);
    EXPECT_FLOAT_EQ(first->rightBottom.x, -7.5f + 15.0f / 11);
    EXPECT_FLOAT_EQ(first->rightBottom.y, 11.25f - 22.5f / 17);
    const auto* last = grid.GetCell(186);
    EXPECT_EQ(last->cellX, 10);
    EXPECT_EQ(last->cellY, 16);
    EXPECT_FLOAT_EQ(last->rightBottom.x, 7.5f);
    EXPECT_FLOAT_EQ(last->rightBottom.y, -11.25f);
    const auto* catchAll = grid.GetCell(-1);
    EXPECT_EQ(catchAll->cellIndex, -1);
    // The catch-all cell carries the column and row counts as its coordinates, one past the last
    // real ones, so it cannot be mistaken for a cell of the grid.
    EXPECT_EQ(catchAll->cellX, 11);
    EXPECT_EQ(catchAll->cellY, 17);
    EXPECT_EQ(grid.GetCell(187), nullptr);
    // Neighbours share their borders exactly.
    for (int32_t i = 0; i + 1 < 11; ++i) EXPECT_EQ(grid.GetCell(i)->rightBottom.x, grid.GetCell(i + 1)->topLeft.x);
    // Compared with == on purpose: if two neighbours rounded their border differently, a position
    // could fall between them or into both. 11 * j is the first cell of row j.
    for (int32_t j = 0; j + 1 < 17; ++j) EXPECT_EQ(grid.GetCell(11 * j)->rightBottom.y, grid.GetCell(11 * (j + 1))->topLeft.y);
}

TEST(CellGrid, LooksUpCellsWithTheBordersAndTheBandAsStated) {
    CellGridManager grid = Grid();
    // The borders are read from the grid rather than typed in, because the border cases need the
    // exact float: about 0.682 for x and 0.662 for y.
    const float bx = grid.GetCell(93)->rightBottom.x;  // the border between columns 5 and 6
    const float by = grid.GetCell(93)->topLeft.y;      // the border between rows 7 and 8
    struct Case { int32_t pre; float dx, dy; int32_t cell; };
    // The band of 6.5 by 10 is narrower than the covered area of 7.5 by 11.25, so a position may
    // lie inside a cell's rectangle and still give -1. At x = 6.5 the column is (6.5 + 7.5) /
    // 1.364 = 10.27, hence 10, and the cell 8 * 11 + 10 = 98. A search from a known cell looks no
    // further than its direct neighbours; a search from -1 covers the whole grid.
    for (auto c : std::initializer_list<Case>{
             {-1, 0, 0, 93},              // the rig's centre is in the middle cell
             {-1, bx, 0, 94},             // a vertical border belongs to the cell on its right
             {-1, 0, by, 93},             // a horizontal border to the cell whose top it is
             {-1, 6.5f, 0, 98},           // the band's edge is still tracked
             {-1, 6.5001f, 0, -1},        // just beyond it is not
             {-1, 0, -10, 181},
             {-1, 0, -10.001f, -1},
             {93, 0.1f, 0.1f, 93},        // still in the previous cell
             {93, 1, 0, 94},              // one cell on: found among the 3x3 neighbours
             {93, 3, 0, -1},              // two cells on in one tick: dropped to the catch-all cell
             {-1, 3, 0, 95},              // ... and found again from there
             {-1, std::numeric_limits<float>::quiet_NaN(), 0, -1},
             {500, 0, 0, 93}}) {          // an unknown previous cell is searched like -1
        EXPECT_EQ(grid.GetCellGridIndexByPosition(c.pre, c.dx, c.dy), c.cell) << c.pre << " " << c.dx << " " << c.dy;
    }
    // Positions stay in world space and only the rig moves: 106.5 - 100 = 6.5 lands on the band's
    // edge again, while the old centre is now far outside.
    grid.SetRigPosition({100, -50});  // everything is relative to the rig
    EXPECT_EQ(grid.GetCellGridIndexByPosition(-1, 100, -50), 93);
    EXPECT_EQ(grid.GetCellGridIndexByPosition(-1, 106.5f, -50), 98);
    EXPECT_EQ(grid.GetCellGridIndexByPosition(-1, 0, 0), -1);
    EXPECT_TRUE(grid.IsInCellGrid(93, 100, -50));
    // The catch-all cell has no area of its own, so no position is reported as inside it.
    EXPECT_FALSE(grid.IsInCellGrid(-1, 100, -50));
    EXPECT_FALSE(grid.IsInCellGrid(187, 100, -50));
    EXPECT_TRUE(grid.IsValidIndex(186));
    EXPECT_FALSE(grid.IsValidIndex(187));
}

TEST(CellGrid, NeighbourListsWrapIntoTheNextRowAtTheEdgeColumns) {
    CellGridManager grid = Grid();
    using L = std::vector<int32_t>;
    // Neighbours are found by index offsets and not by column, which is why the lists wrap. Around
    // 93 the row above is 93 - 11 = 82 with one on each side. Around 0 the offset 11 - 1 gives 10,
    // and offsets that leave 0 to 186 are dropped.
    EXPECT_EQ(*grid.GetAroundGrid(93, 1), (L{81, 82, 83, 92, 94, 103, 104, 105}));
    EXPECT_EQ(*grid.GetAroundGrid(0, 1), (L{1, 10, 11, 12}));             // 10 is the far end of row 0
    EXPECT_EQ(*grid.GetAroundGrid(11, 1), (L{0, 1, 10, 12, 21, 22, 23}));
    EXPECT_EQ(*grid.GetAroundGrid(186, 1), (L{174, 175, 176, 185}));
    EXPECT_EQ(grid.GetAroundGrid(0, 2)->size(), 12u);
    // A list for n rings includes the inner ones: 5 * 5 - 1 = 24 and 7 * 7 - 1 = 48. Only 1 to 3
    // rings have a list.
    EXPECT_EQ(grid.GetAroundGrid(93, 2)->size(), 24u);
    EXPECT_EQ(grid.GetAroundGrid(93, 3)->size(), 48u);
    EXPECT_EQ(grid.GetAroundGrid(93, 0), nullptr);
    EXPECT_EQ(grid.GetAroundGrid(93, 4), nullptr);
    // The catch-all cell has a list, which is empty, while an unknown index has none and gives
    // null. Callers have to tell the two apart.
    EXPECT_TRUE(grid.GetAroundGrid(-1, 1)->empty());
    EXPECT_EQ(grid.GetAroundGrid(999, 1), nullptr);

    struct Case { float size; int32_t rings; };
    // A ring is added each 1.25, starting at half a cell: 0.625, 1.875 and 3.125. Larger sizes
    // stay at 3 rings, so a bigger reach is not covered by the neighbour lists; negative sizes and
    // NaN give 0.
    for (auto [size, rings] : std::initializer_list<Case>{{0.624f, 0}, {0.625f, 1}, {1.874f, 1}, {1.875f, 2},
                                                         {3.124f, 2}, {3.125f, 3}, {100, 3}, {-1, 0},
                                                         {std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(CellGridManager::GetAroundGridSize(size), rings) << size;
}

TEST(CellGrid, RegistrationMovesAUnitAndRemovalTouchesOnlyItsCell) {
    CellGridManager grid = Grid();
    // The first number is the slot, the key by which the registered cell is looked up and the unit
    // removed; the second is the unit's guid.
    grid.SetEnemy(7, 1000007, 93);
    grid.SetBullet(8, 1000008, true, 93);
    grid.SetBullet(9, 1000009, false, 93);
    grid.SetEnemy(10, 1000010, 93);
    EXPECT_EQ(grid.GetCell(93)->enemyCollisionDic.size(), 2u);
    grid.SetEnemy(7, 1000007, 93);  // already there
    EXPECT_EQ(grid.GetCell(93)->enemyCollisionDic.size(), 2u);
    grid.SetEnemy(7, 1000007, 94);  // moved, not copied
    EXPECT_EQ(grid.RegisteredCell(7), 94);
    EXPECT_EQ(grid.GetCell(93)->enemyCollisionDic.size(), 1u);
    EXPECT_EQ(grid.GetCell(93)->enemyCollisionDic[0].slot, 10u);  // the hole was filled
    EXPECT_EQ(grid.GetCell(93)->myBulletCollisionDic.size(), 1u);
    EXPECT_EQ(grid.GetCell(93)->otherBulletCollisionDic.size(), 1u);
    grid.SetEnemy(10, 1000010, 555);  // an unknown cell is the catch-all cell
    EXPECT_EQ(grid.RegisteredCell(10), -1);
    EXPECT_EQ(grid.GetCell(-1)->enemyCollisionDic.size(), 1u);
    // Removing twice, or removing a slot that was never set, does nothing.
    grid.RemoveEnemy(10);
    grid.RemoveEnemy(10);
    grid.RemoveEnemy(12345);
    // Compared with the named constant and not with -1, since -1 means registered in the catch-all
    // cell.
    EXPECT_EQ(grid.RegisteredCell(10), CellGridManager::kNotRegistered);
    EXPECT_TRUE(grid.GetCell(-1)->enemyCollisionDic.empty());
}

// The fast upkeep against the brute-force reference: same cell for every unit every tick, and
// every unit registered in exactly that cell.
TEST(CellGrid, UpkeepUnderRandomMovementMatchesTheBruteForceReference) {
    CellGridManager grid = Grid();
    CellGridReference reference(grid);
    // The seed is fixed, so a failing tick and unit can be met again on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    // Each side keeps its own previous cell, because the answer depends on it: sharing one would
    // hide a divergence.
    struct U { uint32_t slot; int32_t guid; Kind kind; float x, y, vx, vy; int32_t cell, refCell; };
    std::vector<U> units;
    for (uint32_t i = 0; i < 300; ++i) {
        // Gives 100 units of each kind, so all three member lists of a cell are exercised.
        Kind kind = static_cast<Kind>(i % 3);
        float x = unit(rng) * 9, y = unit(rng) * 12;  // some start outside the band
        int32_t cell = grid.GetCellGridIndexByPosition(-1, x, y);
        units.push_back({i, 1000001 + static_cast<int32_t>(i), kind, x, y, unit(rng) * 3, unit(rng) * 3, cell, cell});
        if (kind == Kind::Enemy) grid.SetEnemy(i, units.back().guid, cell);
        else grid.SetBullet(i, units.back().guid, kind == Kind::MyBullet, cell);
        reference.Set(kind, units.back().guid, cell);
    }
    for (int tick = 0; tick < 200; ++tick) {
        // The rig drifts to (1.99, -3.98) by the last tick, so units change cells through the
        // rig's movement as well as their own.
        grid.SetRigPosition({0.01f * static_cast<float>(tick), -0.02f * static_cast<float>(tick)});
        for (U& u : units) {
            // Speeds reach 3 per axis. A step of 0.8 moves a unit up to 2.4, more than one cell of
            // 1.36, and so can take the path through the catch-all cell; a step of 0.1 moves it
            // 0.3 at most.
            float step = tick % 50 == 0 ? 0.8f : 0.1f;  // now and then far enough to jump two cells
            u.x += u.vx * step;
            u.y += u.vy * step;
            // The turning points lie outside the band, so units can leave it and come back, which
            // moves them in and out of the catch-all cell.
            if (std::fabs(u.x) > 10) u.vx = -u.vx;
            if (std::fabs(u.y) > 13) u.vy = -u.vy;
            u.cell = u.kind == Kind::Enemy ? grid.UpdateEnemyCell(u.slot, u.guid, u.cell, u.x, u.y)
                                           : grid.UpdateBulletCell(u.slot, u.guid, u.kind == Kind::MyBullet, u.cell, u.x, u.y);
            u.refCell = reference.Update(u.kind, u.guid, u.refCell, u.x, u.y);
            // Stops at the first difference, since the wrong cell would be fed into the next tick
            // and spoil what follows.
            ASSERT_EQ(u.cell, u.refCell) << "tick " << tick << " unit " << u.slot;
            ASSERT_EQ(grid.RegisteredCell(u.slot), u.cell);
        }
        if (tick % 40 == 0) {
            // Expects a list of exactly one cell, which catches a unit left behind in its old cell
            // as well as one that was lost.
            for (const U& u : units) ASSERT_EQ(reference.CellsOf(u.kind, u.guid), std::vector<int32_t>{u.cell});
        }
    }
    // Starts at -1 to take in the catch-all cell. Equal sizes show that no stale members remain,
    // and the loop over the enemies checks the link back from list to slot.
    for (int32_t cell = -1; cell < grid.cellCount(); ++cell) {
        const auto* c = grid.GetCell(cell);
        EXPECT_EQ(c->enemyCollisionDic.size(), reference.MemberCount(cell, Kind::Enemy)) << cell;
        EXPECT_EQ(c->myBulletCollisionDic.size(), reference.MemberCount(cell, Kind::MyBullet)) << cell;
        EXPECT_EQ(c->otherBulletCollisionDic.size(), reference.MemberCount(cell, Kind::OtherBullet)) << cell;
        for (const auto& m : c->enemyCollisionDic) EXPECT_EQ(grid.RegisteredCell(m.slot), cell);
    }
}

}  // namespace
}  // namespace horde::battle
