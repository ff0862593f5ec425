#include "scan/FlagSource.h"

#include "scan/ScanError.h"

namespace banksift {

LogFlags::LogFlags(std::string path, std::int64_t flagsOffset)
    : file_(std::move(path)), flagsOffset_(flagsOffset), stamp_(file_.stamp()) {}

void LogFlags::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    file_.read(offset + flagsOffset_, buffer);
}

LogFile::DataRun LogFlags::findData(std::int64_t from) const noexcept {
    const LogFile::DataRun data = file_.findData(from + flagsOffset_);
    return {std::max<std::int64_t>(0, data.begin - flagsOffset_),
            std::max<std::int64_t>(0, data.end - flagsOffset_)};
}

void LogFlags::checkUnchanged() const {
    if (file_.stamp() != stamp_)
        throw ScanError(ScanError::Operation::Read, file_.path(),
                        "The log has changed since its free space was counted");
}

} // namespace banksift
