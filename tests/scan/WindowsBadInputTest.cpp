#include "SystemText.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/PathJoin.h"
#include "scan/ScanError.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <windows.h>

namespace banksift {
namespace {

using test::SystemText;
using test::TempFolder;
using test::ZeroLog;

std::string Utf8(std::u8string_view text) {
    return {text.begin(), text.end()};
}

// A folder where a log was wanted: the system's "not supported on a directory", or where it has
// no such text (wine), its "the directory name is invalid".
std::string FolderText() {
    const std::string notSupported = SystemText(336);
    return notSupported.empty() ? SystemText(ERROR_DIRECTORY) : notSupported;
}

std::string ScanFailure(const std::string& directory, const std::string& name) {
    try {
        GetUnusedBanks(directory, name);
    } catch (const ScanError& error) {
        return error.what();
    }
    return "no error";
}

struct Handle {
    explicit Handle(HANDLE opened) : handle(opened) {}
    ~Handle() { ::CloseHandle(handle); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE handle;
};

// A handle the scan left open keeps others from opening the log alone.
bool OpensExclusively(const std::filesystem::path& path) {
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    return file.handle != INVALID_HANDLE_VALUE;
}

TEST(WindowsPathTest, JoinsWithOneSeparatorOfEitherKind) {
    const struct {
        const char* directory;
        const char* path;
    } cases[] = {
        {"C:\\", "C:\\game.cdl"},
        {"C:\\logs", "C:\\logs\\game.cdl"},
        {"C:\\logs\\", "C:\\logs\\game.cdl"},
        {"C:/logs/", "C:/logs/game.cdl"},
        {"\\\\server\\share", "\\\\server\\share\\game.cdl"},
    };
    for (const auto& [directory, path] : cases)
        EXPECT_EQ(JoinPath(directory, "game.cdl"), path) << directory;
    EXPECT_THROW(JoinPath("C:\\logs", "sub\\game.cdl"), ScanError);
    EXPECT_THROW(JoinPath("C:\\logs", "sub/game.cdl"), ScanError);
}

void WriteLog(const std::filesystem::path& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(size, '\0');
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// The report on a log of count empty banks.
std::string AllUnused(std::size_t count) {
    std::string text = "Unused banks detected:\r\n";
    for (std::size_t bank = 0; bank < count; ++bank)
        text += BankLabel(static_cast<std::int64_t>(bank)) + "\r\n";
    return text + "Used banks:\r\n";
}

// The root of a drive already ends in a separator; the log there must still open.
TEST(WindowsPathTest, ScansLogAtDriveRoot) {
    const std::filesystem::path root = std::filesystem::temp_directory_path().root_path();
    const std::string name = "banksift-root-" + std::to_string(std::random_device{}()) + ".cdl";
    struct Removal {
        std::filesystem::path path;
        ~Removal() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } const removal{root / name};
    try {
        WriteLog(removal.path, 2 * 4096 + 1);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << error.what();
    }

    const std::string directory = root.string();
    ASSERT_EQ(directory.back(), '\\');
    EXPECT_EQ(GetUnusedBanks(directory, name).text, AllUnused(3));
}

// Names come in as UTF-8 and reach the system as UTF-16; each log differs, so a wrong file shows.
// The fixtures are named through char8_t: std::filesystem takes a std::string in the ANSI code
// page.
TEST(WindowsPathTest, NonAsciiNamesOpenTheirOwnFile) {
    const TempFolder folder;
    const std::u8string_view names[] = {u8"caf\u00e9.cdl", u8"\u65e5\u672c.cdl",
                                        u8"\U0001D11E clef.cdl", u8"d\u00e9j\u00e0 vu.CDL"};
    std::size_t banks = 1;
    for (const auto name : names)
        WriteLog(folder.path() / name, banks++ * 4096);
    const std::filesystem::path subfolder = folder.path() / u8"donn\u00e9es \u00fcber";
    std::filesystem::create_directory(subfolder);
    WriteLog(subfolder / u8"\u00e9.cdl", 4096);

    banks = 1;
    for (const auto name : names) {
        ASSERT_TRUE(std::filesystem::is_regular_file(folder.path() / name)) << Utf8(name);
        EXPECT_EQ(GetUnusedBanks(folder.str(), Utf8(name)).text, AllUnused(banks++)) << Utf8(name);
    }
    EXPECT_EQ(GetUnusedBanks(Utf8(subfolder.u8string()), Utf8(u8"\u00e9.cdl")).text, AllUnused(1));
}

// Bytes that are not UTF-8 name no file; replacing them would open the one named with U+FFFD.
TEST(WindowsPathTest, NameThatIsNotUtf8IsRefused) {
    const TempFolder folder;
    WriteLog(folder.path() / u8"caf\uFFFD.cdl", 4096);
    EXPECT_EQ(ScanFailure(folder.str(), "caf\xE9.cdl"),
              "Cannot open " + folder.str() +
                  "\\caf\xE9.cdl: " + SystemText(ERROR_NO_UNICODE_TRANSLATION));
}

class WindowsBadInputTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() / "sub.cdl");
        ASSERT_NE(pipe.handle, INVALID_HANDLE_VALUE);
    }

