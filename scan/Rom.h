#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// The extensions a ROM beside its log may have, in the order they are looked for.
inline constexpr std::array<std::string_view, 13> RomExtensions = {
    ".nes", ".fds", ".sfc", ".smc", ".gb", ".gbc", ".gba",
    ".md",  ".gen", ".bin", ".sms", ".gg", ".pce"};

// Far more than any cartridge holds; a bigger file beside a log is a disc image or not a ROM at
// all, and is not read.
inline constexpr std::int64_t LargestRom = std::int64_t{2} << 30;

enum class RomKind { INes, Nes20, SnesCopier, Other };

// What a ROM file says about the log of its program: where the log's bytes lie in it and, for an
// iNES file, its program (PRG) and graphics (CHR) parts, logged in that order.
struct RomLayout {
    RomKind kind = RomKind::Other;
    std::int64_t fileSize = 0;
    std::int64_t headerSize = 0; // the ROM offset of the log's first flag
    std::int64_t prgSize = 0;    // iNES only
    std::int64_t chrSize = 0;
    bool trainer = false;

    bool isINes() const noexcept { return kind == RomKind::INes || kind == RomKind::Nes20; }
    // The log length the ROM implies: PRG + CHR for iNES, else every byte after the header.
    std::int64_t impliedLogSize() const noexcept {
        return isINes() ? prgSize + chrSize : fileSize - headerSize;
    }
    std::int64_t romOffset(std::int64_t logOffset) const noexcept { return logOffset + headerSize; }
};

// Bytes of a ROM's start that its layout is read from.
inline constexpr std::size_t RomHeadSize = 16;

// The layout of the ROM file name of fileSize bytes whose first bytes are head (as many as it
// has, up to RomHeadSize), or a one-line reason why it cannot serve.
struct RomLayoutResult {
    std::optional<RomLayout> layout;
    std::string problem;
};
RomLayoutResult ParseRomLayout(std::string_view name, std::span<const unsigned char> head,
                               std::int64_t fileSize);

// The ROM among names for the log logName: the same base name in any case and a ROM extension,
// the first in RomExtensions' order; empty when there is none.
std::optional<std::string> PickRomName(std::string_view logName,
                                       const std::vector<std::string>& names);

// The names of the files in directory (native names), or empty when it cannot be listed. May
// block on a stalled mount: never call it on the window's thread.
std::vector<std::string> ListFileNames(std::string_view directory);

// A part of the log that has a name of its own, its banks numbered from 0 within it.
struct LogPart {
    std::string name;        // "PRG", "CHR"
    std::string description; // "program", "graphics"
    std::int64_t firstBank = 0;
    std::int64_t banks = 0;
    std::int64_t logBegin() const noexcept { return firstBank * BankSize; }
};

// What the ROM holds at a run of the log's bytes.
struct RomBytes {
    enum class Kind {
        Padding,  // every byte the same value
        Data,     // bytes that vary
        PastEnd,  // no byte of the run lies in the ROM
        Unchecked // not read: the run holds banks that are used
    };
    Kind kind = Kind::Unchecked;
    unsigned char value = 0;     // of padding
    bool reachesPastEnd = false; // the run goes on past the ROM's last byte

    friend bool operator==(const RomBytes&, const RomBytes&) = default;
};

// The ROM found for a log and what it holds where the log's banks are unused; no ROM byte is kept.
// Safe to read from several threads once made.
class RomCheck {
public:
    // What each unused bank's ROM bytes are, for every bank that starts inside the ROM; used banks
    // are not read.
    static constexpr std::uint16_t Mixed = 0x100;
    static constexpr std::uint16_t Unchecked = 0x200;
    static constexpr std::uint16_t Partial = 0x400; // the bank reaches past the ROM's end

    RomCheck() = default;

    // The ROM used, or the reason why none is (empty when none was found or wanted).
    bool hasRom() const noexcept { return layout_.has_value(); }
    const std::string& path() const noexcept { return path_; }
    const std::string& name() const noexcept { return name_; }
    const std::optional<RomLayout>& layout() const noexcept { return layout_; }
    const std::string& problem() const noexcept { return problem_; }

    // PRG then CHR when the log is an iNES program's and as long as its ROM says; else none.
    const std::vector<LogPart>& parts() const noexcept { return parts_; }

    // What the ROM holds at banks first to last of the log, both included.
    RomBytes bytesAt(std::int64_t first, std::int64_t last) const noexcept;

    // The file's length and last write time when it was read, to tell later whether it changed.
    std::int64_t fileSize() const noexcept { return stamp_.length; }
    const LogFile::Stamp& stamp() const noexcept { return stamp_; }

    // A check that used no ROM, saying why.
    static RomCheck Refused(std::string path, std::string name, std::string problem);

private:
    friend RomCheck CheckRomFile(const BankMap& banks, std::string path,
                                 const std::atomic<bool>* stop);

    std::string path_;
    std::string name_;
    std::optional<RomLayout> layout_;
    std::string problem_;
    std::vector<LogPart> parts_;
    std::vector<std::uint16_t> banks_; // the value or Mixed, Unchecked, with Partial, a bank
    LogFile::Stamp stamp_;
};

// Opens the ROM at path (refusing anything but a regular file before reading), reads its layout
// and the bytes where the log's banks are unused. A bad ROM is never an error: the check says why
// it was not used. stop, when set, ends the reading early (the check then uses no ROM).
// May block: never call it on the window's thread.
RomCheck CheckRomFile(const BankMap& banks, std::string path,
                      const std::atomic<bool>* stop = nullptr);

// The ROM beside the log directory/logName, checked; a check without ROM or problem when none is
// there. May block: never call it on the window's thread.
RomCheck CheckRomBeside(const BankMap& banks, std::string_view directory, std::string_view logName,
                        const std::atomic<bool>* stop = nullptr);

// Whether the ROM the check read is no longer as it was then: changed, gone or unreadable. May
// block: never call it on the window's thread.
bool RomChanged(const RomCheck& rom);

// As ScanBanks, then the ROM beside the log checked and set on the map. May block: never call it
// on the window's thread.
std::optional<BankMap> ScanBanksWithRom(std::string_view directory, std::string_view name,
                                        const ScanProgress& progress = {});

// What the ROM holds at the log's bytes first to last, both included, read again now through
// buffer (at least one byte): for runs inside used banks, which the check does not read.
// Throws ScanError when the ROM cannot be read.
RomBytes ReadRomBytes(const LogFile& rom, const RomLayout& layout, std::int64_t first,
                      std::int64_t last, std::span<unsigned char> buffer);

// What the ROM holds at its offsets first to last, from its bytes read from readFrom on as far as
// last or the ROM's end: a run that goes on past what was read reaches past the ROM's end.
RomBytes RomBytesIn(std::span<const unsigned char> read, std::int64_t readFrom, std::int64_t first,
                    std::int64_t last) noexcept;

// The log's offset where its graphics part starts, where runs of free bytes end as at a bank's
// end; 0 when the log is not in parts.
std::int64_t GraphicsStart(const RomCheck& rom) noexcept;

// The parts that the log's bytes first to last lie in: "PRG", "CHR", "PRG and CHR"; empty when
// the log is not in parts.
std::string PartsOf(const RomCheck& rom, std::int64_t first, std::int64_t last);

} // namespace banksift
