#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace banksift {

class LogFile;

// An open file's bytes mapped read only: reading them from the system's cache copies nothing,
// where a read copies every byte, and a check that stops at its first deciding byte touches
// little more. Read them only inside ReadViewed: a file that shrinks under the view makes a
// read past its new end fault instead of coming back short.
class FileView {
public:
    // The file's first length() bytes as they were at the open; empty where the system maps
    // none (no address space left, or no such view on this system).
    explicit FileView(const LogFile& file) noexcept;
    ~FileView();

    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // For a process that ends soon after: the view is left mapped for the exit to drop, which it
    // does for next to nothing, where unmapping walks each page (8 ms for 1 GiB).
    void leaveToExit() noexcept { leftToExit_ = true; }

    // Unmaps the pages that hold part of the view's bytes, as the destructor does for all: several
    // threads each dropping a part take that much less time. Reading them again maps them again.
    void drop(std::span<const unsigned char> bytes) const noexcept;

    bool empty() const noexcept { return data_ == nullptr; }
    std::span<const unsigned char> bytes() const noexcept { return {data_, size_}; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool leftToExit_ = false;
};

namespace detail {
bool ReadViewedBy(void (*visit)(void* context), void* context) noexcept;
} // namespace detail

// Runs visit(), which reads a view's bytes; false when the file shrank under the view and a read
// past its new end cut visit short. A visit cut short is left without unwinding, so nothing it
// holds is destroyed: it must own nothing and take no lock, and write only what its caller
// throws away on false.
template <typename Visit> bool ReadViewed(Visit& visit) noexcept {
    return detail::ReadViewedBy([](void* context) { (*static_cast<Visit*>(context))(); }, &visit);
}

} // namespace banksift
