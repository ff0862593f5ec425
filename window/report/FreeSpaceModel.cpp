/*
 * Makes the lines of free runs from blocks that are read again on demand. The model turns a row
 * into a block and a place within it, and the loader gives that block's runs or nothing, which
 * shows as a placeholder. One read runs at a time: get() queues, startNext() launches, and
 * collect(), called by the timer or by get(), ends the read, starts the next and signals. Finished
 * blocks are held by the runs object, which the reading thread shares.
 */
#include "window/report/FreeSpaceModel.h"

#include "scan/BankLabel.h"
#include "scan/FreeSpaceText.h"
#include "scan/HexOffset.h"
#include "scan/ScanError.h"
#include "window/navigation/NativeName.h"

#include <algorithm>
#include <new>

namespace banksift {

namespace {

// The words of the lines are ASCII.
QString Text(const std::string& words) {
    return QString::fromLatin1(words.data(), static_cast<qsizetype>(words.size()));
}

// How many blocks may wait to be read: those of a screenful and a little more.
constexpr std::size_t MostWanted = 4;

} // namespace

FreeSpaceLoader::FreeSpaceLoader(std::shared_ptr<const FreeSpaceRuns> runs)
    : runs_(std::move(runs)) {
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &FreeSpaceLoader::collect);
}

FreeSpaceRuns::BlockRuns FreeSpaceLoader::get(std::int64_t block) {
    // Blocks that are still kept are served even after a failure; only new reads stop.
    if (FreeSpaceRuns::BlockRuns kept = runs_->keptBlockRuns(block))
        return kept;
    if (!failure_.isEmpty())
        return nullptr;
    // With block 10 being read, asking for 11, 12, 13 and 14 fills the queue, and asking for 15
    // drops 11, the oldest request. A later get() for 11 queues it again.
    if (block != reading_ && std::find(wanted_.begin(), wanted_.end(), block) == wanted_.end()) {
        wanted_.push_back(block);
        if (wanted_.size() > MostWanted)
            wanted_.pop_front();
    }
    if (!call_)
        startNext();
    // Only the block being read is waited for; one further back in the queue is left to arrive.
    // collect() runs inside this call, so directly connected slots run before get() returns.
    if (call_ && reading_ == block && call_->wait(Wait)) {
        collect();
        return runs_->keptBlockRuns(block);
    }
    return nullptr;
}

void FreeSpaceLoader::startNext() {
    if (wanted_.empty() || !failure_.isEmpty())
        return;
    reading_ = wanted_.front();
    wanted_.pop_front();
    try {
        call_ = std::make_unique<BlockingCall<FreeSpaceRuns::BlockRuns>>(
            [runs = runs_, block = reading_] { return runs->blockRuns(block); });
    } catch (...) {
        failure_ = QStringLiteral("Cannot read the free space again: %1").arg(StartRefusal());
        Q_EMIT failed(failure_);
        return;
    }
    poll_.start();
}

void FreeSpaceLoader::collect() {
    if (!call_ || !call_->returned())
        return;
    poll_.stop();
    try {
        call_->take(); // kept by the runs themselves
    } catch (const ScanError& error) {
        failure_ =
            ShownText(error.path()) + QStringLiteral(": ") + QString::fromStdString(error.reason());
    } catch (const std::bad_alloc&) {
        failure_ = QStringLiteral("Not enough memory to read the free space again");
    }
    call_.reset();
    // Left at the old block, this would make get() take that block as still being read and not
    // queue it again once the runs no longer keep it.
    reading_ = -1;
    if (!failure_.isEmpty()) {
        wanted_.clear();
        Q_EMIT failed(failure_);
        return;
    }
    // The next read starts before arrived() is sent. A slot that calls get() could otherwise start
    // a read of its own, which startNext() would then replace.
    startNext();
    Q_EMIT arrived();
}

const QString FreeSpaceModel::Pending = QStringLiteral("\u2026");

FreeSpaceModel::FreeSpaceModel(QString note) : note_(std::move(note)) {}

FreeSpaceModel::FreeSpaceModel(std::shared_ptr<const FreeSpaceRuns> runs, FreeSpaceLoader& loader)
    : runs_(std::move(runs)), loader_(&loader) {
    if (runs_->count() == 0)
        note_ = QStringLiteral("No free runs of at least %1")
                    .arg(Text(FreeSpaceText::RunSizeName(runs_->choice().size)));
}

