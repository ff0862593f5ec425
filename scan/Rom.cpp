/*
 * Finds the ROM beside a log and codes, for the banks the log leaves unused, whether the ROM holds
 * one repeated byte there or data. ScanBanksWithRom scans the log, CheckRomBeside picks a file
 * name, and CheckRomFile parses the header and has a PaddingReader fill in one code a bank.
 * RomCheck::bytesAt later answers from these codes, while ReadRomBytes and RomBytesIn judge ROM
 * bytes themselves. A ROM that CheckRomFile cannot use comes back as a RomCheck with the problem
 * in words.
 */
#include "scan/Rom.h"

#include "scan/AlignedBuffer.h"
#include "scan/ByteSize.h"
#include "scan/HelperThreads.h"
#include "scan/LogFile.h"
#include "scan/PathJoin.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

namespace banksift {

namespace {

constexpr std::int64_t INesHeaderSize = 16;
constexpr std::int64_t TrainerSize = 512;
constexpr std::int64_t CopierHeaderSize = 512;
constexpr std::int64_t PrgUnit = 16 << 10;
constexpr std::int64_t ChrUnit = 8 << 10;

// ROMs up to this are read by the calling thread; longer ones by workers, as logs are.
constexpr std::int64_t ParallelRomAbove = std::int64_t{32} << 20;

// Only A to Z change, whatever the locale; bytes of other letters must match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    // The length is tested first, as the subtraction would wrap for a text shorter than end.
    return text.size() >= end.size() &&
           EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string_view BaseName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "game.v1.cdl" gives "game.v1". A name whose only dot comes
    // first, such as ".cdl", stays whole.
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// "256 KiB" where whole, else the bytes: "1,000 bytes" would be read as a list; "1000 bytes".
std::string SizeText(std::int64_t bytes) {
    if (bytes > 0 && bytes % 1024 == 0)
        return FormatByteSize(bytes);
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// A NES 2.0 size: the plain form counts units, 0xF in the high bits gives 2^E × (2M + 1).
std::optional<std::int64_t> Nes20Size(unsigned low, unsigned high, std::int64_t unit) {
    // low 0x20 and high 1 make 0x120, or 288 units: 4.5 MiB in units of 16 KiB.
    if (high != 0xF)
        return static_cast<std::int64_t>((high << 8) | low) * unit;
    const unsigned exponent = low >> 2;
    // The low two bits are M and the six above them E, and the result is in bytes, not units: 0x45
    // has E 17 and M 1, so 3 × 2^17 = 393216.
    const std::int64_t multiplier = 2 * (low & 3) + 1;
    // Up to 40 the largest size is 7 × 2^40, so PRG, CHR and header still add up well within 64
    // bits.
    if (exponent > 40) // beyond any file: tell it, but do not overflow
        return std::nullopt;
    return multiplier << exponent;
}

// Gives a layout or, with the layout left empty, the reason there is none, worded to follow on
// from the caller's text.
RomLayoutResult ParseINes(std::span<const unsigned char> head, std::int64_t fileSize) {
    if (fileSize < INesHeaderSize || head.size() < static_cast<std::size_t>(INesHeaderSize))
        return {{},
                "its iNES header is cut short: the file has " + std::to_string(fileSize) +
                    " of its 16 bytes"};
    RomLayout layout;
    layout.fileSize = fileSize;
    layout.trainer = (head[6] & 0x04) != 0;
    // A trainer lies between the header and PRG, so it is skipped as part of the header: 16 + 512
    // = 528 bytes.
    layout.headerSize = INesHeaderSize + (layout.trainer ? TrainerSize : 0);
    std::optional<std::int64_t> prg;
    std::optional<std::int64_t> chr;
    // These two bits of byte 7 hold 2 in a NES 2.0 header; any other value is read as plain iNES.
    if ((head[7] & 0x0C) == 0x08) {
        layout.kind = RomKind::Nes20;
        // Byte 9 carries the high bits of both sizes, PRG in its low half and CHR in its high
        // half.
        prg = Nes20Size(head[4], head[9] & 0x0Fu, PrgUnit);
        chr = Nes20Size(head[5], head[9] >> 4u, ChrUnit);
    } else {
        layout.kind = RomKind::INes;
        prg = head[4] * PrgUnit;
        chr = head[5] * ChrUnit;
    }
    if (!prg || !chr)
        return {{}, "its iNES header gives a size far larger than the file"};
    layout.prgSize = *prg;
    layout.chrSize = *chr;
    if (layout.prgSize == 0)
        return {{}, "its iNES header gives a PRG size of 0"};
    // Only a file that is too short is refused; bytes after CHR are let through.
    const std::int64_t needed = layout.headerSize + layout.prgSize + layout.chrSize;
    if (needed > fileSize)
        return {{},
                "its iNES header gives " + SizeText(layout.headerSize) + " of header, PRG " +
                    SizeText(layout.prgSize) + " and CHR " + SizeText(layout.chrSize) + ": " +
                    std::to_string(needed) + " bytes, more than the file's " +
                    std::to_string(fileSize)};
    return {layout, {}};
}

bool IsINes(std::span<const unsigned char> head) {
    static constexpr unsigned char Magic[] = {'N', 'E', 'S', 0x1A};
    return head.size() >= 4 && std::equal(std::begin(Magic), std::end(Magic), head.begin());
}

// Whether the bytes are all one value, through memcmp against themselves one byte on.
bool AllOneValue(std::span<const unsigned char> bytes) {
    // If each byte equals the next, all equal the first: for 00 00 FF, 00 00 is compared with 00
    // FF and differs. Runs of no byte or one byte pass without a compare.
    return bytes.size() < 2 || std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0;
}

// A bank's code from its ROM bytes: the value when all are one, else Mixed.
std::uint16_t CodeOf(std::span<const unsigned char> bytes, bool partial) {
    // An empty run would pass the test and then have no front(), so the caller must give at least
    // one byte.
    const std::uint16_t code = AllOneValue(bytes) ? bytes.front() : RomCheck::Mixed;
    return partial ? static_cast<std::uint16_t>(code | RomCheck::Partial) : code;
}

// Reads the ROM where the log's banks are unused and codes them, a stretch of banks at a time,
// by as many workers as the log's scan would use; the first failure wins and stops the rest.
class PaddingReader {
public:
    // codes must have its final size already: the stretches are counted from it, rounded up, and
    // the workers fill it without growing it.
    PaddingReader(const BankMap& banks, const LogFile& rom, const RomLayout& layout,
                  std::vector<std::uint16_t>& codes, const std::atomic<bool>* stop)
        : banks_(banks), rom_(rom), layout_(layout), codes_(codes), stop_(stop),
          stretches_((static_cast<std::int64_t>(codes.size()) + BanksPerStretch - 1) /
                     BanksPerStretch) {}

    // False when stopped.
    bool run() {
        const std::int64_t romBytes = layout_.fileSize - layout_.headerSize;
        const int workers = romBytes > ParallelRomAbove ? ScanWorkerCount(romBytes) : 1;
        {
            // The calling thread reads what the others do not.
            HelperThreads helpers;
            helpers.start(workers - 1, [this](int) { work(); });
            work();
        }
        // The helpers have gone out of scope, so error_ is read without the mutex. A failure is
        // told before a stop from outside.
        if (error_)
            std::rethrow_exception(error_);
        return !stopped();
    }

private:
    static constexpr std::int64_t BanksPerStretch = StretchSize / BankSize;
    // A run is read a piece at a time, so that its bytes are judged while still in the core's
    // cache.
    static constexpr std::int64_t BanksPerPiece = static_cast<std::int64_t>(PieceSize) / BankSize;

    // failed_ is set by a worker of this reader, stop_ by whoever asked for the check; stop_ may
    // be null.
    bool stopped() const {
        return failed_.load(std::memory_order_relaxed) ||
               (stop_ && stop_->load(std::memory_order_relaxed));
    }

    void work() noexcept {
        // No exception may leave a thread, or this noexcept function, so the first is kept for
        // run() to rethrow.
        try {
            // One buffer a worker, made inside the try so that a lack of memory is reported like a
            // failed read.
            const AlignedBuffer buffer(PieceSize);
            while (!stopped()) {
                // Hands each stretch to one worker only, so the codes can be written without a
                // lock. Relaxed order is enough, as the counter guards no other data.
                const std::int64_t stretch = next_.fetch_add(1, std::memory_order_relaxed);
                if (stretch >= stretches_)
                    return;
                codeStretch(stretch, buffer.first(buffer.size()));
            }
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!error_)
                error_ = std::current_exception();
            failed_.store(true, std::memory_order_relaxed);
        }
    }

    // Reads each run of unused banks of the stretch, a piece at a time, and codes its banks.
    void codeStretch(std::int64_t stretch, std::span<unsigned char> buffer) {
        const auto count = static_cast<std::int64_t>(codes_.size());
        const std::int64_t first = stretch * BanksPerStretch;
        const std::int64_t end = std::min(first + BanksPerStretch, count);
        const std::int64_t romEnd = layout_.fileSize;
        for (std::int64_t bank = first; bank < end;) {
            if (banks_.isUsed(bank)) {
                codes_[static_cast<std::size_t>(bank)] = RomCheck::Unchecked;
                ++bank;
                continue;
            }
            std::int64_t runEnd = bank + 1;
            // A run ends at the piece size, so that it fits the buffer, and at the stretch's end,
            // where another worker's banks begin.
            while (runEnd < end && runEnd - bank < BanksPerPiece && !banks_.isUsed(runEnd))
                ++runEnd;
            const std::int64_t from = layout_.romOffset(bank * BankSize);
            // The last bank may be cut short by the log's own end, and after that by the ROM's.
            const std::int64_t logEnd = std::min(runEnd * BankSize, banks_.length());
            const std::int64_t to = std::min(layout_.romOffset(logEnd), romEnd);
            const auto bytes = buffer.first(static_cast<std::size_t>(to - from));
            rom_.read(from, bytes);
            for (std::int64_t b = bank; b < runEnd; ++b) {
                const std::int64_t at = layout_.romOffset(b * BankSize);
                // Where the bank would end if the ROM were long enough; it is kept apart from
                // inRom so that the two can be compared.
                const std::int64_t bankEnd =
                    layout_.romOffset(std::min((b + 1) * BankSize, logEnd));
                const std::int64_t inRom = std::min(bankEnd, romEnd);
                // A bank is partial when the ROM ends inside it, not when the log does. Banks that
                // start past the ROM's end have no entry in codes, so the span holds at least one
                // byte.
                codes_[static_cast<std::size_t>(b)] =
                    CodeOf(bytes.subspan(static_cast<std::size_t>(at - from),
                                         static_cast<std::size_t>(inRom - at)),
                           bankEnd > romEnd);
            }
            bank = runEnd;
        }
    }

    // The references are kept, not copied, so what they name must outlive run().
    const BankMap& banks_;
    const LogFile& rom_;
    const RomLayout& layout_;
    std::vector<std::uint16_t>& codes_; // each stretch's codes written by the worker that took it
    const std::atomic<bool>* stop_;
    const std::int64_t stretches_;
    // The next stretch to hand out; it passes stretches_ as workers find that nothing is left.
    std::atomic<std::int64_t> next_{0};
    std::atomic<bool> failed_{false};
    // Guards error_ while workers run.
    std::mutex mutex_;
    std::exception_ptr error_;
};

std::string FileNameOf(std::string_view path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("\\/");
#else
    const std::size_t slash = path.rfind('/');
#endif
    // A path without a slash is all name; one that ends in a slash gives an empty name.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

RomLayoutResult ParseRomLayout(std::string_view name, std::span<const unsigned char> head,
                               std::int64_t fileSize) {
    if (fileSize > LargestRom)
        return {{},
                "it is " + FormatByteSize(fileSize) + ", more than the " +
                    FormatByteSize(LargestRom) + " a ROM can be here"};
    // The first bytes come before the name: an iNES file is parsed whatever it is called, while a
    // .nes file without the mark is refused instead of being taken as a ROM without a header.
    if (IsINes(head))
        return ParseINes(head, fileSize);
    if (EndsWithIgnoringCase(name, ".nes"))
        return {{}, "it is not an iNES file: it does not start with NES and 0x1A"};
    RomLayout layout;
    layout.fileSize = fileSize;
    // A copier header shows only in the size: 524800 bytes are 512 KiB and 512 over, so the ROM
    // starts at 512, while 524288 bytes have none.
    if ((EndsWithIgnoringCase(name, ".sfc") || EndsWithIgnoringCase(name, ".smc")) &&
        fileSize % 1024 == CopierHeaderSize) {
        layout.kind = RomKind::SnesCopier;
        layout.headerSize = CopierHeaderSize;
    }
    return {layout, {}};
}

std::optional<std::string> PickRomName(std::string_view logName,
                                       const std::vector<std::string>& names) {
    const std::string_view base = BaseName(logName);
    // Extensions are the outer loop, so their order decides before that of the names. The length
    // test lets nothing stand between base and extension: "game.v2.nes" is no match for
    // "game.cdl".
    for (const std::string_view extension : RomExtensions)
        for (const std::string& name : names)
            if (name.size() == base.size() + extension.size() &&
                EqualsIgnoringCase(std::string_view(name).substr(0, base.size()), base) &&
                EndsWithIgnoringCase(name, extension))
                return name;
    return std::nullopt;
}

RomBytes RomCheck::bytesAt(std::int64_t first, std::int64_t last) const noexcept {
    RomBytes bytes;
    if (!layout_)
        return bytes;
    bool seen = false;
    bool mixed = false;
    for (std::int64_t bank = first; bank <= last; ++bank) {
        // A bank without a code starts past the ROM's end or the map's, and so do those after it.
        if (bank >= static_cast<std::int64_t>(banks_.size())) {
            bytes.reachesPastEnd = true;
            break;
        }
        const std::uint16_t code = banks_[static_cast<std::size_t>(bank)];
        // One bank that was not read leaves the whole run unanswered, even if the others are
        // coded.
        if ((code & Unchecked) != 0)
            return {};
        if ((code & Partial) != 0)
            bytes.reachesPastEnd = true;
        // Without the mark, a bank the ROM cuts short can still match its whole neighbours.
        const std::uint16_t kind = code & ~Partial;
        // Banks of one value each are data together when the values differ, as 00 and then FF.
        if (kind == Mixed || (seen && kind != bytes.value))
            mixed = true;
        else
            bytes.value = static_cast<unsigned char>(kind);
        seen = true;
    }
    // seen stays false when even the first bank has no code.
    bytes.kind =
        !seen ? RomBytes::Kind::PastEnd : (mixed ? RomBytes::Kind::Data : RomBytes::Kind::Padding);
    if (bytes.kind != RomBytes::Kind::Padding)
        bytes.value = 0;
    return bytes;
}

// layout_ stays unset, so bytesAt gives its default answer for a refused ROM.
RomCheck RomCheck::Refused(std::string path, std::string name, std::string problem) {
    RomCheck check;
    check.path_ = std::move(path);
    check.name_ = std::move(name);
    check.problem_ = std::move(problem);
    return check;
}

RomCheck CheckRomFile(const BankMap& banks, std::string path, const std::atomic<bool>* stop) {
    std::string name = FileNameOf(path);
    try {
        const LogFile rom(path);
        // Taken before the first read, so that a change during the header's read shows as well.
        const LogFile::Stamp stamp = rom.stamp();
        std::array<unsigned char, RomHeadSize> head{};
        const auto headSize =
            static_cast<std::size_t>(std::min<std::int64_t>(rom.length(), RomHeadSize));
        rom.read(0, std::span(head).first(headSize));
        RomLayoutResult parsed =
            ParseRomLayout(name, std::span(head).first(headSize), rom.length());
        if (!parsed.layout)
            return RomCheck::Refused(std::move(path), std::move(name), std::move(parsed.problem));

        RomCheck check;
        check.layout_ = parsed.layout;
        // Refers to the copy inside check, which the reader goes on using until run() returns.
        const RomLayout& layout = *check.layout_;
        // Only banks that start inside the ROM have bytes there.
        const std::int64_t romBytes =
            std::max<std::int64_t>(layout.fileSize - layout.headerSize, 0);
        // Rounded up, so that a bank the ROM only begins gets a code too; there are never more
        // codes than the map has banks.
        const std::int64_t coded = std::min(banks.size(), (romBytes + BankSize - 1) / BankSize);
        check.banks_.assign(static_cast<std::size_t>(coded), RomCheck::Unchecked);
        PaddingReader reader(banks, rom, layout, check.banks_, stop);
        if (!reader.run())
            return RomCheck::Refused(std::move(path), std::move(name), "its reading was stopped");
        // A ROM written to while it was read is not trusted.
        const LogFile::Stamp before = stamp;
        check.stamp_ = rom.stamp();
        if (check.stamp_ != before)
            return RomCheck::Refused(std::move(path), std::move(name),
                                     "it changed while it was read");
        // Parts are named only if the log is as long as the header implies and PRG ends on a
        // bank's edge; otherwise one bank could belong to both.
        if (layout.isINes() && layout.impliedLogSize() == banks.length() &&
            layout.prgSize % BankSize == 0) {
            check.parts_.push_back({"PRG", "program", 0, layout.prgSize / BankSize});
            // CHR takes all the banks left, so a last one that it fills only in part is counted.
            if (layout.chrSize > 0)
                check.parts_.push_back({"CHR", "graphics", layout.prgSize / BankSize,
                                        banks.size() - layout.prgSize / BankSize});
        }
        check.path_ = std::move(path);
        check.name_ = std::move(name);
        return check;
    } catch (const ScanError& error) {
        // path and name are moved from only after the last call that can throw a ScanError, so
        // both still hold their text.
        return RomCheck::Refused(std::move(path), std::move(name), error.reason());
    } catch (const std::bad_alloc&) {
        return RomCheck::Refused(std::move(path), std::move(name), "not enough memory to read it");
    }
}

RomCheck CheckRomBeside(const BankMap& banks, std::string_view directory, std::string_view logName,
                        const std::atomic<bool>* stop) {
    const std::optional<std::string> name = PickRomName(logName, ListFileNames(directory));
    // No matching name is not a problem to report: the empty check has no ROM and no reason.
    if (!name)
        return {};
    std::string path;
    try {
        path = JoinPath(directory, *name);
    } catch (const ScanError& error) {
        // The join failed, so there is no path to keep, only the name.
        return RomCheck::Refused({}, *name, error.reason());
    }
    return CheckRomFile(banks, std::move(path), stop);
}

std::optional<BankMap> ScanBanksWithRom(std::string_view directory, std::string_view name,
                                        const ScanProgress& progress) {
    std::optional<BankMap> banks = ScanBanks(directory, name, progress);
    // The check needs the finished map to know which banks to read; progress is told of the log's
    // scan only.
    if (banks)
        banks->setRom(std::make_shared<const RomCheck>(CheckRomBeside(*banks, directory, name)));
    return banks;
}

bool RomChanged(const RomCheck& rom) {
    if (!rom.hasRom())
        return false;
    try {
        // Opened anew by its path, so that another file put in its place is noticed too.
        const LogFile again(rom.path());
        return again.stamp() != rom.stamp();
    } catch (const ScanError&) {
        // A ROM that can no longer be opened or examined counts as changed.
        return true;
    }
}

RomBytes ReadRomBytes(const LogFile& rom, const RomLayout& layout, std::int64_t first,
                      std::int64_t last, std::span<unsigned char> buffer) {
    RomBytes bytes;
    const std::int64_t from = layout.romOffset(first);
    // last is included and to is one past it, cut at the ROM's end; first and last are log
    // offsets, shifted by the header here.
    const std::int64_t to = std::min(layout.romOffset(last) + 1, rom.length());
    bytes.reachesPastEnd = layout.romOffset(last) + 1 > rom.length();
    if (from >= to) {
        bytes.kind = RomBytes::Kind::PastEnd;
        return bytes;
    }
    bool seen = false;
    bytes.kind = RomBytes::Kind::Padding;
    // The loop moves on by the size of each piece, so buffer must hold at least one byte.
    for (std::int64_t at = from; at < to;) {
        const auto piece = buffer.first(static_cast<std::size_t>(
            std::min<std::int64_t>(to - at, static_cast<std::int64_t>(buffer.size()))));
        rom.read(at, piece);
        // Each piece must be of one value and match the piece before. The first that fails settles
        // the answer, and the rest is left unread.
        if (!AllOneValue(piece) || (seen && piece.front() != bytes.value)) {
            bytes.kind = RomBytes::Kind::Data;
            bytes.value = 0;
            return bytes;
        }
        bytes.value = piece.front();
        seen = true;
        at += static_cast<std::int64_t>(piece.size());
    }
    return bytes;
}

RomBytes RomBytesIn(std::span<const unsigned char> read, std::int64_t readFrom, std::int64_t first,
                    std::int64_t last) noexcept {
    RomBytes bytes;
    // The end of read is taken as the ROM's, so bytes that stop earlier must still cover last.
    // first must not lie before readFrom, and both count from the same start.
    const std::int64_t end = readFrom + static_cast<std::int64_t>(read.size());
    bytes.reachesPastEnd = last >= end;
    if (first >= end) {
        bytes.kind = RomBytes::Kind::PastEnd;
        return bytes;
    }
    // With 50 bytes read from 100, a run from 140 to 160 is judged by the 10 bytes at index 40 and
    // reaches past the end.
    const auto run = read.subspan(static_cast<std::size_t>(first - readFrom),
                                  static_cast<std::size_t>(std::min(last + 1, end) - first));
    bytes.kind = AllOneValue(run) ? RomBytes::Kind::Padding : RomBytes::Kind::Data;
    bytes.value = bytes.kind == RomBytes::Kind::Padding ? run.front() : 0;
    return bytes;
}

std::int64_t GraphicsStart(const RomCheck& rom) noexcept {
    // 0 means no graphics; it cannot be a real start, as the PRG part before it has at least one
    // bank.
    return rom.parts().size() > 1 ? rom.parts()[1].logBegin() : 0;
}

std::string PartsOf(const RomCheck& rom, std::int64_t first, std::int64_t last) {
    std::string names;
    for (const LogPart& part : rom.parts()) {
        const std::int64_t end = part.logBegin() + part.banks * BankSize;
        // end is one past the part and last is included, hence the two kinds of compare. A run
        // across the border names both parts.
        if (first < end && last >= part.logBegin())
            names += (names.empty() ? "" : " and ") + part.name;
    }
    return names;
}

} // namespace banksift
