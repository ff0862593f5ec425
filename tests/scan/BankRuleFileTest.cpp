#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace banksift {
namespace {

// One flag in the second bank of a log, its neighbours' nearest bytes flagged too, so that a read
// that starts or ends a byte off shows.
struct FileBankCase {
    std::size_t bankSize; // 4096, or a short last bank
    std::size_t offset;   // within the bank
    unsigned char value;
};

void PrintTo(const FileBankCase& bankCase, std::ostream* out) {
    *out << bankCase.bankSize << "-byte bank, " << static_cast<int>(bankCase.value) << " at "
         << bankCase.offset;
}

// The tail marker leaves a bank unused only at its four places; any other flag makes it used.
bool ExpectedUsed(const FileBankCase& bankCase) {
    return bankCase.value != TailStopValue || bankCase.offset < 4090 || bankCase.offset > 4093;
}

std::vector<FileBankCase> FileBankCases() {
    std::vector<std::size_t> offsets{0, 1, 2048};
    for (std::size_t offset = 4084; offset < 4096; ++offset)
        offsets.push_back(offset);
    std::vector<FileBankCase> cases;
    for (const std::size_t bankSize :
         {std::size_t{4096}, std::size_t{4088}, std::size_t{4089}, std::size_t{4095}})
        for (const std::size_t offset : offsets)
            for (const unsigned char value : {static_cast<unsigned char>(0x01), TailStopValue})
                if (offset < bankSize)
                    cases.push_back({bankSize, offset, value});
    return cases;
}

class BankRuleFileTest : public testing::TestWithParam<FileBankCase> {
protected:
    static void SetUpTestSuite() { folder = new test::TempFolder; }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // A flagged bank before the one asked about and, when that one is full, a flagged bank after.
    static std::vector<unsigned char> LogAround(const FileBankCase& bankCase, bool withFlag) {
        const bool full = bankCase.bankSize == BankSize;
        std::vector<unsigned char> log(BankSize + bankCase.bankSize + (full ? BankSize : 0), 0);
        log[BankSize - 1] = 0x01;
        if (full)
            log[2 * BankSize] = 0x01;
        if (withFlag)
            log[BankSize + bankCase.offset] = bankCase.value;
        return log;
    }

    static test::TempFolder* folder;
};

test::TempFolder* BankRuleFileTest::folder = nullptr;

TEST_P(BankRuleFileTest, DecidesTheBankFromItsOwnBytesInTheFile) {
    const FileBankCase& bankCase = GetParam();
    const LogFile flagged(folder->write("flagged.cdl", LogAround(bankCase, true)).string());
    EXPECT_EQ(IsBankUsed(flagged, BankSize + 1), ExpectedUsed(bankCase));
    const LogFile empty(folder->write("empty.cdl", LogAround(bankCase, false)).string());
    EXPECT_FALSE(IsBankUsed(empty, BankSize + 1)) << "the neighbours' flags were read";
}

INSTANTIATE_TEST_SUITE_P(Positions, BankRuleFileTest, testing::ValuesIn(FileBankCases()),
                         [](const auto& info) {
                             return std::to_string(info.param.bankSize) + "Bytes" +
                                    (info.param.value == TailStopValue ? "Marker" : "Flag") + "At" +
                                    std::to_string(info.param.offset);
                         });

} // namespace
} // namespace banksift
