// rom_check_once LOG ROM [ROUNDS]: scans LOG, then times the check of ROM against it (its layout
// and the padding of every unused bank), in this fresh process. Prints the seconds of the scan and
// of the check, the ROM's bytes and this process's peak resident memory in KiB.
#include "ProcessStatus.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/Rom.h"
#include "scan/RomReport.h"
#include "scan/ScanWorkers.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using banksift::bench::PeakResidentKiB;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rom_check_once LOG ROM\n");
        return 2;
    }
    const auto scanStart = std::chrono::steady_clock::now();
    const banksift::LogFile log(argv[1]);
    const std::optional<banksift::BankMap> banks = banksift::ScanLog(log, {}, {});
    const double scan = SecondsSince(scanStart);
    const auto checkStart = std::chrono::steady_clock::now();
    const banksift::RomCheck rom = banksift::CheckRomFile(*banks, argv[2]);
    const double check = SecondsSince(checkStart);
    if (!rom.hasRom()) {
        std::fprintf(stderr, "%s\n", banksift::RomProblemLine(rom).c_str());
        return 1;
    }
    const banksift::FreeRanges ranges(std::make_shared<const banksift::BankMap>(*banks));
    std::printf("scan %.6f check %.6f rom %lld peak %ld (%s)\n", scan, check,
                static_cast<long long>(rom.fileSize()), PeakResidentKiB(),
                banksift::PaddingLine(ranges, banksift::RomPartView(&rom, 0, *banks)).c_str());
    return 0;
}
