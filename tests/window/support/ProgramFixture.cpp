/*
 * Writes a log and a ROM whose banks line up: bank n starts at 9 + n * BankSize in the log and at
 * 16 + n * BankSize in the ROM.
 */
#include "ProgramFixture.h"

#include "scan/BankScan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace banksift::test {

void WriteProgram(const TempFolder& folder, const std::string& romName,
                  std::initializer_list<int> usedBanks) {
    constexpr std::int64_t KiB = 1024;
    std::vector<unsigned char> log = {'C', 'D', 'L', 'v', '2', 1, 2, 3, 4};
    log.resize(9 + 6 * BankSize, 0);
    // One nonzero byte marks a bank as used. The index is not checked, so banks must be 0 to 5.
    for (const int bank : usedBanks)
        log[9 + bank * BankSize + 100] = 1;
    folder.write("game.cdl", log);
    std::vector<unsigned char> rom = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rom.resize(16 + 24 * KiB, 0x42);
    std::fill_n(rom.begin() + 16 + BankSize, BankSize, 0xFF);
    rom[16 + 2 * BankSize + 5] = 0x07;
    std::fill_n(rom.begin() + 16 + 5 * BankSize, BankSize, 0x00);
    folder.write(romName, rom);
}

} // namespace banksift::test
