// The scan as a user meets it: each figure is the first scan in a fresh process, set against the
// two floors, dd bs=1M (which anyone can rerun) and the best plain parallel read (four threads of
// page-aligned pread), each also in a fresh process.
//
// scan_benchmark [--sizes=1M,64M,1G,4G] [--rounds=7] [--cached-only | --cold-only] [--no-sparse]
// [--benchmark_...]
#include "BenchLogs.h"
#include "ChildProcess.h"
#include "TempFolder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The left operand is widened before the shift, so products such as 256 * GiB are worked out in 64
// bits.
constexpr std::int64_t KiB = std::int64_t{1} << 10;
constexpr std::int64_t MiB = std::int64_t{1} << 20;
constexpr std::int64_t GiB = std::int64_t{1} << 30;
// Cold figures swing by a third; fewer runs than this are shown but not judged.
constexpr int JudgedRounds = 7;
// A page-cached figure is not judged when less of the log than this stayed in the page cache.
constexpr double CachedEnough = 0.98;
// Logs up to this size take a few milliseconds a run, and their medians need more runs to settle.
constexpr std::int64_t SmallLog = 64 * MiB;
// With the default of 7 rounds, a log of up to 64 MiB gets 21 runs of each way and a larger one
// gets 7.
constexpr int SmallLogRoundsFactor = 3;

// Set by the signal handler and read by ordinary code: RunOnce looks at it before each child
// process, and WriteLog is handed it so that writing a long log can be cut short too.
std::atomic<bool> stopRequested{false};

// Does nothing but set the flag. Throwing, printing or removing files belongs to the normal flow,
// because little else may be done inside a signal handler.
extern "C" void RequestStop(int /*signal*/) {
    stopRequested = true;
}

// The value of each enumerator is also its index in Block::samples, so the enumerators must stay
// numbered from 0 without gaps.
enum class Way { Dd, ParallelRead, Scan };
// The order here is the order in which the ways take turns within a round, and the length sizes
// Block::samples. A new way has to be added here as well as to the enum.
constexpr std::array Ways{Way::Dd, Way::ParallelRead, Way::Scan};

// The names appear in the benchmark names, the tables and the error messages. "pread4" is also the
// mode word that Measure passes to scan_once, where it is spelled out a second time.
const char* WayName(Way way) {
    switch (way) {
    case Way::Dd:
        return "dd";
    case Way::ParallelRead:
        return "pread4";
    case Way::Scan:
        return "scan";
    }
    // Reached only by a value outside the enum. It stands outside the switch, with no default
    // case, so that a compiler can still warn when a new way is not handled.
    return "?";
}

// The sparse log: a hole but for three banks, scanned alone (a plain read of it reads 256 GiB).
constexpr std::int64_t SparseSize = 256 * GiB;
// Cores taken away with taskset for the figures of one and two cores.
constexpr std::array FewCores{1, 2};

// What the command line can change. The two state flags start true, and each "only" option clears
// the other one's flag.
struct Options {
    std::vector<std::int64_t> sizes{1 * MiB, 64 * MiB, 1 * GiB, 4 * GiB};
    int rounds = JudgedRounds;
    bool cached = true;
    bool cold = true;
    bool sparse = true;
};

// Picks the largest unit that divides the size exactly, so no name is rounded: 1 GiB gives "1 GiB"
// rather than "1024 MiB", while 1.5 MiB gives "1536 KiB". The larger units must therefore be tried
// first.
std::string SizeName(std::int64_t size) {
    if (size % GiB == 0)
        return std::to_string(size / GiB) + " GiB";
    if (size % MiB == 0)
        return std::to_string(size / MiB) + " MiB";
    if (size % KiB == 0)
        return std::to_string(size / KiB) + " KiB";
    return std::to_string(size) + " B";
}

// "64M", "1G", "512K" or a count of bytes.
std::int64_t ParseSize(const std::string& text) {
    std::int64_t number = 0;
    // from_chars stops at the first character that is not part of the number, and what follows is
    // taken as the unit. For "64M" the number is 64 and the suffix "M".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
    // An unknown suffix gives 0, which the check below turns into an error. Suffixes are matched
    // whole and in upper case, so "64m" and "64MB" are both refused.
    const std::int64_t unit = suffix.empty()  ? 1
                              : suffix == "K" ? KiB
                              : suffix == "M" ? MiB
                              : suffix == "G" ? GiB
                                              : 0;
    // The unit is tested for 0 before it is divided by. The last test bounds the product at 2^60
    // bytes without computing it, so the multiplication cannot overflow: with "G" the number may
    // be at most 2^30.
    if (error != std::errc{} || unit == 0 || number <= 0 || number > GiB * GiB / unit)
        throw std::invalid_argument("not a size: " + text);
    return number * unit;
}

