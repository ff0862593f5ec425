#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace bench {

// Bytes free to an unprivileged writer in folder.
std::int64_t FreeBytes(const std::filesystem::path& folder);

// The kernel's MemAvailable, or -1 when unknown.
std::int64_t AvailableMemory();

// What a log holds: "real" has 88% of its banks used, each with 1 to 256 random non-zero flags
// at random places; "zero" is all zero bytes, written out (not a hole).
enum class Content { Real, Zero };

const char* ContentName(Content content);

// Writes a log of size bytes; the same size and content give the same log. Stops with
// std::runtime_error once stop is set.
void WriteLog(const std::filesystem::path& path, std::int64_t size, Content content,
              const std::atomic<bool>& stop);

// A log of size bytes that is a hole but for a flag in its first, a middle and its last bank.
void WriteSparseLog(const std::filesystem::path& path, std::int64_t size);

// Reads the whole file once, so that it sits in the page cache.
void ReadOnce(const std::filesystem::path& path);

// Writes back and drops this file's pages from the page cache, and no other file's.
void Evict(const std::filesystem::path& path);

// The share of the file's pages in the page cache, 0 to 1.
double ResidentShare(const std::filesystem::path& path);

} // namespace bench
