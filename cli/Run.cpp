#include "cli/Run.h"

#include "cli/Arguments.h"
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
#include "scan/JsonText.h"
#include "scan/LogFile.h"
#include "scan/ReportLines.h"
#include "scan/ReportText.h"
#include "scan/Rom.h"
#include "scan/RomReport.h"
#include "scan/RunRecords.h"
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
    text += R"({"command":")";
    text += command;
    text += R"(","logs":[)";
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

// The pieces of a list of CSV rows or JSON records that the runs' records give, a piece at a
// time: the head, each record, then the end.
class RecordWriter {
public:
    RecordWriter(const Options& options, Output& out) : format_(options.format), out_(out) {}

    std::string& piece() noexcept { return piece_; }

    void add(const RunColumns& columns, const RunRecord& record) {
        if (format_ == Format::Csv) {
            columns.appendCsvRow(piece_, record);
            piece_ += '\n';
        } else {
            if (!first_)
                piece_ += ',';
            columns.appendJson(piece_, record);
        }
        first_ = false;
        if (piece_.size() >= Output::PieceSize) {
            out_.write(piece_);
            piece_.clear();
        }
    }

    // What follows the records, then all that is left is written.
    void end(std::string_view tail) {
        piece_ += tail;
        out_.write(piece_);
        piece_.clear();
    }

private:
    Format format_;
    Output& out_;
    std::string piece_;
    bool first_ = true;
};

// The logs' paths as the CSV's row names them.
std::string LogsRow(const Options& options) {
    std::string paths;
    for (const std::string& log : options.logs)
        paths += (paths.empty() ? "" : "; ") + log;
    return paths;
}

void WriteRanges(const Options& options, const BankMap& map, const RomCheck& rom, Output& out) {
    if (options.format == Format::Text && !PartsOf(rom).empty()) {
        WritePartRanges(map, rom, out);
        return;
    }
    const auto banks = std::make_shared<const BankMap>(map);
    if (options.format == Format::Text) {
        const FreeRanges ranges(banks);
        const RomPartView view(&rom, 0, map);
        std::string piece;
        for (std::int64_t r = 0; r < ranges.count(); ++r) {
            piece += RangeLine(ranges, r, view);
            piece += '\n';
            if (piece.size() >= Output::PieceSize) {
                out.write(piece);
                piece.clear();
            }
        }
        out.write(piece);
        return;
    }
    // No run crosses from one part into the next: their addresses are not one space.
    const RangeRecords records(banks);
    RecordWriter writer(options, out);
    if (options.format == Format::Csv) {
        writer.piece() = records.columns().csvHead(LogsRow(options), "\n");
    } else {
        AppendJsonHead(writer.piece(), "ranges", options, map.length());
        AppendJsonNotes(writer.piece(), map, rom);
        writer.piece() += ",\"ranges\":[";
    }
    records.forEach(0, records.count() - 1,
                    [&](const RunRecord& record) { writer.add(records.columns(), record); });
    writer.end(options.format == Format::Json ? "]}\n" : "");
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
void WriteFree(const Options& options, const std::shared_ptr<const FreeSpaceIndex>& index,
               std::shared_ptr<const RomCheck> rom, Output& out) {
    const FreeSpaceRuns runs(index, ChoiceFor(options), std::move(rom));
    RecordWriter writer(options, out);
    if (options.format == Format::Csv)
        writer.piece() = runs.csvHead(LogsRow(options), "\n");
    if (options.format == Format::Json) {
        AppendJsonHead(writer.piece(), "free", options, index->length());
        writer.piece() += ",\"min\":" + std::to_string(options.minimum) +
                          ",\"bank_size\":" + std::to_string(options.bankSize) + ",\"runs\":[";
    }
    // What the ROM holds at the runs, counted as they are written: the summary's split.
    PaddingTotals split;
    for (std::int64_t block = 0; block < index->blocks(); ++block) {
        if (runs.runsBefore(block + 1) == runs.runsBefore(block))
            continue;
        for (const FreeRun& run : *runs.blockRuns(block)) {
            if (runs.rom() != nullptr)
                split.add(*runs.rom()->layout(), run.first, run.last, run.rom);
            if (run.size() < options.minimum)
                continue;
            if (options.format == Format::Text) {
                runs.appendLine(writer.piece(), run);
                writer.piece() += '\n';
            } else {
                writer.add(runs.columns(), runs.record(run));
            }
        }
    }
    if (options.format != Format::Json) {
        writer.end("");
        return;
    }
    // The view's summary, line for line.
    std::string tail = "],\"summary\":[";
    const std::string summary = FreeSpaceText::SummaryOf(
        runs, [&runs](std::int64_t block) { return runs.blockRuns(block); }, split, "\n");
    for (std::size_t from = 0; from <= summary.size();) {
        const std::size_t end = std::min(summary.find('\n', from), summary.size());
        if (from > 0)
            tail += ',';
        AppendJsonString(tail, std::string_view(summary).substr(from, end - from));
        from = end + 1;
    }
    writer.end(tail + "]}\n");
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
        const int fromSize = ChoiceFor(options).size;
        // Several logs are read together: their free bytes lie in used banks as each log's own
        // rule says, as the banks command says, which the rule over their ORed flags may not.
        if (!options.rom) {
            WriteFree(options,
                      std::make_shared<const FreeSpaceIndex>(
                          options.logs.size() == 1
                              ? *FreeSpaceIndex::Build(OneSource(OpenFlags(options.logs)), {}, 0,
                                                       fromSize)
                              : std::move(ScanLogs(options.logs, {}, fromSize)->freeSpace)),
                      nullptr, out);
            return Done;
        }
        // The ROM's parts are told from the logs' banks, as the report tells them; one read of
        // each log gives the banks and the free space.
        LogsReport report = *ScanLogs(options.logs, {}, fromSize);
        const BankMap banks =
            report.banks.size() == 1 ? std::move(report.banks.front()) : CombineBanks(report.banks);
        const auto rom = std::make_shared<const RomCheck>(CheckGivenRom(options, banks, errors));
        if (!rom->hasRom())
            return Unreadable;
        auto index = std::make_shared<const FreeSpaceIndex>(std::move(report.freeSpace));
        // Runs end where the graphics start; in banks that do not end there, they are counted
        // again so that no run crosses from the program into its graphics.
        if (const std::int64_t partEnd = GraphicsStart(*rom); partEnd % options.bankSize != 0)
            index = std::make_shared<const FreeSpaceIndex>(*FreeSpaceIndex::Build(
                OneSource(OpenFlags(options.logs)), {}, 0, fromSize, {}, partEnd,
                [&banks](std::int64_t bank) { return banks.isUsed(bank); }));
        WriteFree(options, index, rom, out);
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
