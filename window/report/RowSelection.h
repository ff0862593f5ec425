#pragma once

#include <QtGlobal>
#include <utility>
#include <vector>

namespace banksift {

// The selected rows of a list as runs, so that any selection of any number of rows costs a few
// numbers. A click or a move starts a run from its anchor, a shift click or move stretches that
// run, a control click turns one row over and keeps the rest.
class RowSelection {
public:
    using Run = std::pair<qint64, qint64>; // rows, both included

    void clear();

    // Only row is selected; it is the anchor of what follows.
    void selectOnly(qint64 row);

    // Turns row over, keeping the other rows; it is the anchor of what follows.
    void toggle(qint64 row);

    // Keeps what is selected and makes row the anchor of what follows, as when the current row
    // moves without selecting.
    void setAnchor(qint64 row);

    // What was selected before the last anchor was set, and the rows from the anchor to row;
    // only row when there is no anchor.
    void stretchTo(qint64 row);

    void selectAll(qint64 rows);

    bool isEmpty() const noexcept { return kept_.empty() && stretched_.second < stretched_.first; }
    bool contains(qint64 row) const noexcept;

    // The selected rows as runs in ascending order, none touching another.
    std::vector<Run> runs() const;

private:
    std::vector<Run> kept_; // in order, disjoint and apart
    Run stretched_{-1, -2}; // the anchor's run, added to kept_; empty when second < first
    qint64 anchor_ = -1;
};

} // namespace banksift