// Reads what benchmark::Initialize left in argv. Anything unknown or malformed throws, and main
// prints the message and returns 1.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--sizes=")) {
            // A given list replaces the default sizes instead of adding to them.
            options.sizes.clear();
            std::string list = argument.substr(8);
            // The condition is <= so that the piece after the last comma is parsed too. An empty
            // list or a trailing comma thus yields an empty piece, which ParseSize refuses, and
            // the sizes can never end up empty; CheckRoom relies on that.
            for (std::size_t start = 0; start <= list.size();) {
                // Without a further comma, find returns npos and min turns it into the end of the
                // list. For "1M,64M" the pieces end at 2 and 6, and start then becomes 7, which
                // ends the loop.
                const std::size_t comma = std::min(list.find(',', start), list.size());
                options.sizes.push_back(ParseSize(list.substr(start, comma - start)));
                start = comma + 1;
            }
        } else if (argument.starts_with("--rounds=")) {
            const std::string_view count = std::string_view(argument).substr(9);
            const auto [end, error] =
                std::from_chars(count.data(), count.data() + count.size(), options.rounds);
            // The comparison with the end refuses trailing characters, such as those of "7x",
            // which from_chars alone would accept as 7.
            if (error != std::errc{} || end != count.data() + count.size() || options.rounds < 1)
                throw std::invalid_argument("--rounds needs a whole number from 1 up");
        } else if (argument == "--cached-only") {
            options.cold = false;
        } else if (argument == "--cold-only") {
            options.cached = false;
        } else if (argument == "--no-sparse") {
            options.sparse = false;
        } else {
            throw std::invalid_argument("unknown option " + argument +
                                        "\nusage: scan_benchmark [--sizes=1M,64M,1G,4G] "
                                        "[--rounds=7] [--cached-only | --cold-only] "
                                        "[--no-sparse] [--benchmark_...]");
        }
    }
    // Each option has cleared the other's flag, so giving both leaves nothing to measure.
    if (!options.cached && !options.cold)
        throw std::invalid_argument("--cached-only and --cold-only exclude each other");
    return options;
}

// The figures of one child process. Ratios and targets use workSeconds; processSeconds is only
// shown beside it, as it also holds the cost of starting and ending the process.
struct Sample {
    double workSeconds = 0;    // as the process measured its own work (dd: as dd reports it)
    double processSeconds = 0; // from spawning the process to reaping it
    long peakRssKiB = -1;      // the process's own VmHWM; dd's is not known
};

// Everything measured for one log in one state.
struct Block {
    std::int64_t size = 0;
    fs::path log;
    std::string content; // "real", "zero" or "sparse"
    int cores = 0;       // 0: as many as the benchmark may use; else the children are pinned
    std::string cpus;    // the processors they are pinned to
    bool cached = true;
    int rounds = 0;
    std::array<std::vector<Sample>, Ways.size()> samples;
    double leastResident = 1; // page-cached: the share of pages cached, before or after the rounds
    double worstResidue = 0;  // not cached: the largest share left after an eviction
    std::string error;        // the first failure

    // The content string doubles as the kind of the log, so MeasureLog must pass exactly "sparse"
    // for the sparse rules to apply.
    bool sparse() const { return content == "sparse"; }
    // Ways that do not run leave their sample lists empty, and the printing code shows those as
    // "-" or leaves the row out.
    bool runs(Way way) const { return way == Way::Scan || !sparse(); }
};

// The processors this process may use.
std::vector<int> AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    // If the call fails the list stays empty. The processors are collected in ascending order,
    // which settles ties in IdlestCpus.
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
    return cpus;
}

// Idle time of each processor so far, in clock ticks, from /proc/stat.
std::vector<long long> IdleTicks() {
    std::ifstream stat("/proc/stat");
    std::vector<long long> idle;
    for (std::string line; std::getline(stat, line);) {
        int cpu = 0;
        long long user = 0, nice = 0, system = 0, idleTicks = 0;
        if (std::sscanf(line.c_str(), "cpu%d %lld %lld %lld %lld", &cpu, &user, &nice, &system,
                        &idleTicks) == 5) {
            if (cpu >= static_cast<int>(idle.size()))
                idle.resize(static_cast<std::size_t>(cpu) + 1, 0);
            idle[static_cast<std::size_t>(cpu)] = idleTicks;
        }
    }
    return idle;
}

