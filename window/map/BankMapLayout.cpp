/*
 * Turns a bank count and a pixel limit into a grid of square cells, and maps between cells, pixels
 * and shades. ChooseGrid fixes the columns, rows, pitch and banks a cell, on which the BankGrid
 * geometry then relies. Drawing and hit testing agree because cellRect and cellAt share the same
 * 1-pixel offset and pitch.
 */
#include "window/map/BankMapLayout.h"

#include <algorithm>
#include <cmath>

namespace banksift {

qint64 BankGrid::bankCount(qint64 cell) const {
    // The last cell holds the remainder: 300 banks at 8 a cell leave 4 for cell 37; cells past the
    // end give 0.
    return std::clamp(banks - firstBank(cell), qint64{0}, banksPerCell);
}

QSize BankGrid::size() const {
    if (banks == 0)
        return {};
    // Separated cells carry one line within their pitch, so only one closing line is added;
    // touching cells need both frame edges.
    const int border = separated() ? 1 : 2;
    return {columns * pitch + border, rows * pitch + border};
}

QRect BankGrid::cellRect(qint64 cell) const {
    if (cell < 0 || cell >= cells())
        return {};
    const auto column = static_cast<int>(cell % columns);
    const auto row = static_cast<int>(cell / columns);
    const int side = separated() ? pitch - 1 : pitch;
    return {column * pitch + 1, row * pitch + 1, side, side};
}

qint64 BankGrid::cellAt(QPoint point) const {
    // Negative values must be rejected before dividing, as -1 / pitch would round to column 0.
    const int x = point.x() - 1;
    const int y = point.y() - 1;
    if (x < 0 || y < 0 || x >= columns * pitch || y >= rows * pitch)
        return -1;
    const qint64 cell = qint64{y / pitch} * columns + x / pitch;
    return cell < cells() ? cell : -1;
}

BankGrid ChooseGrid(qint64 banks, QSize limit) {
    // These minimums guarantee that 16 cells in one row fit, so doubling banksPerCell always ends
    // the search.
    const int width = std::max(limit.width(), NarrowestColumns * SmallestPitch);
    const int height = std::max(limit.height(), SmallestPitch);
    BankGrid grid;
    grid.banks = banks;
    for (grid.banksPerCell = 1;; grid.banksPerCell *= 2) {
        const qint64 cells = grid.cells();
        for (grid.pitch = LargestPitch; grid.pitch >= SmallestPitch; --grid.pitch) {
            for (grid.columns = NarrowestColumns; grid.columns * grid.pitch <= width;
                 grid.columns *= 2) {
                const qint64 rows = (cells + grid.columns - 1) / grid.columns;
                // By default 1024 banks first fit at pitch 8, with 32 columns and 32 rows.
                if (rows * grid.pitch <= height) {
                    grid.rows = static_cast<int>(rows);
                    return grid;
                }
            }
        }
    }
}

QRgb CellShade(QRgb used, QRgb unused, qint64 unusedBanks, qint64 banks) {
    if (unusedBanks <= 0 || banks <= 0)
        return used;
    if (unusedBanks >= banks)
        return unused;
    // One unused bank of 4 gives 0.4, so a channel going from 255 to 55 becomes 175.
    const double share = 0.2 + 0.8 * static_cast<double>(unusedBanks) / static_cast<double>(banks);
    const auto mix = [share](int from, int to) {
        return static_cast<int>(std::lround(from + (to - from) * share));
    };
    return qRgb(mix(qRed(used), qRed(unused)), mix(qGreen(used), qGreen(unused)),
                mix(qBlue(used), qBlue(unused)));
}

} // namespace banksift
