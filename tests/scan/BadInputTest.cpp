/*
 * Checks that a scan refuses missing, special, unreadable and shrinking files with an exact
 * message and leaves no descriptor open. The fixture fills a temporary folder with a directory and
 * a pipe named like logs, and each test adds the files it needs. ScanFailure turns a refusal into
 * text; its unprivileged variant does so in a child process and brings the text back through a
 * pipe.
 */
#include "TempFolder.h"
#include "scan/BankScan.h"
#include "scan/ScanError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace banksift {
namespace {

using test::TempFolder;
using test::ZeroLog;

// Only ScanError becomes text; another exception passes through to the caller.
std::string ScanFailure(const std::string& directory, const std::string& name) {
    try {
        GetUnusedBanks(directory, name);
    } catch (const ScanError& error) {
        return error.what();
    }
    return "no error";
}

// The user and group nobody, who own no file.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

// ScanFailure as an unprivileged user meets it. Root opens every file whatever its mode, so as root
// the scan runs in a child process that becomes nobody first.
std::string ScanFailureUnprivileged(const std::string& directory, const std::string& name) {
    // Any user but root is already bound by file modes, so no child is needed.
    if (::geteuid() != 0)
        return ScanFailure(directory, name);
    int channel[2];
    if (::pipe(channel) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0) {
            result = std::string("cannot become nobody: ") + std::strerror(errno);
        } else {
            // An exception must not leave this block, or the child would unwind into the test
            // runner and carry on as a second copy of it.
            try {
                result = ScanFailure(directory, name);
            } catch (const std::exception& error) {
                result = error.what();
            }
        }
        const bool sent = ::write(channel[1], result.data(), result.size()) ==
                          static_cast<ssize_t>(result.size());
        ::_exit(sent ? 0 : 1); // neither the parent's buffers nor its test run end twice
    }
    ::close(channel[1]);
    // The parent's own write end had to be closed first, or read would wait for ever instead of
    // returning 0 at the end. Reading before waitpid also keeps a child with a full pipe from
    // blocking.
    std::string result;
    char buffer[512];
    for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    // A failed fork gives -1, which waitpid would take as any child, so it is tested first. A
    // status other than 0 means that the text was not fully sent.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return "the unprivileged scan did not finish: " + result;
    return result;
}

// The iterator's own descriptor is in the count, so only a difference between two calls has
// meaning.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator{}));
}

class BadInputTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder.path() / "sub.cdl");
        // Nothing ever writes to this pipe, so a scan that opened it in the ordinary blocking way
        // would hang.
        ASSERT_EQ(::mkfifo((folder.path() / "pipe.cdl").c_str(), 0600), 0);
    }

    TempFolder folder;
};

TEST_F(BadInputTest, EachFailureNamesFileAndReason) {
    const std::string dir = folder.str();
    // The rows cover a missing file, a missing folder, three things that are no regular file, and
    // two names refused as names: one that leaves the folder and an empty one.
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
    // /dev/zero never reaches an end, so it must be refused for its kind and not by reading it.
    EXPECT_THROW(GetUnusedBanks("/dev", "zero"), ScanError);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(BadInputTest, UnreadableFileIsRefused) {
    using std::filesystem::perms;
    // Others need the execute bit to reach files in the folder; without it both scans would fail
    // on the folder and not on the log.
    std::filesystem::permissions(folder.path(),
                                 perms::owner_all | perms::group_exec | perms::others_exec);
    const auto path = folder.write("locked.cdl", ZeroLog(4096));
    std::filesystem::permissions(path, perms::none);
    const auto open = folder.write("open.cdl", ZeroLog(4096));
    std::filesystem::permissions(open, perms::owner_read | perms::group_read | perms::others_read);
    // The same user reads its neighbour, so the refusal comes from the log's own mode.
    ASSERT_EQ(ScanFailureUnprivileged(folder.str(), "open.cdl"), "no error");
    EXPECT_EQ(ScanFailureUnprivileged(folder.str(), "locked.cdl"),
              "Cannot open " + path.string() + ": Permission denied");
}

TEST_F(BadInputTest, FileThatShrinksDuringScanIsAReadFailure) {
    const auto path = folder.write("shrinking.cdl", ZeroLog(3 * 1024 * 1024));
    const std::size_t before = OpenDescriptors();
    try {
        // The callback cuts the file while the scan is under way, to 100 bytes past 1 MiB so that
        // the end falls inside a block. Returning true lets the scan go on and meet the missing
        // bytes.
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
    // The file was already open when the error arose, so this covers the clean-up after a failed
    // read, not a failed open.
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
} // namespace banksift
