#pragma once

#include "scan/FreeRanges.h"

#include <QAbstractListModel>
#include <QStringList>

namespace banksift {

// The unused banks as runs, one row a run, each made from the bank map when it is asked for; one
// row that says so when no bank is unused.
class RangesModel : public QAbstractListModel {
    Q_OBJECT

public:
    RangesModel(std::shared_ptr<const BankMap> banks, QObject* parent = nullptr);

    static const QString NoneUnused;

    const FreeRanges& ranges() const noexcept { return ranges_; }
    qint64 lineCount() const noexcept { return std::max<qint64>(1, ranges_.count()); }
    QString line(qint64 row) const;

    // The row of the run that holds bank or, for a used bank, of the next run (the last run when
    // none follows); -1 when no bank is unused.
    qint64 rowOfBank(qint64 bank) const noexcept;

    // The rows from first to last, both included, joined by line feeds; safe on any thread.
    QString joinedLines(qint64 first, qint64 last) const;

    // The lines among which the widest one is.
    QStringList widestCandidates() const;

    // Rows past the largest int are not shown.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    FreeRanges ranges_;
};

} // namespace banksift
