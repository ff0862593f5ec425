#include "window/report/ReportModel.h"

#include "scan/BankScan.h"
#include "scan/ReportText.h"

#include <algorithm>
#include <limits>

namespace banksift {

namespace {

QString Text(std::string_view words) {
    return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

const QString NoneUnusedLine = Text(ReportText::NoneUnused);
const QString UnusedHeading = Text(ReportText::UnusedHeading);
const QString UsedHeading = Text(ReportText::UsedHeading);

QString Label(qint64 bank) {
    return QString::fromStdString(BankLabel(bank));
}

} // namespace

ReportModel::ReportModel(std::shared_ptr<const BankMap> banks, QObject* parent)
    : QAbstractListModel(parent), rank_(std::move(banks)), lines_(LineCount(rank_.banks())) {}

qint64 ReportModel::LineCount(const BankMap& banks) {
    return banks.countUnused() == 0 ? 1 : 2 + banks.size();
}

QString ReportModel::title() const {
    return Text(listsBanks() ? ReportText::UnusedTitle : ReportText::NoneUnusedTitle);
}

QString ReportModel::line(qint64 row) const {
    if (!listsBanks())
        return NoneUnusedLine;
    const qint64 usedHeading = usedHeadingRow();
    if (row == 0)
        return UnusedHeading;
    if (row == usedHeading)
        return UsedHeading;
    return row < usedHeading ? Label(rank_.select(false, row - 1))
                             : Label(rank_.select(true, row - usedHeading - 1));
}

qint64 ReportModel::rowOfBank(qint64 bank) const noexcept {
    if (!listsBanks() || bank < 0 || bank >= rank_.banks().size())
        return -1;
    const qint64 rank = rank_.rankOf(bank);
    return rank_.banks().isUsed(bank) ? usedHeadingRow() + 1 + rank : 1 + rank;
}

QString ReportModel::joinedLines(qint64 first, qint64 last) const {
    QString text;
    const BankMap& banks = rank_.banks();
    // Within one list the next line is the next bank of the same verdict: a walk, no search.
    qint64 bank = -1;
    bool listUsed = false;
    for (qint64 row = first; row <= last; ++row) {
        if (row > first)
            text += QLatin1Char('\n');
        if (!listsBanks() || row == 0 || row == usedHeadingRow()) {
            text += line(row);
            bank = -1;
            continue;
        }
        const bool used = row > usedHeadingRow();
        if (bank < 0 || used != listUsed) {
            bank = rank_.select(used, used ? row - usedHeadingRow() - 1 : row - 1);
            listUsed = used;
        } else {
            do
                ++bank;
            while (banks.isUsed(bank) != used);
        }
        text += Label(bank);
    }
    return text;
}

QStringList ReportModel::widestCandidates() const {
    if (!listsBanks())
        return {NoneUnusedLine};
    return {UnusedHeading, UsedHeading, Label(rank_.banks().size() - 1)};
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid()
               ? 0
               : static_cast<int>(std::min<qint64>(lines_, std::numeric_limits<int>::max()));
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return line(index.row());
}

} // namespace banksift
