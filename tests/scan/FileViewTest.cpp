#include "scan/FileView.h"

#include "LogFixtures.h"
#include "TempFolder.h"
#include "scan/LogFile.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace banksift {
namespace {

constexpr std::size_t Page = 4096;

// Reads the view's byte at offset inside ReadViewed; false when the read faulted.
bool ReadsByte(const FileView& view, std::size_t offset, unsigned char& byte) {
    auto read = [&] { byte = *static_cast<const volatile unsigned char*>(&view.bytes()[offset]); };
    return ReadViewed(read);
}

// A read past the new end of a file that shrank under its view is told, not fatal, as often as
// it happens; bytes before the end still read, those after it in the same page read as zero.
TEST(FileViewTest, AReadPastTheEndOfAShrunkFileIsTold) {
    const test::TempFolder folder;
    const auto path = folder.write("log.cdl", test::RandomLog(3 * Page, 9));
    const LogFile file(path.string());
    const FileView view(file);
    ASSERT_FALSE(view.empty());
    ASSERT_EQ(view.bytes().size(), 3 * Page);
    const unsigned char first = view.bytes()[100];
    std::filesystem::resize_file(path, Page + 10);
    unsigned char byte = 0xAA;
    EXPECT_TRUE(ReadsByte(view, 100, byte));
    EXPECT_EQ(byte, first);
    EXPECT_TRUE(ReadsByte(view, Page + 20, byte));
    EXPECT_EQ(byte, 0);
    EXPECT_FALSE(ReadsByte(view, 2 * Page, byte));
    EXPECT_FALSE(ReadsByte(view, 3 * Page - 1, byte)) << "the second fault is told too";
    EXPECT_TRUE(ReadsByte(view, 0, byte));
}

// Dropped pages read again as they were, the page the part starts within included.
TEST(FileViewTest, ADroppedPartReadsAgain) {
    const test::TempFolder folder;
    std::vector<unsigned char> bytes(4 * Page);
    for (std::size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<unsigned char>(1 + at % 251); // never zero, as a hole would read
    const LogFile file(folder.write("log.cdl", bytes).string());
    const FileView view(file);
    if (view.empty())
        GTEST_SKIP() << "no views on this system";
    EXPECT_EQ(view.bytes()[Page + 1], bytes[Page + 1]); // maps it first
    view.drop(view.bytes().subspan(Page + 10, 2 * Page));
    for (const std::size_t at :
         {std::size_t{0}, Page, Page + 10, 2 * Page, 3 * Page + 9, 4 * Page - 1})
        EXPECT_EQ(view.bytes()[at], bytes[at]) << at;
}

// A view read, then a bus error outside one; ends with 0 only where it was not ended. The signal
// runs no destructor, so the folder goes first: the open file and its view outlive its name.
void RaiseABusErrorAfterAView() {
    std::optional<test::TempFolder> folder(std::in_place);
    const LogFile file(folder->write("log.cdl", test::ZeroLog(Page)).string());
    const FileView view(file);
    folder.reset();
    unsigned char byte = 0;
    if (!view.empty() && ReadsByte(view, 0, byte))
        std::raise(SIGBUS);
    std::_Exit(0);
}

// Outside a view's read, a bus error ends the process as it would have without views: by the
// signal, or by the report of a sanitizer whose handler came first.
TEST(FileViewTest, ABusErrorElsewhereStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_DEATH(RaiseABusErrorAfterAView(), "");
#else
    EXPECT_EXIT(RaiseABusErrorAfterAView(), testing::KilledBySignal(SIGBUS), "");
#endif
}

} // namespace
} // namespace banksift
