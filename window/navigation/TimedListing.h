#pragma once

#include "window/navigation/FolderContents.h"
#include "window/threads/BlockingCall.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace banksift {

// How long a listing may go without reading an entry before its folder counts as not answering.
inline constexpr std::chrono::milliseconds FolderQuietLimit{500};

// Lists folders off the window's thread and waits for each only while it makes progress: a
// listing quiet for quietLimit gives its folder as not answering, and while that listing stays
// stuck its folder is not listed again, so that one folder holds at most one stuck thread.
class TimedListing {
public:
    explicit TimedListing(FolderReader reader = &ReadFolder,
                          std::chrono::milliseconds quietLimit = FolderQuietLimit);

    FolderContents read(const std::string& path);

    void setReader(FolderReader reader) { reader_ = std::move(reader); }

private:
    FolderReader reader_;
    std::chrono::milliseconds quietLimit_;
    std::map<std::string, std::unique_ptr<BlockingCall<FolderContents>>> stuck_;
};

} // namespace banksift
