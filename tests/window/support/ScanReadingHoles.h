#pragma once

#include "scan/LogFile.h"
#include "scan/PathJoin.h"
#include "scan/ScanWorkers.h"

#include <optional>
#include <string_view>

namespace banksift::test {

// The real scan, reading holes as data as where the file system cannot tell them: a large sparse
// log then takes long to scan, and nothing of it is on disk.
inline std::optional<BankMap> ScanReadingHoles(std::string_view directory, std::string_view name,
                                               const ScanProgress& progress) {
    const LogFile file(JoinPath(directory, name));
    ScanSeams seams;
    seams.findData = [](const LogFile& log, std::int64_t from) {
        return LogFile::DataRun{from, log.length()};
    };
    return ScanLog(file, progress, seams);
}

} // namespace banksift::test