// The count of allowed processors that were idlest over half a second, for taskset: on a shared
// machine the first ones may be the busiest.
std::string IdlestCpus(int count) {
    // The counters only grow, so idleness has to be taken as the difference between two readings.
    // This costs half a second for each pinned block, before its rounds start.
    const std::vector<long long> before = IdleTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<long long> after = IdleTicks();
    std::vector<int> cpus = AllowedCpus();
    const auto idleFor = [&](int cpu) {
        const auto at = static_cast<std::size_t>(cpu);
        // A processor without an entry in both readings counts as never idle, so it sorts behind
        // those that were.
        return at < before.size() && at < after.size() ? after[at] - before[at] : 0;
    };
    // The sort is stable, so equally idle processors keep their ascending order.
    std::stable_sort(cpus.begin(), cpus.end(),
                     [&](int left, int right) { return idleFor(left) > idleFor(right); });
    // Builds the comma-separated list that taskset -c takes, such as "5,2", with the idlest
    // processor first.
    std::string list;
    for (int i = 0; i < count && i < static_cast<int>(cpus.size()); ++i)
        list += (list.empty() ? "" : ",") + std::to_string(cpus[static_cast<std::size_t>(i)]);
    return list;
}

std::string LoadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Finds scan_once beside the running executable, through the link the kernel keeps to it, so the
// current directory and the way the benchmark was started do not matter.
fs::path ScanOnceProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "scan_once";
}

// Puts the child's own output into the message, since that usually says why it failed. Callers
// word the start so that "ended with" can follow it.
std::runtime_error ChildError(const std::string& what, const bench::ChildOutcome& outcome) {
    return std::runtime_error(what + " ended with " + outcome.howItEnded + ": " + outcome.output);
}

// Runs one way once in a new process and returns its figures. It throws when the child fails, when
// its output cannot be parsed or when it did not handle exactly block.size bytes, so only complete
// runs become samples.
Sample Measure(Way way, const Block& block) {
    const std::string log = block.log.string();
    std::vector<std::string> command;
    // The taskset prefix comes first and the real command is appended to it, so the same code
    // serves pinned and unpinned runs.
    if (block.cores > 0)
        command = {"taskset", "-c", block.cpus};
    if (way == Way::Dd)
        command.insert(command.end(), {"dd", "if=" + log, "of=/dev/null", "bs=1M"});
    else
        command.insert(command.end(),
                       {ScanOnceProgram().string(), way == Way::Scan ? "scan" : "pread4", log});
    // The process time includes taskset's own start when the run is pinned; the work time, which
    // the child takes itself, does not.
    const bench::ChildOutcome outcome = bench::RunChild(command);
    if (!outcome.exitedZero)
        throw ChildError(WayName(way), outcome);

    // The work time is filled in from the child's output below. The peak stays at -1 for dd, which
    // does not report one.
    Sample sample{0, outcome.wallSeconds, -1};
    long long bytes = -1;
    if (way == Way::Dd) {
        // "N bytes (...) copied, S s, ..." on its last line.
        const std::size_t line = outcome.output.rfind('\n', outcome.output.size() - 2);
        // The search starts at the last character but one, to pass over the newline that ends the
        // output. Without that the "last line" would be empty.
        const std::string last = outcome.output.substr(line == std::string::npos ? 0 : line + 1);
        // The byte count opens the line and the seconds follow " copied, ", whose 9 characters are
        // skipped below. Searching for that text avoids parsing the rounded sizes in the
        // parentheses.
        const std::size_t copied = last.find(" copied, ");
        if (copied == std::string::npos || std::sscanf(last.c_str(), "%lld bytes", &bytes) != 1 ||
            std::sscanf(last.c_str() + copied + 9, "%lf s", &sample.workSeconds) != 1)
            throw ChildError("dd's figures could not be read; dd", outcome);
    } else if (std::sscanf(outcome.output.c_str(), "%lf %lld %ld", &sample.workSeconds, &bytes,
                           &sample.peakRssKiB) != 3 ||
               sample.peakRssKiB <= 0) {
        // Output with fewer than three figures or without a positive peak is an error, as a
        // missing peak would otherwise pass the memory target unnoticed.
        throw ChildError("scan_once printed no figures; it", outcome);
    }
    // A floor that stopped early or a scan that covered less would flatter the figures.
    if (bytes != block.size)
        throw ChildError(std::string(WayName(way)) + " handled " + std::to_string(bytes) +
                             " bytes of " + std::to_string(block.size) + "; it",
                         outcome);
    return sample;
}

