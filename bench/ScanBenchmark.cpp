// Measures GetUnusedBanks against a plain read of the same log, from the page cache.
#include "scan/BankScan.h"
#include "scan/LogFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using banksift::BankSize;

constexpr std::int64_t MiB = std::int64_t{1} << 20;
const std::int64_t LogSizes[] = {1 * MiB, 64 * MiB, 1024 * MiB};
constexpr int Rounds = 7;

std::string LogName(std::int64_t size) { return "log-" + std::to_string(size / MiB) + "MiB.cdl"; }

// Half the banks used at a random offset; a quarter of the unused ones end in the tail marker.
void WriteLog(const fs::path& path, std::int64_t size) {
    std::mt19937_64 random(size);
    std::vector<unsigned char> chunk(banksift::ReadChunkSize);
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t written = 0; written < size;) {
        std::fill(chunk.begin(), chunk.end(), 0);
        for (std::size_t bank = 0; bank < chunk.size(); bank += BankSize) {
            const auto roll = random() % 8;
            if (roll < 4)
                chunk[bank + random() % BankSize] = static_cast<unsigned char>(1 + random() % 255);
            else if (roll == 4)
                chunk[bank + 4090 + random() % 4] = banksift::TailStopValue;
        }
        const auto count = std::min<std::int64_t>(size - written, static_cast<std::int64_t>(chunk.size()));
        out.write(reinterpret_cast<const char*>(chunk.data()), count);
        written += count;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void PlainRead(benchmark::State& state, const fs::path& path) {
    std::vector<unsigned char> buffer(banksift::ReadChunkSize);
    for (auto _ : state) {
        const banksift::LogFile file(path.string());
        for (std::int64_t offset = 0; offset < file.length();) {
            const auto count = std::min<std::int64_t>(file.length() - offset,
                                                      static_cast<std::int64_t>(buffer.size()));
            file.read(offset, std::span(buffer.data(), static_cast<std::size_t>(count)));
            benchmark::DoNotOptimize(buffer.data());
            offset += count;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

// withProgress passes a callback that never stops the scan, as the window does.
void Scan(benchmark::State& state, const fs::path& path, bool withProgress) {
    const std::string folder = path.parent_path().string();
    const std::string name = path.filename().string();
    const banksift::ScanProgress progress = [](std::int64_t, std::int64_t) { return true; };
    for (auto _ : state) {
        if (withProgress)
            benchmark::DoNotOptimize(banksift::GetUnusedBanks(folder, name, progress));
        else
            benchmark::DoNotOptimize(banksift::GetUnusedBanks(folder, name));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

// Keeps every round's throughput so that the ways can be compared per size by their medians.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            rounds[run.run_name.function_name].push_back(run.counters.at("bytes_per_second").value);
    }

    double median(const std::string& name) {
        std::vector<double>& values = rounds[name];
        if (values.empty())
            return 0;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                         values.end());
        return values[values.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> rounds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const fs::path folder = fs::temp_directory_path() / ("banksift-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const std::int64_t size : LogSizes) {
        const fs::path path = folder / LogName(size);
        WriteLog(path, size);
        // Rounds that take turns, compared by their medians, keep a busy machine's noise out.
        for (int round = 0; round < Rounds; ++round) {
            benchmark::RegisterBenchmark(("PlainRead/" + LogName(size)).c_str(), PlainRead, path)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("GetUnusedBanks/" + LogName(size)).c_str(), Scan, path, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("WithProgress/" + LogName(size)).c_str(), Scan, path, true)
                ->Unit(benchmark::kMillisecond);
        }
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fs::remove_all(folder);

    std::printf("\n%-16s %14s %14s %8s %12s %18s\n", "log", "read MB/s", "scan MB/s", "ratio", "scan ns/B",
                "with progress MB/s");
    for (const std::int64_t size : LogSizes) {
        const double read = reporter.median("PlainRead/" + LogName(size));
        const double scan = reporter.median("GetUnusedBanks/" + LogName(size));
        const double withProgress = reporter.median("WithProgress/" + LogName(size));
        if (read <= 0 || scan <= 0)
            continue;
        std::printf("%-16s %14.0f %14.0f %7.0f%% %12.4f %18.0f\n", LogName(size).c_str(), read / 1e6,
                    scan / 1e6, 100.0 * scan / read, 1e9 / scan, withProgress / 1e6);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    benchmark::Shutdown();
}
