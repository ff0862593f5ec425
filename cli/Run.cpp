#include "cli/Run.h"

#include "cli/Arguments.h"
#include "cli/Formats.h"
#include "cli/TextFile.h"
#include "cli/Usage.h"
#include "scan/AlignedBuffer.h"
#include "scan/BankLabel.h"
#include "scan/BankScan.h"
#include "scan/CombinedLogs.h"
#include "scan/FreeRanges.h"
#include "scan/FreeSpace.h"
#include "scan/FreeSpaceText.h"
#include "scan/HexOffset.h"
#include "scan/LogFile.h"
#include "scan/ReportLines.h"
#include "scan/ReportText.h"
#include "scan/Rom.h"
#include "scan/RomReport.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"
#include "scan/ShownName.h"

#include <algorithm>
#include <memory>
#include <new>
#include <variant>

namespace banksift::cli {

namespace {

using Logs = std::vector<std::unique_ptr<LogFile>>;

// Every log opened before any is read, so that a missing one fails at once.
Logs OpenLogs(const std::vector<std::string>& paths) {
    Logs logs;
    logs.reserve(paths.size());
    for (const std::string& path : paths)
        logs.push_back(std::make_unique<LogFile>(path));
    return logs;
}

// The flags of every log, opened before any is read; one source for all of them.
std::vector<std::shared_ptr<const FlagSource>> OpenFlags(const std::vector<std::string>& paths) {
    std::vector<std::shared_ptr<const FlagSource>> flags;
    flags.reserve(paths.size());
    for (const std::string& path : paths)
        flags.push_back(OpenLogFlags(path));
    return flags;
}

std::shared_ptr<const FlagSource> OneSource(std::vector<std::shared_ptr<const FlagSource>> flags) {
    if (flags.size() == 1)
        return flags.front();
    return std::make_shared<const CombinedFlags>(std::move(flags));
}

BankMap ScanAll(const Logs& logs) {
    // The process ends once the report is out.
    ScanSeams seams;
    seams.viewLeftToExit = true;
    std::vector<BankMap> maps;
    maps.reserve(logs.size());
    for (const auto& log : logs)
        maps.push_back(*ScanLog(*log, {}, seams));
    return maps.size() == 1 ? std::move(maps.front()) : CombineBanks(maps);
}

// The parts a ROM splits the log into (a program's PRG, then its CHR); none without a ROM.
const std::vector<LogPart>& PartsOf(const RomCheck& rom) {
    static const std::vector<LogPart> None;
    return rom.hasRom() ? rom.parts() : None;
}

// The lines the report shows above its map, and the log's parts, as JSON members.
void AppendJsonNotes(std::string& text, const BankMap& map, const RomCheck& rom) {
    text += ",\"notes\":[";
    const std::vector<std::string> notes = LogNotes(map, rom);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i > 0)
            text += ',';
        AppendJsonString(text, notes[i]);
    }
    text += "],\"parts\":[";
    const std::vector<LogPart>& parts = PartsOf(rom);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += i > 0 ? ",{\"name\":" : "{\"name\":";
        AppendJsonString(text, parts[i].name);
        text += ",\"heading\":";
        AppendJsonString(text, PartHeading(parts[i]));
        text += ",\"first_bank\":" + std::to_string(parts[i].firstBank) +
                ",\"banks\":" + std::to_string(parts[i].banks) + '}';
    }
    text += ']';
}

// The logs, the ROM and the length that every JSON document starts with.
void AppendJsonHead(std::string& text, std::string_view command, const Options& options,
                    std::int64_t length) {
    text += "{\"command\":\"";
    text += command;
    text += "\",\"logs\":[";
    for (std::size_t i = 0; i < options.logs.size(); ++i) {
        if (i > 0)
            text += ',';
        AppendJsonString(text, options.logs[i]);
    }
    text += "],\"rom\":";
    if (options.rom)
        AppendJsonString(text, *options.rom);
    else
        text += "null";
    text += ",\"length\":";
    text += std::to_string(length);
}

// Writes the labels of the banks of one verdict as a JSON array of bank numbers, a piece at a time.
void WriteBankNumbers(Output& out, const BankMap& banks, bool used) {
    std::string piece = "[";
    bool first = true;
    for (std::int64_t bank = 0; bank < banks.size(); ++bank) {
        if (banks.isUsed(bank) != used)
            continue;
        if (!first)
            piece += ',';
        piece += std::to_string(bank);
        first = false;
        if (piece.size() >= Output::PieceSize) {
            out.write(piece);
            piece.clear();
        }
    }
    piece += ']';
    out.write(piece);
}