// The body of each registered benchmark. It is registered with one iteration, so the loop normally
// adds a single sample to the block; the block itself carries samples and the first error from one
// registration to the next.
void RunOnce(benchmark::State& state, Block& block, Way way) {
    while (state.KeepRunning()) {
        // After a failure the block's remaining benchmarks still get called by the library. They
        // are skipped here without starting a process, and the first error is kept for RunBlock to
        // throw.
        if (!block.error.empty()) {
            state.SkipWithError("skipped after an earlier failure");
            break;
        }
        try {
            // Thrown inside the try so that a stop request takes the same path as a failed run: it
            // marks the block, skips the rest and then ends the program through RunBlock.
            if (stopRequested)
                throw std::runtime_error("interrupted");
            // Every run reads the log and so may cache it again, which is why the eviction is
            // repeated before each one. The residue is measured after the eviction and before the
            // run, and the worst case is kept for the verdict.
            if (!block.cached) {
                bench::Evict(block.log);
                block.worstResidue = std::max(block.worstResidue, bench::ResidentShare(block.log));
            }
            const Sample sample = Measure(way, block);
            // Hands the library the child's own time in place of the time of this loop, which
            // would include the eviction and the process start. This goes with UseManualTime in
            // RunBlock.
            state.SetIterationTime(sample.workSeconds);
            state.counters["process_ms"] = sample.processSeconds * 1e3;
            block.samples[static_cast<std::size_t>(way)].push_back(sample);
        } catch (const std::exception& error) {
            // The exception must not leave through the library, so it is turned into a stored
            // message here.
            block.error = error.what();
            state.SkipWithError(block.error.c_str());
            break;
        }
    }
    state.SetBytesProcessed(block.size);
}

// The library's console output, with the machine described once rather than before every block.
class RunReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so that redirected output holds no escape sequences.
    RunReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    bool ReportContext(const Context& context) override {
        // The library calls this for every RunSpecifiedBenchmarks, hence once per block. The base
        // class prints the machine's description the first time only.
        if (!describedMachine) {
            describedMachine = true;
            return ConsoleReporter::ReportContext(context);
        }
        // Later blocks still need the per-run state that the base class would have set: the width
        // of this block's names, and a cleared header so that the column titles are printed again.
        name_field_width_ = context.name_field_width;
        printed_header_ = false;
        prev_counters_.clear();
        // Returning false would make the library skip the benchmarks.
        return true;
    }

private:
    bool describedMachine = false;
};

// The block's name in the library's output: "1GiB/real/cached/2cores".
std::string BlockName(const Block& block) {
    std::string size = SizeName(block.size);
    // Takes the space out of "1 GiB", so that the name is a single word in the output and in a
    // --benchmark_filter pattern.
    size.erase(std::remove(size.begin(), size.end(), ' '), size.end());
    return size + "/" + block.content + (block.cached ? "/cached" : "/cold") +
           (block.cores > 0 ? "/" + std::to_string(block.cores) + "cores" : "");
}

// Runs the ways in turns, dd, pread4, scan, dd, pread4, scan ..., each run a fresh process.
void RunBlock(Block& block, benchmark::BenchmarkReporter& reporter) {
    const std::string suffix = "/" + BlockName(block);
    // Registers each single run as a benchmark of its own, because the library would otherwise
    // finish all iterations of one way before the next. Taking turns spreads slow drifts in the
    // machine's load over all ways: 7 rounds of three ways make 21 registrations.
    for (int round = 0; round < block.rounds; ++round)
        for (const Way way : Ways)
            if (block.runs(way))
                benchmark::RegisterBenchmark((WayName(way) + suffix).c_str(), RunOnce,
                                             std::ref(block), way)
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    // Returns once every registered run has finished or been skipped; the samples are then in the
    // block.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The registrations hold a reference to this block and would run again with the next one, so
    // they are dropped before anything can throw.
    benchmark::ClearRegisteredBenchmarks();
    if (!block.error.empty())
        throw std::runtime_error(BlockName(block) + ": " + block.error);
}

// The median is used for ratios and targets because one disturbed run hardly moves it; the
// extremes show how far the runs differ.
struct Spread {
    double median = 0, min = 0, max = 0;
};

// Takes a pointer to the wanted member of Sample, so that times and memory share the same code.
// Nothing measured gives nullopt rather than a spread of zeros.
template <typename Field>
std::optional<Spread> SpreadOf(const std::vector<Sample>& samples, Field field) {
    if (samples.empty())
        return std::nullopt;
    std::vector<double> values;
    values.reserve(samples.size());
    for (const Sample& sample : samples)
        values.push_back(static_cast<double>(sample.*field));
    std::sort(values.begin(), values.end());
    // With 7 values the middle is index 3. With an even count, such as 4, it is the mean of
    // indexes 1 and 2.
    const std::size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return Spread{median, values.front(), values.back()};
}

std::optional<Spread> Work(const Block& block, Way way) {
    return SpreadOf(block.samples[static_cast<std::size_t>(way)], &Sample::workSeconds);
}

