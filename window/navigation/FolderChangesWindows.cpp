#include "scan/SystemPath.h"
#include "window/navigation/FolderChanges.h"

#include <QWinEventNotifier>
#include <string_view>
#include <vector>
#include <windows.h>

namespace banksift {

namespace {

// Entries made, removed and renamed, as Qt's own watch of a folder asks for.
constexpr DWORD WatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;

// A folder opened for its changes, or nothing.
UniqueHandle OpenFolder(const std::wstring& path) {
    const HANDLE folder = ::CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    return UniqueHandle(folder == INVALID_HANDLE_VALUE ? nullptr : folder);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A watch of the folder's parent and all below it, of which only the folder's own entry and its
// entries count. Where the parent cannot be watched (no right to list it, a root), the folder
// itself is watched, as Qt does.
class WindowsFolderChanges final : public FolderChanges {
public:
    WindowsFolderChanges(std::function<void()> changed, std::function<void()> lost)
        : changed_(std::move(changed)), lost_(std::move(lost)),
          done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    ~WindowsFolderChanges() override {
        notifier_.reset();
        close();
    }

    bool start(const std::wstring& folder) {
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if (!done_)
            return false;
        const std::size_t root = RootLength(folder);
        const std::size_t separator = folder.rfind(L'\\');
        if (folder.size() > root && separator != std::wstring::npos && separator + 1 >= root) {
            name_ = folder.substr(separator + 1);
            if (watch(folder.substr(0, separator + 1 == root ? root : separator))) {
                EnterWatch(folder);
                return listen();
            }
            close();
        }
        name_.clear();
        return watch(folder) && listen();
    }

private:
    // Wine's watch of a subtree hears a folder that was in it before only from the folder's first
    // open after the watch began, and not at all while its server keeps a record of the folder
    // from an earlier watch, as it does for good once a watch ends below another that goes on.
    // A moment's watch of the folder itself ends such a record, and the open after it enters the
    // folder in this watch. On Windows each is only a moment's handle on the folder.
    static void EnterWatch(const std::wstring& folder) {
        WindowsFolderChanges({}, {}).watch(folder);
        OpenFolder(folder); // and closed at once
    }

    bool watch(const std::wstring& path) {
        directory_ = OpenFolder(path);
        return directory_ && read();
    }

    void close() {
        if (reading_ && ::CancelIoEx(directory_.get(), &overlapped_)) {
            DWORD bytes = 0; // waited for, so that the buffer is free
            ::GetOverlappedResult(directory_.get(), &overlapped_, &bytes, TRUE);
        }
        reading_ = false;
        directory_.reset();
    }

    bool read() {
        if (!done_)
            return false;
        ::ResetEvent(done_.get());
        overlapped_ = {};
        overlapped_.hEvent = done_.get();
        reading_ = ::ReadDirectoryChangesW(directory_.get(), buffer_.data(),
                                           static_cast<DWORD>(buffer_.size() * sizeof(DWORD)),
                                           !name_.empty(), WatchedChanges, nullptr, &overlapped_,
                                           nullptr) != 0;
        return reading_;
    }

    bool listen() {
        notifier_ = std::make_unique<QWinEventNotifier>(done_.get());
        QObject::connect(notifier_.get(), &QWinEventNotifier::activated, [this] { take(); });
        return true;
    }

    // The folder's own entry, or one of its entries: "out" or "out\a.cdl" for the folder "out".
    bool concerns(std::wstring_view name) const {
        if (name_.empty())
            return true;
        if (name.size() < name_.size() || !SameName(name.substr(0, name_.size()), name_))
            return false;
        return name.size() == name_.size() ||
               (name[name_.size()] == L'\\' &&
                name.find(L'\\', name_.size() + 1) == std::wstring_view::npos);
    }

    void take() {
        DWORD bytes = 0;
        const bool done = ::GetOverlappedResult(directory_.get(), &overlapped_, &bytes, FALSE) != 0;
        const DWORD error = done ? 0 : ::GetLastError();
        if (!done && error == ERROR_IO_INCOMPLETE)
            return;
        reading_ = false;
        // No records: more changes than the buffer holds, so any may be the folder's.
        bool concerned = !done || bytes == 0;
        for (DWORD at = 0; !concerned && at < bytes;) {
            const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(
                reinterpret_cast<const char*>(buffer_.data()) + at);
            concerned = concerns({record->FileName, record->FileNameLength / sizeof(wchar_t)});
            if (record->NextEntryOffset == 0)
                break;
            at += record->NextEntryOffset;
        }
        if (concerned)
            changed_();
        // A watch that cannot go on (its folder went, or a share dropped it) is lost.
        if ((!done && error != ERROR_NOTIFY_ENUM_DIR) || !read()) {
            notifier_->setEnabled(false);
            lost_();
        }
    }

    std::function<void()> changed_;
    std::function<void()> lost_;
    UniqueHandle done_;
    UniqueHandle directory_;
    OVERLAPPED overlapped_{};
    std::vector<DWORD> buffer_ = std::vector<DWORD>(16384); // 64 KiB, the most a share takes
    std::wstring name_; // the folder's name in the parent watched; empty when it is watched itself
    bool reading_ = false;
    std::unique_ptr<QWinEventNotifier> notifier_;
};

} // namespace

std::unique_ptr<FolderChanges> WatchFolderChanges(const std::string& folder,
                                                  std::function<void()> changed,
                                                  std::function<void()> lost) {
    const SystemPath path = ToSystemPath(folder);
    if (path.error)
        return nullptr;
    auto changes = std::make_unique<WindowsFolderChanges>(std::move(changed), std::move(lost));
    if (!changes->start(path.path))
        return nullptr;
    return changes;
}

} // namespace banksift
