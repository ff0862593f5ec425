// combined_once [--apart|--buffers|--views|--combined] LOG...: the report of several logs in this
// fresh process: each log's banks and the free space of them all, counted from the default run
// size as the view first shows it, from one read of every log into buffers, as banksift-cli reads
// them (--buffers says so). With --views, that read on views of the logs. With --combined, the
// combined banks and free space alone, each log read only where the report depends on it. With
// --apart, as a report that gains its logs one by one makes it: each log's banks scanned alone,
// then the free-space pass over their flags read as one.
// Prints the seconds it took, the banks unused in all of them and the free runs of the default
// choice.
#include "scan/BankScan.h"
#include "scan/CombinedLogs.h"
#include "scan/FreeSpace.h"
#include "scan/ScanError.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <string>
#include <vector>

namespace {

banksift::LogsReport Apart(const std::vector<std::string>& paths) {
    std::vector<banksift::BankMap> maps;
    std::vector<std::shared_ptr<const banksift::FlagSource>> sources;
    for (const std::string& path : paths) {
        const std::filesystem::path log(path);
        maps.push_back(*banksift::ScanBanks(log.parent_path().string(), log.filename().string()));
        sources.push_back(banksift::OpenLogFlags(path));
    }
    auto index = banksift::FreeSpaceIndex::Build(
        std::make_shared<const banksift::CombinedFlags>(std::move(sources)), {}, 0,
        banksift::DefaultFreeRunSize);
    return {std::move(maps), std::move(*index)};
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // As banksift-cli: one heap for every thread.
    ::mallopt(M_ARENA_MAX, 1);
#endif
    const std::string way = argc > 1 ? argv[1] : "";
    const bool apart = way == "--apart";
    const bool views = way == "--views";
    const bool combined = way == "--combined";
    const int first = apart || views || combined || way == "--buffers" ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr,
                     "usage: combined_once [--apart|--buffers|--views|--combined] LOG...\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> paths;
        for (int i = first; i < argc; ++i)
            paths.push_back(std::filesystem::absolute(argv[i]).string());
        const banksift::CombinedReport report = [&]() -> banksift::CombinedReport {
            if (combined)
                return *banksift::ScanCombinedLogs(paths);
            banksift::LogsReport logs =
                apart ? Apart(paths)
                      : *banksift::ScanLogs(paths, {}, banksift::DefaultFreeRunSize, 0,
                                            views ? banksift::LogsReading::Views
                                                  : banksift::LogsReading::Buffers);
            return {banksift::CombineBanks(logs.banks), std::move(logs.freeSpace)};
        }();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const banksift::FreeSpaceTotals& totals =
            report.freeSpace.totals(banksift::FreeSpaceChoice{});
        std::printf(
            "%.3f s, %lld banks unused, %lld free runs, %lld free bytes, %lld in used banks\n",
            took.count(), static_cast<long long>(report.banks.countUnused()),
            static_cast<long long>(totals.runs), static_cast<long long>(totals.bytes),
            static_cast<long long>(totals.bytesInUsedBanks));
    } catch (const banksift::ScanError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
