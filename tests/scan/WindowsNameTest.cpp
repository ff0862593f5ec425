#include "SystemText.h"
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/ScanError.h"
#include "scan/SystemPath.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <iostream>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace banksift {
namespace {

using test::SystemText;
using test::TempFolder;

// Made through the \\?\ form, so that the names Explorer could not make are made as they are.
void MakeFolder(const std::string& path) {
    if (!::CreateDirectoryW(ToSystemPath(path).path.c_str(), nullptr))
        throw std::runtime_error("cannot make " + path);
}

// False when the file system refuses the name.
bool TryWriteLog(const std::string& path, std::size_t banks) {
    const HANDLE file = ::CreateFileW(ToSystemPath(path).path.c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const std::string zeros(banks * 4096, '\0');
    DWORD written = 0;
    const bool complete =
        ::WriteFile(file, zeros.data(), static_cast<DWORD>(zeros.size()), &written, nullptr) &&
        written == zeros.size();
    ::CloseHandle(file);
    if (!complete)
        throw std::runtime_error("cannot write " + path);
    return true;
}

void WriteLog(const std::string& path, std::size_t banks) {
    if (!TryWriteLog(path, banks))
        throw std::runtime_error("cannot make " + path);
}

std::string AllUnused(std::size_t count) {
    std::string text = "Unused banks detected:\r\n";
    for (std::size_t bank = 0; bank < count; ++bank)
        text += BankLabel(static_cast<std::int64_t>(bank)) + "\r\n";
    return text + "Used banks:\r\n";
}

std::string Outcome(const std::string& directory, const std::string& name) {
    try {
        return GetUnusedBanks(directory, name).text;
    } catch (const ScanError& error) {
        return error.what();
    }
}

// Names a Windows user meets that the system's plain paths would turn into another file: each
// log here has its own number of banks, so a report of another file shows.
TEST(WindowsNameTest, EachNameOpensItsOwnFile) {
    const TempFolder temp;
    const std::string dir = NarrowWide(temp.path().native());
    std::string deep = dir;
    while (deep.size() < 300)
        deep += "\\a folder whose name is long enough";
    const std::string lone = "caf\xED\xA0\x80.cdl";  // U+D800, unpaired
    const std::string other = "caf\xED\xB0\x80.cdl"; // U+DC00, unpaired
    const struct {
        const char* what;
        std::string directory;
        std::string name;
        std::size_t banks;
        bool hostMayRefuse = false; // wine keeps names in UTF-8 on the host: no unpaired surrogate
    } cases[] = {
        {"plain", dir, "dot.cdl", 1},
        {"final dot", dir, "dot.cdl.", 2},
        {"plain", dir, "space.cdl", 3},
        {"final space", dir, "space.cdl ", 4},
        {"folder", dir + "\\logs", "x.cdl", 5},
        {"folder with a final dot", dir + "\\logs.", "x.cdl", 6},
        {"device name inside a folder", dir, "COM1.cdl", 7},
        {"device name inside a folder", dir, "NUL.cdl", 8},
        {"unpaired lead surrogate", dir, lone, 9, true},
        {"unpaired trail surrogate", dir, other, 10, true},
        {"folder over 260 characters", deep, "long.cdl", 11},
        {"upper-case extension", dir, "GAME.CDL", 12},
    };
    MakeFolder(dir + "\\logs");
    MakeFolder(dir + "\\logs.");
    for (std::size_t at = dir.size(); (at = deep.find('\\', at + 1)) != std::string::npos;)
        MakeFolder(deep.substr(0, at));
    MakeFolder(deep);
    for (const auto& entry : cases) {
        if (TryWriteLog(entry.directory + "\\" + entry.name, entry.banks))
            EXPECT_EQ(Outcome(entry.directory, entry.name), AllUnused(entry.banks)) << entry.what;
        else if (entry.hostMayRefuse)
            std::cout << "this file system holds no " << entry.what << ": not shown here\n";
        else
            ADD_FAILURE() << "cannot make the log: " << entry.what;
    }
}

// A logger that keeps its log open for writing, sharing reading, does not keep the scan out.
TEST(WindowsNameTest, LogHeldByWriterThatSharesReadingIsScanned) {
    const TempFolder temp;
    const std::string dir = NarrowWide(temp.path().native());
    WriteLog(dir + "\\live.cdl", 3);
    const HANDLE writer =
        ::CreateFileW(ToSystemPath(dir + "\\live.cdl").path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Outcome(dir, "live.cdl"), AllUnused(3));
    ::CloseHandle(writer);
}

// A colon past the drive names an alternate data stream, which no log is.
TEST(WindowsNameTest, StreamIsAnInvalidName) {
    const TempFolder temp;
    const std::string dir = NarrowWide(temp.path().native());
    WriteLog(dir + "\\log.cdl", 1);
    EXPECT_EQ(Outcome(dir, "log.cdl:stream"),
              "Cannot open " + dir + "\\log.cdl:stream: " + SystemText(ERROR_INVALID_NAME));
    EXPECT_EQ(Outcome(dir, "log.cdl::$DATA"),
              "Cannot open " + dir + "\\log.cdl::$DATA: " + SystemText(ERROR_INVALID_NAME));
}

// What reaches the system: network and drive paths in the \\?\ form, resolved as text, so that a
// final dot or space stays; device paths as they are.
TEST(WindowsNameTest, PathsReachTheSystemInTheirLongForm) {
    const struct {
        const char* native;
        const wchar_t* system;
    } cases[] = {
        {"C:\\logs\\game.cdl", L"\\\\?\\C:\\logs\\game.cdl"},
        {"C:/logs//game.cdl", L"\\\\?\\C:\\logs\\game.cdl"},
        {"C:\\logs\\.\\old\\..\\game.cdl", L"\\\\?\\C:\\logs\\game.cdl"},
        {"C:\\logs.\\game.cdl ", L"\\\\?\\C:\\logs.\\game.cdl "},
        {"C:\\", L"\\\\?\\C:\\"},
        {"\\\\server\\share\\logs\\game.cdl", L"\\\\?\\UNC\\server\\share\\logs\\game.cdl"},
        {"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\"},
        {"\\\\?\\C:\\logs\\game.cdl", L"\\\\?\\C:\\logs\\game.cdl"},
        {"\\\\?\\UNC\\server\\share\\game.cdl", L"\\\\?\\UNC\\server\\share\\game.cdl"},
        {"\\\\.\\NUL", L"\\\\.\\NUL"},
        {"\\\\.\\pipe\\name", L"\\\\.\\pipe\\name"},
    };
    for (const auto& [native, system] : cases) {
        const SystemPath path = ToSystemPath(native);
        EXPECT_EQ(path.error, 0u) << native;
        EXPECT_EQ(path.path, system) << native;
    }
}

// Every name the file system holds comes back as it went; text that is not well formed is no
// name at all.
TEST(WindowsNameTest, NativeTextKeepsEveryUtf16Name) {
    const std::wstring names[] = {L"game.cdl",
                                  L"caf\u00e9.cdl",
                                  L"\U0001D11E.cdl",
                                  std::wstring{L'a', wchar_t(0xD800), L'b'},
                                  std::wstring{wchar_t(0xDC00)},
                                  std::wstring{wchar_t(0xDBFF), wchar_t(0xD800)}};
    for (const std::wstring& name : names) {
        const std::optional<std::wstring> back = WidenNative(NarrowWide(name));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, name);
    }
    // Overlong, past U+10FFFF, a stray continuation byte, cut short, a pair in two halves.
    for (const char* malformed :
         {"\xC0\xAF", "\xF4\x90\x80\x80", "a\x80", "\xE6\x97", "\xED\xA0\x80\xED\xB0\x80"})
        EXPECT_FALSE(WidenNative(malformed).has_value()) << malformed;
}

} // namespace
} // namespace banksift