    TempFolder folder;
    // A pipe server with one instance; the scan connects to it as a client.
    const std::string pipeName = "banksift-test-" + std::to_string(::GetCurrentProcessId());
    const Handle pipe{::CreateNamedPipeA(("\\\\.\\pipe\\" + pipeName).c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr)};
};

TEST_F(WindowsBadInputTest, EachFailureNamesFileAndSystemReason) {
    const std::string dir = folder.str();
    folder.write("busy.cdl", ZeroLog(4096));
    const Handle busy(::CreateFileW((folder.path() / "busy.cdl").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(busy.handle, INVALID_HANDLE_VALUE);

    const struct {
        std::string directory;
        std::string name;
        std::string message;
    } cases[] = {
        {dir, "missing.cdl",
         "Cannot open " + dir + "\\missing.cdl: " + SystemText(ERROR_FILE_NOT_FOUND)},
        {dir + "\\missing", "game.cdl",
         "Cannot open " + dir + "\\missing\\game.cdl: " + SystemText(ERROR_PATH_NOT_FOUND)},
        {dir, "sub.cdl", "Cannot open " + dir + "\\sub.cdl: " + FolderText()},
        {dir, "busy.cdl",
         "Cannot open " + dir + "\\busy.cdl: " + SystemText(ERROR_SHARING_VIOLATION)},
        {"\\\\.\\pipe", pipeName, "Cannot open \\\\.\\pipe\\" + pipeName + ": Not a regular file"},
        // Inside a folder a device's name is a file's; the device itself is refused.
        {dir, "NUL", "Cannot open " + dir + "\\NUL: " + SystemText(ERROR_FILE_NOT_FOUND)},
        {"\\\\.", "NUL", "Cannot open \\\\.\\NUL: Not a regular file"},
    };
    for (const auto& [directory, name, message] : cases)
        EXPECT_EQ(ScanFailure(directory, name), message) << name;
}

TEST_F(WindowsBadInputTest, RefusedPipeIsClosed) {
    EXPECT_THROW(GetUnusedBanks("\\\\.\\pipe", pipeName), ScanError);
    DWORD written = 0;
    EXPECT_FALSE(::WriteFile(pipe.handle, "x", 1, &written, nullptr))
        << "the scan kept the pipe open";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
}

TEST_F(WindowsBadInputTest, FileThatShrinksDuringScanIsAReadFailure) {
    const auto path = folder.write("shrinking.cdl", ZeroLog(3 * 1024 * 1024));
    try {
        GetUnusedBanks(folder.str(), "shrinking.cdl", [&](std::int64_t, std::int64_t) {
            std::filesystem::resize_file(path, 1024 * 1024 + 100);
            return true;
        });
        FAIL() << "a shrunken file gave a report";
    } catch (const ScanError& error) {
        EXPECT_EQ(error.operation(), ScanError::Operation::Read);
        EXPECT_STREQ(error.what(), ("Cannot read " + path.string() +
                                    ": The file became shorter while it was read")
                                       .c_str());
    }
    EXPECT_TRUE(OpensExclusively(path));
}

} // namespace
} // namespace banksift
