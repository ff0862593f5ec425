// Scans one log and prints nothing, so that a fresh process can be timed against a plain read:
//   scan_once LOG            the scan and its report, as a click makes them
//   scan_once LOG --map      the scan alone
#include "scan/BankScan.h"
#include "scan/ScanError.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2 || (argc == 3 && std::string_view(argv[2]) != "--map") || argc > 3) {
        std::fprintf(stderr, "usage: scan_once LOG [--map]\n");
        return 2;
    }
    const std::filesystem::path log = std::filesystem::absolute(argv[1]);
    try {
        if (argc == 3)
            return banksift::ScanBanks(log.parent_path().string(), log.filename().string()) ? 0 : 1;
        return banksift::GetUnusedBanks(log.parent_path().string(), log.filename().string())
            .text.empty();
    } catch (const banksift::ScanError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