qint64 FreeSpaceModel::lineCount() const {
    return runs_ && runs_->count() > 0 ? runs_->count() : 1;
}

QString FreeSpaceModel::line(qint64 row) const {
    if (!runs_ || runs_->count() == 0)
        return note_;
    const std::int64_t block = runs_->blockOf(row);
    const FreeSpaceRuns::BlockRuns runs = loader_->get(block);
    if (!runs)
        return Pending;
    std::string text;
    // The row counts over the whole list, the index within one block: with 120 runs in the blocks
    // before, row 125 is run 5 of its block.
    runs_->appendLine(text, runs->at(static_cast<std::size_t>(row - runs_->runsBefore(block))));
    return Text(text);
}

std::optional<FreeRun> FreeSpaceModel::runOf(qint64 row) const {
    if (!runs_ || row < 0 || row >= runs_->count())
        return std::nullopt;
    const std::int64_t block = runs_->blockOf(row);
    const FreeSpaceRuns::BlockRuns runs = loader_->get(block);
    if (!runs)
        return std::nullopt;
    return runs->at(static_cast<std::size_t>(row - runs_->runsBefore(block)));
}

QString FreeSpaceModel::joinedLines(qint64 first, qint64 last) const {
    if (!runs_ || runs_->count() == 0)
        return note_;
    return Text(runs_->text(first, last, "\n"));
}

QStringList FreeSpaceModel::widestCandidates() const {
    if (!runs_ || runs_->count() == 0)
        return {note_};
    return WidestLines(runs_->index().length(), runs_->rom());
}

// The longest label and offsets in one digit each, since digits differ in width.
QStringList FreeSpaceModel::WidestLines(std::int64_t length, const RomCheck* rom) {
    // The last byte lies at length - 1, so its bank has the highest number; the max keeps an empty
    // log at bank 0.
    const auto labelDigits = static_cast<qsizetype>(
        BankLabelDigits(std::max<std::int64_t>(0, length - 1) / FreeBankSizes.front()));
    const auto offsetDigits = static_cast<qsizetype>(OffsetDigits(length));
    const bool withRom = rom != nullptr && rom->hasRom();
    const auto romDigits =
        static_cast<qsizetype>(withRom ? OffsetDigits(rom->layout()->romOffset(length)) : 0);
    QStringList lines;
    for (const char digit : {'0', '8', 'D', 'F'}) {
        const QString offset = QStringLiteral("0x") + QString(offsetDigits, QLatin1Char(digit));
        QString line = QString(labelDigits, QLatin1Char(digit)) + QStringLiteral(", ") + offset +
                       QLatin1Char('-') + offset + QStringLiteral(", 32768 bytes (32 KiB)");
        if (withRom) {
            const QString romOffset = QStringLiteral("0x") + QString(romDigits, QLatin1Char(digit));
            line += QStringLiteral(", in PRG and CHR, ROM ") + romOffset + QLatin1Char('-') +
                    romOffset + QStringLiteral(", padding FF, then past the ROM's end");
        }
        lines.append(line);
    }
    return lines;
}

qint64 FreeSpaceModel::rowAt(std::int64_t offset) const {
    if (!runs_ || runs_->count() == 0)
        return -1;
    const std::int64_t blocks = runs_->index().blocks();
    // The first block from offset's on that holds a run.
    std::int64_t block = std::clamp<std::int64_t>(FreeSpaceRuns::BlockAt(offset), 0, blocks - 1);
    while (block < blocks && runs_->index().runsIn(block, runs_->choice()) == 0)
        ++block;
    if (block == blocks)
        return runs_->count() - 1;
    const FreeSpaceRuns::BlockRuns runs = loader_->get(block);
    if (!runs)
        return -1;
    // When empty blocks were skipped, the search starts at the beginning of the block found, not
    // at offset. The min keeps the answer on the last run when the search goes past it.
    return std::min(runs_->runAtOrAfter(std::max(offset, block * FreeBlockSize), *runs),
                    runs_->count() - 1);
}

} // namespace banksift