// Divides the medians of the two ways rather than taking a median of ratios per round. It is empty
// when either way has no samples, as for a sparse log, or when the divisor is not positive.
std::optional<double> Ratio(const Block& block, Way over, Way under) {
    const auto top = Work(block, over);
    const auto bottom = Work(block, under);
    if (!top || !bottom || bottom->median <= 0)
        return std::nullopt;
    return top->median / bottom->median;
}

std::optional<double> ScanNsPerByte(const Block& block) {
    const auto scan = Work(block, Way::Scan);
    if (!scan)
        return std::nullopt;
    // Example: a median of 0.1 s for 1 GiB is 1e8 ns over 1073741824 bytes, about 0.0931.
    return scan->median * 1e9 / static_cast<double>(block.size);
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.01 ? "%.3f" : "%.1f", seconds * 1e3);
    return text;
}

// The format must take one double, and the result must fit in 31 characters or it is cut. An
// absent value becomes "-" in every table.
std::string Fixed(std::optional<double> value, const char* format) {
    if (!value)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, *value);
    return text;
}

// States the condition of the page cache along with the rounds, as the figures mean little without
// it. Cached blocks give the lowest share seen, uncached ones the highest share left.
std::string Describe(const Block& block) {
    char text[200];
    const std::string cores = block.cores > 0 ? ", taskset -c " + block.cpus : "";
    if (block.cached)
        std::snprintf(text, sizeof text,
                      "%s %s log, page-cached%s: %d rounds, at least %.1f%% of it cached before "
                      "and after",
                      SizeName(block.size).c_str(), block.content.c_str(), cores.c_str(),
                      block.rounds, 100 * block.leastResident);
    else
        std::snprintf(text, sizeof text,
                      "%s %s log, not cached%s: %d rounds, at most %.1f%% of it left cached after "
                      "an eviction",
                      SizeName(block.size).c_str(), block.content.c_str(), cores.c_str(),
                      block.rounds, 100 * block.worstResidue);
    return text;
}

void PrintBlock(const Block& block) {
    std::printf("\n%s\n", Describe(block).c_str());
    std::printf("  %-6s %12s %22s %12s %14s\n", "way", "median ms", "min-max ms", "process ms",
                "peak RSS MiB");
    for (const Way way : Ways) {
        const auto& samples = block.samples[static_cast<std::size_t>(way)];
        const auto work = SpreadOf(samples, &Sample::workSeconds);
        // A way that was not run, or was filtered out, gets no row. Past this point the sample
        // list is known not to be empty, so the spreads below can be used unchecked.
        if (!work)
            continue;
        const auto process = SpreadOf(samples, &Sample::processSeconds);
        const auto rss = SpreadOf(samples, &Sample::peakRssKiB);
        // dd's samples hold -1 as their peak, so a maximum that is not positive is shown as "-".
        // The largest peak is shown rather than the median.
        std::printf(
            "  %-6s %12s %22s %12s %14s\n", WayName(way), Milliseconds(work->median).c_str(),
            (Milliseconds(work->min) + "-" + Milliseconds(work->max)).c_str(),
            Milliseconds(process->median).c_str(),
            Fixed(rss->max > 0 ? std::optional(rss->max / 1024.0) : std::nullopt, "%.1f").c_str());
    }
    std::printf("  scan/dd %s, scan/pread4 %s, scan %s ns per byte\n",
                Fixed(Ratio(block, Way::Scan, Way::Dd), "%.2f").c_str(),
                Fixed(Ratio(block, Way::Scan, Way::ParallelRead), "%.2f").c_str(),
                Fixed(ScanNsPerByte(block), "%.4f").c_str());
}

std::string Cell(const Block& block, Way way) {
    const auto work = Work(block, way);
    if (!work)
        return "-";
    return Milliseconds(work->median) + " (" + Milliseconds(work->min) + "-" +
           Milliseconds(work->max) + ")";
}

std::string CoresName(int cores) {
    return cores > 0 ? std::to_string(cores) : "all";
}

