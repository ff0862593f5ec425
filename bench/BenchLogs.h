#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace bench {

// Bytes free to an unprivileged writer in folder.
std::int64_t FreeBytes(const std::filesystem::path& folder);

// The kernel's MemAvailable, or -1 when unknown.
std::int64_t AvailableMemory();

// Writes a log of size bytes: half the banks used at a random offset, a quarter of the unused ones
// ending in the tail marker; the same size gives the same log. Stops with std::runtime_error
// once stop is set.
void WriteLog(const std::filesystem::path& path, std::int64_t size, const std::atomic<bool>& stop);

// Reads the whole file once, so that it sits in the page cache.
void ReadOnce(const std::filesystem::path& path);

// Writes back and drops this file's pages from the page cache, and no other file's.
void Evict(const std::filesystem::path& path);

// The share of the file's pages in the page cache, 0 to 1.
double ResidentShare(const std::filesystem::path& path);

} // namespace bench
