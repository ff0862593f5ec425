// combined_once LOG...: the report of several logs in this fresh process, as the window makes it:
// each log's banks scanned and combined, then the free-space pass over their flags read as one.
// Prints the seconds it took, the banks unused in all of them and the free runs of the default
// choice.
#include "scan/BankScan.h"
#include "scan/CombinedLogs.h"
#include "scan/FreeSpace.h"
#include "scan/ScanError.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: combined_once LOG...\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        std::vector<banksift::BankMap> maps;
        std::vector<std::shared_ptr<const banksift::FlagSource>> sources;
        for (int i = 1; i < argc; ++i) {
            const std::filesystem::path path = std::filesystem::absolute(argv[i]);
            maps.push_back(
                *banksift::ScanBanks(path.parent_path().string(), path.filename().string()));
            sources.push_back(banksift::OpenLogFlags(path.string()));
        }
        const banksift::BankMap banks = banksift::CombineBanks(maps);
        const auto index = banksift::FreeSpaceIndex::Build(
            std::make_shared<const banksift::CombinedFlags>(std::move(sources)), {}, 0,
            banksift::DefaultFreeRunSize);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.3f s, %lld banks unused, %lld free runs\n", took.count(),
                    static_cast<long long>(banks.countUnused()),
                    static_cast<long long>(index->totals(banksift::FreeSpaceChoice{}).runs));
    } catch (const banksift::ScanError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