// Repeats the figures of all blocks as one Markdown table, so it runs only after the last block
// and is not printed if any block threw.
void PrintSummary(const std::vector<Block>& blocks) {
    std::printf(
        "\nWall time in ms, median (min-max) of fresh processes; ratios of the medians.\n\n");
    std::printf("| log | content | cores | state | dd | pread4 | scan | scan/dd | scan/pread4 | "
                "scan peak RSS |\n");
    std::printf("|---|---|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Block& block : blocks) {
        const auto rss =
            SpreadOf(block.samples[static_cast<std::size_t>(Way::Scan)], &Sample::peakRssKiB);
        std::printf(
            "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", SizeName(block.size).c_str(),
            block.content.c_str(), CoresName(block.cores).c_str(),
            block.cached ? "page-cached" : "not cached", Cell(block, Way::Dd).c_str(),
            Cell(block, Way::ParallelRead).c_str(), Cell(block, Way::Scan).c_str(),
            Fixed(Ratio(block, Way::Scan, Way::Dd), "%.2f").c_str(),
            Fixed(Ratio(block, Way::Scan, Way::ParallelRead), "%.2f").c_str(),
            Fixed(rss ? std::optional(rss->max / 1024.0) : std::nullopt, "%.1f MiB").c_str());
    }
}

// Blocks are identified by these four values. If a size was given twice, the first block measured
// is the one returned; the pointer is valid only while the vector does not grow.
const Block* Find(const std::vector<Block>& blocks, std::int64_t size, const std::string& content,
                  int cores, bool cached) {
    for (const Block& block : blocks)
        if (block.size == size && block.content == content && block.cores == cores &&
            block.cached == cached)
            return &block;
    return nullptr;
}

// An empty optional means the figure cannot decide the target, which is kept apart from a miss.
void PrintVerdict(const std::string& target, std::optional<bool> met, const std::string& figure) {
    std::printf("  %-62s %-10s %s\n", target.c_str(),
                !met   ? "not judged"
                : *met ? "met"
                       : "NOT MET",
                figure.c_str());
}

// Why a block's figures are not judged, or empty when they are.
std::string WhyNotJudged(const Block& block) {
    // Counts the block's own rounds, after the factor for small logs: with --rounds=3 a 1 MiB log
    // has 9 runs and is judged, while a 1 GiB log has 3 and is not. The 7 in the text repeats
    // JudgedRounds and must change with it.
    if (block.rounds < JudgedRounds)
        return "fewer than 7 runs";
    if (block.cached && block.leastResident < CachedEnough)
        return "the log did not stay in the page cache";
    if (!block.cached && block.worstResidue > 0.01)
        return "eviction left pages cached (a memory file system?)";
    return {};
}

// The figure against its limit, and by how much it misses.
std::string AgainstLimit(double figure, double limit, const char* format) {
    // Example: 0.66 against 0.6 with "%.2fx" gives "0.66x (limit 0.60x, 10% over)".
    std::string text = Fixed(figure, format) + " (limit " + Fixed(limit, format);
    if (figure > limit)
        text += ", " + Fixed(100 * (figure / limit - 1), "%.0f") + "% over";
    return text + ")";
}

// Judges one ratio of scan to a floor. A block that was never run gives "not measured"; one that
// ran under poor conditions still shows its figure, with the reason why it is not judged.
void PrintRatioTarget(const std::vector<Block>& blocks, std::int64_t size,
                      const std::string& content, int cores, bool cached, Way floor, double limit) {
    const std::string state = cached ? "cached" : "not cached";
    const std::string on =
        cores > 0 ? std::to_string(cores) + (cores == 1 ? " core" : " cores") : "all cores";
    const std::string target = SizeName(size) + " " + content + ", " + state + ", " + on +
                               ": scan <= " + Fixed(limit, "%.2f") + "x " + WayName(floor);
    const Block* block = Find(blocks, size, content, cores, cached);
    const auto ratio = block ? Ratio(*block, Way::Scan, floor) : std::nullopt;
    if (!ratio) {
        PrintVerdict(target, std::nullopt, "not measured");
        return;
    }
    // The comparison uses the unrounded ratio, so a figure that prints the same as its limit can
    // still miss it.
    const std::string figure = AgainstLimit(*ratio, limit, "%.2fx");
    if (const std::string why = WhyNotJudged(*block); !why.empty())
        PrintVerdict(target, std::nullopt, figure + ", " + why);
    else
        PrintVerdict(target, *ratio <= limit, figure);
}

