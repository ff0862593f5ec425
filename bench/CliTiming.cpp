// cli_timing [ROUNDS]: banksift-cli as a script meets it, in fresh processes taken in turn with
// their floors: `banksift-cli banks` of a cached 64 MiB and 1 GiB log against `dd bs=1M` of the
// same log, and `banksift-cli --version` against /bin/true. Where the time goes is shown beside:
// the scan alone inside a process of its own (scan_once), the start and exit of a program that
// does nothing (/bin/true), and what banksift-cli's loading and start add to that (--version).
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

// scan_once's own figure: the scan from the open to the bank map, inside its process.
double ScanInside(const std::string& scanOnce, const std::string& log) {
    const bench::ChildOutcome outcome = bench::RunChild({scanOnce, "scan", log});
    return std::strtod(outcome.output.c_str(), nullptr);
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
    return text;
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
        for (const auto& [name, size] : {std::pair{"64 MiB", std::int64_t{64} << 20},
                                         std::pair{"1 GiB", std::int64_t{1} << 30}}) {
            const std::string log = (folder.path() / "real.cdl").string();
            bench::WriteLog(log, size, bench::Content::Real, stop);
            bench::ReadOnce(log);
            std::map<std::string, std::vector<double>> times;
            std::vector<double> ratios;
            for (int round = 0; round <= rounds; ++round) {
                const double dd = Seconds({"dd", "if=" + log, "of=/dev/null", "bs=1M"});
                const double banks = Seconds({cli, "banks", log});
                const double inside = ScanInside(scanOnce, log);
                if (round == 0)
                    continue; // the first round warms the caches and is not counted
                times["dd"].push_back(dd);
                times["banks"].push_back(banks);
                times["inside"].push_back(inside);
                ratios.push_back(banks / dd);
            }
            const double banks = Median(times["banks"]);
            const double inside = Median(times["inside"]);
            std::printf("| %s | %s | %s | %.2f | %s | %s |\n", name,
                        Milliseconds(Median(times["dd"])).c_str(), Milliseconds(banks).c_str(),
                        Median(ratios), Milliseconds(inside).c_str(),
                        Milliseconds(banks - inside).c_str());
            std::filesystem::remove(log);
        }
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
