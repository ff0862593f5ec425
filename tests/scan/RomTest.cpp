/*
 * Checks how a log is paired with the ROM beside it and what the reports then say about the ROM's
 * bytes. Parse feeds names and file contents to the layout reader, and a separate test picks the
 * ROM's name from a folder listing. RomFixture goes the whole way: it writes both files, scans the
 * log and returns the RomCheck, which the tests pass with fixture.banks to the lines, ranges and
 * CSV or JSON records. Other tests cover ROMs that are refused, absent or changed since they were
 * read.
 */
#include "scan/Rom.h"

#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/FreeRanges.h"
#include "scan/FreeSpaceText.h"
#include "scan/LogFile.h"
#include "scan/RomReport.h"
#include "scan/RunRecords.h"
#include "scan/ScanWorkers.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace banksift {
namespace {

using test::TempFolder;

constexpr std::int64_t KiB = 1024;

// An iNES header: bytes 4 to 9 as given, the rest zero.
std::vector<unsigned char> INesHeader(unsigned char prg, unsigned char chr,
                                      unsigned char flags6 = 0, unsigned char flags7 = 0,
                                      unsigned char byte9 = 0) {
    // prg counts units of 16 KiB and chr units of 8 KiB, so (2, 1) means 32 KiB and 8 KiB. The
    // value 0x04 in flags6 announces a trainer of 512 bytes after the header, and 0x08 in flags7
    // marks the header as NES 2.0.
    std::vector<unsigned char> header(16, 0);
    header[0] = 'N';
    header[1] = 'E';
    header[2] = 'S';
    header[3] = 0x1A;
    header[4] = prg;
    header[5] = chr;
    header[6] = flags6;
    header[7] = flags7;
    header[9] = byte9;
    return header;
}

// fill goes only into the bytes that are added; a size below the head's own length cuts the head
// instead.
std::vector<unsigned char> Padded(std::vector<unsigned char> head, std::int64_t size,
                                  unsigned char fill = 0xFF) {
    head.resize(static_cast<std::size_t>(size), fill);
    return head;
}

RomLayoutResult Parse(std::string_view name, const std::vector<unsigned char>& file) {
    // The parser gets the file's first bytes but its full size. The minimum matters for files
    // shorter than RomHeadSize, as first() must not ask for more than the span holds.
    const auto head = std::span(file).first(std::min<std::size_t>(file.size(), RomHeadSize));
    return ParseRomLayout(name, head, static_cast<std::int64_t>(file.size()));
}

TEST(RomLayoutTest, ReadsEachKindOfHeader) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<unsigned char> file;
        RomKind kind;
        // prg and chr are compared only for iNES kinds; the other rows leave them at 0.
        std::int64_t header, prg, chr;
    };
    // In the row with 0x11 in byte 9, PRG is 0x102 = 258 units and CHR is 0x101 = 257. For the
    // copier header both name and size count: 512 bytes over make one in a .sfc or .SMC file, but
    // not in a .bin of the same size.
    const Case cases[] = {
        {"iNES", "a.nes", Padded(INesHeader(2, 1), 16 + 40 * KiB), RomKind::INes, 16, 32 * KiB,
         8 * KiB},
        {"iNES with a trainer", "a.nes", Padded(INesHeader(1, 2, 0x04), 16 + 512 + 32 * KiB),
         RomKind::INes, 528, 16 * KiB, 16 * KiB},
        {"iNES without CHR ROM", "a.nes", Padded(INesHeader(8, 0), 16 + 128 * KiB), RomKind::INes,
         16, 128 * KiB, 0},
        {"iNES in a file of another name", "a.bin", Padded(INesHeader(1, 0), 16 + 16 * KiB),
         RomKind::INes, 16, 16 * KiB, 0},
        // NES 2.0: byte 9's nibbles are the sizes' upper bits...
        {"NES 2.0, sizes in units", "a.nes",
         Padded(INesHeader(0x02, 0x01, 0, 0x08, 0x11), 16 + 258 * 16 * KiB + 257 * 8 * KiB),
         RomKind::Nes20, 16, 258 * 16 * KiB, 257 * 8 * KiB},
        // ... or, as 0xF, ask for 2^E × (2M + 1): PRG 2^14 × 3, CHR 2^13 × 1.
        {"NES 2.0, sizes as exponents", "a.nes",
         Padded(INesHeader((14 << 2) | 1, 13 << 2, 0, 0x08, 0xFF), 16 + 48 * KiB + 8 * KiB),
         RomKind::Nes20, 16, 48 * KiB, 8 * KiB},
        {"SNES with a copier header", "a.sfc", Padded({}, 512 + 1024 * KiB), RomKind::SnesCopier,
         512, 0, 0},
        {"SNES with a copier header, .SMC", "A.SMC", Padded({}, 512 + 3 * KiB), RomKind::SnesCopier,
         512, 0, 0},
        {"SNES without one", "a.sfc", Padded({}, 1024 * KiB), RomKind::Other, 0, 0, 0},
        {"512 bytes over in a file that is no SNES ROM", "a.bin", Padded({}, 512 + 1024 * KiB),
         RomKind::Other, 0, 0, 0},
        {"Game Boy", "a.gb", Padded({}, 32 * KiB), RomKind::Other, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RomLayoutResult result = Parse(c.name, c.file);
        // Has to be an ASSERT, since the lines below dereference the layout; on failure it prints
        // the parser's reason.
        ASSERT_TRUE(result.layout) << result.problem;
        EXPECT_EQ(result.layout->kind, c.kind);
        EXPECT_EQ(result.layout->headerSize, c.header);
        // Positions in the log do not count the file's header: 0x100 lies at 0x110 behind 16 bytes
        // and at 0x310 behind a header and trainer of 528.
        EXPECT_EQ(result.layout->romOffset(0x100), 0x100 + c.header);
        if (result.layout->isINes()) {
            EXPECT_EQ(result.layout->prgSize, c.prg);
            EXPECT_EQ(result.layout->chrSize, c.chr);
            EXPECT_EQ(result.layout->impliedLogSize(), c.prg + c.chr);
        } else {
            // Without sizes in a header, the whole file after any copier header is taken as the
            // ROM, so 512 bytes + 1 MiB imply a log of 1 MiB.
            EXPECT_EQ(result.layout->impliedLogSize(),
                      static_cast<std::int64_t>(c.file.size()) - c.header);
        }
    }
}

