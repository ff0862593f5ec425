// cli_timing [ROUNDS]: banksift-cli as a script meets it, in fresh processes taken in turn with
// their floors: `banksift-cli banks` of a cached 64 MiB and 1 GiB log against `dd bs=1M` of the
// same log, and `banksift-cli --version` against /bin/true. Where the time goes is shown beside:
// the scan alone inside a process of its own (scan_once), the start and exit of a program that
// does nothing (/bin/true), and what banksift-cli's loading and start add to that (--version).
// Where a fresh process's time goes is `scan_once view`'s (linked and scanning as banksift-cli
// does), from its own stamps on the system's monotonic clock and the spawn and reap around it:
// exec and loading (to its first constructor), the runtime's start (to the open), the scan (to
// the last stretch decided), the join (to the scan's return), output and exit (to the reap).
// The logs ("real": 88% of the banks used) are written to TMPDIR and removed afterwards.
#include "BenchLogs.h"
#include "ChildProcess.h"
#include "TempFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Seconds(const std::vector<std::string>& command) {
    const bench::ChildOutcome outcome = bench::RunChild(command);
    if (!outcome.exitedZero)
        throw std::runtime_error(command.front() + " ended with " + outcome.howItEnded + ": " +
                                 outcome.output);
    return outcome.wallSeconds;
}

// Where one fresh scan_once's time went, in seconds.
struct Phases {
    double inside = 0; // the scan from the open to the bank map, as scan_once times it
    double execAndLoad = 0;
    double runtimeStart = 0;
    double scan = 0;
    double join = 0;
    double exit = 0;
    double whole = 0;
    double firstStretch = 0; // the longest any worker took to decide its first stretch
    double helperStart = 0;  // from the open to when the last helper thread began to run
    double helperLate = 0;   // how long the last helper's work outlasted the last stretch
};

Phases ScanInside(const std::string& scanOnce, const std::string& log) {
    const bench::ChildOutcome outcome = bench::RunChild({scanOnce, "view", log});
    double inside = 0;
    long long bytes = 0;
    long peak = 0;
    double constructed = 0, entered = 0, opened = 0, lastRead = 0, returned = 0, printing = 0;
    double firstStretch = 0, helperStart = 0, helperEnd = 0;
    if (!outcome.exitedZero ||
        std::sscanf(outcome.output.c_str(), "%lf %lld %ld %lf %lf %lf %lf %lf %lf %lf %lf %lf",
                    &inside, &bytes, &peak, &constructed, &entered, &opened, &lastRead, &returned,
                    &printing, &firstStretch, &helperStart, &helperEnd) != 12)
        throw std::runtime_error("scan_once ended with " + outcome.howItEnded + ": " +
                                 outcome.output);
    return {inside,
            constructed - outcome.spawnedAt,
            opened - constructed,
            lastRead - opened,
            returned - lastRead,
            outcome.reapedAt - returned,
            outcome.wallSeconds,
            firstStretch,
            helperStart > 0 ? helperStart - opened : 0,
            helperEnd > 0 ? std::max(helperEnd - lastRead, 0.0) : 0};
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
    return text;
}

std::string PhaseRow(const char* name, const std::vector<Phases>& phases) {
    const auto median = [&](double Phases::*phase) {
        std::vector<double> values;
        for (const Phases& one : phases)
            values.push_back(one.*phase);
        return Milliseconds(Median(values));
    };
    return std::string("| ") + name + " | " + median(&Phases::execAndLoad) + " | " +
           median(&Phases::runtimeStart) + " | " + median(&Phases::scan) + " | " +
           median(&Phases::join) + " | " + median(&Phases::exit) + " | " + median(&Phases::whole) +
           " | " + median(&Phases::firstStretch) + " | " + median(&Phases::helperStart) + " | " +
           median(&Phases::helperLate) + " |\n";
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string cli = BANKSIFT_CLI;
    const std::string scanOnce = BANKSIFT_SCAN_ONCE;
    try {
        const banksift::test::TempFolder folder;
        const std::atomic<bool> stop{false};
        std::printf("banksift-cli in fresh processes, %d rounds taken in turn, medians\n\n",
                    rounds);
        std::printf("| log | dd bs=1M | banksift-cli banks | banks / dd | the scan inside its "
                    "process | start and exit (banks - scan) |\n|---|---:|---:|---:|---:|---:|\n");
        std::string phaseRows;
        for (const auto& [name, size] : {std::pair{"64 MiB", std::int64_t{64} << 20},
                                         std::pair{"1 GiB", std::int64_t{1} << 30}}) {
            const std::string log = (folder.path() / "real.cdl").string();
            bench::WriteLog(log, size, bench::Content::Real, stop);
            bench::ReadOnce(log);
            std::map<std::string, std::vector<double>> times;
            std::vector<double> ratios;
            std::vector<Phases> phases;
            for (int round = 0; round <= rounds; ++round) {
                const double dd = Seconds({"dd", "if=" + log, "of=/dev/null", "bs=1M"});
                const double banks = Seconds({cli, "banks", log});
                const Phases inside = ScanInside(scanOnce, log);
                if (round == 0)
                    continue; // the first round warms the caches and is not counted
                times["dd"].push_back(dd);
                times["banks"].push_back(banks);
                times["inside"].push_back(inside.inside);
                phases.push_back(inside);
                ratios.push_back(banks / dd);
            }
            const double banks = Median(times["banks"]);
            const double inside = Median(times["inside"]);
            std::printf("| %s | %s | %s | %.2f | %s | %s |\n", name,
                        Milliseconds(Median(times["dd"])).c_str(), Milliseconds(banks).c_str(),
                        Median(ratios), Milliseconds(inside).c_str(),
                        Milliseconds(banks - inside).c_str());
            phaseRows += PhaseRow(name, phases);
            std::filesystem::remove(log);
        }
        std::printf(
            "\nWhere a fresh scan_once view's time goes, medians of each:\n\n| log | exec and "
            "loading | runtime start | scan | join | output and exit | whole process | "
            "longest first stretch | last helper's start | last helper's end after the last "
            "stretch "
            "|\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n%s",
            phaseRows.c_str());
        std::vector<double> truth;
        std::vector<double> version;
        std::vector<double> ratios;
        for (int round = 0; round <= 4 * rounds; ++round) {
            const double t = Seconds({"/bin/true"});
            const double v = Seconds({cli, "--version"});
            if (round == 0)
                continue;
            truth.push_back(t);
            version.push_back(v);
            ratios.push_back(v / t);
        }
        std::printf("\n| start | /bin/true | banksift-cli --version | --version / true | what "
                    "banksift-cli's loading and start add |\n|---|---:|---:|---:|---:|\n");
        std::printf("| %d pairs | %s | %s | %.2f | %s |\n", 4 * rounds,
                    Milliseconds(Median(truth)).c_str(), Milliseconds(Median(version)).c_str(),
                    Median(ratios), Milliseconds(Median(version) - Median(truth)).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cli_timing: %s\n", error.what());
        return 1;
    }
    return 0;
}
