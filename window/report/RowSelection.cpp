/*
 * Keeps a selection as two parts: settled runs, and one run between the anchor and the row last
 * stretched to. Setting an anchor settles the current selection, toggling does so with one row
 * turned over, and stretching replaces just the second part. Queries look at both parts.
 */
#include "window/report/RowSelection.h"

#include <algorithm>

namespace banksift {

namespace {

// Sorts runs and joins those that overlap or touch.
std::vector<RowSelection::Run> Joined(std::vector<RowSelection::Run> runs) {
    std::sort(runs.begin(), runs.end());
    std::vector<RowSelection::Run> joined;
    for (const RowSelection::Run& run : runs) {
        // The + 1 joins neighbours too: 3-5 and 6-8 become 3-8. Taking the larger end keeps 1-9
        // whole when 2-4 follows.
        if (!joined.empty() && run.first <= joined.back().second + 1)
            joined.back().second = std::max(joined.back().second, run.second);
        else
            joined.push_back(run);
    }
    return joined;
}

} // namespace

void RowSelection::clear() {
    kept_.clear();
    stretched_ = {-1, -2};
    anchor_ = -1;
}

void RowSelection::selectOnly(qint64 row) {
    kept_.clear();
    stretched_ = {row, row};
    anchor_ = row;
}

void RowSelection::toggle(qint64 row) {
    const bool wasSelected = contains(row);
    std::vector<Run> runs = this->runs();
    if (wasSelected) {
        std::vector<Run> rest;
        for (const Run& run : runs) {
            if (run.second < row || run.first > row) {
                rest.push_back(run);
                continue;
            }
            // Splits the run round row: 2-8 without 5 leaves 2-4 and 6-8; a run of row alone
            // leaves nothing.
            if (run.first < row)
                rest.emplace_back(run.first, row - 1);
            if (row < run.second)
                rest.emplace_back(row + 1, run.second);
        }
        runs = std::move(rest);
    } else {
        runs.emplace_back(row, row);
    }
    kept_ = Joined(std::move(runs));
    stretched_ = {-1, -2};
    anchor_ = row;
}

void RowSelection::setAnchor(qint64 row) {
    kept_ = runs();
    stretched_ = {-1, -2};
    anchor_ = row;
}

void RowSelection::stretchTo(qint64 row) {
    if (anchor_ < 0) {
        selectOnly(row);
        return;
    }
    // Overwrites the earlier stretch: from anchor 10, going to 15 and then 7 leaves 7-10.
    stretched_ = {std::min(anchor_, row), std::max(anchor_, row)};
}

void RowSelection::selectAll(qint64 rows) {
    kept_.clear();
    if (rows > 0)
        kept_.emplace_back(0, rows - 1);
    stretched_ = {-1, -2};
}

bool RowSelection::contains(qint64 row) const noexcept {
    if (stretched_.first <= row && row <= stretched_.second)
        return true;
    const auto after =
        std::upper_bound(kept_.begin(), kept_.end(), Run{row, row},
                         [](const Run& a, const Run& b) { return a.first < b.first; });
    // As kept runs are disjoint, only the last one starting at or before row can hold it.
    return after != kept_.begin() && std::prev(after)->second >= row;
}

std::vector<RowSelection::Run> RowSelection::runs() const {
    std::vector<Run> runs = kept_;
    if (stretched_.first <= stretched_.second)
        runs.push_back(stretched_);
    return Joined(std::move(runs));
}

} // namespace banksift