void PrintTargets(const std::vector<Block>& blocks, const Options& options) {
    const auto cores = static_cast<int>(AllowedCpus().size());
    std::printf("\nTargets (%d cores allowed; load average %s at the end):\n", cores,
                LoadAverage().c_str());
    const std::array contents{std::string("real"), std::string("zero")};
    for (const auto& content : contents) {
        // These limits expect the scan to gain from several cores, so on a smaller machine the
        // targets are listed but not judged.
        if (cores >= 4) {
            PrintRatioTarget(blocks, 1 * MiB, content, 0, true, Way::Dd, 0.5);
            PrintRatioTarget(blocks, 64 * MiB, content, 0, true, Way::Dd, 0.6);
        } else {
            PrintVerdict("1 MiB and 64 MiB " + content + ", cached, 4+ cores", std::nullopt,
                         "fewer than 4 cores");
        }
        // Sizes written out here are fixed targets: leaving one out of --sizes turns its line into
        // "not measured". The loops over options.sizes follow what was asked for.
        for (const std::int64_t size : {1 * GiB, 4 * GiB})
            PrintRatioTarget(blocks, size, content, 0, true, Way::ParallelRead, 1.1);
        PrintRatioTarget(blocks, 1 * GiB, content, 2, true, Way::Dd, 0.7);
        for (const std::int64_t size : options.sizes)
            PrintRatioTarget(blocks, size, content, 1, true, Way::Dd, 1.1);
        // On an uncached log the scan is only asked to stay within 5% of dd.
        for (const std::int64_t size : options.sizes)
            PrintRatioTarget(blocks, size, content, 0, false, Way::Dd, 1.05);
    }

    const std::string sparseTarget = "256 GiB sparse, cached, all cores: scan < 1 s";
    // The sparse log has no floor to be compared with, so its target is an absolute time, judged
    // on the median.
    if (const Block* sparse = Find(blocks, SparseSize, "sparse", 0, true)) {
        const auto scan = Work(*sparse, Way::Scan);
        const std::string figure =
            scan ? AgainstLimit(scan->median * 1e3, 1000, "%.1f ms") : "not measured";
        const std::string why = WhyNotJudged(*sparse);
        PrintVerdict(sparseTarget,
                     scan && why.empty() ? std::optional(scan->median < 1) : std::nullopt,
                     figure + (why.empty() ? "" : ", " + why));
    } else {
        PrintVerdict(sparseTarget, std::nullopt, "not measured");
    }

    // The memory target looks at the single largest peak of any scan, in all blocks including the
    // pinned ones, and names the block it came from. The start value of -1 marks that no scan was
    // measured.
    long worstKiB = -1;
    std::string where;
    for (const Block& block : blocks)
        for (const Sample& sample : block.samples[static_cast<std::size_t>(Way::Scan)])
            if (sample.peakRssKiB > worstKiB) {
                worstKiB = sample.peakRssKiB;
                where = BlockName(block);
            }
    if (worstKiB < 0)
        PrintVerdict("scan peak RSS < 16 MiB at every size", std::nullopt, "not measured");
    else
        PrintVerdict("scan peak RSS < 16 MiB at every size", worstKiB < 16 * MiB / KiB,
                     AgainstLimit(static_cast<double>(worstKiB) / 1024.0, 16, "%.1f MiB") +
                         " at most (" + where + ")");
}

// Checks the space before anything is written. Too little disk space ends the run, while too
// little memory only prints a warning, because the cached share measured for each block then
// decides whether it is judged.
void CheckRoom(const fs::path& folder, const Options& options) {
    const std::int64_t largest = *std::max_element(options.sizes.begin(), options.sizes.end());
    // One log at a time, and a margin for everyone else on the disk.
    const std::int64_t needed = largest + 256 * MiB;
    const std::int64_t free = bench::FreeBytes(folder);
    std::printf("Logs go to %s, one at a time: needs %.1f GiB free there, has %.1f GiB.\n",
                folder.c_str(), static_cast<double>(needed) / GiB, static_cast<double>(free) / GiB);
    if (free < needed)
        throw std::runtime_error("not enough free space in " + folder.string() +
                                 " (TMPDIR chooses the folder, --sizes the logs)");
    const std::int64_t memory = bench::AvailableMemory();
    // A negative amount means that the available memory is not known, and then no warning is
    // given.
    if (options.cached && memory >= 0 && memory < largest + 256 * MiB)
        std::printf("Only %.1f GiB of memory available: the largest page-cached log may not stay "
                    "cached; see the share cached before each block.\n",
                    static_cast<double>(memory) / GiB);
}

