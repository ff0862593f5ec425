/*
 * Adapts the scan's report lines to the row interface that a report view reads: each call forwards
 * to lines_ and builds the Qt string on demand, so no converted text is stored here.
 */
#include "window/report/ReportModel.h"

namespace banksift {

namespace {

// The report's words and labels are ASCII.
QString Text(std::string_view words) {
    return QString::fromLatin1(words.data(), static_cast<qsizetype>(words.size()));
}

} // namespace

ReportModel::ReportModel(std::shared_ptr<const BankMap> banks) : lines_(std::move(banks)) {}

QString ReportModel::title() const {
    return Text(lines_.title());
}

QString ReportModel::line(qint64 row) const {
    return Text(lines_.line(row));
}

bool ReportModel::isHeading(qint64 row) const {
    return lines_.kindOf(row) == ReportLines::Kind::Heading;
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

ReportRows::Banks ReportModel::banksOf(qint64 row) const {
    const std::int64_t bank = lines_.bankOf(row);
    // A negative bank marks a row that lists none; the default Banks has last below first, so
    // empty() is true for it.
    if (bank < 0)
        return {};
    return {bank, bank};
}

} // namespace banksift
