#pragma once
// A uniform grid over a set of points, rebuilt from scratch each step by a counting sort: the
// points' indices ordered cell by cell (within a cell, in input order) and each cell's run in
// that order. Storage is flat, reserved by Reserve and never grown by Build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace horde::engine::crowd {

class NeighborGrid {
public:
    void Reserve(int points);  // allocates; Build with at most `points` points then allocates nothing

    // Buckets points [0, n) (n <= the reserved count, finite coordinates). The cell side is
    // `cellSize`, or larger when the points spread so far that the cells would outnumber the
    // reserve; a query stays exact either way.
    void Build(const float* x, const float* y, int n, double cellSize);

    const int32_t* Order() const { return order_.data(); }  // position in cell order -> input index

    // visit(begin, end) for each run of cell-ordered positions whose cells meet the square of
    // half side `reach` around (x, y): one run per grid row.
    template <class Visit>
    void VisitSquare(double x, double y, double reach, Visit&& visit) const {
        const int x0 = Column(x - reach), x1 = Column(x + reach);
        const int y0 = Row(y - reach), y1 = Row(y + reach);
        for (int row = y0; row <= y1; ++row) {
            const int32_t* rowStart = cellStart_.data() + static_cast<size_t>(row) * static_cast<size_t>(columns_);
            visit(rowStart[x0], rowStart[x1 + 1]);
        }
    }

private:
    int Column(double x) const { return Clamp((x - minX_) * invCell_, columns_); }
    int Row(double y) const { return Clamp((y - minY_) * invCell_, rows_); }
    static int Clamp(double cell, int count) {
        return static_cast<int>(std::clamp(std::floor(cell), 0.0, static_cast<double>(count - 1)));
    }

    double minX_ = 0, minY_ = 0, invCell_ = 1;
    int columns_ = 1, rows_ = 1;
    size_t maxCells_ = 1;
    std::vector<int32_t> cellOf_;     // per input point
    std::vector<int32_t> order_;      // per point, in cell order
    std::vector<int32_t> cellStart_;  // per cell + 1: the run of cell c is [start[c], start[c + 1])
};

}  // namespace horde::engine::crowd
