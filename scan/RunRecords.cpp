/*
 * Writes runs of unused bytes as CSV rows or JSON objects. RangeRecords cuts the log into
 * stretches, one for each part or a single one for the whole log, and numbers their runs in one
 * sequence. Its forEach turns each run asked for into a RunRecord whose banks and bytes count from
 * the log's start, and hands it to a callback. RunColumns formats such records and decides once,
 * from the ROM check, which columns they have.
 */
#include "scan/RunRecords.h"

#include "scan/BankLabel.h"
#include "scan/FreeSpaceText.h"
#include "scan/HexOffset.h"
#include "scan/JsonText.h"
#include "scan/RomReport.h"

namespace banksift {

RunColumns::RunColumns(std::int64_t logLength, const RomCheck* rom)
    : offsetDigits_(OffsetDigits(logLength)) {
    // A check that found no usable ROM is dropped here, so a rom_ that is not null has a layout,
    // and the methods below need no further test. Only the pointer is kept: the check must outlive
    // these columns.
    if (rom != nullptr && rom->hasRom()) {
        rom_ = rom;
        romDigits_ = OffsetDigits(rom->layout()->romOffset(logLength));
    }
}

std::string RunColumns::csvHead(std::string_view logPath, std::string_view lineBreak) const {
    std::string text = "first,last,size,bank,bank_size";
    // The columns named here must stay in the order in which appendCsvRow writes its fields.
    if (rom_ != nullptr)
        text += inParts() ? ",rom_first,rom_last,rom_bytes,part" : ",rom_first,rom_last,rom_bytes";
    text += lineBreak;
    text += "log,";
    FreeSpaceText::AppendCsvField(text, logPath);
    text += lineBreak;
    if (rom_ != nullptr) {
        text += "rom,";
        FreeSpaceText::AppendCsvField(text, rom_->path());
        text += lineBreak;
    }
    return text;
}

void RunColumns::appendCsvRow(std::string& text, const RunRecord& run) const {
    AppendOffset(text, run.first, offsetDigits_);
    text += ',';
    AppendOffset(text, run.last, offsetDigits_);
    text += ',';
    text += std::to_string(run.last - run.first + 1);
    text += ',';
    AppendBankLabel(text, run.firstBank);
    // A run within a single bank shows one label rather than a range from a bank to itself.
    if (run.lastBank != run.firstBank) {
        text += '-';
        AppendBankLabel(text, run.lastBank);
    }
    text += ',';
    text += std::to_string(run.bankSize);
    if (rom_ == nullptr)
        return;
    text += ',';
    AppendOffset(text, rom_->layout()->romOffset(run.first), romDigits_);
    text += ',';
    AppendOffset(text, rom_->layout()->romOffset(run.last), romDigits_);
    text += ',';
    FreeSpaceText::AppendCsvField(text, DescribeRomBytes(run.rom));
    if (inParts()) {
        text += ',';
        FreeSpaceText::AppendCsvField(text, run.part);
    }
}

void RunColumns::appendJson(std::string& text, const RunRecord& run) const {
    text += "{\"first_bank\":" + std::to_string(run.firstBank) +
            ",\"last_bank\":" + std::to_string(run.lastBank) +
            ",\"first\":" + std::to_string(run.first) + ",\"last\":" + std::to_string(run.last) +
            ",\"size\":" + std::to_string(run.last - run.first + 1) +
            ",\"bank_size\":" + std::to_string(run.bankSize);
    // The read bytes of a tail that ends the run, past its last byte.
    if (run.tailRead != nullptr) {
        // The tail's offsets count from the start of the run's last bank, so that bank's own
        // offset is added to make them log offsets like the others.
        const std::int64_t bank = run.lastBank * BankSize;
        text += R"(,"tail_read":{"first":)" + std::to_string(bank + run.tailRead->first) +
                ",\"last\":" + std::to_string(bank + run.tailRead->last) + "}";
    }
    if (rom_ != nullptr) {
        text += ",\"rom_first\":" + std::to_string(rom_->layout()->romOffset(run.first)) +
                ",\"rom_last\":" + std::to_string(rom_->layout()->romOffset(run.last)) +
                ",\"rom_bytes\":";
        AppendJsonString(text, DescribeRomBytes(run.rom));
        if (inParts()) {
            text += ",\"part\":";
            AppendJsonString(text, run.part);
        }
    }
    text += '}';
}

// columns_ is built from banks_, not from the moved-from parameter, so banks_ has to be declared
// before it in the class.
RangeRecords::RangeRecords(std::shared_ptr<const BankMap> banks)
    : banks_(std::move(banks)), columns_(banks_->length(), banks_->rom().get()) {
    if (columns_.inParts()) {
        // Each part is sliced out and searched by itself, so no run crosses from PRG into CHR. A
        // stretch stores count_ as it was before its own runs are added: with 5 runs in PRG and 3
        // in CHR, the stretches hold 0 and 5, and count_ ends at 8.
        for (const LogPart& part : columns_.rom()->parts()) {
            stretches_.push_back({FreeRanges(std::make_shared<const BankMap>(
                                      banks_->slice(part.firstBank, part.banks))),
                                  part.firstBank, part.name, count_});
            count_ += stretches_.back().ranges.count();
        }
        return;
    }
    stretches_.push_back({FreeRanges(banks_), 0, {}, 0});
    count_ = stretches_.back().ranges.count();
}

void RangeRecords::forEach(std::int64_t first, std::int64_t last,
                           const std::function<void(const RunRecord&)>& take) const {
    for (const Stretch& stretch : stretches_) {
        const FreeRanges& ranges = stretch.ranges;
        // Clips the requested run numbers to this stretch. Asking for 3 to 6 where PRG has 5 runs
        // takes 3 and 4 there, then 5 and 6 from CHR, which are its own runs 0 and 1. A stretch
        // without runs gives to below from and is skipped.
        const std::int64_t from = std::max(first, stretch.runsBefore);
        const std::int64_t to = std::min(last, stretch.runsBefore + ranges.count() - 1);
        if (from > to)
            continue;
        const std::int64_t base = stretch.firstBank * BankSize;
        FreeRanges::Run at = ranges.run(from - stretch.runsBefore);
        for (std::int64_t r = from;; ++r) {
            RunRecord record;
            record.first = base + ranges.firstByte(at);
            record.last = base + ranges.lastByte(at);
            record.firstBank = stretch.firstBank + at.first;
            record.lastBank = stretch.firstBank + at.last;
            // Asked of the whole log's map, not the part's slice, so it takes the log's bank
            // number.
            record.tailRead = banks_->tailRead(record.lastBank);
            if (const RomCheck* rom = columns_.rom())
                record.rom = rom->bytesAt(record.firstBank, record.lastBank);
            record.part = stretch.part;
            take(record);
            // Leaves before stepping on, so that after() is not called for a run beyond the last
            // one wanted.
            if (r == to)
                break;
            at = ranges.after(at);
        }
    }
}

std::string RangeRecords::csvRows(std::int64_t first, std::int64_t last,
                                  std::string_view lineBreak) const {
    std::string text;
    forEach(first, last, [&](const RunRecord& record) {
        columns_.appendCsvRow(text, record);
        text += lineBreak;
    });
    return text;
}

} // namespace banksift
