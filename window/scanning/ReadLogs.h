#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "scan/FreeSpace.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace banksift {

// Several logs read together for one report: each one's banks, or why it could not be read, and
// from the same read the free space of those that were.
struct LogsRead {
    struct Log {
        std::string path;             // native; once found, joined from its folder and name
        std::optional<BankMap> banks; // none when the log could not be read
        QString problem;              // why, as the report says it
        // False where banks holds the log's length and layout, but its verdicts only in part:
        // read with the others as one, it was decided only where no log before it used a bank.
        bool ownBanks = true;
    };
    std::vector<Log> logs; // in the order asked
    // Of the logs that were read, as one; none when none was.
    std::shared_ptr<const FreeSpaceIndex> freeSpace;
};

// How one log is read alone, from its folder and name; empty when progress stopped it.
using OneLogScan = std::function<std::optional<BankMap>(
    std::string_view directory, std::string_view name, const ScanProgress& progress)>;

// Reads the logs at the native paths in one pass, counting free space from run size fromSize as
// the Free space view does; or, with a scan of one log, each log alone by it, with no free space.
// A path that leads nowhere, to a folder or to a log that cannot be read is said so in its entry,
// and the others are read without it. Empty when progress asked the read to stop. May block:
// never call it on the window's thread.
std::optional<LogsRead> ReadLogs(const std::vector<std::string>& paths,
                                 const ScanProgress& progress, int fromSize,
                                 const OneLogScan& scan = {});

// As ReadLogs in one pass, but for the report of the logs as one first: each log is read only
// where that report depends on it, so the banks of all but the first log are their own only in
// part (Log::ownBanks) and are read after, by ReadLogs with a scan of one log.
std::optional<LogsRead> ReadLogsCombined(const std::vector<std::string>& paths,
                                         const ScanProgress& progress, int fromSize);

} // namespace banksift
