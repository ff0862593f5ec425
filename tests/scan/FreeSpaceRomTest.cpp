#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/FlagSource.h"
#include "scan/FreeSpace.h"
#include "scan/FreeSpaceText.h"
#include "scan/Rom.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace banksift {
namespace {

using test::TempFolder;

constexpr std::int64_t KiB = 1024;

// A log of used flags but for the runs given (first, size), beside its ROM.
struct FreeSpaceRomFixture {
    TempFolder folder;
    std::shared_ptr<const RomCheck> rom;
    std::shared_ptr<const FreeSpaceIndex> index;

    void write(const std::vector<unsigned char>& head, std::int64_t flags,
               const std::vector<std::pair<std::int64_t, std::int64_t>>& free,
               const std::string& romName, const std::vector<unsigned char>& romBytes) {
        std::vector<unsigned char> log = head;
        log.resize(head.size() + static_cast<std::size_t>(flags), 1);
        for (const auto& [first, size] : free)
            std::fill_n(log.begin() + static_cast<std::ptrdiff_t>(head.size()) + first, size, 0);
        folder.write("game.cdl", log);
        folder.write(romName, romBytes);
        const std::optional<BankMap> banks = ScanBanksWithRom(folder.str(), "game.cdl");
        ASSERT_TRUE(banks && banks->rom());
        rom = banks->rom();
        // As the view counts them: no run crosses from PRG into CHR.
        index = std::make_shared<const FreeSpaceIndex>(
            *FreeSpaceIndex::Build(std::make_shared<const LogFlags>(folder.str() + "/game.cdl",
                                                                    banks->layout().flagsOffset),
                                   {}, 0, 0, {}, GraphicsStart(*rom)));
    }