TEST(RomLayoutTest, RefusesBadHeadersWithAReason) {
    struct Case {
        const char* what;
        const char* name;
        std::vector<unsigned char> file;
        const char* problem;
    };
    // The totals in the messages include the header: 16 + 32768 + 8192 = 40976, against a file of
    // 32784. The byte 0xFF read as an exponent means 2^63 × 7, which no 64-bit size can hold, so
    // it must be refused before it is multiplied out. A file counts as cut short only if it starts
    // with the iNES mark; without the mark a .nes file is no iNES file at all.
    const Case cases[] = {
        {"a header cut short",
         "a.nes",
         {'N', 'E', 'S', 0x1A, 2, 1},
         "its iNES header is cut short: the file has 6 of its 16 bytes"},
        {"sizes larger than the file", "a.nes", Padded(INesHeader(2, 1), 16 + 32 * KiB),
         "its iNES header gives 16 bytes of header, PRG 32 KiB and CHR 8 KiB: 40976 bytes, "
         "more than the file's 32784"},
        {"a trainer the file lacks", "a.nes", Padded(INesHeader(1, 0, 0x04), 16 + 16 * KiB),
         "its iNES header gives 528 bytes of header, PRG 16 KiB and CHR 0 bytes: 16912 bytes, "
         "more than the file's 16400"},
        {"sizes of 0", "a.nes", Padded(INesHeader(0, 0), 16 + 8 * KiB),
         "its iNES header gives a PRG size of 0"},
        {"an exponent beyond any file", "a.nes", Padded(INesHeader(0xFF, 0, 0, 0x08, 0x0F), 64),
         "its iNES header gives a size far larger than the file"},
        {"a .nes that is not iNES", "a.NES", Padded({'N', 'E', 'S', 0x1B}, 32 * KiB),
         "it is not an iNES file: it does not start with NES and 0x1A"},
        {"an empty .nes",
         "a.nes",
         {},
         "it is not an iNES file: it does not start with NES and 0x1A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RomLayoutResult result = Parse(c.name, c.file);
        EXPECT_FALSE(result.layout);
        EXPECT_EQ(result.problem, c.problem);
    }
    // No bytes are passed, so the size alone decides. LargestRom itself is still accepted: the
    // limit is inclusive.
    const std::array<unsigned char, 0> none{};
    EXPECT_EQ(ParseRomLayout("a.bin", none, 6 * (std::int64_t{1} << 30)).problem,
              "it is 6 GiB, more than the 2 GiB a ROM can be here");
    EXPECT_TRUE(ParseRomLayout("a.bin", none, LargestRom).layout);
}

TEST(RomLayoutTest, PicksTheRomBesideTheLogByNameAndOrder) {
    const std::vector<std::string> names = {"Game.cdl",  "game.BIN",  "GAME.smc", "game.nes.bak",
                                            "games.nes", "other.nes", "game"};
    // Names match without regard to case, and the order of the extensions beats the order of the
    // listing. "games.nes" has another stem, and "game.nes.bak" ends in an extension that is not a
    // ROM's.
    EXPECT_EQ(PickRomName("Game.cdl", names), "GAME.smc"); // .smc comes before .bin
    EXPECT_EQ(PickRomName("game.CDL", {"game.gen", "game.md"}), "game.md");
    // The log itself, a shorter stem and an unknown extension all fail to match, which gives no
    // name instead of a nearest guess.
    EXPECT_EQ(PickRomName("game.cdl", {"game.cdl", "gam.nes", "game.txt"}), std::nullopt);
    // Only the last extension is taken off the log's name, so the stem here is "a.b" and not "a".
    EXPECT_EQ(PickRomName("a.b.cdl", {"a.nes", "a.b.nes"}), "a.b.nes");
}

// A log and its ROM, written side by side.
struct RomFixture {
    TempFolder folder;
    // The map of the latest check() call. A second call replaces it, so a RomCheck must be used
    // with the map that was made along with it.
    std::shared_ptr<BankMap> banks;

    // flags: one value per bank of the log (0 unused); the ROM file as given.
    RomCheck check(const std::vector<unsigned char>& bankFlags, const std::string& romName,
                   const std::vector<unsigned char>& rom, std::int64_t logLength = -1) {
        // One zeroed bank per flag, with the flag in the bank's first byte; any value but 0 makes
        // the bank used.
        std::vector<unsigned char> log(bankFlags.size() * BankSize, 0);
        for (std::size_t b = 0; b < bankFlags.size(); ++b)
            log[b * BankSize] = bankFlags[b];
        // A logLength of -1 keeps the whole banks. Any other length cuts the log, flags included,
        // or extends it with zeros.
        if (logLength >= 0)
            log.resize(static_cast<std::size_t>(logLength), 0);
        folder.write("game.cdl", log);
        folder.write(romName, rom);
        // The result can be dereferenced at once because no progress callback is passed that could
        // stop the scan; a log that cannot be read throws.
        banks = std::make_shared<BankMap>(*ScanBanks(folder.str(), "game.cdl"));
        return CheckRomBeside(*banks, folder.str(), "game.cdl");
    }
};

TEST(RomCheckTest, SplitsAnINesLogIntoItsPartsWhenTheLengthsMatch) {
    RomFixture fixture;
    // PRG 32 KiB (8 banks), CHR 8 KiB (2 banks).
    const auto rom = Padded(INesHeader(2, 1), 16 + 40 * KiB, 0);
    // Ten flags make 40 KiB, just what the header gives, and that match is what lets the log be
    // split at bank 8.
    const RomCheck matching = fixture.check({1, 0, 0, 1, 1, 1, 1, 1, 0, 1}, "Game.NES", rom);
    ASSERT_TRUE(matching.hasRom()) << matching.problem();
    EXPECT_EQ(matching.name(), "Game.NES");
    ASSERT_EQ(matching.parts().size(), 2u);
    EXPECT_EQ(PartHeading(matching.parts()[0]), "PRG (program), 32 KiB");
    EXPECT_EQ(PartHeading(matching.parts()[1]), "CHR (graphics), 8 KiB");
    EXPECT_EQ(matching.parts()[1].firstBank, 8);
    EXPECT_EQ(matching.parts()[1].banks, 2);
    EXPECT_EQ(LengthLine(*fixture.banks, matching), "");
    EXPECT_EQ(RomLine(matching), "ROM: Game.NES (iNES, 16-byte header, PRG 32 KiB, CHR 8 KiB)");

    // The graphics part's banks are its own, numbered from 0, and stay out of the program's.
    const BankMap prg = fixture.banks->slice(0, 8);
    // A slice counts from 0 again: bank 8 of the log is bank 0 here.
    const BankMap chr = fixture.banks->slice(8, 2);
    EXPECT_EQ(prg.countUnused(), 2);
    EXPECT_EQ(chr.countUnused(), 1);
    EXPECT_FALSE(chr.isUsed(0));
    const FreeRanges chrRanges(std::make_shared<const BankMap>(chr));
    // The 8 tells the view where the part starts in the log. The range keeps the part's own offset
    // 0x000000, while the ROM offset is 8 × 4096 + 16 = 0x008010.
    EXPECT_EQ(RangeLine(chrRanges, 0, RomPartView(&matching, 8, *fixture.banks)),
              "00, 0x000000-0x000FFF, 4 KiB, ROM 0x008010-0x00900F, padding 00");

    // One bank too few and one too many. The ROM stays in use in both cases, but its parts are
    // dropped, because their borders could not be trusted to fit this log.
    for (const std::int64_t length : {36 * KiB, 44 * KiB}) {
        SCOPED_TRACE(length);
        const RomCheck other =
            fixture.check({1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 0}, "Game.NES", rom, length);
        ASSERT_TRUE(other.hasRom());
        EXPECT_TRUE(other.parts().empty());
        EXPECT_EQ(LengthLine(*fixture.banks, other),
                  "The log has " + std::to_string(length / KiB) +
                      " KiB of flags, but its ROM implies 40 KiB (PRG 32 KiB + CHR 8 KiB); the "
                      "log is reported as it is");
    }
}

TEST(RomCheckTest, TellsPaddingFromDataAndTheRomsEnd) {
    RomFixture fixture;
    // A plain ROM of 5.5 banks behind a log of 8: bank 1 0xFF, bank 2 0x00, bank 3 mixed, bank 5
    // 0xFF up to the ROM's end halfway, banks 6 and 7 past it; banks 0 and 4 used.
    std::vector<unsigned char> rom(static_cast<std::size_t>(5.5 * BankSize), 0xFF);
    std::fill_n(rom.begin() + 2 * BankSize, BankSize, 0x00);
    // One byte that differs is enough to turn a bank from padding into data.
    rom[3 * BankSize + 17] = 0x42;
    const RomCheck check = fixture.check({1, 0, 0, 0, 1, 0, 0, 0}, "game.bin", rom);
    ASSERT_TRUE(check.hasRom()) << check.problem();
    // bytesAt takes the first and last bank of a run, both included, and describes the run as a
    // whole.
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(1, 1)), "padding FF");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(2, 2)), "padding 00");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(3, 3)), "holds data");
    // Padding must be one value throughout: two banks that are padding on their own are data when
    // taken together.
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(1, 2)), "holds data"); // FF then 00
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(5, 5)), "padding FF, then past the ROM's end");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(6, 7)), "past the ROM's end");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(0, 0)), ""); // used: never read

    // The used banks 0 and 4 leave two ranges, 1 to 3 and 5 to 7, which are rows 0 and 1 below.
    const FreeRanges ranges(fixture.banks);
    const RomPartView view(&check, 0, *fixture.banks);
    EXPECT_EQ(RangeText(ranges, 0, 1, "\n", view),
              "01-03, 0x001000-0x003FFF, 12 KiB, ROM 0x001000-0x003FFF, holds data\n"
              "05-07, 0x005000-0x007FFF, 12 KiB, ROM 0x005000-0x007FFF, padding FF, then "
              "past the ROM's end");
    // Bank 5's half past the ROM's end, and banks 6 and 7, are no padding.
    EXPECT_EQ(PaddingLine(ranges, view),
              "Unused 24 KiB: 2 KiB padding, 12 KiB holding data, 10 KiB past the ROM's end");
    // Scripts get the ROM's offsets and bytes as columns of their own.
    auto withRom = std::make_shared<BankMap>(*fixture.banks);
    // The records find the ROM through the map, so it is attached to a copy and fixture.banks
    // stays without one.
    withRom->setRom(std::make_shared<const RomCheck>(check));
    const RangeRecords records(withRom);
    const std::string head = records.columns().csvHead("/logs/game.cdl", "\n");
    EXPECT_TRUE(head.starts_with("first,last,size,bank,bank_size,rom_first,rom_last,rom_bytes\n"));
    EXPECT_TRUE(head.ends_with("\nrom," + check.path() + "\n"));
    // The last field of the second row holds a comma and is therefore quoted; the first row's
    // field is not.
    EXPECT_EQ(records.csvRows(0, 1, "\n"),
              "0x001000,0x003FFF,12288,01-03,4096,0x001000,0x003FFF,holds data\n"
              "0x005000,0x007FFF,12288,05-07,4096,0x005000,0x007FFF,\"padding FF, then past the "
              "ROM's end\"\n");
}