// The report's own text, a piece of rows at a time: a report of millions of lines is never made
// whole. A part's text that follows ends in a line break even when it is the statement alone.
void WriteReportText(const ReportLines& lines, bool followed, Output& out) {
    constexpr std::int64_t RowsPerPiece = 8192;
    for (std::int64_t first = 0; first < lines.count(); first += RowsPerPiece) {
        const std::int64_t last = std::min(lines.count(), first + RowsPerPiece) - 1;
        out.write(lines.text(first, last, ReportText::LineBreak));
        if (lines.listsBanks() || followed)
            out.write(ReportText::LineBreak);
    }
}

void WriteBanks(const Options& options, const BankMap& map, const RomCheck& rom, Output& out) {
    const std::int64_t length = map.length();
    const auto banks = std::make_shared<const BankMap>(map);
    const ReportLines lines(banks);
    if (options.format == Format::Text) {
        if (options.title) {
            out.write(lines.title());
            out.write(ReportText::LineBreak);
        }
        const std::vector<LogPart>& parts = PartsOf(rom);
        if (parts.empty())
            WriteReportText(lines, false, out);
        // In parts, as the Banks view shows them: each part's heading, then its own report.
        for (std::size_t p = 0; p < parts.size(); ++p) {
            out.write(PartHeading(parts[p]));
            out.write(ReportText::LineBreak);
            const ReportLines part(
                std::make_shared<const BankMap>(map.slice(parts[p].firstBank, parts[p].banks)));
            WriteReportText(part, p + 1 < parts.size(), out);
        }
        return;
    }
    if (options.format == Format::Csv) {
        const int digits = OffsetDigits(length);
        std::string piece = "bank,first,last,size,verdict\n";
        for (std::int64_t bank = 0; bank < banks->size(); ++bank) {
            const std::int64_t first = bank * BankSize;
            const std::int64_t last = std::min(first + BankSize, length) - 1;
            AppendBankLabel(piece, bank);
            piece += ',';
            AppendOffset(piece, first, digits);
            piece += ',';
            AppendOffset(piece, last, digits);
            piece += ',';
            piece += std::to_string(last - first + 1);
            piece += banks->isUsed(bank) ? ",used\n" : ",unused\n";
            if (piece.size() >= Output::PieceSize) {
                out.write(piece);
                piece.clear();
            }
        }
        out.write(piece);
        return;
    }
    std::string head;
    AppendJsonHead(head, "banks", options, length);
    head += ",\"banks\":";
    head += std::to_string(banks->size());
    head += ",\"title\":";
    AppendJsonString(head, lines.title());
    AppendJsonNotes(head, map, rom);
    head += ",\"unused\":";
    out.write(head);
    WriteBankNumbers(out, *banks, false);
    out.write(",\"used\":");
    WriteBankNumbers(out, *banks, true);
    out.write("}\n");
}

// The Ranges view's lines of a log in parts: each part's heading, then its runs, their banks and
// offsets counted from the part's start, or the line that says it has none.
void WritePartRanges(const BankMap& map, const RomCheck& rom, Output& out) {
    for (const LogPart& part : rom.parts()) {
        std::string piece = PartHeading(part);
        piece += '\n';
        const FreeRanges ranges(
            std::make_shared<const BankMap>(map.slice(part.firstBank, part.banks)));
        const RomPartView view(&rom, part.firstBank, map);
        if (ranges.count() == 0) {
            piece += NoRangesLine;
            piece += '\n';
        }
        for (std::int64_t r = 0; r < ranges.count(); ++r) {
            piece += RangeLine(ranges, r, view);
            piece += '\n';
            if (piece.size() >= Output::PieceSize) {
                out.write(piece);
                piece.clear();
            }
        }
        out.write(piece);
    }
}

// A stretch of the log whose runs are found on their own: a part that a ROM names, or the whole
// log.
struct Stretch {
    std::shared_ptr<const BankMap> banks; // numbered from 0
    std::int64_t firstBank = 0;           // in the whole log
    std::string part;                     // "PRG", "CHR"; empty for the whole log
};

// With a ROM in parts no run crosses from one part into the next: their addresses are not one
// space.
std::vector<Stretch> StretchesOf(const BankMap& map, const RomCheck& rom) {
    std::vector<Stretch> stretches;
    for (const LogPart& part : PartsOf(rom))
        stretches.push_back({std::make_shared<const BankMap>(map.slice(part.firstBank, part.banks)),
                             part.firstBank, part.name});
    if (stretches.empty())
        stretches.push_back({std::make_shared<const BankMap>(map), 0, {}});
    return stretches;
}

