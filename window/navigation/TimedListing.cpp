/*
 * Runs the folder reader in a BlockingCall and gives back its result, or a FolderContents with an
 * error text. A call that outlasts the quiet limit is parked in stuck_ under its path, and the
 * next reads check there first.
 */
#include "window/navigation/TimedListing.h"

#include "window/navigation/NativeName.h"

namespace banksift {

namespace {

FolderContents Failure(const std::string& path, const QString& reason, bool answered = true) {
    FolderContents failed;
    failed.answered = answered;
    failed.error = QStringLiteral("Cannot open the folder %1: %2").arg(ShownText(path), reason);
    return failed;
}

} // namespace

TimedListing::TimedListing(FolderReader reader, std::chrono::milliseconds quietLimit)
    : reader_(std::move(reader)), quietLimit_(quietLimit) {}

FolderContents TimedListing::read(const std::string& path) {
    // A late result is dropped with its entry, so a folder that answers again is listed afresh.
    std::erase_if(stuck_, [](const auto& entry) { return entry.second->returned(); });
    if (stuck_.contains(path))
        return Failure(path, QStringLiteral("it is not answering"), false);
    std::unique_ptr<BlockingCall<FolderContents>> call;
    try {
        // The reader and path are copied because the call may outlive this read, and setReader()
        // may replace reader_ meanwhile.
        call = std::make_unique<BlockingCall<FolderContents>>(
            [reader = reader_, path] { return reader(path); });
    } catch (...) {
        return Failure(path, StartRefusal());
    }
    if (!call->wait(quietLimit_)) {
        stuck_.emplace(path, std::move(call));
        return Failure(path, QStringLiteral("it is not answering"), false);
    }
    try {
        return call->take();
    } catch (const std::bad_alloc&) {
        return Failure(path, QStringLiteral("not enough memory"));
    }
}

} // namespace banksift