// A run of unused banks longer than what is read at once is coded bank by bank all the same,
// with a 16-byte header shifting each bank across the edges of the reads.
TEST(RomCheckTest, CodesARunLongerThanAReadBankByBank) {
    RomFixture fixture;
    // Two full pieces and three banks, so the run needs at least three reads and ends inside one.
    constexpr std::size_t Banks = 2 * PieceSize / BankSize + 3;
    // A unit holds four banks, and the division rounds down, hence the added one. The count has to
    // fit the header's single byte, or the cast below drops its upper bits.
    constexpr std::size_t PrgUnits = Banks / 4 + 1; // of 16 KiB, the log's banks and one more
    std::vector<unsigned char> rom = Padded(INesHeader(static_cast<unsigned char>(PrgUnits), 0),
                                            16 + static_cast<std::int64_t>(PrgUnits) * 16 * KiB);
    // The first bank past one piece's worth of banks. The banks around it get different contents,
    // so a code stored for the wrong neighbour would show.
    const std::size_t edge = PieceSize / BankSize;
    for (const std::size_t bank : {edge - 1, edge + 1})
        std::fill_n(rom.begin() + 16 + bank * BankSize, BankSize, 0x00);
    // The odd byte is the bank's very last one, so a check that ended a bank too early would still
    // call it padding.
    rom[16 + edge * BankSize + BankSize - 1] = 0x42;
    const RomCheck check = fixture.check(std::vector<unsigned char>(Banks, 0), "game.nes", rom);
    ASSERT_TRUE(check.hasRom()) << check.problem();
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(0, edge - 2)), "padding FF");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(edge - 1, edge - 1)), "padding 00");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(edge, edge)), "holds data");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(edge + 1, edge + 1)), "padding 00");
    EXPECT_EQ(DescribeRomBytes(check.bytesAt(edge + 2, Banks - 1)), "padding FF");
}

