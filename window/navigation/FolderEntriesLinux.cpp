#include "window/navigation/FolderEntries.h"
#include "window/navigation/LogName.h"
#include "window/navigation/NativeName.h"
#include "window/threads/BlockingCall.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace banksift {

namespace {

constexpr int EntriesBetweenNotes = 64;

// A file descriptor owned for the scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

constexpr int ReadFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int StepFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens an absolute path of any length, for reading or (with O_PATH) only to hold it: whole when
// the system takes it, else each folder relative to its parent. Sets errno and returns an invalid
// descriptor when it cannot.
Descriptor OpenFolder(std::string_view path, int flags = ReadFlags) {
    const std::string whole(path);
    if (whole.size() < PATH_MAX || whole.front() != '/')
        return Descriptor(::open(whole.c_str(), flags));
    Descriptor folder(::open("/", StepFlags));
    std::size_t at = 1;
    while (folder.get() >= 0 && at < whole.size()) {
        const std::size_t end = std::min(whole.find('/', at), whole.size());
        const std::string step = whole.substr(at, end - at);
        at = end + 1;
        if (step.empty())
            continue;
        folder =
            Descriptor(::openat(folder.get(), step.c_str(), at < whole.size() ? StepFlags : flags));
    }
    return folder;
}

} // namespace

FolderEntries ListFolderEntries(std::string_view path) {
    FolderEntries listing;
    Descriptor folder = OpenFolder(path);
    DIR* stream = folder.get() >= 0 ? ::fdopendir(folder.get()) : nullptr;
    if (!stream) {
        listing.error = std::error_code(errno, std::generic_category());
        return listing;
    }
    folder.release(); // the stream owns it now
    int sinceNote = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (++sinceNote == EntriesBetweenNotes) {
            sinceNote = 0;
            NoteBlockingCallProgress();
        }
        std::string native = entry->d_name;
        if (native.starts_with('.'))
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        const bool isLog = !isDirectory && IsLogName(native);
        struct stat target {};
        bool examined = false;
        // Only logs are examined when the type is known: the log list shows their size and time.
        if (isLog || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // An entry of unknown type that vanished or cannot be examined is left out.
            examined = ::fstatat(::dirfd(stream), entry->d_name, &target, 0) == 0;
            if (examined && (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)) {
                isDirectory = S_ISDIR(target.st_mode);
                isFile = S_ISREG(target.st_mode);
            }
        }
        if (isDirectory || isFile) {
            QString text = ShownText(native);
            ListedName listed{std::move(native), std::move(text)};
            if (isFile && isLog && examined && S_ISREG(target.st_mode)) {
                listed.size = static_cast<std::int64_t>(target.st_size);
                listed.writtenMs = static_cast<std::int64_t>(target.st_mtim.tv_sec) * 1000 +
                                   target.st_mtim.tv_nsec / 1000000;
            }
            (isDirectory ? listing.directories : listing.files).push_back(std::move(listed));
        }
        errno = 0;
    }
    if (errno != 0) {
        listing = {};
        listing.error = std::error_code(errno, std::generic_category());
    }
    ::closedir(stream);
    return listing;
}

bool IsFolder(std::string_view path) {
    return OpenFolder(path, StepFlags).get() >= 0;
}

QString DescribeFolderError(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

} // namespace banksift
