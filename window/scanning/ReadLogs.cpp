/*
 * Reads several logs for one report and turns a log's failure into a message on its entry. Paths
 * are first resolved one by one; those that lead to a log are then read together, or each at once
 * on its own when a scan of one log is given. When a joint read fails over one log, that log gets
 * the message and the rest are read again from the start. Results return to their entries by
 * index, as readable holds the positions of the logs still in play.
 */
#include "window/scanning/ReadLogs.h"

#include "scan/CombinedLogs.h"
#include "scan/PathJoin.h"
#include "scan/ScanError.h"
#include "window/app/OpenedPath.h"
#include "window/navigation/NativeName.h"
#include "window/scanning/ScanErrorMessage.h"

#include <algorithm>
#include <new>

namespace banksift {

namespace {

QString NoMemory(const std::string& path) {
    return QStringLiteral("Cannot add %1: not enough memory").arg(ShownText(path));
}

std::optional<LogsRead> ReadLogsBy(const std::vector<std::string>& paths,
                                   const ScanProgress& progress, int fromSize,
                                   const OneLogScan& scan, bool combinedFirst) {
    LogsRead read;
    std::vector<std::size_t> readable; // entries still to read, in order
    for (const std::string& path : paths) {
        // Each path gets an entry before it is resolved, so logs keeps the order and number of
        // paths.
        LogsRead::Log& log = read.logs.emplace_back();
        log.path = path;
        try {
            const OpenedPath opened = ResolveOpenedPath(path);
            if (!opened.error.isEmpty()) {
                log.problem = opened.error;
            } else if (opened.log.empty()) {
                log.problem =
                    QStringLiteral("Cannot add %1: it is a folder, not a log").arg(ShownText(path));
            } else {
                // The joined path is what the joint read is given and what a ScanError's path is
                // later compared with.
                log.path = JoinPath(opened.folder, opened.log);
                if (!scan)
                    readable.push_back(read.logs.size() - 1);
                else if (!(log.banks = scan(opened.folder, opened.log, progress)))
                    log.problem =
                        QStringLiteral("Cannot add %1: its scan stopped").arg(ShownText(path));
            }
        } catch (const ScanError& error) {
            log.problem = DescribeScanError(error);
        } catch (const std::bad_alloc&) {
            log.problem = NoMemory(path);
        }
    }
    // A log that fails is said so and left out; the others are read again without it.
    while (!readable.empty()) {
        // A round returns or strikes one log from readable, so the loop ends.
        std::vector<std::string> reading;
        reading.reserve(readable.size());
        for (const std::size_t entry : readable)
            reading.push_back(read.logs[entry].path);
        try {
            if (combinedFirst) {
                std::optional<CombinedReport> report =
                    ScanCombinedLogs(reading, progress, fromSize);
                if (!report)
                    return std::nullopt;
                for (std::size_t i = 0; i < readable.size(); ++i) {
                    // Results follow readable, not paths: of A, B and C with B a folder, readable
                    // is 0 and 2, and result 1 goes to C.
                    read.logs[readable[i]].banks = std::move(report->logs[i]);
                    read.logs[readable[i]].ownBanks = i == 0;
                }
                read.freeSpace =
                    std::make_shared<const FreeSpaceIndex>(std::move(report->freeSpace));
                return read;
            }
            std::optional<LogsReport> report = ScanLogs(reading, progress, fromSize);
            if (!report)
                return std::nullopt;
            for (std::size_t i = 0; i < readable.size(); ++i)
                read.logs[readable[i]].banks = std::move(report->banks[i]);
            read.freeSpace = std::make_shared<const FreeSpaceIndex>(std::move(report->freeSpace));
            return read;
        } catch (const ScanError& error) {
            // A log named twice has two entries with one path; the first goes now, and the second
            // if the next round fails on it too.
            const auto failed = std::find_if(readable.begin(), readable.end(), [&](std::size_t e) {
                return read.logs[e].path == error.path();
            });
            if (failed == readable.end()) { // not one log's own: none of them is read
                for (const std::size_t entry : readable)
                    read.logs[entry].problem = DescribeScanError(error);
                return read;
            }
            read.logs[*failed].problem = DescribeScanError(error);
            readable.erase(failed);
        } catch (const std::bad_alloc&) {
            // Lack of memory is laid to no single log, so the rounds end and those left all get
            // the message.
            for (const std::size_t entry : readable)
                read.logs[entry].problem = NoMemory(read.logs[entry].path);
            return read;
        }
    }
    return read;
}

} // namespace

std::optional<LogsRead> ReadLogs(const std::vector<std::string>& paths,
                                 const ScanProgress& progress, int fromSize,
                                 const OneLogScan& scan) {
    return ReadLogsBy(paths, progress, fromSize, scan, false);
}

std::optional<LogsRead> ReadLogsCombined(const std::vector<std::string>& paths,
                                         const ScanProgress& progress, int fromSize) {
    // The empty scan sends the logs to the joint read.
    return ReadLogsBy(paths, progress, fromSize, {}, true);
}

} // namespace banksift