// In parts, the records of the unused banks' runs stop where the program ends: the graphics'
// banks after it are no room for the program's code. Offsets and banks stay the log's.
TEST(RomCheckTest, NoRecordCrossesFromPrgIntoChr) {
    RomFixture fixture;
    // PRG 32 KiB (8 banks), CHR 8 KiB (2 banks); PRG banks 6 and 7 and CHR bank 0 unused.
    auto rom = Padded(INesHeader(2, 1), 16 + 40 * KiB, 0xFF);
    std::fill_n(rom.begin() + 16 + 32 * KiB, 8 * KiB, 0x00);
    // Banks 6, 7 and 8 are unused in a row and would make one run if the program did not end after
    // bank 7.
    const RomCheck check = fixture.check({1, 1, 1, 1, 1, 1, 0, 0, 0, 1}, "game.nes", rom);
    ASSERT_EQ(check.parts().size(), 2u);
    auto withRom = std::make_shared<BankMap>(*fixture.banks);
    withRom->setRom(std::make_shared<const RomCheck>(check));
    const RangeRecords records(withRom);
    ASSERT_EQ(records.count(), 2);
    // Being split into parts adds a last column with the part's name. Bank 08 keeps its number in
    // the log, unlike in a slice, where it would be 00.
    EXPECT_EQ(records.csvRows(0, 1, "\n"),
              "0x006000,0x007FFF,8192,06-07,4096,0x006010,0x00800F,padding FF,PRG\n"
              "0x008000,0x008FFF,4096,08,4096,0x008010,0x00900F,padding 00,CHR\n");
    // Asking for the second row alone must give the same record, so the split cannot depend on the
    // row before it having been made.
    EXPECT_EQ(records.csvRows(1, 1, "\n"),
              "0x008000,0x008FFF,4096,08,4096,0x008010,0x00900F,padding 00,CHR\n");
    std::string json;
    // Rows 0 to 0 include both ends, so one record is visited. JSON has the offsets as decimal
    // numbers: 24576 is 0x6000, and 24592 is 0x6010 with the header added.
    records.forEach(0, 0, [&](const RunRecord& run) { records.columns().appendJson(json, run); });
    EXPECT_EQ(json, "{\"first_bank\":6,\"last_bank\":7,\"first\":24576,\"last\":32767,"
                    "\"size\":8192,\"bank_size\":4096,\"rom_first\":24592,\"rom_last\":32783,"
                    "\"rom_bytes\":\"padding FF\",\"part\":\"PRG\"}");
}