void WriteRanges(const Options& options, const BankMap& map, const RomCheck& rom, Output& out) {
    if (options.format == Format::Text && !PartsOf(rom).empty()) {
        WritePartRanges(map, rom, out);
        return;
    }
    const std::vector<Stretch> stretches = StretchesOf(map, rom);
    const bool inParts = !stretches.front().part.empty();
    const int digits = OffsetDigits(map.length());
    std::string piece;
    if (options.format == Format::Csv) {
        piece = "first_bank,last_bank,first,last,size";
        if (rom.hasRom())
            piece += ",rom_first,rom_last,rom_bytes";
        piece += inParts ? ",part\n" : "\n";
    }
    if (options.format == Format::Json) {
        AppendJsonHead(piece, "ranges", options, map.length());
        AppendJsonNotes(piece, map, rom);
        piece += ",\"ranges\":[";
    }
    bool firstRun = true;
    for (const Stretch& stretch : stretches) {
        const FreeRanges ranges(stretch.banks);
        const RomPartView view(&rom, stretch.firstBank, map);
        const std::int64_t base = stretch.firstBank * BankSize;
        for (std::int64_t r = 0; r < ranges.count(); ++r) {
            const FreeRanges::Run run = ranges.run(r);
            const std::int64_t firstBank = stretch.firstBank + run.first;
            const std::int64_t lastBank = stretch.firstBank + run.last;
            const std::int64_t first = base + ranges.firstByte(run);
            const std::int64_t last = base + ranges.lastByte(run);
            if (options.format == Format::Text) {
                piece += RangeLine(ranges, r, view);
                piece += '\n';
            } else if (options.format == Format::Csv) {
                AppendBankLabel(piece, firstBank);
                piece += ',';
                AppendBankLabel(piece, lastBank);
                piece += ',';
                AppendOffset(piece, first, digits);
                piece += ',';
                AppendOffset(piece, last, digits);
                piece += ',' + std::to_string(last - first + 1);
                if (view.hasRom()) {
                    piece += ',';
                    AppendOffset(piece, rom.layout()->romOffset(first), view.digits);
                    piece += ',';
                    AppendOffset(piece, rom.layout()->romOffset(last), view.digits);
                    piece += ',';
                    FreeSpaceText::AppendCsvField(piece, DescribeRomBytes(view.bytesAt(run)));
                }
                if (inParts)
                    piece += ',' + stretch.part;
                piece += '\n';
            } else {
                piece += firstRun ? "{" : ",{";
                piece += "\"first_bank\":" + std::to_string(firstBank) +
                         ",\"last_bank\":" + std::to_string(lastBank) +
                         ",\"first\":" + std::to_string(first) +
                         ",\"last\":" + std::to_string(last) +
                         ",\"size\":" + std::to_string(last - first + 1);
                // The read bytes of a tail that ends the run, past its last byte.
                if (const BankMap::TailRead* read = map.tailRead(lastBank)) {
                    const std::int64_t bank = read->bank * BankSize;
                    piece += ",\"tail_read\":{\"first\":" + std::to_string(bank + read->first) +
                             ",\"last\":" + std::to_string(bank + read->last) + "}";
                }
                if (view.hasRom()) {
                    piece += ",\"rom_first\":" + std::to_string(rom.layout()->romOffset(first)) +
                             ",\"rom_last\":" + std::to_string(rom.layout()->romOffset(last)) +
                             ",\"rom_bytes\":";
                    AppendJsonString(piece, DescribeRomBytes(view.bytesAt(run)));
                }
                if (inParts) {
                    piece += ",\"part\":";
                    AppendJsonString(piece, stretch.part);
                }
                piece += '}';
            }
            firstRun = false;
            if (piece.size() >= Output::PieceSize) {
                out.write(piece);
                piece.clear();
            }
        }
    }
    if (options.format == Format::Json)
        piece += "]}\n";
    out.write(piece);
}

// The free-space pass's choice that the runs of at least minimum bytes are taken from: the
// largest run size that is not larger, in the bank size asked for.
FreeSpaceChoice ChoiceFor(const Options& options) {
    FreeSpaceChoice choice;
    for (std::size_t size = 0; size < FreeRunSizes.size(); ++size)
        if (FreeRunSizes[size] <= options.minimum)
            choice.size = static_cast<int>(size);
    for (std::size_t bank = 0; bank < FreeBankSizes.size(); ++bank)
        if (FreeBankSizes[bank] == options.bankSize)
            choice.bank = static_cast<int>(bank);
    return choice;
}

