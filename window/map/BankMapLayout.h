#pragma once

#include <QRect>
#include <QRgb>
#include <QSize>

namespace banksift {

// The grid that stands for the banks of a log: square cells pitch pixels apart, columns a row,
// each cell showing banksPerCell consecutive banks (the last one may show fewer).
// Coordinates are relative to the grid's top left corner, where its 1-pixel frame starts.
struct BankGrid {
    // Cells this big or bigger get a line of their own around them; smaller ones touch.
    static constexpr int SeparatedPitch = 8;

    qint64 banks = 0;
    qint64 banksPerCell = 1;
    int columns = 16;
    int rows = 0;
    int pitch = 16;

    qint64 cells() const { return (banks + banksPerCell - 1) / banksPerCell; }
    qint64 firstBank(qint64 cell) const { return cell * banksPerCell; }
    qint64 bankCount(qint64 cell) const;
    qint64 cellOf(qint64 bank) const { return bank / banksPerCell; }
    bool separated() const { return pitch >= SeparatedPitch; }

    // Frame included.
    QSize size() const;
    // The coloured square of a cell, without its lines.
    QRect cellRect(qint64 cell) const;
    // The cell under a point of the grid, lines included; -1 where there is none.
    qint64 cellAt(QPoint point) const;
};

inline constexpr QSize DefaultGridLimit{512, 256};
inline constexpr int LargestPitch = 16;
inline constexpr int SmallestPitch = 4;
inline constexpr int NarrowestColumns = 16;

// The grid that fits limit (frame aside) with the fewest banks a cell, then the biggest cells, then
// the fewest columns; columns are 16 times a power of two, banks a cell a power of two.
BankGrid ChooseGrid(qint64 banks, QSize limit = DefaultGridLimit);

// The colour of a cell with unusedBanks of its banks unused: used when none is, unused when all
// are, in between by their share; one unused bank already shows a fifth of the way, so it can be
// seen.
QRgb CellShade(QRgb used, QRgb unused, qint64 unusedBanks, qint64 banks);

} // namespace banksift