TEST(RomCheckTest, RefusesBadRomsWithAOneLineReason) {
    const auto check = [](const std::string& romName, auto makeRom) {
        // A new folder for each call, so that no ROM of an earlier call can be picked.
        RomFixture fixture;
        fixture.folder.write("game.cdl", std::vector<unsigned char>(BankSize, 0));
        makeRom(fixture.folder.path() / romName);
        const auto banks = ScanBanks(fixture.folder.str(), "game.cdl");
        // A ROM that cannot be used is not thrown as an error: the check comes back without a ROM
        // and keeps the reason for the one line returned here.
        const RomCheck rom = CheckRomBeside(*banks, fixture.folder.str(), "game.cdl");
        EXPECT_FALSE(rom.hasRom());
        EXPECT_TRUE(rom.parts().empty());
        return RomProblemLine(rom);
    };
    const auto writeBytes = [](std::vector<unsigned char> bytes) {
        // The bytes are copied into the returned function, because the parameter is gone by the
        // time check() calls it.
        return [bytes](const std::filesystem::path& path) {
            std::FILE* file = std::fopen(path.string().c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        };
    };
    EXPECT_EQ(
        check("game.nes", writeBytes({'N', 'E', 'S', 0x1A, 1})),
        "ROM game.nes not used: its iNES header is cut short: the file has 5 of its 16 bytes");
    EXPECT_EQ(check("game.nes", writeBytes(Padded({'P', 'K'}, 4096))),
              "ROM game.nes not used: it is not an iNES file: it does not start with NES and 0x1A");
    const auto makeFolder = [](const std::filesystem::path& path) {
        std::filesystem::create_directory(path);
    };
#ifdef _WIN32
    // The text of this error differs between systems, so only its fixed start is compared here.
    EXPECT_TRUE(check("game.nes", makeFolder).starts_with("ROM game.nes not used: "));
#else
    EXPECT_EQ(check("game.nes", makeFolder),
              "ROM game.nes not used: " + std::generic_category().message(EISDIR));
    // Opening a pipe to read normally waits for a writer, and none ever comes here: a check that
    // opened it that way would hang instead of failing.
    EXPECT_EQ(
        check("game.nes", [](const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); }),
        "ROM game.nes not used: Not a regular file");
    EXPECT_EQ(check("game.bin",
                    [](const std::filesystem::path& path) {
                        // The link is followed to a device that yields zeros without end, so
                        // reading it to the end would not finish.
                        std::filesystem::create_symlink("/dev/zero", path);
                    }),
              "ROM game.bin not used: Not a regular file");
    // Several GiB, as a sparse file: refused before anything past its head is read.
    EXPECT_EQ(check("game.bin",
                    [](const std::filesystem::path& path) {
                        std::FILE* file = std::fopen(path.c_str(), "wb");
                        std::fclose(file);
                        // Growing an empty file this way leaves a hole, so on file systems with
                        // sparse files the 5 GiB take up next to no disk space.
                        std::filesystem::resize_file(path, std::uintmax_t{5} << 30);
                    }),
              "ROM game.bin not used: it is 5 GiB, more than the 2 GiB a ROM can be here");
    // Root may read a file whatever its permissions say, so this refusal can only be seen as
    // another user.
    if (::geteuid() != 0) {
        EXPECT_EQ(check("game.gb",
                        [&](const std::filesystem::path& path) {
                            writeBytes({1, 2, 3})(path);
                            std::filesystem::permissions(path, std::filesystem::perms::none);
                        }),
                  "ROM game.gb not used: " + std::generic_category().message(EACCES));
    }
#endif
}

