#pragma once

#include "window/report/BankRank.h"

#include <QAbstractListModel>
#include <QStringList>

namespace banksift {

// The lines of a scan's report, one row a line, each made from the bank map when it is asked for.
class ReportModel : public QAbstractListModel {
    Q_OBJECT

public:
    ReportModel(std::shared_ptr<const BankMap> banks, QObject* parent = nullptr);

    // 1 when no bank is unused, else both headings and a line for every bank.
    static qint64 LineCount(const BankMap& banks);

    const BankMap& banks() const noexcept { return rank_.banks(); }
    QString title() const;
    qint64 lineCount() const noexcept { return lines_; }
    QString line(qint64 row) const;

    // The row that lists bank, or -1 when the report lists no bank.
    qint64 rowOfBank(qint64 bank) const noexcept;

    // The rows from first to last, both included, joined by line feeds.
    QString joinedLines(qint64 first, qint64 last) const;

    // The lines among which the widest one is: the headings and the last bank's label.
    QStringList widestCandidates() const;

    // Rows past the largest int are not shown.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    bool listsBanks() const noexcept { return lines_ > 1; }
    qint64 usedHeadingRow() const noexcept { return rank_.unused() + 1; }

    BankRank rank_;
    qint64 lines_;
};

} // namespace banksift
