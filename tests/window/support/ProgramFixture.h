#pragma once

#include "TempFolder.h"

#include <initializer_list>
#include <string>

namespace banksift::test {

// A headered log game.cdl of a program of 4 PRG banks and 2 CHR banks, and its iNES ROM romName
// beside it: PRG banks 1 and 2 unused, bank 1 0xFF padding, bank 2 data; CHR bank 1 unused, zero
// padding. usedBanks, the log's banks counted from 0, may leave others unused.
void WriteProgram(const TempFolder& folder, const std::string& romName = "Game.nes",
                  std::initializer_list<int> usedBanks = {0, 3, 4});

} // namespace banksift::test