TEST(RomCheckTest, NoRomBesideTheLogLeavesTheReportAsItIs) {
    RomFixture fixture;
    const RomCheck none =
        fixture.check({0, 1}, "other.nes", Padded(INesHeader(1, 0), 16 + 16 * KiB));
    EXPECT_FALSE(none.hasRom());
    // An empty problem tells "no ROM there" from "a ROM that was refused"; hasRom() is false in
    // both cases.
    EXPECT_EQ(none.problem(), "");
    EXPECT_TRUE(LogNotes(*fixture.banks, none).empty());
    const FreeRanges ranges(fixture.banks);
    const RomPartView view(&none, 0, *fixture.banks);
    // The view is still passed along, so the line functions must cope with a check that has no ROM
    // and add nothing.
    EXPECT_EQ(RangeLine(ranges, 0, view), ranges.line(0));
    EXPECT_EQ(PaddingLine(ranges, view), "");
}

TEST(RomCheckTest, TellsARomThatChangedAfterItWasRead) {
    RomFixture fixture;
    const RomCheck check =
        fixture.check({0, 0}, "game.gb", std::vector<unsigned char>(2 * BankSize, 0xFF));
    ASSERT_TRUE(check.hasRom());
    EXPECT_FALSE(RomChanged(check));
    // The new file is half as long as the one that was read. Once it is removed below, a ROM that
    // is no longer there counts as changed too.
    fixture.folder.write("game.gb", std::vector<unsigned char>(BankSize, 0xFF));
    EXPECT_TRUE(RomChanged(check));
    std::filesystem::remove(fixture.folder.path() / "game.gb");
    EXPECT_TRUE(RomChanged(check));
}

