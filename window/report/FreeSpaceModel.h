#pragma once

#include "scan/FreeSpace.h"
#include "window/report/ReportRows.h"
#include "window/threads/BlockingCall.h"

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

namespace banksift {

// Reads blocks of free runs again for the window, one at a time on a thread of its own: a block
// asked for is waited for a moment, then left to arrive, so that a stalled disk never holds the
// window. A block that was read once stays kept in the runs for a while.
class FreeSpaceLoader : public QObject {
    Q_OBJECT

public:
    // How long asking for a block waits before it is left to arrive.
    static constexpr std::chrono::milliseconds Wait{40};

    explicit FreeSpaceLoader(std::shared_ptr<const FreeSpaceRuns> runs);

    // The runs of block: at once when they are kept or read within the wait, else nothing, and
    // arrived() follows once they are read.
    FreeSpaceRuns::BlockRuns get(std::int64_t block);

    // What stopped a read, once one failed; nothing is read after it.
    const QString& failure() const noexcept { return failure_; }

Q_SIGNALS:
    void arrived();
    void failed(const QString& message);

private:
    void startNext();
    void collect();

    std::shared_ptr<const FreeSpaceRuns> runs_;
    std::unique_ptr<BlockingCall<FreeSpaceRuns::BlockRuns>> call_;
    std::int64_t reading_ = -1;
    std::deque<std::int64_t> wanted_;
    QTimer poll_;
    QString failure_;
};

// The lines of the Free space view: one a run, made from the run's block when it is asked for; a
// run whose block is being read shows as an ellipsis until it arrives. One line that says so when
// there is no run, or when the runs are not counted.
class FreeSpaceModel final : public ReportRows {
public:
    // A model of one line: note.
    explicit FreeSpaceModel(QString note);
    FreeSpaceModel(std::shared_ptr<const FreeSpaceRuns> runs, FreeSpaceLoader& loader);

    static const QString Pending;

    const std::shared_ptr<const FreeSpaceRuns>& runs() const noexcept { return runs_; }

    qint64 lineCount() const override;
    QString line(qint64 row) const override;
    bool isHeading(qint64 /*row*/) const override { return false; }
    // Reads the log: never called on the window's thread for a model of runs.
    QString joinedLines(qint64 first, qint64 last) const override;
    QStringList widestCandidates() const override;

    // The widest lines that any choice may show for a log of length bytes, with the notes of rom.
    static QStringList WidestLines(std::int64_t length, const RomCheck* rom = nullptr);

    // The row of the first run that ends at or after offset, the last run when none does, or -1
    // when there is none or its block has not arrived yet.
    qint64 rowAt(std::int64_t offset) const;

    // The run that row shows; nothing for a note, or while its block is being read.
    std::optional<FreeRun> runOf(qint64 row) const;

private:
    std::shared_ptr<const FreeSpaceRuns> runs_;
    FreeSpaceLoader* loader_ = nullptr;
    QString note_;
};

} // namespace banksift
