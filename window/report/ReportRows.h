#pragma once

#include <QString>
#include <QStringList>

namespace banksift {

// What a report view shows: a count of rows, each made when it is painted or read.
class ReportRows {
public:
    virtual ~ReportRows() = default;

    virtual qint64 lineCount() const = 0;

    // row lies below lineCount().
    virtual QString line(qint64 row) const = 0;
    virtual bool isHeading(qint64 row) const = 0;

    // The rows from first to last, both included, joined by line feeds.
    virtual QString joinedLines(qint64 first, qint64 last) const = 0;

    // The lines among which the widest one is, whatever the font.
    virtual QStringList widestCandidates() const = 0;

    // The banks whose line row is, numbered as the lines number them, and what makes them the
    // whole log's: a bank's own line, or for a run of unused banks the used ones the run comes
    // after (and those after the last run). None for a heading and a line of no bank.
    struct Banks {
        qint64 first = 0;
        qint64 last = -1;
        qint64 offset = 0;
        bool empty() const noexcept { return last < first; }
    };
    virtual Banks banksOf(qint64 /*row*/) const { return {}; }
};

} // namespace banksift
