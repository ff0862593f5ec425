#pragma once

#include "scan/BankMap.h"
#include "scan/FreeRanges.h"
#include "scan/Rom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one shape of a run of never-accessed bytes as a row of CSV or a record of JSON, shared by
// the report's saves of Ranges and Free space and by the console program's lists.
namespace banksift {

struct RunRecord {
    std::int64_t first = 0; // the log's offsets of the run's first and last byte
    std::int64_t last = 0;
    std::int64_t firstBank = 0; // in banks of bankSize, counted from the log's start
    std::int64_t lastBank = 0;
    std::int64_t bankSize = BankSize;
    const BankMap::TailRead* tailRead = nullptr; // of 4 KiB bank lastBank, past the run's end
    RomBytes rom;                                // what the ROM holds there
    std::string part;                            // "PRG", "CHR"; empty when the log is not in parts
};

// The columns of a list of runs: first, last, size, bank, bank_size; with a ROM rom_first,
// rom_last, rom_bytes (what the ROM holds there), and part when the log is in parts.
class RunColumns {
public:
    // rom: the ROM used, or none (also one that has no ROM); logLength sets the digits of offsets.
    RunColumns(std::int64_t logLength, const RomCheck* rom);

    const RomCheck* rom() const noexcept { return rom_; }
    bool inParts() const noexcept { return rom_ != nullptr && !rom_->parts().empty(); }

    // The header row, a row naming the log, and with a ROM a row naming it; each ended by
    // lineBreak.
    std::string csvHead(std::string_view logPath, std::string_view lineBreak) const;
    // "0x01A000,0x01FFF9,24570,1A-1F,4096", then the ROM's fields; no line break.
    void appendCsvRow(std::string& text, const RunRecord& run) const;
    // {"first_bank":26,"last_bank":31,"first":106496,"last":131065,"size":24570,...}
    void appendJson(std::string& text, const RunRecord& run) const;

private:
    int offsetDigits_;
    const RomCheck* rom_ = nullptr;
    int romDigits_ = 0;
};

// The runs of a log's unused banks as records. With a ROM in parts each part's runs are found
// on their own, so that no run crosses from PRG into CHR: graphics are no room for code placed
// after the program. Offsets and banks stay the whole log's.
class RangeRecords {
public:
    // The map's ROM, when it has one, gives the parts and what the ROM holds.
    explicit RangeRecords(std::shared_ptr<const BankMap> banks);

    std::int64_t count() const noexcept { return count_; }
    const RunColumns& columns() const noexcept { return columns_; }

    // Gives take the records of runs first to last, both included, in order.
    void forEach(std::int64_t first, std::int64_t last,
                 const std::function<void(const RunRecord&)>& take) const;

    // The CSV rows of runs first to last, each ended by lineBreak.
    std::string csvRows(std::int64_t first, std::int64_t last, std::string_view lineBreak) const;

private:
    struct Stretch {
        FreeRanges ranges; // banks numbered from the stretch's start
        std::int64_t firstBank;
        std::string part;
        std::int64_t runsBefore;
    };

    std::shared_ptr<const BankMap> banks_;
    RunColumns columns_;
    std::vector<Stretch> stretches_;
    std::int64_t count_ = 0;
};

} // namespace banksift