// Every run is found by the pass before anything is written; the runs are then read again a
// block at a time, as the view reads them.
void WriteFree(const Options& options, std::shared_ptr<const FlagSource> flags,
               std::shared_ptr<const RomCheck> rom, Output& out) {
    const auto index = std::make_shared<const FreeSpaceIndex>(*FreeSpaceIndex::Build(flags));
    const FreeSpaceRuns runs(index, ChoiceFor(options), std::move(rom));
    const std::int64_t bankSize = options.bankSize;
    std::string piece;
    if (options.format == Format::Csv)
        piece = runs.csvHead(flags->path(), "\n");
    if (options.format == Format::Json) {
        AppendJsonHead(piece, "free", options, index->length());
        piece += ",\"min\":" + std::to_string(options.minimum) +
                 ",\"bank_size\":" + std::to_string(bankSize) + ",\"runs\":[";
    }
    bool first = true;
    for (std::int64_t block = 0; block < index->blocks(); ++block) {
        if (runs.runsBefore(block + 1) == runs.runsBefore(block))
            continue;
        for (const FreeRun& run : *runs.blockRuns(block)) {
            if (run.size() < options.minimum)
                continue;
            if (options.format == Format::Text) {
                runs.appendLine(piece, run);
                piece += '\n';
            } else if (options.format == Format::Csv) {
                runs.appendCsvRow(piece, run);
                piece += '\n';
            } else {
                piece += first ? "{\"bank\":" : ",{\"bank\":";
                piece += std::to_string(run.first / bankSize) +
                         ",\"first\":" + std::to_string(run.first) +
                         ",\"last\":" + std::to_string(run.last) +
                         ",\"size\":" + std::to_string(run.size());
                if (const RomCheck* check = runs.rom()) {
                    piece +=
                        ",\"rom_first\":" + std::to_string(check->layout()->romOffset(run.first)) +
                        ",\"rom_last\":" + std::to_string(check->layout()->romOffset(run.last)) +
                        ",\"rom_bytes\":";
                    AppendJsonString(piece, DescribeRomBytes(run.rom));
                    if (!check->parts().empty()) {
                        piece += ",\"part\":";
                        AppendJsonString(piece, PartsOf(*check, run.first, run.last));
                    }
                }
                piece += '}';
            }
            first = false;
        }
        if (piece.size() >= Output::PieceSize) {
            out.write(piece);
            piece.clear();
        }
    }
    if (options.format == Format::Json)
        piece += "]}\n";
    out.write(piece);
}

struct AccessedRun {
    ByteRun bytes;
    std::size_t log; // index into the options' logs
};

// The ranges to check: those given, then those of the file.
std::variant<std::vector<ByteRun>, UsageError> RangesToCheck(const Options& options) {
    std::vector<ByteRun> ranges = options.ranges;
    if (options.rangesFrom) {
        const std::string text = ReadTextFile(*options.rangesFrom);
        auto parsed = ParseRangesFile(text);
        if (auto* error = std::get_if<UsageError>(&parsed)) {
            error->message = ShownName(*options.rangesFrom) + ": " + error->message;
            return *error;
        }
        const auto& read = std::get<std::vector<ByteRun>>(parsed);
        ranges.insert(ranges.end(), read.begin(), read.end());
    }
    return ranges;
}

