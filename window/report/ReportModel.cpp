#include "window/report/ReportModel.h"

#include <algorithm>
#include <limits>

namespace banksift {

namespace {

// The report's words and labels are ASCII.
QString Text(std::string_view words) {
    return QString::fromLatin1(words.data(), static_cast<qsizetype>(words.size()));
}

} // namespace

ReportModel::ReportModel(std::shared_ptr<const BankMap> banks, QObject* parent)
    : QAbstractListModel(parent), lines_(std::move(banks)) {}

QString ReportModel::title() const {
    return Text(lines_.title());
}

QString ReportModel::line(qint64 row) const {
    return Text(lines_.line(row));
}

QString ReportModel::joinedLines(qint64 first, qint64 last) const {
    return Text(lines_.text(first, last, "\n"));
}

QStringList ReportModel::widestCandidates() const {
    QStringList candidates;
    for (const std::string& line : lines_.widestCandidates())
        candidates.append(Text(line));
    return candidates;
}

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0
                            : static_cast<int>(std::min<qint64>(lines_.count(),
                                                                std::numeric_limits<int>::max()));
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return line(index.row());
    // A screen reader hears a list's heading as one, where the eye sees it by its words.
    if (role == Qt::AccessibleDescriptionRole &&
        lines_.kindOf(index.row()) == ReportLines::Kind::Heading)
        return QStringLiteral("heading");
    return {};
}

} // namespace banksift
