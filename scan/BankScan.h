#pragma once

#include "scan/BankMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace banksift {

class LogFile;

inline constexpr std::int64_t BankSize = 4096;

// A flag of this value at offsets 4090 to 4093 marks an otherwise empty bank as unused.
inline constexpr unsigned char TailStopValue = 0x0E;

struct Report {
    std::string title;
    std::string text; // lines end in CR LF

    friend bool operator==(const Report&, const Report&) = default;
};

// Decides one bank from its bytes; a short last bank reads as zero past its end.
bool IsBankUsed(std::span<const unsigned char> bank) noexcept;

// start is the bank's 1-based position in the file and lies within the file.
bool IsBankUsed(const LogFile& file, std::int64_t start);

// Upper-case hexadecimal index with at least two digits: "00", "0A", "FF", "100".
std::string BankLabel(std::int64_t index);

// Called after each stretch of the file, never from two threads at once and with bytesDone
// rising; returning false stops the scan.
using ScanProgress = std::function<bool(std::int64_t bytesDone, std::int64_t bytesTotal)>;

// Decides every bank of the log, counted from its first flag past a known header; empty when
// progress asked the scan to stop.
// Throws ScanError when the log cannot be opened or read.
std::optional<BankMap> ScanBanks(std::string_view directory, std::string_view name,
                                 const ScanProgress& progress = {});

// The whole report of a bank map, as the Banks view reads it: the title, and the labels of the
// unused banks and of the used ones under their headings, every line ended by CR LF; or the
// statement that no bank is unused, with no break. Written by ReportLines, its one writer.
Report ReportOf(std::shared_ptr<const BankMap> banks);
Report ReportOf(BankMap banks);

// The report of a log. Throws ScanError when the log cannot be opened or read.
Report GetUnusedBanks(std::string_view directory, std::string_view name);

// As above; empty when progress asked the scan to stop.
std::optional<Report> GetUnusedBanks(std::string_view directory, std::string_view name,
                                     const ScanProgress& progress);

} // namespace banksift
