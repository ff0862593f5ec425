#pragma once

#include "scan/ReportLines.h"

#include <QAbstractListModel>
#include <QStringList>

namespace banksift {

// The report's lines as the window shows them, one row a line: the words and rows are the scan's
// report lines, turned into the window's text.
class ReportModel : public QAbstractListModel {
    Q_OBJECT

public:
    ReportModel(std::shared_ptr<const BankMap> banks, QObject* parent = nullptr);

    const ReportLines& lines() const noexcept { return lines_; }
    QString title() const;
    qint64 lineCount() const noexcept { return lines_.count(); }
    QString line(qint64 row) const;

    // The row that lists bank, or -1 when the report lists no bank.
    qint64 rowOfBank(qint64 bank) const noexcept { return lines_.rowOf(bank); }

    // The rows from first to last, both included, joined by line feeds.
    QString joinedLines(qint64 first, qint64 last) const;

    // The lines among which the widest one is.
    QStringList widestCandidates() const;

    // Rows past the largest int are not shown.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ReportLines lines_;
};

} // namespace banksift