// Measures the blocks of one log: page-cached on all cores, on one and (at 1 GiB) two, then not
// cached.
void MeasureLog(const fs::path& log, std::int64_t size, const std::string& content,
                const Options& options, RunReporter& reporter, std::vector<Block>& blocks) {
    struct Setting {
        bool cached;
        int cores;
    };
    // The sparse log gets a single setting, cached on all cores. An ordinary 1 GiB log gets four:
    // cached on all, one and two cores, then uncached on all.
    std::vector<Setting> settings;
    if (options.cached) {
        settings.push_back({true, 0});
        for (const int cores : FewCores)
            if (content != "sparse" && (cores == 1 || size == 1 * GiB))
                settings.push_back({true, cores});
    }
    if (options.cold && content != "sparse")
        settings.push_back({false, 0});
    for (const Setting setting : settings) {
        // The reference holds only until the next emplace_back, which may move the blocks. That is
        // enough, because RunBlock drops its registrations before this pass ends.
        Block& block = blocks.emplace_back();
        block.size = size;
        block.log = log;
        block.content = content;
        block.cores = setting.cores;
        // Chosen once per block and just before it runs, so all its ways and rounds share the same
        // processors.
        if (block.cores > 0)
            block.cpus = IdlestCpus(block.cores);
        block.cached = setting.cached;
        block.rounds = options.rounds * (size <= SmallLog ? SmallLogRoundsFactor : 1);
        // One read beforehand brings the log into the page cache, so the first round is not slower
        // than the rest. The sparse log is left out, as reading it would go through 256 GiB of
        // hole, and its leastResident stays at 1.
        if (block.cached && !block.sparse()) {
            bench::ReadOnce(log);
            block.leastResident = bench::ResidentShare(log);
        }
        RunBlock(block, reporter);
        // Pages may be dropped during the rounds, so the share is taken again and the lower of the
        // two is kept.
        if (block.cached && !block.sparse())
            block.leastResident = std::min(block.leastResident, bench::ResidentShare(log));
        PrintBlock(block);
        // Shows each block as soon as it is done, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
}

// Writes, measures and removes one log after another, then prints the summary and the verdicts.
// Any failure leaves as an exception, so the summary appears only after a complete run.
int Run(const Options& options) {
    std::printf(
        "Each run is a fresh process, timed by itself from before the open to the result:\n"
        "  dd      dd if=LOG of=/dev/null bs=1M, as dd times itself\n"
        "  pread4  four threads, each a page-aligned 1 MiB buffer and pread, nothing else\n"
        "  scan    the log scanned into a bank map (%s build), its peak RSS the process's VmHWM\n"
        "process ms: from spawning to reaping. The ways take turns for %d rounds (logs up to\n"
        "64 MiB %d times as many). Fewer cores: the children run under taskset.\n"
        "%d cores allowed; load average %s at the start.\n",
        BANKSIFT_BUILD_TYPE, options.rounds, SmallLogRoundsFactor,
        static_cast<int>(AllowedCpus().size()), LoadAverage().c_str());
    const banksift::test::TempFolder folder;
    CheckRoom(folder.path(), options);
    // Looked for before the first log is written, as writing the logs can take long.
    if (!fs::exists(ScanOnceProgram()))
        throw std::runtime_error("scan_once is missing beside scan_benchmark");

    // One reporter for all blocks: the library's default one does not survive a second run.
    RunReporter reporter;
    // Collects the blocks of all logs, since the summary and the targets look across them.
    std::vector<Block> blocks;
    for (const std::int64_t size : options.sizes)
        for (const bench::Content content : {bench::Content::Real, bench::Content::Zero}) {
            // The size in bytes makes the name. Both contents can use the same name because the
            // first log is removed before the second is written.
            const fs::path log = folder.path() / ("log-" + std::to_string(size) + ".cdl");
            bench::WriteLog(log, size, content, stopRequested);
            MeasureLog(log, size, bench::ContentName(content), options, reporter, blocks);
            fs::remove(log);
        }
    // Needs the cached state too, because MeasureLog has no uncached setting for a sparse log.
    if (options.sparse && options.cached) {
        const fs::path log = folder.path() / "sparse.cdl";
        bench::WriteSparseLog(log, SparseSize);
        MeasureLog(log, SparseSize, "sparse", options, reporter, blocks);
        fs::remove(log);
    }
    PrintSummary(blocks);
    PrintTargets(blocks, options);
    // The verdicts are only printed: a missed target does not change the exit status.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before ParseOptions: the library takes the --benchmark_ options it knows out of
    // argv, and ParseOptions refuses whatever it does not know.
    benchmark::Initialize(&argc, argv);
    // A signal only asks to stop, so that the logs are still removed.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    // System calls that a signal interrupts are restarted where the system allows it, so they do
    // not fail with EINTR in the middle of the work.
    action.sa_flags = SA_RESTART;
    // SIGPIPE is included so that a closed reader, such as a pager that was quit, does not kill
    // the process before its folder is cleaned up.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::sigaction(signal, &action, nullptr);
    // Catching here guarantees that the stack is unwound, and with it the temporary folder in Run;
    // an uncaught exception might end the program without that.
    try {
        const Options options = ParseOptions(argc, argv);
        return Run(options);
    } catch (const std::exception& error) {
        // Brings out the buffered results before the message, so that the two streams appear in
        // order.
        std::fflush(stdout);
        std::fprintf(stderr, "scan_benchmark: %s\n", error.what());
        return 1;
    }
}
