#include "engine/crowd/NeighborGrid.h"

namespace horde::engine::crowd {

void NeighborGrid::Reserve(int points) {
    const size_t n = static_cast<size_t>(std::max(points, 0));
    // Room for a sparse crowd spread over a few cells per agent before the cells have to grow.
    maxCells_ = 4 * n + 256;
    if (cellOf_.size() < n) {
        cellOf_.resize(n);
        order_.resize(n);
    }
    if (cellStart_.size() < maxCells_ + 1) cellStart_.resize(maxCells_ + 1);
}

void NeighborGrid::Build(const float* x, const float* y, int n, double cellSize) {
    if (n <= 0) return;  // nothing to query; storage may not even be reserved yet
    double minX = x[0], maxX = x[0], minY = y[0], maxY = y[0];
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, static_cast<double>(x[i]));
        maxX = std::max(maxX, static_cast<double>(x[i]));
        minY = std::min(minY, static_cast<double>(y[i]));
        maxY = std::max(maxY, static_cast<double>(y[i]));
    }
    double cell = cellSize > 0 && std::isfinite(cellSize) ? cellSize : 1.0;
    double columns = 0, rows = 0;
    for (;;) {  // doubles in double precision, so this ends for any finite extent
        columns = std::floor((maxX - minX) / cell) + 1;
        rows = std::floor((maxY - minY) / cell) + 1;
        if (columns * rows <= static_cast<double>(maxCells_)) break;
        cell *= 2;
    }
    minX_ = minX;
    minY_ = minY;
    invCell_ = 1.0 / cell;
    columns_ = static_cast<int>(columns);
    rows_ = static_cast<int>(rows);
    const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);

    std::fill(cellStart_.begin(), cellStart_.begin() + static_cast<std::ptrdiff_t>(cells + 1), 0);
    for (int i = 0; i < n; ++i) {
        const int c = Row(y[i]) * columns_ + Column(x[i]);
        cellOf_[static_cast<size_t>(i)] = c;
        ++cellStart_[static_cast<size_t>(c)];
    }
    int32_t running = 0;
    for (size_t c = 0; c < cells; ++c) {
        running += cellStart_[c];
        cellStart_[c] = running;  // for now the end of cell c
    }
    cellStart_[cells] = running;
    // Filling backwards leaves each cell's points in input order and each start[c] at its begin.
    for (int i = n - 1; i >= 0; --i) {
        order_[static_cast<size_t>(--cellStart_[static_cast<size_t>(cellOf_[static_cast<size_t>(i)])])] = i;
    }
}

}  // namespace horde::engine::crowd
