#include "scan/FlagSource.h"

#include "scan/ScanError.h"

namespace banksift {

LogFlags::LogFlags(std::string path) : file_(std::move(path)), stamp_(file_.stamp()) {}

void LogFlags::read(std::int64_t offset, std::span<unsigned char> buffer) const {
    file_.read(offset, buffer);
}

LogFile::DataRun LogFlags::findData(std::int64_t from) const noexcept {
    return file_.findData(from);
}

void LogFlags::checkUnchanged() const {
    if (file_.stamp() != stamp_)
        throw ScanError(ScanError::Operation::Read, file_.path(),
                        "The log has changed since its free space was counted");
}

} // namespace banksift
