#pragma once

#include "scan/LogFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace banksift {

// Where the free-space pass and its later look-ups read flags from. A byte is free when its flag
// is zero; a source made of several logs gives, for each offset, the OR of their flags (a log
// shorter than the others reads as zero past its end). Every member may be called from several
// threads at once.
class FlagSource {
public:
    virtual ~FlagSource() = default;

    // The number of flags: the longest log's length.
    virtual std::int64_t length() const noexcept = 0;

    // The log or logs, as messages name them.
    virtual const std::string& path() const noexcept = 0;

    // Fills buffer with the flags from offset; the range lies within length(). Throws ScanError.
    virtual void read(std::int64_t offset, std::span<unsigned char> buffer) const = 0;

    // The first run at or after from that may hold non-zero flags, as LogFile::findData.
    virtual LogFile::DataRun findData(std::int64_t from) const noexcept = 0;

    // Throws ScanError when the flags may no longer be those that were read when the source was
    // made: a log was written to since.
    virtual void checkUnchanged() const = 0;

    // Closes the files read until now: a later call opens its log for itself and closes it again,
    // so that the program writing the log may replace it meanwhile (Windows refuses a rename over
    // an open file).
    virtual void release() const noexcept {}
};

// Fills buffer with the source's flags from offset; where holes may be, only its data is read and
// the rest is zero.
void ReadFlags(const FlagSource& source, std::int64_t offset, std::span<unsigned char> buffer,
               bool holes);

// ORs from into the first bytes of into, which holds at least as many.
void OrFlags(std::span<unsigned char> into, std::span<const unsigned char> from) noexcept;

// One log, with its length and last write time when it was opened; its flags start flagsOffset
// bytes into the file, after its header. Kept open until released; each read after that opens
// the log again and refuses it when it has changed.
class LogFlags final : public FlagSource {
public:
    // Throws ScanError when the log cannot be opened.
    explicit LogFlags(std::string path, std::int64_t flagsOffset = 0);

    std::int64_t length() const noexcept override {
        return std::max<std::int64_t>(0, stamp_.length - flagsOffset_);
    }
    const std::string& path() const noexcept override { return path_; }
    void read(std::int64_t offset, std::span<unsigned char> buffer) const override;
    LogFile::DataRun findData(std::int64_t from) const noexcept override;
    void checkUnchanged() const override;
    void release() const noexcept override;

private:
    // The open log, or the log opened again and checked when it was released.
    std::shared_ptr<const LogFile> file() const;

    std::string path_;
    std::int64_t flagsOffset_;
    LogFile::Stamp stamp_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<const LogFile> file_; // empty once released
};

} // namespace banksift
