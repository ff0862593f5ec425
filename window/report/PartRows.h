/*
 * Strings several models together into one list of rows, with a heading row before the rows of
 * each. The constructor works out the row at which each part starts; partOf finds the part of a
 * row from these starts, and the other methods then subtract the start and the heading to get the
 * model's own row. Banks are translated likewise by the part's first bank. The starts are computed
 * once, so a model's line count must not change afterwards.
 */
#pragma once

#include "window/report/ReportRows.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <vector>

namespace banksift {

// The lines of a log in named parts (a program's PRG, then its CHR): each part's heading, then the
// part's own lines, its banks numbered from 0 within it. Model is a view's model of one part, with
// rowOfBank.
template <typename Model> class PartRows final : public ReportRows {
public:
    struct Part {
        QString heading;
        qint64 firstBank = 0; // in the whole log
        qint64 banks = 0;
        std::unique_ptr<const Model> model;
    };

    // Parts of 3 and 5 lines start at rows 0 and 4 and make 10 rows in all. The loop must read
    // parts_, since the parameter has been moved from.
    explicit PartRows(std::vector<Part> parts) : parts_(std::move(parts)) {
        qint64 row = 0;
        for (const Part& part : parts_) {
            starts_.push_back(row);
            row += 1 + part.model->lineCount();
        }
        count_ = row;
    }

    const std::vector<Part>& parts() const noexcept { return parts_; }

    qint64 lineCount() const override { return count_; }

    QString line(qint64 row) const override {
        const std::size_t p = partOf(row);
        // The heading comes out as -1 and the model's first line as 0.
        const qint64 inside = row - starts_[p] - 1;
        return inside < 0 ? parts_[p].heading : parts_[p].model->line(inside);
    }

    bool isHeading(qint64 row) const override {
        const std::size_t p = partOf(row);
        const qint64 inside = row - starts_[p] - 1;
        return inside < 0 || parts_[p].model->isHeading(inside);
    }

    QString joinedLines(qint64 first, qint64 last) const override {
        QString text;
        for (std::size_t p = 0; p < parts_.size(); ++p) {
            const qint64 begin = std::max(first, starts_[p]);
            // The heading takes the start row itself, so start plus line count is the part's last
            // row, not one past it.
            const qint64 end = std::min(last, starts_[p] + parts_[p].model->lineCount());
            if (begin > end)
                continue;
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            if (begin == starts_[p]) {
                text += parts_[p].heading;
                if (end > begin)
                    text += QLatin1Char('\n');
            }
            // A part begun at its heading would give -1 here. When the heading is all that is
            // wanted, to is -1 and the model is not asked.
            const qint64 from = std::max<qint64>(begin - starts_[p] - 1, 0);
            const qint64 to = end - starts_[p] - 1;
            if (to >= from)
                text += parts_[p].model->joinedLines(from, to);
        }
        return text;
    }

    QStringList widestCandidates() const override {
        QStringList lines;
        for (const Part& part : parts_)
            lines += QStringList{part.heading} + part.model->widestCandidates();
        return lines;
    }

    Banks banksOf(qint64 row) const override {
        const std::size_t p = partOf(row);
        const qint64 inside = row - starts_[p] - 1;
        if (inside < 0)
            return {};
        Banks banks = parts_[p].model->banksOf(inside);
        // Added rather than set, so that an offset the model gave itself is kept.
        banks.offset += parts_[p].firstBank;
        return banks;
    }

    // The row of bank (of the whole log) in its part's lines; -1 when its part lists no bank.
    qint64 rowOfBank(qint64 bank) const {
        for (std::size_t p = 0; p < parts_.size(); ++p) {
            const Part& part = parts_[p];
            // In a part whose first bank is 8, bank 10 is the model's bank 2. A bank that lies in
            // no part ends at the -1 below.
            if (bank >= part.firstBank && bank < part.firstBank + part.banks) {
                const qint64 row = part.model->rowOfBank(bank - part.firstBank);
                return row < 0 ? -1 : starts_[p] + 1 + row;
            }
        }
        return -1;
    }

private:
    // Takes the last start that is not beyond row: with starts 0 and 4, row 3 is in part 0 and row
    // 4 in part 1. Needs at least one part and a row of 0 or more; a row past the end counts to
    // the last part.
    std::size_t partOf(qint64 row) const {
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), row);
        return static_cast<std::size_t>(after - starts_.begin() - 1);
    }

    std::vector<Part> parts_;
    std::vector<qint64> starts_;
    qint64 count_ = 0;
};

} // namespace banksift
