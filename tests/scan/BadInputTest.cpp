#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/ScanError.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace banksift {
namespace {

using test::TempFolder;
using test::ZeroLog;

std::string ScanFailure(const std::string& directory, const std::string& name) {
    try {
        GetUnusedBanks(directory, name);
    } catch (const ScanError& error) {
        return error.what();
    }
    return "no error";
}

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator{}));
}

class BadInputTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() / "sub.cdl");
        ASSERT_EQ(::mkfifo((folder.path() / "pipe.cdl").c_str(), 0600), 0);
    }

    TempFolder folder;
};

TEST_F(BadInputTest, EachFailureNamesFileAndReason) {
    const std::string dir = folder.str();
    const struct {
        std::string directory;
        std::string name;
        std::string message;
    } cases[] = {
        {dir, "missing.cdl", "Cannot open " + dir + "/missing.cdl: No such file or directory"},
        {dir, "sub.cdl", "Cannot open " + dir + "/sub.cdl: Is a directory"},
        {dir, "pipe.cdl", "Cannot open " + dir + "/pipe.cdl: Not a regular file"},
        {"/dev", "null", "Cannot open /dev/null: Not a regular file"},
        {dir + "/missing", "game.cdl",
         "Cannot open " + dir + "/missing/game.cdl: No such file or directory"},
        {dir, "../game.cdl",
         "Cannot open " + dir + "/../game.cdl: Not the name of a file in the folder"},
        {dir, "", "Cannot open " + dir + "/: Not the name of a file in the folder"},
    };
    for (const auto& [directory, name, message] : cases)
        EXPECT_EQ(ScanFailure(directory, name), message) << name;
}

TEST_F(BadInputTest, FailuresLeaveNoFileOpen) {
    const std::size_t before = OpenDescriptors();
    for (const char* name : {"missing.cdl", "sub.cdl", "pipe.cdl"})
        EXPECT_THROW(GetUnusedBanks(folder.str(), name), ScanError);
    EXPECT_THROW(GetUnusedBanks("/dev", "zero"), ScanError);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(BadInputTest, UnreadableFileIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const auto path = folder.write("locked.cdl", ZeroLog(4096));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(ScanFailure(folder.str(), "locked.cdl"),
              "Cannot open " + path.string() + ": Permission denied");
}

TEST_F(BadInputTest, FileThatShrinksDuringScanIsAReadFailure) {
    const auto path = folder.write("shrinking.cdl", ZeroLog(3 * 1024 * 1024));
    const std::size_t before = OpenDescriptors();
    try {
        GetUnusedBanks(folder.str(), "shrinking.cdl", [&](std::int64_t, std::int64_t) {
            std::filesystem::resize_file(path, 1024 * 1024 + 100);
            return true;
        });
        FAIL() << "a shrunken file gave a report";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.operation(), ScanError::Operation::Read);
        EXPECT_EQ(error.path(), path.string());
        EXPECT_STREQ(error.what(), ("Cannot read " + path.string() +
                                    ": The file became shorter while it was read")
                                       .c_str());
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
} // namespace banksift