    std::string text() const {
        const FreeSpaceRuns runs(index, {}, rom);
        return runs.text(0, runs.count() - 1, "\n");
    }
};

// iNES, PRG 16 KiB and CHR 8 KiB: a headered log's free runs in the program, FF padding and data,
// and in the graphics, zero padding.
std::vector<unsigned char> Program() {
    std::vector<unsigned char> rom = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    rom.resize(16 + 24 * KiB, 0x42);
    std::fill_n(rom.begin() + 16 + 0x100, 0x100, 0xFF);
    rom[16 + 0x2000 + 5] = 0x07;
    std::fill_n(rom.begin() + 16 + 0x4100, 0x100, 0x00);
    return rom;
}

TEST(FreeSpaceRomTest, EachRunGivesItsPartRomOffsetsAndBytes) {
    FreeSpaceRomFixture fixture;
    fixture.write({'C', 'D', 'L', 'v', '2', 1, 2, 3, 4}, 24 * KiB,
                  {{0x100, 0x100}, {0x2000, 0x100}, {0x4100, 0x100}}, "game.nes", Program());
    ASSERT_TRUE(fixture.rom->hasRom()) << fixture.rom->problem();
    EXPECT_EQ(fixture.text(),
              "00, 0x000100-0x0001FF, 256 bytes, in PRG, ROM 0x000110-0x00020F, padding FF\n"
              "02, 0x002000-0x0020FF, 256 bytes, in PRG, ROM 0x002010-0x00210F, holds data\n"
              "04, 0x004100-0x0041FF, 256 bytes, in CHR, ROM 0x004110-0x00420F, padding 00");

    // Scripts get the same as columns, the part among them.
    const FreeSpaceRuns runs(fixture.index, {}, fixture.rom);
    const std::string head = runs.csvHead("/logs/game.cdl", "\n");
    EXPECT_TRUE(
        head.starts_with("first,last,size,bank,bank_size,rom_first,rom_last,rom_bytes,part\n"))
        << head;
    EXPECT_TRUE(head.ends_with("\nrom," + fixture.rom->path() + "\n"));
    EXPECT_EQ(runs.csvRows(2, 2, "\n"),
              "0x004100,0x0041FF,256,04,4096,0x004110,0x00420F,padding 00,CHR\n");

    // Each part's totals, from the counts and the runs of the block they share.
    const auto read = [&](std::int64_t block) { return runs.blockRuns(block); };
    EXPECT_EQ(runs.totalsIn(0, 16 * KiB, read), (FreeSpaceTotals{2, 512, 0}));
    EXPECT_EQ(runs.totalsIn(16 * KiB, 24 * KiB, read), (FreeSpaceTotals{1, 256, 0}));
    EXPECT_EQ(runs.totalsIn(0, 16 * KiB, [](std::int64_t) { return nullptr; }), std::nullopt);

    // Without a ROM the lines are as ever.
    const FreeSpaceRuns plain(fixture.index, {});
    EXPECT_EQ(plain.text(0, 0, "\n"), "00, 0x000100-0x0001FF, 256 bytes");
    EXPECT_EQ(plain.csvHead("/logs/game.cdl", "\n"),
              "first,last,size,bank,bank_size\nlog,/logs/game.cdl\n");
}

// In banks of 32 KiB a run of free bytes from PRG into CHR ends where CHR starts: each part has
// its own run, its line and its totals.
TEST(FreeSpaceRomTest, NoRunCrossesTheParts) {
    FreeSpaceRomFixture fixture;
    fixture.write({}, 24 * KiB, {{0x3F00, 0x200}}, "game.nes", Program());
    ASSERT_TRUE(fixture.rom->hasRom()) << fixture.rom->problem();
    const FreeSpaceRuns runs(fixture.index, {DefaultFreeRunSize, 3}, fixture.rom);
    EXPECT_EQ(runs.text(0, runs.count() - 1, "\n"),
              "00, 0x003F00-0x003FFF, 256 bytes, in PRG, ROM 0x003F10-0x00400F, padding 42\n"
              "00, 0x004000-0x0040FF, 256 bytes, in CHR, ROM 0x004010-0x00410F, padding 42");
    const auto read = [&](std::int64_t block) { return runs.blockRuns(block); };
    EXPECT_EQ(runs.totalsIn(0, 16 * KiB, read), (FreeSpaceTotals{1, 256, 0}));
    EXPECT_EQ(runs.totalsIn(16 * KiB, 24 * KiB, read), (FreeSpaceTotals{1, 256, 0}));
}

TEST(FreeSpaceRomTest, RunsPastTheRomsEndAndAChangedRom) {
    FreeSpaceRomFixture fixture;
    // A plain ROM that ends halfway through the log's last free run.
    std::vector<unsigned char> rom(12 * KiB + 0x80, 0xEA);
    fixture.write({}, 16 * KiB, {{0x1000, 0x100}, {12 * KiB, 0x100}, {14 * KiB, 0x100}}, "game.bin",
                  rom);
    ASSERT_TRUE(fixture.rom->hasRom()) << fixture.rom->problem();
    EXPECT_EQ(fixture.text(),
              "01, 0x001000-0x0010FF, 256 bytes, ROM 0x001000-0x0010FF, padding EA\n"
              "03, 0x003000-0x0030FF, 256 bytes, ROM 0x003000-0x0030FF, padding EA, then past "
              "the ROM's end\n"
              "03, 0x003800-0x0038FF, 256 bytes, ROM 0x003800-0x0038FF, past the ROM's end");

    // A ROM written to since it was checked: its offsets alone, no stale word about its bytes.
    rom.resize(20 * KiB, 0xEA);
    fixture.folder.write("game.bin", rom);
    EXPECT_EQ(fixture.text(), "01, 0x001000-0x0010FF, 256 bytes, ROM 0x001000-0x0010FF\n"
                              "03, 0x003000-0x0030FF, 256 bytes, ROM 0x003000-0x0030FF\n"
                              "03, 0x003800-0x0038FF, 256 bytes, ROM 0x003800-0x0038FF");
}

// The summary splits the free total by what the ROM holds: FF and 00 padding, data, and a run
// that goes on past the ROM's end counted there for the bytes past it.
TEST(FreeSpaceRomTest, TheSummarySplitsTheFreeTotal) {
    FreeSpaceRomFixture fixture;
    std::vector<unsigned char> rom(12 * KiB + 0x80, 0x42);
    std::fill_n(rom.begin() + 0x100, 0x100, 0xFF);
    std::fill_n(rom.begin() + 0x1000, 0x100, 0x00);
    rom[0x2005] = 0x07;
    fixture.write(
        {}, 16 * KiB,
        {{0x100, 0x100}, {0x1000, 0x100}, {0x2000, 0x100}, {0x3000, 0x100}, {0x3800, 0x100}},
        "game.bin", rom);
    ASSERT_TRUE(fixture.rom->hasRom()) << fixture.rom->problem();
    const FreeSpaceRuns runs(fixture.index, {}, fixture.rom);
    const std::optional<PaddingTotals> split = runs.paddingTotals();
    ASSERT_TRUE(split);
    EXPECT_EQ(*split, (PaddingTotals{0x280, 0x100, 0x180, 0}));
    const auto read = [&](std::int64_t block) { return runs.blockRuns(block); };
    EXPECT_EQ(FreeSpaceText::SummaryOf(runs, read, split, "\n"),
              "Runs of at least 256 bytes in 4 KiB banks: 5 runs, 1.2 KiB, of which 1.2 KiB in "
              "used banks\nFree 1.2 KiB: 640 bytes padding, 256 bytes holding data, 384 bytes past "
              "the ROM's end");
    EXPECT_TRUE(FreeSpaceText::SummaryOf(runs, read, std::nullopt, "\n")
                    .ends_with("\nFree 1.2 KiB: padding being read"));
    EXPECT_EQ(runs.paddingTotals([](std::int64_t) { return false; }), std::nullopt);

    // Without a ROM the summary is the totals alone.
    const FreeSpaceRuns plain(fixture.index, {});
    EXPECT_EQ(FreeSpaceText::SummaryOf(plain, read, std::nullopt, "\n"),
              FreeSpaceText::Summary(plain.totals(), plain.choice()));

    // A ROM written to since it was checked: its bytes are not read, and the split says so.
    rom.resize(20 * KiB, 0xEA);
    fixture.folder.write("game.bin", rom);
    const FreeSpaceRuns changed(fixture.index, {}, fixture.rom);
    EXPECT_EQ(changed.paddingTotals(), (PaddingTotals{0, 0, 0, 0x500}));
}

} // namespace
} // namespace banksift