TEST(RomCheckTest, ReadsARunInsideAUsedBankOnDemand) {
    const TempFolder folder;
    std::vector<unsigned char> bytes(16 + 16 * KiB, 0xEA);
    const auto header = INesHeader(1, 0);
    std::copy(header.begin(), header.end(), bytes.begin());
    // Positions 0x100 to 0x17F behind the header become 0xFF, amid bytes of 0xEA.
    std::fill_n(bytes.begin() + 16 + 0x100, 0x80, 0xFF);
    folder.write("game.nes", bytes);
    const LogFile rom(folder.str() + "/game.nes");
    const RomLayout layout = *Parse("game.nes", bytes).layout;
    // Smaller than the run of 128 bytes, so the answer has to be carried over from one read to the
    // next.
    std::array<unsigned char, 48> buffer{};
    EXPECT_EQ(DescribeRomBytes(ReadRomBytes(rom, layout, 0x100, 0x17F, buffer)), "padding FF");
    // One position further is the first 0xEA byte, which shows that the last position is included.
    EXPECT_EQ(DescribeRomBytes(ReadRomBytes(rom, layout, 0x100, 0x180, buffer)), "holds data");
    // The ROM ends at 0x3FFF, so 16 bytes are read and 16 lie past the end. Any single repeated
    // value counts as padding, not only 00 and FF.
    EXPECT_EQ(DescribeRomBytes(ReadRomBytes(rom, layout, 0x3FF0, 0x400F, buffer)),
              "padding EA, then past the ROM's end");
    EXPECT_EQ(DescribeRomBytes(ReadRomBytes(rom, layout, 0x4000, 0x40FF, buffer)),
              "past the ROM's end");
}

} // namespace
} // namespace banksift