int RunCheck(const Options& options, const std::vector<std::shared_ptr<const FlagSource>>& logs,
             std::vector<ByteRun> ranges, Output& out, Output& errors) {
    std::int64_t length = 0;
    for (const auto& log : logs)
        length = std::max(length, log->length());
    if (const std::optional<UsageError> error = CheckRanges(ranges, length)) {
        WriteUsageError(errors, error->message);
        return UsageFailed;
    }
    std::vector<AccessedRun> found;
    for (std::size_t log = 0; log < logs.size(); ++log)
        for (const ByteRun& range : ranges)
            for (const ByteRun& run : FindAccessedRuns(*logs[log], range))
                found.push_back({run, log});
    // In the order of the bytes, then of the logs as given.
    std::stable_sort(found.begin(), found.end(), [](const AccessedRun& a, const AccessedRun& b) {
        return a.bytes.first < b.bytes.first;
    });
    const int digits = OffsetDigits(length);
    std::string piece;
    if (options.format == Format::Csv)
        piece = "first,last,size,log\n";
    if (options.format == Format::Json) {
        AppendJsonHead(piece, "check", options, length);
        piece += ",\"ranges\":[";
        for (std::size_t i = 0; i < ranges.size(); ++i)
            piece += (i > 0 ? ",{\"first\":" : "{\"first\":") + std::to_string(ranges[i].first) +
                     ",\"last\":" + std::to_string(ranges[i].last) + "}";
        piece += "],\"accessed\":[";
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const AccessedRun& run = found[i];
        const std::string& path = options.logs[run.log];
        if (options.format == Format::Text) {
            AppendOffset(piece, run.bytes.first, digits);
            piece += '-';
            AppendOffset(piece, run.bytes.last, digits);
            piece += ", " + std::to_string(run.bytes.size()) +
                     (run.bytes.size() == 1 ? " byte, accessed in " : " bytes, accessed in ");
            piece += path;
            piece += '\n';
        } else if (options.format == Format::Csv) {
            AppendOffset(piece, run.bytes.first, digits);
            piece += ',';
            AppendOffset(piece, run.bytes.last, digits);
            piece += ',' + std::to_string(run.bytes.size()) + ',';
            FreeSpaceText::AppendCsvField(piece, path);
            piece += '\n';
        } else {
            piece += (i > 0 ? ",{\"first\":" : "{\"first\":") + std::to_string(run.bytes.first) +
                     ",\"last\":" + std::to_string(run.bytes.last) +
                     ",\"size\":" + std::to_string(run.bytes.size()) + ",\"log\":";
            AppendJsonString(piece, path);
            piece += '}';
        }
        if (piece.size() >= Output::PieceSize) {
            out.write(piece);
            piece.clear();
        }
    }
    if (options.format == Format::Json)
        piece += "]}\n";
    out.write(piece);
    return found.empty() ? Done : AccessedFound;
}

void WriteFailure(Output& errors, std::string_view message) {
    std::string line(ProgramName);
    line += ": ";
    line += message;
    line += '\n';
    errors.write(line);
    errors.flush();
}

// The ROM given with --rom, checked against the logs' banks; a ROM that cannot serve is written
// as a failure.
RomCheck CheckGivenRom(const Options& options, const BankMap& banks, Output& errors) {
    RomCheck rom = CheckRomFile(banks, *options.rom);
    if (!rom.hasRom())
        WriteFailure(errors, ShownName(*options.rom) + ": " + rom.problem());
    return rom;
}

int RunCommand(const Options& options, Output& out, Output& errors) {
    if (options.command == Command::Help) {
        out.write(UsageText());
        return Done;
    }
    if (options.command == Command::Version) {
        out.write(VersionText());
        return Done;
    }
    // The ranges file is read, and its lines checked, before any log.
    std::vector<ByteRun> ranges;
    if (options.command == Command::Check) {
        auto toCheck = RangesToCheck(options);
        if (const auto* error = std::get_if<UsageError>(&toCheck)) {
            WriteUsageError(errors, error->message);
            return UsageFailed;
        }
        ranges = std::move(std::get<std::vector<ByteRun>>(toCheck));
    }
    if (options.command == Command::Check)
        return RunCheck(options, OpenFlags(options.logs), std::move(ranges), out, errors);
    if (options.command == Command::Free) {
        std::shared_ptr<const RomCheck> rom;
        if (options.rom) {
            // The ROM's parts are told from the logs' banks, as the report tells them.
            rom = std::make_shared<const RomCheck>(
                CheckGivenRom(options, ScanAll(OpenLogs(options.logs)), errors));
            if (!rom->hasRom())
                return Unreadable;
        }
        WriteFree(options, OneSource(OpenFlags(options.logs)), std::move(rom), out);
        return Done;
    }
    BankMap banks = ScanAll(OpenLogs(options.logs));
    RomCheck rom;
    if (options.rom) {
        rom = CheckGivenRom(options, banks, errors);
        if (!rom.hasRom())
            return Unreadable;
        banks.setRom(std::make_shared<const RomCheck>(rom));
    }
    if (options.command == Command::Banks)
        WriteBanks(options, banks, rom, out);
    else
        WriteRanges(options, banks, rom, out);
    return Done;
}

} // namespace

int RunCli(std::span<const std::string> arguments, Output& out, Output& errors) {
    const std::variant<Options, UsageError> parsed = ParseArguments(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        WriteUsageError(errors, error->message);
        return UsageFailed;
    }
    try {
        const int status = RunCommand(std::get<Options>(parsed), out, errors);
        out.flush();
        return status;
    } catch (const ScanError& failure) {
        WriteFailure(errors, ShownName(failure.path()) + ": " + failure.reason());
    } catch (const WriteError& failure) {
        WriteFailure(errors, std::string("standard output: ") + failure.what());
    } catch (const std::bad_alloc&) {
        WriteFailure(errors, "not enough memory");
    }
    return Unreadable;
}

} // namespace banksift::cli
