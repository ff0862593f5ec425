#include "scan/BankLabel.h"
#include "scan/BankScan.h"
#include "scan/LogFile.h"
#include "scan/PathJoin.h"

#include <algorithm>
#include <memory>

namespace banksift {

namespace {

constexpr auto ChunkSize = static_cast<std::int64_t>(ReadChunkSize);
constexpr std::string_view LineBreak = "\r\n";

struct BankLists {
    std::string unused;
    std::string used;

    void add(std::int64_t index, bool isUsed) {
        std::string& list = isUsed ? used : unused;
        AppendBankLabel(list, index);
        list += LineBreak;
    }

    Report compose() const {
        if (unused.empty())
            return {"No Unused Banks", "No unused banks detected"};
        std::string text;
        text.reserve(64 + unused.size() + used.size());
        text.append("Unused banks detected:").append(LineBreak).append(unused);
        text.append("Used banks:").append(LineBreak).append(used);
        return {"Unused Banks", std::move(text)};
    }
};

std::optional<Report> Scan(std::string_view directory, std::string_view name,
                           const ScanProgress* progress) {
    const LogFile file(JoinPath(directory, name));
    const std::int64_t length = file.length();
    // Every byte is read into before it is looked at, so the buffer is not zeroed first.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(
        static_cast<std::size_t>(std::min(ChunkSize, length)));
    BankLists lists;
    std::int64_t bankIndex = 0;

    for (std::int64_t offset = 0; offset < length;) {
        const auto chunk = std::span(buffer.get(),
                                     static_cast<std::size_t>(std::min(ChunkSize, length - offset)));
        file.read(offset, chunk);
        for (std::size_t bank = 0; bank < chunk.size(); bank += BankSize) {
            const auto size = std::min<std::size_t>(BankSize, chunk.size() - bank);
            lists.add(bankIndex++, IsBankUsed(chunk.subspan(bank, size)));
        }
        offset += static_cast<std::int64_t>(chunk.size());
        if (progress && !(*progress)(offset, length))
            return std::nullopt;
    }
    return lists.compose();
}

} // namespace

Report GetUnusedBanks(std::string_view directory, std::string_view name) {
    return *Scan(directory, name, nullptr);
}

std::optional<Report> GetUnusedBanks(std::string_view directory, std::string_view name,
                                     const ScanProgress& progress) {
    return Scan(directory, name, progress ? &progress : nullptr);
}

} // namespace banksift
