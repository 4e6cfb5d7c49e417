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

    struct Run {
        int32_t begin, end;
    };
    static constexpr int kMaxRuns = 8;

    // The runs of cell-ordered positions whose cells meet the disc of radius `reach` around (x, y):
    // one run per grid row, cut to the columns the disc spans in that row. Returns their number.
    // `reach` is at most three cells (the caller picks the cell size), so kMaxRuns rows suffice.
    int DiscRuns(double x, double y, double reach, Run* runs) const {
        const double fx = (x - minX_) * invCell_, fy = (y - minY_) * invCell_, r = reach * invCell_;
        const int y0 = Clamp(fy - r, rows_);
        const int y1 = std::min(Clamp(fy + r, rows_), y0 + kMaxRuns - 1);
        int count = 0;
        for (int row = y0; row <= y1; ++row) {
            const double dy = std::max({0.0, row - fy, fy - (row + 1)});
            const double half = dy > 0 ? std::sqrt(std::max(0.0, r * r - dy * dy)) : r;
            const int32_t* rowStart = cellStart_.data() + static_cast<size_t>(row) * static_cast<size_t>(columns_);
            runs[count++] = {rowStart[Clamp(fx - half, columns_)], rowStart[Clamp(fx + half, columns_) + 1]};
        }
        return count;
    }

private:
    int Column(double x) const { return Clamp((x - minX_) * invCell_, columns_); }
    int Row(double y) const { return Clamp((y - minY_) * invCell_, rows_); }
    // Clamped first, so the conversion truncates a non-negative value: the floor, without a call.
    static int Clamp(double cell, int count) {
        return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(count - 1)));
    }

    double minX_ = 0, minY_ = 0, invCell_ = 1;
    int columns_ = 1, rows_ = 1;
    size_t maxCells_ = 1;
    std::vector<int32_t> cellOf_;     // per input point
    std::vector<int32_t> order_;      // per point, in cell order
    std::vector<int32_t> cellStart_;  // per cell + 1: the run of cell c is [start[c], start[c + 1])
};

}  // namespace horde::engine::crowd
